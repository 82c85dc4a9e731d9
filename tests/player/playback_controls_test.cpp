/*
 * Tests the player's play/pause, skip, replay-thumbnail and volume controls against a test page
 * whose elements log their clicks. Each test calls the control handlers directly and checks
 * PlayState, SoundState, the tray mark, the glyph pictures and the page's click log. The skin
 * pictures are single-colour PNGs written by the fixture, so a glyph is identified by the colour
 * of its first pixel.
 */
#include "tests/player/player_fixture.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace player_test {
namespace {

class PlaybackControlsTest : public NowPlayingFixture {
protected:
    // Reads pixel (0,0) of the play button's glyph and compares it with the colour of the
    // fixture's skin file.
    QColor playGlyph() const { return colourOf(f->btnFmPlay_Play->glyph()); }
};

TEST_F(PlaybackControlsTest, PlayPauseFlipsStatePictureAndTrayMarkAndTwiceReturns)
{
    open(PlayerPage{});
    m_playback->btnFmPlay_PlayClick();
    // The first click pauses, so the controls start out playing.
    EXPECT_EQ(m_playback->PlayState, 0);
    EXPECT_EQ(playGlyph(), kPlayPicture);
    EXPECT_FALSE(m_trayPlaying);
    m_playback->btnFmPlay_PlayClick();
    EXPECT_EQ(m_playback->PlayState, 1);
    EXPECT_EQ(playGlyph(), kPausePicture);
    EXPECT_TRUE(m_trayPlaying);
    EXPECT_EQ(clicks(), u"play;play;"_s);

    // A missing picture file is no error: the state and the mark change, the picture stays.
    ASSERT_TRUE(QFile::remove(m_programFolder + u"skin/play.png"_s));
    // With play.png gone, the switch to paused keeps showing the pause picture.
    m_playback->btnFmPlay_PlayClick();
    EXPECT_EQ(m_playback->PlayState, 0);
    EXPECT_FALSE(m_trayPlaying);
    EXPECT_EQ(playGlyph(), kPausePicture);
}

TEST_F(PlaybackControlsTest, AMissingPageElementEndsTheClickBeforeAnyStateChanges)
{
    PlayerPage page;
    page.missing = {u"playerpanel-btnplay"_s, u"playerpanel-btnskip"_s, u"playerpanel-prev-song-img"_s};
    open(page);
    // The read timer is started so the test can show that a failed click leaves it running.
    m_tmrHtmlDocEnd.start();
    EXPECT_THROW(m_playback->btnFmPlay_PlayClick(), page::PageError);
    EXPECT_THROW(m_playback->btnFmPlay_NextClick(), page::PageError);
    // State, tray mark and thumbnail backdrop are unchanged, because the missing element ends each
    // click before anything is set.
    EXPECT_EQ(m_playback->PlayState, 1);
    EXPECT_TRUE(m_trayPlaying);
    EXPECT_FALSE(f->lastAlbum_bg->visible());
    EXPECT_TRUE(m_tmrHtmlDocEnd.isActive());

    f->imgLastAlbum->setCursor(scene::CursorShape::Hand);
    EXPECT_THROW(m_playback->imgLastAlbumClick(), page::PageError);
    EXPECT_FALSE(f->imgLastAlbum->hitTest());  // already off, and stays off
    m_tmrHtmlDocEnd.stop();
}

TEST_F(PlaybackControlsTest, SkipArmsOneReplayUntilTheNextRead)
{
    open(PlayerPage{});
    // Before any skip the thumbnail replays nothing, and takes no further clicks.
    m_playback->imgLastAlbumClick();
    // A thumbnail click turns its hit testing off even when there is nothing to replay.
    EXPECT_FALSE(f->imgLastAlbum->hitTest());
    EXPECT_EQ(clicks(), QString());

    m_playback->btnFmPlay_PlayClick();  // paused
    m_tmrLrcStart.start();
    m_tmrHtmlDocEnd.start();
    // A skip shows the thumbnail's backdrop with a hand cursor, stops the lyric and read timers,
    // and leaves the player playing even when it was paused before.
    m_playback->btnFmPlay_NextClick();
    EXPECT_TRUE(f->lastAlbum_bg->visible());
    EXPECT_EQ(f->imgLastAlbum->cursor(), scene::CursorShape::Hand);
    EXPECT_FALSE(m_tmrLrcStart.isActive());
    EXPECT_FALSE(m_tmrHtmlDocEnd.isActive());
    EXPECT_EQ(m_playback->PlayState, 1);
    EXPECT_TRUE(m_trayPlaying);

    f->imgLastAlbum->setHitTest(true);  // what the next complete read does
    m_playback->btnFmPlay_PlayClick();  // paused again
    m_playback->imgLastAlbumClick();
    EXPECT_EQ(m_playback->PlayState, 1);
    EXPECT_FALSE(f->imgLastAlbum->hitTest());
    EXPECT_EQ(clicks(), u"play;skip;play;prev;"_s);

    // Through the window a second click before the next read does not even reach the thumbnail.
    QPointF centre = f->imgLastAlbum->mapTo(nullptr, {50, 50});
    // Hit testing at the thumbnail's centre, in window coordinates, finds some other element,
    // because the replay click turned its hit testing off.
    EXPECT_NE(m_scene->scene.hitTest(*f->Root1, centre), f->imgLastAlbum);
}

TEST_F(PlaybackControlsTest, MuteAndVolumePointsAreClickedOnThePage)
{
    open(PlayerPage{});
    m_playback->btnFmPlay_VolumeClick();
    EXPECT_EQ(m_playback->SoundState, 0);
    EXPECT_EQ(colourOf(f->btnFmPlay_Volume->glyph()), kVolumeOffPicture);
    m_playback->btnFmPlay_VolumeClick();
    EXPECT_EQ(m_playback->SoundState, 1);
    EXPECT_EQ(colourOf(f->btnFmPlay_Volume->glyph()), kVolumeOnPicture);
    // Both levels end on the page spot that records "volume". The log is polled for up to 5000 ms,
    // not read at once.
    m_playback->adjustVolume(1);
    m_playback->adjustVolume(7);
    ASSERT_TRUE(waitUntil([&] { return clicks() == u"mute;mute;volume;volume;"_s; }, 5000)) << clicks().toStdString();
}

TEST_F(PlaybackControlsTest, PointerOnTheVolumeButtonOpensTheVolumePopupOnce)
{
    // No page is opened for this test. The second entry leaves the popup open, and the popup is
    // closed at the end so it does not outlive the test.
    m_playback->btnFmPlay_VolumeMouseEnter();
    EXPECT_TRUE(f->vgpPopvolume->isOpen());
    m_playback->btnFmPlay_VolumeMouseEnter();
    EXPECT_TRUE(f->vgpPopvolume->isOpen());
    f->vgpPopvolume->close();
}

}  // namespace
}  // namespace player_test
