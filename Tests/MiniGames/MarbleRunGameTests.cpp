// Marble run rules: fresh board, tilt, rolling numbers, brake, walls, holes, gems, the cup, the end and checkpoints.
#include "MiniGames/MarbleRunGame.h"

#include "Common/GameRandom.h"
#include "MiniRulesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Checks the marble run rules by building a state, placing the marble and comparing the values a
// rule leaves behind. The tests share one constant game and its definition, while each changes
// only its own MiniState, so they do not depend on order. Whole frames go through definition.step,
// whereas moveMarble, collectOrFall and action are called directly to isolate one rule. Positions,
// speeds and deadlines live in the state's named values, and walls, holes, gems and the cup in its
// entity list, whose order the index checks rely on.
const MarbleRunGame game;
const MiniGameDefinition definition = game.definition();
constexpr double frame = 1.0 / 60;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A fresh board whose start freeze is long over, the marble placed at (x, y) at rest.
MiniState rolling(double x, double y)
{
    MiniState s = game.makeState(1);
    // Deadlines are absolute times on this clock, so later expectations are this 5 plus a length:
    // 5.32 is a brake of 0.32 s.
    s.elapsed = 5;
    s.values["x"] = x;
    s.values["y"] = y;
    return s;
}

TEST(MarbleRunRules, FreshStateBuildsBoardOneWithTheMarbleFrozenAtTheStart)
{
    const MiniState s = game.makeState(0);
    // Seeds 0 and 1 must give equal states.
    EXPECT_EQ(s, game.makeState(1));
    EXPECT_EQ(s.duration, 90);
    EXPECT_EQ(s.lives, 3);
    EXPECT_EQ(s.message, "TILT TO ROLL · TAP TO BRAKE");
    EXPECT_EQ(s.messageUntil, 2.5);
    ASSERT_EQ(s.entities.size(), 16u);
    EXPECT_EQ(s.nextID, 17);
    const char* kinds[] = { "wall", "wall", "wall", "wall", "wall", "wall", "wall", "hole", "hole", "hole", "hole",
        "gem", "gem", "gem", "gem", "finish" };
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s.entities[i].kind, kinds[i]);
        EXPECT_EQ(s.entities[i].id, i + 1);
        EXPECT_EQ(s.entities[i].hp, 1);
    }
    // Walls keep their centre and size.
    EXPECT_EQ(s.entities[2].x, 13);
    EXPECT_EQ(s.entities[2].y, 98);
    // Centre 13 and width 6 span x 10 to 16. Adding the marble's radius of 4 gives 20, the lowest
    // x the wall tests allow.
    EXPECT_EQ(s.entities[2].w, 6);
    EXPECT_EQ(s.entities[2].h, 142);
    EXPECT_EQ(s.entities[5].x, 162);
    EXPECT_EQ(s.entities[5].y, 117);
    // The width is a diameter. A hole takes the marble closer than half of it less 1, here 9 - 1 =
    // 8.
    EXPECT_EQ(s.entities[7].w, 18);
    EXPECT_EQ(s.entities[12].x, 121);
    EXPECT_EQ(s.entities[12].value, 2);
    EXPECT_EQ(s.entities[15].x, 275);
    EXPECT_EQ(s.entities[15].w, 23);
    EXPECT_EQ(s["board"], 1);
    EXPECT_EQ(s["x"], 42);
    EXPECT_EQ(s["y"], 47);
    EXPECT_EQ(s["checkpointX"], 42);
    EXPECT_EQ(s["checkpointY"], 47);
    EXPECT_EQ(s["respawnUntil"], 0.55);
    EXPECT_EQ(s["brakeReadyAt"], 0);
    // Counting the key shows that it is absent, which is stricter than reading a zero.
    EXPECT_EQ(s.values.count("fallUntil"), 0u);
    EXPECT_TRUE(s.isValid());

    EXPECT_EQ(definition.id, "marble-run");
    EXPECT_EQ(definition.unlockScore, 200);
    EXPECT_EQ(definition.actionLabel, "BRAKE");
    EXPECT_EQ(definition.accent, MiniPalette::cyan());
}

