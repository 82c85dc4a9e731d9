// The shape of a translucent window for desktops that do not compose windows: where the scene
// draws at least half opaque. Outside it the window is cut away instead of showing black.
#pragma once

#include <QImage>
#include <QRegion>

namespace scene {

// The pixels of `drawn` (a picture of the whole window in its own coordinates) whose alpha is at
// least one half; a picture without alpha is one rectangle.
QRegion drawnShape(const QImage& drawn);

} // namespace scene
