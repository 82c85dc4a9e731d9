// The update agent's state and its check: ask the update script for the current version, and when it
// is newer than the main program's, download, verify and start the installer.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "updater/http_get.h"
#include "updater/installer_name.h"
#include "updater/installer_signature.h"

namespace upfetch {

struct AgentConfig {
    TransferSettings answer;       // the update script's answer
    TransferSettings installer;    // the installer download
    PublicKey publicKey = builtInPublicKey();
    std::filesystem::path tempFolder;
};

// Limits that suit the two transfers: a small answer, an installer of up to 256 MiB.
AgentConfig defaultAgentConfig();

class Agent {
public:
    Agent(AgentConfig config, std::string mainProgramPath, std::string updateScriptUrl);

    // One check, run to its end; never throws. A failed or unusable answer leaves the state as it was.
    void CheckForUpdate();

    // Downloads `downloadUrl()` into a fresh file and starts it when its signature holds; then the
    // agent should end. A rejected file is deleted and a later check may try again.
    void DownloadAndRun();

    // Set once an installer has been started: the loop ends and the agent exits.
    bool quitRequested() const { return m_quitRequested; }

    const std::string& mainProgramPath() const { return m_mainProgramPath; }
    const std::string& updateScriptUrl() const { return m_updateScriptUrl; }
    const std::string& downloadUrl() const { return m_downloadUrl; }
    const std::string& installerPath() const { return m_installerPath; }
    bool downloadStarted() const { return m_downloadStarted; }

private:
    void checkOnce();
    std::optional<struct stat> verify(int fd) const;

    AgentConfig m_config;
    InstallerNamer m_namer;
    std::string m_mainProgramPath;
    std::string m_updateScriptUrl;
    std::string m_downloadUrl;
    std::string m_announcedVersion;   // "version" of the answer that set m_downloadUrl
    std::string m_signature;          // its "signature"
    std::string m_installerPath;
    bool m_downloadStarted = false;
    bool m_quitRequested = false;
};

}  // namespace upfetch
