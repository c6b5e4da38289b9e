// Saloon session: start and pause rules, frame gaps, shot and reload acceptance, checkpoints and
// restore, cues, best score, attach and detach, and a whole game through the controller.
#include "Controller/ControllerModelFixture.h"
#include "SilentSoundPlayer.h"
#include "Western/WesternGameSession.h"

#include "Common/StrictJson.h"
#include "Platform/UserDefaults.h"

#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

using Cue = ArcadeSound::Cue;
using Phase = WesternEngine::Phase;
using Bytes = std::vector<std::uint8_t>;

// Gives the form in which onCheckpoint hands data out and restoreCheckpoint takes it: compact JSON
// text, one byte per character.
Bytes checkpointBytes(const nlohmann::json& value)
{
    // The text needs a name of its own, because begin() and end() must come from the same string.
    const std::string text = value.dump();
    return Bytes(text.begin(), text.end());
}

// A running engine with its first character (a bandit) standing in its window.
WesternEngine playingEngine()
{
    WesternEngine e;
    e.start();
    // One update of 1.5 s runs past the round intro and brings up the first character, so callers
    // get a game already in play.
    e.update(1.5);
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which does not compile in a
    // function that returns an engine.
    EXPECT_EQ(e.phase, Phase::playing);
    EXPECT_EQ(e.encounters.size(), 1u);
    return e;
}

// Builds a checkpoint that restoreCheckpoint accepts. The refusal tests start from this object and
// spoil one part of it at a time.
nlohmann::json checkpointJson(const WesternEngine& engine, bool sound = false)
{
    return { { "version", 1 }, { "engine", engine.toJson() }, { "soundEnabled", sound } };
}

} // namespace

// Keeps one session together with a record of everything it reports. Tests either call running()
// for a started game, or make() and makeSession() separately when they need to act before
// attaching or starting.
class WesternSessionTest : public ControllerFixture
{
protected:
    QTemporaryDir dir;
    // Declared before the session, which is built on it, so that it is destroyed after the
    // session.
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<WesternGameSession> session;
    // These three lists are filled by the handlers set in makeSession() and grow over the whole
    // test. Tests therefore compare sizes with an earlier count, or clear the list first.
    std::vector<Bytes> checkpoints;
    std::vector<std::int64_t> finishes;
    std::vector<Cue> cues;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        // Installed before any session exists, so cues go to silent players and no audio device is
        // needed.
        SoundPlayer::setFactory([](const std::vector<std::uint8_t>&) { return std::make_unique<SilentPlayer>(); });
        // A fatal failure in SetUp skips the test body, so no test runs without its temporary
        // defaults file.
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.ini"));
    }

    // The session goes first, while the controller it may be attached to and the lists its
    // handlers write to still exist. The sound factory is static and would otherwise carry over
    // into the next test.
    void TearDown() override
    {
        session.reset();
        ControllerFixture::TearDown();
        SoundPlayer::setFactory(nullptr);
    }

    // Replaces any earlier session. The handlers are in place before the caller can attach or
    // start, so the first cue and checkpoint are recorded too. The cue connection has no context
    // object and ends when the session is destroyed.
    WesternGameSession& makeSession()
    {
        session = std::make_unique<WesternGameSession>(*defaults);
        session->onCheckpoint = [this](const Bytes& data) { checkpoints.push_back(data); };
        session->onFinish = [this](std::int64_t score) { finishes.push_back(score); };
        QObject::connect(session.get(), &WesternGameSession::cuePlayed, [this](Cue cue) { cues.push_back(cue); });
        return *session;
    }

    // A controller in mouse mode and a started session attached to it, sound on.
    WesternGameSession& running()
    {
        // Mouse mode lets the controller aim without motion samples, which start() requires. Sound
        // is switched on before start() so that the round cue is played. Once this returns,
        // exactly one checkpoint has been recorded, the one from start().
        make();
        model->setMouseMode(true);
        makeSession();
        session->setSoundEnabled(true);
        session->attach(model.get());
        session->start();
        EXPECT_TRUE(session->hasStarted());
        return *session;
    }

    // Frames 10 ms apart for `seconds`; times are built as base + k / 100.
    void frames(double seconds)
    {
        // Each time is computed from the base, so rounding errors do not add up over hundreds of
        // frames. The count is rounded, not truncated: 0.29 * 100 is slightly below 29 in floating
        // point and would otherwise lose a frame.
        const double base = now();
        const int n = int(std::lround(seconds * 100));
        for (int k = 1; k <= n; ++k) {
            until(base + k / 100.0);
            session->tick();
        }
    }

    // Plays frames until the engine has a character of `kind` fully risen, at most `limit` s.
    const WesternEngine::Encounter* waitForActive(
        WesternEngine::Kind kind = WesternEngine::Kind::bandit, double limit = 10)
    {
        // Looks before playing each frame, so no time passes if a match is already up. The pointer
        // leads into the engine's own list: use it or copy it before playing on. Null means the
        // limit ran out.
        for (int k = 0; k < int(limit * 100); ++k) {
            // An encounter without an outcome is still undecided. The margin of 0.02 s is two
            // frames past activeAt, so rounding at the exact moment does not matter.
            for (const auto& e : session->engine().encounters)
                if (e.kind == kind && !e.outcome && session->engine().elapsedTime >= e.activeAt + 0.02)
                    return &e;
            frames(0.01);
        }
        return nullptr;
    }

    // The controller's aim at the centre of a window.
    static AimPoint aimAtWindow(std::int64_t window)
    {
        // Windows are measured in a unit square, aim from -1 to 1 on both axes. A window with x
        // 0.25 and width 0.1 has its centre at 0.3, which becomes an aim of -0.4. The index must
        // come from an encounter, since it is used unchecked.
        const auto& r = WesternEngine::windows()[std::size_t(window)];
        return { 2 * (r.x + r.width / 2) - 1, 2 * (r.y + r.height / 2) - 1 };
    }

    // A shot handed to the session the way the controller hands it over.
    void shoot(AimPoint at, double capturedAt)
    {
        // The assertion leaves this helper but not the calling test. The handler is copied before
        // the call because a shot can end the game and clear onGameShot while it is still running.
        // Going past the controller's own aim and clock lets tests choose both values.
        ASSERT_TRUE(model->onGameShot);
        auto handler = model->onGameShot;
        handler(at, capturedAt);
    }

    // A shot here counts and spends a round but scores nothing, which lets tests tell a miss from
    // a dropped shot.
    static constexpr AimPoint corner { -1, -1 }; // the unit square's origin: in no window
};

