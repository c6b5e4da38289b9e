// Tennis rules: serves, flights and bounces, the hit window and buffered swing, returns, opponent, misses, match end.
#include "MiniGames/TennisGame.h"

#include "Common/GameRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Exact in binary, so sums of frames land on the boundaries the rules compare against.
constexpr double kFrame = 1.0 / 32.0;

// The generator state one draw earlier: the multiplier is odd, so the step can be undone.
std::uint64_t previousRng(std::uint64_t rng)
{
    // For an odd multiplier this starting guess is already right in its lowest 3 bits, because an
    // odd square is 1 modulo 8. Each pass of the loop doubles the number of correct bits (3, 6,
    // 12, 24, 48, 96), so six passes more than cover 64 bits. The unsigned wraparound is intended:
    // all of it is arithmetic modulo 2^64.
    std::uint64_t inverse = GameRandom::multiplier;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - GameRandom::multiplier * inverse;
    // The forward step multiplies and then adds, so undoing it takes the increment off first and
    // multiplies by the inverse last.
    return (rng - GameRandom::increment) * inverse;
}

// Tests write single values into a fresh state of seed 11 and then call either one rule of `game`
// or the whole step through `definition`. The step also moves the clock, while `game.update`
// leaves it alone.
struct TennisFixture : ::testing::Test
{
    TennisGame game;
    MiniGameDefinition definition = game.definition();
    MiniState state = game.makeState(11);

    // Aim that runs the player exactly to court x.
    static MiniInput toward(double x) { return MiniInput { (x - 70) / 180, 0.5 }; }

    // A ball flying to the player down the middle with a flight of 1 s, so the progress is the time flown.
    void flyingToPlayer(double flight, double playerX = 160)
    {
        // Phase 1 is the ball coming to the player, the only phase in which a swing counts.
        state.values["phase"] = 1;
        state.values["fromX"] = 160;
        state.values["fromY"] = 54;
        state.values["toX"] = 160;
        state.values["toY"] = 146;
        state.values["flightDuration"] = 1;
        state.values["flight"] = flight;
        state.values["ballX"] = 160;
        // The ball's place is written by hand because some tests call returnBall without a step
        // before it. The 92 is 146 - 54, so a flight of 0.5 puts the ball at y 100.
        state.values["ballY"] = 54 + flight * 92;
        state.values["playerX"] = playerX;
    }

    // A return flying to the opponent, who stands at x.
    void flyingToOpponent(double flight, double toX, double opponentX, double combo)
    {
        // Phase 2 is the ball going to the opponent. The ball's own position is left as it was, so
        // a test has to run an update before the outcome can be read.
        state.values["phase"] = 2;
        state.values["fromX"] = 160;
        state.values["fromY"] = 146;
        state.values["toX"] = toX;
        state.values["toY"] = 54;
        state.values["flightDuration"] = 1;
        state.values["flight"] = flight;
        state.values["opponentX"] = opponentX;
        state.values["combo"] = combo;
    }
};

} // namespace

TEST_F(TennisFixture, StartsWithTheDocumentedStateAndSeedZeroCountsAsOne)
{
    EXPECT_EQ(state.elapsed, 0);
    EXPECT_EQ(state.duration, 60);
    EXPECT_EQ(state.score, 0);
    EXPECT_EQ(state.lives, 3);
    EXPECT_FALSE(state.finished);
    EXPECT_TRUE(state.entities.empty());
    // The whole map is compared, so an extra key fails the test even if its value is 0. Values
    // such as phase and combo are simply absent at the start and read as 0.
    const std::map<std::string, double, std::less<>> values { { "playerX", 160 }, { "opponentX", 160 },
        { "ballX", 160 }, { "ballY", 54 }, { "serveIn", 1.6 } };
    EXPECT_EQ(state.values, values);
    EXPECT_EQ(state.message, "TURN TO MOVE \xC2\xB7 TAP AFTER THE BOUNCE");
    EXPECT_EQ(state.messageUntil, 2.7);
    EXPECT_EQ(state.rng, 11u);
    EXPECT_EQ(state.nextID, 1);
    EXPECT_EQ(game.makeState(0).rng, 1u);

    EXPECT_EQ(definition.id, "tennis");
    EXPECT_EQ(definition.actionLabel, "SWING");
    EXPECT_EQ(definition.unlockScore, 200);
    EXPECT_EQ(definition.accent, MiniPalette::green());
    EXPECT_FALSE(definition.showsCrosshair);
}

