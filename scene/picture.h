// A decoded picture (PNG/JPEG) shared by value, with a cache of scaled pixmaps so that painting
// never rescales a picture twice for the same target size. A picture file with an SVG of the same
// name beside it ("play.png" and "play.svg") is our own vector art: it is drawn from the SVG at the
// device's resolution (any device pixel ratio: 1, 1.25, 1.5, 2, 3), not scaled up from the file.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <memory>
#include <vector>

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
    // cannot be decoded. A file's vector art beside it is taken when it is valid SVG.
    bool loadFromFile(const QString& path);
    bool loadFromData(QByteArrayView bytes);

    bool isNull() const { return m_image.isNull(); }
    // The picture's size in units (its file's pixels).
    QSize size() const { return m_image.size(); }
    const QImage& image() const { return m_image; }
    // Identity of the decoded pixels; equal keys mean the same picture.
    qint64 cacheKey() const { return m_image.cacheKey(); }
    // Whether it is drawn from vector art at every resolution.
    bool isVector() const { return m_vector != nullptr; }

    // The picture at its own size as a pixmap (converted once).
    const QPixmap& pixmap() const;
    // The picture exactly `devicePixels` large: vector art rendered at that size, else the file's
    // pixels smoothly scaled. Made once per size; the sizes of the last few resolutions are kept,
    // so a window moving between screens of different pixel ratios does not render again.
    const QPixmap& scaled(QSize devicePixels) const;
    // The picture as a tile for a device of `scale` device pixels per unit (made once per scale).
    const QPixmap& tile(qreal scale) const;

private:
    QImage render(QSize devicePixels) const;
    // The picture rendered at `devicePixels` for a device of `ratio`, from the cache when there.
    const QPixmap& cached(QSize devicePixels, qreal ratio) const;

    struct Cache {
        QPixmap full;
        std::vector<QPixmap> sizes;  // most recently used last
    };
    QImage m_image;
    std::shared_ptr<const QByteArray> m_vector;  // SVG source, shared by copies
    bool m_opaqueFile = false;                    // the file had no alpha (JPEG)
    mutable std::unique_ptr<Cache> m_cache;
};

} // namespace scene
