// What the desktop lyric bar costs: the process's CPU over a few seconds of a word-timed line
// sweeping in the shown bar, against the same seconds with the bar hidden (goal: at most 3 % of
// one core more), and the event loop's wake-ups per second with the bar shown and the song paused
// (goal: none of the bar's own, at most 2.5 a second in all with the lyric tick's two). The lyric
// tick is fed as the program feeds it, twice a second. Runs on any platform; offscreen by default,
// `QT_QPA_PLATFORM=xcb` under an X server counts the X round trips too.
#include "lyrics/desktop_bar.h"
#include "lyrics/karaoke.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <time.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSeconds = 4;

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A long line whose words come every 150 ms, so the sweep never rests while it is measured.
page::LyricLine sweepingLine()
{
    page::LyricLine line;
    QStringList pairs;
    for (int word = 0; word < 400; ++word) {
        pairs << u"%1:%2"_s.arg(line.text.size()).arg(word * 150);
        line.text += u"word%1 "_s.arg(word % 10);
    }
    line.text = line.text.trimmed();
    line.words = pairs.join(u' ');
    line.translation = u"译文"_s;
    line.className = u"current"_s;
    return line;
}

struct Run {
    double seconds = 0;  // of the wall clock: a loaded machine ends the loop late
    double cpuSeconds = 0;
    int wakeUps = 0;
    int barFrames = 0;
};

// Runs the event loop for kSeconds with the lyric tick's reads coming twice a second.
Run runFor(lyrics::Karaoke& karaoke, bool playing)
{
    const std::vector<page::LyricLine> lines{sweepingLine()};
    QElapsedTimer song;
    song.start();
    const auto read = [&] {
        karaoke.take(lines, 0, page::MediaClock{playing ? song.elapsed() : 5000, playing});
    };
    read();
    QTimer tick;
    tick.setInterval(500);
    QObject::connect(&tick, &QTimer::timeout, &tick, read);
    tick.start();
    Run run;
    QObject::connect(&karaoke, &lyrics::Karaoke::frame, &tick, [&] { ++run.barFrames; });
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &tick, [&] { ++run.wakeUps; });
    const double cpu = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer end;
    end.setSingleShot(true);
    QEventLoop loop;
    QObject::connect(&end, &QTimer::timeout, &loop, &QEventLoop::quit);
    end.start(kSeconds * 1000);
    loop.exec();
    run.cpuSeconds = processCpuSeconds() - cpu;
    run.seconds = double(wall.nsecsElapsed()) / 1e9;
    return run;
}

void BM_DesktopBar(benchmark::State& state, bool shown, bool playing)
{
    lyrics::Karaoke karaoke;
    lyrics::DesktopBar bar(karaoke, [](QWidget&, bool) {});
    lyrics::DesktopBar::State barState;
    barState.shown = shown;
    bar.setState(barState);
    // The main window's list is not on screen here: the bar is the only view of the sweep.
    Run run;
    for (auto _ : state) {
        run = runFor(karaoke, playing);
        state.SetIterationTime(run.cpuSeconds);
    }
    state.counters["cpu_percent_of_a_core"] = 100.0 * run.cpuSeconds / run.seconds;
    state.counters["wakeups_per_s"] = double(run.wakeUps) / run.seconds;
    state.counters["bar_frames_per_s"] = double(run.barFrames) / run.seconds;
    state.counters["on_screen"] = bar.onScreen() ? 1 : 0;
}

BENCHMARK_CAPTURE(BM_DesktopBar, hidden_playing, false, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DesktopBar, shown_playing, true, true)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DesktopBar, shown_paused, true, false)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
