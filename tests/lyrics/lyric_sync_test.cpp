// The lyric tick against a real page: which line is current, the box built once per song, lines
// fading in ahead and out behind, the scroll by whole lines, the three looks, the remaining time,
// and what a page without its lyric or time element leaves behind.
#include "tests/lyrics/lyric_fixture.h"

#include "page/page_error.h"
#include "scene/kinds.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace lyrics::test {
namespace {

using LyricSyncTest = LyricFixture;
using scene::prop::Opacity;
using scene::prop::Y;

constexpr float kHomeY = 182;

TEST_F(LyricSyncTest, FirstTickBuildsHiddenLinesAndShowsTheFirstFourWhenNoLineIsCurrent)
{
    open(lyricPage(numberedLines(12)));
    setTitle(u"Song A"_s);
    m_sync->tmrLrcStartTimer();

    EXPECT_EQ(*m_sync->lyricLines, numberedLines(12));
    EXPECT_EQ(m_sync->lastLyricSong, u"Song A"_s);
    EXPECT_EQ(m_sync->currentLyricIndex, 0);
    EXPECT_EQ(m_main->form.lyricsbox->position(), QPointF(418, kHomeY));
    EXPECT_FALSE(animating(*m_main->form.lyricsbox, Y));
    EXPECT_EQ(m_main->form.txtRemainTime->text(), u"-03:20"_s);

    ASSERT_EQ(m_main->form.lyricsbox->count(), 12);
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        scene::ListItem& line = item(k);
        scene::TextElement& text = label(k);
        EXPECT_EQ(line.height(), 20);
        EXPECT_EQ(line.y(), 2 + 20 * k);  // hidden lines keep their place
        EXPECT_EQ(text.text(), u"line %1"_s.arg(k));
        EXPECT_EQ(text.kind(), scene::Kind::Label);
        EXPECT_EQ(text.align(), scene::Align::Client);
        EXPECT_EQ(text.horizontalAlign(), scene::TextAlign::Near);
        EXPECT_EQ(text.verticalAlign(), scene::TextAlign::Center);
        EXPECT_EQ(text.localRect(), line.localRect());
        EXPECT_EQ(text.fontFamily(), u"Tahoma"_s);
        EXPECT_EQ(lookOf(text), k == 0 ? kCurrent : kDefault);
        EXPECT_EQ(line.visible(), k < 4);
        if (k < 4) {
            EXPECT_EQ(line.opacity(), 0);
            EXPECT_TRUE(animating(line, Opacity));
        }
    }
    advance(0.2);
    EXPECT_FLOAT_EQ(item(3).opacity(), 0.5f);  // 0.4 s, linear
    settle();
    EXPECT_EQ(item(3).opacity(), 1);
    EXPECT_FALSE(item(4).visible());
}

