// What the window says while it cannot show a live song: a service page that is gone (reconnecting)
// or one that no longer keeps its contract. While no page runs, the play button and the tray's check
// mark show the paused state, so the window never pretends to play.
#pragma once

#include "mainwindow/main_form.h"

namespace player {

class PlaybackControls;

class PageNotice {
public:
    PageNotice(mainwindow::MainForm& form, PlaybackControls& playback);

    // No page runs (its renderer ended, its load failed): paused and "reconnecting".
    void pageLost();
    // A page runs again; it plays by itself.
    void pageBack();
    // The page's contract elements stayed missing (true) or are back (false).
    void setPageUnreadable(bool unreadable);

    bool pageDown() const { return m_down; }

private:
    void show();

    PlaybackControls& m_playback;
    scene::Text* m_text;
    bool m_down = false;
    bool m_unreadable = false;
};

}  // namespace player
