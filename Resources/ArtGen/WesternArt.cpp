// The saloon shootout's pictures: the saloon front at dusk with its six windows, the masked
// bandits and the townsfolk, drawn as pixel art.
#include "ArtGen.h"
#include "PixelCanvas.h"

#include <algorithm>
#include <cmath>

namespace {

using artgen::ArtRandom;
using artgen::PixelCanvas;
using Mode = PixelCanvas::Mode;

// Takes a 24-bit 0xRRGGBB value and forces the top byte to 0xff, so a colour built this way is
// fully opaque: C(0x24183a) gives 0xff24183a. A plain QRgb literal without that byte would have
// alpha 0.
constexpr QRgb C(unsigned rgb)
{
    return 0xff000000u | rgb;
}

// The points must reach QPointF as doubles. List initialisation rejects a non-constant int there
// as narrowing, which is why callers write top + 0.0 or top + 13.0, while constant pairs such as {
// 34, 44 } may stay integers.
QPolygonF P(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

// Blends the four channels separately, alpha included. Since t is clamped, 0 or less returns a and
// 1 or more returns b; a channel going from 100 to 200 at t = 0.25 becomes 125.
QRgb mix(QRgb a, QRgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    auto ch = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgba(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)), ch(qAlpha(a), qAlpha(b)));
}

// Multiplies red, green and blue but keeps alpha. The clamp stops an overflow into the
// neighbouring channel: 200 at a factor of 1.5 would be 300 and is held at 255.
QRgb scaled(QRgb c, double f)
{
    auto ch = [f](int x) { return std::clamp(int(std::lround(x * f)), 0, 255); };
    return qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), qAlpha(c));
}

// A warm light added to a colour: brightens and pulls towards lamp orange.
QRgb lit(QRgb c, double amount)
{
    // With amount 0 both steps leave c as it was. With amount 1 a red of 100 is first raised to
    // 190 and then moved 22% of the way to the lamp's 255, giving 204. The brightening comes first
    // so that the lamp tint is not scaled up with it.
    const QRgb lamp = C(0xffb454);
    const QRgb brighter = scaled(c, 1.0 + amount * 0.9);
    return mix(brighter, lamp, amount * 0.22);
}

// The 4 × 4 ordered-dither threshold at a pixel, in [0, 1).
double bayer(int x, int y)
{
    // The table holds 0 to 15 once each, and the half added before dividing keeps the thresholds
    // between 0.03125 and 0.96875. A fraction of exactly 0 therefore never rounds up in
    // dithered(). The masks by 3 repeat the tile every four pixels both ways.
    static const int m[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };
    return (m[y & 3][x & 3] + 0.5) / 16.0;
}

// A value quantised to `steps` levels with ordered dithering, so gradients stay pixel art.
double dithered(double v, int steps, int x, int y)
{
    // The result is a whole number of steps divided by steps, so 6 steps allow seven values from 0
    // to 1. For v = 0.3 the scaled value is 1.8: in each 4 × 4 tile 13 pixels have a threshold
    // below 0.8 and return 2/6, and the other 3 return 1/6.
    const double scaledV = std::clamp(v, 0.0, 1.0) * steps;
    const double base = std::floor(scaledV);
    return std::min(double(steps), base + (scaledV - base > bayer(x, y) ? 1 : 0)) / steps;
}

// ---------------------------------------------------------------- the saloon front (320 x 180)
namespace saloon {
// Painters below mix positions derived from these sizes with fixed pixel numbers, so changing W or
// H alone would move the openings away from the sign, roof and street.
constexpr int W = 320, H = 180;

// Also serves as a marker: the lighting pass in saloonPicture() leaves a pixel of exactly this
// colour alone. Using the same value for a part of the building would exempt that part from the
// evening light.
constexpr QRgb skyTop = C(0x24183a);
constexpr QRgb skyHigh = C(0x4a2450);
constexpr QRgb skyMid = C(0x92394a);
constexpr QRgb skyLow = C(0xd9633a);
constexpr QRgb skyGlow = C(0xf7a04a);
constexpr QRgb star = C(0xf6e6c8);
constexpr QRgb mesaFar = C(0x7a3444);
constexpr QRgb mesaNear = C(0x4e2236);
constexpr QRgb silhouette = C(0x2a1424);

constexpr QRgb plankLight = C(0xb0763f);
constexpr QRgb plank = C(0x91592e);
constexpr QRgb plankDark = C(0x6f401f);
constexpr QRgb plankGap = C(0x3e2111);
constexpr QRgb grain = C(0x7d4a25);

constexpr QRgb trim = C(0x5a2a18);
constexpr QRgb trimLight = C(0x8a4628);
constexpr QRgb trimDark = C(0x34160b);
constexpr QRgb cream = C(0xead6a6);
constexpr QRgb creamDark = C(0xc9ad78);
constexpr QRgb creamShade = C(0xa88c5c);
constexpr QRgb ink = C(0x2a1408);

constexpr QRgb shutter = C(0x3d6a5e);
constexpr QRgb shutterLight = C(0x5a8f7e);
constexpr QRgb shutterDark = C(0x233f38);

constexpr QRgb roomGlow = C(0x8a4a22);
// The wall tone between roomDark and roomGlow. A local Opening in paintDoorway() has the same name
// and hides this colour there.
constexpr QRgb room = C(0x5a2c16);
constexpr QRgb roomDark = C(0x2c140b);
constexpr QRgb curtain = C(0x7c2230);
constexpr QRgb curtainLight = C(0xa8384a);
constexpr QRgb curtainDark = C(0x4c1220);
constexpr QRgb gold = C(0xe0a844);
constexpr QRgb goldDark = C(0x9a6a22);

constexpr QRgb shingle = C(0x6a3b22);
constexpr QRgb shingleLight = C(0x8c5432);
constexpr QRgb shingleDark = C(0x40200f);

constexpr QRgb boardTop = C(0xa46e3e);
constexpr QRgb boardFront = C(0x5c3418);
constexpr QRgb boardShadow = C(0x301808);
constexpr QRgb dust = C(0xc08454);
constexpr QRgb dustLight = C(0xd89a62);
constexpr QRgb dustDark = C(0x8e5a36);
constexpr QRgb iron = C(0x2a2220);
constexpr QRgb lampGlass = C(0xffe7a0);
constexpr QRgb lampCore = C(0xfffbe6);
} // namespace saloon

// The window openings in picture pixels, from the playfield's clip rectangles (fractions of the
// picture) rounded outwards, so a character is never drawn over the window frame.
struct Opening
{
    // Because the far edges are included, widths and heights are x1 - x0 + 1 and y1 - y0 + 1, and
    // loops over an opening use <=.
    int x0, y0, x1, y1; // inclusive
};

// Indices 0 to 2 are the upper row from left to right and 3 to 5 the lower row, with 4 in the
// middle, used as the doorway. An index outside 0 to 5 would give a position that no painter here
// expects.
Opening opening(int index)
{
    using namespace saloon;
    // The column centre as a fraction of the width: 0.26, 0.50 or 0.74.
    const double m = 0.26 + 0.24 * (index % 3);
    const bool upper = index < 3;
    const double top = upper ? 0.23 : 0.57, height = upper ? 0.166 : 0.186;
    Opening o;
    // Floor on the near edge and ceil minus one on the far edge cover each partly touched pixel.
    // For index 0 the horizontal range 61.12 to 105.28 becomes 61 to 105, and the vertical range
    // 41.4 to 71.28 becomes 41 to 71.
    o.x0 = int(std::floor(W * (m - 0.069)));
    o.x1 = int(std::ceil(W * (m + 0.069))) - 1;
    o.y0 = int(std::floor(H * top));
    o.y1 = int(std::ceil(H * (top + height))) - 1;
    return o;
}

