// What a song file tells about itself: the names in its tags and the lyrics stored inside it.
#pragma once

#include "station/lrc.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace station {

struct SongTags {
    std::string title;   // several values joined with " / "
    std::string artist;  // several artists joined with " / "
    std::string album;
    std::int64_t durationMs = 0;
};

// Empty fields for what the file does not say. ID3 frames declared Latin-1 are read in the code page
// their bytes are judged to be in (see latin1TagTexts).
SongTags readSongTags(const std::filesystem::path &file);

// Lyrics stored in the file: ID3 SYLT (timed in milliseconds, or in MPEG frames of an MP3) before
// USLT, then the LYRICS and UNSYNCEDLYRICS fields of Vorbis comments and MP4 "©lyr". Text in LRC
// form gives timed lines, other text still lines. No lines when the file holds none.
Lrc embeddedLyrics(const std::filesystem::path &file);

}  // namespace station
