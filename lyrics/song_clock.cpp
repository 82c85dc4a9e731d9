/*
 * Extrapolates the media position from the last distinct reading plus the time elapsed since it
 * while running.
 */
#include "lyrics/song_clock.h"

#include <chrono>

namespace lyrics {

SongClock::SongClock(Now now) : m_now(std::move(now))
{
    if (!m_now) {
        m_now = [] {
            using namespace std::chrono;
            return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
    }
}

void SongClock::take(const std::optional<page::MediaClock>& reading)
{
    if (!reading) {
        m_reading.reset();
        return;
    }
    // A repeated reading keeps the old m_readAt, so the position keeps advancing.
    if (m_reading && *m_reading == *reading)
        return;
    m_reading = reading;
    m_readAt = m_now();
}

std::optional<qint64> SongClock::position() const
{
    if (!m_reading)
        return std::nullopt;
    // Example: 2760 read running at 1000 gives 3260 at 1500; paused stays 2760.
    return m_reading->positionMs + (m_reading->running ? m_now() - m_readAt : 0);
}

}  // namespace lyrics
