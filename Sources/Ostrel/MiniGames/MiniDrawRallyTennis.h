// Pixel-art painting for the rally and tennis drawings: whole-unit rectangles, discs, block lines, sprites, labels.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>

#include <string>

class QPainter;

// One painter set-up for all the shapes of a frame, restored when the frame is done. Rectangles are filled
// aliased so that neighbouring whole-unit rows meet without seams at any view size; text stays antialiased.
// A rectangle's origin is rounded down and its size rounded up, a negative or NaN size counting as 0. A shape with
// a coordinate that is not finite, or lying wholly outside a margin around the playfield, is skipped, so that
// extreme restored values neither reach the rasterizer nor make a frame slow.
class PixelCanvas
{
public:
    // Which point of a text's box sits on the given point.
    enum class Anchor { topLeading, top, topTrailing };

    // Nothing beyond this margin around the 320 x 180 playfield can be seen.
    static constexpr double minX = -64;
    static constexpr double minY = -64;
    static constexpr double maxX = 384;
    static constexpr double maxY = 244;
    // Far larger than the playfield; a disc's radius is cut to it.
    static constexpr int mostRadius = 400;
    // Far more squares than any line across the playfield needs.
    static constexpr int mostLineSteps = 4096;
    // Far more characters than fit across the playfield; a longer text keeps its middle ones (the only ones that
    // can show for a centred text).
    static constexpr int mostTextCharacters = 256;

    explicit PixelCanvas(QPainter& painter);
    ~PixelCanvas();
    PixelCanvas(const PixelCanvas&) = delete;
    PixelCanvas& operator=(const PixelCanvas&) = delete;

    void fill(double x, double y, double w, double h, const QColor& color);
    // 2R + 1 rows, row dy being (cx - s, cy + dy, 2s + 1, 1) with s = floor(sqrt(R^2 - dy^2)).
    void disc(double cx, double cy, int radius, const QColor& color);
    // n + 1 squares of side `size` at a + (b - a) * k / n, n = max(1, whole part of the larger of |bx - ax| and
    // |by - ay|).
    void blockLine(double ax, double ay, double bx, double by, double size, const QColor& color);
    // The system font at `size` units, black weight, monospaced design; `point` is where the anchor of the text's
    // box (its advance width by its line height) sits.
    void text(const QString& text, double size, const QColor& color, double x, double y, Anchor anchor);

    // The number of user-perceived characters (grapheme clusters) of a UTF-8 text.
    [[nodiscard]] static int characterCount(const std::string& text);
    // A label's digits, printf-formatted.
    [[nodiscard]] static QString number(std::int64_t value, const char* format = "%lld");
    // A whole-number reading of a state number for a label; saturates, and a NaN reads as 0.
    [[nodiscard]] static std::int64_t whole(double value);
    // The font of the game labels at `size` playfield units.
    [[nodiscard]] static QFont labelFont(double size);

private:
    QPainter& m_painter;
};
