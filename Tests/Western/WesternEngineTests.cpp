// The saloon shootout rules: round flow, spawning, shots, reloads, targets, validity and JSON form.
#include "Common/GameRandom.h"
#include "Western/WesternEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>

namespace {

using E = WesternEngine;
using Kind = E::Kind;
using Outcome = E::Outcome;
using Phase = E::Phase;
using Shot = E::ShotResult;

// The tests step by this amount. 1/120 has no exact binary form, so sums of ticks carry rounding
// error: 132 ticks would be 1.1 s on paper, yet the intro test needs 133.
constexpr double tick = 1.0 / 120.0;
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Used to start counters at their top, where one more increment would overflow a signed 64-bit
// value.
constexpr std::int64_t maxInt64 = std::numeric_limits<std::int64_t>::max();

// Windows are numbered row by row, three to a row, so 0 to 5 are the usable values and the index
// is not checked here. Window 0 gives (0.26, 0.31), well inside its edges, so rounding cannot push
// the shot out.
AimPoint centreOf(std::int64_t window)
{
    const auto& r = E::windows()[std::size_t(window)];
    return { r.x + r.width / 2, r.y + r.height / 2 };
}

// Steps in sub-step sized updates until the predicate holds; returns the number of updates.
template <typename Predicate> int stepUntil(E& engine, Predicate done, int limit = 100000)
{
    // The predicate is tested before the first step, so a condition that already holds returns 0.
    // Reaching the limit is not reported, so a caller that depends on the condition has to check
    // the state itself.
    int count = 0;
    while (!done(engine) && count < limit) {
        engine.update(tick);
        ++count;
    }
    return count;
}

// A playing engine at an exact clock of 2 s with no characters and no spawn due, so a test
// places its own characters.
E quietPlayingEngine()
{
    // Starts a real game and runs its intro, so fields not set below hold what play gives them.
    // The clock is then replaced by a round binary value, which lets later tests compare times
    // such as 4.5 or 2.75 exactly.
    E e;
    e.start();
    stepUntil(e, [](const E& x) { return x.phase == Phase::playing; });
    // Play begins with a spawn in the same step, so that first character has to be removed.
    e.encounters.clear();
    e.elapsedTime = 2.0;
    e.phaseTime = 0.5;
    // Shots rewound to before 2 s are ignored. With the usual clock of 3 s, even the longest
    // rewind of 0.5 s lands at 2.5 s and stays clear of this.
    e.shotHistoryBoundary = 2.0;
    e.lastResolutionTime = 2.0;
    // Far beyond any clock these tests reach, so no spawn interferes. A checkpoint with this wait
    // would be refused, which is why validJson sets a nearer time.
    e.nextSpawnTime = 1e6;
    // Counts the one character a test usually adds. Spawned minus resolved must equal the number
    // still standing for the engine to pass as a checkpoint.
    e.spawnedInRound = 1;
    e.resolvedInRound = 0;
    return e;
}

// A character spawned at 2 s, standing from 2.25 s until 4.5 s.
E::Encounter character(std::int64_t id, std::int64_t window, Kind kind = Kind::bandit)
{
    // The outcome and its time stay empty, which marks the character as unresolved. All times are
    // multiples of a quarter second and therefore exact; the standing time is 2.25 s, so its
    // middle is 3.375 s.
    E::Encounter c;
    c.id = id;
    c.windowIndex = window;
    c.kind = kind;
    c.spawnedAt = 2.0;
    c.activeAt = 2.25;
    c.deadline = 4.5;
    return c;
}

// The clock is set directly and no update runs, so nothing between 2 s and the given time is
// processed. At the default 3 s the character stands and can be shot; at 2 s it is still rising.
E engineWith(E::Encounter c, double now = 3.0)
{
    E e = quietPlayingEngine();
    e.encounters.push_back(c);
    e.elapsedTime = now;
    return e;
}

// Plays a whole game sequence with lives topped up, so rounds keep coming.
void stepKeepingAlive(E& e)
{
    e.update(tick);
    e.lives = 3;
    // Restoring lives alone would leave the fatal time set. It is cleared after each tick, long
    // before the half second of grace could end the game.
    e.fatalDamageTime.reset();
}

// Counts from targets(), which still lists a resolved character during its 0.35 s exit, so a
// window counts as taken for that long. The set makes two characters in one window count once.
int occupiedWindows(const E& e)
{
    std::set<std::int64_t> windows;
    for (const auto& t : e.targets())
        windows.insert(t.windowIndex);
    return int(windows.size());
}

} // namespace

// The comparisons are exact on purpose: a hit at a window's edge depends on the last bit, so
// window positions computed in single precision or rounded differently would change results.
TEST(WesternEngineWindows, AreComputedInDoublePrecision)
{
    const auto& w = E::windows();
    // The third column is the double just below 0.68, which is what the column sum yields.
    const double xs[3] = { 0.2, 0.44, 0.6799999999999999 };
    const double ys[2] = { 0.22999999999999998, 0.5800000000000001 };
    for (int i = 0; i < 6; ++i) {
        // Column is i % 3 and row is i / 3, so window 4 sits at x 0.44 and y about 0.58.
        EXPECT_EQ(w[i].x, xs[i % 3]) << i;
        EXPECT_EQ(w[i].y, ys[i / 3]) << i;
        EXPECT_EQ(w[i].width, 0.12);
        EXPECT_EQ(w[i].height, 0.16);
    }
    EXPECT_LT(w[2].x, 0.68);
    EXPECT_EQ(std::nextafter(w[2].x, 1.0), 0.68);
}

// Whole engines are compared, so an ignored step may not touch the clock, the phase time or the
// random state.
TEST(WesternEngineUpdate, IgnoresStepsThatAreNotFinitePositiveAndPhasesThatDoNotRun)
{
    E fresh;
    for (double step : { 1.0 / 60.0, 5.0 }) {
        E e = fresh;
        e.update(step);
        EXPECT_EQ(e, fresh) << "ready engine moved";
    }
    // Half a second into the 1.1 s intro, a phase in which a valid step would move the clock.
    E started;
    started.start();
    started.update(0.5);
    // A step of exactly 1e-9 is still ignored, so an accepted step has to be larger than that.
    for (double step : { 0.0, -0.0, -1.0, inf, -inf, notANumber, 1e-10, 1e-9 }) {
        E e = started;
        e.update(step);
        EXPECT_EQ(e, started) << step;
    }
    E over = quietPlayingEngine();
    over.phase = Phase::gameOver;
    E copy = over;
    copy.update(1.0);
    EXPECT_EQ(copy, over);
}

// The clock starts at 2 s, so a 25 s step cut to 10 s ends at 12 s. Rounding over many sub-steps
// calls for the tolerance.
TEST(WesternEngineUpdate, NeverAdvancesMoreThanTenSecondsAtOnce)
{
    E e = quietPlayingEngine();
    e.update(25);
    EXPECT_NEAR(e.elapsedTime, 12.0, 1e-9);
    EXPECT_EQ(e.phase, Phase::playing);
    // An infinite step is dropped, not cut to ten seconds, so the clock stays at 12 s.
    e.update(inf);
    EXPECT_NEAR(e.elapsedTime, 12.0, 1e-9);
}

