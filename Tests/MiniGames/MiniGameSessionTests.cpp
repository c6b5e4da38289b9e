// The mini-game session against the real controller in mouse mode, on a fake host clock.
#include "MiniGames/MiniGameSession.h"

#include "Common/StrictJson.h"
#include "Controller/ControllerModelFixture.h"
#include "MiniGames/TestMiniGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives a mini-game session through a real controller in mouse mode while a fake clock supplies
// the time. The fixture builds a test game whose steps and actions are logged, wires the session's
// checkpoint and finish callbacks to vectors, and then moves time with explicit ticks or hands in
// shots. Tests compare the state, pause message and recorded callbacks before and after each
// event. A session has to be attached to a ready controller before it starts, and ticks must
// follow closely enough that the run is not paused. Times are mostly multiples of a quarter
// second, which doubles hold exactly, so exact comparisons work.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}
// A string literal converts equally well to std::string and to json, so a call with a bare literal
// would be ambiguous between the two overloads. Callers with raw text wrap it in std::string to
// pick the one above.
Bytes bytesOf(const nlohmann::json& json)
{
    return bytesOf(json.dump());
}

nlohmann::json jsonOf(const Bytes& bytes)
{
    const auto parsed = strictjson::parse(bytes);
    // This is a non-fatal expectation, so the helper still has to return something: unparsable
    // bytes mark the test as failed and yield a null JSON value.
    EXPECT_TRUE(parsed.has_value());
    return parsed ? *parsed : nlohmann::json();
}

struct SessionFixture : ControllerFixture
{
    // Shared by each game the fixture builds in a test and kept alive after a session is gone.
    // Counts therefore add up across loop cases, so such tests compare with an earlier count
    // instead of zero.
    std::shared_ptr<testgame::Log> log = std::make_shared<testgame::Log>();
    // The elapsed game time each action saw, so a test can tell the catch-up frame from the action.
    std::shared_ptr<std::vector<double>> actionElapsed = std::make_shared<std::vector<double>>();
    // Filled by the callbacks set in wire(), in the order the session hands them over. Nothing
    // empties it between sessions, so loops either clear it or remember its size first.
    std::vector<Bytes> checkpoints;
    std::vector<std::int64_t> finishes;
    std::unique_ptr<MiniGameSession> session;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        make();
        // Mouse mode makes the controller ready to aim without any motion samples, so a test can
        // attach and start at once. Tests about readiness switch it off again.
        model->setMouseMode(true);
    }

    void TearDown() override
    {
        // The session was attached to the model by reference and must go before the base class
        // tears the controller down.
        session.reset();
        ControllerFixture::TearDown();
    }

    // The test game; `opening` adjusts the fresh state (steering values, a short duration).
    MiniGameDefinition game(std::function<void(MiniState&)> opening = {}, std::string id = "test-game")
    {
        MiniGameDefinition definition = testgame::make(log, std::move(id));
        if (opening) {
            // The original factory is copied out before the member is replaced. The new lambda
            // calls that copy; calling definition.makeState instead would recurse into itself.
            auto make = definition.makeState;
            definition.makeState = [make, opening](std::uint64_t seed) {
                MiniState state = make(seed);
                opening(state);
                return state;
            };
        }
        auto action = definition.action;
        // Elapsed time is noted before the wrapped action runs, so it shows how far the state had
        // been advanced when the shot was applied. The vector is captured as a shared pointer by
        // value, so the lambda does not depend on the fixture's member.
        definition.action = [action, elapsed = actionElapsed](MiniState& state, const MiniInput& input) {
            elapsed->push_back(state.elapsed);
            action(state, input);
        };
        return definition;
    }

    MiniGameSession& open(MiniGameDefinition definition, std::uint64_t seed = 42)
    {
        // The assignment destroys any earlier session, so references returned by previous calls
        // dangle from here on. In running() this happens before the new session attaches to the
        // controller.
        session = std::make_unique<MiniGameSession>(std::move(definition), seed);
        wire(*session);
        return *session;
    }

    void wire(MiniGameSession& s)
    {
        s.onCheckpoint = [this](const Bytes& data) { checkpoints.push_back(data); };
        s.onFinish = [this](std::int64_t score) { finishes.push_back(score); };
    }

    // Attached to the controller in mouse mode and started at the current time.
    MiniGameSession& running(MiniGameDefinition definition)
    {
        // Callbacks are wired inside open(), before start(), so the checkpoint made by starting is
        // recorded as well. That is why a started run begins with one entry in checkpoints.
        MiniGameSession& s = open(std::move(definition));
        s.attach(*model);
        s.start();
        EXPECT_TRUE(s.hasStarted());
        return s;
    }

    void tickAt(double t)
    {
        // The clock moves first because tick() takes no time argument and the session measures the
        // frame from the clock.
        clock->set(t);
        session->tick();
    }

    // A shot as the controller hands it to a game, bypassing the controller's own tap filters.
    void shoot(AimPoint point, double at)
    {
        // Calling a copy keeps the callable alive even if the call changes or clears the
        // controller's handler. The assertion is fatal, so an empty handler ends the helper
        // without being called.
        auto handler = model->onGameShot;
        ASSERT_TRUE(handler);
        handler(point, at);
    }
};

} // namespace

