// The console screen's flow through the store: draw, briefing, run, checkpoints, result and
// dismissal; the controller's input state around the home, the setup sheet and the runs; late
// calls of closed runs; and the pause at quit.
#include "Console/PimloxConsoleHome.h"
#include "Console/PimloxConsoleView.h"
#include "Console/PimloxCoverCard.h"
#include "Console/PimloxCoverImage.h"
#include "Console/PimloxGameCard.h"
#include "Console/PimloxMiniRun.h"
#include "Console/PimloxMosaic.h"
#include "Console/PimloxPlayButton.h"
#include "Console/PimloxResultCard.h"
#include "Console/PimloxRunHost.h"
#include "Console/PimloxSaveNotice.h"
#include "Console/PimloxStore.h"
#include "Controller/ControllerModelFixture.h"
#include "DuckHunt/DuckGameSession.h"
#include "DuckHunt/DuckGameView.h"
#include "MiniGames/MiniGameLibrary.h"
#include "MiniGames/MiniGameSession.h"
#include "Platform/ReduceMotion.h"
#include "Platform/UserDefaults.h"
#include "Western/WesternGameSession.h"

#include "Console/PimloxStyle.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocale>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace {

// Looks the id up in the built-in catalog first and returns that game as it stands, so `family`
// and `unlock` count only for an id the catalog does not hold. There entry("x",
// ArcadeGame::western, 50) gives a game titled "TEST x" with cover "x-cover" and 50 points to
// unlock.
PimloxGame entry(const std::string& id, ArcadeGame family, std::int64_t unlock = 100)
{
    const auto& built = PimloxGame::catalog();
    for (const PimloxGame& g : built)
        if (g.id == id)
            return g;
    PimloxGame g;
    g.id = id;
    g.title = "TEST " + id;
    g.coverName = id + "-cover";
    g.unlockScore = unlock;
    g.entryPoint = family;
    return g;
}

// The shown button of `root` with that text, or none.
QAbstractButton* button(QWidget* root, const QString& text)
{
    // A null root is an ordinary case: card() returns null while no game card is shown, and the
    // lookups inside the polling conditions pass that on.
    if (!root)
        return nullptr;
    // Matches the whole text or the whole accessible name, so a control without a caption can be
    // found as well. isVisibleTo() asks whether the button would show if `root` did, so a row
    // hidden inside the card counts as absent even though its button object still exists.
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if ((b->text() == text || b->accessibleName() == text) && b->isVisibleTo(root))
            return b;
    return nullptr;
}

// The members depend on one another in the order they are declared: the store is built on the
// defaults, and the console on both and on the controller model. A test that swaps one of them
// must first reset what stands on it, console before store and store before defaults.
class ConsoleTest : public ControllerFixture
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PimloxStore> store;
    std::unique_ptr<PimloxConsoleView> console;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        // With reduced motion the draw does not have to be watched to its end, which keeps the
        // tests quick. Those about the animated draw or the drifting wall switch the override to
        // false themselves.
        ReduceMotion::setOverride(true);
        // Scores are compared as shown text, such as "3,200", so the digit grouping must not
        // depend on the machine's locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        defaults = std::make_unique<UserDefaults>(dir.path() + "/console.ini");
        make();
    }

    // Takes things down from the top: the console goes while the store and defaults still live,
    // then the event loop turns so that deferred deletions run before the store goes too.
    // Resetting the store first would leave those runs with a dead pointer.
    void TearDown() override
    {
        console.reset();
        testsupport::spinFor(5); // closed runs are deleted on a later turn
        store.reset();
        ReduceMotion::setOverride(std::nullopt);
        ControllerFixture::TearDown();
    }

    // Replaces the store with one over the same defaults, which is how a test plays a restart. The
    // new store is built before the assignment destroys the old one, so a test that wants the old
    // one gone before the new one reads calls store.reset() first.
    PimloxStore& openStore(std::vector<PimloxGame> catalog = { entry("ducks", ArcadeGame::ducks) })
    {
        store = std::make_unique<PimloxStore>(*defaults, std::move(catalog));
        return *store;
    }

    // Waits for the defaults' writer and lets its report reach the store and the screen.
    void settle()
    {
        // True here means the writer has finished, not that it succeeded: the tests with an
        // unwritable folder pass through this line as well. A failed ASSERT leaves only this
        // helper, and the test that called it goes on.
        ASSERT_TRUE(defaults->waitUntilWritten(std::chrono::seconds(10)));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Opens the default one-game store only if the test has not opened its own. The window is made
    // active before appear(), because several tests send key presses to it, and appear() is called
    // by hand as the screen's start. Tests that show the console a second time reset the old one
    // first.
    PimloxConsoleView& show()
    {
        if (!store)
            openStore();
        console = std::make_unique<PimloxConsoleView>(*model, *store, *defaults);
        console->resize(1280, 760);
        console->show();
        QApplication::setActiveWindow(console.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(console.get()));
        console->appear();
        return *console;
    }

    // The console holds the controller: game mode on and every game handler cleared.
    void expectConsoleInput() const
    {
        EXPECT_TRUE(model->isGameMode());
        EXPECT_FALSE(model->onGameShot);
        EXPECT_FALSE(model->onGameReload);
        EXPECT_FALSE(model->gameNeedsReload);
    }

    // Null while there is no overlay and also while the result card is shown, since the cast
    // accepts only a game card. It is asked anew at each use instead of being kept in a variable,
    // so a replaced card does no harm.
    PimloxGameCard* card() const { return qobject_cast<PimloxGameCard*>(console->overlayContent()); }
    // The same button carries one of two captions: START GAME for a fresh draw, RESUME GAME for a
    // run already under way. Null if neither is shown.
    QAbstractButton* launch() const
    {
        QAbstractButton* b = button(card(), "START GAME");
        return b ? b : button(card(), "RESUME GAME");
    }
    // Works the header out from the card's pending state through the card's own static function
    // and does not read a label, so it tests which header belongs to the state.
    QString header() const { return card() ? PimloxGameCard::headerLabel(card()->pending()) : QString(); }

    // Null when no run is open, and also when the open run belongs to another family, because the
    // cast to the duck run then fails.
    DuckGameSession* duckSession() const
    {
        auto* host = console->runHost();
        auto* run = host ? qobject_cast<PimloxDuckRun*>(host->view()) : nullptr;
        return run ? run->session() : nullptr;
    }

    // play() has to report the draw as running at once, while the briefing may follow only after
    // the event loop has turned, hence a plain check first and a poll second.
    void drawAndWaitForBriefing()
    {
        console->play();
        ASSERT_TRUE(console->drawing());
        ASSERT_TRUE(testsupport::spinUntil([&] { return console->briefing(); }));
    }

    // Goes from the home to a running game by way of the real launch button. Mouse mode stands in
    // for a controller that can aim, without which the button stays disabled. The button is looked
    // up afresh in each poll, as enabling it may change the card around it.
    void startRun()
    {
        drawAndWaitForBriefing();
        model->setMouseMode(true);
        ASSERT_TRUE(testsupport::spinUntil([&] { return card() && launch() && launch()->isEnabled(); }));
        QTest::mouseClick(launch(), Qt::LeftButton);
        ASSERT_TRUE(console->activeRun().has_value());
        ASSERT_NE(console->runHost(), nullptr);
    }
};