// Fills the whole canvas, so it has to run before the building is painted over it. The layers go
// from far to near: gradient, stars, distant ridge, near ridge, then the silhouettes.
void paintSky(PixelCanvas& c, ArtRandom& rnd)
{
    using namespace saloon;
    struct Stop
    {
        double y;
        QRgb colour;
    };
    // The y values must rise from stop to stop, since the search below walks forward and the blend
    // divides by the distance between neighbours.
    const Stop stops[] = { { 0, skyTop }, { 45, skyHigh }, { 95, skyMid }, { 132, skyLow }, { 152, skyGlow } };
    for (int y = 0; y < H; ++y) {
        int i = 0;
        // The bound keeps i + 1 inside the array. Row 60 settles on the pair 45 and 95 with t =
        // 0.3. Rows below 152 stay on the last pair, where the clamp holds t at 1 and the colour
        // at skyGlow.
        while (i + 2 < int(std::size(stops)) && y > stops[i + 1].y)
            ++i;
        const double t = std::clamp((y - stops[i].y) / (stops[i + 1].y - stops[i].y), 0.0, 1.0);
        for (int x = 0; x < W; ++x)
            c.set(x, y, mix(stops[i].colour, stops[i + 1].colour, dithered(t, 6, x, y)));
    }
    for (int i = 0; i < 40; ++i) {
        const int x = rnd.range(0, W - 1), y = rnd.range(0, 60);
        // The lower a star sits, the more it fades into the sky: the height term alone is 0.75 at
        // row 60, and the random part adds some variation on top.
        c.set(x, y, mix(star, skyHigh, y / 80.0 + rnd.unit() * 0.3));
    }
    // Far mesas against the glow, nearer ridges darker.
    for (int x = 0; x < W; ++x) {
        // The far ridge wavers around row 138 by at most 9 pixels. Near the picture's edges it is
        // replaced by flat tops at row 128 on the left and 130 on the right.
        const double far = 138 + 6 * std::sin(x * 0.045) + 3 * std::sin(x * 0.13 + 1);
        const bool mesa = (x < 26) || (x > 294);
        const double top = mesa ? 128 + (x < 26 ? 0 : 2) : far;
        for (int y = int(top); y < H; ++y)
            c.set(x, y, mesaFar);
        // Painted after the far ridge in the same column, so it covers that ridge from about row
        // 146 to 154 downwards. Both fills run to the bottom; the street and the building later
        // cover what is not wanted.
        const double near = 150 + 4 * std::sin(x * 0.08 + 2);
        for (int y = int(near); y < H; ++y)
            c.set(x, y, mesaNear);
    }
    // A saguaro on the left and a water tower on the right, in silhouette.
    c.rect(8, 112, 4, 50, silhouette);
    c.rect(3, 124, 2, 12, silhouette);
    c.rect(3, 134, 6, 2, silhouette);
    c.rect(14, 118, 2, 14, silhouette);
    c.rect(11, 130, 5, 2, silhouette);
    c.ellipse(10, 112, 2, 2, silhouette);
    c.ellipse(4, 124, 1.1, 1.5, silhouette);
    c.ellipse(15, 118, 1.1, 1.5, silhouette);
    c.rect(302, 100, 16, 18, silhouette);
    c.polygon(P({ { 300, 100 }, { 310, 92 }, { 320, 100 } }), silhouette);
    c.line(303, 118, 300, 162, silhouette);
    c.line(316, 118, 319, 162, silhouette);
    c.line(302, 130, 318, 146, silhouette);
    c.line(318, 130, 302, 146, silhouette);
    // Four thin bands, at rows 103, 107, 111 and 115, keep the tank from being one flat block.
    for (int y = 103; y < 117; y += 4)
        c.rect(302, y, 16, 1, mix(silhouette, mesaNear, 0.6));
}

// Clapboard siding: 4-pixel planks with a lit top edge, grain and butt joints.
void paintSiding(PixelCanvas& c, ArtRandom& rnd, int x0, int y0, int x1, int y1)
{
    using namespace saloon;
    // Both ends of the area are inclusive. The plank pattern counts from y0 and not from the
    // canvas top, so two overlapping areas do not share plank edges unless their y0 values differ
    // by a multiple of 4.
    for (int y = y0; y <= y1; ++y) {
        const int row = (y - y0) / 4, within = (y - y0) % 4;
        // Seeded from the plank number alone and rebuilt on each pixel row, so the four rows of a
        // plank get the same tint and the same joint position. Drawing these from the shared rnd
        // would break a plank into differing stripes.
        ArtRandom plankRnd(0x51ad + row * 977);
        const double tint = 0.94 + plankRnd.unit() * 0.1;
        const int joint = x0 + plankRnd.range(10, 60);
        for (int x = x0; x <= x1; ++x) {
            QRgb col = within == 0 ? plankLight : within == 3 ? plankDark : plank;
            // The dark gap below a plank is broken into single pixels, one in seven along the row.
            // Adding the plank number shifts them by four pixels from one plank to the next, so
            // they do not line up in columns.
            if (within == 3 && (x * 5 + row) % 7 == 0)
                col = plankGap;
            // The row test comes first, so the shared generator advances only for the two middle
            // rows. Changing this condition changes the numbers that all later painting draws from
            // rnd.
            if ((within == 1 || within == 2) && rnd.next() % 23 == 0)
                col = grain;
            // Joints repeat every 67 pixels on both sides of the chosen one, as a negative
            // multiple also leaves remainder 0. The lit top row is skipped so that it runs on
            // unbroken across the joint.
            if ((x - joint) % 67 == 0 && within != 0)
                col = plankGap;
            c.set(x, y, scaled(col, tint));
        }
    }
}

void paintShutter(PixelCanvas& c, int x0, int y0, int w, int h)
{
    using namespace saloon;
    // Works from the full panel inwards, each rectangle covering part of the one before. The side
    // lines come after the top and bottom lines, so they own the corners. The louvres are w - 4
    // wide, so w must be more than 4.
    c.rect(x0, y0, w, h, shutter);
    c.rect(x0, y0, w, 1, shutterLight);
    c.rect(x0, y0 + h - 1, w, 1, shutterDark);
    c.rect(x0, y0, 1, h, shutterDark);
    c.rect(x0 + w - 1, y0, 1, h, shutterDark);
    c.rect(x0 + 1, y0 + 1, 1, h - 2, shutterLight);
    // Louvres: a dark gap and a lit edge every three rows, with a centre rail.
    for (int y = y0 + 3; y < y0 + h - 2; y += 3) {
        c.rect(x0 + 2, y, w - 4, 1, shutterDark);
        c.rect(x0 + 2, y + 1, w - 4, 1, shutterLight);
    }
    // Drawn after the louvres so that the two rows of the rail hide whichever slats fall there.
    c.rect(x0 + 1, y0 + h / 2, w - 2, 2, shutter);
    c.rect(x0 + 1, y0 + h / 2 + 1, w - 2, 1, shutterDark);
}

// The lamp-lit room behind a window: a warm back wall, a shelf of bottles and tied curtains.
void paintRoom(PixelCanvas& c, const Opening& o, bool door, ArtRandom& rnd)
{
    using namespace saloon;
    // Painted from back to front: wall, shelf, counter, lamp and curtains. The opening passed in
    // may be taller than the one from opening(), as it is for the doorway.
    const double cx = (o.x0 + o.x1) / 2.0;
    const double width = o.x1 - o.x0 + 1, height = o.y1 - o.y0 + 1;
    for (int y = o.y0; y <= o.y1; ++y)
        for (int x = o.x0; x <= o.x1; ++x) {
            // The glow is centred a fifth of the way down and reaches zero at 0.55 of the width to
            // the side and 0.9 of the height below, so the corners fall into the dark.
            const double dx = (x - cx) / (width * 0.55), dy = (y - o.y0 - height * 0.2) / (height * 0.9);
            const double glow = std::clamp(1.0 - std::sqrt(dx * dx + dy * dy), 0.0, 1.0);
            const double level = dithered(glow, 4, x, y);
            // Four dither steps give five levels: 0 is roomDark, 0.5 is room and 1 is roomGlow,
            // with 0.25 and 0.75 halfway between them. The two halves meet at room, so there is no
            // jump at 0.5.
            c.set(x, y, level > 0.5 ? mix(room, roomGlow, (level - 0.5) * 2) : mix(roomDark, room, level * 2));
        }
    // A back-bar shelf with bottles, lower in the room.
    const int shelf = o.y0 + int(height * 0.62);
    c.rect(o.x0, shelf, int(width), 1, C(0x6e3c1c));
    c.rect(o.x0, shelf + 1, int(width), 1, roomDark);
    const QRgb bottles[] = { C(0x3e7a4a), C(0x8a3a24), C(0x6a5a2a), C(0x2e5a6a), C(0xb07a30) };
    // A bottle is two pixels wide and the step is drawn from 3 to 5, which leaves a gap between
    // neighbours. Ending before x1 - 3 keeps the last one inside the opening.
    for (int x = o.x0 + 3; x < o.x1 - 3; x += rnd.range(3, 5)) {
        const QRgb b = bottles[rnd.range(0, 4)];
        const int bh = rnd.range(4, 7);
        c.rect(x, shelf - bh, 2, bh, b);
        // One darker pixel above the body makes the neck, and a pale one just below the top makes
        // the glint on the glass.
        c.set(x, shelf - bh - 1, scaled(b, 0.7));
        c.set(x, shelf - bh + 1, mix(b, C(0xffffff), 0.5));
    }
    if (door) {
        // A glimpse of the bar counter through the doorway.
        c.rect(o.x0, o.y1 - 7, int(width), 8, C(0x4a2410));
        c.rect(o.x0, o.y1 - 7, int(width), 1, C(0x9a5a2a));
        c.rect(o.x0, o.y1 - 6, int(width), 1, C(0x6a3618));
        for (int x = o.x0 + 4; x < o.x1; x += 8)
            c.rect(x, o.y1 - 5, 1, 5, C(0x2c1408));
    }
    // A hanging lamp in the room.
    const int lx = int(cx);
    // In a window the valance painted later covers all four rows of this cord, so only the shade
    // and bulb show beneath the cloth. In the doorway, which has no curtains, the cord stays
    // visible.
    c.line(lx, o.y0, lx, o.y0 + 3, C(0x2c140b));
    c.rect(lx - 2, o.y0 + 4, 5, 2, C(0xffd27a));
    c.rect(lx - 1, o.y0 + 6, 3, 1, C(0xfff2c0));
    // Curtains tied back at both sides, with a valance across the top.
    const int curtainW = door ? 0 : 6;
    for (int side = 0; side < 2 && curtainW > 0; ++side)
        for (int y = o.y0; y <= o.y1; ++y) {
            const double t = double(y - o.y0) / height;
            // Wide at the top, pinched at the tie-back two thirds down, flaring below.
            const double wide = t < 0.62 ? curtainW - t * 4.5 : 2.6 + (t - 0.62) * 6;
            const int n = std::max(1, int(std::lround(wide)));
            for (int k = 0; k < n; ++k) {
                // k counts inwards from the wall on both sides, so the right curtain mirrors the
                // left and k == n - 1 is the edge facing the room in both cases.
                const int x = side == 0 ? o.x0 + k : o.x1 - k;
                // The dark fold moves one pixel sideways every three rows, which makes it slant.
                // The check that follows then gives the inner edge its light colour even where a
                // fold would have darkened it.
                QRgb col = (k + y / 3) % 3 == 0 ? curtainDark : (k == n - 1 ? curtainLight : curtain);
                if (k == n - 1 && n > 1)
                    col = curtainLight;
                c.set(x, y, col);
            }
            // Expressed as a share of the height, so the gold band comes out three rows high in
            // both the 31-row upper and the 35-row lower windows.
            if (std::abs(t - 0.62) < 0.04) {
                const int x = side == 0 ? o.x0 + 1 : o.x1 - 2;
                c.rect(x, y, 2, 1, gold);
            }
        }
    if (!door) {
        c.rect(o.x0, o.y0, int(width), 3, curtain);
        for (int x = o.x0; x <= o.x1; ++x) {
            // A fringe alternating two dark and two plain pixels, with a gold tassel one row lower
            // in every fourth column. The light top line is added last, since the valance
            // rectangle would otherwise cover it.
            c.set(x, o.y0 + 3, (x % 4 < 2) ? curtainDark : curtain);
            if (x % 4 == 1)
                c.set(x, o.y0 + 4, gold);
        }
        c.rect(o.x0, o.y0, int(width), 1, curtainLight);
    }
}