TEST_F(SessionFixture, AttachTakesGameModeWithoutReloadAndDetachGivesItBack)
{
    // Both reload hooks are set beforehand so that the checks after attach() show them being
    // cleared, not merely being empty from the start.
    model->gameNeedsReload = [] { return true; };
    model->onGameReload = [](double) {};
    MiniGameSession& s = open(game());
    EXPECT_FALSE(s.hasFrameTimer());

    s.attach(*model);
    EXPECT_TRUE(model->isGameMode());
    EXPECT_TRUE(model->onGameShot);
    EXPECT_FALSE(model->gameNeedsReload);
    EXPECT_FALSE(model->onGameReload);
    EXPECT_EQ(s.controller(), model.get());
    EXPECT_TRUE(s.hasFrameTimer());

    s.start();
    const std::size_t before = checkpoints.size();
    s.detach();
    EXPECT_TRUE(s.paused());
    EXPECT_EQ(s.pauseMessage(), "Game paused");
    // Detaching a running session pauses it, and that pause hands over exactly one checkpoint.
    EXPECT_EQ(checkpoints.size(), before + 1);
    EXPECT_FALSE(model->isGameMode());
    EXPECT_FALSE(model->onGameShot);
    EXPECT_EQ(s.controller(), nullptr);
    EXPECT_FALSE(s.hasFrameTimer());
    // Without a controller there is no aim to read, so the input falls back to the middle of the
    // unit square.
    EXPECT_EQ(s.frameInput(), (MiniInput { 0.5, 0.5 }));
}

TEST_F(SessionFixture, StartAndResumeWaitForAReadyController)
{
    MiniGameSession& s = open(game());
    s.start();
    EXPECT_FALSE(s.hasStarted()) << "no controller attached";

    s.attach(*model);
    model->setMouseMode(false); // motion idle: the controller cannot aim
    s.start();
    EXPECT_FALSE(s.hasStarted());
    EXPECT_TRUE(checkpoints.empty());

    model->setMouseMode(true);
    s.start();
    EXPECT_TRUE(s.hasStarted());
    EXPECT_FALSE(s.paused());
    EXPECT_EQ(checkpoints.size(), 1u);

    s.pause("Input changed. Resume when you are ready.");
    model->setMouseMode(false);
    s.resume();
    EXPECT_TRUE(s.paused());
    // A refused resume keeps the earlier pause message and hands over no checkpoint; the count
    // below depends on that.
    EXPECT_EQ(s.pauseMessage(), "Input changed. Resume when you are ready.");

    model->setMouseMode(true);
    s.resume();
    EXPECT_FALSE(s.paused());
    EXPECT_EQ(s.pauseMessage(), "");
    // One each for the successful start, the pause and the successful resume. The refused start
    // and refused resume add none.
    EXPECT_EQ(checkpoints.size(), 3u);
}

