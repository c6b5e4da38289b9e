// Hoops rules: launch velocity, sub-stepped flight with backboard, rim and floor, baskets, sway and confetti.
#include "MiniGames/HoopsGame.h"

#include "Common/RulesMath.h"
#include "MiniGames/MiniRuleHelpers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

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

void HoopsGame::draw(QPainter& context, const MiniState&, const MiniInput&) const
{
    // The playfield until the game's own drawing lands.
    context.fillRect(QRectF(0, 0, 320, 180), MiniPalette::ink());
}

MiniGameDefinition HoopsGame::definition() const
{
    MiniGameDefinition d;
    d.id = id;
    d.title = title;
    d.tagline = tagline;
    d.instructions = instructions;
    d.unlockScore = unlockScore;
    d.accent = accent;
    d.actionLabel = actionLabel;
    d.showsCrosshair = showsCrosshair;
    const HoopsGame game = *this;
    d.makeState = [game](std::uint64_t seed) { return game.makeState(seed); };
    d.update = [game](MiniState& state, double delta, const MiniInput& input) { game.update(state, delta, input); };
    d.action = [game](MiniState& state, const MiniInput& input) { game.action(state, input); };
    d.draw = [game](QPainter& context, const MiniState& state, const MiniInput& input) {
        game.draw(context, state, input);
    };
    return d;
}