void paintWindow(PixelCanvas& c, const Opening& o, ArtRandom& rnd)
{
    using namespace saloon;
    // The parts reach beyond the opening: 13 pixels to each side for the shutters, 7 rows above
    // for the head and 6 rows below for the brackets. Neighbouring parts have to leave that space.
    const int w = o.x1 - o.x0 + 1, h = o.y1 - o.y0 + 1;
    // Shutters folded open outside the casing.
    paintShutter(c, o.x0 - 13, o.y0 - 1, 10, h + 2);
    paintShutter(c, o.x1 + 4, o.y0 - 1, 10, h + 2);
    // Casing, head and sill.
    c.rect(o.x0 - 3, o.y0 - 5, w + 6, h + 5, trim);
    c.rect(o.x0 - 3, o.y0 - 5, w + 6, 1, trimLight);
    c.rect(o.x0 - 5, o.y0 - 6, w + 10, 3, trim);
    c.rect(o.x0 - 5, o.y0 - 7, w + 10, 1, trimLight);
    c.rect(o.x0 - 5, o.y0 - 3, w + 10, 1, trimDark);
    c.rect(o.x0 - 3, o.y0 - 2, 1, h + 2, trimLight);
    c.rect(o.x1 + 3, o.y0 - 2, 1, h + 2, trimDark);
    paintRoom(c, o, false, rnd);
    // The sill juts out just below the opening, so characters rise from behind it.
    c.rect(o.x0 - 5, o.y1 + 1, w + 10, 3, trim);
    c.rect(o.x0 - 5, o.y1 + 1, w + 10, 1, C(0xb06a3a));
    c.rect(o.x0 - 5, o.y1 + 4, w + 10, 1, trimDark);
    c.rect(o.x0 - 3, o.y1 + 5, w + 6, 1, C(0x3a1a0c));
    // Brackets under the sill.
    c.rect(o.x0 + 2, o.y1 + 5, 2, 2, trimDark);
    c.rect(o.x1 - 3, o.y1 + 5, 2, 2, trimDark);
}

// The lower middle opening is the saloon's doorway, with swinging half doors below it.
void paintDoorway(PixelCanvas& c, const Opening& o, int floorY, ArtRandom& rnd)
{
    using namespace saloon;
    // floorY is the first boardwalk row, and the casing ends one row above it. The opening itself
    // ends higher up, and the space between its last row and the floor belongs to the doors.
    const int w = o.x1 - o.x0 + 1;
    c.rect(o.x0 - 4, o.y0 - 6, w + 8, floorY - o.y0 + 6, trim);
    c.rect(o.x0 - 6, o.y0 - 7, w + 12, 3, trim);
    c.rect(o.x0 - 6, o.y0 - 8, w + 12, 1, trimLight);
    c.rect(o.x0 - 6, o.y0 - 4, w + 12, 1, trimDark);
    c.rect(o.x0 - 4, o.y0 - 3, 1, floorY - o.y0 + 3, trimLight);
    c.rect(o.x1 + 4, o.y0 - 3, 1, floorY - o.y0 + 3, trimDark);
    // Stretched down to the floor so that the interior is already there behind the gap between the
    // leaves and in the four open rows beneath them.
    const Opening room { o.x0, o.y0, o.x1, floorY - 1 };
    paintRoom(c, room, true, rnd);
    // Swinging doors: louvred, their tops curving down towards the middle where they meet.
    const int doorTop = o.y1 + 1, doorBottom = floorY - 5;
    const int mid = (o.x0 + o.x1) / 2;
    for (int side = 0; side < 2; ++side) {
        // A gap between the two leaves, where the room shows through.
        const int a = side == 0 ? o.x0 : mid + 2, b = side == 0 ? mid - 1 : o.x1;
        for (int x = a; x <= b; ++x) {
            // t is 0 at the hinge side and 1 where the leaves meet, for both sides. Squaring it
            // keeps the top nearly level at first and then drops it: 0 rows at the hinge, 1
            // halfway and 5 in the middle.
            const double t = side == 0 ? double(x - a) / (b - a) : double(b - x) / (b - a);
            const int top = doorTop + int(std::lround(5 * t * t));
            for (int y = top; y <= doorBottom; ++y) {
                QRgb col = C(0x8a5228);
                const int edge = side == 0 ? x - a : b - x;
                // The order of these tests decides who owns a shared pixel: the lit top edge wins
                // over the dark frame, the frame over the inner highlight, and the louvres come
                // last.
                if (y == top)
                    col = C(0xc47e42);
                else if (y == doorBottom || edge == 0 || (side == 0 ? x == b : x == a))
                    col = C(0x4a2410);
                else if (edge == 1)
                    col = C(0xa86838);
                else if ((y - doorTop) % 3 == 0 && y > top + 2 && y < doorBottom - 2)
                    col = C(0x5a3016);
                c.set(x, y, col);
            }
        }
    }
    // Hinges.
    c.rect(o.x0, doorTop + 3, 2, 2, C(0x2a2220));
    c.rect(o.x1 - 1, doorTop + 3, 2, 2, C(0x2a2220));
    c.rect(o.x0, doorBottom - 4, 2, 2, C(0x2a2220));
    c.rect(o.x1 - 1, doorBottom - 4, 2, 2, C(0x2a2220));
}

void paintPost(PixelCanvas& c, int x, int top, int bottom)
{
    using namespace saloon;
    // The post is four pixels wide and ends on the row before bottom, so passing floorY makes it
    // stand on the boardwalk. The braces reach from x - 5 to x + 8 and need that much free space.
    c.rect(x, top, 4, bottom - top, C(0x7a4624));
    c.rect(x, top, 1, bottom - top, C(0xa8683a));
    c.rect(x + 3, top, 1, bottom - top, C(0x4a2410));
    c.rect(x - 1, top, 6, 2, C(0x5a3018));
    // Corner braces up into the awning.
    c.line(x - 1, top + 5, x - 5, top + 1, C(0x5a3018));
    c.line(x + 4, top + 5, x + 8, top + 1, C(0x5a3018));
}

// A lantern hung from a post, with its bracket.
void paintLantern(PixelCanvas& c, int x, int y)
{
    using namespace saloon;
    // x and y mark the top left of the bright core's frame: the glass runs from x - 1 to x + 3 and
    // from y to y + 5. The bracket rises four rows above y and the base juts out to x - 2 and x +
    // 4.
    c.rect(x - 1, y - 4, 5, 1, iron);
    c.rect(x + 1, y - 3, 1, 2, iron);
    c.rect(x - 1, y - 1, 5, 1, iron);
    c.rect(x - 1, y, 5, 6, lampGlass);
    c.rect(x, y + 1, 3, 4, lampCore);
    // These bars go over the outer columns of the glass, and the half-dark one after them splits
    // the core, so they have to follow the glass and core rectangles.
    c.rect(x - 1, y, 1, 6, iron);
    c.rect(x + 3, y, 1, 6, iron);
    c.rect(x + 1, y, 1, 6, mix(lampGlass, iron, 0.25));
    c.rect(x - 2, y + 6, 7, 1, iron);
}

