// The agent's own rules, as tables: argument decoding, version numbers, answer members, request
// paths, address splitting, installer names.
#include <gtest/gtest.h>

#include <fstream>

#include "updater/base64_decode.h"
#include "updater/http_get.h"
#include "updater/installer_name.h"
#include "updater/installer_signature.h"
#include "tests/updater/test_support.h"
#include "updater/update_answer.h"
#include "updater/version_number.h"

using namespace upfetch;

TEST(Base64Decode, FollowsTheLenientRules)
{
    struct Case {
        std::string argument;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"L3Vzci9iaW4vTHVtYnJhNQ==", "/usr/bin/Lumbra5"},
        {"aHR0cDovL3guaW52YWxpZC91LnBocA==", "http://x.invalid/u.php"},
        // Blanks, line breaks, quotes and other strangers are dropped before grouping.
        {"\"L3Vz ci9i\r\naW4=\"", "/usr/bin"},
        // A final group of one to three characters is ignored.
        {"YWJjZA", "abc"},
        {"YWJjZGV", "abc"},
        // "=" is six zero bits, also in the middle, and no end mark.
        {"YQ==YWJj", std::string("a\0\0abc", 6)},
        // Every zero byte at the end goes, genuine ones too.
        {"YQAA", "a"},
        {"AAAA", ""},
        // Bytes outside ASCII pass through as they are.
        {"w6TDtg==", "\xC3\xA4\xC3\xB6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(Base64Decode(c.argument), c.expected);
    }
}

