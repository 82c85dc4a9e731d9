#include "tests/player/player_fixture.h"

#include "report/report_threads.h"

#include <QElapsedTimer>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace player_test {
namespace {

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class NowPlayingTest : public NowPlayingFixture {};

TEST_F(NowPlayingTest, TitleRulesDecideWhenAReadStarts)
{
    // Without a page: the handler alone decides on the loading panel and the timer.
    m_nowPlaying->wbParseTitleChange(u"百度随心听"_s);
    EXPECT_TRUE(f->pnlMain->visible());
    EXPECT_FALSE(f->pnFmPlay->visible());
    EXPECT_FALSE(m_tmrHtmlDocEnd.isActive());
    EXPECT_FALSE(m_nowPlaying->firstLoad);

    const struct {
        QString title;
        bool startsRead;
    } steps[] = {
        {u"Song A"_s, true}, {u"Song A"_s, false}, {u"百度随心听"_s, false},
        {u"Song B"_s, true}, {u"Song A"_s, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.title.toStdString());
        m_tmrHtmlDocEnd.stop();
        m_nowPlaying->wbParseTitleChange(step.title);
        EXPECT_EQ(m_tmrHtmlDocEnd.isActive(), step.startsRead);
        EXPECT_FALSE(f->pnlMain->visible());
        EXPECT_TRUE(f->pnFmPlay->visible());
    }
    EXPECT_TRUE(m_nowPlaying->firstLoad);
    EXPECT_EQ(m_nowPlaying->lastTitle, u"Song A"_s);
}

TEST_F(NowPlayingTest, FirstSongReplacesTheLoadingPanelAndFillsThePlayer)
{
    PlayerPage page;
    page.cover = QString::fromStdString(coverUrl("/a.png"));
    page.channelHtml = uR"x(<div class="channel-cate"><div class="channel-cate-name">Pop</div><ul class="channel-cate-list"><li><a href="#">Hits</a></li></ul></div>)x"_s;
    open(page);
    pump(300);
    // The idle title neither reads nor leaves the loading panel.
    EXPECT_TRUE(f->pnlMain->visible());
    EXPECT_FALSE(m_tmrHtmlDocEnd.isActive());
    const QColor formCover = colourOf(f->imgAlbum->picture());
    m_lyricIndex = 0;
    auto told = std::make_shared<std::optional<player::Song>>();
    m_nowPlaying->songRead = [told](const player::Song& song, const QByteArray&) { *told = song; };

    setPageTitle(u"Song A - Artist A"_s);
    ASSERT_TRUE(waitUntil([&] { return f->pnFmPlay->visible() && !m_tmrHtmlDocEnd.isActive(); }));
    // The media controls are told the song the panel shows, with its length taken from the read.
    ASSERT_TRUE(*told);
    EXPECT_EQ((*told)->title, u"Song A"_s);
    EXPECT_EQ((*told)->artist, u"Artist A"_s);
    EXPECT_EQ((*told)->album, u"Album A"_s);
    EXPECT_EQ((*told)->length, std::chrono::seconds(201));
    EXPECT_FALSE(f->pnlMain->visible());
    EXPECT_EQ(f->txtSongTitle->text(), u"Song A"_s);
    EXPECT_EQ(f->txtSongAlbum->text(), u"Album A"_s);
    EXPECT_EQ(f->txtSongSinger->text(), u"Artist A"_s);
    EXPECT_EQ(f->txtCurrentChannel->text(), u"Channel A"_s);
    EXPECT_EQ(f->txtRemainTime->text(), u"-03:21"_s);
    EXPECT_EQ(colourOf(f->imgAlbum->picture()), kCoverA);
    EXPECT_EQ(colourOf(f->imgLastAlbum->picture()), formCover);
    // The hand-over shrinks the picture from the cover's size (240) to 100 in 0.6 s; a slow machine
    // may be some way into it by now, but not yet at its end.
    EXPECT_LE(f->imgLastAlbum->width(), 240);
    EXPECT_GT(f->imgLastAlbum->width(), 100);
    EXPECT_FALSE(f->lastAlbum_bg->visible());  // the lyric index of the song before was 0
    EXPECT_TRUE(f->imgLastAlbum->hitTest());
    EXPECT_TRUE(m_tmrLrcStart.isActive());
    EXPECT_FALSE(m_nowPlaying->firstLoad);
    // The first complete read clicks the page's volume control and builds the channel list once.
    EXPECT_EQ(clicks(), u"volume;"_s);
    EXPECT_EQ(f->ltFmList_Clinet->childCount(), 1);

    // The song shown before was the placeholder: only the start is reported.
    ASSERT_TRUE(report::waitForReports(std::chrono::seconds(20)));
    EXPECT_EQ(reportsWithStatus("1"), 1);
    EXPECT_EQ(reportsWithStatus("2"), 0);

    // The hand-over animation ends at the thumbnail's resting size.
    ASSERT_TRUE(waitUntil([&] { return f->imgLastAlbum->width() == 100; }));

    // A second song: the old cover goes to the thumbnail, no second volume click or list build.
    m_lyricIndex = 3;
    runInPage(u"document.getElementById('playerpanel-songname-wrapper').textContent = 'Song B';"
              u"document.querySelector('#playerpanel-coverimg span').setAttribute('src', '%1');"_s
                  .arg(QString::fromStdString(coverUrl("/b.png"))));
    setPageTitle(u"Song B - Artist A"_s);
    ASSERT_TRUE(waitUntil([&] { return f->txtSongTitle->text() == u"Song B"_s && !m_tmrHtmlDocEnd.isActive(); }));
    EXPECT_EQ(colourOf(f->imgAlbum->picture()), kCoverB);
    EXPECT_EQ(colourOf(f->imgLastAlbum->picture()), kCoverA);
    EXPECT_TRUE(f->lastAlbum_bg->visible());
    EXPECT_EQ(clicks(), u"volume;"_s);
    EXPECT_EQ(f->ltFmList_Clinet->childCount(), 1);
    ASSERT_TRUE(report::waitForReports(std::chrono::seconds(20)));
    EXPECT_EQ(reportsWithStatus("1"), 2);
    EXPECT_EQ(reportsWithStatus("2"), 1);
}

TEST_F(NowPlayingTest, AnIncompletePageIsReadAgainEverySecondUntilComplete)
{
    PlayerPage page;
    page.cover = QString::fromStdString(coverUrl("/a.png"));
    page.missing = {u"playerpanel-artistname-wrapper"_s};
    // The artist arrives late, put in by the page's own script.
    page.script = uR"x(setTimeout(() => {
        const artist = document.createElement('div');
        artist.id = 'playerpanel-artistname-wrapper';
        artist.textContent = 'Late Artist';
        document.body.appendChild(artist);
    }, 3500);)x"_s;
    const QString formChannel = f->txtCurrentChannel->text();
    open(page);
    setPageTitle(u"Song A"_s);

    // Failed reads set the rows before the missing one and none after it.
    ASSERT_TRUE(waitUntil([&] { return f->txtSongAlbum->text() == u"Album A"_s; }));
    EXPECT_EQ(f->txtSongTitle->text(), u"Song A"_s);
    EXPECT_EQ(f->txtCurrentChannel->text(), formChannel);
    EXPECT_TRUE(m_tmrHtmlDocEnd.isActive());

    ASSERT_TRUE(waitUntil([&] { return !m_tmrHtmlDocEnd.isActive(); }));
    EXPECT_EQ(f->txtSongSinger->text(), u"Late Artist"_s);
    EXPECT_EQ(f->txtCurrentChannel->text(), u"Channel A"_s);
    EXPECT_EQ(colourOf(f->imgAlbum->picture()), kCoverA);
    EXPECT_GE(m_docTicks, 3);

    // Every attempt after the first reports the end of the (half-read) song; the start only once.
    ASSERT_TRUE(report::waitForReports(std::chrono::seconds(20)));
    EXPECT_EQ(reportsWithStatus("2"), m_docTicks - 1);
    EXPECT_EQ(reportsWithStatus("1"), 1);
}

