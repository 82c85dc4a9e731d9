// The widget that shows a scene: draws it (only the changed regions), routes pointer and key input
// to elements, moves its window by presses on empty ground, hosts real editors over text boxes and
// memos, and shows popups in frameless top-level windows of their own.
#pragma once

#include "scene/scene.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>

namespace scene {

class EditBase;
class Popup;
class Renderer;
class SceneAccessibility;

class SceneView : public QWidget, public PopupHost {
    Q_OBJECT
public:
    // Shows the scene's root and becomes the scene's popup host.
    explicit SceneView(Scene& scene, QWidget* parent = nullptr);
    ~SceneView() override;

    Scene& scene() { return m_scene; }
    // The element drawn at this widget's origin.
    const Element* renderRoot() const;
    // Paint events handled so far (an idle scene adds none).
    int paintCount() const { return m_paintCount; }
    // Window showing `popup` while it is open.
    QWidget* popupWindow(const Popup& popup) const;
    // The real editor over a text box or memo of this view, or nullptr.
    QWidget* editorFor(const EditBase& edit) const;
    // The popup this view shows, or nullptr for the main view.
    const Popup* popup() const { return m_popup; }
    // The interfaces of the scene's elements for assistive technology (kept by the main view).
    SceneAccessibility* accessibility() const;
    // Moves the keyboard focus to `element` and shows the focus ring.
    void focusElement(Element& element, Qt::FocusReason reason);
    // Makes `window` a frameless top-level whose uncovered pixels are see-through.
    static void makeTranslucentFrameless(QWidget& window);
    // Where no compositing manager runs, the uncovered pixels of a translucent window show black;
    // shaped, the translucent windows of this view (its own and its popups') are cut to what the
    // scene draws in them, following every change. Off again: whole windows.
    void setShapesWindows(bool shaped);
    bool shapesWindows() const { return m_shapesWindows; }

    void showPopup(Popup& popup) override;
    void hidePopup(Popup& popup) override;

protected:
    // A view of one popup's subtree, in the popup's own window, or drawn inside `hostWindow`.
    SceneView(Scene& scene, Popup& popup, SceneView& owner, QWidget* hostWindow = nullptr);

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init();
    void onRepaint(const Element* root, const QRectF& rect);
    void scheduleEditorSync();
    void scheduleShapeUpdate();
    void updateShape();
    void syncEditors();
    void collectEdits(const Element& e, std::vector<EditBase*>& out, bool isRoot) const;
    QWidget* makeEditor(EditBase& edit);
    bool isOwnPopupWindow(const QWidget* w) const;
    void checkPopupActivation(bool confirmNoFocus = false);
    void closePopupsWithoutFocus();
    QRectF globalRectOf(const Element& element) const;
    QPointF localPoint(const Element& e, QPointF viewPos) const;

    Scene& m_scene;
    Popup* m_popup = nullptr; // set for popup windows
    QPointer<SceneView> m_owner; // the main view of a popup window
    std::unique_ptr<Renderer> m_renderer;
    std::unique_ptr<Renderer> m_shapeRenderer; // one pixel per unit, whatever the window's ratio
    std::unique_ptr<SceneAccessibility> m_access; // the main view's
    int m_listener = 0;
    int m_paintCount = 0;
    bool m_syncPending = false;
    bool m_shapesWindows = false;
    bool m_shapePending = false;
    QRegion m_shapeDirty; // repainted since the shape was last worked out
    QSize m_shapeSize;    // the size the shape was worked out for
    bool m_moving = false;
    bool m_detached = false;
    QPoint m_moveStartGlobal;
    QPoint m_moveStartWindow;
    std::map<const EditBase*, QPointer<QWidget>> m_editors;
    std::map<const Popup*, QPointer<SceneView>> m_popupWindows;
};

} // namespace scene
