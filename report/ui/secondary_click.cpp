/*
 * Turns a right-button press and release on one element of a scene view into a handler call. The
 * press records whether it landed over the element. The release checks the position again and
 * schedules the handler. The context-menu event that follows is swallowed too. Each matching event
 * is consumed, so the scene never sees it.
 */
#include "report/ui/secondary_click.h"

#include "scene/element.h"
#include "scene/scene_view.h"

#include <QMouseEvent>
#include <QTimer>

namespace report {

SecondaryClick::SecondaryClick(scene::SceneView& view, scene::Element& element, std::function<void()> handler)
    : QObject(&view), m_view(view), m_element(element), m_handler(std::move(handler))
{
    // Filtering the view itself lets this see mouse events before the view's own handlers do.
    view.installEventFilter(this);
}

bool SecondaryClick::overElement(QPointF viewPos) const
{
    const scene::Element* root = m_view.renderRoot();
    // The hit test gives the innermost element under the point; walking up its parents makes a
    // press on any descendant count as a press on the element.
    for (const scene::Element* e = root ? m_view.scene().hitTest(*root, viewPos) : nullptr; e; e = e->parent())
        if (e == &m_element)
            return true;
    return false;
}

bool SecondaryClick::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_view)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        // Remembered so a release is claimed only when its press was; a press elsewhere lets its
        // release pass through.
        m_pressedOver = overElement(mouse->position());
        return m_pressedOver;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton || !m_pressedOver)
            return false;
        m_pressedOver = false;
        if (overElement(mouse->position()) && m_handler)
            QTimer::singleShot(0, this, [this] { m_handler(); });
        // A release whose press was over the element is consumed even when it ends elsewhere,
        // which cancels the click without a handler call.
        return true;
    }
    case QEvent::ContextMenu:
        // Already answered by the release above.
        return overElement(static_cast<QContextMenuEvent*>(event)->pos());
    default:
        return false;
    }
}

}  // namespace report
