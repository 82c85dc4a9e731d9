#include "platform/reg_format.h"

#include "platform/text_codec.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace platform::reg {
namespace {

constexpr std::string_view headerV5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view headerV4 = "REGEDIT4";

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

std::string decodeToUtf8(std::string_view bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2;
        return text::utf16ToUtf8(text::fromUtf16leBytes(data, bytes.size() - 2));
    }
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return std::string(bytes);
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

// Parses what follows "=" of a value line; nullopt data with deleted=true for "-".
struct ParsedData {
    bool deleted = false;
    Value value;
};

std::optional<ParsedData> parseData(std::string_view data, bool ansiFile)
{
    ParsedData result;
    data = trimmed(data);
    if (data == "-") {
        result.deleted = true;
        return result;
    }
    if (!data.empty() && data.front() == '"') {
        std::size_t pos = 0;
        const auto text = readQuoted(data, pos);
        if (!text || !trimmed(data.substr(pos)).empty())
            return std::nullopt;
        result.value = makeText({}, *text);
        return result;
    }
    if (startsWithNoCase(data, "dword:")) {
        const auto digits = trimmed(data.substr(6));
        std::uint32_t number = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
        if (digits.empty() || digits.size() > 8 || ec != std::errc() || end != digits.data() + digits.size())
            return std::nullopt;
        result.value = makeDword({}, number);
        return result;
    }
    if (startsWithNoCase(data, "hex")) {
        std::uint32_t type = REG_BINARY;
        std::size_t pos = 3;
        if (pos < data.size() && data[pos] == '(') {
            const auto close = data.find(')', pos);
            if (close == std::string_view::npos)
                return std::nullopt;
            const auto digits = data.substr(pos + 1, close - pos - 1);
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), type, 16);
            if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
                return std::nullopt;
            pos = close + 1;
        }
        if (pos >= data.size() || data[pos] != ':')
            return std::nullopt;
        auto bytes = parseHexList(data.substr(pos + 1));
        if (!bytes)
            return std::nullopt;
        if (ansiFile && isTextType(type)) {
            // REGEDIT4 files keep their texts in single bytes.
            const std::string narrow(bytes->begin(), bytes->end());
            *bytes = text::utf16leBytes(text::utf8ToUtf16(narrow));
        }
        result.value.type = type;
        result.value.data = std::move(*bytes);
        return result;
    }
    return std::nullopt;
}

std::string quoted(std::string_view s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

std::string hexLine(std::string line, const std::vector<std::uint8_t>& data)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::size_t column = line.size();
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::string item{digits[data[i] >> 4], digits[data[i] & 15]};
        if (i + 1 < data.size())
            item += ',';
        if (column + item.size() > 77) {
            line += "\\\n  ";
            column = 2;
        }
        line += item;
        column += item.size();
    }
    return line;
}

// A text that the quoted form carries unchanged: proper UTF-16, one terminating NUL, no line break.
bool fitsQuotedForm(const Value& value)
{
    const auto text = textOf(value);
    if (!text || value.data.size() < 2 || value.data.size() % 2 != 0 ||
        value.data[value.data.size() - 1] != 0 || value.data[value.data.size() - 2] != 0)
        return false;
    if (text->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return false;
    return makeText({}, *text, value.type).data == value.data;
}

}  // namespace

const Value* Key::find(std::string_view name) const
{
    const auto folded = text::foldCase(name);
    for (const auto& value : values)
        if (text::foldCase(value.name) == folded)
            return &value;
    return nullptr;
}

void Key::set(Value value)
{
    const auto folded = text::foldCase(value.name);
    for (auto& existing : values) {
        if (text::foldCase(existing.name) == folded) {
            value.name = existing.name;
            existing = std::move(value);
            return;
        }
    }
    values.push_back(std::move(value));
}

bool Key::remove(std::string_view name)
{
    const auto folded = text::foldCase(name);
    return std::erase_if(values, [&](const Value& v) { return text::foldCase(v.name) == folded; }) > 0;
}

