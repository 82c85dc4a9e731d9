#include "settings/page_proxy.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <iostream>

// How the engine takes up a changed proxy (measured with QtWebEngine 6.4):
// the engine reads the application proxy (QNetworkProxy::applicationProxy and
// QNetworkProxyFactory::usesSystemConfiguration) lazily, from its network thread, when a request
// of a profile asks which proxy to use. The request that notices a change still goes by the
// previous setting; every request after it follows the new one. Waiting does not help, and no
// restart, new page or new profile is needed. So after each change every profile in use makes one
// throw-away request to a loopback port where nothing listens: loopback is never proxied, so this
// request reaches no proxy and fails at once, and the hidden page's next request already follows
// the new setting.
// Logins: the engine keeps a name and password that a proxy accepted and sends them unasked to
// that proxy from then on; a changed password is asked for (and given) only once the proxy refuses
// the old one with 407.

namespace settings {
namespace {

constexpr int loginAttempts = 3;

// A loopback address where nothing listens: the port is taken from the system and released again.
QUrl refusingLoopbackUrl()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
}

}  // namespace

// A blank page of the profile whose only job is the throw-away request.
class PageProxy::ProfileNudge {
public:
    explicit ProfileNudge(QWebEngineProfile* profile) : page(profile) {}
    QWebEnginePage page;
    bool running = false;
};

PageProxy::PageProxy(QObject* parent) : QObject(parent) {}

PageProxy::~PageProxy() = default;

void PageProxy::apply(const ProxyConfiguration& configuration)
{
    m_configuration = configuration;
    m_loginsAnswered = 0;
    if (configuration.apply) {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, configuration.address, configuration.port));
    } else {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    }
    nudgeProfiles();
}

void PageProxy::nudgeProfiles()
{
    if (m_nudges.empty()) {
        Q_EMIT inForce();
        return;
    }
    const QUrl url = refusingLoopbackUrl();
    for (auto& [profile, nudge] : m_nudges) {
        if (!nudge->running) {
            nudge->running = true;
            ++m_pendingProfiles;
        }
        nudge->page.load(url);
    }
}

void PageProxy::attach(QWebEnginePage* page)
{
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* authenticator, const QString& proxyHost) {
                answerLogin(authenticator, proxyHost);
            });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (ok)
            m_loginsAnswered = 0;
    });
    QWebEngineProfile* profile = page->profile();
    if (m_nudges.contains(profile))
        return;
    auto nudge = std::make_unique<ProfileNudge>(profile);
    ProfileNudge* raw = nudge.get();
    connect(&raw->page, &QWebEnginePage::loadFinished, this, [this, raw](bool) {
        if (!raw->running)
            return;
        raw->running = false;
        if (--m_pendingProfiles == 0)
            Q_EMIT inForce();
    });
    m_nudges.emplace(profile, std::move(nudge));
}

bool PageProxy::waitUntilInForce(std::chrono::milliseconds limit)
{
    if (isInForce())
        return true;
    QEventLoop loop;
    connect(this, &PageProxy::inForce, &loop, &QEventLoop::quit);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return isInForce();
}

void PageProxy::answerLogin(QAuthenticator* authenticator, const QString& proxyHost)
{
    if (!m_configuration.apply || ++m_loginsAnswered > loginAttempts) {
        // A null authenticator cancels the request; the page gets the proxy's refusal.
        *authenticator = QAuthenticator();
        std::cerr << "proxy: " << proxyHost.toStdString() << " does not accept the user name and password\n";
        return;
    }
    authenticator->setUser(m_configuration.user);
    authenticator->setPassword(m_configuration.password);
}

}  // namespace settings
