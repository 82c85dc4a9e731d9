// The hidden browser itself: navigation rules, the title signal, a page that cannot open windows
// or dialogs, mouse clicks at client points, and a page that stops answering.
#include "tests/page/page_fixture.h"
#include "tests/net/raw_server.h"
#include "tests/support/sanitizer.h"

#include "page/engine_callback.h"
#include "page/page_error.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

using namespace Qt::StringLiterals;

namespace page::test {
namespace {

using PageHostTest = PageFixture;

// Where windows can be placed the view lies in a one-pixel window of its own, left of and above every
// screen, so it stays shown (and takes the page's presses) while the main window is hidden. None of
// the view falls on that pixel: no frame of the page is composed into the window.
TEST_F(PageHostTest, IsLaidOutAt1024x768InAOnePixelWindowOfItsOwnOffEveryScreen)
{
    const QWebEngineView* view = m_host->view();
    EXPECT_EQ(view->size(), QSize(1024, 768));
    EXPECT_NE(view->window(), m_window.get());
    EXPECT_EQ(view->window()->geometry(), QRect(-3000, -3000, 1, 1));
    EXPECT_FALSE(view->geometry().intersects(view->window()->rect()));
    EXPECT_TRUE(view->isVisible());
    m_window->hide();
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->page()->settings()->testAttribute(QWebEngineSettings::PlaybackRequiresUserGesture));

