#include "app/media_controls.h"

#include "page/playback_controls.h"
#include "scene/main/main_form.h"

#include <cmath>

namespace app {

MediaControls::MediaControls(mainwindow::MainForm& form, page::PlaybackControls& playback,
                             std::function<void(std::function<void()>)> run, std::function<void()> show,
                             std::function<void()> close)
    : f(form), m_playback(playback), m_run(std::move(run)), m_show(std::move(show)), m_close(std::move(close))
{
}

int MediaControls::playState() const { return m_playback.PlayState; }

void MediaControls::playPause()
{
    m_run([this] { m_playback.btnFmPlay_PlayClick(); });
}

void MediaControls::next()
{
    m_run([this] { m_playback.btnFmPlay_NextClick(); });
}

bool MediaControls::canGoPrevious() const
{
    // The thumbnail replays once a skip or a channel change has armed it, until it was used.
    return f.imgLastAlbum->hitTest() && f.imgLastAlbum->cursor() == scene::CursorShape::Hand;
}

void MediaControls::previous()
{
    m_run([this] { m_playback.imgLastAlbumClick(); });
}

// The volume bar has the loudest setting (0) at the top and silence at 255.
double MediaControls::volume() const { return (255.0 - double(f.VolumeTrackBar->value())) / 255.0; }

void MediaControls::setVolume(double volume)
{
    // Moving the bar runs its change handler, which sets the system volume.
    m_run([this, volume] { f.VolumeTrackBar->setValue(float(255.0 - std::round(volume * 255.0))); });
}

void MediaControls::raise() { m_run(m_show); }

void MediaControls::quit() { m_run(m_close); }

}  // namespace app
