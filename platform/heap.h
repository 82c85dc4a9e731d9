// How the program's heap gives memory back to the system.
#pragma once

namespace platform {

// Gives the free parts of every heap arena back to the system. The page view's frames pass through
// the heap many times a second, in blocks that glibc keeps once freed; a program that settled under X
// kept 50 to 60 MiB that way. Takes a few milliseconds; meant for a slow timer.
void ReturnFreedHeapMemory();

}  // namespace platform
