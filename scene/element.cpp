/*
 * Keeps a tree of scene elements in which each parent owns its children through unique pointers,
 * and keeps each element's scene pointer, layout and repaint requests consistent as the tree
 * changes. Adding, moving or removing a child resets the scene pointer of its whole subtree and
 * re-runs the parent's layout when the child is aligned or the parent is a list box. Every
 * geometry setter goes through setGeometryInternal, which clamps sizes, repaints the old and new
 * rectangles and lays out children on a resize; relayoutParent then lets the parent re-align, with
 * m_inLayout keeping a layout pass from nesting inside itself. Float properties are reached by
 * path or key, with key ranges set aside for style progress and for each kind's own values.
 */
#include "scene/element.h"

#include "scene/scene.h"

#include <algorithm>

namespace scene {

Element::Element(Kind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}

// The children are destroyed while this element's members are still intact, so each child reports
// leaving its scene before this element reports the same.
Element::~Element()
{
    // Children first, while this element is still whole.
    m_children.clear();
    if (m_scene)
        m_scene->elementLeaving(*this);
}

// Out-of-range indices, negative ones included, give nullptr.
Element* Element::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return m_children[std::size_t(index)].get();
}

// Linear scan of the parent's list: -1 for a root, and also -1 if this element is not among its
// parent's children.
int Element::indexInParent() const
{
    if (!m_parent)
        return -1;
    const auto& siblings = m_parent->m_children;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return int(i);
    return -1;
}

// The child is appended, so it draws above its earlier siblings. The subtree's scene is reset only
// when it differs from this element's scene. Layout reruns only for an aligned child or for any
// child of a list box, since layoutChildren places only those.
Element& Element::addChild(std::unique_ptr<Element> child)
{
    Element& ref = *child;
    if (ref.m_parent)
        ref.takeFromParent().release(); // ownership passes to us below
    ref.m_parent = this;
    m_children.push_back(std::move(child));
    // takeFromParent has already cleared the scene of a moved child, so this comparison is against
    // nullptr in that case.
    if (ref.m_scene != m_scene)
        ref.setSceneRecursive(m_scene);
    if (ref.m_align != Align::None || m_kind == Kind::ListBox)
        layoutChildren();
    // The repaint request comes after the child has its parent and scene, so the invalidation
    // reaches the hosting views.
    ref.update();
    return ref;
}

// Moving an element to the parent it already has does nothing, so it keeps its place in the
// sibling order instead of going to the end.
void Element::setParent(Element& newParent)
{
    if (&newParent == m_parent)
        return;
    newParent.addChild(takeFromParent());
}

// Hands back the owning pointer and leaves the element a root with no scene; gives an empty
// pointer for an element that is already a root. The old parent relays out when this element took
// part in its aligned layout.
std::unique_ptr<Element> Element::takeFromParent()
{
    if (!m_parent)
        return {};
    Element* oldParent = m_parent;
    auto& siblings = oldParent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(),
                           [this](const auto& p) { return p.get() == this; });
    // Invalidated while still attached and in the scene, so the area it leaves is redrawn.
    update();
    std::unique_ptr<Element> self = std::move(*it);
    siblings.erase(it);
    m_parent = nullptr;
    if (m_scene)
        setSceneRecursive(nullptr);
    if (m_align != Align::None || oldParent->m_kind == Kind::ListBox)
        oldParent->layoutChildren();
    return self;
}

// The parent and each child are invalidated while they are still attached, so the views repaint
// the whole area the children covered.
void Element::clearChildren()
{
    if (m_children.empty())
        return;
    update();
    for (auto& c : m_children)
        c->update();
    // Detach before destroying so the children never see a half-cleared sibling list.
    auto doomed = std::move(m_children);
    m_children.clear();
    doomed.clear();
}

// stable_partition keeps the surviving children at the front in their order and moves the doomed
// ones to the tail, so one erase removes them all. Example: with children A, B, C, D and B and D
// doomed, the order becomes A, C, B, D and firstDoomed points at index 2.
void Element::releaseChildrenIf(const std::function<bool(const Element&)>& doomed)
{
    const auto firstDoomed = std::stable_partition(m_children.begin(), m_children.end(),
                                                   [&](const auto& c) { return !doomed(*c); });
    if (firstDoomed == m_children.end())
        return;
    update();
    std::vector<std::unique_ptr<Element>> released(std::make_move_iterator(firstDoomed),
                                                   std::make_move_iterator(m_children.end()));
    m_children.erase(firstDoomed, m_children.end());
    // Only the parent pointers are cleared; the scene pointers stay, so each released child's
    // destructor still reports leaving its scene.
    for (auto& c : released)
        c->m_parent = nullptr;
    released.clear();
    // Layout reruns every time children are released, whatever their alignment.
    layoutChildren();
}

