#include "Shell/LayerCache.h"

#include <QPaintDevice>

#include <cmath>

namespace {

bool whole(qreal value)
{
    return std::abs(value - std::round(value)) < 1e-9;
}

} // namespace

bool LayerCache::landsOnPixels(const QPainter& painter, QSizeF size)
{
    const QPaintDevice* device = painter.device();
    const qreal ratio = device ? device->devicePixelRatio() : 1.0;
    const QTransform toDevice = painter.deviceTransform();
    // Only a copy that lands pixel on pixel is the same picture as painting the layer in place.
    return device && toDevice.type() <= QTransform::TxScale && toDevice.m11() == ratio && toDevice.m22() == ratio
        && whole(toDevice.dx()) && whole(toDevice.dy())
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0
        && size.width() > 0 && size.height() > 0 && whole(size.width() * ratio) && whole(size.height() * ratio);
}

void LayerCache::draw(QPainter& painter, QSizeF size, qint64 content, const std::function<void(QPainter&)>& paint)
{
    if (!landsOnPixels(painter, size)) {
        painter.save();
        paint(painter);
        painter.restore();
        return;
    }
    const qreal ratio = painter.device()->devicePixelRatio();
    if (m_image.isNull() || m_size != size || m_ratio != ratio || m_hints != painter.renderHints()
        || m_content != content) {
        const QSize pixels(int(std::round(size.width() * ratio)), int(std::round(size.height() * ratio)));
        m_image = QImage(pixels, m_opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(m_opaque ? Qt::black : Qt::transparent);
        QPainter layer(&m_image);
        layer.setRenderHints(painter.renderHints());
        paint(layer);
        layer.end();
        m_size = size;
        m_ratio = ratio;
        m_hints = painter.renderHints();
        m_content = content;
        ++m_renders;
    }
    painter.drawImage(QPointF(0, 0), m_image);
}
