// The rally frame drawn shape by shape in the plainest way: the picture the game's own drawing must match pixel for
// pixel, however it gets there.
#pragma once

#include "Common/RulesMath.h"
#include "MiniGames/MiniPixels.h"
#include "MiniGames/RallyGame.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace plainrally {

// Channels run from 0 to 1 and the result is opaque. The casts are written out because fromRgbF
// takes float.
inline QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

inline const QColor groundColor = rgb(0.17, 0.48, 0.25);
inline const QColor tuftColor = rgb(0.29, 0.59, 0.25);
inline const QColor waterColor = rgb(0.04, 0.49, 0.72);
inline const QColor sandColor = rgb(0.94, 0.8, 0.47);
inline const QColor vergeColor = rgb(0.39, 0.39, 0.33);
inline const QColor asphaltColor = rgb(0.22, 0.25, 0.31);
inline const QColor trunkColor = rgb(0.39, 0.25, 0.14);
inline const QColor darkLeaves = rgb(0.05, 0.28, 0.22);
inline const QColor lightLeaves = rgb(0.17, 0.65, 0.33);
inline const QColor glassColor = rgb(0.08, 0.2, 0.35);

// One letter per cell: r body, b body colour at 65 percent, k ink, w white, c glass, y lamps, and
// a dot for nothing. The letters are resolved in car().
inline constexpr std::array<std::string_view, 12> carSprite { "..rrrrrr..", ".rrwwwwrr.", "krccccccrk", "krccccccrk",
    "krrccccrrk", ".rrrrrrrr.", ".rrbbbbrr.", "krrbbbbrrk", "krrrrrrrrk", "krrrrrrrrk", ".yyrrrryy.", "..kkkkkk.." };
// In both tree sprites d is a dark leaf, l a light one and a dot nothing.
inline constexpr std::array<std::string_view, 9> pineSprite { ".....d.....", "....dld....", "...dllld...",
    "..dlllldd..", ".dlllllddd.", "...dlldd...", "..dlllddd..", ".dlllllddd.", "ddllddddddd" };
inline constexpr std::array<std::string_view, 6> roundTreeSprite { "...dddd....", ".ddlllldd..", "ddlllllddd.",
    "ddlllldddd.", ".dddddddd..", "..ddddd...." };

// Whether the whole number `n` (a double, so that huge or negative values need no conversion) is a multiple of m.
inline bool multipleOf(double n, double m)
{
    // fmod keeps the sign of n, so -4 by 2 gives -0, which still equals 0. NaN or an infinite n
    // gives NaN and counts as no multiple.
    return std::fmod(n, m) == 0;
}

inline void car(MiniPixels& canvas, double x, double y, const QColor& color, bool player);
inline void tree(MiniPixels& canvas, double x, double y, int variant);
inline void drawHUD(MiniPixels& canvas, const MiniState& state);

