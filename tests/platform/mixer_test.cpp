#include "platform/mixer.h"

#include "tests/support/null_sink_server.h"
#include "tests/platform/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

namespace platform {
namespace {

// A PulseAudio server with a null sink as the default output, in its own folder, for the whole suite.
class MixerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<test_support::NullSinkServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    // Sets the null sink's raw channel volumes (0x10000 is normal) from outside the program.
    static void setRaw(const std::string& volumes)
    {
        ASSERT_EQ(std::system(("pactl set-sink-volume nullsink " + volumes).c_str()), 0);
    }

    static std::vector<long> raw()
    {
        std::string output;
        if (FILE* pipe = ::popen("pactl get-sink-volume nullsink", "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe))
                output += buffer;
            ::pclose(pipe);
        }
        std::vector<long> volumes;
        const std::regex channel(R"(front-(?:left|right): (\d+) )");
        for (std::sregex_iterator it(output.begin(), output.end(), channel), end; it != end; ++it)
            volumes.push_back(std::stol((*it)[1]));
        return volumes;
    }

    static inline std::unique_ptr<test_support::NullSinkServer> s_server;
};

TEST_F(MixerTest, ReadsAndWritesTheDefaultSinkOnItsScale)
{
    MixerVolume volume;
    setRaw("65536");
    EXPECT_EQ(volume.read(), 255);  // normal volume is the top of the scale

    const struct {
        double written;
        int read;
    } cases[] = {
        {128, 128}, {0, 0}, {1, 1}, {254, 254}, {255, 255}, {300, 255}, {-5, 0},
        {127.5, 128}, {254.5, 254}, {0.5, 0}, {128.49, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        volume.write(c.written);
        EXPECT_EQ(volume.read(), c.read);
    }
    volume.write(128);
    const auto channels = raw();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_NEAR(channels[0], 128 * 256 * 65536.0 / 65535, 1);
}

TEST_F(MixerTest, KeepsTheBalanceAndWritesNothingWhenEqual)
{
    MixerVolume volume;
    setRaw("32768 65536");
    EXPECT_EQ(volume.read(), 255);  // the louder channel
    volume.write(128);
    auto channels = raw();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_NEAR(channels[1], 32769, 1);
    EXPECT_NEAR(channels[0] * 2.0, channels[1], 2);

    // 32800 reads as 128 too: writing 128 must leave it exactly as it is.
    setRaw("32800 32800");
    volume.write(128);
    EXPECT_EQ(raw(), (std::vector<long>{32800, 32800}));
}

// A sound server that restarts (PulseAudio, or PipeWire's pulse server after an update): the very
// next change of the bar reaches the new server.
TEST_F(MixerTest, FollowsTheSoundServerThroughARestart)
{
    MixerVolume volume;
    volume.write(100);
    s_server.reset();
    s_server = std::make_unique<test_support::NullSinkServer>();
    setRaw("65536");
    volume.write(60);
    const auto channels = raw();
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_NEAR(channels[0], 60 * 256 * 65536.0 / 65535, 1);
    EXPECT_EQ(volume.read(), 60);
}

TEST(MixerWithoutServer, TellsThatTheDeviceCannotBeOpened)
{
    testing::TempFolder nowhere;
    const char* old = std::getenv("PULSE_SERVER");
    const std::string saved = old ? old : "";
    ::setenv("PULSE_SERVER", ("unix:" + (nowhere / "no-socket").string()).c_str(), 1);
    try {
        MixerVolume volume(std::chrono::seconds(5));
        ADD_FAILURE() << "opened without a server";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Open Audio Device Failed");
    }
    if (old)
        ::setenv("PULSE_SERVER", saved.c_str(), 1);
    else
        ::unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace platform