std::optional<QImage> saloonPicture()
{
    using namespace saloon;
    PixelCanvas c(W, H);
    // One generator with a fixed seed serves the whole picture. Adding, removing or reordering
    // anything that draws from it changes the random detail of everything painted later.
    ArtRandom rnd(0x5a1009);
    paintSky(c, rnd);

    // The outer columns of the wall, both inclusive. The roof, boardwalk and lighting limits are
    // offsets from them, and floorY ties together the doors, posts, barrels and steps.
    const int left = 28, right = 291;
    const int floorY = 158;
    // The false front: a tall middle for the sign, stepped shoulders to each side.
    paintSiding(c, rnd, left, 12, right, floorY);
    paintSiding(c, rnd, 112, 2, 207, 12);
    // Cornice along the top edges.
    auto cornice = [&](int x0, int x1, int y) {
        c.rect(x0 - 2, y - 3, x1 - x0 + 5, 3, trim);
        c.rect(x0 - 2, y - 4, x1 - x0 + 5, 1, trimLight);
        c.rect(x0 - 2, y, x1 - x0 + 5, 1, trimDark);
        for (int x = x0; x <= x1; x += 4)
            c.rect(x, y + 1, 2, 2, trimDark);
    };
    cornice(left, 111, 12);
    cornice(208, right, 12);
    cornice(112, 207, 3);

    // The sign board; the game writes the name on it.
    const int sx0 = 118, sx1 = 201, sy0 = 5, sy1 = 27;
    // The dark frame is two pixels wide at the sides and one at the top and bottom. The lighting
    // pass uses the same margins to leave the sign out, so the two must be changed together.
    c.rect(sx0 - 2, sy0 - 1, sx1 - sx0 + 5, sy1 - sy0 + 3, ink);
    c.rect(sx0, sy0, sx1 - sx0 + 1, sy1 - sy0 + 1, cream);
    for (int y = sy0; y <= sy1; ++y)
        for (int x = sx0; x <= sx1; ++x) {
            // One darker row in six suggests the seams between boards. Elsewhere about one pixel
            // in nineteen is speckled; seam rows draw no random numbers.
            if ((y - sy0) % 6 == 5)
                c.set(x, y, creamDark);
            else if (rnd.next() % 19 == 0)
                c.set(x, y, creamDark);
        }
    c.rect(sx0 + 2, sy0 + 2, sx1 - sx0 - 3, 1, creamShade);
    c.rect(sx0 + 2, sy1 - 2, sx1 - sx0 - 3, 1, creamShade);
    c.rect(sx0 + 2, sy0 + 2, 1, sy1 - sy0 - 3, creamShade);
    c.rect(sx1 - 2, sy0 + 2, 1, sy1 - sy0 - 3, creamShade);
    for (const auto& [bx, by] :
        { std::pair { sx0 + 4, sy0 + 4 }, { sx1 - 4, sy0 + 4 }, { sx0 + 4, sy1 - 4 }, { sx1 - 4, sy1 - 4 } })
        c.set(bx, by, C(0x6a4a2a));
    // Little stars either side of the name.
    for (const int sx : { sx0 + 11, sx1 - 11 }) {
        const int sy = (sy0 + sy1) / 2;
        c.set(sx, sy, C(0x9a3a1c));
        c.set(sx - 1, sy, C(0x9a3a1c));
        c.set(sx + 1, sy, C(0x9a3a1c));
        c.set(sx, sy - 1, C(0x9a3a1c));
        c.set(sx, sy + 1, C(0x9a3a1c));
    }

    // A string of hanging bulbs under the upper cornice for a bit of evening sparkle.
    for (int x = left + 4; x < right - 2; x += 9) {
        // Leaves out the stretch where the raised middle and the sign are, so bulbs hang only
        // along the two shoulders.
        if (x > 108 && x < 212)
            continue;
        // The absolute value turns the wave into a downward sag of 0 to 2 pixels. At x = 32 it is
        // 2, putting the cord pixel on row 18 and the bulb on row 19, clear of the cornice.
        const int sag = int(std::lround(2 * std::sin((x - left) * 0.35)));
        c.set(x, 16 + std::abs(sag), C(0x2a1408));
        c.set(x, 17 + std::abs(sag), C(0xffd36a));
    }

    // Upper windows.
    for (int i = 0; i < 3; ++i)
        paintWindow(c, opening(i), rnd);

    // The porch roof between the storeys.
    const int roofTop = 80, roofBottom = 93;
    for (int y = roofTop; y <= roofBottom; ++y) {
        // Each side steps in by one pixel for every three rows going up: the bottom row spans 22
        // to 297 and the top row 26 to 293, which gives the roof its slope.
        const int inset = (roofBottom - y) / 3;
        for (int x = left - 6 + inset; x <= right + 6 - inset; ++x) {
            const int row = (y - roofTop) / 3;
            QRgb col = (y - roofTop) % 3 == 0 ? shingleLight : shingle;
            // Shifting by four in a pattern of eight staggers the joints of one course against the
            // next, like brickwork.
            if ((x + row * 4) % 8 == 0)
                col = shingleDark;
            c.set(x, y, col);
        }
    }
    c.rect(left - 7, roofBottom + 1, right - left + 15, 3, trim);
    c.rect(left - 7, roofBottom + 1, right - left + 15, 1, trimLight);
    c.rect(left - 7, roofBottom + 4, right - left + 15, 1, trimDark);

    // Lower storey: windows to the sides, the doorway in the middle.
    paintWindow(c, opening(3), rnd);
    paintWindow(c, opening(5), rnd);
    paintDoorway(c, opening(4), floorY, rnd);
    // Wainscot panels under the lower windows.
    for (const int i : { 3, 5 }) {
        const Opening o = opening(i);
        for (int k = 0; k < 3; ++k) {
            // Three panels of 13 pixels at a spacing of 15 fill columns 1 to 43 of the 45-pixel
            // opening. Starting nine rows below it leaves the sill and its brackets uncovered.
            const int px = o.x0 + 1 + k * 15, py = o.y1 + 9;
            c.rect(px, py, 13, floorY - py - 3, C(0x7a4422));
            c.rect(px, py, 13, 1, C(0x4a2410));
            c.rect(px, py, 1, floorY - py - 3, C(0x4a2410));
            c.rect(px + 1, py + floorY - py - 4, 12, 1, C(0xa8683a));
        }
    }

    // The boardwalk and the steps down to the street.
    for (int x = left - 8; x <= right + 8; ++x) {
        c.set(x, floorY, boardTop);
        // Dark pixels every 11 columns on top and every 23 on the front mark the board ends. The
        // walk extends eight pixels past the wall on both sides.
        c.set(x, floorY + 1, (x % 11 == 0) ? boardShadow : boardTop);
        c.set(x, floorY + 2, mix(boardTop, boardFront, 0.5));
        for (int y = floorY + 3; y <= floorY + 7; ++y)
            c.set(x, y, (x % 23 == 0) ? boardShadow : boardFront);
        c.set(x, floorY + 8, boardShadow);
    }
    for (int y = floorY + 9; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            QRgb d = dust;
            // Drawn for each street pixel even where a later test replaces the colour, so the
            // sequence does not depend on those tests.
            const int n = int(rnd.next() % 29);
            if (n == 0)
                d = dustDark;
            else if (n == 1)
                d = dustLight;
            // The first street row is always the boardwalk's shadow and drops any speckle chosen
            // above.
            if (y == floorY + 9)
                d = mix(dust, boardShadow, 0.5);
            // Two broken tracks: x / 3 groups pixels in threes and every fifth group is skipped,
            // which makes 12 pixels of track followed by a gap of 3.
            if ((y == 172 || y == 176) && (x / 3) % 5 != 0)
                d = mix(d, dustDark, 0.5);
            c.set(x, y, d);
        }
    const Opening door = opening(4);
    // Each step is five rows high and the second is three pixels wider on both sides. The second
    // runs from row 166 to 170, over the street, so the street has to be painted before it.
    for (int s = 0; s < 2; ++s) {
        const int y = floorY + 3 + s * 5;
        c.rect(door.x0 - 4 - s * 3, y, door.x1 - door.x0 + 9 + s * 6, 1, boardTop);
        c.rect(door.x0 - 4 - s * 3, y + 1, door.x1 - door.x0 + 9 + s * 6, 3, boardFront);
        c.rect(door.x0 - 4 - s * 3, y + 4, door.x1 - door.x0 + 9 + s * 6, 1, boardShadow);
    }

    // Posts of the porch roof, with lanterns hung beside the doorway.
    const int postTop = roofBottom + 5;
    paintPost(c, left - 5, postTop, floorY);
    paintPost(c, right + 2, postTop, floorY);
    const Opening lw = opening(3), rw = opening(5);
    // The middle of the free wall between a window's outer shutter edge and the door casing, less
    // one to allow for the post's width. On the left, (119 + 133) / 2 - 1 gives column 125.
    const int postL = (lw.x1 + 14 + door.x0 - 4) / 2 - 1, postR = (door.x1 + 4 + rw.x0 - 14) / 2 - 1;
    paintPost(c, postL, postTop, floorY);
    paintPost(c, postR, postTop, floorY);

    // Barrels and a crate on the boardwalk, a hitching rail in the street.
    auto barrel = [&](int x, int y) {
        c.ellipse(x + 5, y + 6, 5.5, 6.5, C(0x7a4624));
        c.rect(x, y + 2, 11, 1, iron);
        c.rect(x, y + 9, 11, 1, iron);
        c.rect(x + 2, y, 7, 1, C(0xa8683a));
        c.rect(x + 3, y + 1, 2, 10, C(0x9a5a30));
    };
    barrel(32, floorY - 12);
    barrel(43, floorY - 12);
    c.rect(275, floorY - 10, 12, 10, C(0x8a5a2c));
    c.rect(275, floorY - 10, 12, 1, C(0xb07a44));
    c.line(275, floorY - 9, 286, floorY - 1, C(0x5a3418));
    c.line(286, floorY - 9, 275, floorY - 1, C(0x5a3418));
    c.rect(240, 166, 2, 9, C(0x4a2814));
    c.rect(296, 166, 2, 9, C(0x4a2814));
    c.rect(238, 165, 62, 2, C(0x6a3a1c));
    c.rect(238, 165, 62, 1, C(0x9a5a30));

    // Evening light: the façade darkens towards the top and the edges, and warms around the
    // lamps, the windows and the door. Windows, sign, lamps and sky keep their own colours.
    struct Glow
    {
        double x, y, radius, strength;
    };
    // Collected before the pass so each pixel can sum all eight lights. The openings keep their
    // own colours, so their glow shows only on the wood around them.
    std::vector<Glow> glows;
    for (int i = 0; i < 6; ++i) {
        const Opening o = opening(i);
        glows.push_back({ (o.x0 + o.x1) / 2.0, (o.y0 + o.y1) / 2.0 + 6, 40, 0.32 });
    }
    // Centred at the foot of each lantern. The offsets 7 and -5 repeat those in the paintLantern()
    // calls below, so moving a lantern means changing both places.
    glows.push_back({ postL + 2.0 + 7, postTop + 16.0, 30, 0.55 });
    glows.push_back({ postR + 2.0 - 5, postTop + 16.0, 30, 0.55 });
    // Each pixel is read from this snapshot and written to the canvas, so the shading always
    // starts from the colour as it was before the pass.
    QImage base = c.image;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Two rectangles stand in for the stepped outline: the main body with the boardwalk,
            // and the raised middle above row 12. Pixels outside both are left unchanged.
            const bool facade = (x >= left - 8 && x <= right + 8 && y >= 12 && y <= floorY + 8)
                || (x >= 110 && x <= 210 && y >= 0 && y < 12);
            if (!facade)
                continue;
            bool own = false;
            for (int i = 0; i < 6 && !own; ++i) {
                const Opening o = opening(i);
                // The doorway counts down to the floor, so the swinging doors and the room beneath
                // them are spared as well.
                own = x >= o.x0 && x <= o.x1 && y >= o.y0 && y <= (i == 4 ? floorY - 1 : o.y1);
            }
            if (own || (x >= sx0 - 2 && x <= sx1 + 2 && y >= sy0 - 1 && y <= sy1 + 1))
                continue;
            const QRgb here = base.pixel(x, y);
            if (qAlpha(here) == 0 || here == skyTop)
                continue;
            double light = 0;
            for (const Glow& g : glows) {
                // Stretching the vertical distance by 1.2 makes the pool of light wider than it is
                // tall: a radius of 40 reaches 40 pixels sideways but about 33 up or down.
                const double d = std::hypot(x - g.x, (y - g.y) * 1.2) / g.radius;
                if (d < 1)
                    light += g.strength * (1 - d) * (1 - d);
            }
            // Brightness grows from 0.62 at row 10 to 0.92 at row 160. The edge factor rises from
            // 0 to 1 over the outermost 30 pixels and takes away at most 15%.
            const double shade = 0.62 + 0.3 * std::clamp((y - 10) / 150.0, 0.0, 1.0);
            const double edge = std::min(1.0, std::min(x - (left - 8), (right + 8) - x) / 30.0);
            // At row 85, away from the edges, the value is 0.77. With 10 steps, 11 pixels of each
            // 16 are scaled by 0.8 and the other 5 by 0.7.
            const double dark = dithered(shade * (0.85 + 0.15 * edge), 10, x, y);
            QRgb col = scaled(here, dark);
            // Applied after the darkening, so lamplight lifts the already dimmed wood. The light
            // is dithered as well, in five steps, to match the texture of the shade.
            col = lit(col, dithered(std::min(light, 1.0), 5, x, y));
            c.set(x, y, col);
        }
    // Painted after the lighting pass, which would otherwise darken the iron and tint the glass.
    paintLantern(c, postL + 7, postTop + 10);
    paintLantern(c, postR - 5, postTop + 10);
    return c.image;
}

