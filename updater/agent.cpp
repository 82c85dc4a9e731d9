#include "agent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "installer_start.h"
#include "platform/system.h"
#include "update_answer.h"
#include "version_number.h"

namespace upfetch {
namespace {

class UniqueFd {
public:
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    int get() const { return m_fd; }
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Removes the path only while it still names the file the agent created.
void removeIfOurs(const std::string& path, int fd)
{
    struct stat ours {};
    struct stat named {};
    if (::fstat(fd, &ours) == 0 && ::lstat(path.c_str(), &named) == 0 && ours.st_dev == named.st_dev &&
        ours.st_ino == named.st_ino)
        ::unlink(path.c_str());
}

}  // namespace

AgentConfig defaultAgentConfig()
{
    AgentConfig config;
    config.answer.limits = {15000, 60000, std::uint64_t{1} << 20};
    config.installer.limits = {15000, 30 * 60 * 1000, std::uint64_t{256} << 20};
    config.tempFolder = platform::TempFolder();
    return config;
}

Agent::Agent(AgentConfig config, std::string mainProgramPath, std::string updateScriptUrl)
    : m_config(std::move(config)),
      m_namer(m_config.tempFolder),
      m_mainProgramPath(std::move(mainProgramPath)),
      m_updateScriptUrl(std::move(updateScriptUrl))
{
}

void Agent::CheckForUpdate()
{
    try {
        checkOnce();
    } catch (...) {
        // A check that fails in any way ends like one whose answer was not JSON.
    }
}

void Agent::checkOnce()
{
    // Whatever arrived is used, whether or not the transfer completed.
    const HttpGetResult answer = HttpGet(m_updateScriptUrl, m_config.answer);
    const std::optional<nlohmann::json> json = parseAnswer(answer.body);
    if (!json)
        return;
    m_downloadUrl = answerMember(*json, "downloadUrl");
    m_announcedVersion = answerMember(*json, "version");
    m_signature = answerMember(*json, "signature");
    const std::uint32_t remote = VersionToNumber(m_announcedVersion);
    const std::uint32_t local = VersionToNumber(platform::FileVersionText(m_mainProgramPath));
    if (local < remote)
        DownloadAndRun();
}

void Agent::DownloadAndRun()
{
    if (m_downloadStarted)
        return;
    m_downloadStarted = true;
    m_installerPath = m_namer.MakeInstallerName(".exe");
    // A fresh file only the agent's user can touch; an existing name or a planted link is refused.
    UniqueFd fd(::open(m_installerPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.get() < 0)
        return;
    // A failed transfer keeps `m_downloadStarted`: no further download this run. What it wrote is
    // of no use to anyone, so it does not stay behind in the temporary folder.
    if (!HttpGet(m_downloadUrl, m_config.installer, std::filesystem::path(m_installerPath)).ok) {
        removeIfOurs(m_installerPath, fd.get());
        return;
    }
    const std::optional<struct stat> verified = verify(fd.get());
    if (!verified) {
        removeIfOurs(m_installerPath, fd.get());
        m_downloadStarted = false;
        return;
    }
    // Closed before the start: a file still open for writing cannot be executed.
    fd.reset();
    struct stat named {};
    if (::lstat(m_installerPath.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || !sameFile(named, *verified)) {
        m_downloadStarted = false;
        return;
    }
    // The outcome of the start is not examined: the agent has done its part either way.
    startInstaller(m_installerPath);
    m_quitRequested = true;
    m_downloadStarted = false;
}

// Checks the signature over the bytes in the agent's own descriptor and makes the file executable
// for its owner; the result identifies the file that was checked.
std::optional<struct stat> Agent::verify(int fd) const
{
    struct stat hashed {};
    if (::fstat(fd, &hashed) != 0 || !S_ISREG(hashed.st_mode))
        return std::nullopt;
    const std::optional<std::string> digest = sha256HexOfFile(fd);
    if (!digest || !verifySignature(m_config.publicKey, signedMessage(m_announcedVersion, *digest), m_signature))
        return std::nullopt;
    struct stat verified {};
    if (::fchmod(fd, 0700) != 0 || ::fstat(fd, &verified) != 0 || !sameFile(hashed, verified))
        return std::nullopt;
    return verified;
}

}  // namespace upfetch
