// Rally rules: road, steering, speed and off-road, distance points, waves, tokens and passes, turbo, crash, finish.
#include "MiniGames/RallyGame.h"

#include "Common/GameRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Used as a pointer position. The steering test expects it to act like an aim of 0, and the turbo
// test expects a tap with it to fire as usual.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Exact in binary, so sums of frames land on the boundaries the rules compare against.
constexpr double kFrame = 1.0 / 32.0;

// GoogleTest builds a new fixture for each test, so changes to state don't carry over. game must
// stay declared first, because the initialisers of definition and state call it and members are
// initialised in order of declaration.
struct RallyFixture : ::testing::Test
{
    RallyGame game;
    MiniGameDefinition definition = game.definition();
    MiniState state = game.makeState(7);

    // Aim that steers exactly to the car's current x, so a frame leaves the car where a test put it.
    static MiniInput holding(double carX) { return MiniInput { (carX - 160) / 250 + 0.5, 0.5 }; }

    // Goes through the definition's own step, which the timing tests rely on to advance
    // state.elapsed and to end the run. Tests that call game.update directly set elapsed by hand
    // instead.
    void step(double delta, MiniInput input) { definition.step(state, delta, input); }

    // Builds an entity without an x, since update works that out from the lane and the road centre
    // on the entity's row. hp 1 marks a car that has not yet paid for being passed; hp 0 marks one
    // that has.
    MiniEntity onRoad(const char* kind, double lane, double y, std::int64_t hp = 1)
    {
        MiniEntity e;
        e.kind = kind;
        // vx carries the lane (-1 left, 0 middle, 1 right), not a velocity. Lane 1 ends up 31
        // units right of the road centre.
        e.vx = lane;
        e.y = y;
        e.w = 12;
        e.h = 22;
        e.hp = hp;
        return e;
    }
};

} // namespace

TEST_F(RallyFixture, StartsWithTheDocumentedStateAndSeedZeroCountsAsOne)
{
    EXPECT_EQ(state.elapsed, 0);
    EXPECT_EQ(state.duration, 90);
    EXPECT_EQ(state.score, 0);
    EXPECT_EQ(state.lives, 3);
    EXPECT_FALSE(state.finished);
    EXPECT_TRUE(state.entities.empty());
    // The whole map is compared, so a new starting value fails this test even when it is 0.
    // Distance, boost and cooldown are absent here, and the rules have to cope with that.
    const std::map<std::string, double, std::less<>> values { { "carX", 160 }, { "speed", 66 }, { "spawnIn", 2.2 },
        { "nextDistancePoint", 24 } };
    EXPECT_EQ(state.values, values);
    // The two escapes are the UTF-8 bytes of a middle dot, so the expected text does not depend on
    // the encoding of this source file.
    EXPECT_EQ(state.message, "FIND THE GAP \xC2\xB7 TAP FOR TURBO");
    EXPECT_EQ(state.messageUntil, 2.5);
    EXPECT_EQ(state.rng, 7u);
    EXPECT_EQ(state.nextID, 1);
    EXPECT_EQ(game.makeState(0).rng, 1u);
    EXPECT_EQ(game.makeState(7), state);
}

TEST_F(RallyFixture, DefinitionCarriesTheSettings)
{
    EXPECT_EQ(definition.id, "rally");
    EXPECT_EQ(definition.title, "RALLY");
    EXPECT_EQ(definition.actionLabel, "TURBO");
    EXPECT_EQ(definition.unlockScore, 250);
    EXPECT_FALSE(definition.showsCrosshair);
    EXPECT_EQ(definition.accent, MiniPalette::red());
    EXPECT_EQ(game.playerY, 145);
    EXPECT_EQ(game.roadHalfWidth, 54);
}

