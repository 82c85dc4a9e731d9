// The agent's one kind of transfer: a URL (http, https or ftp) into memory or into a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace upfetch {

// "/" + this is the request target: bytes below 0x20, from 0x80 up, and blank # % * + < > become %XX.
std::string EncodeRequestPath(std::string_view path);

struct UrlParts {
    std::string scheme;     // as written
    std::string user;
    std::string password;
    std::string host;
    std::string port;       // as written, possibly empty or no number
    std::string path;       // after the first "/" behind the host, query included
};

// Splits after trimming characters up to U+0020; empty when there is no "://" or nothing follows it.
std::optional<UrlParts> splitUrl(std::string_view url);

// Limits that keep an endless or silent server from holding the agent.
struct TransferLimits {
    long connectTimeoutMs = 15000;
    long totalTimeoutMs = 60000;
    std::uint64_t maxBytes = 1u << 20;
};

struct TransferSettings {
    TransferLimits limits;
    std::string caFile;     // empty: the system's certificate store
    // Polled during the transfer; true abandons it (the agent is asked to end).
    std::function<bool()> abandon;
};

struct HttpGetResult {
    bool ok = false;
    std::string body;       // whatever arrived, also after a failure; empty when written to a file
};

// HTTP/1.0 GET with the agent string, gzip/deflate and redirects (held to http and https); the
// status is not examined. FTP logs on with the URL's user and password, which HTTP never sends.
// With `file`, the body goes into that existing file instead of into memory.
HttpGetResult HttpGet(std::string_view url, const TransferSettings& settings,
                      const std::optional<std::filesystem::path>& file = std::nullopt);

}  // namespace upfetch
