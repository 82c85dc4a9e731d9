// The real main window in this process, on the built-in station: start-up, settings keys, the
// first song, that every handler of the form is carried by something, and the window's life: close
// buttons, the notification-area menu, quitting, and a start by the session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "app/desktop_lyrics.h"
#include "app/frm_main.h"
#include "download/download_window.h"
#include "download/song_file.h"
#include "net/http_client.h"
#include "page/page_host.h"
#include "platform/registry.h"
#include "mainwindow/main_form.h"
#include "scene/scene_view.h"
#include "settings/save_path.h"
#include "tests/support/private_home.h"

namespace {

class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = new test_support::PrivateHome;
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

    static inline test_support::PrivateHome* s_home = nullptr;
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

// The download button as a user works it: a click on the window while the timers run and the
// lyric tick reads the page. The station's download page sends the browser on by script to a link
// that answers with a redirect to the file, sent as an attachment; the song must be in the folder
// at once, fetched from the link the page went to.
TEST_F(MainWindow, DownloadButtonSavesTheSongWithinSecondsWhileTheTimersRun)
{
    const mainwindow::MainForm& f = s_window->form();
    ASSERT_TRUE(waitFor([&] { return f.txtSongTitle->text() != QStringLiteral("Say Hello"); }, 30000));
    ASSERT_TRUE(waitFor([&] { return f.lyricsbox->childCount() > 0 && s_window->tmrLrcStart.isActive(); }, 20000))
        << "the lyric tick is live";
    QTemporaryDir folder;
    settings::savePath = folder.path();

    auto* view = s_window->findChild<scene::SceneView*>();
    ASSERT_NE(view, nullptr);
    scene::Element* root = f.btnDownload;
    while (root->parent())
        root = root->parent();
    const QPoint button = view->mapFrom(s_window, f.btnDownload->mapTo(root, QPointF(18, 22)).toPoint());
    QTest::mouseMove(view, button);
    QTest::qWait(300);
    const QString title = f.txtSongTitle->text();
    const QString expected = download::safeSongName(title) + QStringLiteral(".mp3");
    QElapsedTimer sinceClick;
    sinceClick.start();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, button);

    download::Tdownload* window = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* w = qobject_cast<download::Tdownload*>(widget); w && w->isVisible())
                window = w;
        return window != nullptr;
    }, 3000)) << "the click opens the download window";
    ASSERT_TRUE(waitFor([&] { return QFile::exists(folder.filePath(expected)); }, 10000))
        << QDir(folder.path()).entryList(QDir::Files).join(u' ').toStdString();
    EXPECT_LT(sinceClick.elapsed(), 3000) << "the song is saved within 3 s of the click";
    EXPECT_TRUE(s_window->tmrLrcStart.isActive());

    EXPECT_TRUE(window->downloadURL().contains(QStringLiteral("/get/")))
        << "the link the page went to, not its redirect: " << window->downloadURL().toStdString();
    net::HttpRequest get;
    get.url = window->downloadURL().toStdString();
    get.followRedirects = true;
    const net::HttpResult served = net::perform(get);
    ASSERT_TRUE(served.ok) << served.error;
    QFile saved(folder.filePath(expected));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(), served.body);
    EXPECT_TRUE(waitFor([&] { return window->lblState->text() == QStringLiteral("下载完成：") + expected; }, 3000))
        << window->lblState->text().toStdString();
    window->close();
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
    if (!QDBusConnection::sessionBus().isConnected()) {
        if (qgetenv("CI") == "true")
            FAIL() << "no session bus (the test runs under dbus-run-session)";
        GTEST_SKIP() << "no session bus";
    }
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

// Where the window goes when it is sent away: hidden, or minimised where no notification area could
// bring it back.
bool sentAway(const QWidget& window)
{
    return QSystemTrayIcon::isSystemTrayAvailable() ? !window.isVisible() : window.isMinimized();
}

TEST_F(MainWindow, CloseButtonsSendTheWindowAwayAndTheIconBringsItBack)
{
    mainwindow::MainForm& f = s_window->form();
    ASSERT_TRUE(waitFor([&] { return f.pnFmPlay->visible(); }, 30000));
    for (scene::Element* close : {static_cast<scene::Element*>(f.btnltFmPlayTop_Close),
                                  static_cast<scene::Element*>(f.btnFmListTop_Close)}) {
        SCOPED_TRACE(close->name().toStdString());
        close->click();
        EXPECT_TRUE(waitFor([&] { return sentAway(*s_window); }, 5000));
        Q_EMIT s_window->TrayIcon1.activated(QSystemTrayIcon::DoubleClick);
        EXPECT_TRUE(waitFor([&] { return s_window->isVisible() && !s_window->isMinimized(); }, 5000));
    }
    EXPECT_TRUE(f.pnFmPlay->visible()) << "the panel is as it was";
    EXPECT_TRUE(s_window->TrayIcon1.isVisible() || !QSystemTrayIcon::isSystemTrayAvailable());
}

}  // namespace

