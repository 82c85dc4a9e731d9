// The moves between the player, channel list and settings panels, the settings tabs, and the share
// strip's opening and closing.
#pragma once

#include "mainwindow/main_form.h"

#include <deque>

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
    struct Slide {
        scene::Rectangle* outgoing;
        scene::Rectangle* incoming;
    };

    // A slide asked for while another runs waits for it to end and then runs, in the order asked
    // (run together, both would hide their own outgoing panel and could leave none visible). One
    // whose outgoing panel is no longer shown by then is dropped.
    void slide(scene::Rectangle* outgoing, scene::Rectangle* incoming);
    void run(const Slide& slide);
    void showTab(scene::Rectangle* page);

    MainForm& f;
    bool m_sliding = false;
    std::deque<Slide> m_waiting;
};

}  // namespace mainwindow
