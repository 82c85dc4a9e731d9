/*
 * Walks an element tree depth first in paint order. For each element it computes the device
 * transform, the product of all opacities, the clip and the bounds padded for effects, and hands
 * them to the visitor. It then descends into the drawn children with the clip narrowed, wrapping
 * them in enterClip and leaveClip only when the element clips.
 */
#include "scene/scene_walk.h"

#include "scene/paint_parts.h"
#include "scene/scene.h"

namespace scene {

namespace {

void walk(const Scene& scene, const Element& e, const QTransform& parent, float parentOpacity, const QRectF& clip,
          bool isRoot, DrawnVisitor& visitor)
{
    const StyleRecord* style = scene.styleFor(e);
    const float opacity = parentOpacity * e.opacity() * styleOpacity(e, style);
    // Children multiply this opacity, so a faded-out element is skipped together with everything
    // it holds.
    if (opacity <= 0.001f)
        return;
    // The root's transform is already in `parent` (rootToDevice), so it is not applied a second
    // time.
    const QTransform t = isRoot ? parent : e.transformToParent() * parent;
    const QRectF bounds = t.mapRect(e.localRect().adjusted(-kEffectMargin, -kEffectMargin, kEffectMargin, kEffectMargin));
    const DrawnElement drawn{e, style, t, opacity, clip, bounds};
    visitor.visit(drawn);
    if (e.childCount() == 0)
        return;
    // The element clips when it asks to itself or when its style does.
    const bool clips = e.clipsChildren() || (style && style->clipsContent);
    QRectF childClip = clip;
    if (clips)
        childClip &= t.mapRect(e.childClipRect());
    // When the clip leaves nothing, no child could show, so the whole subtree is skipped.
    if (childClip.isEmpty())
        return;
    QTransform childBase = t;
    // Only the root's children take the content shift; it is applied before `t`, so it is in the
    // root's own coordinates.
    if (isRoot && e.contentShift() != QPointF())
        childBase = QTransform::fromTranslate(e.contentShift().x(), e.contentShift().y()) * t;
    if (clips)
        visitor.enterClip(drawn, e.childClipRect());
    for (int i = 0; i < e.childCount(); ++i) {
        const Element& c = *e.child(i);
        if (isDrawn(c))
            walk(scene, c, childBase, opacity, childClip, false, visitor);
    }
    if (clips)
        visitor.leaveClip();
}

} // namespace

void walkDrawn(const Scene& scene, const Element& root, const QTransform& rootToDevice, float opacity,
               const QRectF& clip, DrawnVisitor& visitor)
{
    walk(scene, root, rootToDevice, opacity, clip, true, visitor);
}

} // namespace scene
