// The libcurl client against a raw server on 127.0.0.1 that keeps the exact bytes it received.
#include "net/http_client.h"
#include "net/plain_requests.h"
#include "tests/net/raw_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

using testing_net::RawServer;

namespace {

// Clearing the proxy variables keeps a developer's or CI machine's proxy from catching the
// loopback requests.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests talk to 127.0.0.1 only, never through a proxy of the machine.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }
};

// Builds a handler that ignores the request and always answers with the same canned response.
RawServer::Handler answering(int status, std::string body = "fine", std::string extra = {})
{
    return [=](const std::string&) { return RawServer::response(status, body, extra); };
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each case sends one request to the same server, so the i-th recorded request belongs to the i-th
// case.
TEST_F(HttpClientTest, ExactHeadersSendOnlyTheGivenLinesInOrder)
{
    RawServer server(answering(200));
    struct Case {
        const char* name;
        net::HttpRequest request;
        std::string expected;
    };
    net::HttpRequest get;
    get.url = server.url("/p?q=1");
    get.exactHeaders = true;
    get.headers = {{"X-First", "1"}, {"Host", "example.invalid"}};

    // A big body would normally bring Expect, Content-Type and Content-Length of libcurl's own.
    net::HttpRequest bigPost;
    bigPost.method = "POST";
    bigPost.url = server.url("/post");
    bigPost.exactHeaders = true;
    bigPost.body = std::string(3000, 'b');
    bigPost.headers = {{"Content-Length", "3000"}};

    net::HttpRequest oldPost = bigPost;
    // An HTTP/1.0 request keeps exactly the given headers too, including a Connection header and a
    // Host header with a port.
    oldPost.version = net::HttpVersion::Http10;
    oldPost.body = "a=1";
    oldPost.headers = {{"Connection", "keep-alive"}, {"Content-Length", "3"}, {"Host", "h:1"}};

    net::HttpRequest target = get;
    // The request target replaces the path from the URL as sent, with its percent escapes left as
    // they are.
    target.requestTarget = "/raw%2Fpath?x=%41";
    target.headers = {};

    const std::vector<Case> cases = {
        {"get", get, "GET /p?q=1 HTTP/1.1\r\nX-First: 1\r\nHost: example.invalid\r\n\r\n"},
        {"big post", bigPost, "POST /post HTTP/1.1\r\nContent-Length: 3000\r\n\r\n" + bigPost.body},
        {"http/1.0 post", oldPost,
         "POST /post HTTP/1.0\r\nConnection: keep-alive\r\nContent-Length: 3\r\nHost: h:1\r\n\r\na=1"},
        {"request target", target, "GET /raw%2Fpath?x=%41 HTTP/1.1\r\n\r\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto result = net::perform(cases[i].request);
        EXPECT_TRUE(result.ok) << result.error;
        // Waiting for i + 1 requests makes sure the server has stored this case's bytes before
        // they are compared.
        ASSERT_TRUE(server.waitForRequests(i + 1));
        EXPECT_EQ(server.requests()[i], cases[i].expected);
    }
}

TEST_F(HttpClientTest, OrdinaryModeSendsAgentAndCookies)
{
    RawServer server(answering(200, "body text"));
    net::HttpRequest request;
    request.url = server.url("/x");
    request.userAgent = "Agent/1";
    request.cookies = "a=1; b=2";
    request.headers = {{"X-Extra", "yes"}};
    const auto result = net::perform(request);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "body text");
    EXPECT_EQ(result.bytes, 9u);
    // In ordinary mode the client may add headers of its own, so only the presence of each
    // expected line is checked.
    const std::string seen = server.requests().at(0);
    EXPECT_NE(seen.find("\r\nUser-Agent: Agent/1\r\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\r\nCookie: a=1; b=2\r\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\r\nX-Extra: yes\r\n"), std::string::npos) << seen;

    // A line break inside a header value or a cookie is refused before anything is sent.
    auto smuggling = request;
    smuggling.headers = {{"X-Extra", "yes\r\nX-Evil: 1"}};
    auto nulInside = request;
    // The explicit length of 14 keeps the embedded NUL and the text after it in the string; a
    // C-string constructor would stop at the NUL.
    nulInside.cookies = std::string("a=1\0\nX-Evil: 1", 14);
    for (const auto& bad : {smuggling, nulInside})
        EXPECT_FALSE(net::perform(bad).ok);
    // Only the first, good request reached the server, so both bad ones were refused before
    // connecting.
    EXPECT_EQ(server.requests().size(), 1u);
}

// The handler routes by request line: /moved redirects to /target, /target succeeds, and anything
// else gets a 500.
TEST_F(HttpClientTest, StatusesOutsideSuccessAndUnreachableServersFail)
{
    RawServer server([](const std::string& request) {
        if (request.starts_with("GET /moved"))
            return RawServer::response(302, "", "Location: /target\r\n");
        if (request.starts_with("GET /target"))
            return RawServer::response(200, "arrived");
        return RawServer::response(500, "broken");
    });
    struct Case {
        std::string url;
        bool follow;
        bool ok;
        long status;
    };
    const std::vector<Case> cases = {
        {server.url("/error"), false, false, 500},
        {server.url("/moved"), false, false, 302},
        {server.url("/moved"), true, true, 200},
        {"http://127.0.0.1:" + std::to_string(testing_net::refusingPort()) + "/", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + (c.follow ? " following" : ""));
        net::HttpRequest request;
        request.url = c.url;
        request.followRedirects = c.follow;
        const auto result = net::perform(request);
        EXPECT_EQ(result.ok, c.ok) << result.error;
        EXPECT_EQ(result.status, c.status);
        // The error text is empty exactly when the transfer succeeded.
        EXPECT_EQ(result.error.empty(), c.ok);
    }
    net::HttpRequest lenient;
    lenient.url = server.url("/error");
    // With failOnHttpError off, a 500 counts as a successful transfer and its body is kept.
    lenient.failOnHttpError = false;
    const auto result = net::perform(lenient);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.body, "broken");
}

