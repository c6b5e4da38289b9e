// Hoops rules: fresh state, launch numbers, shots and refusals, flight, rim and board, baskets, sway, the end.
#include "MiniGames/HoopsGame.h"

#include "Common/GameRandom.h"
#include "MiniGames/MiniRuleHelpers.h"
#include "MiniRulesTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const HoopsGame game;
const MiniGameDefinition definition = game.definition();
constexpr double frame = 1.0 / 60;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const MiniInput centre { 0.5, 0.5 };

// Steps until the shot in the air is resolved (bounded), returning the frames taken.
int playShot(MiniState& s)
{
    int frames = 0;
    // A winning basket finishes the run with flying still 1, so the loop has to watch finished
    // too. Other shots end after about 3.5 seconds at the latest; 600 frames is ten seconds, so
    // the bound just stops a shot that never resolves.
    while (s["flying"] == 1 && !s.finished && frames < 600) {
        definition.step(s, frame, centre);
        ++frames;
    }
    return frames;
}

// A ball in flight at (x, y) with the given velocity; the shot just taken.
MiniState inFlight(double x, double y, double vx, double vy)
{
    MiniState s = game.makeState(1);
    // Starting at 10 makes deadlines easy to read: a rim flash of 0.12 ends at 10.12. Five balls
    // are left so that the end of a shot does not also end the run.
    s.elapsed = 10;
    s.values["flying"] = 1;
    s.values["ballX"] = x;
    s.values["ballY"] = y;
    s.values["ballVX"] = vx;
    s.values["ballVY"] = vy;
    s.values["balls"] = 5;
    return s;
}

TEST(HoopsRules, FreshStateHasAFullRackAndTheHoopAtRest)
{
    const MiniState s = game.makeState(0);
    EXPECT_EQ(s, game.makeState(1));
    EXPECT_EQ(s.duration, 60);
    EXPECT_EQ(s.lives, 1);
    EXPECT_TRUE(s.entities.empty());
    EXPECT_EQ(s.message, "FOLLOW THE DOTS — TAP TO SHOOT");
    EXPECT_EQ(s.messageUntil, 3);
    // Exactly five values are stored at the start; flying, streak, touched and the like are absent
    // and read as 0 until something writes them.
    EXPECT_EQ(s.values.size(), 5u);
    EXPECT_EQ(s["balls"], 12);
    EXPECT_EQ(s["hoopX"], 236);
    EXPECT_EQ(s["hoopY"], 70);
    EXPECT_EQ(s["ballX"], 58);
    EXPECT_EQ(s["ballY"], 130);
    EXPECT_EQ(definition.id, "hoops");
    EXPECT_EQ(definition.unlockScore, 400);
    EXPECT_EQ(definition.actionLabel, "SHOOT");
    EXPECT_EQ(definition.accent, MiniPalette::orange());
}

TEST(HoopsRules, LaunchVelocityAimsThroughTheHoopsRestPoint)
{
    EXPECT_NEAR(game.flightTime(), 1.45655, 5e-6);
    const HoopsGame::Velocity v = game.velocity(centre);
    // The sideways speed covers the way from the hand to the hoop's rest point in the flight time:
    // (236 - 58) / 1.45655 = 122.21.
    EXPECT_NEAR(v.x, 122.21, 5e-3);
    EXPECT_EQ(v.y, -165);

    struct Case
    {
        MiniInput aim;
        MiniInput same;
    };
    for (const Case& c :
        { Case { { -1, 2 }, { 0, 1 } }, Case { { 3, -0.5 }, { 1, 0 } }, Case { { kNaN, kNaN }, { 0, 0 } } }) {
        EXPECT_EQ(game.velocity(c.aim).x, game.velocity(c.same).x);
        EXPECT_EQ(game.velocity(c.aim).y, game.velocity(c.same).y);
    }
    // Full right shifts the target by 62 from the hoop's rest point. The vertical aim runs from
    // -190 at 0 to -140 at 1, with -165 halfway, while flightTime takes no aim at all.
    EXPECT_NEAR(game.velocity({ 1, 0 }).x, (236 + 62 - 58) / game.flightTime(), 1e-12);
    EXPECT_EQ(game.velocity({ 1, 0 }).y, -190);
    EXPECT_EQ(game.velocity({ 0, 1 }).y, -140);
}

