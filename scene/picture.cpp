/*
 * Decodes a picture into premultiplied ARGB pixels and hands out pixmaps of it, pairing a raster
 * file with a valid SVG of the same base name when one lies beside it. The full-size pixmap and up
 * to four scaled ones are made lazily in a mutable cache, so the const drawing calls fill it on
 * first use. Both scaled and tile go through cached, which keys entries by device size and pixel
 * ratio. A copy shares the pixels and SVG bytes but starts with an empty cache.
 */
#include "picture.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

namespace scene {

namespace {

// Enough for the ratios a window meets at once (two screens) and the sizes one picture is drawn at.
constexpr std::size_t kKeptSizes = 4;

// Looks for the same path with an .svg suffix, e.g. /a/play.png gives /a/play.svg; returns null
// for an SVG input, an unreadable sibling or bytes QSvgRenderer rejects.
std::shared_ptr<const QByteArray> vectorArtBeside(const QString& path)
{
    const QFileInfo info(path);
    if (info.suffix().compare(u"svg", Qt::CaseInsensitive) == 0)
        return nullptr;
    QFile file(info.path() + u'/' + info.completeBaseName() + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto bytes = std::make_shared<const QByteArray>(file.readAll());
    if (!QSvgRenderer(*bytes).isValid())
        return nullptr;
    return bytes;
}

} // namespace

Picture::Picture(QImage image) : m_image(std::move(image)) {}

Picture::Picture(const Picture& other)
    : m_image(other.m_image), m_vector(other.m_vector), m_opaqueFile(other.m_opaqueFile)
{
}

Picture& Picture::operator=(const Picture& other)
{
    if (this != &other) {
        m_image = other.m_image;
        m_vector = other.m_vector;
        m_opaqueFile = other.m_opaqueFile;
        // Pixmaps made from the old pixels no longer match them.
        m_cache.reset();
    }
    return *this;
}

bool Picture::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (!loadFromData(file.readAll()))
        return false;
    // Set after loadFromData, which clears the SVG link.
    m_vector = vectorArtBeside(path);
    return true;
}

bool Picture::loadFromData(QByteArrayView bytes)
{
    QImage decoded;
    if (bytes.isEmpty() || !decoded.loadFromData(bytes) || decoded.isNull())
        return false;
    // Read before the conversion, whose result always has an alpha channel.
    m_opaqueFile = !decoded.hasAlphaChannel();
    m_image = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_vector.reset();
    m_cache.reset();
    return true;
}

const QPixmap& Picture::pixmap() const
{
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    if (m_cache->full.isNull() && !m_image.isNull())
        m_cache->full = QPixmap::fromImage(m_image);
    return m_cache->full;
}

QImage Picture::render(QSize devicePixels) const
{
    if (!m_vector)
        return m_image.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(devicePixels, QImage::Format_ARGB32_Premultiplied);
    // As the build renders the file: a file without alpha (JPEG) has white where the art has none.
    out.fill(m_opaqueFile ? Qt::white : Qt::transparent);
    {
        QPainter painter(&out);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform
                               | QPainter::TextAntialiasing);
        QSvgRenderer(*m_vector).render(&painter, QRectF(QPointF(0, 0), QSizeF(devicePixels)));
    }
    return out;
}

// Most recently used last: with A,B,C,D kept, a hit on B gives A,C,D,B and a new E drops the
// front, giving C,D,B,E. The returned reference points into the vector, so it holds only until the
// next call here.
const QPixmap& Picture::cached(QSize devicePixels, qreal ratio) const
{
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    auto& sizes = m_cache->sizes;
    auto found = std::find_if(sizes.begin(), sizes.end(), [&](const QPixmap& p) {
        return p.size() == devicePixels && p.devicePixelRatio() == ratio;
    });
    if (found != sizes.end()) {
        std::rotate(found, found + 1, sizes.end());
        return sizes.back();
    }
    if (sizes.size() >= kKeptSizes)
        sizes.erase(sizes.begin());
    QPixmap made = QPixmap::fromImage(render(devicePixels));
    made.setDevicePixelRatio(ratio);
    sizes.push_back(std::move(made));
    return sizes.back();
}

const QPixmap& Picture::scaled(QSize devicePixels) const
{
    // At its own size the file holds exactly what the art renders to.
    if (devicePixels == m_image.size() || m_image.isNull() || devicePixels.isEmpty())
        return pixmap();
    return cached(devicePixels, 1.0);
}

const QPixmap& Picture::tile(qreal scale) const
{
    if (scale == 1.0 || m_image.isNull())
        return pixmap();
    // A 100×40 picture at scale 1.5 becomes 150×60 device pixels with ratio 1.5, still 100×40
    // units when drawn.
    return cached((QSizeF(m_image.size()) * scale).toSize(), scale);
}

} // namespace scene
