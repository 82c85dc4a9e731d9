/*
 * Tests the reader and writer of Windows registry export files and the key tree they fill.
 * parseRegFile takes a file's raw bytes and one root name and returns an optional Hive plus a list
 * of problems; formatRegFile writes a Hive back out. Several tests read that output again to check
 * that values and verbatim lines survive and that a second write gives the same bytes. The helpers
 * flatten a hive into comparable strings: one value's text, every value spelled as .reg data, and
 * every line the reader kept as it was. The last tests build hives in memory and call create, set,
 * remove, find and exists directly.
 */
#include "platform/reg_format.h"
#include "platform/system_detail.h"

#include "tests/platform/environment_value.h"
#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace platform::reg {
namespace {

// Builds what regedit writes for version 5 exports: the FF FE byte order mark followed by UTF-16LE
// code units.
std::string utf16WithBom(std::string_view utf8)
{
    const auto bytes = text::utf16leBytes(text::utf8ToUtf16(utf8));
    return std::string("\xFF\xFE") + std::string(bytes.begin(), bytes.end());
}

std::string textValue(const Hive& hive, std::string_view key, std::string_view name)
{
    const auto* k = hive.find(key);
    const auto* v = k ? k->find(name) : nullptr;
    return v && textOf(*v) ? *textOf(*v) : "<none>";
}

// A regedit export as Windows writes it: UTF-16LE with BOM, CRLF, continued hex, escapes, comments.
TEST(RegFormat, ReadsRegeditExportInUtf16)
{
    // The export mixes several cases. It has a default value (@), escaped backslashes and quotes
    // in a name and in data, and a dword. It also has binary data continued with ",\" onto an
    // indented line, an expand string in UTF-16 hex, a key under another root, a nonsense line and
    // an unknown type prefix.
    const std::string text =
        "Windows Registry Editor Version 5.00\r\n"
        "\r\n"
        "; exported by hand\r\n"
        "[HKEY_CURRENT_USER\\Software\\Lumbra]\r\n"
        "@=\"default\"\r\n"
        "\"savePath\"=\"C:\\\\Music\\\\\\\"live\\\"\"\r\n"
        "\"Name \\\"x\\\"\" = \"小雨\"\r\n"
        "\"AppUID\"=dword:000012ab\r\n"
        "\"Blob\"=hex:01,02,03,\\\r\n"
        "  04,ff\r\n"
        "\"Path\"=hex(2):25,00,41,00,25,00,00,00\r\n"
        "\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
        "\"Skipped\"=\"yes\"\r\n"
        "[HKEY_CURRENT_USER\\Software\\Lumbra\\Proxy]\r\n"
        "this line is nonsense\r\n"
        "\"Port\"=wrong:12\r\n"
        "\"Address\"=\"proxy.example\"\r\n";
    // Only sections under HKEY_CURRENT_USER enter the hive, and its keys are then looked up
    // without that root.
    const auto result = parseRegFile(utf16WithBom(text), "HKEY_CURRENT_USER");
    ASSERT_TRUE(result.hive);
    const Hive& hive = *result.hive;
    // Keys and value names match without case: "software\\LUMBRA" and "SAVEPATH" find the
    // mixed-case names of the file.
    EXPECT_EQ(textValue(hive, "software\\LUMBRA", ""), "default");
    EXPECT_EQ(textValue(hive, "Software\\Lumbra", "SAVEPATH"), "C:\\Music\\\"live\"");
    EXPECT_EQ(textValue(hive, "Software\\Lumbra", "Name \"x\""), "小雨");
    // dword:000012ab is stored as four little-endian bytes: ab 12 00 00.
    EXPECT_EQ(hive.find("Software\\Lumbra")->find("AppUID")->data, (std::vector<std::uint8_t>{0xab, 0x12, 0, 0}));
    EXPECT_EQ(hive.find("Software\\Lumbra")->find("Blob")->data,
              (std::vector<std::uint8_t>{1, 2, 3, 4, 0xff}));
    // The hex(2) bytes 25,00,41,00,25,00,00,00 are UTF-16 for "%A%" and its terminator; textOf
    // yields "%A%".
    EXPECT_EQ(textValue(hive, "Software\\Lumbra", "Path"), "%A%");
    EXPECT_EQ(textValue(hive, "Software\\Lumbra\\Proxy", "Address"), "proxy.example");
    // The HKEY_LOCAL_MACHINE section is not stored. "Software" exists only as the parent of the
    // exported key.
    EXPECT_FALSE(hive.exists("Software\\Other"));
    EXPECT_EQ(hive.find("Software\\Lumbra\\Proxy")->find("Port"), nullptr);
    EXPECT_TRUE(hive.exists("Software"));
    // The foreign key, the nonsense line and the unknown data are reported, nothing else.
    EXPECT_EQ(result.problems.size(), 3u);
}

// Values of the test key and its subkeys as "Sub\name=data", data as a .reg line would spell it.
std::vector<std::string> valuesOf(const Hive& hive)
{
    // Flattens the hive into sorted-by-key strings the cases can list literally, as
    // "Sub\\name=data".
    std::vector<std::string> out;
    const std::string base = "Software\\Lumbra";
    for (const auto& [order, key] : hive.keys()) {
        // Shorter paths, such as the parent "Software", are skipped. For a longer path the part
        // after the base loses its leading backslash, so "Software\\Lumbra\\Subkey1" gives the
        // prefix "Subkey1\\".
        if (key.path.size() < base.size())
            continue;
        std::string prefix = key.path.substr(base.size());
        if (!prefix.empty())
            prefix = prefix.substr(1) + '\\';
        for (const auto& value : key.values) {
            std::string data;
            // Only REG_SZ with readable text is quoted. Expand and multi strings fall through to
            // the hex branch.
            if (auto text = textOf(value); text && value.type == REG_SZ) {
                data = '"' + *text + '"';
            } else if (value.type == REG_DWORD) {
                char digits[16];
                // The little-endian bytes are printed high byte first: data 08 06 04 02 gives
                // dword:02040608.
                std::snprintf(digits, sizeof digits, "dword:%02x%02x%02x%02x", value.data[3], value.data[2],
                              value.data[1], value.data[0]);
                data = digits;
            } else {
                // Every other type, REG_BINARY (3) included, is printed as hex(type):, so plain
                // binary data reads as hex(3) here.
                char type[16];
                std::snprintf(type, sizeof type, "hex(%x):", value.type);
                data = type;
                for (std::size_t i = 0; i < value.data.size(); ++i) {
                    char byte[4];
                    // Only the first byte goes without a leading comma.
                    std::snprintf(byte, sizeof byte, i ? ",%02x" : "%02x", value.data[i]);
                    data += byte;
                }
            }
            out.push_back(prefix + value.name + '=' + data);
        }
    }
    return out;
}

std::vector<std::string> keptOf(const Hive& hive)
{
    // Collects every verbatim line the writer must emit again. The lines before the keys come
    // first, then each key's lines in key order, then the trailing lines.
    std::vector<std::string> out = hive.leadingLines();
    for (const auto& [order, key] : hive.keys())
        out.insert(out.end(), key.keptLines.begin(), key.keptLines.end());
    out.insert(out.end(), hive.trailingLines().begin(), hive.trailingLines().end());
    return out;
}

// Hand-edited files. "regedit" is what Windows keeps of the lines, as Wine's regedit and reg import
// tests record it (they run the same files against Windows); "ours" is what the reader keeps as
// values, and "kept" the lines it keeps verbatim so that a rewrite loses none of them.
struct HandEditCase {
    const char* what;
    std::string lines;  // below "[HKEY_CURRENT_USER\Software\Lumbra]"
    // Values Windows keeps. Each must appear in "ours", which may hold more.
    std::vector<std::string> regedit;
    // The exact output of valuesOf for the case.
    std::vector<std::string> ours;
    // Lines kept verbatim. One entry may join several physical lines with "\n" when a broken
    // continuation swallowed them.
    std::vector<std::string> kept;
};

TEST(RegFormat, HandEditedFilesKeepEveryValueRegeditKeepsAndLoseNoLine)
{
    // A ';' after the data ends the value, but '#' does not start a comment, so "Value 1"#comment
    // is no value and is kept as a line. In REGEDIT4, hex(2) and hex(7) bytes are single bytes
    // widened to UTF-16: 25,50,41,54,48,25,00 becomes 25,00,50,00,...,25,00,00,00. A deletion
    // followed by "#comment" is not a deletion, so "b" stays.
    const std::vector<HandEditCase> cases{
        {"comments after data; '#' is no comment",
         "\"Wine4\"=\"Value 2\";comment\n\"Name\"=\"text\" ; note\n\"Wine6\"=dword:02040608 ;comment\n"
         "\"Wine25a\"=dword:1234;5678\n\"Wine3\"=\"Value 1\"#comment\n\"Wine18\"=\"Value;comment4\"\n",
         {"Wine4=\"Value 2\"", "Name=\"text\"", "Wine6=dword:02040608", "Wine25a=dword:00001234",
          "Wine18=\"Value;comment4\""},
         {"Wine4=\"Value 2\"", "Name=\"text\"", "Wine6=dword:02040608", "Wine25a=dword:00001234",
          "Wine18=\"Value;comment4\""},
         {"\"Wine3\"=\"Value 1\"#comment"}},
        {"comments after hex data and after a deletion",
         "\"Wine50a\"=hex(2):25,50,41,54,48,25,00  ;comment\n\"Wine50c\"=hex(2):25,50,41,54,48,25,00  #comment\n"
         "\"a\"=\"x\"\n\"a\"=- ;comment\n\"b\"=\"y\"\n\"b\"=- #comment\n",
         {"Wine50a=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00", "b=\"y\""},
         {"Wine50a=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00", "b=\"y\""},
         {"\"Wine50c\"=hex(2):25,50,41,54,48,25,00  #comment", "\"b\"=- #comment"}},
        {"comment and blank lines inside continued hex data",
         "\"Wine60a\"=hex(7):4c,69,6e,65,20,\\\n  63,6f,6e,63,61,74,\\\n;comment\n  65,6e,\\;comment\n"
         "  61,74,69,6f,6e,00,00\n"
         "\"Wine60e\"=hex:11,22,\\\n\n  33,\\\n\n\n  44\n",
         {"Wine60a=hex(7):4c,00,69,00,6e,00,65,00,20,00,63,00,6f,00,6e,00,63,00,61,00,74,00,65,00,6e,00,61,00,"
          "74,00,69,00,6f,00,6e,00,00,00,00,00",
          "Wine60e=hex(3):11,22,33,44"},
         {"Wine60a=hex(7):4c,00,69,00,6e,00,65,00,20,00,63,00,6f,00,6e,00,63,00,61,00,74,00,65,00,6e,00,61,00,"
          "74,00,69,00,6f,00,6e,00,00,00,00,00",
          "Wine60e=hex(3):11,22,33,44"},
         {}},
        {"a '#' line inside continued data breaks the value",
         "\"Wine60c\"=hex:4c,\\\n#comment\n  65\n\"after\"=\"kept\"\n",
         {"after=\"kept\""},
         {"after=\"kept\""},
         {"\"Wine60c\"=hex:4c,\\\n#comment", "  65"}},
        {"the file ends right after \",\\\"", "\"Wine62c\"=hex:11,22,33,44,55,\\",
         {"Wine62c=hex(3):11,22,33,44,55"},
         {"Wine62c=hex(3):11,22,33,44,55"},
         {}},
        {"a broken continuation reaching a key header: regedit loses the value and the header, so the "
         "subkey's values land in the parent",
         "\"Wine54a\"=hex:4c,69,\\\n[HKEY_CURRENT_USER\\Software\\Lumbra\\Subkey1]\n\"x\"=\"in sub\"\n",
         {},
         {"Subkey1\\x=\"in sub\""},
         {"\"Wine54a\"=hex:4c,69,\\"}},
        {"a broken continuation reaching the next value: regedit loses both",
         "\"Wine55a\"=hex:4c,69,\\\n;comment\n\"Wine55b\"=\"Test value\"\n",
         {},
         {"Wine55b=\"Test value\""},
         {"\"Wine55a\"=hex:4c,69,\\", ";comment"}},
        {"a broken continuation over several lines reaching the default value",
         "\"Wine56a\"=hex(2):25,00,50,00,\\\n  41,00,\\\n@=\"Default\"\n",
         {},
         {"=\"Default\""},
         {"\"Wine56a\"=hex(2):25,00,50,00,\\\n  41,00,\\"}},
        {"a broken continuation of a text in hex form reaching the next value",
         "\"Wine57a\"=hex(7):4c,00,69,00,\\\n\"Wine57b\"=dword:00000001\n",
         {},
         {"Wine57b=dword:00000001"},
         {"\"Wine57a\"=hex(7):4c,00,69,00,\\"}},
        {"a cut-off value kept before a stray data line, which must not complete it on a rewrite",
         "\"Wine58a\"=hex(2):25,00,\\\n\"Wine58b\"=\"1\"\n41,00\n",
         {},
         {"Wine58b=\"1\""},
         {"\"Wine58a\"=hex(2):25,00,\\", "41,00"}},
        {"\"\\\" without the comma before it ends the value and reaches nowhere",
         "\"Wine40c\"=hex(2):4c,69,6e,65\\\n\"Wine40d\"=\"Value 2\"\n",
         {"Wine40d=\"Value 2\""},
         {"Wine40d=\"Value 2\""},
         {"\"Wine40c\"=hex(2):4c,69,6e,65\\"}},
        {"a trailing comma ends hex data; the line after it is a stray",
         "\"Wine45i\"=hex:11,22,33,44,\\;comment\n  55,66,\n  77,88\n",
         {"Wine45i=hex(3):11,22,33,44,55,66"},
         {"Wine45i=hex(3):11,22,33,44,55,66"},
         {"  77,88"}},
        {"dword data regedit refuses",
         "\"Test12a\"=dword:\n\"Test12c\"=dword:123456789\n\"Test13b\"=dword:12345678 abc\n\"Test14a\"=dword:0x123\n"
         "\"Wine9a\"=dword:  00000008\n",
         {"Wine9a=dword:00000008"},
         {"Wine9a=dword:00000008"},
         {"\"Test12a\"=dword:", "\"Test12c\"=dword:123456789", "\"Test13b\"=dword:12345678 abc",
          "\"Test14a\"=dword:0x123"}},
        {"user notes and lines of no known shape",
         "; my proxy at work\n#old setting\nProxy=on\n\"Port\"=\"8080\"\n",
         {"Port=\"8080\""},
         {"Port=\"8080\""},
         {"; my proxy at work", "#old setting", "Proxy=on"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The header uses CRLF and the case lines bare LF, so both kinds of line end pass through
        // the same reader.
        const std::string file = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Lumbra]\r\n" + c.lines;
        const auto parsed = parseRegFile(file, "HKEY_CURRENT_USER");
        ASSERT_TRUE(parsed.hive);
        const auto values = valuesOf(*parsed.hive);
        EXPECT_EQ(values, c.ours);
        EXPECT_EQ(keptOf(*parsed.hive), c.kept);
        // The values regedit keeps need only be among ours; the reader may rescue more, as with
        // broken continuations.
        for (const auto& value : c.regedit)
            EXPECT_NE(std::find(values.begin(), values.end(), value), values.end()) << "regedit keeps " << value;

        // A rewrite keeps every value and every kept line, and reads back the same again.
        const auto written = formatRegFile(*parsed.hive);
        // Reading the rewrite must give the same values; no kept line may turn into a value or
        // complete a cut-off one.
        const auto again = parseRegFile(written, "HKEY_CURRENT_USER");
        ASSERT_TRUE(again.hive);
        EXPECT_EQ(valuesOf(*again.hive), c.ours);
        // Each kept line must appear in the rewrite followed by a bare LF.
        for (const auto& line : c.kept)
            EXPECT_NE(written.find(line + '\n'), std::string::npos) << line;
        // A second write from the reread hive must match the first byte for byte, so formatting is
        // stable.
        EXPECT_EQ(formatRegFile(*again.hive), written);
    }
}

// Text data in hex form that lacks its final NUL gets one, as regedit adds it; Wine's regedit tests
// record the shapes, in REGEDIT4 (single bytes) and in version 5 (UTF-16) files alike.
TEST(RegFormat, TextDataInHexGetsItsFinalNul)
{
    const struct {
        const char* what;
        const char* header;
        const char* line;
        // Expected stored bytes: always UTF-16 for text types, whatever the file's header.
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"expand string, UTF-16, no NUL", "Windows Registry Editor Version 5.00", "\"Wine40a\"=hex(2):4c,00,69,00,6e,00,65,00",
         {'L', 0, 'i', 0, 'n', 0, 'e', 0, 0, 0}},
        {"expand string, UTF-16, with its NUL", "Windows Registry Editor Version 5.00",
         "\"Wine40b\"=hex(2):25,00,41,00,25,00,00,00", {'%', 0, 'A', 0, '%', 0, 0, 0}},
        {"expand string, single bytes, no NUL", "REGEDIT4", "\"Wine40c\"=hex(2):4c,69,6e,65",
         {'L', 0, 'i', 0, 'n', 0, 'e', 0, 0, 0}},
        {"expand string, single bytes, continued, no NUL", "REGEDIT4", "\"Wine40d\"=hex(2):25,50,41,\\\n  54,48,25",
         {'%', 0, 'P', 0, 'A', 0, 'T', 0, 'H', 0, '%', 0, 0, 0}},
        {"multi string, UTF-16, one NUL: one more ends the list", "Windows Registry Editor Version 5.00",
         "\"Wine41a\"=hex(7):61,00,00,00,62,00", {'a', 0, 0, 0, 'b', 0, 0, 0}},
        {"multi string, single bytes, no NUL", "REGEDIT4", "\"Wine41b\"=hex(7):61,00,62", {'a', 0, 0, 0, 'b', 0, 0, 0}},
        {"multi string, both NULs given", "REGEDIT4", "\"Wine41c\"=hex(7):61,00,62,00,00",
         {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {"an odd byte count in UTF-16 finishes its last character", "Windows Registry Editor Version 5.00",
         "\"Wine41d\"=hex(2):41,00,42", {'A', 0, 'B', 0, 0, 0}},
        {"no data stays no data", "Windows Registry Editor Version 5.00", "\"Wine42a\"=hex(2):", {}},
        {"binary data gets no NUL", "Windows Registry Editor Version 5.00", "\"Wine42b\"=hex:61,62", {'a', 'b'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Wraps the one line in a minimal file. Under REGEDIT4 the bytes are single characters:
        // 4c,69,6e,65 becomes L,0,i,0,n,0,e,0 and gains 0,0. In UTF-16, 41,00,42 is first padded
        // to 41,00,42,00 and then terminated.
        const auto parsed = parseRegFile(std::string(c.header) + "\n\n[HKEY_CURRENT_USER\\Software\\Lumbra]\n" +
                                             c.line + "\n",
                                         "HKEY_CURRENT_USER");
        ASSERT_TRUE(parsed.hive);
        const auto& values = parsed.hive->find("Software\\Lumbra")->values;
        // Exactly one value must exist, so even an empty "hex(2):" creates a value with empty
        // data.
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values.front().data, c.data);
    }
}

// Windows writes REGEDIT4 files in its ANSI code page, which differs by country: each file is read
// in the set its whole text is in, the hex data of its texts included.
TEST(RegFormat, Regedit4FilesAreReadInTheirCodePage)
{
    const struct {
        const char* charset;
        std::vector<std::pair<std::string, std::string>> values;  // name, text
        // Written as hex(2) bytes in the file's own code page, so hex data must be decoded in the
        // same set as the quoted texts.
        std::string path;                                          // an expand string in hex form
    } cases[] = {
        {"WINDOWS-1252",
         {{"savePath", "C:\\Users\\Élodie\\Musique\\Téléchargements"},
          {"Dernière chaîne", "Chansons françaises — années 80"},
          {"Remarque", "Ne pas oublier: café à 8 h, répétition à l'église Saint-Étienne."},
          {"Größe", "Fenstergröße für den Überblick"}},
         "%USERPROFILE%\\Musique\\Préférées"},
        {"BIG5",
         {{"savePath", "D:\\音樂\\下載"},
          {"最後的頻道", "華語經典老歌"},
          {"備註", "每天晚上十點以後自動關閉，音量調到一半。"}},
         "%USERPROFILE%\\我的音樂"},
        {"SHIFT_JIS",
         {{"savePath", "C:\\ユーザー\\音楽\\ダウンロード"},
          {"最後のチャンネル", "懐かしい日本の歌"},
          {"メモ", "夜十時以降は自動で止める。音量は半分くらい。"}},
         "%USERPROFILE%\\ミュージック"},
        {"GBK",
         {{"savePath", "D:\\音乐\\下载的歌曲"},
          {"最后的频道", "华语经典老歌"},
          {"备注", "每天晚上十点以后自动关闭，音量调到一半。"}},
         "%USERPROFILE%\\我的音乐"},
        {"EUC-KR",
         {{"savePath", "C:\\사용자\\음악\\다운로드"},
          {"마지막 채널", "추억의 한국 가요"},
          {"메모", "밤 열 시 이후에는 자동으로 끄고 음량은 절반으로."}},
         "%USERPROFILE%\\내 음악"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        // The file is first built in UTF-8 and then converted whole, so names and texts share one
        // code page.
        std::string utf8 = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Lumbra]\r\n";
        for (const auto& [name, text] : c.values) {
            std::string escaped;
            // Backslashes are doubled as the .reg string syntax needs; quotes never occur in these
            // samples.
            for (char ch : text)
                escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
            utf8 += "\"" + name + "\"=\"" + escaped + "\"\r\n";
        }
        std::string file = detail::toCharset(utf8, c.charset);
        // The test takes '?' as a character the set could not hold; none of the samples contains
        // one.
        ASSERT_EQ(file.find('?'), std::string::npos);
        file += "\"Path\"=hex(2):";
        for (char ch : detail::toCharset(c.path, c.charset)) {
            char byte[4];
            // Casting to unsigned char keeps bytes above 0x7F at two digits. A negative char would
            // print as ffffffxx and overflow the four-byte buffer.
            std::snprintf(byte, sizeof byte, "%02x,", static_cast<unsigned char>(ch));
            file += byte;
        }
        // One final single-byte NUL ends the hex data, and the reader widens it to UTF-16.
        file += "00\r\n";

        // No charset is passed: the reader must find it from the whole file's bytes.
        const auto parsed = parseRegFile(file, "HKEY_CURRENT_USER");
        ASSERT_TRUE(parsed.hive);
        for (const auto& [name, text] : c.values)
            EXPECT_EQ(textValue(*parsed.hive, "Software\\Lumbra", name), text) << name;
        EXPECT_EQ(textValue(*parsed.hive, "Software\\Lumbra", "Path"), c.path);
        // A correctly detected file yields no problems at all.
        EXPECT_TRUE(parsed.problems.empty());

        // Rewritten in UTF-8, every character stays.
        const auto again = parseRegFile(formatRegFile(*parsed.hive), "HKEY_CURRENT_USER");
        // After the rewrite, which is in UTF-8, every name and text must read back unchanged, the
        // hex path included.
        for (const auto& [name, text] : c.values)
            EXPECT_EQ(textValue(*again.hive, "Software\\Lumbra", name), text) << name;
        EXPECT_EQ(textValue(*again.hive, "Software\\Lumbra", "Path"), c.path);
    }

    // Short files: the same rules as any short text. A REGEDIT4 file that is valid UTF-8 stays UTF-8;
    // bytes that are not GB18030 are never read as it.
    testing::EnvironmentValue western("LC_ALL", "en_US.UTF-8");
    // These files are too short for detection, with LC_ALL making WINDOWS-1252 the tie-breaker.
    // The GBK line must still read as GBK, the UTF-8 line stays UTF-8, and the Latin bytes, not
    // valid in GB18030, are read as WINDOWS-1252.
    const std::pair<std::string, std::string> shortFiles[] = {
        {"\"\xC3\xFB\xB3\xC6\"=\"\xD0\xA1\xD3\xEA\"", "小雨"},  // "名称"="小雨" in GBK
        {"\"Name\"=\"小雨\"", "小雨"},
        {"\"Name\"=\"Caf\xE9 cr\xE8me\"", "Café crème"},
    };
    for (const auto& [line, text] : shortFiles) {
        const auto parsed = parseRegFile("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Lumbra]\n" + line + "\n",
                                         "HKEY_CURRENT_USER");
        ASSERT_TRUE(parsed.hive);
        const auto& values = parsed.hive->find("Software\\Lumbra")->values;
        ASSERT_EQ(values.size(), 1u) << line;
        EXPECT_EQ(textOf(values.front()), text);
    }
}

// Sections of other roots and broken headers stay with their lines; lines under a deleted key
// stay too, before the keys, where no rewrite moves them into a key.
TEST(RegFormat, SectionsOutsideTheRootSurviveRewrites)
{
    // Mixes a section of another root, a normal key, a header without its closing bracket and a
    // deleted key "[-...]" with a value under it.
    const std::string file = "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"Skipped\"=\"yes\"\n\n"
                             "[HKEY_CURRENT_USER\\Software\\Lumbra]\n\"a\"=\"1\"\n"
                             "[HKEY_CURRENT_USER\\Software\\Broken\n\"b\"=\"2\"\n"
                             "[-HKEY_CURRENT_USER\\Software\\Gone]\n\"c\"=\"3\"\n";
    const auto parsed = parseRegFile(file, "HKEY_CURRENT_USER");
    ASSERT_TRUE(parsed.hive);
    EXPECT_EQ(valuesOf(*parsed.hive), std::vector<std::string>{"a=\"1\""});
    // The value under the deleted key goes before all keys, where a rewrite cannot attach it to a
    // key.
    EXPECT_EQ(parsed.hive->leadingLines(), std::vector<std::string>{"\"c\"=\"3\""});
    // The foreign section and the broken header keep their lines in file order after the keys.
    EXPECT_EQ(parsed.hive->trailingLines(),
              (std::vector<std::string>{"[HKEY_LOCAL_MACHINE\\Software\\Other]", "\"Skipped\"=\"yes\"",
                                        "[HKEY_CURRENT_USER\\Software\\Broken", "\"b\"=\"2\""}));
    const auto written = formatRegFile(*parsed.hive);
    const auto again = parseRegFile(written, "HKEY_CURRENT_USER");
    // The rewrite is stable and keeps the same verbatim lines in the same places.
    EXPECT_EQ(formatRegFile(*again.hive), written);
    EXPECT_EQ(keptOf(*again.hive), keptOf(*parsed.hive));
}

TEST(RegFormat, NamesWithLineBreaksDoNotFitTheFile)
{
    // Quotes, backslashes, ';', '#' and non-ASCII characters fit; only line breaks and NUL do not.
    EXPECT_TRUE(fitsRegFile("Software\\Lumbra"));
    EXPECT_TRUE(fitsRegFile("名称 \"quoted\" \\ ; #"));
    EXPECT_FALSE(fitsRegFile("two\nlines"));
    EXPECT_FALSE(fitsRegFile("carriage\rreturn"));
    // The explicit length makes the NUL part of the name instead of the end of the literal.
    EXPECT_FALSE(fitsRegFile(std::string_view("nul\0", 4)));
}

TEST(RegFormat, ReadsRegedit4AndUtf8WithBom)
{
    // A UTF-8 byte order mark before REGEDIT4, with bare LF line ends.
    const std::string text =
        "\xEF\xBB\xBFREGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Lumbra]\n\"BGImg\"=\"year_2014\"\n"
        "\"Multi\"=hex(7):61,00,62,00,00\n";
    const auto result = parseRegFile(text, "HKEY_CURRENT_USER");
    ASSERT_TRUE(result.hive);
    EXPECT_EQ(textValue(*result.hive, "Software\\Lumbra", "BGImg"), "year_2014");
    // REGEDIT4 keeps texts in single bytes; the hive holds them as UTF-16.
    EXPECT_EQ(result.hive->find("Software\\Lumbra")->find("Multi")->data,
              (std::vector<std::uint8_t>{'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}));
}

TEST(RegFormat, TellsFilesThatAreNoRegistryExport)
{
    EXPECT_FALSE(parseRegFile("<html>not a hive</html>\n", "HKEY_CURRENT_USER").hive);
    // The split literal stops "\x7F" from swallowing the 'E' as another hex digit, giving exactly
    // six bytes.
    EXPECT_FALSE(parseRegFile(std::string("\x7F" "ELF\x02\x01", 6), "HKEY_CURRENT_USER").hive);
    // Whitespace alone is not rejected: it gives a hive with no keys.
    const auto empty = parseRegFile(" \n\n", "HKEY_CURRENT_USER");
    ASSERT_TRUE(empty.hive);
    EXPECT_TRUE(empty.hive->keys().empty());
}

TEST(RegFormat, EveryValueSurvivesWritingAndReading)
{
    Hive hive("HKEY_CURRENT_USER");
    auto& key = hive.create("Software\\Lumbra\\Tests");
    // Each value probes something the writer must get right: quotes and backslashes in a string,
    // an empty name and an embedded line break or NUL. Others are a 100-byte run that needs
    // continued hex lines, a REG_SZ without a terminator and an unknown type.
    std::vector<Value> values{
        makeText("plain", "C:\\path with \"quotes\""),
        makeText("", "default value"),
        makeText("two lines", "first\nsecond"),
        makeText("with nul", std::string_view("a\0b", 3)),
        makeText("expand", "%HOME%/x", REG_EXPAND_SZ),
        makeDword("number", 0xDEADBEEF),
        Value{"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        Value{"empty binary", REG_BINARY, {}},
        Value{"long binary", REG_BINARY, std::vector<std::uint8_t>(100, 0xA5)},
        // A name holding "=" with hex data continued over lines.
        Value{"a=b", REG_BINARY, std::vector<std::uint8_t>(60, 0x5A)},
        Value{"no terminator", REG_SZ, {'a', 0}},
        Value{"odd type", 0x1234, {9}},
    };
    for (const auto& value : values)
        key.set(value);

    const auto text = formatRegFile(hive);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Lumbra\\Tests]\n"), std::string::npos);
    EXPECT_NE(text.find("\"plain\"=\"C:\\\\path with \\\"quotes\\\"\"\n"), std::string::npos);
    // A text with a line break cannot be a quoted string, so it is written as hex(1).
    EXPECT_NE(text.find("\"two lines\"=hex(1):"), std::string::npos);
    // dword data is written as eight lower-case hex digits.
    EXPECT_NE(text.find("\"number\"=dword:deadbeef\n"), std::string::npos);

    const auto parsed = parseRegFile(text, "HKEY_CURRENT_USER");
    ASSERT_TRUE(parsed.hive);
    EXPECT_TRUE(parsed.problems.empty());
    const auto* back = parsed.hive->find("Software\\Lumbra\\Tests");
    ASSERT_NE(back, nullptr);
    // Each value must come back with the same type and exactly the same bytes, terminators
    // included or absent.
    for (const auto& value : values) {
        SCOPED_TRACE(value.name);
        const auto* found = back->find(value.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->type, value.type);
        EXPECT_EQ(found->data, value.data);
    }
}

TEST(RegFormat, KeyTreesAreRemovedWholeAndOnlyThem)
{
    Hive hive("HKEY_CURRENT_USER");
    hive.create("Software\\Lumbra\\Proxy\\Deep");
    hive.create("Software\\LumbraOther");
    // Removal matches without case and takes the whole subtree, including "Proxy\\Deep".
    EXPECT_TRUE(hive.remove("SOFTWARE\\lumbra"));
    EXPECT_FALSE(hive.exists("Software\\Lumbra\\Proxy\\Deep"));
    EXPECT_FALSE(hive.exists("Software\\Lumbra"));
    // "LumbraOther" only shares a text prefix with the removed key and must stay.
    EXPECT_TRUE(hive.exists("Software\\LumbraOther"));
    // A second removal finds nothing and returns false.
    EXPECT_FALSE(hive.remove("Software\\Lumbra"));
}

TEST(RegFormat, NamesCompareWithoutCaseBeyondAscii)
{
    Hive hive("HKEY_CURRENT_USER");
    hive.create("Software\\Ärger").set(makeText("Ölwert", "1"));
    // Case folding covers non-ASCII letters: "Ä" matches "ä" in keys and "Ö" matches "Ö" in value
    // names.
    ASSERT_NE(hive.find("software\\ärger"), nullptr);
    EXPECT_NE(hive.find("SOFTWARE\\ÄRGER")->find("ÖLWERT"), nullptr);
}

}  // namespace
}  // namespace platform::reg
