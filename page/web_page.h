// The browser page behind a page host: refuses new windows and, when silent, swallows script
// errors and JavaScript dialogs so nothing is ever left open or printed.
#pragma once

#include <QWebEnginePage>

namespace page {

class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    WebPage(QWebEngineProfile* profile, bool silent, QObject* parent);

    bool silent() const { return m_silent; }

Q_SIGNALS:
    // A navigation of the page or a frame begins: a link, a form, a script, a load by address.
    void navigationStarting(const QUrl& url, bool mainFrame);
    // The engine follows a server's redirect (301, 302, 303, 307, 308) to url. It reports each hop
    // of a chain in turn, as a navigation request of the type "redirect" in the same frame; the
    // navigation the chain belongs to was reported by navigationStarting before it.
    void redirectFollowed(const QUrl& url, bool mainFrame);
    // The document script says that something a read looked at may have changed (kChangeMark).
    void readsMayHaveChanged();

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    bool m_silent;
};

}  // namespace page
