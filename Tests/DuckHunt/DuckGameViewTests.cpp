// The duck hunt screen and playfield offscreen: labels, enabled states, the cards, the hooks,
// the picture's rules and a few pixels.
#include "DuckGameSessionFixture.h"

#include "DuckHunt/DuckArt.h"
#include "DuckHunt/DuckControls.h"
#include "DuckHunt/DuckGameView.h"
#include "DuckHunt/DuckPlayfield.h"
#include "Shell/Theme.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using Phase = DuckHuntEngine::Phase;

// Puts the duck hunt screen on top of the session fixture. A test sets the aim source or restores
// a checkpoint first, then calls makeView(), then view->appear(), because appear() is the step
// that puts the model in game mode and starts a new game when aiming is possible.
class DuckViewFixture : public DuckSessionFixture
{
protected:
    // Empty until makeView() runs. The rules tests that call only static functions leave it empty,
    // and TearDown() copes with that.
    std::unique_ptr<DuckGameView> view;
    // Counts calls of the settings hook; left below does the same for the leave hook. The view
    // gets both hooks as lambdas that capture this fixture.
    int configured = 0;
    int left = 0;

    DuckGameView& makeView()
    {
        // Keeps a session the test has already made, so a checkpoint restored into it survives;
        // otherwise a fresh one is made here.
        if (!session)
            makeSession();
        view = std::make_unique<DuckGameView>(
            *model, *session, [this] { ++configured; }, [this] { ++left; });
        view->resize(1280, 760);
        view->show();
        // Lets the show and layout events run, so that isVisible() and widget sizes mean something
        // when the test reads them.
        QCoreApplication::processEvents();
        return *view;
    }

    void TearDown() override
    {
        // The view was built on *model and *session, so it has to go before the base fixture's
        // teardown runs.
        view.reset();
        DuckSessionFixture::TearDown();
    }

    // Needs makeView() first, as it goes through the view pointer without a check.
    const DuckGameView::Parts& parts() const { return view->parts(); }

