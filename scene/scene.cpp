/*
 * Owns one window's element tree, its time source, animator and style book. It fans repaint
 * requests and assistive changes out to listeners. invalidate maps an element's rect up to its
 * render root, applying transforms and clipping parents. The hover, press and focus setters update
 * the elements' interaction flags, re-run their style transitions and raise events. elementLeaving
 * drops pointers to an element that leaves and cancels its animations.
 */
#include "scene/scene.h"

#include "scene/kinds.h"
#include "scene/scene_walk.h"

#include <algorithm>

namespace scene {

Scene::Scene(std::unique_ptr<TimeSource> time)
    : m_time(time ? std::move(time) : std::make_unique<SteadyTimeSource>()),
      m_animator(std::make_unique<Animator>(*m_time))
{
}

Scene::~Scene()
{
    // Listeners and the host go before the tree, so elements leaving during the reset reach no
    // listener and no host.
    m_listeners.clear();
    m_changeListeners.clear();
    m_popupHost = nullptr;
    m_root.reset();
}

void Scene::setRoot(std::unique_ptr<Element> root)
{
    // The old tree is destroyed before the new one is installed.
    m_root.reset();
    m_root = std::move(root);
    if (m_root)
        m_root->setSceneRecursive(this);
}

std::unique_ptr<Element> Scene::takeRoot()
{
    // The tree stops pointing at the scene before the scene gives up ownership.
    if (m_root)
        m_root->setSceneRecursive(nullptr);
    return std::move(m_root);
}

Element* Scene::findByName(QStringView name) const
{
    return m_root ? m_root->findByName(name) : nullptr;
}

void Scene::setStyleBook(StyleBook book)
{
    m_styles = std::move(book);
    // The new revision tells caches keyed on elements that the old styles are stale.
    ++m_revision;
    if (m_root)
        m_root->update();
}

const StyleRecord* Scene::styleFor(const Element& element) const
{
    return m_styles.find(element.styleName());
}

int Scene::addRepaintListener(RepaintListener listener)
{
    m_listeners.emplace_back(m_nextListener, std::move(listener));
    // One counter serves both listener kinds and starts at 1, so ids never repeat and 0 is never
    // an id.
    return m_nextListener++;
}

void Scene::removeRepaintListener(int id)
{
    std::erase_if(m_listeners, [id](const auto& l) { return l.first == id; });
}

const Element* Scene::renderRootOf(const Element& element) const
{
    const Element* e = &element;
    while (e->parent() && !isPopupKind(*e))
        e = e->parent();
    return e;
}

void Scene::invalidate(const Element& element)
{
    // Grown by kEffectMargin on each side, so drawn effects beyond the element's rect are
    // repainted too.
    invalidate(element, element.localRect().adjusted(-kEffectMargin, -kEffectMargin, kEffectMargin, kEffectMargin));
}

void Scene::invalidate(const Element& element, const QRectF& part)
{
    if (m_listeners.empty() || part.isEmpty())
        return;
    QRectF rect = part;
    const Element* e = &element;
    // Climbs to the root or the first popup. Each step maps the rect into the parent and cuts it
    // to a clipping parent's rect, grown by the effect margin. A hidden element on the way means
    // nothing shows.
    for (; e->parent() && !isPopupKind(*e); e = e->parent()) {
        if (!e->visible())
            return;
        rect = e->transformToParent().mapRect(rect);
        const Element* p = e->parent();
        // A popup's own clip is not applied.
        if (p->clipsChildren() && !isPopupKind(*p))
            rect &= p->childClipRect().adjusted(-kEffectMargin, -kEffectMargin, kEffectMargin, kEffectMargin);
    }
    if (!e->visible())
        return; // a closed popup or a hidden root shows nothing
    // Only a rect coming from inside the popup moves by its content shift; a popup invalidating
    // itself already uses its own coordinates.
    if (isPopupKind(*e) && e != &element)
        rect.translate(e->contentShift());
    if (rect.isEmpty())
        return;
    for (auto& [id, listener] : m_listeners)
        listener(e, rect);
}

int Scene::addChangeListener(ChangeListener listener)
{
    m_changeListeners.emplace_back(m_nextListener, std::move(listener));
    return m_nextListener++;
}

void Scene::removeChangeListener(int id)
{
    std::erase_if(m_changeListeners, [id](const auto& l) { return l.first == id; });
}

void Scene::notify(Element& element, SceneChange change)
{
    // A listener may remove itself or another one: walk a copy.
    if (m_changeListeners.empty())
        return;
    const auto listeners = m_changeListeners;
    for (const auto& [id, listener] : listeners)
        listener(element, change);
}

void Scene::setFocusVisible(bool visible)
{
    if (visible == m_focusVisible)
        return;
    m_focusVisible = visible;
    if (m_focused)
        m_focused->update();
}

void Scene::elementLeaving(Element& element)
{
    ++m_revision;
    // Listeners hear Removed while the element is still hovered, pressed or focused in the scene.
    notify(element, SceneChange::Removed);
    if (m_hovered == &element)
        m_hovered = nullptr;
    if (m_pressed == &element)
        m_pressed = nullptr;
    if (m_focused == &element)
        m_focused = nullptr;
    // Animations stop so none writes to the leaving element.
    m_animator->cancelAllFor(element);
}

void Scene::setHovered(Element* element)
{
    if (element == m_hovered)
        return;
    Element* old = m_hovered;
    m_hovered = element;
    if (old) {
        old->setInteraction(false, old->isPressed(), old->isFocused());
        updateTriggers(*old);
        old->raise(SceneEvent::MouseLeave);
    }
    // The leave handler may have changed the hovered element again.
    if (element && m_hovered == element) {
        element->setInteraction(true, element->isPressed(), element->isFocused());
        updateTriggers(*element);
        element->raise(SceneEvent::MouseEnter);
    }
}

// Unlike hover and focus, a change of press raises no events.
void Scene::setPressed(Element* element)
{
    if (element == m_pressed)
        return;
    Element* old = m_pressed;
    m_pressed = element;
    if (old) {
        old->setInteraction(old->isHovered(), false, old->isFocused());
        updateTriggers(*old);
    }
    if (element) {
        element->setInteraction(element->isHovered(), true, element->isFocused());
        updateTriggers(*element);
    }
}

void Scene::setFocus(Element* element)
{
    if (element == m_focused)
        return;
    Element* old = m_focused;
    m_focused = element;
    if (old) {
        old->setInteraction(old->isHovered(), old->isPressed(), false);
        updateTriggers(*old);
        // Repainted so the focus ring appears or goes.
        old->update();
        old->raise(SceneEvent::KillFocus);
    }
    // KillFocus handlers may have moved the focus; the new element only gets it if it is still the
    // target.
    if (element && m_focused == element) {
        element->setInteraction(element->isHovered(), element->isPressed(), true);
        updateTriggers(*element);
        element->update();
        notify(*element, SceneChange::Focus);
        element->raise(SceneEvent::EnterFocus);
    }
}

void Scene::updateTriggers(Element& element)
{
    const StyleRecord* style = styleFor(element);
    if (!style)
        return;
    // Glows depend on the interaction state, so the element is redrawn on any trigger check.
    if (!style->glows.empty())
        element.update();
    for (std::size_t i = 0; i < style->transitions.size(); ++i) {
        const Transition& tr = style->transitions[i];
        // Each transition animates its own key: base plus its index.
        const PropertyKey key = prop::StyleProgressBase + PropertyKey(i);
        const bool on = triggerHolds(tr.when, element);
        const float target = on ? 1.0f : 0.0f;
        const float now = element.styleProgress(int(i));
        // Nothing running and already at the target: no work.
        if (m_animator->runningOn(element, key) == 0 && now == target)
            continue;
        // Runs from the current point; a partial run takes the matching part of the time.
        const double seconds = (on ? tr.forwardSeconds : tr.backSeconds) * std::abs(target - now);
        // Runs under a millisecond, or on a hidden element, jump straight to the target.
        if (seconds < 0.001 || !element.visible()) {
            m_animator->stopOn(element, key);
            element.setFloatValue(key, target);
            continue;
        }
        AnimationSpec params;
        params.property = key;
        params.start = now;
        params.target = target;
        params.duration = seconds;
        // The newer run owns the property; an older one in the other direction would fight it.
        m_animator->stopOn(element, key);
        m_animator->start(element, std::move(params));
    }
}

namespace {

Element* hitRecursive(const Element& e, QPointF local)
{
    // The point lies outside the clip rect.
    if (e.clipsChildren() && !e.childClipRect().contains(local)) {
        // Children are cut off here; only the element itself can be hit.
    } else {
        // Later children draw on top, so they are tested first.
        for (int i = e.childCount() - 1; i >= 0; --i) {
            const Element& c = *e.child(i);
            if (!isDrawn(c) || !c.enabled())
                continue;
            // The inverted transform maps the parent's point into the child's local coordinates.
            const QPointF cl = c.transformToParent().inverted().map(local);
            if (Element* h = hitRecursive(c, cl))
                return h;
        }
    }
    // The element itself is tested after its children, so a child on top wins.
    if (e.hitTest() && e.localRect().contains(local))
        return const_cast<Element*>(&e);
    return nullptr;
}

} // namespace

Element* Scene::hitTest(const Element& renderRoot, QPointF point) const
{
    if (!renderRoot.visible() || !renderRoot.enabled())
        return nullptr;
    // The render root draws at the window's origin, its children shifted by its content offset.
    const Element& r = renderRoot;
    for (int i = r.childCount() - 1; i >= 0; --i) {
        const Element& c = *r.child(i);
        if (!isDrawn(c) || !c.enabled())
            continue;
        // The content shift applies only at the render root, before the children's own transforms.
        const QPointF cl = c.transformToParent().inverted().map(point - r.contentShift());
        if (Element* h = hitRecursive(c, cl))
            return h;
    }
    // The render root itself is tested unshifted, at the window's origin.
    if (r.hitTest() && r.localRect().contains(point))
        return const_cast<Element*>(&r);
    return nullptr;
}

} // namespace scene
