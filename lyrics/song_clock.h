// The song's position between lyric reads: what the page's media element said at the last read,
// carried forward by the monotonic clock while the song plays, and standing still while paused.
#pragma once

#include "page/dom_types.h"

#include <QtGlobal>

#include <functional>
#include <optional>

namespace lyrics {

class SongClock {
public:
    // Milliseconds of a monotonic clock; the steady clock when none is given.
    using Now = std::function<qint64()>;
    explicit SongClock(Now now = {});

    // The position a read gave. The same position and state as last time is the page's copy of
    // an earlier answer, not a new reading: the clock goes on from the reading it had.
    void take(const std::optional<page::MediaClock>& reading);
    // None while the page gives no position.
    std::optional<qint64> position() const;
    bool running() const { return m_reading && m_reading->running; }
    bool known() const { return m_reading.has_value(); }

private:
    Now m_now;
    std::optional<page::MediaClock> m_reading;
    qint64 m_readAt = 0;
};

}  // namespace lyrics
