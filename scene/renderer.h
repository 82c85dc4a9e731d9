// Draws a scene tree with QPainter: fills, gradients, radii, outlines, glows, shadows, texts,
// pictures (scaled once and cached), clipping, rotation and opacity multiplied down the tree.
#pragma once

#include "scene/element.h"

#include <QPainter>
#include <QRectF>

namespace scene {

class Scene;
struct StyleRecord;

class Renderer {
public:
    explicit Renderer(const Scene& scene) : m_scene(scene) {}
    // Draws `root` at the painter's origin; `exposed` (root coordinates) limits the work.
    // Popups inside the tree are skipped: they draw in windows of their own.
    void render(QPainter& painter, const Element& root, const QRectF& exposed);

private:
    void drawTree(QPainter& p, const Element& e, const QTransform& parent, float parentOpacity,
                  bool isRoot);
    void drawSelf(QPainter& p, const Element& e, const StyleRecord* style);
    void drawFocusRing(QPainter& p, const Element& e, const QTransform& t);

    const Scene& m_scene;
    QRectF m_exposed;
    QTransform m_rootToDevice;
    QRectF m_rootRect;
    qreal m_dpr = 1;
};

} // namespace scene
