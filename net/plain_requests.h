// The two request shapes of the player's own HTTP client: the plain page GET (covers) and the form
// POST of the reports, with exactly the header lines and order the maker's servers have always seen.
#pragma once

#include "net/http_client.h"

#include <optional>
#include <string>
#include <string_view>

namespace net {

// The client's product identification, "Lumbra5/<version>", sent as User-Agent.
std::string productIdentification();

struct HttpAddress {
    std::string scheme;      // lower case
    std::string host;        // as written, IPv6 literals with their brackets
    int port = 0;            // the scheme's default when the address names none
    std::string hostHeader;  // host, plus ":port" when the port is not the scheme's default
};

// Splits an http:// or https:// address; nullopt for anything else or a malformed authority.
std::optional<HttpAddress> splitHttpAddress(std::string_view url);

// Both connect straight to the server: no proxy of the environment is used.

// HTTP/1.1 GET with Host, Accept "text/html, */*", Accept-Encoding "identity", User-Agent and nothing
// else; redirects not followed, any status outside 200..299 a failure, http and https only.
std::optional<HttpRequest> plainGetRequest(std::string_view url);

// HTTP/1.0 POST of a form-urlencoded body with Connection, Content-Type, Content-Length, Host, Accept,
// Accept-Encoding and User-Agent, in that order and nothing else; redirects not followed.
std::optional<HttpRequest> formPostRequest(std::string_view url, std::string body);

}  // namespace net
