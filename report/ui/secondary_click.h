// Secondary-button clicks on one element of a scene view. The scene itself knows only clicks, so
// this watches the view's mouse input and takes right-button presses and releases over the element.
#pragma once

#include <QObject>

#include <functional>

namespace scene {
class Element;
class SceneView;
}  // namespace scene

namespace report {

class SecondaryClick : public QObject {
    Q_OBJECT
public:
    // Lives as long as `view` (a child of it). The handler runs after the mouse event has been
    // handled, so it may open modal popups.
    SecondaryClick(scene::SceneView& view, scene::Element& element, std::function<void()> handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool overElement(QPointF viewPos) const;

    scene::SceneView& m_view;
    scene::Element& m_element;
    std::function<void()> m_handler;
    bool m_pressedOver = false;
};

}  // namespace report