TEST_F(RallyFixture, RoadCentreFollowsTheTwoBendsAndStaysWithinThirtyOfTheMiddle)
{
    // At distance 0 both bends have phase zero on the car's row, so the centre is exactly 160 and
    // needs no tolerance. The tests that put the car at a fixed offset from the road build on
    // this.
    EXPECT_EQ(game.roadCenter(145, state), 160);
    // A quarter turn of the first bend, 75 * pi / 2 rows ahead of the car.
    const double ahead = 145 - 75 * std::numbers::pi / 2;
    EXPECT_NEAR(game.roadCenter(ahead, state), 160 + 21 + 9 * std::sin(75 * std::numbers::pi / 2 / 135), 1e-9);
    // Driving 290 * pi / 2 brings that bend down to the car's row.
    state.values["distance"] = 290 * std::numbers::pi / 2;
    EXPECT_NEAR(game.roadCenter(145, state), 160 + 21 + 9 * std::sin(290 * std::numbers::pi / 2 / 670), 1e-9);
    // 20000 units cover several full turns of both bends, whose periods are 290 and 670 times 2
    // pi, about 1822 and 4210 units. The limit of 30 is the sum of the two swings, 21 + 9.
    for (double d = 0; d < 20000; d += 37.5) {
        state.values["distance"] = d;
        // The rows run past the 180 units of the screen at both ends, because entities enter above
        // it and leave below it.
        for (double y = -60; y <= 200; y += 13) {
            const double c = game.roadCenter(y, state);
            ASSERT_GE(c, 130) << d << " " << y;
            ASSERT_LE(c, 190) << d << " " << y;
        }
    }
}

TEST_F(RallyFixture, SteersTowardTheClampedAimAtMost230UnitsPerSecond)
{
    struct Case
    {
        double aim;
        double target;
    };
    // The target is 160 + 250 * (aim - 0.5) with the aim held to 0..1, so 0 gives 35 and 1 gives
    // 285. The aims -3 and 7 must land on those same ends.
    for (const Case c :
        { Case { 0, 35 }, Case { 1, 285 }, Case { 0.5, 160 }, Case { -3, 35 }, Case { 7, 285 }, Case { kNaN, 35 } }) {
        SCOPED_TRACE(c.aim);
        MiniState s = game.makeState(3);
        double previous = s["carX"];
        // The farthest target is 125 units away, which takes 11 frames at 11.5 units each. The
        // remaining frames check that the car then stays put.
        for (int frame = 0; frame < 40 && !s.finished; ++frame) {
            game.update(s, 0.05, MiniInput { c.aim, 0.5 });
            const double carX = s["carX"];
            // 230 units per second over 0.05 s is 11.5 units.
            ASSERT_LE(std::fabs(carX - previous), 11.5);
            // The gap to the target may not grow in a frame, which rules out overshooting and
            // swinging back. The tiny allowance covers rounding.
            ASSERT_LE(std::fabs(carX - c.target), std::fabs(previous - c.target) + 1e-12);
            previous = carX;
        }
        EXPECT_EQ(s["carX"], c.target);
    }
    // The last stretch is taken in one go rather than overshooting.
    state.values["carX"] = 36;
    game.update(state, 0.05, MiniInput { 0, 0.5 });
    EXPECT_EQ(state["carX"], 35);
}

TEST_F(RallyFixture, SpeedGrowsWithTimeAddsTheTurboAndDropsOffTheRoad)
{
    struct Case
    {
        double elapsed;
        bool boost;
        bool offRoad;
        double speed;
    };
    // The turbo adds 65 (66 to 131, 108 to 173), and the off-road factor 0.42 applies to the sum,
    // not just to the base speed. Growth has stopped by 84 s, as 89 s gives the same 108.
    for (const Case c : { Case { 0, false, false, 66 }, Case { 84, false, false, 108 }, Case { 89, false, false, 108 },
             Case { 0, true, false, 131 }, Case { 84, true, false, 173 }, Case { 0, false, true, 66 * 0.42 },
             Case { 84, true, true, 173 * 0.42 } }) {
        SCOPED_TRACE(testing::Message() << c.elapsed << " " << c.boost << " " << c.offRoad);
        MiniState s = game.makeState(3);
        s.elapsed = c.elapsed;
        // Keeps the first wave away, so the frame draws no random numbers and adds no entities.
        s.values["spawnIn"] = 100;
        if (c.boost)
            s.values["boost"] = 1;
        // 35 is 125 units from the centre, well past the 47 that still count as road.
        const double carX = c.offRoad ? 35 : 160;
        s.values["carX"] = carX;
        game.update(s, kFrame, holding(carX));
        EXPECT_EQ(s["speed"], c.speed);
        // Distance started at zero, so it must equal one frame at the speed just checked. This
        // pins the order in update: speed is worked out before the car advances.
        EXPECT_EQ(s["distance"], kFrame * c.speed);
    }
}

