// The main window: its life from creation to close, the deferred start-up, the notification-area
// icon and its menu. It owns every subsystem: it builds them in dependency order, then wires them
// in one step, and tears them down in reverse when it goes.
#pragma once

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "app/bench_markers.h"
#include "app/media_controls.h"
#include "download/download_controller.h"
#include "lyrics/lyric_sync.h"
#include "player/channel_list.h"
#include "page/handler_gate.h"
#include "player/contract_watch.h"
#include "player/memory_guard.h"
#include "player/now_playing.h"
#include "player/page_notice.h"
#include "player/playback_controls.h"
#include "platform/desktop.h"
#include "settings/page_proxy.h"
#include "settings/password_vault.h"
#include "settings/settings_panel.h"
#include "report/ui/feedback_form.h"
#include "report/ui/share_buttons.h"
#include "mainwindow/main_scene.h"
#include "mainwindow/panel_transitions.h"

namespace platform { class Registry; }
namespace page { class PageHost; }
namespace scene { class SceneView; }
namespace station { class Station; }
namespace platform { class MprisService; }
namespace platform { class CompositingMonitor; }

namespace app {

// The application's title, shown as the tray icon's tooltip. It is deliberately not Qt's application
// display name, which Qt would append to every window's title.
inline constexpr QStringView kApplicationTitle = u"鹿鸣5";

class DesktopLyrics;
class WindowAccess;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    TfrmMain(platform::Registry& registry, QStringList arguments, QWidget* parent = nullptr);
    ~TfrmMain() override;

    void FormCreate();
    void msgCreate();
    void FormClose();
    void btnCloseClick();
    void TrayIcon1DblClick();
    void NnextClick();
    void NplayClick();
    void NcloseClick();
    void NaboutClick();

    // Runs one handler under the application's policy: one at a time (a handler that arrives while
    // another waits on the page runs after it), and an error ends that handler, silently. Handlers
    // with the same merge key (a timer's ticks) wait in the queue at most once.
    void handle(std::function<void()> handler, const void* mergeKey = nullptr);
    // True while a handler waits for the page to answer.
    bool waitingOnPage() const { return m_gate.pageCallInProgress(); }

    mainwindow::MainForm& form() { return m_main->form; }
    page::PageHost& wbParse() { return *m_wbParse; }
    const lyrics::LyricSync& lyrics() const { return *m_lyrics; }
    player::ContractWatch& contractWatch() { return *m_contractWatch; }
    const player::PlaybackControls& playback() const { return *m_playback; }
    const player::MemoryGuard& memoryGuard() const { return *m_memoryGuard; }
    DesktopLyrics& desktopLyrics() { return *m_desktopLyrics; }
    // Handler names of the form that nothing carries (empty when everything is wired).
    const QStringList& unboundHandlers() const { return m_unboundHandlers; }

    QSystemTrayIcon TrayIcon1;
    QMenu pmtrayIcon1;
    QAction* Nnext = nullptr;
    QAction* Nplay = nullptr;
    QAction* N1 = nullptr;
    QAction* Nclose = nullptr;
    QAction* Nabout = nullptr;
    QTimer tmrLrcStart;
    QTimer tmrHtmlDocEnd;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The lyric list sweeps only while the window is on screen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The scene's tree is built on a worker thread while the engine starts and the page is requested.
    TfrmMain(platform::Registry& registry, QStringList arguments, QWidget* parent,
             mainwindow::PendingMainScene pendingScene);
    // The window's own frame: title, icon, size, translucency, place on the screen.
    void setUpFrame();
    // Makes every subsystem in dependency order, each from what it needs, the page first. Nothing is
    // connected yet: a subsystem takes at most the window's handler gate or something built before it.
    void build(mainwindow::PendingMainScene pendingScene);
    // Connects what was built, in one step: signals, form handlers, tray, media controls, page
    // recovery and the accessibility notices.
    void wire();
    void buildTrayMenu();
    void bindFormHandlers();
    void connectTray();
    // Media keys and the desktop's player widgets act through the same handlers as the buttons;
    // the play state, the mute button and the song shown are told to them and to readers.
    void connectMediaControls();
    // A page that went away or changed is said so in the window, and comes back by itself.
    void connectPageRecovery();
    // Carries a handler through handle(), for subsystems that run handlers of their own.
    std::function<void(std::function<void()>)> runner();
    // Starts the web engine and requests the service page; the page host of the window.
    std::unique_ptr<page::PageHost> openServicePage();
    QString serviceAddress();
    bool startedBySession() const;
    // Without a notification area a hidden window could never come back, so it minimises instead.
    void hideOrMinimise();

    platform::Registry& m_registry;
    QStringList m_arguments;
    // Made with the window and gone with it: every subsystem runs its handlers through it.
    page::HandlerGate m_gate;
    // The subsystems, in the order build() makes them; the destructor resets them in reverse.
    std::unique_ptr<station::Station> m_station;  // serves the page when no service is configured
    std::unique_ptr<page::PageHost> m_wbParse;
    std::unique_ptr<mainwindow::MainScene> m_main;
    std::unique_ptr<mainwindow::PanelTransitions> m_transitions;
    std::unique_ptr<report::FeedbackForm> m_feedback;
    std::unique_ptr<report::ShareButtons> m_share;
    std::unique_ptr<settings::PasswordVault> m_vault;
    std::unique_ptr<settings::PageProxy> m_pageProxy;
    std::unique_ptr<platform::DialogFolderChooser> m_folders;
    std::unique_ptr<scene::SceneView> m_view;
    std::unique_ptr<platform::CompositingMonitor> m_compositing;
    std::unique_ptr<lyrics::LyricSync> m_lyrics;
    std::unique_ptr<DesktopLyrics> m_desktopLyrics;
    std::unique_ptr<player::PlaybackControls> m_playback;
    std::unique_ptr<player::ChannelList> m_channels;
    std::unique_ptr<player::NowPlaying> m_nowPlaying;
    std::unique_ptr<download::DownloadController> m_download;
    std::unique_ptr<settings::SettingsPanel> m_settings;
    std::unique_ptr<player::PageNotice> m_pageNotice;
    std::unique_ptr<player::ContractWatch> m_contractWatch;
    std::unique_ptr<player::MemoryGuard> m_memoryGuard;
    std::unique_ptr<MediaControls> m_mediaControls;
    std::unique_ptr<platform::MprisService> m_mpris;
    std::unique_ptr<BenchMarkers> m_markers;
    std::unique_ptr<WindowAccess> m_access;
    QStringList m_unboundHandlers;
    bool m_closing = false;
};

}  // namespace app