// ---------------------------------------------------------------- characters (44 x 44)
// A character stands in the top of its square; the window shows roughly its top two thirds.
namespace figure {
// Side of the square canvas used by the six character painters; their coordinates are fixed for
// this size and do not scale with it.
constexpr int S = 44;
constexpr QRgb outline = C(0x1a0e08);
constexpr QRgb skin = C(0xe3a872);
constexpr QRgb skinShade = C(0xb87a4a);
constexpr QRgb skinLight = C(0xf4c896);
constexpr QRgb blush = C(0xe88a72);
constexpr QRgb eye = C(0x1a0e08);
constexpr QRgb white = C(0xfaf4ea);
constexpr QRgb mouth = C(0x7a2a22);
constexpr QRgb tooth = C(0xfff8ee);

constexpr QRgb hat = C(0x3a2a22);
constexpr QRgb hatLight = C(0x5a4434);
constexpr QRgb hatDark = C(0x1e1410);
constexpr QRgb hatBand = C(0x7a5a30);
constexpr QRgb stubble = C(0xa07048);
constexpr QRgb bandana = C(0xd42a2a);
constexpr QRgb bandanaLight = C(0xf45a48);
constexpr QRgb bandanaDark = C(0x8c1414);
constexpr QRgb coat = C(0x4a3a34);
constexpr QRgb coatLight = C(0x66524a);
constexpr QRgb coatDark = C(0x2c221e);
constexpr QRgb shirt = C(0x6e4a34);
constexpr QRgb belt = C(0x5a3418);
constexpr QRgb brass = C(0xe8b850);
constexpr QRgb steel = C(0xa8b0b8);
constexpr QRgb steelLight = C(0xdce2e8);
constexpr QRgb steelDark = C(0x4e545c);
constexpr QRgb grip = C(0x6a3e1e);
} // namespace figure

// lx and rx are the left columns of two 2 × 2 eyes. The pupil takes the right column of the left
// eye and the left column of the right eye, so both look inwards.
void eyes(PixelCanvas& c, int lx, int rx, int y, bool mean)
{
    using namespace figure;
    for (const int x : { lx, rx }) {
        c.rect(x, y, 2, 2, white);
        // When mean is set this hits the same pixel as the next line, leaving a single low pupil
        // with white above it. Otherwise the two lines together make a pupil two pixels high.
        c.set(x + (x == lx ? 1 : 0), y + (mean ? 1 : 0), eye);
        c.set(x + (x == lx ? 1 : 0), y + 1, eye);
    }
}

// The bandit's head and hat; the mask covers nose and mouth.
void banditHead(PixelCanvas& c, double cx, int top, bool surprised)
{
    using namespace figure;
    // Face.
    c.ellipse(cx, top + 13, 7.2, 8.2, skin);
    c.ellipse(cx - 2.2, top + 15, 4.5, 6, skinShade, Mode::onlyOpaque);
    c.ellipse(cx + 0.6, top + 12, 5.8, 6.4, skin, Mode::onlyOpaque);
    c.ellipse(cx + 2.2, top + 10, 2.2, 2.2, skinLight, Mode::onlyOpaque);
    // Ears.
    c.rect(int(cx) - 8, top + 11, 2, 4, skinShade);
    c.rect(int(cx) + 7, top + 11, 2, 4, skinShade);
    const int ex = int(std::lround(cx));
    // The eyes are crosses when surprised. Otherwise they are scowling, with brows two lines thick
    // that are lowest at the nose.
    if (surprised) {
        c.line(ex - 5, top + 10, ex - 3, top + 12, eye);
        c.line(ex - 5, top + 12, ex - 3, top + 10, eye);
        c.line(ex + 3, top + 10, ex + 5, top + 12, eye);
        c.line(ex + 3, top + 12, ex + 5, top + 10, eye);
    } else {
        eyes(c, ex - 5, ex + 3, top + 10, true);
        // Scowling brows sloping down to the nose.
        c.line(ex - 6, top + 8, ex - 2, top + 9, C(0x2a180e));
        c.line(ex + 1, top + 9, ex + 5, top + 8, C(0x2a180e));
        c.line(ex - 6, top + 7, ex - 3, top + 8, C(0x2a180e));
        c.line(ex + 2, top + 8, ex + 5, top + 7, C(0x2a180e));
    }
    // The red bandana over nose and mouth, knotted at the side, with white dots.
    c.polygon(P({ { cx - 8, top + 13.0 }, { cx + 8.5, top + 13.0 }, { cx + 8, top + 19.0 }, { cx + 1, top + 25.5 },
                  { cx - 7.5, top + 19.0 } }),
        bandana);
    c.line(ex - 7, top + 13, ex + 8, top + 13, bandanaLight);
    c.polygon(P({ { cx - 7.5, top + 17.0 }, { cx - 2, top + 16.0 }, { cx + 1, top + 25.0 }, { cx - 6, top + 19.5 } }),
        bandanaDark);
    for (const auto& [dx, dy] : { std::pair { -3, 15 }, { 3, 16 }, { 0, 20 }, { 5, 19 }, { -5, 18 } })
        c.set(ex + dx, top + dy, white);
    c.rect(ex + 8, top + 14, 3, 2, bandanaDark);
    c.rect(ex + 9, top + 16, 2, 3, bandana);
}