TEST_F(RallyFixture, ExactlyFortySevenFromTheCentreIsStillOnTheRoad)
{
    // At distance 0 the centre on the car's row is exactly 160; a full-right frame moves the car by 230 / 32.
    const double reach = 230 * kFrame;
    // nextafter gives the closest doubles outside the 47 limit, so the test would notice a >= in
    // place of a > or a limit that is slightly off.
    for (const double landing : { 207.0, std::nextafter(207.0, 300.0), 113.0, std::nextafter(113.0, 0.0) }) {
        SCOPED_TRACE(landing);
        MiniState s = game.makeState(3);
        const bool right = landing > 160;
        // Starts the car one full frame of steering short of the landing point. For 207 that is
        // 207 - 7.1875 = 199.8125, from where an aim at the right edge moves it exactly onto 207.
        s.values["carX"] = right ? landing - reach : landing + reach;
        game.update(s, kFrame, MiniInput { right ? 1.0 : 0.0, 0.5 });
        // Stops here if the car did not land on the exact double, since the checks below would
        // then be about another position.
        ASSERT_EQ(s["carX"], landing);
        const bool off = std::fabs(landing - 160) > 47;
        EXPECT_EQ(s["speed"], off ? 66 * 0.42 : 66);
        EXPECT_EQ(s["offRoad"], off ? kFrame : 0);
    }
}

TEST_F(RallyFixture, OffRoadCrashesOnTheFrameThatReachesNineTenthsAndAgainWhenProtectionEnds)
{
    // The road centre stays within 130 to 190, so a car at 35 is off the road however far it has
    // driven.
    state.values["carX"] = 35;
    const MiniInput stay { 0, 0.5 };
    // 0.9 s is 28.8 frames: the 29th frame reaches it.
    for (int frame = 1; frame <= 28; ++frame)
        step(kFrame, stay);
    EXPECT_EQ(state.lives, 3);
    // 28 / 32 is 0.875, still short of 0.9; the next frame makes it 0.90625.
    EXPECT_EQ(state["offRoad"], 28 * kFrame);
    step(kFrame, stay);
    EXPECT_EQ(state.lives, 2);
    EXPECT_EQ(state.message, "BACK ON THE ROAD!");
    EXPECT_EQ(state.messageUntil, state.elapsed + 1);
    // The crash starts the count again, so a car that stays off the road is not hit on the very
    // next frame.
    EXPECT_EQ(state["offRoad"], 0);
    EXPECT_EQ(state["invulnerable"], 1.5);
    // Despite the message, the crash leaves the car where it was; the player has to steer back.
    EXPECT_EQ(state["carX"], 35);

    // 1.5 s of protection is 48 frames; off-road time keeps counting meanwhile.
    for (int frame = 1; frame <= 47; ++frame)
        step(kFrame, stay);
    EXPECT_EQ(state.lives, 2);
    // The count is 1.46875 here, well past 0.9, yet no life is lost while protection lasts.
    EXPECT_EQ(state["offRoad"], 47 * kFrame);
    // Protection runs out and the off-road check sees it in this same frame, so the crash follows
    // without a further frame of grace.
    step(kFrame, stay);
    EXPECT_EQ(state.lives, 1);
    EXPECT_EQ(state["offRoad"], 0);
}

TEST_F(RallyFixture, DistancePaysThreePointsPerTwentyFourUnitsWithoutAMessage)
{
    state.values["spawnIn"] = 100;
    state.values["distance"] = 47.5;
    const std::string message = state.message;
    game.update(state, kFrame, holding(160));
    // 47.5 + 66 / 32 crosses both 24 and 48 in one frame.
    EXPECT_EQ(state.score, 6);
    // The marker moves on one step per payment, from 24 over 48 to 72. The next frame reaches only
    // 51.625 and pays nothing.
    EXPECT_EQ(state["nextDistancePoint"], 72);
    EXPECT_EQ(state.message, message);
    game.update(state, kFrame, holding(160));
    EXPECT_EQ(state.score, 6);
}

