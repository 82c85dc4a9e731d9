#include "updater/installer_start.h"

#include <csignal>
#include <spawn.h>

extern char** environ;

namespace upfetch {

bool startInstaller(const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    // The agent blocks its termination signals for its own signal descriptor and ignores SIGPIPE;
    // the installer must start with neither.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGPIPE})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Every descriptor of the agent is close-on-exec already; this also covers any a library left open.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    std::string file = path;
    std::string silent = "/SILENT";
    char* argv[] = {file.data(), silent.data(), nullptr};
    pid_t pid = 0;
    const int error = posix_spawn(&pid, file.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0;
}

}  // namespace upfetch
