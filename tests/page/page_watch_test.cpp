// Reads answered from the host's read cache while the page stands still: which page changes send the
// next read back to the page and which do not, on a page that tries to blind the watch; that a kept
// answer never outlives its document; and that one no watch could see still shows within the age limit.
#include "tests/page/page_fixture.h"

#include <QElapsedTimer>
#include <QWebEnginePage>

#include <functional>

using namespace Qt::StringLiterals;

namespace page::test {
namespace {

class PageWatchTest : public PageFixture {
protected:
    // Kept answers outlive every wait here, so only the page's watch can send a read back to it.
    void SetUp() override
    {
        PageFixture::SetUp();
        useHost({.copyMaxAgeMs = 600000});
    }

    // The page replaces, in its own world, everything the watch uses there; the watch lives in the
    // program's world and must not notice.
    static QString watchedPage()
    {
        return u"<title>watched</title><style id=sheet></style>"
               "<div id=wrap><p id=a>one <b id=inner>bold</b></p><span name=n>named</span></div>"
               "<p id=other>other</p>"
               "<script>window.MutationObserver = function () {}; console.log = () => {};</script>"_s;
    }

    std::vector<ReadResult> readWatched()
    {
        static const std::array<Read, 3> reads{Read(u"a"_s), Read(u"a"_s, Read::Member::className), Read(u"n"_s)};
        return m_host->read(reads, Reuse::WhileUnchanged);
    }