void banditHat(PixelCanvas& c, double cx, int top, double tilt = 0)
{
    using namespace figure;
    // Slants the hat sideways in proportion to the distance below top. The top of the crown stays
    // in place, and with a tilt of 0.45 a point ten rows down moves 4.5 pixels to the right; 0
    // leaves it upright.
    auto at = [&](double x, double y) { return QPointF(cx + x + tilt * (y - top), y); };
    // Crown with its pinched crease, then the wide brim curling up at the ends.
    c.polygon(P({ at(-7, top + 7.5), at(-6, top + 1), at(-2, top - 0.5), at(0, top + 1), at(2, top - 0.5),
                  at(6, top + 1), at(7, top + 7.5) }),
        hat);
    c.polygon(P({ at(-5, top + 2), at(-2, top + 0.5), at(-1, top + 6), at(-5, top + 6.5) }), hatLight);
    c.polygon(P({ at(-7.2, top + 5.5), at(7.2, top + 5.5), at(7.2, top + 7.5), at(-7.2, top + 7.5) }), hatBand);
    // The brim follows the band so that it covers the band's lower edge. With the hat at row 1 and
    // the head at row 4, its underside ends at 11.5, just above the eyes; a lower hat would hide
    // them.
    c.polygon(P({ at(-15, top + 5), at(-11, top + 8), at(11, top + 8), at(15, top + 5), at(15.5, top + 7),
                  at(11, top + 10.5), at(-11, top + 10.5), at(-15.5, top + 7) }),
        hat);
    c.polygon(P({ at(-11, top + 9.5), at(11, top + 9.5), at(11, top + 10.5), at(-11, top + 10.5) }), hatDark);
    c.polygon(P({ at(-14.5, top + 5.5), at(-11, top + 8), at(-8, top + 8), at(-11, top + 6.5) }), hatLight);
}

// Shoulders in a dark duster over a shirt, a bandolier of brass rounds across the chest.
void banditBody(PixelCanvas& c, double cx, int top)
{
    using namespace figure;
    c.polygon(
        P({ { cx - 4, top + 0.0 }, { cx + 4, top + 0.0 }, { cx + 5, top + 4.0 }, { cx - 5, top + 4.0 } }), skinShade);
    // The outline continues to top + 24, past the canvas's last row when top is 22 or 25, so the
    // coat runs off the picture and shows no lower hem.
    c.polygon(P({ { cx - 17, top + 9.0 }, { cx - 12, top + 3.0 }, { cx - 5, top + 1.5 }, { cx + 5, top + 1.5 },
                  { cx + 12, top + 3.0 }, { cx + 17, top + 9.0 }, { cx + 18, top + 24.0 }, { cx - 18, top + 24.0 } }),
        coat);
    c.polygon(
        P({ { cx - 5, top + 1.5 }, { cx + 5, top + 1.5 }, { cx + 3, top + 24.0 }, { cx - 3, top + 24.0 } }), shirt);
    // Lapels.
    c.polygon(
        P({ { cx - 5, top + 1.5 }, { cx - 2, top + 10.0 }, { cx - 4, top + 24.0 }, { cx - 8, top + 4.0 } }), coatLight);
    c.polygon(
        P({ { cx + 5, top + 1.5 }, { cx + 2, top + 10.0 }, { cx + 4, top + 24.0 }, { cx + 8, top + 4.0 } }), coatDark);
    c.line(int(cx - 16), top + 10, int(cx - 12), top + 24, coatDark);
    c.line(int(cx + 16), top + 10, int(cx + 12), top + 24, coatDark);
    // Bandolier from the right shoulder to the left hip.
    for (int k = 0; k < 9; ++k) {
        // Nine links step 2.8 pixels left and 2 down. As each piece of belt is 4 wide and 3 high,
        // neighbours overlap and the strap has no holes.
        const int bx = int(cx + 11 - k * 2.8), by = top + 4 + k * 2;
        c.rect(bx - 1, by, 4, 3, belt);
        c.set(bx, by, brass);
        c.set(bx + 1, by, brass);
        c.set(bx, by + 1, C(0xb08430));
    }
}

void revolverUpright(PixelCanvas& c, int x, int y)
{
    using namespace figure;
    // Barrel up, cylinder, hammer and the fist around the grip.
    c.rect(x + 1, y, 3, 10, steel);
    c.rect(x + 1, y, 1, 10, steelLight);
    c.rect(x + 3, y, 1, 10, steelDark);
    c.rect(x + 2, y - 1, 1, 1, steelDark);
    c.rect(x, y + 8, 5, 4, steel);
    c.rect(x, y + 8, 5, 1, steelLight);
    c.rect(x + 1, y + 9, 1, 3, steelDark);
    c.rect(x + 3, y + 9, 1, 3, steelDark);
    c.rect(x + 5, y + 11, 2, 2, steelDark);
    c.rect(x - 1, y + 12, 7, 6, skin);
    c.rect(x - 1, y + 12, 7, 1, skinLight);
    c.rect(x + 5, y + 13, 1, 5, skinShade);
    c.line(x, y + 14, x + 4, y + 14, skinShade);
    c.line(x, y + 16, x + 4, y + 16, skinShade);
    c.rect(x - 1, y + 18, 7, 4, figure::coat);
}

// Body, head and hat are layered in that order so that the head hides the neck and the hat hides
// the crown. The figure stands left of centre to leave room for the revolver.
std::optional<QImage> banditReady()
{
    using namespace figure;
    PixelCanvas c(S, S);
    const double cx = 21;
    banditBody(c, cx, 22);
    banditHead(c, cx, 4, false);
    banditHat(c, cx, 1);
    // The other arm raised beside the face with the revolver up.
    c.polygon(P({ { 34, 44 }, { 34, 30 }, { 36, 24 }, { 41, 24 }, { 42, 44 } }), coat);
    c.line(35, 30, 35, 44, coatDark);
    revolverUpright(c, 35, 6);
    c.outline(outline);
    return c.image;
}

std::optional<QImage> banditFire()
{
    using namespace figure;
    PixelCanvas c(S, S);
    const double cx = 19;
    // The same three calls and heights as in banditReady(), moved two pixels left, so the face
    // keeps its height when the pictures are exchanged.
    banditBody(c, cx, 22);
    banditHead(c, cx, 4, false);
    banditHat(c, cx, 1);
    // Arm thrust forward: the fist and the muzzle face the player.
    c.polygon(P({ { 26, 44 }, { 27, 30 }, { 31, 24 }, { 38, 24 }, { 39, 44 } }), coat);
    c.ellipse(33, 25, 4.6, 4.2, skin);
    c.ellipse(34, 26, 3.2, 2.8, skinShade, Mode::onlyOpaque);
    // The barrel seen from the front: a steel disc with a smaller dark one inside. The flash is
    // centred close by and covers most of it.
    c.ellipse(33, 21.5, 3.6, 3.2, steel);
    c.ellipse(33, 21.5, 2.4, 2.0, steelDark, Mode::onlyOpaque);
    c.outline(outline);
    // The muzzle flash: a white-hot core, yellow rays and orange tips, over everything.
    PixelCanvas flash(S, S);
    const double fx = 33, fy = 20;
    for (int i = 0; i < 8; ++i) {
        // Eight rays 45 degrees apart, turned slightly by 0.2 radians. Even ones are 15 long and
        // odd ones 10. Ray 2 ends near (30, 34.7), since y grows downwards.
        const double a = i * M_PI / 4 + 0.2;
        const double len = (i % 2 == 0) ? 15 : 10;
        flash.polygon(P({ { fx + std::cos(a) * len, fy + std::sin(a) * len },
                          { fx + std::cos(a + 0.55) * 5, fy + std::sin(a + 0.55) * 5 },
                          { fx + std::cos(a - 0.55) * 5, fy + std::sin(a - 0.55) * 5 } }),
            i % 2 == 0 ? C(0xff8a24) : C(0xffb02e));
        flash.polygon(P({ { fx + std::cos(a) * len * 0.7, fy + std::sin(a) * len * 0.7 },
                          { fx + std::cos(a + 0.5) * 4, fy + std::sin(a + 0.5) * 4 },
                          { fx + std::cos(a - 0.5) * 4, fy + std::sin(a - 0.5) * 4 } }),
            C(0xffd04a));
    }
    // Wider than the radius of 5 on which the rays' bases lie, so the discs hide the places where
    // the triangles meet.
    flash.ellipse(fx, fy, 6.5, 6, C(0xffc43a));
    flash.ellipse(fx, fy, 4.6, 4.2, C(0xffe98a));
    flash.ellipse(fx, fy, 2.8, 2.6, C(0xfffdf0));
    c.stamp(flash, 0, 0);
    // Smoke puffs drifting up.
    for (const auto& [px, py, r] : { std::tuple { 41.0, 8.0, 2.2 }, { 38.0, 4.0, 1.6 } })
        c.ellipse(px, py, r, r, C(0xd8cfc4));
    return c.image;
}

