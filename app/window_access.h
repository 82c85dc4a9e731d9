// The main window for keyboard and screen-reader users: what its elements are called and where Tab
// stops, the player's shortcuts (named in the hints), Escape leaving a panel, the states and notices
// a reader speaks (the song that begins, play, mute, volume), and a tree for assistive technology
// that leaves the hidden page out.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "app/announcer.h"
#include "app/panel_focus.h"

class QKeyEvent;
class QWidget;

namespace mainwindow { struct MainForm; }
namespace player { struct Song; }
namespace scene {
class Element;
class SceneView;
enum class SceneChange;
}

namespace app {

class WindowAccess : public QObject {
    Q_OBJECT
public:
    // `page` is the hidden web page's widget: it never takes the keyboard. Every shortcut acts by
    // clicking the element it stands for, so it passes the same handler gate as the pointer.
    WindowAccess(QWidget& window, scene::SceneView& view, mainwindow::MainForm& form, QWidget& page);
    ~WindowAccess() override;

    // The play button is a toggle, pressed in while the radio plays (1).
    void playStateChanged(int playState);
    // The mute button is a toggle, pressed in while the sound is off.
    void muteChanged(bool muted);
    // The window shows a song read from the page: readers hear it once, and the window's
    // description carries it.
    void songShown(const player::Song& song);
    // The last notice readers were given.
    const QString& lastNotice() const { return m_announcer.last(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void nameElements();
    void nameSwatches();
    void nameChannels();
    void showShortcutsInHints();
    bool shortcut(const QKeyEvent& key);
    // Arrow keys among the colour swatches: one group, one Tab stop, the arrows choose.
    bool swatchKey(int qtKey);
    void keepOneSwatchTabStop();
    void onChange(scene::Element& element, scene::SceneChange change);
    // Whether the keyboard is on `e` now: a reader then hears its change from the element itself.
    bool hasFocus(const scene::Element& e) const;
    void changeVolume(float step);

    QWidget& m_window;
    scene::SceneView& m_view;
    mainwindow::MainForm& f;
    Announcer m_announcer;
    PanelFocus m_panels;
    int m_listener = 0;
    bool m_playing = true; // the radio starts playing
    bool m_muted = false;
    bool m_songShown = false;
    QString m_lastSong;
    QString m_lastChannel;
};

// Makes the main window list only its scene and the application leave out windows kept from readers:
// the hidden page stays out of the tree, in the main window or in a window of its own. The
// application's own interface comes from here only when this runs before the application is made.
void installMainWindowAccessibility();

}  // namespace app
