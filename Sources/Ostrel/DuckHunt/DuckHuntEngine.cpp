// The duck-hunt rules: phases, flight and bounces, rewound shot judgement, rounds and the JSON form.
#include "DuckHunt/DuckHuntEngine.h"

#include "Common/GameRandom.h"
#include "Common/RulesMath.h"
#include "Common/StrictJson.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Tolerance in seconds for comparing times that have been built up from many small additions.
// Without it, rounding in elapsedTime could push a shot aimed exactly at the first or last history
// sample out of range, and update could run an extra step of almost zero length.
constexpr double epsilon = 1e-9;

// Within one playfield beyond every edge. Play keeps a duck far inside: it flies between the walls, rises
// for at most a second when it escapes and falls only until it reaches the grass; one placed farther away
// could fall for hours before it landed.
bool nearPlayfield(const DuckHuntEngine::Point& p)
{
    // A NaN coordinate fails every one of these comparisons, so non-finite points are rejected
    // here too and isValidCheckpoint needs no separate test for them.
    return p.x >= -1 && p.x <= 2 && p.y >= -1 && p.y <= 2;
}

// Entry i here pairs with entry i of phaseNames when parsing, while name() indexes phaseNames by
// the enum's numeric value. Both arrays must therefore follow the enum's order, or a saved phase
// would be read back as another one. The pose and colour tables below obey the same rule.
constexpr std::array<DuckHuntEngine::Phase, 10> allPhases = { DuckHuntEngine::Phase::ready,
    DuckHuntEngine::Phase::roundIntro, DuckHuntEngine::Phase::flying, DuckHuntEngine::Phase::hit,
    DuckHuntEngine::Phase::falling, DuckHuntEngine::Phase::escaping, DuckHuntEngine::Phase::dogHappy,
    DuckHuntEngine::Phase::dogLaugh, DuckHuntEngine::Phase::roundComplete, DuckHuntEngine::Phase::gameOver };
constexpr std::array<const char*, 10> phaseNames = { "ready", "roundIntro", "flying", "hit", "falling", "escaping",
    "dogHappy", "dogLaugh", "roundComplete", "gameOver" };
constexpr std::array<DuckHuntEngine::DuckPose, 4> allPoses = { DuckHuntEngine::DuckPose::flying,
    DuckHuntEngine::DuckPose::hit, DuckHuntEngine::DuckPose::falling, DuckHuntEngine::DuckPose::escaping };
constexpr std::array<const char*, 4> poseNames = { "flying", "hit", "falling", "escaping" };
constexpr std::array<DuckHuntEngine::DuckColor, 3> allColors
    = { DuckHuntEngine::DuckColor::black, DuckHuntEngine::DuckColor::blue, DuckHuntEngine::DuckColor::red };
constexpr std::array<const char*, 3> colorNames = { "black", "blue", "red" };

// The match is exact and case-sensitive. Unknown text gives an empty result, which readEnum turns
// into a read error.
template <typename E, std::size_t N>
std::optional<E> parseName(
    const std::string& text, const std::array<E, N>& cases, const std::array<const char*, N>& names)
{
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i])
            return cases[i];
    return std::nullopt;
}

// A frame index from phase time: the integer part saturates (a restored phase time can be
// far beyond any integer) and the remainder is never negative.
std::int64_t frameIndex(double rate, double time, int frames)
{
    // With rate 10 and 3 frames, time 0.25 gives 2.5, so frame 2; time 0.35 gives 3.5, whose
    // integer part 3 wraps to frame 0.
    return rules::positiveModulo(rules::toInt64(rate * time), frames);
}

nlohmann::json pointJson(const DuckHuntEngine::Point& p)
{
    return nlohmann::json::array({ p.x, p.y });
}

DuckHuntEngine::Point readPoint(const nlohmann::json& value)
{
    if (!value.is_array() || value.size() != 2)
        throw strictjson::ReadError { "a point is two numbers" };
    return { strictjson::asDouble(value[0]), strictjson::asDouble(value[1]) };
}

// Throws ReadError for a name that `parse` does not know, so a save with an unfamiliar phase, pose
// or colour fails as a whole instead of falling back to a default.
template <typename E>
E readEnum(const nlohmann::json& object, const char* key, std::optional<E> (*parse)(const std::string&))
{
    const auto value = parse(strictjson::readString(object, key));
    if (!value)
        throw strictjson::ReadError { std::string("unknown name in ") + key };
    return *value;
}

} // namespace

