// Build-time tool: pictures of the desktop lyric bar, locked (the lines alone) and unlocked (on its
// plate), over a stand-in desktop, each at one and at two device pixels per unit.
// Usage: lumbra_render_bar <output folder>
#include "lyrics/desktop_bar.h"

#include "scene/renderer.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// A line half sung: "Under a copper sky we meet", swept up to "copper", over the next line.
std::vector<page::LyricLine> lines()
{
    page::LyricLine sung;
    sung.text = u"Under a copper sky we meet"_s;
    sung.words = u"0:1500 6:2010 8:2510 15:3020 19:3520 22:4030 26:4540"_s;
    sung.className = u"current"_s;
    page::LyricLine next;
    next.text = u"City humming at our feet"_s;
    return {sung, next};
}

bool saveAt(lyrics::DesktopBar& bar, const QString& file, qreal ratio)
{
    const QSizeF size = bar.window().size();
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    // A desktop behind the see-through window, so that the picture shows what the bar leaves visible.
    QLinearGradient desktop(0, 0, size.width(), size.height());
    desktop.setColorAt(0, QColor(0x2B, 0x4F, 0x7A));
    desktop.setColorAt(1, QColor(0x7A, 0x9C, 0x6B));
    painter.fillRect(QRectF(QPointF(0, 0), size), desktop);
    scene::Renderer renderer(bar.scene());
    renderer.render(painter, *bar.scene().root(), QRectF(QPointF(0, 0), size));
    painter.end();
    return image.save(file);
}

bool save(lyrics::DesktopBar& bar, const QString& file)
{
    QString doubled = file;
    doubled.insert(doubled.lastIndexOf(u'.'), u"@2x"_s);
    return saveAt(bar, file, 1) && saveAt(bar, doubled, 2);
}

}  // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // Paused at 2.7 s, so the sweep stands in the middle of "copper".
    lyrics::Karaoke karaoke([] { return qint64(0); });
    lyrics::DesktopBar bar(karaoke, [](QWidget&, bool) {});
    lyrics::DesktopBar::State state;
    state.shown = true;
    bar.setState(state);
    karaoke.take(lines(), 0, page::MediaClock{2760, false});
    bool ok = save(bar, out + u"/10-desktop-lyrics.png"_s);
    bar.setLocked(false);
    ok = save(bar, out + u"/11-desktop-lyrics-unlocked.png"_s) && ok;
    if (!ok)
        std::fprintf(stderr, "cannot write the pictures into %s\n", qPrintable(out));
    return ok ? 0 : 1;
}
