// The duck-hunt rules: generator, phase clock, shot judgement, rounds, and the saved form.
#include "DuckHunt/DuckHuntEngine.h"

#include "Common/GameRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Engine = DuckHuntEngine;
using Phase = DuckHuntEngine::Phase;
using Kind = DuckHuntEngine::ShotResult::Kind;

// A game whose first duck has just taken off.
Engine flyingEngine()
{
    Engine e(Engine::sessionSeed);
    e.start();
    // Half of a 1/120 s beyond the 1.35 s intro is enough to change the phase while leaving the
    // duck almost no flight time, about 0.004 s, behind it.
    e.update(1.35 + 0.5 / 120);
    // This has to be an EXPECT, because googletest's ASSERT macros return without a value and so
    // do not compile in a function that returns an engine.
    EXPECT_EQ(e.phase, Phase::flying);
    return e;
}

// A duck hanging still at `p`, so shot offsets are exact against its rewound position.
Engine stillDuckAt(Engine::Point p)
{
    Engine e = flyingEngine();
    e.duck->position = p;
    e.velocity = { 0, 0 };
    // The single sample at the present moment makes a shot with rewind 0 meet the duck exactly at
    // `p`. The old samples have to go, or the rewound position would come from the real flight
    // instead.
    e.positionHistory = { { e.elapsedTime, p } };
    return e;
}

// Builds the moment after the tenth duck: ten results are in, the first `hits` of them true, and
// the dog phase has just begun. An update longer than 0.85 s then makes the engine judge the
// round. `hits` must lie in 0 to 10, because the loop writes into a vector of exactly ten entries.
Engine roundEnd(std::int64_t round, int hits, Phase dogPhase = Phase::dogHappy)
{
    Engine e = flyingEngine();
    e.round = round;
    e.duck.reset();
    e.positionHistory.clear();
    e.phase = dogPhase;
    e.phaseTime = 0;
    e.results.assign(10, false);
    for (int i = 0; i < hits; ++i)
        e.results[std::size_t(i)] = true;
    // The index counts from 0, so 9 is the last duck of a round and no further duck may follow.
    e.encounterIndex = 9;
    return e;
}

Engine roundTrip(const Engine& e)
{
    const auto json = e.toJson();
    EXPECT_TRUE(json.has_value());
    // Going through text rather than handing the json object straight over also tests that numbers
    // keep their type and precision when written out and parsed again.
    const auto back = Engine::fromJson(nlohmann::json::parse(json->dump()));
    EXPECT_TRUE(back.has_value());
    // A refused read yields a fresh engine with seed 0, so the caller's comparison fails in the
    // ordinary way instead of reading an empty optional.
    return back.value_or(Engine(0));
}

TEST(DuckHuntEngineTest, SessionSeedDrawsTheDocumentedFirstDucks)
{
    // Three draws are replayed by hand from the session seed. The engine below must end on the
    // same state, which proves that the intro draws nothing and that one duck takes exactly three
    // numbers. An extra draw anywhere would shift every later duck.
    std::uint64_t state = Engine::sessionSeed;
    EXPECT_NEAR(GameRandom::next(state), 0.68412, 1e-5);
    EXPECT_NEAR(GameRandom::next(state), 0.97063, 1e-5);
    EXPECT_NEAR(GameRandom::next(state), 0.80133, 1e-5);
    EXPECT_EQ(state, 14781919576998745506ULL);

    Engine e = flyingEngine();
    EXPECT_EQ(e.randomState, 14781919576998745506ULL);
    ASSERT_TRUE(e.duck);
    EXPECT_EQ(e.duck->colorType, Engine::DuckColor::red);
    EXPECT_TRUE(e.duck->facingRight);
    EXPECT_EQ(e.shotsRemaining, 3);
    // The oldest sample is the take-off point. The duck's current position would not do for the
    // exact comparison of y, since the duck may already have moved in the time left after the
    // intro.
    EXPECT_NEAR(e.positionHistory.front().position.x, 0.6687, 1e-4);
    EXPECT_EQ(e.positionHistory.front().position.y, 0.68);
    EXPECT_NEAR(e.velocity.dx, 0.22 * 0.86, 1e-15);
    // Y grows downwards, so the negative value is a climb: 0.68 * 0.22 = 0.1496 playfield heights
    // a second, beside 0.1892 to the right.
    EXPECT_NEAR(e.velocity.dy, -0.68 * 0.22, 1e-15);

    // The second and third ducks are red too; start() replays the same sequence.
    for (int duck = 2; duck <= 3; ++duck) {
        Engine next = e;
        next.phase = Phase::dogLaugh;
        // The dog phase is set to its very end, so the tiny update tips it over into the next
        // take-off without playing the flight in between. Carrying `next` over into `e` lets the
        // third duck draw from where the second one stopped.
        next.phaseTime = 0.85;
        next.duck.reset();
        next.update(0.5 / 120);
        ASSERT_EQ(next.phase, Phase::flying);
        EXPECT_EQ(next.duck->colorType, Engine::DuckColor::red) << duck;
        EXPECT_EQ(next.encounterIndex, e.encounterIndex + 1);
        e = next;
    }
    // Restarting in the middle of a game must also rewind the generator to the seed, not just the
    // round and phase, or a second game would show different ducks.
    e.start();
    EXPECT_EQ(e.randomState, Engine::sessionSeed);
    EXPECT_EQ(e.phase, Phase::roundIntro);
    EXPECT_EQ(e.round, 1);
}

