// Walking UTF-8 text by code points: the one decoder of the registry's texts, the locale conversions
// and the report texts that are encoded per character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf8 {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `at`, moving `at` past it; a malformed sequence reads as U+FFFD and moves one byte.
char32_t next(std::string_view text, std::size_t& at);

void append(std::string& out, char32_t codePoint);

}  // namespace platform::utf8