// The old scene hears of the leave before the pointer changes and before the children are visited,
// so a parent is reported ahead of its descendants. The descendants' attachedToScene hooks run
// before this element's.
void Element::setSceneRecursive(Scene* scene)
{
    if (m_scene && m_scene != scene)
        m_scene->elementLeaving(*this);
    m_scene = scene;
    for (auto& c : m_children)
        c->setSceneRecursive(scene);
    if (scene)
        attachedToScene();
}

bool Element::isEffectivelyVisible() const
{
    for (const Element* e = this; e; e = e->m_parent)
        if (!e->m_visible)
            return false;
    return true;
}

// Depth-first, pre-order search that tests this element itself first; the first match wins.
Element* Element::findByName(QStringView name)
{
    if (m_name == name)
        return this;
    for (auto& c : m_children)
        if (Element* found = c->findByName(name))
            return found;
    return nullptr;
}

// Unlike findByName, this element is never tested, only its descendants, depth-first; an empty
// binding name never matches.
Element* Element::findBinding(QStringView bindingName)
{
    for (auto& c : m_children) {
        if (!c->m_bindingName.isEmpty() && c->m_bindingName == bindingName)
            return c.get();
        if (Element* found = c->findBinding(bindingName))
            return found;
    }
    return nullptr;
}

// --- geometry ---

void Element::setGeometryInternal(float x, float y, float w, float h)
{
    // Negative sizes are clamped to zero before the no-change check, so setting a width of -5 on a
    // zero-width element does nothing.
    w = std::max(0.0f, w);
    h = std::max(0.0f, h);
    if (x == m_x && y == m_y && w == m_w && h == m_h)
        return;
    const bool resized = (w != m_w || h != m_h);
    // The old rectangle is invalidated, then the new one, so both the area left and the area now
    // covered are repainted.
    update();
    m_x = x;
    m_y = y;
    m_w = w;
    m_h = h;
    update();
    // Only a size change lays out the children and calls geometryChanged; a pure move leaves them
    // alone because their geometry is local.
    if (resized) {
        layoutChildren();
        geometryChanged();
    }
}

// The m_inLayout check keeps a child that changes during its parent's layout pass from starting a
// nested pass of that same layout.
void Element::relayoutParent()
{
    if (m_parent && !m_parent->m_inLayout
        && (m_align != Align::None || m_parent->m_kind == Kind::ListBox))
        m_parent->layoutChildren();
}

void Element::setX(float x) { setPosition({x, m_y}); }
void Element::setY(float y) { setPosition({m_x, y}); }

void Element::setPosition(QPointF p)
{
    setGeometryInternal(float(p.x()), float(p.y()), m_w, m_h);
    relayoutParent();
}

void Element::setWidth(float w) { setSize(w, m_h); }
void Element::setHeight(float h) { setSize(m_w, h); }

void Element::setSize(float w, float h)
{
    setGeometryInternal(m_x, m_y, w, h);
    relayoutParent();
}

void Element::setBounds(float x, float y, float w, float h)
{
    setGeometryInternal(x, y, w, h);
    relayoutParent();
}

// Unlike relayoutParent, this relays out even when the new value is None, so the aligned siblings
// that remain close the gap this element leaves.
void Element::setAlign(Align align)
{
    if (align == m_align)
        return;
    m_align = align;
    if (m_parent && !m_parent->m_inLayout)
        m_parent->layoutChildren();
}

// Padding matters only to an aligned element, so the parent relays out under the same conditions
// as after a move.
void Element::setPadding(Margins padding)
{
    if (padding == m_padding)
        return;
    m_padding = padding;
    relayoutParent();
}

void Element::setRotation(float degrees)
{
    if (degrees == m_rotation)
        return;
    update();
    m_rotation = degrees;
    update();
}

// Rotation is about the element's centre, and the result is then offset by the position. Example:
// a 10×20 element at (5, 5) with no rotation maps local (0, 0) to (5, 5).
QTransform Element::transformToParent() const
{
    QTransform t;
    t.translate(m_x, m_y);
    if (m_rotation != 0) {
        t.translate(m_w / 2, m_h / 2);
        t.rotate(m_rotation);
        t.translate(-m_w / 2, -m_h / 2);
    }
    return t;
}

// Applies each element's transform while walking up the parents until `ancestor` is reached. With
// a null ancestor the root's own transform is skipped, so the result is in the root's local
// coordinates.
QPointF Element::mapTo(const Element* ancestor, QPointF local) const
{
    QPointF p = local;
    for (const Element* e = this; e && e != ancestor; e = e->m_parent) {
        if (!e->m_parent && !ancestor)
            break; // the tree root draws at the origin
        p = e->transformToParent().map(p);
    }
    return p;
}

