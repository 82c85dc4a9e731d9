// The moves between the player, channel list and settings panels, the settings tabs, and the share
// strip's opening and closing.
#pragma once

#include "mainwindow/main_form.h"

namespace mainwindow {

class PanelTransitions {
public:
    explicit PanelTransitions(MainForm& form) : f(form) {}

    void btnFmPlay_SetClick();
    void btnltFmPlayTop_ReturnClick();
    void btnFmListTop_ReturnClick();
    void btnSetTop_ReturnClick();
    void btnSetClient_EscClick();

    void lbSetLeft_SkinClick();
    void lbSetLeft_NormalClick();
    void lbSetLeft_NetWorkClick();

    void btn_share_slideMouseEnter();
    // The last steps of every share button's click.
    void closeShareStrip();

    bool sliding() const { return m_sliding; }

private:
    // A slide started while another runs is ignored: both would hide their own outgoing panel at
    // the end, which could leave no panel visible.
    void slide(scene::Rectangle* outgoing, scene::Rectangle* incoming);
    void showTab(scene::Rectangle* page);

    MainForm& f;
    bool m_sliding = false;
};

}  // namespace mainwindow
