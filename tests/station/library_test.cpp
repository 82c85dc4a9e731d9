/*
 * Tests Library::scan and the song-file helpers on folders built by the fixtures. They cover how
 * folders become grouped channels with link names, and where titles, artists, albums, covers and
 * lengths come from: tags first, otherwise lyrics files, folder pictures and file names. They also
 * check where lyrics are found, how their stamps become milliseconds, and which formats count as
 * playable. channelsOf flattens the channel list and byTitle returns the first song with a title,
 * or null. Tests that need encoded audio skip without ffmpeg.
 */
#include "tests/station/fixtures.h"
#include "platform/system_detail.h"
#include "station/library.h"
#include "station/song_file.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace station;
using namespace station_test;

namespace {

std::vector<std::pair<std::string, std::string>> channelsOf(const Library &lib)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto &c : lib.channels())
        out.emplace_back(c.group, c.name);
    return out;
}

const Song *byTitle(const Library &lib, const std::string &title)
{
    const auto &songs = lib.songs();
    const auto it = std::find_if(songs.begin(), songs.end(), [&](const Song &s) { return s.title == title; });
    return it == songs.end() ? nullptr : &*it;
}

TEST(Library, ChannelsFromFoldersWithNamesThatSurviveTheCaseRules)
{
    TempDir dir;
    const auto &root = dir.path();
    // A file in the root itself makes the 全部歌曲 channel, which is listed first.
    writeWav(root / "loose.wav", 0.5);
    writeWav(root / "Jazz" / "a.wav", 0.5);
    writeWav(root / "billboard" / "x.wav", 0.5);
    writeWav(root / "华语" / "y.wav", 0.5);
    writeWav(root / "rock" / "r.wav", 0.5);
    // Channels follow the byte order of folder names: "Jazz" < "ROCK" < "billboard" < "rock" <
    // "华语". So the "ROCK" folder takes ROCK and "rock", with the same link text, becomes "ROCK 2".
    writeWav(root / "ROCK" / "r.wav", 0.5);
    // A folder holding folders becomes a group named after itself; the ampersand drops out of
    // "NIGHT DAY".
    writeWav(root / "精选" / "Night & Day" / "n.wav", 0.5);
    writeWav(root / "精选" / "Soul" / "s.wav", 0.5);
    // The hidden, empty and Vorbis-only folders make no channel, and only the Vorbis file is
    // counted in leftOutSummary.
    writeWav(root / ".hidden" / "h.wav", 0.5);
    writeText(root / "Empty" / "readme.txt", "nothing to play");
    writeText(root / "Vorbis" / "old.ogg", std::string("OggS\0\x02", 6) + std::string(22, '\0') + "\x01vorbis");
    writeText(root / "Jazz" / "notes.txt", "not a song");

    const Library lib = Library::scan(root);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"我的音乐", "全部歌曲"}, {"我的音乐", "JAZZ"},   {"我的音乐", "ROCK"}, {"我的音乐", "Billboard"},
        {"我的音乐", "ROCK 2"},   {"我的音乐", "华语"},   {"精选", "NIGHT DAY"}, {"精选", "SOUL"},
    };
    EXPECT_EQ(channelsOf(lib), expected);
    // Each channel holds one song, so 全部歌曲 holds only loose.wav, not every song.
    for (const auto &c : lib.channels())
        EXPECT_EQ(c.songs.size(), 1u) << c.name;
    EXPECT_EQ(lib.leftOutSummary(), "left out 1 song that the player cannot play: 1 Ogg Vorbis");
}

TEST(Library, ChannelLinkTextTable)
{
    // Latin letters are upper-cased, and any casing of billboard becomes "Billboard". A run of
    // spaces and tabs turns into one space and trailing ones go. "<b>&amp;" leaves "B AMP;", and
    // the non-ASCII é keeps its case.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"华语", "华语"}, {"Rock", "ROCK"}, {"billboard", "Billboard"}, {"Billboard", "Billboard"},
        {"BillBoard", "Billboard"}, {"80s  Hits\t", "80S HITS"}, {"<b>&amp;", "B AMP;"}, {"Café", "CAFé"},
    };
    for (const auto &[folder, link] : cases) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(channelLinkText(folder), link);
    }
}