TEST(WesternEngineRoundFlow, IntroLastsThe133rdSubStepAndSpawnsTheFirstCharacterAtOnce)
{
    E e;
    e.start();
    // Taken before stepping, so the same intro can be run once in a single call and once tick by
    // tick.
    E oneUpdate = e;
    oneUpdate.update(1.1);
    EXPECT_EQ(oneUpdate.phase, Phase::roundIntro) << "summed sub-steps fall short of 1.1 by rounding";

    const int steps = stepUntil(e, [](const E& x) { return x.phase != Phase::roundIntro; });
    EXPECT_EQ(steps, 133);
    EXPECT_EQ(e.phase, Phase::playing);
    EXPECT_EQ(e.phaseTime, 0.0);
    // The boundary moves to the start of play, so a rewound shot cannot reach back into the intro.
    EXPECT_EQ(e.shotHistoryBoundary, e.elapsedTime);
    ASSERT_EQ(e.encounters.size(), 1u);

    // The first character's window is drawn from all six, and the gap takes the second draw.
    std::uint64_t state = E::defaultSeed;
    // Each call advances the local state, which replays the engine's draws from the default seed.
    // The order matters: window first, then gap.
    const double u1 = GameRandom::next(state);
    const double u2 = GameRandom::next(state);
    const auto& c = e.encounters[0];
    EXPECT_EQ(c.id, 0);
    // Truncation maps a draw in [0, 1) to 0 to 5; 0.5 would give window 3.
    EXPECT_EQ(c.windowIndex, std::int64_t(u1 * 6));
    EXPECT_EQ(c.kind, Kind::bandit);
    EXPECT_EQ(c.spawnedAt, e.elapsedTime);
    EXPECT_EQ(c.activeAt, c.spawnedAt + 0.2);
    EXPECT_EQ(c.deadline, c.activeAt + 2.6);
    EXPECT_FALSE(c.resolvedAt.has_value());
    // The additions are grouped as the engine does them, since another order could differ in the
    // last bit. The first gap lies between 1.12 s and 1.32 s.
    EXPECT_EQ(e.nextSpawnTime, (c.spawnedAt + 1.12) + 0.2 * u2);
    // Equal states after two draws show that the kind of character uses no random number. An extra
    // draw anywhere would shift every later window and gap.
    EXPECT_EQ(e.randomState, state);
    EXPECT_EQ(e.nextTargetID, 1);
    EXPECT_EQ(e.spawnedInRound, 1);
}

// Follows the engine tick by tick through three rounds, comparing values from before and after
// each step to catch the exact step on which a phase changes.
TEST(WesternEngineRoundFlow, RoundsSpawnTwelveCharactersWithCiviliansFourthEighthAndTwelfth)
{
    E e;
    e.start();
    std::map<int, std::map<std::int64_t, Kind>> kindsByRound; // round -> id -> kind
    std::map<int, int> mostWindows;
    std::map<int, double> introStart;
    Phase previous = e.phase;
    bool sawQuietEnd = false;
    // The bound allows 70 s of game time, so a round that never ends fails the checks below
    // instead of hanging the test.
    for (int i = 0; i < 120 * 70 && e.round <= 3; ++i) {
        // These must be read before the step, because the checks compare them with the state after
        // it.
        const double lastResolution = e.lastResolutionTime;
        const double before = e.elapsedTime;
        const std::int64_t resolvedBefore = e.resolvedInRound;
        stepKeepingAlive(e);
        for (const auto& c : e.encounters)
            kindsByRound[int(e.round)][c.id] = c.kind;
        // Keeps the highest count seen per round. A missing entry starts at 0.
        mostWindows[int(e.round)] = std::max(mostWindows[int(e.round)], occupiedWindows(e));
        // A round ends once all twelve are resolved and more than 0.5 s has passed since the last
        // resolution. The clock before the step was still within that half second, so the end
        // comes on the first possible tick.
        if (previous == Phase::playing && e.phase == Phase::roundComplete) {
            EXPECT_EQ(e.resolvedInRound, 12);
            EXPECT_EQ(resolvedBefore, 12);
            EXPECT_GT(e.elapsedTime - lastResolution, 0.5);
            EXPECT_LE(before - lastResolution, 0.5) << "the round ended late";
            sawQuietEnd = true;
        }
        // The round number has already gone up here and the old characters are gone, so none of
        // them is recorded under the new round. The next spawn is due at once, although it waits
        // for play to begin.
        if (previous == Phase::roundComplete && e.phase == Phase::roundIntro) {
            EXPECT_TRUE(e.encounters.empty());
            EXPECT_EQ(e.spawnedInRound, 0);
            EXPECT_EQ(e.nextSpawnTime, e.elapsedTime);
            EXPECT_EQ(e.shotHistoryBoundary, e.elapsedTime);
            introStart[int(e.round)] = e.elapsedTime;
        }
        // Round 1 has no recorded start because its intro follows start() and not a completed
        // round; the count guards against reading a made-up zero.
        if (previous == Phase::roundIntro && e.phase == Phase::playing && introStart.count(int(e.round))) {
            EXPECT_GE(e.elapsedTime - introStart[int(e.round)], 1.1 - 1e-9);
        }
        previous = e.phase;
    }
    // Without this, a run that never completed a round would skip the checks inside the loop and
    // still pass.
    EXPECT_TRUE(sawQuietEnd);
    ASSERT_GE(e.round, 3);

    // The civilians alternate across round borders: woman, barkeep, woman, then barkeep, woman,
    // barkeep. Restarting the alternation each round would make round 2 look like round 1.
    const Kind B = Kind::bandit, W = Kind::woman, K = Kind::barkeep;
    const std::vector<Kind> round1 = { B, B, B, W, B, B, B, K, B, B, B, W };
    const std::vector<Kind> round2 = { B, B, B, K, B, B, B, W, B, B, B, K };
    std::vector<Kind> seen1, seen2;
    // The map is ordered by id, and ids rise with each spawn, so this yields the kinds in spawn
    // order.
    for (const auto& [id, kind] : kindsByRound[1])
        seen1.push_back(kind);
    for (const auto& [id, kind] : kindsByRound[2])
        seen2.push_back(kind);
    EXPECT_EQ(seen1, round1);
    EXPECT_EQ(seen2, round2);
    EXPECT_EQ(kindsByRound[2].begin()->first, 12) << "ids count on across rounds";

    // Windows in use at once: two in rounds 1 and 2, three from round 3; each limit is reached.
    EXPECT_EQ(mostWindows[1], 2);
    EXPECT_EQ(mostWindows[2], 2);
    EXPECT_EQ(mostWindows[3], 3);
}

// The shot falls at 3.0 s, so window 0 stays taken until 3.35 s. Round 1 allows two windows at
// once, and the other bandit holds the second.
TEST(WesternEngineRoundFlow, AShotCharacterKeepsItsWindowForAnotherThirtyFiveHundredths)
{
    E e = quietPlayingEngine();
    e.round = 1;
    e.encounters.push_back(character(0, 0));
    e.encounters.push_back(character(1, 1));
    e.elapsedTime = 3.0;
    ASSERT_EQ(e.fire(centreOf(0), 0), Shot::hit(100));
    // The spawn is already due, so a free window is the one thing it still waits for.
    e.nextSpawnTime = 3.0;
    E soon = e;
    // Ends at 3.25 s, before the window is released.
    soon.update(0.25);
    EXPECT_EQ(soon.spawnedInRound, 1) << "two windows still taken";
    E later = e;
    // Ends at about 3.375 s, after the release. The due spawn was held back, not lost, and it must
    // avoid window 1, where a bandit still stands.
    later.update(0.375);
    EXPECT_EQ(later.spawnedInRound, 2);
    EXPECT_NE(later.encounters.back().windowIndex, 1);
}

