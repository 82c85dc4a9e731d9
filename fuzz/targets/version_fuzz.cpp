// Version texts come from the update answer and from the main program's file version note.
#include "updater/version_number.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "version: %s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

// Blanks, an optional sign and decimal digits only: the standard library reads these too.
bool plainDecimal(std::string_view text)
{
    // Only spaces are skipped in front; an empty or all-space text is not plain.
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos)
        return false;
    if (text[i] == '+' || text[i] == '-')
        ++i;
    // A sign needs at least one digit after it, and nothing, not even a space, may follow the
    // digits.
    return i < text.size() && text.find_first_not_of("0123456789", i) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)upfetch::VersionToNumber(input);
    const auto number = upfetch::parseInteger(input);

    if (plainDecimal(input)) {
        // plainDecimal has found a non-space byte, so find_first_not_of gives a valid start and
        // digits is not empty.
        std::string_view digits = input.substr(input.find_first_not_of(' '));
        const bool negative = digits.front() == '-';
        if (digits.front() == '+' || negative)
            digits.remove_prefix(1);
        std::int64_t value = 0;
        // Digits too many for 64 bits give an error and count as not fitting.
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The int32 range is uneven: "-2147483648" fits while "2147483648" does not, and
        // parseInteger must agree on both.
        const bool fits = error == std::errc() && end == digits.data() + digits.size() &&
                          (negative ? value <= 2147483648LL : value <= 2147483647LL);
        if (fits != number.has_value())
            fail("range check differs from the standard reading", input);
        if (fits && *number != static_cast<std::int32_t>(negative ? -value : value))
            fail("value differs from the standard reading", input);
    }

    // Four bytes as a dotted version must give their number exactly.
    if (size >= 4) {
        const std::string text = std::to_string(data[0]) + "." + std::to_string(data[1]) + "." +
                                 std::to_string(data[2]) + "." + std::to_string(data[3]);
        const std::uint32_t expected = (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
                                       (std::uint32_t{data[2]} << 8) | data[3];
        if (upfetch::VersionToNumber(text) != expected)
            fail("dotted version misread", text);
    }
    return 0;
}
