// The duck hunt's pictures: the meadow, the mallard's poses and the hunting dog, drawn as pixel art.
#include "ArtGen.h"
#include "PixelCanvas.h"

#include <cmath>

namespace {

using artgen::ArtRandom;
using artgen::PixelCanvas;
using Mode = PixelCanvas::Mode;

// Draws ten DuckHunt pictures in code and puts them in the painter registry when the program
// starts, through the initialiser at the end. Each picture function paints back to front on a
// canvas of its own, since later shapes cover earlier ones, and returns the canvas's image. The
// duck and dog figures are outlined once their shapes are in place, so marks added after that stay
// without an outline. The meadow has none; its tree line, grass and flowers come from seeded
// random draws whose order matters. The dog's prize is painted with the duck's colours.
constexpr QRgb C(unsigned rgb)
{
    // Sets the alpha byte: 0x161616 becomes 0xff161616. Without it the alpha would be 0 and the
    // colour fully transparent.
    return 0xff000000u | rgb;
}

QPolygonF P(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

// ---------------------------------------------------------------- the duck (32 x 32, facing right)
// The drake's colours sit in one teal-green family so that the playfield's hue rotations turn
// the same picture into a clearly blue (75°) or red (190°) duck; the greys stay grey.
namespace duck {
constexpr QRgb outline = C(0x161616);
// The greys have three equal channels and so no hue, which is why a hue rotation leaves them
// alone. A slightly tinted grey would change colour along with the head.
constexpr QRgb body = C(0x3e3e3e);
constexpr QRgb bodyLight = C(0x5c5c5c);
constexpr QRgb belly = C(0x9c9c9c);
constexpr QRgb breast = C(0x1f6a5a);
constexpr QRgb head = C(0x1c9a72);
constexpr QRgb headDark = C(0x126248);
constexpr QRgb headShine = C(0x62dcae);
constexpr QRgb ring = C(0xf4f2ee);
constexpr QRgb bill = C(0xe2c46c);
constexpr QRgb billDark = C(0xb08a34);
constexpr QRgb eye = C(0x0c0a10);
constexpr QRgb eyeWhite = C(0xffffff);
constexpr QRgb wing = C(0x7e7e7e);
constexpr QRgb wingLight = C(0xaaaaaa);
constexpr QRgb wingTip = C(0x2c2c2c);
constexpr QRgb speculum = C(0x2aa6b4);
constexpr QRgb feet = C(0xe8843a);
constexpr QRgb tailWhite = C(0xe4e4e4);
} // namespace duck

void duckHeadRight(PixelCanvas& c, double hx, double hy, bool shocked)
{
    c.ellipse(hx, hy, 4.1, 3.7, duck::head);
    // The shade is wider than the head where it lies: at hy + 2.0 the head reaches about 3.4 to
    // the left of hx, the shade 3.8. onlyOpaque keeps the overhang off the empty background, so
    // the head has to be drawn first.
    c.ellipse(hx - 0.6, hy + 2.0, 3.2, 1.4, duck::headDark, Mode::onlyOpaque);
    c.ellipse(hx + 0.8, hy - 1.6, 1.8, 1.0, duck::headShine, Mode::onlyOpaque);
    // Bill, with the darker lower edge.
    c.polygon(P({ { hx + 3.0, hy - 0.6 }, { hx + 7.4, hy + 0.4 }, { hx + 7.4, hy + 1.6 }, { hx + 3.0, hy + 2.4 } }),
        duck::bill);
    c.line(int(hx + 3.5), int(hy + 2), int(hx + 6.5), int(hy + 1.5), duck::billDark);
    const int ex = int(hx + 1.2), ey = int(hy - 0.8);
    if (shocked) {
        c.rect(ex - 1, ey - 1, 3, 3, duck::eyeWhite);
        c.set(ex, ey, duck::eye);
    } else {
        c.set(ex, ey, duck::eye);
        c.set(ex, ey - 1, duck::headDark);
    }
}

// Shared by the three flight frames, so that only the wings move between them. duckFlight adds the
// outline later.
void duckBodyFlying(PixelCanvas& c)
{
    // Tail with its pale edge.
    c.polygon(P({ { 2.5, 14.5 }, { 10, 13 }, { 10, 20 }, { 3.5, 18 } }), duck::body);
    c.line(3, 15, 3, 17, duck::tailWhite);
    c.line(4, 18, 6, 18, duck::tailWhite);
    c.ellipse(15.5, 17, 8.6, 5.0, duck::body);
    c.ellipse(14, 15.2, 6.5, 2.0, duck::bodyLight, Mode::onlyOpaque);
    c.ellipse(15, 20.2, 7.0, 2.2, duck::belly, Mode::onlyOpaque);
    c.ellipse(21.8, 17.3, 3.6, 4.0, duck::breast, Mode::onlyOpaque);
    // Neck up to the head.
    c.polygon(P({ { 19.5, 14.5 }, { 22, 8.5 }, { 26, 9.5 }, { 24.5, 16 } }), duck::head);
    c.line(21, 14, 24, 14, duck::ring);
    c.set(25, 14, duck::ring);
    duckHeadRight(c, 24.8, 9.4, false);
    // Tucked feet under the tail.
    c.set(9, 21, duck::feet);
    c.set(10, 21, duck::feet);
}

// Tip and patch are tested against the whole canvas, not against this wing alone. Where a wing
// lies over the body, their corners must stay inside outer or they would colour the body too.
void duckWing(PixelCanvas& c, const QPolygonF& outer, const QPolygonF& tip, const QPolygonF& patch)
{
    c.polygon(outer, duck::wing);
    c.polygon(tip, duck::wingTip, Mode::onlyOpaque);
    c.polygon(patch, duck::speculum, Mode::onlyOpaque);
}

// Frame 0 has the wing raised, 1 level and any other value lowered; the lowered wing reaches y
// 29.5.
std::optional<QImage> duckFlight(int frame)
{
    PixelCanvas c(32, 32);
    // Has to come before the body, which covers the root of this wing. The near wing is drawn
    // after the body and so lies in front of it.
    if (frame == 0) // far wing, raised behind the body
        c.polygon(P({ { 16, 14 }, { 21, 13 }, { 23, 3 }, { 19, 1.5 } }), duck::wingTip);
    duckBodyFlying(c);
    if (frame == 0) {
        duckWing(c, P({ { 9.5, 15.5 }, { 18, 15 }, { 19, 10 }, { 14.5, 0.5 }, { 8.5, 2.5 }, { 9, 9 } }),
            P({ { 14.5, 0.5 }, { 8.5, 2.5 }, { 9, 6 }, { 15.5, 4 } }),
            P({ { 10, 11 }, { 17.5, 11 }, { 17.8, 12.5 }, { 10, 12.8 } }));
        c.line(10, 13, 17, 13, duck::wingLight, Mode::onlyOpaque);
    } else if (frame == 1) {
        duckWing(c, P({ { 8.5, 15 }, { 19, 15 }, { 17.5, 11 }, { 6, 8.5 }, { 1, 10 }, { 2.5, 12 } }),
            P({ { 6, 8.5 }, { 1, 10 }, { 2.5, 12 }, { 7, 12.2 } }),
            P({ { 10, 11.5 }, { 16, 12 }, { 16, 13.2 }, { 9.5, 13 } }));
        c.line(9, 14, 17, 14, duck::wingLight, Mode::onlyOpaque);
    } else {
        duckWing(c, P({ { 9.5, 15 }, { 18.5, 15 }, { 17, 21 }, { 11, 29.5 }, { 7.5, 28 }, { 8.5, 20 } }),
            P({ { 11, 29.5 }, { 7.5, 28 }, { 8.2, 24 }, { 12.8, 25.5 } }),
            P({ { 10, 19 }, { 16.5, 18.5 }, { 15.8, 20 }, { 9.8, 20.5 } }));
        c.line(11, 16, 17, 16, duck::wingLight, Mode::onlyOpaque);
    }
    c.outline(duck::outline);
    return c.image;
}

std::optional<QImage> duckHit()
{
    PixelCanvas c(32, 32);
    // Frozen in surprise: wings flung up, feet dangling.
    duckWing(c, P({ { 12, 17 }, { 16, 15 }, { 9, 3 }, { 3, 1.5 }, { 4.5, 8 } }),
        P({ { 9, 3 }, { 3, 1.5 }, { 4.5, 8 }, { 8, 7 } }), P({ { 7, 8 }, { 11, 8 }, { 12, 10 }, { 8, 11 } }));
    duckWing(c, P({ { 18, 15 }, { 22, 17 }, { 28.5, 8 }, { 29.5, 1.5 }, { 23, 3 } }),
        P({ { 29.5, 1.5 }, { 23, 3 }, { 24, 7 }, { 28.5, 6 } }), P({ { 21, 8 }, { 25, 8 }, { 24, 11 }, { 20, 10 } }));
    // The legs start at y 25 and the body, centred at 19.5 with a radius of 6.5, ends at 26, so
    // the two meet without a gap. Move one and the other has to follow.
    c.rect(13, 25, 2, 5, duck::feet);
    c.rect(18, 25, 2, 5, duck::feet);
    c.rect(12, 29, 3, 1, duck::feet);
    c.rect(18, 29, 3, 1, duck::feet);
    c.ellipse(16, 19.5, 6.2, 6.5, duck::body);
    c.ellipse(16, 22, 4.5, 3.5, duck::belly, Mode::onlyOpaque);
    c.ellipse(16.5, 16.2, 4.5, 2.5, duck::breast, Mode::onlyOpaque);
    c.line(13, 13, 20, 13, duck::ring);
    c.ellipse(16.5, 9.5, 4.4, 4.0, duck::head);
    c.ellipse(16, 11.8, 3.4, 1.4, duck::headDark, Mode::onlyOpaque);
    c.ellipse(17.5, 7.5, 1.8, 1.0, duck::headShine, Mode::onlyOpaque);
    // Bill gaping open to the right.
    c.polygon(P({ { 19.5, 8.5 }, { 24.5, 7.5 }, { 24, 9 }, { 20.5, 10 } }), duck::bill);
    c.polygon(P({ { 20.5, 10.5 }, { 24, 11.5 }, { 23.5, 12.5 }, { 19.5, 12 } }), duck::billDark);
    // The left eye is three pixels wide and the right one two, with the pupil in the second column
    // of each, which turns the face slightly towards the bill.
    c.rect(13, 8, 3, 3, duck::eyeWhite);
    c.set(14, 9, duck::eye);
    c.rect(17, 8, 2, 3, duck::eyeWhite);
    c.set(18, 9, duck::eye);
    c.outline(duck::outline);
    // Shock marks beside the head.
    c.line(8, 12, 10, 13, duck::eyeWhite);
    c.line(26, 14, 28, 13, duck::eyeWhite);
    return c.image;
}

// The pose is upside down: the belly at y 12.5 lies above the breast at 19.5, and the head has its
// dark ellipse on top and the shine below, the reverse of duckHit. The right wing mirrors the
// left.
std::optional<QImage> duckFall()
{
    PixelCanvas c(32, 32);
    // Head first, feet up, wings flopping open above the body.
    duckWing(c, P({ { 13, 10 }, { 11, 16 }, { 4, 6 }, { 3, 1.5 }, { 8, 3 } }),
        P({ { 4, 6 }, { 3, 1.5 }, { 6.5, 2.2 }, { 7, 5.5 } }), P({ { 7, 6 }, { 10, 8 }, { 9.5, 9.5 }, { 6.5, 8 } }));
    duckWing(c, P({ { 19, 10 }, { 21, 16 }, { 28, 6 }, { 29, 1.5 }, { 24, 3 } }),
        P({ { 28, 6 }, { 29, 1.5 }, { 25.5, 2.2 }, { 25, 5.5 } }),
        P({ { 25, 6 }, { 22, 8 }, { 22.5, 9.5 }, { 25.5, 8 } }));
    c.rect(13, 2, 2, 5, duck::feet);
    c.rect(17, 2, 2, 5, duck::feet);
    c.rect(12, 1, 3, 1, duck::feet);
    c.rect(17, 1, 3, 1, duck::feet);
    c.polygon(P({ { 12.5, 8 }, { 19.5, 8 }, { 18, 4.5 }, { 14, 4.5 } }), duck::body);
    c.line(14, 5, 17, 5, duck::tailWhite);
    c.ellipse(16, 14, 6.4, 7.2, duck::body);
    c.ellipse(16, 12.5, 3.8, 4.8, duck::belly, Mode::onlyOpaque);
    c.ellipse(16, 19.5, 4.6, 2.6, duck::breast, Mode::onlyOpaque);
    c.line(13, 22, 19, 22, duck::ring);
    c.ellipse(16, 25.2, 4.2, 3.8, duck::head);
    c.ellipse(14.5, 23.8, 2.0, 1.0, duck::headDark, Mode::onlyOpaque);
    c.ellipse(17.8, 26.6, 1.5, 1.0, duck::headShine, Mode::onlyOpaque);
    c.polygon(P({ { 14, 27.5 }, { 18, 27.5 }, { 17.2, 31.6 }, { 14.8, 31.6 } }), duck::bill);
    // Dazed: eyes shut tight.
    c.line(13, 25, 14, 25, duck::eye);
    c.line(18, 25, 19, 25, duck::eye);
    c.outline(duck::outline);
    // Stars of the knock.
    c.set(6, 22, duck::eyeWhite);
    c.set(26, 21, duck::eyeWhite);
    c.set(25, 27, duck::eyeWhite);
    return c.image;
}

std::optional<QImage> duckEscape()
{
    PixelCanvas c(32, 32);
    // Climbing straight up, both wings beating high.
    duckWing(c, P({ { 13, 17 }, { 14, 11 }, { 6, 1 }, { 1.5, 3 }, { 5, 11 } }),
        P({ { 6, 1 }, { 1.5, 3 }, { 3, 6.5 }, { 7, 4.5 } }), P({ { 6, 9 }, { 11, 9 }, { 12, 11 }, { 8, 12 } }));
    // The left wing mirrored in the middle of the canvas, each x becoming 32 - x: the corner at 6,
    // 1 is matched by 26, 1. Change both sides together.
    duckWing(c, P({ { 19, 17 }, { 18, 11 }, { 26, 1 }, { 30.5, 3 }, { 27, 11 } }),
        P({ { 26, 1 }, { 30.5, 3 }, { 29, 6.5 }, { 25, 4.5 } }), P({ { 21, 9 }, { 26, 9 }, { 24, 12 }, { 20, 11 } }));
    c.polygon(P({ { 13.5, 24 }, { 18.5, 24 }, { 17.5, 30.5 }, { 14.5, 30.5 } }), duck::body);
    c.line(15, 30, 17, 30, duck::tailWhite);
    c.rect(14, 25, 1, 3, duck::feet);
    c.rect(17, 25, 1, 3, duck::feet);
    c.ellipse(16, 18, 4.8, 7.0, duck::body);
    c.ellipse(16, 20, 2.8, 4.2, duck::bodyLight, Mode::onlyOpaque);
    c.ellipse(16.5, 13.5, 3.6, 2.4, duck::breast, Mode::onlyOpaque);
    c.line(14, 11, 18, 11, duck::ring);
    c.ellipse(16.5, 7.5, 3.7, 3.6, duck::head);
    c.ellipse(17.5, 6, 1.5, 1.0, duck::headShine, Mode::onlyOpaque);
    c.polygon(P({ { 18.5, 5.5 }, { 21.5, 2.5 }, { 23, 4 }, { 19.8, 7.8 } }), duck::bill);
    c.set(18, 6, duck::eye);
    c.outline(duck::outline);
    return c.image;
}

// ---------------------------------------------------------------- the dog (48 x 48)
// A white pointer with liver patches, long ears and a red collar.
namespace dog {
constexpr QRgb outline = C(0x2a1810);
constexpr QRgb fur = C(0xf6f0e2);
constexpr QRgb furShade = C(0xd8cbb2);
constexpr QRgb patch = C(0x9a5430);
constexpr QRgb patchDark = C(0x6a3418);
constexpr QRgb ear = C(0x84421f);
constexpr QRgb nose = C(0x1e1414);
constexpr QRgb eye = C(0x241612);
constexpr QRgb collar = C(0xd6362c);
constexpr QRgb tag = C(0xf4c844);
constexpr QRgb mouth = C(0x5a1822);
constexpr QRgb tongue = C(0xec6e80);
constexpr QRgb tear = C(0x8ad4ff);
constexpr QRgb sparkle = C(0xfff2a0);
} // namespace dog

std::optional<QImage> dogSniff()
{
    PixelCanvas c(48, 48);
    // Far legs first, in shade.
    c.rect(16, 34, 3, 11, dog::furShade);
    c.rect(32, 34, 3, 11, dog::furShade);
    // Tail up and wagging.
    c.polygon(P({ { 9, 29 }, { 12, 27.5 }, { 7, 16 }, { 4.5, 17 } }), dog::fur);
    c.polygon(P({ { 7, 16 }, { 4.5, 17 }, { 5.5, 20 }, { 7.8, 19 } }), dog::patch, Mode::onlyOpaque);
    c.ellipse(21, 30, 12.5, 7.2, dog::fur);
    c.ellipse(21, 34.5, 10, 2.6, dog::furShade, Mode::onlyOpaque);
    c.ellipse(17, 27, 6.5, 4.2, dog::patch, Mode::onlyOpaque);
    c.ellipse(16, 26, 3.0, 2.0, dog::patchDark, Mode::onlyOpaque);
    c.rect(11, 33, 4, 12, dog::fur);
    c.rect(27, 34, 4, 11, dog::fur);
    c.ellipse(13.5, 45, 3, 1.8, dog::fur);
    c.ellipse(29.5, 45, 3, 1.8, dog::fur);
    c.ellipse(17.5, 45, 2.5, 1.6, dog::furShade);
    c.ellipse(33.5, 45, 2.5, 1.6, dog::furShade);
    // Neck down to the nose on the ground.
    c.polygon(P({ { 27, 24 }, { 34, 27 }, { 38, 35 }, { 30, 35 } }), dog::fur);
    c.rect(29, 28, 2, 6, dog::collar);
    c.rect(30, 28, 1, 6, dog::collar);
    c.set(31, 34, dog::tag);
    c.ellipse(36.5, 35, 5.2, 4.6, dog::fur);
    c.polygon(P({ { 38, 32.5 }, { 45.5, 37 }, { 45.5, 41.5 }, { 38, 40 } }), dog::fur);
    c.ellipse(38, 33, 3.2, 2.4, dog::patch, Mode::onlyOpaque);
    c.ellipse(45, 40, 1.8, 1.6, dog::nose);
    c.line(40, 41, 44, 41, dog::furShade);
    c.polygon(P({ { 31.5, 31 }, { 36, 30.5 }, { 35.5, 42 }, { 31, 40 } }), dog::ear);
    c.line(33, 33, 33, 39, dog::patchDark);
    c.set(39, 34, dog::eye);
    c.set(40, 34, dog::eye);
    c.outline(dog::outline);
    // A puff of scent dust at the nose.
    c.set(42, 45, dog::furShade);
    c.set(45, 44, dog::furShade);
    c.set(47, 46, dog::furShade);
    return c.image;
}

// x and y place the duck's head, and the rest hangs below it, down to y + 18.5. There is no
// outline here, because dogHappy adds it in a separate step.
void heldDuck(PixelCanvas& c, double x, double y)
{
    // The caught drake, hanging limp from the dog's mouth.
    c.ellipse(x + 2, y + 9, 3.8, 6.5, duck::body);
    c.ellipse(x + 3, y + 10, 1.8, 4.5, duck::belly, Mode::onlyOpaque);
    c.polygon(P({ { x + 4, y + 4 }, { x + 7, y + 6 }, { x + 6.5, y + 14 }, { x + 4.5, y + 13 } }), duck::wing);
    c.polygon(P({ { x + 1, y + 15 }, { x + 4, y + 15 }, { x + 3, y + 18.5 } }), duck::body);
    c.line(int(x), int(y + 3), int(x + 3), int(y + 3), duck::ring);
    c.ellipse(x + 1, y, 2.8, 2.6, duck::head);
    c.ellipse(x + 1.5, y - 1, 1.2, 0.8, duck::headShine, Mode::onlyOpaque);
    c.polygon(P({ { x + 3, y - 0.5 }, { x + 6, y + 1 }, { x + 3, y + 1.8 } }), duck::bill);
    c.set(int(x + 1), int(y - 1), duck::eye);
    c.rect(int(x), int(y + 15), 1, 3, duck::feet);
}

std::optional<QImage> dogHappy()
{
    PixelCanvas c(48, 48);
    // Wagging tail with motion marks.
    c.polygon(P({ { 12, 41 }, { 14.5, 38.5 }, { 6, 29 }, { 3.5, 31 } }), dog::fur);
    c.polygon(P({ { 6, 29 }, { 3.5, 31 }, { 4.8, 33 }, { 7.5, 31.5 } }), dog::patch, Mode::onlyOpaque);
    // Sitting body.
    c.ellipse(22, 35, 9.5, 10.5, dog::fur);
    c.ellipse(16.5, 39.5, 7.5, 7.2, dog::fur);
    c.ellipse(15.5, 38.5, 5.5, 5.0, dog::patch, Mode::onlyOpaque);
    c.ellipse(16.5, 45.5, 8, 1.8, dog::furShade, Mode::onlyOpaque);
    // A shaded ellipse with a smaller fur one on top leaves a rim. The shade ends at x 30.5 and y
    // 40, the fur at 28.7 and 38, so the rim is about 2 pixels wide on the right and below.
    c.ellipse(26, 33, 4.5, 7.0, dog::furShade, Mode::onlyOpaque);
    c.ellipse(25.2, 32, 3.5, 6.0, dog::fur, Mode::onlyOpaque);
    c.rect(24, 36, 3, 9, dog::fur);
    c.rect(28, 36, 3, 9, dog::furShade);
    c.ellipse(25.5, 45.5, 2.8, 1.6, dog::fur);
    c.ellipse(29.5, 45.5, 2.8, 1.6, dog::furShade);
    // Head held high with the prize.
    c.ellipse(27, 15.5, 7.2, 6.8, dog::fur);
    c.ellipse(33.5, 19, 4.6, 3.2, dog::fur);
    c.ellipse(28.5, 12, 4.2, 3.4, dog::patch, Mode::onlyOpaque);
    c.ellipse(37.5, 17.5, 1.8, 1.5, dog::nose);
    c.polygon(P({ { 20, 11 }, { 24.5, 10.5 }, { 24, 24 }, { 19, 22 } }), dog::ear);
    c.line(21, 14, 21, 20, dog::patchDark);
    c.rect(20, 22, 13, 2, dog::collar);
    c.set(27, 24, dog::tag);
    c.set(27, 25, dog::tag);
    c.outline(dog::outline);
    // Happy closed eye, and the duck in its jaws.
    c.set(29, 13, dog::eye);
    c.set(30, 12, dog::eye);
    c.set(31, 13, dog::eye);
    heldDuck(c, 35, 22);
    // A second canvas with the duck alone, in the same place. On the main canvas the dog's pixels
    // are opaque as well, so the duck's own edge could not be told from the dog's.
    PixelCanvas duckOnly(48, 48);
    heldDuck(duckOnly, 35, 22);
    // An empty pixel becomes outline if one of its four neighbours belongs to the duck, but only
    // where the main canvas is empty too, so the dog is not drawn over. The test reads the duck
    // canvas and the result goes to the other, so new outline pixels never count as duck and the
    // line stays one pixel wide. At the borders it asks for positions such as x = -1, which
    // opaque() has to accept.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            if (!duckOnly.opaque(x, y)
                && (duckOnly.opaque(x - 1, y) || duckOnly.opaque(x + 1, y) || duckOnly.opaque(x, y - 1)
                    || duckOnly.opaque(x, y + 1))
                && !c.opaque(x, y))
                c.set(x, y, duck::outline);
    // After the duck, whose head covers about y 19 to 24 here and would hide this line.
    c.line(33, 21, 36, 21, dog::outline);
    // Sparkles of pride.
    for (const auto& [sx, sy] : { std::pair { 10, 8 }, std::pair { 42, 6 }, std::pair { 6, 20 } }) {
        c.set(sx, sy, dog::sparkle);
        c.set(sx - 1, sy, dog::sparkle);
        c.set(sx + 1, sy, dog::sparkle);
        c.set(sx, sy - 1, dog::sparkle);
        c.set(sx, sy + 1, dog::sparkle);
    }
    c.line(2, 26, 4, 25, dog::furShade);
    c.line(1, 30, 2, 29, dog::furShade);
    return c.image;
}

std::optional<QImage> dogLaugh()
{
    PixelCanvas c(48, 48);
    // Sitting front on, shaking with laughter.
    c.ellipse(24, 36, 10, 10, dog::fur);
    c.ellipse(24, 38, 6, 7, dog::furShade, Mode::onlyOpaque);
    c.ellipse(24, 37, 5, 6.4, dog::fur, Mode::onlyOpaque);
    // The paw added below has the body's own colour, so it shows only against this patch, and the
    // patch has to come first.
    c.ellipse(31, 33, 4, 5, dog::patch, Mode::onlyOpaque);
    c.rect(18, 40, 4, 6, dog::fur);
    c.rect(26, 40, 4, 6, dog::fur);
    c.ellipse(19.5, 46, 3, 1.6, dog::fur);
    c.ellipse(28.5, 46, 3, 1.6, dog::fur);
    c.polygon(P({ { 15, 44 }, { 12, 46 }, { 8, 43 }, { 9, 41 }, { 12, 43.5 } }), dog::fur);
    c.set(9, 42, dog::patch);
    // A paw held to the belly.
    c.ellipse(30.5, 35, 3, 2.5, dog::fur);
    // Ears flying out.
    c.polygon(P({ { 17, 11 }, { 20, 13 }, { 15, 27 }, { 11.5, 24 } }), dog::ear);
    c.polygon(P({ { 31, 11 }, { 28, 13 }, { 33, 27 }, { 36.5, 24 } }), dog::ear);
    // The head comes after the ears, unlike in the other two dog pictures, so they stick out from
    // behind it. The ears mirror each other, each x becoming 48 - x.
    c.ellipse(24, 17.5, 8, 7.6, dog::fur);
    c.ellipse(20.5, 14, 3.8, 3.6, dog::patch, Mode::onlyOpaque);
    c.ellipse(24, 22.5, 5.2, 3.6, dog::fur);
    c.rect(17, 26, 14, 2, dog::collar);
    c.rect(23, 28, 2, 2, dog::tag);
    c.outline(dog::outline);
    // Eyes squeezed shut, tears of laughter, mouth wide open.
    for (int ex : { 19, 27 }) {
        c.set(ex, 15, dog::eye);
        c.set(ex + 1, 14, dog::eye);
        c.set(ex + 2, 15, dog::eye);
    }
    c.set(18, 17, dog::tear);
    c.set(17, 18, dog::tear);
    c.set(31, 17, dog::tear);
    c.set(32, 18, dog::tear);
    c.ellipse(24, 19.2, 2.2, 1.4, dog::nose);
    c.ellipse(24, 23.8, 3.6, 2.4, dog::mouth);
    c.ellipse(24, 25.0, 2.2, 1.3, dog::tongue, Mode::onlyOpaque);
    // Fur over row 22 paints out the upper part of the mouth, so it has to follow the mouth
    // ellipse, which starts at about y 21.4.
    c.line(21, 22, 27, 22, dog::fur);
    // "Ha" lines around the head.
    c.line(9, 8, 11, 10, dog::outline);
    c.line(37, 10, 39, 8, dog::outline);
    c.line(7, 14, 9, 14, dog::outline);
    c.line(39, 14, 41, 14, dog::outline);
    return c.image;
}

// ---------------------------------------------------------------- the meadow (320 x 180)
namespace meadow {
constexpr QRgb skyTop = C(0x4a90e0);
constexpr QRgb skyMid = C(0x74b4ee);
constexpr QRgb skyLow = C(0xa6d6f6);
constexpr QRgb skyHorizon = C(0xd2eef8);
constexpr QRgb cloud = C(0xffffff);
constexpr QRgb cloudShade = C(0xd4e6f6);
constexpr QRgb sun = C(0xfff4b8);
constexpr QRgb sunHalo = C(0xfde89a);
constexpr QRgb hillFar = C(0x8cc4a8);
constexpr QRgb hillFarLight = C(0xa6d6b8);
constexpr QRgb treeLine = C(0x4f8f5a);
constexpr QRgb treeLineDark = C(0x3c7448);
constexpr QRgb field = C(0x7cbc4c);
constexpr QRgb fieldLight = C(0x94cc5c);
constexpr QRgb grassDark = C(0x2f6e2c);
constexpr QRgb grassMid = C(0x4a9434);
constexpr QRgb grassLight = C(0x6cb442);
constexpr QRgb grassTip = C(0xa6d45c);
constexpr QRgb trunk = C(0x6a4426);
constexpr QRgb trunkDark = C(0x4a2c16);
constexpr QRgb trunkLight = C(0x8a5c34);
constexpr QRgb leafDark = C(0x27602e);
constexpr QRgb leaf = C(0x3c8a3a);
constexpr QRgb leafLight = C(0x5eaa44);
constexpr QRgb leafShine = C(0x8ccc5a);
constexpr QRgb dirt = C(0xb88a52);
constexpr QRgb dirtDark = C(0x9a6e3e);
constexpr QRgb dirtLight = C(0xd0a468);
} // namespace meadow

// Sky bands with a checker dither between neighbours.
void paintSky(PixelCanvas& c, int bottom)
{
    const QRgb bands[] = { meadow::skyTop, meadow::skyMid, meadow::skyLow, meadow::skyHorizon };
    const int n = 4;
    for (int y = 0; y < bottom; ++y) {
        // Scales the rows to 0 up to 3, one unit per pair of neighbouring bands. With bottom 124,
        // row 62 gives t = 1.5, so band 1 and f = 0.5, halfway from skyMid to skyLow.
        const double t = double(y) / bottom * (n - 1);
        const int band = std::min(int(t), n - 2);
        const double f = t - band;
        for (int x = 0; x < c.width(); ++x) {
            // Ordered 4 x 4 dither threshold.
            static const int bayer[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };
            // The half step puts the 16 thresholds between 1/32 and 31/32, so an edge of 0 picks
            // the upper band for each pixel and an edge of 1 the lower one.
            const double threshold = (bayer[y % 4][x % 4] + 0.5) / 16.0;
            // Stretches the change so that only the middle third is mixed: up to f = 1/3 the edge
            // is 0, from 2/3 on it is 1. At f = 0.5 it is 0.5, and 8 of the 16 cells switch to the
            // next band.
            const double edge = std::clamp((f - 0.5) * 3.0 + 0.5, 0.0, 1.0);
            c.set(x, y, edge > threshold ? bands[band + 1] : bands[band]);
        }
    }
}

void paintCloud(PixelCanvas& c, double x, double y, double size)
{
    // Painted on its own canvas, because the flat cut below clears pixels and would tear holes in
    // the sky if done on the main one.
    PixelCanvas puff(c.width(), c.height());
    puff.ellipse(x, y, 14 * size, 6 * size, meadow::cloud);
    puff.ellipse(x - 10 * size, y + 2 * size, 9 * size, 4.5 * size, meadow::cloud);
    puff.ellipse(x + 11 * size, y + 1.5 * size, 10 * size, 5 * size, meadow::cloud);
    puff.ellipse(x - 2 * size, y - 4 * size, 8 * size, 6 * size, meadow::cloud);
    puff.ellipse(x + 6 * size, y - 2 * size, 6 * size, 5 * size, meadow::cloud);
    // Shaded underside, cut flat as clouds are in a calm sky.
    const QRgb clear = 0;
    // For the first cloud, y 28 and size 1.2, rows 31 to 33 get the shade and row 34 onwards, past
    // 33.4, is cleared. The opaque test keeps the shade inside the cloud.
    for (int py = int(y + 3 * size); py < c.height(); ++py)
        for (int px = 0; px < c.width(); ++px)
            if (puff.opaque(px, py))
                puff.set(px, py, py > y + 4.5 * size ? clear : meadow::cloudShade);
    c.stamp(puff, 0, 0);
}

void paintTree(PixelCanvas& c, double x, double groundY, double scale)
{
    // Trunk with roots and a branch.
    c.polygon(P({ { x - 10 * scale, groundY }, { x - 5 * scale, groundY - 10 * scale },
                  { x - 5.5 * scale, groundY - 50 * scale }, { x + 5.5 * scale, groundY - 50 * scale },
                  { x + 5 * scale, groundY - 10 * scale }, { x + 11 * scale, groundY } }),
        meadow::trunk);
    c.polygon(P({ { x - 1 * scale, groundY - 40 * scale }, { x + 2 * scale, groundY - 42 * scale },
                  { x + 14 * scale, groundY - 58 * scale }, { x + 11 * scale, groundY - 59 * scale } }),
        meadow::trunk);
    // Bark knots.
    c.ellipse(x - 0.5 * scale, groundY - 22 * scale, 1.6 * scale, 2.2 * scale, meadow::trunkDark);
    c.ellipse(x + 1.5 * scale, groundY - 33 * scale, 1.2 * scale, 1.6 * scale, meadow::trunkDark);
    c.polygon(P({ { x + 2.5 * scale, groundY - 2 }, { x + 3 * scale, groundY - 48 * scale },
                  { x + 5.5 * scale, groundY - 48 * scale }, { x + 10 * scale, groundY } }),
        meadow::trunkDark, Mode::onlyOpaque);
    c.polygon(P({ { x - 4.5 * scale, groundY - 12 * scale }, { x - 4 * scale, groundY - 46 * scale },
                  { x - 2 * scale, groundY - 46 * scale }, { x - 2.5 * scale, groundY - 12 * scale } }),
        meadow::trunkLight, Mode::onlyOpaque);
    // Crown of overlapping leaf clusters, lit from the upper right.
    ArtRandom rnd(77);
    struct Blob
    {
        double dx, dy, r;
    };
    const Blob blobs[] = { { 0, -78, 20 }, { -18, -66, 16 }, { 18, -68, 17 }, { -28, -52, 13 }, { 26, -52, 14 },
        { -10, -50, 15 }, { 10, -52, 15 }, { 0, -92, 14 }, { -14, -86, 12 }, { 14, -88, 12 } };
    // One pass per tone over all clusters. Painting each cluster completely in turn would let the
    // dark rim of one cover the light centre of its neighbour. For r = 20 at scale 1 the radii
    // shrink from 20 x 17 to 16.4 x 14, 10 x 8 and 4.4 x 3.2.
    for (const Blob& b : blobs)
        c.ellipse(x + b.dx * scale, groundY + b.dy * scale, b.r * scale, b.r * 0.85 * scale, meadow::leafDark);
    for (const Blob& b : blobs)
        c.ellipse(
            x + (b.dx + 2) * scale, groundY + (b.dy - 2) * scale, b.r * 0.82 * scale, b.r * 0.7 * scale, meadow::leaf);
    for (const Blob& b : blobs)
        c.ellipse(x + (b.dx + 4) * scale, groundY + (b.dy - 4.5) * scale, b.r * 0.5 * scale, b.r * 0.4 * scale,
            meadow::leafLight);
    for (const Blob& b : blobs)
        c.ellipse(x + (b.dx + 5.5) * scale, groundY + (b.dy - 6) * scale, b.r * 0.22 * scale, b.r * 0.16 * scale,
            meadow::leafShine);
    // Leaf speckle so the crown does not read as flat discs.
    const double top = groundY - 108 * scale, bottom = groundY - 38 * scale;
    // 260 tries at scale 1, spread over a box a little larger than the crown. Tries that hit sky,
    // trunk, leafDark or leafShine change nothing. For a tree at x 36 the box starts at x -6, so
    // at() has to accept positions off the canvas.
    for (int i = 0; i < int(260 * scale); ++i) {
        const int px = int(x - 42 * scale + rnd.unit() * 84 * scale);
        const int py = int(top + rnd.unit() * (bottom - top));
        const QRgb here = c.at(px, py);
        if (here == meadow::leaf)
            c.set(px, py, rnd.unit() < 0.5 ? meadow::leafDark : meadow::leafLight);
        else if (here == meadow::leafLight)
            c.set(px, py, meadow::leaf);
    }
}

void paintBush(PixelCanvas& c, double x, double groundY, double scale)
{
    const double blobs[][3] = { { 0, -8, 10 }, { -10, -5, 7 }, { 10, -5, 8 }, { -4, -13, 6 }, { 5, -12, 6 } };
    for (const auto& b : blobs)
        c.ellipse(x + b[0] * scale, groundY + b[1] * scale, b[2] * scale, b[2] * 0.8 * scale, meadow::leafDark);
    for (const auto& b : blobs)
        c.ellipse(x + (b[0] + 1) * scale, groundY + (b[1] - 1.5) * scale, b[2] * 0.7 * scale, b[2] * 0.5 * scale,
            meadow::leaf);
    for (const auto& b : blobs)
        c.ellipse(x + (b[0] + 2) * scale, groundY + (b[1] - 3) * scale, b[2] * 0.3 * scale, b[2] * 0.22 * scale,
            meadow::leafLight);
}

// One blade of tall grass, curving a little with the wind.
void blade(PixelCanvas& c, int x, int baseY, int height, double lean, QRgb colour, QRgb tip)
{
    // Grows upwards from baseY, one row per step, and draws nothing if height is 0 or less. The
    // lower 45 percent is two pixels wide and the top two rows take the tip colour.
    for (int i = 0; i < height; ++i) {
        const double t = double(i) / height;
        // The squared t keeps the foot upright and bends the top. With height 20 and lean 1.0 the
        // offset is 2 pixels at half height (1.75 rounded) and 6 at the last row.
        const int px = x + int(std::round(lean * t * t * height * 0.35));
        c.set(px, baseY - i, i >= height - 2 ? tip : colour);
        if (t < 0.45)
            c.set(px + 1, baseY - i, colour);
    }
}

std::optional<QImage> meadowPicture()
{
    constexpr int W = 320, H = 180;
    PixelCanvas c(W, H);
    // Covers rows 0 to 123. The field further down starts at 124, so the two have to agree on this
    // row.
    paintSky(c, 124);

    // Sun with a soft halo ring, then clouds.
    c.ellipse(262, 30, 17, 17, meadow::sunHalo);
    c.ellipse(262, 30, 13, 13, meadow::sun);
    paintCloud(c, 78, 28, 1.2);
    paintCloud(c, 196, 50, 0.9);
    paintCloud(c, 300, 74, 0.7);
    paintCloud(c, 150, 16, 0.6);

    // Far hills and the tree line along the horizon.
    for (int x = 0; x < W; ++x) {
        // Two sines with periods of about 299 and 110 pixels, so the ridge does not look repeated.
        // They add at most 11 either way, so h stays between 93 and 115, above the field.
        const double h = 104 + 7 * std::sin(x * 0.021 + 0.6) + 4 * std::sin(x * 0.057 + 2.0);
        for (int y = int(h); y < 124; ++y)
            c.set(x, y, y < h + 2 ? meadow::hillFarLight : meadow::hillFar);
    }
    // One generator serves the tree line, the grass, the flowers and the low blades in turn. An
    // extra or missing draw changes everything random that follows.
    ArtRandom rnd(2024);
    for (int x = -6; x < W + 6; x += rnd.range(5, 9)) {
        const double r = rnd.range(4, 8);
        c.ellipse(x, 118 - r * 0.4, r, r * 0.9, meadow::treeLineDark);
        c.ellipse(x + 1, 117 - r * 0.5, r * 0.7, r * 0.6, meadow::treeLine);
    }
    c.rect(0, 119, W, 6, meadow::treeLineDark);

    // The open field behind the tall grass.
    for (int y = 124; y < H; ++y)
        for (int x = 0; x < W; ++x)
            c.set(x, y, ((x * 7 + y * 3) % 11 == 0) ? meadow::fieldLight : meadow::field);

    // Before the grass, whose back layer rises from y 150 to somewhere about 114 to 138, so blades
    // cover the foot of the trunk at 142.
    paintTree(c, 36, 142, 1.0);
    paintBush(c, 276, 131, 1.4);
    paintBush(c, 300, 133, 1.0);

    // Tall grass in three layers, back to front.
    const QRgb backs[] = { meadow::grassDark, meadow::grassMid, meadow::grassLight };
    for (int layer = 0; layer < 3; ++layer) {
        const int base = 150 + layer * 6;
        // Blades stand 1 or 2 pixels apart, starting left of the picture so that ones leaning in
        // from outside also show.
        for (int x = -4; x < W + 4; x += 1 + (rnd.next() % 2)) {
            const int h = 18 + rnd.range(0, 14) - layer * 2 + int(5 * std::sin(x * 0.05 + layer));
            const double lean = (rnd.unit() - 0.35) * 1.2;
            const QRgb colour = backs[layer];
            blade(c, x, base, h, lean, colour, layer == 2 ? meadow::grassTip : backs[std::min(layer + 1, 2)]);
        }
        // Solid turf below each layer's blades.
        c.rect(0, base - 3, W, 4 + layer * 6, backs[layer]);
    }
    // Wild flowers among the front blades.
    const QRgb flowers[] = { C(0xfff07a), C(0xffffff), C(0xf49ac8), C(0xffb25a) };
    for (int i = 0; i < 34; ++i) {
        // The margins leave room for the petals one pixel to each side. The orange centre comes
        // last because that pixel first gets the petal colour.
        const int fx = rnd.range(2, W - 3), fy = rnd.range(140, 158);
        const QRgb f = flowers[rnd.range(0, 3)];
        c.set(fx, fy, f);
        c.set(fx - 1, fy, f);
        c.set(fx + 1, fy, f);
        c.set(fx, fy - 1, f);
        c.set(fx, fy + 1, f);
        c.set(fx, fy, C(0xf0a020));
    }
    // A trampled dirt clearing where the dog stands.
    for (int y = 160; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // An ellipse whose centre lies below the picture, at 160, 184, so only its upper part
            // shows: it starts at y 162 and is about 234 pixels wide at the last row.
            const double dx = (x - 160.0) / 120.0, dy = (y - 184.0) / 22.0;
            if (dx * dx + dy * dy <= 1.0) {
                QRgb d = meadow::dirt;
                // The speckle comes from the position alone and uses no random draws. Dark specks
                // are tested first, so they also appear in the light rim, which covers rows up to
                // 165.
                if ((x * 13 + y * 7) % 17 == 0)
                    d = meadow::dirtDark;
                else if ((x * 5 + y * 11) % 23 == 0 || dy < -0.85)
                    d = meadow::dirtLight;
                c.set(x, y, d);
            }
        }
    // Low turf blades at the bottom edge frame the clearing.
    for (int x = 0; x < W; x += 2) {
        const double dx = (x - 160.0) / 120.0;
        // Leaves the middle free: blades stand only at x up to 52 and from 268 on.
        if (std::abs(dx) < 0.9)
            continue;
        blade(c, x, H - 1, rnd.range(4, 9), rnd.unit() - 0.5, meadow::grassLight, meadow::grassTip);
    }
    return c.image;
}

// Runs while the program initialises, before main looks pictures up. The names have to match
// main's arguments exactly, and they also become the output path, so DuckHunt/meadow ends up as
// DuckHunt/meadow.png in the bundle.
const bool registered = [] {
    // Adapts a function without parameters to the Painter signature; the pictures need neither the
    // art folder nor the error text. duckFlight takes a frame number and so gets lambdas of its
    // own.
    auto wrap = [](std::optional<QImage> (*f)()) { return [f](const QString&, QString*) { return f(); }; };
    artgen::registerPainter("DuckHunt/meadow", wrap(&meadowPicture));
    artgen::registerPainter("DuckHunt/duck-flight-0", [](const QString&, QString*) { return duckFlight(0); });
    artgen::registerPainter("DuckHunt/duck-flight-1", [](const QString&, QString*) { return duckFlight(1); });
    artgen::registerPainter("DuckHunt/duck-flight-2", [](const QString&, QString*) { return duckFlight(2); });
    artgen::registerPainter("DuckHunt/duck-hit", wrap(&duckHit));
    artgen::registerPainter("DuckHunt/duck-fall", wrap(&duckFall));
    artgen::registerPainter("DuckHunt/duck-escape", wrap(&duckEscape));
    artgen::registerPainter("DuckHunt/dog-sniff", wrap(&dogSniff));
    artgen::registerPainter("DuckHunt/dog-happy", wrap(&dogHappy));
    artgen::registerPainter("DuckHunt/dog-laugh", wrap(&dogLaugh));
    return true;
}();

} // namespace
