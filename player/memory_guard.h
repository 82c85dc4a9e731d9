// Keeps a page that runs for days from growing without end: when the page's renderer holds more than
// its limit, the page is loaded again at the next song change (never in the middle of a song), at
// most once an hour, with the figures on stderr.
#pragma once

#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <optional>

class QWebEnginePage;

namespace player {

class MemoryGuard {
public:
    struct Options {
        // 0: three times what the renderer held after the first song, at least kLeastAutoLimit.
        std::uint64_t limitBytes = 0;
        // The least time between two loads for memory.
        qint64 minIntervalMs = 3600 * 1000;
    };
    static constexpr std::uint64_t kLeastAutoLimit = std::uint64_t(1) << 30;

    // What a process holds, in bytes, by its id.
    using Measure = std::function<std::optional<std::uint64_t>(std::int64_t pid)>;

    MemoryGuard(QWebEnginePage& page, Options options, Measure measure);

    // A new song has been read: the first one sets the automatic limit, each later one may load
    // the page again.
    void songChanged();

    // The limit in force; 0 while the automatic one is not known yet.
    std::uint64_t limitBytes() const { return m_limit; }
    int reloads() const { return m_reloads; }

private:
    QWebEnginePage& m_page;
    Options m_options;
    Measure m_measure;
    std::uint64_t m_limit = 0;
    std::uint64_t m_firstSong = 0;
    bool m_sawFirstSong = false;
    QElapsedTimer m_sinceReload;
    int m_reloads = 0;
};

}  // namespace player
