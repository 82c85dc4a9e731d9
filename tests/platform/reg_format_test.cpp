#include "platform/reg_format.h"
#include "platform/text_codec.h"

#include <gtest/gtest.h>

namespace platform::reg {
namespace {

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
    const auto result = parseRegFile(utf16WithBom(text), "HKEY_CURRENT_USER");
    ASSERT_TRUE(result.hive);
    const Hive& hive = *result.hive;
    EXPECT_EQ(textValue(hive, "software\\LUMBRA", ""), "default");
    EXPECT_EQ(textValue(hive, "Software\\Lumbra", "SAVEPATH"), "C:\\Music\\\"live\"");
    EXPECT_EQ(textValue(hive, "Software\\Lumbra", "Name \"x\""), "小雨");
    EXPECT_EQ(hive.find("Software\\Lumbra")->find("AppUID")->data, (std::vector<std::uint8_t>{0xab, 0x12, 0, 0}));
    EXPECT_EQ(hive.find("Software\\Lumbra")->find("Blob")->data,
              (std::vector<std::uint8_t>{1, 2, 3, 4, 0xff}));
    EXPECT_EQ(textValue(hive, "Software\\Lumbra", "Path"), "%A%");
    EXPECT_EQ(textValue(hive, "Software\\Lumbra\\Proxy", "Address"), "proxy.example");
    EXPECT_FALSE(hive.exists("Software\\Other"));
    EXPECT_EQ(hive.find("Software\\Lumbra\\Proxy")->find("Port"), nullptr);
    EXPECT_TRUE(hive.exists("Software"));
    // The foreign key, the nonsense line and the unknown data are reported, nothing else.
    EXPECT_EQ(result.problems.size(), 3u);
}

TEST(RegFormat, ReadsRegedit4AndUtf8WithBom)
{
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
    EXPECT_FALSE(parseRegFile(std::string("\x7F" "ELF\x02\x01", 6), "HKEY_CURRENT_USER").hive);
    const auto empty = parseRegFile(" \n\n", "HKEY_CURRENT_USER");
    ASSERT_TRUE(empty.hive);
    EXPECT_TRUE(empty.hive->keys().empty());
}

TEST(RegFormat, EveryValueSurvivesWritingAndReading)
{
    Hive hive("HKEY_CURRENT_USER");
    auto& key = hive.create("Software\\Lumbra\\Tests");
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
    EXPECT_NE(text.find("\"two lines\"=hex(1):"), std::string::npos);
    EXPECT_NE(text.find("\"number\"=dword:deadbeef\n"), std::string::npos);

    const auto parsed = parseRegFile(text, "HKEY_CURRENT_USER");
    ASSERT_TRUE(parsed.hive);
    EXPECT_TRUE(parsed.problems.empty());
    const auto* back = parsed.hive->find("Software\\Lumbra\\Tests");
    ASSERT_NE(back, nullptr);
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
    EXPECT_TRUE(hive.remove("SOFTWARE\\lumbra"));
    EXPECT_FALSE(hive.exists("Software\\Lumbra\\Proxy\\Deep"));
    EXPECT_FALSE(hive.exists("Software\\Lumbra"));
    EXPECT_TRUE(hive.exists("Software\\LumbraOther"));
    EXPECT_FALSE(hive.remove("Software\\Lumbra"));
}

TEST(RegFormat, NamesCompareWithoutCaseBeyondAscii)
{
    Hive hive("HKEY_CURRENT_USER");
    hive.create("Software\\Ärger").set(makeText("Ölwert", "1"));
    ASSERT_NE(hive.find("software\\ärger"), nullptr);
    EXPECT_NE(hive.find("SOFTWARE\\ÄRGER")->find("ÖLWERT"), nullptr);
}

}  // namespace
}  // namespace platform::reg
