/*
 * Serves as the scene's popup host: each open popup maps to a PopupView made on first show, placed
 * from its target's global rectangle and released on hide. Every change of the application's focus
 * window runs checkActivation, which closes the popups that do not stay open once focus settles
 * outside all popup windows; closeUnfocused closes, on a press, those that never take focus. Views
 * are held by QPointer, so one deleted elsewhere reads as null in the map.
 */
#include "scene/popup_windows.h"

#include "scene/accessibility.h"
#include "scene/popup.h"
#include "scene/popup_view.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

namespace scene {

PopupWindows::PopupWindows(SceneView& main) : m_main(main)
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { checkActivation(); });
}

PopupWindows::~PopupWindows()
{
    // Cleared only while this object is still the host, so a newer host stays.
    if (m_main.scene().popupHost() == this)
        m_main.scene().setPopupHost(nullptr);
    for (auto& [popup, view] : m_views)
        if (view)
            delete view.data();
}

PopupView* PopupWindows::viewOf(const Popup& popup) const
{
    auto it = m_views.find(&popup);
    return it == m_views.end() ? nullptr : it->second.data();
}

QRectF PopupWindows::globalRectOf(const Element& element) const
{
    // The element's origin is mapped to root coordinates, then through the main view to the
    // screen; the size is taken as is.
    const QPointF topLeft = element.mapTo(m_main.scene().root(), QPointF());
    return QRectF(m_main.mapToGlobal(topLeft), QSizeF(element.width(), element.height()));
}

void PopupWindows::showPopup(Popup& popup)
{
    const Element* target = popup.placementTarget();
    const QRectF t = target ? globalRectOf(*target) : QRectF(m_main.mapToGlobal(QPointF()), QSizeF());
    QPointF at;
    switch (popup.placement()) {
    case Placement::Right: at = t.topRight(); break;
    case Placement::Top: at = QPointF(t.left(), t.top() - popup.height()); break;
    case Placement::Bottom: at = t.bottomLeft(); break;
    // For a target at (100,200) sized 80×30 and a popup 120 wide, Center puts the popup at
    // (80,230), below the target and centred on it.
    case Placement::Center: at = QPointF(t.center().x() - popup.width() / 2, t.bottom()); break;
    }
    at.rx() += popup.horizontalOffset();
    const QRect place(at.toPoint(), QSize(int(popup.width()), int(popup.height())));

    // operator[] adds an empty slot on first show; showing an open popup again reuses its view and
    // only moves it.
    auto& slot = m_views[&popup];
    if (!slot) {
        // Where the compositor would put a window that takes typing anywhere it likes, such a
        // popup that lies within the main window is drawn in the main window itself.
        QWidget* main = m_main.window();
        const QRect inMain(main->mapFromGlobal(place.topLeft()), place.size());
        const bool hosted = !PopupView::placesTopLevels() && !PopupView::opensAsPopupSurface(popup)
                            && main->rect().contains(inMain);
        slot = new PopupView(popup, m_main, *this, hosted ? main : nullptr);
    }
    PopupView* w = slot.data();
    // A hosted view is a child widget, so its place is turned into the host window's coordinates.
    w->setGeometry(w->isWindow() ? place : QRect(w->parentWidget()->mapFromGlobal(place.topLeft()), place.size()));
    if (w->isWindow())
        w->setShapesWindows(m_main.shapesWindows());
    w->show();
    if (!w->isWindow()) {
        w->raise();
    } else if (!popup.staysOpen() && popup.takesFocus() && !PopupView::opensAsPopupSurface(popup)) {
        w->raise();
        w->activateWindow();
    }
    w->update();
    // One that leaves the focus where it is holds nothing for a screen reader to go to: a reader
    // told of it would name a dialog that the keyboard never reaches.
    if (SceneAccessibility* access = m_main.accessibility(); access && popup.takesFocus())
        access->announcePopup(*w, true);
}

void PopupWindows::hidePopup(Popup& popup)
{
    auto it = m_views.find(&popup);
    if (it == m_views.end())
        return;
    if (PopupView* w = it->second.data()) {
        if (SceneAccessibility* access = m_main.accessibility(); access && popup.takesFocus())
            access->announcePopup(*w, false);
        w->release();
    }
    m_views.erase(it);
    Scene& scene = m_main.scene();
    // Hover on an element inside the closed popup would otherwise point at something no longer
    // shown.
    if (scene.hovered() && scene.renderRootOf(*scene.hovered()) == &popup)
        scene.setHovered(nullptr);
}

void PopupWindows::setShapesWindows(bool shaped)
{
    for (auto& [popup, view] : m_views)
        if (view && view->isWindow())
            view->setShapesWindows(shaped);
}

void PopupWindows::closeUnfocused()
{
    // Closing may open or close others: work on a copy.
    std::vector<Popup*> open;
    for (auto& [popup, view] : m_views)
        if (view && (PopupView::opensAsPopupSurface(*popup) || (!popup->takesFocus() && !popup->staysOpen())))
            open.push_back(const_cast<Popup*>(popup));
    // An earlier close in this loop may already have closed this one.
    for (Popup* popup : open)
        if (popup->isOpen())
            popup->close();
}

void PopupWindows::checkActivation(bool confirmNoFocus)
{
    QWindow* active = QGuiApplication::focusWindow();
    if (!active && !confirmNoFocus) {
        // The first look with no focus window waits 100 ms and looks once more; if there is still
        // none, every popup that does not stay open closes.
        QTimer::singleShot(100, this, [this] { checkActivation(true); });
        return;
    }
    // Closing may run handlers that open or close other popups; work on a copy.
    std::vector<std::pair<Popup*, QPointer<PopupView>>> open;
    for (auto& [popup, view] : m_views)
        open.emplace_back(const_cast<Popup*>(popup), view);
    for (auto& [popup, view] : open) {
        if (!view || popup->staysOpen())
            continue;
        if (active && active == view->windowHandle())
            continue;
        bool toOtherPopup = false;
        // Focus moving into any other popup keeps every popup open, e.g. from one popup into a
        // second opened from it.
        for (auto& [other, otherView] : open)
            toOtherPopup = toOtherPopup || (otherView && active && otherView->windowHandle() == active);
        if (!toOtherPopup)
            popup->close();
    }
}

} // namespace scene
