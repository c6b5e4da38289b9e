// Tennis: the player's run, serves, flights and bounces, the buffered swing, returns, points; and how it is painted.
#include "MiniGames/TennisGame.h"

#include "Common/RulesMath.h"
#include "MiniGames/MiniPixels.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// Flights run in court rows between these two lines. A flight from the opponent therefore bounces
// at 54 + 0.66 * 92 = 114.72, while a return starts at the row where the ball was struck.
constexpr double farLine = 54;
constexpr double nearLine = 146;
constexpr double bounceAt = 0.66;

// Updates an existing key in place, so a std::string is built only the first time a key appears.
void set(MiniState& state, std::string_view key, double value)
{
    const auto found = state.values.find(key);
    if (found != state.values.end())
        found->second = value;
    else
        state.values.emplace(std::string(key), value);
}

void countDown(MiniState& state, std::string_view key, double dt)
{
    set(state, key, std::max(state[key] - dt, 0.0));
}

// Moves toward the target by at most m.
double approach(double x, double target, double m)
{
    // Snapping to the target inside one step stops a figure from swinging back and forth across
    // it.
    if (std::fabs(target - x) <= m)
        return target;
    return x <= target ? x + m : x - m;
}

// The combo as a whole count, kept far inside the 64-bit range so the scoring arithmetic cannot overflow even for
// a damaged restored value.
std::int64_t comboCount(double combo)
{
    // At 2^50 either way, the products with 5 and 10 and the conversion to double in returnBall
    // stay exact and in range.
    constexpr std::int64_t bound = std::int64_t(1) << 50;
    return std::clamp(rules::toInt64(combo), -bound, bound);
}

// A new flight from the opponent's position toward the player's line.
void launchTowardPlayer(MiniState& state)
{
    // Callers must set toX and flightDuration themselves, before or after; this fills in only the
    // start of the flight. Phase 1 is a ball coming to the player, 2 a ball going back, 0 the
    // pause between points.
    const double from = state["opponentX"];
    set(state, "fromX", from);
    set(state, "ballX", from);
    set(state, "fromY", farLine);
    set(state, "ballY", farLine);
    set(state, "toY", nearLine);
    set(state, "flight", 0);
    set(state, "phase", 1);
    set(state, "bounceFlash", 0);
}

} // namespace

// Keys such as phase, round and combo are not listed here. The opening pause and the undrawn first
// serve depend on their reading as 0 until they are first set.
MiniState TennisGame::makeState(std::uint64_t seed) const
{
    MiniState state;
    state.elapsed = 0;
    state.duration = 60;
    state.score = 0;
    state.lives = 3;
    state.finished = false;
    state.nextID = 1;
    state.values = { { "playerX", 160 }, { "opponentX", 160 }, { "ballX", 160 }, { "ballY", 54 }, { "serveIn", 1.6 } };
    state.message = "TURN TO MOVE \u00b7 TAP AFTER THE BOUNCE";
    state.messageUntil = 2.7;
    // Seeds 0 and 1 therefore start the same match.
    state.rng = seed == 0 ? 1 : seed;
    return state;
}

// The share of the flight time used so far, not capped: a ball nobody hits runs on past 1 until
// update calls the miss beyond 1.1. A flight of 0.95 s out of 1.9 s gives 0.5.
double TennisGame::progress(const MiniState& state)
{
    const double duration = state["flightDuration"];
    // Written so that a duration that is not a number also counts as 0.1.
    return state["flight"] / (duration > 0.1 ? duration : 0.1);
}

double TennisGame::ballHeight(const MiniState& state)
{
    // The upper limit is the end of the second arc: 0.66 + 0.44 = 1.1. Beyond it the sine would
    // turn negative.
    const double q = rules::clamp(progress(state), 0, 1.1);
    // Two half sine waves meet at height 0 at the bounce. The first peaks at 17 when q is 0.33,
    // the second at 7 when q is 0.88, so the low arc spans the whole hit window. The maximum with
    // 0 below removes a tiny negative from rounding at the very end.
    if (q < bounceAt)
        return 17 * std::sin(std::numbers::pi * q / bounceAt);
    return std::max(0.0, 7 * std::sin(std::numbers::pi * (q - bounceAt) / 0.44));
}

