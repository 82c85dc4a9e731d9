// The browser-emulation value every start writes before anything else, so the embedded browser is
// configured before the first one is created.
#pragma once

#include <string>
#include <string_view>

namespace platform { class Registry; }

namespace app {

// The key below the machine hive that IsWin64 picks.
std::string browserEmulationKeyPath(bool win64);

// The value name: the file name of the program as the first command-line element gives it.
std::string executableValueName(std::string_view argv0);

// Writes 0 under the value name; throws platform::RegistryError when the write fails.
void writeBrowserEmulationValue(platform::Registry& registry, std::string_view argv0);

}  // namespace app
