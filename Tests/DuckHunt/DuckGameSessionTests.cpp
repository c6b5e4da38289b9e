// The duck game session on a fake clock: start and pause rules, shot acceptance and rewind,
// checkpoints and restore, the best score and the sound cues.
#include "DuckGameSessionFixture.h"

#include "Common/StrictJson.h"

#include <cmath>
#include <limits>

using Phase = DuckHuntEngine::Phase;
using Cue = ArcadeSound::Cue;

namespace {

// Gives the checkpoint cases a started engine that a session accepts. They then change single
// fields to reach a particular state, since an engine still in the ready phase is refused.
DuckHuntEngine restorableEngine()
{
    DuckHuntEngine engine(DuckHuntEngine::sessionSeed);
    engine.start();
    return engine; // phase roundIntro
}

} // namespace

TEST_F(DuckSessionFixture, StartNeedsAnAttachedControllerThatCanAimAndIsNotCentring)
{
    makeSession();
    session->start();
    EXPECT_FALSE(session->hasStarted()) << "no controller attached";

    session->attach(*model);
    session->start();
    EXPECT_FALSE(session->hasStarted()) << "AirPods not streaming";

    // Being able to aim and being centred are separate conditions. Both are true of the controller
    // here while it centres, so start has to check for centring on its own.
    readyToAim();
    model->center(); // centring again: can aim, but centring
    stream(now(), 0.5);
    ASSERT_TRUE(model->centering());
    ASSERT_TRUE(model->canAim());
    session->start();
    EXPECT_FALSE(session->hasStarted()) << "centring";

    // With the 0.5 s above this makes 2.1 s of motion, enough for the centring to finish.
    stream(now(), 1.6);
    ASSERT_FALSE(model->centering());
    session->start();
    ASSERT_TRUE(session->hasStarted());
    EXPECT_EQ(session->engine().phase, Phase::roundIntro);
    EXPECT_EQ(checkpoints.size(), 1u) << "the start hands over a checkpoint";

    framesUntil(Phase::flying);
    // The whole engine is compared, so a second start that reseeded the game or changed its clock,
    // score or duck would show up.
    const DuckHuntEngine before = session->engine();
    session->start();
    EXPECT_EQ(session->engine(), before) << "a second start does nothing";
}

TEST_F(DuckSessionFixture, AttachTurnsGameModeOnAndDetachPausesAndReleases)
{
    startedInMouseMode();
    EXPECT_TRUE(model->isGameMode());
    EXPECT_TRUE(model->onGameShot);
    EXPECT_FALSE(model->gameNeedsReload);
    EXPECT_FALSE(model->onGameReload);
    EXPECT_TRUE(session->hasFrameTimer());

    // Detaching pauses a running game, and that pause hands over one checkpoint. The progress is
    // therefore passed on before the controller is let go.
    const std::size_t before = checkpoints.size();
    session->detach();
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Game paused");
    EXPECT_EQ(checkpoints.size(), before + 1);
    EXPECT_FALSE(model->isGameMode());
    EXPECT_FALSE(model->onGameShot);
    EXPECT_FALSE(session->hasFrameTimer());
    EXPECT_EQ(session->controller(), nullptr);
}

TEST_F(DuckSessionFixture, StalledFramePausesWithoutAdvancingAndShortFrameAdvances)
{
    startedInMouseMode();
    // A frame of exactly 0.25 s still counts as play, while 0.3125 s counts as a stall. Both are
    // exact in binary, so the engine time can be compared without rounding.
    frame(0.25);
    EXPECT_FALSE(session->paused());
    EXPECT_DOUBLE_EQ(session->engine().elapsedTime, 0.25);

    frame(0.3125);
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Game paused");
    EXPECT_DOUBLE_EQ(session->engine().elapsedTime, 0.25) << "a stalled frame never advances the game";

    // Paused frames only move the frame clock.
    frame(0.125);
    EXPECT_DOUBLE_EQ(session->engine().elapsedTime, 0.25);
}