// The store holds one locked game, hence "0" beside "/ 1 UNLOCKED". The controller must already be
// held here, before anything has been pressed.
TEST_F(ConsoleTest, FirstLaunchShowsTheHomeWithTheControllerHeldAndNoCard)
{
    show();
    EXPECT_EQ(console->overlay(), PimloxConsoleView::Overlay::none);
    EXPECT_FALSE(console->modalVisible());
    expectConsoleInput();
    const auto& parts = console->home()->parts();
    EXPECT_EQ(parts.play->title(), "PLAY");
    EXPECT_EQ(parts.play->toolTip(), "Draw a game. Beat its score to unlock it.");
    EXPECT_TRUE(parts.play->isVisible());
    EXPECT_EQ(parts.unlocked->text(), "0");
    EXPECT_EQ(parts.total->text(), "/ 1 UNLOCKED");
    EXPECT_EQ(console->home()->counterAccessibleText(), "0 of 1 games unlocked");
}

// Follows one game through its whole life on a single console. The stage goes from selected to
// playing, then the pending game gives way to a result, and dismissing that empties the store of
// both while the unlock stays.
TEST_F(ConsoleTest, DrawBriefStartCheckpointFinishResultAndDismiss)
{
    show();
    drawAndWaitForBriefing();
    ASSERT_TRUE(store->pending());
    EXPECT_EQ(store->pending()->stage, PimloxPending::Stage::selected);
    EXPECT_EQ(console->overlay(), PimloxConsoleView::Overlay::briefing);
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(header(), "YOUR NEXT GAME");
    // Aiming is not ready: the launch button waits for the controller.
    EXPECT_FALSE(launch()->isEnabled());
    ASSERT_NE(button(card(), "USE MOUSE"), nullptr);
    QTest::mouseClick(button(card(), "USE MOUSE"), Qt::LeftButton);
    // Choosing the mouse makes the launch button usable and takes the choice itself off the card,
    // so both are looked up again instead of being reused.
    ASSERT_TRUE(testsupport::spinUntil([&] { return card() && launch() && launch()->isEnabled(); }));
    EXPECT_EQ(button(card(), "USE MOUSE"), nullptr);

    QTest::mouseClick(launch(), Qt::LeftButton);
    ASSERT_TRUE(console->activeRun());
    EXPECT_EQ(console->overlay(), PimloxConsoleView::Overlay::none);
    EXPECT_EQ(store->pending()->stage, PimloxPending::Stage::playing);
    EXPECT_TRUE(store->progress("ducks").hasPlayed);
    DuckGameSession* session = duckSession();
    ASSERT_NE(session, nullptr);
    // The screen attached and started the game, which handed its first checkpoint to the store.
    EXPECT_TRUE(session->hasStarted());
    // expectConsoleInput() demands an empty shot handler, so a filled one shows that the game has
    // taken the controller over from the console.
    EXPECT_TRUE(model->onGameShot);
    ASSERT_TRUE(store->pending()->checkpoint);
    EXPECT_EQ(*store->pending()->checkpoint, *session->checkpointData());

    // Pausing hands over a checkpoint within the call, so the store can be compared on the next
    // line without turning the event loop.
    session->pause("Game paused");
    EXPECT_EQ(*store->pending()->checkpoint, *session->checkpointData());

    // Game over: the store records it, the run closes and the result shows over the home.
    const PimloxUuid runID = store->pending()->id;
    // The handler is copied before it is called. Finishing closes the run, and the copy stays
    // callable whatever that does to the session's own handler.
    auto finish = session->onFinish;
    finish(3200);
    EXPECT_FALSE(store->pending());
    ASSERT_TRUE(store->result());
    EXPECT_EQ(store->result()->id, runID);
    EXPECT_TRUE(store->result()->newlyUnlocked);
    EXPECT_FALSE(console->activeRun());
    EXPECT_EQ(console->overlay(), PimloxConsoleView::Overlay::result);
    expectConsoleInput();
    auto* result = qobject_cast<PimloxResultCard*>(console->overlayContent());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->parts().headline->text(), "GAME UNLOCKED!");
    EXPECT_EQ(result->parts().score->text(), "3,200");
    // The home stays in sight beneath the result but is disabled, so a click cannot reach PLAY
    // before the result is dismissed.
    EXPECT_TRUE(console->home()->isVisible());
    EXPECT_FALSE(console->home()->isEnabled());

    QTest::mouseClick(result->parts().done, Qt::LeftButton);
    EXPECT_FALSE(store->result());
    EXPECT_EQ(console->overlay(), PimloxConsoleView::Overlay::none);
    EXPECT_TRUE(console->home()->isEnabled());
    EXPECT_EQ(store->unlockedCount(), 1);
    EXPECT_EQ(console->home()->parts().unlocked->text(), "1");
}

TEST_F(ConsoleTest, TheDrawWalksTheCatalogInOrderAndEndsOnTheDrawnGame)
{
    // Motion is needed here, since the walk over the covers is what the test watches.
    ReduceMotion::setOverride(false);
    openStore(
        { entry("ducks", ArcadeGame::ducks), entry("western", ArcadeGame::western), entry("rally", ArcadeGame::mini) });
    show();
    std::vector<std::string> seen;
    QObject::connect(console.get(), &PimloxConsoleView::stateChanged, console.get(), [&] {
        // The signal can come more than once for one step, so the focus token is compared with the
        // number of steps noted: with four noted, token 4 is a repeat and token 5 a new step.
        // Comparing ids would not do, because a walk that halts on "ducks" and then draws "ducks"
        // has the same id twice in a row.
        if (console->highlightedID() && (seen.empty() || console->focusToken() != int(seen.size())))
            seen.push_back(*console->highlightedID());
    });
    console->play();
    // The store settles on the game as soon as play() is called. The walk that follows only leads
    // up to it, so the drawn id can be read before the animation has run.
    ASSERT_TRUE(store->pending());
    const std::string drawn = store->pending()->gameID;
    EXPECT_TRUE(console->home()->parts().badge->isVisible());
    EXPECT_FALSE(console->home()->parts().play->isVisible());
    EXPECT_FALSE(console->home()->parts().calibrate->isEnabled());
    ASSERT_TRUE(testsupport::spinUntil([&] { return console->briefing(); }, 8000));
    // Ten steps through three games in catalog order: three full rounds make nine, the tenth is
    // "ducks" again, and the drawn game closes the list as the eleventh entry, whichever it is.
    const std::vector<std::string> expected { "ducks", "western", "rally", "ducks", "western", "rally", "ducks",
        "western", "rally", "ducks", drawn };
    EXPECT_EQ(seen, expected);
    // The highlight belongs to the walk and is cleared at its end, while the focus stays on the
    // drawn game.
    EXPECT_FALSE(console->highlightedID());
    EXPECT_EQ(console->focusID(), drawn);
    EXPECT_FALSE(console->drawing());
}

