// The desktop lyric bar offscreen: when it is on screen, what its two rows show, the long line's
// strip that keeps the sweep point in view, and the lock handed to the window.
#include "lyrics/desktop_bar.h"

#include "scene/kinds.h"

#include <gtest/gtest.h>

#include <QWidget>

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

}  // namespace
}  // namespace lyrics::test
