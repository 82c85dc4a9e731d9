// The interface of one scene element for assistive technology: its role, name, state and place,
// the press or toggle action that does what a click does, and the value of a track bar.
#pragma once

#include <QAccessible>
#include <QAccessibleInterface>

namespace scene {

class Element;
class TrackBar;
class SceneAccessibility;

class ElementAccessible : public QAccessibleInterface, public QAccessibleActionInterface,
                          public QAccessibleValueInterface {
public:
    // Lives no longer than `element`: the registry releases it as the element leaves the scene.
    ElementAccessible(SceneAccessibility& registry, Element& element);

    Element& element() const { return m_element; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    // Runs `step` on the element from the event loop, if it is still there: an assistive
    // technology's call returns at once, and the click's handlers (which may wait on the page or run
    // a modal popup) pass the handler gate just as a click of the pointer does.
    void later(void (*step)(ElementAccessible&, float), float argument = 0);

    SceneAccessibility& m_registry;
    Element& m_element;
};

// The value a reader gets of `bar`: on the bar's own scale, or 0..100 % as its access info says.
double readerValueOf(const TrackBar& bar);

// The on-screen rectangle of `e` as its view draws it (empty when no view shows it).
QRect screenRectOf(const SceneAccessibility& registry, const Element& e);

} // namespace scene