TEST(MarbleRunRules, TiltHasADeadZoneAndSaturates)
{
    struct Case
    {
        double v;
        double t;
    };
    // Values that are not finite read as level, infinities included, while finite ones beyond 0 to
    // 1 saturate.
    for (const Case c :
        { Case { 0.5, 0 }, Case { 0.52, 0 }, Case { 0.48, 0 }, Case { 0.5274, 0 }, Case { 0.4726, 0 }, Case { kNaN, 0 },
            Case { kInf, 0 }, Case { -kInf, 0 }, Case { 0, -1 }, Case { -0.4, -1 }, Case { 1, 1 }, Case { 3, 1 } }) {
        EXPECT_EQ(MarbleRunGame::tilt(c.v), c.t) << c.v;
    }
    // The offset from the middle is doubled to 0.5 and rescaled past a dead zone of 0.055: (0.5 -
    // 0.055) / (1 - 0.055) = 0.4709. The tilt therefore grows from zero at the zone's edge instead
    // of jumping.
    EXPECT_NEAR(MarbleRunGame::tilt(0.75), 0.47090, 5e-6);
    EXPECT_NEAR(MarbleRunGame::tilt(0.25), -0.47090, 5e-6);
    EXPECT_GT(MarbleRunGame::tilt(0.53), 0);
}

TEST(MarbleRunRules, TheStartFreezeHoldsTheMarbleAndRefusesTheBrake)
{
    MiniState s = game.makeState(4);
    for (int i = 0; i < 32; ++i) { // 0.533 s
        definition.step(s, frame, MiniInput { 1, 1 });
        // Copied after the step, so the comparison sees only what the refused brake did.
        const MiniState before = s;
        game.action(s, MiniInput {});
        EXPECT_EQ(s, before);
    }
    EXPECT_EQ(s["x"], 42);
    EXPECT_EQ(s["y"], 47);
    // This takes the clock from 0.533 to 0.583 s, past the 0.55 s freeze.
    definition.step(s, 0.05, MiniInput { 1, 0.5 });
    EXPECT_GT(s["x"], 42);
}

TEST(MarbleRunRules, RollingFromRestAndTheSpeedLimit)
{
    MiniState s = rolling(42, 47);
    definition.step(s, frame, MiniInput { 1, 0.5 });
    // Two sub-steps of 1/120 s at acceleration 135 would add 1.125 each, 2.25 in all; damping
    // takes off the small rest.
    EXPECT_NEAR(s["vx"], 2.2096, 5e-5);
    EXPECT_EQ(s["vy"], 0);

    // Without walls in the way the speed settles at the limit; the rails' clamp leaves the velocity alone.
    MiniState open = rolling(42, 100);
    open.entities.clear();
    for (int i = 0; i < 300; ++i)
        definition.step(open, frame, MiniInput { 1, 0.5 });
    EXPECT_NEAR(open["vx"], 78, 1e-9);
    // No wall entity is left, so this limit holds without the entity list.
    EXPECT_EQ(open["x"], 300);

    // Boards 2 and 3 accelerate harder and roll faster.
    MiniState third = open;
    third.values["board"] = 3;
    for (int i = 0; i < 300; ++i)
        definition.step(third, frame, MiniInput { kNaN, 1.5 });
    // The limit applies to the length of the velocity, not to each axis. The NaN aim counts as
    // level, so the old sideways speed fades while the downward speed takes over.
    EXPECT_NEAR(std::hypot(third["vx"], third["vy"]), 88, 1e-9);
    EXPECT_GT(third["vy"], 80);
    EXPECT_GT(third["roll"], 0);
}