TEST_F(WesternSessionTest, FreshSessionReadsTheBestScoreAndMakesNoCheckpoint)
{
    // Must be stored before makeSession(), as the session takes the best score when it is built.
    defaults->setInteger("westernBestScore", 1234);
    auto& s = makeSession();
    EXPECT_EQ(s.engine(), WesternEngine {});
    EXPECT_EQ(s.engine().randomState, 0xA1A157E5u);
    EXPECT_FALSE(s.hasStarted());
    EXPECT_FALSE(s.paused());
    EXPECT_EQ(s.bestScore(), 1234);
    EXPECT_FALSE(s.soundEnabled());
    EXPECT_FALSE(s.hasFrameTimer());
    EXPECT_FALSE(s.checkpointData());
    EXPECT_FALSE(s.canReload());
}

TEST_F(WesternSessionTest, StartNeedsAnAttachedControllerThatCanAimAndIsNotCentring)
{
    // Each of the three conditions for start() is broken in turn while the others that can hold do
    // hold. A refused start leaves no trace, so the same session can be tried again.
    make();
    auto& s = makeSession();
    s.start(); // not attached
    EXPECT_FALSE(s.hasStarted());

    s.attach(model.get());
    EXPECT_TRUE(model->isGameMode());
    EXPECT_TRUE(s.hasFrameTimer());
    ASSERT_FALSE(model->canAim()); // no motion yet, not mouse mode
    s.start();
    EXPECT_FALSE(s.hasStarted());

    readyToAim();
    model->center(); // a second centring: aim stays possible but the crosshair is being centred
    ASSERT_TRUE(model->centering());
    s.start();
    EXPECT_FALSE(s.hasStarted());
    EXPECT_TRUE(checkpoints.empty());

    // Feeds 2.1 s of motion, enough for the centring to complete. The start that follows then
    // succeeds and accounts for the single checkpoint.
    stream(now(), 2.1);
    ASSERT_FALSE(model->centering());
    s.start();
    EXPECT_TRUE(s.hasStarted());
    EXPECT_EQ(s.engine().phase, Phase::roundIntro);
    EXPECT_EQ(checkpoints.size(), 1u);
}

TEST_F(WesternSessionTest, StartAfterARestoreDoesNothing)
{
    make();
    model->setMouseMode(true);
    auto& s = makeSession();
    // A restored game already counts as started, so start() must not replace it with a new one. It
    // stays paused at its saved time until resume() is called.
    const WesternEngine saved = playingEngine();
    ASSERT_TRUE(s.restoreCheckpoint(checkpointBytes(checkpointJson(saved))));
    s.attach(model.get());
    s.start();
    EXPECT_TRUE(s.paused());
    EXPECT_EQ(s.engine().elapsedTime, saved.elapsedTime);
    EXPECT_EQ(s.engine().phase, Phase::playing);
    EXPECT_TRUE(checkpoints.empty());
}

TEST_F(WesternSessionTest, StartPlaysTheRoundCueAndHandsOverACheckpoint)
{
    auto& s = running();
    EXPECT_FALSE(s.paused());
    EXPECT_EQ(cues, std::vector<Cue> { Cue::round });
    ASSERT_EQ(checkpoints.size(), 1u);
    // No frame has run since start(), so the engine decoded from the checkpoint must equal the
    // live one in every field.
    const auto value = strictjson::parse(checkpoints[0]);
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)["version"], 1);
    EXPECT_EQ((*value)["soundEnabled"], true);
    EXPECT_EQ(WesternEngine::fromJson((*value)["engine"]), s.engine());
}

TEST_F(WesternSessionTest, TheFrameTimerAdvancesTheGameFromTheEventLoop)
{
    // Here the frames come from the real timer, while the time they measure comes from the test's
    // clock. Moving that clock from the changed signal keeps each gap at 10 ms, well below the
    // length that pauses the game.
    auto& s = running();
    // The host clock moves 10 ms after each frame, however late the timer fires on a busy machine.
    QObject::connect(&s, &WesternGameSession::changed, [this] { clock->advance(0.01); });
    // Waits for any progress, not for a certain value, because the number of timer frames depends
    // on the machine.
    EXPECT_TRUE(testsupport::spinUntil([&] { return s.engine().elapsedTime > 0; }));
    EXPECT_FALSE(s.paused());

    s.detach();
    const double stopped = s.engine().elapsedTime;
    // 50 ms of event loop would be enough for several frames if the timer were still running after
    // detach().
    testsupport::spinFor(50);
    EXPECT_EQ(s.engine().elapsedTime, stopped);
}

