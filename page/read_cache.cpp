#include "page/read_cache.h"

namespace page {

namespace {

// A page that keeps changing the ids it is asked for does not pile up requests.
constexpr qsizetype kMostCopies = 16;

}  // namespace

const ReadCache::Answer* ReadCache::find(const QString& key) const
{
    const auto found = m_copies.constFind(key);
    if (found == m_copies.constEnd() || found->age.elapsed() >= m_maxAgeMs)
        return nullptr;
    return &found->answer;
}

void ReadCache::keep(const QString& key, const Answer& answer, Mark sent)
{
    if (sent != mark())
        return;
    if (m_copies.size() >= kMostCopies && !m_copies.contains(key))
        m_copies.clear();
    Copy& copy = m_copies[key];
    copy.answer = answer;
    copy.age.start();
}

void ReadCache::clear()
{
    ++m_changes;
    m_copies.clear();
}

}  // namespace page