TEST_F(TennisFixture, TheFirstServeComesAfterOnePointSixSecondsDownTheMiddleWithoutADraw)
{
    // 45 frames of 1/60 s are 0.75 s, short of both the serve at 1.6 s and the end of the opening
    // banner at 2.7 s.
    for (int frame = 0; frame < 45; ++frame)
        definition.step(state, 1.0 / 60.0, toward(160));
    EXPECT_EQ(state["phase"], 0);
    EXPECT_LT(state.elapsed, state.messageUntil);
    EXPECT_EQ(state.message, "TURN TO MOVE \xC2\xB7 TAP AFTER THE BOUNCE");

    state = game.makeState(11);
    // 1.6 s is 51.2 frames of 1/32 s: the 52nd serves.
    for (int frame = 0; frame < 51; ++frame)
        definition.step(state, kFrame, toward(160));
    // 51 frames make 1.59375 s, just short of 1.6; the next one brings the clock to 1.625 s. The
    // serve uses the clock after it has moved, which is why the flight duration below is computed
    // from the current `elapsed`.
    EXPECT_EQ(state["phase"], 0);
    definition.step(state, kFrame, toward(160));
    EXPECT_EQ(state["phase"], 1);
    EXPECT_EQ(state["round"], 1);
    EXPECT_EQ(state.rng, 11u);
    EXPECT_EQ(state["toX"], 160);
    EXPECT_EQ(state["fromX"], 160);
    EXPECT_EQ(state["toY"], 146);
    EXPECT_EQ(state["flight"], 0);
    EXPECT_EQ(state["opponentSwing"], 0.25);
    EXPECT_EQ(state["flightDuration"], 1.9 - 0.007 * state.elapsed);
}

TEST_F(TennisFixture, LaterServesDrawOnceAndSpeedUpWithTheClock)
{
    // Any round after the first makes the serve draw its target. The combo of 3 is there to show
    // that a serve resets it.
    state.values["round"] = 2;
    state.values["opponentX"] = 140;
    state.values["combo"] = 3;
    state.elapsed = 70;
    // Drawing from a copy predicts the value the serve will get, and comparing the generators
    // afterwards proves that it drew exactly once.
    std::uint64_t rng = state.rng;
    const double u = GameRandom::next(rng);
    game.serve(state);
    EXPECT_EQ(state.rng, rng);
    EXPECT_EQ(state["toX"], 87 + 146 * u);
    EXPECT_EQ(state["fromX"], 140);
    EXPECT_EQ(state["ballX"], 140);
    EXPECT_EQ(state["round"], 3);
    EXPECT_EQ(state["combo"], 0);
    // At 70 s the speed-up of 0.007 per second would be 0.49, but it is capped at 0.42, the value
    // reached at 60 s.
    EXPECT_EQ(state["flightDuration"], 1.9 - 0.42);
}

TEST_F(TennisFixture, BallFollowsItsFlightAndFlashesWhereItBounces)
{
    flyingToPlayer(0.625);
    state.values["toX"] = 192;
    state.values["swingCooldown"] = 1;
    definition.step(state, kFrame, toward(160));
    // Progress 0.65625 has not yet reached the bounce.
    EXPECT_EQ(state["bounceFlash"], 0);
    definition.step(state, kFrame, toward(160));
    // The bounce falls between progress 0.65625 and 0.6875. The flash starts at its full 0.28 in
    // the frame that crosses it and only begins to run down in the next.
    EXPECT_EQ(state["flight"], 0.6875);
    EXPECT_EQ(state["ballX"], 160 + 0.6875 * 32);
    EXPECT_EQ(state["ballY"], 54 + 0.6875 * 92);
    EXPECT_EQ(state["bounceFlash"], 0.28);
    EXPECT_EQ(state["bounceX"], state["ballX"]);
    EXPECT_EQ(state["bounceY"], state["ballY"]);
    definition.step(state, kFrame, toward(160));
    EXPECT_EQ(state["bounceFlash"], 0.28 - kFrame);

    struct Case
    {
        double progress;
        double height;
    };
    // The samples at 0.33 and 0.88 check one height before the bounce and a lower one after it.
    // Negative, NaN and finished progress must all give a ball on the ground.
    for (const Case c : { Case { 0, 0 }, Case { 0.33, 17 }, Case { 0.88, 7 }, Case { -1, 0 }, Case { kNaN, 0 },
             Case { 1.1, 0 }, Case { 3, 0 } }) {
        SCOPED_TRACE(c.progress);
        flyingToPlayer(c.progress);
        EXPECT_NEAR(TennisGame::ballHeight(state), c.height, 1e-9);
    }
    // Before any flight the missing duration counts as 0.1.
    MiniState fresh = game.makeState(1);
    fresh.values["flight"] = 0.05;
    EXPECT_EQ(TennisGame::progress(fresh), 0.5);
}

