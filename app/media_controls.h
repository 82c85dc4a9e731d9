// What the desktop's media controls (media keys, the player widget) may do, mapped onto the main
// window's own handlers, so a media key does exactly what the matching button does.
#pragma once

#include <functional>

#include "platform/mpris/media_player_control.h"

namespace mainwindow { struct MainForm; }
namespace page { class PlaybackControls; }

namespace app {

class MediaControls final : public platform::MediaPlayerControl {
public:
    // `run` carries a handler through the window's one-at-a-time policy; `show` and `close` are
    // the window's own.
    MediaControls(mainwindow::MainForm& form, page::PlaybackControls& playback,
                  std::function<void(std::function<void()>)> run, std::function<void()> show,
                  std::function<void()> close);

    int playState() const override;
    void playPause() override;
    void next() override;
    bool canGoPrevious() const override;
    void previous() override;
    double volume() const override;
    void setVolume(double volume) override;
    void raise() override;
    void quit() override;

private:
    mainwindow::MainForm& f;
    page::PlaybackControls& m_playback;
    std::function<void(std::function<void()>)> m_run;
    std::function<void()> m_show;
    std::function<void()> m_close;
};

}  // namespace app
