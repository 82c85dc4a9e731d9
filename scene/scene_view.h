// The widget that shows a scene. It draws only the changed regions and hands the rest to small
// collaborators: input to the elements (input_router.h), the real editors over text boxes and
// memos (editor_overlay.h) and the shape of its window (window_shape.h). Made with the public
// constructor it is the main view, showing the scene's root: it moves its window by presses on
// empty ground, keeps the elements' interfaces for assistive technology, and opens the scene's
// popups in popup views of their own (popup_windows.h, popup_view.h), shells around the same scene.
#pragma once

#include "scene/input_router.h"
#include "scene/scene.h"
#include "scene/window_drag.h"
#include "scene/window_shape.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace scene {

class EditBase;
class EditorOverlay;
class Popup;
class PopupWindows;
class Renderer;
class SceneAccessibility;

class SceneView : public QWidget {
    Q_OBJECT
public:
    // The main view of `scene`: shows its root and becomes its popup host.
    explicit SceneView(Scene& scene, QWidget* parent = nullptr);
    ~SceneView() override;

    Scene& scene() { return m_scene; }
    // The element drawn at this widget's origin: the popup a popup view shows, else the scene's root.
    const Element* renderRoot() const;
    // Paint events handled so far (an idle scene adds none).
    int paintCount() const { return m_paintCount; }
    // Window showing `popup` while it is open.
    QWidget* popupWindow(const Popup& popup) const;
    // The real editor over a text box or memo of this view, or nullptr.
    QWidget* editorFor(const EditBase& edit) const;
    // The popup this view shows, or nullptr for the main view.
    virtual const Popup* popup() const { return nullptr; }
    // The interfaces of the scene's elements for assistive technology (kept by the main view).
    virtual SceneAccessibility* accessibility() const { return m_access.get(); }
    // Moves the keyboard focus to `element` and shows the focus ring.
    void focusElement(Element& element, Qt::FocusReason reason);
    // Makes `window` a frameless top-level whose uncovered pixels are see-through.
    static void makeTranslucentFrameless(QWidget& window);
    // Where no compositing manager runs, the uncovered pixels of a translucent window show black;
    // shaped, the translucent windows of this view (its own and its popups') are cut to what the
    // scene draws in them, following every change. Off again: whole windows.
    void setShapesWindows(bool shaped);
    bool shapesWindows() const { return m_shaper.enabled(); }

protected:
    // The shell of a popup view: no popups, no accessibility of its own, a window by `flags`.
    SceneView(Scene& scene, QWidget* parent, Qt::WindowFlags flags);
    // Cuts the view off its scene: it draws, edits and takes input no more. The scene may be gone
    // before the widget is.
    void detach();
    bool isDetached() const { return m_detached; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    // Tab and Shift+Tab walk the scene's tab chain, round and round; the focus never leaves it.
    bool focusNextPrevChild(bool next) override;

private:
    void onRepaint(const Element* root, const QRectF& rect);

    Scene& m_scene;
    std::unique_ptr<Renderer> m_renderer;
    InputRouter m_input{*this};
    WindowDrag m_drag;
    WindowShaper m_shaper{*this};
    std::unique_ptr<EditorOverlay> m_editors;
    std::unique_ptr<PopupWindows> m_popups;       // the main view's
    std::unique_ptr<SceneAccessibility> m_access; // the main view's
    int m_listener = 0;
    int m_paintCount = 0;
    bool m_detached = false;
};

} // namespace scene