    // Saves the screen when PIMLOX_SNAPSHOT_DIR is set (to look at it).
    void snapshot(const char* name)
    {
        const QByteArray dir = qgetenv("PIMLOX_SNAPSHOT_DIR");
        QCoreApplication::processEvents();
        // The screen is rendered even when no directory is set, so each snapshot() call also runs
        // the painting code; only saving the file depends on the variable.
        const QImage image = view->grab().toImage();
        if (!dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
    }
};

TEST_F(DuckViewFixture, ShownWithAControllerThatCannotAimWaitsWithTheHint)
{
    makeView();
    view->appear();
    EXPECT_FALSE(session->hasStarted());
    // Game mode is on as soon as the screen appears, even though no game has started: it follows
    // the screen being shown, not the play.
    EXPECT_TRUE(model->isGameMode());
    EXPECT_FALSE(parts().card->isVisible());
    EXPECT_EQ(parts().pause->text(), "Pause");
    EXPECT_FALSE(parts().pause->isEnabled());
    EXPECT_FALSE(parts().shoot->isVisible());
    EXPECT_TRUE(parts().hint->isVisible());
    EXPECT_EQ(parts().hint->text(), "Connect and center your AirPod, or select Mouse to begin.");
    EXPECT_TRUE(parts().connect->isVisible());
    EXPECT_TRUE(parts().centre->isVisible());
    EXPECT_TRUE(parts().microphone->isVisible());
    snapshot("duck-waiting");

    // Choosing Mouse makes aiming possible and starts the game, not paused.
    parts().aimSource->segment(1)->click();
    EXPECT_TRUE(model->mouseMode());
    EXPECT_TRUE(session->hasStarted());
    EXPECT_FALSE(session->paused());
    EXPECT_FALSE(parts().hint->isVisible());
    EXPECT_FALSE(parts().connect->isVisible());
    EXPECT_FALSE(parts().centre->isVisible());
    EXPECT_FALSE(parts().microphone->isVisible());
    EXPECT_TRUE(parts().shoot->isVisible());
}

// A frame of the picture repaints the playfield and, of the board's other layers, only the thin band along the
// board's edge where its outline runs over the picture, at every window size.
TEST_F(DuckViewFixture, AFrameOfThePictureRepaintsThePlayfieldAndOnlyTheBoardsEdgeBand)
{
    model->setMouseMode(true);
    makeView();
    view->appear();
    ASSERT_TRUE(framesUntil(Phase::flying));
    QWidget* field = parts().playfield;
    QWidget* board = field->parentWidget();
    for (const QSize window : { QSize(1280, 760), QSize(2560, 1440), QSize(900, 1000) }) {
        SCOPED_TRACE(window.width());
        view->resize(window);
        // A resize only posts the layout request. Delivering it here gives the board and playfield
        // their new sizes before anything is measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Paints what the resize left dirty now, before the filter is installed, so that it is not
        // counted as part of the picture's frame.
        view->repaint();
        // What every layer of the board is asked to paint, in the board's coordinates.
        struct Collect : QObject
        {
            QRegion region;
            int fieldPaints = 0;
            QWidget* field = nullptr;
            // Sorts paint events into two kinds: the playfield's own are counted, those of the
            // other layers are gathered as a region. Uniting regions means that a pixel painted by
            // two layers counts once.
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (event->type() == QEvent::Paint) {
                    auto* widget = static_cast<QWidget*>(watched);
                    if (widget == field)
                        ++fieldPaints;
                    else
                        region += static_cast<QPaintEvent*>(event)->region().translated(
                            widget->mapTo(field->parentWidget(), QPoint()));
                }
                // Returning false passes the event on, so the widgets still paint as usual while
                // being watched.
                return false;
            }
        } collect;
        collect.field = field;
        // The board is watched as well as its descendants, since findChildren() leaves out the
        // object it is called on. Qt drops the filter when collect is destroyed at the end of the
        // pass, so each window size starts with fresh counts.
        board->installEventFilter(&collect);
        for (QWidget* child : board->findChildren<QWidget*>())
            child->installEventFilter(&collect);
        // repaint() paints before it returns, unlike update(), so the counts are complete on the
        // next line.
        field->repaint();
        EXPECT_EQ(collect.fieldPaints, 1);
        double area = 0;
        for (const QRect& r : collect.region)
            area += double(r.width()) * r.height();
        // The board's perimeter is 2 * (width + height), so the limit allows a band about 1.5
        // pixels deep on average. A board of 1000 by 600 may repaint 4800 pixels of its 600000; a
        // layer repainted in full would go far over.
        EXPECT_LE(area, 3.0 * (board->width() + board->height())) << area;
    }
}

// pixelSize() gives -1 for a font set in points, so this also fails if one of the controls gets
// its size that way.
TEST_F(DuckViewFixture, EveryTextOfTheControlStripIsAtSize11)
{
    makeView();
    const std::vector<std::pair<const char*, QWidget*>> texts { { "AirPods", parts().aimSource->segment(0) },
        { "Mouse", parts().aimSource->segment(1) }, { "connect", parts().connect }, { "centre", parts().centre },
        { "microphone", parts().microphone }, { "shoot", parts().shoot }, { "sound", parts().sound } };
    for (const auto& [name, widget] : texts)
        EXPECT_EQ(widget->font().pixelSize(), 11) << name;
}

