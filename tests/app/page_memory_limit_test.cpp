// The renderer's memory limit from the settings hive: whole MiB, anything else the automatic limit.
#include <gtest/gtest.h>

#include "app/page_memory_limit.h"
#include "platform/registry.h"

#include <cstdlib>
#include <filesystem>

namespace {

TEST(PageMemoryLimit, WholeMebibytesElseTheAutomaticLimit)
{
    // mkdtemp fills in the trailing XXXXXX in place, so the pattern's buffer then holds the new
    // folder's path; a null result fails the test.
    std::string pattern = (std::filesystem::temp_directory_path() / "lumbra-limit-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const std::filesystem::path folder = pattern;
    platform::RegistryLocations locations;
    locations.userHive = folder / "user.reg";
    locations.machineHive = folder / "machine.reg";
    locations.autostartDir = folder / "autostart";
    locations.userDir = [](std::string_view) { return std::string(); };
    const auto registry = platform::makeHiveRegistry(locations);

    // Before anything is written, the limit reads as 0, the automatic limit.
    EXPECT_EQ(app::configuredPageMemoryLimit(*registry), 0u) << "no value";
    // Only plain whole MiB counts: "1" gives 1 × 1024 × 1024 = 1048576 bytes. Zero, a sign, a
    // space, a unit, empty text and a number too large all give 0.
    const struct {
        const char* text;
        std::uint64_t bytes;
    } cases[] = {
        {"1", 1024u * 1024}, {"2048", 2048ull * 1024 * 1024}, {"0", 0}, {"-5", 0}, {" 5", 0},
        {"5 MB", 0},         {"abc", 0},                      {"", 0},  {"99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Every case overwrites the same value, so each read sees only that case's text.
        registry->RegWriteString(platform::RootKey::CurrentUser, "Software\\Lumbra", "PageMemoryLimitMB", c.text);
        EXPECT_EQ(app::configuredPageMemoryLimit(*registry), c.bytes);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