TEST_F(SessionFixture, CentringControllerIsNotReady)
{
    // Leaves mouse mode so that readiness depends on motion data, which is what centring works on.
    model->setMouseMode(false);
    readyToAim();
    MiniGameSession& s = open(game());
    s.attach(*model);
    model->center();
    ASSERT_TRUE(model->centering());
    s.start();
    EXPECT_FALSE(s.hasStarted());

    // Enough streamed motion for the centring to complete, which the next assertion confirms
    // before start() is tried again.
    stream(now(), 2.05);
    ASSERT_FALSE(model->centering());
    s.start();
    ASSERT_TRUE(s.hasStarted());

    // Centring again in the middle of a run pauses it on the next frame.
    model->center();
    // Too short for the new centring to finish, so the tick still finds the controller unable to
    // aim.
    stream(now(), 0.1);
    s.tick();
    EXPECT_TRUE(s.paused());
    EXPECT_EQ(s.pauseMessage(), "Reconnect and center your AirPod to continue.");
}

TEST_F(SessionFixture, LateFramesPauseInsteadOfJumping)
{
    struct Case
    {
        const char* name;
        double gap;
    };
    for (const Case& c : { Case { "a frame 0.35 s late", 0.35 }, Case { "a frame one minute late", 60.0 },
             Case { "a clock that reads NaN", kNaN } }) {
        SCOPED_TRACE(c.name);
        clock->set(2000);
        MiniGameSession& s = running(game());
        tickAt(2000.25);
        ASSERT_FALSE(s.paused()) << "0.25 s is still a frame";
        const double elapsed = s.state().elapsed;
        // The 0.25 s gap is accepted as a frame but advances the game by only 0.05 s. A longer
        // gap, 0.35 s here, does not advance it at all and pauses instead.
        EXPECT_EQ(elapsed, 0.05);

        tickAt(std::isnan(c.gap) ? kNaN : 2000.25 + c.gap);
        EXPECT_TRUE(s.paused());
        EXPECT_EQ(s.pauseMessage(), "Game paused");
        EXPECT_EQ(s.state().elapsed, elapsed);
    }
}

TEST_F(SessionFixture, LosingAimPausesWithTheReconnectMessage)
{
    MiniGameSession& s = running(game());
    // The argument is evaluated before tickAt() moves the clock, so this means a quarter second
    // after the current fake time.
    tickAt(now() + 0.25);
    model->setMouseMode(false);
    const double elapsed = s.state().elapsed;
    tickAt(now() + 0.25);
    EXPECT_TRUE(s.paused());
    EXPECT_EQ(s.pauseMessage(), "Reconnect and center your AirPod to continue.");
    EXPECT_EQ(s.state().elapsed, elapsed);

    // Further frames while paused change nothing, but keep measuring from the latest tick.
    tickAt(now() + 5);
    EXPECT_EQ(s.pauseMessage(), "Reconnect and center your AirPod to continue.");
    EXPECT_EQ(s.state().elapsed, elapsed);
}

TEST_F(SessionFixture, ShotsOutsideTheirWindowAreDropped)
{
    struct Case
    {
        const char* name;
        double at;
        bool resumeFirst; // pause and resume at 3000.875, moving the input epoch there
    };
    // All times are judged at clock 3001. The first shot is 0.625 s old, past the half-second
    // limit; the second is only 0.25 s old but precedes the resume at 3000.875; the third lies
    // 0.125 s ahead. The non-finite times check that comparisons with NaN or infinity do not let a
    // shot through.
    for (const Case& c : { Case { "0.6 s old", 3000.375, false }, Case { "before the last resume", 3000.75, true },
             Case { "in the future", 3001.125, false }, Case { "NaN", kNaN, false }, Case { "infinite", kInf, false },
             Case { "minus infinity", -kInf, false } }) {
        SCOPED_TRACE(c.name);
        clock->set(3000);
        MiniGameSession& s = running(game());
        // Ticks at 3000.25, 3000.5 and 3000.75 keep each gap at a quarter second. A single jump to
        // 3001 would pause the run, and the shots would then be refused for the wrong reason.
        for (int k = 1; k <= 3; ++k)
            tickAt(3000 + k / 4.0);
        if (c.resumeFirst) {
            clock->set(3000.875);
            s.pause("Game paused");
            s.resume();
        }
        tickAt(3001);
        // Taken after the tick at 3001, which may itself step the game and hand over the periodic
        // checkpoint. Any later difference must come from the shot.
        const MiniState before = s.state();
        const std::size_t handed = checkpoints.size();
        const int actions = log->actions;

        shoot({ 0.5, 0.5 }, c.at);
        EXPECT_EQ(s.state(), before);
        EXPECT_EQ(log->actions, actions);
        EXPECT_EQ(checkpoints.size(), handed);
    }
}