// Each phase is checked 0.01 s before and 0.01 s after its limit. Falling is missing from the
// table because its length depends on the height at which the duck was hit; the next test follows
// it down.
TEST(DuckHuntEngineTest, PhasesLastTheirDocumentedTimes)
{
    struct Case
    {
        Phase phase;
        std::int64_t round;
        double duration;
        Phase next;
    };
    const Case cases[] = {
        { Phase::roundIntro, 1, 1.35, Phase::flying },
        { Phase::flying, 1, 6.0, Phase::escaping },
        { Phase::flying, 27, 4.05, Phase::escaping },
        { Phase::flying, 40, 4.0, Phase::escaping },
        { Phase::hit, 1, 0.18, Phase::falling },
        { Phase::escaping, 1, 1.0, Phase::dogLaugh },
        { Phase::dogHappy, 1, 0.85, Phase::flying },
        { Phase::dogLaugh, 1, 0.85, Phase::flying },
        { Phase::roundComplete, 1, 2.2, Phase::roundIntro },
    };
    for (const Case& c : cases) {
        Engine e = stillDuckAt({ 0.5, 0.4 });
        e.round = c.round;
        e.phase = c.phase;
        e.phaseTime = 0;
        // These four phases have no duck on the field, so the one from the helper is taken away to
        // give the engine a state that real play can reach.
        if (c.phase == Phase::roundIntro || c.phase == Phase::dogHappy || c.phase == Phase::dogLaugh
            || c.phase == Phase::roundComplete)
            e.duck.reset();
        e.update(c.duration - 0.01);
        EXPECT_EQ(e.phase, c.phase) << Engine::name(c.phase) << " round " << c.round;
        e.update(0.02);
        EXPECT_EQ(e.phase, c.next) << Engine::name(c.phase) << " round " << c.round;
    }
    EXPECT_EQ(Engine::flightTime(1), 6.0);
    // The values fit 6.0 s less 0.075 s for each round after the first: round 27 gives 6.0 - 26 *
    // 0.075 = 4.05. Round 28 would give 3.975 and is held at the floor of 4.0.
    EXPECT_NEAR(Engine::flightTime(27), 4.05, 1e-12);
    EXPECT_EQ(Engine::flightTime(28), 4.0);
}

TEST(DuckHuntEngineTest, TimeoutAndFallCarryTheDuckThroughTheEncounter)
{
    Engine e = flyingEngine();
    e.update(6.0);
    ASSERT_EQ(e.phase, Phase::escaping);
    ASSERT_TRUE(e.timeoutFlightEnd);
    // The miss is recorded as soon as time runs out, while the duck is still in sight. A late hit
    // later turns this same entry into true.
    EXPECT_EQ(e.results, std::vector<bool> { false });
    EXPECT_EQ(e.duck->pose, Engine::DuckPose::escaping);
    EXPECT_EQ(e.shotsRemaining, 3);
    const double y = e.duck->position.y;
    e.update(0.5);
    // The escape climbs at 0.78 a second, so half a second takes 0.39 off y.
    EXPECT_NEAR(e.duck->position.y, y - 0.39, 1e-9);
    EXPECT_GE(e.duck->flapFrame, 0);
    EXPECT_LT(e.duck->flapFrame, 3);

    Engine falling = stillDuckAt({ 0.5, 0.3 });
    ASSERT_EQ(falling.fire({ 0.5, 0.3 }, 0).kind, Kind::hit);
    falling.update(0.19);
    ASSERT_EQ(falling.phase, Phase::falling);
    EXPECT_EQ(falling.duck->pose, Engine::DuckPose::falling);
    double lastY = falling.duck->position.y;
    int frames = 0;
    // The frame limit of 600, ten seconds of play, keeps a fall that does not end from hanging the
    // test; the phase check after the loop then reports it.
    while (falling.phase == Phase::falling && frames++ < 600) {
        falling.update(1.0 / 60);
        // The duck disappears in the update that ends the fall, so `lastY` keeps the last height
        // at which it was still there.
        if (falling.duck) {
            EXPECT_GT(falling.duck->position.y, lastY);
            EXPECT_EQ(falling.duck->position.x, 0.5);
            lastY = falling.duck->position.y;
        }
    }
    EXPECT_EQ(falling.phase, Phase::dogHappy);
    EXPECT_FALSE(falling.duck);
    // The landing line is at 0.83. The last visible position may be up to one frame's drop above
    // it, hence the 0.02 of slack.
    EXPECT_GE(lastY, 0.83 - 0.02);
}