// Tries to hit the ball with the aim stored by action. A failed try changes nothing, so update can
// repeat it on each frame while the swing buffer lasts.
bool TennisGame::returnBall(MiniState& state) const
{
    const double p = progress(state);
    // The tests here and below are negated ranges, so a value that is not a number fails them and
    // no hit is scored.
    if (state["phase"] != 1 || !(p >= 0.8 && p <= 1.1))
        return false;
    const double ballX = state["ballX"];
    const double playerX = state["playerX"];
    if (!(std::fabs(playerX - ballX) <= 25))
        return false;

    // Both the tap's aim and the contact point steer the return. The aim alone spans 72.5 to
    // 247.5. With aim 0.5 and the ball 10 to the right of the player, the target is 160 + 2.3 * 10
    // = 183.
    const double offset = ballX - playerX;
    const double base = 160 + 175 * (state["swingAim"] - 0.5);
    // A perfect hit lies in progress 0.875 to 1.005, inside the wider 0.8 to 1.1 window.
    const bool perfect = std::fabs(p - 0.94) <= 0.065;

    set(state, "combo", state["combo"] + 1);
    set(state, "bestCombo", std::max(state["bestCombo"], state["combo"]));
    set(state, "returns", state["returns"] + 1);
    set(state, "swingBuffer", 0);
    set(state, "swing", 0.24);
    set(state, "perfect", perfect ? 1 : 0);

    // The combo has already been raised, so the first return of a rally has c = 1 and k = 0 and
    // pays 20, or 30 if perfect. From the fifth on, k stays at 4 and pays 40 or 50.
    const std::int64_t c = comboCount(state["combo"]);
    const std::int64_t k = std::min(c - 1, std::int64_t(4));
    if (perfect) {
        const std::int64_t points = 30 + 5 * k;
        state.award(points, "PERFECT! +" + std::to_string(points));
    } else {
        const std::int64_t points = 20 + 5 * k;
        state.award(points, "RETURN x" + std::to_string(c) + " +" + std::to_string(points));
    }

    const double target = rules::clamp(base + 2.3 * offset, 70, 250);
    // Longer rallies and perfect hits leave the opponent less time to run. A first return takes
    // 1.215 s, or 1.095 s when perfect; the caps keep the time from falling below 0.88 s.
    double flightDuration = 1.25 - std::min(0.035 * double(c), 0.25);
    if (perfect)
        flightDuration -= 0.12;
    set(state, "flightDuration", flightDuration);

    set(state, "fromX", ballX);
    set(state, "fromY", state["ballY"]);
    set(state, "toX", target);
    set(state, "toY", farLine);
    set(state, "flight", 0);
    set(state, "phase", 2);
    set(state, "bounceFlash", 0);
    return true;
}

// Starts a rally from wherever the opponent stands. The round is tested before it is counted, and
// the combo is cleared here, so a won point's combo stays on display until this serve. Flights
// shorten with the match: 1.69 s at 30 s, 1.48 s from 60 s on.
void TennisGame::serve(MiniState& state) const
{
    // The first serve of a match goes down the middle without a draw.
    if (state["round"] != 0)
        set(state, "toX", 87 + 146 * state.nextRandom());
    else
        set(state, "toX", 160);
    set(state, "round", state["round"] + 1);
    set(state, "combo", 0);
    set(state, "opponentSwing", 0.25);
    set(state, "flightDuration", 1.9 - std::min(0.007 * state.elapsed, 0.42));
    launchTowardPlayer(state);
}

