// Certificate checks of https transfers, against a TLS server on 127.0.0.1 with a certificate of its own.
#include "net/http_client.h"

#include <httplib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace {

// Makes a throwaway certificate and key, serves one page over TLS with them, and checks three
// client settings against it.
TEST(TlsTransfer, CertificateIsCheckedAgainstTheSystemStoreOrTheGivenFile)
{
    const auto folder = std::filesystem::temp_directory_path() / ("lumbra-tls-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string cert = (folder / "cert.pem").string();
    const std::string key = (folder / "key.pem").string();
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                             "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert +
                             " >/dev/null 2>&1";
    // The openssl command-line tool must be on PATH.
    ASSERT_EQ(std::system(make.c_str()), 0);

    httplib::SSLServer server(cert.c_str(), key.c_str());
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("secret page", "text/plain");
    });
    // Binding to any port returns the port the system chose.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    // The socket listens from bind on, so connections wait in its queue until the loop runs.

    struct Case {
        const char* name;
        bool verify;
        std::string caFile;
        bool ok;
    };
    const Case cases[] = {
        {"unknown issuer", true, "", false},
        {"issuer given", true, cert, true},
        {"checks off", false, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net::HttpRequest request;
        request.url = "https://127.0.0.1:" + std::to_string(port) + "/";
        request.verifyTls = c.verify;
        request.caFile = c.caFile;
        request.totalTimeoutMs = 60'000;
        const auto result = net::perform(request);
        EXPECT_EQ(result.ok, c.ok) << result.error;
        // A failed certificate check must leave the body empty.
        EXPECT_EQ(result.body, c.ok ? "secret page" : "");
    }
    // Stopping ends the listen loop, so the join can return.
    server.stop();
    serving.join();
    std::filesystem::remove_all(folder);
}

}  // namespace