TEST_F(WesternSessionTest, FrameGapsAndRunningCheckpoints)
{
    auto& s = running();
    frames(0.5);
    EXPECT_FALSE(s.paused());
    const double elapsed = s.engine().elapsedTime;
    EXPECT_NEAR(elapsed, 0.5, 1e-6);

    // A quarter-second frame is still played.
    wait(0.25);
    s.tick();
    EXPECT_FALSE(s.paused());
    EXPECT_NEAR(s.engine().elapsedTime, 0.75, 1e-6);

    // A 0.35 s frame pauses without being played.
    const std::size_t before = checkpoints.size();
    // The gap is judged before the engine is updated: elapsed time stays at 0.75 and does not
    // become 1.10. The pause also moves the shot history boundary up to the present, so later
    // shots cannot reach back behind it.
    wait(0.35);
    s.tick();
    EXPECT_TRUE(s.paused());
    EXPECT_EQ(s.pauseMessage(), "Game paused");
    EXPECT_NEAR(s.engine().elapsedTime, 0.75, 1e-6);
    EXPECT_EQ(checkpoints.size(), before + 1);
    EXPECT_EQ(s.engine().shotHistoryBoundary, s.engine().elapsedTime);

    // Paused frames do nothing, and the time spent paused is never played.
    wait(5);
    // resume() starts measuring from the present moment. Without that, the first frame afterwards
    // would see a gap of more than 5 s and pause again.
    s.tick();
    s.resume();
    EXPECT_FALSE(s.paused());
    EXPECT_EQ(s.pauseMessage(), "");
    // One checkpoint came from the pause and one from the resume. The latter also restarts the
    // one-second interval checked below.
    const std::size_t afterResume = checkpoints.size();
    EXPECT_EQ(afterResume, before + 2);

    // While running, a checkpoint goes out on the first frame a second after the previous one.
    frames(0.99);
    EXPECT_EQ(checkpoints.size(), afterResume);
    // Two frames, reaching 1.01 s, so the result does not hang on rounding at exactly 1.00 s. The
    // total is 0.75 + 0.99 + 0.02 = 1.76 s.
    frames(0.02);
    EXPECT_EQ(checkpoints.size(), afterResume + 1);
    EXPECT_NEAR(s.engine().elapsedTime, 1.76, 1e-6);
}

TEST_F(WesternSessionTest, LostAimPausesAndTheShotOfThatMomentIsDropped)
{
    // Uses motion instead of mouse mode, because the test depends on centring. For the same reason
    // waitForActive() will not do: it moves the clock but sends no samples.
    make();
    readyToAim();
    auto& s = makeSession();
    s.attach(model.get());
    s.start();
    ASSERT_TRUE(s.hasStarted());
    const auto* bandit = [&] {
        // Motion samples keep the controller streaming while frames run.
        for (int k = 0; k < 300; ++k) {
            sample(now() + 0.01);
            s.tick();
            for (const auto& e : s.engine().encounters)
                if (s.engine().elapsedTime >= e.activeAt + 0.02)
                    return &e;
        }
        // Both returns of the lambda must have the same type for it to be deduced, so the null
        // pointer is cast.
        return static_cast<const WesternEngine::Encounter*>(nullptr);
    }();
    ASSERT_TRUE(bandit);
    const std::int64_t shots = s.engine().shots;

    // Aim stays possible during a second centring, so centring alone is the cause here. No tick
    // comes between this and the shot, which means the shot handler itself has to notice the state
    // and pause.
    model->center();
    ASSERT_TRUE(model->centering());
    ASSERT_TRUE(model->canAim());
    shoot(aimAtWindow(bandit->windowIndex), now());
    EXPECT_TRUE(s.paused());
    EXPECT_EQ(s.pauseMessage(), "Reconnect and center your AirPod to continue.");
    EXPECT_EQ(s.engine().shots, shots);
    EXPECT_FALSE(s.lastShot());

    s.resume(); // still centring
    EXPECT_TRUE(s.paused());
}