// Sends the ball to a random side and distance, wider and faster as the match goes on. After 20 s
// with combo 3, a side of 0.3 and a distance of 0.5 give a reach of 5 + 28 + 18.5 = 51.5, so toX
// is 108.5 and the flight lasts 1.625 s.
void TennisGame::opponentReturn(MiniState& state) const
{
    // Side is drawn before distance, in separate statements. Swapping or skipping a draw would
    // change how a given seed plays out.
    const double side = state.nextRandom();
    const double distance = state.nextRandom();
    set(state, "opponentSwing", 0.25);
    const double reach = std::min(0.25 * state.elapsed, 15.0) + 28 + 37 * distance;
    set(state, "toX", rules::clamp(side < 0.5 ? 160 - reach : 160 + reach, 80, 240));
    set(state, "flightDuration", 1.8 - std::min(0.005 * state.elapsed + 0.025 * state["combo"], 0.35));
    launchTowardPlayer(state);
}

// Ends the rally at the cost of a life. The match finishes at zero lives; otherwise the pause
// begins and update serves again after 1.35 s.
void TennisGame::miss(MiniState& state) const
{
    set(state, "misses", state["misses"] + 1);
    set(state, "combo", 0);
    set(state, "swingBuffer", 0);
    state.lives = state.lives > 0 ? state.lives - 1 : 0;
    state.message = "MISSED BALL \u00b7 -1 LIFE";
    state.messageUntil = state.elapsed + 1;
    if (state.lives == 0)
        state.finished = true;
    set(state, "phase", 0);
    set(state, "serveIn", 1.35);
}

// The value grows with the combo: 140 after two returns, 170 after five. The combo is read but not
// cleared, as serve does that.
void TennisGame::winPoint(MiniState& state) const
{
    const std::int64_t value = rules::toInt64(120 + 10 * state["combo"]);
    set(state, "points", state["points"] + 1);
    state.award(value, "POINT WON! +" + std::to_string(value));
    set(state, "phase", 0);
    set(state, "serveIn", 1.25);
    set(state, "swingBuffer", 0);
}

// Advances the match by one frame: timers, then the player, then the pause or the flight, then the
// end of the match. It reads elapsed but does not advance it, so the caller has to.
void TennisGame::update(MiniState& state, double delta, const MiniInput& input) const
{
    const double dt = delta;
    // A zero, negative or non-finite step is dropped whole, before it can reach a timer or
    // position.
    if (state.finished || !std::isfinite(dt) || dt <= 0)
        return;

    countDown(state, "swingCooldown", dt);
    countDown(state, "swing", dt);
    countDown(state, "opponentSwing", dt);
    countDown(state, "bounceFlash", dt);

    // Written so that an aim that is not a number runs to the left end too.
    const double target = input.x >= 0 ? 70 + 180 * std::min(input.x, 1.0) : 70;
    set(state, "playerX", approach(state["playerX"], target, 240 * dt));

    // Kept as a copy for the whole frame. A serve or hit changes the stored phase, but the new
    // flight starts moving only on the next frame, with its own progress.
    const double phase = state["phase"];
    if (phase == 0) {
        set(state, "opponentX", approach(state["opponentX"], 160, 75 * dt));
        set(state, "serveIn", state["serveIn"] - dt);
        // Negated so that a countdown that is not a number leads to a serve instead of an endless
        // pause.
        if (!(state["serveIn"] > 0))
            serve(state);
    } else {
        // Progress is taken before and after the step, so the bounce is noticed on the one frame
        // that crosses 0.66, even if no frame lands exactly on it.
        const double p0 = progress(state);
        set(state, "flight", state["flight"] + dt);
        const double p = progress(state);
        set(state, "ballX", state["fromX"] + p * (state["toX"] - state["fromX"]));
        set(state, "ballY", state["fromY"] + p * (state["toY"] - state["fromY"]));
        if (p0 < bounceAt && bounceAt <= p) {
            set(state, "bounceFlash", 0.28);
            set(state, "bounceX", state["ballX"]);
            set(state, "bounceY", state["ballY"]);
        }
        if (phase == 1) {
            // The player has already moved this frame, so a buffered swing can connect as soon as
            // the ball enters the window or the player comes within reach.
            if (state["swingBuffer"] > 0)
                (void)returnBall(state);
            if (state["phase"] == 1 && p > 1.1)
                miss(state);
        } else {
            // The opponent waits for the first 16% of the flight, then runs. After a first return
            // that is 91 units a second for about 1.02 s, or some 93 units; by the fourth it is 76
            // a second for about 0.93 s.
            if (p > 0.16) {
                const double speed = 96 - std::min(5 * state["combo"], 30.0);
                set(state, "opponentX", approach(state["opponentX"], state["toX"], speed * dt));
            }
            // A return is settled at progress 1, not 1.1. The opponent needs to be within 18 of
            // the target to play on, and a combo of 5 wins the point even then.
            if (p >= 1) {
                if (std::fabs(state["opponentX"] - state["toX"]) > 18)
                    winPoint(state);
                else if (state["combo"] >= 5)
                    winPoint(state);
                else
                    opponentReturn(state);
            }
        }
    }

    // Runs after the flight step, so a tap's full 0.18 s is still there for the first try that
    // follows it.
    countDown(state, "swingBuffer", dt);

    // A last life lost on this same frame has already finished the match, so the bonus is paid
    // only to a player who still has lives.
    if (!state.finished && state.elapsed >= state.duration) {
        state.award(100, "MATCH COMPLETE! +100");
        state.finished = true;
    }
}