TEST_F(ConsoleTest, OnlyAnUnlockedUnstartedDrawCanBeSkipped)
{
    openStore({ entry("ducks", ArcadeGame::ducks) });
    show();
    drawAndWaitForBriefing();
    // Locked: no SKIP, and skipping does nothing.
    EXPECT_EQ(button(card(), "SKIP"), nullptr);
    const PimloxUuid first = store->pending()->id;
    // Called directly because the card offers no button for it. The rule has to hold in the
    // console itself and not merely through the absence of a control.
    console->skipPending();
    EXPECT_EQ(store->pending()->id, first);
    EXPECT_FALSE(console->drawing());

    // Unlock the game through a finished run, then draw again.
    model->setMouseMode(true);
    ASSERT_TRUE(testsupport::spinUntil([&] { return card() && launch() && launch()->isEnabled(); }));
    QTest::mouseClick(launch(), Qt::LeftButton);
    auto finish = duckSession()->onFinish;
    // Drives the real finish path with 5000 points, enough to unlock the game, which is what makes
    // the next draw skippable.
    finish(5000);
    store->dismissResult();
    drawAndWaitForBriefing();
    ASSERT_NE(button(card(), "SKIP"), nullptr);
    const PimloxUuid second = store->pending()->id;
    QTest::mouseClick(button(card(), "SKIP"), Qt::LeftButton);
    EXPECT_TRUE(console->drawing());
    EXPECT_FALSE(console->briefing());
    ASSERT_TRUE(testsupport::spinUntil([&] { return console->briefing(); }));
    // With one game in the catalog the next draw must bring the same game again, so only the
    // pending id can show that a new draw took place.
    EXPECT_NE(store->pending()->id, second);
    EXPECT_EQ(header(), "YOUR NEXT GAME");
}

TEST_F(ConsoleTest, APendingGameReopensItsBriefingAtStartUpAndAStoredResultWins)
{
    {
        // Fills the store with no console around: a started game that has a checkpoint, as an
        // earlier session of the program would have left it.
        PimloxStore& first = openStore();
        ASSERT_TRUE(first.beginRandom());
        first.markStarted();
        first.saveCheckpoint(std::vector<std::uint8_t> { '{', '}' });
    }
    // The first store is gone before the second is opened. Both use the same UserDefaults object,
    // so this covers reading the document back but not the file on disk.
    store.reset();
    openStore();
    show();
    EXPECT_TRUE(console->briefing());
    EXPECT_EQ(console->overlay(), PimloxConsoleView::Overlay::briefing);
    EXPECT_EQ(header(), "PENDING GAME");
    EXPECT_EQ(launch()->text(), "RESUME GAME");
    EXPECT_EQ(button(card(), "SKIP"), nullptr);
    expectConsoleInput();
    // Closing it keeps the game; the home's button now reads CONTINUE and reopens it.
    QTest::mouseClick(button(card(), "Back to arcade"), Qt::LeftButton);
    EXPECT_EQ(console->overlay(), PimloxConsoleView::Overlay::none);
    EXPECT_EQ(console->home()->parts().play->title(), "CONTINUE");
    EXPECT_EQ(console->home()->parts().play->toolTip(), "Resume your pending game.");
    // Return does what the home's button does. With a game pending that means reopening its
    // briefing, so no draw may start.
    QTest::keyClick(console.get(), Qt::Key_Return);
    EXPECT_TRUE(console->briefing());
    EXPECT_FALSE(console->drawing());

    console.reset();
    // Ends the run behind the console's back, then reopens everything: a stored result must come
    // up by itself, ahead of any briefing.
    store->finish(store->pending()->id, 10);
    store.reset();
    openStore();
    show();
    EXPECT_FALSE(console->briefing());
    EXPECT_EQ(console->overlay(), PimloxConsoleView::Overlay::result);
}

TEST_F(ConsoleTest, AResultForAGameLeftOutOfTheCatalogShowsAsSavedGame)
{
    {
        // The game exists only in this first store's catalog. The second store is opened with the
        // default catalog, so the card cannot look the title up and falls back to "SAVED GAME",
        // while the 50 points to unlock must come from the stored result.
        PimloxStore& first = openStore({ entry("gone", ArcadeGame::western, 50) });
        ASSERT_TRUE(first.beginRandom());
        first.markStarted();
        first.finish(20);
    }
    store.reset();
    openStore();
    show();
    auto* result = qobject_cast<PimloxResultCard*>(console->overlayContent());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->parts().title->text(), "SAVED GAME");
    EXPECT_EQ(result->parts().progress->text(), "20 / 50 PTS TO UNLOCK");
}

// Game mode has to be off while the sheet is open and on again afterwards, with no game handler
// left behind. Both ways of opening it are tried: the settings control and the calibrate key.
TEST_F(ConsoleTest, TheSetupSheetTurnsGameModeOffAndClosingItHoldsTheControllerAgain)
{
    show();
    QTest::mouseClick(console->home()->parts().settings, Qt::LeftButton);
    EXPECT_TRUE(console->showController());
    EXPECT_TRUE(console->modalVisible());
    EXPECT_FALSE(model->isGameMode());
    EXPECT_NE(console->controllerSetup(), nullptr);
    EXPECT_TRUE(console->sheet()->isVisible());
    // While the sheet is shown the home's keys do nothing.
    QTest::keyClick(console.get(), Qt::Key_Return);
    EXPECT_FALSE(store->pending());
    // The button is found by its object name, so renaming "sheetDone" breaks this lookup.
    auto* done = console->sheet()->findChild<QPushButton*>("sheetDone");
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_FALSE(console->showController());
    EXPECT_FALSE(console->sheet()->isVisible());
    expectConsoleInput();

    // CALIBRATE in mouse mode (or without motion) opens the sheet as well.
    model->setMouseMode(true);
    QTest::keyClick(console.get(), Qt::Key_C);
    EXPECT_TRUE(console->showController());
}

// Opening the sheet must pause the run, store its checkpoint and take the controller from it.
// Closing it gives the controller back but leaves the pause for the player to end.
TEST_F(ConsoleTest, TheSheetFromARunDetachesTheGameAndClosingItReattachesWithoutResuming)
{
    show();
    startRun();
    DuckGameSession* session = duckSession();
    EXPECT_FALSE(session->paused());
    auto* screen = qobject_cast<PimloxDuckRun*>(console->runHost()->view())->screen();
    QTest::mouseClick(screen->parts().settings, Qt::LeftButton);
    EXPECT_TRUE(console->showController());
    EXPECT_EQ(session->controller(), nullptr);
    EXPECT_FALSE(model->isGameMode());
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Game paused");
    EXPECT_EQ(*store->pending()->checkpoint, *session->checkpointData());

    console->setShowController(false);
    EXPECT_EQ(session->controller(), model.get());
    EXPECT_TRUE(model->isGameMode());
    EXPECT_TRUE(model->onGameShot);
    // Gives a resume that comes on a later turn time to show itself. The controller can aim here,
    // so the run staying paused is a rule of the sheet and not a matter of waiting for aim.
    testsupport::spinFor(20);
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Game paused");
}

TEST_F(ConsoleTest, LeavingARunShowsTheHomeAndHoldsTheControllerOnTheNextTurn)
{
    show();
    startRun();
    auto* screen = qobject_cast<PimloxDuckRun*>(console->runHost()->view())->screen();
    QTest::mouseClick(screen->parts().leave, Qt::LeftButton);
    EXPECT_FALSE(console->activeRun());
    EXPECT_TRUE(console->home()->isVisible());
    // Leaving is not finishing: the game stays pending in its playing stage, so it can be resumed
    // later.
    EXPECT_EQ(store->pending()->stage, PimloxPending::Stage::playing);
    // Detaching left game mode; the console takes it back one turn later.
    EXPECT_FALSE(model->isGameMode());
    testsupport::spinFor(10);
    expectConsoleInput();
}