TEST(DuckHuntEngineTest, UnusableStepsAndIdlePhasesChangeNothing)
{
    const Engine flying = flyingEngine();
    // Zero, negative, infinite, NaN and vanishingly small steps must all leave the engine equal to
    // its copy, including clock and position history. A NaN let through once would stay in the
    // clock for good.
    for (double step : { 0.0, -0.5, std::numeric_limits<double>::infinity(), std::nan(""), 1e-10 }) {
        Engine e = flying;
        e.update(step);
        EXPECT_EQ(e, flying) << step;
    }
    Engine ready(7);
    Engine readyCopy = ready;
    ready.update(1.0);
    EXPECT_EQ(ready, readyCopy);
    // No hits in round 1 is below the target of 6, so this is a quick way to a genuine game over,
    // which must then stand still however long it is updated.
    Engine over = roundEnd(1, 0);
    over.update(1.0);
    ASSERT_EQ(over.phase, Phase::gameOver);
    const Engine overCopy = over;
    over.update(5.0);
    EXPECT_EQ(over, overCopy);

    Engine longStep(Engine::sessionSeed);
    longStep.start();
    // One update plays at most 10 s; the remaining 15 s are dropped, not kept for later. This
    // bounds the work a single call can cause after a long pause.
    longStep.update(25.0);
    EXPECT_NEAR(longStep.elapsedTime, 10.0, 1e-9);
}

TEST(DuckHuntEngineTest, ShotsThatMayNotBeJudgedAreIgnoredAndChangeNothing)
{
    // Every case starts from a shot that would hit the resting duck, so the one changed value is
    // the sole reason for it to be ignored. Comparing the whole engine afterwards shows that no
    // shell was spent either.
    const Engine base = stillDuckAt({ 0.5, 0.4 });
    struct Case
    {
        const char* why;
        Phase phase;
        std::int64_t shells;
        AimPoint at;
        double rewind;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        { "hit phase", Phase::hit, 3, { 0.5, 0.4 }, 0 },
        { "falling", Phase::falling, 3, { 0.5, 0.4 }, 0 },
        { "round intro", Phase::roundIntro, 3, { 0.5, 0.4 }, 0 },
        { "dog happy", Phase::dogHappy, 3, { 0.5, 0.4 }, 0 },
        { "dog laugh", Phase::dogLaugh, 3, { 0.5, 0.4 }, 0 },
        { "escape without timeout", Phase::escaping, 3, { 0.5, 0.4 }, 0 },
        { "no shell", Phase::flying, 0, { 0.5, 0.4 }, 0 },
        { "x beyond 1", Phase::flying, 3, { 1.0001, 0.4 }, 0 },
        { "y below 0", Phase::flying, 3, { 0.5, -0.0001 }, 0 },
        { "nan point", Phase::flying, 3, { nan, 0.4 }, 0 },
        { "rewind too long", Phase::flying, 3, { 0.5, 0.4 }, 0.5001 },
        { "negative rewind", Phase::flying, 3, { 0.5, 0.4 }, -0.001 },
        { "nan rewind", Phase::flying, 3, { 0.5, 0.4 }, nan },
        { "before the duck appeared", Phase::flying, 3, { 0.5, 0.4 }, 0.01 },
    };
    for (const Case& c : cases) {
        Engine e = base;
        e.phase = c.phase;
        e.shotsRemaining = c.shells;
        const Engine before = e;
        EXPECT_EQ(e.fire(c.at, c.rewind).kind, Kind::ignored) << c.why;
        EXPECT_EQ(e, before) << c.why;
    }

    // A rewind of exactly 0.5 s (and −0) is judged once the duck has flown that long.
    Engine e = flyingEngine();
    // A full second of flight puts the longest rewind of 0.5 s well inside the recorded path. Both
    // shots go to the corner, far from the duck, so being judged shows as a miss and takes the
    // shells from 3 to 1.
    e.update(1.0);
    EXPECT_NE(e.fire({ 0, 0 }, 0.5).kind, Kind::ignored);
    EXPECT_NE(e.fire({ 0, 0 }, -0.0).kind, Kind::ignored);
    EXPECT_EQ(e.shotsRemaining, 1);

    // After invalidateShotHistory only shots from that moment on count.
    Engine paused = flyingEngine();
    paused.update(1.0);
    // Forgetting the path leaves one sample, the present one. A shot rewound by 0.1 s then lies
    // before it and is ignored; after another 0.2 s of play the same rewind lies after it and is
    // judged.
    paused.invalidateShotHistory();
    EXPECT_EQ(paused.positionHistory.size(), 1u);
    EXPECT_EQ(paused.fire({ 0.5, 0.5 }, 0.1).kind, Kind::ignored);
    paused.update(0.2);
    EXPECT_EQ(paused.fire({ 0.0, 0.0 }, 0.1).kind, Kind::miss);
}

