#include "scene/window_shape.h"

#include "scene/renderer.h"
#include "scene/scene_view.h"

#include <QBitmap>
#include <QPainter>
#include <QTimer>

namespace scene {

QRegion drawnShape(const QImage& drawn)
{
    if (drawn.isNull())
        return {};
    if (!drawn.hasAlphaChannel())
        return QRegion(drawn.rect());
    // A threshold mask keeps the anti-aliased edges' inner half and drops faint shadows, which
    // would show as dark fringes over black.
    return QRegion(QBitmap::fromImage(drawn.createAlphaMask(Qt::ThresholdAlphaDither)));
}

WindowShaper::WindowShaper(SceneView& view) : m_view(view) {}

WindowShaper::~WindowShaper() = default;

void WindowShaper::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    QWidget* top = m_view.window();
    if (enabled) {
        update();
    } else if (top->testAttribute(Qt::WA_TranslucentBackground) && !top->mask().isEmpty()) {
        top->clearMask();
        top->update();
    }
}

void WindowShaper::repainting(const QRect& area)
{
    if (!m_enabled)
        return;
    // Only what changed can change the shape; a part outside the present one would not even be painted.
    m_dirty += area;
    schedule();
}

void WindowShaper::painted()
{
    if (m_enabled)
        schedule();
}

void WindowShaper::schedule()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, &m_view, [this] {
        m_pending = false;
        update();
    });
}

void WindowShaper::update()
{
    QWidget* top = m_view.window();
    const Element* root = m_view.renderRoot();
    if (!m_enabled || !root || !top->testAttribute(Qt::WA_TranslucentBackground))
        return;
    // The shape is in window coordinates. Outside what the scene repainted since the last time,
    // the old shape stands: drawing the whole scene for every lyric line would cost several times
    // the frame itself.
    const QPoint offset = m_view.mapTo(top, QPoint());
    const QRegion oldShape = top->mask();
    const bool whole = oldShape.isEmpty() || m_size != m_view.size();
    const QRect changed = whole ? m_view.rect() : (m_dirty & m_view.rect()).boundingRect();
    m_dirty = QRegion();
    m_size = m_view.size();
    if (changed.isEmpty())
        return;
    // What the scene draws there, at one pixel per unit.
    QImage drawn(changed.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        p.translate(-changed.topLeft());
        if (!m_renderer)
            m_renderer = std::make_unique<Renderer>(m_view.scene());
        m_renderer->render(p, *root, QRectF(changed));
    }
    QRegion shape = drawnShape(drawn).translated(changed.topLeft() + offset);
    if (!whole)
        shape = oldShape.subtracted(QRegion(changed.translated(offset))).united(shape);
    if (shape == oldShape)
        return;
    top->setMask(shape);
    // Painting is clipped to the old shape: what the new one uncovers must be drawn.
    top->update(oldShape.isEmpty() ? QRegion(top->rect()) : shape.subtracted(oldShape));
}

} // namespace scene
