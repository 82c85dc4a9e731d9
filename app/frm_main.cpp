#include "app/frm_main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWebEngineView>

#include <cstdio>

#include "app/desktop_lyrics.h"
#include "app/form_handlers.h"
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
      m_arguments(std::move(arguments))
{
    build(std::move(pendingScene));
    wire();
    // Shown once everything its menu and activation reach is wired.
    TrayIcon1.show();
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The reverse of build(), each once, all before Qt deletes this widget's children: whatever
    // reaches into the scene, the page or another subsystem goes before what it uses.
    m_access.reset();
    m_markers.reset();
    m_mpris.reset();
    m_mediaControls.reset();
    m_memoryGuard.reset();
    m_contractWatch.reset();
    m_pageNotice.reset();
    m_settings.reset();
    m_download.reset();
    m_nowPlaying.reset();
    m_channels.reset();
    m_playback.reset();
    m_desktopLyrics.reset();
    m_lyrics.reset();
    m_compositing.reset();
    m_view.reset();  // the view listens to the scene until it goes
    m_folders.reset();
    m_pageProxy.reset();
    m_vault.reset();
    m_share.reset();
    m_feedback.reset();
    m_transitions.reset();
    m_main.reset();
    m_wbParse.reset();
    m_station.reset();  // the page it served is gone
}

