// Hoops: launch velocity, flight with backboard, rim and floor, baskets, sway, confetti and the drawing.
#include "MiniGames/HoopsGame.h"

#include "Common/RulesMath.h"
#include "MiniGames/MiniLayers.h"
#include "MiniGames/MiniPixels.h"
#include "MiniGames/MiniRuleHelpers.h"
#include "Shell/LayerCache.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <span>
#include <string_view>

using minirules::set;
using minirules::show;

namespace {

constexpr double hoopRestX = 236;
constexpr double hoopRestY = 70;
constexpr double referenceSpeed = 165;
// Sub-steps per second of flight, and the count at the frame step's 0.05 s cap.
constexpr double flightRate = 240;
constexpr int mostFlightSteps = 12;
constexpr double rimContact = 1.5; // beyond the ball's radius
// Names the calm arena among the shapes of a layered frame.
constexpr std::uint64_t calmArenaKey = 0x686f6f70'61726e61ULL;

} // namespace

MiniState HoopsGame::makeState(std::uint64_t seed) const
{
    MiniState state;
    state.elapsed = 0;
    state.duration = 60;
    state.score = 0;
    state.lives = 1;
    state.finished = false;
    state.rng = std::max<std::uint64_t>(seed, 1);
    state.nextID = 1;
    set(state, "balls", 12);
    set(state, "hoopX", hoopRestX);
    set(state, "hoopY", hoopRestY);
    set(state, "ballX", launchX);
    set(state, "ballY", launchY);
    show(state, "FOLLOW THE DOTS — TAP TO SHOOT", 3.0);
    return state;
}

double HoopsGame::flightTime() const
{
    return (referenceSpeed + std::sqrt(referenceSpeed * referenceSpeed - 120 * gravity)) / gravity;
}

HoopsGame::Velocity HoopsGame::velocity(const MiniInput& input) const
{
    // A NaN aim counts as the low edge of its axis.
    const double ax = rules::clamp(input.x, 0, 1);
    const double ay = rules::clamp(input.y, 0, 1);
    return Velocity { (hoopRestX + 124 * (ax - 0.5) - launchX) / flightTime(), -referenceSpeed + 50 * (ay - 0.5) };
}

void HoopsGame::action(MiniState& state, const MiniInput& input) const
{
    if (state.finished || state["flying"] != 0 || !(state["balls"] > 0) || state["readyAt"] > state.elapsed)
        return;
    const Velocity v = velocity(input);
    set(state, "ballX", launchX);
    set(state, "ballY", launchY);
    set(state, "ballVX", v.x);
    set(state, "ballVY", v.y);
    set(state, "ballAge", 0);
    set(state, "flying", 1);
    set(state, "scored", 0);
    set(state, "touched", 0);
    set(state, "bounces", 0);
    set(state, "balls", state["balls"] - 1);
    set(state, "releaseUntil", state.elapsed + 0.4);
    show(state, "SHOT!", 0.35);
}

