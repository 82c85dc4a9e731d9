// The open popups of a main view's scene, each in a popup view of its own (popup_view.h): placed
// beside its target when it opens, cut off the scene when it closes, and closed when the keyboard
// focus leaves for a window that is not one of the program's popups. The scene's popup host.
#pragma once

#include "scene/scene.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include <map>

namespace scene {

class PopupView;
class SceneView;

class PopupWindows : public QObject, public PopupHost {
public:
    explicit PopupWindows(SceneView& main);
    ~PopupWindows() override;

    void showPopup(Popup& popup) override;
    void hidePopup(Popup& popup) override;
    // The view showing `popup` while it is open, else nullptr.
    PopupView* viewOf(const Popup& popup) const;
    // Shapes the popups' own windows as the main window is shaped.
    void setShapesWindows(bool shaped);
    // A press in the main window closes the popups that never took the focus, as focus moving to
    // the main window closes them where they can take it.
    void closeUnfocused();
    // Closes the popups that do not stay open once the focus has gone to a window that is neither
    // theirs nor another popup's. Without `confirmNoFocus`, no focused window at all is looked at
    // again shortly: activation passes through "no window" between two of the program's windows.
    void checkActivation(bool confirmNoFocus = false);

private:
    QRectF globalRectOf(const Element& element) const;

    SceneView& m_main;
    std::map<const Popup*, QPointer<PopupView>> m_views;
};

} // namespace scene
