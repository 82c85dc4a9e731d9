/*
 * Tests the lyric parser: parseLrc reads LRC text into timed lines plus title, artist, album,
 * length and offset, and parseLrcFile takes raw file bytes and works out their character set
 * first. lyricsFromText accepts timed or plain lyrics and says which it found. Most tests are
 * tables of Case rows. Each row's input is parsed and the whole line vector is compared with the
 * expected one, so a row fixes every field at once: time, text, word stamps, end and translation.
 * The small builders sung and translated set the fields a brace-initialised LrcLine cannot.
 */
#include "station/lrc.h"
#include "platform/system_detail.h"

#include "tests/support/legacy_texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace station {

// Failures name every field of a line.
void PrintTo(const LrcLine &line, std::ostream *os)
{
    *os << "{" << line.timeMs << ", \"" << line.text << "\", words";
    // Each word prints as begin@time, where begin is the byte offset in the text at which the word
    // starts, so a wrong offset shows up next to its time.
    for (const auto &w : line.words)
        *os << " " << w.begin << "@" << w.timeMs;
    *os << ", end " << line.endMs << ", translation \"" << line.translation << "\"}";
}

}  // namespace station

using station::LrcLine;
using station::LrcWord;
using station::parseLrc;

namespace {

// Builds an expected word-timed line; endMs stays -1 unless given, which the tables use for lines
// that have no closing stamp.
LrcLine sung(std::int64_t timeMs, std::string text, std::vector<LrcWord> words, std::int64_t endMs = -1)
{
    LrcLine line(timeMs, std::move(text));
    line.words = std::move(words);
    line.endMs = endMs;
    return line;
}

// Builds an expected line of a bilingual file: the original text with the paired line's text as
// its translation.
LrcLine translated(std::int64_t timeMs, std::string text, std::string translation)
{
    LrcLine line(timeMs, std::move(text));
    line.translation = std::move(translation);
    return line;
}


// One table row: name labels the failure through SCOPED_TRACE, text is fed to the parser, and
// lines is the complete expected result in order.
struct Case {
    const char *name;
    std::string text;
    std::vector<LrcLine> lines;
};

// Fractions are read by their width, so .5 is 500 ms, .25 is 250 ms and .125 is 125 ms; lines are
// then sorted by time, which puts c (1125) before a (1500). A positive offset moves lines earlier
// and clamps at zero: 1000 - 1500 gives 0 and 3000 - 1500 gives 1500. A negative offset moves them
// later: 1000 + 500 gives 1500.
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
    };
    // The trace puts the row's name in any failure from the comparison below, which would
    // otherwise not say which row failed.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseLrc(c.text).lines, c.lines);
    }
}

TEST(Lrc, ReadsMetadata)
{
    // The title keeps its characters but loses the spaces around them, and [length: 03:05] becomes
    // 3 * 60000 + 5000 = 185000 ms.
    const auto lrc = parseLrc("[ti: 晨光 ]\n[ar:Band]\n[al:Album]\n[length: 03:05]\n[offset:250]\n[00:01]x");
    EXPECT_EQ(lrc.title, "晨光");
    EXPECT_EQ(lrc.artist, "Band");
    EXPECT_EQ(lrc.album, "Album");
    EXPECT_EQ(lrc.lengthMs, 185000);
    EXPECT_EQ(lrc.offsetMs, 250);
}

