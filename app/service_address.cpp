#include "app/service_address.h"

#include <cstdlib>

#include "platform/registry.h"

namespace app {

std::string configuredServiceAddress(platform::Registry& registry)
{
    std::string stored;
    try {
        stored = registry.RegReadString(platform::RootKey::CurrentUser, "Software\\Lumbra", "ServiceUrl").text;
    } catch (const platform::RegistryError&) {
        // A value of the wrong type is no address; the station plays.
    }
    if (const char* fromEnvironment = std::getenv("LUMBRA_SERVICE_URL"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return stored;
}

}  // namespace app