TEST_F(ConsoleTest, TheWallHoldsStillWhileARunIsShownAndDriftsAndSavesAgainOnTheHome)
{
    show();
    startRun();
    // Set only after startRun(), so the draw itself still goes the quick way and only the wall
    // sees motion allowed.
    ReduceMotion::setOverride(false);
    PimloxMosaic* wall = console->home()->parts().wall;
    // Makes the wall count its window as the key one, so the drift does not hang on what the test
    // platform says about focus.
    wall->setKeyWindowCheck([] { return true; });
    clock->advance(60); // long past the pause that the draw's focus started
    QSignalSpy writes(store.get(), &PimloxStore::changed);
    // Three seconds of ticks, 30 a second.
    auto tick = [&] {
        // Moves the fixture's clock and ticks the wall by hand, so the three seconds pass at once
        // and the number of steps is exact: 90 ticks of 1/30 second.
        for (int i = 0; i < 90; ++i) {
            clock->advance(1.0 / 30);
            wall->ambientTick();
        }
    };

    const double during = wall->offset();
    tick();
    EXPECT_EQ(wall->offset(), during) << "the wall is not shown behind the run screen";
    EXPECT_EQ(writes.count(), 0) << "nothing moved, so nothing is saved";

    auto* screen = qobject_cast<PimloxDuckRun*>(console->runHost()->view())->screen();
    QTest::mouseClick(screen->parts().leave, Qt::LeftButton);
    ASSERT_TRUE(console->home()->isVisible());
    testsupport::spinFor(10);
    // Leaving the run may itself have changed the store, so counting starts again from zero before
    // the drift is measured.
    writes.clear();
    const double home = wall->offset();
    tick();
    // One drift step for each of the 90 ticks. Only the distance counts, since the wall may be
    // moving in either direction; the small tolerance is for the rounding in 90 additions.
    EXPECT_NEAR(std::abs(wall->offset() - home), 90 * PimloxMosaic::driftStep, 1e-6);
    // The drifting position is saved at most once in any half second.
    EXPECT_GE(writes.count(), 5);
    // Three seconds hold six half-second slots. Five is allowed as well, because the last slot may
    // not be full when the ticks end.
    EXPECT_LE(writes.count(), 6);
    // Half a second is 15 ticks, so the saved position may trail the wall by 15 steps, with one
    // more allowed for rounding at the edge.
    EXPECT_NEAR(store->mosaicOffset().y(), wall->offset(), 16 * PimloxMosaic::driftStep + 1e-6)
        << "the last save is at most half a second old";
}

