// Block breaker rules: fresh state, launch slant, paddle, bounces, bricks, chains, sectors, lives and checkpoints.
#include "MiniGames/BlockBreakerGame.h"

#include "Common/GameRandom.h"
#include "MiniGames/MiniRuleHelpers.h"
#include "MiniRulesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Tests use these objects in two ways: definition.step runs a whole frame, while direct calls such
// as hitBrick or completeSector isolate one rule. definition is initialised from game, so it has
// to stay below it.
const BlockBreakerGame game;
const MiniGameDefinition definition = game.definition();
constexpr double frame = 1.0 / 60;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

MiniInput aim(double x)
{
    return MiniInput { x, 0.5 };
}

// A state with the ball in flight at a given place and velocity, the launch long done.
MiniState flying(double x, double y, double vx, double vy)
{
    // Writing the values directly bypasses action, so no random number is drawn. The stored speed
    // stays 108 whatever velocity is given, and that stored value is what a paddle bounce applies
    // and a brick hit starts from.
    MiniState s = game.makeState(1);
    s.elapsed = 5;
    s.values["flying"] = 1;
    s.values["ballX"] = x;
    s.values["ballY"] = y;
    s.values["ballVX"] = vx;
    s.values["ballVY"] = vy;
    return s;
}

void removeBricksExcept(MiniState& s, std::size_t keep)
{
    // keep is an index into the list as it stands before the removal, not an entity id: 24 is row
    // 3, column 3 (3 * 7 + 3), whose id is 25. Other kinds survive too, and the order is
    // unchanged.
    std::vector<MiniEntity> kept;
    for (std::size_t i = 0; i < s.entities.size(); ++i)
        if (s.entities[i].kind != "brick" || i == keep)
            kept.push_back(s.entities[i]);
    s.entities = kept;
}

TEST(BlockBreakerRules, FreshStateHoldsTheFirstWallAndADockedBall)
{
    const MiniState s = game.makeState(0);
    EXPECT_EQ(s, game.makeState(1));
    EXPECT_EQ(s.duration, 90);
    EXPECT_EQ(s.lives, 3);
    EXPECT_EQ(s.score, 0);
    EXPECT_FALSE(s.finished);
    EXPECT_EQ(s.rng, 1u);
    EXPECT_EQ(s.message, "TAP TO LAUNCH");
    EXPECT_EQ(s.messageUntil, 2);
    ASSERT_EQ(s.entities.size(), 28u);
    EXPECT_EQ(s.nextID, 29);
    for (int i = 0; i < 28; ++i) {
        const MiniEntity& b = s.entities[i];
        EXPECT_EQ(b.id, i + 1);
        EXPECT_EQ(b.kind, "brick");
        // The wall is filled row by row, so index 24 sits at x 43 + 39 * 3 = 160 and y 37 + 14 * 3
        // = 79. Later tests rely on this order when they pass a brick index to hitBrick.
        EXPECT_EQ(b.x, 43 + 39 * (i % 7));
        EXPECT_EQ(b.y, 37 + 14 * (i / 7));
        EXPECT_EQ(b.w, 34);
        EXPECT_EQ(b.h, 10);
        EXPECT_EQ(b.value, i / 7);
        EXPECT_EQ(b.hp, 1);
    }
    EXPECT_EQ(s["sector"], 1);
    EXPECT_EQ(s["paddleX"], 160);
    EXPECT_EQ(s["paddleWidth"], 52);
    EXPECT_EQ(s["speed"], 108);
    EXPECT_EQ(s["flying"], 0);
    EXPECT_EQ(s["ballX"], 160);
    EXPECT_EQ(s["ballY"], 151);
    EXPECT_EQ(s.values.count("launchAt"), 0u);
    EXPECT_EQ(s.values.count("combo"), 0u);
    EXPECT_TRUE(s.isValid());

    EXPECT_EQ(definition.id, "block-breaker");
    EXPECT_EQ(definition.title, "BLOCK BREAKER");
    EXPECT_EQ(definition.unlockScore, 160);
    EXPECT_EQ(definition.actionLabel, "LAUNCH");
    EXPECT_FALSE(definition.showsCrosshair);
    EXPECT_EQ(definition.accent, MiniPalette::cyan());
}

