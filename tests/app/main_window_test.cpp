// The real main window in this process, on the built-in station: start-up, settings keys, the
// first song, and that every handler of the form is carried by something.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/frm_main.h"
#include "page/page_host.h"
#include "platform/registry.h"

namespace {

class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_home = new QTemporaryDir;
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
    QObject::connect(&s_window->wbParse(), &page::PageHost::titleChanged, s_window,
                     [&title](const QString& t) { title = t; });
    ASSERT_TRUE(waitFor([&] { return !title.isEmpty() && title != QStringLiteral("百度随心听"); }, 30000))
        << "last title: " << title.toStdString();

    QFile hive(s_home->filePath(QStringLiteral("config/lumbra/user.reg")));
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(hive.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Lumbra]")));
    EXPECT_TRUE(text.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Lumbra\\Proxy]")));
}

}  // namespace
