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

// A line's text with its word stamps taken out, and where each stamped word starts in it.
struct WordText {
    std::string text;
    std::vector<LrcWord> words;  // times as written, not yet bound to a line stamp
    std::int64_t endMs = -1;
};

// The stamp ("<mm:ss.xx>" or "[mm:ss.xx]") at text[i], and the index after it.
std::optional<std::pair<std::int64_t, std::size_t>> wordStampAt(std::string_view text, std::size_t i)
{
    const char open = text[i];
    if (open != '<' && open != '[')
        return std::nullopt;
    const auto end = text.find(open == '<' ? '>' : ']', i);
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view tag = text.substr(i + 1, end - i - 1);
    if (!looksLikeTime(tag))
        return std::nullopt;
    const auto t = timeStamp(tag);
    if (!t)
        return std::nullopt;
    return std::pair{*t, end + 1};
}

// Takes the word stamps out so that the words close up with one blank. Of stamps with no text
// between them the last starts the next word; the first with no text after it closes the line.
WordText readWords(std::string_view text)
{
    WordText out;
    out.text.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (const auto stamp = wordStampAt(text, i)) {
            i = stamp->second;
            std::string &s = out.text;
            if (s.empty() || s.back() == ' ' || s.back() == '\t')
                while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
                    ++i;
            out.words.push_back({stamp->first, s.size()});
            continue;
        }
        if (text[i] == '\0') {
            ++i;  // a NUL ends texts on their way to the page
            continue;
        }
        out.text.push_back(text[i++]);
    }
    out.text = std::string(trim(out.text));
    // Words that the trimmed text no longer holds: the first of them closes the line.
    const auto past = std::ranges::find_if(out.words, [&](const LrcWord &w) { return w.begin >= out.text.size(); });
    if (past != out.words.end()) {
        out.endMs = past->timeMs;
        out.words.erase(past, out.words.end());
    }
    // Of stamps with no text between them, the last starts the word.
    const auto sameBegin = [](const LrcWord &a, const LrcWord &b) { return a.begin == b.begin; };
    out.words.erase(out.words.begin(), std::unique(out.words.rbegin(), out.words.rend(), sameBegin).base());
    return out;
}

// The line sung at lineMs: its words moved by as much as this stamp lies after the line's first
// one, text before the first word stamp starting with the line, and no time going back.
LrcLine lineAt(std::int64_t lineMs, std::int64_t firstMs, const WordText &wt)
{
    LrcLine line(lineMs, wt.text);
    if (wt.words.empty())
        return line;
    const std::int64_t shift = lineMs - firstMs;
    if (wt.words.front().begin > 0)
        line.words.push_back({lineMs, 0});
    for (const LrcWord &w : wt.words) {
        const std::int64_t t = line.words.empty() ? w.timeMs + shift : std::max(w.timeMs + shift, line.words.back().timeMs);
        line.words.push_back({t, w.begin});
    }
    if (wt.endMs >= 0)
        line.endMs = std::max(wt.endMs + shift, line.words.back().timeMs);
    return line;
}

// A line followed by one with the same time and another text takes that one as its translation.
// Lines are sorted by time; the stamps as written are compared, before an offset could make two
// times meet at zero.
std::vector<LrcLine> pairTranslations(std::vector<LrcLine> lines)
{
    std::vector<LrcLine> out;
    out.reserve(lines.size());
    for (auto &line : lines) {
        if (!out.empty()) {
            LrcLine &prev = out.back();
            if (prev.timeMs == line.timeMs && prev.translation.empty() && !prev.text.empty() && !line.text.empty()
                && prev.text != line.text) {
                prev.translation = std::move(line.text);
                continue;
            }
        }
        out.push_back(std::move(line));
    }
    return out;
}

void applyOffset(LrcLine &line, std::int64_t offsetMs)
{
    const auto shifted = [offsetMs](std::int64_t t) { return std::max<std::int64_t>(0, t - offsetMs); };
    line.timeMs = shifted(line.timeMs);
    for (auto &w : line.words)
        w.timeMs = shifted(w.timeMs);
    if (line.endMs >= 0)
        line.endMs = shifted(line.endMs);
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
        const WordText words = readWords(line);
        for (auto t : times)
            if (lrc.lines.size() < kMaxLines)
                lrc.lines.push_back(lineAt(t, times.front(), words));
    }
    std::stable_sort(lrc.lines.begin(), lrc.lines.end(),
                     [](const LrcLine &a, const LrcLine &b) { return a.timeMs < b.timeMs; });
    lrc.lines = pairTranslations(std::move(lrc.lines));
    for (auto &l : lrc.lines)
        applyOffset(l, lrc.offsetMs);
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
