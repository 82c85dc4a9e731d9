// The hidden browser that runs the service page (wbParse), and the document operations the
// program reads and drives the page with. Every operation asks the page, except a read that allows
// reuse, which the host's read cache may answer while the page stands still.
#pragma once

#include "page/dom_types.h"
#include "page/read_cache.h"

#include <QJsonArray>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace page {

class HandlerGate;
class JsBridge;
class PageRecovery;
class WebPage;

class PageHost : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Swallow script errors and JavaScript dialogs (the hidden browser). The download
        // window's browser lets the page show its dialogs.
        bool silent = true;
        // Profile shared with the page; the default profile when none is given.
        QWebEngineProfile* profile = nullptr;
        // Handlers deferred while a page call waits; none: calls are still synchronous.
        HandlerGate* gate = nullptr;
        // How long one page call may wait for its answer before it fails.
        int callTimeoutMs = 15000;
        // A failed load of the main frame or a renderer that ended is answered with a new load of
        // the service page at once; while the faults go on, after this long, doubling up to
        // retryMaxMs. 0: nothing is loaded again.
        int retryFirstMs = 0;
        int retryMaxMs = 60000;
        // A kept answer is given again for at most this long, as a net for changes that no page
        // watch sees (a style sheet's rules, a sibling selector): six lyric ticks. A lyric read
        // whose media element stands still is given again for up to the second figure (a paused
        // song; see ReadCache).
        int copyMaxAgeMs = 3000;
        int restingCopyMaxAgeMs = 15000;
    };

    // The view becomes a child of parent (the caller places and sizes it).
    PageHost(QWidget* parent, Options options);
    ~PageHost() override;

    // Creates the hidden browser of the main window: 1024 x 768, shown, so it is laid out and
    // rendered but never in the visible area. Where windows can be placed (X11) the view lies in a
    // one-pixel window of its own outside every screen: it stays mapped, and so takes the page's
    // presses, whether the main window is shown or not, the main window never composes the
    // engine's surface, and the view's frames are composed for one pixel only. Elsewhere (Wayland)
    // it is a child of the main window at (216, -1000).
    static std::unique_ptr<PageHost> createHidden(QWidget* mainWindow, HandlerGate* gate);

    QWebEngineView* view() const;
    QWebEnginePage* webPage() const;
    QWebEngineProfile* profile() const;
    // What brings the page back after a fault; none when the host loads nothing again.
    PageRecovery* recovery() const { return m_recovery; }

    // An existing folder is shown as "file:///" + the address; blank after trimming: nothing;
    // anything else is loaded as given. Returns at once.
    void Navigate(const QString& url);

    // The current HTML document; fails when there is none.
    Node Document();

    // The first element in document order whose id or name attribute equals id; none if none.
    std::optional<Node> ElementById(const QString& id);

    // getAttribute(name, 0): the name matched without regard to case, the value trimmed of
    // characters up to U+0020; "href" and "src" give the address resolved against the page.
    // An attribute the element does not have is an error, as is a node that is no element.
    QString ElementAttribute(const Node& element, const QString& name);

    // Clicks the first link whose innerText equals text exactly; no match clicks nothing.
    void ClickLinkByText(const QString& text);

    // The widget that takes the page's input (its client area is the page's), or none yet.
    QWidget* pageWindow() const;
    // A left-button press and release at a client point of pageWindow, delivered synchronously;
    // without a page window nothing happens.
    void leftClickAt(QPoint clientPoint);

    // Members of elements.
    QString innerText(const Node& element);
    QString innerHTML(const Node& element);
    QString className(const Node& element);
    int childCount(const Node& element);           // element children only
    Node childAt(const Node& element, int index);  // error outside 0..count-1
    std::vector<Node> children(const Node& element);
    void click(const Node& node);                  // error when the node cannot be clicked
    Node firstchild(const Node& node);             // may be a text node; error when it has none

    // Batched reads: one round trip, each result what the single calls would have given. With
    // Reuse::WhileUnchanged a read repeated while the page stands still is answered from the read
    // cache without calling the page: a timer reading a paused page costs no round trip.
    std::vector<ReadResult> read(std::span<const Read> reads, Reuse reuse = Reuse::Never);
    std::vector<ReadResult> readTexts(const QStringList& ids);
    // At most `maxLines` children are taken (the first ones), so a page cannot hand over more
    // lines than the window will show.
    LyricSnapshot lyricSnapshot(const QString& containerId, std::span<const Read> alsoRead = {},
                                int maxLines = kMaxLyricLines, Reuse reuse = Reuse::Never);
    static constexpr int kMaxLyricLines = 20000;

    // Round trips to the page so far; reads answered from the cache are not counted.
    std::uint64_t pageCalls() const { return m_pageCalls; }

    // The proxy the page's network requests go through (the settings' proxy configuration).
    void setProxyConfiguration(bool apply, const QString& host, int port, const QString& user,
                               const QString& password);

Q_SIGNALS:
    // The document title changed (wbParseTitleChange); the address the engine shows before a page
    // names itself is not passed on. Delivered from the event loop, after the engine's own
    // callback has returned, so its handlers may wait on the page.
    void titleChanged(const QString& title);
    // A navigation of the page or one of its frames is about to start (the before-navigation
    // event). A server's redirect is no new navigation: its hops come as redirectFollowed. Both
    // are delivered inside the engine's callback: record, never wait.
    void navigationStarting(const QUrl& url, bool mainFrame);
    void redirectFollowed(const QUrl& url, bool mainFrame);

private:
    // A read-only operation of the page and how its answer may be reused.
    struct ReadRequest {
        const char* op = "";
        QJsonArray args;
        Reuse reuse = Reuse::Never;
        QString key;  // the request's text, which names its kept answer; made only when reuse allows
    };
    using AnswerDecoder = ReadCache::Answer (*)(const QVariant&);

    QVariant call(const char* op, const QJsonArray& args);
    // Every read goes through here: answered by the cache when the request allows it and a kept
    // answer is there, else by the page, its decoded answer kept when the page watches it.
    ReadCache::Answer ask(const ReadRequest& request, AnswerDecoder decode);
    // Every kept answer is dropped: the next reads ask the page.
    void readsMayHaveChanged();

    // What the lyric read was last asked with, and the request made of it: the lyric tick asks the
    // same twice a second, and making the text cost more than finding its kept answer.
    struct LyricRequest {
        QString containerId;
        std::vector<Read> alsoRead;
        int maxLines = 0;
        ReadRequest request;
    };

    struct ProxyConfiguration {
        bool apply = false;
        QString host;
        int port = 0;
        QString user;
        QString password;
    };

    Options m_options;
    ProxyConfiguration m_proxy;
    QPointer<QWebEngineView> m_view;  // deleted with the host or with its parent widget
    std::unique_ptr<QWidget> m_window;  // the view's own window, where it has one
    WebPage* m_page = nullptr;         // owned by the view
    std::unique_ptr<JsBridge> m_bridge;
    // The address Navigate last loaded, loaded again after a fault.
    QUrl m_target;
    PageRecovery* m_recovery = nullptr;  // a child of the page
    std::uint64_t m_pageCalls = 0;
    ReadCache m_cache;
    std::optional<LyricRequest> m_lyricRequest;
};

}  // namespace page
