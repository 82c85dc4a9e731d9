// The real main window in this process meets the faults a long day brings, each made for real, and
// comes back from each by itself: its page's renderer killed (once, then three times in a row), the
// service's server gone and back, a page that loses its contract and gets it back, a renderer over
// its memory limit, the whole program stopped for a while as in a suspend, and its wall clock moved.
// Each row is measured against the time a user may wait.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "app/frm_main.h"
#include "page/page_host.h"
#include "page/page_recovery.h"
#include "platform/registry.h"
#include "raw_server.h"
#include "tests/support/null_sink_server.h"
#include "tests/support/sanitizer.h"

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
<div id="playerpanel-lyrics"><div class="current">first line</div><div>second line</div><div>third line</div><div>fourth line</div></div>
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
// The current lyric line follows the time: a new line every 4 s, the four lines in turn.
const lineAt = n => Math.floor((180 - n) / 4) % 4;
function showLine() {
  document.querySelectorAll('[data-role=lyrics] > div').forEach((e, i) => { e.className = i === lineAt(left) ? 'current' : ''; });
}
function seek(n) { left = n; showTime(); showLine(); }
function next() {
  song += 1; left = 180; showLine();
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
document.getElementById('playerpanel-lyrics').dataset.role = 'lyrics';
setInterval(() => { if (!paused && left > 0) { left -= 1; showTime(); showLine(); } }, 1000);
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

// This process and every process under it (the page's renderer, the engine's zygote and GPU
// processes, the sound server), the children first.
std::vector<qint64> processTree()
{
    std::multimap<qint64, qint64> children;
    for (const QString& name : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = name.toLongLong(&number);
        QFile stat(u"/proc/"_s + name + u"/stat"_s);
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid …"; the name may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(fields[1].toLongLong(), pid);
    }
    std::vector<qint64> tree{qint64(::getpid())};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto child = first; child != last; ++child)
            tree.push_back(child->second);
    }
    return {tree.rbegin(), tree.rend()};
}

// When the ticks of the lyric and the song-document timers came, on the monotonic clock.
class TickLog {
public:
    TickLog(QTimer& lyric, QTimer& document)
    {
        m_clock.start();
        QObject::connect(&lyric, &QTimer::timeout, &m_context, [this] { m_lyric.push_back(m_clock.elapsed()); });
        QObject::connect(&document, &QTimer::timeout, &m_context, [this] { m_document.push_back(m_clock.elapsed()); });
    }
    qint64 now() const { return m_clock.elapsed(); }
    static int countFrom(const std::vector<qint64>& ticks, qint64 from, qint64 to)
    {
        return int(std::count_if(ticks.begin(), ticks.end(), [&](qint64 t) { return t >= from && t < to; }));
    }
    const std::vector<qint64>& lyric() const { return m_lyric; }
    const std::vector<qint64>& document() const { return m_document; }

private:
    QElapsedTimer m_clock;
    QObject m_context;
    std::vector<qint64> m_lyric;
    std::vector<qint64> m_document;
};

