#include "engine_callback.h"

namespace page {

namespace {
// Per thread, as the engine's task runner is: its callbacks arrive on the user-interface thread.
thread_local int t_depth = 0;
}  // namespace

EngineCallback::EngineCallback()
{
    ++t_depth;
}

EngineCallback::~EngineCallback()
{
    --t_depth;
}

bool EngineCallback::active()
{
    return t_depth > 0;
}

}  // namespace page