TEST(WesternEngineRoundFlow, StandingTimeAndGapShrinkToTheirFloors)
{
    struct Row
    {
        std::int64_t round;
        int windows;
        double standing;
        double gap;
    };
    const Row rows[] = { { 1, 2, 2.6, 1.12 }, { 2, 2, 2.48, 1.075 }, { 3, 3, 2.36, 1.03 }, { 10, 3, 1.52, 0.715 },
        { 13, 3, 1.16, 0.58 }, { 14, 3, 1.05, 0.535 }, { 15, 3, 1.05, 0.49 }, { 16, 3, 1.05, 0.48 },
        { 400, 3, 1.05, 0.48 } };
    for (const Row& row : rows) {
        E e;
        e.start();
        // Set during the intro, so that the first spawn already uses this round's times.
        e.round = row.round;
        stepUntil(e, [](const E& x) { return x.phase == Phase::playing; });
        ASSERT_EQ(e.encounters.size(), 1u);
        const auto& c = e.encounters[0];
        EXPECT_NEAR(c.deadline - c.activeAt, row.standing, 1e-9) << row.round;
        // The last draw can be read back from the state it left: the top 53 bits scaled by 2^-53.
        // Removing its share leaves the fixed part of the gap.
        const double u2 = double(e.randomState >> 11) * 0x1.0p-53;
        EXPECT_NEAR(e.nextSpawnTime - c.spawnedAt - 0.2 * u2, row.gap, 1e-9) << row.round;

        // Fill the windows: the limit holds however long we wait for the gap.
        for (int i = 0; i < 120 * 4; ++i) {
            stepKeepingAlive(e);
            ASSERT_LE(occupiedWindows(e), row.windows) << row.round;
        }
    }
}

// The resolution carries the deadline's own time and not that of the sub-step that noticed it, so
// the result does not depend on how time is cut into updates.
TEST(WesternEngineDamage, ABanditAtItsDeadlineFiresWithTheDeadlineAsItsTime)
{
    E f = engineWith(character(0, 2), 2.0);
    f.combo = 4;
    f.update(3.0); // noticed half a second after the deadline
    ASSERT_EQ(f.encounters.size(), 1u);
    const auto& c = f.encounters[0];
    EXPECT_EQ(c.outcome, Outcome::banditFired);
    EXPECT_EQ(c.resolvedAt, 4.5);
    EXPECT_TRUE(c.appliedDamage);
    EXPECT_EQ(f.lives, 2);
    EXPECT_EQ(f.combo, 0);
    EXPECT_EQ(f.resolvedInRound, 1);
    // The fatal time is set when the last life goes; here two lives remain.
    EXPECT_FALSE(f.fatalDamageTime.has_value());
    // The clock reaches about 5.375 s, which is 0.875 s after the shot at 4.5 s.
    f.update(0.375);
    EXPECT_TRUE(f.encounters.empty()) << "dropped more than 0.85 s after its resolution";

    // A civilian at its deadline leaves safely.
    E g = engineWith(character(0, 2, Kind::woman), 2.0);
    // At 4.75 s the woman is resolved but still in the list, so her outcome can be read.
    g.update(2.75);
    EXPECT_EQ(g.encounters[0].outcome, Outcome::civilianSafe);
    EXPECT_EQ(g.lives, 3);
}

// After the last life is lost, play goes on for half a second so that a late shot can still undo
// the loss. No spawn may happen in that time.
TEST(WesternEngineDamage, TheLastLifeEndsTheGameOnlyAfterHalfASecondWithoutSpawning)
{
    E e = engineWith(character(0, 0), 2.0);
    e.lives = 1;
    e.nextSpawnTime = 4.5; // a spawn would be due from the deadline on
    int updates = 0;
    // About 360 ticks lead from 2 s to past 5 s, so the cap matters just when the game fails to
    // end.
    while (e.phase == Phase::playing && updates < 1000) {
        e.update(tick);
        ++updates;
        if (e.fatalDamageTime) {
            EXPECT_EQ(*e.fatalDamageTime, 4.5);
            EXPECT_EQ(e.lives, 0);
            // Compared as an equivalence on each tick, this catches both an end that comes too
            // early and one that comes too late.
            EXPECT_EQ(e.phase == Phase::gameOver, e.elapsedTime - 4.5 > 0.5) << e.elapsedTime;
        }
    }
    EXPECT_EQ(e.phase, Phase::gameOver);
    // One window of the two allowed was in use and a spawn was due, so it is the fatal grace that
    // held it back.
    EXPECT_EQ(e.spawnedInRound, 1);
    // The killing bandit is kept through the grace, since a late shot must still be able to find
    // it.
    EXPECT_EQ(e.encounters.size(), 1u);
    E after = e;
    after.update(1.0);
    EXPECT_EQ(after, e);
}

// Both deadlines are 4.5 s and the characters are handled in list order. The first takes the last
// life; the second finds none, so lives stay at 0 and do not go negative.
TEST(WesternEngineDamage, ABanditThatFiresWithNoLifeLeftTakesNothing)
{
    E e = engineWith(character(0, 0), 2.0);
    e.encounters.push_back(character(1, 1));
    e.lives = 1;
    e.update(2.75);
    EXPECT_EQ(e.lives, 0);
    EXPECT_TRUE(e.encounters[0].appliedDamage);
    // The flag records whether this bandit really cost a life. A late hit gives a life back and
    // clears the flag, so setting it here would claim damage that never happened.
    EXPECT_FALSE(e.encounters[1].appliedDamage);
    // Both count as resolved, damage or not; otherwise the round would wait for a character that
    // is already done.
    EXPECT_EQ(e.resolvedInRound, 2);
}

// An ignored shot costs nothing: no ammunition, no shot count, no lost combo. A miss costs all
// three, so the two results must stay apart.
TEST(WesternEngineFire, IgnoresShotsOutsidePlayTheSquareOrTheRewindWindow)
{
    const E base = engineWith(character(0, 0));
    const AimPoint at = centreOf(0);
    struct Case
    {
        const char* name;
        Phase phase;
        AimPoint point;
        double rewind;
    };
    const Case cases[] = {
        { "roundIntro", Phase::roundIntro, at, 0 },
        { "roundComplete", Phase::roundComplete, at, 0 },
        { "ready", Phase::ready, at, 0 },
        { "gameOver", Phase::gameOver, at, 0 },
        { "x beyond 1", Phase::playing, { 1.01, 0.5 }, 0 },
        { "y below 0", Phase::playing, { 0.5, -0.01 }, 0 },
        { "x NaN", Phase::playing, { notANumber, 0.5 }, 0 },
        { "y infinite", Phase::playing, { 0.5, inf }, 0 },
        { "rewind 0.51", Phase::playing, at, 0.51 },
        { "rewind -0.01", Phase::playing, at, -0.01 },
        { "rewind NaN", Phase::playing, at, notANumber },
        { "rewind infinite", Phase::playing, at, inf },
    };
    for (const Case& c : cases) {
        E e = base;
        e.phase = c.phase;
        // Copied after the phase is changed, so the comparison shows just what fire() did.
        const E before = e;
        EXPECT_EQ(e.fire(c.point, c.rewind), Shot::ignored()) << c.name;
        EXPECT_EQ(e, before) << c.name;
    }
    // The longest rewind is included in the range, and negative zero counts as zero. At 0.5 the
    // shot is timed at 2.5 s, when the bandit already stands.
    for (double rewind : { 0.5, -0.0 }) {
        E e = base;
        EXPECT_EQ(e.fire(at, rewind), Shot::hit(100)) << rewind;
    }
    E corner = base; // the square's own edges are inside it
    // No window covers the corner, so a point accepted as inside the square gives a miss and not
    // an ignored shot.
    EXPECT_EQ(corner.fire({ 1.0, 1.0 }, 0), Shot::miss());
}