TEST_F(RallyFixture, RestoredDistancesFarAheadArePaidWithoutLooping)
{
    // Beyond the steps paid one by one, the rest is paid at once with the same total.
    state.values["spawnIn"] = 100;
    state.values["distance"] = 1e6;
    // Holding the car at 160 keeps it on the road at any distance, because the centre strays at
    // most 30 units and 47 are allowed.
    game.update(state, kFrame, holding(state["carX"]));
    const double distance = state["distance"];
    const double paid = std::floor(distance / 24);
    // The frame ends at 1000002.0625, which holds 41666 whole steps of 24. That pays 124998 points
    // and leaves the marker at 1000008.
    EXPECT_EQ(state.score, std::int64_t(3 * paid));
    EXPECT_EQ(state["nextDistancePoint"], 24 * (paid + 1));

    // So large that adding 24 no longer changes it: the score saturates and the frame still ends.
    MiniState huge = game.makeState(3);
    huge.values["spawnIn"] = 100;
    huge.values["distance"] = 1e300;
    game.update(huge, kFrame, holding(huge["carX"]));
    EXPECT_EQ(huge.score, std::numeric_limits<std::int64_t>::max());
    // The marker has to end up beyond the distance, or the same stretch would be paid again in
    // each later frame.
    EXPECT_GT(huge["nextDistancePoint"], huge["distance"]);
    const std::int64_t before = huge.score;
    game.update(huge, kFrame, holding(huge["carX"]));
    EXPECT_EQ(huge.score, before);
}

TEST_F(RallyFixture, TheFirstWaveComesAtAboutTwoPointTwoSeconds)
{
    // Stays negative when no wave comes within the 3 seconds, which then fails the lower bound
    // below.
    double placedAt = -1;
    while (!state.finished && state.elapsed < 3) {
        // Placing a wave draws random numbers, so a changed rng marks the frame in which it
        // happens.
        const std::uint64_t rngBefore = state.rng;
        step(1.0 / 60.0, holding(game.roadCenter(game.playerY, state)));
        if (state.rng != rngBefore) {
            placedAt = state.elapsed;
            break;
        }
    }
    // The small allowance is for summing 1/60, which has no exact binary form.
    EXPECT_GE(placedAt, 2.2 - 1e-9);
    EXPECT_LE(placedAt, 2.2 + 1.0 / 60.0 + 1e-9);
    // The next gap depends on the time of this wave, about 1.48 s here, and is set afresh without
    // the overshoot of the old countdown. The lower limit of 0.8 would be reached only at 100 s.
    EXPECT_EQ(state["spawnIn"], std::max(1.5 - 0.007 * state.elapsed, 0.8));
    ASSERT_EQ(state.entities.size(), 2u);
    EXPECT_EQ(state.entities[0].kind, "traffic");
    EXPECT_EQ(state.entities[1].kind, "token");
}

TEST_F(RallyFixture, WavesDrawInOrderAndAlwaysLeaveALaneFree)
{
    int twoCarWaves = 0;
    int lateWaves = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        // 35 itself must still count as early; the next double above it is the first late moment.
        for (const double elapsed : { 10.0, 35.0, std::nextafter(35.0, 36.0), 60.0 }) {
            SCOPED_TRACE(testing::Message() << seed << " " << elapsed);
            MiniState s = game.makeState(seed);
            s.elapsed = elapsed;
            // An arbitrary start for the counter, to show that ids are taken from the state and
            // not from the entity count.
            s.nextID = 40;

            // The same draws, made by hand in the order of the rules.
            std::uint64_t rng = seed;
            // A draw of 0.5 gives floor(1.5) - 1 = 0, the middle lane. The min keeps the index at
            // 2 even if a draw rounded up to 1.
            const int lane = std::min(int(std::floor(3 * GameRandom::next(rng))), 2) - 1;
            const int variant = std::min(int(std::floor(3 * GameRandom::next(rng))), 2);
            int token = 0;
            // The side of the token is drawn only when the car takes the middle. Next to an outer
            // car the token takes the middle without a draw.
            if (lane == 0)
                token = GameRandom::next(rng) < 0.5 ? -1 : 1;
            bool second = false;
            // Early waves must skip this draw altogether. Drawing and ignoring the result would
            // shift the random numbers of later waves.
            if (elapsed > 35)
                second = GameRandom::next(rng) < 0.4;

            game.spawnWave(s);
            // Equal generator states show that spawnWave made the same number of draws as the
            // hand-made list above.
            ASSERT_EQ(s.rng, rng);
            ASSERT_EQ(s.entities.size(), second ? 3u : 2u);
            const MiniEntity& car = s.entities.front();
            EXPECT_EQ(car.kind, "traffic");
            EXPECT_EQ(car.vx, lane);
            EXPECT_EQ(car.value, variant);
            EXPECT_EQ(car.y, -16);
            EXPECT_EQ(car.w, 12);
            EXPECT_EQ(car.h, 22);
            EXPECT_EQ(car.hp, 1);
            const MiniEntity& coin = s.entities.back();
            EXPECT_EQ(coin.kind, "token");
            EXPECT_EQ(coin.vx, token);
            // The token starts 26 units behind the car's -16, so it reaches the player after the
            // car does.
            EXPECT_EQ(coin.y, -42);
            EXPECT_EQ(coin.w, 8);
            EXPECT_EQ(coin.value, 0);
            if (lane != 0) {
                EXPECT_EQ(token, 0);
            }
            if (second) {
                const MiniEntity& other = s.entities[1];
                EXPECT_EQ(other.kind, "traffic");
                // The second car avoids both the first car's lane and the token's, so the token's
                // lane stays open. With the first car at 0 and the token at -1, it can only go to
                // 1.
                EXPECT_NE(other.vx, lane);
                EXPECT_NE(other.vx, token);
                // Takes the next variant in a ring, so the two cars of a wave differ: 2 is
                // followed by 0.
                EXPECT_EQ(other.value, (variant + 1) % 3);
                ++twoCarWaves;
            }
            for (std::size_t i = 0; i < s.entities.size(); ++i)
                EXPECT_EQ(s.entities[i].id, 40 + std::int64_t(i));
            // Ids are handed out in list order, and the counter is left on the first unused one.
            EXPECT_EQ(s.nextID, 40 + std::int64_t(s.entities.size()));
            if (elapsed > 35)
                ++lateWaves;
        }
    }
    // About four in ten late waves carry a second car.
    EXPECT_GT(twoCarWaves, lateWaves * 3 / 10);
    EXPECT_LT(twoCarWaves, lateWaves * 5 / 10);
}