TEST_F(SessionFixture, ShotsAreRefusedUnlessTheRunIsPlaying)
{
    MiniGameSession& s = open(game());
    s.attach(*model);
    // Attaching already installs the shot handler, so the shot does reach the session and is
    // turned down there because the run has not started.
    shoot({ 0, 0 }, now());
    EXPECT_EQ(log->actions, 0) << "not started";

    s.start();
    s.pause("Game paused");
    shoot({ 0, 0 }, now());
    EXPECT_EQ(log->actions, 0) << "paused";
}

TEST_F(SessionFixture, AShotAppliesToTheCaughtUpStateAtItsOwnAim)
{
    clock->set(4000);
    MiniGameSession& s = running(game());
    model->mouseMoved(0, 0); // the live aim differs from the shot's
    tickAt(4000.25);
    ASSERT_EQ(checkpoints.size(), 1u);

    clock->set(4000.5);
    shoot({ 1.5, -0.5 }, 4000.25);
    // The catch-up frame: 0.25 s cut to one 0.05 s step with the live aim, then the action at the shot's aim.
    ASSERT_EQ(log->deltas.size(), 2u);
    EXPECT_EQ(log->deltas.back(), 0.05);
    EXPECT_EQ(log->inputs.back(), (MiniInput { 0.5, 0.5 }));
    ASSERT_EQ(actionElapsed->size(), 1u);
    // Two steps of 0.05 s, one from the tick and one from the catch-up frame, had been applied
    // when the action ran. An action run before the catch-up would have seen 0.05.
    EXPECT_EQ(actionElapsed->back(), 0.1);
    ASSERT_EQ(s.state().entities.size(), 1u);
    // Unclamped mapping to the unit square: x = (1.5 + 1) / 2, y = (-0.5 + 1) / 2.
    EXPECT_EQ(s.state().entities[0].x, 1.25 * 320);
    EXPECT_EQ(s.state().entities[0].y, 0.25 * 180);

    // Handed over at once, with the shot in it.
    ASSERT_EQ(checkpoints.size(), 2u);
    EXPECT_EQ(jsonOf(checkpoints.back())["state"]["entities"].size(), 1u);

    // Exactly half a second old is still in time.
    tickAt(4000.75);
    clock->set(4001);
    shoot({ 0, 0 }, 4000.5);
    EXPECT_EQ(log->actions, 2);
}

TEST_F(SessionFixture, TheControllersShotsReachTheGameInMouseMode)
{
    MiniGameSession& s = running(game());
    clock->advance(0.25);
    // Aim (0.5, -0.5) maps to (0.75, 0.25) in the unit square, which puts the entity at x 240 and
    // y 45.
    model->mouseMoved(0.5, -0.5);
    model->fire(std::nullopt);
    ASSERT_EQ(s.state().entities.size(), 1u);
    EXPECT_EQ(s.state().entities[0].x, 0.75 * 320);
    EXPECT_EQ(s.state().entities[0].y, 0.25 * 180);
}