TEST_F(NowPlayingTest, FailedOrUndecodableCoversKeepTheRightPicture)
{
    PlayerPage page;
    page.cover = QString::fromStdString(coverUrl("/missing.png"));
    open(page);
    const QColor formCover = colourOf(f->imgAlbum->picture());
    setPageTitle(u"Song A"_s);

    // A 404 fails the read, which repeats every second until a cover comes.
    ASSERT_TRUE(waitUntil([&] { return coverRequests("/missing.png") >= 2; }));
    EXPECT_TRUE(m_tmrHtmlDocEnd.isActive());
    EXPECT_EQ(colourOf(f->imgAlbum->picture()), formCover);
    EXPECT_EQ(f->ltFmList_Clinet->childCount(), 0);

    // A picture that cannot be decoded is no failure: the read goes through with the old cover.
    runInPage(u"document.querySelector('#playerpanel-coverimg span').setAttribute('src', '%1');"_s.arg(
        QString::fromStdString(coverUrl("/garbage"))));
    ASSERT_TRUE(waitUntil([&] { return !m_tmrHtmlDocEnd.isActive(); }));
    EXPECT_EQ(colourOf(f->imgAlbum->picture()), formCover);
    EXPECT_EQ(colourOf(f->imgLastAlbum->picture()), formCover);

    // Addresses of other schemes are never fetched.
    runInPageAndWait(
        u"document.querySelector('#playerpanel-coverimg span').setAttribute('src', 'file:///etc/passwd');"_s);
    m_nowPlaying->wbParseTitleChange(u"Song C"_s);
    EXPECT_THROW(m_nowPlaying->tmrHtmlDocEndTimer(), std::runtime_error);
    EXPECT_TRUE(m_tmrHtmlDocEnd.isActive());
    ASSERT_TRUE(report::waitForReports(std::chrono::seconds(20)));
}

