// The main window's looks: its style book (`Resources1`, one typed record per named style) and the
// look of the channel list's columns, which are built at run time from the page's channel groups.
#pragma once

#include "scene/style_book.h"

#include <QColor>
#include <QString>

namespace mainwindow {

scene::StyleBook styleBook();

// One column per channel group: the group's name on top, its channel buttons stacked below.
struct ChannelColumnLook {
    float width = 140;
    scene::Margins padding{5, 0, 0, 0};
    float groupNameHeight = 23;
    QColor groupNameColor;
    QString buttonStyle = QStringLiteral("ButtonStyle_Channel");
    float buttonHeight = 35;
    scene::Margins buttonPadding{0, 2, 0, 0};
};

ChannelColumnLook channelColumnLook();

}  // namespace mainwindow