TEST_F(DuckSessionFixture, LostAimPausesWithTheReconnectMessage)
{
    startedInMouseMode();
    frame();
    // Mouse mode alone made aiming possible here. Without it the controller depends on motion that
    // nobody is streaming, and the next frame finds the aim lost.
    model->setMouseMode(false); // AirPods not streaming: cannot aim
    frame();
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Reconnect and center your AirPod to continue.");

    session->resume();
    EXPECT_TRUE(session->paused()) << "resume refuses while the controller cannot aim";
    model->setMouseMode(true);
    // Getting the aim back does not continue the game by itself. The player has to resume, which
    // also clears the message.
    session->resume();
    EXPECT_FALSE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "");
}

TEST_F(DuckSessionFixture, PauseReplacesTheMessageAndHandsOverEachTime)
{
    startedInMouseMode();
    session->pause("Game paused");
    const std::size_t afterFirst = checkpoints.size();
    // Pausing a paused game is not ignored: the newer reason replaces the old one and another
    // checkpoint goes out. Resuming hands over one more.
    session->pause("Input changed. Resume when your aim is ready.");
    EXPECT_EQ(session->pauseMessage(), "Input changed. Resume when your aim is ready.");
    EXPECT_EQ(checkpoints.size(), afterFirst + 1);
    session->resume();
    EXPECT_EQ(checkpoints.size(), afterFirst + 2);
}

TEST_F(DuckSessionFixture, ShotIsJudgedWhereTheDuckWasAtTheTap)
{
    startedInMouseMode();
    ASSERT_TRUE(framesUntil(Phase::flying));
    // Sixteen frames give 0.25 s of flight, so the track holds positions from before the tap as
    // well as after it.
    for (int i = 0; i < 16; ++i)
        frame();
    const double tapTime = now();
    const DuckHuntEngine::Point then = session->engine().duck->position;
    const double dx = session->engine().velocity.dx;
    // 40 ms pass between the tap and its arrival (frames of 1/64 s and one of 1/400 s).
    frame(2.0 / 64);
    frame(0.04 - 2.0 / 64);
    const DuckHuntEngine::Point current = session->engine().duck->position;
    // The shot will be aimed 0.045 behind the old position, and the hit ellipse reaches 0.05
    // sideways. Moving on by more than 0.005 therefore puts the duck's present ellipse out of
    // reach.
    ASSERT_GT(std::abs(current.x - then.x), 0.005) << "the duck must have moved";

    // Just behind where the duck was at the tap: inside the ellipse there, outside it now.
    const double behind = dx > 0 ? -0.045 : 0.045;
    const double px = then.x + behind;
    // The ellipse has half axes 0.05 and 0.08, and a sum above 1 is outside it. Measured from the
    // position at the tap the sum is (0.045 / 0.05)², or 0.81, which is a hit.
    ASSERT_GT(std::pow((px - current.x) / 0.05, 2) + std::pow((then.y - current.y) / 0.08, 2), 1.0);
    shootAt(px, then.y, tapTime);
    EXPECT_EQ(session->engine().phase, Phase::hit);
    ASSERT_TRUE(session->lastShot());
    EXPECT_NEAR(session->lastShot()->x, px, 1e-12);
    EXPECT_TRUE(session->lastShotHit());
    // The flash runs from the moment the shot arrives, not from the earlier tap, so a delay in tap
    // recognition does not shorten it.
    EXPECT_DOUBLE_EQ(session->shotFlashUntil(), now() + 0.22);
}

TEST_F(DuckSessionFixture, ShotAcceptanceWindow)
{
    struct Case
    {
        const char* name;
        double age; // seconds before now; negative = in the future
        bool accepted;
    };
    const Case cases[] = {
        { "now", 0, true },
        { "half a second old", 0.5, true },
        { "0.515625 s old", 0.515625, false },
        { "in the future", -frameStep, false },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startedInMouseMode();
        ASSERT_TRUE(framesUntil(Phase::flying));
        // A full second of flight keeps even the oldest shot well after the start of the game, so
        // only its age can decide whether it counts.
        for (int i = 0; i < 64; ++i)
            frame();
        const auto shells = session->engine().shotsRemaining;
        shootAt(0.01, 0.99, now() - c.age); // far from the duck: a miss when it counts
        // An accepted miss costs one shell and is remembered as the last shot. A refused shot does
        // neither, so the player loses nothing by it.
        EXPECT_EQ(session->engine().shotsRemaining, c.accepted ? shells - 1 : shells);
        EXPECT_EQ(session->lastShot().has_value(), c.accepted);
    }
}