// Paints from back to front: ground and lake, road, roadside, entities, the player's car, then the
// HUD. Many shapes are translucent and blend with what lies beneath, so moving a step changes
// pixels even where nothing is fully covered. The state is only read; scrolling comes from its
// distance and animation from its elapsed time.
inline void draw(const RallyGame& game, QPainter& context, const MiniState& state)
{
    MiniPixels canvas(context);
    const double d = state["distance"];

    canvas.fill(0, 0, 320, 180, groundColor);
    canvas.fill(0, 0, 37, 180, waterColor);

    // The lake shore scrolls with the road; its rows start one step above the top edge.
    for (int i = -12; i <= 180; i += 12) {
        // The remainder lies between 0 and 12, so the row with i = -12 fills the strip above the
        // first whole row. Without it a gap would open at the top edge.
        const double y = std::fmod(d, 12) + i;
        // y - d stays the same while a row scrolls down, so the curve of the shore moves with the
        // ground instead of rippling.
        const double s = 34 + 6 * std::sin((y - d) / 24);
        // Scatters the glints over 4 to 20 across the water. abs is needed because % keeps the
        // sign in C++; for i = -12 it gives 84 % 17 + 4 = 20.
        const double k = std::abs(7 * i) % 17 + 4;
        // 13 high on rows 12 apart, so neighbours overlap and leave no seam at fractional
        // positions.
        canvas.fill(s, y, 8, 13, sandColor);
        canvas.fill(s - 3, y, 3, 5, MiniPalette::cyan());
        canvas.fill(k, y + 4, 9, 1, MiniDraw::withOpacity(MiniPalette::cyan(), 0.65));
    }

    for (int j = 0; j <= 34; ++j) {
        const double x = (53 + 89 * j) % 320;
        // Skips tufts that would stand in the lake or on its shore, such as j = 3, where 320 % 320
        // gives 0.
        if (x < 46)
            continue;
        // Wraps every 184 units between -4 and 180, so a tuft jumps back to the top while it is
        // out of sight. The factor 0.9 lets the grass scroll a little slower than the road.
        const double y = std::fmod(0.9 * d + 41 * j, 184) - 4;
        canvas.fill(x, y, 5, 1, tuftColor);
        canvas.fill(x + 2, y - 2, 1, 3, tuftColor);
    }

    const QColor edgeLine = MiniDraw::withOpacity(MiniPalette::white(), 0.8);
    const QColor laneDash = MiniDraw::withOpacity(MiniPalette::white(), 0.75);
    const QColor wear = MiniDraw::withOpacity(MiniPalette::ink(), 0.25);
    const double wholeDistance = std::floor(d);
    // The road is built one row at a time because its centre differs from row to row in a bend.
    for (int y = 0; y < 180; ++y) {
        const double c = game.roadCenter(y, state);
        // Numbers the stretches of 10 units along the road, fixed to the ground as it scrolls.
        // floor matters for negative values: truncating would merge the stretches on both sides of
        // zero into one of double length.
        const double band = std::floor((y - d) / 10);
        // The widest strip goes first and the narrower ones cover its middle. What stays visible
        // on each side is 3 units of verge and 4 of red and white kerb.
        canvas.fill(c - 61, y, 122, 1, vergeColor);
        canvas.fill(c - 58, y, 116, 1, multipleOf(band, 2) ? MiniPalette::white() : MiniPalette::red());
        canvas.fill(c - game.roadHalfWidth, y, 2 * game.roadHalfWidth, 1, asphaltColor);
        canvas.fill(c - 51, y, 1, 1, edgeLine);
        canvas.fill(c + 50, y, 1, 1, edgeLine);
        // One stretch in three is painted, which gives dashes of 10 units with gaps of 20.
        if (multipleOf(band, 3)) {
            canvas.fill(c - 17, y, 1, 1, laneDash);
            canvas.fill(c + 17, y, 1, 1, laneDash);
        }
        // The remainder by 82 places the mark's left end between 43 left and 38 right of the
        // centre, so its 3 units stay on the asphalt.
        if (multipleOf(y + wholeDistance, 17))
            canvas.fill(c - 43 + (7 * y) % 82, y, 3, 1, wear);
    }

    for (int j = 0; j <= 9; ++j) {
        // Ten groups, 37 units apart, wrap every 220 units from 200 back to -20, which lies above
        // the screen.
        const double ty = std::fmod(d + 37 * j, 220) - 20;
        const double c = game.roadCenter(ty, state);
        // Trees on the right stand 70, 83 or 96 units from the centre and alternate between the
        // two kinds. Only even groups also get one on the left.
        tree(canvas, c + 70 + 13 * (j % 3), ty, j % 2);
        if (j % 2 == 0)
            tree(canvas, c - 76, ty + 8, 1);
        const double postY = ty + 24;
        // The posts are 2 wide, so -64 and +62 put both one unit outside the verge, which ends at
        // 61.
        for (const double x : { c - 64, c + 62 }) {
            canvas.fill(x, postY, 2, 7, MiniPalette::white());
            canvas.fill(x, postY, 2, 2, MiniPalette::red());
        }
    }

    {
        // One sign per 270 units, starting at row 40 when the distance is 0. It wraps from 240 to
        // -30, both off the screen.
        const double sy = std::fmod(d + 70, 270) - 30;
        const double sx = game.roadCenter(sy, state) + 70;
        canvas.fill(sx + 7, sy + 6, 2, 12, MiniPalette::ink());
        canvas.fill(sx, sy, 18, 10, MiniPalette::yellow());
        canvas.fill(sx + 2, sy + 2, 14, 6, MiniPalette::ink());
        // The two strokes meet at the right and form an arrowhead on the dark plate.
        canvas.blockLine(sx + 6, sy + 3, sx + 10, sy + 5, 1, MiniPalette::yellow());
        canvas.blockLine(sx + 10, sy + 5, sx + 6, sy + 7, 1, MiniPalette::yellow());
    }

    // Farther objects first, so nearer ones cover them. Objects that cannot show (a coordinate that is not finite
    // or far off the playfield) are left out before sorting, which also keeps NaN out of the comparison.
    std::vector<const MiniEntity*> ordered;
    // The cap limits only the memory taken in advance; a longer list still grows as needed.
    ordered.reserve(std::min<std::size_t>(state.entities.size(), 4096));
    for (const MiniEntity& e : state.entities) {
        if (std::isfinite(e.x) && std::isfinite(e.y) && e.x > MiniPixels::minX && e.x < MiniPixels::maxX
            && e.y > MiniPixels::minY && e.y < MiniPixels::maxY)
            ordered.push_back(&e);
    }
    // Stable, so entities on the same row keep their list order and overlaps come out the same
    // each time.
    std::stable_sort(
        ordered.begin(), ordered.end(), [](const MiniEntity* a, const MiniEntity* b) { return a->y < b->y; });
    for (const MiniEntity* e : ordered) {
        if (e->kind == "token") {
            canvas.disc(e->x + 1, e->y + 2, 5, MiniDraw::withOpacity(MiniPalette::ink(), 0.45));
            canvas.disc(e->x, e->y, 4, MiniPalette::orange());
            canvas.fill(e->x - 2, e->y - 3, 4, 6, MiniPalette::yellow());
            canvas.fill(e->x - 1, e->y - 2, 1, 4, MiniPalette::white());
        } else {
            // Whatever is not a token is drawn as a car. The array holds pointers to the palette's
            // own colours, so none are copied.
            const std::array<const QColor*, 3> bodies { &MiniPalette::cyan(), &MiniPalette::yellow(),
                &MiniPalette::purple() };
            // Clamped while still a double, because converting an out-of-range value to int is
            // undefined. A value of 3.7 becomes 3 and then 2.
            const int variant = int(rules::clamp(std::trunc(e->value), 0, 2));
            car(canvas, e->x, e->y, *bodies[std::size_t(variant)], false);
        }
    }

    const double carX = state["carX"];
    const double p = game.playerY;
    if (state["boost"] > 0) {
        // Steps through 0, 3 and 6 twenty times a second, giving flames 7, 10 or 13 long. At 0.25
        // s, floor(5) mod 3 is 2, so the length is 13.
        const double f = 3 * std::fmod(std::floor(20 * state.elapsed), 3);
        const double length = 7 + f;
        canvas.fill(carX - 4, p + 10, 3, length, MiniPalette::orange());
        canvas.fill(carX + 2, p + 10, 3, length, MiniPalette::orange());
        canvas.fill(carX - 3, p + 10, 1, length - 2, MiniPalette::yellow());
        canvas.fill(carX + 3, p + 10, 1, length - 2, MiniPalette::yellow());
        const QColor streak = MiniDraw::withOpacity(MiniPalette::white(), 0.75);
        // Five streaks, 9 units apart down the car and switching sides, start 24 above its row.
        canvas.fill(carX - 17, p - 24, 1, 6, streak);
        canvas.fill(carX + 15, p - 15, 1, 6, streak);
        canvas.fill(carX - 17, p - 6, 1, 6, streak);
        canvas.fill(carX + 15, p + 3, 1, 6, streak);
        canvas.fill(carX - 17, p + 12, 1, 6, streak);
    }
    if (state["offRoad"] > 0) {
        const QColor dust = MiniDraw::withOpacity(MiniPalette::yellow(), 0.7);
        // Four puffs side by side, with every second one 4 units lower.
        for (int j = 0; j <= 3; ++j)
            canvas.fill(carX - 8 + 5 * j, p + 11 + 4 * (j % 2), 3, 3, dust);
    }
    // Hides the car in each odd twelfth of a second while protection lasts. fabs is there because
    // fmod of a negative time would give -1.
    const bool blinkedOut = state["invulnerable"] > 0 && std::fabs(std::fmod(std::floor(12 * state.elapsed), 2)) == 1;
    if (!blinkedOut)
        car(canvas, carX, p, MiniPalette::red(), true);

    drawHUD(canvas, state);
}

