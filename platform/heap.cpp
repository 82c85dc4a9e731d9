#include "platform/heap.h"

#include <malloc.h>

namespace platform {

void ReturnFreedHeapMemory()
{
    malloc_trim(0);
}

}  // namespace platform