void HoopsGame::update(MiniState& state, double delta, const MiniInput&) const
{
    if (state.finished)
        return;
    const double baskets = state["baskets"];
    if (baskets >= 3) {
        const double t = state["movementTime"] + delta;
        set(state, "movementTime", t);
        const double amplitude = baskets >= 6 ? 28 : 20;
        set(state, "hoopX", hoopRestX + amplitude * std::sin(0.85 * t));
    }
    updateConfetti(state, delta);
    if (state["flying"] != 1)
        return;

    set(state, "ballAge", state["ballAge"] + delta);
    const int n = minirules::subSteps(flightRate, delta, mostFlightSteps);
    const double h = delta / n;
    for (int i = 0; i < n; ++i) {
        const double prevX = state["ballX"];
        const double prevY = state["ballY"];
        const double vx = state["ballVX"];
        const double vy = state["ballVY"];
        set(state, "ballX", prevX + vx * h);
        set(state, "ballY", prevY + (vy * h + 0.5 * gravity * h * h));
        set(state, "ballVY", vy + gravity * h);
        set(state, "spin", state["spin"] + 0.05 * vx * h);

        if (state["scored"] == 0) {
            collideWithBackboard(state, prevX, prevY);
            collideWithRim(state, state["hoopX"] - rimHalfWidth);
            collideWithRim(state, state["hoopX"] + rimHalfWidth);
            const double hoopY = state["hoopY"];
            const double ballY = state["ballY"];
            if (state["ballVY"] > 0 && prevY < hoopY && hoopY <= ballY) {
                const double dy = std::max(ballY - prevY, 0.0001);
                const double cx = prevX + (hoopY - prevY) / dy * (state["ballX"] - prevX);
                if (std::abs(cx - state["hoopX"]) <= rimHalfWidth - ballRadius - 1) {
                    scoreBasket(state);
                    if (state.finished)
                        return;
                }
            }
        }

        if (state["scored"] != 0 && state["ballY"] < state["hoopY"] + 27) {
            set(state, "ballVX", state["ballVX"] * std::exp(-8 * h));
            const double ballX = state["ballX"];
            set(state, "ballX", ballX + std::min(6 * h, 1.0) * (state["hoopX"] - ballX));
        }

        if (state["ballY"] >= floorY - ballRadius && state["ballVY"] > 0) {
            set(state, "ballY", floorY - ballRadius);
            set(state, "ballVY", state["ballVY"] * -0.38);
            set(state, "ballVX", state["ballVX"] * 0.68);
            set(state, "bounces", state["bounces"] + 1);
        }

        const double ballX = state["ballX"];
        if ((state["scored"] == 1 && state["ballY"] > 132) || state["bounces"] >= 2 || state["ballAge"] > 3.5
            || ballX > 332 || ballX < -12) {
            finishShot(state);
            return;
        }
    }
}

void HoopsGame::collideWithBackboard(MiniState& state, double previousX, double previousY) const
{
    const double r = ballRadius;
    const double hoopX = state["hoopX"];
    const double hoopY = state["hoopY"];
    const double left = hoopX + 17;
    const double right = hoopX + 22;
    const double top = hoopY - 34;
    const double bottom = hoopY + 3;
    const double x = state["ballX"];
    const double y = state["ballY"];
    if (!(x + r > left && x - r < right && y + r > top && y - r < bottom))
        return;
    if (previousX + r <= left) {
        set(state, "ballX", left - r);
        set(state, "ballVX", -0.72 * std::abs(state["ballVX"]));
    } else if (previousX - r >= right) {
        set(state, "ballX", right + r);
        set(state, "ballVX", 0.72 * std::abs(state["ballVX"]));
    } else if (previousY + r <= top) {
        set(state, "ballY", top - r);
        set(state, "ballVY", -0.6 * std::abs(state["ballVY"]));
    } else {
        set(state, "ballY", bottom + r);
        set(state, "ballVY", 0.6 * std::abs(state["ballVY"]));
    }
    set(state, "touched", 1);
    set(state, "boardFlash", state.elapsed + 0.15);
}

void HoopsGame::collideWithRim(MiniState& state, double rimX) const
{
    const double rimY = state["hoopY"];
    const double dx = state["ballX"] - rimX;
    const double dy = state["ballY"] - rimY;
    const double d = std::sqrt(dx * dx + dy * dy);
    const double contact = ballRadius + rimContact;
    if (!(d < contact))
        return;
    double nx = 0;
    double ny = -1;
    if (d > 0.0001) {
        nx = dx / d;
        ny = dy / d;
    }
    set(state, "ballX", rimX + contact * nx);
    set(state, "ballY", rimY + contact * ny);
    const double vx = state["ballVX"];
    const double vy = state["ballVY"];
    const double along = vx * nx + vy * ny;
    if (along < 0) {
        set(state, "ballVX", vx - 1.65 * along * nx);
        set(state, "ballVY", vy - 1.65 * along * ny);
    }
    set(state, "touched", 1);
    set(state, "rimFlash", state.elapsed + 0.12);
}

