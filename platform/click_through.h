// Lets the pointer's presses pass through a window to whatever lies below it: on X11 the window
// gets an empty input shape (XFixes), elsewhere (Wayland) Qt's flag that makes it transparent for
// input. Off again: the window takes its presses.
#pragma once

class QWidget;

namespace platform {

void setClickThrough(QWidget& window, bool through);

}  // namespace platform