TEST(BlockBreakerRules, LaunchLeavesAtTheFixedSlantInTheDrawnDirection)
{
    // Seed 1 draws about 0.4232 (left); the next state draws about 0.5094 (right).
    struct Case
    {
        std::uint64_t seed;
        double sideways;
    };
    // The draw settles left or right; the slant itself is fixed at 0.34 of the speed: 0.34 * 108 =
    // 36.72. The rest goes upwards, sqrt(108 * 108 - 36.72 * 36.72) = 101.566, negative because y
    // grows downwards.
    for (const Case c : { Case { 1, -36.72 }, Case { 7806831264735756412ULL, 36.72 } }) {
        MiniState s = game.makeState(c.seed);
        game.action(s, aim(0.25));
        EXPECT_EQ(s["flying"], 1);
        EXPECT_EQ(s["paddleX"], 80);
        EXPECT_EQ(s["ballX"], 80);
        EXPECT_EQ(s["ballY"], 151);
        EXPECT_NEAR(s["ballVX"], c.sideways, 1e-9);
        EXPECT_NEAR(s["ballVY"], -101.566, 5e-4);
        EXPECT_NEAR(std::hypot(s["ballVX"], s["ballVY"]), 108, 1e-9);
        EXPECT_EQ(s.message, "BREAK THE SPECTRUM!");
        EXPECT_EQ(s.messageUntil, 0.75);
    }
}

TEST(BlockBreakerRules, RefusedTapsChangeNothingNotEvenThePaddle)
{
    MiniState inFlight = game.makeState(3);
    game.action(inFlight, aim(0.5));

    MiniState afterLoss = flying(100, 183.9, 0, 100);
    definition.step(afterLoss, frame, aim(100 / 320.0));
    // With the ball still in the air the tap would be refused for that reason, and the lock would
    // go untested.
    ASSERT_EQ(afterLoss["flying"], 0);
    definition.step(afterLoss, 0.05, aim(100 / 320.0)); // 0.0667 s of the 0.45 s lock

    MiniState afterSector = game.makeState(3);
    afterSector.elapsed = 10;
    game.completeSector(afterSector);
    afterSector.elapsed = 10.5;

    MiniState over = game.makeState(3);
    over.finished = true;

    for (MiniState* s : { &inFlight, &afterLoss, &afterSector, &over }) {
        const MiniState before = *s;
        // An aim of 0.9 would move the paddle well to the right, so comparing whole states also
        // catches a paddle move made before the refusal.
        game.action(*s, aim(0.9));
        EXPECT_EQ(*s, before);
    }

    // The lock ends on time.
    afterSector.elapsed = 10.6;
    game.action(afterSector, aim(0.9));
    EXPECT_EQ(afterSector["flying"], 1);
}

TEST(BlockBreakerRules, PaddleFollowsTheAimWithinTheWalls)
{
    struct Case
    {
        double aimX;
        double width;
        double paddleX;
    };
    // The paddle's edge stays 14 inside the field: with width 52 the centre ranges from 26 + 14 =
    // 40 to 320 - 40 = 280, and with width 46 from 37 to 283. NaN ends at the left limit, as an
    // aim of 0 does.
    for (const Case c : { Case { -0.5, 52, 40 }, Case { 0, 52, 40 }, Case { 1.5, 52, 280 }, Case { kNaN, 52, 40 },
             Case { 0.5, 52, 160 }, Case { -1, 46, 37 }, Case { 2, 46, 283 } }) {
        MiniState s = game.makeState(1);
        s.values["paddleWidth"] = c.width;
        game.movePaddle(s, aim(c.aimX));
        EXPECT_EQ(s["paddleX"], c.paddleX) << c.aimX;
    }
    // The docked ball rides along.
    MiniState s = game.makeState(1);
    definition.step(s, frame, aim(0.75));
    EXPECT_EQ(s["paddleX"], 240);
    EXPECT_EQ(s["ballX"], 240);
    EXPECT_EQ(s["ballY"], 151);
}

