// Rally's rules: steering, road and off-road, speed and distance points, waves of traffic and tokens, turbo, crashes.
#include "MiniGames/RallyGame.h"

#include "Common/RulesMath.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

namespace {

// Writes a named value without building a key string when the entry already exists.
void set(MiniState& state, std::string_view key, double value)
{
    const auto found = state.values.find(key);
    if (found != state.values.end())
        found->second = value;
    else
        state.values.emplace(std::string(key), value);
}

// A count-down falls by the time step and stops at 0.
void countDown(MiniState& state, std::string_view key, double dt)
{
    set(state, key, std::max(state[key] - dt, 0.0));
}

// Lane -1, 0 or +1 from a draw: the integer part of 3u, at most 2, shifted down by one.
int third(double u)
{
    return std::min(int(std::floor(3 * u)), 2);
}

MiniEntity roadEntity(std::string_view kind, double lane, double y, double w, double h, double variant)
{
    MiniEntity e;
    e.kind = std::string(kind);
    e.x = 0;
    e.y = y;
    e.vx = lane;
    e.vy = 0;
    e.w = w;
    e.h = h;
    e.age = 0;
    e.value = variant;
    e.hp = 1;
    return e;
}

} // namespace

MiniState RallyGame::makeState(std::uint64_t seed) const
{
    MiniState state;
    state.elapsed = 0;
    state.duration = 90;
    state.score = 0;
    state.lives = 3;
    state.finished = false;
    state.values = { { "carX", 160 }, { "speed", 66 }, { "spawnIn", 2.2 }, { "nextDistancePoint", 24 } };
    state.message = "FIND THE GAP \u00b7 TAP FOR TURBO";
    state.messageUntil = 2.5;
    state.rng = seed == 0 ? 1 : seed;
    state.nextID = 1;
    return state;
}

double RallyGame::roadCenter(double y, const MiniState& state) const
{
    const double d = state["distance"];
    const double r = playerY - y;
    return 160 + 21 * std::sin(d / 290 + r / 75) + 9 * std::sin(d / 670 + r / 135);
}

void RallyGame::crash(MiniState& state, const std::string& message) const
{
    state.lives = state.lives > 0 ? state.lives - 1 : 0;
    state.message = message;
    state.messageUntil = state.elapsed + 1;
    if (state.lives == 0)
        state.finished = true;
    set(state, "invulnerable", 1.5);
    set(state, "boost", 0);
}

void RallyGame::spawnWave(MiniState& state) const
{
    const int lane = third(state.nextRandom()) - 1;
    const int variant = third(state.nextRandom());
    state.spawn(roadEntity("traffic", lane, -16, 12, 22, variant));

    int tokenLane = 0;
    if (lane == 0)
        tokenLane = state.nextRandom() < 0.5 ? -1 : 1;

    if (state.elapsed > 35) {
        // Drawn whether or not a second car follows, so the sequence does not depend on the outcome.
        if (state.nextRandom() < 0.4) {
            // The three lanes sum to 0, so the one left free by the first car and the token is minus their sum.
            const int secondLane = -(lane + tokenLane);
            state.spawn(roadEntity("traffic", secondLane, -16, 12, 22, (variant + 1) % 3));
        }
    }

    state.spawn(roadEntity("token", tokenLane, -42, 8, 8, 0));
}

void RallyGame::payDistance(MiniState& state) const
{
    const double distance = state["distance"];
    if (!std::isfinite(distance))
        return;
    double next = state["nextDistancePoint"];
    if (!(next <= distance))
        return;
    for (int i = 0; i < distanceStepsPerFrame && next <= distance; ++i) {
        state.score = rules::addSaturating(state.score, std::int64_t(3));
        next += 24;
    }
    if (next <= distance) {
        // Only a restored distance far ahead of its next point gets here: pay the rest at once, and when adding
        // 24 no longer moves a number that large, put the next point just past the distance so the frame ends.
        const double steps = std::floor((distance - next) / 24) + 1;
        state.score = rules::addSaturating(state.score, rules::toInt64(3 * steps));
        next += 24 * steps;
        if (!(next > distance))
            next = std::nextafter(distance, std::numeric_limits<double>::infinity());
    }
    set(state, "nextDistancePoint", next);
}

