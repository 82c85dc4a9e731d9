#include "page/web_page.h"

#include "page/dom_script.h"
#include "page/engine_callback.h"
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace page {

namespace {

// The engine refuses every new window of a silent page anyway, but each refused window.open still
// costs the browser process memory it never gives back: a page calling it in a loop grew the
// program by megabytes a second. In the page's own world window.open answers as a refused one
// does, at once, and the page cannot put the original back.
void refuseWindowOpenInThePage(QWebEnginePage& page)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("lumbra-no-popups"));
    script.setSourceCode(QStringLiteral(
        "Object.defineProperty(window, 'open', { value: () => null, writable: false, configurable: false });"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    page.scripts().insert(script);
}

}  // namespace

WebPage::WebPage(QWebEngineProfile* profile, bool silent, QObject* parent)
    : QWebEnginePage(profile, parent), m_silent(silent)
{
    if (silent)
        refuseWindowOpenInThePage(*this);
}

QWebEnginePage* WebPage::createWindow(WebWindowType)
{
    return nullptr;
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    const EngineCallback inEngine;
    if (type == NavigationTypeRedirect)
        Q_EMIT redirectFollowed(url, isMainFrame);
    else
        Q_EMIT navigationStarting(url, isMainFrame);
    return true;
}

void WebPage::javaScriptAlert(const QUrl& securityOrigin, const QString& msg)
{
    if (!m_silent)
        QWebEnginePage::javaScriptAlert(securityOrigin, msg);
}

bool WebPage::javaScriptConfirm(const QUrl& securityOrigin, const QString& msg)
{
    return m_silent ? false : QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
}

bool WebPage::javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                               const QString& defaultValue, QString* result)
{
    return m_silent ? false : QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int lineNumber, const QString& sourceID)
{
    // Only ever a reason to read again, so it does not matter who sent it.
    if (message == kChangeMark) {
        Q_EMIT readsMayHaveChanged();
        return;
    }
    if (!m_silent)
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

QStringList WebPage::chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                                 const QStringList& acceptedMimeTypes)
{
    return m_silent ? QStringList() : QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
}

}  // namespace page
