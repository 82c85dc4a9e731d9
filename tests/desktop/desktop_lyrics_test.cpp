// The desktop lyric bar on an X server, against the built-in station playing its word-timed demo
// song: the bar shows the line being sung, a click on its place reaches the window below while it
// is locked, and the sung part grows while the song plays and stands still while it is paused.
// Run through on_desktop.sh.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "lyrics/desktop_bar.h"
#include "lyrics/lyric_sync.h"
#include "mainwindow/main_scene.h"
#include "page/page_host.h"
#include "page/service_page.h"
#include "platform/click_through.h"
#include "station/station.h"

using namespace Qt::StringLiterals;

namespace {

// A plain window that counts the presses it gets.
class Below : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

QString xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(u"xdotool"_s, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class DesktopLyricsBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QProcess::execute(u"xdotool"_s, {u"version"_s}) != 0) {
            if (qEnvironmentVariable("CI") == u"true"_s)
                FAIL() << "xdotool is not installed (scripts/debian-packages.txt names it)";
            GTEST_SKIP() << "xdotool is not installed";
        }
        station = std::make_unique<station::Station>(
            station::StationOptions{std::filesystem::path(noMusic.path().toStdString()), STATION_DEMO_DIR});
        QStringList problems;
        main = mainwindow::loadMainScene(&problems);
        ASSERT_TRUE(main);
        host = page::PageHost::createHidden(&window, nullptr);
        host->Navigate(QString::fromStdString(station->url()));
        sync = std::make_unique<lyrics::LyricSync>(main->form, *host);
        sync->createLyricLines();
        // The lyric timer of the program, twice a second, for the station's first song.
        main->form.txtSongTitle->setText(u"Copper Sky"_s);
        ticks.setInterval(500);
        QObject::connect(&ticks, &QTimer::timeout, &ticks, [this] {
            try {
                sync->tmrLrcStartTimer();
            } catch (const std::exception&) {
                // The page is still loading; the next tick tries again.
            }
        });
        ticks.start();

        below.setWindowFlags(Qt::FramelessWindowHint);
        below.setGeometry(60, 560, 1100, 300);
        below.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
        bar = std::make_unique<lyrics::DesktopBar>(sync->karaoke(), [](QWidget& w, bool through) {
            platform::setClickThrough(w, through);
        });
        lyrics::DesktopBar::State state;
        state.shown = true;
        state.locked = true;
        state.placed = true;
        state.position = QPoint(200, 620);
        bar->setState(state);
    }

    void TearDown() override
    {
        ticks.stop();
        bar.reset();
        sync.reset();
        host.reset();
        main.reset();
        station.reset();
    }

    // Pixels of the bar's place in the sung colour (a warm, bright tone nothing else there has).
    int sungPixels()
    {
        const QRect place(bar->window().pos(), bar->window().size());
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, place.x(), place.y(), place.width(), place.height()).toImage();
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                count += c.hsvSaturation() > 120 && c.value() > 200 && c.hsvHue() >= 20 && c.hsvHue() <= 50;
            }
        return count;
    }

    QTemporaryDir noMusic;
    QWidget window;
    Below below;
    std::unique_ptr<station::Station> station;
    std::unique_ptr<mainwindow::MainScene> main;
    std::unique_ptr<page::PageHost> host;
    std::unique_ptr<lyrics::LyricSync> sync;
    std::unique_ptr<lyrics::DesktopBar> bar;
    QTimer ticks;
};

TEST_F(DesktopLyricsBar, ShowsTheSungLineLetsClicksThroughAndSweepsOnlyWhilePlaying)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->onScreen() && sync->karaoke().sweeps() && sync->karaoke().playing(); }, 60000));
    EXPECT_EQ(bar->window().windowTitle(), u"桌面歌词"_s);
    EXPECT_EQ(bar->lineText(), sync->karaoke().text());
    EXPECT_FALSE(bar->lineText().isEmpty());

    // Locked: the window under the pointer at the bar's middle is the one below, and it gets the click.
    const QPoint middle = bar->window().geometry().center();
    xdotool({u"mousemove"_s, QString::number(middle.x()), QString::number(middle.y())});
    const QString location = xdotool({u"getmouselocation"_s});
    const QString windowUnder = location.section(u"window:"_s, 1).trimmed();
    EXPECT_EQ(windowUnder.toULongLong(), below.winId()) << location.toStdString();
    xdotool({u"click"_s, u"1"_s});
    EXPECT_TRUE(QTest::qWaitFor([&] { return below.presses == 1; }, 5000));

    // Playing: between two captures of the same line the sung part grows.
    bool grew = false;
    for (int attempt = 0; attempt < 20 && !grew; ++attempt) {
        const QString line = bar->lineText();
        const int before = sungPixels();
        // Until the picture changes: the sung part grows, or a new line starts and the next attempt
        // begins on it.
        static_cast<void>(QTest::qWaitFor([&] { return bar->lineText() != line || sungPixels() != before; }, 2000));
        const int after = sungPixels();
        grew = bar->lineText() == line && after > before && before > 0;
    }
    EXPECT_TRUE(grew);

    // Paused: it stands still, and costs no frames.
    host->click(*host->ElementById(page::service::kPlayButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sync->karaoke().playing(); }, 5000));
    // The frame drawn as the pause arrived reaches the X server with no signal to wait on (two
    // equal reads in a row are no proof: the next frame may still be on its way).
    QTest::qWait(100);
    const int paused = sungPixels();
    // Standing still can only be shown over time: more than a dozen frames' worth.
    QTest::qWait(600);
    EXPECT_EQ(sungPixels(), paused);
    EXPECT_FALSE(sync->karaoke().framesRunning());
    EXPECT_TRUE(bar->onScreen()) << "it stays a while";
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
