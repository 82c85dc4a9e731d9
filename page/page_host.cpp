#include "page/page_host.h"

#include "page/handler_gate.h"
#include "page/js_bridge.h"
#include "page/page_recovery.h"
#include "page/read_json.h"
#include "page/web_page.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkProxy>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace page {

namespace {

QJsonObject handleJson(const Node& node)
{
    return QJsonObject{{u"d"_s, node.document}, {u"i"_s, node.id}};
}

Node nodeFrom(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    if (map.isEmpty())
        throw PageError("the page gave no node");
    return Node{map.value(u"d"_s).toString(), map.value(u"i"_s).toInt()};
}

QString textFrom(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        throw PageError("the page gave no text");
    return value.toString();
}

// Ctrl+N has no effect on the page.
class NewWindowKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            auto* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_N && (key->modifiers() & Qt::ControlModifier))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Until a page's own title is known the engine shows its address instead and reports that as a
// title change too; the document named nothing, so it is not passed on.
bool isAddressStandIn(const QString& title, const QUrl& address)
{
    if (title.isEmpty() || address.isEmpty())
        return false;
    QString shown = address.toString(QUrl::RemoveScheme);
    if (shown.startsWith(QStringLiteral("//")))
        shown.remove(0, 2);
    QString bare = shown;
    if (bare.endsWith(u'/'))
        bare.chop(1);
    return title == address.toString() || title == shown || title == bare
           || (address.isLocalFile() && title == address.fileName());
}

}  // namespace

PageHost::PageHost(QWidget* parent, Options options)
    : m_options(options), m_cache(options.copyMaxAgeMs, options.restingCopyMaxAgeMs)
{
    QWebEngineProfile* profile = options.profile ? options.profile : QWebEngineProfile::defaultProfile();
    m_view = new QWebEngineView(parent);
    m_page = new WebPage(profile, options.silent, m_view);
    m_page->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    m_page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, !options.silent);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->installEventFilter(new NewWindowKeyFilter(m_view));

    m_bridge = std::make_unique<JsBridge>(m_page, options.gate, options.callTimeoutMs);
    m_bridge->install();

    connect(m_view, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        readsMayHaveChanged();
        if (!isAddressStandIn(title, m_page->url()))
            QMetaObject::invokeMethod(this, [this, title] { Q_EMIT titleChanged(title); }, Qt::QueuedConnection);
    });
    connect(m_page, &WebPage::navigationStarting, this, &PageHost::navigationStarting);
    connect(m_page, &WebPage::redirectFollowed, this, &PageHost::redirectFollowed);
    // A new document, or the same one at a new address, has no watch that covers the copies.
    connect(m_page, &WebPage::readsMayHaveChanged, this, &PageHost::readsMayHaveChanged);
    connect(m_page, &QWebEnginePage::loadStarted, this, &PageHost::readsMayHaveChanged);
    connect(m_page, &QWebEnginePage::urlChanged, this, &PageHost::readsMayHaveChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &PageHost::readsMayHaveChanged);
    if (options.retryFirstMs > 0) {
        PageRecovery::Options recovery;
        recovery.firstDelayMs = options.retryFirstMs;
        recovery.maxDelayMs = options.retryMaxMs;
        m_recovery = new PageRecovery(m_page, recovery, [this] { return m_target.isEmpty() ? m_page->url() : m_target; });
    }
    connect(m_page, &QWebEnginePage::loadFinished, this, &PageHost::readsMayHaveChanged);
    connect(m_page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* auth, const QString& proxyHost) {
                if (m_proxy.apply && proxyHost == m_proxy.host && !m_proxy.user.isEmpty()) {
                    auth->setUser(m_proxy.user);
                    auth->setPassword(m_proxy.password);
                }
            });
}

PageHost::~PageHost()
{
    delete m_view.data();
}

std::unique_ptr<PageHost> PageHost::createHidden(QWidget* mainWindow, HandlerGate* gate)
{
    Options options;
    options.gate = gate;
    options.retryFirstMs = 2000;
    // A Wayland client cannot place a window; a window of its own would show on the screen.
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        auto host = std::make_unique<PageHost>(mainWindow, options);
        host->view()->setGeometry(216, -1000, 1024, 768);
        host->view()->show();
        return host;
    }
    // Unmanaged (no task bar entry, no focus, no placement by the window manager), left of and
    // above every screen, whose X11 coordinates are never negative, and one pixel small. The view
    // inside is shown, laid out and rendered at its full size, but lies just below that one pixel:
    // none of it is visible, so its frames are never composed into the window (which would cost
    // the software rasteriser its shaders at start and a blit per frame) and the page still sees
    // itself shown.
    auto window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint
                                                          | Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowTitle(u"Lumbra5 page"_s);
    window->setGeometry(-3000, -3000, 1, 1);
    auto host = std::make_unique<PageHost>(window.get(), options);
    host->view()->setGeometry(0, 1, 1024, 768);
    host->m_window = std::move(window);
    host->m_window->show();
    return host;
}

QWebEngineView* PageHost::view() const
{
    return m_view;
}

QWebEnginePage* PageHost::webPage() const
{
    return m_page;
}

QWebEngineProfile* PageHost::profile() const
{
    return m_page ? m_page->profile() : nullptr;
}

void PageHost::Navigate(const QString& url)
{
    if (!m_view)
        return;
    readsMayHaveChanged();
    const QFileInfo folder(url);
    if (!url.isEmpty() && folder.isDir()) {
        // The local form of "file:///" + the folder's address.
        m_view->load(QUrl::fromLocalFile(folder.absoluteFilePath()));
        return;
    }
    if (url.trimmed().isEmpty())
        return;
    QUrl address(url);
    if (address.scheme().isEmpty())
        address = QUrl::fromUserInput(url);
    m_target = address;
    m_view->load(address);
}

