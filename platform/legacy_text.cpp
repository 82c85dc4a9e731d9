#include "platform/legacy_text.h"

#include "platform/system_detail.h"
#include "platform/text_codec.h"
#include "platform/utf8.h"

#include <uchardet.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

namespace platform::text {
namespace {

constexpr std::string_view kGb18030 = "GB18030";
constexpr std::string_view kWindows1252 = "WINDOWS-1252";
constexpr std::string_view kLatin1 = "ISO-8859-1";

// Below this many bytes outside ASCII, uchardet's choice among single-byte sets is a guess (it
// takes "Café" for Central European and a GBK name for Greek); the tie-breakers decide instead.
constexpr std::size_t kFewestForSingleByte = 8;

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// uchardet names the common set; files from Windows are in its superset (the code page), which
// also holds the characters Windows added (the euro sign, the extra Hangul of Korean Windows).
std::string codePageFor(std::string_view uchardetName)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> supersets{{
        {"ISO-8859-1", kWindows1252},
        {"GB2312", kGb18030},
        {"GBK", kGb18030},
        {"BIG5", "CP950"},
        {"SHIFT_JIS", "CP932"},
        {"EUC-KR", "CP949"},
        {"UHC", "CP949"},
        {"ISO-8859-11", "CP874"},
        {"TIS-620", "CP874"},
    }};
    const std::string name = upper(uchardetName);
    for (const auto& [common, superset] : supersets)
        if (name == common)
            return std::string(superset);
    return name;
}

bool isMultiByte(std::string_view charset)
{
    static constexpr std::array<std::string_view, 13> sets{"GB18030", "GBK", "GB2312", "CP936", "CP950",
                                                           "BIG5",    "BIG5HKSCS", "CP932", "SHIFTJIS",
                                                           "EUCJP",   "CP949",     "EUCKR", "EUCTW"};
    std::string name;
    for (char c : upper(charset))
        if (c != '-' && c != '_')
            name += c;
    return std::find(sets.begin(), sets.end(), name) != sets.end();
}

// Sets that are not legacy code pages: uchardet names them for text that is no such file.
bool isLegacySet(std::string_view charset)
{
    const std::string name = upper(charset);
    return !name.empty() && !name.starts_with("UTF") && name != "ASCII" && !name.starts_with("X-ISO-10646");
}

std::string uchardetAnswer(std::string_view bytes)
{
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(uchardet_new(),
                                                                                                 &uchardet_delete);
    if (!detector)
        return {};
    if (uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0)
        return {};
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name ? std::string(name) : std::string();
}

std::size_t highBytes(std::string_view bytes)
{
    return static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

bool isEastAsian(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF)     // radicals, CJK punctuation, kana, Bopomofo, Han
           || (c >= 0xAC00 && c <= 0xD7AF)  // Hangul syllables
           || (c >= 0x1100 && c <= 0x11FF)  // Hangul jamo
           || (c >= 0xF900 && c <= 0xFAFF)  // compatibility ideographs
           || (c >= 0xFE30 && c <= 0xFE4F)  // vertical and compatibility forms
           || (c >= 0xFF00 && c <= 0xFFEF)  // full- and half-width forms
           || (c >= 0x20000 && c <= 0x3FFFF) || c == 0x00B7 || c == 0x00D7 || c == 0x2014 || c == 0x2015 ||
           c == 0x2026 || (c >= 0x2018 && c <= 0x201D) || c == 0x203B || (c >= 0x2460 && c <= 0x24FF) ||
           (c >= 0x25A0 && c <= 0x26FF);
}

bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether decoded text reads as East Asian writing: every character beyond ASCII belongs to it, and
// none sits inside a Latin word ("Größe" in Windows-1252 pairs up as GBK, but Chinese names do not
// stand between Latin letters).
bool readsAsEastAsian(std::string_view utf8)
{
    char32_t before = 0;
    bool eastAsianAfterLetter = false;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t c = utf8::next(utf8, pos);
        if (c >= 0x80 && !isEastAsian(c))
            return false;
        if (eastAsianAfterLetter && isAsciiLetter(c))
            return false;
        if (c >= 0x80)
            eastAsianAfterLetter = eastAsianAfterLetter || isAsciiLetter(before);
        else
            eastAsianAfterLetter = false;
        before = c;
    }
    return true;
}

// A set fit to break a tie: the bytes are valid in it and, for a double-byte set, read as East Asian
// writing (short Latin text is often valid double-byte text by chance).
bool fits(std::string_view bytes, std::string_view charset)
{
    if (charset.empty())
        return false;
    const auto text = detail::fromCharsetStrictly(bytes, std::string(charset).c_str());
    return text && (!isMultiByte(charset) || readsAsEastAsian(*text));
}

bool validIn(std::string_view bytes, std::string_view charset)
{
    return detail::fromCharsetStrictly(bytes, std::string(charset).c_str()).has_value();
}

struct LanguageCodePage {
    std::string_view language;
    std::string_view codePage;
};

