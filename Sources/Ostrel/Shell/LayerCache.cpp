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

bool LayerCache::landsOnPixels(const QPainter& painter, QSizeF size)
{
    const QPaintDevice* device = painter.device();
    const qreal ratio = device ? device->devicePixelRatio() : 1.0;
    const QTransform toDevice = painter.deviceTransform();
    return device && toDevice.type() <= QTransform::TxScale && toDevice.m11() == ratio && toDevice.m22() == ratio
        && whole(toDevice.dx()) && whole(toDevice.dy())
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0
        && size.width() > 0 && size.height() > 0 && whole(size.width() * ratio) && whole(size.height() * ratio);
}

void LayerCache::draw(QPainter& painter, QSizeF size, qint64 content, const std::function<void(QPainter&)>& paint)
{
    const QPaintDevice* device = painter.device();
    const qreal ratio = device ? device->devicePixelRatio() : 1.0;
    const QTransform toDevice = painter.deviceTransform();
    // Where the layer's origin falls inside its device pixel: a widget at an odd position at pixel ratio 1.5 starts
    // half a pixel in. The layer is painted into the cache at that same offset, so that its pixels are the ones
    // painting it in place makes, and copied from the pixel that holds its origin.
    const QPointF origin(std::floor(toDevice.dx()), std::floor(toDevice.dy()));
    const QPointF phase(toDevice.dx() - origin.x(), toDevice.dy() - origin.y());
    const bool exact = device && toDevice.type() <= QTransform::TxScale && toDevice.m11() == ratio
        && toDevice.m22() == ratio && painter.compositionMode() == QPainter::CompositionMode_SourceOver
        && painter.opacity() == 1.0 && size.width() > 0 && size.height() > 0 && std::abs(origin.x()) < 1e6
        && std::abs(origin.y()) < 1e6;
    if (!exact) {
        painter.save();
        paint(painter);
        painter.restore();
        return;
    }
    if (m_image.isNull() || m_size != size || m_ratio != ratio || m_phase != phase || m_hints != painter.renderHints()
        || m_content != content) {
        const QSize pixels(int(std::ceil(phase.x() + size.width() * ratio - 1e-9)),
            int(std::ceil(phase.y() + size.height() * ratio - 1e-9)));
        // A layer made to cover every pixel goes straight into an image without alpha, unless it starts part way
        // into a pixel, where its first row and column are only partly covered.
        const bool straight = m_paintsEveryPixel && phase.isNull();
        QImage image(pixels, straight ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(straight ? Qt::black : Qt::transparent);
        QPainter layer(&image);
        layer.setRenderHints(painter.renderHints());
        layer.translate(phase.x() / ratio, phase.y() / ratio);
        const QTransform placed = layer.deviceTransform();
        if (placed.dx() != phase.x() || placed.dy() != phase.y()) {
            // The offset does not come out exactly at this ratio: painting in place is the only faithful picture.
            layer.end();
            m_image = QImage();
            painter.save();
            paint(painter);
            painter.restore();
            return;
        }
        paint(layer);
        layer.end();
        // Copied pixel for pixel from here on.
        image.setDevicePixelRatio(1);
        // A layer that covers every pixel (a backdrop) is kept without its alpha channel: the copy is then a plain
        // copy of pixels instead of a blend of each one, with the same result.
        if (!straight && everyPixelOpaque(image))
            image.convertTo(QImage::Format_RGB32);
        m_image = std::move(image);
        m_size = size;
        m_ratio = ratio;
        m_phase = phase;
        m_hints = painter.renderHints();
        m_content = content;
        ++m_renders;
    }
    // Copied in device pixels, untransformed, to the pixel that holds the layer's origin.
    painter.save();
    const QTransform beneath = painter.worldTransform().inverted() * toDevice;
    painter.setWorldTransform(QTransform::fromTranslate(origin.x(), origin.y()) * beneath.inverted());
    painter.drawImage(QPointF(0, 0), m_image);
    painter.restore();
}