class Recovery : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A preloaded libfaketime serves this process only: in the page's processes and the sound
        // server it would slow every load several times over.
        qunsetenv("LD_PRELOAD");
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

    // Moves the page's song to `left` seconds before its end and waits until the window shows that
    // time (or the page's next second) and its lyric line; the milliseconds that took, or -1.
    static qint64 seekAndTimeTheWindow(int left, int ms)
    {
        const auto timeText = [](int seconds) {
            return u"-%1:%2"_s.arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
        };
        // As the page has it: a new line every 4 s; `left` is chosen to keep its line for 2 s.
        const int line = (180 - left) / 4 % 4;
        EXPECT_NE((180 - left) % 4, 3);
        EXPECT_NE(form().txtRemainTime->text(), timeText(left)) << "the window shows that time already";
        runInPage(u"seek(%1)"_s.arg(left));
        QElapsedTimer clock;
        clock.start();
        const bool shown = waitFor(
            [&] {
                const QString time = form().txtRemainTime->text();
                return (time == timeText(left) || time == timeText(left - 1))
                       && s_window->lyrics().currentLyricIndex == line;
            },
            ms);
        if (!shown) {
            QString page;
            bool answered = false;
            webPage().runJavaScript(u"document.querySelector('[data-role=time]').textContent + ', line ' + lineAt(left)"_s,
                                    [&](const QVariant& answer) {
                                        page = answer.toString();
                                        answered = true;
                                    });
            waitFor([&] { return answered; }, 3000);
            ADD_FAILURE() << "the window does not follow the page: it shows "
                          << form().txtRemainTime->text().toStdString() << " and line "
                          << s_window->lyrics().currentLyricIndex << "; the page " << page.toStdString();
        }
        return shown ? clock.elapsed() : -1;
    }

    // The span of the lyric timer's first four ticks from `from` on: about three intervals when
    // the timer keeps its pace, near nothing when it makes up missed ticks in a burst.
    static qint64 spanOfFourLyricTicks(const TickLog& ticks, qint64 from)
    {
        EXPECT_TRUE(waitFor([&] { return TickLog::countFrom(ticks.lyric(), from, ticks.now() + 1) >= 4; }, 8000));
        const auto first = std::find_if(ticks.lyric().begin(), ticks.lyric().end(), [&](qint64 t) { return t >= from; });
        return std::distance(first, ticks.lyric().end()) >= 4 ? *(first + 3) - *first : -1;
    }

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
        {"a suspend-like stop: the program and its page's processes stopped for 6 s, then resumed",
         [] {
             ASSERT_TRUE(waitFor(windowShowsPlayingAndMoving, 15000));
             // A new song, so that the song-document timer is running too when the stop comes.
             runInPage(u"next()"_s);
             ASSERT_TRUE(waitFor([] { return s_window->tmrHtmlDocEnd.isActive(); }, 5000));
             TickLog ticks(s_window->tmrLrcStart, s_window->tmrHtmlDocEnd);
             QStringList pids;
             for (const qint64 pid : processTree())
                 pids << QString::number(pid);
             // The shell, outside the stopped tree, lets it go on again; its sleep is the fault's length.
             QProcess stopper;
             bool resumed = false;
             QObject::connect(&stopper, &QProcess::finished, [&] { resumed = true; });
             const qint64 stoppedAt = ticks.now();
             stopper.start(u"sh"_s, QStringList{u"-c"_s, u"kill -STOP \"$@\"; sleep 6; kill -CONT \"$@\""_s, u"sh"_s} + pids);
             ASSERT_TRUE(waitFor([&] { return resumed; }, 30000));
             ASSERT_EQ(stopper.exitCode(), 0);
             ASSERT_GE(ticks.now() - stoppedAt, 5500) << "the program was not stopped";
             // Every tick from here on came after the resume.
             const qint64 after = stoppedAt + 5000;
             // A program built with AddressSanitizer runs at a fraction of its pace: after the stop
             // it needs seconds, not a tick, to work off what came due meanwhile.
             const bool slow = test_support::kUnderAddressSanitizer;
             const qint64 seek = seekAndTimeTheWindow(42, slow ? 10000 : 3000);
             EXPECT_LT(seek, slow ? 8000 : 1500) << "the window took longer than a lyric tick and a page read";
             EXPECT_TRUE(waitFor(windowShowsPlayingAndMoving, 5000));
             // 6 s of missed ticks would be 12 lyric and 6 document ticks in a burst.
             const qint64 span = spanOfFourLyricTicks(ticks, after);
             EXPECT_GE(span, 1200) << "the lyric timer made up missed ticks";
             const auto firstAfter = [&](const std::vector<qint64>& list) {
                 const auto it = std::find_if(list.begin(), list.end(), [&](qint64 t) { return t >= after; });
                 return it == list.end() ? ticks.now() : *it;
             };
             const qint64 resumedAt = std::min(firstAfter(ticks.lyric()), firstAfter(ticks.document()));
             const int lyricBurst = TickLog::countFrom(ticks.lyric(), resumedAt, resumedAt + 900);
             const int documentBurst = TickLog::countFrom(ticks.document(), resumedAt, resumedAt + 900);
             EXPECT_LE(lyricBurst, 2);
             EXPECT_LE(documentBurst, 1);
             std::printf("stop of 6 s: window on the page's time and line %lld ms after the seek; in the first "
                         "0.9 s %d lyric and %d document ticks; four lyric ticks spanned %lld ms\n",
                         static_cast<long long>(seek), lyricBurst, documentBurst, static_cast<long long>(span));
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

// The wall clock set back an hour, then a day ahead, as a user or a time service sets it: timers
// keep their pace and the window follows the page as before. Only this process sees the clock move
// (libfaketime, preloaded by the wrapper the test runs in); the page's processes keep the true one.
TEST_F(Recovery, TheWallClockSetBackOrAheadChangesNothing)
{
    waitForFirstSong();
    if (HasFatalFailure())
        return;
    const QString control = qEnvironmentVariable("FAKETIME_TIMESTAMP_FILE");
    QFile maps(u"/proc/self/maps"_s);
    const bool faked = !control.isEmpty() && maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libfaketime");
    if (!faked) {
        if (qEnvironmentVariable("CI") == u"true"_s)
            ADD_FAILURE() << "libfaketime is not preloaded (package faketime; run the test through ctest)";
        else
            std::printf("skipped: libfaketime is not preloaded (package faketime; run through ctest)\n");
        return;
    }
    const auto setOffset = [&](const char* offset) {
        QFile file(control);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(offset);
    };
    QElapsedTimer monotonic;
    monotonic.start();
    const auto wallAheadOfMonotonic = [&] { return QDateTime::currentMSecsSinceEpoch() - monotonic.elapsed(); };
    struct Jump {
        const char* offset;
        qint64 seconds;
        int seekTo;
    };
    // Each offset is from the machine's true time.
    const qint64 trueTime = wallAheadOfMonotonic();
    for (const Jump jump : {Jump{"-1h", -3600, 150}, Jump{"+1d", 86400, 100}}) {
        SCOPED_TRACE(jump.offset);
        setOffset(jump.offset);
        // libfaketime reads its file again once a second.
        ASSERT_TRUE(waitFor([&] { return std::abs(wallAheadOfMonotonic() - trueTime - jump.seconds * 1000) < 60000; }, 5000))
            << "the clock did not jump";
        TickLog ticks(s_window->tmrLrcStart, s_window->tmrHtmlDocEnd);
        const qint64 seek = seekAndTimeTheWindow(jump.seekTo, 3000);
        EXPECT_LT(seek, 1500);
        const qint64 span = spanOfFourLyricTicks(ticks, 0);
        EXPECT_GE(span, 1200) << "the lyric timer ticks too fast";
        EXPECT_LT(span, 4000) << "the lyric timer stalled";
        EXPECT_TRUE(waitFor(windowShowsPlayingAndMoving, 5000));
        std::printf("wall clock %s: window on the page's time and line %lld ms after the seek; "
                    "four lyric ticks spanned %lld ms\n",
                    jump.offset, static_cast<long long>(seek), static_cast<long long>(span));
    }
    setOffset("+0");
}

}  // namespace
