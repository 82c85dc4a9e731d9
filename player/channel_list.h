// The channel list panel: one column per channel group of the page, one button per channel, built
// once from the page's HTML; a button switches the page to its channel.
#pragma once

#include "player/channel_patterns.h"

#include "mainwindow/main_form.h"
#include "mainwindow/styles.h"

#include <QString>

#include <functional>
#include <vector>

namespace mainwindow {
class PanelTransitions;
}

namespace page {
class PageHost;
}

namespace player {

class PlaybackControls;

class ChannelList {
public:
    // Runs one handler under the program's error policy (the main window's handler gate).
    using HandlerRunner = std::function<void(std::function<void()>)>;

    ChannelList(mainwindow::MainForm& form, page::PageHost& wbParse, mainwindow::PanelTransitions& transitions,
                PlaybackControls& playback, HandlerRunner runHandler);

    void GetFMChannel();
    void fmBtnClick(scene::Element& sender);

private:
    scene::Layout& addColumn(const QString& groupName);
    void addChannelButton(scene::Layout& column, const QString& channel);

    mainwindow::MainForm& f;
    page::PageHost& m_wbParse;
    mainwindow::PanelTransitions& m_transitions;
    PlaybackControls& m_playback;
    HandlerRunner m_runHandler;
    mainwindow::ChannelColumnLook m_look;
};

}  // namespace player
