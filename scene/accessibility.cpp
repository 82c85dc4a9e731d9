/*
 * Exposes a scene's elements to Qt's accessibility framework. presenceOf and roleOf decide which
 * elements become nodes of the tree and what they are. SceneAccessibility keeps one registered
 * interface per element: it makes the interface on first request and deletes it when the scene
 * reports the element removed. It also turns scene change notifications into accessibility events.
 * Above the elements, SceneWindowAccessible lists a window's visible scene views, and
 * SceneViewAccessible lists its render root's nodes through childrenOf.
 */
#include "scene/accessibility.h"

#include "scene/accessible_element.h"
#include "scene/kinds.h"
#include "scene/reading_order.h"
#include "scene/scene_view.h"

#include <QApplication>

namespace scene {

namespace {

bool hasText(const Element& e)
{
    // Only text elements count, and text made of whitespace alone counts as none.
    const auto* text = dynamic_cast<const TextElement*>(&e);
    return text && !text->text().trimmed().isEmpty();
}

// The first text shown inside `e` (a list item names itself by the label it holds).
QString firstText(const Element& e)
{
    // Depth-first, children in index order: the element's own text wins, then the first child
    // subtree that yields any.
    if (const auto* text = dynamic_cast<const TextElement*>(&e); text && !text->text().isEmpty())
        return text->text();
    for (int i = 0; i < e.childCount(); ++i)
        if (QString t = firstText(*e.child(i)); !t.isEmpty())
            return t;
    return {};
}

// Roles whose nodes list what they hold as their own children.
bool holdsChildren(QAccessible::Role role) { return role == QAccessible::List || role == QAccessible::Dialog; }

// Roles whose nodes stand for everything they hold.
bool swallowsChildren(QAccessible::Role role) { return role == QAccessible::ListItem; }

QAccessibleInterface* sceneFactory(const QString& className, QObject* object)
{
    // Other classes fall through to the next factory or to Qt's default interfaces.
    if (className != QLatin1String(SceneView::staticMetaObject.className()))
        return nullptr;
    auto* view = qobject_cast<SceneView*>(object);
    // The cast guards against another class with the same name.
    return view ? new SceneViewAccessible(view) : nullptr;
}

} // namespace

void installAccessibility() { QAccessible::installFactory(sceneFactory); }

Presence presenceOf(const Element& e)
{
    // A set access role overrides the kind: Ignored hides the element and its subtree, and any
    // other set role makes it a node.
    switch (e.accessInfo().role) {
    case AccessRole::Ignored: return Presence::Hidden;
    case AccessRole::Auto: break;
    default: return Presence::Node;
    }
    switch (e.kind()) {
    case Kind::PictureButton:
    case Kind::Button:
    case Kind::SpeedButton:
    case Kind::CheckBox:
    case Kind::TextBox:
    case Kind::Memo:
    case Kind::TrackBar:
    case Kind::ListBox:
    case Kind::ListItem:
    case Kind::Popup:
    case Kind::MessagePopup: return Presence::Node;
    case Kind::Text:
    case Kind::Label:
        // A text or label is a node when it has something to say or can be clicked; an empty,
        // unnamed and unclickable label is transparent.
        return hasText(e) || !e.accessInfo().name.isEmpty() || e.handler(SceneEvent::Click) ? Presence::Node
                                                                                             : Presence::Transparent;
    // Animations are never listed, and neither is anything they hold.
    case Kind::FloatAnimation: return Presence::Hidden;
    // Any other kind is a node only when it is clickable or named, so plain containers pass their
    // contents through to their parent.
    default: return e.handler(SceneEvent::Click) || !e.accessInfo().name.isEmpty() ? Presence::Node : Presence::Transparent;
    }
}

QAccessible::Role roleOf(const Element& e)
{
    // Set roles map directly; a toggle button reports as a plain button, and sendStates carries
    // its pressed state.
    switch (e.accessInfo().role) {
    case AccessRole::Ignored: return QAccessible::NoRole;
    case AccessRole::PushButton:
    case AccessRole::ToggleButton: return QAccessible::Button;
    case AccessRole::RadioButton: return QAccessible::RadioButton;
    case AccessRole::PageTab: return QAccessible::PageTab;
    case AccessRole::Label: return QAccessible::StaticText;
    case AccessRole::List: return QAccessible::List;
    case AccessRole::Dialog: return QAccessible::Dialog;
    case AccessRole::Slider: return QAccessible::Slider;
    case AccessRole::Notification: return QAccessible::Notification;
    case AccessRole::Auto: break;
    }
    switch (e.kind()) {
    case Kind::PictureButton:
    case Kind::Button:
    case Kind::SpeedButton: return QAccessible::Button;
    case Kind::CheckBox: return QAccessible::CheckBox;
    case Kind::TextBox:
    case Kind::Memo: return QAccessible::EditableText;
    case Kind::TrackBar: return QAccessible::Slider;
    case Kind::ListBox: return QAccessible::List;
    case Kind::ListItem: return QAccessible::ListItem;
    case Kind::Popup:
    case Kind::MessagePopup: return QAccessible::Dialog;
    case Kind::Text:
    // A clickable text is offered as a button, so a reader says it can be pressed.
    case Kind::Label: return e.handler(SceneEvent::Click) ? QAccessible::Button : QAccessible::StaticText;
    // Falls back on presenceOf: a clickable or named element of another kind becomes a button, and
    // anything else has no role.
    default: return presenceOf(e) == Presence::Node ? QAccessible::Button : QAccessible::NoRole;
    }
}

QString accessibleNameOf(const Element& e)
{
    if (!e.accessInfo().name.isEmpty())
        return e.accessInfo().name;
    if (e.kind() == Kind::TextBox || e.kind() == Kind::Memo)
        return e.hint(); // the text is the value, not the name
    // For a list item, the first text anywhere in its subtree is the name.
    if (QString text = e.kind() == Kind::ListItem ? firstText(e) : QString(); !text.isEmpty())
        return text;
    if (const auto* text = dynamic_cast<const TextElement*>(&e); text && !text->text().isEmpty())
        return text->text();
    // Last resort, which may be empty.
    return e.hint();
}

// --- the registry ---

SceneAccessibility::SceneAccessibility(SceneView& mainView) : m_view(mainView)
{
    // The id is kept so the destructor can unsubscribe before the captured this goes away.
    m_listener = m_view.scene().addChangeListener([this](Element& e, SceneChange change) { onChange(e, change); });
}

SceneAccessibility::~SceneAccessibility()
{
    m_view.scene().removeChangeListener(m_listener);
    // Each interface still registered here is released together with the registry.
    for (auto& [element, id] : m_ids)
        QAccessible::deleteAccessibleInterface(id);
}

SceneView* SceneAccessibility::viewOf(const Element& e) const
{
    if (e.scene() != &m_view.scene())
        return nullptr;
    const Element* root = m_view.scene().renderRootOf(e);
    if (root == m_view.renderRoot())
        return &m_view;
    // A root that is neither the main view's nor a popup's is drawn by no view known here.
    if (!isPopupKind(*root))
        return nullptr;
    // The cast gives nullptr when the popup has no window or when that window is not a SceneView.
    return qobject_cast<SceneView*>(m_view.popupWindow(static_cast<const Popup&>(*root)));
}

QAccessibleInterface* SceneAccessibility::interfaceOf(Element& e)
{
    // Checked before the cache, so an editor's interface answers while the editor exists and the
    // element's own interface answers otherwise.
    if (auto* edit = dynamic_cast<EditBase*>(&e)) {
        if (SceneView* view = viewOf(e))
            if (QWidget* editor = view->editorFor(*edit))
                return QAccessible::queryAccessibleInterface(editor);
    }
    if (auto found = m_ids.find(&e); found != m_ids.end())
        return QAccessible::accessibleInterface(found->second);
    // On first request the interface is registered with Qt; only its id is kept, and later calls
    // fetch the pointer from Qt by that id.
    auto* made = new ElementAccessible(*this, e);
    m_ids.emplace(&e, QAccessible::registerAccessibleInterface(made));
    return made;
}

std::vector<Element*> SceneAccessibility::nodeChildren(const Element& node) const
{
    // A button or a list item reports no children, even when elements sit under it.
    if (!holdsChildren(roleOf(node)))
        return {};
    return childrenOf(node);
}

std::vector<Element*> SceneAccessibility::childrenOf(const Element& container) const
{
    std::vector<Element*> nodes;
    // The visitor's result decides whether the walk goes into the element: false skips its
    // subtree.
    visitInReadingOrder(container, [&nodes](Element& e) {
        switch (presenceOf(e)) {
        case Presence::Hidden: return false;
        case Presence::Transparent: return true;
        case Presence::Node: break;
        }
        nodes.push_back(&e);
        // What a plain node holds (such as a button inside a text box) is listed beside it.
        const QAccessible::Role role = roleOf(e);
        // A list or dialog lists its contents through nodeChildren, and a list item stands for its
        // contents, so the walk stops at either. e.g. a list box under the root appears as one
        // node, and its items appear only as the list's children.
        return !holdsChildren(role) && !swallowsChildren(role);
    });
    return nodes;
}

QAccessibleInterface* SceneAccessibility::parentOf(const Element& e)
{
    SceneView* view = viewOf(e);
    if (!view)
        return nullptr;
    const Element* root = view->renderRoot();
    // The nearest ancestor that is a node and holds children is the parent, matching what
    // childrenOf lists; if the root is reached, the view is the parent.
    for (Element* p = e.parent(); p && p != root; p = p->parent())
        if (presenceOf(*p) == Presence::Node && holdsChildren(roleOf(*p)))
            return interfaceOf(*p);
    return QAccessible::queryAccessibleInterface(view);
}

int SceneAccessibility::indexAmongChildren(const Element& container, const QAccessibleInterface* child)
{
    if (!child)
        return -1;
    // Recomputed on each call, so the index follows the current reading order; each comparison may
    // create an interface.
    const std::vector<Element*> children = childrenOf(container);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (interfaceOf(*children[i]) == child)
            return int(i);
    return -1;
}

QAccessibleInterface* SceneAccessibility::focusedIn(const SceneView& view)
{
    Element* focused = m_view.scene().focused();
    // The scene's focus counts only while its element is drawn by this view and the view holds the
    // keyboard focus.
    if (!focused || viewOf(*focused) != &view || !view.hasFocus())
        return nullptr;
    return presenceOf(*focused) == Presence::Node ? interfaceOf(*focused) : nullptr;
}

void SceneAccessibility::announceFocus(const SceneView& view)
{
    if (!QAccessible::isActive())
        return;
    // focusedIn repeats the view and presence checks, so a focused element that is not a node is
    // not announced.
    if (Element* focused = m_view.scene().focused(); focused && focusedIn(view))
        send(*focused, QAccessible::Focus);
}

void SceneAccessibility::announcePopup(QWidget& window, bool opened)
{
    if (!QAccessible::isActive())
        return;
    // Sent for the popup's window widget, not for an element.
    QAccessibleEvent event(&window, opened ? QAccessible::DialogStart : QAccessible::DialogEnd);
    QAccessible::updateAccessibility(&event);
}

void SceneAccessibility::send(Element& e, QAccessible::Event type)
{
    QAccessibleInterface* iface = interfaceOf(e);
    if (!iface || iface->object())
        return; // an editor announces its own changes
    QAccessibleEvent event(iface, type);
    QAccessible::updateAccessibility(&event);
}

void SceneAccessibility::sendStates(QAccessibleInterface& iface)
{
    // The bridge passes on one state of each event, so every state that may have moved gets its own.
    const QAccessible::State now = iface.state();
    // Each event marks a single flag in its set of changed states.
    const auto sendOne = [&iface](auto mark) {
        QAccessible::State changed;
        mark(changed);
        QAccessibleStateChangeEvent event(&iface, changed);
        QAccessible::updateAccessibility(&event);
    };
    if (now.checkable)
        sendOne([](QAccessible::State& s) { s.checked = true; });
    if (now.checkable && iface.role() == QAccessible::Button) // a toggle button: in or out
        sendOne([](QAccessible::State& s) { s.pressed = true; });
    if (now.selectable)
        sendOne([](QAccessible::State& s) { s.selected = true; });
    // Enabled and disabled can change on any element, so that event is always sent; a checkable
    // toggle button thus gets three events (checked, pressed, disabled).
    sendOne([](QAccessible::State& s) { s.disabled = true; });
}

void SceneAccessibility::onChange(Element& e, SceneChange change)
{
    // Removal is handled even without an active reader, so no id outlives its element and a later
    // element at the same address gets no stale interface.
    if (change == SceneChange::Removed) {
        if (auto found = m_ids.find(&e); found != m_ids.end()) {
            const QAccessible::Id id = found->second;
            // Erased before the delete, so the map never holds a dead id.
            m_ids.erase(found);
            QAccessible::deleteAccessibleInterface(id);
        }
        return;
    }
    // Nobody hears announcements while no reader listens (Qt drops them); making interfaces for
    // them would be wasted work.
    if (!QAccessible::isActive())
        return;
    SceneView* view = viewOf(e);
    if (!view)
        return;
    // A lyric line's label speaks through the list item that holds it.
    Element* node = &e;
    // A label that is not a node but sits directly in a list item passes its change to the item,
    // whose name comes from its text.
    if (presenceOf(e) != Presence::Node && e.parent() && e.parent()->kind() == Kind::ListItem)
        node = e.parent();
    if (presenceOf(*node) != Presence::Node)
        return;
    switch (change) {
    case SceneChange::Name:
        // Announced only while isShown reports the node as shown.
        if (isShown(*node))
            send(*node, QAccessible::NameChanged);
        break;
    case SceneChange::State:
        // An interface with an object belongs to an editor, which reports its own states.
        if (QAccessibleInterface* iface = interfaceOf(*node); iface && !iface->object())
            sendStates(*iface);
        break;
    case SceneChange::Value:
        // Only track bars report value changes; a Value change on any other element is dropped.
        if (auto* bar = dynamic_cast<TrackBar*>(node)) {
            QAccessibleInterface* iface = interfaceOf(*bar);
            QAccessibleValueInterface* value = iface->valueInterface();
            // The value interface's current value comes first, with the bar's own value as a
            // double when there is none.
            QAccessibleValueChangeEvent event(iface, value ? value->currentValue() : QVariant(double(bar->value())));
            QAccessible::updateAccessibility(&event);
        }
        break;
    case SceneChange::Shown: send(*node, QAccessible::ObjectShow); break;
    case SceneChange::Hidden: send(*node, QAccessible::ObjectHide); break;
    case SceneChange::Focus:
        // A focus move inside a view without keyboard focus is left for announceFocus, which runs
        // when the view gains the focus.
        if (view->hasFocus())
            send(*node, QAccessible::Focus);
        break;
    // Already handled at the top of this method.
    case SceneChange::Removed: break;
    }
}

// --- the view ---

SceneViewAccessible::SceneViewAccessible(SceneView* view) : QAccessibleWidget(view, QAccessible::Pane) {}

// The constructor accepts only a SceneView, so this cast matches the widget it was given.
SceneView& SceneViewAccessible::view() const { return *static_cast<SceneView*>(widget()); }

std::vector<Element*> SceneViewAccessible::nodes() const
{
    SceneAccessibility* registry = view().accessibility();
    const Element* root = view().renderRoot();
    // Without a registry or a render root the view lists no children.
    if (!registry || !root)
        return {};
    return registry->childrenOf(*root);
}

QAccessible::State SceneViewAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    // The keyboard is the view's, but a reader's focus is the element inside that holds it.
    if (s.focused && focusChild())
        s.focused = false;
    return s;
}