// Counts what the cards of a wall paint, in square points.
class PaintedArea final : public QObject
{
public:
    qint64 area = 0;

protected:
    // Adds up the rectangles of each paint event's region, which do not overlap: a strip of 100 x
    // 1 and a box of 20 x 10 add 300. The event is passed on to the base class, which lets it
    // through, so the cards still paint.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            for (const QRect& box : static_cast<QPaintEvent*>(event)->region())
                area += qint64(box.width()) * box.height();
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(ConsoleTest, TheDriftingHomeOnScreenEqualsTheHomePaintedWholeAndRepaintsOnlyWhatItUncovers)
{
    // The whole built-in catalog makes the wall taller than its window. It needs room for the five
    // moves below, which the check on maxOffset() confirms.
    openStore(PimloxGame::catalog());
    show();
    ReduceMotion::setOverride(false);
    PimloxMosaic* wall = console->home()->parts().wall;
    PimloxPlayButton* play = console->home()->parts().play;
    wall->setKeyWindowCheck([] { return true; });
    // The covers decode on their own thread; each one that arrives repaints its cards.
    QElapsedTimer waited;
    // Measured in real time, because the covers are decoded on a real thread that the fixture's
    // clock does not drive.
    waited.start();
    auto coversLoaded = [&] {
        for (const PimloxCoverCard* card : wall->findChildren<PimloxCoverCard*>())
            if (!card->cover().image())
                return false;
        return true;
    };
    while (waited.elapsed() < 5000 && !coversLoaded())
        testsupport::spinFor(20);
    // Lets the repaints caused by the last covers run out, so they are not counted as part of the
    // first move.
    testsupport::spinFor(50);
    ASSERT_TRUE(play->isVisible());
    ASSERT_GT(wall->maxOffset(), 8.0);

    PaintedArea painted;
    for (PimloxCoverCard* card : wall->findChildren<PimloxCoverCard*>())
        card->installEventFilter(&painted);
    // The budget for one move: a strip one point high over the full width, and in addition twice
    // the play button's area. A wall that repainted all its cards would go far beyond it.
    const qint64 uncovered = wall->width(); // one point of wall, all across
    const qint64 underPlay = 2 * qint64(play->width()) * play->height();
    for (int move = 1; move <= 5; ++move) {
        SCOPED_TRACE(move);
        // The wall is shown at whole points, so only a change of the rounded offset moves the
        // picture: going from 10.4 to 10.5 turns 10 into 11.
        const long shown = std::lround(wall->offset());
        // Ticks until the rounded offset changes, at most eight times. The check below wants
        // exactly one point more, so the drift step must be under a point yet large enough to
        // cross one within eight ticks. Anyone changing driftStep has to keep both in mind.
        for (int tick = 0; tick < 8 && std::lround(wall->offset()) == shown; ++tick) {
            clock->advance(1.0 / 30);
            wall->ambientTick();
        }
        ASSERT_EQ(std::lround(wall->offset()), shown + 1);
        // Cleared after the ticks and before the event loop turns, since that is when the posted
        // repaints run. The grab() further down also sends paint events to the cards, so the count
        // has to be checked before it and cleared again in the next round.
        painted.area = 0;
        testsupport::spinFor(30);
        EXPECT_GT(painted.area, 0);
        // At a fractional ratio a point is no whole number of device pixels: the wall repaints.
        const double ratio = console->devicePixelRatioF();
        if (ratio == std::round(ratio)) {
            EXPECT_LE(painted.area, uncovered + underPlay)
                << "a step of the drift paints the strip it uncovers and what stands under the play button";
        }
        // The offscreen platform hands back the window's first width x height device pixels: all of
        // them at ratio 1.
        const QImage onScreen
            = console->screen()->grabWindow(console->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        // grab() paints the window anew from nothing, while the screen image is the result of
        // scrolling and partial repaints. Equal pixels mean the shortcut left no stale area. Both
        // are turned into the same format and size first, as images that differ in either do not
        // compare equal.
        const QImage whole
            = console->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(QRect(QPoint(), onScreen.size()));
        ASSERT_FALSE(onScreen.isNull());
        EXPECT_TRUE(onScreen == whole) << "the window shows what painting it whole shows";
    }
}

TEST_F(ConsoleTest, LateCheckpointsAndScoresOfAClosedRunAreIgnored)
{
    show();
    startRun();
    DuckGameSession* session = duckSession();
    // Copies of the handlers outlive the run's closing, which lets the test call them late, as a
    // session that has not been deleted yet could.
    auto checkpoint = session->onCheckpoint;
    auto finish = session->onFinish;
    finish(40);
    ASSERT_TRUE(store->result());
    // Kept by value, because the store's own result is what the late calls might alter.
    const PimloxResult result = *store->result();
    // The finished run's session keeps calling: nothing changes.
    finish(9999);
    checkpoint(std::vector<std::uint8_t> { '{', '}' });
    EXPECT_EQ(*store->result(), result);
    EXPECT_EQ(store->progress("ducks").bestScore, 40);

    // A newer draw is pending: the old run still cannot touch it.
    store->dismissResult();
    // Draws straight through the store and marks the game started, so the pending run is in the
    // playing stage, the one in which a stray checkpoint or score could do damage. It is even the
    // same game, so only the run's identity can tell the two apart.
    ASSERT_TRUE(store->beginRandom());
    store->markStarted();
    const PimloxPending pending = *store->pending();
    checkpoint(std::vector<std::uint8_t> { '{', '}' });
    finish(9999);
    EXPECT_EQ(*store->pending(), pending);
    EXPECT_FALSE(store->result());
}

TEST_F(ConsoleTest, QuittingPausesTheRunningGameAndStoresItsLastCheckpoint)
{
    show();
    startRun();
    DuckGameSession* session = duckSession();
    ASSERT_FALSE(session->paused());
    QSignalSpy writes(store.get(), &PimloxStore::changed);
    // A slow disk: the last checkpoint is still on its way when the program ends.
    defaults->setWriteHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
    // Invoked by name, because the signal is private to QCoreApplication and cannot be emitted
    // from here. The direct call runs the directly connected slots before it returns, and the
    // program itself keeps running.
    ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Game paused");
    // One change in the store: the checkpoint taken by the pause. A second would mean the quit
    // path saves twice.
    EXPECT_EQ(writes.count(), 1);
    ASSERT_TRUE(store->pending()->checkpoint);
    EXPECT_EQ(*store->pending()->checkpoint, *session->checkpointData());
    // The file holds it once the program's bounded wait at quit is over.
    ASSERT_TRUE(defaults->waitUntilWritten(UserDefaults::quitWriteBound));
    defaults->setWriteHook(nullptr);
    {
        // A second UserDefaults over the same path reads what is in the file. Rereading through
        // `defaults` would also succeed with values that exist only in memory.
        UserDefaults onDisk(defaults->filePath());
        PimloxStore reread(onDisk, { entry("ducks", ArcadeGame::ducks) });
        ASSERT_TRUE(reread.pending());
        EXPECT_EQ(reread.pending()->checkpoint, store->pending()->checkpoint);
    }

    // Opening it again restores it paused, and the host resumes it once the controller is ready.
    console.reset();
    testsupport::spinFor(5);
    // Takes the aim away again, so the reopened briefing has to wait for the controller before the
    // run can be resumed.
    model->setMouseMode(false);
    show();
    ASSERT_TRUE(console->briefing());
    console->setShowController(false);
    EXPECT_FALSE(launch()->isEnabled());
    model->setMouseMode(true);
    ASSERT_TRUE(testsupport::spinUntil([&] { return card() && launch() && launch()->isEnabled(); }));
    QTest::mouseClick(launch(), Qt::LeftButton);
    ASSERT_NE(duckSession(), nullptr);
    // Right after the launch the restored run is still paused; the resume follows on a later turn.
    // Checking both catches a run that starts moving before the controller is attached.
    EXPECT_TRUE(duckSession()->paused());
    EXPECT_TRUE(testsupport::spinUntil([&] { return duckSession() && !duckSession()->paused(); }));
}

TEST_F(ConsoleTest, AFailedSaveIsToldOnceOverWhateverShowsAndPlayGoesOn)
{
    show();
    EXPECT_EQ(console->saveNotice(), nullptr);
    console.reset();
    store.reset();

    // Settings that cannot be written: their folder's place is taken by a file.
    {
        QFile blocker(dir.path() + "/blocked");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // The path now runs through a plain file, so the settings folder cannot be created and each
    // write fails. The store was reset above, before the defaults it was built on are replaced
    // here.
    defaults = std::make_unique<UserDefaults>(dir.path() + "/blocked/console.ini");
    openStore();
    settle();
    // Nothing has been played yet: opening the store is enough to start a write, and its failure
    // is known before the console is built. The notice must therefore come up with the screen and
    // not only on a later signal.
    ASSERT_TRUE(store->savesFailing());
    show();
    PimloxSaveNotice* notice = console->saveNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    QStringList lines;
    for (const QLabel* label : notice->findChildren<QLabel*>())
        lines << label->text();
    EXPECT_EQ(lines, (QStringList { PimloxSaveNotice::headline, PimloxSaveNotice::detail }));

    // The game starts and runs as ever, with the notice still on top of its screen.
    startRun();
    ASSERT_NE(duckSession(), nullptr);
    EXPECT_FALSE(duckSession()->paused());
    const QPoint middle = notice->geometry().center();
    // childAt() returns the topmost child at that point, which may be a label inside the notice,
    // so the notice itself and anything within it are both accepted.
    QWidget* under = console->childAt(middle);
    EXPECT_TRUE(under == notice || notice->isAncestorOf(under));
    // At the set height of 760 the notice has to end above 190, in the top quarter of the screen,
    // so it leaves the playing field free.
    EXPECT_LT(notice->geometry().bottom(), console->height() / 4);

    // Put away, it is not told again by later failures.
    QTest::mouseClick(notice, Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible());
    // Pausing and resuming with a settle() after each lets the failures reach the store one by
    // one, so a notice that came back at the second one would be caught.
    duckSession()->pause("Game paused");
    settle();
    duckSession()->resume();
    settle();
    EXPECT_TRUE(store->savesFailing());
    EXPECT_EQ(console->saveNotice(), notice);
    EXPECT_FALSE(notice->isVisible());
}

TEST_F(ConsoleTest, TheSaveNoticeGoesWhenSavingWorksAgainAndComesBackWithANewFailure)
{
    console.reset();
    store.reset();
    const QString folder = dir.path() + "/settings";
    // Puts a plain file where the folder was, which makes the next write fail. The settings file
    // goes with the folder, so what is on disk after unblock() comes from later writes.
    const auto block = [&] {
        ASSERT_TRUE(QDir(folder).removeRecursively());
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    };
    const auto unblock = [&] {
        ASSERT_TRUE(QFile::remove(folder));
        ASSERT_TRUE(QDir().mkpath(folder));
    };
    ASSERT_TRUE(QDir().mkpath(folder));
    defaults = std::make_unique<UserDefaults>(folder + "/console.ini");
    openStore();
    settle();
    show();
    startRun();
    DuckGameSession* session = duckSession();
    ASSERT_NE(session, nullptr);
    settle();
    // While saving works there is no notice object at all; it is made at the first failure. From
    // then on the same object is shown and hidden, which is why the pointer taken below stays
    // valid to the end of the test.
    EXPECT_EQ(console->saveNotice(), nullptr);

    // Shown on a failure.
    block();
    session->pause("Game paused");
    settle();
    PimloxSaveNotice* notice = console->saveNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());

    // Gone once a write reaches the disk again: its word that nothing is kept is no longer true.
    unblock();
    // The state changes only when a write has gone through, so something has to be saved first.
    // Pausing and resuming the session provide those writes throughout this test.
    session->resume();
    settle();
    EXPECT_FALSE(store->savesFailing());
    EXPECT_FALSE(notice->isVisible());

    // Put away by the player, it comes back with a failure after that success.
    block();
    session->pause("Game paused");
    settle();
    ASSERT_TRUE(notice->isVisible());
    // A dismissal lasts for one stretch of failures. The steps below go through dismissal, success
    // and new failure: the success must not bring the notice back, and the failure after it must.
    QTest::mouseClick(notice, Qt::LeftButton);
    EXPECT_FALSE(notice->isVisible());
    unblock();
    session->resume();
    settle();
    EXPECT_FALSE(notice->isVisible());
    block();
    session->pause("Game paused");
    settle();
    EXPECT_EQ(console->saveNotice(), notice);
    EXPECT_TRUE(notice->isVisible());
    unblock();
}

TEST_F(ConsoleTest, ARestoredRunWaitsPausedWhileTheControllerCannotAim)
{
    show();
    startRun();
    // Leaves behind a started game with a checkpoint, which the host below then restores from the
    // store.
    duckSession()->pause("Game paused");
    auto* screen = qobject_cast<PimloxDuckRun*>(console->runHost()->view())->screen();
    QTest::mouseClick(screen->parts().leave, Qt::LeftButton);
    testsupport::spinFor(5);
    // Mouse mode off and no motion: the run is opened directly (the card would not allow it).
    model->setMouseMode(false);
    PimloxRunContext context;
    context.run = *store->pending();
    context.controller = model.get();
    context.store = store.get();
    context.bestScores = defaults.get();
    // A host built by hand, apart from the console, with the pieces the console would give it. It
    // needs the matching disappear() at the end, before it goes out of scope while the controller
    // and store live on.
    PimloxRunHost host(entry("ducks", ArcadeGame::ducks), context);
    host.appear();
    testsupport::spinFor(10);
    auto* session = qobject_cast<PimloxDuckRun*>(host.view())->session();
    EXPECT_TRUE(session->paused());
    // This message tells a restored run waiting for the player from one paused in play, which says
    // "Game paused".
    EXPECT_EQ(session->pauseMessage(), "Your game is saved. Resume when you are ready.");
    host.disappear();
}

TEST_F(ConsoleTest, TheHostPicksTheRunViewByFamilyAndShowsNothingForAnUnknownMiniGame)
{
    openStore();
    // This pending game was never drawn from the store. The hosts are only built and not made to
    // appear, as the view is already chosen on construction.
    PimloxPending run;
    run.gameID = "nowhere";
    PimloxRunContext context;
    context.run = run;
    context.controller = model.get();
    context.store = store.get();
    context.bestScores = defaults.get();
    // The mini family alone is not enough: the id must also name a known mini game, or the host is
    // left with a null view, which callers have to allow for.
    PimloxRunHost unknown(entry("nowhere", ArcadeGame::mini), context);
    EXPECT_EQ(unknown.view(), nullptr);
    PimloxRunHost rally(entry("rally", ArcadeGame::mini), context);
    EXPECT_NE(qobject_cast<PimloxMiniRunView*>(rally.view()), nullptr);
    PimloxRunHost western(entry("western", ArcadeGame::western), context);
    EXPECT_NE(qobject_cast<PimloxWesternRun*>(western.view()), nullptr);
}

// Covers the three states a player can see: no source of aim, the mouse, and a streaming
// controller. Each is reached by changing the model, and the label must follow without the home
// being reopened.
TEST_F(ConsoleTest, TheConnectionButtonFollowsTheAimSource)
{
    show();
    PimloxConsoleHome* home = console->home();
    EXPECT_EQ(home->connectionLabel(), "DISCONNECTED");
    EXPECT_EQ(home->connectionColor(), PimloxStyle::white(0.5));
    model->setMouseMode(true);
    EXPECT_EQ(home->connectionLabel(), "MOUSE MODE");
    EXPECT_EQ(home->connectionColor(), PimloxStyle::cyan());
    model->setMouseMode(false);
    readyToAim();
    EXPECT_EQ(home->connectionLabel(), "CONNECTED");
    // Streaming: CALIBRATE centres instead of opening the sheet.
    QTest::mouseClick(home->parts().calibrate, Qt::LeftButton);
    EXPECT_TRUE(model->centering());
    EXPECT_FALSE(console->showController());
    EXPECT_EQ(home->calibrateTitle(), "KEEP STILL…");
    // While centring is under way the button is disabled, so a second press cannot start it again.
    EXPECT_FALSE(home->parts().calibrate->isEnabled());
}

TEST_F(ConsoleTest, AnEmptyCatalogDisablesPlay)
{
    // The empty braces are passed as an empty vector and do not fall back to the default catalog.
    // The store then exists, so show() does not open one of its own.
    openStore({});
    show();
    EXPECT_FALSE(console->home()->parts().play->isEnabled());
    EXPECT_EQ(console->home()->counterAccessibleText(), "0 of 0 games unlocked");
    QTest::keyClick(console.get(), Qt::Key_Return);
    EXPECT_FALSE(store->pending());
    EXPECT_FALSE(console->drawing());
}

TEST_F(ConsoleTest, InspectingAnUnlockedGameOffersADirectPickOnlyWhileNothingIsPending)
{
    // Both unlocked through the legacy best scores.
    defaults->setInteger("duckHuntBestScore", 5000);
    defaults->setInteger("westernBestScore", 5000);
    openStore({ entry("ducks", ArcadeGame::ducks), entry("western", ArcadeGame::western) });
    show();
    console->setInspected(entry("western", ArcadeGame::western));
    ASSERT_NE(card(), nullptr);
    EXPECT_EQ(header(), "GAME FILE");
    ASSERT_NE(button(card(), "PLAY THIS GAME"), nullptr);
    EXPECT_TRUE(button(card(), "PLAY THIS GAME")->isEnabled());
    // A direct pick goes straight to the briefing with no draw in between, so the pending game and
    // the open briefing are checked at once. The card's header is read only after the event loop
    // has turned.
    QTest::mouseClick(button(card(), "PLAY THIS GAME"), Qt::LeftButton);
    EXPECT_FALSE(console->inspected());
    EXPECT_TRUE(console->briefing());
    ASSERT_TRUE(store->pending());
    EXPECT_EQ(store->pending()->gameID, "western");
    testsupport::spinFor(5);
    EXPECT_EQ(header(), "YOUR NEXT GAME");
    EXPECT_NE(button(card(), "SKIP"), nullptr);
}

// What a test reads of a run's session, whatever its family.
struct SessionProbe
{
    // The three session classes are reached through functions and not a common base, so one test
    // body can serve all families. Each function asks the live session when it is called and does
    // not return a value from the time the probe was made.
    std::function<bool()> started;
    std::function<bool()> paused;
    std::function<std::string()> message;
    std::function<std::optional<std::vector<std::uint8_t>>()> checkpoint;
    std::function<bool()> attached;
};

// Tries the duck run, then the western, and takes what is left to be a mini run without checking,
// so the view must belong to one of the three. The functions hold a plain pointer to the session
// and may be called only while that run is open.
SessionProbe probe(PimloxRunView* view)
{
    if (auto* duck = qobject_cast<PimloxDuckRun*>(view)) {
        DuckGameSession* s = duck->session();
        return { [s] { return s->hasStarted(); }, [s] { return s->paused(); }, [s] { return s->pauseMessage(); },
            [s] { return s->checkpointData(); }, [s] { return s->controller() != nullptr; } };
    }
    if (auto* western = qobject_cast<PimloxWesternRun*>(view)) {
        WesternGameSession* s = western->session();
        return { [s] { return s->hasStarted(); }, [s] { return s->paused(); }, [s] { return s->pauseMessage(); },
            [s] { return s->checkpointData(); }, [s] { return s->controller() != nullptr; } };
    }
    auto* mini = qobject_cast<PimloxMiniRunView*>(view);
    MiniGameSession* s = &mini->run()->session();
    return { [s] { return s->hasStarted(); }, [s] { return s->paused(); }, [s] { return s->pauseMessage(); },
        [s] { return s->checkpointData(); }, [s] { return s->controller() != nullptr; } };
}

TEST_F(ConsoleTest, EveryFamilyRunsThroughTheStoreDetachesForTheSheetAndPausesAtQuit)
{
    for (const auto& [id, family] : std::vector<std::pair<std::string, ArcadeGame>> {
             { "ducks", ArcadeGame::ducks }, { "western", ArcadeGame::western }, { "tennis", ArcadeGame::mini } }) {
        SCOPED_TRACE(id);
        console.reset();
        testsupport::spinFor(5);
        store.reset();
        // Drops the stored document once the old store is gone, so each family begins without the
        // pending game of the one before it. The order matters, since a living store could write
        // its document again.
        defaults->remove(PimloxStore::documentKey);
        openStore({ entry(id, family) });
        show();
        model->setMouseMode(false);
        startRun();
        ASSERT_NE(console->runHost()->view(), nullptr);
        const SessionProbe session = probe(console->runHost()->view());
        ASSERT_TRUE(testsupport::spinUntil([&] { return session.started() && !session.paused(); }));
        ASSERT_TRUE(store->pending()->checkpoint);
        EXPECT_TRUE(model->isGameMode());
        EXPECT_TRUE(model->onGameShot);

        // The run's settings: the game lets go first, then the sheet opens with game mode off.
        QAbstractButton* settings = nullptr;
        // Each run screen has its own settings control, so it is found by its accessible name or
        // tool tip. Leaving out the first letter makes "Settings" and "settings" both match.
        for (QAbstractButton* b : console->runScreen()->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(console->runScreen())
                && (b->accessibleName().contains("ettings") || b->toolTip().contains("ettings")))
                settings = b;
        if (settings) {
            QTest::mouseClick(settings, Qt::LeftButton);
            EXPECT_TRUE(console->showController());
            EXPECT_FALSE(session.attached());
            EXPECT_FALSE(model->isGameMode());
            EXPECT_TRUE(session.paused());
            console->setShowController(false);
            EXPECT_TRUE(session.attached());
            EXPECT_TRUE(model->isGameMode());
            testsupport::spinFor(10);
            EXPECT_TRUE(session.paused());
            EXPECT_EQ(session.message(), "Game paused");
        } else {
            ADD_FAILURE() << "no settings control on the run screen";
        }

        // Quit: paused with "Game paused", the last checkpoint written.
        ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
        EXPECT_TRUE(session.paused());
        EXPECT_EQ(session.message(), "Game paused");
        // The quit handler has to store the checkpoint the paused session now holds. The reread
        // below goes through the same defaults object, so it checks the saved document without
        // waiting for the disk.
        EXPECT_EQ(store->pending()->checkpoint, session.checkpoint());
        PimloxStore reread(*defaults, { entry(id, family) });
        EXPECT_EQ(reread.pending()->checkpoint, store->pending()->checkpoint);
    }
}

} // namespace

TEST_F(ConsoleTest, OnASlowDiskEveryFamilyKeepsItsFramesAndNeverPausesItself)
{
    // Real time: a frame that waits for the disk is a stall the session sees.
    HostClock::setShared(nullptr);
    for (const auto& [id, family] : std::vector<std::pair<std::string, ArcadeGame>> { { "ducks", ArcadeGame::ducks },
             { "western", ArcadeGame::western }, { "block-breaker", ArcadeGame::mini } }) {
        SCOPED_TRACE(id);
        console.reset();
        testsupport::spinFor(5);
        store.reset();
        defaults->remove(PimloxStore::documentKey);
        // Waits until the removal has been written, so a write left over from the previous family
        // does not run into this one's measurement.
        settle();
        openStore({ entry(id, family) });
        show();
        model->setMouseMode(false);
        startRun();
        const SessionProbe session = probe(console->runHost()->view());
        ASSERT_TRUE(testsupport::spinUntil([&] { return session.started() && !session.paused(); }));

        // Every write of the settings file now takes 400 ms, longer than the sessions' stall limit.
        defaults->setWriteHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(400)); });
        int commits = 0;
        // Counts changes of the store by reference to a local, so the connection is cut by hand
        // before this round ends and the counter goes out of scope.
        QMetaObject::Connection counting = QObject::connect(store.get(), &PimloxStore::changed, [&] { ++commits; });
        // A real timer that hides the fixture's `clock` member for the rest of the loop body; the
        // gaps measured here must be real time.
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longestGap = 0;
        bool pausedItself = false;
        QTimer frames;
        frames.setTimerType(Qt::PreciseTimer);
        // Stands in for the frames: each tick measures the time since the last one, so anything
        // that blocks the event loop shows up as a long gap. A pause is remembered once seen, as
        // the game might be resumed again before the check.
        QObject::connect(&frames, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestGap = std::max(longestGap, now - last);
            last = now;
            pausedItself = pausedItself || session.paused();
        });
        frames.start(16);
        // Long enough for two checkpoints of a second each, and the writes they start.
        testsupport::spinFor(2600);
        frames.stop();
        QObject::disconnect(counting);
        EXPECT_GE(commits, 2);
        EXPECT_FALSE(pausedItself) << session.message();
        // The event loop, and so every frame, kept going while the disk was busy.
        EXPECT_LT(longestGap, 250);

        // Once the writer is done the file holds the latest checkpoint.
        defaults->setWriteHook(nullptr);
        // The hook is removed first, so only a write already under way still takes the long time,
        // and the wait here stays short.
        settle();
        // Reads the file through a new UserDefaults, so the comparison covers what reached the
        // disk and not the values in memory.
        UserDefaults reread(defaults->filePath());
        PimloxStore again(reread, { entry(id, family) });
        ASSERT_TRUE(again.pending());
        EXPECT_EQ(again.pending()->checkpoint, store->pending()->checkpoint);
    }
}