// The read waits in a nested event loop, so what happens meanwhile is seen from timers.
TEST_F(NowPlayingTest, ACoverServerThatNeverAnswersDoesNotFreezeTheWindow)
{
    m_nowPlaying->setCoverLimits({std::chrono::milliseconds(1000), std::chrono::milliseconds(2500)});
    PlayerPage page;
    page.cover = QString::fromStdString(coverUrl("/hang"));
    open(page);
    const QColor formCover = colourOf(f->imgAlbum->picture());

    int beatsWhileReading = 0;
    QTimer heartbeat;
    heartbeat.setInterval(50);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        if (!m_nowPlaying->reading())
            return;
        ++beatsWhileReading;
        // A tick that reaches the read while it waits (the timer itself does not re-enter).
        m_gate->run([this] { m_nowPlaying->tmrHtmlDocEndTimer(); });
    });
    heartbeat.start();

    setPageTitle(u"Song A"_s);
    ASSERT_TRUE(waitUntil([&] { return coverRequests("/hang") >= 1 && !m_nowPlaying->reading(); }));
    m_tmrHtmlDocEnd.stop();
    // The window went on with its timers; the read's own timer ticked without starting a second
    // read; the read ended at its time limit and left its timer enabled.
    EXPECT_GT(beatsWhileReading, 10);
    EXPECT_EQ(coverRequests("/hang"), m_startedTicks);
    EXPECT_EQ(colourOf(f->imgAlbum->picture()), formCover);
    EXPECT_EQ(f->txtSongTitle->text(), u"Song A"_s);
    ASSERT_TRUE(report::waitForReports(std::chrono::seconds(20)));
}

