// Marble run rules: board set-up, tilt, sub-stepped rolling with wall rebounds, holes, gems, the cup and sparks.
#include "MiniGames/MarbleRunGame.h"

#include "Common/RulesMath.h"
#include "MiniGames/MiniRuleHelpers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using minirules::set;
using minirules::show;

namespace {

struct Box
{
    double left, top, width, height;
};
struct Point
{
    double x, y;
};

constexpr Box walls[] = {
    { 10, 27, 300, 6 },
    { 10, 163, 300, 6 },
    { 10, 27, 6, 142 },
    { 304, 27, 6, 142 },
    { 84, 27, 8, 100 },
    { 158, 65, 8, 104 },
    { 232, 27, 8, 100 },
};
constexpr Point boardOneHoles[] = { { 64, 86 }, { 141, 115 }, { 181, 122 }, { 291, 111 } };
constexpr Point boardTwoHoles[] = { { 106, 60 }, { 215, 76 } };
constexpr Point boardThreeHoles[] = { { 63, 61 }, { 255, 132 } };
constexpr Point gems[] = { { 44, 122 }, { 121, 85 }, { 198, 103 }, { 275, 88 } };
constexpr Point cup = { 275, 45 };
constexpr Point start = { 42, 47 };

constexpr double deadZone = 0.055;
// Sub-steps per second of rolling; the frame's time is capped at 0.1 s, so at most 12 sub-steps.
constexpr double rollRate = 120;
constexpr double wallRebound = 0.18;

double distance(double ax, double ay, double bx, double by)
{
    const double dx = ax - bx;
    const double dy = ay - by;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

MiniState MarbleRunGame::makeState(std::uint64_t seed) const
{
    MiniState state;
    state.elapsed = 0;
    state.duration = 90;
    state.score = 0;
    state.lives = 3;
    state.finished = false;
    state.rng = std::max<std::uint64_t>(seed, 1);
    state.nextID = 1;
    set(state, "board", 1);
    setUpBoard(state);
    show(state, "TILT TO ROLL · TAP TO BRAKE", 2.5);
    return state;
}

void MarbleRunGame::setUpBoard(MiniState& state) const
{
    state.entities.clear();
    set(state, "x", start.x);
    set(state, "y", start.y);
    set(state, "vx", 0);
    set(state, "vy", 0);
    set(state, "checkpointX", start.x);
    set(state, "checkpointY", start.y);
    set(state, "gems", 0);
    set(state, "roll", 0);
    set(state, "brakeUntil", 0);
    set(state, "brakeReadyAt", state.elapsed);
    set(state, "respawnUntil", state.elapsed + 0.55);

    for (const Box& b : walls)
        state.spawn(minirules::entity("wall", b.left + b.width / 2, b.top + b.height / 2, b.width, b.height));
    const auto addHoles = [&state](const auto& holes, double diameter) {
        for (const Point& p : holes)
            state.spawn(minirules::entity("hole", p.x, p.y, diameter, diameter));
    };
    const double board = state["board"];
    addHoles(boardOneHoles, 18);
    if (board >= 2)
        addHoles(boardTwoHoles, 16);
    if (board >= 3)
        addHoles(boardThreeHoles, 16);
    for (int i = 0; i < 4; ++i) {
        MiniEntity gem = minirules::entity("gem", gems[i].x, gems[i].y, 10, 12);
        gem.value = i + 1;
        state.spawn(std::move(gem));
    }
    state.spawn(minirules::entity("finish", cup.x, cup.y, 23, 18));
}

double MarbleRunGame::tilt(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double c = rules::clamp(2 * (v - 0.5), -1, 1);
    if (std::abs(c) <= deadZone)
        return 0;
    return minirules::sign(c) * (std::abs(c) - deadZone) / 0.945;
}

void MarbleRunGame::update(MiniState& state, double delta, const MiniInput& input) const
{
    if (state.finished || !std::isfinite(delta) || delta <= 0)
        return;
    ageSparks(state, delta);
    if (state.elapsed < state["respawnUntil"])
        return;

    const double tx = tilt(input.x);
    const double ty = tilt(input.y);
    const bool braking = state.elapsed < state["brakeUntil"];
    const double board = state["board"];
    const double a = (135 + 12 * (board - 1)) * (braking ? 0.22 : 1.0);
    const double vmax = 78 + 5 * (board - 1);
    const double h = std::min(delta, 0.1);
    const int n = minirules::subSteps(rollRate, h, 12);
    const double s = h / n;
    const double f = std::exp((braking ? -12.0 : -1.45) * s);

    for (int i = 0; i < n; ++i) {
        double vx = (state["vx"] + tx * a * s) * f;
        double vy = (state["vy"] + ty * a * s) * f;
        const double speed = std::sqrt(vx * vx + vy * vy);
        if (speed > vmax) {
            const double scale = vmax / speed;
            vx *= scale;
            vy *= scale;
        }
        set(state, "vx", vx);
        set(state, "vy", vy);
        moveMarble(state, s);
        const double mx = state["vx"];
        const double my = state["vy"];
        set(state, "roll", state["roll"] + s * std::sqrt(mx * mx + my * my) * 0.15);
        if (collectOrFall(state))
            break;
    }
}

void MarbleRunGame::moveMarble(MiniState& state, double delta) const
{
    const double r = marbleRadius;
    const double y = state["y"];
    double vx = state["vx"];
    double vy = state["vy"];
    double nx = state["x"] + vx * delta;
    for (const MiniEntity& wall : state.entities) {
        if (wall.kind != "wall")
            continue;
        const double minX = wall.x - wall.w / 2 - r;
        const double maxX = wall.x + wall.w / 2 + r;
        const double minY = wall.y - wall.h / 2 - r;
        const double maxY = wall.y + wall.h / 2 + r;
        if (minX < nx && nx < maxX && minY < y && y < maxY) {
            nx = vx < 0 ? maxX : minX;
            vx = -wallRebound * vx;
        }
    }
    double ny = y + vy * delta;
    for (const MiniEntity& wall : state.entities) {
        if (wall.kind != "wall")
            continue;
        const double minX = wall.x - wall.w / 2 - r;
        const double maxX = wall.x + wall.w / 2 + r;
        const double minY = wall.y - wall.h / 2 - r;
        const double maxY = wall.y + wall.h / 2 + r;
        if (minX < nx && nx < maxX && minY < ny && ny < maxY) {
            ny = vy < 0 ? maxY : minY;
            vy = -wallRebound * vy;
        }
    }
    set(state, "vx", vx);
    set(state, "vy", vy);
    // The inner faces of the rails less the radius; a NaN position lands on the low edge.
    set(state, "x", rules::clamp(nx, 20, 300));
    set(state, "y", rules::clamp(ny, 37, 159));
}

bool MarbleRunGame::collectOrFall(MiniState& state) const
{
    const double px = state["x"];
    const double py = state["y"];

    for (const MiniEntity& hole : state.entities) {
        if (hole.kind != "hole" || !(distance(px, py, hole.x, hole.y) < hole.w * 0.5 - 1))
            continue;
        set(state, "fallX", hole.x);
        set(state, "fallY", hole.y);
        set(state, "fallUntil", state.elapsed + 0.55);
        state.lives = std::max<std::int64_t>(rules::addSaturating(state.lives, std::int64_t(-1)), 0);
        show(state, "IN THE HOLE! · CHECKPOINT", 1.0);
        if (state.lives == 0)
            state.finished = true;
        set(state, "x", state["checkpointX"]);
        set(state, "y", state["checkpointY"]);
        set(state, "vx", 0);
        set(state, "vy", 0);
        set(state, "respawnUntil", state.elapsed + 0.8);
        return true;
    }

    for (MiniEntity& gem : state.entities) {
        if (gem.kind != "gem" || gem.hp <= 0 || !(distance(px, py, gem.x, gem.y) < 10))
            continue;
        gem.hp = 0;
        // Copied before the sparks are spawned, which may move the list.
        const double gx = gem.x;
        const double gy = gem.y;
        const double taken = state["gems"] + 1;
        set(state, "gems", taken);
        set(state, "checkpointX", gx);
        set(state, "checkpointY", gy);
        state.award(100, taken == 4 ? "ALL GEMS! · FIND THE CUP" : "GEM +100 · CHECKPOINT");
        addSparks(state, gx, gy);
        break;
    }

    if (state["gems"] != 4)
        return false;
    const auto finish = std::find_if(
        state.entities.begin(), state.entities.end(), [](const MiniEntity& e) { return e.kind == "finish"; });
    if (finish == state.entities.end() || !(distance(px, py, finish->x, finish->y) < 10))
        return false;
    state.award(250, "");
    const double board = state["board"];
    if (board >= 3) {
        const std::int64_t secondsLeft = rules::toInt64(std::floor(std::max(state.duration - state.elapsed, 0.0)));
        const std::int64_t bonus = rules::addSaturating(std::int64_t(300),
            secondsLeft > std::numeric_limits<std::int64_t>::max() / 5 ? std::numeric_limits<std::int64_t>::max()
                                                                       : 5 * secondsLeft);
        state.award(bonus, "THREE BOARDS! · PERFECT ROLL");
        state.finished = true;
        return true;
    }
    set(state, "board", board + 1);
    setUpBoard(state);
    show(state, "BOARD " + std::to_string(rules::toInt64(state["board"])) + " · MORE HOLES!", 1.5);
    return true;
}

void MarbleRunGame::action(MiniState& state, const MiniInput&) const
{
    if (state.finished || state.elapsed < state["brakeReadyAt"] || state.elapsed < state["respawnUntil"])
        return;
    set(state, "vx", state["vx"] * 0.18);
    set(state, "vy", state["vy"] * 0.18);
    set(state, "brakeUntil", state.elapsed + 0.32);
    set(state, "brakeReadyAt", state.elapsed + 0.85);
    show(state, "BRAKE!", 0.35);
}

void MarbleRunGame::addSparks(MiniState& state, double x, double y) const
{
    for (int i = 0; i < 8; ++i) {
        const double u1 = state.nextRandom();
        const double u2 = state.nextRandom();
        const double theta = 2 * std::numbers::pi * u1;
        const double v = 10 + 20 * u2;
        MiniEntity spark = minirules::entity("spark", x, y, 2, 2);
        spark.vx = v * std::cos(theta);
        spark.vy = v * std::sin(theta);
        state.spawn(std::move(spark));
    }
}

void MarbleRunGame::ageSparks(MiniState& state, double delta) const
{
    for (MiniEntity& e : state.entities) {
        if (e.kind != "spark")
            continue;
        e.age += delta;
        e.x += e.vx * delta;
        e.y += e.vy * delta;
    }
    minirules::removeIf(state, [](const MiniEntity& e) { return e.kind == "spark" && e.age > 0.5; });
}

void MarbleRunGame::draw(QPainter& context, const MiniState&, const MiniInput&) const
{
    // The playfield until the game's own drawing lands.
    context.fillRect(QRectF(0, 0, 320, 180), MiniPalette::ink());
}

MiniGameDefinition MarbleRunGame::definition() const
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
    const MarbleRunGame game = *this;
    d.makeState = [game](std::uint64_t seed) { return game.makeState(seed); };
    d.update = [game](MiniState& state, double delta, const MiniInput& input) { game.update(state, delta, input); };
    d.action = [game](MiniState& state, const MiniInput& input) { game.action(state, input); };
    d.draw = [game](QPainter& context, const MiniState& state, const MiniInput& input) {
        game.draw(context, state, input);
    };
    return d;
}
