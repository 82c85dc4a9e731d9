#include "page/js_bridge.h"

#include "page/dom_script.h"
#include "page/engine_callback.h"
#include "page/handler_gate.h"
#include "page/page_error.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <memory>

using namespace Qt::StringLiterals;

namespace page {

namespace {

constexpr quint32 world = QWebEngineScript::ApplicationWorld;

struct Answer {
    bool done = false;
    QVariant value;
};

}  // namespace

JsBridge::JsBridge(QWebEnginePage* page, HandlerGate* gate, int timeoutMs)
    : m_page(page), m_gate(gate), m_timeoutMs(timeoutMs)
{
    // A new document has a script of its own; answers lost with the old one are not waited for.
    QObject::connect(page, &QWebEnginePage::loadFinished, page, [breaker = m_breaker](bool) {
        breaker->stuck = false;
        breaker->probing = false;
    });
    // A page without a renderer answers nothing until it is loaded again: calls fail at once.
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page, [breaker = m_breaker] {
        breaker->stuck = true;
    });
}

void JsBridge::install()
{
    QWebEngineScript script;
    script.setName(u"lumbra-dom"_s);
    script.setSourceCode(domLibrary());
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(world);
    script.setRunsOnSubFrames(false);
    m_page->scripts().insert(script);
}

QString JsBridge::requestScript(const QString& op, const QJsonArray& args, bool withLibrary, bool keep)
{
    QJsonObject request{{u"op"_s, op}, {u"args"_s, args}};
    if (keep)
        request.insert(u"keep"_s, true);
    // JSON text is a JavaScript expression: whatever the strings hold stays inside the literal.
    const QString literal = QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    if (withLibrary)
        return domLibrary() + u"\n__lumbra.run("_s + literal + u");"_s;
    return u"globalThis.__lumbra ? __lumbra.run("_s + literal + u") : null;"_s;
}

QVariant JsBridge::call(const QString& op, const QJsonArray& args, bool* watched)
{
    const HandlerGate::PageCall marker(m_gate);
    const bool keep = watched != nullptr;
    QVariant answer = runAndWait(requestScript(op, args, false, keep));
    // A document made before the library was installed, or one the engine did not give it to.
    if (answer.isNull())
        answer = runAndWait(requestScript(op, args, true, keep));
    const QVariantMap map = answer.toMap();
    if (map.isEmpty())
        throw PageError("the page gave no answer");
    if (!map.value(u"ok"_s).toBool())
        throw PageError(map.value(u"e"_s).toString().toStdString());
    if (watched)
        *watched = map.value(u"w"_s).toBool();
    return map.value(u"v"_s);
}

void JsBridge::probe()
{
    if (m_breaker->probing)
        return;
    m_breaker->probing = true;
    m_page->runJavaScript(u"0"_s, world, [breaker = m_breaker](const QVariant&) {
        breaker->probing = false;
        breaker->stuck = false;
    });
}

QVariant JsBridge::runAndWait(const QString& script)
{
    if (!m_page)
        throw PageError("the page is gone");
    // The answer could only arrive after the callback has returned, so the wait would always run
    // to its limit with every page stalled; a debug build stops right here to show who did it.
    Q_ASSERT_X(!EngineCallback::active(), "page call",
               "a page call waits inside a web-engine callback; queue the work out of the callback");
    if (EngineCallback::active())
        throw PageError("a page call inside a web-engine callback is refused");
    if (m_breaker->stuck) {
        probe();
        throw PageError("the page is not answering");
    }
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    m_page->runJavaScript(script, world, [answer, waiting, breaker = m_breaker](const QVariant& value) {
        answer->done = true;
        answer->value = value;
        // A late answer to a call that ran out of time also says that the page is back.
        breaker->stuck = false;
        if (waiting)
            waiting->quit();
    });
    if (!answer->done) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(m_page.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        QObject::connect(m_page.data(), &QWebEnginePage::renderProcessTerminated, &loop, &QEventLoop::quit);
        limit.start(m_timeoutMs);
        loop.exec();
    }
    if (!answer->done) {
        if (!m_page)
            throw PageError("the page is gone");
        m_breaker->stuck = true;
        throw PageError("the page did not answer in time");
    }
    return answer->value;
}

}  // namespace page
