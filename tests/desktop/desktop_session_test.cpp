// The whole main window started by the session ("registry") on a desktop as users run it: an X
// server without window manager or compositor, a private session bus with a D-Bus tray host, and
// a PulseAudio null sink, so the built-in station plays real audio. Run through on_desktop.sh.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <csignal>
#include <cstdio>

#include "app/frm_main.h"
#include "tests/support/null_sink_server.h"
#include "tests/support/private_home.h"
#include "tests/support/sanitizer.h"
#include "page/engine_flags.h"
#include "page/page_host.h"
#include "platform/mixer.h"
#include "platform/registry.h"
#include "platform/tray_host.h"
#include "mainwindow/main_form.h"

using namespace Qt::StringLiterals;

namespace {

bool waitFor(const std::function<bool()>& condition, int ms)
{
    return QTest::qWaitFor(condition, ms);
}

// The program serves the bus on this thread: every call waits in the event loop.
QDBusMessage callAndWait(QDBusConnection& bus, QDBusMessage message)
{
    QDBusPendingCall call = bus.asyncCall(message, 10000);
    QDBusPendingCallWatcher watcher(call);
    waitFor([&] { return watcher.isFinished(); }, 15000);
    return call.reply();
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000))
        return u"(no answer from "_s + program + u')';
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class DesktopSession : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pulse = new test_support::NullSinkServer;
        s_home = new test_support::PrivateHome;
        s_registry = platform::makeHiveRegistry(platform::defaultRegistryLocations()).release();
        // As the program body does: the window is shown, and the start-up hides it again.
        s_window = new app::TfrmMain(*s_registry, {u"Lumbra5"_s, u"registry"_s});
        s_window->show();
        s_firstWindow = s_window->windowHandle();
        s_firstId = s_window->winId();
    }
    static void TearDownTestSuite()
    {
        delete s_trayHost;
        delete s_window;
        delete s_registry;
        delete s_home;
        delete s_pulse;
    }

    static bool firstSongRead()
    {
        const mainwindow::MainForm& f = s_window->form();
        return waitFor([&] { return f.pnFmPlay->visible() && f.txtSongTitle->text() != u"Say Hello"_s; }, 40000);
    }

    static inline test_support::NullSinkServer* s_pulse = nullptr;
    // The tray host started again by the test, after the desktop's own was killed.
    static inline QProcess* s_trayHost = nullptr;
    static inline test_support::PrivateHome* s_home = nullptr;
    static inline platform::Registry* s_registry = nullptr;
    static inline app::TfrmMain* s_window = nullptr;
    static inline QWindow* s_firstWindow = nullptr;
    static inline WId s_firstId = 0;
};

// The first read's press on the page's volume point reaches the page although no window of the
// program is on the screen.
TEST_F(DesktopSession, SessionStartHidesTheWindowAndThePageStillGetsThePress)
{
    ASSERT_TRUE(firstSongRead());
    EXPECT_FALSE(s_window->isVisible());
    // The station's volume reads 100 until a press on its bar sets it.
    EXPECT_TRUE(waitFor([] {
        const auto texts = s_window->wbParse().readTexts({u"volume-text"_s});
        return !texts.empty() && texts[0].value && *texts[0].value != u"100"_s;
    }, 5000)) << "the page's volume text stayed "
              << s_window->wbParse().readTexts({u"volume-text"_s})[0].value.value_or(u"?"_s).toStdString();
}

// Media keys and player widgets find one player only, ours, while the page really plays.
TEST_F(DesktopSession, OnlyOurPlayerIsOnTheBusWhileThePagePlays)
{
    ASSERT_TRUE(firstSongRead());
    ASSERT_TRUE(waitFor([] { return !run(u"pactl"_s, {u"list"_s, u"short"_s, u"sink-inputs"_s}).isEmpty(); }, 20000))
        << "the page plays into the null sink";
    // The engine's own player would appear within moments of the sound starting; that none does
    // can only be seen by looking again for a while.
    for (int i = 0; i < 6; ++i) {
        QTest::qWait(500);
        EXPECT_EQ(run(u"playerctl"_s, {u"-l"_s}).toStdString(), "Lumbra5");
    }
}

// The player's Volume, written by the desktop, moves the volume bar and through it the system volume.
TEST_F(DesktopSession, VolumeWrittenThroughTheBusReachesTheVolumeControl)
{
    ASSERT_TRUE(firstSongRead());
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"volume-client"_s);
    auto message = QDBusMessage::createMethodCall(u"org.mpris.MediaPlayer2.Lumbra5"_s, u"/org/mpris/MediaPlayer2"_s,
                                                  u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
    message << u"org.mpris.MediaPlayer2.Player"_s << u"Volume"_s << QVariant::fromValue(QDBusVariant(0.5));
    const QDBusMessage reply = callAndWait(bus, message);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    platform::MixerVolume mixer;
    EXPECT_TRUE(waitFor([&] { return mixer.read() == 128; }, 5000)) << "system volume " << mixer.read();
    EXPECT_EQ(s_window->form().VolumeTrackBar->value(), 127.0f);
    QDBusConnection::disconnectFromBus(u"volume-client"_s);
}

