// The shape of a translucent window for desktops that do not compose windows: where the scene
// draws at least half opaque. Outside it the window is cut away instead of showing black.
#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

#include <memory>

namespace scene {

class Renderer;
class SceneView;

// The pixels of `drawn` (a picture of the whole window in its own coordinates) whose alpha is at
// least one half; a picture without alpha is one rectangle.
QRegion drawnShape(const QImage& drawn);

// Keeps the shape of a view's translucent window to what the view draws, following every repaint.
// Off again, the window is whole.
class WindowShaper {
public:
    explicit WindowShaper(SceneView& view);
    ~WindowShaper();
    WindowShaper(const WindowShaper&) = delete;
    WindowShaper& operator=(const WindowShaper&) = delete;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // The view repaints `area` (its own coordinates) or has painted: the shape follows soon.
    void repainting(const QRect& area);
    void painted();

private:
    void schedule();
    void update();

    SceneView& m_view;
    std::unique_ptr<Renderer> m_renderer; // one pixel per unit, whatever the window's ratio
    bool m_enabled = false;
    bool m_pending = false;
    QRegion m_dirty; // repainted since the shape was last worked out
    QSize m_size;    // the size the shape was worked out for
};

} // namespace scene
