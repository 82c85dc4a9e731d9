// Moves a window by a press on ground where no element is: through the window system's own move
// where it offers one (the only way on Wayland), else by following the pointer until the release.
#pragma once

#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;

namespace scene {

class WindowDrag {
public:
    void start(QWidget& window, const QMouseEvent& press);
    // Whether the window follows the pointer; then it has moved with `event`.
    bool follow(const QMouseEvent& event);
    // Whether the release ended a drag that followed the pointer.
    bool finish();

private:
    QPointer<QWidget> m_window; // set while it follows the pointer
    QPoint m_startGlobal;
    QPoint m_startWindow;
};

} // namespace scene
