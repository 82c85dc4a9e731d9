// Picture loading: PNG and JPEG from files and bytes; bad sources change nothing.
#include "scene/kinds.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

using namespace scene;

namespace {

QByteArray encoded(const char* format, QColor color, QSize size = {8, 6})
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

} // namespace

TEST(Picture, LoadsPngAndJpegAndKeepsThePictureOnBadInput)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    {
        QFile f(png);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encoded("PNG", Qt::red));
        QFile b(broken);
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.write(encoded("PNG", Qt::red).left(20)); // cut short
    }
    Image image;
    ASSERT_TRUE(image.loadPicture(png));
    EXPECT_EQ(image.picture().size(), QSize(8, 6));
    const qint64 key = image.picture().cacheKey();

    struct Case { const char* what; std::function<bool()> load; };
    const Case bad[] = {
        {"missing file", [&] { return image.loadPicture(dir.filePath(QStringLiteral("none.png"))); }},
        {"truncated file", [&] { return image.loadPicture(broken); }},
        {"garbage bytes", [&] { return image.loadPictureData(QByteArray("not a picture")); }},
        {"no bytes", [&] { return image.loadPictureData(QByteArray()); }},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.load());
        EXPECT_EQ(image.picture().cacheKey(), key);
    }

    ASSERT_TRUE(image.loadPictureData(encoded("JPEG", Qt::blue, {30, 20})));
    EXPECT_EQ(image.picture().size(), QSize(30, 20));

    // Copying a picture (the cover into the thumbnail) keeps the pixels in both.
    Image copy;
    copy.setPicture(image.picture());
    ASSERT_TRUE(image.loadPictureData(encoded("PNG", Qt::green)));
    EXPECT_EQ(copy.picture().size(), QSize(30, 20));
    EXPECT_NE(copy.picture().cacheKey(), image.picture().cacheKey());

    PictureButton button;
    EXPECT_FALSE(button.loadGlyph(broken));
    EXPECT_FALSE(button.hasGlyph());
    Rectangle rect;
    rect.setFillColor(Qt::white);
    EXPECT_FALSE(rect.loadFillPicture(broken, PictureWrap::Tile));
    EXPECT_EQ(rect.fillMode(), FillMode::Solid);
}

TEST(Picture, ScaledPixmapIsMadeOncePerSize)
{
    Picture p(QImage(300, 300, QImage::Format_ARGB32_Premultiplied));
    const QPixmap& a = p.scaled({100, 100});
    const qint64 key = a.cacheKey();
    EXPECT_EQ(p.scaled({100, 100}).cacheKey(), key);
    EXPECT_EQ(p.scaled({100, 100}).size(), QSize(100, 100));
    EXPECT_EQ(p.scaled({300, 300}).size(), QSize(300, 300));
}

namespace {

// Columns of `image`'s middle row that are neither fully clear nor fully covered: the blur of an edge.
int softColumns(const QImage& image)
{
    int soft = 0;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        const int alpha = qAlpha(image.pixel(x, y));
        soft += alpha > 8 && alpha < 247;
    }
    return soft;
}

} // namespace

// A picture file with its SVG beside it is drawn from the SVG at each device pixel ratio: as sharp
// as the art at every ratio, where the file scaled up is soft; every ratio's rendering is kept.
TEST(Picture, VectorArtBesideTheFileIsRenderedAtEachDevicePixelRatio)
{
    QTemporaryDir dir;
    // A bar over the middle half, its edges on whole device pixels at every ratio below.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='32' height='32' viewBox='0 0 32 32'>"
                           "<rect x='8' y='0' width='16' height='32' fill='#204080'/></svg>";
    QImage file(32, 32, QImage::Format_ARGB32);
    file.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y)
        for (int x = 8; x < 24; ++x)
            file.setPixel(x, y, qRgb(0x20, 0x40, 0x80));
    ASSERT_TRUE(file.save(dir.filePath(QStringLiteral("glyph.png"))));
    ASSERT_TRUE(file.save(dir.filePath(QStringLiteral("plain.png"))));
    QFile art(dir.filePath(QStringLiteral("glyph.svg")));
    ASSERT_TRUE(art.open(QIODevice::WriteOnly));
    art.write(svg);
    art.close();

    Picture vector;
    ASSERT_TRUE(vector.loadFromFile(dir.filePath(QStringLiteral("glyph.png"))));
    EXPECT_TRUE(vector.isVector());
    EXPECT_EQ(vector.size(), QSize(32, 32)) << "the file still gives the picture's size";
    Picture raster;
    ASSERT_TRUE(raster.loadFromFile(dir.filePath(QStringLiteral("plain.png"))));
    EXPECT_FALSE(raster.isVector());

    std::vector<qint64> keys;
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        const QSize device = (QSizeF(32, 32) * ratio).toSize();
        const QImage sharp = vector.scaled(device).toImage();
        ASSERT_EQ(sharp.size(), device);
        EXPECT_EQ(softColumns(sharp), 0);
        EXPECT_EQ(qAlpha(sharp.pixel(device.width() / 2, device.height() / 2)), 255);
        if (ratio >= 1.5) {
            EXPECT_GT(softColumns(raster.scaled(device).toImage()), 0) << "the file scaled up is soft";
        }
        keys.push_back(vector.scaled(device).cacheKey());
    }
    // Two screens' ratios in turn: drawn from the cache, not rendered again.
    EXPECT_EQ(vector.scaled({64, 64}).cacheKey(), keys[3]);
    EXPECT_EQ(vector.scaled({96, 96}).cacheKey(), keys[4]);
    EXPECT_EQ(vector.scaled({64, 64}).cacheKey(), keys[3]);

    // A tile for a device of ratio 2 is the art at twice the pixels, marked as such.
    const QPixmap& tile = vector.tile(2.0);
    EXPECT_EQ(tile.size(), QSize(64, 64));
    EXPECT_EQ(tile.devicePixelRatio(), 2.0);
    EXPECT_EQ(softColumns(tile.toImage()), 0);

    // A copy (the cover into the thumbnail) keeps the art; new bytes without a file drop it.
    Picture copy = vector;
    EXPECT_TRUE(copy.isVector());
    QFile plain(dir.filePath(QStringLiteral("plain.png")));
    ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.loadFromData(plain.readAll()));
    EXPECT_FALSE(copy.isVector());
}
