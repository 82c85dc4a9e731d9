// Synchronous calls of the document operations in the page: the request travels as a JSON
// literal into the application's isolated script world, and a nested event loop waits for the answer.
#pragma once

#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QVariant>

class QWebEnginePage;

namespace page {

class HandlerGate;

class JsBridge {
public:
    JsBridge(QWebEnginePage* page, HandlerGate* gate, int timeoutMs);

    // Puts the operations into every new document of the page before its own scripts run.
    void install();

    // Runs one operation and gives its value; a refusal, a page that is gone or one that does
    // not answer in time raises PageError.
    QVariant call(const QString& op, const QJsonArray& args);

    // The script text of one request; the arguments appear only as a JSON literal.
    static QString requestScript(const QString& op, const QJsonArray& args, bool withLibrary);

private:
    QVariant runAndWait(const QString& script);

    QPointer<QWebEnginePage> m_page;
    HandlerGate* m_gate;
    int m_timeoutMs;
};

}  // namespace page
