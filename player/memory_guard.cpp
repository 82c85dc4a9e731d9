/*
 * Measures the page's renderer at each song change and loads the page again when it holds more
 * than the limit. The first measured song only records a baseline and, when no limit was
 * configured, derives the limit from it.
 */
#include "player/memory_guard.h"

#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>

namespace player {

namespace {

double mebibytes(std::uint64_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

}  // namespace

MemoryGuard::MemoryGuard(QWebEnginePage& page, Options options, Measure measure)
    : m_page(page), m_options(options), m_measure(std::move(measure)), m_limit(options.limitBytes)
{
}

void MemoryGuard::songChanged()
{
    const std::optional<std::uint64_t> held = m_measure(m_page.renderProcessPid());
    // A failed measurement skips this change entirely, so the baseline waits for the first song
    // that can be measured.
    if (!held)
        return;
    if (!m_sawFirstSong) {
        // The first song's figure is the page's working size; the check starts with the next song.
        m_sawFirstSong = true;
        m_firstSong = *held;
        // For example, a first song at 500 MiB gives max(1500 MiB, 1 GiB) = 1500 MiB, while at 200
        // MiB the 1 GiB floor wins.
        if (m_limit == 0)
            m_limit = std::max(3 * m_firstSong, kLeastAutoLimit);
        return;
    }
    if (*held <= m_limit)
        return;
    // The interval counts from the previous reload; before any reload the timer is invalid and
    // nothing waits.
    if (m_sinceReload.isValid() && m_sinceReload.elapsed() < m_options.minIntervalMs)
        return;
    std::fprintf(stderr,
                 "Lumbra5: the page's renderer holds %.0f MiB, over its limit of %.0f MiB (%.0f MiB after the "
                 "first song); loading the page again at this song change\n",
                 mebibytes(*held), mebibytes(m_limit), mebibytes(m_firstSong));
    m_sinceReload.start();
    ++m_reloads;
    m_page.load(m_page.url());
}

}  // namespace player
