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
    // Paints `paint` (which draws from (0, 0) over `size` logical pixels) onto `painter`: from the cached image
    // when the painter only scales by the device's pixel ratio and moves, with plain source-over blending, and
    // otherwise (a rotated or further scaled painter, another blend mode, an opacity) directly, so the picture is
    // always the one `paint` makes. A layer whose origin falls between device pixels is cached at that same offset
    // within its pixel. The copy equals painting in place wherever the layer is opaque or empty, which a backdrop
    // is; partly covered pixels would round differently. `content` names what `paint` draws; a new value paints the
    // layer afresh.
    void draw(QPainter& painter, QSizeF size, qint64 content, const std::function<void(QPainter&)>& paint);

    // How many times the layer was painted into the cache (tests).
    [[nodiscard]] int renders() const { return m_renders; }
    // Whether the cached layer covers every pixel, so that it is kept without an alpha channel (tests).
    [[nodiscard]] bool opaque() const { return !m_image.isNull() && !m_image.hasAlphaChannel(); }

private:
    QImage m_image;
    QSizeF m_size;
    qreal m_ratio = 0;
    QPointF m_phase;
    QPainter::RenderHints m_hints;
    qint64 m_content = 0;
    int m_renders = 0;
};
