// Full frames of the main window's own scene (its form, style book and the built skin) as the
// window's backing store receives them: cleared to transparent, then the whole 734 x 500 drawn, at
// one and two device pixels per unit, by a renderer that keeps the static layer as the window's does
// (and, for comparison, by one that draws everything every time). The player panel shows a song
// with its cover, the last song's cover and eight lyric lines, three of them lit. Wall time and the
// CPU time of all threads: Qt's raster engine hands large fills to worker threads.
//   QT_QPA_PLATFORM=offscreen taskset -c 0 bench_main_frame [<program folder with skin/>]
#include "lyrics/lyric_items.h"
#include "mainwindow/main_scene.h"
#include "scene/kinds.h"
#include "scene/renderer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

namespace {

QString g_programFolder = QStringLiteral(LUMBRA_PROGRAM_DIR "/");

std::unique_ptr<mainwindow::MainScene> playerScene()
{
    auto main = mainwindow::loadMainScene();
    mainwindow::MainForm& f = main->form;
    mainwindow::loadSkin(f, g_programFolder);
    f.pnlMain->setVisible(false);
    f.pnFmPlay->setVisible(true);
    f.lastAlbum_bg->setVisible(true);
    f.imgLastAlbum->setPicture(f.imgAlbum->picture());
    f.txtSongTitle->setText(QStringLiteral("Lanterns Over the Quiet Harbour"));
    f.txtRemainTime->setText(QStringLiteral("-02:41"));
    for (int i = 0; i < 8; ++i) {
        scene::ListItem& item = lyrics::appendLine(*f.lyricsbox, QStringLiteral("line %1 of the song, words to sing along").arg(i));
        item.setVisible(true);
        if (scene::TextElement* label = lyrics::lineLabel(item); label && i < 3)
            lyrics::applyLook(*label, i == 2 ? lyrics::kCurrentLook : lyrics::kPassedLook, label->text());
    }
    return main;
}

void renderFullFrames(benchmark::State& state, bool cachesStaticLayer)
{
    const qreal dpr = qreal(state.range(0));
    auto main = playerScene();
    QImage target((QSizeF(734, 500) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    scene::Renderer renderer(main->scene);
    renderer.setCachesStaticLayer(cachesStaticLayer);
    for (auto _ : state) {
        QPainter p(&target);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(0, 0, 734, 500), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        renderer.render(p, *main->scene.root(), QRectF(0, 0, 734, 500));
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
void BM_MainWindowPlayerFullFrame(benchmark::State& state) { renderFullFrames(state, true); }
BENCHMARK(BM_MainWindowPlayerFullFrame)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_MainWindowPlayerFullFrameUncached(benchmark::State& state) { renderFullFrames(state, false); }
BENCHMARK(BM_MainWindowPlayerFullFrameUncached)->Arg(1)->Arg(2)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        g_programFolder = QString::fromLocal8Bit(argv[1]) + u'/';
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
