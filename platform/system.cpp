#include "platform/system.h"
#include "platform/system_detail.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <signal.h>
#include <spawn.h>
#include <system_error>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace detail {

bool isWin64For(std::size_t pointerSize, std::string_view machine)
{
    return pointerSize == 4 && (machine == "x86_64" || machine == "ia64");
}

}  // namespace detail

bool IsWin64()
{
    utsname name{};
    if (::uname(&name) != 0)
        return false;
    return detail::isWin64For(sizeof(void*), name.machine);
}

namespace {

[[noreturn]] void failInstanceLock(const std::filesystem::path& path, std::string_view what)
{
    throw std::system_error(errno, std::generic_category(),
                            "the single-instance lock " + path.string() + " " + std::string(what));
}

// The session's runtime folder, else a folder of this user's own in the temporary folder. A fixed
// name in a folder that everybody may write could be planted by another user, so the folder is
// made owner-only and refused unless it is a real folder of this user that nobody else may enter.
std::filesystem::path instanceLockFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        return runtime;
    const std::filesystem::path folder = TempFolder() / ("lumbra-" + std::to_string(::getuid()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        failInstanceLock(folder, "cannot be made");
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        failInstanceLock(folder, "cannot be examined");
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        errno = EPERM;
        failInstanceLock(folder, "is no folder of this user's own (owner-only)");
    }
    return folder;
}

}  // namespace

bool IsFirstInstance(std::string_view mutexName)
{
    std::string name(mutexName);
    for (char& c : name)
        if (c == '/')
            c = '_';
    const std::filesystem::path path = instanceLockFolder() / (name + ".lock");
    // Held for the life of the process (close-on-exec, so no child inherits it); the kernel drops it at exit.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        failInstanceLock(path, "cannot be opened");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return false;
        errno = error;
        failInstanceLock(path, "cannot be locked");
    }
    return true;
}

std::vector<std::string> SplitCommandLine(std::string_view parameters)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    int quotes = 0;  // odd while inside quotes
    std::size_t backslashes = 0;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const char c = parameters[i];
        if ((c == ' ' || c == '\t') && quotes == 0) {
            current.append(backslashes, '\\');
            backslashes = 0;
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c != '"') {
            current.append(backslashes, '\\');
            backslashes = 0;
            current += c;
            continue;
        }
        // 2n backslashes and a quote: n backslashes and a quote mark; 2n+1: n backslashes and a literal quote.
        current.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
            current += '"';
            backslashes = 0;
            continue;
        }
        backslashes = 0;
        ++quotes;
        // Inside quotes, a doubled quote stands for one literal quote and ends the quoted part.
        while (i + 1 < parameters.size() && parameters[i + 1] == '"') {
            ++i;
            if (++quotes == 3) {
                current += '"';
                quotes = 0;
            }
        }
        if (quotes == 2)
            quotes = 0;
    }
    current.append(backslashes, '\\');
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

void RunProgram(const std::filesystem::path& file, std::string_view parameters)
{
    std::vector<std::string> arguments{file.string()};
    for (auto& argument : SplitCommandLine(parameters))
        arguments.push_back(std::move(argument));
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    ::posix_spawnattr_init(&attributes);
    sigset_t noSignals;
    sigemptyset(&noSignals);
    ::posix_spawnattr_setsigmask(&attributes, &noSignals);
    // Its own session: the started program outlives this one and its terminal.
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int error = ::posix_spawn(&child, file.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::cerr << "cannot start " << file.string() << ": " << std::strerror(error) << '\n';
        return;
    }
    // Nobody examines the result, but the child must not stay a zombie while this process runs.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

std::string Base64Encode(std::span<const std::uint8_t> bytes)
{
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (bytes.empty())
        return out;
    const int length = ::EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                         static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string Base64Encode(std::string_view bytes)
{
    return Base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::filesystem::path TempFolder()
{
    std::error_code error;
    auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path("/tmp") : folder;
}

std::filesystem::path ExecutablePath()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::string ProgramFolder()
{
    auto folder = ExecutablePath().parent_path().string();
    if (!folder.ends_with('/'))
        folder += '/';
    return folder;
}

}  // namespace platform
