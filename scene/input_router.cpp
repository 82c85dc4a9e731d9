/*
 * Routes one view's mouse, key and tooltip events to the scene's elements. Each handler asks the
 * view for its render root and hit tests against it, so press, move, release and tabTarget do
 * nothing when the view has no root. A press records the pressed element in the scene. Moves made
 * while the left button is held go to that pressed element. A release sends pointer-up there and
 * clicks only when it lands on the same element. Elements get pointer positions in their own
 * coordinates through localPoint.
 */
#include "scene/input_router.h"

#include "scene/kinds.h"
#include "scene/reading_order.h"
#include "scene/scene_view.h"

#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>

namespace scene {

Element* InputRouter::hitAt(QPointF viewPos) const
{
    const Element* root = m_view.renderRoot();
    return root ? m_view.scene().hitTest(*root, viewPos) : nullptr;
}

QPointF InputRouter::localPoint(const Element& e, QPointF viewPos) const
{
    const Element* root = m_view.renderRoot();
    // The root's content shift is taken off for every element except the root itself, so elements
    // inside a shifted root get points in their own frame.
    const QPointF shift = (root && &e != root) ? root->contentShift() : QPointF();
    return viewPos - shift - e.mapTo(root, QPointF());
}

bool InputRouter::press(const QMouseEvent& event)
{
    Scene& scene = m_view.scene();
    // Any pointer press hides the keyboard focus indicator, even a press on empty ground.
    scene.setFocusVisible(false);
    Element* hit = hitAt(event.position());
    if (!hit)
        return false;
    if (hit->acceptsFocus())
        scene.setFocus(hit);
    // A text box's real editor takes the keyboard itself; everything else gives it to the view.
    if (!hit->acceptsFocus() || (hit->kind() != Kind::TextBox && hit->kind() != Kind::Memo))
        m_view.setFocus(Qt::MouseFocusReason);
    scene.setPressed(hit);
    // Pointer-down goes only to the element the scene actually accepted as pressed.
    if (scene.pressed() == hit)
        hit->pointerPressed(localPoint(*hit, event.position()));
    return true;
}

void InputRouter::move(const QMouseEvent& event)
{
    if (!m_view.renderRoot())
        return;
    Scene& scene = m_view.scene();
    // While the left button is held, moves go only to the pressed element and hover is left as it
    // was, so a drag that strays off the element still reaches it.
    if (Element* pressed = scene.pressed(); pressed && (event.buttons() & Qt::LeftButton)) {
        pressed->pointerMoved(localPoint(*pressed, event.position()));
        return;
    }
    Element* hit = hitAt(event.position());
    scene.setHovered(hit);
    m_view.setCursor(hit && hit->cursor() == CursorShape::Hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void InputRouter::release(const QMouseEvent& event)
{
    Scene& scene = m_view.scene();
    Element* pressed = scene.pressed();
    if (!m_view.renderRoot() || !pressed)
        return;
    pressed->pointerReleased(localPoint(*pressed, event.position()));
    Element* hit = hitAt(event.position());
    // Pressed state is cleared before the click. A click fires only when the release lands on the
    // element that took the press, so releasing elsewhere cancels it.
    scene.setPressed(nullptr);
    if (hit == pressed)
        hit->click();
}

void InputRouter::leave()
{
    Scene& scene = m_view.scene();
    // Only hover that lies inside this view's render root is cleared; hover in another view's root
    // is left alone.
    if (Element* h = scene.hovered(); h && scene.renderRootOf(*h) == m_view.renderRoot())
        scene.setHovered(nullptr);
}

bool InputRouter::key(const QKeyEvent& event)
{
    // A focused element that has since been hidden (its panel slid away) takes no keys.
    Scene& scene = m_view.scene();
    Element* f = scene.focused();
    return f && scene.renderRootOf(*f) == m_view.renderRoot() && isShown(*f) && f->enabled()
           && f->keyPressed(event.key());
}

void InputRouter::toolTip(const QHelpEvent& event)
{
    Element* hit = hitAt(event.pos());
    if (hit && hit->showHint() && !hit->hint().isEmpty())
        QToolTip::showText(event.globalPos(), hit->hint(), &m_view);
    else
        QToolTip::hideText();
}

Element* InputRouter::tabTarget(bool next) const
{
    const Element* root = m_view.renderRoot();
    const std::vector<Element*> chain = root ? tabChain(*root) : std::vector<Element*>();
    if (chain.empty())
        return nullptr;
    const std::size_t n = chain.size();
    const auto current = std::find(chain.begin(), chain.end(), m_view.scene().focused());
    // With no focused element in the chain, Tab starts at the first element and Shift+Tab at the
    // last.
    if (current == chain.end())
        return chain[next ? 0 : n - 1];
    const auto at = std::size_t(current - chain.begin());
    // Adding n before subtracting keeps the unsigned index from wrapping below zero: with 3
    // elements and index 0 focused, Shift+Tab gives (0+3-1)%3 = 2, the last one.
    return chain[next ? (at + 1) % n : (at + n - 1) % n];
}

} // namespace scene
