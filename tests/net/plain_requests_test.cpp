// The player's two request shapes, checked byte for byte on a raw server.
#include "net/plain_requests.h"
#include "tests/net/raw_server.h"

#include <gtest/gtest.h>

using testing_net::RawServer;

namespace {

// The default port is dropped from the Host value only when it matches the scheme (80 for http,
// 443 for https); scheme case does not matter, a login is left out, and an IPv6 address keeps its
// brackets.
TEST(PlainRequests, HostHeaderNamesThePortOnlyWhenItIsNotTheDefault)
{
    struct Case {
        const char* url;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"http://www.example.invalid/index.php/Player/index.html", "www.example.invalid"},
        {"http://stats.example.invalid:8180/", "stats.example.invalid:8180"},
        {"http://host:80/", "host"},
        {"HTTPS://host:443/a?b", "host"},
        {"https://host:8443", "host:8443"},
        {"http://user:pw@[::1]:81/x", "[::1]:81"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto address = net::splitHttpAddress(c.url);
        ASSERT_TRUE(address);
        EXPECT_EQ(address->hostHeader, c.hostHeader);
    }
    // Rejected are a non-http scheme, an address with no scheme, an empty host, a port above 65535
    // and a port that is not a number.
    for (const char* bad : {"ftp://host/", "host/path", "http:///path", "http://host:99999/", "http://host:x/"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(net::splitHttpAddress(bad));
    }
}

// The whole request is compared, so any header the client adds or reorders would fail the test.
TEST(PlainRequests, PageGetCarriesExactlyTheFourHeaders)
{
    RawServer server([](const std::string&) { return RawServer::response(200, "PNGDATA"); });
    const auto request = net::plainGetRequest(server.url("/covers/a%20b.jpg?size=2"));
    ASSERT_TRUE(request);
    const auto result = net::perform(*request);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.body, "PNGDATA");
    EXPECT_EQ(server.requests().at(0),
              "GET /covers/a%20b.jpg?size=2 HTTP/1.1\r\n"
              "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
              "Accept: text/html, */*\r\n"
              "Accept-Encoding: identity\r\n"
              "User-Agent: Lumbra5/" LUMBRA_VERSION_TEXT "\r\n"
              "\r\n");
}

// A file: address yields no request at all; an http redirect is not followed.
TEST(PlainRequests, PageGetRefusesOtherSchemesAndRedirects)
{
    EXPECT_FALSE(net::plainGetRequest("file:///etc/passwd"));
    RawServer server([](const std::string&) { return RawServer::response(301, "", "Location: /elsewhere\r\n"); });
    const auto result = net::perform(*net::plainGetRequest(server.url("/cover")));
    EXPECT_FALSE(result.ok);
    // Only the first request arrived, so the client never went to /elsewhere.
    EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
