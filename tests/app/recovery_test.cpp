// The real main window in this process meets the faults a long day brings, each made for real, and
// comes back from each by itself: its page's renderer killed (once, then three times in a row), the
// service's server gone and back, a page that loses its contract and gets it back, and a renderer
// over its memory limit. Each row is measured against the time a user may wait.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <sys/types.h>

#include "app/frm_main.h"
#include "page/page_host.h"
#include "page/page_recovery.h"
#include "platform/registry.h"
#include "raw_server.h"
#include "tests/support/null_sink_server.h"

using namespace Qt::StringLiterals;

namespace {

// A service page that keeps the contract: a song whose time runs, lyric lines, play and skip. The
// test drives it from its own script world: next() changes the song, breakContract() takes every
// element id away and keepContract() gives them back.
constexpr char kServicePage[] = R"page(<!doctype html><html><head><meta charset="utf-8"><title>百度随心听</title></head><body>
<div id="playerpanel-songname-wrapper"></div>
<div id="playerpanel-albumname-wrapper">Album</div>
<div id="playerpanel-artistname-wrapper">Artist</div>
<div id="currentchannel-text">Channel</div>
<div id="playerpanel-timeinfo">-03:00</div>
<div id="playerpanel-coverimg"><a><img src="/cover.png"></a></div>
<div id="playerpanel-lyrics"><div class="current">first line</div><div>second line</div></div>
<a id="playerpanel-songname" href="/song">song</a>
<div id="playerpanel-btnplay" onclick="paused = !paused">play</div>
<div id="playerpanel-btnskip" onclick="next()">skip</div>
<div id="playerpanel-prev-song-img"><span onclick="next()">again</span></div>
<div id="channellist-bottom"></div>
<script>
let song = 0, left = 180, paused = false;
const pad = n => String(n).padStart(2, '0');
function showTime() {
  const t = document.querySelector('[data-role=time]');
  t.textContent = '-' + pad(Math.floor(left / 60)) + ':' + pad(left % 60);
}
function next() {
  song += 1; left = 180;
  const name = 'Song ' + song + ' of load ' + performance.timeOrigin;
  document.querySelector('[data-role=title]').textContent = name;
  document.title = name;
}
function breakContract() {
  for (const e of document.querySelectorAll('[id]')) { e.dataset.id = e.id; e.removeAttribute('id'); }
  next();
}
function keepContract() {
  for (const e of document.querySelectorAll('[data-id]')) e.id = e.dataset.id;
  next();
}
document.getElementById('playerpanel-timeinfo').dataset.role = 'time';
document.getElementById('playerpanel-songname-wrapper').dataset.role = 'title';
setInterval(() => { if (!paused && left > 0) { left -= 1; showTime(); } }, 1000);
setTimeout(next, 300);
</script></body></html>)page";

std::string coverPng()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// The service's server: the page and its cover, stopped and started again on the same port.
class ServiceServer {
public:
    void start(int port = 0)
    {
        static const std::string cover = coverPng();
        m_server = std::make_unique<testing_net::RawServer>(
            [](const std::string& request) -> std::optional<std::string> {
                if (request.rfind("GET /cover.png", 0) == 0)
                    return testing_net::RawServer::response(200, cover, "Content-Type: image/png\r\n");
                return testing_net::RawServer::response(200, kServicePage, "Content-Type: text/html; charset=utf-8\r\n");
            },
            port);
        m_port = m_server->port();
    }
    void stop() { m_server.reset(); }
    int port() const { return m_port; }

private:
    std::unique_ptr<testing_net::RawServer> m_server;
    int m_port = 0;
};

