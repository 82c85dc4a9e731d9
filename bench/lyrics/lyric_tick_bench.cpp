// Cost of one lyric tick on the UI thread: a page of 200 lines whose "current" mark moves one line
// per tick, the main window's scene on a manual clock, animations stepped between ticks as the
// 500 ms timer would leave them; and a song change on a hostile page of 100,000 lines. Run
// offscreen; as root Chromium also needs --no-sandbox.
#include "lyrics/lyric_items.h"
#include "lyrics/lyric_sync.h"
#include "page/handler_gate.h"
#include "page/page_host.h"
#include "scene/kinds.h"
#include "mainwindow/main_scene.h"
#include "scene/scene_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLines = 200;
// A hostile page: far more lines than any song (the window takes the first 20,000).
constexpr int kHugeLines = 100000;

bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(1);
    }
    return true;
}

QString fixturePage(int lines)
{
    QString items;
    for (int i = 0; i < lines; ++i)
        items += u"<li>line %1 of the song, words to sing along</li>"_s.arg(i);
    return uR"(<!doctype html><html><head><meta charset="utf-8"><title>Song</title></head><body>
<div id="playerpanel-timeinfo">-03:20</div><ul id="playerpanel-lyrics">%1</ul>
<script>
function setCurrent(i) {
  Array.from(document.getElementById('playerpanel-lyrics').children)
    .forEach((c, k) => { c.className = k === i ? 'current' : ''; });
}
</script></body></html>)"_s.arg(items);
}

// The main window's parts the tick touches, on a page of `lines` lines.
struct Harness {
    explicit Harness(int lines)
    {
        window.resize(734, 500);
        auto time = std::make_unique<scene::ManualTimeSource>();
        clock = time.get();
        main = mainwindow::loadMainScene(nullptr, std::move(time));
        main->form.pnlMain->setVisible(false);
        main->form.pnFmPlay->setVisible(true);
        view = new scene::SceneView(main->scene, &window);
        view->resize(734, 500);
        host = page::PageHost::createHidden(&window, &gate);
        window.show();
        sync = std::make_unique<lyrics::LyricSync>(main->form, *host);
        sync->createLyricLines();

        const QString path = dir.filePath(u"lyrics.html"_s);
        QFile file(path);
        ok = file.open(QIODevice::WriteOnly) && file.write(fixturePage(lines).toUtf8()) > 0;
        file.close();
        bool loaded = false;
        QObject::connect(host->webPage(), &QWebEnginePage::loadFinished, host->webPage(),
                         [&](bool success) { loaded = true; ok = ok && success; });
        host->Navigate(QUrl::fromLocalFile(path).toString());
        ok = waitUntil([&] { return loaded; }) && ok;
    }

    ~Harness()
    {
        sync.reset();
        host.reset();
    }

    void markCurrent(int line)
    {
        bool done = false;
        host->webPage()->runJavaScript(u"setCurrent(%1)"_s.arg(line), [&](const QVariant&) { done = true; });
        waitUntil([&] { return done; });
    }

