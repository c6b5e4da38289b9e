// A mini-game frame drawn as a kept layer of what stays plus a fresh drawing of only what moves.
#pragma once

#include "Shell/LayerCache.h"

#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QColor;
class QString;

// A frame drawn through MiniPixels is drawn in up to three passes. A survey draws nothing: it sums every shape that
// stays into a content key and collects the playfield area of every shape marked as moving (MiniPixels::Moving),
// less what a later opaque shape that stays covers. The shapes that stay are kept as a layer (painted afresh when the
// key, size or pixel density changes) and copied outside that area; inside it the whole frame is drawn again, clipped
// to it, in its own order. Every pixel is therefore the one drawing the frame in place gives, whatever moves where:
// outside the area nothing that moves reaches a pixel, inside it nothing is left out. When the copy would not land
// pixel on pixel, the area covers most of the frame, or the content keeps changing, the frame is drawn in place.
class MiniLayers
{
public:
    // Draws `draw` (the frame in playfield units, through MiniPixels only) with `painter`, whose world transform
    // scales the playfield onto `size` logical pixels.
    // `surveyed`, when given, is the frame's survey at this size and ratio (survey()), so that it is not made again.
    struct Change;
    void paint(
        QPainter& painter, QSizeF size, const std::function<void(QPainter&)>& draw, const Change* surveyed = nullptr);

    // How many times the kept layer was painted (tests).
    [[nodiscard]] int layerRenders() const { return m_layer.renders(); }
    // How many frames were drawn from the layer (tests).
    [[nodiscard]] int layeredFrames() const { return m_layeredFrames; }

    // The pass MiniPixels is drawing for, on this thread; none while a frame is drawn in place.
    enum class Pass { survey, layer, moving };
    class Frame
    {
    public:
        // The moving area is kept in tiles of this many playfield units a side.
        static constexpr int tile = 8;
        static constexpr int columns = 320 / tile;
        static constexpr int rows = (180 + tile - 1) / tile;

        // `reach`: how far (in units) a shape's pixels may reach past its box.
        Frame(Pass pass, double reach)
            : m_pass(pass)
            , m_reach(reach)
        { }
        [[nodiscard]] Pass pass() const { return m_pass; }
        [[nodiscard]] double reach() const { return m_reach; }
        // Survey: a shape that stays, summed into the key; `opaqueCover` is the whole-unit rectangle it paints over
        // completely (empty when it blends or is not a whole-unit rectangle).
        void stays(std::uint64_t shape, const QRect& opaqueCover);
        // Survey: the playfield box a moving shape may reach; `shape` sums up what it draws, into the content of
        // every tile the box touches, with the shapes that stay drawn before it.
        void moves(const QRectF& box, std::uint64_t shape = 0);
        // Moving pass: whether a shape in this playfield box may reach the area drawn again.
        [[nodiscard]] bool reaches(const QRectF& box) const;

        [[nodiscard]] std::uint64_t key() const { return m_key; }
        // The tiles of the moving area, merged along each row, in playfield units.
        [[nodiscard]] std::vector<QRect> movingArea() const;
        // Survey: adds to the area the empty tiles of a row between two moving ones at most `gap` apart.
        void closeGaps(int gap);
        // Moving pass: the tiles to draw again, those of the survey.
        void setArea(const Frame& survey);
        // Survey: what the moving shapes reaching tile `index` (row * columns + column) draw, in their order; two
        // frames with the same key show the same pixels in a tile whose content is the same.
        [[nodiscard]] std::uint64_t content(int index) const { return m_contents[std::size_t(index)]; }
        static constexpr int tiles = columns * rows;

        // The frame MiniPixels draws for on this thread, or null.
        [[nodiscard]] static Frame* current();

    private:
        Pass m_pass;
        std::uint64_t m_key = 0x9e3779b97f4a7c15ULL;
        // One bit per tile of a row.
        std::array<std::uint64_t, rows> m_tiles {};
        std::array<std::uint64_t, std::size_t(tiles)> m_contents {};
        double m_reach = 1;
    };

    // Makes `frame` the current one while it lives.
    class Scope
    {
    public:
        explicit Scope(Frame& frame);
        // Null: none while it lives, so that a picture painted in the middle of a layered frame (a game's own cached
        // part) is drawn whole, as in place.
        explicit Scope(Frame* frame);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Frame* m_previous;
    };

    // What a frame shows beyond its kept layer: the key of the shapes that stay and the area, in logical pixels of
    // the canvas, that every pixel of a moving shape lies in. Two frames with the same key differ only inside the
    // union of their areas.
    struct Change
    {
        std::uint64_t key = 0;
        QRegion area;
        // The survey's tiles; none for a surface the frame cannot be drawn on.
        std::optional<Frame> frame;
    };
    // The area, in logical pixels of a canvas of `size` at pixel ratio `ratio`, of the tiles `index` (row * columns
    // + column) picks, as a moving area is.
    [[nodiscard]] static QRegion tileArea(QSizeF size, qreal ratio, const std::function<bool(int index)>& picks);
    // The area of one tile, as tileArea() gives it.
    [[nodiscard]] static QRect tileRect(QSizeF size, qreal ratio, int index);
    // The change of the frame `draw` draws onto `size` logical pixels at pixel ratio `ratio`, drawing nothing.
    [[nodiscard]] static Change survey(QSizeF size, qreal ratio, const std::function<void(QPainter&)>& draw);

    // Hash parts for the key.
    [[nodiscard]] static std::uint64_t mix(std::uint64_t hash, std::uint64_t value);
    [[nodiscard]] static std::uint64_t mix(std::uint64_t hash, double value);
    [[nodiscard]] static std::uint64_t mix(std::uint64_t hash, const QColor& color);
    [[nodiscard]] static std::uint64_t mix(std::uint64_t hash, const QString& text);

private:
    // Every frame starts with the opaque background over the whole playfield.
    LayerCache m_layer { true };
    std::uint64_t m_lastKey = 0;
    // Frames in a row whose key differed from the one before.
    int m_changes = 0;
    int m_layeredFrames = 0;
};