// Stores the swing and tries it at once; if it fails, update goes on trying. A tap outside phase 1
// costs no cooldown. The 0.3 s cooldown outlasts the 0.18 s buffer, so two swings are not pending
// together.
void TennisGame::action(MiniState& state, const MiniInput& input) const
{
    if (state.finished || state["phase"] != 1 || state["swingCooldown"] > 0)
        return;
    set(state, "swingCooldown", 0.3);
    set(state, "swing", 0.24);
    set(state, "swingBuffer", 0.18);
    set(state, "swingAim", rules::clamp(input.x, 0, 1));
    const double p = progress(state);
    // The hint stops at 0.7 because a slightly early tap can still connect: on a 1.5 s flight the
    // buffer covers 0.12 of progress, so a tap at 0.7 reaches past 0.8.
    if (!returnBall(state) && p < 0.7) {
        state.message = "WAIT FOR THE BOUNCE";
        state.messageUntil = state.elapsed + 0.5;
    }
}

namespace {

QColor rgb(double r, double g, double b)
{
    return QColor::fromRgbF(float(r), float(g), float(b));
}

const QColor backgroundColor = rgb(0.13, 0.37, 0.22);
const QColor surroundColor = rgb(0.1, 0.29, 0.19);
const QColor stripeA = rgb(0.23, 0.53, 0.21);
const QColor stripeB = rgb(0.34, 0.66, 0.24);
const QColor figureSkin = rgb(0.94, 0.66, 0.43);
const QColor standsColor = rgb(0.06, 0.22, 0.23);
const QColor wallColor = rgb(0.03, 0.22, 0.19);
const QColor spectatorSkin = rgb(0.92, 0.67, 0.44);
const QColor bushColor = rgb(0.05, 0.28, 0.17);
const QColor planterColor = rgb(0.64, 0.39, 0.2);
const QColor chairRail = rgb(0.68, 0.39, 0.2);

// Each character is one cell, coloured in player(): h is ink, s skin, r the shirt, w white, and a
// dot is left unpainted.
constexpr std::array<std::string_view, 12> figureSprite { "...hhhh...", "...hssh...", "...ssss...", "..wwwwww..",
    ".ssrrrrss.", ".srrrrrrs.", "..rrrrrr..", "..wwwwww..", "..www.ww..", "..ss..ss..", "..ss..ss..", ".www..www." };

// The net's span: the court's sides (x 58 and 262) projected at the net's line y 99.
constexpr double netLeft = 73.504;
// The left end is 160 - 102 * 0.848, the depth scale at row 99 being 0.848; the right end mirrors
// it about the centre, x 160.
constexpr double netRight = 320 - netLeft;

// Perspective of the court: 0.638 at the far line, 1.1 at the near baseline.
double depthScale(double y)
{
    return 0.61 + 0.49 * (y - 48) / 105;
}

// The rules work in flat court x; only painting goes through here. Rows are not changed, and x 160
// stays put at every depth.
double project(double x, double y)
{
    return 160 + (x - 160) * depthScale(y);
}

} // namespace

