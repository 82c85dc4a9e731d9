// Full-window frames of the sample form at 734 x 500: the player at rest, the player with a hover
// animation under way, and the loading panel with its turning disc.
//   QT_QPA_PLATFORM=offscreen taskset -c 0 scene_bench
#include "tests/scene/sample_pictures.h"
#include "scene/form_loader.h"
#include "scene/kinds.h"
#include "scene/renderer.h"
#include "scene/scene.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

// Builds a scene from the sample form and style book, then shows only the panel named `panel`
// among the three top panels; for example, "pnlMain" hides pnFmPlay and pnSet.
std::unique_ptr<scene::Scene> loadSample(const char* panel)
{
    auto s = std::make_unique<scene::Scene>();
    s->setStyleBook(scene::sample::styles());
    auto form = scene::loadFormFile(scene::sample::formPath(), scene::sample::picture);
    s->setRoot(std::move(form.root));
    for (const char* name : {"pnFmPlay", "pnlMain", "pnSet"})
        s->findByName(QString::fromLatin1(name))->setVisible(qstrcmp(name, panel) == 0);
    return s;
}

// Draws one full frame per iteration into a 734 x 500 target scaled by `dpr`, so 2 gives 1468 x
// 1000 pixels; `perFrame` receives 0, 1, 2 and so on before each frame, and the one renderer lives
// across all frames.
void renderFrames(benchmark::State& state, scene::Scene& s, qreal dpr, const std::function<void(int)>& perFrame)
{
    QImage target((QSizeF(734, 500) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(dpr);
    scene::Renderer renderer(s);
    int frame = 0;
    for (auto _ : state) {
        perFrame(frame++);
        QPainter p(&target);
        // Source mode writes transparent pixels outright instead of blending, so each frame starts
        // from a clear image; the drawing that follows blends normally.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(QRect(0, 0, 734, 500), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        renderer.render(p, *s.root(), QRectF(0, 0, 734, 500));
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_PlayerAtRest(benchmark::State& state)
{
    auto s = loadSample("pnFmPlay");
    // With the disc's animation stopped nothing moves, so every frame draws the same scene.
    s->find<scene::FloatAnimation>(u"imgDiscAnimation")->stop();
    renderFrames(state, *s, qreal(state.range(0)), [](int) {});
}
// The argument is the device pixel ratio, 1 or 2.
BENCHMARK(BM_PlayerAtRest)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PlayerWithChangingTexts(benchmark::State& state)
{
    auto s = loadSample("pnFmPlay");
    s->find<scene::FloatAnimation>(u"imgDiscAnimation")->stop();
    auto* remain = s->find<scene::Text>(u"txtRemainTime");
    auto* box = s->find<scene::ListBox>(u"lyricsbox");
    renderFrames(state, *s, 1, [&](int frame) {
        // What a lyric tick changes: the remaining time, one line's look, the list's scroll.
        remain->setText(QStringLiteral("-03:%1").arg(frame % 60, 2, 10, QLatin1Char('0')));
        // Cycles through the first four lines and alternates between 14 and 12 points, while the
        // box slides from y 181 up to 142 over 40 frames and then jumps back.
        auto* label = static_cast<scene::Label*>(box->itemByIndex(frame % 4)->FindBinding(u"lyric"));
        label->setFontSize(frame % 2 ? 14 : 12);
        box->setY(181 - float(frame % 40));
    });
}
BENCHMARK(BM_PlayerWithChangingTexts)->Unit(benchmark::kMillisecond);

void BM_LoadingPanelTurningDisc(benchmark::State& state)
{
    auto s = loadSample("pnlMain");
    auto* disc = s->findByName(u"imgDisc");
    // Turns one degree per frame, wrapping at 360.
    renderFrames(state, *s, 1, [&](int frame) { disc->setRotation(float(frame % 360)); });
}
BENCHMARK(BM_LoadingPanelTurningDisc)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