TEST_F(LyricSyncTest, GetLyricsReadsEveryLineAndTakesTheLastExactCurrentMark)
{
    open(lyricPage({u"a"_s, QString(), u"b"_s, u"c"_s, u"d"_s}));
    struct Case {
        const char* name;
        QString marks;
        std::int32_t idx;
    };
    const Case cases[] = {
        {"no mark", u"setCurrent()"_s, 0},
        {"two marks", u"setCurrent(1, 3)"_s, 3},
        {"last line", u"setCurrent(4)"_s, 4},
        {"other letter case", u"setCurrent(); box().children[2].className = 'Current'"_s, 0},
        {"further class names", u"setCurrent(); box().children[2].className = 'current lit'"_s, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        js(c.marks);
        EXPECT_EQ(m_sync->getLyrics(), c.idx);
        EXPECT_EQ(*m_sync->lyricLines, (QStringList{u"a"_s, QString(), u"b"_s, u"c"_s, u"d"_s}));
    }
}

TEST_F(LyricSyncTest, AdvancingFadesInAheadFadesOutBehindScrollsAndRelabels)
{
    open(lyricPage(numberedLines(20)));
    struct Case {
        int from, to;
    };
    for (const Case c : {Case{5, 6}, Case{5, 7}, Case{0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        setTitle(u"Song %1-%2"_s.arg(c.from).arg(c.to));  // a fresh box per case
        for (int line = 0; line <= c.from; ++line)
            tickAt(line);
        const float before = kHomeY - 20.0f * float(c.from);
        ASSERT_EQ(boxY(), before);

        setCurrent({c.to});
        m_sync->tmrLrcStartTimer();
        EXPECT_EQ(m_sync->currentLyricIndex, c.to);
        for (int k = c.from + 4; k <= c.to + 3; ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(item(k).visible());
            EXPECT_TRUE(animating(item(k), Opacity));
        }
        for (int k = std::max(0, c.from - 3); k <= c.to - 4; ++k)
            EXPECT_TRUE(animating(item(k), Opacity)) << "fading out: " << k;
        for (int k = std::max(0, c.from - 4); k <= c.to + 4; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(lookOf(label(k)), k < c.from ? kPassed : k < c.to ? kPassed : k == c.to ? kCurrent : kDefault);
        }
        advance(0.2);
        EXPECT_FLOAT_EQ(boxY(), before - 10.0f * float(c.to - c.from));
        settle();
        EXPECT_EQ(boxY(), before - 20.0f * float(c.to - c.from));
        for (int k = 0; k < 20; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(item(k).visible(), k <= c.to + 3);
            if (k <= c.to + 3) {
                EXPECT_EQ(item(k).opacity(), k <= c.to - 4 ? 0 : 1);
            }
        }
    }
}

TEST_F(LyricSyncTest, FirstTickOfASongAlreadyAtLineTenScrollsOnceAndMarksTheHiddenLinesPassed)
{
    open(lyricPage(numberedLines(20)));
    setTitle(u"Song A"_s);
    setCurrent({10});
    m_sync->tmrLrcStartTimer();

    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(item(k).visible(), k >= 10 && k <= 13);
        EXPECT_EQ(animating(item(k), Opacity), k >= 10 && k <= 13);
        EXPECT_EQ(lookOf(label(k)), k < 10 ? kPassed : k == 10 ? kCurrent : kDefault);
    }
    advance(0.2);
    EXPECT_FLOAT_EQ(boxY(), kHomeY - 100);
    settle();
    EXPECT_EQ(boxY(), kHomeY - 200);
    EXPECT_FALSE(item(9).visible());
    EXPECT_EQ(item(10).opacity(), 1);
}

TEST_F(LyricSyncTest, GoingBackKeepsTheBoxWhereItIsAndTheNextAdvanceMovesItAgain)
{
    open(lyricPage(numberedLines(20)));
    setTitle(u"Song A"_s);
    for (int line = 0; line <= 10; ++line)
        tickAt(line);
    ASSERT_EQ(boxY(), kHomeY - 200);

    setCurrent({5});
    m_sync->tmrLrcStartTimer();
    EXPECT_FALSE(animating(*m_main->form.lyricsbox, Y));
    EXPECT_EQ(boxY(), kHomeY - 200);
    for (int k = 0; k < 20; ++k)
        EXPECT_FALSE(animating(item(k), Opacity)) << k;
    EXPECT_TRUE(item(5).visible());
    EXPECT_EQ(item(5).opacity(), 0);  // it had faded out and stays so
    EXPECT_EQ(lookOf(label(5)), kCurrent);
    EXPECT_EQ(lookOf(label(10)), kCurrent);
    EXPECT_EQ(m_sync->currentLyricIndex, 5);

    tickAt(6);
    EXPECT_EQ(boxY(), kHomeY - 220);
    EXPECT_EQ(lookOf(label(5)), kPassed);
    EXPECT_EQ(lookOf(label(6)), kCurrent);
}

TEST_F(LyricSyncTest, TheBoxIsRebuiltOnlyWhenTheTitleDiffersFromTheLastBuiltOne)
{
    open(lyricPage(numberedLines(12)));
    m_main->form.txtRemainTime->setText(QString());

    // An empty title on the first tick equals the empty last title: nothing is built.
    setTitle(QString());
    setCurrent({4});
    m_sync->tmrLrcStartTimer();
    EXPECT_EQ(m_main->form.lyricsbox->count(), 0);
    EXPECT_EQ(boxY(), 181);
    EXPECT_EQ(*m_sync->lyricLines, numberedLines(12));
    EXPECT_EQ(m_main->form.txtRemainTime->text(), u"-03:20"_s);

    setTitle(u"Song A"_s);
    tickAt(4);
    ASSERT_EQ(m_main->form.lyricsbox->count(), 12);
    EXPECT_EQ(boxY(), kHomeY - 80);

    // The same title again (a new song of the same name): its lines follow on the old box.
    js(u"setLines(['b0', 'b1', 'b2', 'b3', 'b4', 'b5']); setCurrent(2)"_s);
    m_sync->tmrLrcStartTimer();
    EXPECT_EQ(m_main->form.lyricsbox->count(), 12);
    EXPECT_EQ(label(0).text(), u"line 0"_s);
    EXPECT_EQ(m_sync->lyricLines->first(), u"b0"_s);
    EXPECT_EQ(lookOf(label(2)), kCurrent);
    EXPECT_EQ(m_sync->currentLyricIndex, 2);

    // A new title while the box is still scrolling: the new box starts at its place and stays on
    // whole lines.
    setCurrent({5});
    m_sync->tmrLrcStartTimer();
    ASSERT_TRUE(animating(*m_main->form.lyricsbox, Y));
    setTitle(u"Song B"_s);
    js(u"setCurrent(1)"_s);
    m_sync->tmrLrcStartTimer();
    EXPECT_EQ(m_sync->lastLyricSong, u"Song B"_s);
    ASSERT_EQ(m_main->form.lyricsbox->count(), 6);
    EXPECT_EQ(label(5).text(), u"b5"_s);
    EXPECT_EQ(boxY(), kHomeY);
    EXPECT_EQ(m_main->scene.animator().runningOn(*m_main->form.lyricsbox, Y), 1);
    EXPECT_EQ(lookOf(label(0)), kPassed);
    EXPECT_EQ(lookOf(label(1)), kCurrent);
    settle();
    EXPECT_EQ(boxY(), kHomeY - 20);
}

TEST_F(LyricSyncTest, TicksFasterThanTheAnimationsStillEndOnWholeLinesWithOldLinesOut)
{
    open(lyricPage(numberedLines(20)));
    setTitle(u"Song A"_s);
    setCurrent({10});
    m_sync->tmrLrcStartTimer();
    advance(0.1);
    setCurrent({15});
    m_sync->tmrLrcStartTimer();
    settle();
    EXPECT_EQ(boxY(), kHomeY - 300);
    for (int k = 10; k <= 18; ++k)
        EXPECT_EQ(item(k).opacity(), k <= 11 ? 0 : 1) << k;
}

TEST_F(LyricSyncTest, LinesTheContainerGetsAfterTheFirstTickWaitForTheNextSong)
{
    open(lyricPage({}));
    setTitle(u"Song A"_s);
    m_sync->tmrLrcStartTimer();
    EXPECT_EQ(m_main->form.lyricsbox->count(), 0);
    EXPECT_TRUE(m_sync->lyricLines->isEmpty());
    EXPECT_EQ(m_main->form.txtRemainTime->text(), u"-03:20"_s);

    js(u"setLines(['a', 'b', 'c']); setCurrent(2); setTime('-03:19')"_s);
    m_sync->tmrLrcStartTimer();
    EXPECT_EQ(m_main->form.lyricsbox->count(), 0);
    EXPECT_EQ(m_sync->lyricLines->size(), 3);
    EXPECT_EQ(m_sync->currentLyricIndex, 0);
    EXPECT_EQ(boxY(), kHomeY);
    EXPECT_EQ(m_main->form.txtRemainTime->text(), u"-03:19"_s);
}

TEST_F(LyricSyncTest, WithoutTheLyricContainerTheTickEndsAndChangesNothingButTheEmptiedList)
{
    open(lyricPage(numberedLines(12)));
    setTitle(u"Song A"_s);
    tickAt(4);
    std::vector<Look> looks;
    for (int k = 0; k < 12; ++k)
        looks.push_back(lookOf(label(k)));

    js(u"box().remove(); setTime('-01:00')"_s);
    setTitle(u"Song B"_s);
    EXPECT_THROW(m_sync->tmrLrcStartTimer(), page::PageError);
    settle();
    ASSERT_TRUE(m_sync->lyricLines);
    EXPECT_TRUE(m_sync->lyricLines->isEmpty());
    EXPECT_EQ(m_sync->lastLyricSong, u"Song A"_s);
    EXPECT_EQ(m_sync->currentLyricIndex, 4);
    EXPECT_EQ(m_main->form.txtRemainTime->text(), u"-03:20"_s);
    EXPECT_EQ(boxY(), kHomeY - 80);
    ASSERT_EQ(m_main->form.lyricsbox->count(), 12);
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(lookOf(label(k)), looks[std::size_t(k)]) << k;
        EXPECT_EQ(item(k).visible(), k >= 4 && k <= 7) << k;
    }
}

TEST_F(LyricSyncTest, WithoutTheTimeElementTheLyricsGoOnAndTheTimeStays)
{
    open(lyricPage(numberedLines(12)));
    setTitle(u"Song A"_s);
    tickAt(2);
    js(u"document.getElementById('playerpanel-timeinfo').remove(); setCurrent(3)"_s);
    EXPECT_THROW(m_sync->tmrLrcStartTimer(), page::PageError);
    settle();
    EXPECT_EQ(m_sync->currentLyricIndex, 3);
    EXPECT_EQ(lookOf(label(2)), kPassed);
    EXPECT_EQ(lookOf(label(3)), kCurrent);
    EXPECT_TRUE(item(6).visible());
    EXPECT_EQ(boxY(), kHomeY - 60);
    EXPECT_EQ(m_main->form.txtRemainTime->text(), u"-03:20"_s);
}

// While the page stands still (paused) a tick works on the copy of the last answer and never calls
// the page; the first change after that, in this document or in the next one, is seen by the
// next tick.
TEST_F(LyricSyncTest, APausedPageCostsNoRoundTripAndTheNextChangeIsSeenAtTheNextTick)
{
    open(lyricPage(numberedLines(12)));
    setTitle(u"Song A"_s);
    tickAt(2);
    // A page clock that stands still but keeps writing its text, as players do while paused.
    js(u"setInterval(() => setTime(document.getElementById('playerpanel-timeinfo').innerText), 40)"_s);
    const std::uint64_t calls = m_host->pageCalls();
    for (int tick = 0; tick < 6; ++tick) {
        waitUntil([] { return false; }, 100);  // whatever the page would say meanwhile arrives
        m_sync->tmrLrcStartTimer();
        settle();
    }
    EXPECT_EQ(m_host->pageCalls(), calls);
    EXPECT_EQ(m_sync->currentLyricIndex, 2);
    EXPECT_EQ(lookOf(label(2)), kCurrent);
    EXPECT_EQ(boxY(), kHomeY - 40);

    js(u"setTime('-03:19')"_s);
    m_sync->tmrLrcStartTimer();
    EXPECT_EQ(m_main->form.txtRemainTime->text(), u"-03:19"_s);
    tickAt(3);
    EXPECT_EQ(m_sync->currentLyricIndex, 3);
    EXPECT_EQ(lookOf(label(2)), kPassed);
    EXPECT_EQ(m_host->pageCalls(), calls + 2);

    // Another document: its lines are read at the first tick, and its own changes later on.
    open(lyricPage(numberedLines(12), u"-01:00"_s));
    m_sync->tmrLrcStartTimer();
    EXPECT_EQ(m_main->form.txtRemainTime->text(), u"-01:00"_s);
    tickAt(5);
    EXPECT_EQ(m_sync->currentLyricIndex, 5);
    EXPECT_EQ(lookOf(label(5)), kCurrent);
}

TEST_F(LyricSyncTest, TicksBeforeTheListIsMadeOrAfterItIsReleasedDoNothing)
{
    open(lyricPage(numberedLines(12)));
    setTitle(u"Song A"_s);
    m_main->form.txtRemainTime->setText(u"--:--"_s);
    auto expectUntouched = [&](int items, int current) {
        EXPECT_EQ(m_main->form.lyricsbox->count(), items);
        EXPECT_EQ(m_sync->currentLyricIndex, current);
        EXPECT_EQ(m_main->form.txtRemainTime->text(), u"--:--"_s);
    };

    LyricSync early(m_main->form, *m_host);
    early.tmrLrcStartTimer();
    EXPECT_FALSE(early.lyricLines);
    EXPECT_TRUE(early.lastLyricSong.isEmpty());
    expectUntouched(0, 0);

    tickAt(2);
    m_main->form.txtRemainTime->setText(u"--:--"_s);
    m_sync->releaseLyricLines();
    setTitle(u"Song B"_s);
    setCurrent({5});
    m_sync->tmrLrcStartTimer();
    EXPECT_FALSE(m_sync->lyricLines);
    EXPECT_EQ(m_sync->lastLyricSong, u"Song A"_s);
    expectUntouched(12, 2);

    // Released while the tick waits for the page: the answer is dropped.
    m_sync->createLyricLines();
    bool releasedMeanwhile = false;
    QTimer::singleShot(0, m_window.get(), [&] {
        m_sync->releaseLyricLines();
        releasedMeanwhile = true;
    });
    m_sync->tmrLrcStartTimer();
    ASSERT_TRUE(releasedMeanwhile);
    EXPECT_FALSE(m_sync->lyricLines);
    expectUntouched(12, 2);
}

TEST_F(LyricSyncTest, ALineWiderThanTheBoxIsCutWithAnEllipsisInEveryLook)
{
    const QString wide = u"a very long lyric line that goes on and on, "_s.repeated(6) + u"to the end"_s;
    open(lyricPage({wide, u"short"_s}));
    setTitle(u"Song A"_s);
    m_sync->tmrLrcStartTimer();
    const scene::TextElement& first = label(0);
    auto fits = [](const scene::TextElement& text) {
        return QFontMetricsF(text.font()).horizontalAdvance(text.text()) <= text.width();
    };
    ASSERT_GT(first.width(), 100);
    EXPECT_TRUE(first.text().endsWith(u'…'));
    EXPECT_TRUE(wide.startsWith(first.text().chopped(1)));
    EXPECT_TRUE(fits(first));
    const qsizetype currentLength = first.text().size();

    tickAt(1);
    EXPECT_EQ(lookOf(first), kPassed);
    EXPECT_TRUE(fits(first));
    EXPECT_GT(first.text().size(), currentLength);  // the smaller look shows more of the line
    EXPECT_EQ(label(1).text(), u"short"_s);
    EXPECT_EQ(m_sync->lyricLines->first(), wide);
}

}  // namespace
}  // namespace lyrics::test

