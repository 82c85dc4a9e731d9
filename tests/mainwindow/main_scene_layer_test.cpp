// The main window drawn as its view draws it (the static layer kept between frames) gives the same
// pixels as drawing everything anew, at two device pixels per unit (and at one, without a layer),
// through the changes a session makes: covers, texts, the skin's ground, a hover, the keyboard's
// focus ring, the lyric scroll, panel switches.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

#include "mainwindow/main_scene.h"
#include "scene/renderer.h"

using namespace mainwindow;

namespace {

constexpr QSizeF kWindow{734, 500};

// One frame as the window's view paints it: the exposed part cleared, then drawn over `previous`.
QImage paint(scene::Renderer& renderer, const scene::Element& root, qreal dpr, const QRectF& exposed,
             const QImage& previous = {})
{
    QImage image = previous;
    if (image.isNull()) {
        image = QImage((kWindow * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    image.setDevicePixelRatio(dpr);
    QPainter p(&image);
    p.setClipRect(exposed);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(exposed, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    renderer.render(p, root, exposed);
    return image;
}

QImage paintAnew(const scene::Scene& s, qreal dpr)
{
    scene::Renderer renderer(s);
    return paint(renderer, *s.root(), dpr, QRectF(QPointF(), kWindow));
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

void addLyricLines(scene::ListBox& box)
{
    for (int i = 0; i < 8; ++i) {
        auto item = std::make_unique<scene::ListItem>();
        item->setHeight(20);
        auto& label = item->add<scene::Label>();
        label.setAlign(scene::Align::Client);
        label.setHorizontalAlign(scene::TextAlign::Near);
        label.setText(QStringLiteral("line %1 of the song, words to sing along").arg(i));
        if (i == 2)
            label.setBold(true);
        box.addItem(std::move(item));
    }
}

scene::Picture solidPicture(QColor color)
{
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return scene::Picture(image);
}

} // namespace

TEST(MainSceneLayer, FramesMatchFramesDrawnAnewThroughASession)
{
    // A clock that stands still: a started hover looks the same in both drawings.
    auto main = loadMainScene(nullptr, std::make_unique<scene::ManualTimeSource>());
    MainForm& f = main->form;
    loadSkin(f, QStringLiteral(LUMBRA_PROGRAM_DIR));
    const scene::Picture cover = f.imgAlbum->picture();
    ASSERT_FALSE(cover.isNull()) << "the built skin is needed";
    const scene::Element& root = *main->scene.root();
    scene::Renderer window(main->scene);
    window.setCachesStaticLayer(true);

    struct Step {
        const char* what;
        std::function<void()> change;
        qreal dpr;
        bool newLayer;  // whether the change is one of the layer's
    };
    const Step steps[] = {
        {"the player with a song", [&] {
             f.pnlMain->setVisible(false);
             f.pnFmPlay->setVisible(true);
             f.lastAlbum_bg->setVisible(true);
             f.imgLastAlbum->setPicture(cover);
             addLyricLines(*f.lyricsbox);
         }, 2, true},
        {"a new title and time", [&] {
             f.txtSongTitle->setText(QStringLiteral("Lanterns Over the Quiet Harbour"));
             f.txtRemainTime->setText(QStringLiteral("-02:41"));
         }, 2, false},
        {"a new cover", [&] { f.imgAlbum->setPicture(solidPicture(QColor(200, 40, 90))); }, 2, true},
        {"the pointer over a button", [&] { main->scene.setHovered(f.btnFmPlay_Next); }, 2, false},
        {"the keyboard's focus ring on a button", [&] {
             main->scene.setFocus(f.btnFmPlay_Next);
             main->scene.setFocusVisible(true);
         }, 2, false},
        {"the focus ring moved on", [&] { main->scene.setFocus(f.btnFmPlay_Play); }, 2, false},
        {"the lyric lines scrolled", [&] { f.lyricsbox->setY(f.lyricsbox->y() - 20); }, 2, false},
        {"another skin ground", [&] {
             f.pnFmPlay->setFillPicture(solidPicture(QColor(30, 90, 60)), scene::PictureWrap::Tile);
         }, 2, true},
        {"the channel list", [&] {
             f.pnFmPlay->setVisible(false);
             f.pnFmList->setVisible(true);
         }, 2, true},
        {"the settings", [&] {
             f.pnFmList->setVisible(false);
             f.pnSet->setVisible(true);
         }, 2, true},
        {"the same at one pixel per unit, where no layer is kept", [] {}, 1, false},
        {"back at two", [] {}, 2, true},
    };
    QImage previous;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const QImage expected = paintAnew(main->scene, step.dpr);
        const int bakesBefore = window.staticLayerBakes();
        // The first frame after a change of the layer is drawn directly, the second makes the
        // layer, the third copies it.
        for (int frame = 0; frame < 3; ++frame) {
            SCOPED_TRACE(frame);
            const QImage drawn = paint(window, root, step.dpr, QRectF(QPointF(), kWindow));
            EXPECT_EQ(differingPixels(drawn, expected), 0);
            previous = drawn;
        }
        EXPECT_EQ(window.staticLayerBakes() - bakesBefore, step.newLayer ? 1 : 0);
    }

    // A partial frame (the remaining time each second) over the last full one.
    f.pnSet->setVisible(false);
    f.pnFmPlay->setVisible(true);
    for (int frame = 0; frame < 3; ++frame)
        previous = paint(window, root, 2, QRectF(QPointF(), kWindow));
    f.txtRemainTime->setText(QStringLiteral("-02:40"));
    const QRectF exposed(f.txtRemainTime->mapTo(nullptr, {}), f.txtRemainTime->localRect().size());
    const int bakesBefore = window.staticLayerBakes();
    EXPECT_EQ(differingPixels(paint(window, root, 2, exposed.adjusted(-8, -8, 8, 8), previous),
                              paintAnew(main->scene, 2)), 0);
    EXPECT_EQ(window.staticLayerBakes(), bakesBefore);
}
