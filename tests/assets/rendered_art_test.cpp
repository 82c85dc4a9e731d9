// The rendered pictures: every resource picture and skin file is there, in its format and size,
// with a transparent ground where the picture needs one.
#include "assets/pictures.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

struct Expected {
    QString path;
    QByteArray format;  // as decided from the file's content, not its name
    int width;
    int height;
    bool transparentCorner;  // a glyph or disc on a see-through ground
};

QString resource(std::string_view path)
{
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

QString skin(std::string_view relative)
{
    // The program folder's skin names start with "skin/"; the build puts that folder at LUMBRA_SKIN_DIR.
    return QStringLiteral(LUMBRA_SKIN_DIR) + resource(relative).mid(4);
}

std::vector<Expected> expectedPictures()
{
    using namespace lumbra::assets;
    return {
        {resource(kP1), "jpeg", 734, 500, false},
        {resource(kP2), "jpeg", 734, 500, false},
        {resource(kP3), "png", 1, 1, true},
        {resource(kP4), "jpeg", 300, 300, false},
        {resource(kP5), "png", 200, 200, true},
        {resource(kP6), "jpeg", 14, 53, false},
        {resource(kP7), "jpeg", 1, 246, false},
        {resource(kP8), "png", 31, 25, true},
        {resource(kP9), "jpeg", 300, 300, false},
        {resource(kProgramIcons[0]), "png", 16, 16, true},
        {resource(kProgramIcons[1]), "png", 32, 32, true},
        {resource(kProgramIcons[2]), "png", 48, 48, true},
        {resource(kProgramIcons[3]), "png", 256, 256, true},
        {skin(kSkinPlay), "png", 50, 50, true},
        {skin(kSkinPause), "png", 50, 50, true},
        {skin(kSkinNext), "png", 96, 96, true},
        {skin(kSkinVolumeOn), "png", 32, 32, true},
        {skin(kSkinVolumeOff), "png", 32, 32, true},
        {skin(kSkinShare), "png", 32, 32, true},
        {skin(kSkinQq), "png", 32, 32, true},
        {skin(kSkinQzone), "png", 32, 32, true},
        {skin(kSkinRenren), "png", 32, 32, true},
        {skin(kSkinSina), "png", 32, 32, true},
        {skin(kSkinWeibo), "png", 32, 32, true},
        {skin(kSkinClose), "png", 32, 32, true},
        {skin(kSkinReturn), "png", 62, 62, true},
        {skin(kSkinDownload), "png", 32, 32, true},
        {skin(kSkinCover), "jpeg", 240, 240, false},
        {skin(kSkinYear2014), "png", 734, 500, false},
    };
}

TEST(RenderedArt, EveryPictureHasItsFormatSizeAndGround)
{
    for (const Expected& e : expectedPictures()) {
        SCOPED_TRACE(e.path.toStdString());
        ASSERT_TRUE(QFile::exists(e.path));
        QImageReader reader(e.path);
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), e.format);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.size(), QSize(e.width, e.height));
        if (e.transparentCorner)
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        else
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
    }
}

// A picture that is all ground would pass the table above; the visible ones must show something.
TEST(RenderedArt, VisiblePicturesAreNotBlank)
{
    for (const Expected& e : expectedPictures()) {
        if (e.width * e.height < 100)
            continue;
        SCOPED_TRACE(e.path.toStdString());
        const QImage image = QImage(e.path).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        const QRgb first = image.pixel(image.width() / 2, image.height() / 2);
        bool varies = false;
        for (int y = 0; y < image.height() && !varies; y += 3)
            for (int x = 0; x < image.width() && !varies; x += 3)
                varies = image.pixel(x, y) != first;
        EXPECT_TRUE(varies);
    }
}

TEST(RenderedArt, ProgramIconOffersEverySize)
{
    const QIcon icon = lumbra::assets::programIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 32, 48, 256})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

} // namespace