void RallyGame::update(MiniState& state, double delta, const MiniInput& input) const
{
    const double dt = delta;
    if (state.finished || !std::isfinite(dt) || dt <= 0)
        return;

    countDown(state, "boost", dt);
    countDown(state, "cooldown", dt);
    countDown(state, "invulnerable", dt);

    // Steering toward the aim, at most 230 units per second.
    const double a = rules::clamp(input.x, 0, 1);
    const double target = 160 + 250 * (a - 0.5);
    const double carX = state["carX"];
    const double reach = std::min(std::fabs(target - carX), 230 * dt);
    const double newCarX = carX + (carX > target ? -reach : reach);
    set(state, "carX", newCarX);

    // The road as it was before this frame's travel.
    const double off = std::fabs(newCarX - roadCenter(playerY, state));
    const bool offRoad = off > roadHalfWidth - 7;

    double base = 66 + std::min(0.5 * state.elapsed, 42.0);
    if (state["boost"] > 0)
        base += 65;
    const double speed = offRoad ? base * 0.42 : base;
    set(state, "speed", speed);
    set(state, "distance", state["distance"] + dt * speed);
    set(state, "offRoad", offRoad ? state["offRoad"] + dt : 0.0);

    if (state["offRoad"] >= 0.9 && !(state["invulnerable"] > 0)) {
        crash(state, "BACK ON THE ROAD!");
        set(state, "offRoad", 0);
    }
    if (state.finished)
        return;

    payDistance(state);

    const double spawnIn = state["spawnIn"] - dt;
    set(state, "spawnIn", spawnIn);
    if (!(spawnIn > 0)) {
        spawnWave(state);
        set(state, "spawnIn", std::max(1.5 - 0.007 * state.elapsed, 0.8));
    }

    // A new list is built from the old one; crashes and awards never touch the entities, so nothing here refers
    // into a list that changes.
    std::vector<MiniEntity> previous = std::move(state.entities);
    std::vector<MiniEntity> kept;
    kept.reserve(previous.size());
    const double limitY = playerY + 17;
    for (MiniEntity& e : previous) {
        const bool traffic = e.kind == "traffic";
        e.age += dt;
        e.y += dt * speed * (traffic ? 0.73 : 1.0);
        e.x = roadCenter(e.y, state) + laneSpacing * e.vx;
        const double car = state["carX"];
        const double dx = std::fabs(e.x - car);
        const double dy = std::fabs(e.y - playerY);

        if (e.kind == "token" && dx < 12 && dy < 11) {
            if (state["boost"] > 0)
                state.award(60, "TURBO TOKEN +60");
            else
                state.award(40, "TOKEN +40");
            set(state, "tokens", state["tokens"] + 1);
            continue;
        }
        if (traffic && dx < 12.5 && dy < 15 && !(state["invulnerable"] > 0)) {
            crash(state, "TRAFFIC! -1 LIFE");
            if (state.finished)
                break;
            continue;
        }
        if (traffic && e.hp >= 1 && e.y > limitY) {
            e.hp = 0;
            set(state, "overtakes", state["overtakes"] + 1);
            if (dx < 25)
                state.award(20, "CLOSE PASS +20");
            else
                state.award(12, "PASS +12");
        }
        if (e.y < 195)
            kept.push_back(std::move(e));
    }
    state.entities = std::move(kept);

    if (!state.finished && state.elapsed >= state.duration) {
        state.award(180, "FINISH! +180");
        state.finished = true;
    }
}

void RallyGame::action(MiniState& state, const MiniInput&) const
{
    if (state.finished || state["cooldown"] > 0)
        return;
    set(state, "boost", 1.4);
    set(state, "cooldown", 4.8);
    state.message = "TURBO!";
    state.messageUntil = state.elapsed + 0.65;
}

void RallyGame::draw(QPainter& context, const MiniState&, const MiniInput&) const
{
    MiniDraw::fill(context, 0, 0, 320, 180, MiniPalette::ink());
}

MiniGameDefinition RallyGame::definition() const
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
    const RallyGame game = *this;
    d.makeState = [game](std::uint64_t seed) { return game.makeState(seed); };
    d.update = [game](MiniState& state, double delta, const MiniInput& input) { game.update(state, delta, input); };
    d.action = [game](MiniState& state, const MiniInput& input) { game.action(state, input); };
    d.draw = [game](QPainter& context, const MiniState& state, const MiniInput& input) {
        game.draw(context, state, input);
    };
    return d;
}
