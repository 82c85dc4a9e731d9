// The file version of an ELF file, from its "Lumbra" note (written by cmake/VersionNote.cmake).
#include "platform/system.h"

#include <cstring>
#include <fstream>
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

std::optional<std::string> versionInNotes(const std::string& bytes, const Reader& reader, std::uint64_t offset,
                                          std::uint64_t size)
{
    if (offset > bytes.size() || size > bytes.size() - offset)
        return std::nullopt;
    const std::uint64_t end = offset + size;
    auto align4 = [](std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; };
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

std::optional<std::string> elfVersion(const std::string& bytes)
{
    if (bytes.size() < 52 || bytes.compare(0, 4, "\x7F" "ELF") != 0)
        return std::nullopt;
    const int elfClass = bytes[4];
    const int encoding = bytes[5];
    if ((elfClass != 1 && elfClass != 2) || (encoding != 1 && encoding != 2))
        return std::nullopt;
    const bool wide = elfClass == 2;
    const Reader reader(bytes, encoding == 2);
    const int word = wide ? 8 : 4;
    const auto sectionTable = reader.read(wide ? 0x28 : 0x20, word);
    const auto entrySize = reader.read(wide ? 0x3A : 0x2E, 2);
    auto count = reader.read(wide ? 0x3C : 0x30, 2);
    if (!sectionTable || !entrySize || !count || *sectionTable == 0 || *entrySize < (wide ? 64u : 40u))
        return std::nullopt;
    if (*count == 0)  // more sections than the header field holds: the count is in section 0
        count = reader.read(*sectionTable + (wide ? 0x20 : 0x14), word);
    if (!count)
        return std::nullopt;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const std::uint64_t header = *sectionTable + i * *entrySize;
        const auto type = reader.read(header + 4, 4);
        const auto offset = reader.read(header + (wide ? 0x18 : 0x10), word);
        const auto size = reader.read(header + (wide ? 0x20 : 0x14), word);
        if (!type || !offset || !size)
            return std::nullopt;
        if (*type != noteSectionType)
            continue;
        if (auto version = versionInNotes(bytes, reader, *offset, *size))
            return version;
    }
    return std::nullopt;
}

}  // namespace

std::string FileVersionText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "0.0.0.0";
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return elfVersion(bytes).value_or("0.0.0.0");
}

}  // namespace platform