TEST(DuckHuntEngineTest, HitAreaIsAnEllipseAroundTheRewoundDuck)
{
    struct Case
    {
        double dx, dy;
        Kind kind;
    };
    // The half axes are 0.05 across and 0.08 down, with the edge itself counting as a hit. The
    // offset 0.04, 0.05 is inside both limits but gives 0.8² + 0.625² = 1.03, just over 1, so it
    // would be a hit for a rectangle and is a miss for the ellipse.
    const Case cases[] = {
        { 0, 0, Kind::hit },
        { -0.05, 0, Kind::hit },
        { 0, 0.08, Kind::hit },
        { 0.04, 0.05, Kind::miss },
        { 0.0501, 0, Kind::miss },
        { 0, -0.0801, Kind::miss },
    };
    for (const Case& c : cases) {
        Engine e = stillDuckAt({ 0.5, 0.5 });
        EXPECT_EQ(e.fire({ 0.5 + c.dx, 0.5 + c.dy }, 0).kind, c.kind) << c.dx << "," << c.dy;
        EXPECT_EQ(e.shotsRemaining, 2);
    }

    // A moving duck is judged where it was at the tap, not where it is now.
    Engine moving = flyingEngine();
    moving.update(0.5);
    // This is a copy, because the next update adds to the engine's own history. Its last sample is
    // then about 0.45 s old, still within the 0.5 s rewind limit.
    const auto then = moving.positionHistory;
    moving.update(0.45);
    const auto& earlier = then.back();
    const double rewind = moving.elapsedTime - earlier.time;
    Engine atNow = moving;
    // At its take-off speed the duck covers about 0.085 sideways in 0.45 s, more than the 0.05
    // half width, so aiming at its present place must miss at the rewound time. The shot goes to a
    // copy to keep `moving` untouched for the next line.
    EXPECT_EQ(atNow.fire({ moving.duck->position.x, moving.duck->position.y }, rewind).kind, Kind::miss);
    EXPECT_EQ(moving.fire({ earlier.position.x, earlier.position.y }, rewind).kind, Kind::hit);
    EXPECT_EQ(moving.results, std::vector<bool> { true });
    EXPECT_EQ(moving.phase, Phase::hit);
    EXPECT_EQ(moving.duck->pose, Engine::DuckPose::hit);
}

TEST(DuckHuntEngineTest, PointsDependOnRoundAndColour)
{
    struct Case
    {
        std::int64_t round;
        Engine::DuckColor color;
        std::int64_t points;
    };
    // The rounds sit on both sides of the steps in value: red is worth 1500 up to round 5, 2400
    // from round 6 and 3000 from round 11. Round 90 shows that black stays at 1000, twice its
    // first value, far into the game.
    const Case cases[] = {
        { 1, Engine::DuckColor::black, 500 },
        { 5, Engine::DuckColor::red, 1500 },
        { 6, Engine::DuckColor::red, 2400 },
        { 10, Engine::DuckColor::blue, 1600 },
        { 11, Engine::DuckColor::red, 3000 },
        { 90, Engine::DuckColor::black, 1000 },
    };
    for (const Case& c : cases) {
        Engine e = stillDuckAt({ 0.5, 0.4 });
        e.round = c.round;
        e.duck->colorType = c.color;
        // Starting from 100 tells adding the points apart from overwriting the score.
        e.score = 100;
        EXPECT_EQ(e.fire({ 0.5, 0.4 }, 0), Engine::ShotResult::hit(c.points)) << c.round;
        EXPECT_EQ(e.score, 100 + c.points);
    }
}

TEST(DuckHuntEngineTest, ThirdMissSendsTheDuckAwayAtOnce)
{
    Engine e = stillDuckAt({ 0.5, 0.4 });
    EXPECT_EQ(e.fire({ 0.1, 0.9 }, 0).kind, Kind::miss);
    EXPECT_EQ(e.fire({ 0.1, 0.9 }, 0).kind, Kind::miss);
    EXPECT_EQ(e.phase, Phase::flying);
    EXPECT_EQ(e.fire({ 0.1, 0.9 }, 0).kind, Kind::miss);
    EXPECT_EQ(e.phase, Phase::escaping);
    EXPECT_EQ(e.duck->pose, Engine::DuckPose::escaping);
    EXPECT_EQ(e.results, std::vector<bool> { false });
    // The missing timeout is what separates this escape from one caused by the clock. Without it
    // there is no earlier moment a late shot could refer to, so even an exact aim is ignored
    // below.
    EXPECT_FALSE(e.timeoutFlightEnd);
    EXPECT_EQ(e.fire({ 0.5, 0.4 }, 0).kind, Kind::ignored);
}

