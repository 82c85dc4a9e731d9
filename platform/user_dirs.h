// The XDG user directories as `xdg-user-dir` prints them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// `name` is the xdg-user-dir name ("DOCUMENTS", "MUSIC", "DESKTOP"...). Reads `configHome`/user-dirs.dirs,
// then the environment variable XDG_<name>_DIR; falls back to `home` ("$home/Desktop" for DESKTOP).
std::string xdgUserDir(std::string_view name, const std::filesystem::path& configHome, const std::string& home);

}  // namespace platform