TEST_F(WesternSessionTest, ShotsWithBadCaptureTimesAreDropped)
{
    auto& s = running();
    frames(1.2); // into the first round's play
    ASSERT_EQ(s.engine().phase, Phase::playing);
    // The clock does not move between this line and resume(), so this is exactly the time of the
    // resume.
    const double resumedAt = now();
    s.pause("Game paused");
    s.resume();
    // Puts 0.1 s between the resume and the shots. The case 0.01 s before the resume is then 0.11
    // s old, recent enough by age and refused because of the resume.
    frames(0.1);
    ASSERT_FALSE(s.paused());

    struct Case
    {
        const char* what;
        double capturedAt;
    };
    const double t = now();
    const Case cases[] = {
        { "0.6 s old", t - 0.6 },
        { "in the future", t + 0.05 },
        { "before the latest resume", resumedAt - 0.01 },
        { "not a number", std::numeric_limits<double>::quiet_NaN() },
        { "infinite", std::numeric_limits<double>::infinity() },
    };
    const std::size_t checkpointsBefore = checkpoints.size();
    const std::size_t cuesBefore = cues.size();
    for (const Case& c : cases) {
        // The corner is a miss, yet an accepted miss would still raise the shot count to 1. A
        // count of 0 therefore proves that the shot was dropped.
        shoot(corner, c.capturedAt);
        EXPECT_EQ(s.engine().shots, 0) << c.what;
        EXPECT_FALSE(s.lastShot()) << c.what;
    }
    EXPECT_EQ(checkpoints.size(), checkpointsBefore);
    EXPECT_EQ(cues.size(), cuesBefore);

    // Half a second old is still accepted: a miss with its cue, mark and checkpoint.
    frames(0.5);
    // This moment is half a second old but 0.1 s after the resume, so it meets both limits, the
    // first one exactly.
    const double late = now() - 0.5;
    const std::size_t checkpointsNow = checkpoints.size();
    shoot(corner, late);
    EXPECT_EQ(s.engine().shots, 1);
    ASSERT_TRUE(s.lastShot());
    // The mark is kept in unit square coordinates: an aim of -1 becomes (-1 + 1) / 2 = 0 on each
    // axis.
    EXPECT_EQ(*s.lastShot(), QPointF(0, 0));
    EXPECT_FALSE(s.lastShotHit());
    EXPECT_EQ(s.flashUntil(), now() + 0.22);
    EXPECT_EQ(cues.back(), Cue::shot);
    EXPECT_EQ(checkpoints.size(), checkpointsNow + 1);

    // Shots while paused are dropped too.
    s.pause("Game paused");
    shoot(corner, now());
    EXPECT_EQ(s.engine().shots, 1);
}

TEST_F(WesternSessionTest, AShotAtItsTapTimeHitsABanditThatHasSinceFired)
{
    auto& s = running();
    const auto* found = waitForActive();
    ASSERT_TRUE(found);
    // A copy, because the frames played below may change or remove the encounter that the pointer
    // leads to.
    const WesternEngine::Encounter bandit = *found;
    // Play on to a tenth of a second before the bandit fires; the player taps there.
    frames(std::round((bandit.deadline - 0.1 - s.engine().elapsedTime) * 100) / 100);
    const double tap = now();
    // The bandit fires before the shot arrives.
    frames(0.2);
    EXPECT_EQ(s.engine().lives, 2);
    EXPECT_EQ(s.feedback(), "You were hit!");
    EXPECT_GT(s.damageUntil(), now());
    EXPECT_EQ(cues.back(), Cue::escape);

    // The tap is 0.2 s old, inside the accepted half second, and about 0.1 s before the bandit's
    // deadline. The engine judges the shot at that moment, when the bandit had not yet fired, so
    // the hit scores and the lost life comes back.
    shoot(aimAtWindow(bandit.windowIndex), tap);
    EXPECT_TRUE(s.lastShotHit());
    EXPECT_EQ(s.feedback(), "+100");
    EXPECT_EQ(s.feedbackUntil(), now() + 1.0);
    EXPECT_EQ(s.engine().score, 100);
    EXPECT_EQ(s.engine().lives, 3); // the bandit's fire is undone
    EXPECT_EQ(cues.back(), Cue::hit);
}

TEST_F(WesternSessionTest, EmptyRevolverThenReloadByKey)
{
    auto& s = running();
    frames(1.2);
    ASSERT_EQ(s.engine().phase, Phase::playing);
    EXPECT_FALSE(s.canReload()); // full
    // A frame before each shot gives all six their own capture time. All miss, so the rounds are
    // spent and nobody is shot.
    for (int k = 0; k < 6; ++k) {
        frames(0.01);
        shoot(corner, now());
    }
    ASSERT_EQ(s.engine().remainingAmmo, 0);
    const auto mark = s.lastShot();
    const std::size_t checkpointsBefore = checkpoints.size();
    const std::size_t cuesBefore = cues.size();

    frames(0.01);
    // Aimed away from the corner on purpose: had the mark moved, it would now be at (0.75, 0.75)
    // and differ from the saved one.
    shoot({ 0.5, 0.5 }, now());
    EXPECT_EQ(s.feedback(), "Empty · twist and return, or press R");
    EXPECT_EQ(s.feedbackUntil(), now() + 1.0);
    EXPECT_EQ(s.lastShot(), mark);
    EXPECT_EQ(checkpoints.size(), checkpointsBefore);
    EXPECT_EQ(cues.size(), cuesBefore);
    EXPECT_TRUE(s.canReload());

    // R on the controller reaches the revolver.
    frames(0.01);
    // Later than every shot so far but 10 ms before the reload, so the reload is what rules this
    // capture time out below.
    const double tapBeforeReload = now();
    frames(0.01);
    // Goes through the controller, which asks gameNeedsReload before it passes the reload on to
    // the session.
    model->reload(now(), false);
    EXPECT_EQ(s.engine().remainingAmmo, 6);
    EXPECT_EQ(s.feedback(), "Revolver ready · 6 rounds");
    EXPECT_EQ(checkpoints.size(), checkpointsBefore + 1);
    EXPECT_EQ(cues.size(), cuesBefore); // no cue for a reload

    // A shot captured before the reload does not spend the fresh rounds.
    shoot(corner, tapBeforeReload);
    EXPECT_EQ(s.engine().remainingAmmo, 6);

    // A second reload with a full revolver is refused by the controller's question.
    EXPECT_FALSE(model->gameNeedsReload());
}