TEST(DuckHuntEngineTest, LateHitBeforeTheTimeoutTakesTheEscapeBack)
{
    Engine e = flyingEngine();
    e.update(6.0);
    ASSERT_EQ(e.phase, Phase::escaping);
    ASSERT_TRUE(e.timeoutFlightEnd);
    e.update(0.1);
    // The timeout is a moment on the `elapsedTime` clock, not a duration, so subtracting it from
    // the current time gives the rewind that lands exactly on it.
    const double timeout = *e.timeoutFlightEnd;

    // At or after the timeout: ignored.
    Engine tooLate = e;
    EXPECT_EQ(tooLate.fire({ 0.5, 0.5 }, tooLate.elapsedTime - timeout).kind, Kind::ignored);
    EXPECT_EQ(tooLate, e);

    // Just before it: judged where the duck was then, and the duck falls from there.
    const double rewind = e.elapsedTime - timeout + 0.05;
    Engine probe = e;
    const auto& history = probe.positionHistory;
    std::optional<Engine::Point> wasAt;
    // Finds the first sample later than the wanted moment and blends it with the one before, the
    // same straight line the engine is expected to use. With samples at 7.30 and 7.31 and a target
    // of 7.3025, `f` is 0.25. Starting at 1 keeps `history[i - 1]` valid.
    for (std::size_t i = 1; i < history.size(); ++i)
        if (history[i].time > timeout - 0.05) {
            const auto& a = history[i - 1];
            const auto& b = history[i];
            const double f = (timeout - 0.05 - a.time) / (b.time - a.time);
            wasAt = Engine::Point { a.position.x + f * (b.position.x - a.position.x),
                a.position.y + f * (b.position.y - a.position.y) };
            break;
        }
    ASSERT_TRUE(wasAt);
    // A late miss costs a shell but leaves the escape running, so the player can still try again
    // with the two that remain.
    EXPECT_EQ(e.fire({ 0.02, 0.98 }, rewind).kind, Kind::miss);
    EXPECT_EQ(e.phase, Phase::escaping);
    EXPECT_EQ(e.shotsRemaining, 2);
    const auto result = e.fire({ wasAt->x, wasAt->y }, rewind);
    EXPECT_EQ(result, Engine::ShotResult::hit(1500));
    // The recorded miss is replaced, not joined by a second entry; otherwise one duck would count
    // twice towards the ten of the round.
    EXPECT_EQ(e.results, std::vector<bool> { true });
    EXPECT_EQ(e.phase, Phase::hit);
    EXPECT_FALSE(e.timeoutFlightEnd);
    // The duck has climbed on since the shot was taken, so it is put back to the judged position
    // before it falls.
    EXPECT_NEAR(e.duck->position.x, wasAt->x, 1e-12);
    EXPECT_NEAR(e.duck->position.y, wasAt->y, 1e-12);
}

TEST(DuckHuntEngineTest, DuckBouncesOffTheWalls)
{
    struct Case
    {
        double x, dx, expectX;
        bool facingRight;
    };
    // One step moves the duck by 0.3 / 120 = 0.0025. From 0.929 that reaches 0.9315, and the
    // 0.0015 beyond the wall at 0.93 is folded back to 0.9285. The left wall at 0.07 works the
    // same way, and the first case stays short of the wall.
    const Case cases[] = {
        { 0.92, 0.3, 0.9225, true },
        { 0.929, 0.3, 0.9285, false },
        { 0.071, -0.3, 0.0715, true },
    };
    for (const Case& c : cases) {
        Engine e = stillDuckAt({ c.x, 0.4 });
        e.velocity = { c.dx, 0 };
        e.update(1.0 / 120);
        EXPECT_NEAR(e.duck->position.x, c.expectX, 1e-12) << c.x;
        EXPECT_EQ(e.duck->facingRight, c.facingRight) << c.x;
        EXPECT_EQ(e.velocity.dx > 0, c.facingRight) << c.x;
    }
    Engine top = stillDuckAt({ 0.5, 0.121 });
    top.velocity = { 0, -0.3 };
    top.update(1.0 / 120);
    // The upper bound is 0.12: the step leads to 0.1185 and is mirrored to 0.1215.
    EXPECT_NEAR(top.duck->position.y, 0.1215, 1e-12);
    EXPECT_GT(top.velocity.dy, 0);
}