TEST_F(DuckViewFixture, HeadsUpDisplayDuringTheIntroAndAfterThreeDucks)
{
    model->setMouseMode(true);
    makeView();
    view->appear();
    ASSERT_TRUE(session->hasStarted());
    EXPECT_EQ(parts().round->text(), "01");
    EXPECT_EQ(parts().score->text(), "000000");
    EXPECT_EQ(parts().target->text(), "TARGET 6/10");
    // During the intro the shells read 0 because the engine hands them out when the duck takes
    // off; the same label reads 3 of 3 once the phase is flying.
    EXPECT_EQ(parts().shells->accessibleName(), "Shots: 0 of 3");
    EXPECT_FALSE(parts().shoot->isEnabled());
    snapshot("duck-intro");

    ASSERT_TRUE(framesUntil(Phase::flying));
    EXPECT_EQ(parts().shells->accessibleName(), "Shots: 3 of 3");
    EXPECT_TRUE(parts().shoot->isEnabled());

    // Hit, escape, hit.
    auto duck = session->engine().duck->position;
    // The engine keeps the duck's position as fractions of the playfield from 0 to 1, and
    // shootAt() takes the same scale, so the position can be passed on unchanged.
    shootAt(duck.x, duck.y, now());
    ASSERT_TRUE(framesUntil(Phase::flying));
    // No shot is fired at the second duck, so it runs out its flight and escapes. That gives the
    // false in the middle of the results.
    ASSERT_TRUE(framesUntil(Phase::escaping));
    ASSERT_TRUE(framesUntil(Phase::flying));
    for (int i = 0; i < 20; ++i)
        frame();
    duck = session->engine().duck->position;
    // Aim runs from -1 to 1, so the duck's 0 to 1 position is doubled and shifted. For x = 0.4
    // that gives -0.2, and the added 0.15 makes it -0.05, or 0.475 of the width: the snapshot
    // shows the crosshair beside the duck rather than on it.
    model->mouseMoved(duck.x * 2 - 1 + 0.15, duck.y * 2 - 1 + 0.1);
    frame();
    snapshot("duck-flying");
    // The position was read before the last frame moved the duck, so the hit depends on the engine
    // accepting a shot slightly off the duck's centre.
    shootAt(duck.x, duck.y, now());
    frame();
    EXPECT_EQ(parts().hits->accessibleName(), "Hits: 2 of 3 ducks");
    EXPECT_EQ(session->engine().results, (std::vector<bool> { true, false, true }));
    EXPECT_EQ(parts().score->text(), "003000");
    snapshot("duck-hit");
}

TEST_F(DuckViewFixture, TextsOfRoundScoreTargetAndGameOver)
{
    EXPECT_EQ(DuckGameView::roundText(1), "01");
    EXPECT_EQ(DuckGameView::roundText(123), "123");
    EXPECT_EQ(DuckGameView::scoreText(0), "000000");
    // Scores are padded with zeros to six digits but not cut: 1234567 keeps its seven.
    EXPECT_EQ(DuckGameView::scoreText(4500), "004500");
    EXPECT_EQ(DuckGameView::scoreText(1234567), "1234567");
    EXPECT_EQ(DuckGameView::gameOverText(4500, 2), "4500 points · Round 2");
    // The target rises with the round and stops at 10, the number of ducks in a round, so round 57
    // asks for no more than round 20.
    const std::pair<std::int64_t, std::int64_t> targets[]
        = { { 10, 6 }, { 11, 7 }, { 13, 8 }, { 15, 9 }, { 20, 10 }, { 57, 10 } };
    for (auto [round, target] : targets)
        EXPECT_EQ(DuckGameView::roundTarget(round), target) << round;
}

