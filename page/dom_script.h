// The script that runs the document operations inside the page, in a world of its own that the
// page's scripts cannot see or change.
#pragma once

#include <QString>

namespace page {

// Defines globalThis.__lumbra in the world it runs in; running it again changes nothing.
const QString& domLibrary();

// The console message by which the script says that something a read looked at may have changed.
inline constexpr QStringView kChangeMark = u"lumbra:reads-may-have-changed";

}  // namespace page