TEST_F(RallyFixture, TurboFiresOnlyAfterItsCooldownAndACrashEndsIt)
{
    state.elapsed = 3;
    state.values["cooldown"] = 0.01;
    // The whole state is compared afterwards, so a tap that is refused may not even change the
    // message.
    const MiniState cooling = state;
    game.action(state, MiniInput {});
    EXPECT_EQ(state, cooling);

    state.values["cooldown"] = 0;
    game.action(state, MiniInput { kNaN, kNaN });
    EXPECT_EQ(state["boost"], 1.4);
    EXPECT_EQ(state["cooldown"], 4.8);
    EXPECT_EQ(state.message, "TURBO!");
    // The message lasts 0.65 s from the tap at 3 s. The comparison allows for rounding in that
    // sum.
    EXPECT_DOUBLE_EQ(state.messageUntil, 3.65);
    // The turbo draws nothing, so when the player taps does not by itself use up random numbers
    // meant for the waves.
    EXPECT_EQ(state.rng, cooling.rng);

    game.crash(state, "TRAFFIC! -1 LIFE");
    EXPECT_EQ(state["boost"], 0);
    // A crash takes the rest of the boost but does not shorten the wait for the next one.
    EXPECT_EQ(state["cooldown"], 4.8);
    EXPECT_EQ(state.lives, 2);

    // Boost and cooldown count down by the frame and stop at 0.
    state.values["boost"] = 0.02;
    state.values["spawnIn"] = 100;
    // A frame is 0.03125 s, longer than the 0.02 s of boost left, so a plain subtraction would go
    // below zero.
    game.update(state, kFrame, holding(state["carX"]));
    EXPECT_EQ(state["boost"], 0);
    EXPECT_EQ(state["cooldown"], 4.8 - kFrame);

    MiniState finished = game.makeState(3);
    finished.finished = true;
    const MiniState finishedBefore = finished;
    game.action(finished, MiniInput {});
    EXPECT_EQ(finished, finishedBefore);
}

