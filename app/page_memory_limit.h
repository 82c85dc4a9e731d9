// The most memory the service page's renderer may hold before the page is loaded again: the text
// value "PageMemoryLimitMB" of HKCU "Software\Lumbra", in MiB.
#pragma once

#include <cstdint>

namespace platform { class Registry; }

namespace app {

// In bytes; 0 when the value is missing or no positive whole number (the automatic limit).
std::uint64_t configuredPageMemoryLimit(platform::Registry& registry);

}  // namespace app
