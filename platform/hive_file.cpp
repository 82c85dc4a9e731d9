#include "platform/hive_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform::hive {
namespace {

namespace fs = std::filesystem;

// Owns one descriptor and closes it on destruction. release() hands it back so a caller can call
// close itself and check the result.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

void report(const fs::path& file, std::string_view what)
{
    std::cerr << "registry: " << file.string() << ": " << what << '\n';
}

enum class ReadStatus { Ok, Missing, Failed };

// ENOENT and ENOTDIR count as Missing, so a hive whose folder does not exist yet reads as empty.
// Reads interrupted by EINTR are retried. `bytes` is complete only when the result is Ok.
ReadStatus readWhole(const fs::path& file, std::string& bytes)
{
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const auto n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ReadStatus::Failed;
        if (n == 0)
            return ReadStatus::Ok;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// Appends a local-time stamp. If that name is taken, "-2", "-3" and so on are added until the name
// is free, so an earlier corrupt copy is never overwritten.
fs::path corruptName(const fs::path& file)
{
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path candidate = file;
    candidate += std::string(".corrupt-") + stamp;
    for (int n = 2; fs::exists(candidate); ++n) {
        candidate = file;
        candidate += std::string(".corrupt-") + stamp + "-" + std::to_string(n);
    }
    return candidate;
}

// The hive in the file; nullopt when it cannot be read, or is corrupt and cannot be moved aside.
std::optional<reg::Hive> load(const fs::path& file, const std::string& rootName, bool mayMoveAside,
                              const ProblemSink& problems)
{
    std::string bytes;
    switch (readWhole(file, bytes)) {
    case ReadStatus::Missing:
        // A missing file is not an error; it starts an empty hive with the given root name.
        return reg::Hive(rootName);
    case ReadStatus::Failed:
        report(file, std::string("cannot be read: ") + std::strerror(errno));
        return std::nullopt;
    case ReadStatus::Ok:
        break;
    }
    auto parsed = reg::parseRegFile(bytes, rootName);
    // Problems are reported even when parsing succeeded, since a parse can keep lines verbatim or
    // read values in part.
    for (const auto& problem : parsed.problems) {
        if (problems)
            problems(file, problem);
        else
            report(file, problem);
    }
    if (parsed.hive)
        return std::move(parsed.hive);
    // On the read-only path a corrupt file is left where it is, and an empty hive stands in for
    // it.
    if (!mayMoveAside)
        return reg::Hive(rootName);
    const auto aside = corruptName(file);
    std::error_code error;
    fs::rename(file, aside, error);
    // Returning nullopt here stops updateHive from writing over a file it could neither parse nor
    // move aside.
    if (error) {
        report(file, "is no registry file and cannot be moved aside (" + error.message() + "); left untouched");
        return std::nullopt;
    }
    report(file, "is no registry file; moved aside to " + aside.string() + ", starting empty");
    return reg::Hive(rootName);
}

// The writer's mkostemp pattern and the stale-file cleanup both use this mark, so they agree on
// which names are temporaries.
constexpr std::string_view kTemporaryMark = ".tmp-";

// A write killed before its rename leaves its temporary file behind. Under the hive's lock no
// write of it is under way, so every such file beside it is stale.
void removeStaleTemporaries(const fs::path& file)
{
    const std::string prefix = file.filename().string() + std::string(kTemporaryMark);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(file.parent_path().empty() ? fs::path(".") : file.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        // The extra six characters are the ones mkostemp puts in place of "XXXXXX". Only regular
        // files that are not symlinks are removed.
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix) && entry.is_regular_file(ignored)
            && !entry.is_symlink(ignored))
            fs::remove(entry.path(), ignored);
    }
}

}  // namespace

// The temporary file sits beside the target so that the rename stays on one file system. On any
// failure the temporary file is unlinked and the target is left as it was. The mode is set to 0600
// and the data synced before the rename, then the folder is synced so the rename itself lasts.
bool writeFileAtomically(const fs::path& file, std::string_view bytes)
{
    std::string pattern = file.string() + std::string(kTemporaryMark) + "XXXXXX";
    FileDescriptor fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    const fs::path temporary = pattern;
    auto fail = [&] {
        ::unlink(temporary.c_str());
        return false;
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const auto n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is treated as a failure so the loop cannot spin forever.
        if (n <= 0)
            return fail();
        done += static_cast<std::size_t>(n);
    }
    // close goes through release() so its error is seen; the wrapper then has nothing left to
    // close.
    if (::fchmod(fd.get(), 0600) != 0 || ::fsync(fd.get()) != 0 || ::close(fd.release()) != 0)
        return fail();
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        return fail();
    // The folder sync is best effort: the rename has already happened, so a failure here does not
    // change the result.
    FileDescriptor folder(::open(file.parent_path().empty() ? "." : file.parent_path().c_str(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return true;
}

bool updateHive(const fs::path& file, const std::string& rootName, const std::function<bool(reg::Hive&)>& change,
                const ProblemSink& problems, std::string* failure)
{
    // Each failure is reported on stderr and, when asked for, copied into `failure` as "<path>
    // <reason>".
    const auto fail = [failure](const fs::path& what, const std::string& reason) {
        report(what, reason);
        if (failure)
            *failure = what.string() + " " + reason;
        return false;
    };
    std::error_code error;
    if (!file.parent_path().empty())
        fs::create_directories(file.parent_path(), error);
    if (error)
        return fail(file.parent_path(), "cannot be made: " + error.message());
    const fs::path lockFile = file.string() + ".lock";
    FileDescriptor lock(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.get() < 0)
        return fail(lockFile, std::string("cannot be opened: ") + std::strerror(errno));
    // Blocks until any other holder releases the lock; only EINTR is retried.
    while (::flock(lock.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return fail(lockFile, std::string("cannot be locked: ") + std::strerror(errno));
    }
    auto hive = load(file, rootName, true, problems);
    if (!hive)
        return fail(file, "cannot be read");
    // When change returns false there is nothing to write, and the call still counts as a success.
    if (!change(*hive))
        return true;
    // Runs only while the lock is held, which is what makes every matching temporary file stale.
    removeStaleTemporaries(file);
    if (!writeFileAtomically(file, reg::formatRegFile(*hive)))
        return fail(file, std::string("cannot be written: ") + std::strerror(errno));
    return true;
}

reg::Hive readHive(const fs::path& file, const std::string& rootName, const ProblemSink& problems)
{
    // Passing false here means a corrupt file is never moved aside by a plain read.
    auto hive = load(file, rootName, false, problems);
    return hive ? std::move(*hive) : reg::Hive(rootName);
}

}  // namespace platform::hive
