#include "settings/save_path.h"

namespace settings {

QString savePath;

}  // namespace settings
