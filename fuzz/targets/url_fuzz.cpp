// Download addresses come from the update answer.
#include "updater/http_get.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// The text is printed by length, since the input may hold NUL bytes or lack a terminator.
[[noreturn]] void fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "url: %s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

// Only uppercase hex digits count, so an escape such as "%2f" fails as broken: the encoder must
// write "%2F".
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto parts = upfetch::splitUrl(input)) {
        // The host goes into the address libcurl parses: it must end at the first "/" and ":".
        if (parts->host.find_first_of("/:") != std::string::npos)
            fail("host holds a separator", input);
        if (parts->port.find('/') != std::string::npos)
            fail("port holds a slash", input);
        if (parts->scheme.find("://") != std::string::npos)
            fail("scheme holds the separator", input);
        // The path must be a substring of the address: splitting may cut it out but not rewrite
        // it. An empty path always passes.
        if (input.find(parts->path) == std::string_view::npos)
            fail("path is not part of the address", input);
    }

    // The request target: only printable ASCII goes out, and it decodes back to the path given.
    const std::string encoded = upfetch::EncodeRequestPath(input);
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const auto byte = static_cast<unsigned char>(encoded[i]);
        // Control bytes, space, non-ASCII bytes and the listed signs must all be escaped; '%'
        // passes here and is checked as an escape below.
        if (byte <= 0x20 || byte >= 0x80 || std::string_view("#*+<>").find(encoded[i]) != std::string_view::npos)
            fail("unsafe byte in the request target", encoded);
        if (encoded[i] != '%') {
            decoded += encoded[i];
            continue;
        }
        // Example: "%41" decodes to 'A' and skips both digits; a trailing "%4" fails, since i + 2
        // reaches the size.
        if (i + 2 >= encoded.size() || hexValue(encoded[i + 1]) < 0 || hexValue(encoded[i + 2]) < 0)
            fail("broken escape in the request target", encoded);
        decoded += static_cast<char>(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
        i += 2;
    }
    if (decoded != input)
        fail("request target does not decode back", input);
    return 0;
}
