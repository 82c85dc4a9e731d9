/*
 * Turns Base64 text into bytes through a lookup table built at compile time. Each kept character
 * adds six bits to a 24-bit group, which is emitted as three bytes at every fourth character.
 */
#include "updater/base64_decode.h"

#include <array>
#include <cstdint>

namespace upfetch {
namespace {

// Six-bit value of an alphabet character, 0 for "=", -1 for anything to drop.
constexpr std::array<std::int8_t, 256> makeTable()
{
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    table[static_cast<unsigned char>('=')] = 0;
    return table;
}

constexpr auto kTable = makeTable();

}  // namespace

std::string Base64Decode(std::string_view argument)
{
    std::string result;
    std::uint32_t group = 0;
    int count = 0;
    for (char c : argument) {
        const std::int8_t value = kTable[static_cast<unsigned char>(c)];
        if (value < 0)
            continue;
        // With values 1, 2, 3, 4 the group is 1<<18 | 2<<12 | 3<<6 | 4 = 270532, emitted as the
        // bytes 4, 32, 196.
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (++count == 4) {
            result.push_back(static_cast<char>((group >> 16) & 0xFF));
            result.push_back(static_cast<char>((group >> 8) & 0xFF));
            result.push_back(static_cast<char>(group & 0xFF));
            group = 0;
            count = 0;
        }
    }
    // Since "=" counts as zero bits, padding first becomes zero bytes; this loop removes those
    // along with any real zero bytes at the end.
    while (!result.empty() && result.back() == '\0')
        result.pop_back();
    return result;
}

}  // namespace upfetch
