// Hands one view's pointer, key and tooltip events to the scene's elements: hit testing in the
// view's render root, hover and press state, clicks, the focus a press gives and the Tab chain.
#pragma once

#include <QPointF>

class QHelpEvent;
class QKeyEvent;
class QMouseEvent;

namespace scene {

class Element;
class SceneView;

class InputRouter {
public:
    explicit InputRouter(SceneView& view) : m_view(view) {}

    // False when the press met no element: it fell on the view's empty ground.
    bool press(const QMouseEvent& event);
    void move(const QMouseEvent& event);
    void release(const QMouseEvent& event);
    // The pointer left the view: what it hovered there is no longer hovered.
    void leave();
    // True when the focused element of this view used the key.
    bool key(const QKeyEvent& event);
    // Shows the hint of the element under the pointer, or hides the tooltip.
    void toolTip(const QHelpEvent& event);
    // Where Tab (`next`) or Shift+Tab moves the focus, round and round the view's tab chain;
    // nullptr when nothing in the view takes it.
    Element* tabTarget(bool next) const;

private:
    Element* hitAt(QPointF viewPos) const;
    QPointF localPoint(const Element& e, QPointF viewPos) const;

    SceneView& m_view;
};

} // namespace scene