TEST_F(WesternSessionTest, ReloadsWithBadCaptureTimesAreRefused)
{
    auto& s = running();
    frames(1.2);
    // One round must be missing, otherwise a full revolver would be reason enough to refuse every
    // reload below.
    shoot(corner, now());
    ASSERT_EQ(s.engine().remainingAmmo, 5);
    frames(0.1);
    const double resumedAt = now();
    s.pause("Game paused");
    s.resume();
    frames(0.1);
    ASSERT_TRUE(s.canReload());

    const double t = now();
    // The first three times are absolute and are tried at once. The age case comes last because it
    // plays more frames, which would make the absolute times stale.
    const std::pair<const char*, double> cases[] = {
        { "in the future", t + 0.05 }, { "before the latest resume", resumedAt - 0.01 },
        { "not a number", std::numeric_limits<double>::quiet_NaN() },
        { "0.6 s old", -0.6 }, // relative to the time it is tried, after the epoch
    };
    const std::size_t checkpointsBefore = checkpoints.size();
    for (auto [what, capturedAt] : cases) {
        // A negative value marks the relative case; comparing NaN with 0 is false, so NaN is
        // passed on unchanged. After another 0.6 s, a time 0.6 s back falls after the resume,
        // which leaves its age as the one reason to refuse it. The loop variables are copies, so
        // the table is not altered.
        if (capturedAt < 0) {
            frames(0.6);
            capturedAt += now();
            ASSERT_LT(resumedAt, capturedAt);
        }
        // Calling the handler directly skips the controller's question, so the session's own check
        // of the time is what is tested.
        auto handler = model->onGameReload;
        ASSERT_TRUE(handler);
        handler(capturedAt);
        EXPECT_EQ(s.engine().remainingAmmo, 5) << what;
        EXPECT_NE(s.feedback(), "Revolver ready · 6 rounds") << what;
    }
    EXPECT_EQ(checkpoints.size(), checkpointsBefore);

    // Paused: the controller is told no reload is wanted.
    s.pause("Game paused");
    EXPECT_FALSE(model->gameNeedsReload());
    model->reload(now(), false);
    EXPECT_EQ(s.engine().remainingAmmo, 5);
}

TEST_F(WesternSessionTest, TheReloadGestureReachesTheRevolver)
{
    // Mouse mode stays off, because the gesture is recognised from motion samples. Every tick is
    // paired with a sample to keep the stream alive.
    make();
    readyToAim();
    auto& s = makeSession();
    s.attach(model.get());
    s.start();
    // Play into the round with the earbud held still, then spend a round.
    for (int k = 0; k < 130; ++k) {
        sample(now() + 0.01);
        s.tick();
    }
    ASSERT_EQ(s.engine().phase, Phase::playing);
    shoot(corner, now());
    ASSERT_EQ(s.engine().remainingAmmo, 5);

    // Hold still, turn about 90 degrees, hold, come back.
    const auto step = [&](double yaw, int count) {
        for (int k = 0; k < count; ++k) {
            sample(now() + 0.01, yaw);
            s.tick();
        }
    };
    // That is 0.25 s still, 0.35 s turned and 0.03 s back, so the reload must be recognised within
    // three samples of the return. The large turn must not count as lost aim either, hence the
    // check that the game is not paused.
    step(0, 25);
    step(90, 35);
    step(0, 3);
    EXPECT_FALSE(s.paused());
    EXPECT_EQ(s.engine().remainingAmmo, 6);
    EXPECT_EQ(s.feedback(), "Revolver ready · 6 rounds");
}

TEST_F(WesternSessionTest, ShootingACivilianWithTheLastLifeFinishesAtOnce)
{
    make();
    model->setMouseMode(true);
    auto& s = makeSession();
    // Starting from a saved game sets up an exact situation, here a civilian in the window and one
    // life left, without playing up to it.
    WesternEngine saved = playingEngine();
    saved.encounters[0].kind = WesternEngine::Kind::woman;
    saved.lives = 1;
    saved.score = 700;
    ASSERT_TRUE(s.restoreCheckpoint(checkpointBytes(checkpointJson(saved, true))));
    EXPECT_TRUE(s.soundEnabled());
    s.attach(model.get());
    s.resume();
    ASSERT_FALSE(s.paused());
    const std::size_t checkpointsBefore = checkpoints.size();

    frames(0.01);
    shoot(aimAtWindow(saved.encounters[0].windowIndex), now());
    EXPECT_EQ(s.feedback(), "That was a civilian! −1 life");
    EXPECT_EQ(s.damageUntil(), now() + 0.35);
    // The list holds this one cue: resuming a restored game plays no round cue, and ending the
    // game on a civilian adds no game over cue. The score stays at 700, so the mistake costs a
    // life but no points.
    EXPECT_EQ(cues, std::vector<Cue> { Cue::escape });
    EXPECT_EQ(finishes, std::vector<std::int64_t> { 700 });
    EXPECT_TRUE(s.didFinish());
    EXPECT_FALSE(s.hasFrameTimer());
    // The last shot leaves no checkpoint, because a finished game must not be offered for
    // resuming.
    EXPECT_EQ(checkpoints.size(), checkpointsBefore);

    // Finished: nothing more happens, and the score went out once.
    frames(1.0);
    s.pause("Game paused");
    s.resume();
    EXPECT_FALSE(s.checkpointData());
    EXPECT_EQ(finishes.size(), 1u);
    EXPECT_EQ(cues, std::vector<Cue> { Cue::escape });
    EXPECT_EQ(checkpoints.size(), checkpointsBefore);
}

