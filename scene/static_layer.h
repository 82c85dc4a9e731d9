// The bottom layer of a window's frame that rarely changes (picture-filled and plain rectangles,
// images: the skin's ground, frames, covers), kept as one image at the device's pixel ratio so a
// frame copies it instead of drawing tiles and scaled pictures again. Internal to the renderer.
#pragma once

#include "scene/scene_walk.h"

#include <QImage>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <vector>

namespace scene {

class Scene;

class StaticLayer final : private DrawnVisitor {
public:
    enum class Use {
        Direct,  // draw everything as usual: the layer is not (yet) worth making
        Bake,    // draw the layer's elements into image() first, then use it
        Ready,   // image() holds the layer's elements as they are now
    };

    // Decides which elements of the frame under `root` belong to the layer: rectangles and images
    // drawn without rotation that no element outside the layer, drawn before them, overlaps (so
    // drawing the layer first keeps the order of every pair of overlapping elements). A layer is
    // made only for a frame that looks as the one before did, so a panel that slides or fades never
    // makes one per step.
    Use prepare(const Scene& scene, const Element& root, qreal dpr);
    // Whether `e` is drawn by the layer (as decided by the last prepare()).
    bool holds(const Element& e) const;
    // The layer's pixels: the root's size at the device ratio. After Bake, cleared and ready to draw into.
    QImage& image() { return m_image; }
    // Gives the image's memory back; the next frames start over.
    void release();
    // Times the layer was drawn anew.
    int bakes() const { return m_bakes; }

private:
    // What an element of the layer looked like when drawn: any change of it changes this.
    struct Entry {
        const Element* element;
        std::uint64_t revision;
        QTransform transform;
        float opacity;
        QRectF clip;
        bool operator==(const Entry&) const = default;
    };
    struct Signature {
        qreal dpr = 0;
        QSizeF size;
        std::uint64_t sceneRevision = 0;
        std::vector<Entry> entries;
        bool operator==(const Signature&) const = default;
    };

    // Sorts each element of the walk into the layer or out of it.
    void visit(const DrawnElement& drawn) override;

    const Scene* m_scene = nullptr; // while a frame is prepared
    Signature m_next;       // the frame being prepared
    Signature m_candidate;  // the last frame drawn without a layer
    Signature m_drawn;      // what image() holds
    bool m_ready = false;
    std::vector<QRectF> m_outside;          // bounds of the elements drawn outside the layer so far
    std::vector<const Element*> m_holds;    // sorted
    QImage m_image;
    int m_bakes = 0;
};

} // namespace scene