    // Runs a script in the page's own world and waits until it has run.
    void change(const QString& script)
    {
        bool done = false;
        m_host->webPage()->runJavaScript(script, [&](const QVariant&) { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }

    // True when a reused read (readWatched unless given) goes to the page again within `ms`.
    bool readsAgainWithin(int ms, const std::function<void()>& read = {})
    {
        const std::uint64_t calls = m_host->pageCalls();
        waitUntil([&] {
            read ? read() : static_cast<void>(readWatched());
            return m_host->pageCalls() > calls;
        }, ms);
        return m_host->pageCalls() > calls;
    }
};

TEST_F(PageWatchTest, AReusedReadGoesBackToThePageOnlyAfterAChangeThatCouldAlterIt)
{
    struct Case {
        const char* what;
        QString script;
        bool readsAgain;
    };
    const Case cases[] = {
        {"text of another element", u"document.getElementById('other').textContent = 'x'"_s, false},
        {"class of another element", u"document.getElementById('other').className = 'y'"_s, false},
        {"an unrelated element added", u"document.body.appendChild(document.createElement('i'))"_s, false},
        {"the same text written again", u"document.getElementById('inner').textContent = 'bold'"_s, false},
        {"an ancestor's attribute that changes no text", u"document.body.dataset.clock = 'wall'"_s, false},
        {"a read element's style written again as it is", u"document.getElementById('a').style.color = ''"_s, false},
        {"text inside a read element", u"document.getElementById('inner').textContent = 'two'"_s, true},
        {"a read text node changed in place", u"document.getElementById('inner').firstChild.data = 'two'"_s, true},
        {"class of a read element", u"document.getElementById('a').className = 'current'"_s, true},
        {"an ancestor's style", u"document.getElementById('wrap').style.textTransform = 'uppercase'"_s, true},
        {"the id moved to an earlier element", u"document.getElementById('other').id = 'x';"
                                               "document.getElementById('wrap').id = 'a'"_s, true},
        {"an element of the same id put first",
         u"document.body.prepend(Object.assign(document.createElement('p'), {id: 'a'}))"_s, true},
        {"the element found by name removed", u"document.querySelector('[name=n]').remove()"_s, true},
        {"a style sheet changed",
         u"document.getElementById('sheet').textContent = '#a { text-transform: uppercase }'"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(u"watched.html"_s, watchedPage());
        const std::vector<ReadResult> first = readWatched();
        ASSERT_EQ(first.size(), 3u);
        EXPECT_EQ(first[0].get(), u"one bold"_s);
        const std::uint64_t calls = m_host->pageCalls();
        readWatched();
        readWatched();
        EXPECT_EQ(m_host->pageCalls(), calls) << "a page that stands still is not called again";

        change(c.script);
        EXPECT_EQ(readsAgainWithin(c.readsAgain ? 3000 : 400), c.readsAgain);
    }
}

TEST_F(PageWatchTest, ACopyNeverOutlivesItsDocumentAndTheNextDocumentIsWatchedToo)
{
    open(u"first.html"_s, u"<p id=a>first</p><span name=n>x</span>"_s);
    EXPECT_EQ(readWatched()[0].get(), u"first"_s);

    // A navigation in flight: the copy is gone from the moment it is requested.
    bool loaded = false;
    QObject::connect(m_host->webPage(), &QWebEnginePage::loadFinished, m_host.get(), [&] { loaded = true; });
    const std::uint64_t calls = m_host->pageCalls();
    m_host->Navigate(writePage(u"second.html"_s, u"<p id=a>second</p><span name=n>x</span>"_s).toString());
    readWatched();
    EXPECT_EQ(m_host->pageCalls(), calls + 1);

    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    EXPECT_EQ(readWatched()[0].get(), u"second"_s);
    const std::uint64_t settled = m_host->pageCalls();
    readWatched();
    EXPECT_EQ(m_host->pageCalls(), settled);

    // The watch of the new document reports its changes as the first one did.
    change(u"document.getElementById('a').textContent = 'second, changed'"_s);
    EXPECT_TRUE(waitUntil([&] { return readWatched()[0].value == u"second, changed"_s; }, 3000));
}

TEST_F(PageWatchTest, AReusedLyricSnapshotShowsEachChangeOfItsLinesAndTime)
{
    open(u"lyrics.html"_s, u"<ol id=box><li class=current>one</li><li>two</li></ol><span id=time>-1:00</span>"_s);
    const Read time(u"time"_s);
    const auto snapshot = [&] {
        return m_host->lyricSnapshot(u"box"_s, {&time, 1}, 10, Reuse::WhileUnchanged);
    };
    const auto shows = [](const LyricSnapshot& s, const QString& second, const QString& secondClass, const QString& t) {
        return s.lines && s.lines->size() == 2 && (*s.lines)[1].text == second && (*s.lines)[1].className == secondClass
               && s.extra.size() == 1 && s.extra[0].value == t;
    };
    EXPECT_TRUE(shows(snapshot(), u"two"_s, u""_s, u"-1:00"_s));
    const std::uint64_t calls = m_host->pageCalls();
    EXPECT_TRUE(shows(snapshot(), u"two"_s, u""_s, u"-1:00"_s));
    EXPECT_EQ(m_host->pageCalls(), calls);

    change(u"document.querySelector('#box :last-child').className = 'current'"_s);
    EXPECT_TRUE(waitUntil([&] { return shows(snapshot(), u"two"_s, u"current"_s, u"-1:00"_s); }, 3000));
    change(u"document.getElementById('time').textContent = '-0:59'"_s);
    EXPECT_TRUE(waitUntil([&] { return shows(snapshot(), u"two"_s, u"current"_s, u"-0:59"_s); }, 3000));
    change(u"document.querySelector('#box :last-child').textContent = 'three'"_s);
    EXPECT_TRUE(waitUntil([&] { return shows(snapshot(), u"three"_s, u"current"_s, u"-0:59"_s); }, 3000));
    // Asked without reuse the page answers anew, and the reused read after it shows the same.
    EXPECT_TRUE(shows(m_host->lyricSnapshot(u"box"_s, {&time, 1}, 10), u"three"_s, u"current"_s, u"-0:59"_s));
    EXPECT_TRUE(shows(snapshot(), u"three"_s, u"current"_s, u"-0:59"_s));
}

// A rule put into a style sheet changes no node, so no watch sees it; the kept answer goes when it
// is three seconds old.
TEST_F(PageWatchTest, AChangeNoWatchSeesShowsOnceTheKeptAnswerIsOld)
{
    useHost({});
    open(u"rules.html"_s, u"<style></style><p id=a>one</p><span name=n>x</span>"_s);
    QElapsedTimer sinceKept;
    sinceKept.start();
    EXPECT_EQ(readWatched()[0].get(), u"one"_s);
    change(u"document.styleSheets[0].insertRule('#a { text-transform: uppercase }')"_s);
    ASSERT_TRUE(waitUntil([&] { return readWatched()[0].value == u"ONE"_s; }, 10000));
    // Room for a busy machine's late ticks, far below the age a lyric tick could wait for.
    EXPECT_LT(sinceKept.elapsed(), 4500);
}

// The position a lyric read gives moves with no change in the document: the media element's own
// events send the next read back to the page.
TEST_F(PageWatchTest, AReusedLyricSnapshotIsReadAgainWhenTheMediaStartsOrStops)
{
    open(u"media.html"_s, u"<ol id=box><li>one</li></ol><audio id=song></audio>"_s);
    const auto snapshot = [&] { return m_host->lyricSnapshot(u"box"_s, {}, 10, Reuse::WhileUnchanged); };
    ASSERT_TRUE(snapshot().media);
    for (const char* event : {"play", "pause", "seeked", "waiting"}) {
        SCOPED_TRACE(event);
        snapshot();
        const std::uint64_t calls = m_host->pageCalls();
        snapshot();
        EXPECT_EQ(m_host->pageCalls(), calls);
        change(u"document.getElementById('song').dispatchEvent(new Event('%1'))"_s.arg(QLatin1StringView(event)));
        EXPECT_TRUE(waitUntil([&] {
            snapshot();
            return m_host->pageCalls() > calls;
        }, 3000));
    }
}

// A lyric read that finds its song standing still (the media element paused) outlives the age limit
// that every other kept answer has: a paused page would otherwise be asked again every few ticks.
TEST_F(PageWatchTest, ALyricReadOfAPausedSongIsKeptLongerThanTheAgeLimit)
{
    useHost({.copyMaxAgeMs = 300, .restingCopyMaxAgeMs = 600000});
    const auto readLyrics = [&] { m_host->lyricSnapshot(u"box"_s, {}, 10, Reuse::WhileUnchanged); };
    open(u"silent.html"_s, u"<ol id=box><li>one</li></ol>"_s);
    ASSERT_FALSE(m_host->lyricSnapshot(u"box"_s).media);
    readLyrics();
    EXPECT_TRUE(readsAgainWithin(5000, readLyrics)) << "a read without a media element keeps the short age";

    open(u"paused.html"_s, u"<ol id=box><li>one</li></ol><audio id=song></audio>"_s);
    const auto media = m_host->lyricSnapshot(u"box"_s).media;
    ASSERT_TRUE(media);
    ASSERT_FALSE(media->running);
    readLyrics();
    // Five times the short age: only time can show that nothing came.
    EXPECT_FALSE(readsAgainWithin(1500, readLyrics)) << "a paused song's read went back to the page";
}

TEST_F(PageWatchTest, ReadsWithoutReuseAlwaysAskThePage)
{
    open(u"plain.html"_s, u"<p id=a>plain</p>"_s);
    const std::array<Read, 1> reads{Read(u"a"_s)};
    m_host->read(reads);
    const std::uint64_t calls = m_host->pageCalls();
    m_host->read(reads);
    m_host->read(reads);
    EXPECT_EQ(m_host->pageCalls(), calls + 2);
}

}  // namespace
}  // namespace page::test
