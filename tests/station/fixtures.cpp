#include "tests/station/fixtures.h"

#include <QBuffer>
#include <QImage>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/wavfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace station_test {

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "station-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = buf.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

namespace {
template <typename T>
void put(std::ofstream &f, T v)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        f.put(static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF));
}
}  // namespace

void writeWav(const fs::path &file, double seconds, const WavTags &tags)
{
    fs::create_directories(file.parent_path());
    const int rate = 8000;
    const auto n = static_cast<std::uint32_t>(seconds * rate);
    {
        std::ofstream f(file, std::ios::binary);
        f.write("RIFF", 4);
        put<std::uint32_t>(f, 36 + n * 2);
        f.write("WAVEfmt ", 8);
        put<std::uint32_t>(f, 16);
        put<std::uint16_t>(f, 1);
        put<std::uint16_t>(f, 1);
        put<std::uint32_t>(f, rate);
        put<std::uint32_t>(f, rate * 2);
        put<std::uint16_t>(f, 2);
        put<std::uint16_t>(f, 16);
        f.write("data", 4);
        put<std::uint32_t>(f, n * 2);
        for (std::uint32_t i = 0; i < n; ++i)
            put<std::int16_t>(f, static_cast<std::int16_t>(8000 * std::sin(i * 0.2)));
    }
    if (tags.title.empty() && tags.coverJpeg.empty())
        return;
    TagLib::RIFF::WAV::File wav(file.c_str());
    auto *tag = wav.ID3v2Tag();
    tag->setTitle(TagLib::String(tags.title, TagLib::String::UTF8));
    tag->setArtist(TagLib::String(tags.artist, TagLib::String::UTF8));
    tag->setAlbum(TagLib::String(tags.album, TagLib::String::UTF8));
    if (!tags.coverJpeg.empty()) {
        auto pic = std::make_unique<TagLib::ID3v2::AttachedPictureFrame>();
        pic->setMimeType("image/jpeg");
        pic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        pic->setPicture(TagLib::ByteVector(tags.coverJpeg.data(), static_cast<unsigned>(tags.coverJpeg.size())));
        tag->addFrame(pic.release());  // the tag owns its frames
    }
    wav.save();
}

void writeText(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::string jpegBytes(int size)
{
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG");
    return bytes.toStdString();
}

}  // namespace station_test
