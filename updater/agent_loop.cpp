/*
 * Gives the agent its process life from Linux descriptors: a bound abstract socket name serves as
 * a single-instance mark, and blocked termination signals are read back through a signalfd.
 * runAgentLoop creates a signalfd, two timerfds and an epoll set, arms the timers, then blocks in
 * epoll_wait. A readable signalfd ends the loop; each readable timer is drained and triggers one
 * CheckForUpdate. blockTerminationSignals must run first, because a signalfd only receives signals
 * that are blocked.
 */
#include "updater/agent_loop.h"

#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "updater/agent.h"

namespace upfetch {
namespace {

// Owns a descriptor from a creating call. A negative result throws with errno's text, so
// runAgentLoop leaves by exception, and the descriptors it has already built are closed by their
// destructors.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd)
    {
        if (m_fd < 0)
            throw std::runtime_error(std::strerror(errno));
    }
    ~Descriptor() { ::close(m_fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
    return set;
}

timespec toTimespec(std::chrono::milliseconds ms)
{
    // A zero time would disarm the timer instead of firing at once.
    const auto count = std::max<std::chrono::milliseconds::rep>(ms.count(), 1);
    // Splits milliseconds into seconds and nanoseconds: 1500 ms gives 1 s and 500000000 ns. A
    // count of 0 is raised to 1 ms, which gives 0 s and 1000000 ns.
    return {static_cast<time_t>(count / 1000), static_cast<long>(count % 1000) * 1000000L};
}

// A zero interval leaves it_interval zero, so the timer fires once, as the first-check timer does.
// A positive interval repeats at that period after the first expiry.
void arm(int fd, std::chrono::milliseconds first, std::chrono::milliseconds interval)
{
    itimerspec timer{};
    timer.it_value = toTimespec(first);
    if (interval.count() > 0)
        timer.it_interval = toTimespec(interval);
    if (::timerfd_settime(fd, 0, &timer, nullptr) != 0)
        throw std::runtime_error(std::strerror(errno));
}

void watch(int epoll, int fd)
{
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0)
        throw std::runtime_error(std::strerror(errno));
}

// Reads the expiry count so the descriptor stops being readable.
void drain(int fd)
{
    std::uint64_t expirations = 0;
    // A timerfd yields an 8-byte count of expiries since the last read. Several missed periods
    // therefore read as one count and lead to a single check.
    [[maybe_unused]] const ssize_t got = ::read(fd, &expirations, sizeof expirations);
}

}  // namespace

std::string defaultInstanceName()
{
    return "vexoUpFetch/up/" + std::to_string(::getuid());
}

std::optional<InstanceMark> InstanceMark::acquire(const std::string& name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Abstract namespace: a leading NUL, no file, gone with the process.
    const std::size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    // The length covers only the NUL and the name bytes. In the abstract namespace, any further
    // bytes would count as part of the name.
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return InstanceMark(fd);
}

InstanceMark::InstanceMark(InstanceMark&& other) noexcept : m_fd(other.m_fd)
{
    // The moved-from mark gets -1, so only the new holder closes the socket and releases the name.
    other.m_fd = -1;
}

InstanceMark::~InstanceMark()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void blockTerminationSignals()
{
    const sigset_t set = terminationSignals();
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

bool terminationPending()
{
    sigset_t pending;
    sigemptyset(&pending);
    if (::sigpending(&pending) != 0)
        return false;
    // The signals stay pending here because they are blocked and not yet read from the signalfd.
    return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGHUP) == 1 ||
           sigismember(&pending, SIGINT) == 1;
}

void runAgentLoop(Agent& agent, const LoopTimes& times)
{
    const sigset_t set = terminationSignals();
    const Descriptor signals(::signalfd(-1, &set, SFD_CLOEXEC));
    const Descriptor firstCheck(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC));
    const Descriptor periodicCheck(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC));
    const Descriptor epoll(::epoll_create1(EPOLL_CLOEXEC));
    arm(firstCheck.get(), times.firstCheck, std::chrono::milliseconds{0});
    // The periodic timer's first expiry is one full period after the loop starts, not after the
    // first check.
    arm(periodicCheck.get(), times.periodicCheck, times.periodicCheck);
    for (const Descriptor* fd : {&signals, &firstCheck, &periodicCheck})
        watch(epoll.get(), fd->get());

    while (!agent.quitRequested()) {
        epoll_event events[3];
        const int ready = ::epoll_wait(epoll.get(), events, 3, -1);
        if (ready < 0) {
            // EINTR restarts the wait. Any other error ends the loop as a quit would.
            if (errno == EINTR)
                continue;
            return;
        }
        // Signals first: a request to end wins over a check that is due at the same moment.
        for (int i = 0; i < ready; ++i) {
            if (events[i].data.fd == signals.get())
                return;
        }
        // Every ready timer gets its own check, including both at once. Stopping once
        // quitRequested is set keeps a second check from running after an installer has started.
        for (int i = 0; i < ready && !agent.quitRequested(); ++i) {
            const int fd = events[i].data.fd;
            drain(fd);
            // The first-check timer is one-shot, so it runs exactly once whatever the check gives.
            agent.CheckForUpdate();
        }
    }
}

}  // namespace upfetch
