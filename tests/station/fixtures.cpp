/*
 * Builds test inputs on disk: a self-removing temporary folder, short mono PCM WAV tones with
 * optional ID3v2 tags, and ID3v2 frames added to existing WAV or MP3 files. It also writes text
 * files, returns JPEG bytes and encodes audio with an ffmpeg shell command. Each writer creates
 * missing parent folders first, so tests can name deep paths in a fresh TempDir. writeWav and
 * addId3Frames both open WAV files through TagLib, which needs the raw file fully written and
 * closed first.
 */
#include "tests/station/fixtures.h"

#include <QBuffer>
#include <QImage>

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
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
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern is copied into a writable,
    // NUL-terminated buffer. The constructor throws if no folder could be made.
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
    // The error_code overload swallows removal errors, so the destructor never throws.
    fs::remove_all(m_path, ec);
}

namespace {
// It writes v little-endian whatever the host order, so put<uint16_t>(f, 0x0102) writes 02 then
// 01. A negative int16 is widened to uint64 first, and only its low sizeof(T) bytes are kept,
// which is its two's complement form.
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
    // The sample count is truncated, so 0.2 seconds gives 1600 samples and 3200 data bytes.
    const auto n = static_cast<std::uint32_t>(seconds * rate);
    {
        // This inner scope closes the stream before TagLib reopens the file.
        std::ofstream f(file, std::ios::binary);
        f.write("RIFF", 4);
        // The RIFF size counts everything after its own 8 bytes: 36 header bytes from "WAVE" to
        // the data size, plus the samples.
        put<std::uint32_t>(f, 36 + n * 2);
        f.write("WAVEfmt ", 8);
        put<std::uint32_t>(f, 16);
        // These are the PCM format tag and one channel; the byte rate of rate*2 and block align of
        // 2 follow from 16-bit mono.
        put<std::uint16_t>(f, 1);
        put<std::uint16_t>(f, 1);
        put<std::uint32_t>(f, rate);
        put<std::uint32_t>(f, rate * 2);
        put<std::uint16_t>(f, 2);
        put<std::uint16_t>(f, 16);
        f.write("data", 4);
        put<std::uint32_t>(f, n * 2);
        // A sine with a fixed step of 0.2 radians per sample and amplitude 8000 stays well inside
        // the int16 range.
        for (std::uint32_t i = 0; i < n; ++i)
            put<std::int16_t>(f, static_cast<std::int16_t>(8000 * std::sin(i * 0.2)));
    }
    // Untagged files stay plain RIFF. Artist or album alone, with no title or cover, writes no tag
    // either.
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
        // The frame must be released after addFrame, or unique_ptr would delete a frame the tag
        // still holds.
        tag->addFrame(pic.release());  // the tag owns its frames
    }
    wav.save();
}

void writeText(const fs::path &file, const std::string &text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Returns a size×size JPEG of a single colour as raw bytes. The result is empty if Qt cannot save
// a JPEG.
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

namespace {

void fillId3(TagLib::ID3v2::Tag *tag, const Id3Frames &frames)
{
    using namespace TagLib;
    // Each text frame is removed before it is added, so it replaces the one writeWav set instead
    // of sitting beside it. The Latin-1 frames store the given bytes unchanged, whatever charset
    // they really are.
    if (!frames.latin1Title.empty()) {
        tag->removeFrames("TIT2");
        auto frame = std::make_unique<ID3v2::TextIdentificationFrame>("TIT2", String::Latin1);
        frame->setText(String(ByteVector(frames.latin1Title.data(), static_cast<unsigned>(frames.latin1Title.size())),
                              String::Latin1));
        tag->addFrame(frame.release());  // the tag owns its frames
    }
    if (!frames.latin1Album.empty()) {
        tag->removeFrames("TALB");
        auto frame = std::make_unique<ID3v2::TextIdentificationFrame>("TALB", String::Latin1);
        frame->setText(String(ByteVector(frames.latin1Album.data(), static_cast<unsigned>(frames.latin1Album.size())),
                              String::Latin1));
        tag->addFrame(frame.release());
    }
    if (!frames.artists.empty()) {
        tag->removeFrames("TPE1");
        // All artists go into one TPE1 frame as separate values.
        auto frame = std::make_unique<ID3v2::TextIdentificationFrame>("TPE1", String::UTF8);
        StringList values;
        for (const auto &artist : frames.artists)
            values.append(String(artist, String::UTF8));
        frame->setText(values);
        tag->addFrame(frame.release());
    }
    // Lyrics frames are added without removing older ones, and their stamps are stored in the
    // order listed, unsorted.
    if (!frames.synced.empty()) {
        auto frame = std::make_unique<ID3v2::SynchronizedLyricsFrame>(String::UTF8);
        frame->setTimestampFormat(frames.syncedInMpegFrames ? ID3v2::SynchronizedLyricsFrame::AbsoluteMpegFrames
                                                            : ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds);
        frame->setType(ID3v2::SynchronizedLyricsFrame::Lyrics);
        ID3v2::SynchronizedLyricsFrame::SynchedTextList lines;
        for (const auto &[ms, text] : frames.synced)
            lines.append(ID3v2::SynchronizedLyricsFrame::SynchedText(ms, String(text, String::UTF8)));
        frame->setSynchedText(lines);
        tag->addFrame(frame.release());
    }
    if (!frames.unsynced.empty()) {
        auto frame = std::make_unique<ID3v2::UnsynchronizedLyricsFrame>(String::UTF8);
        frame->setText(String(frames.unsynced, String::UTF8));
        tag->addFrame(frame.release());
    }
}

}  // namespace

void addId3Frames(const fs::path &file, const Id3Frames &frames)
{
    // WAV files reach their ID3v2 chunk through the RIFF reader. Anything else is opened as MPEG,
    // with its ID3v2 tag created if absent, and saved as ID3v2.4 with other tag types stripped.
    if (file.extension() == ".wav") {
        TagLib::RIFF::WAV::File wav(file.c_str());
        fillId3(wav.ID3v2Tag(), frames);
        wav.save();
        return;
    }
    TagLib::MPEG::File mp3(file.c_str());
    fillId3(mp3.ID3v2Tag(true), frames);
    mp3.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4);
}

bool haveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

bool makeAudio(const fs::path &file, const std::string &codecArguments, double seconds,
               const std::vector<std::pair<std::string, std::string>> &metadata)
{
    fs::create_directories(file.parent_path());
    // It quotes for a POSIX shell: an embedded quote becomes '\'' (close, escaped quote, reopen).
    const auto quote = [](const std::string &s) {
        std::string out = "'";
        for (char c : s)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    // The input is a 440 Hz sine resampled to 48000. The codec arguments come after that, so an
    // "-ar" among them, as in the MPEG-2 test, is the rate ffmpeg uses.
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i " +
                          quote("sine=frequency=440:duration=" + std::to_string(seconds)) + " -ar 48000 " +
                          codecArguments;
    for (const auto &[key, value] : metadata)
        command += " -metadata " + quote(key + "=" + value);
    command += " " + quote(file.string());
    // Success needs both a zero exit status and the output file on disk.
    return std::system(command.c_str()) == 0 && fs::exists(file);
}

}  // namespace station_test