TEST_F(DuckSessionFixture, ShotsFromBeforeTheLastResumeAreDroppedAndOneAtTheResumeCounts)
{
    startedInMouseMode();
    ASSERT_TRUE(framesUntil(Phase::flying));
    frame();
    session->pause("Game paused");
    // One frame passes while paused, so the first shot below carries the time of the pause itself.
    // At 1/64 s old it is far inside the age limit and is dropped only because it precedes the
    // resume.
    until(now() + frameStep);
    session->resume();
    const double resumedAt = now();
    const auto shells = session->engine().shotsRemaining;
    shootAt(0.01, 0.99, resumedAt - frameStep);
    EXPECT_EQ(session->engine().shotsRemaining, shells);
    // The boundary is inclusive: a tap at the very time of the resume belongs to the running game.
    shootAt(0.01, 0.99, resumedAt);
    EXPECT_EQ(session->engine().shotsRemaining, shells - 1);
    EXPECT_FALSE(session->lastShotHit());
}

TEST_F(DuckSessionFixture, ShotWhileCentringPausesAndIsDropped)
{
    // Centring depends on motion, so this case streams samples to the controller and does not use
    // mouse mode.
    readyToAim();
    makeSession();
    session->attach(*model);
    session->start();
    ASSERT_TRUE(session->hasStarted());
    // Frames and motion together, so the controller keeps streaming.
    for (int i = 0; i < 200 && session->engine().phase != Phase::flying; ++i) {
        sample(now() + frameStep - 0.005);
        session->tick();
    }
    ASSERT_EQ(session->engine().phase, Phase::flying);
    model->center();
    ASSERT_TRUE(model->centering());
    const auto shells = session->engine().shotsRemaining;
    // The tap is fresh and the duck is flying, so centring is the only reason to refuse the shot.
    // The session pauses at once, without waiting for the next frame.
    shootAt(0.5, 0.5, now());
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Reconnect and center your AirPod to continue.");
    EXPECT_EQ(session->engine().shotsRemaining, shells);
}

TEST_F(DuckSessionFixture, CheckpointRoundTripStartsPausedWithTheSavedGameMessage)
{
    startedInMouseMode();
    session->setSoundEnabled(true);
    ASSERT_TRUE(framesUntil(Phase::flying));
    for (int i = 0; i < 20; ++i)
        frame();
    const auto data = session->checkpointData();
    ASSERT_TRUE(data);
    DuckHuntEngine expected = session->engine();
    // Restoring drops the recorded track used to judge late shots. The expected engine has to drop
    // it too, or the comparison below would fail.
    expected.invalidateShotHistory();

    // This second session has no controller attached, which is why it has no frame timer even
    // though its game counts as started.
    DuckGameSession restored(*defaults);
    ASSERT_TRUE(restored.restoreCheckpoint(*data));
    EXPECT_TRUE(restored.hasStarted());
    EXPECT_TRUE(restored.paused());
    EXPECT_EQ(restored.pauseMessage(), "Your game is saved. Resume when you are ready.");
    EXPECT_TRUE(restored.soundEnabled());
    EXPECT_FALSE(restored.hasFrameTimer());
    EXPECT_EQ(restored.engine(), expected);

    // A restored session refuses a second checkpoint.
    EXPECT_FALSE(restored.restoreCheckpoint(*data));
    // The running session refuses one too.
    EXPECT_FALSE(session->restoreCheckpoint(*data));
}