// The ANSI code page of Windows for each language that has one besides Windows-1252.
constexpr std::array<LanguageCodePage, 37> kCodePages{{
    {"ja", "CP932"},        {"ko", "CP949"},        {"zh", "GB18030"},      {"th", "CP874"},
    {"vi", "WINDOWS-1258"}, {"pl", "WINDOWS-1250"}, {"cs", "WINDOWS-1250"}, {"sk", "WINDOWS-1250"},
    {"hu", "WINDOWS-1250"}, {"sl", "WINDOWS-1250"}, {"hr", "WINDOWS-1250"}, {"ro", "WINDOWS-1250"},
    {"sq", "WINDOWS-1250"}, {"bs", "WINDOWS-1250"}, {"ru", "WINDOWS-1251"}, {"uk", "WINDOWS-1251"},
    {"be", "WINDOWS-1251"}, {"bg", "WINDOWS-1251"}, {"mk", "WINDOWS-1251"}, {"sr", "WINDOWS-1251"},
    {"kk", "WINDOWS-1251"}, {"ky", "WINDOWS-1251"}, {"tt", "WINDOWS-1251"}, {"mn", "WINDOWS-1251"},
    {"el", "WINDOWS-1253"}, {"tr", "WINDOWS-1254"}, {"az", "WINDOWS-1254"}, {"he", "WINDOWS-1255"},
    {"yi", "WINDOWS-1255"}, {"ar", "WINDOWS-1256"}, {"fa", "WINDOWS-1256"}, {"ur", "WINDOWS-1256"},
    {"lt", "WINDOWS-1257"}, {"lv", "WINDOWS-1257"}, {"et", "WINDOWS-1257"}, {"uz", "WINDOWS-1251"},
    {"tg", "WINDOWS-1251"},
}};

}  // namespace

std::string legacyCharsetOf(std::string_view localeName)
{
    const auto dot = localeName.find('.');
    const auto at = localeName.find('@');
    if (dot != std::string_view::npos) {
        const auto codeset = upper(localeName.substr(dot + 1, at == std::string_view::npos ? at : at - dot - 1));
        std::string plain;
        for (char c : codeset)
            if (c != '-' && c != '_')
                plain += c;
        if (plain != "UTF8" && plain != "ASCII" && plain != "ANSIX3.41968" && validIn("A", codeset))
            return codeset;
    }
    const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
    const std::string_view territory =
        localeName.size() > language.size() && localeName[language.size()] == '_'
            ? localeName.substr(language.size() + 1, localeName.find_first_of(".@") - language.size() - 1)
            : std::string_view{};
    if (language == "zh" && (territory == "TW" || territory == "HK" || territory == "MO"))
        return "CP950";
    // Serbian and Uzbek in Latin letters, as "sr_RS@latin" names them.
    if ((language == "sr" || language == "uz") && at != std::string_view::npos &&
        localeName.substr(at) == "@latin")
        return language == "sr" ? "WINDOWS-1250" : "WINDOWS-1254";
    for (const auto& [lang, codePage] : kCodePages)
        if (language == lang)
            return std::string(codePage);
    return std::string(kWindows1252);
}

std::string legacyCharset()
{
    // The locale that LC_CTYPE falls back on, read from the environment by its names, so that the
    // answer holds where the locale itself is not installed.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"})
        if (const char* value = std::getenv(name); value && *value)
            return legacyCharsetOf(value);
    return std::string(kWindows1252);
}

std::string detectCharset(std::string_view bytes, std::string_view tieBreaker)
{
    if (isValidUtf8(bytes))
        return "UTF-8";
    std::string answer = uchardetAnswer(bytes);
    answer = isLegacySet(answer) ? codePageFor(answer) : std::string();
    const bool plainlyGbk = fits(bytes, kGb18030);
    if (!answer.empty() && validIn(bytes, answer)) {
        if (isMultiByte(answer))
            return answer;
        // GBK names are short and every pair of high bytes is some single-byte text.
        if (highBytes(bytes) >= kFewestForSingleByte && !plainlyGbk)
            return answer;
    }
    // A tie. The user's own set decides, unless it is Windows-1252, the set of every Western
    // language, which takes any bytes: then text that is plainly GBK is GBK.
    if (upper(tieBreaker) != kWindows1252 && fits(bytes, tieBreaker))
        return std::string(tieBreaker);
    if (plainlyGbk)
        return std::string(kGb18030);
    for (std::string_view candidate : {tieBreaker, kWindows1252})
        if (fits(bytes, candidate))
            return std::string(candidate);
    return std::string(kLatin1);
}

std::string detectCharset(std::string_view bytes) { return detectCharset(bytes, legacyCharset()); }

std::string decodeCharset(std::string_view bytes, std::string_view charset)
{
    if (upper(charset) == "UTF-8")
        return isValidUtf8(bytes) ? std::string(bytes) : utf16ToUtf8(utf8ToUtf16(bytes));
    return detail::fromCharsetReplacing(bytes, std::string(charset).c_str());
}

std::string decodeUndeclared(std::string_view bytes) { return decodeCharset(bytes, detectCharset(bytes)); }

}  // namespace platform::text
