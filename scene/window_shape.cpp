#include "window_shape.h"

#include <QBitmap>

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

} // namespace scene
