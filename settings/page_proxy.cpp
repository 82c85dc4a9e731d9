#include "settings/page_proxy.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <iostream>

// How the engine takes up a changed proxy (measured with QtWebEngine 6.4):
// the engine reads the application proxy (QNetworkProxy::applicationProxy and
// QNetworkProxyFactory::usesSystemConfiguration) lazily, from its network thread, when a request
// of a profile asks which proxy to use. The request that notices a change still goes by the
// previous setting; every request after it follows the new one. Waiting does not help, and no
// restart, new page or new profile is needed. So after each change every profile in use makes one
// throw-away request to a loopback port of ours that hangs up at once: loopback is never proxied,
// so this request reaches no proxy and ends at once, and the hidden page's next request already
// follows the new setting.
// Logins: the engine keeps a name and password that a proxy accepted and sends them unasked to
// that proxy from then on; a changed password is asked for (and given) only once the proxy refuses
// the old one with 407.

namespace settings {
namespace {

constexpr int loginAttempts = 3;

}  // namespace

PageProxy::PageProxy(QObject* parent) : QObject(parent) {}

PageProxy::~PageProxy() = default;

QUrl PageProxy::hangUpUrl()
{
    if (!m_hangUp) {
        m_hangUp = std::make_unique<QTcpServer>();
        connect(m_hangUp.get(), &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_hangUp->nextPendingConnection()) {
                socket->close();
                socket->deleteLater();
            }
        });
        if (!m_hangUp->listen(QHostAddress::LocalHost, 0))
            std::cerr << "proxy: no loopback port for taking up proxy changes: "
                      << m_hangUp->errorString().toStdString() << '\n';
    }
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_hangUp->serverPort()));
}

void PageProxy::followDesktopProxy()
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

void PageProxy::apply(const ProxyConfiguration& configuration)
{
    m_configuration = configuration;
    m_loginsAnswered = 0;
    const bool systemBefore = QNetworkProxyFactory::usesSystemConfiguration();
    const QNetworkProxy proxyBefore = QNetworkProxy::applicationProxy();
    if (configuration.apply) {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, configuration.address, configuration.port));
    } else {
        followDesktopProxy();
    }
    // The engine has something to take up only when what it reads has changed (a new name or
    // password is given when the proxy asks); otherwise no throw-away page is made, which at
    // start-up would load beside the service page.
    if (systemBefore == QNetworkProxyFactory::usesSystemConfiguration()
        && proxyBefore == QNetworkProxy::applicationProxy()) {
        if (m_pendingProfiles == 0)
            Q_EMIT inForce();
        return;
    }
    nudgeProfiles();
}

void PageProxy::nudgeProfiles()
{
    if (m_nudges.empty()) {
        Q_EMIT inForce();
        return;
    }
    const QUrl url = hangUpUrl();
    for (auto& [profile, page] : m_nudges) {
        // A request still running may have asked before this change: a new page asks again.
        if (page) {
            page->disconnect(this);
            page.release()->deleteLater();
            --m_pendingProfiles;
        }
        ++m_pendingProfiles;
        page = std::make_unique<QWebEnginePage>(profile);
        page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        connect(page.get(), &QWebEnginePage::loadFinished, this, [this, slot = &page](bool) {
            // Released once its request has ended; a later change makes a new one.
            (*slot)->disconnect(this);
            slot->release()->deleteLater();
            if (--m_pendingProfiles == 0)
                Q_EMIT inForce();
        });
        page->load(url);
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
    // One entry per profile; its page exists only while a throw-away request runs.
    m_nudges.try_emplace(page->profile());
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