TEST_F(SessionFixture, FramesCheckpointOncePerSecondAndEveryChangeAtOnce)
{
    clock->set(5000);
    MiniGameSession& s = running(game());
    ASSERT_EQ(checkpoints.size(), 1u) << "start";
    // Three frames reach only 5000.75, less than a second after the checkpoint made by the start,
    // so none of them hands one over.
    for (int k = 1; k <= 3; ++k)
        tickAt(5000 + k / 4.0);
    EXPECT_EQ(checkpoints.size(), 1u);
    tickAt(5001);
    EXPECT_EQ(checkpoints.size(), 2u) << "a second after the start";
    tickAt(5001.25);
    EXPECT_EQ(checkpoints.size(), 2u);

    shoot({ 0, 0 }, 5001.25);
    EXPECT_EQ(checkpoints.size(), 3u) << "accepted shot";
    s.pause("Game paused");
    EXPECT_EQ(checkpoints.size(), 4u) << "pause";
    s.pause("Input changed. Resume when you are ready.");
    EXPECT_EQ(s.pauseMessage(), "Input changed. Resume when you are ready.");
    EXPECT_EQ(checkpoints.size(), 5u) << "pausing a paused run";
    s.resume();
    EXPECT_EQ(checkpoints.size(), 6u) << "resume";

    const nlohmann::json record = jsonOf(checkpoints.back());
    EXPECT_EQ(record.size(), 3u);
    EXPECT_EQ(record["version"], 1);
    EXPECT_EQ(record["gameID"], "test-game");
    // Nothing has changed since the resume, so the last checkpoint must read back as exactly the
    // current state.
    EXPECT_EQ(MiniState::fromJson(record["state"]), s.state());
}

TEST_F(SessionFixture, NoCheckpointForAStateThatCannotBeSaved)
{
    // A NaN value makes the state invalid; an infinite banner time cannot be written as JSON.
    for (auto spoil : { std::function<void(MiniState&)>([](MiniState& st) { st.values["bad"] = kNaN; }),
             std::function<void(MiniState&)>([](MiniState& st) { st.messageUntil = kInf; }) }) {
        checkpoints.clear();
        MiniGameSession& s = running(game(spoil));
        EXPECT_TRUE(s.hasStarted());
        // An unsavable state yields an empty result and the callback is not invoked, yet the run
        // itself starts normally.
        EXPECT_FALSE(s.checkpointData());
        EXPECT_TRUE(checkpoints.empty());
    }
}

TEST_F(SessionFixture, CheckpointRoundTripContinuesTheSameRun)
{
    clock->set(6000);
    MiniGameSession& s = running(game([](MiniState& st) { st.values["scorePerStep"] = 3; }));
    for (int k = 1; k <= 8; ++k)
        tickAt(6000 + k / 4.0);
    // The shot falls at the same time as the last tick, so no further step is scored: eight ticks
    // at 3 points each give 24.
    shoot({ -0.5, 0.5 }, 6002);
    const auto saved = s.checkpointData();
    ASSERT_TRUE(saved);
    // A copy is needed because the reference s dies with the session two lines further down.
    const MiniState savedState = s.state();
    EXPECT_EQ(savedState.score, 3 * 8 + 0);
    session.reset();

    checkpoints.clear();
    // Seed 7 and a game without the scorePerStep setting make the fresh state differ from the
    // saved one. The 3 points gained after resuming can therefore come only from the restored
    // values.
    MiniGameSession& restored = open(game(), 7);
    restored.attach(*model);
    ASSERT_TRUE(restored.restoreCheckpoint(*saved));
    EXPECT_EQ(restored.state(), savedState);
    EXPECT_TRUE(restored.hasStarted());
    EXPECT_TRUE(restored.paused());
    EXPECT_EQ(restored.pauseMessage(), "Your game is saved. Resume when you are ready.");
    // The session was attached before the restore, yet its frame timer is off afterwards. The test
    // attaches again before it resumes.
    EXPECT_FALSE(restored.hasFrameTimer());
    EXPECT_TRUE(checkpoints.empty());

    restored.attach(*model);
    restored.resume();
    ASSERT_FALSE(restored.paused());
    tickAt(now() + 0.25);
    EXPECT_EQ(restored.state().elapsed, savedState.elapsed + 0.05);
    EXPECT_EQ(restored.state().score, savedState.score + 3);
}

