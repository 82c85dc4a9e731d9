/*
 * Holds one registry root in memory and writes it back as .reg text. Key keeps its values in file
 * order and compares names case-insensitively. Hive maps each key by its folded path, with
 * separators turned into a low byte, so parents come before their subkeys and each subtree forms
 * one contiguous run. formatRegFile walks that map in order: it writes each key's header, its
 * values in the shortest form that keeps their bytes, and the lines the reader kept, with the
 * hive's leading lines before all keys and its trailing lines after them.
 */
#include "platform/reg_format.h"

#include "platform/text_codec.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace platform::reg {
namespace {

// Only quotes and backslashes are escaped: a"b becomes "a\"b".
std::string regQuoted(std::string_view s)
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

// Appends two-digit hex items, each followed by a comma except the last, counting columns from the
// line's current length. Before an item would pass column 77, it breaks with a backslash and a
// two-space indent.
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
    // Requires an even size that ends in two zero bytes, with no CR, LF or NUL in the decoded
    // text. Example: 41 00 00 00 00 00 decodes to A plus a NUL once one terminator is dropped, so
    // it is written in hex form.
    const auto text = textOf(value);
    if (!text || value.data.size() < 2 || value.data.size() % 2 != 0 ||
        value.data[value.data.size() - 1] != 0 || value.data[value.data.size() - 2] != 0)
        return false;
    if (text->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return false;
    // Re-encoding must reproduce the stored bytes exactly, which rules out any data that does not
    // survive the round trip.
    return makeText({}, *text, value.type).data == value.data;
}

// Whether a kept entry's last line asks for the next line to continue it.
bool leavesContinuationOpen(std::string_view entry)
{
    const auto lineStart = entry.rfind('\n');
    const auto line = entry.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == ';')
        return false;
    // A ";" ends the data unless it stands in the value's name; both readings are taken.
    for (const auto data : {line, line.substr(0, line.find(';'))}) {
        const auto last = data.find_last_not_of(" \t");
        if (last != std::string_view::npos && data[last] == '\\')
            return true;
    }
    return false;
}

}  // namespace

// A linear scan comparing folded names; the first match wins.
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
            // The stored spelling and position are kept, so setting "VALUE" over "Value" still
            // writes "Value".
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
    // Erases every value whose name folds the same; returns true when any was removed.
    return std::erase_if(values, [&](const Value& v) { return text::foldCase(v.name) == folded; }) > 0;
}

// Empty components are dropped, so "" and "\" both normalize to the empty path, which is the root
// key itself.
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
    // '\x01' sorts below every printable character, so "Soft\x01X" comes right after "Soft" and
    // before "Soft Y". With '\' kept, "Soft Y" would fall between a key and its subkeys.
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
    // The root always exists.
    if (normalized.empty())
        return true;
    const auto key = orderKey(normalized);
    if (m_keys.contains(key))
        return true;
    // Every subkey starts with the key plus the separator byte and they sort together, so
    // lower_bound lands on the first one if any exists. Example: with only "a\b" stored,
    // exists("a") finds "a\x01b".
    const auto prefix = key + '\x01';
    const auto it = m_keys.lower_bound(prefix);
    return it != m_keys.end() && it->first.starts_with(prefix);
}

Key& Hive::create(std::string_view path)
{
    const auto normalized = normalizePath(path);
    Key* key = nullptr;
    std::size_t end = 0;
    // Visits each prefix in turn: for "A\B\C" it finds or creates "A", then "A\B", then "A\B\C".
    // An existing key keeps its first spelling, and an empty path yields the root's own key.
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
    // The root itself is never removed.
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
    // Text becomes UTF-16LE followed by a two-byte NUL: "Hi" becomes 48 00 69 00 00 00.
    Value value{std::move(name), type, text::utf16leBytes(text::utf8ToUtf16(utf8))};
    value.data.push_back(0);
    value.data.push_back(0);
    return value;
}

Value makeDword(std::string name, std::uint32_t number)
{
    // Stored little-endian: 0x12345678 becomes 78 56 34 12.
    return Value{std::move(name), REG_DWORD,
                 {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                  static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
}

std::optional<std::string> textOf(const Value& value)
{
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
        return std::nullopt;
    auto utf16 = text::fromUtf16leBytes(value.data.data(), value.data.size());
    // Only one terminating NUL is dropped; any earlier NULs stay in the text.
    if (!utf16.empty() && utf16.back() == u'\0')
        utf16.pop_back();
    return text::utf16ToUtf8(utf16);
}

bool fitsRegFile(std::string_view name)
{
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string formatRegFile(const Hive& hive)
{
    std::string out(headerV5);
    out += "\n\n";
    for (const auto& line : hive.leadingLines())
        out += line + '\n';
    if (!hive.leadingLines().empty())
        out += '\n';
    for (const auto& [order, key] : hive.keys()) {
        const std::string header = '[' + hive.rootName() + (key.path.empty() ? "" : '\\' + key.path) + "]\n";
        out += header;
        for (const auto& value : key.values) {
            std::string line = value.name.empty() ? "@=" : regQuoted(value.name) + '=';
            // A REG_SZ value that cannot round-trip in quoted form falls through to the last
            // branch and is written as hex(1).
            if (value.type == REG_SZ && fitsQuotedForm(value)) {
                line += regQuoted(*textOf(value));
            } else if (value.type == REG_DWORD && value.data.size() == 4) {
                char digits[9];
                // The top byte is widened before its shift so the shift does not happen in int;
                // 255 prints as dword:000000ff.
                const std::uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                             (static_cast<std::uint32_t>(value.data[3]) << 24);
                std::snprintf(digits, sizeof digits, "%08x", number);
                line += "dword:";
                line += digits;
            } else if (value.type == REG_BINARY) {
                line = hexLine(line + "hex:", value.data);
            } else {
                char type[16];
                // Other types carry their number in hex, so REG_EXPAND_SZ becomes hex(2) and
                // REG_QWORD becomes hex(b).
                std::snprintf(type, sizeof type, "hex(%x):", value.type);
                line = hexLine(line + type, value.data);
            }
            out += line;
            out += '\n';
        }
        for (const auto& line : key.keptLines) {
            out += line + '\n';
            // An entry cut off by the next one was kept as written; the lines that follow it now
            // (other kept lines, the end of the file) would continue it into a whole value. Its
            // key's header stops it and leads back into the same key.
            if (leavesContinuationOpen(line))
                out += header;
        }
        // A blank line follows every key.
        out += '\n';
    }
    for (const auto& line : hive.trailingLines())
        out += line + '\n';
    return out;
}

}  // namespace platform::reg
