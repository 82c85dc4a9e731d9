// Reading .reg files as regedit reads them, keeping whatever it cannot read.
#include "platform/reg_format.h"

#include "platform/legacy_text.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <charconv>

namespace platform::reg {
namespace {

std::string_view trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), s.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? a + 32 : a) == (b >= 'A' && b <= 'Z' ? b + 32 : b);
           });
}

bool isRegedit4(std::string_view text)
{
    const auto end = text.find_first_of("\r\n");
    return trimmed(text.substr(0, end)) == headerV4;
}

struct DecodedFile {
    std::string text;
    std::string ansiCharset;  // the character set of a REGEDIT4 file's text; empty for other files
};

DecodedFile decodeToUtf8(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    if (bytes.size() >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return {text::utf16ToUtf8(text::fromUtf16leBytes(data + 2, bytes.size() - 2)), {}};
    if (bytes.size() >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        return {text::utf16ToUtf8(text::fromUtf16beBytes(data + 2, bytes.size() - 2)), {}};
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    if (isRegedit4(bytes)) {
        // Windows wrote it in its ANSI code page, which the file does not name.
        auto charset = text::detectCharset(bytes);
        return {text::decodeCharset(bytes, charset), std::move(charset)};
    }
    return {std::string(bytes), {}};
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Reads a quoted string starting at s[pos] == '"'; leaves pos after the closing quote.
std::optional<std::string> readQuoted(std::string_view s, std::size_t& pos)
{
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == '"') {
            ++pos;
            return out;
        }
        if (c == '\\' && pos + 1 < s.size() && (s[pos + 1] == '\\' || s[pos + 1] == '"')) {
            out += s[++pos];
            continue;
        }
        out += c;
    }
    return std::nullopt;
}

// What may follow data on its line: blanks, then nothing or a ";" comment ("#" is no comment to regedit).
bool onlyCommentFollows(std::string_view rest)
{
    rest = trimmed(rest);
    return rest.empty() || rest.front() == ';';
}

std::string_view beforeComment(std::string_view s) { return s.substr(0, s.find(';')); }

std::optional<std::vector<std::uint8_t>> parseHexList(std::string_view list)
{
    std::vector<std::uint8_t> bytes;
    list = trimmed(list);
    if (list.empty())
        return bytes;
    std::size_t pos = 0;
    while (pos <= list.size()) {
        const auto comma = list.find(',', pos);
        const auto item = trimmed(list.substr(pos, comma == std::string_view::npos ? std::string_view::npos
                                                                                 : comma - pos));
        if (item.empty()) {
            if (comma == std::string_view::npos)
                break;  // a trailing comma
            return std::nullopt;
        }
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value, 16);
        if (ec != std::errc() || end != item.data() + item.size() || item.size() > 2)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(value));
        if (comma == std::string_view::npos)
            break;
        pos = comma + 1;
    }
    return bytes;
}

