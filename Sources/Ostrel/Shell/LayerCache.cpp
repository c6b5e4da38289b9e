#include "Shell/LayerCache.h"

#include <QPaintDevice>

#include <cmath>

namespace {

bool whole(qreal value)
{
    return std::abs(value - std::round(value)) < 1e-9;
}

// Whether every pixel of a premultiplied image is fully opaque.
bool everyPixelOpaque(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) != 255)
                return false;
    }
    return true;
}

} // namespace

void LayerCache::draw(QPainter& painter, QSizeF size, qint64 content, const std::function<void(QPainter&)>& paint)
{
    const QPaintDevice* device = painter.device();
    const qreal ratio = device ? device->devicePixelRatio() : 1.0;
    const QTransform toDevice = painter.deviceTransform();
    // Only a copy that lands pixel on pixel is the same picture as painting the layer in place.
    const bool exact = device && toDevice.type() <= QTransform::TxScale && toDevice.m11() == ratio
        && toDevice.m22() == ratio && whole(toDevice.dx()) && whole(toDevice.dy())
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0
        && size.width() > 0 && size.height() > 0 && whole(size.width() * ratio) && whole(size.height() * ratio);
    if (!exact) {
        painter.save();
        paint(painter);
        painter.restore();
        return;
    }
    if (m_image.isNull() || m_size != size || m_ratio != ratio || m_hints != painter.renderHints()
        || m_content != content) {
        const QSize pixels(int(std::round(size.width() * ratio)), int(std::round(size.height() * ratio)));
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(Qt::transparent);
        QPainter layer(&m_image);
        layer.setRenderHints(painter.renderHints());
        paint(layer);
        layer.end();
        // A layer that covers every pixel (a backdrop) is kept without its alpha channel: the copy is then a plain
        // copy of pixels instead of a blend of each one, with the same result.
        if (everyPixelOpaque(m_image))
            m_image.convertTo(QImage::Format_RGB32);
        m_size = size;
        m_ratio = ratio;
        m_hints = painter.renderHints();
        m_content = content;
        ++m_renders;
    }
    painter.drawImage(QPointF(0, 0), m_image);
}
