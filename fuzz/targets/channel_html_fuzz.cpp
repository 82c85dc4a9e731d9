// The channel list is read from the service page's HTML, which is outside input: the lazy patterns
// must neither crash nor take unbounded time on it, and every group they give holds its own text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "player/channel_patterns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString html = player::asciiLower(
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    for (const player::ChannelGroup& group : player::parseChannelGroups(html)) {
        // Every name and channel is a piece of the input.
        if (!html.contains(group.name)) {
            std::fprintf(stderr, "channel html: a group name that is not in the page\n");
            std::abort();
        }
        for (const QString& channel : group.channels) {
            if (!html.contains(channel)) {
                std::fprintf(stderr, "channel html: a channel that is not in the page\n");
                std::abort();
            }
        }
    }
    return 0;
}