// A page that names a megabyte-long song and a cover server whose answer never ends: the fields
// keep what they can show, the window keeps painting, and the cover costs bounded memory.
TEST_F(NowPlayingTest, AMegabyteTitleAndAnEndlessCoverLeaveTheWindowInHand)
{
    testing_net::RawServer endless([](const std::string&) {
        return std::string("HTTP/1.0 200 OK\r\nContent-Type: image/png\r\n\r\n");
    });
    endless.setEndlessBody(true);
    const QString huge = u"Endless Title "_s.repeated(75000);
    PlayerPage page;
    page.song = huge;
    page.cover = QString::fromStdString(endless.url("/cover.png"));
    open(page);
    const long peakBefore = peakResidentKilobytes();

    setPageTitle(u"Song A"_s);
    ASSERT_TRUE(waitUntil([&] { return endless.fillerSent() > 0 && !m_nowPlaying->reading(); }));
    m_tmrHtmlDocEnd.stop();
    const QString shown = f->txtSongTitle->text();
    EXPECT_TRUE(huge.startsWith(shown));
    EXPECT_LE(shown.size(), f->txtSongTitle->capacity());
    EXPECT_LT(shown.size(), 1000);

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 10; ++i)
        m_view->grab();
    EXPECT_LT(clock.elapsed(), 5000) << "ten frames of the player panel";
    EXPECT_LT(peakResidentKilobytes() - peakBefore, 128 * 1024) << "memory followed the endless cover";
    ASSERT_TRUE(report::waitForReports(std::chrono::seconds(20)));
}

TEST_F(NowPlayingTest, ATitleThatArrivesWhileTheCoverComesIsReadToo)
{
    m_slowCoverMs = 1500;
    PlayerPage page;
    page.cover = QString::fromStdString(coverUrl("/slow.png"));
    open(page);

    // The page moves on while the first read still waits for its cover.
    bool moved = false;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (moved || !m_nowPlaying->reading())
            return;
        moved = true;
        m_slowCoverMs = 0;
        runInPage(u"document.getElementById('playerpanel-songname-wrapper').textContent = 'Song B';"
                  u"document.title = 'Song B';"_s);
    });
    watcher.start();
    setPageTitle(u"Song A"_s);

    // Had the first read disabled its timer, Song B would never be read.
    ASSERT_TRUE(waitUntil([&] { return f->txtSongTitle->text() == u"Song B"_s && !m_tmrHtmlDocEnd.isActive(); }));
    EXPECT_TRUE(moved);
    EXPECT_EQ(m_nowPlaying->lastTitle, u"Song B"_s);
    EXPECT_EQ(colourOf(f->imgAlbum->picture()), kCoverB);
    EXPECT_EQ(coverRequests("/slow.png"), 2);
    ASSERT_TRUE(report::waitForReports(std::chrono::seconds(20)));
}

// The window takes input while the cover comes, so the skip button can be pressed during that wait.
TEST_F(NowPlayingTest, ASkipWhileTheCoverComesAbandonsThatRead)
{
    PlayerPage page;
    page.cover = QString::fromStdString(coverUrl("/a.png"));
    open(page);
    const QColor formCover = colourOf(f->imgAlbum->picture());
    m_nowPlaying->setCoverFetcher([this](const QString& address, const player::CoverLimits& limits,
                                         std::shared_ptr<std::atomic<bool>> cancel) {
        m_playback->btnFmPlay_NextClick();
        return player::downloadCover(address, limits, std::move(cancel));
    });

    setPageTitle(u"Song A"_s);
    ASSERT_TRUE(waitUntil([&] { return coverRequests("/a.png") == 1 && !m_nowPlaying->reading(); }));
    EXPECT_FALSE(m_tmrLrcStart.isActive()) << "the skip stopped the lyric timer";
    EXPECT_FALSE(m_tmrHtmlDocEnd.isActive());
    EXPECT_EQ(colourOf(f->imgAlbum->picture()), formCover) << "the left song's cover does not come in";
    EXPECT_TRUE(m_nowPlaying->firstLoad) << "the first complete read is still to come";
    EXPECT_EQ(clicks(), u"skip;"_s);

    // The next song's title starts a read that goes through.
    m_nowPlaying->setCoverFetcher(player::downloadCover);
    setPageTitle(u"Song B"_s);
    ASSERT_TRUE(waitUntil([&] { return !m_tmrHtmlDocEnd.isActive() && !m_nowPlaying->firstLoad; }));
    EXPECT_TRUE(m_tmrLrcStart.isActive());
    EXPECT_EQ(colourOf(f->imgAlbum->picture()), kCoverA);
    ASSERT_TRUE(report::waitForReports(std::chrono::seconds(20)));
}

}  // namespace
}  // namespace player_test
