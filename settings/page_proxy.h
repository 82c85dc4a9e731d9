// Routes the hidden page's connections through the user's proxy while it is on, and through the
// system's own proxy setting while it is off; answers the proxy's login request with the user's name.
#pragma once

#include "settings/proxy_configuration.h"

#include <QObject>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>

class QAuthenticator;
class QTcpServer;
class QWebEnginePage;
class QWebEngineProfile;

namespace settings {

class PageProxy : public QObject {
    Q_OBJECT
public:
    explicit PageProxy(QObject* parent = nullptr);
    ~PageProxy() override;

    const ProxyConfiguration& configuration() const { return m_configuration; }

    // What proxy use off means, set before the engine's first request so that the page follows the
    // desktop's proxy until the settings are applied, and applying them off changes nothing.
    static void followDesktopProxy();

    // Makes the configuration the one the engine's requests follow from now on. Returns at once;
    // inForce() follows when every attached page's profile has taken it up (normally within
    // milliseconds).
    void apply(const ProxyConfiguration& configuration);

    // Answers the proxy logins of this page with the configured user name and password, and keeps
    // its profile up to date with every later apply(). The page's profile must outlive this object.
    void attach(QWebEnginePage* page);

    bool isInForce() const { return m_pendingProfiles == 0; }
    // Waits in a local event loop until the configuration is in force; false after the time limit.
    bool waitUntilInForce(std::chrono::milliseconds limit);

Q_SIGNALS:
    void inForce();

private:
    void answerLogin(QAuthenticator* authenticator, const QString& proxyHost);
    void nudgeProfiles();
    QUrl hangUpUrl();

    ProxyConfiguration m_configuration;
    std::map<QWebEngineProfile*, std::unique_ptr<QWebEnginePage>> m_nudges;
    int m_pendingProfiles = 0;
    std::unique_ptr<QTcpServer> m_hangUp;
    // Logins answered since the last page load that succeeded: a proxy that keeps refusing the
    // name and password must not be answered with them for ever.
    int m_loginsAnswered = 0;
};

}  // namespace settings