// The bandit stands from 2.25 s, so at both shot times it could be hit and the boundary alone
// decides: 3.0 - 0.375 = 2.625 lies before 2.75, while 3.0 - 0.25 equals it.
TEST(WesternEngineFire, IgnoresShotsTakenBeforeTheHistoryBoundary)
{
    E e = engineWith(character(0, 0), 3.0);
    e.shotHistoryBoundary = 2.75;
    const E before = e;
    EXPECT_EQ(e.fire(centreOf(0), 0.375), Shot::ignored());
    EXPECT_EQ(e, before);
    EXPECT_EQ(e.fire(centreOf(0), 0.25), Shot::hit(100)) << "a shot at the boundary counts";
}

// Points on the left or top edge belong to the window, points on the right or bottom edge do not.
// std::nextafter gives the neighbouring double, so a comparison that is off by its equality case
// shows up.
TEST(WesternEngineFire, WindowsOwnTheirLeftAndTopEdgesOnly)
{
    const auto& r = E::windows()[4];
    const double cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    const struct
    {
        AimPoint point;
        bool hits;
    } cases[] = {
        { { r.x, cy }, true },
        { { cx, r.y }, true },
        { { r.x, r.y }, true },
        { { r.x + r.width, cy }, false },
        { { cx, r.y + r.height }, false },
        { { std::nextafter(r.x, 0.0), cy }, false },
        { { std::nextafter(r.x + r.width, 0.0), std::nextafter(r.y + r.height, 0.0) }, true },
    };
    for (const auto& c : cases) {
        E e = engineWith(character(0, 4));
        EXPECT_EQ(e.fire(c.point, 0), c.hits ? Shot::hit(100) : Shot::miss()) << c.point.x << "," << c.point.y;
    }
}

// At 2.125 s the bandit is still rising until 2.25 s. The shot counts as a miss, so it uses a
// round and ends the combo, but leaves the character unresolved.
TEST(WesternEngineFire, ARisingCharacterCannotBeShot)
{
    E e = engineWith(character(0, 0), 2.125);
    e.combo = 3;
    EXPECT_EQ(e.fire(centreOf(0), 0), Shot::miss());
    EXPECT_EQ(e.combo, 0);
    EXPECT_EQ(e.remainingAmmo, 5);
    EXPECT_FALSE(e.encounters[0].outcome.has_value());

    // Half a billionth of a second early is accepted, so rounding in the clock does not turn a
    // fair hit into a miss.
    E justActive = engineWith(character(0, 0), 2.25 - 5e-10); // within the 1e-9 allowance
    EXPECT_EQ(justActive.fire(centreOf(0), 0), Shot::hit(100));
}

// Misses and hits alike use up a round. The click on an empty chamber changes nothing, not even
// the combo or the shot count, although a bandit stands in the line of fire.
TEST(WesternEngineFire, SixRoundsThenTheTriggerClicksEmpty)
{
    E e = engineWith(character(0, 0));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(e.fire(centreOf(5), 0), Shot::miss());
    EXPECT_EQ(e.fire(centreOf(0), 0), Shot::hit(100));
    EXPECT_EQ(e.remainingAmmo, 0);
    e.encounters.push_back(character(1, 1));
    const E before = e;
    EXPECT_EQ(e.fire(centreOf(1), 0), Shot::empty());
    EXPECT_EQ(e, before);
    EXPECT_EQ(e.shots, 6);
    EXPECT_EQ(e.combo, 1);
}

TEST(WesternEngineFire, ComboPointsClimbToFiveHundredAndAMissStartsAgain)
{
    E e = engineWith(character(0, 0));
    std::int64_t id = 1;
    // Each call adds a bandit with a new id and refills the revolver directly, so neither the
    // clock nor the shot boundary moves between shots.
    auto shootNext = [&] {
        // A fresh bandit in the same window: the ones already shot there are passed over.
        e.encounters.push_back(character(id++, 0));
        e.remainingAmmo = 6;
        return e.fire(centreOf(0), 0);
    };
    EXPECT_EQ(e.fire(centreOf(0), 0), Shot::hit(100));
    // The combo after the hit sets the points, 100 for each step up to five; the sixth hit in a
    // row still earns 500.
    for (std::int64_t points : { 200, 300, 400, 500, 500 })
        EXPECT_EQ(shootNext(), Shot::hit(points));
    EXPECT_EQ(e.fire(centreOf(3), 0), Shot::miss());
    EXPECT_EQ(shootNext(), Shot::hit(100));
    EXPECT_EQ(e.score, 100 + 200 + 300 + 400 + 500 + 500 + 100);
    // One first hit, five in the loop and one after the miss make seven; the miss is counted in
    // the shots alone.
    EXPECT_EQ(e.hits, 7);
    EXPECT_EQ(e.shots, 8);
    EXPECT_EQ(e.resolvedInRound, 7);
}

// A shot is judged at the moment it was taken, not when it arrives. The clock is at about 4.625 s,
// so a rewind of about 0.25 s places the shot at 4.375 s, before the bandit fired at 4.5 s.
TEST(WesternEngineFire, ALateShotHitsTheBanditWhereItStoodAndGivesTheLifeBack)
{
    E e = engineWith(character(0, 3), 2.0);
    e.lives = 2;
    e.update(2.625); // the bandit fired at 4.5
    ASSERT_EQ(e.encounters[0].outcome, Outcome::banditFired);
    ASSERT_EQ(e.lives, 1);
    ASSERT_EQ(e.combo, 0);
    const double rewind = e.elapsedTime - 4.375; // taken an eighth of a second before its deadline
    ASSERT_LE(rewind, 0.5);
    EXPECT_EQ(e.fire(centreOf(3), rewind), Shot::hit(100));
    EXPECT_EQ(e.lives, 2);
    EXPECT_EQ(e.score, 100);
    // The bandit was counted when it fired. Turning its outcome into a hit must not count it
    // twice, or the round would end with a character still to come.
    EXPECT_EQ(e.resolvedInRound, 1);
    EXPECT_EQ(e.encounters[0].outcome, Outcome::banditHit);
    EXPECT_FALSE(e.encounters[0].appliedDamage);
    // The resolution time becomes the present clock, neither the old deadline nor the time of the
    // shot.
    EXPECT_EQ(e.encounters[0].resolvedAt, e.elapsedTime);

    // A shot timed after the deadline finds nothing standing there.
    E late = engineWith(character(0, 3), 2.0);
    late.update(2.625);
    // Without a rewind the shot is timed at about 4.625 s, when the bandit has already fired.
    EXPECT_EQ(late.fire(centreOf(3), 0), Shot::miss());
}