TEST(DuckHuntEngineTest, RoundEndsByTargetWithPerfectBonus)
{
    struct Case
    {
        std::int64_t round;
        int hits;
        Phase next;
    };
    // The pairs bracket the target of hits as it rises: 6 through round 10, 7 from round 11, 8
    // from 13, 9 from 15 and 10 from 20 on.
    const Case cases[] = {
        { 10, 6, Phase::roundComplete },
        { 10, 5, Phase::gameOver },
        { 11, 6, Phase::gameOver },
        { 11, 7, Phase::roundComplete },
        { 13, 7, Phase::gameOver },
        { 15, 8, Phase::gameOver },
        { 20, 9, Phase::gameOver },
        { 20, 10, Phase::roundComplete },
    };
    for (const Case& c : cases) {
        Engine e = roundEnd(c.round, c.hits);
        e.update(0.86);
        EXPECT_EQ(e.phase, c.next) << c.round << " " << c.hits;
    }
    EXPECT_EQ(Engine::roundTarget(1), 6);
    EXPECT_EQ(Engine::roundTarget(12), 7);
    EXPECT_EQ(Engine::roundTarget(14), 8);
    EXPECT_EQ(Engine::roundTarget(19), 9);
    EXPECT_EQ(Engine::roundTarget(500), 10);

    Engine perfect = roundEnd(3, 10);
    perfect.score = 12000;
    perfect.update(0.86);
    ASSERT_EQ(perfect.phase, Phase::roundComplete);
    EXPECT_EQ(perfect.perfectBonus, 10000);
    EXPECT_EQ(perfect.score, 22000);
    // The 0.01 s left over from the dog phase counts here, so this stops at 2.11 s of the 2.2 s
    // pause with the bonus still on show. The next 0.11 s crosses the limit and clears it, while
    // the score keeps the points.
    perfect.update(2.1);
    EXPECT_EQ(perfect.perfectBonus, 10000);
    perfect.update(0.11);
    EXPECT_EQ(perfect.phase, Phase::roundIntro);
    EXPECT_EQ(perfect.round, 4);
    EXPECT_EQ(perfect.perfectBonus, 0);
    EXPECT_TRUE(perfect.results.empty());
    EXPECT_EQ(perfect.encounterIndex, 0);
    EXPECT_EQ(perfect.score, 22000);

    Engine plain = roundEnd(3, 9);
    plain.update(0.86);
    EXPECT_EQ(plain.perfectBonus, 0);
}

TEST(DuckHuntEngineTest, RestoredRoundWithTooManyResultsStillEnds)
{
    Engine e = roundEnd(2, 8, Phase::dogLaugh);
    e.results.push_back(true); // eleven results, as only damaged saved data can hold
    e.update(0.86);
    EXPECT_EQ(e.phase, Phase::roundComplete);

    // Ten results already and a duck still flying: its timeout ends the round.
    Engine flying = stillDuckAt({ 0.5, 0.4 });
    flying.results.assign(10, true);
    // Flight, escape and dog laugh follow one another in this single update, with 0.05 s to spare.
    // The duck index still stands at the first duck, so the number of results has to end the
    // round.
    flying.update(6.0 + 1.0 + 0.86 + 0.05);
    EXPECT_EQ(flying.phase, Phase::roundComplete);
}

TEST(DuckHuntEngineTest, CheckpointValidity)
{
    EXPECT_FALSE(Engine(1).isValidCheckpoint());
    EXPECT_FALSE(roundEnd(1, 0, Phase::gameOver).isValidCheckpoint());
    const Engine good = flyingEngine();
    EXPECT_TRUE(good.isValidCheckpoint());

    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* why;
        void (*damage)(Engine&);
    };
    // Each entry spoils one value of an otherwise valid engine. The lambdas capture nothing, which
    // lets them convert to plain function pointers; `inf` is usable inside them because it is a
    // compile-time constant.
    const Case cases[] = {
        { "flying without duck", [](Engine& e) { e.duck.reset(); } },
        { "negative score", [](Engine& e) { e.score = -1; } },
        { "round 0", [](Engine& e) { e.round = 0; } },
        { "four shells", [](Engine& e) { e.shotsRemaining = 4; } },
        { "negative shells", [](Engine& e) { e.shotsRemaining = -1; } },
        { "eleven results", [](Engine& e) { e.results.assign(11, true); } },
        { "encounter 10", [](Engine& e) { e.encounterIndex = 10; } },
        { "negative elapsed", [](Engine& e) { e.elapsedTime = -0.1; } },
        { "nan phase time", [](Engine& e) { e.phaseTime = std::nan(""); } },
        { "infinite start", [](Engine& e) { e.encounterStart = inf; } },
        { "infinite velocity", [](Engine& e) { e.velocity.dy = -inf; } },
        { "infinite duck", [](Engine& e) { e.duck->position.x = inf; } },
        { "nan sample", [](Engine& e) { e.positionHistory.back().time = std::nan(""); } },
    };
    for (const Case& c : cases) {
        Engine e = good;
        c.damage(e);
        EXPECT_FALSE(e.isValidCheckpoint()) << c.why;
    }
    // Negative zero times, any flap frame and a far round still pass.
    Engine edge = good;
    edge.phaseTime = -0.0;
    edge.duck->flapFrame = -7;
    edge.round = std::numeric_limits<std::int64_t>::max();
    edge.timeoutFlightEnd = 1e300;
    EXPECT_TRUE(edge.isValidCheckpoint());
}