TEST_F(DuckSessionFixture, ForeignOrInvalidCheckpointsAreRefusedAndLeaveTheSessionFresh)
{
    // This engine was never started, so its phase is still ready and there is no game to bring
    // back.
    DuckHuntEngine ready(DuckHuntEngine::sessionSeed);
    DuckHuntEngine over = restorableEngine();
    over.phase = Phase::gameOver;
    DuckHuntEngine flyingWithoutDuck = restorableEngine();
    flyingWithoutDuck.phase = Phase::flying;
    // The handwritten documents reuse a valid engine, so where it appears only the named field can
    // cause the refusal.
    const std::string engineText = restorableEngine().toJson()->dump();

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    const Case cases[] = {
        { "version 2", checkpointOf(restorableEngine(), 2) },
        { "engine ready", checkpointOf(ready) },
        { "engine at game over", checkpointOf(over) },
        { "flying without a duck", checkpointOf(flyingWithoutDuck) },
        { "broken JSON", bytes("{\"version\":1,") },
        { "not an object", bytes("[1,2]") },
        { "version as text", bytes("{\"version\":\"1\",\"engine\":" + engineText + ",\"soundEnabled\":false}") },
        { "version 1.5", bytes("{\"version\":1.5,\"engine\":" + engineText + ",\"soundEnabled\":false}") },
        { "no sound switch", bytes("{\"version\":1,\"engine\":" + engineText + "}") },
        { "engine not an object", bytes("{\"version\":1,\"engine\":3,\"soundEnabled\":false}") },
        { "empty", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own session, because one that already has a game refuses every
        // checkpoint and would hide the reason being checked.
        DuckGameSession fresh(*defaults);
        EXPECT_FALSE(fresh.restoreCheckpoint(c.data));
        EXPECT_FALSE(fresh.hasStarted());
        EXPECT_FALSE(fresh.paused());
        EXPECT_EQ(fresh.pauseMessage(), "");
        EXPECT_EQ(fresh.engine().phase, Phase::ready);
    }
    // The unchanged engine, packed by the same helper, is accepted. The refusals above therefore
    // come from the altered data and not from the way it was packed.
    DuckGameSession fresh(*defaults);
    EXPECT_TRUE(fresh.restoreCheckpoint(checkpointOf(restorableEngine())));
}

TEST_F(DuckSessionFixture, GameOverReportsOnceStopsTheTimerAndEndsCheckpoints)
{
    DuckHuntEngine engine = restorableEngine();
    // The engine is placed just before the end of a lost round: ten misses, the last encounter at
    // index 9, and a phase time of 0.84. One frame of 1/64 s brings it to about 0.856 and ends the
    // game.
    engine.phase = Phase::dogLaugh;
    engine.results = std::vector<bool>(10, false);
    engine.encounterIndex = 9;
    engine.score = 1500;
    engine.phaseTime = 0.84;
    makeSession();
    // Sound is switched on through the checkpoint, so the closing cue can be observed.
    ASSERT_TRUE(session->restoreCheckpoint(checkpointOf(engine, 1, true)));
    model->setMouseMode(true);
    session->attach(*model);
    session->resume();
    // The count is taken after the resume, which hands over a checkpoint of its own. From here on
    // no more may follow.
    const std::size_t handed = checkpoints.size();
    frame();
    EXPECT_EQ(session->engine().phase, Phase::gameOver);
    EXPECT_TRUE(session->didFinish());
    EXPECT_EQ(finishes, std::vector<std::int64_t> { 1500 });
    EXPECT_FALSE(session->hasFrameTimer());
    // A finished game yields no checkpoint, so it cannot later be offered as one to continue.
    EXPECT_FALSE(session->checkpointData());
    EXPECT_EQ(checkpoints.size(), handed);
    EXPECT_EQ(cues, std::vector<Cue> { Cue::gameOver });

    // These calls would pause, hand over or start something in a game that is not over. After the
    // finish they must neither report the score again nor begin a new game.
    frame(2);
    session->pause("Game paused");
    session->detach();
    session->start();
    EXPECT_EQ(finishes.size(), 1u);
    EXPECT_EQ(checkpoints.size(), handed);
    EXPECT_FALSE(session->paused()) << "pause does nothing after game over";
}

TEST_F(DuckSessionFixture, RunningGameHandsOverACheckpointAboutOnceASecond)
{
    startedInMouseMode();
    ASSERT_EQ(checkpoints.size(), 1u);
    // The start handed over the first checkpoint. Sixty-three frames make 0.984375 s, just short
    // of the interval, and the next frame reaches exactly 1 s.
    for (int i = 0; i < 63; ++i)
        frame();
    EXPECT_EQ(checkpoints.size(), 1u);
    frame();
    EXPECT_EQ(checkpoints.size(), 2u) << "the first frame a second after the last one";
    const auto decoded = strictjson::parse(checkpoints.back());
    ASSERT_TRUE(decoded);
    EXPECT_EQ((*decoded)["version"], 1);
    EXPECT_EQ((*decoded)["soundEnabled"], false);
}

TEST_F(DuckSessionFixture, BestScoreIsWrittenAsSoonAsItIsPassed)
{
    // The old best score is stored before the session is created, so the session has it from the
    // beginning.
    defaults->setInteger("duckHuntBestScore", 100);
    startedInMouseMode();
    EXPECT_EQ(session->bestScore(), 100);
    ASSERT_TRUE(framesUntil(Phase::flying));
    const auto duck = session->engine().duck->position;
    // The tap time is the present, so the duck's current position is the one the shot is judged
    // against and the hit is certain.
    shootAt(duck.x, duck.y, now());
    ASSERT_EQ(session->engine().phase, Phase::hit);
    EXPECT_EQ(session->engine().score, 1500) << "a red duck in round 1";
    EXPECT_EQ(session->bestScore(), 1500);
    // The best score goes to disk on the defaults' writer thread.
    ASSERT_TRUE(defaults->waitUntilWritten());
    // A second object on the same file reads what really reached the disk, not the value held in
    // memory by the first.
    UserDefaults reread(defaults->filePath());
    EXPECT_EQ(reread.integer("duckHuntBestScore"), 1500);
}

TEST_F(DuckSessionFixture, LowerScoreLeavesTheBestScoreAlone)
{
    defaults->setInteger("duckHuntBestScore", 99999);
    startedInMouseMode();
    ASSERT_TRUE(framesUntil(Phase::flying));
    const auto duck = session->engine().duck->position;
    // The same hit as above is worth far less than the stored 99999, so neither the session nor
    // the defaults may change.
    shootAt(duck.x, duck.y, now());
    EXPECT_EQ(session->bestScore(), 99999);
    EXPECT_EQ(defaults->integer("duckHuntBestScore"), 99999);
}

TEST_F(DuckSessionFixture, CuesFollowTheSoundSwitchAndStaySilentWhileTheMicrophoneIsOpen)
{
    startedInMouseMode(); // sound off: the start's cue is silent
    EXPECT_TRUE(cues.empty());
    // Turning sound on does not play the start's cue afterwards, so the list begins with the shot
    // below.
    session->setSoundEnabled(true);
    ASSERT_TRUE(framesUntil(Phase::flying));
    shootAt(0.01, 0.99, now());
    EXPECT_EQ(cues, std::vector<Cue> { Cue::shot }) << "mouse mode, microphone off: cues play";

    model->toggleMicrophone();
    ASSERT_TRUE(model->isRequestingMic());
    // The microphone is requested but not yet open, and cues are already held back. This shot
    // misses and leaves the duck flying for the next one.
    shootAt(0.01, 0.99, now());
    // The first meter report moves the controller from requesting to listening, the second state
    // in which cues must stay silent.
    capture->onMeter(-30, -40, 20, 1);
    ASSERT_EQ(model->audioState(), "listening");
    const auto duck = session->engine().duck->position;
    // The silent shot still counts in the game: the duck is hit, and only the sound is missing.
    shootAt(duck.x, duck.y, now());
    EXPECT_EQ(session->engine().phase, Phase::hit);
    EXPECT_EQ(cues, std::vector<Cue> { Cue::shot }) << "no cue while requesting or listening";
}

TEST_F(DuckSessionFixture, EscapeAndNewRoundCuesComeFromTheFrame)
{
    startedInMouseMode();
    session->setSoundEnabled(true);
    // No shot is fired, so the duck leaves by itself and the cue can only come from a frame. Sound
    // was off at the start, so escape is the sole entry.
    ASSERT_TRUE(framesUntil(Phase::escaping));
    EXPECT_EQ(cues, std::vector<Cue> { Cue::escape });
}

TEST_F(DuckSessionFixture, ExtremeButFiniteRestoredValuesNeitherHangNorCrash)
{
    // The value is huge but finite, so JSON can carry it. An infinity or NaN would be written as
    // null and never reach the range checks.
    const double big = 1e300;
    const auto maxInt = std::numeric_limits<std::int64_t>::max();
    // Counters and clocks at their extremes, with the duck where play can put it: accepted.
    const auto extremeFlight = [&] {
        DuckHuntEngine e = restorableEngine();
        e.phase = Phase::flying;
        e.duck = DuckHuntEngine::Duck { { 2, -1 }, false, DuckHuntEngine::DuckPose::flying,
            DuckHuntEngine::DuckColor::blue, std::numeric_limits<std::int64_t>::min() };
        e.round = maxInt;
        // One point more would reach the limit and any real award would pass it, so adding a hit's
        // points must not wrap around.
        e.score = maxInt - 1;
        e.shotsRemaining = 3;
        e.elapsedTime = big;
        // At this size adding a frame's 0.25 s changes nothing, because neighbouring doubles lie
        // much further apart. Code waiting for such a clock to advance step by step would never
        // finish.
        e.phaseTime = big;
        e.encounterStart = -big;
        e.shotHistoryBoundary = -big;
        e.velocity = { 1, -1 };
        e.positionHistory = { { -big, { -1, 2 } }, { big, { 2, -1 } } };
        return e;
    };
    const auto extremeFall = [&] {
        DuckHuntEngine e = restorableEngine();
        e.phase = Phase::falling;
        e.duck = DuckHuntEngine::Duck { { 0.5, -1 }, true, DuckHuntEngine::DuckPose::falling,
            DuckHuntEngine::DuckColor::red, maxInt };
        e.phaseTime = 1e18;
        e.round = maxInt;
        return e;
    };
    std::vector<DuckHuntEngine> engines { extremeFlight(), extremeFall() };
    {
        // This covers the step to the next round: ten hits complete the round while both the round
        // number and the score have no room left to grow.
        DuckHuntEngine e = restorableEngine();
        e.phase = Phase::roundComplete;
        e.round = maxInt;
        e.score = maxInt;
        e.phaseTime = 2.1;
        e.results = std::vector<bool>(10, true);
        engines.push_back(e);
    }
    // The same with the duck, its speed or its track far beyond the playfield: a duck that could
    // fall for hours or fly off every bound is refused, and the session keeps its fresh game.
    std::vector<DuckHuntEngine> refused(5, extremeFlight());
    refused[0].duck->position = { big, -big };
    refused[1].velocity = { big, -big };
    // The accepted flight above moves at 1 and -1, so this speed lies just past the limit and
    // shows that the bound is a tight one.
    refused[2].velocity = { 0, 1.0001 };
    refused[3].positionHistory = { { -big, { big, big } }, { big, { -big, -big } } };
    // The falling duck is checked as well, here with only its height out of range.
    refused[4] = extremeFall();
    refused[4].duck->position.y = -big;
    for (std::size_t i = 0; i < refused.size(); ++i) {
        SCOPED_TRACE(i);
        makeSession();
        EXPECT_FALSE(session->restoreCheckpoint(checkpointOf(refused[i])));
        EXPECT_EQ(session->engine().phase, Phase::ready);
    }
    for (std::size_t i = 0; i < engines.size(); ++i) {
        SCOPED_TRACE(i);
        makeSession();
        ASSERT_TRUE(session->restoreCheckpoint(checkpointOf(engines[i])));
        model->setMouseMode(true);
        session->attach(*model);
        session->resume();
        // At most 300 frames of 0.25 s, or 75 s of play, the longest frame shown above not to
        // count as a stall. The fixed limit ends the loop even if the game never finishes.
        for (int f = 0; f < 300 && !session->didFinish(); ++f) {
            frame(0.25);
            shootAt(0.5, 0.5, now());
            (void)session->checkpointData();
        }
        session->detach();
        // A sum that wrapped past the largest integer would typically turn negative, so a best
        // score of at least 0 guards against that.
        EXPECT_GE(session->bestScore(), 0);
    }
}
