// The station's music: channels made from the folders of a music folder, with tags,
// covers and lyrics read from the files themselves.
#pragma once

#include "station/lrc.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace station {

struct Song {
    int id = 0;
    int channel = 0;
    std::filesystem::path file;
    std::string title;
    std::string artist;
    std::string album;
    std::string mimeType;
    std::int64_t durationMs = 0;
};

struct Channel {
    std::string name;   // link text on the page: survives lower- then upper-casing of A-Z
    std::string group;  // heading of the channel's column
    std::vector<int> songs;
};

struct Picture {
    std::string mimeType;
    std::string data;
};

class Library {
public:
    // Folders with playable files are channels in the group "我的音乐"; a folder holding only
    // folders is a group of its own; files directly in the root form the channel "全部歌曲".
    // Audio files the page's engine cannot play are left out and counted in leftOut().
    static Library scan(const std::filesystem::path &root);

    // Why songs were left out ("Ogg Vorbis") and how many of each; empty when none were.
    const std::map<std::string, int> &leftOut() const { return m_leftOut; }
    // One line for the log: "left out 3 songs the player cannot play: 2 Ogg Vorbis, 1 ..."; empty when none.
    std::string leftOutSummary() const;

    bool empty() const { return m_channels.empty(); }
    const std::vector<Channel> &channels() const { return m_channels; }
    const std::vector<Song> &songs() const { return m_songs; }
    const Song *song(int id) const;

    // Markup of the channel groups, in the form the player's channel reader expects.
    std::string channelListHtml() const;
    // The channels and their songs; each song's page address starts with the station's base path.
    std::string toJson(std::string_view base) const;

private:
    void addChannel(std::string name, std::string group, const std::vector<std::filesystem::path> &files);
    std::vector<std::filesystem::path> playableFiles(const std::filesystem::path &dir);

    std::vector<Channel> m_channels;
    std::vector<Song> m_songs;
    std::map<std::string, int> m_leftOut;
};

// How the page's engine takes a file: the media type it plays the file as, or, for audio it cannot
// play, why not. Measured on this engine with real decodes: FLAC, M4A/AAC (not Apple Lossless),
// Ogg Opus, MP3 and WAV play; Ogg Vorbis does not (its demuxer refuses the stream).
struct AudioFormat {
    std::string mimeType;  // empty: not played
    std::string refusal;   // for audio that is not played; empty for files that are no audio
};
AudioFormat audioFormat(const std::filesystem::path &file);

// The media type when the engine plays the file, else empty.
std::string playableMimeType(const std::filesystem::path &file);

// A folder name made fit for a channel link: no markup characters, single blanks, and a
// letter case that comes back unchanged after lower-casing and upper-casing A-Z.
std::string channelLinkText(std::string_view folderName);

// Lyrics from "<song>.lrc" beside the file, else those stored in the song file itself (ID3 SYLT
// or USLT, Vorbis comments LYRICS/UNSYNCEDLYRICS, MP4 ©lyr).
Lrc lyricsFor(const Song &song);

// The embedded picture, else "<song>.jpg/.png", else "cover"/"folder" pictures beside it.
std::optional<Picture> coverFor(const Song &song);

}  // namespace station