TEST_F(TennisFixture, ReturnsOnlyInTheWindowAfterTheBounceAndWithinReach)
{
    struct Case
    {
        double flight;
        double playerX;
        bool returned;
    };
    // Both limits are inclusive: progress 0.8 to 1.1, and 25 units to either side of the ball. At
    // x 134.5 the player is 25.5 away and misses.
    for (const Case c : { Case { 0.75, 160, false }, Case { 0.8, 160, true }, Case { 1.1, 160, true },
             Case { 1.125, 160, false }, Case { 0.9, 135, true }, Case { 0.9, 185, true }, Case { 0.9, 134.5, false },
             Case { 0.9, 185.5, false } }) {
        SCOPED_TRACE(testing::Message() << c.flight << " " << c.playerX);
        state = game.makeState(11);
        flyingToPlayer(c.flight, c.playerX);
        // A refused return must not change anything, since a buffered swing may try again in later
        // frames.
        const MiniState before = state;
        EXPECT_EQ(game.returnBall(state), c.returned);
        if (!c.returned)
            EXPECT_EQ(state, before);
        else
            EXPECT_EQ(state["phase"], 2);
    }
}

TEST_F(TennisFixture, PerfectAndNormalReturnsScoreWithTheComboAndAimTheBall)
{
    struct Case
    {
        double flight;
        double comboBefore;
        std::int64_t points;
        const char* banner;
        double flightDuration;
    };
    // Points are 20 plus 5 for each earlier return in the rally, at most 40, plus 10 for a perfect
    // hit. The flight shortens by 0.035 per return counting this one, at most 0.25, and by 0.12
    // more when perfect. A normal hit at combo 1 gives 25 points and 1.25 - 0.07 = 1.18 s.
    for (const Case c : { Case { 0.94, 0, 30, "PERFECT! +30", 1.25 - 0.035 - 0.12 },
             Case { 0.85, 0, 20, "RETURN x1 +20", 1.25 - 0.035 }, Case { 0.85, 1, 25, "RETURN x2 +25", 1.25 - 0.07 },
             Case { 0.85, 4, 40, "RETURN x5 +40", 1.25 - 0.035 * 5 },
             Case { 0.94, 4, 50, "PERFECT! +50", 1.25 - 0.035 * 5 - 0.12 },
             Case { 0.85, 9, 40, "RETURN x10 +40", 1.25 - 0.25 } }) {
        SCOPED_TRACE(c.banner);
        state = game.makeState(11);
        state.elapsed = 20;
        flyingToPlayer(c.flight);
        state.values["combo"] = c.comboBefore;
        state.values["swingAim"] = 0.5;
        ASSERT_TRUE(game.returnBall(state));
        EXPECT_EQ(state.score, c.points);
        EXPECT_EQ(state.message, c.banner);
        EXPECT_EQ(state.messageUntil, 21);
        EXPECT_EQ(state["combo"], c.comboBefore + 1);
        EXPECT_EQ(state["bestCombo"], c.comboBefore + 1);
        EXPECT_EQ(state["returns"], 1);
        EXPECT_EQ(state["perfect"], c.flight == 0.94 ? 1 : 0);
        EXPECT_DOUBLE_EQ(state["flightDuration"], c.flightDuration);
        EXPECT_EQ(state["toX"], 160);
        EXPECT_EQ(state["toY"], 54);
        // The return starts where the ball is at the hit, not at the baseline, so it doesn't jump.
        EXPECT_EQ(state["fromY"], state["ballY"]);
        EXPECT_EQ(state["flight"], 0);
        EXPECT_EQ(state["swing"], 0.24);
    }

    // Aim and the racket's offset steer the return, held inside 70 ... 250.
    struct Aim
    {
        double swingAim;
        double playerX;
        double toX;
    };
    // The target is 160 + 175 * (aim - 0.5) + 2.3 * (ball x - player x). The first case gives 160
    // + 87.5 + 57.5 = 305 and is held at 250; the second gives 15 and is held at 70.
    for (const Aim a : { Aim { 1, 135, 250 }, Aim { 0, 185, 70 }, Aim { 0.5, 150, 160 + 2.3 * 10 },
             Aim { 0.75, 160, 160 + 175 * 0.25 } }) {
        SCOPED_TRACE(testing::Message() << a.swingAim << " " << a.playerX);
        state = game.makeState(11);
        flyingToPlayer(0.85, a.playerX);
        state.values["swingAim"] = a.swingAim;
        ASSERT_TRUE(game.returnBall(state));
        EXPECT_EQ(state["toX"], a.toX);
    }
}

