// The program-wide download folder: set at start-up and by OK in the settings, read by downloads.
#pragma once

#include <QString>

namespace settings {

// A folder path; a trailing separator is not guaranteed either way.
extern QString savePath;

}  // namespace settings
