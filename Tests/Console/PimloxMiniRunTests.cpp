// The console's host of a mini-game run: seeding, checkpoint restore, the store wiring that only counts for the
// drawn game's own run, the resume after the screen appears, and re-attaching when the setup sheet closes.
#include "Console/PimloxMiniRun.h"

#include "Common/StrictJson.h"
#include "Console/PimloxStore.h"
#include "Controller/ControllerModelFixture.h"
#include "MiniGames/MiniGameSession.h"
#include "MiniGames/MiniGameView.h"
#include "MiniGames/TestMiniGame.h"
#include "Platform/UserDefaults.h"
#include "Shell/GameInputBar.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Sets up a controller model, a store and at most one open run. The run is built on references to
// the model and the store, so both have to outlive it.
struct RunFixture : ControllerFixture
{
    std::shared_ptr<testgame::Log> log = std::make_shared<testgame::Log>();
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PimloxStore> store;
    std::unique_ptr<PimloxMiniRun> run;
    int exits = 0;
    int configures = 0;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        make();
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<UserDefaults>(dir.filePath("defaults.ini"));
        PimloxGame entry { "test-game", "TEST GAME", "test-game-cover", 1234, ArcadeGame::mini, "", "" };
        // With a single game in the catalog, a random draw can only give "test-game".
        store = std::make_unique<PimloxStore>(*defaults, std::vector<PimloxGame> { entry });
    }
    // Takes things down in the reverse order of their use: the run first, then the store it
    // reports to, and the controller model last.
    void TearDown() override
    {
        run.reset();
        store.reset();
        ControllerFixture::TearDown();
    }

    MiniGameDefinition game() const { return testgame::make(log); }

    // A drawn and started game, as the console has it when it opens the run.
    PimloxPending draw()
    {
        // EXPECT instead of ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The returned draw is a copy, so a checkpoint saved later shows only in a fresh
        // `store->pending()`.
        EXPECT_TRUE(store->beginRandom());
        store->markStarted();
        return *store->pending();
    }

    // Assigning builds the new run before the old one is destroyed. A test that reopens a game
    // therefore resets `run` first, so that two runs never share the model.
    PimloxMiniRun& open(const PimloxPending& pending)
    {
        run = std::make_unique<PimloxMiniRun>(
            game(), pending, *model, *store, [this] { ++configures; }, [this] { ++exits; });
        return *run;
    }

    // A checkpoint of the test game whose state is adjusted by `adjust`.
    Bytes checkpoint(const std::function<void(MiniState&)>& adjust, const std::string& gameID = "test-game")
    {
        MiniState state = game().makeState(9);
        state.elapsed = 2;
        if (adjust)
            adjust(state);
        const nlohmann::json record { { "version", 1 }, { "gameID", gameID }, { "state", state.toJson() } };
        const auto bytes = strictjson::encode(record);
        EXPECT_TRUE(bytes);
        return bytes ? *bytes : Bytes {};
    }

    // Reads the state back out of the stored bytes. No pending game, no checkpoint and unreadable
    // JSON all give nullopt; the version and the game id are not checked.
    std::optional<MiniState> storedState() const
    {
        if (!store->pending() || !store->pending()->checkpoint)
            return std::nullopt;
        const auto parsed = strictjson::parse(*store->pending()->checkpoint);
        if (!parsed)
            return std::nullopt;
        return MiniState::fromJson((*parsed)["state"]);
    }
};

TEST_F(RunFixture, FreshRunsGetIndependentNonZeroSeeds)
{
    const PimloxPending pending = draw();
    std::set<std::uint64_t> seeds;
    for (int k = 0; k < 8; ++k) {
        const auto session = PimloxMiniRun::makeSession(game(), pending, *store);
        // The test game starts its generator at the seed.
        EXPECT_NE(session->state().rng, 0u);
        EXPECT_FALSE(session->hasStarted());
        seeds.insert(session->state().rng);
    }
    // Eight distinct values show that a seed is not derived from the draw, which is the same for
    // all eight sessions.
    EXPECT_EQ(seeds.size(), 8u);
    for (int k = 0; k < 1000; ++k)
        ASSERT_NE(PimloxMiniRun::drawSeed(), 0u);
}

