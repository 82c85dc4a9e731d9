// A decoded picture (PNG/JPEG) shared by value, with a per-size cache of scaled pixmaps so that
// painting never rescales a picture twice for the same target size.
#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <memory>

namespace scene {

class Picture {
public:
    Picture() = default;
    explicit Picture(QImage image);
    Picture(const Picture& other);
    Picture& operator=(const Picture& other);
    Picture(Picture&&) noexcept = default;
    Picture& operator=(Picture&&) noexcept = default;

    // Both loaders leave the picture unchanged and return false when the source is missing or
    // cannot be decoded.
    bool loadFromFile(const QString& path);
    bool loadFromData(QByteArrayView bytes);

    bool isNull() const { return m_image.isNull(); }
    QSize size() const { return m_image.size(); }
    const QImage& image() const { return m_image; }
    // Identity of the decoded pixels; equal keys mean the same picture.
    qint64 cacheKey() const { return m_image.cacheKey(); }

    // The picture at its own size as a pixmap (converted once).
    const QPixmap& pixmap() const;
    // The picture smoothly scaled to exactly `devicePixels`; computed once per size.
    const QPixmap& scaled(QSize devicePixels) const;
    // The picture as a tile for a device of `scale` device pixels per unit (made once per scale).
    const QPixmap& tile(qreal scale) const;

private:
    struct Cache {
        QPixmap full;
        QPixmap scaled;
        QPixmap tile;
        qreal tileScale = 0;
    };
    QImage m_image;
    mutable std::unique_ptr<Cache> m_cache;
};

} // namespace scene