TEST_F(DuckViewFixture, PauseCardAndTheHeaderButton)
{
    // Set before the view appears, so that aiming is already possible and appear() starts the game
    // at once.
    model->setMouseMode(true);
    makeView();
    view->appear();
    ASSERT_TRUE(framesUntil(Phase::flying));
    parts().pause->click();
    EXPECT_TRUE(session->paused());
    EXPECT_TRUE(parts().card->isVisible());
    EXPECT_EQ(parts().cardTitle->text(), "PAUSED");
    EXPECT_EQ(parts().cardSubtitle->text(), "Game paused");
    EXPECT_EQ(parts().pause->text(), "Resume");
    EXPECT_FALSE(parts().shoot->isEnabled());
    snapshot("duck-paused");
    parts().cardButton->click();
    EXPECT_FALSE(session->paused());
    EXPECT_FALSE(parts().card->isVisible());

    // Choosing the aim source that is already selected changes nothing.
    parts().aimSource->segment(1)->click();
    EXPECT_FALSE(session->paused());

    // Switching the aim source during play pauses with its own message.
    model->setMouseMode(false);
    // Leaving mouse mode with no centred controller makes aiming impossible. The game pauses by
    // itself, and the card's button stays disabled until there is an aim again.
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Input changed. Resume when your aim is ready.");
    EXPECT_FALSE(parts().cardButton->isEnabled()) << "cannot aim";
}

TEST_F(DuckViewFixture, WhileCentringTheCardsResumeIsDisabledButTheHeadersIsNot)
{
    readyToAim();
    makeView();
    view->appear();
    ASSERT_TRUE(session->hasStarted());
    // Pausing first brings up the card, so both ways of resuming can be compared while centring
    // runs.
    session->pause("Game paused");
    model->center();
    ASSERT_TRUE(model->centering());
    EXPECT_FALSE(parts().cardButton->isEnabled());
    EXPECT_TRUE(parts().pause->isEnabled());
    EXPECT_EQ(parts().centre->text(), "Centering…");
    EXPECT_FALSE(parts().centre->isEnabled());
    // The header button can still be clicked while centring, so here the refusal has to come from
    // the session and not from a disabled control.
    parts().pause->click();
    EXPECT_TRUE(session->paused()) << "resume refuses while centring";
}

TEST_F(DuckViewFixture, RestoredGameShowsTheSavedGameCardUntilResumed)
{
    makeSession();
    // The checkpoint goes in before the view exists. A restored game comes back paused, and
    // appear() must leave it so although mouse mode makes aiming possible.
    ASSERT_TRUE(session->restoreCheckpoint(checkpointOf([] {
        DuckHuntEngine e(DuckHuntEngine::sessionSeed);
        e.start();
        return e;
    }())));
    model->setMouseMode(true);
    makeView();
    view->appear();
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(parts().cardSubtitle->text(), "Your game is saved. Resume when you are ready.");
    parts().pause->click();
    EXPECT_FALSE(session->paused());
}

TEST_F(DuckViewFixture, GameOverCardLeavesThroughBackToConsoleOnly)
{
    // Builds a game one step from its end: index 9 is the tenth and last duck, ten misses fall
    // short of the target of 6, and the phase time is near the end of the laugh, so a single frame
    // leads to game over.
    DuckHuntEngine e(DuckHuntEngine::sessionSeed);
    e.start();
    e.round = 2;
    e.score = 4500;
    e.phase = Phase::dogLaugh;
    e.results = std::vector<bool>(10, false);
    e.encounterIndex = 9;
    e.phaseTime = 0.84;
    makeSession();
    ASSERT_TRUE(session->restoreCheckpoint(checkpointOf(e)));
    model->setMouseMode(true);
    makeView();
    view->appear();
    // The restored game is paused and would not advance, so it is resumed before the frame is run.
    session->resume();
    frame();
    ASSERT_EQ(session->engine().phase, Phase::gameOver);
    EXPECT_EQ(parts().cardTitle->text(), "GAME OVER");
    EXPECT_EQ(parts().cardSubtitle->text(), "4500 points · Round 2");
    EXPECT_EQ(parts().cardButton->text(), "BACK TO CONSOLE");
    EXPECT_FALSE(parts().pause->isEnabled());
    EXPECT_FALSE(parts().shoot->isEnabled());
    snapshot("duck-gameover");
    parts().cardButton->click();
    EXPECT_EQ(left, 1);
    // The final score is reported once, with the 4500 carried over from the checkpoint.
    EXPECT_EQ(finishes, std::vector<std::int64_t> { 4500 });
}

