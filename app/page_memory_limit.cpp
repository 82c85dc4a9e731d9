/*
 * Reads the renderer's memory limit in MiB from the registry and turns it into bytes, with 0 (the
 * automatic limit) for a wrong-typed, empty or malformed value.
 */
#include "app/page_memory_limit.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "platform/registry.h"

namespace app {

std::uint64_t configuredPageMemoryLimit(platform::Registry& registry)
{
    std::string text;
    try {
        text = registry.RegReadString(platform::RootKey::CurrentUser, "Software\\Lumbra", "PageMemoryLimitMB").text;
    } catch (const platform::RegistryError&) {
        std::fputs("Lumbra5: PageMemoryLimitMB is no text value; the automatic limit holds\n", stderr);
        return 0;
    }
    if (text.empty())
        return 0;
    std::uint64_t mib = 0;
    // The whole text must parse, so "512MB", " 512" and "-1" all fail.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mib);
    // Beyond 2^40 MiB the bytes would not fit; no machine has that much anyway.
    if (error != std::errc() || end != text.data() + text.size() || mib == 0 || mib >= (std::uint64_t(1) << 40)) {
        std::fprintf(stderr, "Lumbra5: PageMemoryLimitMB \"%s\" is no number of MiB; the automatic limit holds\n",
                     text.c_str());
        return 0;
    }
    // For example, "512" gives 512 × 1048576 = 536870912 bytes.
    return mib * 1024 * 1024;
}

}  // namespace app
