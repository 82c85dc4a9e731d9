/*
 * Answers reads from a hash of kept copies keyed by request text; keep stores an answer only while
 * its mark still equals the change count, and clear raises that count so answers of reads still in
 * flight are dropped.
 */
#include "page/read_cache.h"

namespace page {

namespace {

// A page that keeps changing the ids it is asked for does not pile up requests.
constexpr qsizetype kMostCopies = 16;

bool saysTheSongStandsStill(const ReadCache::Answer& answer)
{
    const auto* snapshot = std::get_if<LyricSnapshot>(&answer);
    return snapshot && snapshot->media && !snapshot->media->running;
}

}  // namespace

const ReadCache::Answer* ReadCache::find(const QString& key) const
{
    const auto found = m_copies.constFind(key);
    if (found == m_copies.constEnd() || found->age.elapsed() >= found->maxAgeMs)
        return nullptr;
    return &found->answer;
}

void ReadCache::keep(const QString& key, const Answer& answer, Mark sent)
{
    // A clear between sending the read and keeping its answer moved the mark on, so the answer may
    // describe an older page.
    if (sent != mark())
        return;
    // A new key arriving at sixteen kept copies empties the whole hash rather than evicting one
    // copy.
    if (m_copies.size() >= kMostCopies && !m_copies.contains(key))
        m_copies.clear();
    Copy& copy = m_copies[key];
    copy.answer = answer;
    copy.age.start();
    copy.maxAgeMs = saysTheSongStandsStill(answer) ? m_restingMaxAgeMs : m_maxAgeMs;
}

void ReadCache::clear()
{
    ++m_changes;
    m_copies.clear();
}

}  // namespace page
