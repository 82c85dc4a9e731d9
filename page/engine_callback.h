// Marks code that runs inside a web-engine signal or override. The engine runs none of its own
// tasks until such code returns: a nested event loop started there (a page call, a blocking slide)
// starves every page, and a page call waits out its whole time limit. Work that may wait is queued
// out of the callback instead, and a page call made inside one is refused.
#pragma once

namespace page {

class EngineCallback {
public:
    EngineCallback();
    ~EngineCallback();
    EngineCallback(const EngineCallback&) = delete;
    EngineCallback& operator=(const EngineCallback&) = delete;

    // Whether the calling thread is inside a marked callback now.
    static bool active();
};

}  // namespace page
