// A picture layer that stays the same from frame to frame (a scaled backdrop), painted once per size, pixel
// density, offset within a device pixel, render hints and content into an image at device resolution and then copied
// pixel for pixel.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSizeF>

#include <functional>

class LayerCache
{
public:
    // A layer made to paint every pixel of its size with opaque colours is painted straight into an image without an
    // alpha channel. Any other layer is painted with one, and kept without it when it turns out to cover every pixel
    // anyway. Either way an opaque layer is copied without blending: the same picture for about half the work.
    explicit LayerCache(bool paintsEveryPixel = false)
        : m_paintsEveryPixel(paintsEveryPixel)
    { }

    // Paints `paint` (which draws from (0, 0) over `size` logical pixels) onto `painter`: from the cached image
    // when the painter only scales by the device's pixel ratio and moves, with plain source-over blending, and
    // otherwise (a rotated or further scaled painter, another blend mode, an opacity) directly, so the picture is
    // always the one `paint` makes. A layer whose origin falls between device pixels is cached at that same offset
    // within its pixel. The copy equals painting in place wherever the layer is opaque or empty, which a backdrop
    // is; partly covered pixels would round differently. `content` names what `paint` draws; a new value paints the
    // layer afresh.
    void draw(QPainter& painter, QSizeF size, qint64 content, const std::function<void(QPainter&)>& paint);

    // Whether a layer of `size` lands with this painter on whole device pixels at both ends, so that its cached
    // image is copied pixel on pixel with nothing of it falling part way into a device pixel.
    [[nodiscard]] static bool landsOnPixels(const QPainter& painter, QSizeF size);

    // How many times the layer was painted into the cache (tests).
    [[nodiscard]] int renders() const { return m_renders; }
    // Whether the cached layer covers every pixel, so that it is kept without an alpha channel (tests).
    [[nodiscard]] bool opaque() const { return !m_image.isNull() && !m_image.hasAlphaChannel(); }

private:
    bool m_paintsEveryPixel;
    QImage m_image;
    QSizeF m_size;
    qreal m_ratio = 0;
    QPointF m_phase;
    QPainter::RenderHints m_hints;
    qint64 m_content = 0;
    int m_renders = 0;
};
