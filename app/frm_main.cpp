#include "app/frm_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWebEngineView>

#include <cstdio>

#include "app/desktop_lyrics.h"
#include "app/page_memory_limit.h"
#include "app/service_address.h"
#include "app/update_agent.h"
#include "app/window_access.h"
#include "assets/pictures.h"
#include "settings/save_path.h"
#include "page/page_host.h"
#include "page/page_recovery.h"
#include "platform/compositing.h"
#include "platform/mpris/mpris_service.h"
#include "platform/process_memory.h"
#include "platform/desktop.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/tray_host.h"
#include "report/endpoints.h"
#include "report/report_threads.h"
#include "report/share_links.h"
#include "report/ui/secondary_click.h"
#include "scene/scene_view.h"
#include "station/station.h"

namespace app {

TfrmMain::TfrmMain(platform::Registry& registry, QStringList arguments, QWidget* parent)
    : TfrmMain(registry, std::move(arguments), parent, mainwindow::PendingMainScene())
{
}

TfrmMain::TfrmMain(platform::Registry& registry, QStringList arguments, QWidget* parent,
                   mainwindow::PendingMainScene pendingScene)
    : QWidget(parent, Qt::FramelessWindowHint),
      m_registry(registry),
      m_arguments(std::move(arguments)),
      m_wbParse(openServicePage()),
      m_main(pendingScene.take()),
      m_transitions(m_main->form),
      m_feedback(m_main->form),
      m_share(m_main->form, m_transitions, [](std::string_view address) { platform::ShellOpen(address); })
{
    setWindowTitle(QStringLiteral("Lumbra5"));
    setWindowIcon(lumbra::assets::programIcon());
    setFixedSize(734, 500);
    scene::SceneView::makeTranslucentFrameless(*this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    m_view = std::make_unique<scene::SceneView>(m_main->scene, this);
    m_view->setGeometry(rect());
    // Without a compositing manager the translucent margins would show black: cut them away.
    m_compositing = std::make_unique<platform::CompositingMonitor>();
    m_view->setShapesWindows(!m_compositing->isActive());
    connect(m_compositing.get(), &platform::CompositingMonitor::changed, m_view.get(),
            [this](bool active) { m_view->setShapesWindows(!active); });
    // The form has no secondary-click event; the view hands this one button's right click over.
    new report::SecondaryClick(*m_view, *m_main->form.btnFmPlay_Suggest,
                               [this] { handle([this] { m_feedback.btnFmPlay_SuggestContextClick(); }); });
    m_pageProxy.attach(m_wbParse->webPage());
    m_lyrics = std::make_unique<lyrics::LyricSync>(m_main->form, *m_wbParse);
    buildTrayMenu();
    m_desktopLyrics = std::make_unique<DesktopLyrics>(*this, pmtrayIcon1, *Nplay, m_lyrics->karaoke(), m_registry);
    m_desktopLyrics->bar().setShapesWindow(!m_compositing->isActive());
    // A new line is often enough to notice a new skin, and a skin already seen costs nothing.
    connect(&m_lyrics->karaoke(), &lyrics::Karaoke::lineChanged, this,
            [this] { m_desktopLyrics->followSkin(m_main->form.pnFmPlay->fillPicture().image()); });
    connect(m_compositing.get(), &platform::CompositingMonitor::changed, this,
            [this](bool active) { m_desktopLyrics->bar().setShapesWindow(!active); });
    const QString programFolder = QString::fromStdString(platform::ProgramFolder());
    m_playback = std::make_unique<player::PlaybackControls>(
        m_main->form, *m_wbParse, tmrLrcStart, tmrHtmlDocEnd, [this](bool playing) { Nplay->setChecked(playing); },
        programFolder);
    m_channels = std::make_unique<player::ChannelList>(m_main->form, *m_wbParse, m_transitions, *m_playback,
                                                       [this](std::function<void()> handler) { handle(std::move(handler)); });
    m_nowPlaying = std::make_unique<player::NowPlaying>(
        m_main->form, *m_wbParse, tmrHtmlDocEnd, tmrLrcStart, *m_playback, *m_channels,
        [this] { return m_lyrics->currentLyricIndex; }, nullptr);
    connect(m_wbParse.get(), &page::PageHost::titleChanged, this,
            [this](const QString& title) { handle([this, title] { m_nowPlaying->wbParseTitleChange(title); }); });
    m_download = std::make_unique<download::DownloadController>(m_main->form, *m_wbParse,
                                                                [] { return settings::savePath; });
    m_settings = std::make_unique<settings::SettingsPanel>(
        m_main->form,
        settings::SettingsPanel::Services{m_registry, m_vault, m_pageProxy, m_folders, m_transitions,
                                          QString::fromStdString(platform::ProgramFolder()), platform::ExecutablePath()});

    tmrLrcStart.setInterval(500);
    tmrHtmlDocEnd.setInterval(1000);
    // A coarse timer may fire up to 5 % late; the read is meant to come one second after the title.
    tmrHtmlDocEnd.setTimerType(Qt::PreciseTimer);
    // Ticks that pile up behind a slow page call are one tick late, not many.
    connect(&tmrLrcStart, &QTimer::timeout, this,
            [this] { handle([this] { m_lyrics->tmrLrcStartTimer(); }, &tmrLrcStart); });
    connect(&tmrHtmlDocEnd, &QTimer::timeout, this,
            [this] { handle([this] { m_nowPlaying->tmrHtmlDocEndTimer(); }, &tmrHtmlDocEnd); });

    bindFormHandlers();
    connectMediaControls();
    connectPageRecovery();
    m_access = std::make_unique<WindowAccess>(*this, *m_view, m_main->form, *m_wbParse->view());
    TrayIcon1.setIcon(lumbra::assets::programIcon());
    TrayIcon1.setToolTip(kApplicationTitle.toString());
    TrayIcon1.setContextMenu(&pmtrayIcon1);
    connect(&TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            TrayIcon1DblClick();
        // A D-Bus tray host only ever activates its items; without this the window, once hidden,
        // could never come back there. The host is asked after its call has been answered.
        if (reason == QSystemTrayIcon::Trigger)
            QTimer::singleShot(0, this, [this] {
                if (platform::trayIconIsStatusNotifierItem())
                    TrayIcon1DblClick();
            });
    });
    TrayIcon1.show();

    FormCreate();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::bindFormHandlers()
{
    auto& t = m_transitions;
    auto& feedback = m_feedback;
    auto& share = m_share;
    auto& playback = *m_playback;
    const QHash<QString, std::function<void()>> handlers = {
        {QStringLiteral("btnFmPlay_PlayClick"), [&playback] { playback.btnFmPlay_PlayClick(); }},
        {QStringLiteral("btnFmPlay_NextClick"), [&playback] { playback.btnFmPlay_NextClick(); }},
        {QStringLiteral("imgLastAlbumClick"), [&playback] { playback.imgLastAlbumClick(); }},
        {QStringLiteral("btnFmPlay_VolumeClick"), [&playback] { playback.btnFmPlay_VolumeClick(); }},
        {QStringLiteral("btnFmPlay_VolumeMouseEnter"), [&playback] { playback.btnFmPlay_VolumeMouseEnter(); }},
        {QStringLiteral("VolumeTrackBarChange"), [&playback] { playback.VolumeTrackBarChange(); }},
        {QStringLiteral("btnDownloadClick"), [this] { m_download->btnDownloadClick(); }},
        {QStringLiteral("btnFmPlay_SuggestClick"), [&feedback] { feedback.btnFmPlay_SuggestClick(); }},
        {QStringLiteral("mmoNoEnterFocus"), [&feedback] { feedback.mmoNoEnterFocus(); }},
        {QStringLiteral("mmoNoKillFocus"), [&feedback] { feedback.mmoNoKillFocus(); }},
        {QStringLiteral("btn_qqClick"), [&share] { share.btn_qqClick(); }},
        {QStringLiteral("btn_qzoneClick"), [&share] { share.btn_qzoneClick(); }},
        {QStringLiteral("btn_renrenClick"), [&share] { share.btn_renrenClick(); }},
        {QStringLiteral("btn_t_sinaClick"), [&share] { share.btn_t_sinaClick(); }},
        {QStringLiteral("btn_t_weiboClick"), [&share] { share.btn_t_weiboClick(); }},
        {QStringLiteral("btnFmPlay_SetClick"), [&t] { t.btnFmPlay_SetClick(); }},
        {QStringLiteral("btnltFmPlayTop_ReturnClick"), [&t] { t.btnltFmPlayTop_ReturnClick(); }},
        {QStringLiteral("btnFmListTop_ReturnClick"), [&t] { t.btnFmListTop_ReturnClick(); }},
        {QStringLiteral("lbSetLeft_SkinClick"), [&t] { t.lbSetLeft_SkinClick(); }},
        {QStringLiteral("lbSetLeft_NormalClick"), [&t] { t.lbSetLeft_NormalClick(); }},
        {QStringLiteral("lbSetLeft_NetWorkClick"), [&t] { t.lbSetLeft_NetWorkClick(); }},
        {QStringLiteral("btn_share_slideMouseEnter"), [&t] { t.btn_share_slideMouseEnter(); }},
    };
    scene::HandlerMap map;
    for (auto it = handlers.cbegin(); it != handlers.cend(); ++it) {
        std::function<void()> handler = it.value();
        map.insert(it.key(), [this, handler](scene::Element&) { handle(handler); });
    }
    // Hiding the window does not touch the page, so it never waits behind page work.
    map.insert(QStringLiteral("btnCloseClick"), [this](scene::Element&) { btnCloseClick(); });
    // The settings panel's handlers take their sender (the clicked swatch); form elements live as
    // long as the window, so a deferred handler may keep the reference.
    const scene::HandlerMap settingsHandlers = m_settings->handlers();
    for (auto it = settingsHandlers.cbegin(); it != settingsHandlers.cend(); ++it) {
        scene::Handler handler = it.value();
        map.insert(it.key(), [this, handler](scene::Element& sender) { handle([handler, &sender] { handler(sender); }); });
    }
    m_unboundHandlers = scene::bindHandlers(*m_main->scene.root(), m_main->handlers, map);
}

void TfrmMain::connectMediaControls()
{
    m_mediaControls = std::make_unique<MediaControls>(
        m_main->form, *m_playback, [this](std::function<void()> handler) { handle(std::move(handler)); },
        [this] { TrayIcon1DblClick(); }, [this] { NcloseClick(); });
    m_mpris = std::make_unique<platform::MprisService>(*m_mediaControls, QDBusConnection::sessionBus(), QString(), this);
    m_playback->playStateChanged = [this](int state) {
        m_access->playStateChanged(state);
        m_mpris->playStateChanged(state);
        m_mpris->refresh();
    };
    m_playback->muteChanged = [this](bool muted) { m_access->muteChanged(muted); };
    m_nowPlaying->songShown = [this](const player::Song& song) { m_access->songShown(song); };
    m_markers = std::make_unique<BenchMarkers>(*m_main->scene.root(), this);
    m_nowPlaying->songRead = [this](const player::Song& song, const QByteArray& cover) {
        m_markers->titleShown(song.title);
        m_mpris->songChanged({song.title, song.artist, song.album, song.length, cover});
    };
}

void TfrmMain::connectPageRecovery()
{
    m_pageNotice = std::make_unique<player::PageNotice>(m_main->form, *m_playback);
    m_contractWatch = std::make_unique<player::ContractWatch>(
        *m_wbParse, [this](std::function<void()> handler) { handle(std::move(handler), &m_contractWatch); },
        player::ContractWatch::Options{});
    connect(m_contractWatch.get(), &player::ContractWatch::unreadableChanged, this, [this](bool unreadable) {
        m_pageNotice->setPageUnreadable(unreadable);
        m_nowPlaying->setReportsHeld(unreadable);
    });
    player::MemoryGuard::Options memory;
    memory.limitBytes = configuredPageMemoryLimit(m_registry);
    m_memoryGuard = std::make_unique<player::MemoryGuard>(
        *m_wbParse->webPage(), memory, [](std::int64_t pid) { return platform::processMemoryBytes(pid); });
    // Checked when a song has been read, the one moment a load interrupts nothing.
    m_nowPlaying->songRead = [this, shown = std::move(m_nowPlaying->songRead)](const player::Song& song,
                                                                              const QByteArray& cover) {
        if (shown)
            shown(song, cover);
        m_memoryGuard->songChanged();
    };
    page::PageRecovery* recovery = m_wbParse->recovery();
    if (!recovery)
        return;
    connect(recovery, &page::PageRecovery::pageLost, this, [this] { m_pageNotice->pageLost(); });
    connect(recovery, &page::PageRecovery::pageBack, this, [this] { m_pageNotice->pageBack(); });
    connect(recovery, &page::PageRecovery::pageLoaded, this, [this] { m_contractWatch->pageLoaded(); });
}

void TfrmMain::buildTrayMenu()
{
    Nnext = pmtrayIcon1.addAction(QStringLiteral("切歌"));
    Nplay = pmtrayIcon1.addAction(QStringLiteral("播放"));
    Nplay->setCheckable(true);
    N1 = pmtrayIcon1.addSeparator();
    Nclose = pmtrayIcon1.addAction(QStringLiteral("退出"));
    Nabout = pmtrayIcon1.addAction(QStringLiteral("关于"));
    connect(Nnext, &QAction::triggered, this, [this] { handle([this] { NnextClick(); }); });
    connect(Nplay, &QAction::triggered, this, [this] {
        // The check mark shows the play state; only the play state's change may flip it.
        Nplay->setChecked(!Nplay->isChecked());
        handle([this] { NplayClick(); });
    });
    // Quitting does not touch the page, so it never waits behind page work.
    connect(Nclose, &QAction::triggered, this, [this] { NcloseClick(); });
    connect(Nabout, &QAction::triggered, this, [this] { handle([this] { NaboutClick(); }); });
}

void TfrmMain::handle(std::function<void()> handler, const void* mergeKey)
{
    m_gate.run(std::move(handler), mergeKey);
}

void TfrmMain::FormCreate()
{
    QMetaObject::invokeMethod(this, [this] { handle([this] { msgCreate(); }); }, Qt::QueuedConnection);
}

bool TfrmMain::startedBySession() const
{
    return m_arguments.size() > 1 && m_arguments.at(1) == QStringLiteral("registry");
}

QString TfrmMain::serviceAddress()
{
    QString address = QString::fromStdString(configuredServiceAddress(m_registry));
    if (address.isEmpty()) {
        m_station = std::make_unique<station::Station>();
        address = QString::fromStdString(m_station->url());
    }
    return address;
}

std::unique_ptr<page::PageHost> TfrmMain::openServicePage()
{
    settings::PageProxy::followDesktopProxy();
    auto host = page::PageHost::createHidden(this, &m_gate);
    host->Navigate(serviceAddress());
    return host;
}

void TfrmMain::msgCreate()
{
    // The first step, the navigation, was requested when the window was made (openServicePage),
    // so the page loads while the scene is built; everything else keeps its place after it.
    startUpdateAgent();
    if (startedBySession())
        hideOrMinimise();
    m_settings->InitSet();
    m_lyrics->createLyricLines();
    report::TSendTJMessage::Create();
    m_playback->createVolumeControl();
    Nplay->setChecked(true);
}

void TfrmMain::hideOrMinimise()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void TfrmMain::btnCloseClick() { hideOrMinimise(); }

void TfrmMain::TrayIcon1DblClick()
{
    showNormal();
    raise();
    activateWindow();
}

void TfrmMain::NnextClick() { m_playback->btnFmPlay_NextClick(); }

void TfrmMain::NplayClick() { m_playback->btnFmPlay_PlayClick(); }

void TfrmMain::NcloseClick() { close(); }

void TfrmMain::NaboutClick()
{
    // The opener needs a scheme; the site is kept as a bare host name.
    platform::ShellOpen(report::webAddressToOpen(report::webSiteAddress()));
}

void TfrmMain::FormClose()
{
    m_lyrics->releaseLyricLines();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_lyrics->karaoke().setViewerShown(lyrics::Karaoke::Viewer::List, true);
}

void TfrmMain::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_lyrics->karaoke().setViewerShown(lyrics::Karaoke::Viewer::List, false);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    m_desktopLyrics->saveNow();
    if (!m_closing) {
        m_closing = true;
        tmrLrcStart.stop();
        tmrHtmlDocEnd.stop();
        handle([this] { FormClose(); });
    }
    event->accept();
    QApplication::quit();
}

}  // namespace app
