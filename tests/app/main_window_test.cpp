// The real main window in this process, on the built-in station: start-up, settings keys, the
// first song, and that every handler of the form is carried by something.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/frm_main.h"
#include "page/page_host.h"
#include "platform/registry.h"
#include "mainwindow/main_form.h"

namespace {

class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = new QTemporaryDir;
        // A home of its own, so tests running beside it share no settings, caches or runtime files.
        qputenv("HOME", s_home->path().toUtf8());
        qputenv("XDG_CACHE_HOME", s_home->filePath(QStringLiteral("cache")).toUtf8());
        qputenv("XDG_CONFIG_HOME", s_home->filePath(QStringLiteral("config")).toUtf8());
        qputenv("LUMBRA_MUSIC_DIR", s_home->filePath(QStringLiteral("no-music")).toUtf8());
        qputenv("LUMBRA_DEMO_DIR", LUMBRA_BIN_DIR "/station-demo");
        qputenv("LUMBRA_NO_UPDATE_AGENT", "1");
        qunsetenv("LUMBRA_SERVICE_URL");
        s_registry = platform::makeHiveRegistry(platform::defaultRegistryLocations()).release();
        s_window = new app::TfrmMain(*s_registry, {QStringLiteral("Lumbra5")});
        s_window->show();
    }
    static void TearDownTestSuite()
    {
        delete s_window;
        delete s_registry;
        delete s_home;
    }
    static bool waitFor(const std::function<bool()>& condition, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < ms)
            QTest::qWait(50);
        return condition();
    }

    static inline QTemporaryDir* s_home = nullptr;
    static inline platform::Registry* s_registry = nullptr;
    static inline app::TfrmMain* s_window = nullptr;
};

TEST_F(MainWindow, EveryHandlerTheFormNamesIsCarried)
{
    EXPECT_TRUE(s_window->unboundHandlers().isEmpty()) << s_window->unboundHandlers().join(u'\n').toStdString();
}

TEST_F(MainWindow, StartsWithoutSettingsOnTheStationAndReachesTheFirstSong)
{
    QString title;
    // The window outlives this test: the connection must not outlive `title`.
    QObject receiver;
    QObject::connect(&s_window->wbParse(), &page::PageHost::titleChanged, &receiver,
                     [&title](const QString& t) { title = t; });
    ASSERT_TRUE(waitFor([&] { return !title.isEmpty() && title != QStringLiteral("百度随心听"); }, 30000))
        << "last title: " << title.toStdString();

    QFile hive(s_home->filePath(QStringLiteral("config/lumbra/user.reg")));
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(hive.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Lumbra]")));
    EXPECT_TRUE(text.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Lumbra\\Proxy]")));
}

// The first song replaces the loading panel and fills the five texts and the cover.
TEST_F(MainWindow, FirstSongReplacesTheLoadingPanelAndFillsThePlayer)
{
    const mainwindow::MainForm& f = s_window->form();
    ASSERT_TRUE(waitFor([&] { return f.pnFmPlay->visible() && !f.pnlMain->visible(); }, 30000));
    ASSERT_TRUE(waitFor([&] { return f.txtSongTitle->text() != QStringLiteral("Say Hello"); }, 30000));
    EXPECT_NE(f.txtSongAlbum->text(), QStringLiteral("《These Friends Of Mine》"));
    EXPECT_NE(f.txtSongSinger->text(), QStringLiteral("Mira Solen"));
    EXPECT_NE(f.txtCurrentChannel->text(), QStringLiteral("当前频道：温暖冬日"));
    ASSERT_TRUE(waitFor([&] { return f.imgAlbum->picture().size() != QSize(240, 240); }, 20000))
        << "the station's covers are larger than the skin's placeholder";
    EXPECT_TRUE(waitFor([&] { return f.lyricsbox->childCount() > 0; }, 10000)) << "the lyrics arrive too";
}

namespace {

// The service lives on this thread, so every call waits in the event loop, never blocking it.
QDBusMessage callAndWait(QDBusConnection& bus, const QString& interface, const QString& method,
                         const QVariantList& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.mpris.MediaPlayer2.Lumbra5"),
                                                          QStringLiteral("/org/mpris/MediaPlayer2"), interface, method);
    message.setArguments(arguments);
    QDBusPendingCall call = bus.asyncCall(message, 10000);
    QDBusPendingCallWatcher watcher(call);
    while (!watcher.isFinished())
        QTest::qWait(20);
    return call.reply();
}

QVariant busProperty(QDBusConnection& bus, const QString& name)
{
    const QDBusMessage reply = callAndWait(bus, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                           {QStringLiteral("org.mpris.MediaPlayer2.Player"), name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant();
}

void busCall(QDBusConnection& bus, const QString& method)
{
    callAndWait(bus, QStringLiteral("org.mpris.MediaPlayer2.Player"), method);
}

}  // namespace

// Media keys and the desktop's player widget reach the window through the session bus.
TEST_F(MainWindow, DesktopMediaControlsSeeTheSongAndActOnThePlayer)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("media-key-client"));
    const mainwindow::MainForm& f = s_window->form();
    ASSERT_TRUE(waitFor([&] { return f.txtSongTitle->text() != QStringLiteral("Say Hello"); }, 30000));
    ASSERT_TRUE(waitFor([&] {
        const auto metadata = qdbus_cast<QVariantMap>(busProperty(bus, QStringLiteral("Metadata")));
        return metadata.value(QStringLiteral("xesam:title")).toString() == f.txtSongTitle->text();
    }, 20000));

    EXPECT_EQ(busProperty(bus, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    busCall(bus, QStringLiteral("PlayPause"));
    EXPECT_TRUE(waitFor([&] { return busProperty(bus, QStringLiteral("PlaybackStatus")).toString() == QStringLiteral("Paused"); }, 5000));
    EXPECT_FALSE(s_window->Nplay->isChecked());
    busCall(bus, QStringLiteral("PlayPause"));
    EXPECT_TRUE(waitFor([&] { return s_window->Nplay->isChecked(); }, 5000));

    const QString before = f.txtSongTitle->text();
    busCall(bus, QStringLiteral("Next"));
    EXPECT_TRUE(waitFor([&] { return f.lastAlbum_bg->visible(); }, 5000)) << "the skip arms the thumbnail";
    EXPECT_TRUE(waitFor([&] { return f.txtSongTitle->text() != before; }, 30000)) << "the page moved on";
    QDBusConnection::disconnectFromBus(QStringLiteral("media-key-client"));
}

}  // namespace
