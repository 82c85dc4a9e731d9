// The keyboard focus across the window's panels: opening the channel list or the settings puts it
// on the panel's first control, and leaving the panel gives it back to the control that opened it,
// so a screen reader follows each page switch.
#pragma once

#include <QObject>
#include <QPointer>

namespace mainwindow { struct MainForm; }
namespace scene {
class Element;
class SceneView;
enum class SceneChange;
}

namespace app {

class PanelFocus {
public:
    PanelFocus(scene::SceneView& view, mainwindow::MainForm& form);
    ~PanelFocus();
    PanelFocus(const PanelFocus&) = delete;
    PanelFocus& operator=(const PanelFocus&) = delete;

    // Moves the focus to `element` without showing the focus ring to someone using the pointer.
    void focus(scene::Element& element);

private:
    void onChange(scene::Element& element, scene::SceneChange change);
    void opened(scene::Element& panel, scene::Element& openingButton);

    QPointer<scene::SceneView> m_view;
    mainwindow::MainForm& f;
    int m_listener = 0;
    QObject m_deferred; // what was deferred goes with this object
    scene::Element* m_opener = nullptr; // a control of the player panel, which lives as long as the form
};

}  // namespace app