class Recovery : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A sound server, so the start-up gets through its volume step as on a desktop.
        s_pulse = new test_support::NullSinkServer;
        s_home = new QTemporaryDir;
        qputenv("HOME", s_home->path().toUtf8());
        qputenv("XDG_CACHE_HOME", s_home->filePath(u"cache"_s).toUtf8());
        qputenv("XDG_CONFIG_HOME", s_home->filePath(u"config"_s).toUtf8());
        qputenv("LUMBRA_NO_UPDATE_AGENT", "1");
        s_reports = new testing_net::RawServer(
            [](const std::string&) { return testing_net::RawServer::response(200, "ok"); });
        qputenv("LUMBRA_WEB_HOST", ("127.0.0.1:" + std::to_string(s_reports->port())).c_str());
        s_service = new ServiceServer;
        s_service->start();
        qputenv("LUMBRA_SERVICE_URL", ("http://127.0.0.1:" + std::to_string(s_service->port()) + "/").c_str());
        s_registry = platform::makeHiveRegistry(platform::defaultRegistryLocations()).release();
        // A limit any page is over: the page is loaded again at the first song change after the first song.
        s_registry->RegWriteString(platform::RootKey::CurrentUser, "Software\\Lumbra", "PageMemoryLimitMB", "1");
        s_window = new app::TfrmMain(*s_registry, {u"Lumbra5"_s});
        s_window->show();
        // Faults a few seconds apart are in a row; a page that ran three seconds counts as well again.
        page::PageRecovery::Options options;
        options.wellAfterMs = 3000;
        recovery().setOptions(options);
        s_window->contractWatch().setOptions({500, 2000});
    }
    static void TearDownTestSuite()
    {
        delete s_window;
        delete s_registry;
        delete s_service;
        delete s_reports;
        delete s_home;
        delete s_pulse;
    }

    static page::PageRecovery& recovery() { return *s_window->wbParse().recovery(); }
    static QWebEnginePage& webPage() { return *s_window->wbParse().webPage(); }
    static mainwindow::MainForm& form() { return s_window->form(); }

    static bool waitFor(const std::function<bool()>& condition, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    static scene::Text& notice()
    {
        return *dynamic_cast<scene::Text*>(form().Root1->findByName(u"txtPageNotice"));
    }

    // The window tells the truth about a page that runs: no notice, playing, the tray's mark on,
    // and the time moving.
    static bool windowShowsPlaying()
    {
        return !notice().visible() && s_window->playback().PlayState == 1 && s_window->Nplay->isChecked();
    }
    static bool windowShowsReconnecting()
    {
        return notice().visible() && notice().text().contains(u"重新连接"_s) && s_window->playback().PlayState == 0
               && !s_window->Nplay->isChecked();
    }
    static bool timeMoves(int ms)
    {
        const QString before = form().txtRemainTime->text();
        return waitFor([&] { return form().txtRemainTime->text() != before; }, ms);
    }

    static void runInPage(const QString& script) { webPage().runJavaScript(script); }

    static void waitForFirstSong()
    {
        ASSERT_TRUE(waitFor([] { return form().txtSongTitle->text().startsWith(u"Song "_s); }, 60000))
            << "the first song never reached the window";
        ASSERT_TRUE(waitFor(windowShowsPlayingAndMoving, 15000));
    }
    static bool windowShowsPlayingAndMoving() { return windowShowsPlaying() && timeMoves(2500); }

    static qint64 rendererPid() { return webPage().renderProcessPid(); }

    // Kills the renderer as the kernel's out-of-memory killer would; the time until a new load starts.
    static qint64 killRendererAndTimeTheNextLoad()
    {
        const qint64 pid = rendererPid();
        EXPECT_GT(pid, 0);
        QElapsedTimer clock;
        bool started = false;
        const auto connection = QObject::connect(&webPage(), &QWebEnginePage::loadStarted, [&] { started = true; });
        ::kill(pid_t(pid), SIGKILL);
        clock.start();
        waitFor([&] { return started; }, 90000);
        QObject::disconnect(connection);
        return started ? clock.elapsed() : -1;
    }

    static test_support::NullSinkServer* s_pulse;
    static QTemporaryDir* s_home;
    static testing_net::RawServer* s_reports;
    static ServiceServer* s_service;
    static platform::Registry* s_registry;
    static app::TfrmMain* s_window;
};

test_support::NullSinkServer* Recovery::s_pulse = nullptr;
QTemporaryDir* Recovery::s_home = nullptr;
testing_net::RawServer* Recovery::s_reports = nullptr;
ServiceServer* Recovery::s_service = nullptr;
platform::Registry* Recovery::s_registry = nullptr;
app::TfrmMain* Recovery::s_window = nullptr;

std::size_t playStatusReports(const testing_net::RawServer& server)
{
    std::size_t count = 0;
    for (const std::string& request : server.requests())
        count += request.find("/index.php/Player/index.html") != std::string::npos ? 1 : 0;
    return count;
}

struct Fault {
    const char* name;
    // Makes the fault and checks the way back; the figures measured go to the report.
    std::function<void()> makeAndRecover;
};

