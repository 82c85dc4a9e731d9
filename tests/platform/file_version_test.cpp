/*
 * Checks FileVersionText, which takes four 16-bit numbers from a note in an ELF file's section
 * table and joins them with dots. The test program's own file must give the build's version text.
 * Files built by elfWithNote in both classes and byte orders must give their numbers. A wrong note
 * name or type, a cut file, non-ELF or empty content, or a missing file all give 0.0.0.0.
 */
#include "platform/system.h"

#include "tests/platform/temp_folder.h"

#include <array>

#include <gtest/gtest.h>

namespace platform {
namespace {

// A minimal ELF file of either class and byte order: header, one note section, section table.
std::string elfWithNote(bool wide, bool bigEndian, std::string_view noteName, std::uint32_t noteType,
                        std::array<std::uint16_t, 4> version)
{
    // Starts as a zeroed file header, 64 bytes for the 64-bit class and 52 for the 32-bit one; the
    // note is placed right after it.
    std::string bytes(wide ? 64 : 52, '\0');
    // Writes the low `width` bytes of a value at `offset` in the file's byte order, growing the
    // string when needed: 0x0102 with width 2 is stored as 02 01 little-endian and as 01 02
    // big-endian.
    auto put = [&](std::size_t offset, std::uint64_t value, int width) {
        if (bytes.size() < offset + width)
            bytes.resize(offset + width, '\0');
        for (int i = 0; i < width; ++i)
            bytes[offset + (bigEndian ? width - 1 - i : i)] = static_cast<char>(value >> (8 * i));
    };
    bytes.replace(0, 4, "\x7F" "ELF");
    // Byte 4 is the class (1 for 32-bit, 2 for 64-bit), byte 5 the byte order (1 little, 2 big)
    // and byte 6 the ident version.
    bytes[4] = wide ? 2 : 1;
    bytes[5] = bigEndian ? 2 : 1;
    bytes[6] = 1;

    const std::size_t note = bytes.size();
    // The note header holds the name size including its terminating zero, a descriptor size of 8
    // for four 16-bit parts, and the type.
    put(note, noteName.size() + 1, 4);
    put(note + 4, 8, 4);
    put(note + 8, noteType, 4);
    std::string name(noteName);
    // Pads the name with at least one zero to a multiple of four: a six-byte name takes (6+4)&~3 =
    // 8 bytes and a three-byte one takes 4.
    name.resize((noteName.size() + 4) & ~std::size_t{3}, '\0');
    bytes += name;
    for (auto part : version) {
        bytes += static_cast<char>(part & 0xFF);  // the descriptor is little-endian in every file
        bytes += static_cast<char>(part >> 8);
    }
    const std::size_t noteSize = bytes.size() - note;

    const std::size_t entrySize = wide ? 64 : 40;
    const std::size_t table = bytes.size();
    bytes.resize(table + 2 * entrySize, '\0');  // entry 0 is the null section
    const std::size_t entry = table + entrySize;
    put(entry + 4, 7, 4);  // SHT_NOTE
    // The section's offset field sits at 0x18 in a 64-bit entry and at 0x10 in a 32-bit one, and
    // the size field follows it.
    put(entry + (wide ? 0x18 : 0x10), note, wide ? 8 : 4);
    put(entry + (wide ? 0x20 : 0x14), noteSize, wide ? 8 : 4);
    // The file header records where the section table starts, how wide each entry is and that it
    // holds two entries.
    put(wide ? 0x28 : 0x20, table, wide ? 8 : 4);
    put(wide ? 0x3A : 0x2E, entrySize, 2);
    put(wide ? 0x3C : 0x30, 2, 2);
    return bytes;
}

TEST(FileVersionText, ReadsTheNoteOfThisBuild)
{
    // The running test program carries the note, so its text must equal the version text the build
    // defines.
    EXPECT_EQ(FileVersionText(ExecutablePath()), LUMBRA_VERSION_TEXT);
}

TEST(FileVersionText, ElfFilesOfBothClassesAndByteOrders)
{
    testing::TempFolder folder;
    const auto file = folder / "program";
    // The cut case keeps 90 bytes of a 64-bit file whose header, note header and padded name end
    // at byte 84. The 8-byte descriptor therefore loses its last two bytes, and the section table
    // is gone.
    const struct {
        const char* what;
        std::string bytes;
        std::string version;
    } cases[] = {
        {"32-bit little-endian", elfWithNote(false, false, "Lumbra", 1, {5, 1, 1, 159}), "5.1.1.159"},
        {"64-bit big-endian", elfWithNote(true, true, "Lumbra", 1, {65535, 0, 300, 7}), "65535.0.300.7"},
        {"other note name", elfWithNote(true, false, "GNU", 1, {1, 2, 3, 4}), "0.0.0.0"},
        {"other note type", elfWithNote(false, false, "Lumbra", 3, {1, 2, 3, 4}), "0.0.0.0"},
        {"cut short", elfWithNote(true, false, "Lumbra", 1, {1, 2, 3, 4}).substr(0, 90), "0.0.0.0"},
        {"no ELF", "#!/bin/sh\necho 5.1.1.159\n", "0.0.0.0"},
        {"empty", "", "0.0.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::writeFile(file, c.bytes);
        EXPECT_EQ(FileVersionText(file), c.version);
    }
    // A missing file gives the same zero version as a malformed one, not an error.
    EXPECT_EQ(FileVersionText(folder / "missing"), "0.0.0.0");
}

}  // namespace
}  // namespace platform
