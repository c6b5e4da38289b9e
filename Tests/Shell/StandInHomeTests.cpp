// The stand-in home and duck hunt run host: game mode on the home screen, the setup sheet, a
// saved run restored and resumed, and the result of a finished run.
#include "../DuckHunt/DuckGameSessionFixture.h"

#include "DuckHunt/GamesView.h"
#include "Shell/StandInHome.h"

#include <QPushButton>

using Phase = DuckHuntEngine::Phase;

// Plays the home screen through its own buttons and checks which screen shows, who holds the
// model's game mode and shot handler, and whether a checkpoint is kept. A run's frames advance
// only through runFrames() on the fake clock, while changes of screen that finish later need the
// real event loop, which spinUntil() turns. Tests call makeHome() before they use home.
class StandInHomeFixture : public DuckSessionFixture
{
protected:
    std::unique_ptr<StandInHome> home;

    StandInHome& makeHome()
    {
        home = std::make_unique<StandInHome>(*model, *defaults);
        home->resize(1280, 760);
        home->show();
        return *home;
    }
    void TearDown() override
    {
        // The home was built on the fixture's model and defaults, so it goes before the base class
        // tears down.
        home.reset();
        testsupport::spinFor(10); // deferred deletions
        DuckSessionFixture::TearDown();
    }
    // Runs the run's frames on the fake clock.
    void runFrames(int n)
    {
        for (int i = 0; i < n; ++i) {
            // The clock moves one frame step before each tick, so every tick sees new time.
            until(now() + frameStep);
            home->session()->tick();
        }
    }
};

TEST_F(StandInHomeFixture, HomeHoldsGameModeWithNoHandlersAndTheSheetReleasesIt)
{
    // A leftover handler is planted so the test can show that the home removes it, rather than
    // finding none by chance.
    model->onGameShot = [](AimPoint, double) {};
    makeHome();
    EXPECT_TRUE(model->isGameMode());
    EXPECT_FALSE(model->onGameShot);
    if (const QByteArray dir = qgetenv("PIMLOX_SNAPSHOT_DIR"); !dir.isEmpty())
        home->grab().save(QString::fromLocal8Bit(dir) + "/stand-in-home.png");
    home->setupButton()->click();
    EXPECT_EQ(home->showing(), StandInHome::Showing::setup);
    EXPECT_FALSE(model->isGameMode()) << "shots go to the test range";
    home->doneButton()->click();
    EXPECT_EQ(home->showing(), StandInHome::Showing::home);
    EXPECT_TRUE(model->isGameMode());
}

TEST_F(StandInHomeFixture, SavedRunIsRestoredAndResumedWhenShownAgain)
{
    model->setMouseMode(true);
    makeHome();
    home->playButton()->click();
    ASSERT_EQ(home->showing(), StandInHome::Showing::run);
    ASSERT_TRUE(home->session()->hasStarted());
    EXPECT_TRUE(model->onGameShot) << "the session took the shots";
    runFrames(120);
    // A copy, not a reference, so the elapsed time survives leaving the run and can be compared
    // with the restored one.
    const DuckHuntEngine played = home->session()->engine();

    home->runView()->parts().leave->click();
    // Leaving is not complete when the click returns; the home shows only after the event loop has
    // turned.
    ASSERT_TRUE(testsupport::spinUntil([&] { return home->showing() == StandInHome::Showing::home; }));
    ASSERT_TRUE(home->checkpoint());
    EXPECT_TRUE(model->isGameMode());
    EXPECT_FALSE(model->onGameShot);

    home->playButton()->click();
    ASSERT_TRUE(home->session());
    // Read before the event loop turns again: the restored run is still paused with its message
    // here, and resumes on the next turn.
    EXPECT_EQ(home->session()->engine().elapsedTime, played.elapsedTime);
    EXPECT_EQ(home->session()->pauseMessage(), "Your game is saved. Resume when you are ready.");
    EXPECT_TRUE(testsupport::spinUntil([&] { return !home->session()->paused(); })) << "resumed on the next turn";
}

TEST_F(StandInHomeFixture, SettingsFromARunDetachAndClosingTheSheetAttachesWithoutResuming)
{
    model->setMouseMode(true);
    makeHome();
    home->playButton()->click();
    runFrames(10);
    home->runView()->parts().settings->click();
    EXPECT_EQ(home->showing(), StandInHome::Showing::setup);
    // The session is kept and paused while the sheet is open, and only game mode is given up.
    // Closing the sheet takes game mode back but leaves the run paused for the player to resume.
    EXPECT_TRUE(home->session()->paused());
    EXPECT_FALSE(model->isGameMode());
    home->doneButton()->click();
    EXPECT_EQ(home->showing(), StandInHome::Showing::run);
    EXPECT_TRUE(model->isGameMode());
    EXPECT_TRUE(home->session()->paused());
}

TEST_F(StandInHomeFixture, FinishedRunClearsTheSavedGameAndShowsTheScore)
{
    model->setMouseMode(true);
    makeHome();
    home->playButton()->click();
    // Let every duck escape: round 1 ends with no hits, and the game is over.
    for (int i = 0; i < 20000 && home->session()->engine().phase != Phase::gameOver; ++i)
        runFrames(1);
    // The loop above also stops after 20000 frames, so this tells a finished run from one that ran
    // out of frames.
    ASSERT_EQ(home->session()->engine().phase, Phase::gameOver);
    // The saved game is already gone when the run ends, before the card's button is clicked, and
    // going home must not bring it back.
    EXPECT_FALSE(home->checkpoint());
    EXPECT_EQ(home->lastScore(), 0);
    home->runView()->parts().cardButton->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return home->showing() == StandInHome::Showing::home; }));
    EXPECT_FALSE(home->checkpoint());
}
