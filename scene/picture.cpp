#include "scene/picture.h"

#include <QFile>

namespace scene {

Picture::Picture(QImage image) : m_image(std::move(image)) {}

Picture::Picture(const Picture& other) : m_image(other.m_image) {}

Picture& Picture::operator=(const Picture& other)
{
    if (this != &other) {
        m_image = other.m_image;
        m_cache.reset();
    }
    return *this;
}

bool Picture::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return loadFromData(file.readAll());
}

bool Picture::loadFromData(QByteArrayView bytes)
{
    QImage decoded;
    if (bytes.isEmpty() || !decoded.loadFromData(bytes) || decoded.isNull())
        return false;
    m_image = decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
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

const QPixmap& Picture::scaled(QSize devicePixels) const
{
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    if (devicePixels == m_image.size())
        return pixmap();
    if (m_cache->scaled.size() != devicePixels && !m_image.isNull() && !devicePixels.isEmpty())
        m_cache->scaled = QPixmap::fromImage(
            m_image.scaled(devicePixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return m_cache->scaled;
}

const QPixmap& Picture::tile(qreal scale) const
{
    if (scale == 1.0 || m_image.isNull())
        return pixmap();
    if (!m_cache)
        m_cache = std::make_unique<Cache>();
    if (m_cache->tileScale != scale) {
        const QSize device = (QSizeF(m_image.size()) * scale).toSize();
        m_cache->tile = QPixmap::fromImage(m_image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_cache->tile.setDevicePixelRatio(scale);
        m_cache->tileScale = scale;
    }
    return m_cache->tile;
}

} // namespace scene