namespace lyrics::test {
namespace {

// A page with far more lines than any song: the window takes the first 20,000 (the station's own
// files hold no more) and builds its list in one pass instead of laying it out once per line.
TEST_F(LyricSyncTest, AHundredThousandLinesAreCappedAndBuiltInOnePass)
{
    QString items;
    for (const QString& line : numberedLines(100000))
        items += u"<li>"_s + line + u"</li>"_s;
    open(uR"(<!doctype html><html><head><meta charset="utf-8"><title>Song</title></head><body>
<div id="playerpanel-timeinfo">-03:20</div><ul id="playerpanel-lyrics">%1</ul></body></html>)"_s.arg(items));
    setTitle(u"Song A"_s);
    QElapsedTimer clock;
    clock.start();
    m_sync->tmrLrcStartTimer();
    const qint64 tookMs = clock.elapsed();

    ASSERT_TRUE(m_sync->lyricLines);
    EXPECT_EQ(m_sync->lyricLines->size(), page::PageHost::kMaxLyricLines);
    EXPECT_EQ(m_main->form.lyricsbox->count(), page::PageHost::kMaxLyricLines);
    EXPECT_EQ(label(19999).text(), u"line 19999"_s);
    EXPECT_FLOAT_EQ(item(19999).y() - item(0).y(), 19999 * 20.0f) << "every line has its slot";
    // The page's own round trip is in this too; the window's part is measured in bench_lyrics. A
    // build that lays the box out once per line took minutes here.
    EXPECT_LT(tookMs, 10000);
}

}  // namespace
}  // namespace lyrics::test

