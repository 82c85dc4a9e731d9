/*
 * Builds the hive, autostart and user-folder locations of the session from the environment. The
 * home folder (HOME, else the password entry, else "/") and the config folder derived from it are
 * worked out once, in defaultRegistryLocations. The userDir callback keeps copies of both and
 * calls xdgUserDir each time it is asked, so user-dirs.dirs is read again on every call.
 */
#include "platform/registry.h"
#include "platform/user_dirs.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::filesystem::path configHome(const std::string& home)
{
    // A relative XDG_CONFIG_HOME is ignored, and home/.config is used instead.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return config;
    return std::filesystem::path(home) / ".config";
}

// A backslash is dropped and the character after it is kept as it is; a lone trailing backslash
// stays. Only a leading $HOME is expanded: with home "/h", "$HOME/Music" gives "/h/Music", because
// substr(5) keeps the slash.
std::string withHome(std::string_view value, const std::string& home)
{
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        unescaped += value[i];
    }
    if (unescaped == "$HOME")
        return home;
    if (unescaped.starts_with("$HOME/"))
        return home + unescaped.substr(5);
    return unescaped;
}

}  // namespace

std::string xdgUserDir(std::string_view name, const std::filesystem::path& config, const std::string& home)
{
    const std::string variable = "XDG_" + std::string(name) + "_DIR";
    std::ifstream file(config / "user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(file, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        std::string_view entry(line);
        entry.remove_prefix(start);
        if (!entry.starts_with(variable + "="))
            continue;
        auto value = entry.substr(variable.size() + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.remove_suffix(1);
        // Quotes are stripped only when they enclose the whole value.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        found = withHome(value, home);  // the last assignment wins, as in the shell
    }
    // An empty or missing value falls back to the environment variable, then to home/Desktop for
    // DESKTOP or to home for any other name. This includes an assignment of "" that overrode an
    // earlier line.
    if (found.empty())
        if (const char* fromEnvironment = std::getenv(variable.c_str()); fromEnvironment && *fromEnvironment)
            found = fromEnvironment;
    if (found.empty())
        found = name == "DESKTOP" ? home + "/Desktop" : home;
    return found;
}

RegistryLocations defaultRegistryLocations()
{
    const std::string home = homeFolder();
    const auto config = configHome(home);
    RegistryLocations locations;
    locations.userHive = config / "lumbra" / "user.reg";
    if (const char* machine = std::getenv("LUMBRA_MACHINE_HIVE"); machine && *machine)
        locations.machineHive = machine;
    else
        locations.machineHive = config / "lumbra" / "machine.reg";
    locations.autostartDir = config / "autostart";
    locations.userDir = [config, home](std::string_view name) { return xdgUserDir(name, config, home); };
    return locations;
}

}  // namespace platform