TEST_F(TennisFixture, TapsOutsideTheIncomingFlightOrDuringTheCooldownLeaveNoTrace)
{
    for (const double phase : { 0.0, 2.0 }) {
        state = game.makeState(11);
        state.values["phase"] = phase;
        const MiniState before = state;
        game.action(state, MiniInput { 0.5, 0.5 });
        EXPECT_EQ(state, before);
    }
    flyingToPlayer(0.5);
    // However little of the cooldown is left, the tap is dropped before it can store an aim, start
    // a swing or show the warning.
    state.values["swingCooldown"] = 0.01;
    const MiniState cooling = state;
    game.action(state, MiniInput {});
    EXPECT_EQ(state, cooling);

    // This ball is in the window and within reach, so only the finished flag keeps the tap from
    // returning it.
    flyingToPlayer(0.9);
    state.finished = true;
    const MiniState done = state;
    game.action(state, MiniInput {});
    definition.step(state, kFrame, MiniInput {});
    EXPECT_EQ(state, done);
}

TEST_F(TennisFixture, AnEarlyTapWarnsAndIsIgnoredAgainWithinTheCooldown)
{
    state.elapsed = 5;
    flyingToPlayer(0.5);
    // The aim of 2 lies outside the range and must be stored as 1.
    game.action(state, MiniInput { 2, 0.5 });
    EXPECT_EQ(state.message, "WAIT FOR THE BOUNCE");
    EXPECT_EQ(state.messageUntil, 5.5);
    EXPECT_EQ(state.score, 0);
    EXPECT_EQ(state["swingAim"], 1);
    EXPECT_EQ(state["swingCooldown"], 0.3);
    EXPECT_EQ(state["swing"], 0.24);
    EXPECT_EQ(state["swingBuffer"], 0.18);

    definition.step(state, kFrame, toward(160));
    const MiniState cooling = state;
    game.action(state, MiniInput { 0.5, 0.5 });
    EXPECT_EQ(state, cooling);

    // The buffer runs out long before the window opens: no return.
    while (TennisGame::progress(state) < 0.8)
        definition.step(state, kFrame, toward(160));
    // The 0.18 s buffer set at progress 0.5 is used up by 0.6875, while the loop leaves at 0.8125,
    // inside the window.
    EXPECT_EQ(state["phase"], 1);
    EXPECT_EQ(state["combo"], 0);
}

TEST_F(TennisFixture, ASlightlyEarlyTapReturnsTheBallAsSoonAsTheWindowOpens)
{
    flyingToPlayer(0.75);
    // The opening banner is cleared so that a wrongly shown early warning would be noticed.
    state.message = "";
    game.action(state, MiniInput { 0.5, 0.5 });
    EXPECT_EQ(state.message, "");
    EXPECT_EQ(state["phase"], 1);
    definition.step(state, kFrame, toward(160));
    EXPECT_EQ(state["flight"], 0.78125);
    EXPECT_EQ(state["phase"], 1);
    definition.step(state, kFrame, toward(160));
    EXPECT_EQ(state["phase"], 2);
    EXPECT_EQ(state["combo"], 1);
    EXPECT_EQ(state["swingBuffer"], 0);

    // Out of reach at the tap, but running into reach while the buffer lasts.
    state = game.makeState(11);
    // The player starts 30 units from the ball and runs 240 / 32 = 7.5 in one frame, ending 22.5
    // away. The return succeeds only because the player moves before the buffered swing is tried.
    flyingToPlayer(0.8125, 130);
    game.action(state, MiniInput { 0.5, 0.5 });
    EXPECT_EQ(state["phase"], 1);
    definition.step(state, kFrame, toward(160));
    EXPECT_EQ(state["playerX"], 137.5);
    EXPECT_EQ(state["phase"], 2);
}

