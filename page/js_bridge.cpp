#include "page/js_bridge.h"

#include "page/dom_script.h"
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
}

void JsBridge::install()
{
    QWebEngineScript script;
    script.setName(u"lumbra-dom"_s);
    script.setSourceCode(domLibrary());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(false);
    m_page->scripts().insert(script);
}

QString JsBridge::requestScript(const QString& op, const QJsonArray& args, bool withLibrary)
{
    const QJsonObject request{{u"op"_s, op}, {u"args"_s, args}};
    // JSON text is a JavaScript expression: whatever the strings hold stays inside the literal.
    const QString literal = QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    if (withLibrary)
        return domLibrary() + u"\n__lumbra.run("_s + literal + u");"_s;
    return u"globalThis.__lumbra ? __lumbra.run("_s + literal + u") : null;"_s;
}

QVariant JsBridge::call(const QString& op, const QJsonArray& args)
{
    const HandlerGate::PageCall marker(m_gate);
    QVariant answer = runAndWait(requestScript(op, args, false));
    // A document made before the library was installed, or one the engine did not give it to.
    if (answer.isNull())
        answer = runAndWait(requestScript(op, args, true));
    const QVariantMap map = answer.toMap();
    if (map.isEmpty())
        throw PageError("the page gave no answer");
    if (!map.value(u"ok"_s).toBool())
        throw PageError(map.value(u"e"_s).toString().toStdString());
    return map.value(u"v"_s);
}

QVariant JsBridge::runAndWait(const QString& script)
{
    if (!m_page)
        throw PageError("the page is gone");
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    m_page->runJavaScript(script, world, [answer, waiting](const QVariant& value) {
        answer->done = true;
        answer->value = value;
        if (waiting)
            waiting->quit();
    });
    if (!answer->done) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(m_page.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        limit.start(m_timeoutMs);
        loop.exec();
    }
    if (!answer->done)
        throw PageError(m_page ? "the page did not answer in time" : "the page is gone");
    return answer->value;
}

}  // namespace page