TEST_F(HttpClientTest, GzipAnswerIsDecoded)
{
    static const unsigned char packed[] = {
        0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xcb, 0x29, 0xcd, 0x4d, 0x2a,
        0x4a, 0x54, 0x48, 0xce, 0x2f, 0x4b, 0x2d, 0x52, 0x48, 0xaa, 0x2c, 0x49, 0x2d, 0xd6, 0x51,
        0xc8, 0x21, 0x4a, 0x8c, 0x0b, 0x00, 0x3d, 0xe1, 0xa5, 0x42, 0x3b, 0x00, 0x00, 0x00};
    RawServer server(answering(200, std::string(std::begin(packed), std::end(packed)), "Content-Encoding: gzip\r\n"));
    net::HttpRequest request;
    request.url = server.url();
    // Asking for gzip and deflate makes the client announce them and decode the compressed answer.
    request.acceptGzipDeflate = true;
    const auto result = net::perform(request);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.body, "lumbra cover bytes, lumbra cover bytes, lumbra cover bytes\n");
    EXPECT_NE(server.requests().at(0).find("\r\nAccept-Encoding: gzip,deflate\r\n"), std::string::npos);
}

TEST_F(HttpClientTest, SizeCapStopsTheTransfer)
{
    const std::string big(200000, 'z');
    // With a length announced, and without one (the answer ends when the connection closes).
    RawServer announced(answering(200, big));
    RawServer unannounced([&](const std::string&) { return "HTTP/1.0 200 OK\r\n\r\n" + big; });
    for (const RawServer* server : {&announced, &unannounced}) {
        net::HttpRequest request;
        request.url = server->url();
        request.maxBodyBytes = 1000;
        const auto result = net::perform(request);
        EXPECT_FALSE(result.ok);
        EXPECT_LE(result.bytes, 1000u);
        EXPECT_LE(result.body.size(), 1000u);
        // The error names the cap, here 1000.
        EXPECT_NE(result.error.find("larger than 1000"), std::string::npos) << result.error;
    }
    net::HttpRequest fits;
    fits.url = announced.url();
    // A cap equal to the body size, 200000 bytes, still succeeds, so only bodies larger than the
    // cap fail.
    fits.maxBodyBytes = big.size();
    EXPECT_TRUE(net::perform(fits).ok);
}