TEST(BlockBreakerRules, PaddleBounceAngleDependsOnWhereTheBallStrikes)
{
    struct Case
    {
        double offset;
        double incomingVX;
        double outgoingVX;
    };
    // Centre strikes keep the incoming direction at 0.12 of the speed; the ends give 0.86 (92.88 at 108),
    // also up to 3 units outside the paddle.
    for (const Case c : { Case { 0, 0, 12.96 }, Case { 0, 5, 12.96 }, Case { 0, -5, -12.96 }, Case { 26, 0, 92.88 },
             Case { 29, 0, 92.88 }, Case { -29, 0, -92.88 }, Case { 13, 0, 46.44 } }) {
        // The ball arrives at about 100 but leaves at the stored 108, so the speed value sets the
        // length of the new velocity. Between centre and end the sideways share grows with the
        // offset: 13 is half of 26, giving 0.43 * 108 = 46.44.
        MiniState s = flying(160 + c.offset, 151.9, c.incomingVX, 100);
        s.values["combo"] = 3;
        definition.step(s, 0.001, aim(0.5)); // one sub-step
        EXPECT_NEAR(s["ballVX"], c.outgoingVX, 1e-9) << c.offset << " " << c.incomingVX;
        EXPECT_NEAR(s["ballVY"], -std::sqrt(108 * 108 - c.outgoingVX * c.outgoingVX), 1e-9);
        EXPECT_EQ(s["ballY"], 152);
        EXPECT_EQ(s["combo"], 0);
        EXPECT_EQ(s["paddleFlash"], s.elapsed + 0.12);
    }
}

TEST(BlockBreakerRules, NoBounceMovingUpOrFromBelowTheLineOrBesideThePaddle)
{
    struct Case
    {
        double x;
        double y;
        double vy;
    };
    // The cases in turn: a ball moving up, one that starts the step already below the line at 152,
    // and one 29.5 from the paddle's centre, just beyond the reach of 26 + 3 = 29.
    for (const Case c : { Case { 160, 153, -100 }, Case { 160, 152.5, 100 }, Case { 160 + 29.5, 151.9, 100 } }) {
        MiniState s = flying(c.x, c.y, 0, c.vy);
        definition.step(s, 0.001, aim(0.5));
        EXPECT_EQ(s["ballVY"], c.vy) << c.x << " " << c.y;
    }
}

TEST(BlockBreakerRules, WallsAndCeilingReflectTheBall)
{
    MiniState left = flying(17.05, 100, -100, 10);
    definition.step(left, 0.001, aim(0.5));
    EXPECT_EQ(left["ballX"], 17);
    EXPECT_EQ(left["ballVX"], 100);

    MiniState right = flying(302.95, 100, 100, 10);
    definition.step(right, 0.001, aim(0.5));
    EXPECT_EQ(right["ballX"], 303);
    EXPECT_EQ(right["ballVX"], -100);

    MiniState ceiling = flying(10.5 + 1.5, 22.05, 0, -100); // a corner: only the left wall and the ceiling
    // An empty brick list does not complete the sector by itself: the ball is still at the ceiling
    // afterwards, not docked at 151.
    ceiling.entities.clear();
    definition.step(ceiling, 0.001, aim(0.5));
    EXPECT_EQ(ceiling["ballX"], 17);
    EXPECT_EQ(ceiling["ballY"], 22);
    EXPECT_EQ(ceiling["ballVY"], 100);
}