bool isTextType(std::uint32_t type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// A line that begins an entry of its own; a continuation stops before it rather than swallow it.
bool beginsEntry(std::string_view line)
{
    line = trimmed(line);
    return !line.empty() && (line.front() == '[' || line.front() == '"' || line.front() == '@');
}

bool isCommentOrBlank(std::string_view line)
{
    line = trimmed(line);
    return line.empty() || line.front() == ';';
}

// One piece of hex data: the bytes' text, and whether it goes on over the next line.
struct HexPiece {
    std::string_view list;
    bool continues = false;
    bool valid = true;
};

// A piece continues when it ends in "\" after a comma (or right after "hex:"); a "\" without the
// comma breaks the value and does not reach into the next line.
HexPiece hexPiece(std::string_view text, bool first)
{
    HexPiece piece;
    auto body = trimmed(beforeComment(text));
    if (!body.empty() && body.back() == '\\') {
        body = trimmed(body.substr(0, body.size() - 1));
        piece.continues = true;
        piece.valid = (first && body.empty()) || (!body.empty() && body.back() == ',');
    }
    piece.list = body;
    return piece;
}

struct ValueEntry {
    std::string name;
    bool deleted = false;
    std::optional<Value> value;  // nullopt: the entry could not be read
    std::size_t lastLine = 0;    // the entry's last line, continuations included
    bool endedEarly = false;     // continued hex data stopped at the end of the file
    bool cutOff = false;         // continued hex data stopped at the next entry: no value, kept verbatim
};

class Reader {
public:
    Reader(std::vector<std::string_view> lines, bool ansiFile, std::string ansiCharset)
        : m_lines(std::move(lines)), m_ansiFile(ansiFile), m_ansiCharset(std::move(ansiCharset))
    {
    }

    // The value entry starting at line `first`.
    ValueEntry readValue(std::size_t first) const
    {
        ValueEntry entry;
        entry.lastLine = first;
        const auto line = trimmed(m_lines[first]);
        std::size_t pos = 0;
        if (line.front() == '@') {
            pos = 1;
        } else {
            auto name = readQuoted(line, pos);
            if (!name)
                return entry;
            entry.name = std::move(*name);
        }
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (pos >= line.size() || line[pos] != '=')
            return entry;
        const auto data = trimmed(line.substr(pos + 1));
        if (!data.empty() && data.front() == '-') {
            entry.deleted = onlyCommentFollows(data.substr(1));
            return entry;
        }
        if (!data.empty() && data.front() == '"') {
            std::size_t end = 0;
            auto text = readQuoted(data, end);
            if (text && onlyCommentFollows(data.substr(end)))
                entry.value = makeText({}, *text);
            return entry;
        }
        if (startsWithNoCase(data, "dword:")) {
            const auto digits = trimmed(beforeComment(data.substr(6)));
            std::uint32_t number = 0;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
            if (!digits.empty() && digits.size() <= 8 && ec == std::errc() && end == digits.data() + digits.size())
                entry.value = makeDword({}, number);
            return entry;
        }
        if (startsWithNoCase(data, "hex"))
            readHex(data.substr(3), first, entry);
        return entry;
    }

private:
    void readHex(std::string_view data, std::size_t first, ValueEntry& entry) const
    {
        std::uint32_t type = REG_BINARY;
        if (!data.empty() && data.front() == '(') {
            const auto close = data.find(')');
            if (close == std::string_view::npos)
                return;
            const auto digits = data.substr(1, close - 1);
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), type, 16);
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
                return;
            data.remove_prefix(close + 1);
        }
        if (data.empty() || data.front() != ':')
            return;
        std::string list;
        auto piece = hexPiece(data.substr(1), true);
        std::size_t at = first;
        for (;;) {
            if (!piece.valid)
                return;
            list += piece.list;
            if (!piece.continues)
                break;
            // Comment and blank lines may stand between the continued lines.
            std::size_t next = at + 1;
            while (next < m_lines.size() && isCommentOrBlank(m_lines[next]))
                ++next;
            if (next == m_lines.size()) {
                entry.endedEarly = true;
                break;
            }
            if (beginsEntry(m_lines[next])) {
                // Windows loses both entries; the next one is still read here, and this one
                // stays as it was written rather than be taken for whole.
                entry.cutOff = true;
                entry.lastLine = at;
                return;
            }
            at = next;
            piece = hexPiece(m_lines[at], false);
        }
        entry.lastLine = at;
        auto bytes = parseHexList(list);
        if (!bytes)
            return;
        if (m_ansiFile && isTextType(type))
            *bytes = text::utf16leBytes(text::utf8ToUtf16(ansiText(*bytes)));
        if (type == REG_EXPAND_SZ || type == REG_MULTI_SZ)
            endWithNul(*bytes);
        entry.value = Value{{}, type, std::move(*bytes)};
    }

    // REGEDIT4 files keep the texts of hex data in the bytes of the ANSI code page: the file's own
    // text tells which, unless it is plain ASCII, when the data tells for itself.
    std::string ansiText(const std::vector<std::uint8_t>& bytes) const
    {
        const std::string narrow(bytes.begin(), bytes.end());
        if (!m_ansiCharset.empty() && m_ansiCharset != "UTF-8")
            return text::decodeCharset(narrow, m_ansiCharset);
        std::string sample = narrow;
        std::replace(sample.begin(), sample.end(), '\0', '\n');  // the NULs between texts would mislead it
        return text::decodeCharset(narrow, text::detectCharset(sample));
    }

    // regedit ends text data with a NUL character when the file leaves it out.
    static void endWithNul(std::vector<std::uint8_t>& data)
    {
        if (data.empty())
            return;
        if (data.size() % 2 != 0)
            data.push_back(0);
        if (data[data.size() - 2] != 0 || data[data.size() - 1] != 0) {
            data.push_back(0);
            data.push_back(0);
        }
    }

    std::vector<std::string_view> m_lines;
    bool m_ansiFile;
    std::string m_ansiCharset;
};

}  // namespace

