/*
 * Converts between UTF-8, UTF-16 code units and UTF-16 byte orders, checks UTF-8 and maps text to
 * upper case. Every UTF-8 reader goes through nextCodePoint, which turns each broken byte into
 * U+FFFD and moves on by one byte. Conversions therefore never fail and pick up again at the next
 * byte; appendUtf8 is the matching encoder. Case mapping shares one process-wide locale made on
 * first use.
 */
#include "platform/text_codec.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace platform::text {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes one code point at `pos` and advances past it; invalid input yields U+FFFD and one byte.
char32_t nextCodePoint(std::string_view s, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(s[pos]);
    int length = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        ++pos;
        return replacement;
    }
    // A sequence cut off by the end of the text is rejected here, before any continuation byte
    // past the end is read.
    if (pos + length > s.size()) {
        ++pos;
        return replacement;
    }
    for (int i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(s[pos + i]);
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return replacement;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // Indexed by length, this rejects overlong forms, for example C0 80 decoding to 0, which is
    // below 0x80. It also rejects values above 0x10FFFF and surrogate halves.
    static constexpr char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return replacement;
    }
    pos += length;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The UTF-8 C locale knows the Unicode case mappings; created once, never changed.
locale_t caseLocale()
{
    // Initialised once, even when first called from several threads at the same time. When neither
    // locale can be made, the result is null and foldCase leaves non-ASCII code points unchanged.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        return l ? l : newlocale(LC_CTYPE_MASK, "C", nullptr);
    }();
    return locale;
}

}  // namespace

bool isValidUtf8(std::string_view bytes)
{
    for (std::size_t pos = 0; pos < bytes.size();) {
        const std::size_t start = pos;
        // U+FFFD written out is three bytes; the decoder's stand-in for a broken sequence is one.
        if (nextCodePoint(bytes, pos) == replacement && pos - start != 3)
            return false;
    }
    return true;
}

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // One unit per input byte is enough: a four-byte sequence gives two units and each broken byte
    // gives one.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t cp = nextCodePoint(utf8, pos);
        // For example, U+1F600 gives 0xF600 after the subtraction, so D800+0x3D = D83D and
        // DC00+0x200 = DE00.
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // Only a high surrogate followed by a low one is joined, so D83D DE00 gives 0x1F600; any
        // lone half becomes U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = replacement;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::vector<std::uint8_t> utf16leBytes(std::u16string_view text)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

std::u16string fromUtf16leBytes(const std::uint8_t* data, std::size_t size)
{
    std::u16string out;
    out.reserve(size / 2);
    // An odd final byte is dropped; bytes 41 00 give 0x0041.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        out += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    return out;
}

std::u16string fromUtf16beBytes(const std::uint8_t* data, std::size_t size)
{
    std::u16string out;
    out.reserve(size / 2);
    for (std::size_t i = 0; i + 1 < size; i += 2)
        out += static_cast<char16_t>((data[i] << 8) | data[i + 1]);
    return out;
}

// Maps each decoded code point to upper case, not lower, so broken bytes come out as U+FFFD.
std::string foldCase(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    const locale_t locale = caseLocale();
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = nextCodePoint(utf8, pos);
        // ASCII is mapped without the locale, so a to z become A to Z (0x61 - 32 = 0x41) whatever
        // locale is available.
        if (cp < 0x80)
            cp = (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
        else if (locale)
            cp = static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), locale));
        appendUtf8(out, cp);
    }
    return out;
}

}  // namespace platform::text
