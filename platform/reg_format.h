// The in-memory hive and its .reg export text form ("Windows Registry Editor Version 5.00").
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::reg {

// The first line of a file: regedit's own export, and the older ANSI one it still reads.
inline constexpr std::string_view headerV5 = "Windows Registry Editor Version 5.00";
inline constexpr std::string_view headerV4 = "REGEDIT4";

enum ValueType : std::uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

// Data as Windows keeps it: texts are UTF-16LE with their terminating NUL.
struct Value {
    std::string name;  // empty for the default value "@"
    std::uint32_t type = REG_SZ;
    std::vector<std::uint8_t> data;
};

struct Key {
    std::string path;  // below the root, components joined by "\", as first spelled
    std::vector<Value> values;
    // Entries of this key that the reader could not take as values (a hand edit, a newer format),
    // verbatim, one or more lines each: they are written back so that no rewrite loses them.
    std::vector<std::string> keptLines;

    const Value* find(std::string_view name) const;
    void set(Value value);
    bool remove(std::string_view name);
};

// The keys of one root. Key and value names compare case-insensitively.
class Hive {
public:
    explicit Hive(std::string rootName) : m_rootName(std::move(rootName)) {}

    const std::string& rootName() const { return m_rootName; }
    Key* find(std::string_view path);
    const Key* find(std::string_view path) const;
    // A key exists when it is listed itself or through one of its subkeys.
    bool exists(std::string_view path) const;
    // Creates the key and its missing parents.
    Key& create(std::string_view path);
    // Removes the key with all its subkeys; false when there was none.
    bool remove(std::string_view path);
    const std::map<std::string, Key>& keys() const { return m_keys; }

    // Verbatim lines outside this root's keys: those before the first key, and the sections of
    // other roots or of broken key headers (each starting with its header line).
    std::vector<std::string>& leadingLines() { return m_leading; }
    const std::vector<std::string>& leadingLines() const { return m_leading; }
    std::vector<std::string>& trailingLines() { return m_trailing; }
    const std::vector<std::string>& trailingLines() const { return m_trailing; }

    // "\Software\Lumbra\" and "Software\\Lumbra" both name "Software\Lumbra".
    static std::string normalizePath(std::string_view path);

private:
    static std::string orderKey(std::string_view normalizedPath);

    std::string m_rootName;
    std::map<std::string, Key> m_keys;  // ordered so that parents precede their subkeys
    std::vector<std::string> m_leading;
    std::vector<std::string> m_trailing;
};

Value makeText(std::string name, std::string_view utf8, std::uint32_t type = REG_SZ);
Value makeDword(std::string name, std::uint32_t number);
// The text of a REG_SZ or REG_EXPAND_SZ value, without its terminating NUL; nullopt for other types.
std::optional<std::string> textOf(const Value& value);

// Whether a key or value name can stand in a .reg file: the text form has no room for a line
// break or a NUL in a name.
bool fitsRegFile(std::string_view name);

struct ParseResult {
    std::optional<Hive> hive;           // nullopt when the bytes are no .reg file at all
    std::vector<std::string> problems;  // lines kept verbatim or read in part, with their line numbers
};

// Reads a .reg file as regedit reads it: UTF-8, or UTF-16 with a byte order mark; a REGEDIT4 file
// that is not UTF-8 is in a Windows ANSI code page, judged from its whole text (text::detectCharset).
// Comments after data and comment or blank lines inside continued hex data are allowed; text data in
// hex(2) or hex(7) form gets its final NUL when it lacks one. Unlike regedit, a continuation never swallows the
// next key header or value line: the entry it cuts off is kept verbatim, as is anything else that
// cannot be read, in its key.
ParseResult parseRegFile(std::string_view bytes, std::string_view rootName);
// UTF-8, version 5.00 header, keys in order; every kept line goes back where it belongs.
std::string formatRegFile(const Hive& hive);

}  // namespace platform::reg