TEST(MarbleRunRules, BrakeSlowsAtOnceDampsHardAndWaitsBeforeTheNext)
{
    MiniState s = rolling(150, 45);
    s.entities.clear();
    s.values["vx"] = 50;
    s.values["vy"] = -20;
    game.action(s, MiniInput {});
    // The brake keeps 0.18 of each component at once: 50 becomes 9 and -20 becomes -3.6.
    EXPECT_DOUBLE_EQ(s["vx"], 9);
    EXPECT_DOUBLE_EQ(s["vy"], -3.6);
    EXPECT_EQ(s["brakeUntil"], 5.32);
    EXPECT_EQ(s["brakeReadyAt"], 5.85);
    EXPECT_EQ(s.message, "BRAKE!");
    EXPECT_EQ(s.messageUntil, 5 + 0.35);

    // A braking frame: 0.22 of the acceleration and e^(-12 s) damping per sub-step.
    definition.step(s, frame, MiniInput { 1, 0.5 });
    const double sub = frame / 2;
    const double f = std::exp(-12 * sub);
    // Each sub-step adds 0.2475 and then multiplies by e^-0.1, so 9 goes to about 8.367 and then
    // 7.795. Damping before accelerating would give another result.
    double vx = 9;
    for (int i = 0; i < 2; ++i)
        vx = (vx + 135 * 0.22 * sub) * f;
    EXPECT_NEAR(s["vx"], vx, 1e-12);

    const MiniState before = s;
    s.elapsed = 5.84;
    const MiniState tooSoon = s;
    game.action(s, MiniInput {});
    EXPECT_EQ(s, tooSoon);
    // The ready time itself is already allowed, and the new brake counts from this moment.
    s.elapsed = 5.85;
    game.action(s, MiniInput {});
    EXPECT_EQ(s["brakeUntil"], 5.85 + 0.32);
    (void)before;

    MiniState over = rolling(150, 45);
    over.finished = true;
    const MiniState finished = over;
    game.action(over, MiniInput {});
    EXPECT_EQ(over, finished);
}

TEST(MarbleRunRules, WallsStopTheMarbleAtTheirGrownFaceAndRebound)
{
    // Inner wall 5 spans x 84 ... 92: grown by the radius its left face is 80.
    MiniState s = rolling(79.9, 60);
    s.values["vx"] = 60;
    s.values["vy"] = 5;
    // A direct call moves the marble without tilt or damping: 79.9 + 60 / 120 = 80.4 lies past the
    // face, so x returns to 80 and vx becomes -0.18 * 60. The component along the wall is
    // untouched.
    game.moveMarble(s, 1.0 / 120);
    EXPECT_EQ(s["x"], 80);
    EXPECT_DOUBLE_EQ(s["vx"], -10.8);
    EXPECT_EQ(s["vy"], 5);
    EXPECT_DOUBLE_EQ(s["y"], 60 + 5.0 / 120);

    // Coming down onto the top rail's underside from below is a vertical hit.
    MiniState up = rolling(150, 37.2);
    up.values["vy"] = -60;
    game.moveMarble(up, 1.0 / 120);
    // The move would reach 36.7, so y is set back to 37.
    EXPECT_EQ(up["y"], 37);
    EXPECT_DOUBLE_EQ(up["vy"], 10.8);

    // However fast, the marble never leaves the rails' inner area.
    struct Case
    {
        double x, y, vx, vy;
    };
    for (const Case c : { Case { 25, 100, -1e6, 0 }, Case { 295, 100, 1e6, 0 }, Case { 150, 45, 0, -1e6 },
             Case { 120, 150, 0, 1e6 }, Case { 150, 100, kNaN, kNaN } }) {
        MiniState t = rolling(c.x, c.y);
        t.values["vx"] = c.vx;
        t.values["vy"] = c.vy;
        game.moveMarble(t, 1.0 / 120);
        // Comparisons with NaN are false, so these four checks also require the NaN velocity to
        // leave a real position.
        EXPECT_GE(t["x"], 20);
        EXPECT_LE(t["x"], 300);
        EXPECT_GE(t["y"], 37);
        EXPECT_LE(t["y"], 159);
    }
}

