#include "scene/static_layer.h"

#include "scene/kinds.h"
#include "scene/scene.h"

#include <algorithm>

namespace scene {

namespace {

// Kinds whose look changes only through their own setters, seldom: the skin's ground, frames, covers.
bool isStaticKind(Kind kind) { return kind == Kind::Rectangle || kind == Kind::Image; }

bool drawsNothing(Kind kind) { return kind == Kind::Background || kind == Kind::Layout; }

} // namespace

StaticLayer::Use StaticLayer::prepare(const Scene& scene, const Element& root, qreal dpr)
{
    m_next.dpr = dpr;
    m_next.size = root.localRect().size();
    m_next.sceneRevision = scene.revision();
    m_next.entries.clear();
    m_outside.clear();
    m_scene = &scene;
    walkDrawn(scene, root, QTransform(), 1.0f, root.localRect(), *this);
    m_scene = nullptr;

    m_holds.clear();
    if (m_next.entries.empty()) {
        m_ready = false;
        return Use::Direct;
    }
    for (const Entry& entry : m_next.entries)
        m_holds.push_back(entry.element);
    std::sort(m_holds.begin(), m_holds.end());

    if (m_ready && m_next == m_drawn)
        return Use::Ready;
    if (m_next == m_candidate) {
        std::swap(m_drawn, m_next);
        m_ready = true;
        const QSize pixels = (m_drawn.size * dpr).toSize();
        if (m_image.size() != pixels)
            m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(dpr);
        m_image.fill(Qt::transparent);
        ++m_bakes;
        return Use::Bake;
    }
    // A frame unlike the last one: changing, perhaps on every frame (a slide, a fade). The layer is
    // made only if the next frame looks the same.
    std::swap(m_candidate, m_next);
    m_ready = false;
    return Use::Direct;
}

void StaticLayer::release()
{
    m_ready = false;
    m_candidate = {};
    m_image = QImage();
}

bool StaticLayer::holds(const Element& e) const
{
    return std::binary_search(m_holds.begin(), m_holds.end(), &e);
}

void StaticLayer::visit(const DrawnElement& drawn)
{
    const Element& e = drawn.element;
    if (drawsNothing(e.kind()))
        return;
    const QRectF bounds = drawn.bounds & drawn.clip;
    if (bounds.isEmpty())
        return;
    // A focused element carries its ring, drawn with the elements outside the layer.
    const bool ringed = &e == m_scene->focused() && m_scene->focusVisible();
    const bool below = !ringed && isStaticKind(e.kind()) && drawn.transform.type() <= QTransform::TxTranslate
                       && std::none_of(m_outside.begin(), m_outside.end(),
                                       [&](const QRectF& r) { return r.intersects(bounds); });
    if (below)
        m_next.entries.push_back({&e, e.paintRevision(), drawn.transform, drawn.opacity, drawn.clip});
    else
        m_outside.push_back(bounds);
}

} // namespace scene
