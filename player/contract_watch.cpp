#include "player/contract_watch.h"

#include "page/page_host.h"
#include "page/service_page.h"
#include "player/now_playing.h"

#include <array>

using namespace Qt::StringLiterals;

namespace player {

ContractWatch::ContractWatch(page::PageHost& wbParse, std::function<void(std::function<void()>)> run, Options options)
    : m_wbParse(wbParse), m_run(std::move(run)), m_options(options)
{
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_run([this] { check(); }); });
    m_timer.start(m_options.checkEveryMs);
}

void ContractWatch::setOptions(Options options)
{
    m_options = options;
    if (!m_resting)
        m_timer.start(m_options.checkEveryMs);
}

void ContractWatch::setResting(bool resting)
{
    if (m_resting == resting)
        return;
    m_resting = resting;
    if (resting)
        m_timer.stop();
    else
        m_timer.start(m_options.checkEveryMs);
}

void ContractWatch::pageLoaded()
{
    m_missingSince.invalidate();
}

void ContractWatch::check()
{
    // What a song's read and the controls need; the channel list and the song link are used later
    // and less often, and their absence leaves the playing song readable.
    static const std::vector<page::Read> reads = [] {
        const std::span<const page::Read> song = NowPlaying::songReads();
        std::vector<page::Read> all(song.begin(), song.end());
        all.push_back(page::Read(page::service::kLyrics, page::Read::Member::className));
        all.push_back(page::Read(page::service::kPlayButton, page::Read::Member::className));
        all.push_back(page::Read(page::service::kSkipButton, page::Read::Member::className));
        return all;
    }();
    std::vector<page::ReadResult> values;
    try {
        // Asked afresh: an id that comes back is a change the page's own watch may not report.
        values = m_wbParse.read(reads);
    } catch (const page::PageError&) {
        // No page answers (gone, loading, stuck): that says nothing about its contract.
        return;
    }
    bool kept = values.size() == reads.size();
    for (const page::ReadResult& value : values)
        kept = kept && value.value.has_value();
    if (kept) {
        m_missingSince.invalidate();
        setUnreadable(false);
        return;
    }
    if (!m_missingSince.isValid())
        m_missingSince.start();
    if (m_missingSince.elapsed() >= m_options.missingForMs)
        setUnreadable(true);
}

void ContractWatch::setUnreadable(bool unreadable)
{
    if (m_unreadable == unreadable)
        return;
    m_unreadable = unreadable;
    Q_EMIT unreadableChanged(unreadable);
}

}  // namespace player
