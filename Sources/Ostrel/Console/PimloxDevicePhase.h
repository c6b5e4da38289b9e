// Where a picture kept in device pixels goes for a painter that only moves and scales evenly: the device
// pixel the drawing's first column and row fall in and how far into it the drawing begins, so that a
// picture made for that phase is a pixel-for-pixel copy of the painting at any pixel ratio.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QTransform>

#include <cmath>
#include <optional>

struct PimloxDevicePhase
{
    // Phases are kept in eighths of a pixel: exact at the usual fractional ratios (1.25, 1.5, 1.75),
    // elsewhere within a sixteenth of a pixel, which no eye tells apart, while the phases a drawing can
    // land on stay few.
    static constexpr double steps = 8;

    double ratio = 1;
    // How far into its first device pixel column and row the drawing begins, each 0 <= phase < 1.
    QPointF phase;
    // Where that first pixel lies in the painter's device pixels, from the painter's origin.
    QPointF offset;

    // The phase of a painter mapping logical points onto at least as many device pixels; none for one
    // that rotates, shears, mirrors, scales unevenly or shrinks.
    [[nodiscard]] static std::optional<PimloxDevicePhase> of(const QPainter& painter)
    {
        const QTransform device = painter.deviceTransform();
        const double ratio = device.m11();
        if (device.type() > QTransform::TxScale || !(ratio >= 1) || ratio != device.m22())
            return std::nullopt;
        PimloxDevicePhase found;
        found.ratio = ratio;
        double x = 0, y = 0;
        found.offset = QPointF(split(device.dx(), x), split(device.dy(), y));
        found.phase = QPointF(x, y);
        return found;
    }

    // The device pixels a drawing `size` points large touches, the ones it only partly covers included.
    [[nodiscard]] QSize pixels(QSizeF size) const
    {
        // A hair under: a drawing that ends on a pixel boundary does not touch the next pixel.
        return { int(std::ceil(phase.x() + size.width() * ratio - 1e-9)),
            int(std::ceil(phase.y() + size.height() * ratio - 1e-9)) };
    }

    // An image to paint the picture into, `size` points painted from (0, 0), as far into its first pixel
    // as on the device: paint it with a painter that begin() has set up, then keep finished(picture).
    [[nodiscard]] QImage image(QSizeF size, QImage::Format format) const
    {
        QImage picture(pixels(size), format);
        picture.setDevicePixelRatio(ratio);
        return picture;
    }
    void begin(QPainter& into) const { into.translate(phase / ratio); }
    // The painted picture as draw() copies it: plain device pixels.
    [[nodiscard]] static QImage finished(QImage picture)
    {
        picture.setDevicePixelRatio(1);
        return picture;
    }

    // Draws a finished `picture` made for this phase in device pixels, one picture pixel on one device
    // pixel, with the painter's composition mode.
    void draw(QPainter& painter, const QImage& picture) const
    {
        const QTransform world = painter.worldTransform();
        painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio), true);
        painter.drawImage(offset, picture);
        painter.setWorldTransform(world);
    }

    // Whether a picture made for `other` serves this phase too.
    [[nodiscard]] bool samePicture(const PimloxDevicePhase& other) const
    {
        return ratio == other.ratio && phase == other.phase;
    }

private:
    // Splits a device coordinate into the pixel it falls in (returned, from `at`) and the phase in it.
    static double split(double at, double& phase)
    {
        double pixel = std::floor(at);
        phase = std::round((at - pixel) * steps) / steps;
        if (phase >= 1) {
            pixel += 1;
            phase = 0;
        }
        return pixel - at;
    }
};
