#include "tests/station/fixtures.h"
#include "station/library.h"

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
    writeWav(root / "loose.wav", 0.5);
    writeWav(root / "Jazz" / "a.wav", 0.5);
    writeWav(root / "billboard" / "x.wav", 0.5);
    writeWav(root / "华语" / "y.wav", 0.5);
    writeWav(root / "rock" / "r.wav", 0.5);
    writeWav(root / "ROCK" / "r.wav", 0.5);
    writeWav(root / "精选" / "Night & Day" / "n.wav", 0.5);
    writeWav(root / "精选" / "Soul" / "s.wav", 0.5);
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
    for (const auto &c : lib.channels())
        EXPECT_EQ(c.songs.size(), 1u) << c.name;
}

TEST(Library, ChannelLinkTextTable)
{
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
    writeText(root / "Jazz" / "a.lrc", "[ti:ignored]\n[00:00.50]one\n[00:01.00][00:01.50]two");
    writeWav(root / "Jazz" / "b.wav", 1.0);
    writeText(root / "Jazz" / "b.lrc", "[ti:从歌词来]\n[ar:词作者]\n[00:00.10]x");
    writeText(root / "Jazz" / "cover.png", "\x89PNG fake picture");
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

    const Song *y = byTitle(lib, "y");
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(lyricsFor(*y).lines, (std::vector<LrcLine>{{1000, "你好"}}));
    EXPECT_FALSE(coverFor(*y));
}

TEST(Library, MissingOrEmptyFolderGivesNoChannels)
{
    TempDir dir;
    EXPECT_TRUE(Library::scan(dir.path()).empty());
    EXPECT_TRUE(Library::scan(dir.path() / "missing").empty());
    EXPECT_TRUE(Library::scan({}).empty());
}

}  // namespace
