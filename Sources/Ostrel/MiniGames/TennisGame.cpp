// Tennis rules: the player's run, serves, flights and bounces, the swing with its buffer, returns, misses, points.
#include "MiniGames/TennisGame.h"

#include "Common/RulesMath.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace {

constexpr double farLine = 54;
constexpr double nearLine = 146;
constexpr double bounceAt = 0.66;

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
    if (std::fabs(target - x) <= m)
        return target;
    return x <= target ? x + m : x - m;
}

// The combo as a whole count, kept far inside the 64-bit range so the scoring arithmetic cannot overflow even for
// a damaged restored value.
std::int64_t comboCount(double combo)
{
    constexpr std::int64_t bound = std::int64_t(1) << 50;
    return std::clamp(rules::toInt64(combo), -bound, bound);
}

// A new flight from the opponent's position toward the player's line.
void launchTowardPlayer(MiniState& state)
{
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
    state.rng = seed == 0 ? 1 : seed;
    return state;
}

double TennisGame::progress(const MiniState& state)
{
    const double duration = state["flightDuration"];
    // Written so that a duration that is not a number also counts as 0.1.
    return state["flight"] / (duration > 0.1 ? duration : 0.1);
}

double TennisGame::ballHeight(const MiniState& state)
{
    const double q = rules::clamp(progress(state), 0, 1.1);
    if (q < bounceAt)
        return 17 * std::sin(std::numbers::pi * q / bounceAt);
    return std::max(0.0, 7 * std::sin(std::numbers::pi * (q - bounceAt) / 0.44));
}

bool TennisGame::returnBall(MiniState& state) const
{
    const double p = progress(state);
    if (state["phase"] != 1 || !(p >= 0.8 && p <= 1.1))
        return false;
    const double ballX = state["ballX"];
    const double playerX = state["playerX"];
    if (!(std::fabs(playerX - ballX) <= 25))
        return false;

    const double offset = ballX - playerX;
    const double base = 160 + 175 * (state["swingAim"] - 0.5);
    const bool perfect = std::fabs(p - 0.94) <= 0.065;

    set(state, "combo", state["combo"] + 1);
    set(state, "bestCombo", std::max(state["bestCombo"], state["combo"]));
    set(state, "returns", state["returns"] + 1);
    set(state, "swingBuffer", 0);
    set(state, "swing", 0.24);
    set(state, "perfect", perfect ? 1 : 0);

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

void TennisGame::opponentReturn(MiniState& state) const
{
    const double side = state.nextRandom();
    const double distance = state.nextRandom();
    set(state, "opponentSwing", 0.25);
    const double reach = std::min(0.25 * state.elapsed, 15.0) + 28 + 37 * distance;
    set(state, "toX", rules::clamp(side < 0.5 ? 160 - reach : 160 + reach, 80, 240));
    set(state, "flightDuration", 1.8 - std::min(0.005 * state.elapsed + 0.025 * state["combo"], 0.35));
    launchTowardPlayer(state);
}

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

void TennisGame::winPoint(MiniState& state) const
{
    const std::int64_t value = rules::toInt64(120 + 10 * state["combo"]);
    set(state, "points", state["points"] + 1);
    state.award(value, "POINT WON! +" + std::to_string(value));
    set(state, "phase", 0);
    set(state, "serveIn", 1.25);
    set(state, "swingBuffer", 0);
}

void TennisGame::update(MiniState& state, double delta, const MiniInput& input) const
{
    const double dt = delta;
    if (state.finished || !std::isfinite(dt) || dt <= 0)
        return;

    countDown(state, "swingCooldown", dt);
    countDown(state, "swing", dt);
    countDown(state, "opponentSwing", dt);
    countDown(state, "bounceFlash", dt);

    // Written so that an aim that is not a number runs to the left end too.
    const double target = input.x >= 0 ? 70 + 180 * std::min(input.x, 1.0) : 70;
    set(state, "playerX", approach(state["playerX"], target, 240 * dt));

    const double phase = state["phase"];
    if (phase == 0) {
        set(state, "opponentX", approach(state["opponentX"], 160, 75 * dt));
        set(state, "serveIn", state["serveIn"] - dt);
        if (!(state["serveIn"] > 0))
            serve(state);
    } else {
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
            if (state["swingBuffer"] > 0)
                (void)returnBall(state);
            if (state["phase"] == 1 && p > 1.1)
                miss(state);
        } else {
            if (p > 0.16) {
                const double speed = 96 - std::min(5 * state["combo"], 30.0);
                set(state, "opponentX", approach(state["opponentX"], state["toX"], speed * dt));
            }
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

    countDown(state, "swingBuffer", dt);

    if (!state.finished && state.elapsed >= state.duration) {
        state.award(100, "MATCH COMPLETE! +100");
        state.finished = true;
    }
}

void TennisGame::action(MiniState& state, const MiniInput& input) const
{
    if (state.finished || state["phase"] != 1 || state["swingCooldown"] > 0)
        return;
    set(state, "swingCooldown", 0.3);
    set(state, "swing", 0.24);
    set(state, "swingBuffer", 0.18);
    set(state, "swingAim", rules::clamp(input.x, 0, 1));
    const double p = progress(state);
    if (!returnBall(state) && p < 0.7) {
        state.message = "WAIT FOR THE BOUNCE";
        state.messageUntil = state.elapsed + 0.5;
    }
}

void TennisGame::draw(QPainter& context, const MiniState&, const MiniInput&) const
{
    MiniDraw::fill(context, 0, 0, 320, 180, MiniPalette::ink());
}

MiniGameDefinition TennisGame::definition() const
{
    MiniGameDefinition d;
    d.id = id;
    d.title = title;
    d.tagline = tagline;
    d.instructions = instructions;
    d.unlockScore = unlockScore;
    d.accent = accent();
    d.actionLabel = actionLabel;
    d.showsCrosshair = showsCrosshair;
    const TennisGame game = *this;
    d.makeState = [game](std::uint64_t seed) { return game.makeState(seed); };
    d.update = [game](MiniState& state, double delta, const MiniInput& input) { game.update(state, delta, input); };
    d.action = [game](MiniState& state, const MiniInput& input) { game.action(state, input); };
    d.draw = [game](QPainter& context, const MiniState& state, const MiniInput& input) {
        game.draw(context, state, input);
    };
    return d;
}
