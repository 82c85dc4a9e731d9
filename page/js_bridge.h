// Synchronous calls of the document operations in the page: the request travels as a JSON
// literal into the application's isolated script world, and a nested event loop waits for the answer.
#pragma once

#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class QWebEnginePage;

namespace page {

class HandlerGate;

class JsBridge {
public:
    JsBridge(QWebEnginePage* page, HandlerGate* gate, int timeoutMs);

    // Puts the operations into every new document of the page once it has been parsed, so that
    // making the program's script world costs the page's loading nothing; a call that comes
    // earlier brings them along (call()).
    void install();

    // Runs one operation and gives its value; a refusal, a page that is gone or one that does
    // not answer in time raises PageError. Once a call has run out of time, the page's script is
    // taken to be stuck: every further call fails at once, without waiting, until the page
    // answers again (the late answer, or a probe sent while calls are being refused).
    // With `watched` the page keeps the read and its answer and says when the answer would change
    // (see domLibrary); `watched` tells whether it does so for the document that answered.
    QVariant call(const QString& op, const QJsonArray& args, bool* watched = nullptr);

    // True from a call that ran out of time until the page answers again.
    bool pageStuck() const { return m_breaker->stuck; }

    // The script text of one request; the arguments appear only as a JSON literal. `keep`: the page
    // keeps the request and its answer and watches it.
    static QString requestScript(const QString& op, const QJsonArray& args, bool withLibrary, bool keep = false);

private:
    struct Breaker {
        bool stuck = false;
        bool probing = false;
    };

    QVariant runAndWait(const QString& script);
    void probe();

    QPointer<QWebEnginePage> m_page;
    // Shared with answers still on their way, which may outlive the bridge.
    std::shared_ptr<Breaker> m_breaker = std::make_shared<Breaker>();
    HandlerGate* m_gate;
    int m_timeoutMs;
};

}  // namespace page
