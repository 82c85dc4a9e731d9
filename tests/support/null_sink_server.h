// A PulseAudio server of the test's own, with a null sink as the default output, in a folder of its
// own; PULSE_SERVER points at it while the object lives and is restored afterwards.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace test_support {

class NullSinkServer {
public:
    // Starts the server and waits (up to 30 s) until it answers.
    NullSinkServer();
    ~NullSinkServer();
    NullSinkServer(const NullSinkServer&) = delete;
    NullSinkServer& operator=(const NullSinkServer&) = delete;

    // The server's folder; its socket is "native" in it.
    const std::filesystem::path& folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    pid_t m_server = -1;
    std::optional<std::string> m_previousServer;
};

}  // namespace test_support