TEST_F(WesternSessionTest, TheLastLifeLostToABanditEndsTheGameAfterItsGrace)
{
    make();
    model->setMouseMode(true);
    auto& s = makeSession();
    WesternEngine saved = playingEngine();
    saved.lives = 1;
    ASSERT_TRUE(s.restoreCheckpoint(checkpointBytes(checkpointJson(saved, true))));
    s.attach(model.get());
    s.resume();

    bool hit = false;
    // At most 4 s of frames, so a game that fails to end fails the test instead of hanging it. The
    // flag limits the checks inside to the first frame with no lives left.
    for (int k = 0; k < 400 && finishes.empty(); ++k) {
        frames(0.01);
        if (!hit && s.engine().lives == 0) {
            hit = true;
            EXPECT_EQ(s.feedback(), "You were hit!");
            EXPECT_EQ(cues.back(), Cue::escape);
            // The game goes on briefly with no lives, since a shot captured before the bandit
            // fired may still arrive and give the life back.
            EXPECT_EQ(s.engine().phase, Phase::playing);
        }
    }
    EXPECT_TRUE(hit);
    EXPECT_EQ(finishes, std::vector<std::int64_t> { 0 });
    EXPECT_EQ(s.engine().phase, Phase::gameOver);
    EXPECT_EQ(cues.back(), Cue::gameOver);
    EXPECT_FALSE(s.hasFrameTimer());
    EXPECT_FALSE(s.checkpointData());
}

TEST_F(WesternSessionTest, RestoreRefusesBadCheckpointsAndLeavesTheSessionAsItWas)
{
    make();
    auto& s = makeSession();
    const WesternEngine saved = playingEngine();

    nlohmann::json version2 = checkpointJson(saved);
    version2["version"] = 2;
    nlohmann::json versionFraction = checkpointJson(saved);
    // A reader that converted the number to an integer would get 1 and accept it.
    versionFraction["version"] = 1.5;
    WesternEngine over = saved;
    over.phase = Phase::gameOver;
    nlohmann::json noSound = checkpointJson(saved);
    noSound.erase("soundEnabled");
    nlohmann::json soundNotBool = checkpointJson(saved);
    soundNotBool["soundEnabled"] = 1;
    nlohmann::json noEngine = checkpointJson(saved);
    noEngine.erase("engine");
    WesternEngine tooManyLives = saved;
    tooManyLives.lives = 4;
    const std::string notJson = "not json {";

    const std::pair<const char*, Bytes> cases[] = {
        { "version 2", checkpointBytes(version2) },
        { "version 1.5", checkpointBytes(versionFraction) },
        { "phase gameOver", checkpointBytes(checkpointJson(over)) },
        { "no soundEnabled", checkpointBytes(noSound) },
        { "soundEnabled not a boolean", checkpointBytes(soundNotBool) },
        { "no engine", checkpointBytes(noEngine) },
        { "invalid engine", checkpointBytes(checkpointJson(tooManyLives)) },
        { "an array", checkpointBytes(nlohmann::json::array({ 1, 2 })) },
        { "not JSON", Bytes(notJson.begin(), notJson.end()) },
        { "empty", Bytes {} },
    };
    // One session serves all cases. A used session refuses any restore, so the checks after each
    // case also show that the next refusal is due to the bytes and not to a state left behind.
    for (const auto& [what, bytes] : cases) {
        EXPECT_FALSE(s.restoreCheckpoint(bytes)) << what;
        EXPECT_EQ(s.engine(), WesternEngine {}) << what;
        EXPECT_FALSE(s.hasStarted()) << what;
        EXPECT_FALSE(s.paused()) << what;
        EXPECT_EQ(s.pauseMessage(), "") << what;
        EXPECT_FALSE(s.soundEnabled()) << what;
    }
    EXPECT_TRUE(checkpoints.empty());
}

TEST_F(WesternSessionTest, RestoreIsHonouredOnlyOnAFreshSession)
{
    auto& s = running();
    frames(0.5);
    const WesternEngine before = s.engine();
    // These bytes are valid, so the refusal can come only from the session already being in a
    // game.
    EXPECT_FALSE(s.restoreCheckpoint(checkpointBytes(checkpointJson(playingEngine()))));
    EXPECT_EQ(s.engine(), before);
    EXPECT_FALSE(s.paused());
    EXPECT_TRUE(s.hasFrameTimer());
}

TEST_F(WesternSessionTest, ARestoredGameWaitsPausedAndCheckpointsRoundTrip)
{
    make();
    model->setMouseMode(true);
    auto& s = makeSession();
    WesternEngine saved = playingEngine();
    // Restoring replaces this value with the saved elapsed time, so shots cannot reach back into
    // play from before the save. It is the one field in which the restored engine differs from the
    // saved one.
    saved.shotHistoryBoundary = 0.25;
    ASSERT_TRUE(s.restoreCheckpoint(checkpointBytes(checkpointJson(saved, true))));
    EXPECT_TRUE(s.hasStarted());
    EXPECT_TRUE(s.paused());
    EXPECT_EQ(s.pauseMessage(), "Your game is saved. Resume when you are ready.");
    EXPECT_TRUE(s.soundEnabled());
    EXPECT_EQ(s.engine().shotHistoryBoundary, saved.elapsedTime);
    WesternEngine expected = saved;
    expected.shotHistoryBoundary = saved.elapsedTime;
    EXPECT_EQ(s.engine(), expected);
    EXPECT_TRUE(checkpoints.empty());
    EXPECT_FALSE(s.hasFrameTimer());

    s.attach(model.get());
    EXPECT_TRUE(checkpoints.empty());
    // Restoring and attaching hand nothing over; resuming gives the first checkpoint. No frame has
    // run since, so its bytes match the live engine exactly.
    s.resume();
    ASSERT_EQ(checkpoints.size(), 1u);

    // The handed-over bytes restore into an equal game in a new session.
    WesternGameSession other(*defaults);
    ASSERT_TRUE(other.restoreCheckpoint(checkpoints.back()));
    EXPECT_EQ(other.engine(), s.engine());
    EXPECT_TRUE(other.soundEnabled());
}