void PageHost::readsMayHaveChanged()
{
    m_cache.clear();
}

QVariant PageHost::call(const char* op, const QJsonArray& args)
{
    ++m_pageCalls;
    return m_bridge->call(QString::fromLatin1(op), args);
}

ReadCache::Answer PageHost::ask(const ReadRequest& request, AnswerDecoder decode)
{
    // The one place a read's reuse policy is looked at.
    const bool reusable = request.reuse == Reuse::WhileUnchanged;
    if (reusable) {
        if (const ReadCache::Answer* kept = m_cache.find(request.key))
            return *kept;
    }
    const ReadCache::Mark sent = m_cache.mark();
    bool watched = false;
    QVariant value;
    ++m_pageCalls;
    try {
        value = m_bridge->call(QString::fromLatin1(request.op), request.args, reusable ? &watched : nullptr);
    } catch (const PageError&) {
        // A page that did not answer may have changed in any way meanwhile.
        readsMayHaveChanged();
        throw;
    }
    ReadCache::Answer answer = decode(value);
    // Kept only when the page watches what it read.
    if (watched)
        m_cache.keep(request.key, answer, sent);
    return answer;
}

Node PageHost::Document()
{
    return nodeFrom(call("document", {}));
}

std::optional<Node> PageHost::ElementById(const QString& id)
{
    const QVariant value = call("byId", {id});
    if (value.isNull())
        return std::nullopt;
    return nodeFrom(value);
}

QString PageHost::ElementAttribute(const Node& element, const QString& name)
{
    return textFrom(call("attr", {handleJson(element), name}));
}

void PageHost::ClickLinkByText(const QString& text)
{
    call("clickLink", {text});
}

QWidget* PageHost::pageWindow() const
{
    return m_view ? m_view->focusProxy() : nullptr;
}

void PageHost::leftClickAt(QPoint clientPoint)
{
    QWidget* target = pageWindow();
    if (!target)
        return;
    const QPointF local(clientPoint);
    const QPointF inWindow = target->mapTo(target->window(), local);
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, inWindow, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, inWindow, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

QString PageHost::innerText(const Node& element)
{
    return textFrom(call("member", {handleJson(element), u"innerText"_s}));
}

QString PageHost::innerHTML(const Node& element)
{
    return textFrom(call("member", {handleJson(element), u"innerHTML"_s}));
}

QString PageHost::className(const Node& element)
{
    return textFrom(call("member", {handleJson(element), u"className"_s}));
}

int PageHost::childCount(const Node& element)
{
    return call("childCount", {handleJson(element)}).toInt();
}

Node PageHost::childAt(const Node& element, int index)
{
    return nodeFrom(call("childAt", {handleJson(element), index}));
}

std::vector<Node> PageHost::children(const Node& element)
{
    std::vector<Node> out;
    for (const QVariant& item : call("children", {handleJson(element)}).toList())
        out.push_back(nodeFrom(item));
    return out;
}

void PageHost::click(const Node& node)
{
    call("click", {handleJson(node)});
}

Node PageHost::firstchild(const Node& node)
{
    return nodeFrom(call("firstchild", {handleJson(node)}));
}

std::vector<ReadResult> PageHost::read(std::span<const Read> reads, Reuse reuse)
{
    ReadRequest request{"read", {}, reuse, {}};
    request.args.append(readsJson(reads));  // a braced list of one array would copy that array instead
    if (reuse != Reuse::Never)
        request.key = JsBridge::requestScript(QString::fromLatin1(request.op), request.args, false);
    return std::get<std::vector<ReadResult>>(
        ask(request, [](const QVariant& value) { return ReadCache::Answer(readResultsFrom(value)); }));
}

std::vector<ReadResult> PageHost::readTexts(const QStringList& ids)
{
    std::vector<Read> reads;
    for (const QString& id : ids)
        reads.push_back(Read{id});
    return read(reads);
}

LyricSnapshot PageHost::lyricSnapshot(const QString& containerId, std::span<const Read> alsoRead, int maxLines,
                                      Reuse reuse)
{
    if (!m_lyricRequest || m_lyricRequest->containerId != containerId || m_lyricRequest->maxLines != maxLines
        || !std::ranges::equal(m_lyricRequest->alsoRead, alsoRead)) {
        ReadRequest request{"lyrics", QJsonArray{containerId, readsJson(alsoRead), maxLines}, Reuse::Never, {}};
        request.key = JsBridge::requestScript(QString::fromLatin1(request.op), request.args, false);
        m_lyricRequest = LyricRequest{containerId, {alsoRead.begin(), alsoRead.end()}, maxLines, std::move(request)};
    }
    m_lyricRequest->request.reuse = reuse;
    return std::get<LyricSnapshot>(
        ask(m_lyricRequest->request, [](const QVariant& value) { return ReadCache::Answer(lyricSnapshotFrom(value)); }));
}

void PageHost::setProxyConfiguration(bool apply, const QString& host, int port, const QString& user,
                                     const QString& password)
{
    m_proxy = ProxyConfiguration{apply, host, port, user, password};
    // The engine follows Qt's application proxy while it runs, but lazily: a change is noticed
    // when the next request asks for its proxy, and that one request still goes the old way.
    // The user name and password are offered when the proxy asks. Off: the desktop's own setting.
    if (apply) {
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host,
                                                         static_cast<quint16>(port), user, password));
    } else {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        QNetworkProxyFactory::setUseSystemConfiguration(true);
    }
}

}  // namespace page
