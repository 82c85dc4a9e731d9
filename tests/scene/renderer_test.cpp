// What the renderer draws: opacity multiplied down the tree, clipping, rotation, and the looks the
// style records give (the check mark's colour, the unstyled label colour).
#include "scene/kinds.h"
#include "scene/renderer.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

using namespace scene;

namespace {

struct Canvas {
    ManualTimeSource* clock = nullptr;
    Scene scene;
    Background* root = nullptr;
    Canvas() : scene(makeClock(clock))
    {
        auto r = std::make_unique<Background>();
        r->setSize(100, 100);
        root = r.get();
        scene.setRoot(std::move(r));
    }
    static std::unique_ptr<TimeSource> makeClock(ManualTimeSource*& out)
    {
        auto c = std::make_unique<ManualTimeSource>();
        out = c.get();
        return c;
    }
    QImage render()
    {
        QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        Renderer(scene).render(p, *root, QRectF(0, 0, 100, 100));
        return img;
    }
    Rectangle& rect(Element& parent, QRectF r, QColor fill)
    {
        auto& e = parent.add<Rectangle>();
        e.setBounds(float(r.x()), float(r.y()), float(r.width()), float(r.height()));
        e.setFillColor(fill);
        e.setOutline(std::nullopt);
        return e;
    }
};

} // namespace

TEST(Renderer, OpacityMultipliesClipsAndRotates)
{
    Canvas c;
    auto& outer = c.rect(*c.root, {0, 0, 40, 40}, Qt::transparent);
    outer.setOpacity(0.5f);
    auto& inner = c.rect(outer, {0, 0, 20, 20}, Qt::white);
    inner.setOpacity(0.5f);

    auto& list = c.root->add<ListBox>();
    list.setStyleName(QStringLiteral("ListboxStyle")); // clips to its content (margins 2)
    list.setBounds(50, 0, 40, 40);
    auto& item = list.addItem(std::make_unique<ListItem>());
    item.setHeight(20);
    c.rect(item, {-10, 0, 60, 20}, Qt::red); // reaches outside the list on both sides

    auto& bar = c.rect(*c.root, {50, 60, 40, 10}, Qt::blue);
    bar.setRotation(90); // stands upright about its centre (70, 65)

    const QImage img = c.render();
    struct Case { QPoint at; int alpha; QRgb rgb; };
    const Case cases[] = {
        {{10, 10}, 64, qRgb(255, 255, 255)}, // 0.5 x 0.5 of opaque white
        {{30, 30}, 0, 0},                    // outer rectangle has no fill
        {{60, 10}, 255, qRgb(255, 0, 0)},    // inside the list content
        {{51, 10}, 0, 0},                    // in the margin: clipped
        {{95, 10}, 0, 0},                    // right of the list: clipped
        {{70, 50}, 255, qRgb(0, 0, 255)},    // rotated bar, upper end
        {{55, 65}, 0, 0},                    // where the unrotated bar's left end would be
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.at.x() << "," << k.at.y());
        const QColor px = img.pixelColor(k.at);
        EXPECT_NEAR(px.alpha(), k.alpha, 2);
        if (k.alpha == 255) {
            EXPECT_EQ(px.rgb() & 0xFFFFFF, k.rgb & 0xFFFFFF);
        }
    }
}

TEST(Renderer, StyleRecordsDriveTheLook)
{
    Canvas c;
    auto& check = c.root->add<CheckBox>();
    check.setStyleName(QStringLiteral("checkbox1style1")); // names are found without regard to case
    check.setBounds(0, 0, 100, 30);
    check.setChecked(true);
    // The mark fades in over 0.1 s.
    c.clock->advance(0.05);
    c.scene.animator().tick();
    EXPECT_NEAR(check.styleProgress(0), 0.5f, 0.01f);
    c.clock->advance(0.1);
    c.scene.animator().tick();
    const QPoint markAt(8, 17); // inside the tick of the 15 x 15 box at (2.5, 7.5)
    EXPECT_EQ(c.render().pixelColor(markAt).rgb() & 0xFFFFFF, 0xF5AB28u);
    check.setChecked(false); // and goes at once
    EXPECT_EQ(check.styleProgress(0), 0.0f);
    EXPECT_NE(c.render().pixelColor(markAt).rgb() & 0xFFFFFF, 0xF5AB28u);

    // A label without a style draws its text in #FFE0E0E0.
    Canvas d;
    auto& label = d.root->add<Label>();
    label.setBounds(0, 0, 100, 40);
    label.setFontSize(30);
    label.setBold(true);
    label.setText(QStringLiteral("██"));
    const QImage img = d.render();
    bool found = false;
    for (int x = 0; x < 100 && !found; ++x)
        found = img.pixelColor(x, 20).rgba() == 0xFFE0E0E0;
    EXPECT_TRUE(found);
}

TEST(StyleBook, Resources1HoldsTheWindowStyles)
{
    const StyleBook book = StyleBook::resources1();
    for (const char* name : {"BitmapButtonStyle_Falt", "BitmapButtonStyle_Close", "ButtonStyle_Channel",
                             "ButtonStyle_None", "LabelStyle_black", "Label1Style1", "CheckBox1Style1",
                             "saveTextStyle1", "musicTrack_vs", "musicThumb_vs", "ListboxStyle",
                             "MessagePopup1Style1"})
        EXPECT_NE(book.find(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(book.find(u"NoSuchStyle"), nullptr);
    EXPECT_EQ(colorFromArgbText(u"#64000000").rgba(), 0x64000000u);
    EXPECT_FALSE(colorFromArgbText(u"#640000").isValid());
    EXPECT_EQ(argbText(QColor::fromRgba(0x96ffffff)), u"#96FFFFFF");
}

// A page may hand a field a megabyte of text: the field still paints at once, shows the start of
// the text ending in an ellipsis, and never draws over what lies next to it.
TEST(Renderer, TextOfAnyLengthIsCutToItsFieldAndElided)
{
    const QString huge = QStringLiteral("Endless Title ").repeated(75000);  // about 1 MB
    struct Case {
        const char* name;
        bool wrap;
        float height;
    };
    const Case cases[] = {{"single line", false, 30}, {"wrapping title", true, 30}, {"two wrapped lines", true, 34}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas c;
        auto& text = c.root->add<Text>();
        text.setBounds(10, 40, 80, k.height);
        text.setFontSize(11);
        text.setWordWrap(k.wrap);
        text.setHorizontalAlign(TextAlign::Near);
        text.setTextColor(QColor(Qt::white));
        text.setText(huge);

        QElapsedTimer clock;
        clock.start();
        QImage img = c.render();
        for (int i = 0; i < 20; ++i)
            img = c.render();
        // Laying out the whole text took seconds per frame; a field's worth takes well under one.
        EXPECT_LT(clock.elapsed(), 5000);

        int inside = 0;
        int outside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 0)
                    ++(QRect(9, 39, 82, int(k.height) + 2).contains(x, y) ? inside : outside);
        EXPECT_GT(inside, 0) << "the start of the text shows";
        EXPECT_EQ(outside, 0) << "the text spills over its neighbours";
    }
}