TEST(HoopsRules, AShotTakesABallAndRefusedTapsChangeNothing)
{
    MiniState s = game.makeState(1);
    s.elapsed = 4;
    game.action(s, centre);
    EXPECT_EQ(s["balls"], 11);
    EXPECT_EQ(s["flying"], 1);
    EXPECT_EQ(s["ballX"], 58);
    EXPECT_EQ(s["ballY"], 130);
    EXPECT_EQ(s["ballVY"], -165);
    EXPECT_EQ(s["ballAge"], 0);
    EXPECT_EQ(s["releaseUntil"], 4.4);
    EXPECT_EQ(s.message, "SHOT!");
    EXPECT_EQ(s.messageUntil, 4.35);

    // The copy is played out so that s itself stays in the air for the refusal check. The other
    // three states are a resolved shot just before readyAt, an empty rack and a finished run.
    MiniState resolved = s;
    playShot(resolved);
    ASSERT_EQ(resolved["flying"], 0);
    MiniState soon = resolved;
    soon.elapsed = resolved["readyAt"] - 0.01;
    MiniState empty = game.makeState(1);
    empty.values["balls"] = 0;
    MiniState over = game.makeState(1);
    over.finished = true;
    for (MiniState* t : { &s, &soon, &empty, &over }) {
        const MiniState before = *t;
        game.action(*t, centre);
        EXPECT_EQ(*t, before);
    }
    resolved.elapsed = resolved["readyAt"];
    game.action(resolved, centre);
    EXPECT_EQ(resolved["balls"], 10);
}

TEST(HoopsRules, ACentreShotIsASwish)
{
    MiniState s = game.makeState(1);
    game.action(s, centre);
    // Copied after the launch, so the 48 draws below cover just the flight: 16 confetti pieces at
    // three draws each.
    MiniState draws = s;
    playShot(s);
    EXPECT_EQ(s["baskets"], 1);
    EXPECT_EQ(s["streak"], 1);
    EXPECT_EQ(s.score, 100);
    EXPECT_EQ(s.message, "SWISH! +100");
    EXPECT_EQ(s["touched"], 0);
    EXPECT_EQ(s["flying"], 0);
    EXPECT_EQ(s["ballX"], 58);
    EXPECT_EQ(s["readyAt"], s.elapsed + 0.22);
    EXPECT_EQ(minitest::count(s, "confetti"), 16);
    for (int i = 0; i < 48; ++i)
        draws.nextRandom();
    EXPECT_EQ(s.rng, draws.rng);
    // The net animation and the cheer were set at the basket, before the shot ended.
    EXPECT_GT(s["netUntil"], s.elapsed - 1);
    EXPECT_NEAR(s["cheerUntil"] - s["netUntil"], 0.4, 1e-9);
    EXPECT_EQ(s.lives, 1);
}

TEST(HoopsRules, MissesResetTheStreakAndShowTheHint)
{
    MiniState s = game.makeState(1);
    s.values["streak"] = 2;
    // Aim 0 on both axes launches at (236 - 62 - 58) / 1.45655, about 79.6 sideways, and the shot
    // falls short. Eleven balls remain, so the run goes on.
    game.action(s, MiniInput { 0, 0 });
    playShot(s);
    EXPECT_EQ(s["baskets"], 0);
    EXPECT_EQ(s["streak"], 0);
    EXPECT_EQ(s.message, "MISSED — ADJUST THE DOTTED ARC");
    EXPECT_EQ(s.messageUntil, s.elapsed + 1.2);
    EXPECT_FALSE(s.finished);
}

