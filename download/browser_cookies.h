// The download browser's cookies, followed from the profile's cookie store as the engine reports
// them, so a transfer can carry the same session as the page that started it.
#pragma once

#include <QNetworkCookieJar>
#include <QObject>

#include <string>

class QWebEngineProfile;

namespace download {

class BrowserCookies : public QObject {
    Q_OBJECT
public:
    explicit BrowserCookies(QWebEngineProfile* profile, QObject* parent = nullptr);

    // The Cookie header's value the browser would send to url (empty when none), on this thread.
    std::string headerFor(const QUrl& url) const;

private:
    class Jar : public QNetworkCookieJar {
    public:
        using QNetworkCookieJar::QNetworkCookieJar;
        // The engine has already checked each cookie; keep it as given.
        void store(const QNetworkCookie& cookie);
        void forget(const QNetworkCookie& cookie);
    };

    Jar m_jar;
};

}  // namespace download
