/*
 * Runs the built-in station and points the fixture's hidden page at it, so the whole chain from
 * page to window is checked in one test. SetUp starts the station before the test navigates, and
 * TearDown stops the station last. readDone is the wait condition after every navigation, skip and
 * channel switch: the form's text has changed and the read's timer has gone quiet.
 */
#include "tests/player/player_fixture.h"

#include "report/report_threads.h"
#include "station/station.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace player_test {
namespace {

// The built-in station playing its demo set: the whole path from the page's title to the window.
class StationTest : public NowPlayingFixture {
protected:
    void SetUp() override
    {
        NowPlayingFixture::SetUp();
        // The music folder exists but is empty, so the station has only its demo folder to play
        // from.
        QDir().mkpath(m_dir.filePath(u"no-music"_s));
        station::StationOptions options;
        options.musicDir = m_dir.filePath(u"no-music"_s).toStdString();
        options.demoDir = STATION_DEMO_DIR;
        m_station = std::make_unique<station::Station>(options);
        ASSERT_TRUE(m_station->isRunning());
    }
    void TearDown() override
    {
        // The fixture's page and controllers are torn down while the station is still running; the
        // station goes last.
        NowPlayingFixture::TearDown();
        m_station.reset();
    }
    bool readDone() const
    {
        // A read counts as done once the title shows something other than "Say Hello" and
        // m_tmrHtmlDocEnd is no longer active.
        return f->txtSongTitle->text() != u"Say Hello"_s && !m_tmrHtmlDocEnd.isActive();
    }
    std::unique_ptr<station::Station> m_station;
};

TEST_F(StationTest, SongsChannelsAndSkipsFlowIntoTheWindow)
{
    // Taken before navigating, so the check below proves the cover was replaced rather than left
    // as the form's own.
    const QColor formCover = colourOf(f->imgAlbum->picture());
    m_host->Navigate(QString::fromStdString(m_station->url()));
    ASSERT_TRUE(waitUntil([&] { return readDone(); }, 60000));
    EXPECT_TRUE(f->pnFmPlay->visible());
    EXPECT_FALSE(f->pnlMain->visible());
    for (scene::Text* text : {f->txtSongTitle, f->txtSongAlbum, f->txtSongSinger, f->txtCurrentChannel})
        EXPECT_FALSE(text->text().isEmpty());
    EXPECT_NE(f->imgAlbum->picture().cacheKey(), 0);
    EXPECT_NE(colourOf(f->imgAlbum->picture()), formCover);
    // The channel list must hold at least one column, and its first column at least two children.
    ASSERT_GE(f->ltFmList_Clinet->childCount(), 1);
    ASSERT_GE(f->ltFmList_Clinet->child(0)->childCount(), 2);

    // Skip: the page moves to another song, which is read in turn.
    const QString first = m_nowPlaying->lastTitle;
    m_playback->btnFmPlay_NextClick();
    ASSERT_TRUE(waitUntil([&] { return m_nowPlaying->lastTitle != first && readDone(); }, 60000));

    // A channel button of the last group switches the page's channel.
    scene::Element* column = f->ltFmList_Clinet->child(f->ltFmList_Clinet->childCount() - 1);
    auto* button = dynamic_cast<scene::Button*>(column->child(column->childCount() - 1));
    ASSERT_NE(button, nullptr);
    const QString before = m_nowPlaying->lastTitle;
    // Puts the list panel in front, so the click must bring the play panel back and set PlayState
    // to 1.
    f->pnFmPlay->setVisible(false);
    f->pnFmList->setVisible(true);
    button->click();
    ASSERT_TRUE(waitUntil([&] { return f->pnFmPlay->visible() && m_playback->PlayState == 1; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return m_nowPlaying->lastTitle != before && readDone(); }, 60000));
    // Compared in lower case, so the page's channel name and the button text may differ only in
    // letter case.
    EXPECT_EQ(f->txtCurrentChannel->text().toLower(), button->text().toLower());
    // Stops the lyric timer, then waits up to 20 s for outstanding reports, so the test ends with
    // none running.
    m_tmrLrcStart.stop();
    ASSERT_TRUE(report::waitForReports(std::chrono::seconds(20)));
}

}  // namespace
}  // namespace player_test
