// The download window: a browser of its own on the song's download page, and the panel that slides
// up with the song's title and a progress bar when the page's file download is taken over.
#pragma once

#include "download/transfer.h"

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

    // The address of the last navigation of the browser, frames and server redirects included.
    const QString& downloadURL() const { return m_downloadURL; }

    void Navigate(const QString& url);

    void EmbeddedWB1BeforeNavigate2(const QUrl& url);
    // The page started a file download; an empty pszRedir (no redirect) drops it.
    void EmbeddedWB1FileDownload(const QString& pszRedir);
    void DownloadPnUP();
    void DownloadPnDown();
    void btnDownClick();
    void FormClose();

    page::PageHost* EmbeddedWB1 = nullptr;
    QWidget* pnlRoot = nullptr;
    QLabel* lblName = nullptr;
    QProgressBar* pb1 = nullptr;
    QPushButton* btnDown = nullptr;

    // With QtWebEngine a download request carries only its final address (after redirects), and
    // every hop of a server redirect is reported as a navigation. The address the redirect led to
    // is therefore the request's address when it differs from the one the load started with.
    static QString redirectAddress(const QUrl& requested, const QUrl& loadStarted);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void takeOver(QWebEngineDownloadRequest* request);
    void setSongName(const QString& name);

    DownloadSources m_sources;
    std::unique_ptr<page::PageHost> m_browser;
    QString m_downloadURL;
    QUrl m_loadStarted;
    std::vector<std::shared_ptr<ProgressLink>> m_progressLinks;
};

}  // namespace download
