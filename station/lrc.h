// Reader for timed lyric files (".lrc") and lyric texts stored inside song files.
// The text comes from the user's files, so the reader never throws and never trusts its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace station {

// One timed piece of a line: it is sung from timeMs, and spans the text from `begin` (a byte
// offset) to the next word's begin, the last word to the end of the text.
struct LrcWord {
    std::int64_t timeMs = 0;
    std::size_t begin = 0;
    bool operator==(const LrcWord &) const = default;
};

struct LrcLine {
    LrcLine() = default;
    LrcLine(std::int64_t time, std::string lineText) : timeMs(time), text(std::move(lineText)) {}

    std::int64_t timeMs = 0;  // when the line starts, offset already applied, never negative
    std::string text;         // UTF-8, trimmed, word-timing stamps removed
    // The line's word stamps, in text order with times never going back; empty when it has none.
    // Text before the first stamp is a word starting with the line.
    std::vector<LrcWord> words;
    std::int64_t endMs = -1;  // a stamp after the last word closes it; -1 when none does
    std::string translation;  // the line given with the same time stamp after this one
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
// ("[00:60.00]" is one minute); an [offset:] that is no number is ignored. Word stamps
// ("<mm:ss.xx>", and "[mm:ss.xx]" inside a line) leave the text and become the line's words; a
// line with several time stamps gets its words moved with each. A second line with the same
// time stamp and another text is the first one's translation (bilingual files).
Lrc parseLrc(std::string_view text);

// A lyric file's bytes: UTF-8 with or without byte order mark, UTF-16 LE/BE with one, else the
// legacy code page its whole text is judged to be in.
Lrc parseLrcFile(std::string_view bytes);

// Lyrics stored as text: LRC when it holds timed lines, else its lines shown still.
Lrc lyricsFromText(std::string_view text);

}  // namespace station