TEST(HoopsRules, ShotsEndOnTheSecondBounceOffTheCourtOrAfterTheirTime)
{
    // Rolling low: the first floor bounce is counted, the second ends the shot.
    MiniState floor = inFlight(100, 154, 10, 60);
    definition.step(floor, frame, centre);
    EXPECT_EQ(floor["bounces"], 1);
    EXPECT_NEAR(floor["ballVX"], 6.8, 1e-12);
    EXPECT_EQ(floor["flying"], 1);
    floor.values["ballY"] = 154.9;
    floor.values["ballVY"] = 30;
    definition.step(floor, frame, centre);
    EXPECT_EQ(floor["flying"], 0);
    EXPECT_EQ(floor.message, "MISSED — ADJUST THE DOTTED ARC");

    // At speed 100 one frame covers 1.67 units, enough to carry the ball out on either side. These
    // shots end without a floor bounce.
    MiniState right = inFlight(331.9, 100, 100, 0);
    definition.step(right, frame, centre);
    EXPECT_EQ(right["flying"], 0);

    MiniState left = inFlight(-11.9, 100, -100, 0);
    definition.step(left, frame, centre);
    EXPECT_EQ(left["flying"], 0);

    MiniState old = inFlight(100, 50, 0, -50);
    old.values["ballAge"] = 3.49;
    definition.step(old, frame, centre);
    EXPECT_EQ(old["flying"], 0);
}

TEST(HoopsRules, TheRimDeflectsTheBallAndCountsAsATouch)
{
    MiniState s = inFlight(226, 68, 0, 100);
    // The rim point is (223, 70) and contact starts below a distance of 5.5. The ball is offset by
    // (3, -2), 3.61 away, so it is pushed out along that line to 5.5. The velocity's part along
    // the line is reversed and cut to 0.65, which is what subtracting 1.65 times it does; the part
    // across is kept.
    game.collideWithRim(s, 223);
    const double d = std::sqrt(13.0);
    EXPECT_NEAR(s["ballX"], 223 + 5.5 * 3 / d, 1e-12);
    EXPECT_NEAR(s["ballY"], 70 - 5.5 * 2 / d, 1e-12);
    const double along = 100 * (-2 / d);
    EXPECT_NEAR(s["ballVX"], -1.65 * along * (3 / d), 1e-12);
    EXPECT_NEAR(s["ballVY"], 100 - 1.65 * along * (-2 / d), 1e-12);
    EXPECT_EQ(s["touched"], 1);
    EXPECT_EQ(s["rimFlash"], 10.12);

    // Dead centre on the rim point: pushed straight up.
    MiniState centred = inFlight(223, 70, 0, 100);
    // At distance 0 there is no direction to normalise, so straight up is used: 100 down becomes
    // 65 up.
    game.collideWithRim(centred, 223);
    EXPECT_EQ(centred["ballX"], 223);
    EXPECT_EQ(centred["ballY"], 64.5);
    EXPECT_NEAR(centred["ballVY"], -65, 1e-12);

    // Moving away from the rim: placed at contact distance, velocity kept.
    MiniState leaving = inFlight(226, 68, 50, -100);
    game.collideWithRim(leaving, 223);
    EXPECT_EQ(leaving["ballVX"], 50);
    EXPECT_EQ(leaving["ballVY"], -100);

    MiniState clear = inFlight(228.5, 70, 0, 100);
    game.collideWithRim(clear, 223);
    EXPECT_EQ(clear["touched"], 0);
}

TEST(HoopsRules, TheBackboardBouncesFromTheSideTheBallCameFrom)
{
    // The board spans x 253 ... 258 and y 36 ... 73 with the hoop at rest.
    struct Case
    {
        double prevX, prevY, x, y, vx, vy;
        double outX, outY, outVX, outVY;
    };
    for (const Case& c : {
             Case { 248, 50, 250, 50, 100, 10, 249, 50, -72, 10 },
             Case { 263, 50, 261, 50, -100, 10, 262, 50, 72, 10 },
             Case { 255, 30, 255, 33, 10, 100, 255, 32, 10, -60 },
             Case { 255, 78, 255, 76, 10, -100, 255, 77, 10, 60 },
         }) {
        MiniState s = inFlight(c.x, c.y, c.vx, c.vy);
        // The board is tested grown by 4, so x 249 ... 262 and y 32 ... 77. The previous position
        // picks the face: 248 lies left of 249, so the ball is set back to 249 and 100 becomes
        // -72. Side faces return 0.72 of the speed, top and bottom 0.6, and the other component is
        // kept.
        game.collideWithBackboard(s, c.prevX, c.prevY);
        EXPECT_EQ(s["ballX"], c.outX) << c.prevX << "," << c.prevY;
        EXPECT_EQ(s["ballY"], c.outY) << c.prevX << "," << c.prevY;
        EXPECT_DOUBLE_EQ(s["ballVX"], c.outVX);
        EXPECT_DOUBLE_EQ(s["ballVY"], c.outVY);
        EXPECT_EQ(s["touched"], 1);
        EXPECT_EQ(s["boardFlash"], 10.15);
    }
    MiniState apart = inFlight(249, 50, 100, 0);
    game.collideWithBackboard(apart, 248, 50);
    EXPECT_EQ(apart["touched"], 0);
}

