// The interface of one mini-game, the frame step every game shares, its catalog record, palette and pixel drawing.
#pragma once

#include "Common/PimloxGame.h"
#include "MiniGames/MiniState.h"

#include <QColor>
#include <QRectF>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QPainter;

// A mini-game: fixed settings plus four operations over one MiniState. An immutable value; the rules
// (makeState, update, action) are plain functions that run without any window.
struct MiniGameDefinition
{
    using MakeState = std::function<MiniState(std::uint64_t seed)>;
    using Update = std::function<void(MiniState& state, double delta, const MiniInput& input)>;
    using Action = std::function<void(MiniState& state, const MiniInput& input)>;
    using Draw = std::function<void(QPainter& context, const MiniState& state, const MiniInput& input)>;

    std::string id;
    std::string title;
    std::string tagline;
    std::string instructions;
    std::int64_t unlockScore = 0;
    QColor accent;
    std::string actionLabel;
    bool showsCrosshair = false;
    MakeState makeState;
    // Reached only through step(): it sees an unfinished state, a delta in (0, 0.05] and `elapsed` already advanced.
    Update update;
    // The tap at the aim of the shot; changes nothing on a finished state.
    Action action;
    // Draws over the filled background in 320 x 180 playfield units; changes nothing.
    Draw draw;
    // Whether draw() draws only through MiniPixels, marking what moves, so that a canvas may keep the rest of a
    // frame as a layer (MiniLayers).
    bool layered = false;
    // Whether draw() paints every pixel of the playfield opaquely, so that a canvas drawing the frame in place does
    // not fill the background first: every pixel of it would be painted again.
    bool coversPlayfield = false;

    // The only way game time advances: a step that is not finite and positive does nothing, a longer one is cut
    // to 0.05 s (no sub-steps), then the score is kept non-negative and the run finishes on time or lives.
    void step(MiniState& state, double delta, const MiniInput& input) const;
    // The game's record in the console's catalog.
    [[nodiscard]] PimloxGame metadata() const;
};

// A game's settings, rules and drawing (its settings object, copied by value) as a definition.
template <typename Game> MiniGameDefinition miniGameDefinition(const Game& game, const QColor& accent)
{
    MiniGameDefinition d;
    d.id = game.id;
    d.title = game.title;
    d.tagline = game.tagline;
    d.instructions = game.instructions;
    d.unlockScore = game.unlockScore;
    d.accent = accent;
    d.actionLabel = game.actionLabel;
    d.showsCrosshair = game.showsCrosshair;
    d.makeState = [game](std::uint64_t seed) { return game.makeState(seed); };
    d.update = [game](MiniState& state, double delta, const MiniInput& input) { game.update(state, delta, input); };
    d.action = [game](MiniState& state, const MiniInput& input) { game.action(state, input); };
    d.draw = [game](QPainter& context, const MiniState& state, const MiniInput& input) {
        game.draw(context, state, input);
    };
    return d;
}

// The longest time one frame step advances a game.
inline constexpr double miniMaxStep = 0.05;

// The mini-games' nine shared opaque sRGB colours, each made once on first use.
struct MiniPalette
{
    static const QColor& ink();
    static const QColor& navy();
    static const QColor& yellow();
    static const QColor& red();
    static const QColor& cyan();
    static const QColor& green();
    static const QColor& purple();
    static const QColor& orange();
    static const QColor& white();
};

// Pixel-art drawing in playfield units: every shape is a filled axis-aligned rectangle whose origin is rounded
// down and whose size is rounded up (a negative or NaN size becomes 0), filled aliased so that shapes sharing an edge
// meet without a seam at any view size.
struct MiniDraw
{
    // One star of the drifting field: its rectangle and opacity at the time.
    struct Star
    {
        QRectF rect;
        double opacity = 1;
    };
    static constexpr int starCount = 65;

    // A field of 65 stars falling at 3, 6 or 9 units per second and wrapping at the bottom edge.
    static void stars(QPainter& context, double time, const QColor& color);
    // A border of the given width drawn inside the rectangle; corners are filled twice.
    static void frame(QPainter& context, const QRectF& rect, const QColor& color, double width);

    [[nodiscard]] static Star star(int index, double time);
    // The four bars of frame(), in drawing order: top, bottom, left, right.
    [[nodiscard]] static std::array<QRectF, 4> frameBars(const QRectF& rect, double width);

    // Shared pixel shapes for the game drawings.
    // The rectangle with its origin rounded down and its size rounded up.
    [[nodiscard]] static QRectF pixelRect(double x, double y, double w, double h);
    static void fill(QPainter& context, double x, double y, double w, double h, const QColor& color);
    // A disc of whole radius R: 2R + 1 rows, row dy being (cx - s, cy + dy, 2s + 1, 1), s = floor(sqrt(R^2 - dy^2)).
    static void disc(QPainter& context, double cx, double cy, int radius, const QColor& color);
    // A line of n + 1 squares of side `size` at a + (b - a) * k / n, n = max(1, whole part of the larger of
    // |bx - ax| and |by - ay|); n is bounded so an extreme restored value cannot stall a frame.
    static void blockLine(
        QPainter& context, double ax, double ay, double bx, double by, double size, const QColor& color);
    // The colour with its opacity multiplied by `opacity`.
    [[nodiscard]] static QColor withOpacity(const QColor& color, double opacity);
};