void HoopsGame::scoreBasket(MiniState& state) const
{
    set(state, "scored", 1);
    const double baskets = state["baskets"] + 1;
    set(state, "baskets", baskets);
    set(state, "streak", state["streak"] + 1);
    set(state, "netUntil", state.elapsed + 0.6);
    set(state, "cheerUntil", state.elapsed + 1.0);
    state.award(100, state["touched"] != 0 ? "BUCKET! +100" : "SWISH! +100");

    const double hoopX = state["hoopX"];
    const double hoopY = state["hoopY"];
    for (int i = 0; i < 16; ++i) {
        if (state.entities.size() >= confettiLimit)
            break;
        const double u1 = state.nextRandom();
        const double u2 = state.nextRandom();
        const double u3 = state.nextRandom();
        MiniEntity piece = minirules::entity("confetti", hoopX, hoopY, 2, 3);
        piece.vx = 100 * u1 - 50;
        piece.vy = 35 * u2 - 55;
        piece.value = 4 * u3;
        state.spawn(std::move(piece));
    }

    if (baskets == 3)
        show(state, "+100 — NOW THE HOOP MOVES!", 1.5);
    if (baskets >= 10) {
        state.finished = true;
        show(state, "10 BASKETS — COURT CHAMPION!", 5.0);
    }
}

void HoopsGame::finishShot(MiniState& state) const
{
    const bool missed = state["scored"] == 0;
    set(state, "flying", 0);
    set(state, "ballX", launchX);
    set(state, "ballY", launchY);
    set(state, "ballVX", 0);
    set(state, "ballVY", 0);
    set(state, "readyAt", state.elapsed + 0.22);
    if (missed) {
        set(state, "streak", 0);
        show(state, "MISSED — ADJUST THE DOTTED ARC", 1.2);
    }
    if (!(state["balls"] > 0)) {
        state.finished = true;
        show(state, state.score >= unlockScore ? "RACK EMPTY — NICE SHOOTING!" : "RACK EMPTY — TRY ANOTHER ROUND", 5.0);
    }
}

void HoopsGame::updateConfetti(MiniState& state, double delta) const
{
    for (MiniEntity& e : state.entities) {
        e.age += delta;
        e.x += e.vx * delta;
        e.y += e.vy * delta;
        e.vy += 95 * delta;
    }
    minirules::removeIf(state, [](const MiniEntity& e) { return e.age > 0.9; });
}

namespace {

using Ink = MiniPixels::Ink;
using Rows = std::span<const std::string_view>;

constexpr std::string_view playerRows[]
    = { "   hhhh   ", "  hssslh  ", "  sssllh  ", "   sss    ", " cyyyyc   ", " cwwyyc   ", " cyyyyc   ", " cyyyyc   ",
          " cyycyc   ", " cbbybc   ", "  ss ss   ", "  ss ss   ", "  ww ww   ", " www www  " };

const QColor& playerSkin()
{
    static const QColor color = QColor::fromRgbF(0.67f, 0.36f, 0.2f);
    return color;
}

const QColor& playerSkinLight()
{
    static const QColor color = QColor::fromRgbF(0.9f, 0.57f, 0.3f);
    return color;
}

} // namespace

void HoopsGame::draw(QPainter& context, const MiniState& state, const MiniInput& input) const
{
    drawArenaPart(context, state);
    MiniPixels px(context);
    {
        // The rim moves once three baskets are made; the net sways and the board and the rim flash a moment.
        const double elapsed = state.elapsed;
        std::optional<MiniPixels::Moving> moving;
        if (state["baskets"] >= 3 || elapsed < state["netUntil"] || elapsed < state["boardFlash"]
            || elapsed < state["rimFlash"])
            moving.emplace(px);
        drawHoop(px, state);
    }
    drawPlayer(px, state);
    drawFlight(px, state, input);
    drawHUD(px, state, input);
}

