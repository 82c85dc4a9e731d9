// Version texts of the form a.b.c.d as one unsigned 32-bit number, so versions compare as numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace upfetch {

// The number of 1.0.0.0, given for any version text that is not four integers.
inline constexpr std::uint32_t kMalformedVersion = 0x01000000;

// (a << 24) + (b << 16) + (c << 8) + d modulo 2^32: parts above 255 run over into the next byte and
// negative parts wrap. "." and line breaks separate the parts; a break at the very end adds none.
std::uint32_t VersionToNumber(std::string_view version);

// The integer syntax the parts use: leading blanks, an optional sign, decimal digits, or hexadecimal
// digits after "$" or "0x"; nothing may follow the digits.
std::optional<std::int32_t> parseInteger(std::string_view text);

}  // namespace upfetch