// Paints from back to front, so the order gives the depth. Pieces that change between frames are
// painted while a Moving object is alive, and it is released around the net, which depends on no
// state.
void TennisGame::draw(QPainter& context, const MiniState& state, const MiniInput&) const
{
    MiniPixels canvas(context);
    const double phase = state["phase"];

    canvas.fill(0, 0, 320, 180, backgroundColor);
    {
        // The crowd's wave runs between points.
        std::optional<MiniPixels::Moving> waving;
        // The same condition as celebrating in drawCrowd; the two have to change together.
        if (state["phase"] == 0 && state["points"] > 0)
            waving.emplace(canvas);
        drawCrowd(canvas, state);
    }

    // One row at a time, since the width changes with depth. The surround shows 6 pixels on either
    // side of the grass, and y / 11 is whole-number division, so the stripes are 11 rows deep.
    for (int y = 43; y <= 164; ++y) {
        const double w = 108 * depthScale(y);
        canvas.fill(160 - w - 6, y, 2 * w + 12, 1, surroundColor);
        canvas.fill(160 - w, y, 2 * w, 1, (y / 11) % 2 == 0 ? stripeA : stripeB);
    }

    const QColor grain = MiniDraw::withOpacity(MiniPalette::yellow(), 0.1);
    // The specks come from i alone, so they stay in place from frame to frame. For i = 10, y is 48
    // + 58 = 106 and the flat offset is 86 - 105 = -19, which the depth scale brings to about
    // -16.7.
    for (int i = 0; i <= 64; ++i) {
        const double y = 48 + (17 * i) % 112;
        const double x = 160 + depthScale(y) * ((71 * i) % 208 - 105);
        canvas.fill(x, y, 2, 1, grain);
    }

    const QColor& line = MiniPalette::white();
    // The projection is linear in y, so joining two projected ends gives the true edge of the
    // court.
    for (const double x : { 65.0, 82.0, 238.0, 255.0 })
        canvas.blockLine(project(x, 49), 49, project(x, 153), 153, 1, line);
    for (const double y : { 49.0, 153.0 })
        canvas.blockLine(project(65, y), y, project(255, y), y, 1, line);
    for (const double y : { 77.0, 122.0 })
        canvas.blockLine(project(82, y), y, project(238, y), y, 1, line);
    canvas.blockLine(160, 77, 160, 122, 1, line);
    canvas.fill(160, 151, 1, 4, line);

    std::optional<MiniPixels::Moving> moving;
    moving.emplace(canvas);
    if (phase == 1) {
        const double zx = project(state["toX"], 146);
        const double p = progress(state);
        // The same 0.8 at which returnBall starts to accept a hit, so the prompt appears just as a
        // tap can work.
        const bool late = p >= 0.8;
        const QColor zone = late ? MiniPalette::yellow() : MiniDraw::withOpacity(MiniPalette::cyan(), 0.6);
        canvas.blockLine(zx - 10, 149, zx + 10, 149, 1, zone);
        canvas.blockLine(zx - 10, 149, zx - 10, 146, 1, zone);
        canvas.blockLine(zx + 10, 149, zx + 10, 146, 1, zone);
        if (late)
            canvas.scaledText(QStringLiteral("TAP!"), 6, MiniPalette::yellow(), zx, 158, MiniPixels::Anchor::top);
    }

    player(canvas, project(state["opponentX"], 54), 55, MiniPalette::cyan(), state["opponentSwing"] > 0, -1, 0.8);

    const double ballY = state["ballY"];
    // A ball beyond the net's row is painted before the net and hidden by it. From row 99 on, the
    // matching test further down paints it over the net and the player.
    if (phase != 0 && ballY < 99)
        drawBall(canvas, state);

    moving.reset();
    drawNet(canvas);
    moving.emplace(canvas);

    const double flash = state["bounceFlash"];
    if (flash > 0) {
        const double bounceY = state["bounceY"];
        const double cx = project(state["bounceX"], bounceY);
        // The mark widens from 3 to about 7.8 as the flash runs out, while its opacity falls from
        // 0.84 to 0.
        const double half = 3 + 17 * (0.28 - flash);
        canvas.blockLine(
            cx - half, bounceY, cx + half, bounceY, 1, MiniDraw::withOpacity(MiniPalette::yellow(), 3 * flash));
        canvas.fill(cx - half - 1, bounceY - 2, 2, 2, MiniPalette::white());
        canvas.fill(cx + half, bounceY - 2, 2, 2, MiniPalette::white());
    }

    const double playerX = state["playerX"];
    player(canvas, project(playerX, 151), 156, MiniPalette::red(), state["swing"] > 0,
        state["ballX"] >= playerX ? 1 : -1, 1.1);

    if (phase != 0 && ballY >= 99)
        drawBall(canvas, state);
    moving.reset();

    drawHUD(canvas, state);
}

