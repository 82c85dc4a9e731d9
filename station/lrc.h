// Reader for timed lyric files (".lrc") and lyric texts stored inside song files.
// The text comes from the user's files, so the reader never throws and never trusts its input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace station {

struct LrcLine {
    std::int64_t timeMs = 0;  // when the line starts, offset already applied, never negative
    std::string text;         // UTF-8, trimmed, word-timing stamps removed
    bool operator==(const LrcLine &) const = default;
};

struct Lrc {
    std::vector<LrcLine> lines;  // sorted by time; lines with equal times keep file order
    bool timed = true;           // false: plain lyrics, every time 0, shown still
    std::string title;           // [ti:]
    std::string artist;          // [ar:]
    std::string album;           // [al:]
    std::int64_t offsetMs = 0;   // [offset:], positive shows lines earlier
    std::int64_t lengthMs = 0;   // [length:], 0 when the file does not say
};

// Lines end with CR, LF or CRLF alike.
// Reads UTF-8 text as the common LRC readers do: a line that is no timed lyric ([Chorus], an
// unclosed "[Intro", words) is skipped and the rest kept; time fields are plain numbers
// ("[00:60.00]" is one minute); an [offset:] that is no number is ignored; word stamps
// ("<mm:ss.xx>", and "[mm:ss.xx]" inside a line) are removed.
Lrc parseLrc(std::string_view text);

// A lyric file's bytes: UTF-8 with or without byte order mark, UTF-16 LE/BE with one, else the
// legacy code page its whole text is judged to be in.
Lrc parseLrcFile(std::string_view bytes);

// Lyrics stored as text: LRC when it holds timed lines, else its lines shown still.
Lrc lyricsFromText(std::string_view text);

}  // namespace station