// Plays a fixed script of frames and shots, so two engines can be compared step by step.
void playScript(Engine& e, int frames)
{
    for (int i = 0; i < frames; ++i) {
        e.update(1.0 / 60);
        // Aiming at the present position with a rewind of 0.03 s usually hits, since the duck
        // moves far less than the hit area in that time. The other shots go to a fixed spot.
        // Results are dropped because ignored shots are part of the script.
        if (i % 37 == 0 && e.duck)
            (void)e.fire({ e.duck->position.x, e.duck->position.y }, 0.03);
        else if (i % 23 == 0)
            (void)e.fire({ 0.9, 0.1 }, 0.02);
    }
}

TEST(DuckHuntEngineJsonTest, RoundTripContinuesTheSameGame)
{
    Engine e(Engine::sessionSeed);
    e.start();
    playScript(e, 700);
    // Stop while a duck is in the air so every optional part is written.
    int guard = 0;
    while (e.phase != Phase::flying && guard++ < 2000)
        e.update(1.0 / 60);
    ASSERT_EQ(e.phase, Phase::flying);
    e.update(0.2);
    // Set by hand so that both optional keys, duck and timeout, are present and the count of 17
    // keys covers the complete form.
    e.timeoutFlightEnd = 12.5;
    // Above 2^53 a double can no longer hold every integer, so the comparison after the round trip
    // would expose a state that had been passed through floating point.
    ASSERT_GT(e.randomState, std::uint64_t(1) << 53);

    const auto json = e.toJson();
    ASSERT_TRUE(json);
    EXPECT_EQ(json->size(), 17u);
    EXPECT_TRUE((*json)["randomState"].is_number_unsigned());
    EXPECT_EQ((*json)["phase"], "flying");
    EXPECT_TRUE((*json)["duck"]["position"].is_array());

    Engine restored = roundTrip(e);
    EXPECT_EQ(restored, e);
    EXPECT_EQ(restored.randomState, e.randomState);

    // The made-up timeout has done its work and is removed from both engines, so that the play
    // that follows starts from an ordinary flight.
    e.timeoutFlightEnd.reset();
    restored.timeoutFlightEnd.reset();
    playScript(e, 2500);
    playScript(restored, 2500);
    EXPECT_EQ(restored, e);
    EXPECT_GT(e.score, 0);

    // Without a duck and timeout those keys are left out, and read back as none.
    Engine intro(5);
    intro.start();
    const auto introJson = intro.toJson();
    ASSERT_TRUE(introJson);
    EXPECT_FALSE(introJson->contains("duck"));
    EXPECT_FALSE(introJson->contains("timeoutFlightEnd"));
    EXPECT_EQ(roundTrip(intro), intro);
}

TEST(DuckHuntEngineJsonTest, DamagedJsonIsRefusedWhole)
{
    Engine e = flyingEngine();
    e.timeoutFlightEnd = 3.0;
    const nlohmann::json good = *e.toJson();
    ASSERT_TRUE(Engine::fromJson(good));

    // Apart from the two optional keys, each top-level key is removed in turn from a fresh copy,
    // and its absence alone must make the read fail.
    for (const auto& item : good.items()) {
        if (item.key() == "duck" || item.key() == "timeoutFlightEnd")
            continue;
        nlohmann::json damaged = good;
        damaged.erase(item.key());
        EXPECT_FALSE(Engine::fromJson(damaged)) << "without " << item.key();
    }

    struct Case
    {
        const char* why;
        const char* pointer;
        nlohmann::json value;
    };
    // Types are judged strictly: 4.0 is refused for a round although its value is whole, while the
    // integer 4 is accepted further down. The largest unsigned number is refused because it does
    // not fit the signed score and would wrap to a negative one.
    const Case cases[] = {
        { "fractional score", "/score", 1.5 },
        { "string score", "/score", "1" },
        { "boolean round", "/round", true },
        { "unknown phase", "/phase", "flapping" },
        { "number phase", "/phase", 2 },
        { "negative seed", "/randomState", -1 },
        { "fractional seed", "/initialSeed", 2.5 },
        { "result not boolean", "/results", nlohmann::json::array({ 1 }) },
        { "results not array", "/results", true },
        { "short point", "/duck/position", nlohmann::json::array({ 0.5 }) },
        { "long point", "/duck/position", nlohmann::json::array({ 0.5, 0.5, 0.5 }) },
        { "point of strings", "/duck/position", nlohmann::json::array({ "0.5", "0.5" }) },
        { "unknown pose", "/duck/pose", "gliding" },
        { "unknown colour", "/duck/colorType", "green" },
        { "fractional flap", "/duck/flapFrame", 0.5 },
        { "whole-number float round", "/round", 4.0 },
        { "duck not object", "/duck", 3 },
        { "velocity not object", "/velocity", nlohmann::json::array({ 0, 0 }) },
        { "string time", "/elapsedTime", "1.0" },
        { "string timeout", "/timeoutFlightEnd", "soon" },
        { "history sample without time", "/positionHistory/0", nlohmann::json { { "position", { 0.5, 0.5 } } } },
        { "score beyond 64 bits", "/score", nlohmann::json(std::numeric_limits<std::uint64_t>::max()) },
    };
    for (const Case& c : cases) {
        nlohmann::json damaged = good;
        damaged[nlohmann::json::json_pointer(c.pointer)] = c.value;
        EXPECT_FALSE(Engine::fromJson(damaged)) << c.why;
    }
    nlohmann::json noDx = good;
    noDx["velocity"].erase("dx");
    EXPECT_FALSE(Engine::fromJson(noDx));
    EXPECT_FALSE(Engine::fromJson(nlohmann::json::array()));
    EXPECT_FALSE(Engine::fromJson(nlohmann::json("engine")));

    // Null optionals read as none; unknown keys are ignored.
    nlohmann::json lenient = good;
    lenient["duck"] = nullptr;
    lenient["timeoutFlightEnd"] = nullptr;
    lenient["extra"] = { 1, 2 };
    lenient["round"] = 4;
    const auto read = Engine::fromJson(lenient);
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->duck);
    EXPECT_FALSE(read->timeoutFlightEnd);
    EXPECT_EQ(read->round, 4);
}