void TennisGame::drawCrowd(MiniPixels& canvas, const MiniState& state) const
{
    canvas.fill(0, 18, 320, 26, standsColor);

    const std::array<const QColor*, 5> shirts { &MiniPalette::white(), &MiniPalette::cyan(), &MiniPalette::yellow(),
        &MiniPalette::red(), &MiniPalette::purple() };
    // Between points, once one has been won, a wave runs along the stands by one spectator every 1/7 s.
    const bool celebrating = state["phase"] == 0 && state["points"] > 0;
    // Each step of the wave moves the cheering places one to the left: at 7 they are i = 1, 5, 9
    // and so on, at 8 they are 0, 4, 8.
    const double wave = std::trunc(7 * state.elapsed);
    const QColor rail = MiniDraw::withOpacity(MiniPalette::cyan(), 0.18);
    for (int r = 0; r < 3; ++r) {
        canvas.fill(3, 7 * r + 22, 314, 1, rail);
        for (int i = 0; i <= 42; ++i) {
            const double x = 8 * i - 3 * r;
            const bool cheers = celebrating && std::fmod(i + wave, 4) == 0;
            const double top = 7 * r + (cheers ? 19 : 20);
            // Stepping by 3 through five shirts gives neighbours different colours; the first row
            // runs 0, 3, 1, 4, 2 and repeats.
            const QColor& shirt = *shirts[std::size_t((r + 3 * i) % 5)];
            canvas.fill(x + 2, top, 2, 2, spectatorSkin);
            canvas.fill(x + 1, top + 2, 4, 3, shirt);
            if (cheers) {
                canvas.fill(x, top, 1, 3, shirt);
                canvas.fill(x + 5, top, 1, 3, shirt);
            }
        }
    }

    canvas.fill(0, 41, 320, 5, wallColor);
    const QColor dash = MiniDraw::withOpacity(MiniPalette::yellow(), 0.65);
    for (int j = 0; j <= 8; ++j)
        canvas.fill(6 + 36 * j, 42, 17, 1, dash);

    const QColor leaves = MiniDraw::withOpacity(MiniPalette::green(), 0.7);
    for (int j = 0; j <= 5; ++j) {
        const double yc = 52 + 18 * j;
        canvas.disc(19, yc, 6, bushColor);
        canvas.disc(17, yc - 2, 4, leaves);
        canvas.fill(11, yc + 5, 13, 3, planterColor);
    }

    canvas.fill(285, 70, 19, 3, chairRail);
    canvas.fill(287, 72, 2, 8, MiniPalette::ink());
    canvas.fill(301, 72, 2, 8, MiniPalette::ink());
    canvas.blockLine(281, 84, 286, 109, 1, MiniPalette::white());
    canvas.blockLine(295, 84, 291, 109, 1, MiniPalette::white());
    canvas.fill(279, 82, 17, 3, MiniPalette::yellow());
    canvas.fill(285, 76, 6, 6, MiniPalette::navy());
    canvas.fill(286, 73, 4, 4, spectatorSkin);
}

