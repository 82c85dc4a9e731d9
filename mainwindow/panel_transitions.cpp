/*
 * Drives panel slides, settings tabs and the share strip by moving, fading and showing MainForm
 * elements. slide() queues requests and runs them one at a time through run(), which waits on the
 * outgoing panel's animation. Requests made during that wait go into the queue and are run by the
 * outermost call.
 */
#include "mainwindow/panel_transitions.h"

#include "scene/animation.h"

namespace mainwindow {

namespace {

constexpr float kPanelWidth = 734;

}  // namespace

void PanelTransitions::slide(scene::Rectangle* outgoing, scene::Rectangle* incoming)
{
    m_waiting.push_back({outgoing, incoming});
    // The slide running now (further down this stack) takes it when it ends.
    if (m_sliding)
        return;
    m_sliding = true;
    struct Done {
        PanelTransitions& t;
        // Runs on every exit from the loop, including an exception from run, so a stale m_sliding
        // never blocks later slides; it also drops whatever is still queued.
        ~Done()
        {
            t.m_sliding = false;
            t.m_waiting.clear();
        }
    } done{*this};
    while (!m_waiting.empty()) {
        const Slide next = m_waiting.front();
        m_waiting.pop_front();
        // Skipped when an earlier slide has already hidden the outgoing panel, or when a panel
        // would slide over itself.
        if (next.outgoing->visible() && next.incoming != next.outgoing)
            run(next);
    }
}

void PanelTransitions::run(const Slide& s)
{
    // The incoming panel starts one panel width to the right, and both panels move left together
    // over 0.5 s; the outgoing panel stays disabled until it is out of view.
    s.incoming->setX(kPanelWidth);
    s.incoming->setVisible(true);
    s.outgoing->setEnabled(false);
    scene::AnimateFloat(*s.incoming, u"Position.X", 0, 0.5);
    // Only this animation is waited on; the incoming one has the same length.
    scene::AnimateFloatWait(*s.outgoing, u"Position.X", -kPanelWidth, 0.5);
    s.outgoing->setEnabled(true);
    s.outgoing->setVisible(false);
}

void PanelTransitions::btnFmPlay_SetClick() { slide(f.pnFmPlay, f.pnSet); }
void PanelTransitions::btnltFmPlayTop_ReturnClick() { slide(f.pnFmPlay, f.pnFmList); }
void PanelTransitions::btnFmListTop_ReturnClick() { slide(f.pnFmList, f.pnFmPlay); }
void PanelTransitions::btnSetTop_ReturnClick() { slide(f.pnSet, f.pnFmPlay); }
void PanelTransitions::btnSetClient_EscClick() { btnSetTop_ReturnClick(); }

void PanelTransitions::showTab(scene::Rectangle* page)
{
    for (scene::Rectangle* tab : {f.RectShow, f.RectNormal, f.RectNet})
        tab->setVisible(tab == page);
}

void PanelTransitions::lbSetLeft_SkinClick() { showTab(f.RectShow); }
void PanelTransitions::lbSetLeft_NormalClick() { showTab(f.RectNormal); }
void PanelTransitions::lbSetLeft_NetWorkClick() { showTab(f.RectNet); }

void PanelTransitions::btn_share_slideMouseEnter()
{
    // Entering again while the popup is open does not restart the animation.
    if (f.vgpShare->isOpen())
        return;
    f.vgpShare->open();
    // The strip starts 20 to the left and fully transparent, then slides to 0 and fades in over
    // 0.5 s; neither animation is waited on.
    f.rgl_share->setOpacity(0);
    f.rgl_share->setX(-20);
    f.rgl_share->setVisible(true);
    scene::AnimateFloat(*f.rgl_share, u"Position.X", 0, 0.5);
    scene::AnimateFloat(*f.rgl_share, u"Opacity", 1, 0.5);
}

void PanelTransitions::closeShareStrip()
{
    f.rgl_share->setX(470);
    // Waits 0.2 s for the move from 470 to 420 before hiding the strip.
    scene::AnimateFloatWait(*f.rgl_share, u"Position.X", 420, 0.2);
    f.rgl_share->setVisible(false);
}

}  // namespace mainwindow
