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
    if (text.empty())
        return;
    if (!out.empty())
        out += " / ";
    out += text;
}

std::string joined(const TagLib::StringList &values)
{
    std::string out;
    for (const auto &value : values)
        appendValue(out, value.to8Bit(true));
    return out;
}

// A text of a frame in the given encoding; Latin-1 texts get the GBK judgement.
std::string frameText(const TagLib::String &text, TagLib::String::Type encoding)
{
    if (encoding == TagLib::String::Latin1)
        return latin1TagText(text.to8Bit(false));
    return text.to8Bit(true);
}

TagLib::ID3v2::Tag *id3v2Of(TagLib::File *file)
{
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file))
        return mpeg->hasID3v2Tag() ? mpeg->ID3v2Tag() : nullptr;
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        return wav->hasID3v2Tag() ? wav->ID3v2Tag() : nullptr;
    return nullptr;
}

// The values of an ID3v2 text frame such as "TPE1"; nullopt when the tag has none.
std::optional<std::string> id3Text(TagLib::ID3v2::Tag *tag, const char *frameId)
{
    if (!tag)
        return std::nullopt;
    const auto &frames = tag->frameListMap()[frameId];
    if (frames.isEmpty())
        return std::nullopt;
    auto *frame = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame *>(frames.front());
    if (!frame)
        return std::nullopt;
    std::string out;
    for (const auto &value : frame->fieldList())
        appendValue(out, frameText(value, frame->textEncoding()));
    return out;
}

Lrc syncedLyrics(TagLib::ID3v2::Tag *tag)
{
    Lrc lrc;
    for (auto *f : tag->frameListMap()["SYLT"]) {
        auto *frame = dynamic_cast<TagLib::ID3v2::SynchronizedLyricsFrame *>(f);
        // Stamps in MPEG frames would need the stream's frame length; writers use milliseconds.
        if (!frame || frame->timestampFormat() != TagLib::ID3v2::SynchronizedLyricsFrame::AbsoluteMilliseconds)
            continue;
        for (const auto &entry : frame->synchedText()) {
            std::string text = frameText(entry.text, frame->textEncoding());
            // Some writers begin each entry with the line break that ends the one before.
            const auto first = text.find_first_not_of(" \t\r\n");
            const auto last = text.find_last_not_of(" \t\r\n");
            text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
            lrc.lines.push_back({static_cast<std::int64_t>(entry.time), std::move(text)});
        }
        if (!lrc.lines.empty())
            break;
    }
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
        tags.title = id3Text(id3, "TIT2").value_or(tags.title);
        tags.artist = id3Text(id3, "TPE1").value_or(tags.artist);
        tags.album = id3Text(id3, "TALB").value_or(tags.album);
    } else if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(ref.file()); mpeg && mpeg->hasID3v1Tag()) {
        auto *v1 = mpeg->ID3v1Tag();
        tags.title = latin1TagText(v1->title().to8Bit(false));
        tags.artist = latin1TagText(v1->artist().to8Bit(false));
        tags.album = latin1TagText(v1->album().to8Bit(false));
    }
    return tags;
}

Lrc embeddedLyrics(const fs::path &file)
{
    TagLib::FileRef ref(file.c_str(), false);
    if (ref.isNull())
        return {};
    if (auto *id3 = id3v2Of(ref.file())) {
        if (Lrc lrc = syncedLyrics(id3); !lrc.lines.empty())
            return lrc;
        if (Lrc lrc = unsyncedLyrics(id3); !lrc.lines.empty())
            return lrc;
    }
    const TagLib::PropertyMap properties = ref.file()->properties();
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
