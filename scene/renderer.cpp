/*
 * Paints a scene tree as a DrawnVisitor: walkDrawn calls visit for each drawn element, and
 * enterClip and leaveClip around clipped subtrees. render records the frame's pixel ratio, exposed
 * rect, root transform and root rect, and may ready the static layer first. With the layer it
 * blits the layer's image and then walks again only for the elements above it. Without the layer a
 * single pass draws everything. m_painter and m_pass hold only for the length of one drawWalk.
 */
#include "scene/renderer.h"

#include "scene/kinds.h"
#include "scene/paint_parts.h"
#include "scene/scene.h"
#include "scene/static_layer.h"

namespace scene {

namespace {

constexpr QPainter::RenderHints kRenderHints = QPainter::Antialiasing | QPainter::TextAntialiasing
                                               | QPainter::SmoothPixmapTransform;

} // namespace

Renderer::Renderer(const Scene& scene) : m_scene(scene) {}

Renderer::~Renderer() = default;

void Renderer::setCachesStaticLayer(bool caches)
{
    // Unchanged setting: an existing layer keeps its image.
    if (caches == bool(m_layer))
        return;
    m_layer = caches ? std::make_unique<StaticLayer>() : nullptr;
}

int Renderer::staticLayerBakes() const
{
    return m_layer ? m_layer->bakes() : 0;
}

void Renderer::render(QPainter& painter, const Element& root, const QRectF& exposed)
{
    if (!root.visible())
        return;
    // A painter without a device counts as one device pixel per unit.
    m_dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Must run before m_rootToDevice is set: a bake resets it to identity for the image, and the
    // next lines restore it for the window.
    const bool layered = readyStaticLayer(painter, root);
    m_exposed = exposed;
    m_rootToDevice = painter.worldTransform();
    m_rootRect = root.localRect();
    painter.save();
    painter.setRenderHints(kRenderHints);
    if (layered)
        drawStaticLayer(painter);
    // The exposed rect is in root coordinates; the walk clips in device coordinates.
    drawWalk(painter, root, m_rootToDevice.mapRect(m_exposed), layered ? Pass::AboveLayer : Pass::All);
    painter.restore();
}

bool Renderer::readyStaticLayer(QPainter& painter, const Element& root)
{
    // The layer's pixels only match a painter with no transform and full opacity; false draws the
    // whole frame in one All pass.
    if (!m_layer || !painter.worldTransform().isIdentity() || painter.opacity() != 1.0)
        return false;
    // At one device pixel per unit or less the layer is not used, so its memory is given back.
    if (m_dpr <= 1) {
        m_layer->release();
        return false;
    }
    // Direct skips the layer for this frame and Bake redraws its image. Any other answer reuses
    // the image as it is.
    const StaticLayer::Use use = m_layer->prepare(m_scene, root, m_dpr);
    if (use == StaticLayer::Use::Direct)
        return false;
    if (use == StaticLayer::Use::Bake) {
        QPainter layer(&m_layer->image());
        layer.setRenderHints(kRenderHints);
        // The image is drawn with its own painter from the root's origin, over the root's whole
        // rect.
        m_rootToDevice = QTransform();
        drawWalk(layer, root, root.localRect(), Pass::Layer);
    }
    return true;
}

void Renderer::drawWalk(QPainter& painter, const Element& root, const QRectF& clip, Pass pass)
{
    m_painter = &painter;
    m_pass = pass;
    walkDrawn(m_scene, root, painter.worldTransform(), float(painter.opacity()), clip, *this);
    // Restored so that m_painter is only set while a walk runs.
    m_pass = Pass::All;
    m_painter = nullptr;
}

void Renderer::drawStaticLayer(QPainter& painter)
{
    const QImage& image = m_layer->image();
    // Device pixels onto device pixels: a plain copy of the exposed part, nothing resampled.
    const QRect source = QRectF(m_exposed.topLeft() * m_dpr, m_exposed.size() * m_dpr).toAlignedRect()
                         & image.rect();
    if (source.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The world transform is the identity here (readyStaticLayer requires it), so scaling by
    // 1/ratio puts each image pixel on one device pixel.
    painter.setWorldTransform(QTransform::fromScale(1 / m_dpr, 1 / m_dpr));
    painter.drawImage(QRectF(source), image, QRectF(source));
    painter.restore();
}

void Renderer::visit(const DrawnElement& drawn)
{
    QPainter& p = *m_painter;
    const Element& e = drawn.element;
    p.setWorldTransform(drawn.transform);
    p.setOpacity(drawn.opacity);
    // All draws every element in the clip, Layer only the ones the layer holds, and AboveLayer
    // only the others. m_layer is dereferenced only in the last two passes, which run only when a
    // layer exists.
    if (drawn.inClip() && (m_pass == Pass::All || (m_pass == Pass::Layer) == m_layer->holds(e)))
        drawSelf(p, e, drawn.style);
    // The ring follows the focus, so it is never part of the static layer.
    if (m_pass != Pass::Layer && &e == m_scene.focused() && m_scene.focusVisible())
        drawFocusRing(p, e, drawn.transform);
}

void Renderer::enterClip(const DrawnElement& drawn, const QRectF& rect)
{
    // Paired with the restore in leaveClip; nested clips intersect.
    m_painter->save();
    m_painter->setWorldTransform(drawn.transform);
    m_painter->setClipRect(rect, Qt::IntersectClip);
}

void Renderer::leaveClip()
{
    m_painter->restore();
}

void Renderer::drawFocusRing(QPainter& p, const Element& e, const QTransform& t)
{
    const FocusRing& ring = m_scene.styleBook().focusRing();
    // An invalid ring colour turns the ring off.
    if (!ring.color.isValid())
        return;
    p.save();
    // Kept inside the window, so the ring of a control at its edge is not cut off.
    const QTransform toRoot = t * m_rootToDevice.inverted();
    // Half the pen lies outside the path, and the halo pen is 2 wider. With width 2 and a halo,
    // edge = 2, so the whole halo stays inside the root rect.
    const qreal edge = ring.width / 2 + (ring.halo.isValid() ? 1 : 0);
    const QRectF r = toRoot.mapRect(e.localRect().adjusted(-ring.outset, -ring.outset, ring.outset, ring.outset))
                         .intersected(m_rootRect.adjusted(edge, edge, -edge, -edge));
    p.setWorldTransform(m_rootToDevice);
    p.setBrush(Qt::NoBrush);
    if (ring.halo.isValid()) {
        // The halo goes first and wider, so the coloured stroke lies over its middle.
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
    // These kinds draw nothing themselves; the walk still visits their children.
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