QAccessible::Role SceneViewAccessible::role() const
{
    // A view that shows a popup reads as a dialog, and text takes its name and description from
    // the popup.
    return view().popup() ? QAccessible::Dialog : QAccessible::Pane;
}

QString SceneViewAccessible::text(QAccessible::Text t) const
{
    if (const Popup* popup = view().popup()) {
        if (t == QAccessible::Name)
            return accessibleNameOf(*popup);
        if (t == QAccessible::Description)
            return popup->accessInfo().description;
    }
    // Every other text, and every text of a view without a popup, comes from the widget.
    return QAccessibleWidget::text(t);
}

int SceneViewAccessible::childCount() const { return int(nodes().size()); }

QAccessibleInterface* SceneViewAccessible::child(int index) const
{
    // nodes() is rebuilt on each call, so child and childCount agree only while the scene stays
    // unchanged between them.
    const std::vector<Element*> list = nodes();
    if (index < 0 || std::size_t(index) >= list.size())
        return nullptr;
    return view().accessibility()->interfaceOf(*list[std::size_t(index)]);
}

int SceneViewAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    SceneAccessibility* registry = view().accessibility();
    const Element* root = view().renderRoot();
    return registry && root ? registry->indexAmongChildren(*root, child) : -1;
}

QAccessibleInterface* SceneViewAccessible::childAt(int x, int y) const
{
    SceneAccessibility* registry = view().accessibility();
    for (Element* e : nodes())
        if (screenRectOf(*registry, *e).contains(x, y))
            return registry->interfaceOf(*e);
    return nullptr;
}

