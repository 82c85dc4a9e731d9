// The script that runs the document operations inside the page, in a world of its own that the
// page's scripts cannot see or change.
#pragma once

#include <QString>

namespace page {

// Defines globalThis.__lumbra in the world it runs in; running it again changes nothing.
const QString& domLibrary();

}  // namespace page
