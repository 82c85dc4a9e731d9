// The last-chance error report of a start that cannot go on: a message box when a display exists,
// and always the same text on stderr.
#pragma once

#include <string_view>

namespace app {

void showLastChanceError(int argc, char* argv[], std::string_view message);

}  // namespace app
