/*
 * Builds the registry path and value name for the browser-emulation setting, and writes 0 there
 * under the local-machine root.
 */
#include "app/browser_emulation.h"

#include "platform/registry.h"
#include "platform/system.h"

namespace app {

std::string browserEmulationKeyPath(bool win64)
{
    // The flag picks between the Wow6432Node path and the plain one.
    return win64 ? "SOFTWARE\\Wow6432Node\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION"
                 : "SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
}

std::string executableValueName(std::string_view argv0)
{
    // Only '/' counts as a separator: "dir/app.exe" gives "app.exe", while a path using
    // backslashes comes back whole.
    const auto slash = argv0.find_last_of('/');
    return std::string(slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1));
}

void writeBrowserEmulationValue(platform::Registry& registry, std::string_view argv0)
{
    registry.RegWriteInteger(0, executableValueName(argv0), browserEmulationKeyPath(platform::IsWin64()),
                             platform::RootKey::LocalMachine);
}

}  // namespace app
