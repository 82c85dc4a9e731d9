#include "platform/file_move.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::error_code moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    // Some file systems (network and FUSE ones) cannot rename without replacing; a hard link
    // refuses an existing name just as well, and where links are missing too nothing is moved.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return {errno, std::generic_category()};
    if (::link(from.c_str(), to.c_str()) != 0)
        return {errno, std::generic_category()};
    ::unlink(from.c_str());
    return {};
}

}  // namespace platform
