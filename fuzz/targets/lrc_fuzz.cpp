// Lyric files lie beside the songs in the user's music folder: anything may be in them.
#include "lrc.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Prints which rule broke and aborts, so the fuzzer keeps the input as a crash.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "lrc: %s\n", what);
    std::abort();
}

// Only these four bytes count as blanks for the trimming check.
bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const station::Lrc lrc = station::parseLrcFile(text);
    // Each parsed line must start at or after zero, never before the line ahead of it, and hold
    // text with no NUL byte and no blank at either end.
    for (std::size_t i = 0; i < lrc.lines.size(); ++i) {
        const auto& line = lrc.lines[i];
        if (line.timeMs < 0)
            fail("line before the start of the song");
        if (i > 0 && lrc.lines[i - 1].timeMs > line.timeMs)
            fail("lines out of time order");
        if (line.text.find('\0') != std::string::npos)
            fail("NUL in a line");
        if (!line.text.empty() && (blank(line.text.front()) || blank(line.text.back())))
            fail("line not trimmed");
    }
    if (lrc.lengthMs < 0)
        fail("negative length");
    return 0;
}
