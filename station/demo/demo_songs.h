// The demo set's song list: our own titles, lyrics and the recipe of each synthesised tune.
#pragma once

#include <string>
#include <vector>

namespace demo {

enum class Style { Ballad, Rock, Pop, Calm };

struct DemoSong {
    std::string group;
    std::string channel;
    std::string file;  // file name without extension
    std::string title;
    std::string artist;
    std::string album;
    Style style;
    unsigned seed;
    double bpm;
    int seconds;
    std::vector<std::string> lyrics;  // one line each; "*" before a line repeats it as the chorus
    std::vector<std::string> translations = {};  // of the lyric lines, in their order (a bilingual file)
    bool wordTimed = false;                      // each word of a line is stamped as it is sung
};

const std::vector<DemoSong> &demoSongs();

}  // namespace demo