TEST(Library, TagsCoversLyricsAndTheirFallbacks)
{
    TempDir dir;
    const auto &root = dir.path();
    const std::string jpeg = jpegBytes(40);
    writeWav(root / "Jazz" / "a.wav", 2.0, {"Blue Note", "The Testers", "First Album", jpeg});
    // The embedded title wins over [ti:]. A line with two stamps gives one entry for each, so
    // "two" appears at 1000 and 1500.
    writeText(root / "Jazz" / "a.lrc", "[ti:ignored]\n[00:00.50]one\n[00:01.00][00:01.50]two");
    // b.wav has no tags, so its title and artist come from [ti:] and [ar:] in its lyrics file. Its
    // album falls back to 未知专辑 and its cover to cover.png in the folder, while a.wav keeps its
    // embedded JPEG.
    writeWav(root / "Jazz" / "b.wav", 1.0);
    writeText(root / "Jazz" / "b.lrc", "[ti:从歌词来]\n[ar:词作者]\n[00:00.10]x");
    writeText(root / "Jazz" / "cover.png", "\x89PNG fake picture");
    // The engine cannot read broken.mp3, yet it still becomes a song, titled from its lyrics file
    // with a length of 00:07, which is 7000 ms.
    writeText(root / "Jazz" / "broken.mp3", std::string(4000, 'z'));
    writeText(root / "Jazz" / "broken.lrc", "[ti:Broken]\n[length:00:07]\n[00:01.00]still here");
    writeWav(root / "华语" / "y.wav", 1.0);
    writeText(root / "华语" / "y.lrc", "[00:01.00]\xC4\xE3\xBA\xC3");  // "你好" in GB18030

    const Library lib = Library::scan(root);
    const Song *a = byTitle(lib, "Blue Note");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->artist, "The Testers");
    EXPECT_EQ(a->album, "First Album");
    EXPECT_EQ(a->mimeType, "audio/wav");
    // The length must be within 50 ms of the 2.0 seconds written.
    EXPECT_NEAR(static_cast<double>(a->durationMs), 2000.0, 50.0);
    const auto cover = coverFor(*a);
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->mimeType, "image/jpeg");
    EXPECT_EQ(cover->data, jpeg);
    EXPECT_EQ(lyricsFor(*a).lines, (std::vector<LrcLine>{{500, "one"}, {1000, "two"}, {1500, "two"}}));

    const Song *b = byTitle(lib, "从歌词来");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->artist, "词作者");
    EXPECT_EQ(b->album, "未知专辑");
    ASSERT_TRUE(coverFor(*b));
    EXPECT_EQ(coverFor(*b)->mimeType, "image/png");

    // A file the engine cannot read still has a length when its lyrics give one.
    const Song *broken = byTitle(lib, "Broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->durationMs, 7000);

    // y.wav has no tags, so its title is the file name without extension. The 华语 folder has no
    // picture, so it gets no cover.
    const Song *y = byTitle(lib, "y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(lyricsFor(*y).lines, (std::vector<LrcLine>{{1000, "你好"}}));
    EXPECT_FALSE(coverFor(*y));
}

// Tags as Chinese collections have them: GBK bytes in frames declared Latin-1, several artists.
TEST(Library, TagsFromTheWild)
{
    TempDir dir;
    const auto &root = dir.path();
    // The frames added next replace the placeholder title, while the album keeps the UTF-8 value
    // writeWav set.
    writeWav(root / "Mix" / "gbk.wav", 0.5, {"placeholder", "x", "专辑", {}});
    addId3Frames(root / "Mix" / "gbk.wav", {"\xD0\xA1\xD3\xEA", {"甲乐队", "乙歌手"}, {}, {}});  // "小雨"
    writeWav(root / "Mix" / "latin.wav", 0.5, {"placeholder", "x", "y", {}});
    addId3Frames(root / "Mix" / "latin.wav", {"Caf\xE9 M\xE9nage", {}, {}, {}});  // real Latin-1 stays
    writeWav(root / "Mix" / "umlaut.wav", 0.5, {"placeholder", "x", "y", {}});
    addId3Frames(root / "Mix" / "umlaut.wav", {"Gr\xF6\xDF" "e", {}, {}, {}});   // pairs, but no Chinese

    const Library lib = Library::scan(root);
    const Song *gbk = byTitle(lib, "小雨");
    ASSERT_NE(gbk, nullptr);
    // The two TPE1 values are joined with " / ".
    EXPECT_EQ(gbk->artist, "甲乐队 / 乙歌手");
    EXPECT_EQ(gbk->album, "专辑");
    // Latin-1 bytes that do not read as Chinese stay as Latin-1 text.
    EXPECT_NE(byTitle(lib, "Café Ménage"), nullptr);
    EXPECT_NE(byTitle(lib, "Größe"), nullptr);

    // A Taiwanese tagger's Big5: the title alone is too short to tell; with the album it is plainly Big5.
    writeWav(root / "Mix" / "big5.wav", 0.5, {"placeholder", "x", "y", {}});
    Id3Frames big5;
    big5.latin1Title = platform::detail::toCharset("雨後的港灣", "BIG5");
    big5.latin1Album = platform::detail::toCharset("海風輕輕吹過", "BIG5");
    addId3Frames(root / "Mix" / "big5.wav", big5);
    // The library is scanned again so the changed file is read.
    const Library again = Library::scan(root);
    const Song *harbour = byTitle(again, "雨後的港灣");
    ASSERT_NE(harbour, nullptr);
    EXPECT_EQ(harbour->album, "海風輕輕吹過");
}

TEST(Library, LyricsInsideTheSongFile)
{
    TempDir dir;
    const auto &root = dir.path();
    writeWav(root / "A" / "synced.wav", 0.5, {"Synced", "x", "y", {}});
    // SYLT lines are given out of order, one with a leading newline. They come back sorted by
    // stamp and trimmed, and the USLT words are not used.
    addId3Frames(root / "A" / "synced.wav", {{}, {}, {{2000, "\nsecond"}, {500, "first"}}, "plain words"});
    writeWav(root / "A" / "lrc-inside.wav", 0.5, {"Inside", "x", "y", {}});
    // A USLT frame holding LRC stamps is parsed as timed lyrics.
    addId3Frames(root / "A" / "lrc-inside.wav", {{}, {}, {}, "[00:01.00]one\n[00:02.00]two"});
    writeWav(root / "A" / "plain.wav", 0.5, {"Plain", "x", "y", {}});
    // Plain USLT text gives untimed lines, each stamped 0.
    addId3Frames(root / "A" / "plain.wav", {{}, {}, {}, "line one\nline two"});
    writeWav(root / "A" / "beside.wav", 0.5, {"Beside", "x", "y", {}});
    // A lyrics file beside the song wins over the embedded SYLT.
    addId3Frames(root / "A" / "beside.wav", {{}, {}, {{100, "inside"}}, {}});
    writeText(root / "A" / "beside.lrc", "[00:03.00]from the file beside");
    // Lines broken only by carriage returns still split.
    writeWav(root / "A" / "mac.wav", 0.5, {"Mac", "x", "y", {}});
    addId3Frames(root / "A" / "mac.wav", {{}, {}, {}, "[00:01.00]one\r[00:02.00]two\r"});

    const Library lib = Library::scan(root);
    const auto lyrics = [&](const char *title) {
        const Song *song = byTitle(lib, title);
        return song ? lyricsFor(*song) : Lrc{};
    };
    EXPECT_EQ(lyrics("Synced").lines, (std::vector<LrcLine>{{500, "first"}, {2000, "second"}}));
    EXPECT_TRUE(lyrics("Synced").timed);
    EXPECT_EQ(lyrics("Inside").lines, (std::vector<LrcLine>{{1000, "one"}, {2000, "two"}}));
    EXPECT_FALSE(lyrics("Plain").timed);
    EXPECT_EQ(lyrics("Plain").lines, (std::vector<LrcLine>{{0, "line one"}, {0, "line two"}}));
    EXPECT_EQ(lyrics("Beside").lines, (std::vector<LrcLine>{{3000, "from the file beside"}}));
    EXPECT_EQ(lyrics("Mac").lines, (std::vector<LrcLine>{{1000, "one"}, {2000, "two"}}));
}

// SYLT stamps may count MPEG frames: a frame lasts 1152 samples in MPEG-1 Layer III and 576 in
// MPEG-2, so the file's sample rate and version give the time.
TEST(Library, SyncedLyricsStampedInMpegFrames)
{
    STATION_REQUIRE_FFMPEG();
    TempDir dir;
    const struct {
        const char *file;
        const char *encoding;
        std::vector<LrcLine> lines;
    } cases[] = {
        {"mpeg1.mp3", "-c:a libmp3lame -b:a 128k", {{1008, "first"}, {3000, "second"}}},           // 24 ms
        {"mpeg2.mp3", "-ar 22050 -c:a libmp3lame -b:a 64k", {{1097, "first"}, {3265, "second"}}},  // 26.12 ms
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const auto file = dir.path() / "A" / c.file;
        ASSERT_TRUE(makeAudio(file, c.encoding, 4.0, {{"title", c.file}}));
        Id3Frames frames;
        // The stamps 42 and 125 are frame counts. At 48000 Hz, 1152 samples make 24 ms, giving
        // 1008 and 3000 ms. At 22050 Hz, 576 samples make about 26.12 ms, giving 1097 and 3265 ms.
        // The USLT text is ignored because synced lines exist.
        frames.synced = {{125, "second"}, {42, "first"}};
        frames.syncedInMpegFrames = true;
        frames.unsynced = "not these words";
        addId3Frames(file, frames);
        const Lrc lrc = embeddedLyrics(file);
        EXPECT_TRUE(lrc.timed);
        EXPECT_EQ(lrc.lines, c.lines);
    }
}

// Vorbis comments (FLAC, Opus) and MP4 keep lyrics in fields of their own.
TEST(Library, LyricsInVorbisCommentsAndMp4)
{
    STATION_REQUIRE_FFMPEG();
    TempDir dir;
    const auto &root = dir.path();
    // FLAC keeps lyrics in a LYRICS comment, Opus in UNSYNCEDLYRICS as untimed lines, and MP4 in a
    // lyrics field.
    ASSERT_TRUE(makeAudio(root / "A" / "a.flac", "-c:a flac", 0.5, {{"title", "Flac"}, {"LYRICS", "[00:01.00]flac line"}}));
    ASSERT_TRUE(makeAudio(root / "A" / "b.opus", "-c:a libopus", 0.5,
                          {{"title", "Opus"}, {"UNSYNCEDLYRICS", "opus words\nmore words"}}));
    ASSERT_TRUE(makeAudio(root / "A" / "c.m4a", "-c:a aac", 0.5, {{"title", "Mp4"}, {"lyrics", "[00:02.00]mp4 line"}}));
    const Library lib = Library::scan(root);
    const auto lyrics = [&](const char *title) {
        const Song *song = byTitle(lib, title);
        return song ? lyricsFor(*song) : Lrc{};
    };
    EXPECT_EQ(lyrics("Flac").lines, (std::vector<LrcLine>{{1000, "flac line"}}));
    EXPECT_EQ(lyrics("Opus").lines, (std::vector<LrcLine>{{0, "opus words"}, {0, "more words"}}));
    EXPECT_FALSE(lyrics("Opus").timed);
    EXPECT_EQ(lyrics("Mp4").lines, (std::vector<LrcLine>{{2000, "mp4 line"}}));
}

TEST(Library, FormatsByWhatIsInsideTheFile)
{
    TempDir dir;
    const auto &root = dir.path();
    // The two .ogg files differ only in their codec header. "OpusHead" makes one playable as
    // audio/ogg, and the other is refused.
    writeText(root / "opus.ogg", std::string("OggS\0\x02", 6) + std::string(22, '\0') + "OpusHead");
    writeText(root / "vorbis.ogg", std::string("OggS\0\x02", 6) + std::string(22, '\0') + "\x01vorbis");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.mp3", "audio/mpeg"}, {"a.FLAC", "audio/flac"}, {"a.m4a", "audio/mp4"}, {"a.aac", "audio/aac"},
        {"a.opus", "audio/ogg"}, {"a.wav", "audio/wav"},   {"opus.ogg", "audio/ogg"}, {"vorbis.ogg", ""},
        {"a.txt", ""},           {"a.wma", ""},
    };
    for (const auto &[name, mime] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(playableMimeType(root / name), mime);
    }
    // Vorbis gets a named refusal, but a text file gets none because it is not audio at all.
    EXPECT_EQ(audioFormat(root / "vorbis.ogg").refusal, "Ogg Vorbis");
    EXPECT_EQ(audioFormat(root / "a.txt").refusal, "");
}

TEST(Library, MissingOrEmptyFolderGivesNoChannels)
{
    TempDir dir;
    // An empty folder, a missing one and an empty path all scan to an empty library without
    // throwing.
    EXPECT_TRUE(Library::scan(dir.path()).empty());
    EXPECT_TRUE(Library::scan(dir.path() / "missing").empty());
    EXPECT_TRUE(Library::scan({}).empty());
}

}  // namespace
