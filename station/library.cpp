/*
 * Scans a music folder into channels and songs, and renders them as channel-list markup and JSON.
 * Each file's extension, plus a look inside for m4a and ogg, yields either a media type the page
 * plays or a reason for refusing it. Tags come from the file, then its lyric file, then the file
 * name. Songs live in one vector indexed by id; channels keep those ids, and each song keeps its
 * channel's index, so addChannel appends to both in step. Lyrics prefer a sidecar .lrc over
 * embedded text; covers prefer an embedded picture over image files beside the song.
 */
#include "station/library.h"

#include "station/song_file.h"
#include "station/text_util.h"

#include <QByteArray>
#include <QStringDecoder>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacpicture.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tag.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace station {
namespace {

// 1 << 20 is 1,048,576 bytes; larger lyric files are refused whole rather than truncated.
constexpr std::uintmax_t kMaxLyricsBytes = 1 << 20;
// 8 << 20 is 8,388,608 bytes, the cap on a cover image file read from disk.
constexpr std::uintmax_t kMaxPictureBytes = 8 << 20;

// Folds only ASCII A-Z, so ".MP3" becomes ".mp3". The result keeps its leading dot and is empty
// when the name has no extension.
std::string lowerExtension(const fs::path &p)
{
    std::string ext = p.extension().string();
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// Returns nullopt when the size can't be read, exceeds the limit, the file won't open, or fewer
// bytes arrive than expected. A zero-byte file yields an empty string, so callers test for
// emptiness themselves.
std::optional<std::string> readSmallFile(const fs::path &p, std::uintmax_t limit)
{
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    if (ec || size > limit)
        return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string data(static_cast<std::size_t>(size), '\0');
    in.read(data.data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        return std::nullopt;
    return data;
}

// Only the first 64 bytes are searched for the Opus header marker. gcount bounds the view, so a
// short or unopenable file never exposes the zero-filled rest of the buffer.
bool oggHoldsOpus(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    char head[64] = {};
    in.read(head, sizeof head);
    return std::string_view(head, static_cast<std::size_t>(in.gcount())).find("OpusHead") != std::string_view::npos;
}

// Returns the visible direct children of dir, either directories or regular files, sorted by path.
// That sort fixes channel order and song ids. An iteration error ends the loop and keeps what was
// gathered so far.
std::vector<fs::path> sortedEntries(const fs::path &dir, bool wantDirs)
{
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code typeEc;
        // The per-entry error code makes an entry whose type can't be read count as neither kind,
        // so it is skipped.
        if (wantDirs ? it->is_directory(typeEc) : it->is_regular_file(typeEc))
            out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Keeps the text printable and free of anything that the page's markup would change.
std::string plainName(std::string_view s, bool keepMarkup = false)
{
    // Runs of control characters, spaces, UTF-8 non-breaking spaces and, unless keepMarkup, the
    // characters & < > " ' collapse into one space, and leading and trailing runs vanish. For
    // example, "  a\t<b>  c " gives "a b c", or "a <b> c" with keepMarkup. Other high bytes pass
    // through unchecked.
    std::string out;
    bool blank = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const bool nbsp = c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xA0;
        const bool markup = c == '&' || c == '<' || c == '>' || c == '"' || c == '\'';
        if (c < 0x20 || c == 0x7F || c == ' ' || (markup && !keepMarkup) || nbsp) {
            blank = true;
            // Consumes the second byte of the two-byte non-breaking space.
            if (nbsp)
                ++i;
            continue;
        }
        if (blank && !out.empty())
            out.push_back(' ');
        blank = false;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Qt's decoder replaces malformed sequences with U+FFFD, so re-encoding returns well-formed UTF-8
// even for byte strings from tags or folder names.
std::string validUtf8(std::string_view s)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(QByteArrayView(s.data(), static_cast<qsizetype>(s.size())));
    return text.toStdString();
}

// Tag text keeps markup characters but loses control characters and extra blanks; folder-derived
// names go through plainName without keepMarkup instead.
std::string cleanText(std::string_view s) { return validUtf8(plainName(s, true)); }

// Reads audio properties in Fast mode only to learn the codec. An unreadable file answers false,
// so audioFormat treats it as ordinary audio/mp4.
bool mp4IsAppleLossless(const fs::path &p)
{
    TagLib::MP4::File f(p.c_str(), true, TagLib::AudioProperties::Fast);
    return f.isValid() && f.audioProperties() && f.audioProperties()->codec() == TagLib::MP4::Properties::ALAC;
}

// The first picture frame is taken, and any later front-cover frame replaces it, so the last front
// cover wins. If the chosen frame's data is empty, nullopt is returned even when another frame
// holds data.
std::optional<Picture> id3Picture(TagLib::ID3v2::Tag *tag)
{
    if (!tag)
        return std::nullopt;
    const auto &frames = tag->frameListMap()["APIC"];
    const TagLib::ID3v2::AttachedPictureFrame *chosen = nullptr;
    for (auto *frame : frames) {
        auto *pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
        if (pic && (!chosen || pic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover))
            chosen = pic;
    }
    if (!chosen || chosen->picture().isEmpty())
        return std::nullopt;
    return Picture{chosen->mimeType().to8Bit(), std::string(chosen->picture().data(), chosen->picture().size())};
}

std::optional<Picture> embeddedPicture(const Song &song)
{
    const std::string ext = lowerExtension(song.file);
    if (ext == ".mp3") {
        TagLib::MPEG::File f(song.file.c_str(), false);
        return f.isValid() ? id3Picture(f.ID3v2Tag()) : std::nullopt;
    }
    if (ext == ".wav") {
        TagLib::RIFF::WAV::File f(song.file.c_str(), false);
        return f.isValid() && f.hasID3v2Tag() ? id3Picture(f.ID3v2Tag()) : std::nullopt;
    }
    if (ext == ".flac") {
        TagLib::FLAC::File f(song.file.c_str(), false);
        if (!f.isValid())
            return std::nullopt;
        for (auto *pic : f.pictureList())
            if (pic && !pic->data().isEmpty())
                return Picture{pic->mimeType().to8Bit(), std::string(pic->data().data(), pic->data().size())};
        return std::nullopt;
    }
    if (ext == ".opus" || ext == ".ogg") {
        TagLib::Ogg::Opus::File f(song.file.c_str(), false);
        if (!f.isValid() || !f.tag())
            return std::nullopt;
        for (auto *pic : f.tag()->pictureList())
            if (pic && !pic->data().isEmpty())
                return Picture{pic->mimeType().to8Bit(), std::string(pic->data().data(), pic->data().size())};
    }
    return std::nullopt;
}

// The media type comes from the extension alone (.png, .jpg, .jpeg). Empty, oversized or
// unreadable files give nullopt.
std::optional<Picture> pictureFile(const fs::path &p)
{
    const std::string ext = lowerExtension(p);
    const char *mime = ext == ".png" ? "image/png" : (ext == ".jpg" || ext == ".jpeg") ? "image/jpeg" : nullptr;
    if (!mime)
        return std::nullopt;
    auto data = readSmallFile(p, kMaxPictureBytes);
    if (!data || data->empty())
        return std::nullopt;
    return Picture{mime, std::move(*data)};
}

}  // namespace

// Extension decides, after lower-casing. For example, "Song.OGG" without the Opus marker gives
// refusal "Ogg Vorbis", and ".APE" gives "ape files" because substr(1) drops the dot. Non-audio
// returns both fields empty, which lets callers skip it without counting.
AudioFormat audioFormat(const fs::path &file)
{
    const std::string ext = lowerExtension(file);
    if (ext == ".mp3")
        return {"audio/mpeg", {}};
    if (ext == ".wav")
        return {"audio/wav", {}};
    if (ext == ".flac")
        return {"audio/flac", {}};
    if (ext == ".aac")
        return {"audio/aac", {}};
    if (ext == ".m4a") {
        if (mp4IsAppleLossless(file))
            return {{}, "Apple Lossless (ALAC)"};
        return {"audio/mp4", {}};
    }
    if (ext == ".opus")
        return {"audio/ogg", {}};
    if (ext == ".ogg" || ext == ".oga") {
        if (oggHoldsOpus(file))
            return {"audio/ogg", {}};
        return {{}, "Ogg Vorbis"};
    }
    if (ext == ".wma" || ext == ".ape" || ext == ".aif" || ext == ".aiff")
        return {{}, ext.substr(1) + " files"};
    return {};
}

std::string playableMimeType(const fs::path &file) { return audioFormat(file).mimeType; }

// Markup is stripped, blanks are collapsed, UTF-8 is repaired, then the name is passed through
// asciiUpper. Only an exact match with the single special-cased upper-case name swaps in its
// mixed-case spelling.
std::string channelLinkText(std::string_view folderName)
{
    const std::string name = validUtf8(plainName(folderName));
    const std::string upper = asciiUpper(name);
    return upper == "BILLBOARD" ? std::string("Billboard") : upper;
}

// Drops everything without a media type, counting only refused audio under its reason. A folder
// whose audio is all refused therefore returns empty, and scan takes it as a group folder.
std::vector<fs::path> Library::playableFiles(const fs::path &dir)
{
    auto files = sortedEntries(dir, false);
    std::erase_if(files, [this](const fs::path &p) {
        const AudioFormat format = audioFormat(p);
        if (format.mimeType.empty() && !format.refusal.empty())
            ++m_leftOut[format.refusal];
        return format.mimeType.empty();
    });
    return files;
}

// The map iterates in key order, so {"Ogg Vorbis":2, "wma files":1} gives "left out 3 songs that
// the player cannot play: 2 Ogg Vorbis, 1 wma files". A total of 1 switches to the singular.
std::string Library::leftOutSummary() const
{
    int total = 0;
    std::string kinds;
    for (const auto &[why, count] : m_leftOut) {
        total += count;
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(count) + " " + why;
    }
    if (total == 0)
        return {};
    return "left out " + std::to_string(total) + (total == 1 ? " song" : " songs") +
           " that the player cannot play: " + kinds;
}

// An empty, missing or non-directory root yields an empty library with no refusals recorded. Only
// two folder levels below the root are read.
Library Library::scan(const fs::path &root)
{
    Library lib;
    std::error_code ec;
    if (root.empty() || !fs::is_directory(root, ec))
        return lib;
    const std::string defaultGroup = "我的音乐";
    const auto rootFiles = lib.playableFiles(root);
    if (!rootFiles.empty())
        lib.addChannel("全部歌曲", defaultGroup, rootFiles);
    // Plain channels first, then the group folders, so every group is one column.
    std::vector<fs::path> groups;
    for (const auto &dir : sortedEntries(root, true)) {
        const auto files = lib.playableFiles(dir);
        if (files.empty())
            groups.push_back(dir);
        else
            lib.addChannel(dir.filename().string(), defaultGroup, files);
    }
    for (const auto &dir : groups) {
        for (const auto &sub : sortedEntries(dir, true)) {
            const auto subFiles = lib.playableFiles(sub);
            if (!subFiles.empty())
                lib.addChannel(sub.filename().string(), validUtf8(plainName(dir.filename().string())), subFiles);
        }
    }
    return lib;
}

// Link names are made unique across all groups: a second "ROCK" becomes "ROCK 2", then "ROCK 3". A
// name that cleans to nothing becomes "CHANNEL". Song ids equal their index in m_songs, and
// channelIndex equals the channel's final position because the channel is appended last.
void Library::addChannel(std::string name, std::string group, const std::vector<fs::path> &files)
{
    std::string link = channelLinkText(name);
    if (link.empty())
        link = "CHANNEL";
    const auto taken = [this](const std::string &n) {
        return std::any_of(m_channels.begin(), m_channels.end(), [&](const Channel &c) { return c.name == n; });
    };
    const std::string base = link;
    for (int n = 2; taken(link); ++n)
        link = base + " " + std::to_string(n);

    Channel channel{link, group.empty() ? std::string("我的音乐") : group, {}};
    const int channelIndex = static_cast<int>(m_channels.size());
    for (const auto &file : files) {
        Song song;
        song.id = static_cast<int>(m_songs.size());
        song.channel = channelIndex;
        song.file = file;
        song.mimeType = playableMimeType(file);
        const SongTags tags = readSongTags(file);
        song.title = cleanText(tags.title);
        song.artist = cleanText(tags.artist);
        song.album = cleanText(tags.album);
        song.durationMs = tags.durationMs;
        // The lyric file is read only when some field is missing, and each of its values fills
        // only its own gap.
        if (song.title.empty() || song.artist.empty() || song.album.empty() || song.durationMs <= 0) {
            // Untagged files (WAV mostly) borrow the names their lyric file gives.
            const Lrc lrc = lyricsFor(song);
            if (song.title.empty())
                song.title = cleanText(lrc.title);
            if (song.artist.empty())
                song.artist = cleanText(lrc.artist);
            if (song.album.empty())
                song.album = cleanText(lrc.album);
            if (song.durationMs <= 0)
                song.durationMs = lrc.lengthMs;
        }
        // For example, an untagged "track01.wav" with no usable lyric file ends up titled
        // "track01" with the unknown-artist and unknown-album placeholders.
        if (song.title.empty())
            song.title = cleanText(file.stem().string());
        if (song.artist.empty())
            song.artist = "未知歌手";
        if (song.album.empty())
            song.album = "未知专辑";
        // The id is recorded before the song is moved into m_songs.
        channel.songs.push_back(song.id);
        m_songs.push_back(std::move(song));
    }
    m_channels.push_back(std::move(channel));
}

// Ids are dense from 0, so a range check is enough and the id doubles as the index.
const Song *Library::song(int id) const
{
    if (id < 0 || id >= static_cast<int>(m_songs.size()))
        return nullptr;
    return &m_songs[static_cast<std::size_t>(id)];
}

// A new group block opens whenever the group differs from the previous channel's. Because scan
// adds each group's channels consecutively, channels A, A, B give one block with two links, then
// one with a single link.
std::string Library::channelListHtml() const
{
    std::string html;
    std::string group;
    bool open = false;
    for (const auto &channel : m_channels) {
        if (!open || channel.group != group) {
            if (open)
                html += "</ul></div>";
            group = channel.group;
            html += "<div class=\"channel-cate\"><div class=\"channel-cate-name\">" + htmlEscape(group)
                    + "</div><ul class=\"channel-cate-list\">";
            open = true;
        }
        html += "<li><a href=\"#\">" + htmlEscape(channel.name) + "</a></li>";
    }
    if (open)
        html += "</ul></div>";
    return html;
}

// Page addresses are base + "song/" + id + "?ch=" + channel index, so base "/" with song 7 in
// channel 2 gives "/song/7?ch=2". The dump is compact, keeps non-ASCII as is, and replaces invalid
// UTF-8 rather than throwing.
std::string Library::toJson(std::string_view base) const
{
    nlohmann::json channels = nlohmann::json::array();
    for (std::size_t c = 0; c < m_channels.size(); ++c) {
        nlohmann::json songs = nlohmann::json::array();
        for (int id : m_channels[c].songs) {
            const Song &s = m_songs[static_cast<std::size_t>(id)];
            songs.push_back({{"id", s.id},
                             {"title", s.title},
                             {"artist", s.artist},
                             {"album", s.album},
                             {"duration", s.durationMs},
                             {"page", std::string(base) + "song/" + std::to_string(s.id) + "?ch=" + std::to_string(c)}});
        }
        channels.push_back({{"name", m_channels[c].name}, {"group", m_channels[c].group}, {"songs", songs}});
    }
    return nlohmann::json{{"channels", channels}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The sidecar shares the song's stem with ".lrc". When neither source has lines, the parsed
// sidecar is still returned, so addChannel can borrow its title, artist, album and length.
Lrc lyricsFor(const Song &song)
{
    fs::path lrcPath = song.file;
    lrcPath.replace_extension(".lrc");
    Lrc beside;
    if (const auto data = readSmallFile(lrcPath, kMaxLyricsBytes)) {
        beside = parseLrcFile(*data);
        if (!beside.lines.empty())
            return beside;
    }
    Lrc inside = embeddedLyrics(song.file);
    return inside.lines.empty() ? beside : inside;
}

// Tried in order: embedded, stem.jpg, stem.png, cover.jpg, cover.png, folder.jpg, folder.png. The
// first non-empty readable image wins.
std::optional<Picture> coverFor(const Song &song)
{
    if (auto pic = embeddedPicture(song))
        return pic;
    const fs::path dir = song.file.parent_path();
    const std::string stem = song.file.stem().string();
    for (const std::string &name : {stem + ".jpg", stem + ".png", std::string("cover.jpg"), std::string("cover.png"),
                                   std::string("folder.jpg"), std::string("folder.png")}) {
        if (auto pic = pictureFile(dir / name))
            return pic;
    }
    return std::nullopt;
}

}  // namespace station
