#include "scene/accessible_element.h"

#include "scene/accessibility.h"
#include "scene/kinds.h"
#include "scene/reading_order.h"
#include "scene/scene_view.h"

#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace scene {

namespace {

bool isEnabledUpwards(const Element& e)
{
    for (const Element* p = &e; p; p = p->parent())
        if (!p->enabled())
            return false;
    return true;
}

float trackStep(const TrackBar& bar) { return std::max(1.0f, (bar.maximum() - bar.minimum()) / 16); }

} // namespace

ElementAccessible::ElementAccessible(SceneAccessibility& registry, Element& element)
    : m_registry(registry), m_element(element)
{
}

bool ElementAccessible::isValid() const { return m_registry.isLive(&m_element); }

QWindow* ElementAccessible::window() const
{
    const SceneView* view = m_registry.viewOf(m_element);
    return view ? view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* ElementAccessible::focusChild() const
{
    const SceneView* view = m_registry.viewOf(m_element);
    QAccessibleInterface* focused = view ? m_registry.focusedIn(*view) : nullptr;
    for (QAccessibleInterface* p = focused; p; p = p->parent())
        if (p->parent() == this)
            return focused;
    return nullptr;
}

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
            return QString::number(double(bar->value()));
        if (const auto* edit = dynamic_cast<const EditBase*>(&m_element))
            return edit->password() ? QString() : edit->text();
        return {};
    default: return {};
    }
}

void ElementAccessible::setText(QAccessible::Text t, const QString& text)
{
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
        s.focused = sc && sc->focused() == &m_element && view && view->hasFocus();
    }
    s.hotTracked = m_element.isHovered();
    s.pressed = m_element.isPressed();
    if (m_element.kind() == Kind::CheckBox) {
        s.checkable = true;
        s.checked = m_element.isChecked();
    } else if (const AccessInfo& info = m_element.accessInfo(); info.checked) {
        s.checkable = true;
        s.checked = info.checked();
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
    if (type == QAccessible::ActionInterface && !actionNames().isEmpty())
        return static_cast<QAccessibleActionInterface*>(this);
    if (type == QAccessible::ValueInterface && m_element.kind() == Kind::TrackBar)
        return static_cast<QAccessibleValueInterface*>(this);
    return nullptr;
}

QStringList ElementAccessible::actionNames() const
{
    switch (role()) {
    case QAccessible::Button:
    case QAccessible::RadioButton:
    case QAccessible::PageTab: return {pressAction()};
    case QAccessible::CheckBox: return {toggleAction()};
    case QAccessible::Slider: return {increaseAction(), decreaseAction()};
    default: return {};
    }
}

void ElementAccessible::later(void (*step)(Element&, float), float argument)
{
    // The element is found again by its interface's id, never by its address: an element that
    // left the scene in the meantime takes its id along, while a new one may take its address.
    const QAccessible::Id id = QAccessible::uniqueId(this);
    QPointer<SceneView> view = &m_registry.mainView();
    QTimer::singleShot(0, view.data(), [view, id, step, argument] {
        auto* iface = dynamic_cast<ElementAccessible*>(QAccessible::accessibleInterface(id));
        if (!view || !iface || !iface->isValid())
            return;
        Element& element = iface->element();
        if (isShown(element) && isEnabledUpwards(element))
            step(element, argument);
    });
}

void ElementAccessible::doAction(const QString& actionName)
{
    if (!actionNames().contains(actionName))
        return;
    if (actionName == pressAction() || actionName == toggleAction()) {
        later([](Element& e, float) { e.click(); });
    } else if (const auto* bar = dynamic_cast<const TrackBar*>(&m_element)) {
        const float step = actionName == increaseAction() ? trackStep(*bar) : -trackStep(*bar);
        later([](Element& e, float by) {
            auto& track = static_cast<TrackBar&>(e);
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
    return bar ? QVariant(double(bar->value())) : QVariant();
}

void ElementAccessible::setCurrentValue(const QVariant& value)
{
    if (m_element.kind() != Kind::TrackBar || !value.canConvert<double>())
        return;
    later([](Element& e, float v) { static_cast<TrackBar&>(e).setValue(v); }, float(value.toDouble()));
}

QVariant ElementAccessible::maximumValue() const
{
    const auto* bar = dynamic_cast<const TrackBar*>(&m_element);
    return bar ? QVariant(double(bar->maximum())) : QVariant();
}

QVariant ElementAccessible::minimumValue() const
{
    const auto* bar = dynamic_cast<const TrackBar*>(&m_element);
    return bar ? QVariant(double(bar->minimum())) : QVariant();
}

QVariant ElementAccessible::minimumStepSize() const
{
    const auto* bar = dynamic_cast<const TrackBar*>(&m_element);
    return bar ? QVariant(double(trackStep(*bar))) : QVariant();
}

QRect screenRectOf(const SceneAccessibility& registry, const Element& e)
{
    const SceneView* view = registry.viewOf(e);
    const Element* root = view ? view->renderRoot() : nullptr;
    if (!root)
        return {};
    const QPointF shift = &e != root ? root->contentShift() : QPointF();
    const QPointF topLeft = e.mapTo(root, QPointF()) + shift;
    return QRect(view->mapToGlobal(topLeft.toPoint()), QSize(int(e.width()), int(e.height())));
}

} // namespace scene
