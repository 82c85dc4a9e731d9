#include "scene/popup_view.h"

#include "scene/kinds.h"
#include "scene/popup.h"
#include "scene/popup_windows.h"
#include "scene/reading_order.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

namespace scene {

namespace {

Qt::WindowFlags windowFlagsFor(const Popup& popup)
{
    if (PopupView::opensAsPopupSurface(popup))
        return Qt::ToolTip | Qt::FramelessWindowHint;
    const Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    return popup.takesFocus() ? flags : flags | Qt::WindowDoesNotAcceptFocus;
}

} // namespace

// Wayland compositors place top-level windows themselves and give focus only on a click; a window
// opens where the program asks only as a popup surface, placed relative to its parent window.
bool PopupView::placesTopLevels()
{
    return !QGuiApplication::platformName().startsWith(u"wayland");
}

// A popup that takes typing (one that stays open holds the editors) must be able to hold the
// keyboard, which on Wayland only a top-level window can; the others open as popup surfaces there.
bool PopupView::opensAsPopupSurface(const Popup& popup)
{
    return !placesTopLevels() && !popup.staysOpen();
}

PopupView::PopupView(Popup& popup, SceneView& owner, PopupWindows& windows, QWidget* hostWindow)
    : SceneView(owner.scene(), hostWindow, hostWindow ? Qt::WindowFlags() : windowFlagsFor(popup)),
      m_popup(popup), m_owner(&owner), m_windows(&windows)
{
    if (hostWindow)
        return;
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating, !popup.takesFocus());
    // Keep the popup above its main window and let the window manager group them; on Wayland a
    // popup surface needs its parent window to be placed at all.
    winId();
    if (QWindow* w = windowHandle(); w && owner.window()->windowHandle())
        w->setTransientParent(owner.window()->windowHandle());
}

SceneAccessibility* PopupView::accessibility() const
{
    return m_owner && !isDetached() ? m_owner->accessibility() : nullptr;
}

void PopupView::release()
{
    hide();
    detach();
    deleteLater();
}

void PopupView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !m_popup.staysOpen()) {
        m_popup.close();
        return;
    }
    if (event->key() == Qt::Key_Escape && m_popup.kind() == Kind::MessagePopup) {
        // As in any dialog, Escape is the cancelling button, with everything its click does.
        ButtonBase* cancel = nullptr;
        visitInReadingOrder(m_popup, [&cancel](Element& e) {
            if (auto* b = dynamic_cast<ButtonBase*>(&e); b && b->modalResult() == kModalCancel && b->enabled())
                cancel = b;
            return !cancel;
        });
        if (cancel) {
            cancel->click();
            return;
        }
    }
    SceneView::keyPressEvent(event);
}

bool PopupView::event(QEvent* event)
{
    // Focus leaving this window may leave the program or go to another of its windows: the main
    // view looks once activation has settled.
    if (event->type() == QEvent::WindowDeactivate && !isDetached() && m_windows)
        QTimer::singleShot(0, m_windows.data(), [windows = m_windows] {
            if (windows)
                windows->checkActivation();
        });
    return SceneView::event(event);
}

} // namespace scene