TEST(HoopsRules, BasketsScoreAsSwishOrBucketAndMoveTheHoop)
{
    MiniState s = inFlight(236, 72, 0, 100);
    s.values["touched"] = 1;
    // This makes it the third basket, so the notice about the moving hoop replaces the bucket
    // message, although the score is the same 100.
    s.values["baskets"] = 2;
    game.scoreBasket(s);
    EXPECT_EQ(s.score, 100);
    EXPECT_EQ(s["baskets"], 3);
    EXPECT_EQ(s.message, "+100 — NOW THE HOOP MOVES!");
    EXPECT_EQ(s.messageUntil, 11.5);

    MiniState bucket = inFlight(236, 72, 0, 100);
    bucket.values["touched"] = 1;
    game.scoreBasket(bucket);
    EXPECT_EQ(bucket.message, "BUCKET! +100");

    // The hoop sways 20 either side from the third basket, 28 from the sixth, on one clock.
    MiniState sway = game.makeState(1);
    sway.values["baskets"] = 3;
    definition.step(sway, 0.05, centre);
    EXPECT_NEAR(sway["hoopX"], 236 + 20 * std::sin(0.85 * 0.05), 1e-12);
    // The width of the sway follows the basket count while movementTime runs on, from 0.05 to 0.1.
    // Here the hoop is 28 * sin(0.085), about 2.4, right of its rest point.
    sway.values["baskets"] = 6;
    definition.step(sway, 0.05, centre);
    EXPECT_NEAR(sway["hoopX"], 236 + 28 * std::sin(0.85 * 0.1), 1e-12);
    EXPECT_EQ(sway["hoopY"], 70);

    MiniState still = game.makeState(1);
    still.values["baskets"] = 2;
    definition.step(still, 0.05, centre);
    EXPECT_EQ(still["hoopX"], 236);
    EXPECT_EQ(still.values.count("movementTime"), 0u);
}

TEST(HoopsRules, TheTenthBasketWinsAtOnce)
{
    // Just above the rim and falling, with the swaying hoop passing its rest point this frame.
    MiniState s = inFlight(236, 69.5, 0, 60);
    s.values["baskets"] = 9;
    // 2 * pi / 0.85 is one full sway. Starting one frame earlier puts the sine at 0 after this
    // step, so the hoop is at 236, in line with the ball, as it drops from 69.5 through the rim
    // height of 70.
    s.values["movementTime"] = 2 * 3.141592653589793 / 0.85 - frame;
    s.score = 900;
    definition.step(s, frame, centre);
    EXPECT_TRUE(s.finished);
    EXPECT_EQ(s.score, 1000);
    EXPECT_EQ(s["baskets"], 10);
    EXPECT_EQ(s.message, "10 BASKETS — COURT CHAMPION!");
    EXPECT_EQ(s.messageUntil, s.elapsed + 5);
    // The update stopped at the basket: the shot is never resolved.
    EXPECT_EQ(s["flying"], 1);
    EXPECT_LT(s["ballY"], 71);
}

TEST(HoopsRules, AnEmptyRackEndsTheRunWhenTheLastShotIsOver)
{
    struct Case
    {
        std::int64_t score;
        const char* message;
    };
    // 400 is also the unlock score in the definition, and reaching it exactly earns the kinder
    // message.
    for (const Case& c :
        { Case { 300, "RACK EMPTY — TRY ANOTHER ROUND" }, Case { 400, "RACK EMPTY — NICE SHOOTING!" } }) {
        MiniState s = inFlight(100, 50, 0, 0);
        s.values["balls"] = 0;
        s.score = c.score;
        game.finishShot(s);
        EXPECT_TRUE(s.finished);
        EXPECT_EQ(s.message, c.message);
        EXPECT_EQ(s.messageUntil, 15);
    }
}

