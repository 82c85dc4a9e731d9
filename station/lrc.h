// Reader for timed lyric files (".lrc"), as found beside songs in a music folder.
// The text comes from the user's files, so the reader never throws and never trusts its input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace station {

struct LrcLine {
    std::int64_t timeMs = 0;  // when the line starts, offset already applied, never negative
    std::string text;         // UTF-8, trimmed, word-timing tags removed
    bool operator==(const LrcLine &) const = default;
};

struct Lrc {
    std::vector<LrcLine> lines;  // sorted by time; lines with equal times keep file order
    std::string title;           // [ti:]
    std::string artist;          // [ar:]
    std::string album;           // [al:]
    std::int64_t offsetMs = 0;   // [offset:], positive shows lines earlier
    std::int64_t lengthMs = 0;   // [length:], 0 when the file does not say
};

// A file that is not UTF-8, holds a NUL, or has a broken tag gives an Lrc without lines.
Lrc parseLrc(std::string_view text);

}  // namespace station