// Docks visible children in a fixed order: top strips, bottom strips, then left and right columns
// in the height left between them, then client children fill what remains and centre children are
// centred in it. Each docked child shrinks the free rectangle by its size plus its padding.
// Example: a 20-high top child with 2 of padding above and below goes to y 2 and moves the top
// edge to 24. Hidden and unaligned children keep their geometry.
void Element::layoutChildren()
{
    std::vector<Element*> top, bottom, left, right, client, center;
    for (auto& c : m_children) {
        if (!c->m_visible)
            continue;
        switch (c->m_align) {
        case Align::Top: top.push_back(c.get()); break;
        case Align::Bottom: bottom.push_back(c.get()); break;
        case Align::Left: left.push_back(c.get()); break;
        case Align::Right: right.push_back(c.get()); break;
        case Align::Client: client.push_back(c.get()); break;
        case Align::Center: center.push_back(c.get()); break;
        case Align::None: break;
        }
    }
    // Nothing to align: return without touching m_inLayout or any child.
    if (top.empty() && bottom.empty() && left.empty() && right.empty() && client.empty()
        && center.empty())
        return;
    m_inLayout = true;
    // Children sharing an alignment keep the order of their current positions; stable sorting
    // keeps the earlier-added child first on equal positions.
    std::stable_sort(top.begin(), top.end(), [](auto* a, auto* b) { return a->m_y < b->m_y; });
    std::stable_sort(bottom.begin(), bottom.end(), [](auto* a, auto* b) { return a->m_y > b->m_y; });
    std::stable_sort(left.begin(), left.end(), [](auto* a, auto* b) { return a->m_x < b->m_x; });
    std::stable_sort(right.begin(), right.end(), [](auto* a, auto* b) { return a->m_x > b->m_x; });
    // alignArea lets a kind dock its children inside an area smaller than its rectangle. Widths
    // and heights left negative by a crowded area are clamped to zero by setGeometryInternal.
    QRectF area = alignArea();
    float l = float(area.left()), t = float(area.top()), r = float(area.right()), b = float(area.bottom());
    for (Element* c : top) {
        const Margins p = c->m_padding;
        c->setGeometryInternal(l + p.left, t + p.top, r - l - p.left - p.right, c->m_h);
        t += p.top + c->m_h + p.bottom;
    }
    for (Element* c : bottom) {
        const Margins p = c->m_padding;
        c->setGeometryInternal(l + p.left, b - p.bottom - c->m_h, r - l - p.left - p.right, c->m_h);
        b -= p.top + c->m_h + p.bottom;
    }
    for (Element* c : left) {
        const Margins p = c->m_padding;
        c->setGeometryInternal(l + p.left, t + p.top, c->m_w, b - t - p.top - p.bottom);
        l += p.left + c->m_w + p.right;
    }
    for (Element* c : right) {
        const Margins p = c->m_padding;
        c->setGeometryInternal(r - p.right - c->m_w, t + p.top, c->m_w, b - t - p.top - p.bottom);
        r -= p.left + c->m_w + p.right;
    }
    for (Element* c : client) {
        const Margins p = c->m_padding;
        c->setGeometryInternal(l + p.left, t + p.top, r - l - p.left - p.right, b - t - p.top - p.bottom);
    }
    // Centre children keep their size and are centred in the space the docked children leave, not
    // in the whole area.
    for (Element* c : center)
        c->setGeometryInternal((l + r - c->m_w) / 2, (t + b - c->m_h) / 2, c->m_w, c->m_h);
    m_inLayout = false;
}

// --- flags and looks ---

void Element::setVisible(bool visible)
{
    // The repaint request is made before hiding and after showing, so in both cases the element is
    // visible when the request is made.
    if (visible == m_visible)
        return;
    if (!visible)
        update();
    m_visible = visible;
    if (visible)
        update();
    if (m_parent && !m_parent->m_inLayout && (m_align != Align::None || m_parent->m_kind == Kind::ListBox))
        m_parent->layoutChildren();
    // Hiding asks the scene's animator to finish every animation of this element.
    if (!visible && m_scene)
        m_scene->animator().finishAllFor(*this);
    if (m_scene)
        m_scene->notify(*this, visible ? SceneChange::Shown : SceneChange::Hidden);
}

void Element::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
    if (m_scene)
        m_scene->notify(*this, SceneChange::State);
}

