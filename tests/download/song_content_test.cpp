// Telling a web page from a song by the answer's type and first bytes.
#include "download/song_content.h"

#include <gtest/gtest.h>

#include <string>

using download::isWebPage;

// The cases expect several rules. The type is matched without regard to case and parameters, but
// "text/htmlx" is not HTML. A non-HTML type alone never marks a page. Bytes count as a page only
// when, after a UTF-8 BOM and white space, they open with a tag such as "<!DOCTYPE", "<html>",
// "<head>", "<p>" or a "<!--" comment; "<pre>", an unclosed "<html" and a leading "x" do not
// count.
TEST(SongContent, WebPagesAreKnownByTypeOrFirstBytes)
{
    using namespace std::string_literals;
    const struct {
        const char* type;
        // A std::string made with the s suffix keeps embedded NUL bytes such as those in
        // "OggS\0\2", which a const char* would cut short.
        std::string bytes;
        bool webPage;
    } cases[] = {
        {"audio/mpeg", "ID3\x04\x00"s, false},
        {"audio/mpeg", "\xFF\xFB\x90\x64"s, false},
        {"application/octet-stream", "OggS\0\2"s, false},
        {"", "", false},
        {"text/html", "ID3", true},
        {"TEXT/HTML; charset=utf-8", "", true},
        {"application/xhtml+xml", "", true},
        {"text/htmlx", "", false},
        {"text/plain", "ID3", false},
        {"application/octet-stream", "<!DOCTYPE html><html>", true},
        {"application/octet-stream", "<!doctype HTML>", true},
        {"", "\xEF\xBB\xBF\r\n\t <html lang=zh>", true},
        {"", "<HEAD>", true},
        {"", "<p>expired</p>", true},
        {"", "<!-- note -->", true},
        {"", "<pre>", false},
        {"", "<html", false},
        {"", "x<html>", false},
    };
    for (const auto& c : cases) {
        // The trace names the failing case, since all cases share one test.
        SCOPED_TRACE(std::string(c.type) + " / " + c.bytes);
        EXPECT_EQ(isWebPage(c.type, c.bytes), c.webPage);
    }
}
