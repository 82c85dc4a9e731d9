// UTF-8 / UTF-16LE conversion and case folding for the hive layer (registry data is UTF-16LE).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or stray bytes).
bool isValidUtf8(std::string_view bytes);

// Invalid UTF-8 sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

std::vector<std::uint8_t> utf16leBytes(std::u16string_view text);
// An odd last byte is ignored.
std::u16string fromUtf16leBytes(const std::uint8_t* data, std::size_t size);
std::u16string fromUtf16beBytes(const std::uint8_t* data, std::size_t size);

// Upper-cases every character as Windows does when it compares key and value names.
std::string foldCase(std::string_view utf8);

}  // namespace platform::text
