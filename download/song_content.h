// Whether a finished transfer holds a web page instead of a song: services answer an expired or
// refused download with an HTML page and status 200, and that must never be saved as "<title>.mp3".
#pragma once

#include <string_view>

namespace download {

// True for an HTML or XHTML Content-Type, or for first bytes that a browser's content sniffing
// takes for HTML (the WHATWG MIME Sniffing patterns, after white space and a byte order mark).
bool isWebPage(std::string_view contentType, std::string_view firstBytes);

}  // namespace download