TEST_F(DuckViewFixture, SaveAndExitDetachesBeforeLeavingAndSettingsConfigures)
{
    model->setMouseMode(true);
    makeView();
    view->appear();
    ASSERT_TRUE(session->hasStarted());
    parts().settings->click();
    EXPECT_EQ(configured, 1);
    const std::size_t before = checkpoints.size();
    // Replaces the fixture's hook with one that also checks the order. It still stores the data,
    // so the count below shows that leaving writes exactly one more checkpoint.
    session->onCheckpoint = [this](const std::vector<std::uint8_t>& data) {
        EXPECT_EQ(left, 0) << "the last checkpoint comes before the host closes the run";
        checkpoints.push_back(data);
    };
    parts().leave->click();
    EXPECT_EQ(checkpoints.size(), before + 1);
    EXPECT_EQ(left, 1);
    // Leaving also takes the model out of game mode.
    EXPECT_FALSE(model->isGameMode());
}

TEST_F(DuckViewFixture, MicrophoneHidesTheSoundSwitchAndFailuresShowInOrange)
{
    makeView();
    view->appear();
    EXPECT_TRUE(parts().sound->isVisible());
    parts().sound->click();
    EXPECT_TRUE(session->soundEnabled());
    model->toggleMicrophone();
    EXPECT_FALSE(parts().sound->isVisible());
    EXPECT_EQ(parts().microphone->text(), "Connecting…");
    EXPECT_FALSE(parts().microphone->isEnabled());
    // The first meter report is what turns "Connecting…" into "Microphone on"; toggling alone does
    // not.
    capture->onMeter(-30, -40, 20, 1);
    EXPECT_EQ(parts().microphone->text(), "Microphone on");
    model->toggleMicrophone();
    EXPECT_TRUE(parts().sound->isVisible());
    // The switch is only hidden while the microphone is on. Its setting is kept and shows again
    // afterwards.
    EXPECT_TRUE(parts().sound->isChecked());

    // Makes the fake capture fail on the next start, and the message given here must reach the
    // screen word for word.
    capture->failWith = "The input could not be opened.";
    model->toggleMicrophone();
    ASSERT_EQ(model->audioState(), "error");
    EXPECT_TRUE(parts().audioMessage->isVisible());
    EXPECT_EQ(parts().audioMessage->text(), "The input could not be opened.");
}