QAccessibleInterface* SceneViewAccessible::focusChild() const
{
    // A child widget that holds the focus, such as a text box's editor, comes before the scene's
    // focused element.
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != widget() && view().isAncestorOf(focus))
        return QAccessible::queryAccessibleInterface(focus);
    SceneAccessibility* registry = view().accessibility();
    return registry ? registry->focusedIn(view()) : nullptr;
}

// --- the window ---

SceneWindowAccessible::SceneWindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

std::vector<QWidget*> SceneWindowAccessible::views() const
{
    std::vector<QWidget*> found;
    // Only direct children are scanned, and views that are windows of their own or are hidden are
    // left out.
    for (QObject* o : widget()->children())
        if (auto* view = qobject_cast<SceneView*>(o); view && !view->isWindow() && !view->isHidden())
            found.push_back(view);
    return found;
}

int SceneWindowAccessible::childCount() const { return int(views().size()); }

QAccessibleInterface* SceneWindowAccessible::child(int index) const
{
    const std::vector<QWidget*> list = views();
    if (index < 0 || std::size_t(index) >= list.size())
        return nullptr;
    return QAccessible::queryAccessibleInterface(list[std::size_t(index)]);
}

int SceneWindowAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const std::vector<QWidget*> list = views();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (child && child->object() == list[i])
            return int(i);
    return -1;
}

QAccessibleInterface* SceneWindowAccessible::focusChild() const
{
    for (QWidget* view : views()) {
        // The first view that holds or contains the focus widget answers, with its own focus child
        // when it has one, so the reader lands on the element rather than the view.
        if (QWidget* focus = QApplication::focusWidget(); focus && (focus == view || view->isAncestorOf(focus))) {
            QAccessibleInterface* viewFace = QAccessible::queryAccessibleInterface(view);
            QAccessibleInterface* inside = viewFace->focusChild();
            return inside ? inside : viewFace;
        }
    }
    // Focus outside every listed view gives no focus child.
    return nullptr;
}

} // namespace scene