TEST_F(TennisFixture, OpponentChasesReturnsAndLosesTheRallyWhenFarOrAfterFiveReturns)
{
    // Find generator states whose next two draws are a left side and exactly one half.
    std::uint64_t second = (std::uint64_t(1) << 63);
    std::uint64_t first = previousRng(second);
    while ((first >> 11) * 0x1.0p-53 >= 0.5) {
        // The draw ignores the lowest 11 bits, so raising `second` by small steps keeps it at
        // exactly one half while `first` changes, until that falls below one half.
        ++second;
        first = previousRng(second);
    }
    // One more step back makes `first` the next draw, for the side, and `second` the one after,
    // for the distance.
    state.rng = previousRng(first);
    state.elapsed = 10;
    flyingToOpponent(0.96875, 111, 100, 2);
    // The rules alone, so the clock stays at 10.
    game.update(state, kFrame, toward(160));
    ASSERT_EQ(state["phase"], 1);
    EXPECT_EQ(state.rng, second);
    // 160 - (min(0.25 * 10, 15) + 28 + 37 * 0.5).
    EXPECT_EQ(state["toX"], 111);
    EXPECT_EQ(state["opponentSwing"], 0.25);
    EXPECT_EQ(state["combo"], 2);
    EXPECT_EQ(state["toY"], 146);
    EXPECT_EQ(state["fromY"], 54);
    EXPECT_EQ(state["flight"], 0);

    // The opponent waits for 16 % of the flight, then runs at 96 - 5 * combo.
    state = game.makeState(11);
    // The first frame ends at progress 0.15625, still below 0.16, and the second at 0.1875. With
    // combo 2 the opponent then covers 86 / 32 = 2.6875 units.
    flyingToOpponent(0.125, 200, 100, 2);
    definition.step(state, kFrame, toward(160));
    EXPECT_EQ(state["opponentX"], 100);
    definition.step(state, kFrame, toward(160));
    EXPECT_EQ(state["opponentX"], 100 + 86 * kFrame);

    struct Case
    {
        double opponentX;
        double combo;
        bool won;
    };
    // The opponent still runs (at most 96 / 32) in the frame that decides, before the distance is judged.
    for (const Case c : { Case { 130, 2, true }, Case { 145, 4, false }, Case { 160, 5, true } }) {
        SCOPED_TRACE(testing::Message() << c.opponentX << " " << c.combo);
        state = game.makeState(11);
        flyingToOpponent(0.96875, 160, c.opponentX, c.combo);
        definition.step(state, kFrame, toward(160));
        if (c.won) {
            const std::int64_t value = 120 + 10 * std::int64_t(c.combo);
            EXPECT_EQ(state.score, value);
            EXPECT_EQ(state.message, "POINT WON! +" + std::to_string(value));
            EXPECT_EQ(state["points"], 1);
            EXPECT_EQ(state["phase"], 0);
            EXPECT_EQ(state["serveIn"], 1.25);
            // The combo outlives the point and is only cleared by the next serve.
            EXPECT_EQ(state["combo"], c.combo);
        } else {
            EXPECT_EQ(state["phase"], 1);
            EXPECT_EQ(state.score, 0);
        }
    }
}