TEST_F(Recovery, EveryFaultIsMadeForRealAndTheWindowComesBackByItself)
{
    waitForFirstSong();
    if (HasFatalFailure())
        return;

    const Fault faults[] = {
        {"renderer over its memory limit: loaded again at the next song change, not before",
         [] {
             int loads = 0;
             const auto counting = QObject::connect(&webPage(), &QWebEnginePage::loadStarted, [&] { ++loads; });
             EXPECT_FALSE(waitFor([&] { return loads > 0; }, 3000)) << "loaded again in the middle of a song";
             EXPECT_EQ(s_window->memoryGuard().reloads(), 0);
             runInPage(u"next()"_s);
             QElapsedTimer clock;
             clock.start();
             EXPECT_TRUE(waitFor([&] { return loads > 0; }, 10000)) << "not loaded again at the song change";
             std::printf("memory: loaded again %lld ms after the song change\n", static_cast<long long>(clock.elapsed()));
             EXPECT_TRUE(waitFor(windowShowsPlayingAndMoving, 15000));
             // At most once an hour: the next song change leaves the page alone.
             loads = 0;
             runInPage(u"next()"_s);
             EXPECT_FALSE(waitFor([&] { return loads > 0; }, 4000)) << "loaded again twice within the hour";
             EXPECT_EQ(s_window->memoryGuard().reloads(), 1);
             QObject::disconnect(counting);
         }},
        {"kill -9 of the renderer: song back and the window true within 5 s",
         [] {
             waitFor([] { return false; }, 3500);  // a page well again: this fault is the first in a row
             const qint64 pid = rendererPid();
             QElapsedTimer clock;
             clock.start();
             ::kill(pid_t(pid), SIGKILL);
             EXPECT_TRUE(waitFor(windowShowsReconnecting, 2000)) << "the window pretends to play without a page";
             const QString frozen = form().txtRemainTime->text();
             EXPECT_TRUE(waitFor([] { return rendererPid() > 0 && windowShowsPlaying(); }, 5000));
             EXPECT_TRUE(timeMoves(5000 - int(std::min<qint64>(clock.elapsed(), 4000))));
             EXPECT_LT(clock.elapsed(), 5000) << "song and window were not back within 5 s";
             std::printf("kill -9: window true again after %lld ms (time stood at %s)\n",
                         static_cast<long long>(clock.elapsed()), qPrintable(frozen));
         }},
        {"a renderer that dies three times in a row backs off",
         [] {
             waitFor([] { return false; }, 3500);
             const qint64 first = killRendererAndTimeTheNextLoad();
             EXPECT_GE(first, 0);
             EXPECT_LT(first, 1000) << "the first death is answered at once";
             ASSERT_TRUE(waitFor([] { return rendererPid() > 0 && !recovery().pageDown(); }, 10000));
             const qint64 second = killRendererAndTimeTheNextLoad();
             // A coarse timer may fire up to 5 % early.
             EXPECT_GE(second, 1900) << "the second death in a row waits 2 s";
             EXPECT_LT(second, 3500);
             ASSERT_TRUE(waitFor([] { return rendererPid() > 0 && !recovery().pageDown(); }, 10000));
             const qint64 third = killRendererAndTimeTheNextLoad();
             EXPECT_GE(third, 3800) << "the third death in a row waits 4 s";
             EXPECT_LT(third, 5500);
             std::printf("three deaths in a row: next loads after %lld, %lld and %lld ms\n",
                         static_cast<long long>(first), static_cast<long long>(second), static_cast<long long>(third));
             EXPECT_TRUE(waitFor(windowShowsPlayingAndMoving, 15000));
         }},
        {"the service's server stopped and started again after the page had loaded",
         [] {
             waitFor([] { return false; }, 3500);
             const int port = s_service->port();
             s_service->stop();
             // The page's own reload meets no server.
             runInPage(u"location.reload()"_s);
             EXPECT_TRUE(waitFor(windowShowsReconnecting, 5000));
             waitFor([] { return false; }, 3000);
             EXPECT_TRUE(recovery().pageDown());
             s_service->start(port);
             const int due = std::max(recovery().pendingLoadInMs(), 0);
             QElapsedTimer clock;
             clock.start();
             EXPECT_TRUE(waitFor([] { return windowShowsPlaying() && !recovery().pageDown(); }, 5000 + due + 1000));
             EXPECT_TRUE(timeMoves(3000));
             EXPECT_LT(clock.elapsed(), 5000 + due) << "not playing within 5 s of the server's return";
             std::printf("server back: playing again %lld ms after its return (a backoff step of %d ms was due)\n",
                         static_cast<long long>(clock.elapsed()), due);
             EXPECT_NE(webPage().url().scheme(), u"chrome-error"_s) << "left on the engine's error page";
         }},
        {"a page that loses its contract elements and gets them back",
         [] {
             runInPage(u"breakContract()"_s);
             QElapsedTimer clock;
             clock.start();
             EXPECT_TRUE(waitFor([] { return notice().visible() && notice().text().contains(u"页面已改变"_s); }, 8000))
                 << "the window does not say that the page changed";
             std::printf("contract lost: said so after %lld ms (limit set to 2 s)\n",
                         static_cast<long long>(clock.elapsed()));
             // Reports sent before the watch spoke were for the song shown then; from now on none.
             waitFor([] { return false; }, 1500);
             const std::size_t reports = playStatusReports(*s_reports);
             waitFor([] { return false; }, 3000);
             EXPECT_EQ(playStatusReports(*s_reports), reports) << "play status reported for a song that cannot be read";
             runInPage(u"keepContract()"_s);
             clock.restart();
             EXPECT_TRUE(waitFor([] { return !notice().visible(); }, 3000)) << "the window did not recover by itself";
             std::printf("contract back: notice gone after %lld ms\n", static_cast<long long>(clock.elapsed()));
             EXPECT_TRUE(waitFor([&] { return playStatusReports(*s_reports) > reports; }, 10000))
                 << "reports do not resume";
         }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        std::printf("--- %s\n", fault.name);
        fault.makeAndRecover();
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