// The seed is kept twice: randomState moves on with every draw, while initialSeed stays put so
// that start() can rewind to it.
DuckHuntEngine::DuckHuntEngine(std::uint64_t seed)
    : initialSeed(seed)
    , randomState(seed)
{ }

std::string DuckHuntEngine::name(Phase phase)
{
    return phaseNames[std::size_t(phase)];
}

std::string DuckHuntEngine::name(DuckPose pose)
{
    return poseNames[std::size_t(pose)];
}

std::string DuckHuntEngine::name(DuckColor color)
{
    return colorNames[std::size_t(color)];
}

std::optional<DuckHuntEngine::Phase> DuckHuntEngine::parsePhase(const std::string& text)
{
    return parseName(text, allPhases, phaseNames);
}

std::optional<DuckHuntEngine::DuckPose> DuckHuntEngine::parsePose(const std::string& text)
{
    return parseName(text, allPoses, poseNames);
}

std::optional<DuckHuntEngine::DuckColor> DuckHuntEngine::parseColor(const std::string& text)
{
    return parseName(text, allColors, colorNames);
}

// Rewinding the generator to initialSeed makes every run of the same engine meet the same sequence
// of ducks. No duck exists yet: advance() spawns the first one when the round intro ends.
void DuckHuntEngine::start()
{
    randomState = initialSeed;
    score = 0;
    round = 1;
    shotsRemaining = 0;
    results.clear();
    duck.reset();
    perfectBonus = 0;
    elapsedTime = 0;
    phaseTime = 0;
    encounterIndex = 0;
    encounterStart = 0;
    shotHistoryBoundary = 0;
    timeoutFlightEnd.reset();
    velocity = {};
    positionHistory.clear();
    phase = Phase::roundIntro;
}

// The timers in advance() measure from the start of the phase, so a change of phase must also zero
// phaseTime; otherwise the new phase could end at once on time left over from the old one.
void DuckHuntEngine::setPhase(Phase next)
{
    phase = next;
    phaseTime = 0;
}

std::int64_t DuckHuntEngine::hits() const
{
    return std::int64_t(std::count(results.begin(), results.end(), true));
}

// Hits needed out of a round's ten ducks. The bar rises at rounds 11, 13, 15 and 20; from round 20
// on a single escaped duck ends the game in finishEncounter.
std::int64_t DuckHuntEngine::roundTarget(std::int64_t round)
{
    if (round <= 10)
        return 6;
    if (round <= 12)
        return 7;
    if (round <= 14)
        return 8;
    if (round <= 19)
        return 9;
    return 10;
}

// Seconds before a duck gets away: 6.0 in round 1, 5.25 in round 11. Round 27 still gives 4.05,
// and from round 28 the floor of 4.0 applies.
double DuckHuntEngine::flightTime(std::int64_t round)
{
    // In double so that a restored round near the integer limits cannot overflow.
    return std::max(6.0 - 0.075 * (double(round) - 1.0), 4.0);
}

// The colour's numeric value sets the multiplier: black 1, blue 2, red 3. A red duck in round 6 is
// worth 800 * 3 = 2400, so reordering the enum would change the scoring as well as the names.
std::int64_t DuckHuntEngine::pointsFor(std::int64_t round, DuckColor color)
{
    const std::int64_t base = round <= 5 ? 500 : (round <= 10 ? 800 : 1000);
    return base * (std::int64_t(color) + 1);
}

// A negative, zero or non-finite delta changes nothing, and the clocks stand still in `ready` and
// `gameOver`. Time beyond maxUpdate is dropped, not carried over to the next call.
void DuckHuntEngine::update(double deltaTime)
{
    if (!std::isfinite(deltaTime) || deltaTime <= 0)
        return;
    if (phase == Phase::ready || phase == Phase::gameOver)
        return;
    double remaining = std::min(deltaTime, maxUpdate);
    if (remaining <= epsilon)
        return;
    // At most 10 s of 1/120 s sub-steps, so the count is bounded whatever the state holds.
    do {
        // A sub-step can end the game, and the rest of the delta must not run on after that.
        if (phase == Phase::gameOver)
            break;
        const double step = std::min(remaining, maxSubStep);
        advance(step);
        remaining -= step;
    } while (remaining > epsilon);
}

