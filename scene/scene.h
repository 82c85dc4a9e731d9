// A scene: the element tree of one window with its style book, animation clock, interaction
// state (hover, press, focus) and the repaint requests its views listen to.
#pragma once

#include "scene/animation.h"
#include "scene/element.h"
#include "scene/style_book.h"

#include <QRectF>

#include <functional>
#include <memory>

namespace scene {

class Popup;

// Shows popups in windows of their own; the view of the main window provides one.
class PopupHost {
public:
    virtual ~PopupHost() = default;
    virtual void showPopup(Popup& popup) = 0;
    virtual void hidePopup(Popup& popup) = 0;
};

// Changes of an element that assistive technology announces; Removed comes as it leaves the scene.
enum class SceneChange { Name, State, Value, Shown, Hidden, Focus, Removed };

class Scene {
public:
    // Without a time source the scene reads the steady wall clock. The style book starts empty:
    // every element has the default look of its kind until a book is set.
    explicit Scene(std::unique_ptr<TimeSource> time = {});
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Installs the tree; float animations marked to run at start begin now.
    void setRoot(std::unique_ptr<Element> root);
    Element* root() const { return m_root.get(); }
    std::unique_ptr<Element> takeRoot();

    Element* findByName(QStringView name) const;
    template <class T> T* find(QStringView name) const { return dynamic_cast<T*>(findByName(name)); }

    StyleBook& styleBook() { return m_styles; }
    const StyleBook& styleBook() const { return m_styles; }
    void setStyleBook(StyleBook book);
    // The element's named style, or nullptr for the default look of its kind.
    const StyleRecord* styleFor(const Element& element) const;

    Animator& animator() { return *m_animator; }
    const TimeSource& timeSource() const { return *m_time; }

    // --- repaint requests: rect is in the coordinates of `renderRoot` (root or an open popup) ---
    using RepaintListener = std::function<void(const Element* renderRoot, const QRectF& rect)>;
    int addRepaintListener(RepaintListener listener);
    void removeRepaintListener(int id);
    void invalidate(const Element& element);
    // Only `part` of the element (its local coordinates, drawn effects included) needs repainting.
    void invalidate(const Element& element, const QRectF& part);
    // Bumped whenever an element leaves the scene or the style book is replaced: a cache keyed on
    // element addresses and their paint revisions is stale once it moves on.
    std::uint64_t revision() const { return m_revision; }
    // The element whose window draws `element`: the innermost popup holding it, else the root.
    const Element* renderRootOf(const Element& element) const;

    // --- interaction state, set by views ---
    Element* hovered() const { return m_hovered; }
    Element* pressed() const { return m_pressed; }
    Element* focused() const { return m_focused; }
    void setHovered(Element* element);
    void setPressed(Element* element);
    // Raises KillFocus on the old and EnterFocus on the new element.
    void setFocus(Element* element);
    // Whether the focus last moved by keyboard: only then the style book's focus ring shows.
    bool focusVisible() const { return m_focusVisible; }
    void setFocusVisible(bool visible);
    // Re-evaluates the style triggers of `element` (after a state change such as checked).
    void updateTriggers(Element& element);

    // --- changes for assistive technology ---
    using ChangeListener = std::function<void(Element& element, SceneChange change)>;
    int addChangeListener(ChangeListener listener);
    void removeChangeListener(int id);
    void notify(Element& element, SceneChange change);

    // --- popups ---
    void setPopupHost(PopupHost* host) { m_popupHost = host; }
    PopupHost* popupHost() const { return m_popupHost; }

    // Hit test in the coordinates of `renderRoot`: the topmost visible, enabled, hit-testable
    // element under the point, or nullptr.
    Element* hitTest(const Element& renderRoot, QPointF point) const;

private:
    friend class Element;
    void elementLeaving(Element& element);

    std::unique_ptr<TimeSource> m_time;
    std::unique_ptr<Animator> m_animator;
    StyleBook m_styles;
    std::unique_ptr<Element> m_root;
    std::vector<std::pair<int, RepaintListener>> m_listeners;
    std::vector<std::pair<int, ChangeListener>> m_changeListeners;
    int m_nextListener = 1;
    Element* m_hovered = nullptr;
    Element* m_pressed = nullptr;
    Element* m_focused = nullptr;
    bool m_focusVisible = false;
    PopupHost* m_popupHost = nullptr;
    std::uint64_t m_revision = 0;
};

} // namespace scene