std::string Hive::normalizePath(std::string_view path)
{
    std::string out;
    std::size_t pos = 0;
    while (pos < path.size()) {
        auto end = path.find('\\', pos);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > pos) {
            if (!out.empty())
                out += '\\';
            out.append(path.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return out;
}

std::string Hive::orderKey(std::string_view normalizedPath)
{
    auto key = text::foldCase(normalizedPath);
    std::replace(key.begin(), key.end(), '\\', '\x01');
    return key;
}

Key* Hive::find(std::string_view path)
{
    const auto it = m_keys.find(orderKey(normalizePath(path)));
    return it == m_keys.end() ? nullptr : &it->second;
}

const Key* Hive::find(std::string_view path) const
{
    const auto it = m_keys.find(orderKey(normalizePath(path)));
    return it == m_keys.end() ? nullptr : &it->second;
}

bool Hive::exists(std::string_view path) const
{
    const auto normalized = normalizePath(path);
    if (normalized.empty())
        return true;
    const auto key = orderKey(normalized);
    if (m_keys.contains(key))
        return true;
    const auto prefix = key + '\x01';
    const auto it = m_keys.lower_bound(prefix);
    return it != m_keys.end() && it->first.starts_with(prefix);
}

Key& Hive::create(std::string_view path)
{
    const auto normalized = normalizePath(path);
    Key* key = nullptr;
    std::size_t end = 0;
    do {
        end = normalized.find('\\', end + 1);
        const auto prefix = normalized.substr(0, end);
        auto [it, added] = m_keys.try_emplace(orderKey(prefix));
        if (added)
            it->second.path = prefix;
        key = &it->second;
    } while (end != std::string::npos);
    return *key;
}

bool Hive::remove(std::string_view path)
{
    const auto normalized = normalizePath(path);
    if (normalized.empty())
        return false;
    const auto key = orderKey(normalized);
    const auto prefix = key + '\x01';
    const auto removed = std::erase_if(m_keys, [&](const auto& entry) {
        return entry.first == key || entry.first.starts_with(prefix);
    });
    return removed > 0;
}

Value makeText(std::string name, std::string_view utf8, std::uint32_t type)
{
    Value value{std::move(name), type, text::utf16leBytes(text::utf8ToUtf16(utf8))};
    value.data.push_back(0);
    value.data.push_back(0);
    return value;
}

Value makeDword(std::string name, std::uint32_t number)
{
    return Value{std::move(name), REG_DWORD,
                 {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                  static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
}

std::optional<std::string> textOf(const Value& value)
{
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
        return std::nullopt;
    auto utf16 = text::fromUtf16leBytes(value.data.data(), value.data.size());
    if (!utf16.empty() && utf16.back() == u'\0')
        utf16.pop_back();
    return text::utf16ToUtf8(utf16);
}

ParseResult parseRegFile(std::string_view bytes, std::string_view rootName)
{
    ParseResult result;
    const auto text = decodeToUtf8(bytes);
    const auto lines = splitLines(text);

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
    const bool ansiFile = header == headerV4;
    Hive& hive = result.hive.emplace(std::string(rootName));

    auto problem = [&](std::size_t line, std::string_view why, std::string_view content) {
        result.problems.push_back("line " + std::to_string(line + 1) + ": " + std::string(why) + ": " +
                                  std::string(content.substr(0, 120)));
    };

    Key* current = nullptr;
    bool skippingKey = false;  // inside a key of another root or a broken header
    for (++index; index < lines.size(); ++index) {
        const std::size_t lineNumber = index;
        auto line = trimmed(lines[index]);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            current = nullptr;
            skippingKey = true;
            if (line.back() != ']') {
                problem(lineNumber, "broken key header", line);
                continue;
            }
            auto name = line.substr(1, line.size() - 2);
            const bool deletion = !name.empty() && name.front() == '-';
            if (deletion)
                name.remove_prefix(1);
            const auto separator = name.find('\\');
            const auto root = name.substr(0, separator);
            if (text::foldCase(root) != text::foldCase(rootName)) {
                problem(lineNumber, "key outside " + std::string(rootName) + " skipped", line);
                continue;
            }
            const auto path = separator == std::string_view::npos ? std::string_view{} : name.substr(separator + 1);
            if (deletion) {
                hive.remove(path);
                continue;
            }
            current = &hive.create(path);
            skippingKey = false;
            continue;
        }
        if (line.front() != '"' && line.front() != '@') {
            problem(lineNumber, "unknown line skipped", line);
            continue;
        }

        // A value; hex data may continue over further lines ending in "\".
        std::string joined(line);
        // The data begins after the name, which may hold "=" itself.
        const auto isHexData = [](std::string_view text) {
            std::size_t at = 0;
            if (text.front() != '@' && !readQuoted(text, at))
                return false;
            at = text.find('=', text.front() == '@' ? 1 : at);
            return at != std::string_view::npos && startsWithNoCase(trimmed(text.substr(at + 1)), "hex");
        };
        while (joined.back() == '\\' && index + 1 < lines.size()) {
            if (!isHexData(joined))
                break;
            joined.pop_back();
            joined += trimmed(lines[++index]);
        }
        if (skippingKey)
            continue;
        if (!current) {
            problem(lineNumber, "value outside any key skipped", line);
            continue;
        }
        std::size_t pos = 0;
        std::string name;
        if (joined.front() == '@') {
            pos = 1;
        } else {
            auto quotedName = readQuoted(joined, pos);
            if (!quotedName) {
                problem(lineNumber, "broken value name", line);
                continue;
            }
            name = std::move(*quotedName);
        }
        while (pos < joined.size() && (joined[pos] == ' ' || joined[pos] == '\t'))
            ++pos;
        if (pos >= joined.size() || joined[pos] != '=') {
            problem(lineNumber, "value line without \"=\"", line);
            continue;
        }
        auto data = parseData(std::string_view(joined).substr(pos + 1), ansiFile);
        if (!data) {
            problem(lineNumber, "unknown value data skipped", line);
            continue;
        }
        if (data->deleted) {
            current->remove(name);
            continue;
        }
        data->value.name = std::move(name);
        current->set(std::move(data->value));
    }
    return result;
}

std::string formatRegFile(const Hive& hive)
{
    std::string out(headerV5);
    out += "\n\n";
    for (const auto& [order, key] : hive.keys()) {
        out += '[' + hive.rootName();
        if (!key.path.empty())
            out += '\\' + key.path;
        out += "]\n";
        for (const auto& value : key.values) {
            std::string line = value.name.empty() ? "@=" : quoted(value.name) + '=';
            if (value.type == REG_SZ && fitsQuotedForm(value)) {
                line += quoted(*textOf(value));
            } else if (value.type == REG_DWORD && value.data.size() == 4) {
                char digits[9];
                const std::uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                             (static_cast<std::uint32_t>(value.data[3]) << 24);
                std::snprintf(digits, sizeof digits, "%08x", number);
                line += "dword:";
                line += digits;
            } else if (value.type == REG_BINARY) {
                line = hexLine(line + "hex:", value.data);
            } else {
                char type[16];
                std::snprintf(type, sizeof type, "hex(%x):", value.type);
                line = hexLine(line + type, value.data);
            }
            out += line;
            out += '\n';
        }
        out += '\n';
    }
    return out;
}

}  // namespace platform::reg