void TennisGame::drawNet(MiniPixels& canvas) const
{
    canvas.fill(73, 90, 173, 11, MiniDraw::withOpacity(MiniPalette::ink(), 0.5));
    const QColor mesh = MiniDraw::withOpacity(MiniPalette::white(), 0.45);
    for (const double y : { 92.0, 95.0, 98.0 })
        canvas.blockLine(netLeft, y, netRight, y, 1, mesh);
    for (int x = 73; x <= 245; x += 4)
        canvas.fill(x, 91, 1, 11, MiniPalette::ink());
    // Posts and tape come after the mesh so that they cover its ends and top edge.
    canvas.fill(71, 87, 3, 17, MiniPalette::white());
    canvas.fill(246, 87, 3, 17, MiniPalette::white());
    canvas.fill(73, 89, 173, 2, MiniPalette::white());
    canvas.blockLine(netLeft, 104, netRight, 104, 2, MiniDraw::withOpacity(MiniPalette::ink(), 0.25));
}

void TennisGame::drawBall(MiniPixels& canvas, const MiniState& state) const
{
    const double ballY = state["ballY"];
    const double sx = project(state["ballX"], ballY);
    // The shadow stays on the ground row while the ball is lifted by its height, so the gap
    // between them shows how high it is.
    const double by = ballY - ballHeight(state);
    canvas.fill(sx - 3, ballY + 1, 6, 2, MiniDraw::withOpacity(MiniPalette::ink(), 0.4));
    // The trail lies behind the flight: above the ball while it comes towards the player.
    const double d = state["phase"] == 1 ? -1 : 1;
    canvas.fill(sx - 1, by + 4 * d, 2, 2, MiniDraw::withOpacity(MiniPalette::yellow(), 0.65));
    canvas.fill(sx, by + 7 * d, 1, 2, MiniDraw::withOpacity(MiniPalette::yellow(), 0.3));
    canvas.disc(sx, by, 2, MiniPalette::yellow());
    canvas.fill(sx - 1, by - 1, 2, 1, MiniPalette::white());
}

// The anchor (x, y) is at the feet: the sprite's 12 rows rise from y. The facing is 1 or -1 and
// mirrors only the arm, racket and swing streaks, not the body.
void TennisGame::player(
    MiniPixels& canvas, double x, double y, const QColor& shirt, bool swinging, double facing, double scale) const
{
    const double s = scale;
    const double f = facing;
    canvas.fill(x - 6 * s, y - 1, 17 * s, 3, MiniDraw::withOpacity(MiniPalette::ink(), 0.32));
    // Cells are spaced by the scale but sized up to a whole pixel, 1 at scale 0.8 and 2 at 1.1, so
    // no gaps open between them.
    const double cell = std::ceil(s);
    for (std::size_t r = 0; r < figureSprite.size(); ++r) {
        for (std::size_t c = 0; c < figureSprite[r].size(); ++c) {
            const QColor* color = nullptr;
            switch (figureSprite[r][c]) {
            case 'h':
                color = &MiniPalette::ink();
                break;
            case 's':
                color = &figureSkin;
                break;
            case 'r':
                color = &shirt;
                break;
            case 'w':
                color = &MiniPalette::white();
                break;
            default:
                break;
            }
            if (color)
                canvas.fill(x - 5 * s + double(c) * s, y - 12 * s + double(r) * s, cell, cell, *color);
        }
    }

    const double hx = x + f * (swinging ? 19 : 11) * s;
    const double hy = y - (swinging ? 15 : 7) * s;
    canvas.blockLine(x + 4 * f * s, y - 7 * s, hx, hy, 2, figureSkin);

    // Scales are the game's own constants (0.8, 1.1); the bound only keeps the whole radius in range.
    const auto radius = [](double r) { return std::max(int(rules::clamp(std::trunc(r), 0, 400)), 1); };
    // Truncation gives radii 4 and 3 for the near player and 3 and 2 for the far one, leaving a
    // yellow rim one pixel wide around the ink at both sizes.
    canvas.disc(hx, hy - 3, radius(4 * s), MiniPalette::yellow());
    canvas.disc(hx, hy - 3, radius(3 * s), MiniPalette::ink());
    canvas.blockLine(hx - 2, hy - 4, hx + 2, hy - 4, 1, MiniPalette::white());
    canvas.blockLine(hx - 2, hy - 2, hx + 2, hy - 2, 1, MiniPalette::white());
    canvas.blockLine(hx, hy - 6, hx, hy, 1, MiniPalette::white());

    if (swinging) {
        canvas.blockLine(hx - 8 * f, hy - 6, hx - 3 * f, hy - 7, 1, MiniPalette::cyan());
        canvas.blockLine(hx - 10 * f, hy - 3, hx - 5 * f, hy - 4, 1, MiniPalette::white());
    }
}