std::optional<QImage> banditHit()
{
    using namespace figure;
    PixelCanvas c(S, S);
    const double cx = 22;
    // The body sits three rows and the head five rows lower than in the other two poses, which
    // makes the bandit sink and leaves space above for the hat.
    banditBody(c, cx, 25);
    banditHead(c, cx, 9, true);
    // Tousled hair where the hat was.
    c.polygon(P({ { cx - 7, 14.0 }, { cx - 6, 9.5 }, { cx - 2, 8.0 }, { cx + 3, 8.5 }, { cx + 7, 11.0 },
                  { cx + 7.5, 14.0 }, { cx + 3, 11.5 }, { cx - 3, 11.5 } }),
        C(0x3a2414));
    c.line(int(cx - 4), 8, int(cx - 5), 6, C(0x3a2414));
    c.line(int(cx + 1), 8, int(cx + 2), 6, C(0x3a2414));
    // Arms flung up, the revolver gone.
    c.polygon(P({ { 3, 30 }, { 1, 18 }, { 4, 16 }, { 8, 28 } }), coat);
    c.polygon(P({ { 41, 30 }, { 43, 18 }, { 40, 16 }, { 36, 28 } }), coat);
    c.ellipse(2.5, 15.5, 2.4, 2.4, skin);
    c.ellipse(41.5, 15.5, 2.4, 2.4, skin);
    // A wide open mouth under the slipping mask.
    c.ellipse(cx + 1, 28.5, 2.2, 1.6, mouth);
    c.outline(outline);
    // The hat knocked flying off.
    PixelCanvas flying(S, S);
    banditHat(flying, 31, 1, 0.45);
    flying.outline(outline);
    c.stamp(flying, 0, 0);
    // Impact sparks.
    for (const auto& [px, py] : { std::pair { 9, 6 }, { 12, 3 }, { 6, 10 } }) {
        c.set(px, py, C(0xffe98a));
        c.set(px + 1, py, C(0xffc43a));
    }
    return c.image;
}

// A friendly barkeep: slick centre parting, grand moustache, white shirt, waistcoat, a mug of beer.
std::optional<QImage> civilianBarkeep()
{
    using namespace figure;
    // Coordinates are partly offsets from cx and partly fixed columns, such as the mug's, so
    // changing cx alone would pull the figure and mug apart.
    PixelCanvas c(S, S);
    const double cx = 22;
    const QRgb shirtWhite = C(0xf2ece0), shirtShade = C(0xc8bfae);
    const QRgb vest = C(0x2e4a3a), vestLight = C(0x4a6e58), vestDark = C(0x1c2e24);
    const QRgb hair = C(0x3a2414), hairLight = C(0x6a4428);
    // Shoulders: shirt sleeves with garters and the waistcoat.
    c.polygon(P({ { cx - 18, 32.0 }, { cx - 13, 24.0 }, { cx - 5, 23.0 }, { cx + 5, 23.0 }, { cx + 13, 24.0 },
                  { cx + 18, 32.0 }, { cx + 19, 44.0 }, { cx - 19, 44.0 } }),
        shirtWhite);
    c.line(int(cx - 17), 33, int(cx - 14), 44, shirtShade);
    c.line(int(cx + 17), 33, int(cx + 14), 44, shirtShade);
    c.rect(int(cx - 19), 35, 5, 2, C(0xc43a3a));
    c.polygon(P({ { cx - 11, 25.0 }, { cx - 4, 24.0 }, { cx - 1, 44.0 }, { cx - 12, 44.0 } }), vest);
    c.polygon(P({ { cx + 11, 25.0 }, { cx + 4, 24.0 }, { cx + 1, 44.0 }, { cx + 12, 44.0 } }), vest);
    c.line(int(cx - 10), 26, int(cx - 10), 44, vestLight);
    c.line(int(cx + 10), 26, int(cx + 10), 44, vestDark);
    for (int y = 30; y < 44; y += 4) {
        c.set(int(cx - 2), y, C(0xe0b04a));
        c.set(int(cx + 2), y, C(0xe0b04a));
    }
    // Collar and a black bow tie.
    c.polygon(P({ { cx - 5, 22.0 }, { cx, 25.0 }, { cx + 5, 22.0 }, { cx + 4, 26.0 }, { cx - 4, 26.0 } }), shirtWhite);
    c.polygon(P({ { cx - 4, 24.0 }, { cx, 26.0 }, { cx - 4, 28.0 } }), C(0x1e1a1a));
    c.polygon(P({ { cx + 4, 24.0 }, { cx, 26.0 }, { cx + 4, 28.0 } }), C(0x1e1a1a));
    c.rect(int(cx) - 1, 25, 2, 2, C(0x3a3434));
    // Round friendly face.
    c.ellipse(cx, 13.5, 8.2, 9.2, skin);
    c.ellipse(cx - 2.5, 16, 5, 6.5, skinShade, Mode::onlyOpaque);
    c.ellipse(cx + 0.8, 12.5, 6.8, 7.2, skin, Mode::onlyOpaque);
    c.ellipse(cx + 2.5, 10, 2.4, 2.2, skinLight, Mode::onlyOpaque);
    c.rect(int(cx) - 9, 12, 2, 5, skinShade);
    c.rect(int(cx) + 8, 12, 2, 5, skinShade);
    // Slicked hair parted in the middle.
    c.polygon(P({ { cx - 8.5, 11.0 }, { cx - 7, 5.0 }, { cx - 3, 3.0 }, { cx, 5.0 }, { cx + 3, 3.0 }, { cx + 7, 5.0 },
                  { cx + 8.5, 11.0 }, { cx + 6, 7.5 }, { cx, 6.5 }, { cx - 6, 7.5 } }),
        hair);
    c.line(int(cx - 6), 5, int(cx - 2), 4, hairLight);
    c.line(int(cx + 2), 4, int(cx + 6), 5, hairLight);
    // Kind eyes, rosy cheeks, the handlebar moustache over a smile.
    const int ex = int(cx);
    // Unlike the bandit's eyes these are dark 2 × 2 blocks with one white pixel at the upper left,
    // which reads as a glint instead of a stare.
    c.rect(ex - 5, 11, 2, 2, eye);
    c.rect(ex + 3, 11, 2, 2, eye);
    c.set(ex - 5, 11, white);
    c.set(ex + 3, 11, white);
    c.line(ex - 6, 9, ex - 3, 9, hair);
    c.line(ex + 3, 9, ex + 6, 9, hair);
    c.rect(ex - 7, 14, 2, 2, blush);
    c.rect(ex + 6, 14, 2, 2, blush);
    c.rect(ex - 1, 13, 2, 3, skinShade);
    c.polygon(
        P({ { cx - 1, 16.0 }, { cx - 5, 16.0 }, { cx - 8, 14.0 }, { cx - 8.5, 16.5 }, { cx - 5, 18.5 }, { cx, 17.5 },
            { cx + 5, 18.5 }, { cx + 8.5, 16.5 }, { cx + 8, 14.0 }, { cx + 5, 16.0 }, { cx + 1, 16.0 } }),
        hair);
    // Drawn after the moustache and just under its lower edge. The two corner pixels one row
    // higher turn the line up into a smile.
    c.line(ex - 3, 19, ex + 3, 19, mouth);
    c.line(ex - 2, 20, ex + 2, 20, tooth);
    c.set(ex - 4, 18, mouth);
    c.set(ex + 4, 18, mouth);
    // A foaming mug raised in welcome.
    c.rect(31, 20, 8, 10, C(0xf0b040));
    c.rect(31, 20, 2, 10, C(0xffd680));
    c.rect(37, 20, 2, 10, C(0xc08020));
    c.rect(39, 22, 3, 6, C(0xd8e0e0));
    c.rect(40, 23, 1, 4, C(0x8a9090));
    c.ellipse(35, 19, 4.8, 2.6, C(0xfffaf0));
    c.set(32, 22, C(0xfffaf0));
    // The hand covers the lowest row of the mug, and the sleeve begins at row 35 where the hand
    // ends, so the arm holds the mug without a gap.
    c.rect(30, 29, 10, 6, skin);
    c.rect(30, 29, 10, 1, skinLight);
    c.polygon(P({ { 30, 35 }, { 40, 35 }, { 41, 44 }, { 31, 44 } }), shirtWhite);
    c.outline(outline);
    return c.image;
}