// A server whose answer never ends: an answer read into memory stops at the client's own cap even
// when the request names none, long before the server would stop.
TEST_F(HttpClientTest, AnEndlessAnswerIntoMemoryStopsAtTheCap)
{
    RawServer endless([](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"); });
    // After the head, the server sends filler with no end.
    endless.setEndlessBody(true);
    net::HttpRequest request;
    request.url = endless.url();
    // A generous time limit makes sure that the memory cap, not the timeout, ends the transfer.
    request.totalTimeoutMs = 60000;
    const auto result = net::perform(request);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.overCap);
    EXPECT_LE(result.body.size(), net::kMemoryAnswerCap);
    // The head arrived before the cap was hit, so the status is still recorded.
    EXPECT_EQ(result.status, 200);
}

TEST_F(HttpClientTest, BodyGoesIntoTheFile)
{
    const std::string content(70000, 'q');
    RawServer server(answering(200, content));
    // The process id in the file name keeps parallel test processes from sharing one output file.
    const auto path = std::filesystem::temp_directory_path() / ("lumbra-net-" + std::to_string(getpid()) + ".bin");
    net::HttpRequest request;
    request.url = server.url("/song");
    request.outputFile = path;
    const auto result = net::perform(request);
    ASSERT_TRUE(result.ok) << result.error;
    // With an output file, the body goes only to disk; bytes still counts what arrived.
    EXPECT_TRUE(result.body.empty());
    EXPECT_EQ(result.bytes, content.size());
    EXPECT_EQ(readFile(path), content);
    std::filesystem::remove(path);

    // A file that cannot be created makes the transfer fail.
    request.outputFile = std::filesystem::path("/nonexistent-folder/x.bin");
    EXPECT_FALSE(net::perform(request).ok);
}

TEST_F(HttpClientTest, SchemesOutsideTheListAreRefusedAlsoThroughRedirects)
{
    // The server redirects to a file: address, which the default scheme list is expected to
    // refuse.
    RawServer server(answering(302, "", "Location: file:///etc/hostname\r\n"));
    net::HttpRequest direct;
    direct.url = "file:///etc/hostname";
    const auto directResult = net::perform(direct);
    EXPECT_FALSE(directResult.ok);
    EXPECT_TRUE(directResult.body.empty());

    net::HttpRequest redirected;
    redirected.url = server.url();
    redirected.followRedirects = true;
    // Turning off failOnHttpError ensures the failure comes from the refused redirect target, not
    // from the 302 status.
    redirected.failOnHttpError = false;
    const auto redirectedResult = net::perform(redirected);
    EXPECT_FALSE(redirectedResult.ok);
    EXPECT_TRUE(redirectedResult.body.empty());
    EXPECT_FALSE(redirectedResult.error.empty());
}

TEST_F(HttpClientTest, SilentServerIsCutOffByTheTimeLimitOrByCancelling)
{
    // Returning nullopt makes the server hold the connection open without answering.
    RawServer silent([](const std::string&) { return std::nullopt; });
    net::HttpRequest limited;
    limited.url = silent.url();
    limited.totalTimeoutMs = 500;
    const auto timedOut = net::perform(limited);
    EXPECT_FALSE(timedOut.ok);
    EXPECT_FALSE(timedOut.error.empty());

    net::HttpRequest unlimited;
    unlimited.url = silent.url();
    std::atomic<int> polls = 0;
    // The cancel callback returns true on its fourth call, so the transfer must poll it repeatedly
    // and stop once it does.
    const auto cancelled = net::perform(unlimited, [&] { return ++polls > 3; });
    EXPECT_FALSE(cancelled.ok);
    EXPECT_GT(polls.load(), 3);
}

// The environment's proxy carries only the transfers that ask for it, and never one to this machine.
TEST_F(HttpClientTest, EnvironmentProxyOnlyWhereAskedAndNeverForLoopback)
{
    RawServer proxy(answering(200, "from the proxy"));
    RawServer origin(answering(200, "from the origin"));
    // The guard restores the environment even when a failed ASSERT below leaves the test early.
    struct Environment {
        explicit Environment(const std::string& proxyUrl)
        {
            setenv("http_proxy", proxyUrl.c_str(), 1);
            setenv("no_proxy", "example.invalid", 1);
        }
        ~Environment()
        {
            unsetenv("http_proxy");
            unsetenv("no_proxy");
        }
    } environment(proxy.url());
    // A documentation address: nothing answers there, so only a proxy could make the request succeed.
    const std::string remote = "http://192.0.2.1:8080/cover.jpg";

    net::HttpRequest viaProxy;
    viaProxy.url = remote;
    const auto proxied = net::perform(viaProxy);
    EXPECT_TRUE(proxied.ok) << proxied.error;
    EXPECT_EQ(proxied.body, "from the proxy");
    ASSERT_EQ(proxy.requests().size(), 1u);
    // A proxied request carries the full address in its request line, so its first line shows that
    // the proxy was used.
    EXPECT_EQ(proxy.requests()[0].substr(0, proxy.requests()[0].find("\r\n")), "GET " + remote + " HTTP/1.1");

    net::HttpRequest loopback;
    loopback.url = origin.url("/x");
    const auto local = net::perform(loopback);
    EXPECT_TRUE(local.ok) << local.error;
    EXPECT_EQ(local.body, "from the origin");

    auto cover = net::plainGetRequest(remote);
    ASSERT_TRUE(cover);
    auto report = net::formPostRequest(remote, "a=1");
    ASSERT_TRUE(report);
    for (net::HttpRequest* direct : {&*cover, &*report}) {
        SCOPED_TRACE(direct->method);
        // A short connect timeout makes these direct attempts to the unreachable address fail
        // quickly instead of waiting.
        direct->connectTimeoutMs = 300;
        EXPECT_FALSE(net::perform(*direct).ok);
    }
    EXPECT_EQ(proxy.requests().size(), 1u) << "the cover and the reports go straight to their server";
}

}  // namespace
