/*
 * Hands the move to the window system when it accepts, else records the press so follow() moves
 * the window by the pointer's travel until finish().
 */
#include "scene/window_drag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace scene {

void WindowDrag::start(QWidget& window, const QMouseEvent& press)
{
    if (QWindow* handle = window.windowHandle(); handle && handle->startSystemMove())
        return;
    m_window = &window;
    m_startGlobal = press.globalPosition().toPoint();
    m_startWindow = window.pos();
}

bool WindowDrag::follow(const QMouseEvent& event)
{
    if (!m_window)
        return false;
    // With a press at (100,100), the window at (10,10) and the pointer at (130,90), the window
    // moves to (40,0).
    m_window->move(m_startWindow + event.globalPosition().toPoint() - m_startGlobal);
    return true;
}

bool WindowDrag::finish()
{
    const bool following = !m_window.isNull();
    m_window = nullptr;
    return following;
}

} // namespace scene