TEST_F(WesternSessionTest, NoCueWhileTheMicrophoneIsListeningOrBeingRequested)
{
    // The expected state is asserted before the game starts, so a case cannot pass silently with
    // the microphone idle.
    struct Case
    {
        const char* what;
        MicrophonePermission::Status permission;
        bool meter; // audio arrives, so the microphone is listening
        const char* state;
    };
    const Case cases[] = {
        { "requesting", MicrophonePermission::Status::notDetermined, false, "requesting" },
        { "starting", MicrophonePermission::Status::authorized, false, "starting" },
        { "listening", MicrophonePermission::Status::authorized, true, "listening" },
    };
    for (const Case& c : cases) {
        // Set before make(), so that the new controller is built with this permission.
        permission = std::make_shared<FakeMicrophonePermission>(c.permission);
        cues.clear();
        make();
        model->setMouseMode(true);
        makeSession();
        session->setSoundEnabled(true);
        session->attach(model.get());
        model->toggleMicrophone();
        if (c.meter && capture->onMeter)
            capture->onMeter(-40, -50, 20, 1);
        ASSERT_EQ(model->audioState(), c.state) << c.what;
        // Both the round cue from start() and the shot cue below have to stay silent, while the
        // shot itself still counts.
        session->start();
        frames(1.2);
        shoot(corner, now());
        EXPECT_EQ(session->engine().shots, 1) << c.what;
        EXPECT_TRUE(cues.empty()) << c.what;

        model->stopMicrophone();
        frames(0.01);
        shoot(corner, now());
        // Exactly one cue: those held back while the microphone was in use are dropped and not
        // played afterwards.
        EXPECT_EQ(cues, std::vector<Cue> { Cue::shot }) << c.what;
        // Must come before the next pass calls make(), which replaces the controller this session
        // is attached to.
        session.reset();
    }

    // With the sound switch off nothing plays.
    cues.clear();
    make();
    model->setMouseMode(true);
    makeSession();
    session->attach(model.get());
    session->start();
    frames(1.2);
    shoot(corner, now());
    EXPECT_TRUE(cues.empty());
}

TEST_F(WesternSessionTest, DetachThenAttachAndResumeContinuesTheSameGame)
{
    auto& s = running();
    frames(1.3);
    shoot(corner, now());
    ASSERT_EQ(s.engine().shots, 1);
    // Taken after the shot, which makes a checkpoint of its own, so the one added below belongs to
    // detach().
    const std::size_t before = checkpoints.size();

    s.detach();
    EXPECT_TRUE(s.paused());
    EXPECT_EQ(s.pauseMessage(), "Game paused");
    EXPECT_EQ(checkpoints.size(), before + 1);
    EXPECT_FALSE(s.hasFrameTimer());
    EXPECT_FALSE(model->isGameMode());
    EXPECT_FALSE(model->onGameShot);
    EXPECT_FALSE(model->gameNeedsReload);
    EXPECT_FALSE(model->onGameReload);
    EXPECT_EQ(s.controller(), nullptr);
    const WesternEngine detached = s.engine();

    wait(3);
    s.tick();
    s.resume(); // no controller: refused
    EXPECT_TRUE(s.paused());

    s.attach(model.get());
    EXPECT_TRUE(s.paused()); // attaching alone does not resume
    EXPECT_TRUE(model->isGameMode());
    EXPECT_TRUE(s.hasFrameTimer());
    s.resume();
    EXPECT_FALSE(s.paused());
    frames(0.1);
    // The 3 s spent detached are not played: after ten frames the game is 0.1 s further on than
    // when it was detached.
    EXPECT_NEAR(s.engine().elapsedTime, detached.elapsedTime + 0.1, 1e-6);
    EXPECT_EQ(s.engine().shots, 1);
    EXPECT_EQ(s.engine().round, detached.round);
}

TEST_F(WesternSessionTest, BestScoreRisesIsStoredAndNeverFalls)
{
    defaults->setInteger("westernBestScore", 50);
    auto& s = running();
    EXPECT_EQ(s.bestScore(), 50);
    const auto* bandit = waitForActive();
    ASSERT_TRUE(bandit);
    shoot(aimAtWindow(bandit->windowIndex), now());
    ASSERT_EQ(s.engine().score, 100);
    EXPECT_EQ(s.bestScore(), 100);

    // The best score goes to disk on the defaults' writer thread.
    ASSERT_TRUE(defaults->waitUntilWritten());
    // A second object reading the same file shows that the value reached the disk and not just the
    // memory of the first.
    UserDefaults reread(defaults->filePath());
    EXPECT_EQ(reread.integer("westernBestScore"), 100);

    // A new session on the same file starts from it, and a lower score leaves it alone.
    session.reset();
    auto& next = makeSession();
    EXPECT_EQ(next.bestScore(), 100);
    next.attach(model.get());
    next.start();
    // No shot is fired, so this game's score stays below 100 and must not overwrite the stored
    // best, in memory or on disk.
    frames(1.5);
    EXPECT_EQ(next.bestScore(), 100);
    ASSERT_TRUE(defaults->waitUntilWritten());
    EXPECT_EQ(UserDefaults(defaults->filePath()).integer("westernBestScore"), 100);
}

