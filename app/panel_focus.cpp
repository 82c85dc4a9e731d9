#include "app/panel_focus.h"

#include <QTimer>

#include "mainwindow/main_form.h"
#include "scene/reading_order.h"
#include "scene/scene_view.h"

namespace app {

namespace {

bool isInside(const scene::Element& e, const scene::Element& container)
{
    for (const scene::Element* p = &e; p; p = p->parent())
        if (p == &container)
            return true;
    return false;
}

}  // namespace

PanelFocus::PanelFocus(scene::SceneView& view, mainwindow::MainForm& form) : m_view(&view), f(form)
{
    m_listener = view.scene().addChangeListener(
        [this](scene::Element& element, scene::SceneChange change) { onChange(element, change); });
}

PanelFocus::~PanelFocus()
{
    if (m_view)
        m_view->scene().removeChangeListener(m_listener);
}

void PanelFocus::focus(scene::Element& element)
{
    if (!m_view)
        return;
    scene::Scene& scene = m_view->scene();
    const bool ring = scene.focusVisible();
    m_view->focusElement(element, Qt::OtherFocusReason);
    scene.setFocusVisible(ring);
}

void PanelFocus::onChange(scene::Element& element, scene::SceneChange change)
{
    if (change != scene::SceneChange::Shown)
        return;
    if (&element == f.pnSet)
        opened(*f.pnSet, *f.btnFmPlay_Set);
    else if (&element == f.pnFmList)
        opened(*f.pnFmList, *f.btnltFmPlayTop_Return);
    else if (&element == f.pnFmPlay && m_opener) {
        // Back on the player: the focus returns where the panel was opened from. Deferred, as in
        // opened(): the slide is still setting its panels up.
        scene::Element* opener = m_opener;
        m_opener = nullptr;
        QTimer::singleShot(0, &m_deferred, [this, opener] {
            if (scene::isShown(*opener) && opener->enabled())
                focus(*opener);
        });
    }
}

void PanelFocus::opened(scene::Element& panel, scene::Element& openingButton)
{
    scene::Element* focused = m_view ? m_view->scene().focused() : nullptr;
    // The control that opened it, when the keyboard did; the panel's own button for a click.
    m_opener = focused && isInside(*focused, *f.pnFmPlay) ? focused : &openingButton;
    QTimer::singleShot(0, &m_deferred, [this, &panel] {
        if (!scene::isShown(panel))
            return;
        const std::vector<scene::Element*> chain = scene::tabChain(panel);
        if (!chain.empty())
            focus(*chain.front());
    });
}

}  // namespace app
