// Pixel-art drawing of one mini-game frame: rectangles on whole units, discs, block lines, pixel maps and labels.
// (Resources/ArtGen/PixelCanvas.h is another job: it writes pixels into build-time pictures, with no view size.)
#pragma once

#include "MiniGames/MiniState.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

// Draws the shapes of one frame through one painter set-up: rectangles filled aliased so that whole-unit rows meet
// without seams at any view size, the polygon and the labels antialiased. Every rectangle has its origin rounded down
// and its size rounded up, a negative or NaN size counting as 0. A shape with a coordinate that is not finite is
// skipped, and every fill is cut to a margin around the playfield, so that extreme restored values neither reach the
// rasterizer nor make a frame slow.
class MiniPixels
{
public:
    // Which point of a text's box sits on the given point.
    enum class Anchor { topLeading, top, topTrailing };

    // One legend entry of a pixel map: the character and its colour.
    struct Ink
    {
        char key;
        QColor color;
    };

    // The playfield margin beyond which nothing can be seen; fills are cut to it.
    static constexpr double minX = -32;
    static constexpr double minY = -32;
    static constexpr double maxX = 352;
    static constexpr double maxY = 212;
    // Far larger than the playfield's diagonal; a computed radius is cut to it.
    static constexpr int mostRadius = 400;
    // Far more squares than any line across the playfield needs.
    static constexpr int mostLineSteps = 4096;
    // Far more characters than fit across the playfield; a longer scaled text keeps its middle ones (the only
    // ones that can show for a centred text).
    static constexpr int mostTextCharacters = 256;

    explicit MiniPixels(QPainter& painter);
    ~MiniPixels();
    MiniPixels(const MiniPixels&) = delete;
    MiniPixels& operator=(const MiniPixels&) = delete;

    void fill(double x, double y, double w, double h, const QColor& color);
    // A disc of whole radius R (the integer part of `radius`, at least 1): 2R + 1 rows, row dy being
    // (cx - s, cy + dy, 2s + 1, 1) with s = floor(sqrt(R^2 - dy^2)).
    void disc(double cx, double cy, double radius, const QColor& color);
    // n + 1 squares of side `size` at a + (b - a) * k / n, n = max(1, whole part of the larger of |bx - ax| and
    // |by - ay|).
    void blockLine(double ax, double ay, double bx, double by, double size, const QColor& color);
    // The character in row r, column c is the cell (left + c * cell, top + r * cell, cell x cell) in its legend
    // colour; characters without one are left transparent.
    void pixelMap(
        double left, double top, std::span<const std::string_view> rows, std::span<const Ink> legend, double cell = 1);
    // MiniDraw::frame's four bars (top, bottom, left, right; corners filled twice), cut like every other fill.
    void frame(double x, double y, double w, double h, const QColor& color, double width);
    // A filled polygon (the one shape that is not made of rectangles).
    void polygon(std::initializer_list<QPointF> corners, const QColor& color);
    // The two label styles place their glyphs differently and each game's pictures depend on its own, so both
    // stay. A label in the monospaced face of black weight, `size` playfield units high, drawn as antialiased
    // outlines (block breaker, marble run, alien attack, hoops).
    void text(const QString& text, double x, double y, int size, const QColor& color, Anchor anchor);
    // A label in the shell's monospaced face (scaledLabelFont) at any size, fractional ones included, laid out
    // at eight times the size and drawn scaled back so advances are not rounded to whole device pixels of the
    // small size (rally, tennis). `x`, `y` is where the anchor of the text's box (its advance width by its line
    // height) sits. Without a GUI application there are no fonts and nothing is drawn.
    void scaledText(const QString& text, double size, const QColor& color, double x, double y, Anchor anchor);

    [[nodiscard]] QPainter& painter() { return m_painter; }

    // Marks the shapes drawn while it lives as ones that move from frame to frame, so that a frame drawn in layers
    // (MiniLayers) draws them afresh instead of keeping them; it changes nothing in a frame drawn in place. A shape
    // that changes without the mark is still drawn right, at the cost of the layer being painted again.
    class Moving
    {
    public:
        explicit Moving(MiniPixels& pixels)
            : m_pixels(pixels)
            , m_was(pixels.m_moving)
        {
            pixels.m_moving = true;
        }
        ~Moving() { m_pixels.m_moving = m_was; }
        Moving(const Moving&) = delete;
        Moving& operator=(const Moving&) = delete;

    private:
        MiniPixels& m_pixels;
        bool m_was;
    };

    // Told of every shape a frame asks for on this thread, drawn or cut away, so that a frame's whole
    // work can be counted (cut shapes never reach a paint engine); none by default.
    using WorkObserver = void (*)();
    static void setWorkObserver(WorkObserver observer);

    // The monospaced black-weight face of the game labels at a size in playfield units.
    [[nodiscard]] static QFont labelFont(int size);
    // The face of the scaled labels: the shell's monospaced font at `size` units, black weight.
    [[nodiscard]] static QFont scaledLabelFont(double size);
    // The number of user-perceived characters (grapheme clusters) of a UTF-8 text.
    [[nodiscard]] static int characterCount(const std::string& text);
    // A label's digits, printf-formatted.
    [[nodiscard]] static QString number(std::int64_t value, const char* format = "%lld");
    // The entities a frame draws: at most as many as a valid state may hold, so a damaged list cannot stall it.
    [[nodiscard]] static std::span<const MiniEntity> drawable(const std::vector<MiniEntity>& entities)
    {
        return std::span<const MiniEntity>(entities.data(), std::min(entities.size(), MiniState::maxEntities));
    }
    // The whole part of a restored number, saturating; NaN counts as 0.
    [[nodiscard]] static std::int64_t whole(double value);
    // Whether the whole part of the number is even (NaN and saturated values included).
    [[nodiscard]] static bool evenWhole(double value);

private:
    // Whether the shape in the playfield box `box` is drawn in the current pass; `shape` sums up what it draws and
    // `opaqueCover` is the whole-unit rectangle it covers completely, if any.
    bool admit(const QRectF& box, std::uint64_t shape, const QRect& opaqueCover = QRect());
    // A box surely holding the label `text`, `size` units high, anchored at `x`, `y`.
    static QRectF labelBox(double x, double y, double size, const QString& text, Anchor anchor);

    QPainter& m_painter;
    bool m_moving = false;
    // The most playfield rows one blended fill covers; see the constructor.
    double m_bandRows;
};