TEST(BlockBreakerRules, LosingABallDocksItAndLocksTheLaunch)
{
    MiniState s = flying(100, 183.9, 0, 100);
    s.values["combo"] = 2;
    definition.step(s, frame, aim(0.5));
    EXPECT_EQ(s.lives, 2);
    EXPECT_FALSE(s.finished);
    EXPECT_EQ(s.message, "BALL LOST — TAP TO RETRY");
    EXPECT_EQ(s.messageUntil, s.elapsed + 1);
    EXPECT_EQ(s["flying"], 0);
    EXPECT_EQ(s["combo"], 0);
    // The ball was lost at x 100 while the paddle stood at 160, so docking has to take the
    // paddle's place.
    EXPECT_EQ(s["ballX"], s["paddleX"]);
    EXPECT_EQ(s["ballY"], 151);
    EXPECT_EQ(s["launchAt"], s.elapsed + 0.45);
    EXPECT_EQ(s["speed"], 108);

    // A centre exactly on the line is still in play.
    MiniState onLine = flying(100, 184, 0, 0);
    definition.step(onLine, frame, aim(0.5));
    EXPECT_EQ(onLine["flying"], 1);
    EXPECT_EQ(onLine.lives, 3);

    MiniState last = flying(100, 183.9, 0, 100);
    last.lives = 1;
    definition.step(last, frame, aim(0.5));
    EXPECT_EQ(last.lives, 0);
    EXPECT_TRUE(last.finished);
    EXPECT_EQ(last.message, "BALL LOST — TAP TO RETRY");
}

TEST(BlockBreakerRules, OnlyOneBrickIsHitPerSubStep)
{
    // Between the first two bricks of row 0 the ball touches both; the first in the list breaks.
    MiniState s = flying(62.5, 37, 0, -1);
    definition.step(s, 0.001, aim(0.5));
    EXPECT_EQ(minitest::count(s, "brick"), 27);
    EXPECT_EQ(s.entities.front().id, 2);
    EXPECT_EQ(s.score, 20);
    EXPECT_EQ(s.message, "+20");
    // Pushed out sideways from inside the grown brick, to its right face.
    EXPECT_EQ(s["ballX"], 63);
}

TEST(BlockBreakerRules, SideOfImpactComesFromThePreviousPosition)
{
    struct Case
    {
        double prevX, prevY, x, y, vx, vy;
        double outX, outY, outVX, outVY;
    };
    // The brick of row 3, column 3: centre (160, 79), grown by 3 to 140 ... 180 by 71 ... 87.
    for (const Case& c : {
             Case { 160, 70, 160, 72, 0, 100, 160, 71, 0, -100 }, // from above
             Case { 160, 88, 160, 86, 0, -100, 160, 87, 0, 100 }, // from below
             Case { 139, 79, 141, 79, 100, 0, 140, 79, -100, 0 }, // from the left
             Case { 181, 79, 179, 79, -100, 0, 180, 79, 100, 0 }, // from the right
             Case { 150, 80, 150, 80, 10, 10, 150, 87, 10, 10 }, // inside, nearer the bottom
             Case { 142, 78, 142, 78, 10, 10, 140, 78, -10, 10 }, // inside, nearer the left
             Case { 160, 79, 160, 79, 10, -10, 160, 87, 10, 10 }, // level with the centre: bottom
         }) {
        MiniState s = flying(c.x, c.y, c.vx, c.vy);
        s.values["speed"] = 166; // no rescale
        // A previous position outside the grown box names the face that was crossed. If it was
        // already inside, the nearest face wins: from (150, 80) the left is 10 away, the top 9 and
        // the bottom 7. The velocity is pointed outwards rather than flipped, so a ball already
        // leaving downwards keeps its direction.
        game.hitBrick(s, 24, c.prevX, c.prevY);
        // A hit sets the length of the velocity to the stored speed, so (0, 100) turned round
        // becomes (0, -166). Starting at the cap keeps the usual rise of 0.7 out of the sum.
        const double scale = 166 / std::hypot(c.vx, c.vy);
        EXPECT_EQ(s["ballX"], c.outX) << c.prevX << "," << c.prevY;
        EXPECT_EQ(s["ballY"], c.outY) << c.prevX << "," << c.prevY;
        EXPECT_NEAR(s["ballVX"], c.outVX * scale, 1e-9);
        EXPECT_NEAR(s["ballVY"], c.outVY * scale, 1e-9);
    }
}