TEST_F(TennisFixture, AMissedBallCostsALifeAndTheThirdEndsTheMatchWithoutTheBonus)
{
    // One frame takes the flight to 1.125, past the end of the window at 1.1, with the player far
    // out of reach.
    flyingToPlayer(1.09375, 60);
    state.values["combo"] = 3;
    state.elapsed = 30;
    definition.step(state, kFrame, toward(60));
    EXPECT_EQ(state.lives, 2);
    EXPECT_EQ(state.message, "MISSED BALL \xC2\xB7 -1 LIFE");
    EXPECT_DOUBLE_EQ(state.messageUntil, state.elapsed + 1);
    EXPECT_EQ(state["phase"], 0);
    EXPECT_EQ(state["serveIn"], 1.35);
    EXPECT_EQ(state["combo"], 0);
    EXPECT_EQ(state["misses"], 1);

    state.lives = 1;
    // This step loses the last life and also carries the clock past 60 s. The score of 0 shows
    // that the lost life wins over the match bonus.
    state.elapsed = 59.98;
    flyingToPlayer(1.09375, 60);
    definition.step(state, 0.05, toward(60));
    EXPECT_TRUE(state.finished);
    EXPECT_EQ(state.lives, 0);
    EXPECT_EQ(state.score, 0);
    EXPECT_EQ(state.message, "MISSED BALL \xC2\xB7 -1 LIFE");
}

TEST_F(TennisFixture, TimeRunningOutDuringARallyPaysTheMatchBonusInThatUpdate)
{
    state.elapsed = 59.98;
    flyingToPlayer(0.5);
    definition.step(state, 0.05, toward(160));
    EXPECT_TRUE(state.finished);
    EXPECT_EQ(state.score, 100);
    EXPECT_EQ(state.message, "MATCH COMPLETE! +100");
}

TEST_F(TennisFixture, PlayerRunsAlongTheBaselineAfterTheClampedAim)
{
    struct Case
    {
        double aim;
        double target;
    };
    // Aims outside 0 to 1 are clamped and NaN counts as 0. The longest run, 90 units, takes 12
    // frames at 7.5 each, so 30 frames are enough, and the player must stop exactly on the target.
    for (const Case c :
        { Case { 0, 70 }, Case { 1, 250 }, Case { -0.5, 70 }, Case { kNaN, 70 }, Case { 3, 250 }, Case { 0.5, 160 } }) {
        SCOPED_TRACE(c.aim);
        MiniState s = game.makeState(1);
        double previous = s["playerX"];
        for (int frame = 0; frame < 30; ++frame) {
            definition.step(s, kFrame, MiniInput { c.aim, 0.5 });
            ASSERT_LE(std::fabs(s["playerX"] - previous), 240 * kFrame);
            previous = s["playerX"];
        }
        EXPECT_EQ(s["playerX"], c.target);
    }
}

TEST_F(TennisFixture, ASeededMatchRestoredFromItsCheckpointContinuesIdentically)
{
    // A fair player: runs to the ball and taps in the window, sometimes early, sometimes not at all.
    MiniState uninterrupted = game.makeState(0xfeedfacecafebeefULL);
    MiniState saved;
    int returns = 0;
    for (int frame = 0; frame < 3000 && !uninterrupted.finished; ++frame) {
        if (frame == 500) {
            // The checkpoint is taken before frame 500 is played, so both copies play that frame.
            const auto bytes = uninterrupted.encode();
            ASSERT_TRUE(bytes.has_value());
            const auto restored = MiniState::decode(*bytes);
            ASSERT_TRUE(restored.has_value());
            saved = *restored;
        }
        // The wobble of 8 units stays well within the reach of 25.
        const double target = uninterrupted["phase"] == 1 ? uninterrupted["toX"] + 8 * std::sin(frame / 7.0) : 160;
        const MiniInput input = toward(target);
        const bool tap = uninterrupted["phase"] == 1
            && TennisGame::progress(uninterrupted) > 0.74 + 0.1 * std::sin(frame) && frame % 5 != 0;
        // Input and tap are worked out once from the uninterrupted match and given to both copies,
        // so a difference can only come from the restored state.
        const auto play = [&](MiniState& s) {
            definition.step(s, 1.0 / 60.0, input);
            if (tap)
                definition.action(s, input);
        };
        play(uninterrupted);
        if (frame >= 500) {
            play(saved);
            ASSERT_EQ(saved, uninterrupted) << "frame " << frame;
        }
        returns = int(uninterrupted["returns"]);
    }
    // These totals guard against an empty proof: the match must contain real returns, and more
    // than two serves, so that the generator was used.
    EXPECT_GT(returns, 3);
    EXPECT_GT(uninterrupted["round"], 2) << uninterrupted.toJson().dump();
    EXPECT_TRUE(uninterrupted.isValid());
}