TEST_F(WesternSessionTest, HandlersMayClearThemselvesAndTheOwnerMayDeleteTheSessionLater)
{
    make();
    model->setMouseMode(true);
    // Not held by the fixture, because the finish handler deletes it through deleteLater() and a
    // second owner would delete it twice. The QPointer turns null once the object is gone.
    auto* s = new WesternGameSession(*defaults);
    QPointer<WesternGameSession> guard(s);
    WesternEngine saved = playingEngine();
    saved.encounters[0].kind = WesternEngine::Kind::barkeep;
    saved.lives = 1;
    ASSERT_TRUE(s->restoreCheckpoint(checkpointBytes(checkpointJson(saved))));
    int checkpointCalls = 0;
    int finishCalls = 0;
    // Assigning null destroys the function that is being run, so the session has to call a copy.
    // The resume uses up this one call; the pause after it finds no handler, which keeps the count
    // at 1.
    s->onCheckpoint = [&](const Bytes&) {
        ++checkpointCalls;
        s->onCheckpoint = nullptr;
    };
    s->onFinish = [&](std::int64_t) {
        ++finishCalls;
        // The host closes the run from inside the report.
        s->detach();
        s->onFinish = nullptr;
        s->deleteLater();
    };
    s->attach(model.get());
    s->resume();
    s->pause("Game paused");
    EXPECT_EQ(checkpointCalls, 1);
    s->resume();

    // Moves the capture time of the shot past the resume.
    wait(0.01);
    // Uses the controller's own mouse and fire calls. The shot takes the last life, so the finish
    // handler runs inside fire() and detaches the session, clearing the controller's handler while
    // that handler is still on the stack.
    model->mouseMoved(aimAtWindow(saved.encounters[0].windowIndex).x, aimAtWindow(saved.encounters[0].windowIndex).y);
    model->fire(std::nullopt);
    EXPECT_EQ(finishCalls, 1);
    EXPECT_FALSE(model->isGameMode());
    EXPECT_FALSE(guard.isNull()); // still alive until the event loop deletes it
    // Deferred deletions wait for an event loop, and none is running here, so they are delivered
    // by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    // The controller's handlers were cleared; a stale copy would be harmless too.
    model->fire(std::nullopt);
}

TEST_F(WesternSessionTest, AWholeSaloonGameThroughTheControllerInMouseMode)
{
    make();
    model->setMouseMode(true);
    auto& s = makeSession();
    s.setSoundEnabled(true);
    s.attach(model.get());
    s.start();
    ASSERT_TRUE(s.hasStarted());

    // The player follows the first bandit with the mouse and clicks once it has risen.
    const auto* bandit = waitForActive();
    ASSERT_TRUE(bandit);
    // Computed before the next frame, after which the encounter pointer may no longer be valid.
    const AimPoint aim = aimAtWindow(bandit->windowIndex);
    model->mouseMoved(aim.x, aim.y);
    frames(0.01);
    model->fire(std::nullopt);
    EXPECT_EQ(s.engine().score, 100);
    EXPECT_EQ(s.engine().hits, 1);
    EXPECT_EQ(s.feedback(), "+100");
    EXPECT_TRUE(s.lastShotHit());
    EXPECT_EQ(cues.back(), Cue::hit);
    ASSERT_TRUE(s.lastShot());
    // The mark is the aim mapped back to the unit square, the reverse of aimAtWindow().
    EXPECT_NEAR(s.lastShot()->x(), (aim.x + 1) / 2, 1e-12);

    // Play on, shooting every bandit that rises and reloading with R when empty, until the end.
    for (int k = 0; k < 120 * 100 && finishes.empty(); ++k) {
        frames(0.01);
        if (s.engine().remainingAmmo == 0)
            model->reload(now(), false);
        for (const auto& e : s.engine().encounters) {
            if (e.kind != WesternEngine::Kind::bandit || e.outcome || s.engine().elapsedTime < e.activeAt + 0.02)
                continue;
            // Let a few bandits fire so the game ends.
            if (e.id % 3 == 0)
                continue;
            const AimPoint at = aimAtWindow(e.windowIndex);
            model->mouseMoved(at.x, at.y);
            model->fire(std::nullopt);
            // A shot may change the list being walked, so the loop stops after one and looks again
            // on the next frame.
            break;
        }
    }
    // The score must have been reported once, and it must agree with both the engine and the best
    // score.
    ASSERT_EQ(finishes.size(), 1u);
    EXPECT_EQ(finishes[0], s.engine().score);
    EXPECT_GT(s.engine().score, 100);
    EXPECT_GE(s.engine().round, 2);
    EXPECT_EQ(s.bestScore(), s.engine().score);
    EXPECT_EQ(cues.back(), Cue::gameOver);
    EXPECT_TRUE(s.didFinish());
    EXPECT_FALSE(s.hasFrameTimer());
    EXPECT_FALSE(s.checkpointData());
}
