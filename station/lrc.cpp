#include "station/lrc.h"

#include "station/text_util.h"

#include <algorithm>
#include <optional>

namespace station {
namespace {

constexpr std::size_t kMaxLines = 20000;
constexpr std::int64_t kMaxMinutes = 99999;

std::string_view trim(std::string_view s)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The line starting at `pos`, which moves past its end: CR, LF and CRLF each end a line, as old Mac
// files and some lyric sites end them with CR alone.
std::string_view nextLine(std::string_view text, std::size_t &pos)
{
    const auto start = pos;
    auto end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos)
        end = text.size();
    pos = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
        ++pos;
    return text.substr(start, end - start);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits only (blanks around them allowed), at most maxDigits of them.
std::optional<std::int64_t> number(std::string_view s, std::size_t maxDigits)
{
    s = trim(s);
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

// "m:s", "m:s.f" or "m:s:f" with any number of digits in each field, blanks around them allowed;
// the fraction is a decimal fraction of a second.
std::optional<std::int64_t> timeStamp(std::string_view tag)
{
    const auto colon = tag.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const auto minutes = number(tag.substr(0, colon), 9);
    const std::string_view rest = tag.substr(colon + 1);
    const auto sep = rest.find_first_of(".:");
    const auto seconds = number(rest.substr(0, sep), 9);
    if (!minutes || !seconds || *minutes > kMaxMinutes || *seconds > kMaxMinutes * 60)
        return std::nullopt;
    std::int64_t ms = (*minutes * 60 + *seconds) * 1000;
    if (sep != std::string_view::npos) {
        const std::string_view frac = trim(rest.substr(sep + 1));
        const auto f = number(frac, 9);
        if (!f)
            return std::nullopt;
        std::int64_t scale = 1;
        for (std::size_t i = 0; i < frac.size(); ++i)
            scale *= 10;
        ms += *f * 1000 / scale;
    }
    return ms;
}

bool looksLikeTime(std::string_view tag)
{
    tag = trim(tag);
    return !tag.empty() && isDigit(tag.front());
}

// Removes word stamps ("<mm:ss.xx>" and "[mm:ss.xx]") so that the words close up with one blank.
std::string stripWordStamps(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char open = text[i];
        if (open == '<' || open == '[') {
            const auto end = text.find(open == '<' ? '>' : ']', i);
            if (end != std::string_view::npos && looksLikeTime(text.substr(i + 1, end - i - 1)) &&
                timeStamp(text.substr(i + 1, end - i - 1))) {
                i = end + 1;
                if (out.empty() || out.back() == ' ' || out.back() == '\t')
                    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                        ++i;
                continue;
            }
        }
        if (text[i] == '\0') {
            ++i;  // a NUL ends texts on their way to the page
            continue;
        }
        out.push_back(text[i++]);
    }
    return std::string(trim(out));
}

void readTag(Lrc &lrc, std::string_view tag)
{
    const auto colon = tag.find(':');
    if (colon == std::string_view::npos)
        return;  // a section mark such as [Chorus]
    const std::string_view key = trim(tag.substr(0, colon));
    const std::string_view value = trim(tag.substr(colon + 1));
    if (key == "ti")
        lrc.title = value;
    else if (key == "ar")
        lrc.artist = value;
    else if (key == "al")
        lrc.album = value;
    else if (key == "length")
        lrc.lengthMs = timeStamp(value).value_or(0);
    else if (key == "offset") {
        std::string_view v = value;
        const bool negative = !v.empty() && v.front() == '-';
        if (!v.empty() && (v.front() == '-' || v.front() == '+'))
            v.remove_prefix(1);
        if (const auto n = number(v, 9))
            lrc.offsetMs = negative ? -*n : *n;
    }
}

}  // namespace

Lrc parseLrc(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    Lrc lrc;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::string_view line = trim(nextLine(text, pos));

        std::vector<std::int64_t> times;
        while (!line.empty() && line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos)
                break;  // an unclosed "[Intro": no stamp, no tag
            const std::string_view tag = line.substr(1, close - 1);
            line = trim(line.substr(close + 1));
            if (looksLikeTime(tag)) {
                if (const auto t = timeStamp(tag))
                    times.push_back(*t);
            } else {
                readTag(lrc, tag);
            }
        }
        if (times.empty())
            continue;  // metadata, blank or untimed text
        const std::string lineText = stripWordStamps(line);
        for (auto t : times)
            if (lrc.lines.size() < kMaxLines)
                lrc.lines.push_back({t, lineText});
    }
    for (auto &l : lrc.lines)
        l.timeMs = std::max<std::int64_t>(0, l.timeMs - lrc.offsetMs);
    std::stable_sort(lrc.lines.begin(), lrc.lines.end(),
                     [](const LrcLine &a, const LrcLine &b) { return a.timeMs < b.timeMs; });
    return lrc;
}

Lrc parseLrcFile(std::string_view bytes) { return parseLrc(decodeTextFile(bytes)); }

Lrc lyricsFromText(std::string_view text)
{
    Lrc lrc = parseLrc(text);
    if (!lrc.lines.empty())
        return lrc;
    lrc.timed = false;
    std::size_t pos = 0;
    while (pos < text.size() && lrc.lines.size() < kMaxLines) {
        std::string line(trim(nextLine(text, pos)));
        std::erase(line, '\0');
        if (!line.empty())
            lrc.lines.push_back({0, std::move(line)});
    }
    return lrc;
}

}  // namespace station
