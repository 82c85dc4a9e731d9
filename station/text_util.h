// Small text helpers of the station: escaping for its HTML and JSON, and reading the character
// sets that music collections carry.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace station {

std::string htmlEscape(std::string_view s);
std::string asciiUpper(std::string_view s);
std::string percentEncode(std::string_view s);

// A text file's bytes as UTF-8: UTF-8 with or without byte order mark, UTF-16 LE or BE with one,
// else the legacy code page its whole text is judged to be in (platform::text::detectCharset).
std::string decodeTextFile(std::string_view bytes);

// Texts that one song's tags declare Latin-1, as UTF-8. Tagging programs wrote their own code page
// (GBK, Big5, Windows-1251...) into such frames; the texts of one file are judged together, since a
// single name is too short to tell.
std::vector<std::string> latin1TagTexts(const std::vector<std::string> &bytes);

}  // namespace station
