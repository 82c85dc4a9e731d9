// Temporary music folders with real audio files for the station's tests.
#pragma once

#include <filesystem>
#include <string>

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
std::string jpegBytes(int size);

}  // namespace station_test