// Runs after the rest of the frame, so its two opaque bars cover whatever scrolled beneath them:
// 19 units at the top and 12 at the bottom.
inline void drawHUD(MiniPixels& canvas, const MiniState& state)
{
    using Anchor = MiniPixels::Anchor;
    const QColor plainWhite(Qt::white);

    canvas.fill(0, 0, 320, 19, MiniPalette::ink());
    canvas.fill(0, 18, 320, 1, MiniPalette::red());
    canvas.scaledText(QStringLiteral("RALLY"), 9, MiniPalette::yellow(), 5, 4, Anchor::topLeading);
    // Pads with zeros to five digits, so 40 reads 00040; larger scores simply get longer.
    canvas.scaledText(MiniPixels::number(state.score, "%05lld"), 8, plainWhite, 60, 5, Anchor::topLeading);
    canvas.scaledText(QStringLiteral("LIFE"), 6, MiniPalette::cyan(), 115, 6, Anchor::topLeading);
    for (int i = 0; i < 3; ++i) {
        // The row has three places, so more than three lives look like three. A lost life turns
        // wholly navy, highlight included.
        const bool alive = i < state.lives;
        canvas.fill(137 + 9 * i, 5, 6, 8, alive ? MiniPalette::red() : MiniPalette::navy());
        canvas.fill(139 + 9 * i, 6, 2, 2, alive ? MiniPalette::white() : MiniPalette::navy());
    }
    // Rounded up, so 0.4 s left still reads 1 and 0 appears only when time is up. The max keeps a
    // run past its duration from showing a negative time.
    const std::int64_t timeLeft = std::max<std::int64_t>(rules::toInt64(std::ceil(state.duration - state.elapsed)), 0);
    canvas.scaledText(
        QStringLiteral("TIME ") + MiniPixels::number(timeLeft), 8, MiniPalette::yellow(), 205, 5, Anchor::topLeading);
    // Anchored at its right end, so longer numbers grow to the left and keep clear of KM/H at 295.
    canvas.scaledText(MiniPixels::number(MiniPixels::whole(state["speed"] * 1.8)), 8, MiniPalette::white(), 292, 4,
        Anchor::topTrailing);
    canvas.scaledText(QStringLiteral("KM/H"), 5, MiniPalette::cyan(), 295, 6, Anchor::topLeading);

    canvas.fill(0, 168, 320, 12, MiniPalette::ink());
    canvas.scaledText(QStringLiteral("TURBO"), 6, MiniPalette::cyan(), 5, 171, Anchor::topLeading);
    const double cooldown = state["cooldown"];
    canvas.fill(34, 172, 47, 4, MiniPalette::navy());
    // Empty right after a tap and full at cooldown 0; at 2.4 the bar is 23.5 of 47 wide. The min
    // keeps the width from turning negative if the cooldown exceeds 4.8.
    canvas.fill(34, 172, 47 * (1 - std::min(cooldown / 4.8, 1.0)), 4,
        state["boost"] > 0 ? MiniPalette::orange() : MiniPalette::cyan());
    if (cooldown > 0)
        canvas.scaledText(QStringLiteral("CHARGE"), 6, MiniPalette::red(), 86, 171, Anchor::topLeading);
    else
        canvas.scaledText(QStringLiteral("TAP!"), 6, MiniPalette::yellow(), 86, 171, Anchor::topLeading);
    // Stage 1 lasts until 30 s, stage 2 until 60 s, then stage 3. At 90 s the sum would be 4, so
    // it is capped. The saturating add keeps a huge elapsed time from overflowing.
    const std::int64_t stage = std::min<std::int64_t>(
        rules::addSaturating(rules::toInt64(std::floor(state.elapsed / 30)), std::int64_t(1)), 3);
    canvas.scaledText(QStringLiteral("STAGE ") + MiniPixels::number(stage) + QStringLiteral("/3"), 6, plainWhite, 143,
        171, Anchor::topLeading);
    canvas.fill(212, 172, 99, 4, MiniPalette::navy());
    // Capped at 99, so the bar does not run past its groove when elapsed goes beyond the duration.
    canvas.fill(212, 172, 99 * std::min(state.elapsed / state.duration, 1.0), 4, MiniPalette::yellow());

    if (state.elapsed < state.messageUntil) {
        // The box grows with the text up to 258 units: the 6 characters of TURBO! give 38.4.
        const double w = std::min(4.4 * MiniPixels::characterCount(state.message) + 12, 258.0);
        canvas.fill(160 - w / 2, 24, w, 14, MiniDraw::withOpacity(MiniPalette::ink(), 0.9));
        canvas.scaledText(QString::fromStdString(state.message), 7, MiniPalette::yellow(), 160, 28, Anchor::top);
    }
}