// One sub-step of the phase machine. An intro leads to flying; a hit, set by fire(), leads through
// falling to dogHappy, and an escape leads to dogLaugh. Both dog phases end in finishEncounter(),
// which picks the next duck, roundComplete or gameOver. The clocks advance first, so each limit
// below is tested with dt already counted.
void DuckHuntEngine::advance(double dt)
{
    elapsedTime += dt;
    phaseTime += dt;
    switch (phase) {
    case Phase::ready:
    case Phase::gameOver:
        break;
    case Phase::roundIntro:
        if (phaseTime >= 1.35)
            spawnDuck();
        break;
    case Phase::flying:
        moveFlyingDuck(dt);
        if (phaseTime >= flightTime(round)) {
            // Marks this escape as caused by time and not by spent shells. The miss recorded next
            // is provisional: fire() may still turn it into a hit if a rewound shot falls before
            // this moment.
            timeoutFlightEnd = elapsedTime;
            results.push_back(false);
            setPhase(Phase::escaping);
            if (duck)
                duck->pose = DuckPose::escaping;
        }
        break;
    case Phase::hit:
        if (phaseTime >= 0.18) {
            setPhase(Phase::falling);
            if (duck)
                duck->pose = DuckPose::falling;
        }
        break;
    case Phase::falling:
        if (!duck)
            break;
        // y grows downwards and the fall speeds up with phaseTime. A duck hit at y 0.5 reaches the
        // grass line at 0.83 after roughly 0.57 s.
        duck->position.y += dt * (0.4 + 0.65 * phaseTime);
        duck->flapFrame = frameIndex(8, phaseTime, 2);
        if (duck->position.y >= 0.83) {
            duck.reset();
            setPhase(Phase::dogHappy);
        }
        break;
    case Phase::escaping:
        if (duck) {
            // One second at this speed lifts the duck by 0.78, so even from the lowest flying
            // height, 0.70, it ends at about -0.08, above the top edge.
            duck->position.y -= 0.78 * dt;
            duck->flapFrame = frameIndex(11, phaseTime, 3);
        }
        if (phaseTime >= 1.0) {
            duck.reset();
            setPhase(Phase::dogLaugh);
        }
        break;
    case Phase::dogHappy:
    case Phase::dogLaugh:
        if (phaseTime >= 0.85)
            finishEncounter();
        break;
    case Phase::roundComplete:
        if (phaseTime >= 2.2) {
            // Results are cleared because hits() and the ten-duck check count one round only. The
            // score, elapsedTime and the random state carry on into the next round.
            round = rules::addSaturating(round, std::int64_t(1));
            results.clear();
            perfectBonus = 0;
            shotsRemaining = 0;
            encounterIndex = 0;
            setPhase(Phase::roundIntro);
        }
        break;
    }
}

// Each duck takes exactly three draws, in separate statements so that their order is fixed.
// Adding, removing or swapping a draw changes every later duck of a given seed and of a restored
// game.
void DuckHuntEngine::spawnDuck()
{
    const double u1 = GameRandom::next(randomState);
    const double u2 = GameRandom::next(randomState);
    const double u3 = GameRandom::next(randomState);
    const DuckColor color = allColors[std::size_t(GameRandom::choice(u1, 3))];
    const double direction = u2 < 0.5 ? -1.0 : 1.0;
    // x falls between 0.22 and 0.78, clear of the side walls, and y starts just above the lower
    // bounce line at 0.70.
    const Point start { 0.22 + 0.56 * u3, 0.68 };

    duck = Duck { start, direction > 0, DuckPose::flying, color, 0 };
    // Speed grows from 0.22 in round 1 to 0.451 in round 22 and is capped at 0.46 from round 23.
    // The negative dy sends the duck upwards.
    const double speed = std::min(0.22 + 0.011 * (double(round) - 1.0), 0.46);
    velocity = { direction * speed * 0.86, -0.68 * speed };
    shotsRemaining = 3;
    timeoutFlightEnd.reset();
    // Both limits start at the spawn time, so a rewound shot cannot reach back into the previous
    // duck's flight. The history starts with the spawn point, so position() can answer before the
    // duck has moved.
    encounterStart = elapsedTime;
    shotHistoryBoundary = elapsedTime;
    positionHistory = { PositionSample { elapsedTime, start } };
    setPhase(Phase::flying);
}