// A friendly townswoman: auburn curls under a small feathered hat, a teal dress with a cameo.
std::optional<QImage> civilianWoman()
{
    using namespace figure;
    PixelCanvas c(S, S);
    const double cx = 22;
    const QRgb hair = C(0xa8482a), hairLight = C(0xd8744a), hairDark = C(0x6a2a18);
    const QRgb dress = C(0x2f7f86), dressLight = C(0x4aa8ae), dressDark = C(0x1c5058);
    const QRgb lace = C(0xf4ecdc), hatColour = C(0x6a3a8a), hatLight = C(0x9460b4);
    // Hair falling to the shoulders behind.
    c.ellipse(cx - 8, 20, 4.5, 8, hair);
    c.ellipse(cx + 8, 20, 4.5, 8, hair);
    // Dress with puffed sleeves and a lace collar.
    c.polygon(P({ { cx - 18, 34.0 }, { cx - 15, 25.0 }, { cx - 6, 23.0 }, { cx + 6, 23.0 }, { cx + 15, 25.0 },
                  { cx + 18, 34.0 }, { cx + 18, 44.0 }, { cx - 18, 44.0 } }),
        dress);
    c.ellipse(cx - 14, 28, 5, 4.5, dressLight);
    c.ellipse(cx + 14, 28, 5, 4.5, dress);
    c.ellipse(cx + 15, 29, 3, 3, dressDark, Mode::onlyOpaque);
    c.line(int(cx - 9), 32, int(cx - 9), 44, dressDark);
    c.line(int(cx + 9), 32, int(cx + 9), 44, dressDark);
    c.polygon(P({ { cx - 6, 22.0 }, { cx + 6, 22.0 }, { cx + 7, 27.0 }, { cx, 29.0 }, { cx - 7, 27.0 } }), lace);
    for (int x = int(cx) - 6; x <= int(cx) + 6; x += 2)
        c.set(x, 27 + (std::abs(x - int(cx)) < 3 ? 1 : 0), C(0xc8bca8));
    c.ellipse(cx, 30.5, 2, 2.2, C(0xe8c070));
    c.ellipse(cx, 30.5, 1, 1.2, C(0xfff2e0));
    // Neck and face.
    c.rect(int(cx) - 2, 19, 5, 4, skinShade);
    c.ellipse(cx, 13.5, 7, 8.2, skin);
    c.ellipse(cx - 2, 15.5, 4.2, 6, skinShade, Mode::onlyOpaque);
    c.ellipse(cx + 0.5, 12.5, 5.8, 6.6, skin, Mode::onlyOpaque);
    c.ellipse(cx + 2, 10.5, 2, 2, skinLight, Mode::onlyOpaque);
    // Curls framing the face and piled up top.
    c.polygon(P({ { cx - 7.5, 14.0 }, { cx - 8, 7.0 }, { cx - 4, 3.5 }, { cx + 4, 3.5 }, { cx + 8, 7.0 },
                  { cx + 7.5, 14.0 }, { cx + 5, 8.0 }, { cx - 1, 7.0 }, { cx - 5, 9.0 } }),
        hair);
    for (const auto& [hx, hy] : { std::pair { -8, 15 }, { 8, 15 }, { -8, 18 }, { 8, 18 } })
        c.ellipse(cx + hx, hy, 1.6, 1.6, hairLight);
    c.line(int(cx - 5), 5, int(cx + 1), 4, hairLight);
    c.line(int(cx - 6), 8, int(cx - 4), 10, hairDark);
    // A small tilted hat with a cream feather.
    c.polygon(P({ { cx - 2, 4.0 }, { cx + 9, 2.0 }, { cx + 11, 4.5 }, { cx - 1, 6.0 } }), hatColour);
    c.polygon(P({ { cx + 1, 3.5 }, { cx + 3, 0.0 }, { cx + 8, -0.5 }, { cx + 9, 2.5 } }), hatColour);
    c.line(int(cx + 1), 4, int(cx + 9), 2, hatLight);
    c.line(int(cx + 8), 1, int(cx + 14), -3, C(0xf6ecd2));
    c.line(int(cx + 9), 2, int(cx + 15), -1, C(0xf6ecd2));
    c.line(int(cx + 9), 1, int(cx + 14), -1, C(0xd8c8a8));
    // Smiling face: lashes, rosy cheeks, red-pink lips.
    const int ex = int(cx);
    c.rect(ex - 4, 11, 2, 2, eye);
    c.rect(ex + 2, 11, 2, 2, eye);
    c.set(ex - 4, 11, white);
    c.set(ex + 2, 11, white);
    // One dark pixel above the outer corner of each eye makes the lashes.
    c.set(ex - 5, 10, eye);
    c.set(ex + 4, 10, eye);
    c.rect(ex - 6, 14, 2, 2, blush);
    c.rect(ex + 4, 14, 2, 2, blush);
    c.set(ex, 14, skinShade);
    c.line(ex - 2, 17, ex + 2, 17, C(0xc8485a));
    c.set(ex - 3, 16, C(0xc8485a));
    c.set(ex + 3, 16, C(0xc8485a));
    c.line(ex - 1, 18, ex + 1, 18, C(0xe87a84));
    c.set(ex - 7, 16, C(0xf0d070));
    c.set(ex + 7, 16, C(0xf0d070));
    // A folding fan held up by the collar.
    c.polygon(P({ { 33, 32 }, { 28, 22 }, { 33, 20 }, { 38, 21 }, { 40, 24 } }), C(0xf0c8d8));
    // Four ribs spread from the pivot at (33, 32) to columns 29, 32, 35 and 38, the middle two a
    // row higher to follow the curved rim. The hand is drawn afterwards and hides the pivot.
    for (int k = 0; k < 4; ++k)
        c.line(33, 32, 29 + k * 3, 22 - (k == 1 || k == 2 ? 1 : 0), C(0xc08aa0));
    c.ellipse(34, 33, 2.6, 2.2, skin);
    c.outline(outline);
    return c.image;
}

// Any townsperson caught by a stray shot: hands thrown up, eyes wide, mouth agape, hat flying.
std::optional<QImage> civilianStartled()
{
    using namespace figure;
    PixelCanvas c(S, S);
    const double cx = 22;
    const QRgb shirtColour = C(0xe8dcc0), shirtShade = C(0xb8a888);
    const QRgb vest = C(0x6a4a8a), hair = C(0x5a3a1e);
    // Arms up, palms out.
    c.polygon(P({ { cx - 15, 32.0 }, { cx - 19, 17.0 }, { cx - 15, 16.0 }, { cx - 11, 28.0 } }), shirtColour);
    c.polygon(P({ { cx + 15, 32.0 }, { cx + 19, 17.0 }, { cx + 15, 16.0 }, { cx + 11, 28.0 } }), shirtColour);
    c.ellipse(cx - 17.5, 14, 3, 3.4, skin);
    c.ellipse(cx + 17.5, 14, 3, 3.4, skin);
    for (int k = -2; k <= 1; ++k) {
        // Converting to int drops the half pixels, so the left hand's fingers land on columns 1,
        // 2, 4 and 5, and the right hand's on 37, 38, 40 and 41: two close pairs with a gap
        // between them.
        c.rect(int(cx - 19 + k * 1.5 + 1), 9, 1, 3, skin);
        c.rect(int(cx + 17 + k * 1.5 + 1), 9, 1, 3, skin);
    }
    c.polygon(P({ { cx - 16, 32.0 }, { cx - 12, 25.0 }, { cx - 5, 24.0 }, { cx + 5, 24.0 }, { cx + 12, 25.0 },
                  { cx + 16, 32.0 }, { cx + 17, 44.0 }, { cx - 17, 44.0 } }),
        shirtColour);
    c.line(int(cx - 15), 33, int(cx - 13), 44, shirtShade);
    c.polygon(P({ { cx - 10, 26.0 }, { cx - 3, 25.0 }, { cx - 1, 44.0 }, { cx - 11, 44.0 } }), vest);
    c.polygon(P({ { cx + 10, 26.0 }, { cx + 3, 25.0 }, { cx + 1, 44.0 }, { cx + 11, 44.0 } }), vest);
    // Face.
    c.ellipse(cx, 15.5, 7.4, 8.6, skin);
    c.ellipse(cx - 2, 17.5, 4.4, 6.2, skinShade, Mode::onlyOpaque);
    c.ellipse(cx + 0.6, 14.5, 6.2, 7, skin, Mode::onlyOpaque);
    c.polygon(P({ { cx - 7.5, 13.0 }, { cx - 6, 7.5 }, { cx + 6, 7.5 }, { cx + 7.5, 13.0 }, { cx + 4, 10.0 },
                  { cx - 4, 10.0 } }),
        hair);
    // Hair standing on end.
    for (const int dx : { -4, -1, 2, 5 })
        c.line(int(cx) + dx, 7, int(cx) + dx + (dx < 0 ? -1 : 1), 4, hair);
    const int ex = int(cx);
    for (const int x : { ex - 5, ex + 2 }) {
        // White is three pixels square with a single dark pixel in the middle, so white shows all
        // round the pupil.
        c.rect(x, 12, 3, 3, white);
        c.set(x + 1, 13, eye);
    }
    c.line(ex - 6, 10, ex - 3, 9, hair);
    c.line(ex + 3, 9, ex + 6, 10, hair);
    c.ellipse(cx + 0.5, 19.5, 2, 2.4, mouth);
    c.outline(outline);
    // Alarm marks and a sweat drop.
    c.rect(4, 2, 2, 5, C(0xffe066));
    c.rect(4, 8, 2, 2, C(0xffe066));
    c.rect(38, 3, 2, 5, C(0xffe066));
    c.rect(38, 9, 2, 2, C(0xffe066));
    c.set(31, 11, C(0x9ad8ff));
    c.rect(31, 12, 2, 2, C(0x9ad8ff));
    return c.image;
}

// The value itself is not read here. Initialising it when the program loads makes the
// registrations happen, so a new painter in this file needs its own line below to be found by
// name.
const bool registered = [] {
    // Adapts a painter without parameters to the two-argument form that is registered, ignoring
    // both arguments. The function pointer is captured by value, because f is gone once wrap
    // returns.
    auto wrap = [](std::optional<QImage> (*f)()) { return [f](const QString&, QString*) { return f(); }; };
    artgen::registerPainter("Western/saloon", wrap(&saloonPicture));
    artgen::registerPainter("Western/bandit-ready", wrap(&banditReady));
    artgen::registerPainter("Western/bandit-fire", wrap(&banditFire));
    artgen::registerPainter("Western/bandit-hit", wrap(&banditHit));
    artgen::registerPainter("Western/civilian-barkeep", wrap(&civilianBarkeep));
    artgen::registerPainter("Western/civilian-woman", wrap(&civilianWoman));
    artgen::registerPainter("Western/civilian-startled", wrap(&civilianStartled));
    return true;
}();

} // namespace