TEST(BlockBreakerRules, ChainsScoreMoreUntilThePaddleResetsThem)
{
    MiniState s = flying(160, 120, 30, -100);
    const char* labels[] = { "+20", "+25", "CHAIN +30", "CHAIN +35", "CHAIN +40", "CHAIN +40" };
    const std::int64_t scores[] = { 20, 45, 75, 110, 150, 190 };
    for (int i = 0; i < 6; ++i) {
        // Index 0 names a new brick in each round, because a broken brick is erased and its sparks
        // go to the end. Points are 20 plus 5 for each brick already in the chain, capped at 40:
        // the fourth gives 20 + 5 * 3 = 35.
        game.hitBrick(s, 0, 160, 120);
        EXPECT_EQ(s.message, labels[i]);
        EXPECT_EQ(s.messageUntil, s.elapsed + 1);
        EXPECT_EQ(s.score, scores[i]);
        EXPECT_EQ(s["combo"], i + 1);
        EXPECT_EQ(s["broken"], i + 1);
        EXPECT_NEAR(s["speed"], 108 + 0.7 * (i + 1), 1e-9);
        EXPECT_NEAR(std::hypot(s["ballVX"], s["ballVY"]), s["speed"], 1e-9);
    }
    EXPECT_EQ(minitest::count(s, "brick"), 22);
    EXPECT_EQ(minitest::count(s, "spark"), 36);
}

TEST(BlockBreakerRules, SpeedNeverPassesItsCap)
{
    MiniState s = flying(160, 120, 0, -165.8);
    s.values["speed"] = 165.8;
    // 165.8 + 0.7 would be 166.5, so the speed is cut to 166. Both hits count as coming from
    // below, which is why the ball ends up moving down.
    game.hitBrick(s, 0, 160, 120);
    EXPECT_EQ(s["speed"], 166);
    game.hitBrick(s, 0, 160, 120);
    EXPECT_EQ(s["speed"], 166);
    EXPECT_NEAR(s["ballVY"], 166, 1e-9);
}

TEST(BlockBreakerRules, SparksFillOnlyUpToTheEntityLimitAndDrawTwicePerSpark)
{
    MiniState s = flying(160, 120, 0, -100);
    MiniEntity filler;
    filler.kind = "filler";
    while (s.entities.size() < 98)
        s.entities.push_back(filler);
    // The hit brick leaves the list first: 97 entities, room for 3 sparks.
    std::uint64_t expectedRng = s.rng;
    // Three sparks at two draws apiece make six. Sparks that find no room draw nothing, so the
    // random sequence depends on how full the list is.
    for (int i = 0; i < 6; ++i)
        GameRandom::next(expectedRng);
    game.hitBrick(s, 0, 160, 120);
    EXPECT_EQ(minitest::count(s, "spark"), 3);
    EXPECT_EQ(s.entities.size(), 100u);
    EXPECT_EQ(s.rng, expectedRng);

    // Each spark takes two draws, U1 for vx and U2 for vy, and the brick's row as its colour.
    MiniState fresh = flying(160, 120, 0, -100);
    // The copy keeps the generator as it was before the hit, so the draws can be replayed. Ten
    // draws belong to the first five sparks, and the next two to the last one, which is the one
    // examined.
    MiniState copy = fresh;
    game.hitBrick(fresh, 7, 160, 120); // row 1, column 0
    const MiniEntity& spark = fresh.entities.back();
    for (int i = 0; i < 5; ++i) {
        copy.nextRandom();
        copy.nextRandom();
    }
    const double u1 = copy.nextRandom();
    const double u2 = copy.nextRandom();
    EXPECT_EQ(spark.kind, "spark");
    EXPECT_EQ(spark.x, 43);
    EXPECT_EQ(spark.y, 51);
    EXPECT_EQ(spark.vx, 68 * u1 - 34);
    EXPECT_EQ(spark.vy, 55 * u2 - 35);
    EXPECT_EQ(spark.value, 1);
    EXPECT_EQ(spark.w, 2);
    EXPECT_EQ(spark.id, 34);
}

