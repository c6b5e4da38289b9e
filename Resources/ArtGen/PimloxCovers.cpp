// The console's game covers: one arcade box cover per catalog game, tall ("<id>-cover") for the game
// card and wide ("<id>-cover-wide") for the cover wall, all in one style: a sunburst over banded sky,
// one big hero in a dark outline, a ground strip and a bright frame in the game's accent.
#include "ArtGen.h"
#include "PixelCanvas.h"

#include <cmath>
#include <functional>
#include <vector>

namespace {

using artgen::ArtRandom;
using artgen::PixelCanvas;
using Mode = PixelCanvas::Mode;

// Sets the alpha byte so a plain 0xRRGGBB literal becomes fully opaque. PixelCanvas treats alpha
// above zero as drawn, so without it these shapes would count as empty: stamp would skip them,
// outline would ignore them and onlyOpaque would reject them.
constexpr QRgb C(unsigned rgb)
{
    return 0xff000000u | rgb;
}

// Lets a scene write its corners inline as nested braces. The list can stay open because
// PixelCanvas::polygon closes the path itself.
QPolygonF P(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

constexpr QRgb ink = C(0x0a0c18);
constexpr QRgb white = C(0xf0f4ff);
constexpr QRgb yellow = C(0xffe305);
constexpr QRgb red = C(0xf51330);

// Horizontal bands from top to bottom with a two-row checker dither at each seam.
void bands(PixelCanvas& c, const std::vector<QRgb>& colours)
{
    // The list must hold at least one colour, since the band index is clamped to n - 1 and then
    // used directly.
    const int n = int(colours.size());
    for (int y = 0; y < c.height(); ++y) {
        // Maps the row to a position measured in bands: the whole part picks the colour and the
        // fraction tells how far down the band the row lies. With 60 rows and 6 colours a band is
        // 10 rows, so row 25 gives 2.5, halfway down the third colour.
        const double t = double(y) / c.height() * n;
        int band = std::min(int(t), n - 1);
        const double within = t - band;
        for (int x = 0; x < c.width(); ++x) {
            int b = band;
            // The last 14 percent of a band borrows the next colour on alternating pixels, so the
            // depth of the seam follows the band height. Six bands on 60 rows dither one row each,
            // and on 124 rows two or three. The last band has no successor and stays solid.
            if (band + 1 < n && within > 0.86 && (x + y) % 2 == 0)
                b = band + 1;
            c.set(x, y, colours[std::size_t(b)]);
        }
    }
}

// Alternate rays from (cx, cy) tinted over what is there.
void sunburst(PixelCanvas& c, double cx, double cy, int rays, QRgb tint, double strength)
{
    // It reads each pixel before blending, so the sky must be painted first, and whatever should
    // stay untinted must be painted afterwards. The centre may lie off the canvas, as in the hoops
    // scene.
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            const double a = std::atan2(y + 0.5 - cy, x + 0.5 - cx);
            // Shifts the angle from -pi..pi to 0..2 pi and cuts the circle into twice as many
            // sectors as there are rays, then the even ones are tinted. Ten rays give 20 sectors
            // of 18 degrees. An angle of exactly pi yields sector 20, which is even like sector 0,
            // so the wrap-around leaves no seam.
            const int sector = int(std::floor((a + M_PI) / (2 * M_PI) * rays * 2));
            if (sector % 2 == 0) {
                const QRgb p = c.at(x, y);
                // Linear blend of one channel: strength 0 keeps the old value and 1 gives the
                // tint. Going from 100 towards 200 at 0.25 gives 125.
                auto mix = [&](int a0, int b0) { return int(a0 + (b0 - a0) * strength); };
                c.set(x, y, qRgb(mix(qRed(p), qRed(tint)), mix(qGreen(p), qGreen(tint)), mix(qBlue(p), qBlue(tint))));
            }
        }
}

void stars(PixelCanvas& c, int count, int maxY, std::uint32_t seed, QRgb colour)
{
    // The seed must not be zero, because the shift-and-xor generator would then return zero for
    // ever. A fixed seed gives the same sky on each run.
    ArtRandom r(seed);
    for (int i = 0; i < count; ++i) {
        // range includes both ends, so the width needs the - 1. Clamping maxY at zero keeps the
        // span at one or more, which the modulo inside range needs.
        const int x = r.range(0, c.width() - 1), y = r.range(0, std::max(0, maxY));
        c.set(x, y, colour);
        // Stars 0, 7, 14 and so on become small plus signs. Arms that fall outside the canvas are
        // dropped by set.
        if (i % 7 == 0) {
            c.set(x - 1, y, colour);
            c.set(x + 1, y, colour);
            c.set(x, y - 1, colour);
            c.set(x, y + 1, colour);
        }
    }
}

// Draws a sprite on its own layer, outlines it and stamps it on the cover.
void hero(PixelCanvas& c, const std::function<void(PixelCanvas&)>& draw, QRgb outline = ink)
{
    // The separate layer starts transparent, which is what makes the outline work: outline looks
    // for empty pixels beside drawn ones, and on the painted cover there would be none. It also
    // confines onlyOpaque shading inside draw to the hero's own pixels. The layer has the cover's
    // size, so draw uses cover coordinates and the stamp needs no offset.
    PixelCanvas layer(c.width(), c.height());
    draw(layer);
    layer.outline(outline);
    c.stamp(layer, 0, 0);
}

// The frame every cover shares: a dark outer line and an accent line inside it.
void frame(PixelCanvas& c, QRgb accent)
{
    // Call this last, as all eight scenes do, because it overwrites the outer two pixels on each
    // side. That is also why several scenes run their loops from 2 to W - 2.
    const int w = c.width(), h = c.height();
    for (int x = 0; x < w; ++x) {
        c.set(x, 0, ink);
        c.set(x, h - 1, ink);
        c.set(x, 1, accent);
        c.set(x, h - 2, accent);
    }
    for (int y = 0; y < h; ++y) {
        c.set(0, y, ink);
        c.set(w - 1, y, ink);
        c.set(1, y, accent);
        c.set(w - 2, y, accent);
    }
}

QImage enlarge(const QImage& image, int scale)
{
    // The fast transformation repeats whole pixels, keeping the hard pixel-art edges. A smooth one
    // would blur them.
    return image.scaled(image.width() * scale, image.height() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// ---------------------------------------------------------------- duck hunt

void duckCover(PixelCanvas& c)
{
    // Kept as double so the fractions below are computed exactly and cut to whole pixels at the
    // end. Positions are fractions of the canvas because the same function paints both the tall
    // and the wide cover.
    const double W = c.width(), H = c.height();
    bands(c, { C(0x1b2a6b), C(0x35408f), C(0x6a4aa8), C(0xc45a8e), C(0xf08a5a), C(0xffc15a) });
    sunburst(c, W * 0.5, H * 0.62, 10, C(0xffe9a0), 0.18);
    c.ellipse(W * 0.5, H * 0.66, W * 0.2, W * 0.2, C(0xffd36a));
    // Marsh and reeds.
    c.rect(0, int(H * 0.8), int(W), int(H), C(0x1e5a3a));
    // rect takes a width and a height, not a second corner, so passing the full H reaches past the
    // bottom edge and set discards the surplus.
    c.rect(0, int(H * 0.88), int(W), int(H), C(0x123c28));
    ArtRandom r(7);
    for (int x = 2; x < W - 2; x += 3) {
        // Each reed ends at least two rows above the waterline and at most 14 percent of the
        // height above it. On the 60-row cover that is 2 to 8 rows.
        const int top = int(H * 0.8) - r.range(2, int(H * 0.14));
        c.line(x, int(H * 0.82), x + r.range(-1, 1), top, C(0x2f7a46));
        if (r.range(0, 3) == 0)
            c.rect(x, top, 2, 4, C(0x7a4a22));
    }
    // The drake, big, wings up.
    const double s = std::min(W / 78.0, H / 62.0) * 1.05;
    // The bird is drawn in its own units, and this offset puts its point (30, 20) at the middle of
    // the width and 42 percent down. The scale takes the tighter of the two directions: about 1.10
    // on the tall cover, limited by width, and 1.02 on the wide one, limited by height.
    const double ox = W * 0.5 - 30 * s, oy = H * 0.42 - 20 * s;
    hero(c, [&](PixelCanvas& l) {
        auto X = [&](double v) { return ox + v * s; };
        auto Y = [&](double v) { return oy + v * s; };
        l.polygon(P({ { X(4), Y(24) }, { X(14), Y(20) }, { X(14), Y(32) }, { X(6), Y(30) } }), C(0x3e3e3e));
        l.ellipse(X(28), Y(26), 16 * s, 9 * s, C(0x4a4a4a));
        // With onlyOpaque the lighter belly lands just where the body is already drawn, so it
        // shades without changing the silhouette. The body must therefore come first; the same
        // holds for the other shading in this sprite.
        l.ellipse(X(28), Y(31), 13 * s, 4 * s, C(0xa8a8a8), Mode::onlyOpaque);
        l.ellipse(X(40), Y(26), 6 * s, 7 * s, C(0x6a3424), Mode::onlyOpaque);
        // Wing raised.
        l.polygon(P({ { X(18), Y(22) }, { X(10), Y(0) }, { X(24), Y(4) }, { X(36), Y(22) } }), C(0x8a8a8a));
        l.polygon(P({ { X(12), Y(2) }, { X(24), Y(4) }, { X(22), Y(8) }, { X(14), Y(8) } }), C(0x2c2c2c));
        l.rect(int(X(20)), int(Y(13)), int(6 * s), int(3 * s), C(0x2aa6b4));
        // Neck and head.
        l.polygon(P({ { X(38), Y(22) }, { X(44), Y(10) }, { X(52), Y(12) }, { X(46), Y(26) } }), C(0x1c9a72));
        l.ellipse(X(50), Y(11), 7 * s, 6 * s, C(0x1c9a72));
        l.ellipse(X(51), Y(9), 3 * s, 2 * s, C(0x62dcae), Mode::onlyOpaque);
        // The max keeps thin details at least one pixel thick when the scale is small, since the
        // cast to int rounds down and could reach zero.
        l.rect(int(X(40)), int(Y(19)), int(8 * s), std::max(1, int(1.5 * s)), C(0xf4f2ee), Mode::onlyOpaque);
        l.polygon(P({ { X(55), Y(10) }, { X(64), Y(12) }, { X(64), Y(15) }, { X(55), Y(15) } }), C(0xe2c46c));
        l.rect(int(X(51)), int(Y(9)), std::max(1, int(1.5 * s)), std::max(1, int(1.5 * s)), ink);
    });
    // Crosshair over the duck.
    const int cx = int(W * 0.5 + 12 * s), cy = int(H * 0.42 - 8 * s), rr = int(9 * s);
    // Two-degree steps are far finer than a pixel here: with a radius of 9 they move about 0.3
    // pixel, so the ring has no gaps. It goes straight onto the cover and so gets no dark outline.
    for (int a = 0; a < 360; a += 2) {
        const double t = a * M_PI / 180;
        c.set(cx + int(std::lround(rr * std::cos(t))), cy + int(std::lround(rr * std::sin(t))), red);
    }
    // The four arms cross the ring and leave the middle open. With rr = 9 the left arm covers cx -
    // 12 to cx - 5 and the right one cx + 5 to cx + 12.
    c.rect(cx - rr - 3, cy, rr - 1, 1, red);
    c.rect(cx + 5, cy, rr - 1, 1, red);
    c.rect(cx, cy - rr - 3, 1, rr - 1, red);
    c.rect(cx, cy + 5, 1, rr - 1, red);
    frame(c, yellow);
}

// ---------------------------------------------------------------- saloon shootout

void westernCover(PixelCanvas& c)
{
    const double W = c.width(), H = c.height();
    bands(c, { C(0x3a0d2a), C(0x7a1a2a), C(0xc2401e), C(0xf07a1e), C(0xffb43a) });
    sunburst(c, W * 0.5, H * 0.7, 12, C(0xffd27a), 0.2);
    c.ellipse(W * 0.5, H * 0.7, W * 0.26, W * 0.26, C(0xffd84a));
    // Desert floor.
    c.rect(0, int(H * 0.78), int(W), int(H), C(0x8a4a1e));
    c.rect(0, int(H * 0.86), int(W), int(H), C(0x5e2e14));
    // Saloon facade silhouette to the left, cactus to the right.
    const QRgb shade = C(0x2a0f12);
    c.rect(int(W * 0.04), int(H * 0.5), int(W * 0.26), int(H * 0.3), shade);
    c.rect(int(W * 0.07), int(H * 0.44), int(W * 0.2), int(H * 0.08), shade);
    // The two lit openings are painted over the dark facade, so they have to follow it.
    c.rect(int(W * 0.1), int(H * 0.6), int(W * 0.06), int(H * 0.18), C(0xf0a040));
    c.rect(int(W * 0.18), int(H * 0.6), int(W * 0.06), int(H * 0.18), C(0xf0a040));
    c.rect(int(W * 0.78), int(H * 0.56), int(W * 0.04), int(H * 0.24), shade);
    c.rect(int(W * 0.74), int(H * 0.6), int(W * 0.04), int(H * 0.03), shade);
    c.rect(int(W * 0.74), int(H * 0.54), int(W * 0.02), int(H * 0.08), shade);
    c.rect(int(W * 0.82), int(H * 0.64), int(W * 0.04), int(H * 0.03), shade);
    c.rect(int(W * 0.84), int(H * 0.58), int(W * 0.02), int(H * 0.08), shade);
    // The outlaw: hat, red mask, poncho, drawn revolver.
    const double s = std::min(W / 72.0, H / 70.0);
    // The figure's origin is between its feet on the ground line, with negative units going up.
    // The hat reaches 60 units, which on the wide cover is 51.4 pixels above a base of 51.6, so it
    // just fits. A taller figure or a higher base would be cut off at the top.
    const double cx = W * 0.52, base = H * 0.86;
    hero(c, [&](PixelCanvas& l) {
        auto X = [&](double v) { return cx + v * s; };
        auto Y = [&](double v) { return base + v * s; };
        l.rect(int(X(-7)), int(Y(-18)), int(5 * s), int(18 * s), C(0x3a2a4a));
        l.rect(int(X(2)), int(Y(-18)), int(5 * s), int(18 * s), C(0x3a2a4a));
        l.polygon(P({ { X(-12), Y(-18) }, { X(-8), Y(-40) }, { X(8), Y(-40) }, { X(12), Y(-18) } }), C(0x6a3a22));
        l.polygon(P({ { X(-12), Y(-30) }, { X(12), Y(-34) }, { X(12), Y(-30) }, { X(-12), Y(-26) } }), C(0xd0a040));
        l.ellipse(X(0), Y(-45), 6 * s, 6.5 * s, C(0xe0a070));
        // The mask is a plain rectangle cut to the curve of the face by onlyOpaque. The extra
        // pixel of width makes up for the rounding of the left edge.
        l.rect(int(X(-6)), int(Y(-45)), int(12 * s + 1), int(6 * s), red, Mode::onlyOpaque);
        l.rect(int(X(-3)), int(Y(-49)), std::max(1, int(1.5 * s)), std::max(1, int(1.5 * s)), ink);
        l.rect(int(X(2)), int(Y(-49)), std::max(1, int(1.5 * s)), std::max(1, int(1.5 * s)), ink);
        l.ellipse(X(0), Y(-51), 16 * s, 2.6 * s, C(0x2a1a14));
        l.rect(int(X(-7)), int(Y(-60)), int(14 * s), int(9 * s), C(0x2a1a14));
        l.rect(int(X(-7)), int(Y(-54)), int(14 * s), std::max(1, int(1.5 * s)), C(0xd0a040));
        // Arm and revolver pointing at the viewer's right.
        l.rect(int(X(10)), int(Y(-34)), int(12 * s), int(4 * s), C(0x6a3a22));
        l.rect(int(X(21)), int(Y(-37)), int(10 * s), int(4 * s), C(0x8a8a9a));
        l.rect(int(X(21)), int(Y(-34)), int(3 * s), int(5 * s), C(0x4a2a1a));
    });
    // Muzzle flash.
    const int fx = int(cx + 33 * s), fy = int(base - 35 * s);
    c.polygon(P({ { fx - 1.0, fy - 6.0 * s / 2 }, { fx + 8.0 * s, fy + 0.0 }, { fx - 1.0, fy + 6.0 * s / 2 } }), yellow);
    c.set(fx + int(4 * s), fy - int(3 * s), white);
    frame(c, yellow);
}

// ---------------------------------------------------------------- block breaker

void blockBreakerCover(PixelCanvas& c)
{
    const double W = c.width(), H = c.height();
    bands(c, { C(0x060818), C(0x0b1230), C(0x111a44), C(0x1a1450) });
    sunburst(c, W * 0.5, H * 0.95, 14, C(0x3a2a9a), 0.35);
    // The count follows the area, so both shapes look equally dense: 72 stars on the tall cover
    // and 43 on the wide one.
    stars(c, int(W * H / 140), int(H), 11, C(0x5a6aa0));
    const std::vector<QRgb> rainbow { C(0xf51330), C(0xff7a1a), C(0xffe305), C(0x33d166), C(0x05ccf2), C(0x9b66f2) };
    // The row count must not exceed the number of rainbow colours, because the row index picks the
    // colour.
    const int cols = W > H ? 10 : 6, rows = 6;
    const double bw = (W - 8) / cols, bh = std::max(4.0, H * 0.06);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k) {
            // The gap widens downwards, two bricks in the fifth row and four in the last, as if
            // broken open from below. The column numbers are fixed, so on the six-column tall
            // cover two bricks remain in the last row.
            if ((r == 4 && (k == 3 || k == 4)) || (r == 5 && k >= 2 && k <= 5))
                continue; // the hole the ball broke
            // The position comes from the unrounded brick width, so rounding errors do not add up
            // across the row. Ten columns of 9.4 pixels start at 4, 13, 22, 32 and so on, and
            // bricks 8 pixels wide leave gaps of one or two.
            const int x = int(4 + k * bw), y = int(H * 0.1 + r * (bh + 1));
            c.rect(x, y, int(bw) - 1, int(bh), rainbow[std::size_t(r)]);
            c.rect(x, y, int(bw) - 1, 1, white);
            c.rect(x, y + int(bh) - 1, int(bw) - 1, 1, ink);
        }
    // Flying shards.
    ArtRandom rr(5);
    for (int i = 0; i < 8; ++i)
        c.rect(int(W * 0.42) + rr.range(-10, 10), int(H * 0.48) + rr.range(-5, 5), 2, 2,
            rainbow[std::size_t(rr.range(0, 5))]);
    // The ball and its trail.
    const double bx = W * 0.6, by = H * 0.6, br = std::max(3.0, std::min(W, H) * 0.06);
    // Runs from the farthest puff to the nearest so that the nearer, larger ones lie on top. Puff
    // 6 has 40 percent of the ball's radius and puff 1 has 90. The trail runs down and to the
    // right, so the ball appears to be rising to the left.
    for (int i = 6; i >= 1; --i)
        c.ellipse(bx + i * br * 0.7, by + i * br * 0.6, br * (1 - i * 0.1), br * (1 - i * 0.1),
            i % 2 ? C(0x05a6c8) : C(0x0a6a9a));
    hero(c, [&](PixelCanvas& l) {
        l.ellipse(bx, by, br, br, white);
        l.ellipse(bx - br * 0.35, by - br * 0.35, br * 0.35, br * 0.35, C(0xffffff));
        l.ellipse(bx + br * 0.3, by + br * 0.3, br * 0.5, br * 0.5, C(0xb0c0e0), Mode::onlyOpaque);
    });
    // The paddle.
    hero(c, [&](PixelCanvas& l) {
        // The paddle is at least four rows high: on 60 rows five percent would give three, too
        // little for the highlight, body and shadow to read.
        const int pw = int(W * 0.3), px = int(W * 0.36), py = int(H * 0.86);
        l.rect(px, py, pw, std::max(4, int(H * 0.05)), C(0xf51330));
        l.rect(px + 2, py, pw - 4, 1, C(0xff8a9a));
        l.rect(px, py + std::max(4, int(H * 0.05)) - 1, pw, 1, C(0x8a0a1a));
    });
    frame(c, C(0x05ccf2));
}

// ---------------------------------------------------------------- rally

void rallyCover(PixelCanvas& c)
{
    const double W = c.width(), H = c.height();
    const double horizon = H * 0.45;
    bands(c, { C(0x12103a), C(0x3a1860), C(0x8a2a7a), C(0xf05a6a), C(0xffa04a) });
    c.ellipse(W * 0.5, horizon, W * 0.18, W * 0.18, C(0xffe060));
    for (int y = int(horizon - W * 0.18); y < horizon; y += 3)
        c.rect(int(W * 0.3), y, int(W * 0.4), 1, C(0xf05a6a), Mode::onlyOpaque);
    // Hills.
    for (int x = 0; x < W; ++x) {
        // The two sines together swing by at most 7, so the ridge lies between about 11 rows above
        // the horizon and 3 below it. Where it dips below, the height becomes zero or negative and
        // rect paints nothing.
        const int top = int(horizon - 4 - 4 * std::sin(x * 0.13) - 3 * std::sin(x * 0.05 + 1));
        c.rect(x, top, 1, int(horizon) - top + 1, C(0x2a1040));
    }
    // Ground and road in perspective with its stripes.
    c.rect(0, int(horizon), int(W), int(H), C(0x1a5a2a));
    for (int y = int(horizon); y < H; ++y) {
        const double t = (y - horizon) / (H - horizon);
        // The half-width grows in a straight line from about 2 percent of the width at the horizon
        // to about 52 at the bottom, so the road slightly overruns both edges and is clipped
        // there.
        const double half = W * (0.02 + 0.5 * t);
        const int left = int(W * 0.5 - half), right = int(W * 0.5 + half);
        // One flag sets the grass shade, the kerb colour and the centre dash, so all three change
        // on the same row and read as one pattern receding.
        const bool band = int(std::pow(t, 0.5) * 14) % 2 == 0;
        c.rect(0, y, int(W), 1, band ? C(0x1a5a2a) : C(0x22702f));
        c.rect(left, y, right - left, 1, C(0x3a3a4a));
        // Near the horizon a tenth of the half-width is less than a pixel, so the minimum of one
        // keeps the kerb visible all the way up.
        const int kerb = std::max(1, int(half * 0.1));
        c.rect(left, y, kerb, 1, band ? red : white);
        c.rect(right - kerb, y, kerb, 1, band ? red : white);
        if (band)
            c.rect(int(W * 0.5 - half * 0.03), y, std::max(1, int(half * 0.06)), 1, yellow);
    }
    // The car from behind.
    const double s = std::min(W / 66.0, H / 62.0);
    // The origin is under the middle of the car, where the tyres touch the road, and negative
    // units go up.
    const double cx = W * 0.5, base = H * 0.94;
    hero(c, [&](PixelCanvas& l) {
        auto X = [&](double v) { return cx + v * s; };
        auto Y = [&](double v) { return base + v * s; };
        l.rect(int(X(-18)), int(Y(-6)), int(7 * s), int(6 * s), C(0x18181c));
        l.rect(int(X(11)), int(Y(-6)), int(7 * s), int(6 * s), C(0x18181c));
        l.polygon(P({ { X(-19), Y(-6) }, { X(-16), Y(-16) }, { X(16), Y(-16) }, { X(19), Y(-6) } }), red);
        l.polygon(P({ { X(-12), Y(-16) }, { X(-9), Y(-24) }, { X(9), Y(-24) }, { X(12), Y(-16) } }), C(0xc00a22));
        l.rect(int(X(-8)), int(Y(-22)), int(16 * s), int(5 * s), C(0x60c8f0));
        l.rect(int(X(-20)), int(Y(-27)), int(40 * s), int(3 * s), C(0x18181c));
        l.rect(int(X(-16)), int(Y(-12)), int(6 * s), int(3 * s), yellow);
        l.rect(int(X(10)), int(Y(-12)), int(6 * s), int(3 * s), yellow);
        l.rect(int(X(-4)), int(Y(-10)), int(8 * s), int(3 * s), white);
    });
    frame(c, C(0xff7a1a));
}

// ---------------------------------------------------------------- marble run

void marbleRunCover(PixelCanvas& c)
{
    const double W = c.width(), H = c.height();
    bands(c, { C(0x1a0a3a), C(0x2a1260), C(0x3a1a7a), C(0x4a2290) });
    sunburst(c, W * 0.3, H * 0.25, 9, C(0x7a4ad0), 0.25);
    // Zigzag track of rails.
    const int levels = W > H ? 3 : 4;
    for (int i = 0; i < levels; ++i) {
        // The tall cover has a fourth rail, and the factor 0.85 makes room for it: it starts at
        // 0.81 of the height, where full spacing would put it at 0.90, on top of the finish flag.
        const double y = H * (0.3 + 0.2 * i * (W > H ? 1.0 : 0.85));
        const bool right = i % 2 == 0;
        // x0 is the high end and x1 the low end. Even rails descend to the right and odd ones to
        // the left, which makes the zigzag.
        const double x0 = right ? W * 0.08 : W * 0.92, x1 = right ? W * 0.86 : W * 0.14;
        const double drop = H * 0.08;
        hero(c, [&](PixelCanvas& l) {
            l.polygon(P({ { x0, y }, { x1, y + drop }, { x1, y + drop + 4 }, { x0, y + 4 } }), C(0x9b66f2));
            l.polygon(P({ { x0, y + 1 }, { x1, y + drop + 1 }, { x1, y + drop + 2 }, { x0, y + 2 } }), C(0xd0b0ff),
                Mode::onlyOpaque);
        });
        // Pegs under each rail end.
        c.rect(int(x1) - 1, int(y + drop + 5), 2, int(H * 0.06), C(0x05ccf2));
    }
    // Finish flag at the bottom.
    const int fy = int(H * 0.9);
    // Integer division groups the pixels into 3 by 3 squares, and the parity of the two indices
    // alternates them like a chessboard.
    for (int x = 2; x < W - 2; ++x)
        for (int y = fy; y < H - 2; ++y)
            c.set(x, y, ((x / 3) + (y / 3)) % 2 ? white : ink);
    // The marble, large and shiny, rolling down the first rail.
    const double r = std::min(W, H) * 0.14, mx = W * 0.62, my = H * 0.3 + H * 0.08 * 0.7 - r;
    // The marble's centre is tied to the first rail. At 0.62 of the width it is about 0.7 of the
    // way along a rail running from 0.08 to 0.86, so the rail has dropped 0.7 of its 8 percent
    // there, and subtracting the radius rests the marble on it. Moving it sideways means changing
    // that 0.7 too.
    hero(c, [&](PixelCanvas& l) {
        l.ellipse(mx, my, r, r, C(0x05a0d0));
        l.ellipse(mx + r * 0.2, my + r * 0.25, r * 0.75, r * 0.7, C(0x0a5a9a), Mode::onlyOpaque);
        l.ellipse(mx - r * 0.1, my - r * 0.1, r * 0.55, r * 0.5, C(0x20d0f8), Mode::onlyOpaque);
        l.ellipse(mx - r * 0.4, my - r * 0.4, r * 0.22, r * 0.18, white, Mode::onlyOpaque);
        // The swirl inside the glass.
        for (int k = 0; k < 14; ++k) {
            // A spiral: each step turns 0.45 radians and moves out by a twentieth of the radius.
            // The last dot is at 5.85 radians, just short of a full turn, and 0.65 of the radius
            // from the centre.
            const double t = k * 0.45;
            l.set(int(mx + std::cos(t) * r * 0.1 * k * 0.5), int(my + std::sin(t) * r * 0.1 * k * 0.5), yellow,
                Mode::onlyOpaque);
        }
    });
    // Speed lines behind it.
    for (int k = 0; k < 3; ++k)
        c.rect(int(mx - r * 2.6), int(my - r * 0.5 + k * r * 0.5), int(r * 1.2), 1, C(0xd0b0ff));
    frame(c, C(0x9b66f2));
}

// ---------------------------------------------------------------- alien attack

// Our own invader: a round-headed squid with three eyes and curled legs.
void alien(PixelCanvas& l, double cx, double cy, double s, QRgb body, QRgb eyes)
{
    // All parts are in units of s around the centre of the head. The figure reaches from 7 units
    // above, at the antennae, to about 5.6 below, at the feet, so it fits the 13-unit row spacing
    // used by the caller at normal size.
    l.ellipse(cx, cy, 6 * s, 4.6 * s, body);
    l.rect(int(cx - 6 * s), int(cy), int(12 * s) + 1, int(2.5 * s), body);
    for (int k = -2; k <= 2; ++k) {
        const int lx = int(cx + k * 2.6 * s);
        l.rect(lx, int(cy + 2.5 * s), std::max(1, int(1.4 * s)), int(2.4 * s), body);
        // The foot is shifted one unit outwards from its leg, left for the two left legs and right
        // for the others, including the middle one.
        l.rect(lx + (k < 0 ? -1 : 1) * int(s), int(cy + 4.6 * s), std::max(1, int(1.4 * s)), std::max(1, int(s)), body);
    }
    for (int k = -1; k <= 1; ++k)
        l.rect(int(cx + k * 3 * s - s), int(cy - 1.6 * s), std::max(1, int(2 * s)), std::max(1, int(2 * s)), eyes);
    // Antennae.
    l.line(int(cx - 3 * s), int(cy - 4 * s), int(cx - 5 * s), int(cy - 7 * s), body);
    l.line(int(cx + 3 * s), int(cy - 4 * s), int(cx + 5 * s), int(cy - 7 * s), body);
}

void alienAttackCover(PixelCanvas& c)
{
    const double W = c.width(), H = c.height();
    bands(c, { C(0x02030a), C(0x050818), C(0x0a0f2a), C(0x121a40) });
    stars(c, int(W * H / 90), int(H * 0.8), 23, C(0x8a9ad0));
    // A ringed planet.
    c.ellipse(W * 0.82, H * 0.18, W * 0.1, W * 0.1, C(0xff7a1a));
    c.ellipse(W * 0.84, H * 0.16, W * 0.06, W * 0.05, C(0xffa04a), Mode::onlyOpaque);
    c.line(int(W * 0.66), int(H * 0.24), int(W * 0.98), int(H * 0.12), C(0xffe305));
    // The formation.
    const double s = std::min(W / 76.0, H / 62.0) * 0.8;
    // An odd number of columns gives the formation a true middle: cols / 2 is 2 of five or 1 of
    // three, and that alien in the second row is drawn half again as large.
    const int cols = W > H ? 5 : 3;
    const QRgb colours[] = { C(0x33d166), C(0xf51330), C(0x05ccf2) };
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < cols; ++k)
            hero(c, [&](PixelCanvas& l) {
                // Each alien stands in the middle of an equal share of the width. With three
                // columns the centres are at one sixth, one half and five sixths.
                alien(l, W * (k + 0.5) / cols, H * 0.2 + r * 13 * s, s * (r == 1 && k == cols / 2 ? 1.5 : 1.0),
                    colours[r], yellow);
            });
    // Laser from the cannon.
    const double gx = W * 0.45;
    // The third row is centred at 0.2 H + 26 s, so the beam starts 14 percent of the height below
    // that centre, clear of the feet. rect wants a height, hence the end at 0.72 H minus the
    // start.
    c.rect(int(gx), int(H * 0.34 + 26 * s), 2, int(H * 0.72 - (H * 0.34 + 26 * s)), C(0xffe305));
    c.rect(int(gx) - 1, int(H * 0.34 + 26 * s), 4, 3, white);
    // City skyline.
    ArtRandom r(3);
    // The step is made in the body because each building has its own width. The last one may run
    // past the edge and is clipped. Buildings and windows draw from the same generator, so
    // changing one loop alters everything after it.
    for (int x = 2; x < W - 2;) {
        const int bw = r.range(5, 10), bh = r.range(int(H * 0.06), int(H * 0.18));
        c.rect(x, int(H * 0.9) - bh, bw, bh, C(0x1a2250));
        for (int wy = int(H * 0.9) - bh + 2; wy < H * 0.9 - 2; wy += 3)
            for (int wx = x + 1; wx < x + bw - 1; wx += 2)
                if (r.range(0, 2) == 0)
                    c.set(wx, wy, C(0xffd36a));
        x += bw + 1;
    }
    c.rect(0, int(H * 0.9), int(W), int(H), C(0x0a0f2a));
    // The cannon.
    hero(c, [&](PixelCanvas& l) {
        // The cannon parts extend one unit further right than left of gx, because the beam and the
        // barrel are two pixels wide and start at gx.
        const double cs = s * 1.2;
        l.rect(int(gx - 8 * cs), int(H * 0.82), int(18 * cs), int(4 * cs), C(0x33d166));
        l.rect(int(gx - 3 * cs), int(H * 0.82 - 4 * cs), int(8 * cs), int(4 * cs), C(0x33d166));
        l.rect(int(gx), int(H * 0.82 - 8 * cs), 2, int(4 * cs), C(0xb0ffc0));
    });
    frame(c, C(0x33d166));
}

// ---------------------------------------------------------------- hoops

void hoopsCover(PixelCanvas& c)
{
    const double W = c.width(), H = c.height();
    bands(c, { C(0x0a0a2a), C(0x141a4a), C(0x1a2a6a) });
    // Crowd: rows of heads in the dark.
    ArtRandom r(9);
    // Stepping by three rows flips the parity of y, so each row of heads starts one pixel off from
    // its neighbours and the crowd looks staggered.
    for (int y = int(H * 0.42); y < H * 0.62; y += 3)
        for (int x = 1 + (y % 2); x < W; x += 3)
            c.rect(x, y, 2, 2, r.range(0, 5) == 0 ? C(0xff7a1a) : C(0x2a2a5a + 0x101010 * r.range(0, 2)));
    // Spotlights.
    sunburst(c, W * 0.7, -H * 0.2, 16, C(0x6a7ad0), 0.22);
    // Hardwood floor.
    for (int y = int(H * 0.62); y < H; ++y)
        for (int x = 0; x < W; ++x)
            c.set(x, y, ((x + (y / 4) * 7) / 12) % 2 ? C(0xd08a3a) : C(0xc07a2e));
    c.rect(0, int(H * 0.62), int(W), 1, white);
    c.ellipse(W * 0.7, H * 0.86, W * 0.25, H * 0.08, C(0xe0a050));
    // Backboard, rim and net.
    const double s = std::min(W / 100.0, H / 62.0);
    // The origin is the middle of the backboard's top edge. The board, hoop and net hang from it
    // in scaled units, while the pole's height is worked out to end at the floor line.
    const double bx = W * 0.72, by = H * 0.16;
    hero(c, [&](PixelCanvas& l) {
        l.rect(int(bx - 2), int(by + 18 * s), std::max(2, int(2 * s)), int(H * 0.62 - by - 18 * s), C(0x8a8a9a));
        l.rect(int(bx - 14 * s), int(by), int(28 * s), int(18 * s), white);
        l.rect(int(bx - 6 * s), int(by + 6 * s), int(12 * s), int(8 * s), C(0xf51330));
        // Filling the middle with the board's white turns the red block into a frame about one
        // unit thick.
        l.rect(int(bx - 5 * s), int(by + 7 * s), int(10 * s), int(6 * s), white, Mode::onlyOpaque);
        l.rect(int(bx - 8 * s), int(by + 15 * s), int(16 * s), std::max(2, int(1.5 * s)), C(0xff5a1a));
        // Five strands narrow towards the bottom: they start 3.5 units apart, from -7 to 7, and
        // end 2 units apart, from -4 to 4.
        for (int k = 0; k <= 4; ++k)
            l.line(int(bx - 7 * s + k * 3.5 * s), int(by + 16 * s), int(bx - 4 * s + k * 2 * s), int(by + 24 * s),
                white);
        l.line(int(bx - 6 * s), int(by + 20 * s), int(bx + 6 * s), int(by + 20 * s), white);
    });
    // The ball on its arc with a dotted trail.
    for (int k = 0; k < 9; ++k) {
        // Stops at 8/9, short of the end of the path. The sine peaks at k = 5, a quarter of the
        // height from the top, and then falls, so the dots are already descending towards the
        // hoop.
        const double t = k / 9.0;
        const double x = W * 0.12 + (bx - W * 0.22 - W * 0.12) * t;
        const double y = H * 0.7 - std::sin(t * M_PI * 0.9) * H * 0.45;
        c.rect(int(x), int(y), 2, 2, C(0xffd36a));
    }
    // The ball is placed from the backboard so the two never touch: the board's left edge is at 14
    // units, and the ball's right edge stays at 16 units plus a fifth of its radius.
    const double rr = std::min(W, H) * 0.13, ballX = bx - 16 * s - rr * 1.2, ballY = by + 6 * s + rr * 0.4;
    hero(c, [&](PixelCanvas& l) {
        l.ellipse(ballX, ballY, rr, rr, C(0xff7a1a));
        l.ellipse(ballX + rr * 0.3, ballY + rr * 0.3, rr * 0.7, rr * 0.7, C(0xd0560e), Mode::onlyOpaque);
        l.ellipse(ballX - rr * 0.4, ballY - rr * 0.4, rr * 0.25, rr * 0.2, C(0xffb07a), Mode::onlyOpaque);
        l.rect(int(ballX - rr), int(ballY), int(2 * rr) + 1, 1, ink, Mode::onlyOpaque);
        l.rect(int(ballX), int(ballY - rr), 1, int(2 * rr) + 1, ink, Mode::onlyOpaque);
        // The curved seam is an arc of 120 degrees, centred left of the middle and flattened
        // sideways. onlyOpaque keeps it within the ball.
        for (int a = -60; a <= 60; a += 4) {
            const double t = a * M_PI / 180;
            l.set(int(ballX - rr * 0.55 + std::cos(t) * rr * 0.35), int(ballY + std::sin(t) * rr * 0.9), ink,
                Mode::onlyOpaque);
        }
    });
    frame(c, C(0xff7a1a));
}

// ---------------------------------------------------------------- tennis

void tennisCover(PixelCanvas& c)
{
    const double W = c.width(), H = c.height();
    bands(c, { C(0x0a2a5a), C(0x145a9a), C(0x3a8ad0), C(0x8ac8f0) });
    sunburst(c, W * 0.3, H * 0.3, 12, C(0xd0f0ff), 0.16);
    // Stands.
    c.rect(0, int(H * 0.4), int(W), int(H * 0.12), C(0x1a3a6a));
    ArtRandom r(13);
    // The random start of 0 to 2 shifts each row of spectators so that they do not line up in
    // columns.
    for (int y = int(H * 0.41); y < H * 0.51; y += 2)
        for (int x = r.range(0, 2); x < W; x += 3)
            c.set(x, y, r.range(0, 3) == 0 ? white : C(0x2a5a9a));
    // The court in perspective: blue hard court with white lines.
    const double top = H * 0.52;
    for (int y = int(top); y < H; ++y) {
        const double t = (y - top) / (H - top);
        // The court's half-width grows from about 0.3 to 0.6 of the picture. Once it passes one
        // half, two thirds of the way down, the side lines leave the canvas and set drops them.
        const double half = W * (0.3 + 0.3 * t);
        c.rect(0, y, int(W), 1, C(0x1e7a46));
        c.rect(int(W * 0.5 - half), y, int(2 * half), 1, C(0x1a5ab0));
        c.set(int(W * 0.5 - half), y, white);
        c.set(int(W * 0.5 - half) + 1, y, white);
        c.set(int(W * 0.5 + half) - 1, y, white);
        c.set(int(W * 0.5 + half) - 2, y, white);
        c.set(int(W * 0.5), y, white);
    }
    // Spans 0.2 to 0.8 of the width to match the court's half-width of 0.3 at its far end. The two
    // must change together.
    c.rect(int(W * 0.2), int(top), int(W * 0.6), 1, white);
    // The net.
    const int netY = int(H * 0.68);
    for (int x = int(W * 0.05); x < W * 0.95; ++x)
        for (int y = netY; y < netY + int(H * 0.08); ++y)
            c.set(x, y, (x + y) % 2 ? C(0x0a0f1a) : C(0x2a3a4a));
    c.rect(int(W * 0.05), netY - 1, int(W * 0.9), 2, white);
    // The posts are 12 percent of the height and the net 8, so they reach below it and appear to
    // stand on the court.
    c.rect(int(W * 0.05), netY, 2, int(H * 0.12), C(0x8a8a9a));
    c.rect(int(W * 0.95) - 2, netY, 2, int(H * 0.12), C(0x8a8a9a));
    // The racket, tilted, and the ball with its streak.
    const double s = std::min(W / 100.0, H / 62.0);
    const double rx = W * 0.68, ry = H * 0.3;
    hero(c, [&](PixelCanvas& l) {
        l.ellipse(rx, ry, 11 * s, 14 * s, C(0xf51330));
        // A smaller ellipse inside the red one leaves a ring two units wide as the racket's rim.
        l.ellipse(rx, ry, 9 * s, 12 * s, C(0xf0f4ff));
        for (int k = -8; k <= 8; k += 2) {
            // The strings have straight ends longer than the oval allows, and onlyOpaque trims
            // them to the racket's shape.
            l.rect(int(rx + k * s), int(ry - 12 * s), 1, int(24 * s), C(0x8a9ab0), Mode::onlyOpaque);
            l.rect(int(rx - 9 * s), int(ry + k * 1.3 * s), int(18 * s), 1, C(0x8a9ab0), Mode::onlyOpaque);
        }
        l.polygon(P({ { rx - 2 * s, ry + 13 * s }, { rx + 2 * s, ry + 13 * s }, { rx + 9 * s, ry + 30 * s },
                      { rx + 5 * s, ry + 31 * s } }),
            C(0x2a2a3a));
    });
    // The streak that follows runs to the upper right, towards the racket, and shrinks by 15
    // percent of the radius per step, down to a quarter at the fifth. The ball is drawn afterwards
    // and covers its start.
    const double bx = W * 0.36, by = H * 0.36, br = std::min(W, H) * 0.07;
    for (int k = 1; k <= 5; ++k)
        c.ellipse(bx + k * br * 1.1, by - k * br * 0.35, br * (1 - k * 0.15), br * (1 - k * 0.15),
            k % 2 ? C(0xd0f060) : C(0xa0c040));
    hero(c, [&](PixelCanvas& l) {
        l.ellipse(bx, by, br, br, C(0xd8f03a));
        l.ellipse(bx - br * 0.3, by - br * 0.3, br * 0.3, br * 0.3, C(0xf4ffa0), Mode::onlyOpaque);
        for (int a = 0; a < 180; a += 6) {
            // The angle also serves as the height: y runs evenly from the top of the ball to the
            // bottom while the sine bows the seam to the right in the middle.
            const double t = a * M_PI / 180;
            l.set(int(bx - br * 0.6 + std::sin(t) * br * 0.4), int(by - br + t / M_PI * 2 * br), white,
                Mode::onlyOpaque);
        }
    });
    frame(c, C(0xd8f03a));
}

// ---------------------------------------------------------------- registration

// Tall covers: 82 × 124 art pixels at 3 × (the game card shows them 245 × 370); wide covers: 102 × 60
// at 2 × (one wall card is about 200 points wide).
using Scene = void (*)(PixelCanvas&);
// Paints at art size first and enlarges once at the end, so a scene works in art pixels and never
// sees the scale. The result is 246 by 372 pixels.
std::optional<QImage> tall(Scene scene)
{
    PixelCanvas c(82, 124);
    scene(c);
    return enlarge(c.image, 3);
}
// Runs the same scene on a landscape canvas, giving 204 by 120 pixels. Scenes that need a
// different layout tell the two apart by comparing W with H.
std::optional<QImage> wide(Scene scene)
{
    PixelCanvas c(102, 60);
    scene(c);
    return enlarge(c.image, 2);
}

// The constant exists for its initialiser: the lambda runs during static initialisation and
// registers the painters without being called from elsewhere.
const bool registered = [] {
    struct Cover
    {
        const char* name;
        Scene scene;
    };
    static const Cover covers[] = {
        { "ducks-cover", &duckCover },
        { "western-cover", &westernCover },
        { "block-breaker-cover", &blockBreakerCover },
        { "rally-cover", &rallyCover },
        { "marble-run-cover", &marbleRunCover },
        { "alien-attack-cover", &alienAttackCover },
        { "hoops-cover", &hoopsCover },
        { "tennis-cover", &tennisCover },
    };
    for (const Cover& cover : covers) {
        // Copied into a local so that both painter lambdas capture the function pointer by value
        // and do not depend on the loop variable.
        const Scene scene = cover.scene;
        const std::string base = std::string("Pimlox/") + cover.name;
        static std::vector<std::string> names;
        names.push_back(base);
        names.push_back(base + "-wide");
        // The two names just added are the last two in the list. For the first cover they are
        // "Pimlox/ducks-cover" here and "Pimlox/ducks-cover-wide" on the next line, so the eight
        // scenes give sixteen painters.
        artgen::registerPainter(names[names.size() - 2].c_str(), [scene](const QString&, QString*) { return tall(scene); });
        artgen::registerPainter(names.back().c_str(), [scene](const QString&, QString*) { return wide(scene); });
    }
    return true;
}();

} // namespace
