/*
 * Reads a song file's tag names and embedded lyrics through TagLib. readSongTags takes the
 * duration and the format-neutral title, artist and album first; for an MPEG or WAV file with an
 * ID3v2 tag it then reads TIT2, TPE1 and TALB again, sending every value declared Latin-1 through
 * latin1TagTexts in one batch, and an MPEG file with only ID3v1 has its three fields read the same
 * way. embeddedLyrics tries ID3v2 SYLT, then USLT, then the LYRICS and UNSYNCEDLYRICS property
 * values, and returns the first that gives any lines. Each call opens its own FileRef, so the two
 * functions share no state.
 */
#include "station/song_file.h"

#include "station/text_util.h"

#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/synchronizedlyricsframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/wavfile.h>

#include <algorithm>
#include <optional>

namespace fs = std::filesystem;

namespace station {
namespace {

// Several values of one field (artists, say) read as one text: "甲 / 乙"; empty values are left out.
void appendValue(std::string &out, const std::string &text)
{
    // Empty values are skipped, so no separator is doubled: ["A", "", "B"] joins to "A / B".
    if (text.empty())
        return;
    if (!out.empty())
        out += " / ";
    out += text;
}

std::string joined(const TagLib::StringList &values)
{
    std::string out;
    // to8Bit(true) gives UTF-8.
    for (const auto &value : values)
        appendValue(out, value.to8Bit(true));
    return out;
}

// A frame's text: declared Latin-1, it is judged as the code page its bytes are in.
std::string frameText(const TagLib::String &text, TagLib::String::Type encoding)
{
    // The raw bytes (to8Bit(false)) go in as a one-element batch, and the single text that comes
    // back is taken.
    if (encoding == TagLib::String::Latin1)
        return latin1TagTexts({text.to8Bit(false)}).front();
    return text.to8Bit(true);
}

TagLib::ID3v2::Tag *id3v2Of(TagLib::File *file)
{
    // Only MPEG and WAV files yield an ID3v2 tag here; for any other format callers fall back to
    // the property map.
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file))
        return mpeg->hasID3v2Tag() ? mpeg->ID3v2Tag() : nullptr;
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        return wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr;
    return nullptr;
}

// One value of a tag's text field: UTF-8, or still the bytes of a frame declared Latin-1.
struct TagValue {
    std::string text;
    bool latin1 = false;
};

// The values of an ID3v2 text frame such as "TPE1"; nullopt when the tag has none.
std::optional<std::vector<TagValue>> id3Values(TagLib::ID3v2::Tag *tag, const char *frameId)
{
    if (!tag)
        return std::nullopt;
    // Only the first frame with this ID is read.
    const auto &frames = tag->frameListMap()[frameId];
    if (frames.isEmpty())
        return std::nullopt;
    auto *frame = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frames.front());
    // A frame of another type gives nullopt, so the caller keeps the property-map value.
    if (!frame)
        return std::nullopt;
    // The encoding belongs to the frame, so every value of it shares the flag.
    const bool latin1 = frame->textEncoding() == TagLib::String::Latin1;
    std::vector<TagValue> values;
    for (const auto &value : frame->fieldList())
        values.push_back({latin1 ? value.to8Bit(false) : value.to8Bit(true), latin1});
    return values;
}

// Reads the Latin-1 values of all fields at once, as their bytes are most likely in one code page.
void decodeLatin1Values(std::vector<std::vector<TagValue> *> fields)
{
    std::vector<std::string> bytes;
    for (const auto *field : fields)
        for (const auto &value : *field)
            if (value.latin1)
                bytes.push_back(value.text);
    if (bytes.empty())
        return;
    // The second pass visits the values in the same order as the first, so each Latin-1 value
    // takes the text at its own position in the batch.
    const auto texts = latin1TagTexts(bytes);
    auto next = texts.begin();
    for (auto *field : fields)
        for (auto &value : *field)
            if (value.latin1)
                value = {*next++, false};
}

std::string joined(const std::vector<TagValue> &values)
{
    std::string out;
    for (const auto &value : values)
        appendValue(out, value.text);
    return out;
}

// How long an MPEG audio frame of the file plays, for SYLT stamps counted in frames.
std::optional<double> mpegFrameMs(TagLib::File *file)
{
    auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file);
    const auto *properties = mpeg ? mpeg->audioProperties() : nullptr;
    if (!properties || properties->sampleRate() <= 0)
        return std::nullopt;
    // Samples per frame: 1152 by default, 384 for Layer I, 576 for Layer III other than MPEG-1. At
    // 44100 Hz, 1152 samples give about 26.12 ms.
    int samples = 1152;
    if (properties->layer() == 1)
        samples = 384;
    else if (properties->layer() == 3 && properties->version() != TagLib::MPEG::Header::Version1)
        samples = 576;
    return samples * 1000.0 / properties->sampleRate();
}

