// The desktop lyric bar offscreen: when it is on screen, what its two rows show, the long line's
// strip that keeps the sweep point in view, the lock handed to the window, and the pixels it
// repaints as the sweep moves.
#include "lyrics/desktop_bar.h"

#include "scene/kinds.h"

#include <gtest/gtest.h>

#include <QPaintEvent>
#include <QRegion>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace lyrics::test {
namespace {

page::LyricLine lyricLine(const QString& text, const QString& words = {}, const QString& translation = {})
{
    return page::LyricLine{text, u"current"_s, words, translation};
}

TEST(DesktopBar, ShowsOnlyWithSomethingToShowAndKeepsTheSweepPointInView)
{
    qint64 now = 100000;
    Karaoke karaoke([&] { return now; });
    int lockCalls = 0;
    bool through = false;
    DesktopBar bar(karaoke, [&](QWidget&, bool on) {
        ++lockCalls;
        through = on;
    });
    DesktopBar::State state;
    state.shown = true;
    bar.setState(state);
    EXPECT_FALSE(bar.onScreen()) << "no line yet";

    // A line far wider than the bar, a word every 100 ms.
    QString text;
    QStringList words;
    for (int i = 0; i < 80; ++i) {
        words << u"%1:%2"_s.arg(text.size()).arg(i * 100);
        text += u"word "_s;
    }
    text = text.trimmed();
    const std::vector<page::LyricLine> lines{lyricLine(text, words.join(u' ')), lyricLine(u"next line"_s)};
    karaoke.take(lines, 0, page::MediaClock{4000, true});
    ASSERT_TRUE(bar.onScreen());
    EXPECT_EQ(bar.window().windowTitle(), u"桌面歌词"_s);
    EXPECT_TRUE(through) << "locked by default: presses pass through";
    EXPECT_EQ(bar.lineText(), text);
    EXPECT_EQ(bar.secondText(), u"next line"_s);
    ASSERT_TRUE(bar.sweep());
    const scene::Element& strip = *bar.sweep()->label().parent();
    const float inner = strip.parent()->width();
    EXPECT_LT(strip.x(), 0) << "scrolled";
    EXPECT_NEAR(strip.x() + bar.sweep()->sweepX(), inner / 2, 2) << "the sweep point stays in the middle";
    EXPECT_EQ(bar.sweep()->label().accessInfo().name, text) << "a reader hears the line";

    // Unlocked and locked again: the window takes presses and lets them through.
    bar.setLocked(false);
    EXPECT_FALSE(through);
    bar.setLocked(true);
    EXPECT_TRUE(through);

    // A bilingual line shows its translation under it; a line without words does not sweep.
    karaoke.take({lyricLine(u"你好"_s, {}, u"Hello"_s), lyricLine(u"再见"_s)}, 0, page::MediaClock{5000, true});
    EXPECT_EQ(bar.secondText(), u"Hello"_s);
    EXPECT_FALSE(bar.sweep());

    // Paused for a while, it goes; playing again, it is back.
    karaoke.take({lyricLine(u"你好"_s)}, 0, page::MediaClock{5100, false});
    now += DesktopBar::kRestMs - 1000;
    karaoke.take({lyricLine(u"你好"_s)}, 0, page::MediaClock{5100, false});
    EXPECT_TRUE(bar.onScreen());
    now += 2000;
    karaoke.take({lyricLine(u"你好"_s)}, 0, page::MediaClock{5100, false});
    EXPECT_FALSE(bar.onScreen());
    karaoke.take({lyricLine(u"你好"_s)}, 0, page::MediaClock{5200, true});
    EXPECT_TRUE(bar.onScreen());

    // No page, or turned off: gone.
    karaoke.clear();
    EXPECT_FALSE(bar.onScreen());
    karaoke.take({lyricLine(u"你好"_s)}, 0, page::MediaClock{5300, true});
    bar.setShown(false);
    EXPECT_FALSE(bar.onScreen());
    EXPECT_GT(lockCalls, 0);
}

// The regions a window paints, as the windowing system asks for them.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget& window) { window.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    QRect painted() const
    {
        QRegion all;
        for (const QRegion& region : regions)
            all += region;
        return all.boundingRect();
    }
    std::vector<QRegion> regions;
};

TEST(DesktopBar, RepaintsOnlyTheStripTheSweepPointCrossed)
{
    qint64 now = 100000;
    Karaoke karaoke([&] { return now; });
    DesktopBar bar(karaoke, [](QWidget&, bool) {});
    DesktopBar::State state;
    state.shown = true;
    bar.setState(state);
    PaintLog log(bar.window());
    QSignalSpy frames(&karaoke, &Karaoke::frame);

    // A line that fits the bar, a word every 500 ms: it never scrolls.
    const QString text = u"one two six ten red sun"_s;
    const QString words = u"0:0 4:500 8:1000 12:1500 16:2000 20:2500"_s;
    karaoke.take({lyricLine(text, words), lyricLine(u"next line"_s)}, 0, page::MediaClock{1250, true});
    ASSERT_TRUE(bar.onScreen());
    ASSERT_TRUE(bar.sweep());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.regions.empty(); })) << "the bar is painted when it shows";
    // The clock stands still: the frames that follow move nothing and paint nothing.
    ASSERT_TRUE(frames.wait());
    ASSERT_TRUE(frames.wait());
    log.regions.clear();
    ASSERT_TRUE(frames.wait());
    ASSERT_TRUE(frames.wait());
    EXPECT_TRUE(log.regions.empty()) << "a frame that moves nothing paints nothing";

    const scene::Element& label = bar.sweep()->label();
    const auto windowX = [&] { return label.mapTo(bar.scene().root(), QPointF(bar.sweep()->sweepX(), 0)).x(); };
    struct Step {
        const char* what;
        std::function<void()> move;
    };
    const Step steps[] = {
        {"the clock moves the sweep on", [&] { now += 400; }},
        {"a read moves it back", [&] { karaoke.take({lyricLine(text, words), lyricLine(u"next line"_s)}, 0, page::MediaClock{1400, true}); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const double before = windowX();
        log.regions.clear();
        step.move();
        ASSERT_TRUE(QTest::qWaitFor([&] { return windowX() != before && !log.regions.empty(); }));
        const double after = windowX();
        const QRect painted = log.painted();
        EXPECT_GE(painted.left(), int(std::min(before, after)) - 3) << "nothing left of the strip";
        EXPECT_LE(painted.right(), int(std::max(before, after)) + 3) << "nothing right of the strip";
        EXPECT_LE(painted.top(), int(label.mapTo(bar.scene().root(), QPointF(0, 0)).y())) << "the line's whole height";
    }
}

}  // namespace
}  // namespace lyrics::test
