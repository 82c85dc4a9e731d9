#include "report/ui/share_buttons.h"

namespace report {

ShareButtons::ShareButtons(mainwindow::MainForm& form, mainwindow::PanelTransitions& transitions,
                           std::function<void(std::string_view)> open)
    : f(form), m_transitions(transitions), m_open(std::move(open))
{
}

void ShareButtons::share(ShareNetwork network)
{
    // The strip closes whatever the desktop made of the address: a missing browser is not our error.
    if (m_open) {
        try {
            m_open(webAddressToOpen(shareAddress(network)));
        } catch (...) {
        }
    }
    if (f.rgl_share)
        m_transitions.closeShareStrip();
}

}  // namespace report
