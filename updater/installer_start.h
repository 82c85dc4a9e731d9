// Starting a verified installer as a process of its own that inherits nothing of the agent.
#pragma once

#include <string>

namespace upfetch {

// Spawns the file with the single argument "/SILENT", no shell, only descriptors 0-2, and the
// default signal mask and dispositions. False when the process could not be started.
bool startInstaller(const std::string& path);

}  // namespace upfetch
