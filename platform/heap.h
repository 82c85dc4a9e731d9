// How the program's heap gives memory back to the system.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace platform {

// Gives the free parts of the heap arenas back to the system when the program's own memory grew.
// The page view's frames pass through the heap many times a second, in blocks that glibc keeps once
// freed; a program that settled under X kept 50 to 60 MiB that way. Going through the arenas takes
// milliseconds of CPU, so a program at rest (paused, nothing drawn) is not asked to.
class FreedHeapReturn {
public:
    // For a slow timer: looks at the resident memory (cheap) and, when it grew by more than `slack`
    // since the last time memory was given back, gives it back on a worker thread.
    void check(std::int64_t slackBytes = 8 << 20);

private:
    std::atomic<std::int64_t> m_residentAfterLast{0};
    std::atomic<bool> m_running{false};
    std::jthread m_worker;  // joined before the members above go
};

}  // namespace platform