void HoopsGame::drawFlight(MiniPixels& px, const MiniState& state, const MiniInput& input) const
{
    const auto at = MiniDraw::withOpacity;
    if (state["flying"] == 0 && !state.finished)
        drawPreview(px, state, input);

    // The ball with its shadow and trail moves while it flies; at rest in the player's hands it stays, and so
    // the area drawn again each frame does not hold it while the player aims.
    std::optional<MiniPixels::Moving> flying;
    if (state["flying"] != 0)
        flying.emplace(px);
    const double bx = state["ballX"];
    const double by = state["ballY"];
    const double shadow = std::max(9 - 0.025 * (floorY - by), 3.0);
    px.fill(bx - shadow, floorY, 2 * shadow, 2, at(MiniPalette::ink(), 0.3));
    if (state["flying"] == 1) {
        const double vx = state["ballVX"];
        const double vy = state["ballVY"];
        for (int i = 3; i >= 1; --i)
            px.disc(bx - 0.027 * i * vx, by - 0.027 * i * vy, 2, at(MiniPalette::orange(), 0.3 - 0.055 * i));
    }
    drawBall(px, bx, by, state["spin"]);
    flying.reset();

    const MiniPixels::Moving moving(px);
    const QColor* const confetti[]
        = { &MiniPalette::yellow(), &MiniPalette::cyan(), &MiniPalette::red(), &MiniPalette::white() };
    for (const MiniEntity& e : MiniPixels::drawable(state.entities)) {
        const QColor& colour = *confetti[std::clamp(MiniPixels::whole(e.value), std::int64_t(0), std::int64_t(3))];
        px.fill(e.x, e.y, e.age < 0.4 ? 2 : 1, 3, at(colour, std::max(1 - e.age, 0.0)));
    }
}

void HoopsGame::drawBall(MiniPixels& px, double x, double y, double spin) const
{
    static const QColor seam = QColor::fromRgbF(0.42f, 0.13f, 0.04f);
    const double r = std::trunc(ballRadius);
    px.disc(x, y, r + 1, MiniPalette::ink());
    px.disc(x, y, r, MiniPalette::orange());
    px.fill(x - 2, y - 3, 3, 1, MiniPalette::yellow());
    const double c = std::cos(spin);
    const double s = std::sin(spin);
    px.blockLine(x - 3 * c, y - 3 * s, x + 3 * c, y + 3 * s, 1, seam);
    px.blockLine(x + 3 * s, y - 3 * c, x - 3 * s, y + 3 * c, 1, seam);
    px.fill(x + 2, y + 2, 1, 1, MiniPalette::red());
}

void HoopsGame::drawPreview(MiniPixels& px, const MiniState& state, const MiniInput& input) const
{
    const Velocity v = velocity(input);
    const double g = gravity;
    const double hoopX = state["hoopX"];
    const double hoopY = state["hoopY"];
    const double disc = v.y * v.y - 2 * g * (launchY - hoopY);
    const bool reaches = !(disc < 0);
    const double xh = reaches ? launchX + v.x * ((std::sqrt(disc) - v.y) / g) : 0;
    const bool onTarget = reaches && std::fabs(xh - hoopX) <= rimHalfWidth - ballRadius - 1;
    const QColor& colour = onTarget ? MiniPalette::green() : MiniPalette::yellow();
    const QString label = !reaches ? QStringLiteral("TILT UP FOR MORE ARC")
        : onTarget                 ? QStringLiteral("TAP TO SHOOT")
                                   : QStringLiteral("LINE UP THE ARC");

    // The dotted arc, its mark at the hoop and the label follow the aim. The label's text and colour change as the
    // aim crosses the hoop, which a steady hand does back and forth; kept, it would paint the layer each time.
    const MiniPixels::Moving following(px);
    const QColor dot = MiniDraw::withOpacity(colour, 0.75);
    for (int i = 1; i <= 24; ++i) {
        const double t = 0.075 * i;
        const double x = launchX + v.x * t;
        const double y = launchY + v.y * t + 0.5 * g * t * t;
        if (y >= 22 && y < floorY - ballRadius && x < 315)
            px.fill(x, y, i % 3 == 0 ? 2 : 1, 2, dot);
    }
    if (reaches && 82 < xh && xh < 309) {
        px.blockLine(xh - 3, hoopY - 5, xh + 3, hoopY - 5, 1, colour);
        px.blockLine(xh, hoopY - 8, xh, hoopY - 2, 1, colour);
    }
    px.text(label, 134, 104, 6, colour, MiniPixels::Anchor::top);
}

