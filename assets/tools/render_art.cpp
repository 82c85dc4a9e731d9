// Build-time renderer: turns one SVG source of ours into the PNG or JPEG file the program carries or reads.
// Usage: render_art <source.svg> <output.png|.jpg> <width> <height>
#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

constexpr int kJpegQuality = 90;

int fail(const QString& message)
{
    std::fprintf(stderr, "render_art: %s\n", qPrintable(message));
    return 1;
}

bool isJpeg(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"jpg" || suffix == u"jpeg";
}

} // namespace

int main(int argc, char* argv[])
{
    // Text in the sources needs a font database, which needs a GUI application; no display is used.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments();
    if (args.size() != 5)
        return fail(u"usage: render_art <source.svg> <output.png|.jpg> <width> <height>"_s);
    const QString source = args.at(1);
    const QString output = args.at(2);
    bool okWidth = false;
    bool okHeight = false;
    const int width = args.at(3).toInt(&okWidth);
    const int height = args.at(4).toInt(&okHeight);
    if (!okWidth || !okHeight || width <= 0 || height <= 0)
        return fail(u"bad size %1 x %2"_s.arg(args.at(3), args.at(4)));

    QSvgRenderer svg(source);
    if (!svg.isValid())
        return fail(u"cannot read %1"_s.arg(source));

    // JPEG has no alpha: the source's own background covers the frame, white shows only where it does not.
    const bool jpeg = isJpeg(output);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(jpeg ? Qt::white : Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                               | QPainter::TextAntialiasing);
        svg.render(&painter, QRectF(0, 0, width, height));
    }

    QDir().mkpath(QFileInfo(output).absolutePath());
    // Write beside the target and rename, so an interrupted build never leaves half a picture behind.
    const QString partial = output + u".part"_s;
    QImageWriter writer(partial, jpeg ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("png"));
    if (jpeg) {
        writer.setQuality(kJpegQuality);
        writer.setOptimizedWrite(true);
    }
    const QImage toWrite = jpeg ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!writer.write(toWrite))
        return fail(u"cannot write %1: %2"_s.arg(output, writer.errorString()));
    QFile::remove(output);
    if (!QFile::rename(partial, output))
        return fail(u"cannot move %1 into place"_s.arg(output));
    return 0;
}
