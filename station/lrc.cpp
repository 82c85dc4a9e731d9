#include "station/lrc.h"

#include <algorithm>
#include <optional>

namespace station {
namespace {

constexpr std::size_t kMaxLines = 20000;
constexpr std::int64_t kMaxMinutes = 99999;

bool isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0)
            return false;
        int extra = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(extra) >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        const std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

std::string_view trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only, at most maxDigits of them.
std::optional<std::int64_t> number(std::string_view s, std::size_t maxDigits)
{
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (!isDigit(c))
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "mm:ss", "mm:ss.f", "mm:ss.ff", "mm:ss.fff"; some writers put ':' before the fraction.
std::optional<std::int64_t> timeTag(std::string_view tag)
{
    const auto colon = tag.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto minutes = number(tag.substr(0, colon), 5);
    std::string_view rest = tag.substr(colon + 1);
    const auto sep = rest.find_first_of(".:");
    const auto seconds = number(rest.substr(0, sep), 2);
    if (!minutes || !seconds || *minutes > kMaxMinutes || *seconds > 59)
        return std::nullopt;
    std::int64_t ms = (*minutes * 60 + *seconds) * 1000;
    if (sep != std::string_view::npos) {
        const std::string_view frac = rest.substr(sep + 1);
        const auto f = number(frac, 3);
        if (!f)
            return std::nullopt;
        ms += frac.size() == 1 ? *f * 100 : frac.size() == 2 ? *f * 10 : *f;
    }
    return ms;
}

bool isTimeLike(std::string_view tag) { return !tag.empty() && (isDigit(tag.front())); }

// Removes "<mm:ss.xx>" word timings of the extended format; other '<' stay.
std::string stripWordTimes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '<') {
            const auto end = text.find('>', i);
            if (end != std::string_view::npos && timeTag(text.substr(i + 1, end - i - 1))) {
                i = end + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    return std::string(trim(out));
}

}  // namespace

Lrc parseLrc(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (!isValidUtf8(text))
        return {};

    Lrc lrc;
    std::optional<std::int64_t> offset;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        std::string_view line = trim(text.substr(pos, eol - pos));
        pos = eol + 1;

        std::vector<std::int64_t> times;
        while (!line.empty() && line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos)
                return {};
            const std::string_view tag = line.substr(1, close - 1);
            line = trim(line.substr(close + 1));
            if (isTimeLike(tag)) {
                const auto t = timeTag(tag);
                if (!t)
                    return {};
                times.push_back(*t);
                continue;
            }
            const auto colon = tag.find(':');
            if (colon == std::string_view::npos)
                return {};
            const std::string_view key = trim(tag.substr(0, colon));
            const std::string_view value = trim(tag.substr(colon + 1));
            if (key == "ti")
                lrc.title = value;
            else if (key == "ar")
                lrc.artist = value;
            else if (key == "al")
                lrc.album = value;
            else if (key == "length")
                lrc.lengthMs = timeTag(value).value_or(0);
            else if (key == "offset") {
                std::string_view v = value;
                const bool negative = !v.empty() && v.front() == '-';
                if (!v.empty() && (v.front() == '-' || v.front() == '+'))
                    v.remove_prefix(1);
                const auto n = number(v, 9);
                if (!n)
                    return {};
                offset = negative ? -*n : *n;
            }
        }
        if (times.empty())
            continue;  // metadata, blank or untimed text
        const std::string lineText = stripWordTimes(line);
        for (auto t : times) {
            if (lrc.lines.size() >= kMaxLines)
                return {};
            lrc.lines.push_back({t, lineText});
        }
        if (eol == text.size())
            break;
    }
    lrc.offsetMs = offset.value_or(0);
    for (auto &l : lrc.lines)
        l.timeMs = std::max<std::int64_t>(0, l.timeMs - lrc.offsetMs);
    std::stable_sort(lrc.lines.begin(), lrc.lines.end(),
                     [](const LrcLine &a, const LrcLine &b) { return a.timeMs < b.timeMs; });
    return lrc;
}

}  // namespace station