void HoopsGame::drawHoop(MiniPixels& px, const MiniState& state) const
{
    const auto at = MiniDraw::withOpacity;
    const QColor& white = MiniPalette::white();
    const double hx = state["hoopX"];
    const double hy = state["hoopY"];
    const double r = rimHalfWidth;
    const double elapsed = state.elapsed;

    // Pole, brace and foot.
    px.fill(hx + 31, 57, 8, 84, MiniPalette::ink());
    px.fill(hx + 32, 58, 3, 81, at(MiniPalette::cyan(), 0.65));
    px.blockLine(hx + 21, hy - 12, hx + 34, hy + 3, 3, white);
    px.fill(hx + 23, 138, 24, 8, MiniPalette::navy());
    px.fill(hx + 25, 138, 20, 2, MiniPalette::cyan());

    // Backboard; its stripe flashes after a board contact.
    px.fill(hx + 16, hy - 36, 9, 42, MiniPalette::ink());
    px.fill(hx + 17, hy - 35, 6, 39, white);
    px.fill(
        hx + 18, hy - 31, 3, 28, elapsed < state["boardFlash"] ? MiniPalette::yellow() : at(MiniPalette::cyan(), 0.5));
    px.fill(hx + 17, hy - 16, 3, 13, MiniPalette::red());
    px.fill(hx + 13, hy - 1, 5, 3, MiniPalette::red());

    // Net, swaying for a moment after a basket.
    const double sway = elapsed < state["netUntil"] ? 3 * std::sin(34 * elapsed) : 0;
    const QColor strand = at(white, 0.9);
    for (int i = 0; i <= 6; ++i)
        px.blockLine(hx - r + i * 2 * r / 6, hy + 2, hx - 7 + i * 7.0 / 3 + sway, hy + 19, 1, strand);
    const QColor rung = at(white, 0.75);
    for (int j = 0; j <= 2; ++j)
        px.blockLine(hx - r + 2 * (j + 1), hy + 6 + 5 * j, hx + r - 2 * (j + 1), hy + 6 + 5 * j, 1, rung);

    // Rim, flashing after a rim contact.
    px.fill(hx - r - 2, hy - 2, 2 * r + 4, 4, MiniPalette::ink());
    px.fill(hx - r, hy - 1, 2 * r, 2, elapsed < state["rimFlash"] ? MiniPalette::yellow() : MiniPalette::red());
    px.fill(hx - r + 1, hy - 1, 2 * r - 2, 1, MiniPalette::orange());

    if (state["baskets"] >= 3) {
        const QColor& cyan = MiniPalette::cyan();
        px.blockLine(hx - 17, hy - 17, hx - 23, hy - 17, 1, cyan);
        px.blockLine(hx - 23, hy - 17, hx - 20, hy - 20, 1, cyan);
        px.blockLine(hx - 23, hy - 17, hx - 20, hy - 14, 1, cyan);
    }
}

