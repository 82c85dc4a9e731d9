#include "station/station.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace station {
namespace {

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// The value of XDG_MUSIC_DIR in user-dirs.dirs: "$HOME/..." or an absolute path, in quotes.
fs::path xdgMusicDir(const fs::path &home)
{
    std::string config = env("XDG_CONFIG_HOME");
    const fs::path dirsFile = (config.empty() ? home / ".config" : fs::path(config)) / "user-dirs.dirs";
    std::ifstream in(dirsFile);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_MUSIC_DIR=";
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            return {};
        value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
            return home / fs::path(value.substr(5)).relative_path();
        return value.front() == '/' ? fs::path(value) : fs::path();
    }
    return home / "Music";
}

}  // namespace

fs::path defaultMusicDir()
{
    if (const std::string dir = env("LUMBRA_MUSIC_DIR"); !dir.empty())
        return dir;
    const std::string home = env("HOME");
    if (home.empty())
        return {};
    const fs::path music = xdgMusicDir(home).lexically_normal();
    // A music folder set to the home folder is how XDG spells "none"; its folders are no channels.
    if (music.empty() || music == fs::path(home).lexically_normal() || music == fs::path(home + "/").lexically_normal())
        return {};
    return music;
}

fs::path defaultDemoDir()
{
    // Programs that do not live beside the demo set (tests) name it.
    if (const std::string dir = env("LUMBRA_DEMO_DIR"); !dir.empty())
        return dir;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path() / "station-demo";
}

}  // namespace station