TEST(VersionToNumber, TableOfVersionTexts)
{
    struct Case {
        std::string text;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {"5.1.0.12", 0x0501000C},
        {"5.1.0.13", 0x0501000D},
        {"255.0.0.0", 0xFF000000},
        {"0.0.0.0", 0},
        {"0.0.0.1", 1},
        // A last part of 300 adds 1 to the third byte and leaves 44.
        {"5.1.0.300", 0x0501012C},
        {"1.256.0.0", 0x02000000},
        {"-1.0.0.0", 0xFF000000},
        {"0.0.0.-1", 0xFFFFFFFF},
        // One more "." at the end opens no further part.
        {"5.1.0.12.", 0x0501000C},
        {"5.1.0.12\r\n", 0x0501000C},
        {"5.1\r\n0.12", 0x0501000C},
        {"5.1.0.12\0.9", 0x0501000C},
        {"$A.0x1.  +0.$ff", 0x0A0100FF},
        {"0.0.0.2147483647", 0x7FFFFFFF},
        {"0.0.0.-2147483648", 0x80000000},
        // Not four integers: the number of 1.0.0.0.
        {"", kMalformedVersion},
        {"5.1.0", kMalformedVersion},
        {"5.1.0.12.1", kMalformedVersion},
        {"5.1.0.12..", kMalformedVersion},
        {"5..1.0", kMalformedVersion},
        {"5.1.0.x", kMalformedVersion},
        {"5.1.0.12 ", kMalformedVersion},
        {"5.1.0.1a", kMalformedVersion},
        {"5.1.0.$", kMalformedVersion},
        {"5.1.0.-", kMalformedVersion},
        {"5.1.0.2147483648", kMalformedVersion},
        {"5.1.0.99999999999", kMalformedVersion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(VersionToNumber(c.text), c.expected);
    }
}

TEST(UpdateAnswer, MembersReadAsText)
{
    const auto member = [](std::string_view body, const std::string& name) -> std::optional<std::string> {
        const auto json = parseAnswer(body);
        if (!json)
            return std::nullopt;
        return answerMember(*json, name);
    };
    EXPECT_EQ(member(R"({"version":"5.1.0.13","downloadUrl":"http://h/s.exe"})", "downloadUrl"), "http://h/s.exe");
    EXPECT_EQ(member(R"({"version":5})", "version"), "5");
    EXPECT_EQ(member(R"({"version":[1,2]})", "version"), "[1,2]");
    EXPECT_EQ(member(R"({"version":null})", "version"), "null");
    EXPECT_EQ(member(R"({"Version":"5.1.0.13"})", "version"), "");
    EXPECT_EQ(member(R"(["version"])", "version"), "");
    EXPECT_EQ(member(R"("5.1.0.13")", "version"), "");
    // Text after the first complete value is ignored, whatever it is.
    EXPECT_EQ(member("{\"version\":\"9.0.0.0\"} <html>trailing</html>", "version"), "9.0.0.0");
    EXPECT_EQ(member("{\"version\":\"9.0.0.0\"}{\"version\":\"1.0.0.0\"}", "version"), "9.0.0.0");
    // An answer nested beyond any real one is refused rather than read (writing it back as text would
    // recurse once per level).
    const std::string deep = "{\"version\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_FALSE(member(deep, "version"));
    EXPECT_EQ(member(R"({"version":[[["a"]]],"downloadUrl":"u"})", "downloadUrl"), "u");
    // No complete value: nothing at all.
    for (std::string_view body : {"", "   ", "<html><body>Not Found</body></html>", R"({"version":"9.0.)"})
        EXPECT_FALSE(member(body, "version")) << body;
}

TEST(EncodeRequestPath, EscapesControlHighAndSpecialBytes)
{
    EXPECT_EQ(EncodeRequestPath("Lumbra5_auto_update.php?x=1&y=a/b"), "Lumbra5_auto_update.php?x=1&y=a/b");
    EXPECT_EQ(EncodeRequestPath("a b#c%d*e+f<g>h"), "a%20b%23c%25d%2Ae%2Bf%3Cg%3Eh");
    EXPECT_EQ(EncodeRequestPath("%41"), "%2541");
    EXPECT_EQ(EncodeRequestPath("\x01\x1F\x7F\x80\xFF"), "%01%1F\x7F%80%FF");
    EXPECT_EQ(EncodeRequestPath("\xC3\xA4"), "%C3%A4");
}

TEST(SplitUrl, TakesTheAddressApart)
{
    struct Case {
        std::string url;
        std::optional<UrlParts> expected;
    };
    const Case cases[] = {
        {" http://www.lumbra.invalid/Lumbra5_auto_update.php?a=1\r\n",
         UrlParts{"http", "", "", "www.lumbra.invalid", "", "Lumbra5_auto_update.php?a=1"}},
        {"HTTPS://h:8443", UrlParts{"HTTPS", "", "", "h", "8443", ""}},
        {"ftp://me:pw:x@h:21/dir/f.exe", UrlParts{"ftp", "me", "pw:x", "h", "21", "dir/f.exe"}},
        {"ftp://:pw@h/f", UrlParts{"ftp", "", "", "h", "", "f"}},
        {"ftp://a@b@h/f", UrlParts{"ftp", "a", "", "b@h", "", "f"}},
        {"http://h/a://b", UrlParts{"http", "", "", "h", "", "a://b"}},
        {"www.lumbra.invalid/x", std::nullopt},
        {"http://", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto parts = splitUrl(c.url);
        ASSERT_EQ(parts.has_value(), c.expected.has_value());
        if (!parts)
            continue;
        EXPECT_EQ(parts->scheme, c.expected->scheme);
        EXPECT_EQ(parts->user, c.expected->user);
        EXPECT_EQ(parts->password, c.expected->password);
        EXPECT_EQ(parts->host, c.expected->host);
        EXPECT_EQ(parts->port, c.expected->port);
        EXPECT_EQ(parts->path, c.expected->path);
    }
}

TEST(MakeInstallerName, StartsAtZeroAndSkipsTakenNames)
{
    upfetch_test::TempDir dir;
    InstallerNamer first(" " + dir.path().string() + "\t");
    EXPECT_EQ(first.MakeInstallerName(".exe"), (dir.path() / "0.exe").string());

    // Every run starts from the same seed: with 0.exe taken, the second number of the generator follows.
    std::ofstream(dir.path() / "0.exe") << "taken";
    InstallerNamer second(dir.path().string() + "/");
    EXPECT_EQ(second.MakeInstallerName(".exe"), (dir.path() / "67387906.exe").string());

    InstallerNamer generator(dir.path());
    for (int i = 0; i < 1000; ++i)
        EXPECT_LE(generator.nextNumber(), 2147483646u);

    InstallerNamer noFolder("");
    EXPECT_EQ(noFolder.MakeInstallerName(".exe"), "0.exe");
}

// Every agent test sets a key of its own, so a changed release key would go unnoticed there. The
// release key changes only together with this line.
TEST(InstallerSignature, BuiltInKeyIsTheReleaseKey)
{
    const PublicKey key = builtInPublicKey();
    EXPECT_EQ(upfetch_test::base64(std::string_view(reinterpret_cast<const char*>(key.data()), key.size())),
              "LmbHf7JN5WC3OJMsbOSZgSLhtCf6t27t8lIq0+JmMEE=");
}
