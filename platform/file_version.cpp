// The file version of an ELF file, from its "Lumbra" note (written by cmake/VersionNote.cmake).
#include "platform/system.h"

#include <cstring>
#include <fstream>
#include <limits>
#include <optional>

namespace platform {
namespace {

constexpr std::uint32_t noteSectionType = 7;  // SHT_NOTE
constexpr std::uint32_t versionNoteType = 1;

// Reads integers of either byte order and width out of a byte buffer, refusing to run past its end.
class Reader {
public:
    Reader(const std::string& bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    std::optional<std::uint64_t> read(std::uint64_t offset, int width) const
    {
        if (offset > m_bytes.size() || m_bytes.size() - offset < static_cast<std::uint64_t>(width))
            return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < width; ++i) {
            const auto byte = static_cast<unsigned char>(m_bytes[offset + (m_bigEndian ? i : width - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

private:
    const std::string& m_bytes;
    bool m_bigEndian;
};

// Note sections hold a few hundred bytes; anything past this is not ours to read.
constexpr std::uint64_t noteSectionLimit = 1 << 20;

std::optional<std::string> versionInNotes(const std::string& bytes, bool bigEndian)
{
    const Reader reader(bytes, bigEndian);
    const std::uint64_t end = bytes.size();
    auto align4 = [](std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; };
    std::uint64_t offset = 0;
    while (offset + 12 <= end) {
        const auto nameSize = *reader.read(offset, 4);
        const auto descriptorSize = *reader.read(offset + 4, 4);
        const auto type = *reader.read(offset + 8, 4);
        const std::uint64_t name = offset + 12;
        const std::uint64_t descriptor = name + align4(nameSize);
        if (descriptor > end || align4(descriptorSize) > end - descriptor)
            return std::nullopt;
        if (nameSize == 7 && type == versionNoteType && descriptorSize >= 8 &&
            std::memcmp(bytes.data() + name, "Lumbra", 7) == 0) {
            const auto* d = reinterpret_cast<const unsigned char*>(bytes.data() + descriptor);
            return std::to_string(d[0] | (d[1] << 8)) + "." + std::to_string(d[2] | (d[3] << 8)) + "." +
                   std::to_string(d[4] | (d[5] << 8)) + "." + std::to_string(d[6] | (d[7] << 8));
        }
        offset = descriptor + align4(descriptorSize);
    }
    return std::nullopt;
}

// Reads byte ranges of a file on demand, so only the headers and the note sections of a large
// executable are ever in memory.
class FileRanges {
public:
    explicit FileRanges(const std::filesystem::path& file) : m_in(file, std::ios::binary) {}

    explicit operator bool() const { return static_cast<bool>(m_in); }

    // The bytes at [offset, offset + size), fewer where the file ends first.
    std::string read(std::uint64_t offset, std::uint64_t size)
    {
        std::string bytes(size, '\0');
        m_in.clear();
        m_in.seekg(static_cast<std::streamoff>(offset));
        if (!m_in)
            return {};
        m_in.read(bytes.data(), static_cast<std::streamsize>(size));
        bytes.resize(static_cast<std::size_t>(m_in.gcount()));
        return bytes;
    }

private:
    std::ifstream m_in;
};

std::optional<std::string> elfVersion(FileRanges& file)
{
    const std::string header = file.read(0, 64);
    if (header.size() < 52 || header.compare(0, 4, "\x7F" "ELF") != 0)
        return std::nullopt;
    const int elfClass = header[4];
    const int encoding = header[5];
    if ((elfClass != 1 && elfClass != 2) || (encoding != 1 && encoding != 2))
        return std::nullopt;
    const bool wide = elfClass == 2;
    const bool bigEndian = encoding == 2;
    const Reader reader(header, bigEndian);
    const int word = wide ? 8 : 4;
    const auto sectionTable = reader.read(wide ? 0x28 : 0x20, word);
    const auto entrySize = reader.read(wide ? 0x3A : 0x2E, 2);
    auto count = reader.read(wide ? 0x3C : 0x30, 2);
    if (!sectionTable || !entrySize || !count || *sectionTable == 0 || *entrySize < (wide ? 64u : 40u))
        return std::nullopt;
    auto sectionEntry = [&](std::uint64_t i) {
        if (i > (std::numeric_limits<std::uint64_t>::max() - *sectionTable) / *entrySize)
            return std::string();
        return file.read(*sectionTable + i * *entrySize, *entrySize);
    };
    if (*count == 0) {  // more sections than the header field holds: the count is in section 0
        const std::string first = sectionEntry(0);
        count = Reader(first, bigEndian).read(wide ? 0x20 : 0x14, word);
    }
    if (!count)
        return std::nullopt;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const std::string entry = sectionEntry(i);
        const Reader section(entry, bigEndian);
        const auto type = section.read(4, 4);
        const auto offset = section.read(wide ? 0x18 : 0x10, word);
        const auto size = section.read(wide ? 0x20 : 0x14, word);
        if (!type || !offset || !size)
            return std::nullopt;
        if (*type != noteSectionType || *size > noteSectionLimit)
            continue;
        const std::string notes = file.read(*offset, *size);
        if (notes.size() != *size)
            return std::nullopt;
        if (auto version = versionInNotes(notes, bigEndian))
            return version;
    }
    return std::nullopt;
}

}  // namespace

std::string FileVersionText(const std::filesystem::path& file)
{
    FileRanges ranges(file);
    if (!ranges)
        return "0.0.0.0";
    return elfVersion(ranges).value_or("0.0.0.0");
}

}  // namespace platform