TEST_F(DuckViewFixture, PointerMovesRepaintThePictureAtMostOncePerDisplayFrameAndShotsTakeTheLatestAim)
{
    model->setMouseMode(true);
    makeView();
    view->appear();
    ASSERT_TRUE(framesUntil(Phase::flying));
    DuckPlayfield* field = parts().playfield;
    const testsupport::Sweep sweep = testsupport::sweepPointer(field, field, 200);
    // The paints may exceed the display frames by 5 percent plus 2, which leaves room for timing
    // at both ends of the sweep: 100 frames allow 107 paints for the 200 moves.
    EXPECT_LE(sweep.paints, sweep.frames * 1.05 + 2);
    // Repaints are limited but the aim is not: it must match the last move, at 0.1 + 0.8 * 199 /
    // 200 = 0.896 of the width, which is 0.792 on the -1 to 1 scale.
    EXPECT_NEAR(model->aim().x, 2 * (0.1 + 0.8 * 199 / 200) - 1, 0.01);

    // A shot straight after a move, before any paint, goes where the pointer is.
    const QPointF point(field->width() * 0.3, field->height() * 0.2);
    QMouseEvent move(QEvent::MouseMove, point, field->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(field, &move);
    QTest::keyClick(view.get(), Qt::Key_Space);
    ASSERT_TRUE(session->lastShot());
    // lastShot() is in fractions of the playfield, not in aim units, so it compares directly with
    // the 0.3 and 0.2 used to place the pointer.
    EXPECT_NEAR(session->lastShot()->x, 0.3, 0.01);
    EXPECT_NEAR(session->lastShot()->y, 0.2, 0.01);
}

TEST_F(DuckViewFixture, KeysActOnlyWhileTheirControlIsShownAndEnabled)
{
    model->setMouseMode(true);
    makeView();
    view->activateWindow();
    view->appear();
    // Waits until the window is really active, because activateWindow() only asks for it and key
    // handling can depend on it.
    ASSERT_TRUE(testsupport::spinUntil([&] { return QApplication::activeWindow() == view.get(); }, 1000));
    // Space before the duck flies: the shoot button is disabled, nothing is fired.
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(session->engine().shotsRemaining, 0);
    ASSERT_TRUE(framesUntil(Phase::flying));
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(session->engine().shotsRemaining, 2) << "Space shoots once the duck flies";
    // P pauses and resumes.
    QTest::keyClick(view.get(), Qt::Key_P);
    EXPECT_TRUE(session->paused());
    QTest::keyClick(view.get(), Qt::Key_Space);
    // The count stays at 2 from the shot before the pause, which shows that Space was ignored and
    // not merely that the duck was missed.
    EXPECT_EQ(session->engine().shotsRemaining, 2) << "no shot while paused";
    QTest::keyClick(view.get(), Qt::Key_P);
    EXPECT_FALSE(session->paused());
    // In mouse mode the centre button is hidden, so C does nothing.
    QTest::keyClick(view.get(), Qt::Key_C);
    EXPECT_FALSE(model->centering());
}

TEST_F(DuckViewFixture, LeavingTheApplicationPausesAPlayingGame)
{
    model->setMouseMode(true);
    makeView();
    view->appear();
    // Emitting the signal by hand does not change what applicationState() returns, so the screen
    // has to act on the state passed with the signal.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Game paused");
}

// ---- The playfield -------------------------------------------------------------------------

TEST(DuckPlayfieldRules, BannersByPhase)
{
    DuckHuntEngine e(DuckHuntEngine::sessionSeed);
    e.start();
    e.round = 3;
    struct Case
    {
        Phase phase;
        // Ducks hit out of ten. It matters for roundComplete, where ten hits read as perfect and
        // six as a plain clear.
        int hits;
        const char* text; // empty: no banner
        bool lime;
    };
    const Case cases[] = {
        { Phase::roundIntro, 0, "ROUND 3", true },
        { Phase::escaping, 0, "FLY AWAY!", false },
        { Phase::dogHappy, 0, "HIT!", true },
        { Phase::roundComplete, 10, "PERFECT!", true },
        { Phase::roundComplete, 6, "ROUND CLEAR", true },
        { Phase::flying, 0, "", true },
        { Phase::dogLaugh, 0, "", true },
        { Phase::gameOver, 0, "", true },
    };
    for (const Case& c : cases) {
        e.phase = c.phase;
        e.results.assign(10, false);
        // Marks the first hits entries as true after the list was reset to ten misses, so no case
        // inherits results from the one before.
        std::fill_n(e.results.begin(), c.hits, true);
        const auto banner = DuckPlayfield::phaseBanner(e, false);
        SCOPED_TRACE(c.text);
        if (*c.text == 0) {
            EXPECT_FALSE(banner);
            // Without a banner there is nothing to look into, and reading an empty optional would
            // be undefined.
            continue;
        }
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->text, c.text);
        EXPECT_EQ(banner->colour, c.lime ? Theme::lime() : Theme::orange());
        EXPECT_FALSE(DuckPlayfield::phaseBanner(e, true)) << "no banner while paused";
    }
}

