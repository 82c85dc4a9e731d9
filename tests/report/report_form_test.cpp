// The report request form: value encoding, left-out fields, and how a post ends against real servers.
#include "report/report_form.h"

#include "raw_server.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>

using testing_net::RawServer;

namespace {

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}


TEST(ReportForm, ValuesAreEncodedCharacterByCharacter)
{
    struct Case {
        std::string text;
        std::string encoded;
    };
    const std::vector<Case> cases = {
        {"Blue Sky", "Blue%20Sky"},
        {"小雨", "%E5%B0%8F%E9%9B%A8"},
        {"50%", "50%25"},
        {"[Live]", "%5BLive%5D"},
        {"a+b=c&d", "a%2Bb%3Dc%26d"},
        {"*#<>", "%2A%23%3C%3E"},
        {"/?~!'(),;:@$\"`^{|}\\", "/?~!'(),;:@$\"`^{|}\\"},
        {"tab\tline\r\nend", "tab%09line%0D%0Aend"},
        {std::string("nul\0x", 5), "nul%00x"},
        {"\x7F", "\x7F"},
        {"\xC2\x80", "?"},              // U+0080 survives the escaping and becomes "?" as ASCII
        {"\xC2\x81\xC3\xA9", "%C2%81%C3%A9"},
        {"😀", "%F0%9F%98%80"},          // beyond the BMP: one code point, four bytes
        {"a\xFF" "b", "a%EF%BF%BDb"},   // a broken byte travels as U+FFFD
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(report::encodeFormValue(c.text), c.encoded);
    }
}

TEST(ReportForm, EmptyFieldsAreLeftOutAndReadBackEmpty)
{
    report::ReportForm form;
    form.add("mac", "");
    form.add("uid", "0");
    form.add("song_name", "a b");
    form.add("singer", "");
    form.add("status", "1");
    EXPECT_EQ(form.body(), "uid=0&song_name=a%20b&status=1");
    EXPECT_EQ(form.value("song_name"), "a b");
    EXPECT_EQ(form.value("mac"), "");
    EXPECT_EQ(report::ReportForm().body(), "");
}

TEST(ReportForm, PostEndsWithSuccessOnlyFor2xxAndNeverFollowsRedirects)
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    RawServer server([](const std::string& request) -> std::optional<std::string> {
        if (request.starts_with("POST /ok"))
            return RawServer::response(200, "<html>thanks</html>");
        if (request.starts_with("POST /created"))
            return RawServer::response(201);
        if (request.starts_with("POST /moved"))
            return RawServer::response(302, "", "Location: /ok\r\n");
        if (request.starts_with("POST /silent"))
            return std::nullopt;
        return RawServer::response(500, "down");
    });
    report::ReportForm form;
    form.add("status", "1");
    struct Case {
        std::string url;
        bool ok;
    };
    const std::vector<Case> cases = {
        {server.url("/ok"), true},
        {server.url("/created"), true},
        {server.url("/moved"), false},
        {server.url("/broken"), false},
        {server.url("/silent"), false},
        {"http://127.0.0.1:" + std::to_string(testing_net::refusingPort()) + "/", false},
        {"ftp://127.0.0.1/", false},
        {"not an address", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(report::postReportForm(c.url, form, {5'000, 1'500}), c.ok);
    }
    // One request each for the five that reached the server: the redirect was not followed.
    ASSERT_TRUE(server.waitForRequests(5));
    EXPECT_EQ(server.requests().size(), 5u);
}

// A statistics server that answers without end: the report reads a little of the answer, counts
// the 2xx as delivered and lets go, and the process's memory does not follow the server.
TEST(ReportForm, AnEndlessAnswerIsCutShortAndMemoryStaysBounded)
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    RawServer endless([](const std::string&) { return std::string("HTTP/1.0 200 OK\r\n\r\n"); });
    endless.setEndlessBody(true);
    report::ReportForm form;
    form.add("status", "1");
    const long peakBefore = peakResidentKilobytes();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(report::postReportForm(endless.url("/stat"), form, {5'000, 30'000}));
    EXPECT_LT(endless.fillerSent(), 64u << 20) << "the report read on far past its cap";
    EXPECT_LT(peakResidentKilobytes() - peakBefore, 32 * 1024) << "memory grew with the answer";
}

}  // namespace