// Shapes met in lyric files from the wild, with what the common readers take from them; the
// first group is the line table of the lrc-kit reader's published tests.
TEST(Lrc, RealWorldShapes)
{
    // Blanks inside and around a stamp are ignored, and each part is read as a plain number. For
    // example, [01:010.010] is 1 min + 10 s + 10 ms = 70010, and seconds of 60 or 75.5 are added
    // as they stand. A fourth fraction digit adds nothing: .1234 gives 1000 + 123. Bracketed text
    // that is not a number and not a known tag is skipped, and so is an offset with no number in
    // it. A stamp holding a non-digit drops its whole line.
    const std::vector<Case> cases = {
        {"minutes without a leading zero", "[1:10.10]hello", {{70100, "hello"}}},
        {"':' before the fraction", "[1:10:10]hello", {{70100, "hello"}}},
        {"blanks inside the stamp", "[ 1 : 10 . 10 ] hello ", {{70100, "hello"}}},
        {"three-digit seconds and fraction", "[01:010.010] hello ", {{70010, "hello"}}},
        {"blanks before the stamp", "  [1:00] hello", {{60000, "hello"}}},
        {"three stamps with blanks between", " [1:00 ]  [  2:00] [ 3:01 ]  hello",
         {{60000, "hello"}, {120000, "hello"}, {181000, "hello"}}},
        {"no stamp, no tag", "\ntest\n[:]\n", {}},
        {"seconds past 59 are plain numbers", "[00:60.00]a\n[00:75.5]b", {{60000, "a"}, {75500, "b"}}},
        {"four-digit fraction", "[00:01.1234]a", {{1123, "a"}}},
        {"words where the offset belongs are ignored",
         "[offset:+/- Overall timestamp adjustment in milliseconds, + shifts time up, - shifts down]\n"
         "[00:09.010]i guess\n[00:12.080]the way",
         {{9010, "i guess"}, {12080, "the way"}}},
        {"section marks", "[Chorus]\n[00:01.00]a\n[Verse 2]\n[00:02.00]b", {{1000, "a"}, {2000, "b"}}},
        {"an unclosed tag", "[Intro\n[00:01.00]a", {{1000, "a"}}},
        {"untimed text between lines", "invail line\n[00:01.00]a\ncopy line\n[00:01.00]a", {{1000, "a"}, {1000, "a"}}},
        {"a stamp that is no time", "[00:xx]bad\n[0x:01.00]bad\n[00:01.00]a", {{1000, "a"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseLrc(c.text).lines, c.lines);
    }
}

// Word stamps as the enhanced (A2) form, foobar2000's inline form and karaoke files write them.
TEST(Lrc, ReadsWordStamps)
{
    // Word begins are byte offsets into the final UTF-8 text. In "word word" the second word
    // starts at 5; in 你好 the second character starts at 3, because 你 takes three bytes. A stamp
    // with no text after it closes the line as endMs. A stamp earlier than the one before is
    // raised to it (1500 becomes 2000). Line stamps and the offset shift words and end by the same
    // amount: with offset 500, times 1000, 1400 and 2000 become 500, 900 and 1500.
    const std::vector<Case> cases = {
        {"A2 form", "[00:12.00]<00:12.00>word <00:12.40>word", {sung(12000, "word word", {{12000, 0}, {12400, 5}})}},
        {"A2 form with blanks and a closing stamp", "[00:02.000] <00:02.500> spark <00:03.000> light <00:03.600>",
         {sung(2000, "spark light", {{2500, 0}, {3000, 6}}, 3600)}},
        {"inline line stamps", "[00:05.000] hello [00:06.000] world\n[00:09.250] feel [00:10.500] the",
         {sung(5000, "hello world", {{5000, 0}, {6000, 6}}), sung(9250, "feel the", {{9250, 0}, {10500, 5}})}},
        {"between characters", "[00:01.00]<00:01.00>你<00:01.30>好", {sung(1000, "你好", {{1000, 0}, {1300, 3}})}},
        {"unstamped words at the end belong to the last word", "[00:01.00]<00:01.00>one <00:01.50>two three four",
         {sung(1000, "one two three four", {{1000, 0}, {1500, 4}})}},
        {"text before the first stamp starts with the line", "[00:01.00]Hello <00:01.80>world",
         {sung(1000, "Hello world", {{1000, 0}, {1800, 6}})}},
        {"inside a word, next to text that is no stamp", "[00:01.00]<00:01.00>Hel<00:01.50>lo <3",
         {sung(1000, "Hello <3", {{1000, 0}, {1500, 3}})}},
        {"a stamp straight after another starts the word", "[00:01.00]<00:01.00><00:01.20>a <00:01.60>b",
         {sung(1000, "a b", {{1200, 0}, {1600, 2}})}},
        {"times never go back", "[00:01.00]<00:02.00>a <00:01.50>b", {sung(1000, "a b", {{2000, 0}, {2000, 2}})}},
        {"the first of several closing stamps ends the line", "[00:01.00]<00:01.00>a<00:01.40><00:01.90>",
         {sung(1000, "a", {{1000, 0}}, 1400)}},
        {"each line stamp moves the words", "[00:10.00][00:30.00]<00:10.00>la <00:10.50>la",
         {sung(10000, "la la", {{10000, 0}, {10500, 3}}), sung(30000, "la la", {{30000, 0}, {30500, 3}})}},
        {"the offset moves words and end", "[offset:500]\n[00:01.00]<00:01.00>a <00:01.40>b<00:02.00>",
         {sung(500, "a b", {{500, 0}, {900, 2}}, 1500)}},
        {"a stamp alone is an empty line", "[00:01.00]<00:01.00>", {{1000, ""}}},
        {"no word stamps, no words", "[00:01.00]<3 you <b>bold</b> [Chorus]", {{1000, "<3 you <b>bold</b> [Chorus]"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseLrc(c.text).lines, c.lines);
    }
}

// Bilingual files: the translation follows its line with the same stamp, interleaved or as a
// second block; what does not pair stays a line of its own.
TEST(Lrc, PairsTranslations)
{
    // A line pairs with a later line of the same stamp and different text, either right after it
    // or in a second block; a line pairs at most once, so a third line at the same time stays on
    // its own. Lines whose text is empty do not pair. The offset case brings both 1000 and 2000 to
    // 0, and the two lines still stay apart. The translation keeps only its plain text; its word
    // stamps are dropped.
    const std::vector<Case> cases = {
        {"interleaved", "[00:01.00]你好\n[00:01.00]Hello\n[00:03.00]再见\n[00:03.00]Goodbye",
         {translated(1000, "你好", "Hello"), translated(3000, "再见", "Goodbye")}},
        {"in two blocks", "[00:01.00]你好\n[00:03.00]再见\n[00:01.00]Hello\n[00:03.00]Goodbye",
         {translated(1000, "你好", "Hello"), translated(3000, "再见", "Goodbye")}},
        {"the same text twice is no translation", "[00:01.00]a\n[00:01.00]a", {{1000, "a"}, {1000, "a"}}},
        {"a third line of the same time stays a line", "[00:01.00]a\n[00:01.00]b\n[00:01.00]c",
         {translated(1000, "a", "b"), {1000, "c"}}},
        {"an empty line pairs with nothing", "[00:01.00]\n[00:01.00]b\n[00:02.00]c\n[00:02.00]",
         {{1000, ""}, {1000, "b"}, {2000, "c"}, {2000, ""}}},
        {"times the offset brings to zero do not pair", "[offset:3000]\n[00:01.00]a\n[00:02.00]b", {{0, "a"}, {0, "b"}}},
        {"the original keeps its words, the translation loses its stamps",
         "[00:01.00]<00:01.00>你<00:01.30>好\n[00:01.00]<00:01.00>Hel<00:01.30>lo",
         [] {
             LrcLine l = sung(1000, "你好", {{1000, 0}, {1300, 3}});
             l.translation = "Hello";
             return std::vector<LrcLine>{l};
         }()},
        {"each stamp of a repeated line pairs", "[00:05.00][00:20.00]副歌\n[00:05.00][00:20.00]Chorus",
         {translated(5000, "副歌", "Chorus"), translated(20000, "副歌", "Chorus")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseLrc(c.text).lines, c.lines);
    }
}

TEST(Lrc, ReadsTheCharacterSetsLyricFilesComeIn)
{
    // Every character here is a single UTF-16 code unit, so splitting each unit into a low and a
    // high byte gives the file as an encoder would write it.
    const std::u16string text = u"[ti:晨光]\n[00:01.00]你好\n";
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    // After the byte order mark (FF FE or FE FF), the little-endian form writes the low byte first
    // and the big-endian form writes the high byte first.
    for (char16_t c : text) {
        le += static_cast<char>(c & 0xFF);
        le += static_cast<char>(c >> 8);
        be += static_cast<char>(c >> 8);
        be += static_cast<char>(c & 0xFF);
    }
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"UTF-8", "[ti:晨光]\n[00:01.00]你好\n"},
        {"UTF-8 with byte order mark", "\xEF\xBB\xBF[ti:晨光]\n[00:01.00]你好\n"},
        {"UTF-16LE with byte order mark", le},
        {"UTF-16BE with byte order mark", be},
        {"GB18030", "[ti:\xB3\xBF\xB9\xE2]\n[00:01.00]\xC4\xE3\xBA\xC3\n"},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        const auto lrc = station::parseLrcFile(bytes);
        EXPECT_EQ(lrc.title, "晨光");
        EXPECT_EQ(lrc.lines, (std::vector<LrcLine>{{1000, "你好"}}));
    }
}

// Lyric files from Windows programs, in the code page of their country: the same lines as the file
// in UTF-8 would give.
TEST(Lrc, ReadsLyricFilesInLegacyCodePages)
{
    // Each legacy text is converted from UTF-8 into its charset, read back through parseLrcFile,
    // and must give the same title, artist and lines as parsing the UTF-8 directly.
    for (const auto &text : lumbra_test::legacyTexts()) {
        SCOPED_TRACE(text.charset);
        const auto expected = parseLrc(text.utf8);
        // Guards against a text that yields no lines, since two empty results would compare equal
        // even if the conversion failed.
        ASSERT_FALSE(expected.lines.empty());
        const auto lrc = station::parseLrcFile(platform::detail::toCharset(text.utf8, text.charset));
        EXPECT_EQ(lrc.title, expected.title);
        EXPECT_EQ(lrc.artist, expected.artist);
        EXPECT_EQ(lrc.lines, expected.lines);
    }
}

// Line ends as lyric files come with them: old Mac files and some lyric sites end lines with CR alone.
TEST(Lrc, EveryKindOfLineEndEndsALine)
{
    // Every row below must give exactly these three lines and the title T. Blank lines made by
    // doubled or mixed ends are dropped rather than becoming empty lines, because they carry no
    // stamp.
    const std::vector<LrcLine> lines{{1000, "one"}, {2500, "two"}, {4000, "three"}};
    const std::pair<const char *, std::string> cases[] = {
        {"LF", "[ti:T]\n[00:01.00]one\n[00:02.50]two\n[00:04.00]three\n"},
        {"CRLF", "[ti:T]\r\n[00:01.00]one\r\n[00:02.50]two\r\n[00:04.00]three\r\n"},
        {"CR", "[ti:T]\r[00:01.00]one\r[00:02.50]two\r[00:04.00]three\r"},
        {"CR without a last one", "[ti:T]\r[00:01.00]one\r[00:02.50]two\r[00:04.00]three"},
        {"CR with blank lines", "[ti:T]\r\r[00:01.00]one\r\r[00:02.50]two\r\r\r[00:04.00]three\r"},
        {"mixed", "[ti:T]\r\n[00:01.00]one\r[00:02.50]two\n[00:04.00]three\n\r"},
        {"LF CR read as two ends", "[ti:T]\n\r[00:01.00]one\n\r[00:02.50]two\n\r[00:04.00]three"},
    };
    for (const auto &[what, text] : cases) {
        SCOPED_TRACE(what);
        const auto lrc = parseLrc(text);
        EXPECT_EQ(lrc.title, "T");
        EXPECT_EQ(lrc.lines, lines);
    }
    // Plain text is split on a lone CR as well. The empty line between the second and third lines
    // is dropped, and each line is untimed at time 0.
    const auto plain = station::lyricsFromText("First line\rSecond line\r\rThird line");
    EXPECT_FALSE(plain.timed);
    EXPECT_EQ(plain.lines, (std::vector<LrcLine>{{0, "First line"}, {0, "Second line"}, {0, "Third line"}}));
}

TEST(Lrc, PlainLyricTextShowsStill)
{
    // Untimed text comes back with timed false, trimmed lines at time 0 and no blank lines; a
    // single stamped line is enough for timed to be true.
    const auto plain = station::lyricsFromText("First line\r\n\r\n  Second line \n");
    EXPECT_FALSE(plain.timed);
    EXPECT_EQ(plain.lines, (std::vector<LrcLine>{{0, "First line"}, {0, "Second line"}}));
    const auto timed = station::lyricsFromText("[00:02.00]sung\n");
    EXPECT_TRUE(timed.timed);
    EXPECT_EQ(timed.lines, (std::vector<LrcLine>{{2000, "sung"}}));
}

TEST(Lrc, ManyLinesStayBounded)
{
    std::string text;
    // 30000 identical lines, all at 1000 ms.
    for (int i = 0; i < 30000; ++i)
        text += "[00:01.00]x\n";
    // The parser stops at 20000 lines, so a huge file cannot grow the result without limit.
    EXPECT_EQ(parseLrc(text).lines.size(), 20000u);  // beyond any real lyric file
    // 100000 open brackets form no complete tag or stamp, so they yield no lines.
    EXPECT_TRUE(parseLrc(std::string(100000, '[')).lines.empty());
}

}  // namespace
