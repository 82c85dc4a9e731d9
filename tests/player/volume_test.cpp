#include "tests/player/player_fixture.h"
#include "tests/support/null_sink_server.h"

using namespace Qt::StringLiterals;

namespace player_test {
namespace {

// A PulseAudio server with a null sink as the default output, in its own folder, for the suite.
class VolumeTest : public NowPlayingFixture {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<test_support::NullSinkServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    static inline std::unique_ptr<test_support::NullSinkServer> s_server;
};

TEST_F(VolumeTest, TheBarDrivesTheSystemVolumeTopLoudest)
{
    ASSERT_EQ(std::system("pactl set-sink-volume nullsink 50%"), 0);
    m_playback->createVolumeControl();
    ASSERT_TRUE(m_playback->volumeCtr);
    // Start-up puts the bar at 255 - v; the change this raises writes v back unchanged.
    const int start = m_playback->volumeCtr->read();
    EXPECT_EQ(f->VolumeTrackBar->value(), float(255 - start));
    EXPECT_EQ(m_playback->volumeCtr->read(), start);

    const struct {
        float bar;
        int volume;
    } cases[] = {{127.5f, 128}, {0.5f, 254}, {0, 255}, {255, 0}, {55, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        f->VolumeTrackBar->setValue(c.bar);
        EXPECT_EQ(m_playback->volumeCtr->read(), c.volume);
    }
}

TEST_F(VolumeTest, WithoutASoundServerTheBarKeepsItsValueAndDoesNothing)
{
    ::setenv("PULSE_SERVER", ("unix:" + s_server->folder().string() + "/nothing-here").c_str(), 1);
    const float formValue = f->VolumeTrackBar->value();
    try {
        m_playback->createVolumeControl();
        ADD_FAILURE() << "opened without a server";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Open Audio Device Failed");
    }
    ::setenv("PULSE_SERVER", ("unix:" + s_server->folder().string() + "/native").c_str(), 1);
    EXPECT_FALSE(m_playback->volumeCtr);
    EXPECT_EQ(f->VolumeTrackBar->value(), formValue);
    f->VolumeTrackBar->setValue(3);  // moving the bar has no effect and no error
    EXPECT_FALSE(m_playback->volumeCtr);
}

}  // namespace
}  // namespace player_test