void HoopsGame::drawPlayer(MiniPixels& px, const MiniState& state) const
{
    static const Ink player[] = { { 'h', MiniPalette::ink() }, { 's', playerSkin() }, { 'l', playerSkinLight() },
        { 'y', MiniPalette::yellow() }, { 'c', MiniPalette::cyan() }, { 'w', MiniPalette::white() },
        { 'b', MiniPalette::navy() } };
    px.pixelMap(37, 126, Rows(playerRows), player, 2);
    if (state.elapsed < state["releaseUntil"]) {
        // Follow-through after a shot.
        px.blockLine(46, 137, 48, 121, 3, playerSkin());
        px.blockLine(48, 121, 56, 118, 2, playerSkinLight());
        px.blockLine(54, 138, 59, 124, 3, playerSkin());
        px.blockLine(59, 124, 64, 119, 2, playerSkinLight());
    } else {
        px.blockLine(46, 137, 50, 131, 3, playerSkin());
        px.blockLine(50, 131, 57, 132, 2, playerSkinLight());
        px.blockLine(54, 138, 62, 134, 3, playerSkin());
    }
}

void HoopsGame::drawArenaLayer(QPainter& context, const MiniState& state, bool inPieces) const
{
    const QTransform scale = context.worldTransform();
    const auto paint = [this, &state, &scale](QPainter& layer) {
        // The copy may be made in the middle of a layered frame; it holds the whole arena all the same.
        const MiniLayers::Scope whole(nullptr);
        layer.setWorldTransform(scale);
        MiniPixels px(layer);
        drawArena(px, state);
    };
    // The arena covers the playfield with opaque ink before anything else, so a copy of it is the same picture;
    // it changes only with the crowd's pose, and its hundreds of small blended fills and the court's antialiased
    // marking would otherwise be filled afresh every frame.
    if (scale.type() > QTransform::TxScale || scale.dx() != 0 || scale.dy() != 0 || !(scale.m11() > 0)
        || !(scale.m22() > 0)) {
        paint(context);
        return;
    }
    const bool cheering = state.elapsed < state["cheerUntil"];
    const QSizeF size(320 * scale.m11(), 180 * scale.m22());
    // The calm crowd keeps its own copy, so the short cheer after a basket does not cost it its picture.
    static LayerCache calm;
    static LayerCache cheer;
    LayerCache& cache = cheering ? cheer : calm;
    const qint64 content = cheering ? 1 + crowdBeat(state) : 0;
    context.save();
    context.setWorldTransform(QTransform());
    if (!inPieces || !context.hasClipping()) {
        cache.draw(context, size, content, paint);
        context.restore();
        return;
    }
    // Under a clip of many rectangles the copy goes through the raster engine's spans, and every hundred rows or
    // so of them wake its thread pool, which costs more than the copy. Copied band by band, each band clipped to
    // one rectangle of the area, it is a plain copy of rows. A band reaches a pixel past its rectangle's outer
    // edges, so that the area's own clip, not the band's rounding, decides where the copy ends; where bands meet
    // they share one edge.
    const QPaintDevice* device = context.device();
    const qreal ratio = device ? device->devicePixelRatio() : 1.0;
    const int step = std::max(1, int(std::floor(64 / ratio)));
    const QRegion area = context.clipRegion();
    for (const QRect& rect : area) {
        for (int top = rect.top(); top <= rect.bottom(); top += step) {
            const int bottom = std::min(top + step, rect.bottom() + 1);
            const int from = top == rect.top() ? top - 1 : top;
            const int to = bottom == rect.bottom() + 1 ? bottom + 1 : bottom;
            context.save();
            context.setClipRect(QRect(rect.left() - 1, from, rect.width() + 2, to - from), Qt::IntersectClip);
            cache.draw(context, size, content, paint);
            context.restore();
        }
    }
    context.restore();
}

