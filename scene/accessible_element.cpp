/*
 * Exposes scene elements to Qt's accessibility layer. Each ElementAccessible answers tree, text,
 * state and geometry queries by asking the SceneAccessibility registry for the element's view,
 * children, parent and interfaces. Actions and value changes are not applied during the call;
 * later() queues them and finds the element again by its accessible id on the next event-loop
 * pass. The helpers below translate track bar values both ways between the bar's own range and the
 * reader's scale. screenRectOf places an element on the screen, cut down by its clipping
 * ancestors.
 */
#include "scene/accessible_element.h"

#include "scene/accessibility.h"
#include "scene/kinds.h"
#include "scene/reading_order.h"
#include "scene/scene_view.h"

#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace scene {

namespace {

// Walks from the element up through every ancestor; one disabled ancestor makes the whole branch
// count as disabled.
bool isEnabledUpwards(const Element& e)
{
    for (const Element* p = &e; p; p = p->parent())
        if (!p->enabled())
            return false;
    return true;
}

// A sixteenth of the bar's range, never below 1: a bar of 0..160 steps by 10, one of 0..8 by 1.
float trackStep(const TrackBar& bar) { return std::max(1.0f, (bar.maximum() - bar.minimum()) / 16); }

// A reader's scale of a track bar: the bar's own, or 0..100 %, either way up.
double readerMinimum(const TrackBar& bar, const AccessInfo& info) { return info.percent ? 0 : bar.minimum(); }
double readerMaximum(const TrackBar& bar, const AccessInfo& info) { return info.percent ? 100 : bar.maximum(); }

// Takes the bar's position as a share of its range and lays that share onto the reader's scale.
// Example: a bar of 20..220 at 70 gives share 0.25, read as 25 % with percent, or 75 % when also
// reversed. An empty range reads as share 0, and only percent values are rounded.
double readerValue(const TrackBar& bar, const AccessInfo& info)
{
    const double span = double(bar.maximum()) - bar.minimum();
    double share = span > 0 ? (double(bar.value()) - bar.minimum()) / span : 0;
    if (info.reversed)
        share = 1 - share;
    const double low = readerMinimum(bar, info);
    const double value = low + share * (readerMaximum(bar, info) - low);
    return info.percent ? std::round(value) : value;
}

// Inverse of readerValue: a percent reader asking for 25 on a bar of 20..220 gives share 0.25 and
// bar value 70; reversed, share 0.75 and 170.
float barValue(const TrackBar& bar, const AccessInfo& info, double reader)
{
    const double low = readerMinimum(bar, info);
    const double span = readerMaximum(bar, info) - low;
    double share = span > 0 ? (reader - low) / span : 0;
    if (info.reversed)
        share = 1 - share;
    return float(bar.minimum() + share * (double(bar.maximum()) - bar.minimum()));
}

// trackStep in reader units: a bar of 0..160 steps by 10, which on the percent scale is 10 * 100 /
// 160 = 6.25; an empty bar range reports 1.
double readerStep(const TrackBar& bar, const AccessInfo& info)
{
    const double barSpan = double(bar.maximum()) - bar.minimum();
    return barSpan > 0 ? trackStep(bar) * (readerMaximum(bar, info) - readerMinimum(bar, info)) / barSpan : 1;
}

} // namespace

ElementAccessible::ElementAccessible(SceneAccessibility& registry, Element& element)
    : m_registry(registry), m_element(element)
{
}

// False once the registry no longer holds the element, i.e. after it has left the scene.
bool ElementAccessible::isValid() const { return m_registry.isLive(&m_element); }

QWindow* ElementAccessible::window() const
{
    const SceneView* view = m_registry.viewOf(m_element);
    return view ? view->window()->windowHandle() : nullptr;
}

// Returns the view's focused interface only when it lies below this one: the walk up from it must
// pass a direct child of this interface. Otherwise, or when no view shows the element, the result
// is null.
QAccessibleInterface* ElementAccessible::focusChild() const
{
    const SceneView* view = m_registry.viewOf(m_element);
    QAccessibleInterface* focused = view ? m_registry.focusedIn(*view) : nullptr;
    for (QAccessibleInterface* p = focused; p; p = p->parent())
        if (p->parent() == this)
            return focused;
    return nullptr;
}

// x and y are global coordinates, compared with each child's screenRectOf; the first direct child
// in registry order that contains the point wins, and grandchildren are not searched.
QAccessibleInterface* ElementAccessible::childAt(int x, int y) const
{
    for (Element* c : m_registry.nodeChildren(m_element))
        if (screenRectOf(m_registry, *c).contains(x, y))
            return m_registry.interfaceOf(*c);
    return nullptr;
}

QAccessibleInterface* ElementAccessible::parent() const { return m_registry.parentOf(m_element); }

QAccessibleInterface* ElementAccessible::child(int index) const
{
    const std::vector<Element*> children = m_registry.nodeChildren(m_element);
    if (index < 0 || std::size_t(index) >= children.size())
        return nullptr;
    return m_registry.interfaceOf(*children[std::size_t(index)]);
}

