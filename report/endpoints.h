// The addresses of the maker's servers: the web server (play status, feedback, update script,
// web site) and the statistics server.
#pragma once

#include <cstdlib>
#include <string>

namespace report {

// host[:port] of the maker's web server; ".invalid" never resolves, so a build without a real
// server reports nothing and waits for nothing.
inline std::string webHost()
{
    const char* host = std::getenv("LUMBRA_WEB_HOST");
    return host && *host ? host : "www.lumbra.invalid";
}

// host[:port] of the statistics server; port 8180 unless given.
inline std::string statsHost()
{
    const char* host = std::getenv("LUMBRA_STATS_HOST");
    std::string text = host && *host ? host : "stats.lumbra.invalid";
    if (text.find(':') == std::string::npos)
        text += ":8180";
    return text;
}

inline std::string playStatusUrl() { return "http://" + webHost() + "/index.php/Player/index.html"; }
inline std::string feedbackUrl() { return "http://" + webHost() + "/bbs/wp-comments-post.php"; }
inline std::string statisticsUrl() { return "http://" + statsHost() + "/"; }
inline std::string updateScriptUrl() { return "http://" + webHost() + "/Lumbra5_auto_update.php"; }
// The web site as the tray menu hands it to the opener: a bare host name.
inline std::string webSiteAddress() { return webHost(); }

}  // namespace report