void DuckHuntEngine::moveFlyingDuck(double dt)
{
    if (!duck)
        return;
    double x = duck->position.x + dt * velocity.dx;
    double y = duck->position.y + dt * velocity.dy;
    // Overshoot is mirrored at the wall: x 0.06 becomes 0.14 - 0.06 = 0.08. The velocity's sign is
    // set outright instead of flipped, so a duck already heading inwards is never turned back into
    // the wall.
    if (x < 0.07) {
        x = 0.14 - x;
        velocity.dx = std::abs(velocity.dx);
    } else if (x > 0.93) {
        x = 1.86 - x;
        velocity.dx = -std::abs(velocity.dx);
    }
    if (y < 0.12) {
        y = 0.24 - y;
        velocity.dy = std::abs(velocity.dy);
    } else if (y > 0.70) {
        y = 1.40 - y;
        velocity.dy = -std::abs(velocity.dy);
    }
    duck->position = { x, y };
    duck->facingRight = velocity.dx >= 0;
    duck->flapFrame = frameIndex(10, phaseTime, 3);

    positionHistory.push_back({ elapsedTime, duck->position });
    // Keep about half a second, but never fewer than two samples. Counted first and erased
    // at once, so a restored history of any length costs one pass.
    const double horizon = elapsedTime - 0.5;
    // Dropping stops when the second remaining sample is at or past the horizon. The sample just
    // before the horizon therefore survives, and a shot rewound by the full half second can still
    // be interpolated.
    std::size_t drop = 0;
    while (positionHistory.size() - drop > 2 && positionHistory[drop + 1].time < horizon)
        ++drop;
    positionHistory.erase(positionHistory.begin(), positionHistory.begin() + std::ptrdiff_t(drop));
}

// Where the duck was at time t, interpolated between the two samples around it. Times outside the
// recorded span give an empty result instead of an extrapolated guess. The search relies on
// samples being in ascending time order.
std::optional<DuckHuntEngine::Point> DuckHuntEngine::position(double t) const
{
    if (positionHistory.empty())
        return std::nullopt;
    if (t < positionHistory.front().time - epsilon || t > positionHistory.back().time + epsilon)
        return std::nullopt;
    const auto later = std::find_if(
        positionHistory.begin(), positionHistory.end(), [t](const PositionSample& s) { return s.time > t; });
    if (later == positionHistory.begin())
        return positionHistory.front().position;
    if (later == positionHistory.end())
        return positionHistory.back().position;
    const PositionSample& a = *(later - 1);
    const PositionSample& b = *later;
    // `a` is at or before t and `b` is after it, so the divisor is positive. Halfway between
    // samples at x 0.40 and 0.42, f is 0.5 and x is 0.41.
    const double f = rules::clamp((t - a.time) / (b.time - a.time), 0.0, 1.0);
    return Point { a.position.x + f * (b.position.x - a.position.x), a.position.y + f * (b.position.y - a.position.y) };
}

// Judges the shot against the duck's position `rewind` seconds ago, not its present one. Every
// test that returns `ignored` comes before the shell is spent, so an ignored shot costs nothing
// and leaves the state unchanged.
DuckHuntEngine::ShotResult DuckHuntEngine::fire(AimPoint at, double rewind)
{
    // Only an escape by timeout can be contested. When the last shell misses, timeoutFlightEnd is
    // cleared, so that escape stands.
    const bool lateEscape = phase == Phase::escaping && timeoutFlightEnd.has_value() && shotsRemaining > 0;
    if (!((phase == Phase::flying && shotsRemaining > 0) || lateEscape))
        return ShotResult::ignored();
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || at.x < 0 || at.x > 1 || at.y < 0 || at.y > 1)
        return ShotResult::ignored();
    // The limit matches the half second of history that moveFlyingDuck keeps.
    if (!std::isfinite(rewind) || rewind < 0 || rewind > 0.5)
        return ShotResult::ignored();
    const double shotTime = elapsedTime - rewind;
    // If the flight ended at 10.0 and the call comes at 10.2, a rewind of 0.3 is judged at 9.9 and
    // counts, while a rewind of 0.1 lands at 10.1 and is ignored.
    if (lateEscape && *timeoutFlightEnd <= shotTime)
        return ShotResult::ignored();
    if (shotTime < encounterStart - epsilon || shotTime < shotHistoryBoundary - epsilon)
        return ShotResult::ignored();
    const std::optional<Point> q = position(shotTime);
    if (!q || !duck)
        return ShotResult::ignored();

    shotsRemaining -= 1;
    // The target is an ellipse with half-axes 0.05 and 0.08 around the duck. Offsets of 0.03 and
    // 0.04 give 0.36 + 0.25 = 0.61, a hit; 0.04 and 0.06 give 0.64 + 0.5625, a miss.
    const double ex = (at.x - q->x) / 0.05;
    const double ey = (at.y - q->y) / 0.08;
    if (ex * ex + ey * ey <= 1) {
        const std::int64_t points = pointsFor(round, duck->colorType);
        score = rules::addSaturating(score, points);
        if (lateEscape) {
            // The shot came before the flight ran out: the escape is taken back.
            if (!results.empty())
                results.back() = true;
            // The duck has been rising since the timeout, so it is put back where it was shot and
            // falls from there.
            duck->position = *q;
        } else {
            results.push_back(true);
        }
        timeoutFlightEnd.reset();
        setPhase(Phase::hit);
        duck->pose = DuckPose::hit;
        return ShotResult::hit(points);
    }
    // The last shell missed in flight ends the encounter at once. A miss during a late escape
    // needs nothing here, because the timeout has already recorded the result and changed the
    // phase.
    if (phase == Phase::flying && shotsRemaining <= 0) {
        timeoutFlightEnd.reset();
        results.push_back(false);
        setPhase(Phase::escaping);
        duck->pose = DuckPose::escaping;
    }
    return ShotResult::miss();
}