    // The page sees a shown 1024 x 768 window and draws frames (animation frames run only then).
    open(u"shown.html"_s, u"<p id=a></p><script>requestAnimationFrame(() => { a.textContent ="
                          " document.visibilityState + ' ' + innerWidth + 'x' + innerHeight; });</script>"_s);
    EXPECT_TRUE(waitUntil([&] { return textOf(u"a"_s) == u"visible 1024x768"_s; })) << textOf(u"a"_s).toStdString();
}

TEST_F(PageHostTest, NavigateOpensFoldersAsFilesIgnoresBlanksAndLoadsAddressesAsGiven)
{
    open(u"start.html"_s, u"<title>start</title><p id=a>start</p>"_s);
    const QUrl start = m_host->view()->url();

    // Navigations start in the order they were asked for, so the first one after the blanks is the
    // folder's unless a blank started one.
    QList<QUrl> started;
    QObject::connect(m_host.get(), &PageHost::navigationStarting, m_host.get(),
                     [&](const QUrl& url, bool mainFrame) { if (mainFrame) started << url; });
    for (const QString& blank : {QString(), u"   "_s, u" \t\n"_s})
        m_host->Navigate(blank);
    EXPECT_EQ(m_host->view()->url(), start);

    ASSERT_TRUE(QDir(m_dir.path()).mkpath(u"songs"_s));
    const QString folder = m_dir.filePath(u"songs"_s);
    openUrl(QUrl(folder));
    EXPECT_EQ(QDir::cleanPath(m_host->view()->url().toLocalFile()), folder);
    ASSERT_FALSE(started.isEmpty());
    EXPECT_EQ(QDir::cleanPath(started.first().toLocalFile()), folder);

    const QUrl page = writePage(u"given.html"_s, u"<title>given</title><p id=a>given</p>"_s);
    openUrl(QUrl(page.toString() + u"?q=1"_s));
    EXPECT_EQ(textOf(u"a"_s), u"given"_s);
    EXPECT_EQ(m_host->view()->url().query(), u"q=1"_s);
}

TEST_F(PageHostTest, TitleChangesReachTheSignal)
{
    QStringList titles;
    QObject::connect(m_host.get(), &PageHost::titleChanged, m_host.get(),
                     [&](const QString& title) { titles << title; });
    open(u"title.html"_s, u"<title>百度随心听</title><p id=a>x</p>"_s);
    runInPage(u"setTimeout(() => { document.title = 'Song \"One\"'; }, 50);"_s);
    ASSERT_TRUE(waitUntil([&] { return titles.contains(u"Song \"One\""_s); }));
    EXPECT_TRUE(titles.contains(u"百度随心听"_s));
}

// The engine runs none of its work while one of its callbacks waits, so an answer could never come
// there: title handlers run after the callback and may use the page; a page call made inside a
// navigation callback is refused at once (a debug build stops on it) instead of waiting 15 s.
TEST_F(PageHostTest, TitleHandlersMayUseThePageAndCallsInsideEngineCallbacksAreRefused)
{
    open(u"first.html"_s, u"<title>first</title><p id=a>first</p>"_s);
    int titleHandlersAnswered = 0;
    QObject::connect(m_host.get(), &PageHost::titleChanged, m_host.get(), [&](const QString& title) {
        // A handler of a title that a navigation has already replaced may find no page to answer;
        // its error must not pass through Qt's event handling.
        try {
            m_host->Document();
            if (title == u"second"_s)
                ++titleHandlersAnswered;
        } catch (const PageError&) {
        }
    });
    std::vector<qint64> refusedAfterMs;
    QObject::connect(m_host.get(), &PageHost::navigationStarting, m_host.get(), [&](const QUrl&, bool) {
        EXPECT_TRUE(EngineCallback::active());
        QElapsedTimer clock;
        clock.start();
#ifdef QT_NO_DEBUG
        EXPECT_THROW(m_host->ElementById(u"a"_s), PageError);
        refusedAfterMs.push_back(clock.elapsed());
#else
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_DEATH(m_host->ElementById(u"a"_s), "web-engine callback");
        refusedAfterMs.push_back(0);
#endif
    });
    open(u"second.html"_s, u"<title>second</title><p id=a>second</p>"_s);
    ASSERT_TRUE(waitUntil([&] { return titleHandlersAnswered == 1; }, 15000));
    EXPECT_FALSE(EngineCallback::active());
    ASSERT_FALSE(refusedAfterMs.empty());
    // Far below the 15 s a call would wait for its answer, with room for a sanitizer build on a
    // loaded machine.
    for (const qint64 ms : refusedAfterMs)
        EXPECT_LT(ms, 3000);
}

TEST_F(PageHostTest, DialogsAndScriptErrorsAreSwallowedAndNewWindowsRefused)
{
    // Were any dialog shown, the page would stop here until someone answered it.
    open(u"dialogs.html"_s, uR"P(<!DOCTYPE html><title>dialogs</title><p id="out"></p>
<script>
  const w = window.open('other.html');
  alert('hello');
  const c = confirm('sure?');
  const p = prompt('name?', 'x');
  document.getElementById('out').textContent = [w === null, c, p].join(',');
  setTimeout(() => { undefinedFunction(); }, 0);
</script>)P"_s);
    EXPECT_EQ(textOf(u"out"_s), u"true,false,"_s);
    open(u"blank.html"_s, uR"P(<!DOCTYPE html><title>blank</title>
<a id="l" href="other.html" target="_blank">new</a>)P"_s);
    const QUrl before = m_host->view()->url();
    m_host->click(*m_host->ElementById(u"l"_s));
    // A refused window leaves nothing to wait for; a fixed wait gives a wrong navigation time to start.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(m_host->view()->url(), before);
}

// A page that calls window.open in a loop: every call is refused at once, even after the page
// tries to put its own window.open back, and the program's memory does not grow with the calls.
TEST_F(PageHostTest, AWindowOpenStormLeavesNothingBehind)
{
    open(u"storm.html"_s, uR"P(<!DOCTYPE html><title>storm</title><p id="out"></p><p id="calls">0</p><iframe id="f" srcdoc="<p>inner</p>"></iframe>
<script>
  try { window.open = () => 'mine'; } catch (e) {}
  try { delete window.open; } catch (e) {}
  let calls = 0;
  const storm = setInterval(() => {
    for (let i = 0; i < 200; ++i) { window.open('about:blank?' + calls++); }
    document.getElementById('calls').textContent = calls;
  }, 10);
  setTimeout(() => {
    clearInterval(storm);
    const inner = document.getElementById('f').contentWindow.open('x');
    document.getElementById('out').textContent = [window.open('x') === null, inner === null, calls > 0].join(',');
  }, 6000);
</script>)P"_s);
    const auto residentKb = [] {
        QFile status(u"/proc/self/status"_s);
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        return 0L;
    };
    // The engine's first refusals set up what every later one reuses; the growth is measured after them.
    ASSERT_TRUE(waitUntil([&] { return textOf(u"calls"_s).toInt() >= 4000; }, 20000));
    const long before = residentKb();
    ASSERT_TRUE(waitUntil([&] { return !textOf(u"out"_s).isEmpty(); }, 20000));
    EXPECT_EQ(textOf(u"out"_s), u"true,true,true"_s);
    // Refused calls reaching the engine grew it by about 2 MB a second. (Under AddressSanitizer its
    // leak check stands in for this bound.)
    if (!test_support::kUnderAddressSanitizer) {
        EXPECT_LT(residentKb() - before, 8 * 1024);
    }
}

TEST_F(PageHostTest, LeftClickAtAPointReachesTheElementThere)
{
    open(u"points.html"_s, uR"P(<!DOCTYPE html><html><head><title>points</title><style>
  body { margin: 0; width: 1024px; height: 768px; position: relative; }
  button { position: absolute; width: 40px; height: 30px; top: 383px; }
  #mute { left: 312px; } #volume { left: 408px; }
</style></head><body>
<button id="mute" onclick="rec('mute')">m</button>
<button id="volume" onclick="rec('volume')">v</button>
<div id="log"></div>
<script>
  function rec(x) { document.getElementById('log').textContent += x + ';'; }
  document.addEventListener('mousedown', (e) => rec('down@' + e.clientX + ',' + e.clientY));
</script></body></html>)P"_s);
    ASSERT_TRUE(m_host->pageWindow());
    m_host->leftClickAt({332, 398});
    ASSERT_TRUE(waitUntil([&] { return textOf(u"log"_s).contains(u"mute;"_s); }));
    EXPECT_EQ(textOf(u"log"_s), u"down@332,398;mute;"_s);
    waitUntil([] { return false; }, 600);  // a fixed wait: the next press must not make a double click
    m_host->leftClickAt({428, 398});
    ASSERT_TRUE(waitUntil([&] { return textOf(u"log"_s).endsWith(u"volume;"_s); }));
    EXPECT_EQ(textOf(u"log"_s), u"down@332,398;mute;down@428,398;volume;"_s);
}

TEST_F(PageHostTest, AHungPageGivesAnErrorInsteadOfAFreeze)
{
    m_host.reset();
    PageHost::Options options;
    options.gate = m_gate.get();
    options.callTimeoutMs = 400;
    m_host = std::make_unique<PageHost>(m_window.get(), options);
    m_host->view()->setGeometry(216, -1000, 1024, 768);
    m_host->view()->show();
    open(u"hang.html"_s, u"<title>hang</title><p id=a>alive</p>"_s);

    // The page gets its scripts in the order they were sent, so the loop runs before the call arrives.
    runInPage(u"{ const end = Date.now() + 3000; while (Date.now() < end) {} }"_s);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(m_host->ElementById(u"a"_s), PageError);
    EXPECT_LT(clock.elapsed(), 2500);
    // Once the page is back, calls work again and the late answer does no harm.
    ASSERT_TRUE(waitUntil([&] {
        try {
            return textOf(u"a"_s) == u"alive"_s;
        } catch (const PageError&) {
            return false;
        }
    }));
}

// A page whose script hangs: the first call waits its limit, later ones fail at once, and the
// page is used again as soon as it answers.
TEST_F(PageHostTest, AfterACallRanOutOfTimeCallsFailAtOnceUntilThePageAnswers)
{
    PageHost::Options options;
    options.gate = m_gate.get();
    options.callTimeoutMs = 3000;
    m_host.reset();
    m_host = std::make_unique<PageHost>(m_window.get(), options);
    m_host->view()->setGeometry(216, -1000, 1024, 768);
    m_host->view()->show();
    open(u"hang.html"_s, u"<p id=a>back</p>"_s);
    ASSERT_EQ(textOf(u"a"_s), u"back"_s);

    // The page gets its scripts in the order they were sent, so the loop runs before the call arrives.
    runInPage(u"{ const end = Date.now() + 6000; while (Date.now() < end) {} }"_s);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(textOf(u"a"_s), PageError);
    EXPECT_GE(clock.elapsed(), 2500) << "the first call waits its limit";

    for (int i = 0; i < 20; ++i) {
        clock.restart();
        EXPECT_THROW(textOf(u"a"_s), PageError);
        EXPECT_LT(clock.elapsed(), 1000) << "call " << i << " waited for a page known to be stuck";
    }
    ASSERT_TRUE(waitUntil([&] {
        try {
            return textOf(u"a"_s) == u"back"_s;
        } catch (const PageError&) {
            return false;
        }
    }, 15000)) << "the page answers again once its script is done";
}

// The network may come up after the program: while nothing has loaded, a failed load is tried
// again, less and less often, until the server answers.
TEST_F(PageHostTest, AFirstLoadThatFailsIsTriedAgainUntilTheServerAnswers)
{
    m_host.reset();
    PageHost::Options options;
    options.gate = m_gate.get();
    options.retryFirstMs = 200;
    options.retryMaxMs = 800;
    m_host = std::make_unique<PageHost>(m_window.get(), options);
    m_host->view()->setGeometry(216, -1000, 1024, 768);
    m_host->view()->show();
    QStringList titles;
    QObject::connect(m_host.get(), &PageHost::titleChanged, m_host.get(),
                     [&](const QString& title) { titles << title; });
    int loads = 0;
    QObject::connect(m_host->webPage(), &QWebEnginePage::loadStarted, m_host.get(), [&] { ++loads; });

    const int port = testing_net::refusingPort();
    m_host->Navigate(u"http://127.0.0.1:%1/player"_s.arg(port));
    waitUntil([] { return false; }, 2000);
    EXPECT_GE(loads, 3) << "tried again while nothing answered";
    EXPECT_LE(loads, 8) << "the waits grow";

    testing_net::RawServer server([](const std::string&) {
        return testing_net::RawServer::response(200, "<title>up</title><p id=a>up</p>", "Content-Type: text/html\r\n");
    }, port);
    ASSERT_TRUE(waitUntil([&] { return titles.contains(u"up"_s); }, 15000));
    const int loadsWhenUp = loads;
    waitUntil([] { return false; }, 1500);
    EXPECT_EQ(loads, loadsWhenUp) << "no retries once the page has loaded";
}

TEST(PageHostStart, CallsBeforeAnyNavigationSeeAnEmptyPage)
{
    QWidget window;
    HandlerGate gate;
    const auto host = PageHost::createHidden(&window, &gate);
    window.show();
    EXPECT_FALSE(host->ElementById(u"a"_s));
    EXPECT_NO_THROW(host->ClickLinkByText(u"x"_s));
}

}  // namespace
}  // namespace page::test
