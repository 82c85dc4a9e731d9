// The resident agent's life: one mark that keeps a second agent out, and a single-threaded loop
// with the first-check and periodic-check timers that ends on SIGTERM, SIGHUP or SIGINT.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace upfetch {

class Agent;

// "vexoUpFetch/up/<uid>": the name of the single-instance mark of this user's session.
std::string defaultInstanceName();

// An abstract UNIX socket bound for the holder's life; the kernel frees it when the process ends.
class InstanceMark {
public:
    // Empty when another process holds the name.
    static std::optional<InstanceMark> acquire(const std::string& name);
    InstanceMark(InstanceMark&& other) noexcept;
    InstanceMark& operator=(InstanceMark&&) = delete;
    ~InstanceMark();

private:
    explicit InstanceMark(int fd) : m_fd(fd) {}
    int m_fd;
};

struct LoopTimes {
    std::chrono::milliseconds firstCheck{10000};
    std::chrono::milliseconds periodicCheck{21600000};
};

// Blocks the termination signals so that only the loop receives them; call before any thread exists.
void blockTerminationSignals();

// True while a termination signal waits for the loop: a transfer in progress gives way to it.
bool terminationPending();

// Runs the checks on the two timers until the agent asks to quit or a termination signal arrives.
void runAgentLoop(Agent& agent, const LoopTimes& times);

}  // namespace upfetch
