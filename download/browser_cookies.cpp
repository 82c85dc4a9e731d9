/*
 * Keeps a private cookie jar in step with the engine's cookie store. Additions and removals in the
 * store feed the jar, and loadAllCookies replays the cookies that already existed. headerFor can
 * then build a Cookie header from the jar's matches.
 */
#include "download/browser_cookies.h"

#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace download {

void BrowserCookies::Jar::store(const QNetworkCookie& cookie)
{
    // insertCookie fails when the jar already holds a cookie with the same identity, so that
    // cookie is replaced instead.
    if (!insertCookie(cookie))
        updateCookie(cookie);
}

void BrowserCookies::Jar::forget(const QNetworkCookie& cookie)
{
    deleteCookie(cookie);
}

BrowserCookies::BrowserCookies(QWebEngineProfile* profile, QObject* parent) : QObject(parent)
{
    QWebEngineCookieStore* store = profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& c) { m_jar.store(c); });
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& c) { m_jar.forget(c); });
    // Cookies set before we started listening arrive through cookieAdded as well.
    store->loadAllCookies();
}

std::string BrowserCookies::headerFor(const QUrl& url) const
{
    QByteArray header;
    for (const QNetworkCookie& cookie : m_jar.cookiesForUrl(url)) {
        if (!header.isEmpty())
            header += "; ";
        // Pairs are joined with "; ", giving for example "a=1; b=2".
        header += cookie.name() + '=' + cookie.value();
    }
    return header.toStdString();
}

}  // namespace download