// The first bandit takes the last life at 4.5 s and the clock stands at about 4.75 s, inside the
// grace that runs to 5.0 s. The second one still stands, with its deadline at 6.0 s.
TEST(WesternEngineFire, WithinTheFatalGraceOnlyTheKillingBanditCanBeShot)
{
    E e = engineWith(character(0, 1), 2.0);
    e.encounters.push_back(character(1, 4));
    e.encounters[1].deadline = 6.0;
    e.lives = 1;
    e.update(2.75);
    ASSERT_EQ(e.lives, 0);
    ASSERT_EQ(e.fatalDamageTime, 4.5);
    ASSERT_EQ(e.phase, Phase::playing);

    // A single copy serves all three shots, because an ignored shot must leave no trace, not even
    // a spent round.
    const E before = e;
    EXPECT_EQ(e.fire(centreOf(5), 0), Shot::ignored()) << "a miss";
    EXPECT_EQ(e.fire(centreOf(4), 0), Shot::ignored()) << "another bandit";
    EXPECT_EQ(e.fire(centreOf(1), 0), Shot::ignored()) << "timed after the deadline";
    EXPECT_EQ(e, before);

    EXPECT_EQ(e.fire(centreOf(1), e.elapsedTime - 4.375), Shot::hit(100));
    EXPECT_EQ(e.lives, 1);
    EXPECT_FALSE(e.fatalDamageTime.has_value());
    // This passes the end of the former grace but stops before the second bandit's deadline, so
    // play continues just because the fatal time was cleared.
    e.update(1.0);
    EXPECT_EQ(e.phase, Phase::playing);
}

// No grace applies when the player shoots a civilian with one life left: the phase changes inside
// fire() itself, and the fatal time is the present clock.
TEST(WesternEngineFire, ShootingACivilianCostsALifeAndTheLastOneEndsTheGameAtOnce)
{
    E e = engineWith(character(0, 2, Kind::barkeep));
    e.combo = 2;
    EXPECT_EQ(e.fire(centreOf(2), 0), Shot::civilian());
    EXPECT_EQ(e.lives, 2);
    EXPECT_EQ(e.combo, 0);
    EXPECT_EQ(e.civiliansHit, 1);
    EXPECT_EQ(e.phase, Phase::playing);
    EXPECT_EQ(e.encounters[0].outcome, Outcome::civilianHit);

    E last = engineWith(character(0, 2, Kind::woman));
    last.lives = 1;
    EXPECT_EQ(last.fire(centreOf(2), 0), Shot::civilian());
    EXPECT_EQ(last.phase, Phase::gameOver);
    EXPECT_EQ(last.lives, 0);
    EXPECT_EQ(last.phaseTime, 0.0);
    EXPECT_EQ(last.fatalDamageTime, 3.0);
}

// A civilian who has left is judged by the time of the shot too. She was counted when she left at
// 4.5 s, so the hit at 4.375 s changes her outcome and costs a life but leaves the resolved count
// at 1.
TEST(WesternEngineFire, ACivilianWhoLeftCanStillBeHitByAShotTimedBeforeTheDeadline)
{
    E e = engineWith(character(0, 5, Kind::woman), 2.0);
    e.update(2.625);
    ASSERT_EQ(e.encounters[0].outcome, Outcome::civilianSafe);
    ASSERT_EQ(e.resolvedInRound, 1);
    EXPECT_EQ(e.fire(centreOf(5), e.elapsedTime - 4.375), Shot::civilian());
    EXPECT_EQ(e.encounters[0].outcome, Outcome::civilianHit);
    EXPECT_EQ(e.lives, 2);
    EXPECT_EQ(e.resolvedInRound, 1);
}

// A reload needs fewer than six rounds, at least one life and a phase between start and game over;
// the pauses around a round count as well. A refused reload leaves the whole engine unchanged.
TEST(WesternEngineReload, RefillsOnlyAPartlyEmptyRevolverInARunningGame)
{
    struct Case
    {
        const char* name;
        Phase phase;
        std::int64_t ammo;
        std::int64_t lives;
        bool refills;
    };
    const Case cases[] = {
        { "full", Phase::playing, 6, 3, false },
        { "no life", Phase::playing, 2, 0, false },
        { "ready", Phase::ready, 2, 3, false },
        { "game over", Phase::gameOver, 2, 3, false },
        { "five in roundComplete", Phase::roundComplete, 5, 3, true },
        { "empty in roundIntro", Phase::roundIntro, 0, 1, true },
        { "empty while playing", Phase::playing, 0, 3, true },
    };
    for (const Case& c : cases) {
        E e = engineWith(character(0, 0), 3.0);
        e.phase = c.phase;
        e.remainingAmmo = c.ammo;
        e.lives = c.lives;
        const E before = e;
        EXPECT_EQ(e.reload(), c.refills) << c.name;
        if (c.refills) {
            EXPECT_EQ(e.remainingAmmo, 6) << c.name;
            // Moving the boundary to now stops a shot timed before the reload from using the new
            // rounds.
            EXPECT_EQ(e.shotHistoryBoundary, 3.0) << c.name;
        } else {
            EXPECT_EQ(e, before) << c.name;
        }
    }
    E e = engineWith(character(0, 0), 3.0);
    e.remainingAmmo = 0;
    ASSERT_TRUE(e.reload());
    // Timed at 2.875 s, before the reload at 3.0 s. The bandit already stood there, so without the
    // boundary this would be a hit.
    EXPECT_EQ(e.fire(centreOf(0), 0.125), Shot::ignored()) << "taken before the reload";
}

// Targets are worked out from the characters and the clock. One progress value is the fuse, from
// standing up to the deadline; the other is the animation, for the rise first and the exit later.
TEST(WesternEngineTargets, FollowACharacterFromItsRiseToItsExit)
{
    E e;
    e.start();
    stepUntil(e, [](const E& x) { return !x.encounters.empty(); });
    const auto c = e.encounters[0];
    // Moves the clock of a copy without updating it, so a view at any time can be read while the
    // engine itself stays put.
    auto at = [&](double now) {
        E copy = e;
        copy.elapsedTime = now;
        return copy.targets();
    };
    auto t = e.targets();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].state, E::TargetState::emerging);
    EXPECT_EQ(t[0].animationProgress, 0.0);
    EXPECT_EQ(t[0].progress, 0.0);
    EXPECT_EQ(t[0].id, c.id);
    EXPECT_EQ(t[0].windowIndex, c.windowIndex);

    t = at(c.activeAt);
    EXPECT_EQ(t[0].state, E::TargetState::active);
    EXPECT_EQ(t[0].animationProgress, 1.0);
    EXPECT_EQ(t[0].progress, 0.0);

    // Run the real engine to the deadline; nothing else is due in the first window's life
    // that could shoot it.
    stepUntil(e, [&](const E& x) { return x.encounters[0].outcome.has_value(); });
    t = e.targets();
    EXPECT_EQ(t[0].state, E::TargetState::fired);
    EXPECT_EQ(t[0].progress, 1.0);
    // The exit is measured from the deadline, not from the tick that noticed it, so it starts
    // slightly above zero.
    EXPECT_NEAR(t[0].animationProgress, (e.elapsedTime - c.deadline) / 0.35, 1e-12);
    EXPECT_EQ(at(c.deadline + 0.34)[0].state, E::TargetState::fired);
    // Others may have spawned meanwhile, so the check goes by id. The exit is over at exactly 0.35
    // s.
    for (const auto& later : at(c.deadline + 0.35))
        EXPECT_NE(later.id, c.id);

    // Shot half-way through its standing time, its fuse stops there.
    E shot = engineWith(character(0, 2), 3.375);
    ASSERT_EQ(shot.fire(centreOf(2), 0), Shot::hit(100));
    t = shot.targets();
    EXPECT_EQ(t[0].state, E::TargetState::hit);
    EXPECT_EQ(t[0].progress, 0.5);
    EXPECT_EQ(t[0].animationProgress, 0.0);

    E left = engineWith(character(0, 2, Kind::barkeep), 2.0);
    left.update(2.625);
    EXPECT_EQ(left.targets()[0].state, E::TargetState::leaving);
    EXPECT_EQ(left.targets()[0].progress, 1.0);
}