TEST(HoopsRules, ConfettiIsCappedAndFades)
{
    MiniState s = inFlight(236, 72, 0, 100);
    MiniEntity piece = minirules::entity("confetti", 0, 0, 2, 3);
    for (int i = 0; i < 60; ++i)
        s.spawn(piece);
    std::uint64_t rng = s.rng;
    // Room for 64 - 60 = 4 pieces at three draws each makes 12; pieces over the cap draw nothing.
    for (int i = 0; i < 12; ++i)
        GameRandom::next(rng);
    game.scoreBasket(s);
    EXPECT_EQ(s.entities.size(), 64u);
    EXPECT_EQ(s.rng, rng);

    MiniState fresh = inFlight(236, 72, 0, 100);
    MiniState draws = fresh;
    game.scoreBasket(fresh);
    const MiniEntity& first = fresh.entities.front();
    const double u1 = draws.nextRandom();
    const double u2 = draws.nextRandom();
    const double u3 = draws.nextRandom();
    EXPECT_EQ(first.x, 236);
    EXPECT_EQ(first.y, 70);
    // Draws are used in the order vx, vy, value. With 0.5 for all three they give 0, -37.5 and 2.
    EXPECT_EQ(first.vx, 100 * u1 - 50);
    EXPECT_EQ(first.vy, 35 * u2 - 55);
    EXPECT_EQ(first.value, 4 * u3);

    MiniState aging = game.makeState(1);
    MiniEntity p = minirules::entity("confetti", 100, 100, 2, 3);
    p.vy = -10;
    aging.spawn(p);
    game.updateConfetti(aging, 0.5);
    // The old velocity moves the piece, 100 - 10 * 0.5 = 95, and then gravity adds 95 * 0.5 = 47.5
    // to it.
    EXPECT_EQ(aging.entities[0].y, 95);
    EXPECT_DOUBLE_EQ(aging.entities[0].vy, -10 + 47.5);
    game.updateConfetti(aging, 0.375);
    EXPECT_EQ(aging.entities.size(), 1u);
    game.updateConfetti(aging, 0.05);
    EXPECT_TRUE(aging.entities.empty());
}

TEST(HoopsRules, ExtremeRestoredValuesStayBounded)
{
    MiniState s = inFlight(100, 100, 1e300, -1e300);
    s.values["baskets"] = 1e300;
    s.values["movementTime"] = 1e300;
    for (int i = 0; i < 20; ++i)
        definition.step(s, 0.05, centre);
    // This call passes a billion-second delta without going through step. It has to return
    // promptly, so the work in one update cannot grow with the delta.
    game.update(s, 1e9, centre);
    EXPECT_EQ(s.lives, 1);
}

// Shoots at the centre whenever it may, nudging the aim after the hoop starts to move.
minitest::Script shooter()
{
    return minitest::Script { [](int frameIndex, const MiniState& s) {
                                 // The nudge moves the target by at most 0.1 * 124 = 12.4 units.
                                 // The script asks for a shot on each frame, which works because
                                 // refused taps change nothing.
                                 const double nudge = s["baskets"] >= 3 ? 0.1 * std::sin(frameIndex * 0.05) : 0;
                                 return MiniInput { 0.5 + nudge, 0.5 };
                             },
        [](int, const MiniState&) { return true; } };
}

TEST(HoopsRules, ARestoredCheckpointContinuesTheSameRun)
{
    // The checkpoint falls in the middle of the fifth shot's flight.
    const MiniState end = minitest::expectCheckpointContinues(definition, 31337, shooter(), 430, 1500);
    // At least three baskets and a running clock show that the run reached the moving hoop as
    // well.
    EXPECT_GE(end["baskets"], 3);
    EXPECT_GT(end["movementTime"], 0);
    EXPECT_EQ(end.lives, 1);
}

} // namespace