    // What the gap to the next tick does: the animations run to their ends and the view paints.
    void between()
    {
        clock->advance(0.5);
        main->scene.animator().tick();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    QWidget window;
    page::HandlerGate gate;
    scene::ManualTimeSource* clock = nullptr;
    std::unique_ptr<mainwindow::MainScene> main;
    scene::SceneView* view = nullptr;
    std::unique_ptr<page::PageHost> host;
    std::unique_ptr<lyrics::LyricSync> sync;
    bool ok = false;
};

// Made in main, so that they go before the application does.
Harness* g_harness = nullptr;
Harness* g_hugeHarness = nullptr;

Harness& harness()
{
    return *g_harness;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Seconds one lyric tick takes.
double timedTick(Harness& h)
{
    QElapsedTimer timer;
    timer.start();
    h.sync->tmrLrcStartTimer();
    return double(timer.nsecsElapsed()) / 1e9;
}

// One tick per iteration; the sung line moves on by one and wraps from the last line to the first.
void BM_LyricTick(benchmark::State& state, bool newSongEachTick)
{
    Harness& h = harness();
    if (!h.ok) {
        state.SkipWithError("the fixture page did not load");
        return;
    }
    std::vector<double> ms;
    int line = 0;
    int song = 0;
    for (auto _ : state) {
        line = (line + 1) % kLines;
        h.markCurrent(line);
        if (newSongEachTick)
            h.main->form.txtSongTitle->setText(u"Song %1"_s.arg(++song));
        const double seconds = timedTick(h);
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
        h.between();
    }
    state.counters["median_ms"] = median(ms);
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

// One tick per iteration on a page that stands still (paused): the tick answers from the copy of the
// last read, and nothing on screen changes.
void BM_LyricTickPaused(benchmark::State& state)
{
    Harness& h = harness();
    if (!h.ok) {
        state.SkipWithError("the fixture page did not load");
        return;
    }
    h.markCurrent(kLines / 2);
    // The first ticks read the page anew and move the box; the ones measured find it all in place.
    for (int i = 0; i < 3; ++i) {
        h.sync->tmrLrcStartTimer();
        h.between();
    }
    const std::uint64_t calls = h.host->pageCalls();
    std::vector<double> us;
    for (auto _ : state) {
        const double seconds = timedTick(h);
        state.SetIterationTime(seconds);
        us.push_back(seconds * 1e6);
        h.between();
    }
    state.counters["median_us"] = median(us);
    state.counters["page_calls"] = double(h.host->pageCalls() - calls);
}

// The page's share of a tick: the one round trip that reads every line and the time.
void BM_LyricPageRead(benchmark::State& state)
{
    Harness& h = harness();
    if (!h.ok) {
        state.SkipWithError("the fixture page did not load");
        return;
    }
    const page::Read timeRead(u"playerpanel-timeinfo"_s);
    std::vector<double> ms;
    int line = 0;
    for (auto _ : state) {
        line = (line + 1) % kLines;
        h.markCurrent(line);
        QElapsedTimer timer;
        timer.start();
        const page::LyricSnapshot snapshot = h.host->lyricSnapshot(u"playerpanel-lyrics"_s, {&timeRead, 1});
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        benchmark::DoNotOptimize(snapshot.lines);
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    state.counters["median_ms"] = median(ms);
}

// A song change on a page of 100,000 lines: the read of the capped lines, and the whole tick with
// the box rebuilt; the window's own share is the difference of the two medians.
void BM_HugePage(benchmark::State& state, bool rebuild)
{
    Harness& h = *g_hugeHarness;
    if (!h.ok) {
        state.SkipWithError("the fixture page did not load");
        return;
    }
    const page::Read timeRead(u"playerpanel-timeinfo"_s);
    std::vector<double> ms;
    int song = 0;
    for (auto _ : state) {
        h.main->form.txtSongTitle->setText(u"Song %1"_s.arg(++song));
        QElapsedTimer timer;
        timer.start();
        if (rebuild)
            h.sync->tmrLrcStartTimer();
        else
            benchmark::DoNotOptimize(h.host->lyricSnapshot(u"playerpanel-lyrics"_s, {&timeRead, 1}).lines);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
        h.between();
    }
    state.counters["median_ms"] = median(ms);
    state.counters["lines"] = double(h.main->form.lyricsbox->count());
}

// The window's own share of that song change without the page: 20,000 lines cleared, made and
// laid out once, the steps the rebuild takes (lines are cut to the box only when they show).
void BM_BoxOf20000Lines(benchmark::State& state)
{
    Harness& h = harness();
    scene::ListBox& box = *h.main->form.lyricsbox;
    std::vector<QString> texts;
    for (int i = 0; i < page::PageHost::kMaxLyricLines; ++i)
        texts.push_back(u"line %1 of the song, words to sing along"_s.arg(i));
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        box.clear();
        std::vector<std::unique_ptr<scene::ListItem>> lines;
        lines.reserve(texts.size());
        for (const QString& text : texts)
            lines.push_back(lyrics::makeLine(text));
        box.addItems(std::move(lines));
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ms.push_back(seconds * 1000);
    }
    box.clear();
    state.counters["median_ms"] = median(ms);
}

BENCHMARK(BM_BoxOf20000Lines)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_HugePage, read, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_HugePage, rebuild, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LyricPageRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK_CAPTURE(BM_LyricTick, follow, false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_LyricTickPaused)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK_CAPTURE(BM_LyricTick, rebuild, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto h = std::make_unique<Harness>(kLines);
    auto huge = std::make_unique<Harness>(kHugeLines);
    g_harness = h.get();
    g_hugeHarness = huge.get();
    benchmark::RunSpecifiedBenchmarks();
    g_harness = nullptr;
    g_hugeHarness = nullptr;
    huge.reset();
    h.reset();
    benchmark::Shutdown();
    return 0;
}