// Takes the addresses the desktop would open (named for the meta-object compiler).
namespace main_window_test {
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};
}  // namespace main_window_test

namespace {

using main_window_test::OpenedAddresses;

TEST_F(MainWindow, EachTrayMenuItemDoesItsJob)
{
    const mainwindow::MainForm& f = s_window->form();
    ASSERT_TRUE(waitFor([&] { return f.txtSongTitle->text() != QStringLiteral("Say Hello"); }, 30000));
    const QList<QAction*> items = s_window->pmtrayIcon1.actions();
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items[0]->text(), QStringLiteral("切歌"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("播放"));
    EXPECT_EQ(items[2]->text(), QStringLiteral("桌面歌词"));
    EXPECT_EQ(items[3]->text(), QStringLiteral("锁定桌面歌词"));
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(items[5]->text(), QStringLiteral("退出"));
    EXPECT_EQ(items[6]->text(), QStringLiteral("关于"));

    // The desktop lyric bar: on, and off again, with the sung line of the demo song.
    items[2]->trigger();
    EXPECT_TRUE(waitFor([&] { return s_window->desktopLyrics().bar().onScreen(); }, 15000));
    EXPECT_FALSE(s_window->desktopLyrics().bar().lineText().isEmpty());
    items[2]->trigger();
    EXPECT_FALSE(s_window->desktopLyrics().bar().onScreen());

    ASSERT_TRUE(waitFor([&] { return s_window->Nplay->isChecked(); }, 10000));
    s_window->Nplay->trigger();
    EXPECT_TRUE(waitFor([&] { return !s_window->Nplay->isChecked(); }, 5000)) << "paused";
    s_window->Nplay->trigger();
    EXPECT_TRUE(waitFor([&] { return s_window->Nplay->isChecked(); }, 5000)) << "playing again";

    const QString before = f.txtSongTitle->text();
    s_window->Nnext->trigger();
    EXPECT_TRUE(waitFor([&] { return f.txtSongTitle->text() != before; }, 30000)) << "skipped to another song";

    OpenedAddresses opened;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &opened, "open");
    s_window->Nabout->trigger();
    EXPECT_TRUE(waitFor([&] { return !opened.urls.isEmpty(); }, 5000));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl(QStringLiteral("http://www.lumbra.invalid")));
}

// Last of this suite: the window is closed for good.
TEST_F(MainWindow, QuitClosesTheWindowAndReleasesTheLyrics)
{
    ASSERT_TRUE(waitFor([&] { return s_window->lyrics().lyricLines.has_value(); }, 10000));
    s_window->Nclose->trigger();
    EXPECT_TRUE(waitFor([&] { return !s_window->isVisible(); }, 5000));
    EXPECT_TRUE(waitFor([&] { return !s_window->lyrics().lyricLines.has_value(); }, 5000));
}

// A start by the session's autostart entry ("registry", exactly) leaves the window away; any other
// first argument shows it.
TEST(MainWindowStart, OnlyTheWordRegistryStartsTheWindowAway)
{
    const test_support::PrivateHome home;
    qputenv("LUMBRA_SERVICE_URL", "about:blank");
    const auto registry = platform::makeHiveRegistry(platform::defaultRegistryLocations());
    for (const QString& argument : {QStringLiteral("registry"), QStringLiteral("Registry"), QStringLiteral("other")}) {
        SCOPED_TRACE(argument.toStdString());
        app::TfrmMain window(*registry, {QStringLiteral("Lumbra5"), argument});
        window.show();
        // The deferred start-up has made the lyric line list, in the same step and after sending the
        // window away: the window's state is final once the list is there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.lyrics().lyricLines.has_value(); }, 20000));
        EXPECT_EQ(sentAway(window), argument == QStringLiteral("registry"));
        EXPECT_TRUE(window.TrayIcon1.isVisible() || !QSystemTrayIcon::isSystemTrayAvailable());
    }
}

}  // namespace

#include "main_window_test.moc"