TEST_F(RunFixture, ANewRunStartsWhenShownAndItsCheckpointsReachTheStore)
{
    // Mouse mode provides a way to aim without a controller. Without it a run stays paused, as the
    // test of the waiting run shows.
    model->setMouseMode(true);
    PimloxMiniRun& r = open(draw());
    r.appear();
    EXPECT_TRUE(r.session().hasStarted());
    EXPECT_FALSE(r.session().paused());
    ASSERT_TRUE(storedState());
    EXPECT_EQ(storedState()->rng, r.session().state().rng);

    r.view().parts().pause->click();
    EXPECT_EQ(r.session().pauseMessage(), "Game paused");
    // Pausing writes a checkpoint straight away, so the stored state equals the live one with no
    // tick in between.
    EXPECT_EQ(*storedState(), r.session().state());
}

TEST_F(RunFixture, ARestoredRunIsResumedOnTheNextTurnAfterTheScreenAttaches)
{
    model->setMouseMode(true);
    PimloxPending pending = draw();
    store->saveCheckpoint(checkpoint([](MiniState& s) { s.score = 55; }));
    // The copy taken at the draw has no checkpoint yet, so it is read again before the run opens.
    pending = *store->pending();
    PimloxMiniRun& r = open(pending);
    EXPECT_EQ(r.session().pauseMessage(), "Your game is saved. Resume when you are ready.");
    EXPECT_EQ(r.session().state().score, 55);

    r.appear();
    // Attached and still paused within the same turn; the host resumes it next.
    EXPECT_TRUE(model->isGameMode());
    EXPECT_TRUE(r.session().paused());
    ASSERT_TRUE(testsupport::spinUntil([&] { return !r.session().paused(); }));
    EXPECT_EQ(r.session().state().score, 55);
}

TEST_F(RunFixture, ARestoredRunWaitsWhileTheControllerCannotAim)
{
    PimloxPending pending = draw();
    store->saveCheckpoint(checkpoint({}));
    PimloxMiniRun& r = open(*store->pending());
    r.appear();
    // Gives the deferred resume its turn of the event loop. The run must still be paused after it,
    // since mouse mode is off here.
    testsupport::spinFor(30);
    EXPECT_TRUE(r.session().paused());
    EXPECT_EQ(r.view().cardText(), "Your game is saved. Resume when you are ready.");
    EXPECT_FALSE(r.view().parts().resume->isEnabled());
}

TEST_F(RunFixture, AnotherGamesCheckpointStartsANewGameThatReplacesIt)
{
    model->setMouseMode(true);
    draw();
    // A valid record in all but its game id. The score of 900 would show if it were restored by
    // mistake.
    const Bytes foreign = checkpoint([](MiniState& s) { s.score = 900; }, "hoops");
    store->saveCheckpoint(foreign);
    PimloxMiniRun& r = open(*store->pending());
    EXPECT_FALSE(r.session().hasStarted());
    r.appear();
    EXPECT_TRUE(r.session().hasStarted());
    EXPECT_EQ(r.session().state().score, 0);
    ASSERT_TRUE(store->pending()->checkpoint);
    // Starting the new game writes its own checkpoint over the foreign one.
    EXPECT_NE(*store->pending()->checkpoint, foreign);
}

TEST_F(RunFixture, CheckpointsAndTheScoreCountOnlyWhileTheDrawnGameIsThisRun)
{
    model->setMouseMode(true);
    const PimloxPending first = draw();
    const auto session = PimloxMiniRun::makeSession(game(), first, *store);
    // The session is used without a screen here, so the test attaches it itself before starting
    // it.
    session->attach(*model);
    session->start();
    ASSERT_TRUE(storedState());

    // The run is left behind by a newer draw: its checkpoints and its score are dropped.
    store->finish(1);
    store->dismissResult();
    const PimloxPending second = draw();
    // Both draws are of the same catalog game, so the id of the draw is what tells the two runs
    // apart.
    ASSERT_FALSE(second.id == first.id);
    // Pausing normally stores a checkpoint, as seen above. Here it would end up in the second
    // draw, which must stay without one.
    session->pause("Game paused");
    EXPECT_FALSE(store->pending()->checkpoint);
    session->onFinish(500);
    EXPECT_TRUE(store->pending());
    EXPECT_FALSE(store->result());

    // A run whose store is gone drops them without a word.
    const auto orphan = PimloxMiniRun::makeSession(game(), second, *store);
    store.reset();
    orphan->onCheckpoint(Bytes { '{', '}' });
    orphan->onFinish(3);
    // The session is still attached to the model, so it lets go before the fixture takes the model
    // down.
    session->detach();
}

