// The shell of one open popup: a scene view of the popup's subtree in a frameless top-level window
// of its own, or drawn inside the main window where the compositor would misplace such a window.
// It decides once, as it is made, what kind of window the popup gets.
#pragma once

#include "scene/scene_view.h"

namespace scene {

class PopupWindows;

class PopupView : public SceneView {
    Q_OBJECT
public:
    // Shows `popup` for `owner`, the main view of its scene; with `hostWindow`, inside that window.
    PopupView(Popup& popup, SceneView& owner, PopupWindows& windows, QWidget* hostWindow = nullptr);

    const Popup* popup() const override { return &m_popup; }
    SceneAccessibility* accessibility() const override;
    // Hides the window and cuts it off the scene at once; the window itself goes later, as it may
    // be handling the very event that closed the popup.
    void release();

    // Whether the window system places top-level windows where the program asks (not on Wayland).
    static bool placesTopLevels();
    // Whether `popup` opens as a popup surface placed against its parent window instead of a
    // top-level window: one that takes no typing, where top-level windows cannot be placed.
    static bool opensAsPopupSurface(const Popup& popup);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    Popup& m_popup;
    QPointer<SceneView> m_owner;
    QPointer<PopupWindows> m_windows;
};

} // namespace scene
