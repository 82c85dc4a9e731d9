// Scene elements for assistive technology: the interfaces through which a screen reader (AT-SPI on
// Linux) reads the elements of a scene view, presses its buttons and hears of its changes.
#pragma once

#include "scene/scene.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <unordered_map>
#include <vector>

namespace scene {

class SceneView;

// Makes scene views answer assistive technology with their elements (installing twice is harmless).
void installAccessibility();

// How an element takes part in the tree a screen reader sees.
enum class Presence {
    Node, // an entry of its own
    Transparent, // not listed; what it holds is listed in its place
    Hidden, // neither it nor anything it holds is listed
};
Presence presenceOf(const Element& e);
// The role of an element that is a node.
QAccessible::Role roleOf(const Element& e);
// What a screen reader calls the element: its access name, else its caption or text, else its hint.
QString accessibleNameOf(const Element& e);

// The interfaces of one scene's elements, kept by the scene's main view: made on first use and
// released as their elements leave the scene. Announces the scene's changes while a screen reader
// listens.
class SceneAccessibility {
public:
    explicit SceneAccessibility(SceneView& mainView);
    ~SceneAccessibility();
    SceneAccessibility(const SceneAccessibility&) = delete;
    SceneAccessibility& operator=(const SceneAccessibility&) = delete;

    SceneView& mainView() const { return m_view; }
    // The view whose window draws `e` now, or nullptr (the elements of a closed popup).
    SceneView* viewOf(const Element& e) const;
    // The interface of `e`; a text box or memo shown by a real editor answers with the editor's.
    QAccessibleInterface* interfaceOf(Element& e);
    // Whether `e` has an interface that is still alive (it has not left the scene).
    bool isLive(const Element* e) const { return m_ids.count(e) != 0; }
    // The nodes listed under `container` (a node that holds others, or a render root), in reading order.
    std::vector<Element*> childrenOf(const Element& container) const;
    // The children of a node: none unless its role holds others (a list, a dialog).
    std::vector<Element*> nodeChildren(const Element& node) const;
    QAccessibleInterface* parentOf(const Element& e);
    // The interface among `container`'s children that `child` is, as an index (-1 when none).
    int indexAmongChildren(const Element& container, const QAccessibleInterface* child);
    // The focused element's interface when `view` holds the keyboard focus.
    QAccessibleInterface* focusedIn(const SceneView& view);
    // Announces the focused element of `view`, which has just taken the keyboard focus.
    void announceFocus(const SceneView& view);
    // A popup's window opened or is about to close.
    void announcePopup(QWidget& window, bool opened);

private:
    void onChange(Element& e, SceneChange change);
    void send(Element& e, QAccessible::Event type);
    void sendStates(QAccessibleInterface& iface);

    SceneView& m_view;
    int m_listener = 0;
    std::unordered_map<const Element*, QAccessible::Id> m_ids;
};

// The interface of a scene view: its render root's nodes are its children; a popup's own window
// is a dialog named after the popup.
class SceneViewAccessible : public QAccessibleWidget {
public:
    explicit SceneViewAccessible(SceneView* view);
    QAccessible::State state() const override;
    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

private:
    SceneView& view() const;
    std::vector<Element*> nodes() const;
};

// The interface of a window that shows assistive technology only its scene views: its other
// children, such as a web page kept out of sight, stay out of the tree.
class SceneWindowAccessible : public QAccessibleWidget {
public:
    explicit SceneWindowAccessible(QWidget* window);
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;

private:
    std::vector<QWidget*> views() const;
};

} // namespace scene
