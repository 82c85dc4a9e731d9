// Picture loading: PNG and JPEG from files and bytes; bad sources change nothing.
#include "scene/kinds.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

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