// On a D-Bus tray a click is an activation; it brings the hidden window back.
TEST_F(DesktopSession, TrayActivationShowsTheHiddenWindow)
{
    ASSERT_TRUE(firstSongRead());
    ASSERT_FALSE(s_window->isVisible());
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"tray-host"_s);
    QStringList items;
    ASSERT_TRUE(waitFor([&] {
        auto get = QDBusMessage::createMethodCall(u"org.kde.StatusNotifierWatcher"_s, u"/StatusNotifierWatcher"_s,
                                                  u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << u"org.kde.StatusNotifierWatcher"_s << u"RegisteredStatusNotifierItems"_s;
        const QDBusMessage answer = callAndWait(bus, get);
        if (answer.arguments().isEmpty())
            return false;
        items = answer.arguments().first().value<QDBusVariant>().variant().toStringList();
        return !items.isEmpty();
    }, 10000)) << "the tray icon registered no item with the host";
    EXPECT_TRUE(platform::trayIconIsStatusNotifierItem());

    auto activate = QDBusMessage::createMethodCall(items.first(), u"/StatusNotifierItem"_s,
                                                   u"org.kde.StatusNotifierItem"_s, u"Activate"_s);
    activate << 0 << 0;
    const QDBusMessage reply = callAndWait(bus, activate);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(waitFor([] { return s_window->isVisible() && s_window->windowHandle()->isExposed(); }, 5000));
    EXPECT_EQ(run(u"xwininfo"_s, {u"-id"_s, QString::number(s_window->winId())}).contains(u"IsViewable"_s), true);
    QDBusConnection::disconnectFromBus(u"tray-host"_s);
}

// Task bars read _NET_WM_NAME: exactly the caption, nothing appended.
TEST_F(DesktopSession, TaskBarsReadTheCaptionAsTheTitle)
{
    ASSERT_TRUE(waitFor([] { return s_window->isVisible(); }, 5000));
    const QString id = QString::number(s_window->winId());
    EXPECT_EQ(run(u"xprop"_s, {u"-id"_s, id, u"_NET_WM_NAME"_s}).toStdString(), "_NET_WM_NAME(UTF8_STRING) = \"Lumbra5\"");
    EXPECT_EQ(run(u"xprop"_s, {u"-id"_s, id, u"WM_NAME"_s}).toStdString(), "WM_NAME(STRING) = \"Lumbra5\"");
}

// The main window is a plain raster window: the page's view never makes Qt re-create it.
TEST_F(DesktopSession, TheMainWindowIsNeverRecreated)
{
    ASSERT_TRUE(firstSongRead());
    // A window made anew would come soon after the page shows; that none comes only time can show.
    QTest::qWait(1000);
    EXPECT_EQ(s_window->windowHandle(), s_firstWindow);
    EXPECT_EQ(s_window->winId(), s_firstId);
    EXPECT_EQ(s_window->windowHandle()->surfaceType(), QSurface::RasterSurface);
}

// A panel that restarts takes its tray host with it: the item registers with the new host at once.
TEST_F(DesktopSession, TheTrayItemRegistersAgainWithARestartedHost)
{
    ASSERT_TRUE(firstSongRead());
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"panel"_s);
    const auto registeredItems = [&bus] {
        auto get = QDBusMessage::createMethodCall(u"org.kde.StatusNotifierWatcher"_s, u"/StatusNotifierWatcher"_s,
                                                  u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        get << u"org.kde.StatusNotifierWatcher"_s << u"RegisteredStatusNotifierItems"_s;
        const QDBusMessage answer = callAndWait(bus, get);
        return answer.arguments().isEmpty() ? QStringList()
                                            : answer.arguments().first().value<QDBusVariant>().variant().toStringList();
    };
    ASSERT_TRUE(waitFor([&] { return !registeredItems().isEmpty(); }, 10000));

    auto owner = QDBusMessage::createMethodCall(u"org.freedesktop.DBus"_s, u"/org/freedesktop/DBus"_s,
                                                u"org.freedesktop.DBus"_s, u"GetConnectionUnixProcessID"_s);
    owner << u"org.kde.StatusNotifierWatcher"_s;
    const QDBusMessage pid = callAndWait(bus, owner);
    ASSERT_FALSE(pid.arguments().isEmpty()) << pid.errorMessage().toStdString();
    ASSERT_EQ(::kill(pid_t(pid.arguments().first().toUInt()), SIGKILL), 0);
    ASSERT_TRUE(waitFor([&] { return !bus.interface()->isServiceRegistered(u"org.kde.StatusNotifierWatcher"_s); }, 5000));

    s_trayHost = new QProcess;
    s_trayHost->start(QString::fromUtf8(LUMBRA_SNI_WATCHER), {});
    bool ready = false;
    ASSERT_TRUE(waitFor([&] { return ready = ready || (s_trayHost->canReadLine() && s_trayHost->readLine().startsWith("ready")); }, 10000));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(waitFor([&] { return !registeredItems().isEmpty(); }, 2000)) << "the item did not come back within 2 s";
    std::printf("tray host restarted: item registered again after %lld ms\n", static_cast<long long>(clock.elapsed()));
    QDBusConnection::disconnectFromBus(u"panel"_s);
}

// The sound server restarts under the running program: the volume bar acts on the new one.
TEST_F(DesktopSession, TheVolumeReachesARestartedSoundServer)
{
    ASSERT_TRUE(firstSongRead());
    delete s_pulse;
    s_pulse = nullptr;
    s_pulse = new test_support::NullSinkServer;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"volume-after-restart"_s);
    auto message = QDBusMessage::createMethodCall(u"org.mpris.MediaPlayer2.Lumbra5"_s, u"/org/mpris/MediaPlayer2"_s,
                                                  u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
    message << u"org.mpris.MediaPlayer2.Player"_s << u"Volume"_s << QVariant::fromValue(QDBusVariant(0.25));
    const QDBusMessage reply = callAndWait(bus, message);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    platform::MixerVolume mixer;
    EXPECT_TRUE(waitFor([&] { return std::abs(mixer.read() - 64) <= 1; }, 5000)) << "the new server's volume " << mixer.read();
    QDBusConnection::disconnectFromBus(u"volume-after-restart"_s);
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    test_support::keepGlDriverLoadedUnderAddressSanitizer();
    page::switchOffEngineMediaControls();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