int ElementAccessible::childCount() const { return int(m_registry.nodeChildren(m_element).size()); }

int ElementAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // -1 for a childless element; otherwise the registry finds the interface among the element's
    // children.
    return childCount() > 0 ? m_registry.indexAmongChildren(m_element, child) : -1;
}

QString ElementAccessible::text(QAccessible::Text t) const
{
    const AccessInfo& info = m_element.accessInfo();
    switch (t) {
    case QAccessible::Name: return accessibleNameOf(m_element);
    case QAccessible::Description: return info.description;
    case QAccessible::Accelerator: return info.shortcut;
    case QAccessible::Help: return m_element.hint();
    case QAccessible::Value:
        if (const auto* bar = dynamic_cast<const TrackBar*>(&m_element))
            return QString::number(readerValue(*bar, info)) + (info.percent ? QStringLiteral("%") : QString());
        if (const auto* edit = dynamic_cast<const EditBase*>(&m_element))
            return edit->password() ? QString() : edit->text();
        return {};
    default: return {};
    }
}

void ElementAccessible::setText(QAccessible::Text t, const QString& text)
{
    // Only the Value text of a writable edit can be set; other texts and read-only edits ignore
    // the call.
    auto* edit = dynamic_cast<EditBase*>(&m_element);
    if (t == QAccessible::Value && edit && !edit->readOnly())
        edit->setText(text);
}

QRect ElementAccessible::rect() const { return screenRectOf(m_registry, m_element); }

QAccessible::Role ElementAccessible::role() const { return roleOf(m_element); }

QAccessible::State ElementAccessible::state() const
{
    QAccessible::State s;
    const SceneView* view = m_registry.viewOf(m_element);
    if (!view || !isShown(m_element))
        s.invisible = true;
    if (!isEnabledUpwards(m_element))
        s.disabled = true;
    if (m_element.isTabStop()) {
        s.focusable = true;
        const Scene* sc = m_element.scene();
        // Focused needs both the scene's focus on this element and keyboard focus on its view.
        s.focused = sc && sc->focused() == &m_element && view && view->hasFocus();
    }
    s.hotTracked = m_element.isHovered();
    s.pressed = m_element.isPressed();
    const AccessInfo& info = m_element.accessInfo();
    // Checkbox kinds use the element's own checked flag. Any other element counts as checkable
    // only when its access info carries a checked callback. Page tabs turn that callback into
    // selection instead.
    if (m_element.kind() == Kind::CheckBox) {
        s.checkable = true;
        s.checked = m_element.isChecked();
    } else if (info.checked && info.role == AccessRole::PageTab) {
        // The shown tab is the selected one, as readers expect of tabs.
        s.selectable = true;
        s.selected = info.checked();
    } else if (info.checked) {
        s.checkable = true;
        s.checked = info.checked();
        if (info.role == AccessRole::ToggleButton)
            s.pressed = s.pressed || s.checked;
    }
    // A list item is selected when its parent list's current callback returns this very item.
    if (const Element* list = m_element.parent(); m_element.kind() == Kind::ListItem && list
        && list->accessInfo().current) {
        s.selectable = true;
        s.selected = list->accessInfo().current() == &m_element;
    }
    if (const auto* edit = dynamic_cast<const EditBase*>(&m_element)) {
        s.editable = !edit->readOnly();
        s.readOnly = edit->readOnly();
        s.passwordEdit = edit->password();
        s.multiLine = edit->kind() == Kind::Memo;
    }
    return s;
}

void* ElementAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The action interface is offered only when actionNames is non-empty, the value interface only
    // for track bars; every other type gives null.
    if (type == QAccessible::ActionInterface && !actionNames().isEmpty())
        return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::ValueInterface && m_element.kind() == Kind::TrackBar)
        return static_cast<QAccessibleValueInterface*>(this);
    return nullptr;
}

QStringList ElementAccessible::actionNames() const
{
    QStringList names;
    // The role picks the actions: a tab-stop slider lists increase, decrease and setFocus, while
    // an element with none of these roles that is no tab stop has none.
    switch (role()) {
    case QAccessible::Button:
    case QAccessible::RadioButton:
    case QAccessible::PageTab: names = {pressAction()}; break;
    case QAccessible::CheckBox: names = {toggleAction()}; break;
    case QAccessible::Slider: names = {increaseAction(), decreaseAction()}; break;
    default: break;
    }
    // A reader moves the focus to what Tab stops at (AT-SPI's grabFocus).
    if (m_element.isTabStop())
        names << setFocusAction();
    return names;
}