// x and y lie near the middle of the sprite, whose cells start 7 to the left and 10 above. Cells
// are 1.4 apart but 2 wide, so they overlap without gaps and later ones cover the edges of earlier
// ones. That makes the order of the loops part of the picture.
inline void car(MiniPixels& canvas, double x, double y, const QColor& color, bool player)
{
    canvas.fill(x - 6, y - 8, 14, 21, MiniDraw::withOpacity(MiniPalette::ink(), 0.4));
    const QColor tinted = MiniDraw::withOpacity(color, 0.65);
    // The lamp cells are yellow on the player's car and red on traffic.
    const QColor& lamps = player ? MiniPalette::yellow() : MiniPalette::red();
    for (std::size_t r = 0; r < carSprite.size(); ++r) {
        for (std::size_t c = 0; c < carSprite[r].size(); ++c) {
            // Stays null for a dot, which leaves the shadow or road showing through.
            const QColor* cell = nullptr;
            switch (carSprite[r][c]) {
            case 'r':
                cell = &color;
                break;
            case 'b':
                cell = &tinted;
                break;
            case 'k':
                cell = &MiniPalette::ink();
                break;
            case 'w':
                cell = &MiniPalette::white();
                break;
            case 'c':
                cell = &glassColor;
                break;
            case 'y':
                cell = &lamps;
                break;
            default:
                break;
            }
            if (cell)
                canvas.fill(x - 7 + 1.4 * double(c), y - 10 + 1.4 * double(r), 2, 2, *cell);
        }
    }
    // Painted after the sprite, because the white stripe and dark bar lie on top of its cells.
    if (player) {
        canvas.fill(x - 1, y - 2, 2, 5, MiniPalette::white());
        canvas.fill(x - 6, y + 6, 12, 2, MiniPalette::ink());
    }
}