namespace lyrics::test {
namespace {

// Word-stamped lines sweep on the current line as far as the song's position has come; a
// bilingual line shows its translation under it in a taller row, and the scroll follows the rows.
TEST_F(LyricSyncTest, TheCurrentLineSweepsWithTheSongAndTranslationsShowUnderTheirLines)
{
    open(uR"(<!doctype html><html><head><meta charset="utf-8"><title>Song</title></head><body>
<div id="playerpanel-timeinfo">-03:20</div>
<ul id="playerpanel-lyrics"><li data-words="0:1000 4:1500 7:2000">one two</li><li data-translation="第二">second</li><li>third</li></ul>
<audio id="song"></audio>
<script>
function setCurrent(...idx) {
  Array.from(document.getElementById('playerpanel-lyrics').children).forEach((c, i) => { c.className = idx.includes(i) ? 'current' : ''; });
}
document.getElementById('song').currentTime = 1.25;
</script></body></html>)"_s);
    setTitle(u"Song"_s);
    tickAt(0);
    const SweepLine* sweep = m_sync->listSweep();
    ASSERT_TRUE(sweep);
    EXPECT_EQ(&sweep->label(), &label(0));
    // Half of "one " is sung at 1.25 s: the cut lies after "on".
    EXPECT_NEAR(sweep->sweepX(), QFontMetricsF(label(0).font()).horizontalAdvance(u"on"_s), 0.5);
    EXPECT_FALSE(m_sync->karaoke().playing());
    EXPECT_FALSE(m_sync->karaoke().framesRunning()) << "paused";

    EXPECT_EQ(item(1).height(), 36);
    auto* translation = dynamic_cast<scene::TextElement*>(item(1).FindBinding(u"translation"));
    ASSERT_TRUE(translation);
    EXPECT_EQ(translation->text(), u"第二"_s);
    EXPECT_EQ(label(1).height(), 20);

    tickAt(1);
    EXPECT_FALSE(m_sync->listSweep()) << "a line without word stamps is shown whole";
    EXPECT_EQ(lookOf(label(1)), kCurrent);
    EXPECT_FLOAT_EQ(boxY(), kHomeY - 20);
    tickAt(2);
    EXPECT_FLOAT_EQ(boxY(), kHomeY - 20 - 36);
}

}  // namespace
}  // namespace lyrics::test
