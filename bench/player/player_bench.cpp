// The cost of one document read on the user-interface thread: the batched page read, the texts,
// the two report threads started, the cover decoded and the hand-over animation started. The
// cover's bytes are at hand, so no network time is counted. Run with QT_QPA_PLATFORM=offscreen.
#include "player/channel_list.h"
#include "page/handler_gate.h"
#include "player/now_playing.h"
#include "page/page_host.h"
#include "player/playback_controls.h"
#include "report/report_threads.h"
#include "report/reports.h"
#include "mainwindow/main_scene.h"
#include "mainwindow/panel_transitions.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Encodes a 240 x 240 single-colour image as JPEG in memory; the harness hands these bytes to
// every cover request, so each read decodes a real picture without touching the network.
QByteArray coverBytes()
{
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// The fixture page has one element for each id the read looks up, and a cover link on the loopback
// address that the fixed fetcher answers in its place.
const char* kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>Song</title></head><body>
<div id="playerpanel-songname-wrapper">A Song With A Title</div>
<div id="playerpanel-albumname-wrapper">An Album</div>
<div id="playerpanel-artistname-wrapper">An Artist</div>
<div id="currentchannel-text">A Channel</div>
<div id="playerpanel-timeinfo">-03:21</div>
<div id="playerpanel-coverimg"><a><span src="http://127.0.0.1:9/cover.jpg"></span></a></div>
</body></html>)";

// Runs the event loop for `ms` milliseconds in 20 ms slices, with 2 ms sleeps between them,
// whether or not anything is pending.
void pump(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

// Members are built in declaration order, so each uses only those above it: the host needs the
// window and gate, the controls need the host and both timers, and the channel list needs the
// transitions and controls.
struct Harness {
    QTemporaryDir dir;
    std::unique_ptr<mainwindow::MainScene> scene = mainwindow::loadMainScene();
    QWidget window;
    page::HandlerGate gate;
    std::unique_ptr<page::PageHost> host = page::PageHost::createHidden(&window, &gate);
    QTimer tmrHtmlDocEnd;
    QTimer tmrLrcStart;
    mainwindow::PanelTransitions transitions{scene->form};
    player::PlaybackControls playback{scene->form, *host, tmrLrcStart, tmrHtmlDocEnd, {}, dir.path() + u"/"_s};
    player::ChannelList channels{scene->form, *host, transitions, playback, {}};
    std::unique_ptr<player::NowPlaying> nowPlaying;

    bool ready = false;

    Harness()
    {
        window.resize(734, 500);
        window.show();
        auto sources = std::make_shared<report::ReportSources>();
        sources->interfacesFolder = dir.path().toStdString();  // no adapter: the report ends at once
        sources->playStatusUrl = "http://127.0.0.1:9/status";
        // Built in the body because the report sources must be set up first; the fixed fetcher
        // below then stands in for the real cover download.
        nowPlaying = std::make_unique<player::NowPlaying>(scene->form, *host, tmrHtmlDocEnd, tmrLrcStart, playback,
                                                        channels, [] { return 0; }, sources);
        const QByteArray cover = coverBytes();
        nowPlaying->setCoverFetcher([cover](const QString&, const player::CoverLimits&,
                                            std::shared_ptr<std::atomic<bool>>) { return cover; });

        QFile file(dir.filePath(u"player.html"_s));
        file.open(QIODevice::WriteOnly);
        file.write(kPage);
        file.close();
        bool loaded = false;
        // A failed load sets `loaded` to false, so the wait below runs until the 60 s deadline and
        // `ready` stays false.
        QObject::connect(host->webPage(), &QWebEnginePage::loadFinished, [&](bool ok) { loaded = ok; });
        host->Navigate(QUrl::fromLocalFile(file.fileName()).toString());
        QDeadlineTimer deadline(60000);
        while (!loaded && !deadline.hasExpired())
            pump(50);
        ready = loaded;
    }
};

Harness* harness = nullptr;

void BM_DocumentRead(benchmark::State& state)
{
    if (!harness->ready) {
        state.SkipWithError("fixture page did not load");
        return;
    }
    for (auto _ : state) {
        // The measured work is one document read and everything it starts on this thread.
        harness->nowPlaying->tmrHtmlDocEndTimer();
        state.PauseTiming();
        // Let the hand-over animation and the report threads move on outside the measurement.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // Waits up to 30 s for the report threads the reads started, so none is still running once the
    // benchmark ends.
    report::waitForReports(std::chrono::seconds(30));
}
// Each run does 100 reads, there are five runs, and only the aggregates across runs are reported;
// wall time is used because part of the work happens on other threads.
BENCHMARK(BM_DocumentRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(100)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Made after the application and destroyed before it, because its widgets and page need a live
    // QApplication.
    Harness h;
    harness = &h;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    harness = nullptr;
    return 0;
}
