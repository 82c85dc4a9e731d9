// Temporary music folders with real audio files for the station's tests.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace station_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct WavTags {
    std::string title;
    std::string artist;
    std::string album;
    std::string coverJpeg;  // embedded as the front cover when not empty
};

// A mono 16-bit tone of the given length; tags go into the file's ID3v2 chunk.
void writeWav(const std::filesystem::path &file, double seconds, const WavTags &tags = {});
void writeText(const std::filesystem::path &file, const std::string &text);

// ID3v2 frames as tools from the wild write them, added to an MP3 or WAV file.
struct Id3Frames {
    std::string latin1Title;                               // TIT2 declared Latin-1, these bytes as they are
    std::vector<std::string> artists;                      // TPE1 with one value per artist (UTF-8)
    std::vector<std::pair<unsigned, std::string>> synced;  // SYLT lines with their stamps
    std::string unsynced;                                  // USLT
    std::string latin1Album = {};                          // TALB declared Latin-1, these bytes as they are
    bool syncedInMpegFrames = false;                       // SYLT stamps count MPEG frames, not milliseconds
};
void addId3Frames(const std::filesystem::path &file, const Id3Frames &frames);

// Whether ffmpeg is installed; tests that make audio with it skip without it, and fail under CI.
bool haveFfmpeg();
#define STATION_REQUIRE_FFMPEG()                                                     \
    do {                                                                             \
        if (!::station_test::haveFfmpeg()) {                                         \
            if (const char *ci = std::getenv("CI"); ci && std::string(ci) == "true") \
                FAIL() << "ffmpeg is missing (Debian package ffmpeg)";               \
            GTEST_SKIP() << "ffmpeg is missing";                                     \
        }                                                                            \
    } while (false)
// A short tone encoded by ffmpeg with the given arguments ("-c:a flac"), with metadata such as
// {"title", "Name"}; false when ffmpeg failed.
bool makeAudio(const std::filesystem::path &file, const std::string &codecArguments, double seconds,
               const std::vector<std::pair<std::string, std::string>> &metadata = {});
std::string jpegBytes(int size);

}  // namespace station_test
