/*
 * Paints a square cover in memory with QPainter and returns it as PNG bytes. The picture has a
 * diagonal blue-to-magenta background, a dark radial disc of radius 0.38·size, eight faint
 * grooves, a gold label and a dark centre hole.
 */
#include "station/default_cover.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>

namespace station {

std::string defaultCoverPng(int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, size, size);
    bg.setColorAt(0, QColor(0x2b, 0x3a, 0x67));
    bg.setColorAt(1, QColor(0xb6, 0x4a, 0x8f));
    p.fillRect(image.rect(), bg);
    const QPointF c(size / 2.0, size / 2.0);
    QRadialGradient disc(c, size * 0.38);
    disc.setColorAt(0, QColor(0x30, 0x30, 0x34));
    disc.setColorAt(1, QColor(0x10, 0x10, 0x12));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(c, size * 0.38, size * 0.38);
    p.setBrush(Qt::NoBrush);
    // The groove radii run from 0.168 to 0.364 of size, inside the disc; at 300 pixels that is
    // about 50 to 109 pixels.
    for (int r = 1; r <= 8; ++r) {
        p.setPen(QPen(QColor(255, 255, 255, 18), 1.0));
        p.drawEllipse(c, size * (0.14 + 0.028 * r), size * (0.14 + 0.028 * r));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xb1, 0x3c));
    p.drawEllipse(c, size * 0.12, size * 0.12);
    p.setBrush(QColor(0x10, 0x10, 0x12));
    p.drawEllipse(c, size * 0.02, size * 0.02);
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace station