// x is the left edge of the crown, not its middle, and the crown starts 9 units above y. Shadow
// and trunk go first so that the leaves would cover them.
inline void tree(MiniPixels& canvas, double x, double y, int variant)
{
    canvas.fill(x + 1, y + 6, 12, 4, MiniDraw::withOpacity(MiniPalette::ink(), 0.3));
    canvas.fill(x + 5, y + 1, 3, 10, trunkColor);
    // A generic lambda, because the two sprites have different row counts and are therefore
    // different array types.
    const auto paint = [&](const auto& sprite) {
        for (std::size_t r = 0; r < sprite.size(); ++r) {
            for (std::size_t c = 0; c < sprite[r].size(); ++c) {
                const char ch = sprite[r][c];
                if (ch == 'd' || ch == 'l')
                    canvas.fill(x + double(c), y - 9 + double(r), 1, 1, ch == 'd' ? darkLeaves : lightLeaves);
            }
        }
    };
    if (variant == 0)
        paint(pineSprite);
    else
        paint(roundTreeSprite);
}

// The frame as the canvas draws it in place onto `painter`, already scaled to the playfield: ink, then the game.
inline void frame(const RallyGame& game, QPainter& painter, const MiniState& state)
{
    // Brackets the frame so that changes to the painter's state do not reach the caller. The inner
    // block ends the background's MiniPixels before draw creates its own on the same painter.
    painter.save();
    {
        MiniPixels background(painter);
        background.fill(0, 0, 320, 180, MiniPalette::ink());
    }
    draw(game, painter, state);
    painter.restore();
}

} // namespace plainrally