TEST(DuckPlayfieldRules, CrosshairPicturesLabelAndMouseMapping)
{
    EXPECT_TRUE(DuckPlayfield::showsCrosshair(true, false, Phase::flying));
    // The second and third checks each change one argument from the case that shows the crosshair,
    // so each condition is proven to hide it alone.
    EXPECT_FALSE(DuckPlayfield::showsCrosshair(false, false, Phase::flying));
    EXPECT_FALSE(DuckPlayfield::showsCrosshair(true, true, Phase::flying));
    EXPECT_FALSE(DuckPlayfield::showsCrosshair(true, false, Phase::gameOver));

    DuckHuntEngine e(DuckHuntEngine::sessionSeed);
    e.shotsRemaining = 0;
    EXPECT_EQ(DuckPlayfield::crosshairColour(e), Theme::orange());
    e.shotsRemaining = 1;
    EXPECT_EQ(DuckPlayfield::crosshairColour(e), QColor(Qt::white));

    DuckHuntEngine::Duck duck;
    duck.flapFrame = 2;
    EXPECT_EQ(DuckPlayfield::duckPicture(duck), "duck-flight-2");
    // In C++ -1 % 3 is -1, so a bare remainder would name a picture that does not exist. The frame
    // has to wrap round to 2.
    duck.flapFrame = -1;
    EXPECT_EQ(DuckPlayfield::duckPicture(duck), "duck-flight-2") << "a restored negative frame";
    duck.pose = DuckHuntEngine::DuckPose::falling;
    EXPECT_EQ(DuckPlayfield::duckPicture(duck), "duck-fall");
    EXPECT_EQ(DuckPlayfield::dogPicture(Phase::roundIntro), "dog-sniff");
    EXPECT_EQ(DuckPlayfield::dogPicture(Phase::dogLaugh), "dog-laugh");
    EXPECT_FALSE(DuckPlayfield::dogPicture(Phase::gameOver));

    e.round = 2;
    // The index counts from 0 and the label from 1, so 9 reads as duck 10.
    e.encounterIndex = 9;
    e.phase = Phase::dogLaugh;
    EXPECT_EQ(DuckPlayfield::accessibilityLabel(e), "Playfield. Duck missed. Round 2, duck 10.");
    // Adding 1 to the largest value would overflow, which is undefined for signed integers, so the
    // index must be limited before it is raised. The label stays at duck 10.
    e.encounterIndex = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(DuckPlayfield::accessibilityLabel(e), "Playfield. Duck missed. Round 2, duck 10.");

    const AimPoint centre = DuckPlayfield::aimAt({ 480, 270 }, { 960, 540 });
    EXPECT_DOUBLE_EQ(centre.x, 0);
    EXPECT_DOUBLE_EQ(centre.y, 0);
    // A playfield without a size must not cause a division by zero. The result is as for a size of
    // 1 by 1: 1 * 2 - 1 = 1 and 0.5 * 2 - 1 = 0.
    const AimPoint zero = DuckPlayfield::aimAt({ 1, 0.5 }, { 0, 0 });
    EXPECT_DOUBLE_EQ(zero.x, 1);
    EXPECT_DOUBLE_EQ(zero.y, 0);
}

TEST_F(DuckSessionFixture, PlayfieldClickFiresOnlyInMouseMode)
{
    makeSession();
    DuckPlayfield field(*model, *session);
    field.resize(960, 540);
    session->attach(*model);
    int shots = 0;
    AimPoint last;
    // Takes the place of the session's hook after attach(), so that clicks are counted here
    // instead of being fired in the game.
    model->onGameShot = [&](AimPoint p, double) {
        ++shots;
        last = p;
    };
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(480, 270));
    EXPECT_EQ(shots, 0) << "AirPods mode";
    model->setMouseMode(true);
    model->setGameMode(true);
    // Set again after the two mode changes, so that the count does not depend on what they do to
    // the hook.
    model->onGameShot = [&](AimPoint p, double) {
        ++shots;
        last = p;
    };
    QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(480, 270));
    EXPECT_EQ(shots, 1);
    EXPECT_DOUBLE_EQ(last.x, 0);
    EXPECT_DOUBLE_EQ(last.y, 0);
    QMouseEvent move(
        QEvent::MouseMove, QPointF(720, 135), QPointF(720, 135), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&field, &move);
    // 720 of 960 is 0.75, giving 0.75 * 2 - 1 = 0.5; 135 of 540 is 0.25, giving -0.5. Negative y
    // is the upper half.
    EXPECT_DOUBLE_EQ(model->aim().x, 0.5);
    EXPECT_DOUBLE_EQ(model->aim().y, -0.5);
}

