// Draws a scene tree with QPainter: fills, gradients, radii, outlines, glows, shadows, texts,
// pictures (scaled once and cached), clipping, rotation and opacity multiplied down the tree.
// It paints what the scene's one walk (scene_walk.h) visits. A window's renderer may keep the
// frame's unchanging bottom layer as an image (see static_layer.h).
#pragma once

#include "scene/element.h"
#include "scene/scene_walk.h"

#include <QPainter>
#include <QRectF>

#include <memory>

namespace scene {

class Scene;
class StaticLayer;
struct StyleRecord;

class Renderer final : private DrawnVisitor {
public:
    explicit Renderer(const Scene& scene);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws `root` at the painter's origin; `exposed` (root coordinates) limits the work.
    // Popups inside the tree are skipped: they draw in windows of their own.
    void render(QPainter& painter, const Element& root, const QRectF& exposed);

    // For a renderer that draws one window, frame after frame, always with the same root: keeps
    // the rectangles and images at the bottom of the frame as one image at the device's pixel
    // ratio, made again when any of them, the window's size or the ratio changes. It is used when
    // the painter has no transform of its own and full opacity, and draws the same pixels. Only
    // above one device pixel per unit: there tiles and pictures cost four times as much and more,
    // at one they are drawn at their own size and the layer would save little for its memory.
    void setCachesStaticLayer(bool caches);
    // Times the static layer was drawn anew (0 without the cache).
    int staticLayerBakes() const;

private:
    enum class Pass { All, Layer, AboveLayer };
    // Draws the walk of `root` with `painter`: the pass picks the elements in or above the layer.
    void drawWalk(QPainter& painter, const Element& root, const QRectF& clip, Pass pass);
    void visit(const DrawnElement& drawn) override;
    void enterClip(const DrawnElement& drawn, const QRectF& rect) override;
    void leaveClip() override;
    void drawSelf(QPainter& p, const Element& e, const StyleRecord* style);
    // Draws the layer's part of `root` into its image, when the layer asks for it; false when this
    // frame is drawn without the layer.
    bool readyStaticLayer(QPainter& painter, const Element& root);
    void drawStaticLayer(QPainter& painter);
    void drawFocusRing(QPainter& p, const Element& e, const QTransform& t);

    const Scene& m_scene;
    QPainter* m_painter = nullptr; // while a walk is drawn
    QRectF m_exposed;
    QTransform m_rootToDevice;
    QRectF m_rootRect;
    qreal m_dpr = 1;
    Pass m_pass = Pass::All;
    std::unique_ptr<StaticLayer> m_layer;
};

} // namespace scene
