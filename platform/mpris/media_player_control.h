// What the desktop's media controls may ask of the player. The main window implements it on top of
// its own handlers, so a media key does exactly what the matching button does.
#pragma once

namespace platform {

class MediaPlayerControl {
public:
    virtual ~MediaPlayerControl() = default;

    // The program's own play state: 1 playing, 0 paused.
    virtual int playState() const = 0;
    // The play/pause button: flips the play state.
    virtual void playPause() = 0;
    // The skip button.
    virtual void next() = 0;
    // Whether the listen-again thumbnail would replay the previous song now.
    virtual bool canGoPrevious() const = 0;
    // The listen-again thumbnail's replay; does nothing while it is not armed.
    virtual void previous() = 0;
    // The system volume the window's volume bar sets, 0.0 (silent) to 1.0 (normal).
    virtual double volume() const = 0;
    // Sets the system volume as the volume bar would; `volume` is already limited to 0.0-1.0.
    virtual void setVolume(double volume) = 0;
    // Shows the window and brings it to the front.
    virtual void raise() = 0;
    // Ends the program the way the tray menu's exit does.
    virtual void quit() = 0;
};

}  // namespace platform