TEST_F(RallyFixture, TokensPayFortyOrSixtyDuringTheTurboAndDisappear)
{
    for (const bool boosted : { false, true }) {
        SCOPED_TRACE(boosted);
        MiniState s = game.makeState(3);
        s.values["spawnIn"] = 100;
        if (boosted)
            s.values["boost"] = 1;
        // From 140 the token rolls 2.06 units in the frame, or 4.09 with the turbo, and so comes
        // within reach of the car on row 145.
        MiniEntity token = onRoad("token", 0, 140);
        s.entities = { token };
        game.update(s, kFrame, holding(160));
        EXPECT_TRUE(s.entities.empty());
        EXPECT_EQ(s.score, boosted ? 60 : 40);
        EXPECT_EQ(s.message, boosted ? "TURBO TOKEN +60" : "TOKEN +40");
        EXPECT_EQ(s.messageUntil, s.elapsed + 1);
        EXPECT_EQ(s["tokens"], 1);
    }
    // A token in another lane rolls on down with the road.
    state.values["spawnIn"] = 100;
    state.entities = { onRoad("token", 1, 140) };
    game.update(state, kFrame, holding(160));
    ASSERT_EQ(state.entities.size(), 1u);
    // Tokens move at the full speed of the road, whereas traffic moves at 0.73 of it because the
    // cars drive on too.
    EXPECT_EQ(state.entities[0].y, 140 + kFrame * 66);
    // x has to match the centre on the new row, so the entity follows the bend as it comes down.
    EXPECT_EQ(state.entities[0].x, game.roadCenter(state.entities[0].y, state) + 31);
    EXPECT_EQ(state.entities[0].age, kFrame);
}

TEST_F(RallyFixture, PassedCarsPayOnceCloseOrWideAndLeaveBelowTheScreen)
{
    state.values["spawnIn"] = 100;
    // Just above the pass line, moving 0.73 * 66 / 32 units in the frame.
    state.entities = { onRoad("traffic", 1, 161), onRoad("traffic", 0, 161), onRoad("traffic", -1, 194, 0) };
    game.update(state, kFrame, holding(160));
    // The third car started at 194 with hp 0 and has been removed, without counting as a pass.
    ASSERT_EQ(state.entities.size(), 2u);
    EXPECT_EQ(state.entities[0].y, 161 + kFrame * 66 * 0.73);
    // hp 0 records that the pass has been paid; without it the car would pay again in each frame
    // below the line.
    EXPECT_EQ(state.entities[0].hp, 0);
    EXPECT_EQ(state.entities[1].hp, 0);
    EXPECT_EQ(state["overtakes"], 2);
    // Both cars end at about 162.5. The one 31 units to the side pays 12, and the one straight
    // below the player pays 20.
    EXPECT_EQ(state.score, 12 + 20);
    EXPECT_EQ(state.message, "CLOSE PASS +20");
    EXPECT_EQ(state.lives, 3);

    game.update(state, kFrame, holding(160));
    EXPECT_EQ(state.score, 32);
    EXPECT_EQ(state["overtakes"], 2);
}

TEST_F(RallyFixture, ACollisionCostsALifeAndTheCarButASecondTouchInTheFrameIsForgiven)
{
    state.values["spawnIn"] = 100;
    // Both cars in the middle lane overlap the player in this frame. The token is far up the road
    // and shows that the rest of the list survives a crash that is not the last.
    state.entities = { onRoad("traffic", 0, 144), onRoad("traffic", 0, 150), onRoad("token", 1, 20) };
    game.update(state, kFrame, holding(160));
    EXPECT_EQ(state.lives, 2);
    EXPECT_EQ(state.message, "TRAFFIC! -1 LIFE");
    EXPECT_EQ(state["invulnerable"], 1.5);
    // The car that was hit is gone, while the forgiven one stays in the list with its pass still
    // unpaid.
    ASSERT_EQ(state.entities.size(), 2u);
    EXPECT_EQ(state.entities[0].kind, "traffic");
    EXPECT_EQ(state.entities[1].kind, "token");
    EXPECT_EQ(state.score, 0);

    // The forgiven car still pays once it is past.
    while (state.entities[0].y <= 162)
        game.update(state, kFrame, holding(160));
    // The remaining car needs about 0.22 s to slide past row 162, well within the 1.5 s of
    // protection.
    EXPECT_EQ(state.lives, 2);
    EXPECT_EQ(state.score, 20 + 3 * std::int64_t(std::floor(state["distance"] / 24)));
}