TEST(DuckHuntEngineJsonTest, NonFiniteNumbersMakeTheWriteFail)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // JSON has no way to write NaN or infinity, and the library prints them as null. An infinite
    // timeout would then quietly read back as none, so the write itself has to fail.
    void (*damages[])(Engine&) = {
        [](Engine& e) { e.elapsedTime = std::nan(""); },
        [](Engine& e) { e.duck->position.y = inf; },
        [](Engine& e) { e.timeoutFlightEnd = -inf; },
        [](Engine& e) { e.positionHistory.back().position.x = std::nan(""); },
        [](Engine& e) { e.velocity.dx = inf; },
    };

    for (auto damage : damages) {
        Engine e = flyingEngine();
        damage(e);
        EXPECT_FALSE(e.toJson());
    }
}

TEST(DuckHuntEngineRobustnessTest, ExtremeRestoredValuesNeitherHangNorOverflow)
{
    const auto maxI = std::numeric_limits<std::int64_t>::max();
    Engine e = flyingEngine();
    e.round = maxI;
    e.score = maxI - 100;
    e.phaseTime = 1e300;
    // At this size adding a step no longer changes the number, so a loop that waited for the clock
    // to advance would not end.
    e.elapsedTime = 1e300;
    e.encounterStart = -1e300;
    e.shotHistoryBoundary = -1e300;
    e.duck->flapFrame = -1;
    e.positionHistory.assign(20000, { 0, { 0.5, 0.5 } });
    e.positionHistory.push_back({ 1e300, { 0.5, 0.5 } });
    // A duck faster than a playfield a second would leave every bound behind; the fastest kept is
    // still far beyond play's.
    e.velocity = { 1e300, -1e300 };
    EXPECT_FALSE(e.isValidCheckpoint());
    e.velocity = { 1, -1 };
    ASSERT_TRUE(e.isValidCheckpoint());
    Engine restored = roundTrip(e);

    // Flight time ran out long ago: the duck escapes, the dog laughs, the next duck flies.
    restored.update(1.0 / 60);
    EXPECT_EQ(restored.phase, Phase::escaping);
    ASSERT_TRUE(restored.duck);
    EXPECT_GE(restored.duck->flapFrame, 0);
    EXPECT_LT(restored.duck->flapFrame, 3);
    // Nothing is checked here except that 500 s of play from this state come to an end.
    for (int i = 0; i < 50; ++i)
        restored.update(10.0);

    Engine scoring = flyingEngine();
    scoring.round = maxI;
    scoring.score = maxI - 100;
    scoring.duck->position = scoring.positionHistory.back().position;
    const auto shot = scoring.fire({ scoring.duck->position.x, scoring.duck->position.y }, 0);
    EXPECT_EQ(shot.kind, Kind::hit);
    // Any hit is worth more than the 100 points of room left, so the sum must stop at the maximum
    // instead of overflowing, which is undefined for signed integers.
    EXPECT_EQ(scoring.score, maxI);

    Engine complete = roundEnd(maxI, 10);
    complete.score = maxI;
    complete.update(0.86);
    complete.update(2.3);
    EXPECT_EQ(complete.round, maxI);
    EXPECT_EQ(complete.score, maxI);
    EXPECT_EQ(complete.phase, Phase::roundIntro);

    Engine falling = stillDuckAt({ 0.5, 0.2 });
    (void)falling.fire({ 0.5, 0.2 }, 0);
    falling.update(0.19);
    falling.phaseTime = 1e300;
    // The smallest value has no positive counterpart, so simply negating it to get a usable frame
    // would overflow. The huge phase time must land the duck at once.
    falling.duck->flapFrame = std::numeric_limits<std::int64_t>::min();
    falling.update(1.0 / 120);
    EXPECT_EQ(falling.phase, Phase::dogHappy);
}

} // namespace