TEST_F(RunFixture, GameOverReachesTheStoreOnce)
{
    model->setMouseMode(true);
    draw();
    store->saveCheckpoint(checkpoint([](MiniState& s) {
        s.score = 77;
        s.values["finishNow"] = 1;
    }));
    PimloxMiniRun& r = open(*store->pending());
    int finishes = 0;
    // The original callback is copied before it is replaced. A wrapper that called `onFinish`
    // through the session would call itself without end.
    auto inner = r.session().onFinish;
    r.session().onFinish = [&finishes, inner](std::int64_t score) {
        ++finishes;
        inner(score);
    };
    int results = 0;
    // Counts the change signals that arrive while a result exists, so storing the result twice
    // would show as 2.
    QObject::connect(store.get(), &PimloxStore::changed, [&] { results += store->result() ? 1 : 0; });
    r.appear();
    // The restored run has to be resumed before the ticks, since it starts out paused.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !r.session().paused(); }));
    clock->advance(0.02);
    r.session().tick();
    clock->advance(0.02);
    // A second tick and then `disappear` give an ended game two more chances to report, and the
    // count must stay at 1.
    r.session().tick();
    r.disappear();
    EXPECT_EQ(finishes, 1);
    ASSERT_TRUE(store->result());
    EXPECT_EQ(store->result()->score, 77);
    EXPECT_FALSE(store->pending());
    EXPECT_EQ(results, 1);
}

TEST_F(RunFixture, SettingsDetachAndClosingTheSheetAttachesWithoutResuming)
{
    model->setMouseMode(true);
    PimloxMiniRun& r = open(draw());
    r.appear();
    ASSERT_FALSE(r.session().paused());
    // The input bar's settings button: the screen detaches, then asks the console for its sheet.
    QPushButton* gear = r.view().parts().inputBar->parts().settings;
    gear->click();
    EXPECT_EQ(configures, 1);
    EXPECT_FALSE(model->isGameMode());
    EXPECT_TRUE(r.session().paused());
    r.setSettingsPresented(true);
    EXPECT_FALSE(model->isGameMode());

    r.setSettingsPresented(false);
    EXPECT_TRUE(model->isGameMode());
    // The shot handler is in place again, so the run is really attached and not merely in game
    // mode.
    EXPECT_TRUE(model->onGameShot != nullptr);
    EXPECT_TRUE(r.session().paused());
    EXPECT_EQ(r.session().pauseMessage(), "Game paused");
    // Waits through the turns in which a restored run would resume by itself. After the sheet
    // closes, that must not happen.
    testsupport::spinFor(20);
    EXPECT_TRUE(r.session().paused());
}

TEST_F(RunFixture, SaveAndExitLeavesTheGamePausedInTheStore)
{
    model->setMouseMode(true);
    PimloxMiniRun& r = open(draw());
    r.appear();
    clock->advance(0.02);
    r.session().tick();
    r.view().parts().saveAndExit->click();
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(model->isGameMode());
    ASSERT_TRUE(store->pending());
    EXPECT_EQ(store->pending()->stage, PimloxPending::Stage::playing);
    // Compares the whole state after a tick, so the exit has saved the latest state and not the
    // checkpoint from the start.
    EXPECT_EQ(*storedState(), r.session().state());

    // Opening it again restores the saved state into a new session.
    const MiniState saved = r.session().state();
    r.disappear();
    run.reset();
    PimloxMiniRun& again = open(*store->pending());
    EXPECT_EQ(again.session().state(), saved);
    again.appear();
    EXPECT_TRUE(testsupport::spinUntil([&] { return !again.session().paused(); }));
}

} // namespace
