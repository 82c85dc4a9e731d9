#include "platform/heap.h"

#include <malloc.h>
#include <unistd.h>

#include <fstream>

namespace platform {
namespace {

// Resident pages that are not file mappings: the heap, the stacks and the anonymous mappings.
std::int64_t anonymousResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0, shared = 0;
    if (!(statm >> size >> resident >> shared))
        return 0;
    return (resident - shared) * sysconf(_SC_PAGESIZE);
}

}  // namespace

void FreedHeapReturn::check(std::int64_t slackBytes)
{
    if (m_running.load() || anonymousResidentBytes() <= m_residentAfterLast.load() + slackBytes)
        return;
    if (m_worker.joinable())
        m_worker.join();
    m_running = true;
    m_worker = std::jthread([this] {
        malloc_trim(0);
        m_residentAfterLast = anonymousResidentBytes();
        m_running = false;
    });
}

}  // namespace platform