// Runs when the dog's phase is over. The old flight's samples go with the duck, so no shot can be
// judged against them.
void DuckHuntEngine::finishEncounter()
{
    duck.reset();
    positionHistory.clear();
    // At least ten, not exactly ten: a restored round that already holds ten results ends
    // here instead of running forever.
    if (results.size() >= 10) {
        if (hits() < roundTarget(round)) {
            setPhase(Phase::gameOver);
        } else {
            // The bonus comes on top of the points for each hit. perfectBonus keeps the amount
            // until the round-complete phase ends.
            if (hits() == 10) {
                perfectBonus = perfectRoundBonus;
                score = rules::addSaturating(score, perfectRoundBonus);
            }
            setPhase(Phase::roundComplete);
        }
        return;
    }
    encounterIndex = rules::addSaturating(encounterIndex, std::int64_t(1));
    spawnDuck();
}

// Cuts off everything before now: later shots cannot be rewound past this point. A duck in flight
// keeps its present position as the first new sample, so shots without rewind still work straight
// away; in other phases the history stays empty and a late shot is ignored.
void DuckHuntEngine::invalidateShotHistory()
{
    shotHistoryBoundary = elapsedTime;
    positionHistory.clear();
    if (phase == Phase::flying && duck)
        positionHistory.push_back({ elapsedTime, duck->position });
}

// Tells whether this state can be resumed. fromJson checks only the form of the data and does not
// call this, so a restored engine needs this test as well before play goes on. `ready` and
// `gameOver` fail because no run is in progress.
bool DuckHuntEngine::isValidCheckpoint() const
{
    if (phase == Phase::ready || phase == Phase::gameOver)
        return false;
    if (score < 0 || round < 1 || shotsRemaining < 0 || shotsRemaining > 3 || results.size() > 10 || encounterIndex < 0
        || encounterIndex > 9)
        return false;
    if (!std::isfinite(elapsedTime) || elapsedTime < 0 || !std::isfinite(phaseTime) || phaseTime < 0)
        return false;
    if (!rules::allFinite({ encounterStart, shotHistoryBoundary, velocity.dx, velocity.dy }))
        return false;
    // In these four phases the duck is on the board; falling, for one, would never end without it.
    // The other phases are valid with no duck.
    const bool needsDuck
        = phase == Phase::flying || phase == Phase::hit || phase == Phase::falling || phase == Phase::escaping;
    if (needsDuck && !duck)
        return false;
    if (duck && !nearPlayfield(duck->position))
        return false;
    // A duck flies at well under a playfield a second; a faster one would leave every bound behind.
    if (!(std::fabs(velocity.dx) <= 1) || !(std::fabs(velocity.dy) <= 1))
        return false;
    // A late hit puts the duck back where the history says it was, so the history keeps to the same bounds.
    for (const PositionSample& s : positionHistory)
        if (!std::isfinite(s.time) || !nearPlayfield(s.position))
            return false;
    return true;
}