TEST(MarbleRunRules, AHoleCostsALifeAndReturnsTheMarbleToItsCheckpoint)
{
    // 7.5 from the hole's centre, inside the limit of 8.
    MiniState s = rolling(64 + 7.5, 86);
    s.values["vx"] = 10;
    s.values["checkpointX"] = 44;
    s.values["checkpointY"] = 122;
    EXPECT_TRUE(game.collectOrFall(s));
    EXPECT_EQ(s.lives, 2);
    EXPECT_FALSE(s.finished);
    EXPECT_EQ(s.message, "IN THE HOLE! · CHECKPOINT");
    EXPECT_EQ(s.messageUntil, 6);
    EXPECT_EQ(s.score, 0);
    EXPECT_EQ(s["x"], 44);
    EXPECT_EQ(s["y"], 122);
    EXPECT_EQ(s["vx"], 0);
    // The freeze after a fall lasts 0.8 s, longer than the 0.55 s at a board's start, and outlasts
    // the fall's own 0.55 s.
    EXPECT_EQ(s["respawnUntil"], 5.8);
    // The fall is recorded at the hole's centre, not at 71.5 where the marble was.
    EXPECT_EQ(s["fallX"], 64);
    EXPECT_EQ(s["fallY"], 86);
    EXPECT_EQ(s["fallUntil"], 5.55);

    // Exactly 8 from the centre stays on the board; the small holes of board 2 take less than 7.
    MiniState edge = rolling(64 + 8, 86);
    EXPECT_FALSE(game.collectOrFall(edge));
    EXPECT_EQ(edge.lives, 3);

    MiniState last = rolling(141, 115);
    last.lives = 1;
    EXPECT_TRUE(game.collectOrFall(last));
    EXPECT_EQ(last.lives, 0);
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.message, "IN THE HOLE! · CHECKPOINT");
}

TEST(MarbleRunRules, GemsScoreSaveTheCheckpointAndBurstIntoSparks)
{
    MiniState s = rolling(121 + 9, 85);
    // A copy from before the pickup replays the same random numbers.
    MiniState draws = s;
    EXPECT_FALSE(game.collectOrFall(s));
    EXPECT_EQ(s.score, 100);
    EXPECT_EQ(s.message, "GEM +100 · CHECKPOINT");
    EXPECT_EQ(s["gems"], 1);
    EXPECT_EQ(s["checkpointX"], 121);
    EXPECT_EQ(s["checkpointY"], 85);
    // A taken gem stays in the list with hp 0, so indices hold and the sparks follow from 16.
    EXPECT_EQ(s.entities[12].hp, 0);
    ASSERT_EQ(minitest::count(s, "spark"), 8);
    for (int i = 0; i < 8; ++i) {
        // Each spark draws its angle first and its speed second; swapping them would change every
        // burst for a given seed.
        const double u1 = draws.nextRandom();
        const double u2 = draws.nextRandom();
        const MiniEntity& spark = s.entities[16 + i];
        const double v = 10 + 20 * u2;
        EXPECT_EQ(spark.vx, v * std::cos(2 * std::numbers::pi * u1));
        EXPECT_EQ(spark.vy, v * std::sin(2 * std::numbers::pi * u1));
        EXPECT_EQ(spark.x, 121);
        EXPECT_EQ(spark.w, 2);
        EXPECT_EQ(spark.id, 17 + i);
    }
    // Equal generators show that the pickup drew nothing beyond those sixteen numbers.
    EXPECT_EQ(s.rng, draws.rng);

    // A taken gem stays taken.
    const MiniState again = s;
    EXPECT_FALSE(game.collectOrFall(s));
    EXPECT_EQ(s, again);

    // The fourth gem announces the cup.
    s.values["gems"] = 3;
    s.values["x"] = 275;
    s.values["y"] = 88;
    game.collectOrFall(s);
    EXPECT_EQ(s.message, "ALL GEMS! · FIND THE CUP");
    EXPECT_EQ(s["gems"], 4);

    // Sparks live half a second, frozen marble or not.
    for (int i = 0; i < 30; ++i)
        definition.step(s, frame, MiniInput {});
    // Both bursts began at time 5, so all 16 sparks last through frame 30 and go together in the
    // next.
    EXPECT_EQ(minitest::count(s, "spark"), 16);
    definition.step(s, frame, MiniInput {});
    EXPECT_EQ(minitest::count(s, "spark"), 0);
}

