// The one walk of what a window draws: which children of an element it draws (isDrawn), in paint
// order, and with what transform, opacity and clip each one is drawn (walkDrawn). The renderer
// paints what the walk visits and the static layer picks its elements from the same visits; hit
// testing and the reading order take their children by the same rule.
#pragma once

#include "scene/element.h"

#include <QRectF>
#include <QTransform>

namespace scene {

class Scene;
struct StyleRecord;

// Whether the window that draws an element's container draws the element: it is visible and
// neither a popup (drawn in a window of its own) nor an animation.
inline bool isDrawn(const Element& e)
{
    return e.visible() && !isPopupKind(e) && e.kind() != Kind::FloatAnimation;
}

// An element as the walk reaches it.
struct DrawnElement {
    const Element& element;
    const StyleRecord* style; // its named style, or nullptr
    QTransform transform;     // from its coordinates to the device's
    float opacity;            // its own and its style's, times its containers'
    QRectF clip;              // in device coordinates: what its containers' clips leave of the wanted area
    QRectF bounds;            // in device coordinates: where it may paint, its glows and shadows included

    // Whether anything it paints can fall inside the clip.
    bool inClip() const { return bounds.intersects(clip); }
};

class DrawnVisitor {
public:
    // Each element that is drawn, before what it holds.
    virtual void visit(const DrawnElement& drawn) = 0;
    // What `drawn` holds is cut to `rect` in its own coordinates, until the matching leaveClip().
    virtual void enterClip(const DrawnElement& /*drawn*/, const QRectF& /*rect*/) {}
    virtual void leaveClip() {}

protected:
    ~DrawnVisitor() = default;
};

// Visits `root` and what it draws, depth first in paint order (a later sibling above an earlier
// one). `rootToDevice` and `opacity` are those `root` is drawn with; `clip` is the wanted area in
// device coordinates. Left out, with all they hold: elements faded out entirely, and the content
// of a clipping element whose clip leaves nothing of `clip`. Children of the root are shifted by
// its content offset (a popup's slide).
void walkDrawn(const Scene& scene, const Element& root, const QTransform& rootToDevice, float opacity,
               const QRectF& clip, DrawnVisitor& visitor);

} // namespace scene