void TennisGame::drawHUD(MiniPixels& canvas, const MiniState& state) const
{
    using Anchor = MiniPixels::Anchor;
    const double phase = state["phase"];

    canvas.fill(0, 0, 320, 18, MiniPalette::ink());
    canvas.scaledText(QStringLiteral("TENNIS"), 9, MiniPalette::yellow(), 5, 4, Anchor::topLeading);
    canvas.scaledText(MiniPixels::number(state.score, "%05lld"), 8, QColor(Qt::white), 60, 5, Anchor::topLeading);
    canvas.scaledText(QStringLiteral("PTS ") + MiniPixels::number(MiniPixels::whole(state["points"])), 6,
        MiniPalette::cyan(), 111, 6, Anchor::topLeading);
    canvas.scaledText(QStringLiteral("LIFE"), 6, MiniPalette::white(), 160, 6, Anchor::topLeading);
    for (int i = 0; i < 3; ++i)
        canvas.disc(189 + 9 * i, 9, 2, i < state.lives ? MiniPalette::yellow() : MiniPalette::navy());
    // Rounded up, so the clock shows 1 through the last second and reaches 0 only when time is up.
    const std::int64_t timeLeft = std::max<std::int64_t>(rules::toInt64(std::ceil(state.duration - state.elapsed)), 0);
    canvas.scaledText(
        QStringLiteral("TIME ") + MiniPixels::number(timeLeft), 8, MiniPalette::yellow(), 313, 5, Anchor::topTrailing);
    canvas.fill(0, 17, 320, 1, MiniPalette::green());

    canvas.fill(0, 167, 320, 13, MiniPalette::ink());
    canvas.scaledText(
        QStringLiteral("COMBO ") + MiniPixels::number(MiniPixels::whole(state["combo"])) + QStringLiteral("/5"), 6,
        MiniPalette::cyan(), 5, 171, Anchor::topLeading);
    canvas.scaledText(QStringLiteral("BOUNCE"), 6, MiniPalette::white(), 86, 171, Anchor::topLeading);
    // The bar stands for the flight progress 0 ... 1.1; the green zone is the hit window from 0.8.
    canvas.fill(121, 171, 91, 5, MiniPalette::navy());
    // Progress 0.8 falls at 121 + 91 * 0.8 / 1.1, about 187. The yellow mark at 198 is the centre
    // of the perfect window, 0.94.
    canvas.fill(187, 171, 25, 5, MiniDraw::withOpacity(MiniPalette::green(), 0.65));
    canvas.fill(198, 171, 5, 5, MiniPalette::yellow());
    if (phase == 1) {
        const MiniPixels::Moving marker(canvas);
        canvas.fill(121 + 91 * std::min(progress(state), 1.1) / 1.1, 169, 2, 9, MiniPalette::white());
    }
    canvas.scaledText(phase != 0 ? QStringLiteral("TAP IN GREEN") : QStringLiteral("NEXT SERVE"), 6,
        MiniPalette::yellow(), 313, 171, Anchor::topTrailing);

    if (state.elapsed < state.messageUntil) {
        // The box follows the text length until the cap: 20 characters give 96 pixels, and beyond
        // 67 it stays at 294.
        const double w = std::min(4.2 * MiniPixels::characterCount(state.message) + 12, 294.0);
        canvas.fill(160 - w / 2, 25, w, 13, MiniDraw::withOpacity(MiniPalette::ink(), 0.93));
        canvas.scaledText(QString::fromStdString(state.message), 6.5, MiniPalette::yellow(), 160, 28, Anchor::top);
    }
}

MiniGameDefinition TennisGame::definition() const
{
    MiniGameDefinition game = miniGameDefinition(*this, accent());
    game.layered = true;
    return game;
}
