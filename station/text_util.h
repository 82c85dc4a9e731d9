// Small text helpers of the station: escaping for its HTML and JSON, and reading the character
// sets that music collections carry.
#pragma once

#include <string>
#include <string_view>

namespace station {

std::string htmlEscape(std::string_view s);
std::string asciiUpper(std::string_view s);
std::string percentEncode(std::string_view s);

// A text file's bytes as UTF-8: UTF-8 with or without byte order mark, UTF-16 LE or BE with one,
// else GB18030 when the bytes are valid in it (Chinese files that are not UTF-8 mostly are),
// else UTF-8 with each broken sequence replaced.
std::string decodeTextFile(std::string_view bytes);

// Bytes that a tag declares Latin-1: Chinese tools wrote GBK into such frames, which shows as
// accented letters. Bytes that are valid GB18030, pair up as double-byte characters and give only
// Chinese characters and punctuation, none of them inside a Latin word, are read as GB18030;
// anything else stays Latin-1.
std::string latin1TagText(std::string_view bytes);

}  // namespace station
