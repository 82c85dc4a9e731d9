// The main window's download button: opens a download window on the current song's download page.
#pragma once

#include "download/download_windows.h"

#include <functional>

namespace mainwindow {
struct MainForm;
}

namespace page {
class PageHost;
}

namespace download {

class DownloadController {
public:
    // savePath gives the download folder as stored at the time a download starts.
    DownloadController(mainwindow::MainForm& form, page::PageHost& wbParse, std::function<QString()> savePath,
                       RetryPolicy retry = {});

    // Handler of btnDownload. A page without the song link, or a link without an address, ends it
    // with a page::PageError after the new window has opened (it stays, with an empty browser).
    void btnDownloadClick();

    DownloadWindows& windows() { return m_windows; }

private:
    page::PageHost& m_wbParse;
    DownloadWindows m_windows;
};

}  // namespace download
