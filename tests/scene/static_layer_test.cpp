// The static layer keeps the order of overlapping elements and is not made while a panel moves.
#include "scene/kinds.h"
#include "scene/renderer.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

using namespace scene;

namespace {

struct Window {
    Scene scene{std::make_unique<ManualTimeSource>()};
    Background* root = nullptr;
    // Declared after the scene, so it is constructed once the scene it renders exists.
    Renderer cached{scene};
    Window()
    {
        auto r = std::make_unique<Background>();
        r->setSize(100, 100);
        root = r.get();
        scene.setRoot(std::move(r));
        // Only this renderer keeps its layer across frames; paintAnew() uses a new renderer each
        // time, giving the reference picture.
        cached.setCachesStaticLayer(true);
    }
    Rectangle& rect(QRectF r, QColor fill)
    {
        auto& e = root->add<Rectangle>();
        e.setBounds(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
        e.setFillColor(fill);
        e.setOutline(std::nullopt);
        return e;
    }
    static QImage paint(Renderer& renderer, const Element& root)
    {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        // 200 x 200 pixels at ratio 2 cover the 100 x 100 window, so the cached layer is checked
        // at a ratio other than 1.
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter p(&image);
        renderer.render(p, root, QRectF(0, 0, 100, 100));
        return image;
    }
    QImage paintCached() { return paint(cached, *root); }
    QImage paintAnew()
    {
        Renderer renderer(scene);
        return paint(renderer, *root);
    }
};

} // namespace

TEST(StaticLayer, AnElementOverAnEarlierChangingOneStaysOverIt)
{
    Window w;
    w.rect({0, 60, 100, 40}, QColor(20, 60, 120));  // the layer's: nothing under it
    auto& text = w.root->add<Label>();
    text.setBounds(5, 5, 90, 30);
    text.setText(QStringLiteral("under the frame"));
    text.setTextColor(QColor(Qt::white));
    w.rect({30, 10, 40, 15}, QColor(200, 30, 30, 180));  // over the text: must stay over it

    const QImage expected = w.paintAnew();
    // Several frames from the kept renderer must equal the fresh one, and the bake count below
    // shows the layer was made once and then reused.
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(w.paintCached(), expected);
    }
    EXPECT_EQ(w.cached.staticLayerBakes(), 1);
}

TEST(StaticLayer, MadeOnlyOnceThePanelStopsMoving)
{
    Window w;
    auto& panel = w.rect({0, 0, 100, 100}, QColor(40, 120, 40));
    for (int step = 0; step < 5; ++step) {
        // The panel moves every frame, x going -50, -40, -30, -20, -10, so the kept renderer is
        // not to bake a layer during any of these frames.
        panel.setX(float(step * 10 - 50));
        EXPECT_EQ(w.paintCached(), w.paintAnew());
    }
    EXPECT_EQ(w.cached.staticLayerBakes(), 0) << "a layer for every step of a slide";
    // With x no longer changing, three more frames must give exactly one bake between them.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(w.paintCached(), w.paintAnew());
    EXPECT_EQ(w.cached.staticLayerBakes(), 1);
}