TEST_F(ConsoleTest, ACardKeepsToItsContentAndStaysCentredWhenTheSetupRowComesAndGoes)
{
    show();
    drawAndWaitForBriefing();
    // True when the card has exactly the size it asks for and sits in the middle. One pixel of
    // play is needed: a card 401 high in a window of 760 leaves 359, which does not halve, so its
    // centre may land on 379 or 380.
    auto centredAtItsOwnSize = [&] {
        PimloxGameCard* c = card();
        if (!c)
            return false;
        const QSize wanted = c->sizeHint();
        const QRect area = console->rect();
        return c->size() == wanted && std::abs(c->geometry().center().x() - area.center().x()) <= 1
            && std::abs(c->geometry().center().y() - area.center().y()) <= 1;
    };
    ASSERT_TRUE(testsupport::spinUntil(centredAtItsOwnSize));
    // Measured only after the card has settled at its own size; a height taken during layout would
    // make both comparisons below meaningless.
    const int withSetupRow = card()->height();

    // Aiming becomes ready: the setup row goes and the card shrinks around what is left.
    model->setMouseMode(true);
    ASSERT_TRUE(testsupport::spinUntil([&] { return card() && !button(card(), "SET UP AIRPOD"); }));
    EXPECT_TRUE(testsupport::spinUntil([&] { return centredAtItsOwnSize() && card()->height() < withSetupRow; }))
        << "card " << card()->height() << " high, wants " << card()->sizeHint().height();

    // Back to the earbud: the row returns and the card grows again, still centred.
    model->setMouseMode(false);
    ASSERT_TRUE(testsupport::spinUntil([&] { return card() && button(card(), "SET UP AIRPOD"); }));
    // The height has to return exactly to the first value, so a card that kept some of its old
    // size after shrinking and growing would be noticed.
    EXPECT_TRUE(testsupport::spinUntil([&] { return centredAtItsOwnSize() && card()->height() == withSetupRow; }))
        << "card " << card()->height() << " high, wants " << card()->sizeHint().height();
}

