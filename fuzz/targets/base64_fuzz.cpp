// The agent's Base64 arguments come from its command line.
#include "updater/base64_decode.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool inAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Plain encoding of whole groups, "=" only as the padding of the last group.
std::string encode(std::string_view bytes)
{
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t group = 0;
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        for (std::size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "base64: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string decoded = upfetch::Base64Decode(input);

    std::size_t letters = 0;
    for (char c : input)
        letters += inAlphabet(c) ? 1 : 0;
    if (decoded.size() > letters / 4 * 3)
        fail("more bytes than whole groups can give");
    if (!decoded.empty() && decoded.back() == '\0')
        fail("zero byte left at the end");

    // Whatever the agent is handed was encoded by the program: it must come back exactly,
    // except for the zero bytes at the end that the reader strips on purpose.
    std::string expected(input);
    while (!expected.empty() && expected.back() == '\0')
        expected.pop_back();
    if (upfetch::Base64Decode(encode(input)) != expected)
        fail("encoded bytes do not decode back");
    return 0;
}