TEST_F(RallyFixture, TheLastLifeEndsTheRunAtOnceWithoutTheFinishBonus)
{
    state.lives = 1;
    // Already past the 90 seconds, to show that losing the last life wins over the finish and its
    // 180 points.
    state.elapsed = 95;
    state.values["spawnIn"] = 100;
    state.entities
        = { onRoad("token", 1, 20), onRoad("traffic", 0, 145), onRoad("token", -1, 30), onRoad("traffic", 1, 40) };
    game.update(state, kFrame, holding(160));
    EXPECT_EQ(state.lives, 0);
    EXPECT_TRUE(state.finished);
    EXPECT_EQ(state.message, "TRAFFIC! -1 LIFE");
    EXPECT_EQ(state.score, 0);
    // The entity loop stops at the fatal car. The token handled before it is kept, while that car
    // and the two entities listed after it are dropped.
    ASSERT_EQ(state.entities.size(), 1u);
    EXPECT_EQ(state.entities[0].kind, "token");
    EXPECT_EQ(state.entities[0].vx, 1);

    // The off-road crash of the last life stops the frame before distance, waves and entities.
    MiniState off = game.makeState(3);
    off.lives = 1;
    off.values["carX"] = 35;
    off.values["offRoad"] = 0.9;
    off.values["spawnIn"] = kFrame / 2;
    // Even at off-road speed the frame would add 0.87 units and cross 24, so a score of 0 shows
    // that distance was not reached. The half-frame spawnIn above tests the wave in the same way.
    off.values["distance"] = 23.9;
    game.update(off, kFrame, holding(35));
    EXPECT_TRUE(off.finished);
    EXPECT_EQ(off.score, 0);
    EXPECT_EQ(off["spawnIn"], kFrame / 2);
    EXPECT_EQ(off.rng, 3u);
}

TEST_F(RallyFixture, ReachingNinetySecondsPaysTheFinishOnceAndFreezesTheState)
{
    state.elapsed = 89.98;
    state.values["spawnIn"] = 100;
    // 89.98 + 0.05 passes 90, so the run ends inside this step.
    step(0.05, holding(160));
    EXPECT_TRUE(state.finished);
    EXPECT_EQ(state.message, "FINISH! +180");
    const std::int64_t score = state.score;
    EXPECT_GE(score, 180);
    const MiniState done = state;
    step(0.05, holding(160));
    game.update(state, 0.05, holding(160));
    game.action(state, MiniInput {});
    // A finished state must ignore step, update and action alike; a second finish bonus would show
    // up here.
    EXPECT_EQ(state, done);
}

TEST_F(RallyFixture, ASeededRunRestoredFromItsCheckpointContinuesIdentically)
{
    // Follows the road loosely, swerving, and taps the turbo every four seconds.
    const auto aim = [this](const MiniState& s, int frame) {
        // The aim swings up to 40 units either side of the centre, inside the 47 that count as
        // road.
        const double wobble = 40 * std::sin(frame / 23.0);
        return holding(game.roadCenter(game.playerY, s) + wobble);
    };
    MiniState uninterrupted = game.makeState(0x9e3779b97f4a7c15ULL);
    MiniState saved;
    for (int frame = 0; frame < 900; ++frame) {
        // Frame 400 is about 6.7 s in, after the first waves and the first turbo, so the
        // checkpoint holds more than starting values.
        if (frame == 400) {
            const auto bytes = uninterrupted.encode();
            ASSERT_TRUE(bytes.has_value());
            const auto restored = MiniState::decode(*bytes);
            ASSERT_TRUE(restored.has_value());
            ASSERT_EQ(*restored, uninterrupted);
            saved = *restored;
        }
        // Both runs get the same input, taken from the uninterrupted one, so a difference can only
        // come from what the checkpoint failed to carry.
        const MiniInput input = aim(uninterrupted, frame);
        definition.step(uninterrupted, 1.0 / 60.0, input);
        // Taps fall on frames 100, 340, 580 and 820. They are 4 s apart and the cooldown is 4.8 s,
        // so the one at 340 comes too early and the run covers a refused tap as well.
        if (frame % 240 == 100)
            definition.action(uninterrupted, input);
        if (frame >= 400) {
            definition.step(saved, 1.0 / 60.0, input);
            if (frame % 240 == 100)
                definition.action(saved, input);
            // Comparing after each frame reports the first one that differs, not just a different
            // end.
            ASSERT_EQ(saved, uninterrupted) << "frame " << frame;
        }
    }
    // Ids start at 1, so this asks for at least ten entities placed; a run without waves would
    // prove little.
    EXPECT_GT(uninterrupted.nextID, 10);
    EXPECT_GT(uninterrupted.score, 0);
    EXPECT_TRUE(uninterrupted.isValid());
}