TEST(DuckPlayfieldPicture, OrangeCrosshairWithoutShellsAndNoneWhilePaused)
{
    // A plain TEST has no fixture to create the application, and it has to exist before the
    // drawing code uses fonts and pictures.
    testsupport::app();
    DuckHuntEngine e(DuckHuntEngine::sessionSeed);
    e.start();
    e.phase = Phase::flying;
    e.shotsRemaining = 0;
    DuckPlayfield::Overlay o;
    o.canAim = true;
    o.aim = { 0.5, 0.5 }; // lower right quarter, away from duck and dog
    QImage image(400, 225, QImage::Format_ARGB32_Premultiplied);
    // An aim of 0.5 lies at 0.75 of each side: x = 300 of 400 and y = 168.75 of 225, so row 168.
    // The tick is read 15 pixels to the right of that centre.
    const QPoint tick(300 + 15, 168); // on the crosshair's right tick
    {
        // The inner scope ends the painter before the pixel is read, and before a second painter
        // opens on the same image.
        QPainter p(&image);
        DuckPlayfield::draw(p, image.size(), e, o);
    }
    EXPECT_EQ(QColor(image.pixel(tick)).rgb(), Theme::orange().rgb()) << "no shell left: orange";
    o.paused = true;
    {
        QPainter p(&image);
        // Draws over the same image, so the orange from the first pass disappears only because
        // draw() paints the scene over it again.
        DuckPlayfield::draw(p, image.size(), e, o);
    }
    EXPECT_NE(QColor(image.pixel(tick)).rgb(), Theme::orange().rgb());
}

TEST(DuckArtTint, HueRotationKeepsGreyAndAlphaAndTurnsRed)
{
    testsupport::app();
    QImage source(2, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(128, 128, 128, 255));
    source.setPixel(1, 0, qRgba(200, 30, 20, 128));
    // Converted to plain ARGB32 so that pixel() gives back colours that are not multiplied by
    // alpha; the half transparent red would otherwise lose precision.
    const QImage rotated = DuckArt::hueRotated(source, 190).convertToFormat(QImage::Format_ARGB32);
    const QRgb grey = rotated.pixel(0, 0);
    EXPECT_NEAR(qRed(grey), 128, 1);
    EXPECT_NEAR(qGreen(grey), 128, 1);
    EXPECT_NEAR(qBlue(grey), 128, 1);
    const QRgb red = rotated.pixel(1, 0);
    EXPECT_EQ(qAlpha(red), 128);
    // The source red has a hue of about 3 degrees. Turned by 190 it lands near 193, between cyan
    // at 180 and blue at 240.
    EXPECT_GT(qBlue(red), qRed(red)) << "190 degrees turns a red towards cyan and blue";
    // Kept: the same tinted picture twice.
    const QImage a = DuckArt::duckImage("duck-flight-0", DuckHuntEngine::DuckColor::blue);
    const QImage b = DuckArt::duckImage("duck-flight-0", DuckHuntEngine::DuckColor::blue);
    // Equal cache keys mean that both images share the same data, so the tint was computed once
    // and kept. The black duck must likewise share its data with the untinted picture.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    EXPECT_EQ(DuckArt::duckImage("duck-flight-0", DuckHuntEngine::DuckColor::black).cacheKey(),
        DuckArt::image("duck-flight-0").cacheKey());
}