TEST(BlockBreakerRules, SparksFallAndFadeWhetherOrNotTheBallFlies)
{
    MiniState s = game.makeState(1);
    s.entities.clear();
    MiniEntity spark = minirules::entity("spark", 100, 100, 2, 2);
    spark.vx = 10;
    spark.vy = -20;
    s.entities.push_back(spark);
    definition.step(s, 0.05, aim(0.5));
    ASSERT_EQ(s.entities.size(), 1u);
    EXPECT_DOUBLE_EQ(s.entities[0].x, 100.5);
    // The position moves with the old velocity before gravity changes it: 100 - 20 * 0.05 = 99.
    // Using the new velocity of -16.75 would give 99.1625.
    EXPECT_DOUBLE_EQ(s.entities[0].y, 99);
    EXPECT_DOUBLE_EQ(s.entities[0].vy, -20 + 65 * 0.05);
    s.entities[0].age = 0.46;
    definition.step(s, 0.03, aim(0.5)); // age 0.49: kept
    EXPECT_EQ(s.entities.size(), 1u);
    definition.step(s, 0.03, aim(0.5)); // age 0.52: gone
    EXPECT_TRUE(s.entities.empty());
}

TEST(BlockBreakerRules, ArmouredBricksCrackFirstThenBreak)
{
    MiniState s = game.makeState(1);
    s.elapsed = 10;
    removeBricksExcept(s, 0);
    // completeSector adds the new wall without removing what is left, so the kept brick makes 28 +
    // 1 = 29. It stays at the front, which is why erasing the first entity removes it.
    game.completeSector(s);
    ASSERT_EQ(s["sector"], 2);
    ASSERT_EQ(minitest::count(s, "brick"), 29);
    s.entities.erase(s.entities.begin()); // the leftover of sector 1
    for (const MiniEntity& b : s.entities)
        EXPECT_EQ(b.hp, b.value == 0 ? 2 : 1);

    s.values["flying"] = 1;
    s.values["ballVX"] = 0;
    s.values["ballVY"] = -130;
    s.values["combo"] = 1;
    const std::int64_t score = s.score;
    const std::uint64_t rng = s.rng;
    game.hitBrick(s, 0, 43, 60);
    EXPECT_EQ(s.entities[0].hp, 1);
    EXPECT_EQ(s.message, "ARMOR CRACKED");
    EXPECT_EQ(s.messageUntil, s.elapsed + 0.5);
    // A crack earns nothing: score, chain and speed stay put, and the unchanged rng shows that no
    // spark draws were made.
    EXPECT_EQ(s.score, score);
    EXPECT_EQ(s["combo"], 1);
    EXPECT_EQ(s["speed"], 130);
    EXPECT_EQ(s.rng, rng);
    EXPECT_EQ(minitest::count(s, "brick"), 28);

    game.hitBrick(s, 0, 43, 60);
    EXPECT_EQ(minitest::count(s, "brick"), 27);
    EXPECT_EQ(s.score, score + 25);
    EXPECT_EQ(s.message, "+25");
}

TEST(BlockBreakerRules, ClearingTheFirstWallMidUpdateBuildsTheSecond)
{
    // One brick left (row 3, column 3 at (160, 79)); the ball flies up into it.
    MiniState s = flying(160, 88.5, 0, -108);
    removeBricksExcept(s, 24);
    s.values["combo"] = 2;
    const std::int64_t nextID = s.nextID;
    // One frame carries the ball up 108 / 60 = 1.8, from 88.5 to 86.7, just inside the grown
    // brick's lower face at 87. Breaking it with a chain of 2 pays 30, and clearing the wall adds
    // 150.
    definition.step(s, frame, aim(0.5));
    EXPECT_EQ(s.score, 30 + 150);
    EXPECT_EQ(s.message, "SECTOR CLEAR! TAP FOR SECTOR 2");
    EXPECT_EQ(s["sector"], 2);
    EXPECT_EQ(s["paddleWidth"], 46);
    EXPECT_EQ(s["speed"], 130);
    EXPECT_EQ(s["combo"], 0);
    EXPECT_EQ(s["flying"], 0);
    EXPECT_EQ(s["ballY"], 151);
    EXPECT_EQ(s["launchAt"], s.elapsed + 0.6);
    // The sparks of the last brick stay ahead of the new wall; ids keep rising.
    ASSERT_EQ(s.entities.size(), 6u + 28u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.entities[i].kind, "spark");
    // The sparks take nextID to nextID + 5, so the new wall starts at nextID + 6 and its 28 bricks
    // bring the counter to nextID + 34.
    EXPECT_EQ(s.entities[6].id, nextID + 6);
    EXPECT_EQ(s.entities[6].hp, 2);
    EXPECT_EQ(s.nextID, nextID + 34);
}

