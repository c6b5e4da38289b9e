// A tiny pixel-art canvas for painters: hard-edged shapes, clipping to what is drawn, outlines.
// (Not the mini-games' MiniPixels: that one paints a frame through a QPainter at any view size; this one writes
// the pixels of a picture made once at build time.)
#pragma once

#include <QImage>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <cstdint>
#include <vector>

namespace artgen {

class PixelCanvas
{
public:
    PixelCanvas(int width, int height)
        : image(width, height, QImage::Format_ARGB32)
    {
        image.fill(Qt::transparent);
    }

    // How a shape meets what is already there.
    enum class Mode { over, onlyOpaque, onlyEmpty };

    int width() const { return image.width(); }
    int height() const { return image.height(); }

    QRgb at(int x, int y) const { return inside(x, y) ? image.pixel(x, y) : 0; }
    bool opaque(int x, int y) const { return qAlpha(at(x, y)) > 0; }

    void set(int x, int y, QRgb c, Mode mode = Mode::over)
    {
        if (!inside(x, y))
            return;
        if (mode == Mode::onlyOpaque && !opaque(x, y))
            return;
        if (mode == Mode::onlyEmpty && opaque(x, y))
            return;
        image.setPixel(x, y, c);
    }

    void rect(int x0, int y0, int w, int h, QRgb c, Mode mode = Mode::over)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                set(x, y, c, mode);
    }

    // Pixel centres inside the ellipse are painted.
    void ellipse(double cx, double cy, double rx, double ry, QRgb c, Mode mode = Mode::over)
    {
        for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y)
            for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x) {
                const double dx = (x + 0.5 - cx) / rx;
                const double dy = (y + 0.5 - cy) / ry;
                if (dx * dx + dy * dy <= 1.0)
                    set(x, y, c, mode);
            }
    }

    void polygon(const QPolygonF& points, QRgb c, Mode mode = Mode::over)
    {
        QPainterPath path;
        path.addPolygon(points);
        path.closeSubpath();
        const QRectF box = path.boundingRect();
        for (int y = int(std::floor(box.top())); y <= int(std::ceil(box.bottom())); ++y)
            for (int x = int(std::floor(box.left())); x <= int(std::ceil(box.right())); ++x)
                if (path.contains(QPointF(x + 0.5, y + 0.5)))
                    set(x, y, c, mode);
    }

    void line(int x0, int y0, int x1, int y1, QRgb c, Mode mode = Mode::over)
    {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            set(x0, y0, c, mode);
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }

    // A one-pixel outline around everything drawn so far (four-neighbour).
    void outline(QRgb c)
    {
        std::vector<std::pair<int, int>> edge;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                if (!opaque(x, y) && (opaque(x - 1, y) || opaque(x + 1, y) || opaque(x, y - 1) || opaque(x, y + 1)))
                    edge.emplace_back(x, y);
        for (const auto& [x, y] : edge)
            image.setPixel(x, y, c);
    }

    // Copies another canvas in, transparent pixels left out.
    void stamp(const PixelCanvas& other, int ox, int oy)
    {
        for (int y = 0; y < other.height(); ++y)
            for (int x = 0; x < other.width(); ++x)
                if (other.opaque(x, y))
                    set(ox + x, oy + y, other.at(x, y));
    }

    QImage image;

private:
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < image.width() && y < image.height(); }
};

// A small deterministic generator so the scenery is the same on every build.
struct ArtRandom
{
    std::uint32_t state;
    explicit ArtRandom(std::uint32_t seed)
        : state(seed)
    { }
    std::uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int range(int low, int high) { return low + int(next() % std::uint32_t(high - low + 1)); }
    double unit() { return (next() & 0xffffff) / double(0x1000000); }
};

} // namespace artgen