TEST_F(SessionFixture, RefusedRestoresLeaveTheSessionAsItWas)
{
    MiniGameSession& donor = running(game([](MiniState& st) { st.values["scorePerStep"] = 1; }));
    tickAt(now() + 0.25);
    const auto good = donor.checkpointData();
    ASSERT_TRUE(good);
    const nlohmann::json record = jsonOf(*good);
    session.reset();

    // Each call edits its own copy of the valid record, so a case differs from good data in just
    // the one place its name gives.
    auto edited = [&](const std::function<void(nlohmann::json&)>& edit) {
        nlohmann::json copy = record;
        edit(copy);
        return bytesOf(copy);
    };
    struct Case
    {
        const char* name;
        Bytes data;
    };
    const std::vector<Case> cases {
        { "another game's id", edited([](nlohmann::json& j) { j["gameID"] = "hoops"; }) },
        { "an id that differs in case", edited([](nlohmann::json& j) { j["gameID"] = "Test-Game"; }) },
        { "version 2", edited([](nlohmann::json& j) { j["version"] = 2; }) },
        { "version as text", edited([](nlohmann::json& j) { j["version"] = "1"; }) },
        { "lives -1", edited([](nlohmann::json& j) { j["state"]["lives"] = -1; }) },
        { "duration 601", edited([](nlohmann::json& j) { j["state"]["duration"] = 601; }) },
        { "a finished state", edited([](nlohmann::json& j) { j["state"]["finished"] = true; }) },
        { "a state without nextID", edited([](nlohmann::json& j) { j["state"].erase("nextID"); }) },
        { "no version", edited([](nlohmann::json& j) { j.erase("version"); }) },
        { "no gameID", edited([](nlohmann::json& j) { j.erase("gameID"); }) },
        { "no state", edited([](nlohmann::json& j) { j.erase("state"); }) },
        { "state null", edited([](nlohmann::json& j) { j["state"] = nullptr; }) },
        { "not JSON", bytesOf(std::string("{\"version\":1,")) },
        { "empty", Bytes {} },
        { "a JSON array", bytesOf(std::string("[1,\"test-game\",{}]")) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        checkpoints.clear();
        // Each case needs a new session because the previous one was started at the end of its
        // pass, and a started session refuses a restore whatever the data holds.
        MiniGameSession& s = open(game(), 99);
        s.attach(*model);
        const MiniState fresh = s.state();
        EXPECT_FALSE(s.restoreCheckpoint(c.data));
        EXPECT_EQ(s.state(), fresh);
        EXPECT_FALSE(s.hasStarted());
        EXPECT_FALSE(s.paused());
        EXPECT_EQ(s.pauseMessage(), "");
        // A refused restore must leave the attachment alone too: the timer is still on, and
        // start() below works without another attach().
        EXPECT_TRUE(s.hasFrameTimer());
        EXPECT_TRUE(checkpoints.empty());
        s.start();
        EXPECT_TRUE(s.hasStarted()) << "the caller plays a fresh run";
    }

    // An extra member is ignored.
    MiniGameSession& s = open(game(), 99);
    // This session is not attached, so the restore also shows that no controller is needed to load
    // a checkpoint.
    EXPECT_TRUE(s.restoreCheckpoint(edited([](nlohmann::json& j) { j["note"] = "hello"; })));
}

TEST_F(SessionFixture, OnlyAFreshSessionTakesARestore)
{
    MiniGameSession& donor = running(game());
    tickAt(now() + 0.25);
    const auto good = donor.checkpointData();
    ASSERT_TRUE(good);
    // Moves the run past the saved moment, so a restore that wrongly went through would show up as
    // a changed state.
    tickAt(now() + 0.25);
    const MiniState playing = donor.state();

    EXPECT_FALSE(donor.restoreCheckpoint(*good));
    EXPECT_EQ(donor.state(), playing);
    EXPECT_FALSE(donor.paused());
    EXPECT_TRUE(donor.hasFrameTimer());

    // A restored session has started too: a second restore is refused.
    MiniGameSession other(game(), 5);
    ASSERT_TRUE(other.restoreCheckpoint(*good));
    // The restored run is paused and has never ticked, but it counts as started, and that alone is
    // enough to refuse.
    EXPECT_FALSE(other.restoreCheckpoint(*good));
}

TEST_F(SessionFixture, FinishIsReportedOnceAndLeavesTheSessionInert)
{
    clock->set(7000);
    MiniGameSession& s = running(game([](MiniState& st) {
        // Each tick adds 0.05 s and 7 points, so the second one reaches the duration of 0.1 s and
        // the reported score is 14.
        st.duration = 0.1;
        st.values["scorePerStep"] = 7;
    }));
    tickAt(7000.25);
    EXPECT_TRUE(finishes.empty());
    const std::size_t handed = checkpoints.size();
    tickAt(7000.5);
    ASSERT_TRUE(s.state().finished);
    EXPECT_TRUE(s.didFinish());
    EXPECT_EQ(finishes, (std::vector<std::int64_t> { 14 }));
    EXPECT_FALSE(s.hasFrameTimer());
    // The finishing frame hands over no checkpoint, so a completed run is not offered as one to
    // continue.
    EXPECT_EQ(checkpoints.size(), handed);

    const MiniState last = s.state();
    tickAt(7000.75);
    shoot({ 0, 0 }, 7000.75);
    s.pause("Game paused");
    s.resume();
    s.start();
    EXPECT_EQ(s.state(), last);
    EXPECT_FALSE(s.paused());
    // A finished run cannot be saved, in line with restoreCheckpoint() refusing a finished state.
    EXPECT_FALSE(s.checkpointData());
    EXPECT_EQ(finishes.size(), 1u);
    EXPECT_EQ(checkpoints.size(), handed);
    EXPECT_EQ(log->actions, 0);

    s.detach();
    EXPECT_FALSE(model->isGameMode());
    // Detaching still gives game mode back but, unlike detaching a running session, adds no
    // checkpoint.
    EXPECT_EQ(checkpoints.size(), handed);
}

TEST_F(SessionFixture, AShotThatEndsTheRunReportsTheFinishAndNoCheckpoint)
{
    MiniGameDefinition definition = game();
    // Copied before the member is replaced, so the new lambda runs the logging action first and
    // then marks the state finished. The end thus comes from the shot and not from the duration.
    auto action = definition.action;
    definition.action = [action](MiniState& state, const MiniInput& input) {
        action(state, input);
        state.finished = true;
    };
    MiniGameSession& s = running(definition);
    const std::size_t handed = checkpoints.size();
    clock->advance(0.25);
    shoot({ 0, 0 }, now());
    EXPECT_TRUE(s.didFinish());
    EXPECT_EQ(finishes.size(), 1u);
    EXPECT_EQ(checkpoints.size(), handed);
}

TEST_F(SessionFixture, AFinishHandlerMayDestroyTheSessionFromTheFrameTimer)
{
    // Held by a raw pointer outside the fixture's unique_ptr because the finish handler deletes
    // it; a second owner would delete it again. It is not wired either, so the checkpoint and
    // finish vectors stay empty.
    auto* raw = new MiniGameSession(game([](MiniState& st) { st.duration = 0.2; }), 3);
    // QPointer turns null when the object is destroyed, which lets the loop below notice the
    // deletion and avoid touching a dead session.
    QPointer<MiniGameSession> s(raw);
    int finished = 0;
    raw->onFinish = [&finished, s](std::int64_t) {
        ++finished;
        s->onFinish = nullptr; // the running handler is a copy
        // Deletion is deferred to the event loop, so the session's own code can return from the
        // handler before the object goes away.
        s->deleteLater();
    };
    raw->attach(*model);
    raw->start();
    ASSERT_TRUE(raw->hasStarted());

    // Let the real frame timer run with the fake clock following real time; a stall on a loaded machine pauses
    // the run, so the loop resumes it.
    const double from = now();
    QElapsedTimer real;
    real.start();
    // With steps of at most 0.05 s, the 0.2 s duration takes several timer frames. The wait ends
    // once the session has been deleted, not merely finished.
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            clock->set(from + real.elapsed() / 1000.0);
            if (s && s->paused())
                s->resume();
            return s.isNull();
        },
        10000));
    EXPECT_EQ(finished, 1);
    // Nothing here calls tick() directly, so logged steps prove that the session's own timer drove
    // the run.
    EXPECT_FALSE(log->deltas.empty());

    // The controller still holds the shot handler of the gone session: it goes quiet.
    shoot({ 0, 0 }, now());
    EXPECT_EQ(log->actions, 0);
}
