// The main window's scene, the hidden page and the three controllers wired the way the main window
// wires them, against fixture player pages written to a temporary folder, a cover server and a
// report server on 127.0.0.1.
#pragma once

#include "tests/support/page_wait.h"

#include "player/channel_list.h"
#include "page/handler_gate.h"
#include "player/now_playing.h"
#include "page/page_host.h"
#include "player/playback_controls.h"
#include "tests/net/raw_server.h"
#include "report/reports.h"
#include "mainwindow/main_scene.h"
#include "mainwindow/panel_transitions.h"
#include "scene/scene_view.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <set>

namespace player_test {

// Runs the event loop until pred holds or the time is up; true when it held.
using test_support::waitUntil;
// Runs the event loop for a while: what must not happen can only be seen by letting time pass.
void pump(int ms);

// A 4 x 4 PNG of one colour.
QByteArray pngOf(QColor color);
// The colour of a picture's first pixel (invalid for an empty picture).
QColor colourOf(const scene::Picture& picture);

// What a fixture player page holds. Ids in `missing` are left out; `script` runs at load.
struct PlayerPage {
    QString title = QStringLiteral("百度随心听");
    QString song = QStringLiteral("Song A");
    QString album = QStringLiteral("Album A");
    QString artist = QStringLiteral("Artist A");
    QString channel = QStringLiteral("Channel A");
    QString time = QStringLiteral("-03:21");
    QString cover;        // the cover address
    QString channelHtml;  // inner HTML of the channel list
    std::set<QString> missing;
    QString script;
    QString html() const;
};

inline const QColor kCoverA{0, 0, 255};
inline const QColor kCoverB{255, 255, 0};
inline const QColor kPlayPicture{255, 0, 0};
inline const QColor kPausePicture{0, 255, 0};
inline const QColor kVolumeOnPicture{0, 128, 128};
inline const QColor kVolumeOffPicture{128, 0, 128};

class NowPlayingFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void open(const PlayerPage& page);
    void setPageTitle(const QString& title);
    void runInPage(const QString& script);
    // Runs a script in the page and waits until it has run.
    void runInPageAndWait(const QString& script);
    // What the page's clickable parts have recorded, e.g. "play;skip;".
    QString clicks();
    // Report requests received so far with the given status.
    int reportsWithStatus(const std::string& status) const;
    std::string coverUrl(const std::string& path) const { return m_covers->url(path); }
    int coverRequests(const std::string& path) const;

    QTemporaryDir m_dir;
    QString m_programFolder;
    std::unique_ptr<mainwindow::MainScene> m_scene;
    mainwindow::MainForm* f = nullptr;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<scene::SceneView> m_view;
    std::unique_ptr<page::HandlerGate> m_gate;
    std::unique_ptr<page::PageHost> m_host;
    QTimer m_tmrHtmlDocEnd;
    QTimer m_tmrLrcStart;
    // The tray menu's check mark as the controls set it.
    bool m_trayPlaying = true;
    std::unique_ptr<mainwindow::PanelTransitions> m_transitions;
    std::unique_ptr<player::PlaybackControls> m_playback;
    std::unique_ptr<player::ChannelList> m_channels;
    std::unique_ptr<player::NowPlaying> m_nowPlaying;
    int m_lyricIndex = 0;
    int m_docTicks = 0;
    // Ticks of the read's timer that started a read.
    int m_startedTicks = 0;

    // Covers: /a.png, /b.png, /garbage (no picture), /slow.png (B after a while), /hang (never).
    std::unique_ptr<testing_net::RawServer> m_covers;
    std::unique_ptr<testing_net::RawServer> m_reports;
    std::atomic<int> m_slowCoverMs{1500};
};

}  // namespace player_test
