/*
 * Tests the volume bar against a private PulseAudio server that is started once for the whole
 * suite. SetUpTestSuite forks a pulseaudio process whose home, runtime and state paths all sit in
 * a temporary folder, with a null sink and an anonymous unix socket. It then points PULSE_SERVER
 * at that socket and waits until a mixer opens. TearDownTestSuite stops the server, puts back the
 * caller's PULSE_SERVER and removes the folder. One test drives the bar and reads the sink volume
 * back; the other aims at a missing socket and checks that opening fails and the bar is left
 * alone.
 */
#include "nowplaying_fixture.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace nowplaying_test {
namespace {

// A PulseAudio server with a null sink as the default output, in its own folder, for the suite.
class VolumeTest : public NowPlayingFixture {
protected:
    static void SetUpTestSuite()
    {
        s_folder = std::make_unique<QTemporaryDir>();
        const std::string dir = s_folder->path().toStdString();
        // The caller's PULSE_SERVER, or the fact that it was unset, is kept so teardown can
        // restore the environment exactly.
        const char* old = std::getenv("PULSE_SERVER");
        s_oldServer = old ? std::optional<std::string>(old) : std::nullopt;
        // The child replaces itself with pulseaudio, and exit code 127 means exec failed; only the
        // parent goes past the if.
        s_server = ::fork();
        if (s_server == 0) {
            ::setenv("HOME", dir.c_str(), 1);
            ::setenv("PULSE_RUNTIME_PATH", (dir + "/runtime").c_str(), 1);
            ::setenv("PULSE_STATE_PATH", (dir + "/state").c_str(), 1);
            const std::string socket = "module-native-protocol-unix socket=" + dir + "/native auth-anonymous=1";
            ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                     "--use-pid-file=no", "-L", "module-null-sink sink_name=nullsink", "-L", socket.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::setenv("PULSE_SERVER", ("unix:" + dir + "/native").c_str(), 1);
        // Probes every 100 ms for up to 30 s. The first mixer that opens ends setup; if none
        // opens, setup returns anyway and the tests fail on their own.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            try {
                platform::MixerVolume probe(std::chrono::seconds(2));
                return;
            } catch (const std::exception&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }

    static void TearDownTestSuite()
    {
        if (s_server > 0) {
            ::kill(s_server, SIGTERM);
            ::waitpid(s_server, nullptr, 0);
        }
        if (s_oldServer)
            ::setenv("PULSE_SERVER", s_oldServer->c_str(), 1);
        else
            ::unsetenv("PULSE_SERVER");
        // Removed last, after the server that wrote into the folder has been reaped.
        s_folder.reset();
    }

    static inline std::unique_ptr<QTemporaryDir> s_folder;
    static inline pid_t s_server = -1;
    static inline std::optional<std::string> s_oldServer;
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
    ::setenv("PULSE_SERVER", ("unix:" + s_folder->path().toStdString() + "/nothing-here").c_str(), 1);
    const float formValue = f->VolumeTrackBar->value();
    // The throw leaves volumeCtr empty. The socket address is restored straight after the attempt
    // so later tests reach the suite's server.
    try {
        m_playback->createVolumeControl();
        ADD_FAILURE() << "opened without a server";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Open Audio Device Failed");
    }
    ::setenv("PULSE_SERVER", ("unix:" + s_folder->path().toStdString() + "/native").c_str(), 1);
    EXPECT_FALSE(m_playback->volumeCtr);
    EXPECT_EQ(f->VolumeTrackBar->value(), formValue);
    f->VolumeTrackBar->setValue(3);  // moving the bar has no effect and no error
    EXPECT_FALSE(m_playback->volumeCtr);
}

}  // namespace
}  // namespace nowplaying_test
