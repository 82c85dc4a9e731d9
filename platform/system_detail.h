// The decisions behind some system.h functions, with their inputs made explicit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// IsWin64 for a process whose pointers have `pointerSize` bytes on a kernel reporting `machine`.
bool isWin64For(std::size_t pointerSize, std::string_view machine);

// UTF-8 to and from the named iconv character set; what the set cannot hold becomes "?".
std::string toCharset(std::string_view utf8, const char* charset);
std::string fromCharset(std::string_view bytes, const char* charset);
// nullopt when the bytes are not valid in the set, or iconv does not know it.
std::optional<std::string> fromCharsetStrictly(std::string_view bytes, const char* charset);
// Invalid sequences become U+FFFD rather than "?", so a reader can tell them from text.
std::string fromCharsetReplacing(std::string_view bytes, const char* charset);

// The character set of the user's locale (from LC_ALL / LC_CTYPE / LANG), without touching the
// process locale; "ANSI_X3.4-1968" when none is set.
std::string localeCharset();

}  // namespace platform::detail
