// Brings the service page back by itself: a renderer that died (crashed, killed, out of memory) or a
// main-frame load that failed is answered with a new load of the service's address, at once and
// then less and less often while the faults go on, and at once when the network comes back.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class QWebEngineLoadingInfo;
class QWebEnginePage;

namespace page {

class PageRecovery : public QObject {
    Q_OBJECT
public:
    struct Options {
        // After a fault the page is loaded again at once; while faults keep coming, the next load
        // waits firstDelayMs, doubling up to maxDelayMs.
        int firstDelayMs = 2000;
        int maxDelayMs = 60000;
        // A page that has run this long since its last load counts as well again: the next fault
        // starts over with a load at once.
        int wellAfterMs = 30000;
    };

    // `address` gives the service page to load again (it may change through Navigate).
    PageRecovery(QWebEnginePage* page, Options options, std::function<QUrl()> address);
    ~PageRecovery() override;

    void setOptions(Options options) { m_options = options; }

    // True from a fault until the next load of the page has succeeded.
    bool pageDown() const { return m_down; }
    // The faults in a row so far (0 once the page has run well).
    int faultsInARow() const { return m_faults; }
    // Milliseconds until the pending load, -1 when none is pending.
    int pendingLoadInMs() const;

Q_SIGNALS:
    // No page runs any more; `why` is the fault in a few words (also printed on stderr).
    void pageLost(const QString& why);
    // A load after a fault has succeeded: a page runs again.
    void pageBack();
    // Every load of the main frame that succeeded, the first one included.
    void pageLoaded();

private:
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void rendererEnded(int status, int exitCode);
    void fault(const QString& why);
    void loadAgain();
    void networkReachable();

    QWebEnginePage* m_page;
    Options m_options;
    std::function<QUrl()> m_address;
    QTimer m_retry;
    // Since the last successful load; invalid before it.
    QElapsedTimer m_upSince;
    int m_faults = 0;
    bool m_down = false;
};

}  // namespace page
