// Every download window of the run, the newest named `download`; they live until the program ends,
// and so do the transfers they started, which are asked to stop when the owner goes.
#pragma once

#include "download/download_window.h"

#include <memory>
#include <vector>

namespace download {

class BrowserCookies;

class DownloadWindows {
public:
    // The windows' browsers share `profile` (the hidden page's, so they share its session).
    DownloadWindows(QWebEngineProfile* profile, std::function<QString()> songTitle,
                    std::function<QString()> savePath, RetryPolicy retry = {});
    ~DownloadWindows();
    DownloadWindows(const DownloadWindows&) = delete;
    DownloadWindows& operator=(const DownloadWindows&) = delete;

    // A new window, shown at once with an empty browser; it becomes `download`.
    Tdownload* create();

    // The most recently created window, or none before the first.
    Tdownload* download() const { return m_download; }
    std::size_t count() const { return m_windows.size(); }
    // Transfer threads and pollers still running.
    int runningTransfers() const { return m_transfers->running(); }

private:
    DownloadSources m_sources;
    std::unique_ptr<BrowserCookies> m_cookies;
    std::shared_ptr<TransferControl> m_transfers;
    std::vector<std::unique_ptr<Tdownload>> m_windows;
    Tdownload* m_download = nullptr;
};

}  // namespace download
