// The built-in radio station: a web player page on 127.0.0.1 that plays the user's music
// folder (or the demo set beside the program) and serves covers, song pages and downloads, to
// clients that know its address: every path starts with a secret made anew for each station.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace station {

struct StationOptions {
    std::filesystem::path musicDir;  // empty: defaultMusicDir()
    std::filesystem::path demoDir;   // empty: defaultDemoDir(); played when the music folder has no channel
};

class Station {
public:
    // Binds a port chosen by the system at once; the music is scanned on the server thread,
    // and requests that arrive meanwhile wait for it.
    explicit Station(StationOptions options = {});
    ~Station();
    Station(const Station &) = delete;
    Station &operator=(const Station &) = delete;

    bool isRunning() const;
    int port() const;
    // The player page, "http://127.0.0.1:<port>/<secret>/". The address is the key to the user's
    // library: hand it only to the program's own pages, never to logs, reports or settings.
    std::string url() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// LUMBRA_MUSIC_DIR, else the XDG music folder (empty when it is the home folder itself).
std::filesystem::path defaultMusicDir();
// LUMBRA_DEMO_DIR, else "station-demo" in the folder of the running program.
std::filesystem::path defaultDemoDir();

}  // namespace station
