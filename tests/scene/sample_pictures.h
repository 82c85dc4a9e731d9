// Pictures for the sample form, painted here so no outside art is needed.
#pragma once

#include "scene/picture.h"
#include "scene/style_book.h"

#include <optional>

namespace scene::sample {

// Resolves the picture references of sample_form.json ("P1", "P3", "P4", "P5", "P9" and the glyph
// names); unknown references give nothing.
std::optional<Picture> picture(const QString& ref);

// The sample form's path (next to this file).
QString formPath();

// The style book the sample form names its styles from: the main window's, as the sample is a
// window of that kind.
StyleBook styles();

} // namespace scene::sample
