/*
 * Brings the service page back after a failed load or an ended renderer. Each fault schedules one
 * reload of the address the caller's function gives: at once the first time, then after a delay
 * that doubles from firstDelayMs up to maxDelayMs. A successful load stops any due reload and
 * starts an up-time clock, and a page that stays up for wellAfterMs resets the fault count.
 * pageLost, pageLoaded and pageBack are queued to the event loop, so their handlers run after the
 * engine's callback has returned. Where the system reports reachability, coming online cuts a
 * pending wait short.
 */
#include "page/page_recovery.h"

#include <QMetaEnum>
#include <QNetworkInformation>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace page {

namespace {

// Log text for a renderer's end; a status outside the four known ones is shown by its number.
QString terminationName(int status)
{
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus: return u"ended normally"_s;
    case QWebEnginePage::AbnormalTerminationStatus: return u"ended abnormally"_s;
    case QWebEnginePage::CrashedTerminationStatus: return u"crashed"_s;
    case QWebEnginePage::KilledTerminationStatus: return u"was killed"_s;
    }
    return u"ended (status %1)"_s.arg(status);
}

// The network's reachability where the system offers it (NetworkManager); none elsewhere, where a
// failed load is only tried again on its schedule.
QNetworkInformation* reachability()
{
    if (!QNetworkInformation::instance()) {
        // Loading is tried once per process: a system without a backend stays without one.
        static const bool tried = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        Q_UNUSED(tried);
    }
    QNetworkInformation* info = QNetworkInformation::instance();
    // A backend without the reachability feature counts as none, so the constructor connects
    // nothing.
    return info && info->supports(QNetworkInformation::Feature::Reachability) ? info : nullptr;
}

}  // namespace

// The address function is asked at each reload, so an address changed meanwhile is the one loaded
// again.
PageRecovery::PageRecovery(QWebEnginePage* page, Options options, std::function<QUrl()> address)
    : QObject(page), m_page(page), m_options(options), m_address(std::move(address))
{
    // Single-shot: one fault starts exactly one reload, and fault tells from isActive whether one
    // is already due.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &PageRecovery::loadAgain);
    connect(page, &QWebEnginePage::loadingChanged, this, &PageRecovery::loadingChanged);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                rendererEnded(int(status), exitCode);
            });
    if (QNetworkInformation* info = reachability()) {
        connect(info, &QNetworkInformation::reachabilityChanged, this, [this](QNetworkInformation::Reachability r) {
            if (r == QNetworkInformation::Reachability::Online)
                networkReachable();
        });
    }
}

PageRecovery::~PageRecovery() = default;

int PageRecovery::pendingLoadInMs() const
{
    // Milliseconds until the due reload, or -1 when none is due.
    return m_retry.isActive() ? m_retry.remainingTime() : -1;
}

void PageRecovery::loadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_retry.stop();
        // fault compares this clock with wellAfterMs to decide whether the earlier faults have
        // ended.
        m_upSince.start();
        QMetaObject::invokeMethod(this, [this] { Q_EMIT pageLoaded(); }, Qt::QueuedConnection);
        // m_down pairs one pageBack with the one pageLost of the same outage.
        if (m_down) {
            m_down = false;
            std::fprintf(stderr, "Lumbra5: the service page runs again (%s)\n",
                         qPrintable(info.url().toDisplayString()));
            QMetaObject::invokeMethod(this, [this] { Q_EMIT pageBack(); }, Qt::QueuedConnection);
        }
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        fault(u"loading %1 failed: %2 (%3)"_s.arg(info.url().toDisplayString(), info.errorString())
                  .arg(info.errorCode()));
        return;
    case QWebEngineLoadingInfo::LoadStartedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // A load stopped by a newer one is no fault: the newer one reports for both.
        return;
    }
}

void PageRecovery::rendererEnded(int status, int exitCode)
{
    fault(u"the page's renderer %1, exit code %2"_s.arg(terminationName(status)).arg(exitCode));
}

void PageRecovery::fault(const QString& why)
{
    // Only a new fault counts: a load that fails while one is already due adds nothing.
    if (m_retry.isActive())
        return;
    if (m_upSince.isValid() && m_upSince.elapsed() >= m_options.wellAfterMs)
        m_faults = 0;
    // Invalidated so that a second fault before the next successful load keeps the count.
    m_upSince.invalidate();
    int delayMs = 0;
    if (m_faults > 0) {
        // With firstDelayMs 2000 and maxDelayMs 60000, faults one to seven wait 0, 2000, 4000,
        // 8000, 16000, 32000, then 60000 ms. Capping the doublings at 20 bounds the shift, and
        // max() keeps the cap at least firstDelayMs.
        const int doublings = std::min(m_faults - 1, 20);
        delayMs = int(std::min<qint64>(qint64(m_options.firstDelayMs) << doublings,
                                       std::max(m_options.maxDelayMs, m_options.firstDelayMs)));
    }
    ++m_faults;
    std::fprintf(stderr, "Lumbra5: %s; loading the service page again %s\n", qPrintable(why),
                 delayMs == 0 ? "now" : qPrintable(u"in %1 s"_s.arg(delayMs / 1000.0)));
    m_retry.start(delayMs);
    if (!m_down) {
        m_down = true;
        QMetaObject::invokeMethod(this, [this, why] { Q_EMIT pageLost(why); }, Qt::QueuedConnection);
    }
}

void PageRecovery::loadAgain()
{
    const QUrl address = m_address ? m_address() : QUrl();
    // Without an address nothing is loaded, and the fault count stands until a load succeeds.
    if (address.isEmpty())
        return;
    m_page->load(address);
}

void PageRecovery::networkReachable()
{
    // The wait was for the network; it is back.
    if (m_retry.isActive())
        m_retry.start(0);
}

}  // namespace page
