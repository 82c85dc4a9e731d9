// The three reports as the maker's servers receive them, byte for byte (the User-Agent line aside:
// it carries the build's version).
#include "report/endpoints.h"
#include "report/report_threads.h"
#include "report/stats_code.h"

#include "tests/net/raw_server.h"
#include "tests/report/report_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using report_testing::bodyOf;
using report_testing::ReportFixture;
using testing_net::RawServer;
using testing_net::withoutUserAgent;

namespace {

// Every server in these tests answers with this same 200 reply; none of the checks here read what
// the client does with the reply.
RawServer::Handler ok()
{
    return [](const std::string&) { return RawServer::response(200, "<html>ok</html>"); };
}

// Comparisons against this are byte for byte, so header order, the HTTP/1.0 request line and the
// CRLF endings must match exactly. Content-Length counts bytes of the already encoded body, e.g. 3
// for "a=b". User-Agent is absent because callers strip it with withoutUserAgent first.
std::string expectedPost(const std::string& path, const std::string& host, const std::string& body)
{
    return "POST " + path + " HTTP/1.0\r\n"
           "Connection: keep-alive\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " + std::to_string(body.size()) + "\r\n"
           "Host: " + host + "\r\n"
           "Accept: text/html, */*\r\n"
           "Accept-Encoding: identity\r\n"
           "\r\n" + body;
}

// Waits up to 120 seconds for all report threads to end, then expects exactly one request. When
// none arrived it returns an empty string, so the caller's comparison fails instead of calling
// front() on an empty list.
std::string onlyRequest(const RawServer& server)
{
    EXPECT_TRUE(report::waitForReports(std::chrono::seconds(120)));
    const auto requests = server.requests();
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? std::string() : requests.front();
}

TEST(ReportsOnTheWire, PlayStatusOfANewSong)
{
    ReportFixture fixture;
    fixture.addUsualInterfaces();
    RawServer server(ok());
    // Title and artist go out UTF-8 percent-encoded, with a space as %20. The sources point the
    // report at the local server.
    report::TSendLSStatus::Create("小雨", "Blue Sky", "1", fixture.sources(server.url("")));
    const std::string request = onlyRequest(server);
    EXPECT_EQ(withoutUserAgent(request),
              expectedPost("/index.php/Player/index.html", "127.0.0.1:" + std::to_string(server.port()),
                           "mac=00E04C6812AB&uid=0&song_name=%E5%B0%8F%E9%9B%A8&singer=Blue%20Sky&status=1"));
    // The User-Agent line must sit last, directly before the blank line that ends the headers.
    EXPECT_NE(request.find("\r\nUser-Agent: Lumbra5/" LUMBRA_VERSION_TEXT "\r\n\r\n"), std::string::npos);
}

TEST(ReportsOnTheWire, PlayStatusLeavesOutWhatIsMissing)
{
    struct Case {
        const char* name;
        bool adapter;
        std::string title, artist;
        std::string body;
    };
    const Case cases[] = {
        {"no artist", true, "a+b=c&d", "", "mac=00E04C6812AB&uid=0&song_name=a%2Bb%3Dc%26d&status=2"},
        {"no adapter", false, "x", "y", "uid=0&song_name=x&singer=y&status=2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportFixture fixture;
        if (c.adapter)
            fixture.addUsualInterfaces();
        else
            fixture.addInterface("lo", 1, "00:00:00:00:00:00", 772);
        RawServer server(ok());
        report::TSendLSStatus::Create(c.title, c.artist, "2", fixture.sources(server.url("")));
        EXPECT_EQ(bodyOf(onlyRequest(server)), c.body);
    }
}

TEST(ReportsOnTheWire, StatisticsOnTheStatisticsPort)
{
    ReportFixture fixture;
    fixture.addUsualInterfaces();
    fixture.registry().RegWriteString(platform::RootKey::CurrentUser, "Software\\Lumbra", "AppUID", "1");
    // The statistics server's own port when it is free here, so the real endpoint is used.
    std::unique_ptr<RawServer> server;
    report::ReportSources sources;
    try {
        server = std::make_unique<RawServer>(ok(), 8180);
        // The environment variable must be set before statisticsUrl() is read. It is unset
        // straight away so later tests build the real address.
        setenv("LUMBRA_STATS_HOST", "127.0.0.1", 1);
        sources = fixture.sources("");
        sources.statisticsUrl = report::statisticsUrl();
        unsetenv("LUMBRA_STATS_HOST");
    } catch (const std::runtime_error&) {
        // The port was taken, so any free port is used and the sources are pointed at it instead.
        server = std::make_unique<RawServer>(ok());
        sources = fixture.sources(server->url(""));
    }
    report::TSendTJMessage::Create(sources);
    const std::string host = "127.0.0.1:" + std::to_string(server->port());
    EXPECT_EQ(withoutUserAgent(onlyRequest(*server)),
              expectedPost("/", host,
                           "mac=00E04C6812AB&uid=1&c=1&v=5.1.1.159&code=4F495F3A1BFBB9892E086A4259EF2017"));
}

TEST(ReportsOnTheWire, StatisticsInstallationIdentifier)
{
    enum class Stored { Text, Dword, OtherValueOnly, NoKey };
    struct Case {
        const char* name;
        Stored stored;
        bool adapter;
        std::string uid;
    };
    const Case cases[] = {
        {"dword", Stored::Dword, true, "dword:000012AB"},
        {"key without the value", Stored::OtherValueOnly, true, ""},
        {"no key", Stored::NoKey, true, "1"},
        {"no adapter", Stored::Text, false, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportFixture fixture;
        if (c.adapter)
            fixture.addUsualInterfaces();
        auto& registry = fixture.registry();
        if (c.stored == Stored::Text)
            registry.RegWriteString(platform::RootKey::CurrentUser, "Software\\Lumbra", "AppUID", "abc");
        if (c.stored == Stored::Dword)
            registry.RegWriteInteger(0x12AB, "AppUID", "Software\\Lumbra", platform::RootKey::CurrentUser);
        if (c.stored == Stored::OtherValueOnly)
            registry.RegWriteString(platform::RootKey::CurrentUser, "Software\\Lumbra", "isAuto", "0");
        RawServer server(ok());
        report::TSendTJMessage::Create(fixture.sources(server.url("")));

        const std::string mac = c.adapter ? "00E04C6812AB" : "";
        std::string body = c.adapter ? "mac=" + mac + "&" : "";
        // An empty uid drops the field. It is still passed as empty to StatsCode.
        if (!c.uid.empty())
            body += "uid=" + c.uid + "&";
        // The expected code comes from StatsCode with the same mac, version and uid the report
        // used. The mac is empty when there is no adapter.
        body += "c=1&v=5.1.1.159&code=" + report::StatsCode(mac, "5.1.1.159", c.uid);
        EXPECT_EQ(bodyOf(onlyRequest(server)), body);
    }
}

TEST(ReportsOnTheWire, FeedbackAsTheSitesCommentForm)
{
    ReportFixture fixture;
    RawServer server(ok());
    // The contact becomes the email field and the text becomes the comment. The '&' and '=' of the
    // comment are escaped.
    report::TSendSuggest::Create("请留下你的联系方式", "abc&def=1", fixture.sources(server.url("")));
    const std::string request = onlyRequest(server);
    EXPECT_EQ(withoutUserAgent(request),
              expectedPost("/bbs/wp-comments-post.php", "127.0.0.1:" + std::to_string(server.port()),
                           "submit=%E5%8F%91%E8%A1%A8%E8%AF%84%E8%AE%BA&comment_post_ID=84"
                           "&author=%E5%8C%BF%E5%90%8D%E4%B9%90%E8%BF%B7"
                           "&email=%E8%AF%B7%E7%95%99%E4%B8%8B%E4%BD%A0%E7%9A%84%E8%81%94%E7%B3%BB%E6%96%B9%E5%BC%8F"
                           "&comment=abc%26def%3D1"));

    RawServer noContact(ok());
    // A second server keeps this request apart from the first. With an empty contact the email
    // field is not sent at all.
    report::TSendSuggest::Create("", "希望多添加些电台", fixture.sources(noContact.url("")));
    EXPECT_EQ(bodyOf(onlyRequest(noContact)).find("email="), std::string::npos);
}

}  // namespace