void Element::setOpacity(float opacity)
{
    // Clamped before the no-change check, so setting 1.5 on a fully opaque element does nothing.
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

// A new style name discards all transition progress, so every transition restarts from 0.
void Element::setStyleName(QString name)
{
    m_styleName = std::move(name);
    m_styleProgress.clear();
    update();
}

float Element::styleProgress(int index) const
{
    // Indices that were never written read as 0.
    if (index < 0 || std::size_t(index) >= m_styleProgress.size())
        return 0;
    return m_styleProgress[std::size_t(index)];
}

// Only records the flags; no repaint or notification is issued here.
void Element::setInteraction(bool hovered, bool pressed, bool focused)
{
    m_hovered = hovered;
    m_pressed = pressed;
    m_focused = focused;
}

// --- properties ---

std::optional<PropertyKey> Element::resolveProperty(QStringView path) const
{
    // Matching ignores case. Most common properties have a dotted and a short spelling, so
    // "Position.X" and "x" both give prop::X; any other path goes to the kind's own resolver.
    auto is = [path](QStringView name) { return path.compare(name, Qt::CaseInsensitive) == 0; };
    if (is(u"position.x") || is(u"x"))
        return prop::X;
    if (is(u"position.y") || is(u"y"))
        return prop::Y;
    if (is(u"width") || is(u"size.width"))
        return prop::Width;
    if (is(u"height") || is(u"size.height"))
        return prop::Height;
    if (is(u"opacity"))
        return prop::Opacity;
    if (is(u"rotateangle") || is(u"rotationangle"))
        return prop::RotateAngle;
    return resolveKindProperty(path);
}

float Element::floatValue(PropertyKey key) const
{
    switch (key) {
    case prop::X: return m_x;
    case prop::Y: return m_y;
    case prop::Width: return m_w;
    case prop::Height: return m_h;
    case prop::Opacity: return m_opacity;
    case prop::RotateAngle: return m_rotation;
    default: break;
    }
    // Keys from 100 to 199 read style transition progress; key 103, for example, is transition 3.
    if (key >= prop::StyleProgressBase && key < prop::KindBase)
        return styleProgress(key - prop::StyleProgressBase);
    return kindFloat(key);
}

// The common keys go through the public setters, so parent relayout and repaints happen just as
// for a direct call.
void Element::setFloatValue(PropertyKey key, float value)
{
    switch (key) {
    case prop::X: setX(value); return;
    case prop::Y: setY(value); return;
    case prop::Width: setWidth(value); return;
    case prop::Height: setHeight(value); return;
    case prop::Opacity: setOpacity(value); return;
    case prop::RotateAngle: setRotation(value); return;
    default: break;
    }
    // Writing a style key grows the progress vector with zeros as needed: key 105 on an empty
    // vector resizes it to 6. Only a changed value repaints.
    if (key >= prop::StyleProgressBase && key < prop::KindBase) {
        const auto i = std::size_t(key - prop::StyleProgressBase);
        if (m_styleProgress.size() <= i)
            m_styleProgress.resize(i + 1, 0.0f);
        if (m_styleProgress[i] != value) {
            m_styleProgress[i] = value;
            update();
        }
        return;
    }
    setKindFloat(key, value);
}

std::optional<float> Element::floatProperty(QStringView path) const
{
    if (auto key = resolveProperty(path))
        return floatValue(*key);
    return std::nullopt;
}

// An unknown path returns false and writes nothing.
bool Element::setFloatProperty(QStringView path, float value)
{
    auto key = resolveProperty(path);
    if (!key)
        return false;
    setFloatValue(*key, value);
    return true;
}

// --- events ---

void Element::setHandler(SceneEvent event, Handler handler)
{
    m_handlers[std::size_t(event)] = std::move(handler);
}

void Element::raise(SceneEvent event)
{
    // A copy: the handler may replace itself or release this element's siblings.
    Handler h = m_handlers[std::size_t(event)];
    if (h)
        h(*this);
}

void Element::click() { raise(SceneEvent::Click); }

// Returns true only for Space, Return or Enter on an element with a bound Click handler.
bool Element::keyPressed(int qtKey)
{
    const bool activates = qtKey == Qt::Key_Space || qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter;
    if (!activates || !handler(SceneEvent::Click))
        return false;
    click();
    return true;
}

// Replacing the whole info always notifies, even when nothing changed; setAccessibleName notifies
// only when the name actually changes.
void Element::setAccessInfo(AccessInfo info)
{
    m_access = std::move(info);
    if (m_scene)
        m_scene->notify(*this, SceneChange::Name);
}

void Element::setAccessibleName(QString name)
{
    if (name == m_access.name)
        return;
    m_access.name = std::move(name);
    if (m_scene)
        m_scene->notify(*this, SceneChange::Name);
}

void Element::update()
{
    // The revision is bumped even without a scene; only the invalidation needs one.
    ++m_paintRevision;
    if (m_scene)
        m_scene->invalidate(*this);
}

void Element::update(const QRectF& part)
{
    ++m_paintRevision;
    if (m_scene)
        m_scene->invalidate(*this, part);
}

} // namespace scene
