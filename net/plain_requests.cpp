/*
 * Builds the exact-header requests the player sends: splitHttpAddress breaks a URL into scheme,
 * host, port and Host header value. plainGetRequest and formPostRequest use it both to reject
 * anything but http and https and to fill their Host line. Both set exactHeaders, so buildHeaders
 * in http_client.cpp sends only the listed lines, in list order. Both also turn off the
 * environment's proxy.
 */
#include "net/plain_requests.h"

#include <algorithm>
#include <charconv>

namespace net {

std::string productIdentification()
{
    return std::string("Lumbra5/") + LUMBRA_VERSION_TEXT;
}

std::optional<HttpAddress> splitHttpAddress(std::string_view url)
{
    // A URL without "://" is rejected at once.
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::nullopt;
    HttpAddress address;
    address.scheme = std::string(url.substr(0, schemeEnd));
    std::ranges::transform(address.scheme, address.scheme.begin(),
                           [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    int defaultPort = 0;
    if (address.scheme == "http")
        defaultPort = 80;
    else if (address.scheme == "https")
        defaultPort = 443;
    else
        return std::nullopt;

    std::string_view authority = url.substr(schemeEnd + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // The last '@' is used because a password may itself contain '@'; "user:pw@host" leaves
    // "host".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);

    std::string_view host = authority;
    std::string_view portText;
    // A colon inside IPv6 brackets is not a port separator. "[::1]:8080" has its bracket at 4 and
    // its colon at 5, giving host "[::1]" and port 8080. In "[::1]" the last colon at 2 lies
    // before the bracket, so the whole text is the host.
    const auto bracketEnd = authority.rfind(']');
    const auto colon = authority.rfind(':');
    if (colon != std::string_view::npos && (bracketEnd == std::string_view::npos || colon > bracketEnd)) {
        host = authority.substr(0, colon);
        portText = authority.substr(colon + 1);
    }
    if (host.empty())
        return std::nullopt;
    address.host = std::string(host);
    address.port = defaultPort;
    if (!portText.empty()) {
        const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), address.port);
        if (error != std::errc() || end != portText.data() + portText.size() || address.port <= 0 ||
            address.port > 65535)
            return std::nullopt;
    }
    address.hostHeader = address.host;
    if (address.port != defaultPort)
        address.hostHeader += ":" + std::to_string(address.port);
    return address;
}

std::optional<HttpRequest> plainGetRequest(std::string_view url)
{
    const auto address = splitHttpAddress(url);
    if (!address)
        return std::nullopt;
    HttpRequest request;
    request.url = std::string(url);
    request.version = HttpVersion::Http11;
    request.exactHeaders = true;
    // Straight to the server, as the maker's servers have always been reached.
    request.useEnvironmentProxy = false;
    request.headers = {{"Host", address->hostHeader},
                       {"Accept", "text/html, */*"},
                       {"Accept-Encoding", "identity"},
                       {"User-Agent", productIdentification()}};
    return request;
}

std::optional<HttpRequest> formPostRequest(std::string_view url, std::string body)
{
    const auto address = splitHttpAddress(url);
    if (!address)
        return std::nullopt;
    HttpRequest request;
    request.method = "POST";
    request.url = std::string(url);
    request.version = HttpVersion::Http10;
    request.exactHeaders = true;
    // Straight to the server, as the maker's servers have always been reached.
    request.useEnvironmentProxy = false;
    request.headers = {{"Connection", "keep-alive"},
                       {"Content-Type", "application/x-www-form-urlencoded"},
                       {"Content-Length", std::to_string(body.size())},
                       {"Host", address->hostHeader},
                       {"Accept", "text/html, */*"},
                       {"Accept-Encoding", "identity"},
                       {"User-Agent", productIdentification()}};
    request.body = std::move(body);
    return request;
}

}  // namespace net
