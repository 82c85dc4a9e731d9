#include "platform/text_codec.h"

#include "platform/utf8.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace platform::text {
namespace {

// The UTF-8 C locale knows the Unicode case mappings; created once, never changed.
locale_t caseLocale()
{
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
        if (utf8::next(bytes, pos) == utf8::kReplacement && pos - start != 3)
            return false;
    }
    return true;
}

std::u16string utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t cp = utf8::next(utf8, pos);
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
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = utf8::kReplacement;
        }
        utf8::append(out, cp);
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

std::string foldCase(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    const locale_t locale = caseLocale();
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = utf8::next(utf8, pos);
        if (cp < 0x80)
            cp = (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
        else if (locale)
            cp = static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), locale));
        utf8::append(out, cp);
    }
    return out;
}

}  // namespace platform::text
