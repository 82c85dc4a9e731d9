/*
 * Turns a dotted version text into a 32-bit number. Dots are replaced with line feeds, the text is
 * split into lines, and each of exactly four parts is parsed with parseInteger and shifted in one
 * byte above the previous ones. Any other part count or an unparseable part yields
 * kMalformedVersion.
 */
#include "updater/version_number.h"

#include <string>
#include <vector>

namespace upfetch {
namespace {

// Lines as a text list splits them: CR, LF or CR LF end a line; a final break opens no new line.
std::vector<std::string> splitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = i;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        lines.emplace_back(text.substr(i, end - i));
        i = end;
        // CR LF counts as one break, and a lone CR or LF also ends a line. "1\r\n2" gives two
        // lines, and an empty text gives none.
        if (i < text.size() && text[i] == '\r')
            ++i;
        if (i < text.size() && text[i] == '\n')
            ++i;
    }
    return lines;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::int32_t> parseInteger(std::string_view text)
{
    std::size_t i = 0;
    // Only spaces are skipped, and only before the sign; blanks after the digits make the text
    // invalid.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < text.size() && text[i] == '$') {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A text with no digits after sign and prefix, such as "", "-", "$" or "0x", is refused, so an
    // empty version part is malformed.
    if (i == text.size())
        return std::nullopt;
    // Hexadecimal digits give a 32-bit pattern (so $FFFFFFFF is -1); decimal ones must fit the signed range.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    std::uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hex ? hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(digit);
        // The check after every digit keeps the 64-bit value far from overflow.
        if (value > limit)
            return std::nullopt;
    }
    auto bits = static_cast<std::uint32_t>(value);
    // Negation works on the unsigned pattern, so "-1" gives 0xFFFFFFFF and "-2147483648" stays
    // 0x80000000 without signed overflow.
    if (negative)
        bits = 0u - bits;
    return static_cast<std::int32_t>(bits);
}

std::uint32_t VersionToNumber(std::string_view version)
{
    version = version.substr(0, version.find('\0'));
    std::string text(version);
    for (char& c : text) {
        if (c == '.')
            c = '\n';
    }
    const std::vector<std::string> parts = splitLines(text);
    if (parts.size() != 4)
        return kMalformedVersion;
    std::uint32_t number = 0;
    for (const std::string& part : parts) {
        const std::optional<std::int32_t> value = parseInteger(part);
        if (!value)
            return kMalformedVersion;
        number = (number << 8) + static_cast<std::uint32_t>(*value);
    }
    return number;
}

}  // namespace upfetch
