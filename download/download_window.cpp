/*
 * Builds a download window: its own page host on the shared profile, and a panel with name,
 * progress bar and state text that starts below the visible area. Each navigation start records
 * the encoded address and forgets the last redirect hop, and each followed redirect records its
 * hop. A download request on this window's page is cancelled, and the two addresses are handed to
 * a queued call. If the download came from a redirect, that call slides the panel up and starts
 * TProcess and TDownloadThread with the saved cookies and user agent.
 */
#include "download_window.h"

#include "browser_cookies.h"
#include "song_file.h"
#include "page/engine_callback.h"
#include "page/page_host.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace download {

namespace {

constexpr QSize kClientSize(755, 368);
// The panel starts at y 370, two pixels past the 368-pixel client height, so it stays hidden until
// slid up.
constexpr QRect kPanelStart(2, 370, 750, 54);
// Names are right-aligned to this x, so a longer name grows to the left.
constexpr int kLabelRightEdge = 161;
constexpr int kSlidePauseMs = 15;

// One step's pause of a panel slide: the window keeps painting and its timers and queued calls
// run, but input waits until the slide is over, as it would behind a blocking loop.
void slidePause()
{
    QEventLoop loop;
    QTimer::singleShot(kSlidePauseMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

Tdownload::Tdownload(DownloadSources sources) : m_sources(std::move(sources))
{
    setWindowTitle(u"鹿鸣音乐下载"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientSize);
    QFont font(u"Tahoma"_s);
    font.setPixelSize(11);
    setFont(font);

    page::PageHost::Options options;
    options.silent = false;
    options.profile = m_sources.profile;
    m_browser = std::make_unique<page::PageHost>(this, options);
    EmbeddedWB1 = m_browser.get();
    EmbeddedWB1->view()->setGeometry(QRect(QPoint(0, 0), kClientSize));
    EmbeddedWB1->webPage()->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    connect(EmbeddedWB1, &page::PageHost::navigationStarting, this,
            [this](const QUrl& url, bool) { EmbeddedWB1BeforeNavigate2(url); });
    // Each hop overwrites the last, so only the final hop of a redirect chain is kept.
    connect(EmbeddedWB1, &page::PageHost::redirectFollowed, this, [this](const QUrl& url, bool) { m_lastHop = url; });
    connect(EmbeddedWB1->profile(), &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest* request) { takeOver(request); });

    pnlRoot = new QWidget(this);
    pnlRoot->setGeometry(kPanelStart);
    pnlRoot->setAutoFillBackground(true);
    lblName = new QLabel(u"lblName"_s, pnlRoot);
    lblName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSongName(lblName->text());
    pb1 = new QProgressBar(pnlRoot);
    pb1->setGeometry(192, 24, 150, 17);
    pb1->setRange(0, 100);
    pb1->setValue(0);
    lblState = new QLabel(pnlRoot);
    lblState->setGeometry(352, 24, 360, 17);
    btnDown = new QPushButton(u"x"_s, pnlRoot);
    btnDown->setGeometry(728, 0, 16, 16);
    connect(btnDown, &QPushButton::clicked, this, [this] { btnDownClick(); });
    // Raised so the panel paints above the browser's view.
    pnlRoot->raise();

    // Centres the client-size rectangle on the primary screen's free area; without a screen the
    // window keeps its default place.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), kClientSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
}

Tdownload::~Tdownload()
{
    // Detached so transfers still running no longer reach the bar and label destroyed with this
    // window.
    for (const auto& link : m_progressLinks)
        link->detach();
}

void Tdownload::Navigate(const QString& url)
{
    EmbeddedWB1->Navigate(url);
}

void Tdownload::EmbeddedWB1BeforeNavigate2(const QUrl& url)
{
    // The encoded form: it is what the transfer sends on the wire ("Copper Sky" as "Copper%20Sky").
    m_downloadURL = url.toString(QUrl::FullyEncoded);
    // A new navigation starts a new redirect chain, so an older hop must not match.
    m_lastHop.clear();
}

QString Tdownload::redirectAddress(const QUrl& requested, const QUrl& lastHop)
{
    if (lastHop.isEmpty() || requested.adjusted(QUrl::RemoveFragment) != lastHop.adjusted(QUrl::RemoveFragment))
        return {};
    return requested.toString(QUrl::FullyEncoded);
}

void Tdownload::takeOver(QWebEngineDownloadRequest* request)
{
    const page::EngineCallback inEngine;
    // The profile is shared with the other browsers; each window answers for its own page only.
    if (request->page() != EmbeddedWB1->webPage())
        return;
    // The browser saves nothing itself and asks nothing, also for downloads that are dropped.
    request->cancel();
    // The panel's slide waits in an event loop, and the engine would be stalled all the while.
    QMetaObject::invokeMethod(
        this,
        [this, pszRedir = redirectAddress(request->url(), m_lastHop), fileURL = m_downloadURL] {
            // Both addresses were captured when the download was requested, so navigations in
            // between do not change what is fetched.
            EmbeddedWB1FileDownload(pszRedir, fileURL);
        },
        Qt::QueuedConnection);
}

void Tdownload::EmbeddedWB1FileDownload(const QString& pszRedir, const QString& fileURL)
{
    // Without a redirect the download stays cancelled and the panel does not move.
    if (pszRedir.isEmpty())
        return;
    DownloadPnUP();
    // The title is read now, so the file is named after the song shown when the download began.
    const QString title = m_sources.songTitle();
    setSongName(title);
    lblState->setText(runningText());
    const SongFile file = songFileFor(m_sources.savePath(), title);

    // TProcess and TDownloadThread share the outcome and link; the window keeps the link so its
    // destructor can detach it.
    auto outcome = std::make_shared<TransferOutcome>();
    auto link = std::make_shared<ProgressLink>(pb1, lblState);
    m_progressLinks.push_back(link);
    TProcess::Create(outcome, link, m_sources.transfers);

    TDownloadThread::Request request;
    request.fileURL = fileURL;
    request.Savepath = file.finalPath;
    // Without a cookie source the request carries no Cookie header; the engine's user agent is
    // always set.
    if (m_sources.cookies)
        request.cookies = m_sources.cookies->headerFor(QUrl(fileURL));
    request.userAgent = EmbeddedWB1->profile()->httpUserAgent().toStdString();
    TDownloadThread::Create(std::move(request), std::move(outcome), m_sources.transfers, m_sources.retry);
}

void Tdownload::setSongName(const QString& name)
{
    lblName->setText(name);
    lblName->adjustSize();
    // Example: a name 100 pixels wide lands at x 61 and ends at 161.
    lblName->move(kLabelRightEdge - lblName->width(), 24);
}

void Tdownload::DownloadPnUP()
{
    // Moves up one pixel per pause until y is 314: from 370 that is 56 steps, at least 840 ms. A
    // panel already up does not move.
    while (pnlRoot->y() >= 315) {
        pnlRoot->move(pnlRoot->x(), pnlRoot->y() - 1);
        slidePause();
    }
}

void Tdownload::DownloadPnDown()
{
    // Moves down until y is 371, one past the start; from 314 that is 57 steps.
    while (pnlRoot->y() <= 370) {
        pnlRoot->move(pnlRoot->x(), pnlRoot->y() + 1);
        slidePause();
    }
}

void Tdownload::btnDownClick()
{
    DownloadPnDown();
}

void Tdownload::FormClose()
{
    hide();
}

void Tdownload::closeEvent(QCloseEvent* event)
{
    FormClose();
    // Ignoring the event keeps the dialog alive and only hidden, as its owner holds it until the
    // program ends.
    event->ignore();
}

}  // namespace download
