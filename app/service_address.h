// Which service page the hidden browser plays: one named in the environment or in the settings,
// else the built-in station.
#pragma once

#include <string>

namespace platform { class Registry; }

namespace app {

// LUMBRA_SERVICE_URL, else the value "ServiceUrl" of HKCU "Software\Lumbra"; empty means the
// built-in station.
std::string configuredServiceAddress(platform::Registry& registry);

}  // namespace app
