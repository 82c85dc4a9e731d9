/*
 * Starts a pulseaudio daemon of its own in a fresh temporary folder, with a null sink and an
 * anonymous unix socket in that folder, and points PULSE_SERVER at the socket. The constructor
 * returns as soon as a mixer probe connects, or after 30 s of failed tries. The destructor works
 * in reverse order: it stops the daemon, restores or removes PULSE_SERVER, then deletes the
 * folder.
 */
#include "tests/support/null_sink_server.h"

#include <csignal>
#include <cstdlib>
#include <chrono>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/mixer.h"

namespace test_support {

NullSinkServer::NullSinkServer()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "null-sink-XXXXXX").string();
    // When mkdtemp fails, m_folder stays empty: the paths below then start at "/", and the
    // destructor removes nothing.
    if (::mkdtemp(pattern.data()))
        m_folder = pattern;
    const std::string dir = m_folder.string();
    if (const char* previous = std::getenv("PULSE_SERVER"))
        m_previousServer = previous;
    // The child changes only its own environment before exec; _exit(127) runs only when exec
    // fails, and it skips the destructors of the parent's copied objects.
    m_server = ::fork();
    if (m_server == 0) {
        ::setenv("HOME", dir.c_str(), 1);
        ::setenv("PULSE_RUNTIME_PATH", (dir + "/runtime").c_str(), 1);
        ::setenv("PULSE_STATE_PATH", (dir + "/state").c_str(), 1);
        const std::string socket = "module-native-protocol-unix socket=" + dir + "/native auth-anonymous=1";
        ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                 "-L", "module-null-sink sink_name=nullsink", "-L", socket.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setenv("PULSE_SERVER", ("unix:" + dir + "/native").c_str(), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        try {
            // A MixerVolume that constructs without throwing means the server answers. Each
            // failure waits 100 ms before the next try, and running out of time just ends the
            // constructor.
            platform::MixerVolume probe(std::chrono::seconds(2));
            return;
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}

NullSinkServer::~NullSinkServer()
{
    // m_server is -1 when fork failed, and kill(-1) would signal every process the test may reach.
    if (m_server > 0) {
        ::kill(m_server, SIGTERM);
        ::waitpid(m_server, nullptr, 0);
    }
    if (m_previousServer)
        ::setenv("PULSE_SERVER", m_previousServer->c_str(), 1);
    else
        ::unsetenv("PULSE_SERVER");
    std::error_code ignored;
    if (!m_folder.empty())
        std::filesystem::remove_all(m_folder, ignored);
}

}  // namespace test_support