void HoopsGame::drawArenaPart(QPainter& context, const MiniState& state) const
{
    MiniLayers::Frame* frame = MiniLayers::Frame::current();
    const bool cheering = state.elapsed < state["cheerUntil"];
    // In place, and where a layered frame is drawn again around what moves, the calm arena is a copy of its own:
    // the same pixels as its hundreds of shapes, for the price of the copy. A cheering crowd changes its pose
    // too often to be copied in a layered frame; there it is drawn shape by shape.
    if (!frame || (frame->pass() == MiniLayers::Pass::moving && !cheering)) {
        drawArenaLayer(context, state, frame != nullptr);
        return;
    }
    // The calm arena depends on nothing else in the state, so the survey counts it as one shape named by that
    // instead of measuring each of its shapes. Nothing moves before it, so none of its opaque shapes hides a moving
    // one either. A cheering crowd moves and is surveyed shape by shape.
    if (frame->pass() == MiniLayers::Pass::survey && !cheering && frame->movingArea().empty()) {
        frame->stays(calmArenaKey, QRect());
        return;
    }
    MiniPixels arena(context);
    drawArena(arena, state);
}

int HoopsGame::crowdBeat(const MiniState& state)
{
    return rules::positiveModulo(MiniPixels::whole(std::floor(9 * state.elapsed)), 2);
}

void HoopsGame::drawArena(MiniPixels& px, const MiniState& state) const
{
    const auto at = MiniDraw::withOpacity;
    const QColor& ink = MiniPalette::ink();
    const QColor& navy = MiniPalette::navy();
    const QColor& cyan = MiniPalette::cyan();
    const QColor& white = MiniPalette::white();
    const double elapsed = state.elapsed;

    px.fill(0, 0, 320, 180, ink);
    for (const double y : { 23, 41, 63, 85 }) {
        px.fill(0, y, 320, 16, navy);
        px.fill(0, y + 15, 320, 2, at(cyan, 0.3));
    }
    const QColor ray = at(cyan, 0.12);
    for (int k = 0; k < 8; ++k)
        px.blockLine(160, 13, 46 * k - 15, 45, 2, ray);
    for (int k = 0; k < 6; ++k) {
        const double x = 17 + 56 * k;
        px.fill(x - 3, 25, 13, 5, navy);
        px.fill(x, 26, 7, 2, MiniPalette::yellow());
        px.fill(x + 1, 26, 4, 1, white);
    }

    // The crowd hops and raises its arms while it cheers.
    static const QColor skins[] = { QColor::fromRgbF(0.97f, 0.7f, 0.42f), QColor::fromRgbF(0.56f, 0.3f, 0.19f) };
    const QColor* const shirts[]
        = { &MiniPalette::cyan(), &MiniPalette::red(), &MiniPalette::yellow(), &MiniPalette::purple() };
    const bool cheering = elapsed < state["cheerUntil"];
    const int beat = crowdBeat(state);
    // Drawn in layers, a cheering crowd is drawn afresh rather than painted into the layer at every beat.
    std::optional<MiniPixels::Moving> hopping;
    if (cheering)
        hopping.emplace(px);
    for (int r = 0; r < 4; ++r) {
        const double bodyOpacity = 0.65 + 0.1 * r;
        for (int i = 0; i < 39; ++i) {
            const double hop = cheering ? 2 * ((i + beat) % 2) : 0;
            const double x = (r % 2 == 0 ? -8 : -4) + 9 * i;
            const double y = 47 + 16 * r - hop;
            const QColor& shirt = *shirts[(r + 3 * i) % 4];
            px.fill(x + 1, y, 3, 3, skins[(r + i) % 2]);
            px.fill(x, y + 3, 5, 5, at(shirt, bodyOpacity));
            px.fill(x + 1, y - 1, 3, 1, ink);
            if (cheering && i % 3 == 0) {
                px.fill(x - 2, y, 2, 5, shirt);
                px.fill(x + 5, y - 1, 2, 5, shirt);
            }
        }
    }

    hopping.reset();

    // Courtside board.
    px.fill(0, 109, 320, 11, cyan);
    px.fill(0, 111, 320, 7, navy);
    const QColor panel = at(cyan, 0.4);
    for (int k = 0; k < 9; ++k)
        px.fill(6 + 39 * k, 113, 20, 3, panel);

    // Wooden floor.
    static const QColor floorLight = QColor::fromRgbF(0.94f, 0.63f, 0.25f);
    static const QColor floorDark = QColor::fromRgbF(0.74f, 0.37f, 0.13f);
    px.fill(0, 120, 320, 60, floorLight);
    const QColor seam = at(floorDark, 0.6);
    const QColor sheen = at(white, 0.13);
    for (int j = 0; j < 7; ++j) {
        const double y = 121 + 9 * j;
        px.fill(0, y, 320, 1, floorDark);
        for (int k = 0; k < 8; ++k) {
            const double x = (j % 2 == 1 ? 24 : 0) + 48 * k;
            px.fill(x, y, 1, 9, seam);
            px.fill(x + 4, y + 3, 27, 1, sheen);
        }
    }

    // Court marking, the line across, the arc and the player's mark.
    px.polygon({ { 206, 123 }, { 263, 123 }, { 311, 172 }, { 176, 172 } }, at(cyan, 0.65));
    px.blockLine(206, 123, 176, 172, 1, white);
    px.blockLine(263, 123, 311, 172, 1, white);
    px.blockLine(176, 172, 311, 172, 1, white);
    px.blockLine(0, 166, 320, 166, 1, at(white, 0.55));
    const QColor arc = at(white, 0.8);
    for (int i = 0; i <= 57; ++i) {
        const double a = std::numbers::pi * i / 57;
        px.fill(232 + 144 * std::cos(a), 124 + 38 * std::sin(a), 3, 1, arc);
    }
    px.fill(42, 156, 29, 2, white);
}

