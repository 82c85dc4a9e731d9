/*
 * Carries out the window's playback buttons on the hidden page and mirrors the outcome in the
 * form. Each handler first clicks a page element, by id or at a point, then updates PlayState or
 * SoundState, swaps the button glyph from the skin folder and tells the tray and media-control
 * callbacks. Skip and replay both force the record to playing.
 */
#include "player/playback_controls.h"

#include "page/page_host.h"
#include "page/service_page.h"
#include "mainwindow/main_scene.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace player {

PlaybackControls::PlaybackControls(mainwindow::MainForm& form, page::PageHost& wbParse, QTimer& tmrLrcStart,
                                   QTimer& tmrHtmlDocEnd, std::function<void(bool playing)> showPlaying,
                                   QString programFolder)
    : f(form),
      m_wbParse(wbParse),
      m_tmrLrcStart(tmrLrcStart),
      m_tmrHtmlDocEnd(tmrHtmlDocEnd),
      m_showPlaying(std::move(showPlaying)),
      m_programFolder(std::move(programFolder))
{
}

PlaybackControls::~PlaybackControls() = default;

// m_programFolder is joined without a separator, so it must end with one: "/opt/app/" and
// "play.png" give "/opt/app/skin/play.png".
QString PlaybackControls::skin(const char* file) const
{
    return m_programFolder + u"skin/"_s + QString::fromLatin1(file);
}

// A missing element throws before any click, so a caller that updates state after this call leaves
// it untouched on failure.
void PlaybackControls::clickPageElement(const QString& id)
{
    const std::optional<page::Node> element = m_wbParse.ElementById(id);
    if (!element)
        throw page::PageError("no page element " + id.toStdString());
    m_wbParse.click(*element);
}

// Flips between 1 and 0. The glyph shows the action the button offers next, so playing shows
// pause.png, and the callbacks see the new value.
void PlaybackControls::changePlayStatus(int& playstutas)
{
    if (playstutas == 1) {
        playstutas = 0;
        mainwindow::loadGlyph(f.btnFmPlay_Play, skin("play.png"));
        if (m_showPlaying)
            m_showPlaying(false);
    } else {
        playstutas = 1;
        mainwindow::loadGlyph(f.btnFmPlay_Play, skin("pause.png"));
        if (m_showPlaying)
            m_showPlaying(true);
    }
    if (playStateChanged)
        playStateChanged(playstutas);
}

void PlaybackControls::showPlayState(int state)
{
    if (PlayState != state)
        changePlayStatus(PlayState);
}

void PlaybackControls::btnFmPlay_PlayClick()
{
    clickPageElement(page::service::kPlayButton);
    changePlayStatus(PlayState);
}

void PlaybackControls::btnFmPlay_NextClick()
{
    clickPageElement(page::service::kSkipButton);
    f.lastAlbum_bg->setVisible(true);
    f.imgLastAlbum->setCursor(scene::CursorShape::Hand);
    m_tmrLrcStart.stop();
    m_tmrHtmlDocEnd.stop();
    ++m_skips;
    // Forced to 0 so that the flip below always lands on 1: the page plays the next song whatever
    // state it was in before.
    PlayState = 0;
    changePlayStatus(PlayState);
}

void PlaybackControls::imgLastAlbumClick()
{
    // Closed until the next complete document read opens it again.
    f.imgLastAlbum->setHitTest(false);
    // Only a thumbnail armed by a skip (hand cursor) replays; the hit test stays off either way.
    if (f.imgLastAlbum->cursor() != scene::CursorShape::Hand)
        return;
    const std::optional<page::Node> element = m_wbParse.ElementById(page::service::kReplayThumbnail);
    if (!element)
        throw page::PageError("no page element " + std::string(page::service::kReplayThumbnail.data()));
    m_wbParse.click(m_wbParse.firstchild(*element));
    PlayState = 0;
    changePlayStatus(PlayState);
}

void PlaybackControls::adjustVolume(int i)
{
    m_wbParse.leftClickAt(i != 0 ? page::service::kVolumePoint : page::service::kMutePoint);
}

void PlaybackControls::btnFmPlay_VolumeClick()
{
    // The same mute point is clicked to mute and to unmute, so only the recorded SoundState tells
    // which way it went.
    adjustVolume(0);
    if (SoundState == 1) {
        SoundState = 0;
        mainwindow::loadGlyph(f.btnFmPlay_Volume, skin("volume_off.png"));
    } else {
        SoundState = 1;
        mainwindow::loadGlyph(f.btnFmPlay_Volume, skin("volume_on.png"));
    }
    if (muteChanged)
        muteChanged(SoundState == 0);
}

void PlaybackControls::btnFmPlay_VolumeMouseEnter()
{
    // Opening an open popup would close it: the pointer coming back to the button must not.
    if (!f.vgpPopvolume->isOpen())
        f.vgpPopvolume->open();
}

void PlaybackControls::VolumeTrackBarChange()
{
    if (!volumeCtr)
        return;
    // The bar has 0 at the top, which is the loudest setting.
    volumeCtr->write(255.0 - double(f.VolumeTrackBar->value()));
}

void PlaybackControls::createVolumeControl()
{
    volumeCtr = std::make_unique<platform::MixerVolume>();
    const int v = volumeCtr->read();
    f.VolumeTrackBar->setValue(float(255 - v));
}

}  // namespace player