ParseResult parseRegFile(std::string_view bytes, std::string_view rootName)
{
    ParseResult result;
    const auto decoded = decodeToUtf8(bytes);
    const auto lines = splitLines(decoded.text);

    std::size_t index = 0;
    while (index < lines.size() && trimmed(lines[index]).empty())
        ++index;
    if (index == lines.size()) {
        result.hive.emplace(std::string(rootName));  // an empty file is an empty hive
        return result;
    }
    const auto header = trimmed(lines[index]);
    if (header != headerV5 && header != headerV4)
        return result;
    Hive& hive = result.hive.emplace(std::string(rootName));
    const Reader reader(lines, header == headerV4, decoded.ansiCharset);

    auto note = [&](std::size_t line, std::string_view what, std::string_view content) {
        result.problems.push_back("line " + std::to_string(line + 1) + ": " + std::string(what) + ": " +
                                  std::string(trimmed(content).substr(0, 120)));
    };

    // Lines go to the key being read, else before the keys, or after them within a section that
    // is not this root's own.
    Key* current = nullptr;
    bool outside = false;
    auto keep = [&](std::size_t from, std::size_t to) {
        std::string entry;
        for (std::size_t i = from; i <= to; ++i) {
            if (i > from)
                entry += '\n';
            entry.append(lines[i]);
        }
        if (current)
            current->keptLines.push_back(std::move(entry));
        else if (outside)
            hive.trailingLines().push_back(std::move(entry));
        else
            hive.leadingLines().push_back(std::move(entry));
    };

    for (++index; index < lines.size(); ++index) {
        const auto line = trimmed(lines[index]);
        if (line.empty())
            continue;
        if (line.front() == ';' || line.front() == '#') {
            keep(index, index);  // a note of the user's: regedit skips it, a rewrite keeps it
            continue;
        }
        if (line.front() == '[') {
            current = nullptr;
            if (line.back() != ']') {
                outside = true;
                note(index, "broken key header kept as it is", line);
                keep(index, index);
                continue;
            }
            auto name = line.substr(1, line.size() - 2);
            const bool deletion = !name.empty() && name.front() == '-';
            if (deletion)
                name.remove_prefix(1);
            const auto separator = name.find('\\');
            const auto root = name.substr(0, separator);
            if (text::foldCase(root) != text::foldCase(rootName)) {
                outside = true;
                note(index, "key outside " + std::string(rootName) + " kept as it is", line);
                keep(index, index);
                continue;
            }
            const auto path = separator == std::string_view::npos ? std::string_view{} : name.substr(separator + 1);
            // Lines under a deletion belong to no key; they stay before the keys, where a rewrite
            // cannot move them into one.
            outside = false;
            if (deletion)
                hive.remove(path);
            else
                current = &hive.create(path);
            continue;
        }
        if (line.front() != '"' && line.front() != '@') {
            if (!outside)
                note(index, "unknown line kept as it is", line);
            keep(index, index);
            continue;
        }
        auto entry = reader.readValue(index);
        const std::size_t first = index;
        index = entry.lastLine;
        if (!current || (!entry.value && !entry.deleted)) {
            if (!outside)  // a section outside the root was told once, at its header
                note(first,
                     !current         ? "value outside any key kept as it is"
                     : entry.cutOff ? "value cut off by the next entry kept as it is"
                                    : "unreadable value kept as it is",
                     lines[first]);
            keep(first, entry.lastLine);
            continue;
        }
        if (entry.endedEarly)
            note(first, "continued data ends early; the bytes up to there are kept", lines[first]);
        if (entry.deleted) {
            current->remove(entry.name);
            continue;
        }
        entry.value->name = std::move(entry.name);
        current->set(std::move(*entry.value));
    }
    return result;
}

}  // namespace platform::reg
