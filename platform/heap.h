// How the program's heap gives memory back to the system.
#pragma once

namespace platform {

// Large blocks (pictures, the page view's frames, the software rasteriser's buffers) get mappings
// of their own, which go back to the system as soon as they are freed. Call before any thread starts.
void KeepLargeBlocksOutOfTheHeap();

}  // namespace platform
