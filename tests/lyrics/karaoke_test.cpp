// Word timing, the song clock between reads, and when the sweep's frames run.
#include "lyrics/karaoke.h"

#include "tests/support/page_wait.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace lyrics::test {
namespace {

using test_support::waitUntil;

// Each case gives an attribute of "offset:ms" pairs and the line's length; the expected timing is
// the word list plus an end that is -1 when none was given.
TEST(WordTiming, ReadsTheLinesAttribute)
{
    struct Case {
        const char* name;
        QString attribute;
        qsizetype length;
        WordTiming timing;
    };
    // An offset equal to the length, such as 8 in "8:2000", becomes the end, and a pair with no
    // word before it gives an empty timing.
    const Case cases[] = {
        {"words and an end", u"0:1000 4:1500 8:2000"_s, 8, {{{0, 1000}, {4, 1500}}, 2000}},
        {"no end", u"0:1000 4:1500"_s, 8, {{{0, 1000}, {4, 1500}}, -1}},
        {"text before the first stamp goes with the first word", u"3:1000 5:1200"_s, 8, {{{0, 1000}, {5, 1200}}, -1}},
        {"times that go back are held", u"0:1000 2:900 4:1100"_s, 6, {{{0, 1000}, {2, 1000}, {4, 1100}}, -1}},
        {"offsets that go back are left out", u"0:1000 4:1200 2:1300 6:1400"_s, 8, {{{0, 1000}, {4, 1200}, {6, 1400}}, -1}},
        {"pairs that are no numbers are left out", u"0:1000 x:2 3:y :5 4 5:1500"_s, 8, {{{0, 1000}, {5, 1500}}, -1}},
        {"words past the end are the end", u"0:1000 20:1500 30:1600"_s, 8, {{{0, 1000}}, 1500}},
        {"empty", u""_s, 8, {}},
        {"an end alone is nothing", u"8:1000"_s, 8, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // WordTiming needs operator== for this comparison; a mismatch names its case through
        // SCOPED_TRACE.
        EXPECT_EQ(readWordTiming(c.attribute, c.length), c.timing);
    }
}

// Between two stamps the sung length grows linearly: at 1250 it is halfway from offset 0 to 4, so
// 2; at 2250 it is halfway from 8 to 13, so 10.5.
TEST(WordTiming, SungLengthGrowsWordByWordWithTheSong)
{
    // "one two " then "three": 0..4 from 1000, 4..8 from 1500, 8..13 from 2000, ending at 2500.
    const WordTiming timing{{{0, 1000}, {4, 1500}, {8, 2000}}, 2500};
    // Before the first stamp nothing is sung, and from the end onwards the whole length of 13 is
    // sung.
    const std::pair<qint64, double> cases[] = {
        {0, 0}, {999, 0}, {1000, 0}, {1250, 2}, {1500, 4}, {1750, 6}, {2000, 8}, {2250, 10.5}, {2500, 13}, {9000, 13},
    };
    for (const auto& [ms, sung] : cases) {
        SCOPED_TRACE(ms);
        EXPECT_DOUBLE_EQ(sungLength(timing, 13, ms), sung);
    }
    // Without an end the last word lasts as long as the words did on average, at most a second.
    EXPECT_EQ(sweepEndMs({{{0, 1000}, {4, 1500}, {8, 2000}}, -1}), 2500);
    // A span of 9000 is capped at 1000, so the last word ends at 9000 + 1000.
    EXPECT_EQ(sweepEndMs({{{0, 0}, {4, 9000}}, -1}), 10000);
    // A lone word has no span to average, and it is expected to last 600 ms.
    EXPECT_EQ(sweepEndMs({{{0, 1000}}, -1}), 1600);
}

// now() captures this, so the FakeClock must outlive every clock it is handed to; bumping ms is
// seen at once by the next read.
struct FakeClock {
    qint64 ms = 100000;
    SongClock::Now now()
    {
        return [this] { return ms; };
    }
};

TEST(SongClock, CarriesTheReadingForwardWhilePlayingAndResynchronisesOnEachNewOne)
{
    FakeClock clock;
    SongClock song(clock.now());
    // No reading has been taken yet, so the position is empty.
    EXPECT_FALSE(song.position());
    song.take(page::MediaClock{5000, true});
    clock.ms += 300;
    EXPECT_EQ(song.position(), 5300);
    // The page's copy of the same answer is no new reading: the clock goes on.
    song.take(page::MediaClock{5000, true});
    clock.ms += 200;
    EXPECT_EQ(song.position(), 5500);
    // A new reading wins, ahead or behind.
    song.take(page::MediaClock{5450, true});
    EXPECT_EQ(song.position(), 5450);
    clock.ms += 100;
    EXPECT_EQ(song.position(), 5550);
    // Paused: it stands still.
    song.take(page::MediaClock{5560, false});
    clock.ms += 5000;
    EXPECT_EQ(song.position(), 5560);
    EXPECT_FALSE(song.running());
    // With no reading at all, the position becomes empty again.
    song.take(std::nullopt);
    EXPECT_FALSE(song.position());
}

page::LyricLine line(const QString& text, const QString& words = {}, const QString& translation = {})
{
    return page::LyricLine{text, {}, words, translation};
}

TEST(Karaoke, FramesRunOnlyWhileAViewShowsASweepingLineThatIsSung)
{
    FakeClock clock;
    Karaoke karaoke(clock.now());
    const std::vector<page::LyricLine> lines{line(u"one two"_s, u"0:1000 4:1500 7:2000"_s, u"一二"_s), line(u"three"_s)};
    int changed = 0;
    // Counting lineChanged shows that only a different line, not a new clock on the same line,
    // emits it.
    QObject::connect(&karaoke, &Karaoke::lineChanged, &karaoke, [&] { ++changed; });

    karaoke.take(lines, 0, page::MediaClock{1200, true});
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(karaoke.text(), u"one two"_s);
    EXPECT_EQ(karaoke.translation(), u"一二"_s);
    EXPECT_EQ(karaoke.nextText(), u"three"_s);
    EXPECT_TRUE(karaoke.sweeps());
    EXPECT_FALSE(karaoke.framesRunning()) << "no view shows it";

    karaoke.setViewerShown(Karaoke::Viewer::Bar, true);
    EXPECT_TRUE(karaoke.framesRunning());
    int frames = 0;
    QObject::connect(&karaoke, &Karaoke::frame, &karaoke, [&] { ++frames; });
    ASSERT_TRUE(waitUntil([&] { return frames > 0; }, 1000));
    // The position is 1200 + 300 = 1500, which is exactly the stamp of the second word, so "one "
    // (4 characters) is sung.
    clock.ms += 300;
    EXPECT_DOUBLE_EQ(karaoke.sung(), 4);

    karaoke.take(lines, 0, page::MediaClock{1500, false});
    EXPECT_FALSE(karaoke.framesRunning()) << "paused";
    EXPECT_EQ(changed, 1) << "the same line";
    karaoke.take(lines, 0, page::MediaClock{1600, true});
    EXPECT_TRUE(karaoke.framesRunning());
    karaoke.setViewerShown(Karaoke::Viewer::Bar, false);
    EXPECT_FALSE(karaoke.framesRunning()) << "hidden";
    karaoke.setViewerShown(Karaoke::Viewer::List, true);
    EXPECT_TRUE(karaoke.framesRunning());
    // The position is 1600 + 1000 = 2600, past the end at 2000, so the frames stop on their own.
    clock.ms += 1000;  // past the line's end: nothing moves any more
    ASSERT_TRUE(waitUntil([&] { return !karaoke.framesRunning(); }, 1000));

    // A line without word stamps is sung whole and never runs frames.
    karaoke.take(lines, 1, page::MediaClock{3000, true});
    EXPECT_EQ(changed, 2);
    EXPECT_FALSE(karaoke.sweeps());
    // A line without stamps counts its whole text, "three", as sung.
    EXPECT_DOUBLE_EQ(karaoke.sung(), 5);
    EXPECT_FALSE(karaoke.framesRunning());

    karaoke.clear();
    EXPECT_FALSE(karaoke.hasLine());
}

TEST(Karaoke, RestsOnceNotPlayingForAWhile)
{
    FakeClock clock;
    Karaoke karaoke(clock.now());
    const std::vector<page::LyricLine> lines{line(u"one"_s)};
    // No media clock at all is not the same as a paused one.
    karaoke.take(lines, 0, std::nullopt);
    EXPECT_FALSE(karaoke.standsStill()) << "a page without a media element never says it stands still";
    karaoke.take(lines, 0, page::MediaClock{1000, true});
    EXPECT_FALSE(karaoke.restingLongerThan(5000));
    EXPECT_FALSE(karaoke.standsStill());
    karaoke.take(lines, 0, page::MediaClock{1200, false});
    EXPECT_TRUE(karaoke.standsStill());
    // The rest is counted from the paused reading: 4000 ms is not yet past 5000, but 6000 ms is.
    clock.ms += 4000;
    EXPECT_FALSE(karaoke.restingLongerThan(5000));
    clock.ms += 2000;
    EXPECT_TRUE(karaoke.restingLongerThan(5000));
}

}  // namespace
}  // namespace lyrics::test