void ElementAccessible::later(void (*step)(ElementAccessible&, float), float argument)
{
    // The element is found again by its interface's id, never by its address: an element that
    // left the scene in the meantime takes its id along, while a new one may take its address.
    const QAccessible::Id id = QAccessible::uniqueId(this);
    QPointer<SceneView> view = &m_registry.mainView();
    // The main view is the timer's context, so Qt drops the call if that view is destroyed first;
    // the lambda checks the guarded pointer again.
    QTimer::singleShot(0, view.data(), [view, id, step, argument] {
        auto* iface = dynamic_cast<ElementAccessible*>(QAccessible::accessibleInterface(id));
        if (!view || !iface || !iface->isValid())
            return;
        // Visibility and enabled state are checked when the step runs, so an element hidden or
        // disabled in between is left alone.
        if (isShown(iface->element()) && isEnabledUpwards(iface->element()))
            step(*iface, argument);
    });
}

void ElementAccessible::doAction(const QString& actionName)
{
    if (!actionNames().contains(actionName))
        return;
    if (actionName == pressAction() || actionName == toggleAction()) {
        // Press and toggle both run the element's click.
        later([](ElementAccessible& a, float) { a.element().click(); });
    } else if (actionName == setFocusAction()) {
        later([](ElementAccessible& a, float) {
            if (SceneView* view = a.m_registry.viewOf(a.element()))
                view->focusElement(a.element(), Qt::OtherFocusReason);
        });
    } else if (const auto* bar = dynamic_cast<const TrackBar*>(&m_element)) {
        // Up on the reader's scale, whichever way the bar runs.
        const bool up = (actionName == increaseAction()) != m_element.accessInfo().reversed;
        // The step is fixed now but added to whatever value the bar holds when the queued call
        // runs. Example: a reversed bar of 0..160 given increase moves by -10, raising the
        // reader's value.
        const float step = up ? trackStep(*bar) : -trackStep(*bar);
        later([](ElementAccessible& a, float by) {
            auto& track = static_cast<TrackBar&>(a.element());
            track.setValue(track.value() + by);
        }, step);
    }
}

QStringList ElementAccessible::keyBindingsForAction(const QString& actionName) const
{
    const QString& shortcut = m_element.accessInfo().shortcut;
    if (shortcut.isEmpty() || (actionName != pressAction() && actionName != toggleAction()))
        return {};
    return {shortcut};
}

QVariant ElementAccessible::currentValue() const
{
    const auto* bar = dynamic_cast<const TrackBar*>(&m_element);
    return bar ? QVariant(readerValue(*bar, m_element.accessInfo())) : QVariant();
}

void ElementAccessible::setCurrentValue(const QVariant& value)
{
    const auto* bar = dynamic_cast<const TrackBar*>(&m_element);
    // Values that cannot become a double are ignored; the rest are converted to bar units now and
    // set on the next event-loop pass.
    if (!bar || !value.canConvert<double>())
        return;
    later([](ElementAccessible& a, float v) { static_cast<TrackBar&>(a.element()).setValue(v); },
          barValue(*bar, m_element.accessInfo(), value.toDouble()));
}

QVariant ElementAccessible::maximumValue() const
{
    const auto* bar = dynamic_cast<const TrackBar*>(&m_element);
    return bar ? QVariant(readerMaximum(*bar, m_element.accessInfo())) : QVariant();
}

QVariant ElementAccessible::minimumValue() const
{
    const auto* bar = dynamic_cast<const TrackBar*>(&m_element);
    return bar ? QVariant(readerMinimum(*bar, m_element.accessInfo())) : QVariant();
}

QVariant ElementAccessible::minimumStepSize() const
{
    const auto* bar = dynamic_cast<const TrackBar*>(&m_element);
    return bar ? QVariant(readerStep(*bar, m_element.accessInfo())) : QVariant();
}

double readerValueOf(const TrackBar& bar) { return readerValue(bar, bar.accessInfo()); }

QRect screenRectOf(const SceneAccessibility& registry, const Element& e)
{
    const SceneView* view = registry.viewOf(e);
    const Element* root = view ? view->renderRoot() : nullptr;
    if (!root)
        return {};
    // Every element but the render root is offset by the root's content shift; the root sits at
    // its own origin.
    const QPointF shift = &e != root ? root->contentShift() : QPointF();
    const QRectF whole(e.mapTo(root, QPointF()) + shift, QSizeF(e.width(), e.height()));
    // What a clipping container (a scrolled list) or the window's edge cuts away is not on the
    // screen. An element out of sight altogether (on a panel still to slide in) keeps its whole
    // rectangle: with an empty one a reader would take it for one that has no place at all.
    QRectF shown = whole & QRectF(view->rect());
    // Visits each ancestor up to and including the render root, and not at all when e is the root.
    // Each ancestor that clips its children narrows the rectangle by its clip rect, mapped into
    // root coordinates.
    for (const Element* a = e.parent(); a && &e != root; a = a == root ? nullptr : a->parent()) {
        if (!a->clipsChildren())
            continue;
        const QRectF clip = a->childClipRect();
        shown &= QRectF(a->mapTo(root, clip.topLeft()) + shift, clip.size());
    }
    if (shown.isEmpty())
        shown = whole;
    // The view maps the top-left corner to global coordinates; the size is rounded to whole
    // pixels.
    return QRect(view->mapToGlobal(shown.topLeft().toPoint()), shown.size().toSize());
}

} // namespace scene