void TfrmMain::setUpFrame()
{
    setWindowTitle(QStringLiteral("Lumbra5"));
    setWindowIcon(lumbra::assets::programIcon());
    setFixedSize(734, 500);
    scene::SceneView::makeTranslucentFrameless(*this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmMain::build(mainwindow::PendingMainScene pendingScene)
{
    // First: the engine starts its helper processes and loads the page while the scene's tree is
    // still being built. Nothing the page host holds reaches into the scene.
    m_wbParse = openServicePage();
    m_main = pendingScene.take();
    mainwindow::MainForm& form = m_main->form;
    page::PageHost& page = *m_wbParse;
    const QString programFolder = QString::fromStdString(platform::ProgramFolder());

    m_transitions = std::make_unique<mainwindow::PanelTransitions>(form);
    m_feedback = std::make_unique<report::FeedbackForm>(form);
    m_share = std::make_unique<report::ShareButtons>(form, *m_transitions,
                                                     [](std::string_view address) { platform::ShellOpen(address); });
    m_vault = std::make_unique<settings::PasswordVault>();
    m_pageProxy = std::make_unique<settings::PageProxy>();
    m_pageProxy->attach(page.webPage());
    m_folders = std::make_unique<platform::DialogFolderChooser>(this);

    setUpFrame();  // the view fills the window
    m_view = std::make_unique<scene::SceneView>(m_main->scene, this);
    m_view->setGeometry(rect());
    m_compositing = std::make_unique<platform::CompositingMonitor>();
    m_lyrics = std::make_unique<lyrics::LyricSync>(form, page);
    buildTrayMenu();
    m_desktopLyrics = std::make_unique<DesktopLyrics>(*this, pmtrayIcon1, *Nplay, m_lyrics->karaoke(), m_registry);

    tmrLrcStart.setInterval(500);
    tmrHtmlDocEnd.setInterval(1000);
    // A coarse timer may fire up to 5 % late; the read is meant to come one second after the title.
    tmrHtmlDocEnd.setTimerType(Qt::PreciseTimer);
    m_playback = std::make_unique<player::PlaybackControls>(
        form, page, tmrLrcStart, tmrHtmlDocEnd, [this](bool playing) { Nplay->setChecked(playing); }, programFolder);
    m_channels = std::make_unique<player::ChannelList>(form, page, *m_transitions, *m_playback, runner());
    m_nowPlaying = std::make_unique<player::NowPlaying>(
        form, page, tmrHtmlDocEnd, tmrLrcStart, *m_playback, *m_channels,
        [lyrics = m_lyrics.get()] { return lyrics->currentLyricIndex; }, nullptr);
    m_download = std::make_unique<download::DownloadController>(form, page, [] { return settings::savePath; });
    m_settings = std::make_unique<settings::SettingsPanel>(
        form, settings::SettingsPanel::Services{m_registry, *m_vault, *m_pageProxy, *m_folders, *m_transitions,
                                                programFolder, platform::ExecutablePath()});

    m_pageNotice = std::make_unique<player::PageNotice>(form, *m_playback);
    m_contractWatch = std::make_unique<player::ContractWatch>(
        page, [this](std::function<void()> handler) { handle(std::move(handler), &m_contractWatch); },
        player::ContractWatch::Options{});
    player::MemoryGuard::Options memory;
    memory.limitBytes = configuredPageMemoryLimit(m_registry);
    m_memoryGuard = std::make_unique<player::MemoryGuard>(
        *page.webPage(), memory, [](std::int64_t pid) { return platform::processMemoryBytes(pid); });

    m_mediaControls = std::make_unique<MediaControls>(
        form, *m_playback, runner(), [this] { TrayIcon1DblClick(); }, [this] { NcloseClick(); });
    m_mpris = std::make_unique<platform::MprisService>(*m_mediaControls, QDBusConnection::sessionBus(), QString(), this);
    m_markers = std::make_unique<BenchMarkers>(*m_main->scene.root(), this);
    m_access = std::make_unique<WindowAccess>(*this, *m_view, form, *page.view());
}

void TfrmMain::wire()
{
    // Without a compositing manager the translucent margins would show black: cut them away.
    const bool composited = m_compositing->isActive();
    m_view->setShapesWindows(!composited);
    m_desktopLyrics->bar().setShapesWindow(!composited);
    connect(m_compositing.get(), &platform::CompositingMonitor::changed, this, [this](bool active) {
        m_view->setShapesWindows(!active);
        m_desktopLyrics->bar().setShapesWindow(!active);
    });
    // A new line is often enough to notice a new skin, and a skin already seen costs nothing.
    connect(&m_lyrics->karaoke(), &lyrics::Karaoke::lineChanged, this,
            [this] { m_desktopLyrics->followSkin(m_main->form.pnFmPlay->fillPicture().image()); });
    connect(m_wbParse.get(), &page::PageHost::titleChanged, this,
            [this](const QString& title) { handle([this, title] { m_nowPlaying->wbParseTitleChange(title); }); });
    // Ticks that pile up behind a slow page call are one tick late, not many.
    connect(&tmrLrcStart, &QTimer::timeout, this,
            [this] { handle([this] { m_lyrics->tmrLrcStartTimer(); }, &tmrLrcStart); });
    connect(&tmrHtmlDocEnd, &QTimer::timeout, this,
            [this] { handle([this] { m_nowPlaying->tmrHtmlDocEndTimer(); }, &tmrHtmlDocEnd); });

    bindFormHandlers();
    // The form has no secondary-click event; the view hands this one button's right click over.
    // The watcher is the view's child and goes with it.
    new report::SecondaryClick(*m_view, *m_main->form.btnFmPlay_Suggest,
                               [this] { handle([this] { m_feedback->btnFmPlay_SuggestContextClick(); }); });
    connectMediaControls();
    connectPageRecovery();
    connectTray();
}

std::function<void(std::function<void()>)> TfrmMain::runner()
{
    return [this](std::function<void()> handler) { handle(std::move(handler)); };
}

void TfrmMain::bindFormHandlers()
{
    const QHash<QString, std::function<void()>> handlers =
        formHandlers({*m_playback, *m_download, *m_feedback, *m_share, *m_transitions});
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
    m_playback->playStateChanged = [this](int state) {
        m_access->playStateChanged(state);
        m_mpris->playStateChanged(state);
        m_mpris->refresh();
    };
    m_playback->muteChanged = [this](bool muted) { m_access->muteChanged(muted); };
    m_nowPlaying->songShown = [this](const player::Song& song) { m_access->songShown(song); };
    m_nowPlaying->songRead = [this](const player::Song& song, const QByteArray& cover) {
        m_markers->titleShown(song.title);
        m_mpris->songChanged({song.title, song.artist, song.album, song.length, cover});
        // Checked when a song has been read, the one moment a load interrupts nothing.
        m_memoryGuard->songChanged();
    };
}

void TfrmMain::connectPageRecovery()
{
    connect(m_contractWatch.get(), &player::ContractWatch::unreadableChanged, this, [this](bool unreadable) {
        m_pageNotice->setPageUnreadable(unreadable);
        m_nowPlaying->setReportsHeld(unreadable);
    });
    // Each lyric read tells whether the song stands still; the contract is not checked meanwhile.
    connect(&m_lyrics->karaoke(), &lyrics::Karaoke::taken, this,
            [this] { m_contractWatch->setResting(m_lyrics->karaoke().standsStill()); });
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
    TrayIcon1.setIcon(lumbra::assets::programIcon());
    TrayIcon1.setToolTip(kApplicationTitle.toString());
    TrayIcon1.setContextMenu(&pmtrayIcon1);
}

void TfrmMain::connectTray()
{
    connect(Nnext, &QAction::triggered, this, [this] { handle([this] { NnextClick(); }); });
    connect(Nplay, &QAction::triggered, this, [this] {
        // The check mark shows the play state; only the play state's change may flip it.
        Nplay->setChecked(!Nplay->isChecked());
        handle([this] { NplayClick(); });
    });
    // Quitting does not touch the page, so it never waits behind page work.
    connect(Nclose, &QAction::triggered, this, [this] { NcloseClick(); });
    connect(Nabout, &QAction::triggered, this, [this] { handle([this] { NaboutClick(); }); });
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
