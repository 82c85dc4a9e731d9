// How much memory a process holds, as the kernel accounts for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace platform {

// The proportional set size of process `pid` (its own pages plus its share of the pages it shares
// with others), in bytes, else its resident size; none when the process is gone or nothing tells.
// `proc` is the process file system's folder (tests give a fixture folder).
std::optional<std::uint64_t> processMemoryBytes(std::int64_t pid,
                                                const std::filesystem::path& proc = "/proc");

}  // namespace platform
