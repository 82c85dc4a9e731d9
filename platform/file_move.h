// Moving a finished file into place without ever replacing a file that is already there.
#pragma once

#include <filesystem>
#include <system_error>

namespace platform {

// Renames from to `to` in one step unless `to` exists; then nothing changes and the error is
// std::errc::file_exists. Both paths must lie on the same file system.
std::error_code moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace platform
