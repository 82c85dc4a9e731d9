/*
 * Holds the line being sung, its translation and the next line, and runs a frame timer only while
 * the sweep can visibly move. take() first feeds the page's media reading to the song clock and
 * records when playback stops. It then refreshes the line fields, reparsing the word timing only
 * when something differs, and decides whether frames should run. Each timer tick emits frame() and
 * re-checks, so the timer stops itself once playback halts or the position passes the end of the
 * sweep. One time source serves both the clock's positions and the rest timing.
 */
#include "lyrics/karaoke.h"

#include <chrono>

namespace lyrics {

namespace {

// An empty function is replaced by steady-clock milliseconds, so m_clock and now() always have a
// callable clock.
SongClock::Now steadyOr(SongClock::Now now)
{
    if (now)
        return now;
    return [] {
        using namespace std::chrono;
        return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
}

}  // namespace

// m_now is declared before m_clock, so it is built first and then shared with it. m_stoppedAt
// starts at construction, so rest is counted from creation when nothing has played yet.
Karaoke::Karaoke(SongClock::Now now, QObject* parent)
    : QObject(parent), m_now(steadyOr(std::move(now))), m_clock(m_now), m_stoppedAt(m_now())
{
    m_frames.setInterval(kFrameMs);
    m_frames.setTimerType(Qt::PreciseTimer);
    // frame() comes before the re-check, so views get one last frame at the tick where the timer
    // stops.
    connect(&m_frames, &QTimer::timeout, this, [this] {
        Q_EMIT frame();
        updateFrames();
    });
}

qint64 Karaoke::now() const
{
    return m_now();
}

void Karaoke::take(const std::vector<page::LyricLine>& lines, std::int32_t current,
                   const std::optional<page::MediaClock>& media)
{
    m_clock.take(media);
    // Only the edge from running to stopped sets the time, so later paused reads keep the first
    // stop. Example: a paused read at 10500 after playing gives m_stoppedAt 10500, and
    // restingLongerThan(2000) turns true after 12500.
    if (m_wasPlaying && !m_clock.running())
        m_stoppedAt = now();
    m_wasPlaying = m_clock.running();

    // A current index of -1 or one out of range uses an empty default line, which is how clear()
    // empties everything.
    const bool valid = current >= 0 && std::size_t(current) < lines.size();
    const page::LyricLine none;
    const page::LyricLine& line = valid ? lines[std::size_t(current)] : none;
    const QString next = valid && std::size_t(current) + 1 < lines.size() ? lines[std::size_t(current) + 1].text : QString();
    // The raw words attribute is compared, not the parsed timing, so an unchanged read costs no
    // parse.
    const bool changed = line.text != m_text || line.translation != m_translation || next != m_next
                         || line.words != m_wordsAttribute;
    if (changed) {
        m_text = line.text;
        m_translation = line.translation;
        m_next = next;
        m_wordsAttribute = line.words;
        m_timing = readWordTiming(m_wordsAttribute, m_text.size());
        Q_EMIT lineChanged();
    }
    // This runs on every read, even an unchanged one, because the clock may have started or
    // stopped.
    updateFrames();
    Q_EMIT taken();
}

void Karaoke::clear()
{
    take({}, -1, std::nullopt);
}

double Karaoke::sung() const
{
    // sweeps() implies the clock is known, so position() below always holds a value.
    if (!sweeps())
        return double(m_text.size());
    return sungLength(m_timing, m_text.size(), *m_clock.position());
}

bool Karaoke::restingLongerThan(qint64 restMs) const
{
    return !m_clock.running() && now() - m_stoppedAt > restMs;
}

void Karaoke::setViewerShown(Viewer viewer, bool shown)
{
    (viewer == Viewer::List ? m_listShown : m_barShown) = shown;
    updateFrames();
}

void Karaoke::updateFrames()
{
    const bool wanted = (m_listShown || m_barShown) && sweeps() && m_clock.running()
                        && *m_clock.position() < sweepEndMs(m_timing);
    if (wanted && !m_frames.isActive())
        m_frames.start();
    else if (!wanted && m_frames.isActive())
        m_frames.stop();
}

}  // namespace lyrics