TEST(WesternEngineTargets, WriteAndReadAsJson)
{
    const E::Target t { 7, 3, Kind::woman, E::TargetState::leaving, 1.0, 0.25 };
    // An empty result would compare unequal to the target, so this also shows that the reading
    // succeeded.
    EXPECT_EQ(E::Target::fromJson(t.toJson()), t);
    auto bad = t.toJson();
    bad["state"] = "gone";
    EXPECT_FALSE(E::Target::fromJson(bad).has_value());
}

// The engine's state has to depend on nothing but the calls made on it; an outside clock or a
// shared generator would soon make the two differ.
TEST(WesternEngine, TwoEnginesGivenTheSameCallsStayEqual)
{
    E a, b;
    a.start();
    b.start();
    for (int i = 0; i < 120 * 30; ++i) {
        a.update(tick);
        b.update(tick);
        if (i % 97 == 0) {
            // 97 leaves a remainder of 1 when divided by 6, so successive shots move through
            // windows 0, 1, 2 and so on.
            const AimPoint p = centreOf(i % 6);
            EXPECT_EQ(a.fire(p, 0.02), b.fire(p, 0.02));
            EXPECT_EQ(a.reload(), b.reload());
        }
        ASSERT_EQ(a, b) << i;
    }
}

namespace {

// An engine in the middle of a busy game, with shot, fired and standing characters.
E busyEngine()
{
    E e;
    e.start();
    // Forty seconds of game time, with a shot at the newest character and a reload every 53 ticks.
    for (int i = 0; i < 120 * 40; ++i) {
        stepKeepingAlive(e);
        if (i % 53 == 0 && !e.encounters.empty()) {
            (void)e.fire(centreOf(e.encounters.back().windowIndex), 0.01);
            (void)e.reload();
        }
    }
    e.lives = 2;
    return e;
}

// Two characters of the round, the first shot, the next due in a second.
nlohmann::json validJson()
{
    E e = engineWith(character(0, 0));
    e.encounters.push_back(character(1, 4));
    e.spawnedInRound = 2;
    // Replaces the far spawn time of the quiet engine, because a wait longer than 1.32 s is
    // refused.
    e.nextSpawnTime = e.elapsedTime + 1;
    (void)e.fire(centreOf(0), 0);
    return e.toJson();
}

} // namespace

TEST(WesternEngineCheckpoint, ValidityRefusesEveryDamagedField)
{
    // The undamaged record has to pass first; otherwise the refusals below would prove nothing.
    ASSERT_TRUE(E::fromJson(validJson())->isValidCheckpoint());
    struct Case
    {
        const char* name;
        std::function<void(E&)> damage;
    };
    const Case cases[] = {
        { "ready", [](E& e) { e.phase = Phase::ready; } },
        { "gameOver", [](E& e) { e.phase = Phase::gameOver; } },
        { "score -1", [](E& e) { e.score = -1; } },
        { "round 0", [](E& e) { e.round = 0; } },
        { "ammo 7", [](E& e) { e.remainingAmmo = 7; } },
        { "ammo -1", [](E& e) { e.remainingAmmo = -1; } },
        { "lives 4", [](E& e) { e.lives = 4; } },
        { "lives -1", [](E& e) { e.lives = -1; } },
        { "combo -1", [](E& e) { e.combo = -1; } },
        { "hits -1", [](E& e) { e.hits = -1; } },
        { "shots -1", [](E& e) { e.shots = -1; } },
        { "civiliansHit -1", [](E& e) { e.civiliansHit = -1; } },
        { "spawned 13", [](E& e) { e.spawnedInRound = 13; } },
        { "spawned -1", [](E& e) { e.spawnedInRound = -1; } },
        { "resolved beyond spawned", [](E& e) { e.resolvedInRound = e.spawnedInRound + 1; } },
        { "resolved -1", [](E& e) { e.resolvedInRound = -1; } },
        { "elapsed negative", [](E& e) { e.elapsedTime = -0.001; } },
        { "elapsed infinite", [](E& e) { e.elapsedTime = inf; } },
        { "phaseTime NaN", [](E& e) { e.phaseTime = notANumber; } },
        { "nextSpawnTime NaN", [](E& e) { e.nextSpawnTime = notANumber; } },
        { "boundary infinite", [](E& e) { e.shotHistoryBoundary = -inf; } },
        { "lastResolution NaN", [](E& e) { e.lastResolutionTime = notANumber; } },
        { "window 6", [](E& e) { e.encounters[1].windowIndex = 6; } },
        { "window -1", [](E& e) { e.encounters[1].windowIndex = -1; } },
        { "activeAt = deadline", [](E& e) { e.encounters[1].activeAt = e.encounters[1].deadline; } },
        { "spawnedAt NaN", [](E& e) { e.encounters[1].spawnedAt = notANumber; } },
        { "deadline infinite", [](E& e) { e.encounters[1].deadline = inf; } },
        { "resolvedAt NaN", [](E& e) { e.encounters[0].resolvedAt = notANumber; } },
        // A game that could never end: no life left and no fatal shot whose grace runs out.
        { "no lives, no fatal time",
            [](E& e) {
                e.lives = 0;
                e.fatalDamageTime.reset();
            } },
        { "no lives, NaN fatal time",
            [](E& e) {
                e.lives = 0;
                e.fatalDamageTime = notANumber;
            } },
        { "more characters than a round holds",
            [](E& e) {
                e.spawnedInRound = 12;
                // Thirteen entries, one more than the twelve characters of a round.
                e.encounters.resize(13, e.encounters[1]);
            } },
        // Waits that would never come and lists that could never be counted out.
        { "clock beyond its longest", [](E& e) { e.elapsedTime = std::nextafter(1e9, inf); } },
        { "huge clock", [](E& e) { e.elapsedTime = 1e300; } },
        { "no lives, fatal time ahead",
            [](E& e) {
                e.lives = 0;
                // A fatal time of 3.01 s with the clock at 3.0 s; a time well ahead would hold off
                // the end of the game for as long.
                e.fatalDamageTime = e.elapsedTime + 0.01;
            } },
        { "last resolution ahead", [](E& e) { e.lastResolutionTime = e.elapsedTime + 0.01; } },
        { "next spawn beyond the longest gap", [](E& e) { e.nextSpawnTime = e.elapsedTime + 1.33; } },
        { "far deadline", [](E& e) { e.encounters[1].deadline = 1e300; } },
        { "deadline beyond a standing time",
            [](E& e) { e.encounters[1].deadline = e.encounters[1].spawnedAt + 2.81; } },
        { "far past character",
            [](E& e) {
                e.encounters[1].spawnedAt = -1e300;
                // Moved together with the spawn, so the order of the character's times still
                // holds.
                e.encounters[1].activeAt = -1e300;
            } },
        { "spawned before the game", [](E& e) { e.encounters[1].spawnedAt = -0.001; } },
        { "spawned ahead",
            [](E& e) {
                e.encounters[1].spawnedAt = e.elapsedTime + 0.01;
                // The rise keeps its usual 0.2 s and still ends before the deadline, which leaves
                // the spawn in the future as the fault.
                e.encounters[1].activeAt = e.encounters[1].spawnedAt + 0.2;
            } },
        { "active before its spawn", [](E& e) { e.encounters[1].activeAt = e.encounters[1].spawnedAt - 0.01; } },
        { "outcome without its time", [](E& e) { e.encounters[0].resolvedAt.reset(); } },
        { "time without its outcome", [](E& e) { e.encounters[0].outcome.reset(); } },
        { "resolved ahead", [](E& e) { e.encounters[0].resolvedAt = e.elapsedTime + 0.01; } },
        { "a standing character missing", [](E& e) { e.encounters.pop_back(); } },
        { "a standing character too many", [](E& e) { e.resolvedInRound = 2; } },
    };
    for (const Case& c : cases) {
        // A fresh engine for each case, so one damage cannot hide another.
        E e = *E::fromJson(validJson());
        c.damage(e);
        EXPECT_FALSE(e.isValidCheckpoint()) << c.name;
    }
    // Not part of the test: the fatal time while lives are left, ids, generator, damage flags.
    E e = *E::fromJson(validJson());
    e.fatalDamageTime = notANumber;
    e.nextTargetID = -5;
    e.encounters[1].appliedDamage = true;
    EXPECT_TRUE(e.isValidCheckpoint());
    // What play can reach, at the edges: the longest gap and standing time, a resolution and a fatal
    // shot just now, a clock at its longest.
    e = *E::fromJson(validJson());
    // The longest gap is 1.12 s plus the full random share of 0.2 s.
    e.nextSpawnTime = e.elapsedTime + 1.32;
    // The longest stay is 0.2 s of rising plus 2.6 s of standing in round 1.
    e.encounters[1].deadline = e.encounters[1].spawnedAt + 2.8;
    e.lastResolutionTime = e.elapsedTime;
    // No lives left is a valid state as long as a fatal time is set, because the grace will then
    // run out.
    e.lives = 0;
    e.fatalDamageTime = e.elapsedTime;
    EXPECT_TRUE(e.isValidCheckpoint());
    e = *E::fromJson(validJson());
    // Shifting the times together keeps their distances. They are multiples of a quarter second,
    // which a double still holds exactly near 1e9.
    const double shift = 1e9 - e.elapsedTime;
    e.elapsedTime = 1e9;
    e.nextSpawnTime += shift;
    e.lastResolutionTime += shift;
    for (E::Encounter& c : e.encounters) {
        c.spawnedAt += shift;
        c.activeAt += shift;
        c.deadline += shift;
        if (c.resolvedAt)
            *c.resolvedAt += shift;
    }
    EXPECT_TRUE(e.isValidCheckpoint());
    // A negative zero clock is the start of a game.
    E zero = quietPlayingEngine();
    // Negative zero compares equal to zero, so a test for negative times must not refuse it.
    zero.elapsedTime = -0.0;
    zero.phaseTime = -0.0;
    zero.nextSpawnTime = 0;
    zero.lastResolutionTime = 0;
    zero.shotHistoryBoundary = 0;
    // The list is empty, so the count has to go back to 0; with one spawned and none resolved, a
    // standing character would be missing.
    zero.spawnedInRound = 0;
    EXPECT_TRUE(zero.isValidCheckpoint());
}

