#include "station/lrc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using station::LrcLine;
using station::parseLrc;

namespace {

struct Case {
    const char *name;
    std::string text;
    std::vector<LrcLine> lines;
};

TEST(Lrc, ReadsTimedLines)
{
    const std::vector<Case> cases = {
        {"plain", "[00:01.00]一\n[00:02.50]two\n", {{1000, "一"}, {2500, "two"}}},
        {"fraction widths", "[00:01.5]a\n[00:01.25]b\n[00:01.125]c\n[01:02]d", {{1125, "c"}, {1250, "b"}, {1500, "a"}, {62000, "d"}}},
        {"colon before fraction", "[00:03:20]x", {{3200, "x"}}},
        {"several tags, sorted by time", "[00:10.00][00:01.00]副歌\n[00:05.00]verse",
         {{1000, "副歌"}, {5000, "verse"}, {10000, "副歌"}}},
        {"metadata and untimed text skipped", "[ti:标题]\n[ar:Someone]\n[by:me]\njust words\n\n[00:01.00]a",
         {{1000, "a"}}},
        {"offset moves lines earlier, never below zero", "[offset:+1500]\n[00:01.00]a\n[00:03.00]b", {{0, "a"}, {1500, "b"}}},
        {"negative offset", "[offset:-500]\n[00:01.00]a", {{1500, "a"}}},
        {"CRLF, BOM, blanks", "\xEF\xBB\xBF[00:01.00]  a b \r\n[00:02.00]\r\n", {{1000, "a b"}, {2000, ""}}},
        {"word timings removed", "[00:01.00]<00:01.00>Hel<00:01.50>lo <3", {{1000, "Hello <3"}}},
        {"equal times keep file order", "[00:01.00]a\n[00:01.00]b", {{1000, "a"}, {1000, "b"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseLrc(c.text).lines, c.lines);
    }
}

TEST(Lrc, ReadsMetadata)
{
    const auto lrc = parseLrc("[ti: 晨光 ]\n[ar:Band]\n[al:Album]\n[length: 03:05]\n[offset:250]\n[00:01]x");
    EXPECT_EQ(lrc.title, "晨光");
    EXPECT_EQ(lrc.artist, "Band");
    EXPECT_EQ(lrc.album, "Album");
    EXPECT_EQ(lrc.lengthMs, 185000);
    EXPECT_EQ(lrc.offsetMs, 250);
}

TEST(Lrc, MalformedFilesGiveNoLines)
{
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"unclosed tag", "[00:01.00]a\n[00:02.00"},
        {"seconds out of range", "[00:61.00]a"},
        {"letters in a time", "[0x:01.00]a"},
        {"fraction too long", "[00:01.0000]a"},
        {"huge minutes", "[99999999999:00.00]a"},
        {"bad offset", "[offset:soon]\n[00:01.00]a"},
        {"tag without colon", "[hello]\n[00:01.00]a"},
        {"NUL byte", std::string("[00:01.00]a\0b", 13)},
        {"not UTF-8", "[00:01.00]\xB8\xE8\xB4\xCA"},
        {"truncated UTF-8", "[00:01.00]\xE6\x99"},
        {"UTF-16 surrogate", "[00:01.00]\xED\xA0\x80"},
        {"binary", "\x89PNG\r\n\x1A\n\x00\x00"},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(parseLrc(text).lines.empty());
    }
    EXPECT_TRUE(parseLrc("").lines.empty());
}

TEST(Lrc, ManyLinesStayBounded)
{
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += "[00:01.00]x\n";
    EXPECT_TRUE(parseLrc(text).lines.empty());  // beyond any real lyric file
    EXPECT_TRUE(parseLrc(std::string(100000, '[')).lines.empty());
}

}  // namespace
