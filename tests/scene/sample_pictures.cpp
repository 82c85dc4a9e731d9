/*
 * Paints every picture the sample form asks for with QPainter, so the form loads without outside
 * image files. picture() maps the fixed references to the ground, a blank, two covers and the
 * disc, and treats any other reference as a glyph name. Each painter starts on a transparent
 * premultiplied image from blank(), so whatever is left unpainted shows the element behind it. A
 * reference that matches nothing gives a null image, and picture() reports that as no picture.
 * formPath() and styles() give the form file and the main window's style book, which the sample
 * form is loaded with.
 */
#include "tests/scene/sample_pictures.h"

#include "mainwindow/styles.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace scene::sample {

namespace {

// Besides being the canvas for every painter here, a 1 x 1 blank is what P3 resolves to.
QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage background()
{
    QImage img = blank(734, 500);
    QPainter p(&img);
    QLinearGradient g(0, 0, 734, 500);
    g.setColorAt(0, QColor(0x8c, 0x10, 0x1c));
    g.setColorAt(1, QColor(0x3a, 0x05, 0x0c));
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Fourteen circles step right by 53 (x 60 to 749), their radius cycles 30, 40, 50, 60 through
    // i % 4, their height cycles through five rows by i % 5, and their alpha rises by 2 from 18 to
    // 44.
    for (int i = 0; i < 14; ++i) {
        p.setBrush(QColor(255, 200, 80, 18 + i * 2));
        p.drawEllipse(QPointF(60 + i * 53, 420 - (i % 5) * 60), 30 + i % 4 * 10, 30 + i % 4 * 10);
    }
    return img;
}

QImage cover(QColor a, QColor b)
{
    QImage img = blank(300, 300);
    QPainter p(&img);
    QLinearGradient g(0, 0, 300, 300);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 255, 255, 60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(150, 150), 90, 90);
    return img;
}

QImage disc()
{
    QImage img = blank(200, 200);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The stops give a bright centre, a dark body from 0.2 outward and a light rim between 0.95
    // and the edge.
    QRadialGradient g(QPointF(100, 100), 100);
    g.setColorAt(0, QColor(0xee, 0xee, 0xee));
    g.setColorAt(0.2, QColor(0x30, 0x30, 0x30));
    g.setColorAt(0.95, QColor(0xb8, 0xb8, 0xc0));
    g.setColorAt(1, QColor(0x70, 0x70, 0x78));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(100, 100), 98, 98);
    p.setBrush(QColor(255, 255, 255, 120));
    // Qt takes these angles in sixteenths of a degree: the wedge starts at 30 degrees and spans
    // 25.
    p.drawPie(QRectF(2, 2, 196, 196), 30 * 16, 25 * 16);
    p.setBrush(Qt::transparent);
    // In Clear mode the filled circle becomes fully transparent, cutting a hole of radius 8
    // through the disc.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QPointF(100, 100), 8, 8);
    return img;
}

QImage glyph(const QString& which)
{
    QImage img = blank(64, 64);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The wide round pen and white brush serve all glyphs, so closed paths come out filled and
    // lines with rounded ends.
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    QPainterPath path;
    if (which == u"pause") {
        p.drawRect(18, 14, 8, 36);
        p.drawRect(38, 14, 8, 36);
    } else if (which == u"next") {
        path.moveTo(16, 12);
        path.lineTo(44, 32);
        path.lineTo(16, 52);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(50, 14, 50, 50);
    } else if (which == u"return") {
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(36, 14), QPointF(18, 32), QPointF(36, 50)}));
    } else if (which == u"close") {
        p.drawLine(16, 16, 48, 48);
        p.drawLine(48, 16, 16, 48);
    } else if (which == u"down") {
        p.drawLine(32, 10, 32, 44);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(18, 32), QPointF(32, 46), QPointF(46, 32)}));
        p.drawLine(14, 54, 50, 54);
    } else if (which == u"share") {
        p.drawEllipse(QPointF(18, 32), 6, 6);
        p.drawEllipse(QPointF(46, 16), 6, 6);
        p.drawEllipse(QPointF(46, 48), 6, 6);
        p.drawLine(18, 32, 46, 16);
        p.drawLine(18, 32, 46, 48);
    } else if (which == u"volume") {
        path.moveTo(8, 24);
        path.lineTo(20, 24);
        path.lineTo(34, 12);
        path.lineTo(34, 52);
        path.lineTo(20, 40);
        path.lineTo(8, 40);
        path.closeSubpath();
        p.drawPath(path);
        p.setBrush(Qt::NoBrush);
        // The arc starts at -60 degrees and spans 120, an opening to the right of the speaker
        // shape.
        p.drawArc(QRectF(30, 20, 18, 24), -60 * 16, 120 * 16);
    } else {
        // An unknown name gives a null image, which picture() turns into no picture.
        return {};
    }
    return img;
}

} // namespace

std::optional<Picture> picture(const QString& ref)
{
    QImage img;
    if (ref == u"P1")
        img = background();
    else if (ref == u"P3")
        img = blank(1, 1);
    else if (ref == u"P4")
        img = cover(QColor(0x20, 0x60, 0xa0), QColor(0x10, 0x20, 0x40));
    else if (ref == u"P5")
        img = disc();
    else if (ref == u"P9")
        img = cover(QColor(0xf0, 0xa0, 0x30), QColor(0x80, 0x20, 0x60));
    else
        img = glyph(ref);
    // Only a null image is refused; the 1 x 1 transparent blank still counts as a picture.
    if (img.isNull())
        return std::nullopt;
    return Picture(img);
}

// QStringLiteral needs a literal, so the macro must expand to the path as a string.
QString formPath() { return QStringLiteral(LUMBRA_SCENE_SAMPLE_FORM); }

StyleBook styles() { return mainwindow::styleBook(); }

} // namespace scene::sample
