#include "platform/heap.h"

#include <malloc.h>

namespace platform {

void KeepLargeBlocksOutOfTheHeap()
{
    // glibc raises its mapping threshold each time a mapped block is freed, up to 32 MiB, after which
    // frame-sized blocks come from the heap arenas and stay there once freed: under X that was about
    // 60 MiB kept by a program that had settled. Setting the threshold fixes it at glibc's own start value.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
}

}  // namespace platform