Lrc syncedLyrics(TagLib::ID3v2::Tag *tag, std::optional<double> frameMs)
{
    using TagLib::ID3v2::SynchronizedLyricsFrame;
    Lrc lrc;
    // Frames are tried in tag order, and the first one that yields any lines ends the search.
    for (auto *f : tag->frameListMap()["SYLT"]) {
        auto *frame = dynamic_cast<SynchronizedLyricsFrame *>(f);
        if (!frame)
            continue;
        const bool inFrames = frame->timestampFormat() == SynchronizedLyricsFrame::AbsoluteMpegFrames;
        // A frame is skipped unless its stamps are milliseconds, or MPEG frames with a known frame
        // length.
        if (frame->timestampFormat() != SynchronizedLyricsFrame::AbsoluteMilliseconds && !(inFrames && frameMs))
            continue;
        const auto entries = frame->synchedText();
        std::vector<std::string> texts;
        for (const auto &entry : entries)
            texts.push_back(frame->textEncoding() == TagLib::String::Latin1 ? entry.text.to8Bit(false)
                                                                            : entry.text.to8Bit(true));
        // The Latin-1 entries of one frame are judged together, and the result keeps entry order.
        if (frame->textEncoding() == TagLib::String::Latin1)
            texts = latin1TagTexts(texts);
        // This iterator walks in step with entries.
        auto text = texts.begin();
        for (const auto &entry : entries) {
            // Some writers begin each entry with the line break that ends the one before.
            const auto first = text->find_first_not_of(" \t\r\n");
            const auto last = text->find_last_not_of(" \t\r\n");
            // A blank-only entry becomes an empty line that keeps its time.
            std::string line = first == std::string::npos ? std::string() : text->substr(first, last - first + 1);
            ++text;
            // Frame stamps are rounded to the nearest millisecond: 100 frames at 26.122 ms give
            // 2612.2 + 0.5, which is 2612.
            const auto ms = inFrames ? static_cast<std::int64_t>(entry.time * *frameMs + 0.5)
                                     : static_cast<std::int64_t>(entry.time);
            lrc.lines.push_back({ms, std::move(line)});
        }
        if (!lrc.lines.empty())
            break;
    }
    // The sort is stable, so entries with equal times keep frame order. These lines get no words,
    // translation or offset.
    std::stable_sort(lrc.lines.begin(), lrc.lines.end(),
                     [](const LrcLine &a, const LrcLine &b) { return a.timeMs < b.timeMs; });
    return lrc;
}

Lrc unsyncedLyrics(TagLib::ID3v2::Tag *tag)
{
    for (auto *f : tag->frameListMap()["USLT"]) {
        auto *frame = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame *>(f);
        if (!frame)
            continue;
        // lyricsFromText gives timed lines when the text is LRC, and still lines otherwise.
        Lrc lrc = lyricsFromText(frameText(frame->text(), frame->textEncoding()));
        if (!lrc.lines.empty())
            return lrc;
    }
    return {};
}

}  // namespace

SongTags readSongTags(const fs::path &file)
{
    SongTags tags;
    TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Fast);
    // A file TagLib cannot open gives empty fields and a duration of 0.
    if (ref.isNull())
        return tags;
    if (ref.audioProperties())
        tags.durationMs = ref.audioProperties()->lengthInMilliseconds();
    const TagLib::PropertyMap properties = ref.file()->properties();
    tags.title = joined(properties["TITLE"]);
    tags.artist = joined(properties["ARTIST"]);
    tags.album = joined(properties["ALBUM"]);

    // ID3 texts declared Latin-1 are read again from their bytes.
    if (auto *id3 = id3v2Of(ref.file())) {
        // Each one is nullopt when its frame is absent.
        auto title = id3Values(id3, "TIT2"), artist = id3Values(id3, "TPE1"), album = id3Values(id3, "TALB");
        std::vector<std::vector<TagValue> *> fields;
        // Only fields that are present are passed on. They are pointers into these optionals,
        // which live until the end of this block.
        for (auto *field : {&title, &artist, &album})
            if (*field)
                fields.push_back(&**field);
        decodeLatin1Values(fields);
        // A present frame replaces the property-map text, even when its values join to an empty
        // string.
        tags.title = title ? joined(*title) : tags.title;
        tags.artist = artist ? joined(*artist) : tags.artist;
        tags.album = album ? joined(*album) : tags.album;
    } else if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(ref.file()); mpeg && mpeg->hasID3v1Tag()) {
        auto *v1 = mpeg->ID3v1Tag();
        const auto texts =
            latin1TagTexts({v1->title().to8Bit(false), v1->artist().to8Bit(false), v1->album().to8Bit(false)});
        // The texts come back in the order they were given: title, artist, album.
        tags.title = texts[0];
        tags.artist = texts[1];
        tags.album = texts[2];
    }
    return tags;
}

Lrc embeddedLyrics(const fs::path &file)
{
    TagLib::FileRef ref(file.c_str(), true, TagLib::AudioProperties::Fast);
    if (ref.isNull())
        return {};
    if (auto *id3 = id3v2Of(ref.file())) {
        // mpegFrameMs is nullopt for files other than MPEG, so SYLT frames stamped in frames are
        // skipped there.
        if (Lrc lrc = syncedLyrics(id3, mpegFrameMs(ref.file())); !lrc.lines.empty())
            return lrc;
        if (Lrc lrc = unsyncedLyrics(id3); !lrc.lines.empty())
            return lrc;
    }
    const TagLib::PropertyMap properties = ref.file()->properties();
    // LYRICS is tried before UNSYNCEDLYRICS, and each value of a key in turn.
    for (const char *key : {"LYRICS", "UNSYNCEDLYRICS"}) {
        for (const auto &text : properties[key]) {
            Lrc lrc = lyricsFromText(text.to8Bit(true));
            if (!lrc.lines.empty())
                return lrc;
        }
    }
    return {};
}

}  // namespace station
