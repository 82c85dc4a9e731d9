/*
 * Reports a process's memory in bytes from the process file system: the Pss line of smaps_rollup
 * when it can be read, otherwise the resident page count from statm times the page size.
 */
#include "platform/process_memory.h"

#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace platform {

namespace {

// "Pss:   123456 kB" of smaps_rollup (Linux 4.14 and later).
std::optional<std::uint64_t> pssBytes(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // Only the first Pss line counts, and a unit other than kB gives none. Example: "Pss:
        // 123456 kB" is 126,418,944 bytes.
        if (line.rfind("Pss:", 0) != 0)
            continue;
        std::istringstream fields(line.substr(4));
        std::uint64_t kib = 0;
        std::string unit;
        if (fields >> kib >> unit && unit == "kB")
            return kib * 1024;
        return std::nullopt;
    }
    return std::nullopt;
}

// The second number of statm: resident pages.
std::optional<std::uint64_t> residentBytes(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    if (!(in >> size >> resident))
        return std::nullopt;
    // If the page size cannot be queried, 4096-byte pages are assumed.
    const long page = sysconf(_SC_PAGESIZE);
    return resident * std::uint64_t(page > 0 ? page : 4096);
}

}  // namespace

std::optional<std::uint64_t> processMemoryBytes(std::int64_t pid, const std::filesystem::path& proc)
{
    // Pids of zero or below give none without any file being read.
    if (pid <= 0)
        return std::nullopt;
    const std::filesystem::path folder = proc / std::to_string(pid);
    if (const auto pss = pssBytes(folder / "smaps_rollup"))
        return pss;
    return residentBytes(folder / "statm");
}

}  // namespace platform
