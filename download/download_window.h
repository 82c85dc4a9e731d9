// The download window: a browser of its own on the song's download page, and the panel that slides
// up with the song's title and a progress bar when the page's file download is taken over.
#pragma once

#include "transfer.h"

#include <QDialog>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWidget;

namespace page {
class PageHost;
}

namespace download {

class BrowserCookies;

// What a download window reads from the rest of the program, at the time it needs it.
struct DownloadSources {
    std::function<QString()> songTitle;  // the title shown in the main window
    std::function<QString()> savePath;   // the download folder, as stored
    QWebEngineProfile* profile = nullptr;
    const BrowserCookies* cookies = nullptr;
    std::shared_ptr<TransferControl> transfers;
    RetryPolicy retry;
};

class Tdownload : public QDialog {
    Q_OBJECT
public:
    explicit Tdownload(DownloadSources sources);
    ~Tdownload() override;

    // The address of the last navigation of the browser, frames included; a server's redirect is
    // no navigation, so after one this is still the address the redirected load started with.
    const QString& downloadURL() const { return m_downloadURL; }

    void Navigate(const QString& url);

    void EmbeddedWB1BeforeNavigate2(const QUrl& url);
    // The page started a file download; an empty pszRedir (no redirect) drops it. Otherwise the
    // panel slides up and the transfer fetches fileURL, the address downloadURL held when the
    // page started the download. Runs from the event loop, never inside the engine's callback.
    void EmbeddedWB1FileDownload(const QString& pszRedir, const QString& fileURL);
    void DownloadPnUP();
    void DownloadPnDown();
    void btnDownClick();
    void FormClose();

    page::PageHost* EmbeddedWB1 = nullptr;
    QWidget* pnlRoot = nullptr;
    QLabel* lblName = nullptr;
    QProgressBar* pb1 = nullptr;
    // Says in words how the last transfer went (running, saved as which file, or why it failed).
    QLabel* lblState = nullptr;
    QPushButton* btnDown = nullptr;

    // The address a download's request was redirected to, or empty when it was not redirected.
    // What QtWebEngine gives: the download request names only the last address of the chain; the
    // page reports the navigation the chain started with as a navigation, and then each hop as a
    // navigation request of the type "redirect" (PageHost::redirectFollowed). A download comes
    // from a redirect only when its address is the last hop followed since that navigation; any
    // other address (an <a download> link, a data: or blob: address, a plain link to the file)
    // is not one, however it differs from the page loaded last.
    static QString redirectAddress(const QUrl& requested, const QUrl& lastHop);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void takeOver(QWebEngineDownloadRequest* request);
    void setSongName(const QString& name);

    DownloadSources m_sources;
    std::unique_ptr<page::PageHost> m_browser;
    QString m_downloadURL;
    QUrl m_lastHop;  // the last redirect followed since the last navigation
    std::vector<std::shared_ptr<ProgressLink>> m_progressLinks;
};

}  // namespace download