// Writes the whole state, including the random state and shot history, so a restored game
// continues with the same ducks. The result is empty if any number is not finite, since JSON
// cannot represent NaN or infinity.
std::optional<nlohmann::json> DuckHuntEngine::toJson() const
{
    nlohmann::json history = nlohmann::json::array();
    for (const PositionSample& s : positionHistory)
        history.push_back(nlohmann::json::object({ { "time", s.time }, { "position", pointJson(s.position) } }));
    nlohmann::json resultList = nlohmann::json::array();
    for (bool r : results)
        resultList.push_back(r);

    nlohmann::json json = {
        { "phase", name(phase) },
        { "score", score },
        { "round", round },
        { "shotsRemaining", shotsRemaining },
        { "results", resultList },
    };
    // With no duck the key is left out, and fromJson reads a missing or null `duck` as none.
    if (duck) {
        json["duck"] = { { "position", pointJson(duck->position) }, { "facingRight", duck->facingRight },
            { "pose", name(duck->pose) }, { "colorType", name(duck->colorType) }, { "flapFrame", duck->flapFrame } };
    }
    json["perfectBonus"] = perfectBonus;
    json["elapsedTime"] = elapsedTime;
    json["initialSeed"] = initialSeed;
    json["randomState"] = randomState;
    json["phaseTime"] = phaseTime;
    json["encounterIndex"] = encounterIndex;
    json["encounterStart"] = encounterStart;
    json["shotHistoryBoundary"] = shotHistoryBoundary;
    if (timeoutFlightEnd)
        json["timeoutFlightEnd"] = *timeoutFlightEnd;
    json["velocity"] = { { "dx", velocity.dx }, { "dy", velocity.dy } };
    json["positionHistory"] = history;

    if (!strictjson::allNumbersFinite(json))
        return std::nullopt;
    return json;
}

// All or nothing: fields are read into a local engine, and a missing, mistyped or unknown value
// gives an empty result, never a half-filled engine. Keys must match those written by toJson.
std::optional<DuckHuntEngine> DuckHuntEngine::fromJson(const nlohmann::json& json)
{
    using namespace strictjson;
    try {
        DuckHuntEngine engine(readUInt64(json, "initialSeed"));
        // Replaces the value the constructor took from the seed, so the draws resume where the
        // saved game left off instead of starting over.
        engine.randomState = readUInt64(json, "randomState");
        engine.phase = readEnum<Phase>(json, "phase", &parsePhase);
        engine.score = readInt64(json, "score");
        engine.round = readInt64(json, "round");
        engine.shotsRemaining = readInt64(json, "shotsRemaining");
        const nlohmann::json& resultList = member(json, "results");
        if (!resultList.is_array())
            throw ReadError { "results is not an array" };
        for (const nlohmann::json& r : resultList)
            engine.results.push_back(asBool(r));
        const auto duckValue = json.find("duck");
        if (duckValue != json.end() && !duckValue->is_null()) {
            Duck d;
            d.position = readPoint(member(*duckValue, "position"));
            d.facingRight = readBool(*duckValue, "facingRight");
            d.pose = readEnum<DuckPose>(*duckValue, "pose", &parsePose);
            d.colorType = readEnum<DuckColor>(*duckValue, "colorType", &parseColor);
            d.flapFrame = readInt64(*duckValue, "flapFrame");
            engine.duck = d;
        }
        engine.perfectBonus = readInt64(json, "perfectBonus");
        engine.elapsedTime = readDouble(json, "elapsedTime");
        engine.phaseTime = readDouble(json, "phaseTime");
        engine.encounterIndex = readInt64(json, "encounterIndex");
        engine.encounterStart = readDouble(json, "encounterStart");
        engine.shotHistoryBoundary = readDouble(json, "shotHistoryBoundary");
        engine.timeoutFlightEnd = readOptionalDouble(json, "timeoutFlightEnd");
        const nlohmann::json& v = member(json, "velocity");
        engine.velocity = { readDouble(v, "dx"), readDouble(v, "dy") };
        const nlohmann::json& history = member(json, "positionHistory");
        if (!history.is_array())
            throw ReadError { "positionHistory is not an array" };
        engine.positionHistory.reserve(history.size());
        for (const nlohmann::json& s : history)
            engine.positionHistory.push_back({ readDouble(s, "time"), readPoint(member(s, "position")) });
        return engine;
    } catch (const ReadError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        // The JSON library's own exceptions end the same way as a ReadError, so callers have a
        // single failure case to handle.
        return std::nullopt;
    }
}
