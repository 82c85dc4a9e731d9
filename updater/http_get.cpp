/*
 * Builds and runs one GET for the agent. splitUrl cuts a trimmed URL into scheme, user, password,
 * host, port and path by plain string search. HttpGet then checks the host, lower-cases the scheme
 * and rebuilds an address with an explicit port and a path escaped for that scheme, before handing
 * it with the transfer limits to net::perform. Only http, https and ftp lead to a transfer;
 * anything else, or an unusable host, returns the default result untouched.
 */
#include "updater/http_get.h"

#include <algorithm>
#include <cctype>

#include "net/http_client.h"

namespace upfetch {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendEscaped(std::string& out, unsigned char byte)
{
    out.push_back('%');
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
}

std::string trimmed(std::string_view text)
{
    // Every byte at or below 0x20, spaces and control bytes included, is cut from both ends.
    const auto keep = [](char c) { return static_cast<unsigned char>(c) > 0x20; };
    while (!text.empty() && !keep(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && !keep(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The port as a number, or the scheme's default when it is missing, no number, or 0.
long portOr(const std::string& port, long fallback)
{
    // Five digits at most keeps std::stol from overflowing, and a sign or any other character
    // falls back. So "8080" gives 8080, while "99999" and "0" give the fallback.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
        return fallback;
    const long value = std::stol(port);
    return value > 0 && value <= 65535 ? value : fallback;
}

// libcurl decodes %XX in the user, password and FTP path of a URL, so every byte but the
// unreserved ones (and "/" in paths) is escaped to reach the server exactly as written.
std::string escapeForUrl(std::string_view text, bool keepSlash)
{
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~' || (keepSlash && c == '/'))
            out.push_back(c);
        else
            appendEscaped(out, byte);
    }
    return out;
}

}  // namespace

std::string EncodeRequestPath(std::string_view path)
{
    // Control bytes, bytes from 0x80 up and the listed characters are escaped, and "/" and "?"
    // pass. Because "%" itself is escaped, "a b%20" becomes "a%20b%2520".
    constexpr std::string_view escaped = " #%*+<>";
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || escaped.find(c) != std::string_view::npos)
            appendEscaped(out, byte);
        else
            out.push_back(c);
    }
    return out;
}

std::optional<UrlParts> splitUrl(std::string_view url)
{
    const std::string text = trimmed(url);
    const std::size_t mark = text.find("://");
    if (mark == std::string::npos || mark + 3 == text.size())
        return std::nullopt;
    UrlParts parts;
    parts.scheme = text.substr(0, mark);
    const std::string rest = text.substr(mark + 3);
    // The first "/" ends the host part, and the path is kept without that slash. A "?" with no
    // slash before it stays in the host and fails HttpGet's host check.
    const std::size_t slash = rest.find('/');
    std::string hostPart = rest.substr(0, slash);
    if (slash != std::string::npos)
        parts.path = rest.substr(slash + 1);
    // The first "@" ends the user information, so "a:b@c@h" leaves "c@h" as the host part.
    if (const std::size_t at = hostPart.find('@'); at != std::string::npos) {
        const std::string userInfo = hostPart.substr(0, at);
        hostPart.erase(0, at + 1);
        const std::size_t colon = userInfo.find(':');
        parts.user = userInfo.substr(0, colon);
        // A password is taken only after a non-empty user: ":secret@host" leaves both empty.
        if (colon != std::string::npos && !parts.user.empty())
            parts.password = userInfo.substr(colon + 1);
    }
    const std::size_t colon = hostPart.find(':');
    parts.host = hostPart.substr(0, colon);
    if (colon != std::string::npos)
        parts.port = hostPart.substr(colon + 1);
    return parts;
}

HttpGetResult HttpGet(std::string_view url, const TransferSettings& settings,
                      const std::optional<std::filesystem::path>& file)
{
    HttpGetResult result;
    const std::optional<UrlParts> parts = splitUrl(url);
    // The host is pasted into the address libcurl parses, so it may hold only host-name characters.
    if (!parts || parts->host.empty() ||
        !std::all_of(parts->host.begin(), parts->host.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; }))
        return result;
    const std::string scheme = lowerCase(parts->scheme);

    net::HttpRequest request;
    request.userAgent = "Lumbra Internet Utils";
    // No accepted types; the only content header is the decoding's "Accept-Encoding: gzip,deflate".
    request.sendAccept = false;
    request.acceptGzipDeflate = true;
    request.failOnHttpError = false;
    request.connectTimeoutMs = settings.limits.connectTimeoutMs;
    request.totalTimeoutMs = settings.limits.totalTimeoutMs;
    request.maxBodyBytes = settings.limits.maxBytes;
    request.verifyTls = true;
    request.caFile = settings.caFile;
    request.outputFile = file;
    if (scheme == "http" || scheme == "https") {
        const long port = portOr(parts->port, scheme == "http" ? 80 : 443);
        // The encoded path goes into the address rather than a fixed request target, which libcurl
        // would send again unchanged after a redirect.
        request.url = scheme + "://" + parts->host + ":" + std::to_string(port) + "/" + EncodeRequestPath(parts->path);
        request.version = net::HttpVersion::Http10;
        request.followRedirects = true;
        request.allowedSchemes = {"http", "https"};
    } else if (scheme == "ftp") {
        std::string login;
        if (!parts->user.empty())
            login = escapeForUrl(parts->user, false) + ":" + escapeForUrl(parts->password, false) + "@";
        // The path keeps its slashes and escapes everything else outside the unreserved set, so
        // "pub/a b" becomes "pub/a%20b".
        request.url = "ftp://" + login + parts->host + ":" + std::to_string(portOr(parts->port, 21)) + "/" +
                      escapeForUrl(parts->path, true);
        request.allowedSchemes = {"ftp"};
    } else {
        return result;
    }

    net::HttpResult transfer = net::perform(request, settings.abandon);
    result.ok = transfer.ok;
    // The body is moved into the result even when ok is false, so a cut-off transfer still returns
    // whatever arrived.
    result.body = std::move(transfer.body);
    return result;
}

}  // namespace upfetch
