#include "scene/renderer.h"

#include "scene/kinds.h"
#include "scene/paint_parts.h"
#include "scene/scene.h"

namespace scene {

namespace {

constexpr qreal kEffectMargin = 8;

bool isPopupKind(const Element& e) { return e.kind() == Kind::Popup || e.kind() == Kind::MessagePopup; }

// Opacity the style gives the element now (its base, or an Opacity transition's current value).
float styleOpacity(const Element& e, const StyleRecord* style)
{
    if (!style)
        return 1;
    float o = style->opacity;
    for (std::size_t i = 0; i < style->transitions.size(); ++i) {
        const Transition& t = style->transitions[i];
        if (t.what == Animated::Opacity)
            o = t.fromValue + (t.toValue - t.fromValue) * e.styleProgress(int(i));
    }
    return o;
}

} // namespace

void Renderer::render(QPainter& painter, const Element& root, const QRectF& exposed)
{
    if (!root.visible())
        return;
    m_exposed = exposed;
    m_dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    m_rootToDevice = painter.worldTransform();
    m_rootRect = root.localRect();
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                           | QPainter::SmoothPixmapTransform);
    drawTree(painter, root, painter.worldTransform(), float(painter.opacity()), true);
    painter.restore();
}

void Renderer::drawTree(QPainter& p, const Element& e, const QTransform& parent, float parentOpacity,
                        bool isRoot)
{
    const StyleRecord* style = m_scene.styleFor(e);
    const float opacity = parentOpacity * e.opacity() * styleOpacity(e, style);
    if (opacity <= 0.001f)
        return;
    const QTransform t = isRoot ? parent : e.transformToParent() * parent;
    p.setWorldTransform(t);
    p.setOpacity(opacity);
    const QRectF deviceBounds = t.mapRect(e.localRect().adjusted(-kEffectMargin, -kEffectMargin,
                                                                 kEffectMargin, kEffectMargin));
    const QRectF exposedDevice = m_rootToDevice.mapRect(m_exposed);
    if (deviceBounds.intersects(exposedDevice))
        drawSelf(p, e, style);

    if (&e == m_scene.focused() && m_scene.focusVisible())
        drawFocusRing(p, e, t);
    if (e.childCount() == 0)
        return;
    const bool clip = e.clipsChildren() || (style && style->clipsContent);
    QTransform childBase = t;
    if (isRoot && e.contentShift() != QPointF())
        childBase = QTransform::fromTranslate(e.contentShift().x(), e.contentShift().y()) * t;
    if (clip) {
        const QRectF clipRect = e.childClipRect();
        if (!t.mapRect(clipRect).intersects(exposedDevice))
            return;
        p.save();
        p.setWorldTransform(t);
        p.setClipRect(clipRect, Qt::IntersectClip);
    }
    for (int i = 0; i < e.childCount(); ++i) {
        const Element& c = *e.child(i);
        if (!c.visible() || isPopupKind(c) || c.kind() == Kind::FloatAnimation)
            continue;
        drawTree(p, c, childBase, opacity, false);
    }
    if (clip)
        p.restore();
}

void Renderer::drawFocusRing(QPainter& p, const Element& e, const QTransform& t)
{
    const FocusRing& ring = m_scene.styleBook().focusRing();
    if (!ring.color.isValid())
        return;
    p.save();
    // Kept inside the window, so the ring of a control at its edge is not cut off.
    const QTransform toRoot = t * m_rootToDevice.inverted();
    const qreal edge = ring.width / 2 + (ring.halo.isValid() ? 1 : 0);
    const QRectF r = toRoot.mapRect(e.localRect().adjusted(-ring.outset, -ring.outset, ring.outset, ring.outset))
                         .intersected(m_rootRect.adjusted(edge, edge, -edge, -edge));
    p.setWorldTransform(m_rootToDevice);
    p.setBrush(Qt::NoBrush);
    if (ring.halo.isValid()) {
        p.setPen(QPen(ring.halo, ring.width + 2));
        p.drawRoundedRect(r, ring.radius, ring.radius);
    }
    p.setPen(QPen(ring.color, ring.width));
    p.drawRoundedRect(r, ring.radius, ring.radius);
    p.restore();
}

void Renderer::drawSelf(QPainter& p, const Element& e, const StyleRecord* style)
{
    PaintContext ctx{p, m_scene, style, m_dpr};
    switch (e.kind()) {
    case Kind::Background:
    case Kind::Layout:
    case Kind::FloatAnimation:
        return;
    case Kind::Rectangle: paintRectangle(ctx, static_cast<const Rectangle&>(e)); return;
    case Kind::Text:
    case Kind::Label:
    case Kind::ListItem: paintTextElement(ctx, static_cast<const TextElement&>(e)); return;
    case Kind::Image: paintImage(ctx, static_cast<const Image&>(e)); return;
    case Kind::PictureButton: paintPictureButton(ctx, static_cast<const PictureButton&>(e)); return;
    case Kind::Button:
    case Kind::SpeedButton: paintButton(ctx, static_cast<const ButtonBase&>(e)); return;
    case Kind::CheckBox: paintCheckBox(ctx, static_cast<const CheckBox&>(e)); return;
    case Kind::TextBox:
    case Kind::Memo: paintEdit(ctx, static_cast<const EditBase&>(e)); return;
    case Kind::ListBox: paintListBox(ctx, e); return;
    case Kind::TrackBar: paintTrackBar(ctx, static_cast<const TrackBar&>(e)); return;
    case Kind::Popup:
    case Kind::MessagePopup: paintPopup(ctx, e); return;
    }
}

} // namespace scene
