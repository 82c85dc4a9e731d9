// The window's play/pause, skip, replay, mute and volume controls, carried out on the hidden page,
// and the program's own record of the play and sound state.
#pragma once

#include <functional>

#include "platform/mixer.h"
#include "mainwindow/main_form.h"

#include <QString>

#include <cstdint>
#include <memory>

class QTimer;

namespace page {
class PageHost;
}

namespace player {


class PlaybackControls {
public:
    // `showPlaying` sets the tray menu's check mark, which mirrors the play state.
    PlaybackControls(mainwindow::MainForm& form, page::PageHost& wbParse, QTimer& tmrLrcStart,
                     QTimer& tmrHtmlDocEnd, std::function<void(bool playing)> showPlaying, QString programFolder);
    ~PlaybackControls();
    PlaybackControls(const PlaybackControls&) = delete;
    PlaybackControls& operator=(const PlaybackControls&) = delete;

    void btnFmPlay_PlayClick();
    void btnFmPlay_NextClick();
    void imgLastAlbumClick();
    void changePlayStatus(int& playstutas);
    // Shows the play state `state` (1 playing, 0 paused) that the page took on by itself, without
    // clicking it: a page that went away stopped playing, a page loaded again plays.
    void showPlayState(int state);
    // 0: the page's mute point; any other value: its volume point.
    void adjustVolume(int i);
    void btnFmPlay_VolumeClick();
    void btnFmPlay_VolumeMouseEnter();
    void VolumeTrackBarChange();

    // Start-up: opens the system volume and sets the bar from it. Throws "Open Audio Device Failed"
    // without a sound server; volumeCtr then stays empty and the bar keeps its value.
    void createVolumeControl();

    // Skips so far: a document read that waited through one belongs to a song the page has left.
    std::uint64_t skips() const { return m_skips; }

    // Told after every change of the play state (the desktop's media controls show it).
    std::function<void(int)> playStateChanged;
    // Told of each change of the mute button (true: the sound is off).
    std::function<void(bool muted)> muteChanged;

    // 1 playing, 0 paused: the program's own record, never read back from the page.
    int PlayState = 1;
    // 1 sound on, 0 muted through the page's mute control.
    int SoundState = 1;
    std::unique_ptr<platform::MixerVolume> volumeCtr;

private:
    void clickPageElement(const QString& id);
    QString skin(const char* file) const;

    mainwindow::MainForm& f;
    page::PageHost& m_wbParse;
    QTimer& m_tmrLrcStart;
    QTimer& m_tmrHtmlDocEnd;
    std::function<void(bool playing)> m_showPlaying;
    QString m_programFolder;
    std::uint64_t m_skips = 0;
};

}  // namespace player
