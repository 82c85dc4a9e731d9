// Reading text whose character set nobody declared: REGEDIT4 files, lyric files, tag frames that
// claim Latin-1. Windows programs wrote such text in their ANSI code page, which varies by country.
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// The iconv name of the character set the bytes are most likely in: "UTF-8" for valid UTF-8, else
// uchardet's judgement of the whole text (Windows' superset of what it names). When uchardet cannot
// tell (short texts), `tieBreaker` decides; where that is Windows-1252, which takes any bytes,
// text that is plainly GBK goes to GB18030 first. Last come Windows-1252 and ISO-8859-1, in which
// every byte is a character. A set the bytes are not valid in is never the answer, and a double-byte
// set only where the text then reads as East Asian writing.
std::string detectCharset(std::string_view bytes, std::string_view tieBreaker);
// The same with the user's legacy set (legacyCharset()) as the tie-breaker.
std::string detectCharset(std::string_view bytes);

// The bytes as UTF-8, read in `charset` (an iconv name) where they are valid in it; bytes that are
// not become U+FFFD.
std::string decodeCharset(std::string_view bytes, std::string_view charset);

// Undeclared text as UTF-8, read in the detected set: no character is lost or made up.
std::string decodeUndeclared(std::string_view bytes);

// The ANSI code page a Windows program of the user's language would have written, as an iconv name:
// the locale's own set when its name gives a legacy one ("zh_CN.GBK"), else the one Windows uses for
// the language of LC_ALL / LC_CTYPE / LANG (Windows-1252 when none is set or it is unknown).
std::string legacyCharset();
// The same for a locale name such as "ru_RU.UTF-8".
std::string legacyCharsetOf(std::string_view localeName);

}  // namespace platform::text
