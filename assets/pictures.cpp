/*
 * Builds the program icon by adding every compiled-in size from kProgramIcons, smallest first,
 * into one QIcon.
 */
#include "assets/pictures.h"

#include <QString>

namespace lumbra::assets {

QIcon programIcon()
{
    QIcon icon;
    for (std::string_view path : kProgramIcons)
        icon.addFile(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
    return icon;
}

} // namespace lumbra::assets
