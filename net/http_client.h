// One HTTP/FTP transfer on libcurl, as plain values: both programs use it, so it knows nothing of Qt.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace net {

struct Header {
    std::string name;
    std::string value;
};

enum class HttpVersion { Http10, Http11 };

// No answer read into memory grows past this, whatever the server sends.
inline constexpr std::uint64_t kMemoryAnswerCap = std::uint64_t{16} << 20;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // Sent verbatim as the request target instead of the URL's own path and query (already encoded).
    std::string requestTarget;
    HttpVersion version = HttpVersion::Http11;
    // When set, exactly these header lines are sent, in this order, and libcurl adds none of its own.
    bool exactHeaders = false;
    std::vector<Header> headers;
    std::string body;
    std::string userAgent;              // used when exactHeaders is false
    bool sendAccept = true;             // libcurl's "Accept: */*", when exactHeaders is false
    bool acceptGzipDeflate = false;     // ask for ("Accept-Encoding: gzip,deflate") and decode gzip/deflate
    // Through the environment's proxy (http_proxy, https_proxy, ftp_proxy, all_proxy, no_proxy), or
    // straight to the server. Loopback addresses never go through a proxy.
    bool useEnvironmentProxy = true;
    bool followRedirects = false;
    bool failOnHttpError = true;        // a final status outside 200..299 is a failure
    std::vector<std::string> allowedSchemes{"http", "https"};  // redirects are held to the same list
    long connectTimeoutMs = 0;          // 0: no limit of our own
    long totalTimeoutMs = 0;            // 0: no limit of our own
    // Past this many body bytes the transfer stops and fails. 0: kMemoryAnswerCap for an answer
    // read into memory, no cap for one written to outputFile.
    std::uint64_t maxBodyBytes = 0;
    bool verifyTls = true;
    std::string caFile;                 // empty: the system's certificate store
    std::string cookies;                // "name=value; name2=value2", sent as the Cookie header
    // The body goes into this file (opened by the caller or by perform) instead of into memory.
    std::optional<std::filesystem::path> outputFile;
};

struct HttpResult {
    bool ok = false;            // transfer complete and, if asked, status accepted
    long status = 0;            // last HTTP status, 0 when none arrived
    std::string body;           // empty when outputFile was used
    std::uint64_t bytes = 0;    // body bytes received
    bool overCap = false;       // the body went past the cap and the transfer was stopped there
    std::string effectiveUrl;   // after redirects
    std::string contentType;    // the last answer's Content-Type, empty when none
    int writeErrno = 0;         // why the output file could not be opened or written, 0 if it could
    std::string error;          // libcurl's message on failure
};

// Performs the request on the calling thread. `cancelled`, when given, is polled during the
// transfer; returning true aborts it.
HttpResult perform(const HttpRequest& request, const std::function<bool()>& cancelled = {});

}  // namespace net