void HoopsGame::drawHUD(MiniPixels& px, const MiniState& state, const MiniInput& input) const
{
    using Anchor = MiniPixels::Anchor;
    const double baskets = state["baskets"];
    px.fill(0, 0, 320, 20, MiniPalette::ink());
    px.fill(0, 19, 320, 1, MiniPalette::orange());
    px.text(QStringLiteral("BALLS %1").arg(MiniPixels::whole(state["balls"])), 8, 6, 7, MiniPalette::yellow(),
        Anchor::topLeading);
    px.text(
        QStringLiteral("BUCKETS %1/10").arg(MiniPixels::whole(baskets)), 160, 6, 7, MiniPalette::white(), Anchor::top);
    px.text(baskets >= 3 ? QStringLiteral("MOVING RIM") : QStringLiteral("FREE THROW"), 312, 6, 7, MiniPalette::cyan(),
        Anchor::topTrailing);

    // The arc meter follows the aim's height.
    px.fill(7, 163, 112, 14, MiniPalette::ink());
    px.text(QStringLiteral("ARC"), 12, 167, 6, MiniPalette::white(), Anchor::topLeading);
    px.fill(32, 167, 58, 5, MiniPalette::navy());
    const double arc = 1 - rules::clamp(input.y, 0, 1);
    {
        const MiniPixels::Moving following(px);
        px.fill(33, 168, 56 * arc, 3, MiniPalette::orange());
    }
    px.fill(60, 166, 1, 7, MiniPalette::white());
    {
        const MiniPixels::Moving following(px);
        px.text(QString::number(MiniPixels::whole(arc * 100)), 95, 167, 6, MiniPalette::yellow(), Anchor::topLeading);
    }

    const double streak = state["streak"];
    if (streak >= 2)
        px.text(QString::number(MiniPixels::whole(streak)) + QStringLiteral(" IN A ROW"), 312, 168, 7,
            MiniPalette::ink(), Anchor::topTrailing);
}

MiniGameDefinition HoopsGame::definition() const
{
    MiniGameDefinition game = miniGameDefinition(*this, accent);
    game.layered = true;
    return game;
}