// Equality right after reading is not enough: both engines play on for 20 s with the same shots
// and reloads, so a field lost in the JSON that affects play would show up as a difference.
TEST(WesternEngineJson, RoundTripsExactlyAndTheRestoredGameContinuesTheSameSequence)
{
    E original = busyEngine();
    ASSERT_EQ(original.phase, Phase::playing);
    const auto bytes = original.encoded();
    ASSERT_TRUE(bytes.has_value());
    auto restored = E::decoded(*bytes);
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(*restored, original);
    EXPECT_TRUE(restored->isValidCheckpoint());

    for (int i = 0; i < 120 * 20; ++i) {
        original.update(tick);
        restored->update(tick);
        if (i % 41 == 0) {
            const AimPoint p = centreOf(i % 6);
            ASSERT_EQ(original.fire(p, 0.03), restored->fire(p, 0.03));
            ASSERT_EQ(original.reload(), restored->reload());
        }
        // Compared on every tick and stopped at the first difference, so the reported index is
        // where they part.
        ASSERT_EQ(*restored, original) << i;
    }
}

// 2^53 + 1 is the first whole number a double cannot hold; passing through one would turn
// 9007199254740993 into 9007199254740992. The largest state also exceeds a signed 64-bit integer.
TEST(WesternEngineJson, KeepsTheFullSixtyFourBitGeneratorState)
{
    E e = *E::fromJson(validJson());
    e.randomState = std::numeric_limits<std::uint64_t>::max();
    e.initialSeed = (1ULL << 53) + 1;
    const auto bytes = e.encoded();
    ASSERT_TRUE(bytes);
    // The written text is searched as well, because reading back alone would not show that the
    // digits are plain integers.
    const std::string text(bytes->begin(), bytes->end());
    EXPECT_NE(text.find("\"randomState\":18446744073709551615"), std::string::npos);
    EXPECT_NE(text.find("\"initialSeed\":9007199254740993"), std::string::npos);
    const auto back = E::decoded(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->randomState, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(back->initialSeed, (1ULL << 53) + 1);
}

TEST(WesternEngineJson, LeavesOutAbsentValuesAndReadsNullAsAbsent)
{
    const auto json = validJson();
    EXPECT_FALSE(json.contains("fatalDamageTime"));
    EXPECT_TRUE(json["encounters"][0].contains("resolvedAt"));
    EXPECT_EQ(json["encounters"][0]["outcome"], "banditHit");
    EXPECT_FALSE(json["encounters"][1].contains("resolvedAt"));
    EXPECT_FALSE(json["encounters"][1].contains("outcome"));
    EXPECT_EQ(json["phase"], "playing");
    EXPECT_EQ(json["encounters"][1]["kind"], "bandit");

    // A key set to null has to read the same as a key left out.
    auto withNulls = json;
    withNulls["fatalDamageTime"] = nullptr;
    withNulls["encounters"][1]["resolvedAt"] = nullptr;
    withNulls["encounters"][1]["outcome"] = nullptr;
    const auto e = E::fromJson(withNulls);
    ASSERT_TRUE(e);
    EXPECT_EQ(*e, *E::fromJson(json));

    auto withFatal = json;
    withFatal["fatalDamageTime"] = 4.5;
    // The value is read although lives remain; fromJson takes it as it is and leaves judgement to
    // isValidCheckpoint.
    EXPECT_EQ(E::fromJson(withFatal)->fatalDamageTime, 4.5);
}

TEST(WesternEngineJson, RefusesDamagedOrForeignRecords)
{
    const auto good = validJson();
    // Each key in this record is required. fatalDamageTime is absent from it, so the loop does not
    // ask for the one optional key at this level.
    for (const auto& [key, value] : good.items()) {
        auto missing = good;
        missing.erase(key);
        EXPECT_FALSE(E::fromJson(missing).has_value()) << "missing " << key;
    }
    // resolvedAt and outcome are missing from this list because a standing character has neither.
    for (const char* key : { "id", "windowIndex", "kind", "spawnedAt", "activeAt", "deadline", "appliedDamage" }) {
        auto missing = good;
        missing["encounters"][1].erase(key);
        EXPECT_FALSE(E::fromJson(missing).has_value()) << "missing encounter " << key;
    }
    struct Case
    {
        const char* name;
        std::function<void(nlohmann::json&)> damage;
    };
    const Case cases[] = {
        { "round fraction", [](nlohmann::json& j) { j["round"] = 1.5; } },
        { "round boolean", [](nlohmann::json& j) { j["round"] = true; } },
        { "score text", [](nlohmann::json& j) { j["score"] = "100"; } },
        { "elapsed text", [](nlohmann::json& j) { j["elapsedTime"] = "3"; } },
        { "seed negative", [](nlohmann::json& j) { j["initialSeed"] = -1; } },
        { "state fraction", [](nlohmann::json& j) { j["randomState"] = 2.5; } },
        { "unknown phase", [](nlohmann::json& j) { j["phase"] = "paused"; } },
        { "phase number", [](nlohmann::json& j) { j["phase"] = 2; } },
        { "unknown kind", [](nlohmann::json& j) { j["encounters"][0]["kind"] = "sheriff"; } },
        { "unknown outcome", [](nlohmann::json& j) { j["encounters"][0]["outcome"] = "escaped"; } },
        { "damage as number", [](nlohmann::json& j) { j["encounters"][0]["appliedDamage"] = 1; } },
        { "encounters object", [](nlohmann::json& j) { j["encounters"] = nlohmann::json::object(); } },
        { "encounter not object", [](nlohmann::json& j) { j["encounters"][0] = 3; } },
        { "fatal time text", [](nlohmann::json& j) { j["fatalDamageTime"] = "soon"; } },
        { "lives beyond 64 bits", [](nlohmann::json& j) { j["lives"] = 18446744073709551615ULL; } },
    };
    // These are errors of type, name or range of the integer: true is not taken as 1, 1.5 is not
    // cut to 1, and 2^64 - 1 must not wrap to -1 lives.
    for (const Case& c : cases) {
        auto damaged = good;
        c.damage(damaged);
        EXPECT_FALSE(E::fromJson(damaged).has_value()) << c.name;
    }
    EXPECT_FALSE(E::fromJson(nlohmann::json::array()).has_value());
    EXPECT_FALSE(E::fromJson(nullptr).has_value());
    const std::string notJson = "{\"phase\": \"playing\",";
    EXPECT_FALSE(E::decoded(std::vector<std::uint8_t>(notJson.begin(), notJson.end())).has_value());
    EXPECT_FALSE(E::decoded({}).has_value());

    // Values the checks refuse once read.
    for (const auto& [key, value] : std::map<std::string, nlohmann::json> {
             { "remainingAmmo", 7 }, { "lives", 4 }, { "phase", "gameOver" }, { "spawnedInRound", 13 } }) {
        // Reading and validity are separate stages: a well-formed record with impossible values
        // still gives an engine, and a caller has to ask isValidCheckpoint before playing it.
        auto j = good;
        j[key] = value;
        const auto e = E::fromJson(j);
        ASSERT_TRUE(e.has_value()) << key;
        EXPECT_FALSE(e->isValidCheckpoint()) << key;
    }
}

// JSON has no form for infinity or NaN, and the library would write null. For the fatal time, null
// reads back as absent, so the value would vanish silently; encoding refuses instead.
TEST(WesternEngineJson, WritingFailsOnANumberThatIsNotFinite)
{
    E e = *E::fromJson(validJson());
    e.encounters[1].deadline = inf;
    EXPECT_FALSE(e.encoded().has_value());
    e = *E::fromJson(validJson());
    e.fatalDamageTime = notANumber;
    EXPECT_FALSE(e.encoded().has_value());
}

// These records pass the validity check, so the engine itself has to cope with them: no loop may
// run on a huge time difference, and no counter may step past its largest value.
TEST(WesternEngineJson, ExtremeRestoredValuesArePlayedWithoutHangingOrOverflow)
{
    const double big = 1e300;
    struct Case
    {
        const char* name;
        std::function<void(nlohmann::json&)> set;
    };
    const Case cases[] = {
        { "clock at its longest",
            [](nlohmann::json& j) {
                j["elapsedTime"] = 1e9;
                // The spawn and the last resolution move with the clock, while the standing bandit
                // keeps its deadline of 4.5 s and is therefore long overdue.
                j["nextSpawnTime"] = 1e9;
                j["lastResolutionTime"] = 1e9;
            } },
        { "huge phase time", [=](nlohmann::json& j) { j["phaseTime"] = big; } },
        { "far spawn", [=](nlohmann::json& j) { j["nextSpawnTime"] = -big; } },
        { "far boundary", [=](nlohmann::json& j) { j["shotHistoryBoundary"] = big; } },
        { "far resolution", [=](nlohmann::json& j) { j["lastResolutionTime"] = -big; } },
        { "last round", [](nlohmann::json& j) { j["round"] = maxInt64; } },
        { "top score", [](nlohmann::json& j) { j["score"] = maxInt64; } },
        { "top combo", [](nlohmann::json& j) { j["combo"] = maxInt64; } },
        { "top counters",
            [](nlohmann::json& j) {
                j["hits"] = maxInt64;
                j["shots"] = maxInt64;
                j["civiliansHit"] = maxInt64;
                j["nextTargetID"] = maxInt64;
            } },
        { "fatal far away", [=](nlohmann::json& j) { j["fatalDamageTime"] = -big; } },
        { "round about to end",
            [](nlohmann::json& j) {
                // Twelve spawned and eleven resolved leave one standing, as the list has it, so
                // resolving that bandit completes the round.
                j["spawnedInRound"] = 12;
                j["resolvedInRound"] = 11;
            } },
    };
    for (const Case& c : cases) {
        auto j = validJson();
        c.set(j);
        auto e = E::fromJson(j);
        ASSERT_TRUE(e.has_value()) << c.name;
        // Each of these passes the validity test, so a session would play it.
        ASSERT_TRUE(e->isValidCheckpoint()) << c.name;
        for (int i = 0; i < 200; ++i) {
            // Mixes the longest step with short ones, for about 700 s of game time in total. Both
            // the jump over several deadlines and ordinary play are exercised.
            e->update(i % 3 == 0 ? 10.0 : 0.25);
            // One shot per window uses up the six rounds, and the reload after it allows the next
            // pass to fire again.
            for (int w = 0; w < 6; ++w)
                (void)e->fire(centreOf(w), 0.1);
            (void)e->reload();
            (void)e->targets();
        }
        // A counter that wrapped at its maximum would turn negative, so these bounds reveal
        // overflow.
        EXPECT_GE(e->score, 0) << c.name;
        EXPECT_GE(e->round, 1) << c.name;
        EXPECT_GE(e->combo, 0) << c.name;
        EXPECT_GE(e->hits, 0) << c.name;
        EXPECT_LE(e->encounters.size(), 12u) << c.name;
        for (const auto& t : e->targets()) {
            // Progress has to stay within 0 and 1 even when the times behind it are far apart,
            // since each is a share of an interval.
            EXPECT_TRUE(t.progress >= 0 && t.progress <= 1) << c.name;
            EXPECT_TRUE(t.animationProgress >= 0 && t.animationProgress <= 1) << c.name;
        }
    }
}

// Eleven resolved plus two standing goes to 13 and skips 12 when both bandits fire at 4.5 s. The
// end of the round must therefore accept twelve or more; a test for exactly twelve would never let
// it finish.
TEST(WesternEngineJson, ARoundThatCountedPastTwelveStillEnds)
{
    // More unresolved characters than the count leaves room for: no checkpoint is taken over like
    // this, and the engine still ends the round if it is ever given one.
    E e = quietPlayingEngine();
    e.spawnedInRound = 12;
    e.resolvedInRound = 11;
    e.encounters.push_back(character(0, 0));
    e.encounters.push_back(character(1, 1));
    e.elapsedTime = 4.0;
    // A spawn is due at once, but twelve have already come, so none is added.
    e.nextSpawnTime = 4.0;
    EXPECT_FALSE(e.isValidCheckpoint());
    e.lives = 3;
    // Runs to about 6 s: both fire at 4.5 s, which costs two of the three lives, and the quiet
    // half second passes before the round completes.
    e.update(2.0);
    EXPECT_EQ(e.resolvedInRound, 13);
    EXPECT_EQ(e.phase, Phase::roundComplete);
}
