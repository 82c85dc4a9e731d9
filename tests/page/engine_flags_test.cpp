// The engine's media-key and media-session features are switched off without losing the caller's
// own flags.
#include <gtest/gtest.h>

#include "page/engine_flags.h"

namespace page::test {
namespace {

TEST(EngineFlags, MediaFeaturesJoinTheLastDisabledList)
{
    const struct {
        const char* given;
        const char* expected;
    } cases[] = {
        {"", "--disable-features=HardwareMediaKeyHandling,MediaSessionService"},
        {"--no-sandbox  --disable-gpu",
         "--no-sandbox --disable-gpu --disable-features=HardwareMediaKeyHandling,MediaSessionService"},
        {"--disable-features=Vulkan --no-sandbox",
         "--disable-features=Vulkan,HardwareMediaKeyHandling,MediaSessionService --no-sandbox"},
        // Only the last list counts in the engine, so that is the one extended.
        {"--disable-features=A --disable-features=B",
         "--disable-features=A --disable-features=B,HardwareMediaKeyHandling,MediaSessionService"},
        {"--disable-features=MediaSessionService,HardwareMediaKeyHandling",
         "--disable-features=MediaSessionService,HardwareMediaKeyHandling"},
        {"--disable-features=", "--disable-features=HardwareMediaKeyHandling,MediaSessionService"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(withoutEngineMediaControls(c.given), QByteArray(c.expected));
    }
}

}  // namespace
}  // namespace page::test
