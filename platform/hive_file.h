// One hive file on disk: read and changed under an advisory lock, written atomically.
#pragma once

#include "platform/reg_format.h"

#include <filesystem>
#include <functional>
#include <string>

namespace platform::hive {

// Receives what the reader noticed in a hive file (lines kept verbatim, values read in part).
using ProblemSink = std::function<void(const std::filesystem::path& file, std::string_view problem)>;

// Writes the bytes to a temporary file beside `file`, syncs it and renames it over `file`.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Reads the hive under its lock, hands it to `change` and writes it back when `change` returns true.
// Every call re-reads the file, so values written by other processes in between are kept.
// A file that is no .reg file at all is moved aside to "<name>.corrupt-<time>" and the hive starts empty.
// Returns false when the hive could not be read or the changed hive could not be written; then
// `failure`, when given, names the file and the reason. Without a sink, problems go to stderr.
bool updateHive(const std::filesystem::path& file, const std::string& rootName,
                const std::function<bool(reg::Hive&)>& change, const ProblemSink& problems = {},
                std::string* failure = nullptr);

// Reads the hive without creating anything; an unreadable or missing file gives an empty hive.
reg::Hive readHive(const std::filesystem::path& file, const std::string& rootName,
                   const ProblemSink& problems = {});

}  // namespace platform::hive
