#include "download/download_windows.h"

#include "download/browser_cookies.h"

namespace download {

namespace {
// How long the program's end waits for running transfers to stop and clean up after themselves.
constexpr std::chrono::milliseconds kStopWait{3000};
}  // namespace

DownloadWindows::DownloadWindows(QWebEngineProfile* profile, std::function<QString()> songTitle,
                                 std::function<QString()> savePath, RetryPolicy retry)
    : m_cookies(std::make_unique<BrowserCookies>(profile)), m_transfers(std::make_shared<TransferControl>())
{
    m_sources.songTitle = std::move(songTitle);
    m_sources.savePath = std::move(savePath);
    m_sources.profile = profile;
    m_sources.cookies = m_cookies.get();
    m_sources.transfers = m_transfers;
    m_sources.retry = retry;
}

DownloadWindows::~DownloadWindows()
{
    // The windows go first, so no poller can post to a bar that is being destroyed.
    m_download = nullptr;
    m_windows.clear();
    m_transfers->stopAll(kStopWait);
}

Tdownload* DownloadWindows::create()
{
    m_windows.push_back(std::make_unique<Tdownload>(m_sources));
    m_download = m_windows.back().get();
    return m_download;
}

}  // namespace download