TEST(MarbleRunRules, TheCupWaitsForAllGemsThenOpensTheNextBoard)
{
    MiniState s = rolling(275, 45);
    s.values["gems"] = 3;
    EXPECT_FALSE(game.collectOrFall(s));
    EXPECT_EQ(s.score, 0);

    s.values["gems"] = 4;
    EXPECT_TRUE(game.collectOrFall(s));
    EXPECT_EQ(s.score, 250);
    EXPECT_EQ(s["board"], 2);
    EXPECT_EQ(s.message, "BOARD 2 · MORE HOLES!");
    EXPECT_EQ(s.messageUntil, 6.5);
    EXPECT_EQ(minitest::count(s, "hole"), 6);
    // Ids continue from nextID on a new board instead of starting again at 1.
    EXPECT_EQ(s.entities.front().id, 17);
    EXPECT_EQ(s.entities[11].x, 106);
    EXPECT_EQ(s.entities[11].w, 16);
    EXPECT_EQ(s["gems"], 0);
    EXPECT_EQ(s["x"], 42);
    EXPECT_EQ(s["respawnUntil"], 5.55);
    // The brake is ready at the moment the board opens.
    EXPECT_EQ(s["brakeReadyAt"], 5);

    s.values["gems"] = 4;
    s.values["x"] = 275;
    s.values["y"] = 45;
    EXPECT_TRUE(game.collectOrFall(s));
    EXPECT_EQ(s["board"], 3);
    EXPECT_EQ(s.message, "BOARD 3 · MORE HOLES!");
    EXPECT_EQ(minitest::count(s, "hole"), 8);
    // 7 walls, 8 holes, 4 gems and the cup.
    EXPECT_EQ(s.entities.size(), 20u);
}

TEST(MarbleRunRules, ClearingBoardThreeAddsTheTimeBonusAndEndsTheRun)
{
    MiniState s = rolling(275, 45);
    s.values["board"] = 3;
    s.values["gems"] = 4;
    s.elapsed = 52.1; // 37.9 s left
    EXPECT_TRUE(game.collectOrFall(s));
    // 250 for the cup, 300 for the last board and 5 for each whole second left: 550 + 5 * 37 =
    // 735. The 0.9 s counts for nothing.
    EXPECT_EQ(s.score, 735);
    EXPECT_EQ(s.message, "THREE BOARDS! · PERFECT ROLL");
    EXPECT_TRUE(s.finished);

    // Out of time at the very end: no seconds left, no negative bonus.
    MiniState late = rolling(275, 45);
    late.values["board"] = 3;
    late.values["gems"] = 4;
    late.elapsed = 95;
    EXPECT_TRUE(game.collectOrFall(late));
    EXPECT_EQ(late.score, 550);
}

TEST(MarbleRunRules, TimeRunsOutWithWhateverMessageIsShowing)
{
    MiniState s = rolling(150, 45);
    s.elapsed = 89.99;
    s.message = "BRAKE!";
    // The clock passes 90, which ends the run without a bonus or a new message.
    definition.step(s, 0.05, MiniInput {});
    EXPECT_TRUE(s.finished);
    EXPECT_EQ(s.message, "BRAKE!");
    EXPECT_EQ(s.score, 0);
}

TEST(MarbleRunRules, ExtremeRestoredValuesStayBounded)
{
    MiniState s = rolling(150, 45);
    s.values["board"] = 1e300;
    s.values["vx"] = 1e300;
    s.values["vy"] = -1e300;
    for (int i = 0; i < 20; ++i)
        definition.step(s, 0.05, MiniInput { 1, 0 });
    // The bounds must also survive a single update of a billion seconds.
    game.update(s, 1e9, MiniInput { 0, 1 });
    EXPECT_GE(s["x"], 20);
    EXPECT_LE(s["x"], 300);
}

// Rolls down onto the first gem, then wanders with a brake now and then.
minitest::Script wanderer()
{
    // The first function gives each frame's aim, the second says when to brake. Brakes come every
    // 53 frames from frame 212 on, about 0.88 s apart, just over the 0.85 s wait.
    return minitest::Script {
        [](int frameIndex, const MiniState&) {
            if (frameIndex < 150)
                return MiniInput { 0.5, 1.0 };
            return MiniInput { 0.5 + 0.5 * std::sin(frameIndex * 0.021), 0.5 + 0.5 * std::cos(frameIndex * 0.013) };
        },
        [](int frameIndex, const MiniState&) { return frameIndex > 200 && frameIndex % 53 == 0; }
    };
}

TEST(MarbleRunRules, ARestoredCheckpointContinuesTheSameRun)
{
    const MiniState end = minitest::expectCheckpointContinues(definition, 99, wanderer(), 120, 700);
    // A score of 100 and a changed generator show that the run took a gem and drew its sparks, so
    // the comparison covers more than plain rolling.
    EXPECT_GE(end.score, 100);
    EXPECT_NE(end.rng, 99u);
}

} // namespace