TEST(BlockBreakerRules, ClearingTheSecondWallWinsTheRun)
{
    MiniState s = flying(160, 88.5, 0, -130);
    s.values["sector"] = 2;
    removeBricksExcept(s, 24);
    definition.step(s, frame, aim(0.5));
    EXPECT_TRUE(s.finished);
    EXPECT_EQ(s.score, 20 + 150);
    EXPECT_EQ(s.message, "SPECTRUM CLEARED!");
    EXPECT_EQ(s["flying"], 0);
    // The ball stays where it bounced, with its velocity, and is no longer moved.
    const double ballY = s["ballY"];
    EXPECT_GT(ballY, 80);
    EXPECT_GT(s["ballVY"], 0);
    const MiniState won = s;
    // A finished state is frozen: neither a step nor a tap alters anything, the paddle included.
    definition.step(s, frame, aim(0.9));
    game.action(s, aim(0.9));
    EXPECT_EQ(s, won);
}

TEST(BlockBreakerRules, TimeEndsTheRunWithoutBonusOrMessage)
{
    MiniState s = game.makeState(1);
    s.elapsed = 89.98;
    s.message = "+20";
    // 89.98 + 0.05 passes the duration of 90, and the old message has to survive.
    definition.step(s, 0.05, aim(0.5));
    EXPECT_TRUE(s.finished);
    EXPECT_EQ(s.message, "+20");
    EXPECT_EQ(s.score, 0);
}

TEST(BlockBreakerRules, ExtremeRestoredValuesStayBounded)
{
    // Squaring 1e300 overflows a double to infinity, and dividing by a zero width gives infinity
    // or NaN. The test asks just that the calls return, so a loop whose length follows from speed
    // or time needs a limit.
    MiniState s = flying(160, 100, 1e300, -1e300);
    s.values["speed"] = 1e300;
    s.values["paddleWidth"] = 0;
    s.values["combo"] = -1e300;
    for (int i = 0; i < 20; ++i)
        definition.step(s, 0.05, aim(0.5));
    // Direct calls with a long delta keep the sub-step count bounded too.
    game.update(s, 1e9, aim(0.5));
    SUCCEED();
}

// A player who keeps the paddle under the ball and taps whenever it rests.
minitest::Script follower()
{
    return minitest::Script { [](int frameIndex, const MiniState& s) {
                                 // The wobble reaches 0.02 * 320 = 6.4 units, well inside the
                                 // paddle's half width, so it varies the strike point without
                                 // causing a miss by itself. The script depends solely on the
                                 // frame index and the state, so a restored run gets the same
                                 // inputs as the first.
                                 const double wobble = 0.02 * std::sin(frameIndex * 0.37);
                                 return MiniInput { s["ballX"] / 320 + wobble, 0.5 };
                             },
        [](int frameIndex, const MiniState& s) { return frameIndex % 7 == 0 && s["flying"] == 0; } };
}

TEST(BlockBreakerRules, ARestoredCheckpointContinuesTheSameRun)
{
    const MiniState end = minitest::expectCheckpointContinues(definition, 20240611, follower(), 331, 900);
    // These floors show that the run broke bricks and scored; a script that never got going would
    // make the comparison worthless.
    EXPECT_GT(end["broken"], 5);
    EXPECT_GT(end.score, 100);
}

} // namespace