namespace {

using Bytes = std::vector<std::uint8_t>;

// Turns the record into its compact JSON text and copies that byte for byte, the form in which the
// store is given checkpoints.
Bytes bytesOf(const nlohmann::json& record)
{
    const std::string text = record.dump();
    return Bytes(text.begin(), text.end());
}

// A checkpoint of the game that reads well but describes a game that could never end (or never draw).
Bytes endlessCheckpoint(const std::string& id)
{
    if (id == "ducks") {
        DuckHuntEngine e(DuckHuntEngine::sessionSeed);
        e.start();
        e.score = 4321;
        e.phase = DuckHuntEngine::Phase::falling;
        // Doubles near 1e18 lie 128 apart, so a fall in small steps would leave the duck where it
        // is and the falling phase would not end. The rest of the engine is as start() left it,
        // which keeps the record readable.
        e.duck = DuckHuntEngine::Duck { { 0.5, -1e18 }, true, DuckHuntEngine::DuckPose::falling,
            DuckHuntEngine::DuckColor::red, 0 };
        return bytesOf(nlohmann::json { { "version", 1 }, { "engine", *e.toJson() }, { "soundEnabled", false } });
    }
    if (id == "western") {
        WesternEngine e;
        e.start();
        e.score = 4321;
        // Only the time of the next spawn is pushed far ahead. The record keeps its normal shape
        // and version, so refusing it takes a look at the values.
        e.nextSpawnTime = 1e6;
        return bytesOf(nlohmann::json { { "version", 1 }, { "engine", e.toJson() }, { "soundEnabled", false } });
    }
    for (const MiniGameDefinition& game : MiniGameLibrary::games())
        if (game.id == id) {
            // Starts from a proper state of that very game and adds a single wall 1e18 high, so
            // the entity is the only thing wrong with it. Mini games store a "state" and their
            // game id where the other two families store an "engine".
            MiniState state = game.makeState(9);
            state.score = 4321;
            MiniEntity wall;
            wall.id = 999;
            wall.kind = "wall";
            wall.x = 160;
            wall.y = 90;
            wall.w = 6;
            wall.h = 1e18;
            state.entities.push_back(wall);
            return bytesOf(nlohmann::json { { "version", 1 }, { "gameID", id }, { "state", state.toJson() } });
        }
    // An unknown id gives an empty checkpoint. scoreIn() finds no score in it, so a mistyped id
    // stops the test at its check for 4321.
    return {};
}

// The score a stored checkpoint of any family holds.
std::optional<std::int64_t> scoreIn(const Bytes& checkpoint)
{
    // Parsing without exceptions turns unreadable bytes into a discarded value, which is not an
    // object, and the function ends with no score. Each key is checked before it is read, because
    // indexing a constant record by an absent key is undefined.
    const auto record = nlohmann::json::parse(checkpoint.begin(), checkpoint.end(), nullptr, false);
    for (const char* part : { "engine", "state" })
        if (record.is_object() && record.contains(part) && record[part].contains("score"))
            return record[part]["score"].get<std::int64_t>();
    return std::nullopt;
}

} // namespace

TEST_F(ConsoleTest, ARefusedCheckpointStartsTheDrawnGameAfreshAndKeepsTheRestOfTheStore)
{
    for (const auto& [id, family] : std::vector<std::pair<std::string, ArcadeGame>> {
             { "ducks", ArcadeGame::ducks }, { "western", ArcadeGame::western }, { "marble-run", ArcadeGame::mini } }) {
        SCOPED_TRACE(id);
        console.reset();
        testsupport::spinFor(5);
        store.reset();
        defaults->remove(PimloxStore::documentKey);
        // A game played before, the mosaic moved, and the drawn game's saved run damaged.
        {
            // Leaves behind everything a refused checkpoint could take with it: a best score of
            // 700, a moved mosaic and a started run. The damaged checkpoint comes last, as that
            // run's saved state.
            PimloxStore& before = openStore({ entry(id, family) });
            ASSERT_TRUE(before.beginRandom());
            before.markStarted();
            before.finish(700);
            before.dismissResult();
            before.saveMosaicOffset(QPointF(12, 34));
            ASSERT_TRUE(before.beginRandom());
            before.markStarted();
            before.saveCheckpoint(endlessCheckpoint(id));
        }
        const auto progress = store->progressData();
        const PimloxPending saved = *store->pending();
        // Confirms that the store took the damaged record as it is. Only then does the score of 0
        // further down prove that the game was started afresh, since a restored one would show
        // 4321.
        ASSERT_EQ(scoreIn(*saved.checkpoint), 4321);
        store.reset();
        openStore({ entry(id, family) });
        show();
        ASSERT_TRUE(console->briefing());
        // The mosaic as the home has placed it.
        const QPointF mosaic = store->mosaicOffset();
        model->setMouseMode(true);
        ASSERT_TRUE(testsupport::spinUntil([&] { return card() && launch() && launch()->isEnabled(); }));
        QTest::mouseClick(launch(), Qt::LeftButton);
        ASSERT_NE(console->runHost(), nullptr);
        ASSERT_NE(console->runHost()->view(), nullptr);
        const SessionProbe session = probe(console->runHost()->view());
        ASSERT_TRUE(testsupport::spinUntil([&] { return session.started() && !session.paused(); }));

        // The same run goes on as a fresh game, whose checkpoints replace the damaged one.
        ASSERT_TRUE(store->pending());
        // The same id means that the run itself was kept and only its contents began anew; a
        // replacement draw would have a new id.
        EXPECT_EQ(store->pending()->id, saved.id);
        EXPECT_EQ(store->pending()->gameID, id);
        ASSERT_TRUE(store->pending()->checkpoint);
        EXPECT_EQ(scoreIn(*store->pending()->checkpoint), 0);
        // Nothing else is lost, also once the document is read back.
        EXPECT_EQ(store->progressData(), progress);
        EXPECT_EQ(store->progress(id).bestScore, 700);
        EXPECT_EQ(store->mosaicOffset(), mosaic);
        // Builds another store from the same defaults, which shows that the saved document, and
        // not just the open store, still holds the progress, the mosaic and the run.
        PimloxStore reread(*defaults, { entry(id, family) });
        EXPECT_EQ(reread.progressData(), progress);
        EXPECT_EQ(reread.mosaicOffset(), mosaic);
        ASSERT_TRUE(reread.pending());
        EXPECT_EQ(reread.pending()->id, saved.id);
    }
}
