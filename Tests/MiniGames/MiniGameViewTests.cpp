// The mini-game screen: its faces (GET READY, running, PAUSED), texts and enabled rules, keys, pointer, and the
// run's life cycle on screen, against the real controller on fakes.
#include "MiniGames/MiniGameView.h"

#include "Controller/ControllerModelFixture.h"
#include "MiniGames/MiniGameCanvas.h"
#include "MiniGames/MiniGameLibrary.h"
#include "MiniGames/MiniGameSession.h"
#include "MiniGames/MiniGameViewParts.h"
#include "MiniGames/TestMiniGame.h"
#include "Shell/GameInputBar.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives the mini-game screen through real widget events and checks what it shows, what it does to
// the session and when it calls its host. Each test first sets the mouse mode and, if it needs
// one, its own session, then calls show(), which builds the view on the shared model and session
// and lets it appear. From there a change reaches the session by a key, a click, a model change or
// an application signal, and the test reads it back from the view's parts, the session state, the
// test game's log or the recorded checkpoints. Session and model must outlive the view, so
// tear-down runs in the reverse order of set-up.
struct ScreenFixture : ControllerFixture
{
    std::shared_ptr<testgame::Log> log = std::make_shared<testgame::Log>();
    std::unique_ptr<MiniGameSession> session;
    std::unique_ptr<MiniGameView> view;
    std::vector<Bytes> checkpoints;
    std::vector<std::string> calls;

    void SetUp() override
    {
        ControllerFixture::SetUp();
        make();
    }
    void TearDown() override
    {
        // The view goes first because it was built on *session and *model; the base fixture clears
        // up its own part last.
        view.reset();
        session.reset();
        ControllerFixture::TearDown();
    }

    // Replaces the session and records each checkpoint it reports. Call it before show(), which
    // passes *session to the view it builds.
    MiniGameSession& newSession(MiniGameDefinition game)
    {
        session = std::make_unique<MiniGameSession>(std::move(game), 42);
        session->onCheckpoint = [this](const Bytes& data) { checkpoints.push_back(data); };
        return *session;
    }
    MiniGameSession& newSession() { return newSession(testgame::make(log)); }

    // The screen in an active 1280 x 760 window, shown (appeared) by its host.
    MiniGameView& show(bool appear = true)
    {
        // A session made earlier by the test is kept, so restored runs and library games reach the
        // screen unchanged.
        if (!session)
            newSession();
        view = std::make_unique<MiniGameView>(
            *model, *session,
            [this] {
                // The session and model are read at the moment of the call, so the recorded text
                // proves the order: "configure:paused:detached" can only appear if the pause and
                // the detach came before the host was told.
                calls.push_back(std::string("configure:") + (session->paused() ? "paused" : "running")
                    + (model->isGameMode() ? ":attached" : ":detached"));
            },
            [this] {
                calls.push_back(std::string("exit:") + (session->paused() ? "paused" : "running")
                    + (model->isGameMode() ? ":attached" : ":detached"));
            });
        view->resize(1280, 760);
        view->show();
        QApplication::setActiveWindow(view.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        if (appear)
            view->appear();
        return *view;
    }

    const MiniGameView::Parts& parts() const { return view->parts(); }
    void press(Qt::Key key) { QTest::keyClick(view.get(), key); }
    QString text(QLabel* label) const { return label->text(); }
    // A point of the playfield in its own coordinates, as a fraction of its size.
    QPoint at(double fx, double fy) const
    {
        const QWidget* field = parts().playfield;
        // int() drops the fraction of a pixel, so the point can lie just short of the position
        // asked for; tests that compare positions allow a small tolerance for it.
        return QPoint(int(fx * field->width()), int(fy * field->height()));
    }
};

TEST_F(ScreenFixture, RunningInMouseModeShowsTheGameWithoutACard)
{
    model->setMouseMode(true);
    show();
    ASSERT_TRUE(session->hasStarted());
    EXPECT_FALSE(session->paused());
    EXPECT_FALSE(view->cardShown());
    EXPECT_FALSE(parts().resume->isVisible());

    EXPECT_EQ(parts().saveAndExit->text(), "SAVE & EXIT");
    EXPECT_EQ(parts().title->text(), "TEST GAME");
    EXPECT_EQ(parts().pause->text(), "PAUSE");
    EXPECT_TRUE(parts().pause->isEnabled());
    // The HUD pads the score to six digits, while the canvas's accessible name below gives the
    // plain number.
    EXPECT_EQ(text(parts().score), "000000");
    EXPECT_EQ(text(parts().lives), QString::fromUtf8("◆◆"));
    EXPECT_EQ(text(parts().time), "30");
    EXPECT_EQ(text(parts().message), "GO");
    EXPECT_TRUE(parts().message->isVisible());
    EXPECT_EQ(parts().instructions->text(), "Tap to drop a shot where you aim.");
    EXPECT_EQ(parts().inputBar->parts().action->text(), QString::fromUtf8("DROP · Space"));
    EXPECT_TRUE(parts().inputBar->parts().action->isVisible());
    EXPECT_TRUE(parts().inputBar->parts().action->isEnabled());
    EXPECT_EQ(parts().canvas->accessibleName(), "TEST GAME. Score 0. 2 lives.");

    // The playfield is 16:9 and sits above the HUD, inside the bordered block.
    const QRect field = parts().playfield->geometry();
    // Width and height are whole pixels, so the ratio can only come near 16:9.
    EXPECT_NEAR(double(field.width()) / field.height(), 16.0 / 9.0, 0.01);
    // QRect::bottom() is the last row inside the rectangle, so + 1 means that the HUD starts on
    // the very next row, with no gap and no overlap.
    EXPECT_EQ(parts().hud->geometry().top(), field.bottom() + 1);
    EXPECT_EQ(parts().hud->width(), parts().block->width());

    // No button takes the keyboard focus, so Space never presses one.
    for (QPushButton* b : view->findChildren<QPushButton*>())
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->text().toStdString();
}

TEST_F(ScreenFixture, TheMessageShowsUntilItsMoment)
{
    model->setMouseMode(true);
    MiniGameSession& s = newSession();
    show();
    // The clock is set to 40 points 0.05 s apart, ending 2 s after the start, with a tick at each
    // one.
    for (int k = 1; k <= 40; ++k) {
        clock->set(start + k * 0.05);
        s.tick();
    }
    ASSERT_GE(s.state().elapsed, 1.0);
    // isVisibleTo() asks whether the label itself is hidden, whatever the state of the windows
    // above the HUD.
    EXPECT_FALSE(parts().message->isVisibleTo(parts().hud));
    // The time left is rounded up, so with a duration of 30 the text "29" stands for an elapsed
    // time from 1 up to, but not including, 2 seconds.
    EXPECT_EQ(text(parts().time), "29");
}

TEST_F(ScreenFixture, ANewRunThatCannotStartWaitsWithGetReadyAndStartsWhenMouseIsChosen)
{
    // Earbud mode, not streaming: the controller cannot aim.
    show();
    ASSERT_FALSE(model->canAim());
    EXPECT_FALSE(session->hasStarted());
    // The card is shown for a waiting run as well as for a paused one; the title and the missing
    // RESUME button tell the two apart.
    EXPECT_TRUE(view->cardShown());
    EXPECT_EQ(view->cardTitle(), "GET READY");
    EXPECT_EQ(view->cardText(), "Connect your AirPod or select Mouse below.");
    EXPECT_FALSE(parts().resume->isVisible());
    EXPECT_FALSE(parts().pause->isEnabled());
    EXPECT_FALSE(parts().inputBar->parts().action->isEnabled());

    // Choosing the mouse is an aim-source change and a readiness change: the run starts, not pauses.
    model->setMouseMode(true);
    EXPECT_TRUE(session->hasStarted());
    EXPECT_FALSE(session->paused());
    EXPECT_FALSE(view->cardShown());
    EXPECT_TRUE(parts().pause->isEnabled());
}

TEST_F(ScreenFixture, ARestoredRunWaitsPausedWithItsMessageUntilResumed)
{
    // A saved game of the test game, taken from a running session.
    model->setMouseMode(true);
    // The donor is attached to the same model as the screen will be, so it has to be detached
    // again before the screen's own session takes over.
    MiniGameSession donor(testgame::make(log), 5);
    donor.attach(*model);
    donor.start();
    const auto saved = donor.checkpointData();
    ASSERT_TRUE(saved);
    donor.detach();
    // Without the mouse the model cannot aim, so the screen opens not ready and RESUME must be
    // visible but disabled.
    model->setMouseMode(false);

    // The checkpoint goes into a fresh session before show(), so the run is already restored when
    // the view first appears and must wait paused instead of starting.
    ASSERT_TRUE(newSession().restoreCheckpoint(*saved));
    show();
    EXPECT_TRUE(session->paused());
    EXPECT_TRUE(view->cardShown());
    EXPECT_EQ(view->cardTitle(), "PAUSED");
    EXPECT_EQ(view->cardText(), "Your game is saved. Resume when you are ready.");
    EXPECT_TRUE(parts().resume->isVisible());
    EXPECT_EQ(parts().resume->text(), "RESUME");
    EXPECT_FALSE(parts().resume->isEnabled());
    EXPECT_EQ(parts().pause->text(), "RESUME");
    EXPECT_FALSE(parts().pause->isEnabled());
    // The card's button sits inside the card.
    EXPECT_TRUE(parts().overlay->cardRect().contains(parts().resume->geometry()));

    // Ready: the aim-source change refreshes the pause message, and RESUME becomes available.
    model->setMouseMode(true);
    // The run was paused already, yet the message about the saved game gives way to the one about
    // the input.
    EXPECT_EQ(view->cardText(), "Input changed. Resume when you are ready.");
    ASSERT_TRUE(parts().resume->isEnabled());
    QTest::mouseClick(parts().resume, Qt::LeftButton);
    EXPECT_FALSE(session->paused());
    EXPECT_FALSE(view->cardShown());
}

TEST_F(ScreenFixture, AimSourceChangesPauseOnlyAStartedRun)
{
    model->setMouseMode(true);
    show();
    ASSERT_FALSE(session->paused());
    // Only growth of the count is checked, so the test does not depend on how many checkpoints the
    // start of the run or a single change produces.
    const std::size_t before = checkpoints.size();
    model->setMouseMode(false);
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Input changed. Resume when you are ready.");
    EXPECT_GT(checkpoints.size(), before);
    // Back to the mouse: paused again with the same message, and a fresh checkpoint.
    const std::size_t again = checkpoints.size();
    model->setMouseMode(true);
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Input changed. Resume when you are ready.");
    EXPECT_GT(checkpoints.size(), again);
}

TEST_F(ScreenFixture, PKeyTogglesOnlyWhileStartedAndReady)
{
    show();
    ASSERT_FALSE(session->hasStarted());
    // With no run started and no aim available, the key must neither start the run nor leave it
    // marked as paused.
    press(Qt::Key_P);
    EXPECT_FALSE(session->hasStarted());
    EXPECT_FALSE(session->paused());

    model->setMouseMode(true);
    ASSERT_TRUE(session->hasStarted());
    press(Qt::Key_P);
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Game paused");
    EXPECT_EQ(view->cardTitle(), "PAUSED");
    EXPECT_EQ(view->cardText(), "Game paused");
    press(Qt::Key_P);
    EXPECT_FALSE(session->paused());

    // Not ready (back on an earbud that is not streaming): the key does nothing.
    model->setMouseMode(false);
    // The change of aim source has paused the run by itself, so the last check shows that P does
    // not resume while the input is not ready.
    ASSERT_TRUE(session->paused());
    EXPECT_FALSE(parts().pause->isEnabled());
    press(Qt::Key_P);
    EXPECT_TRUE(session->paused());
}

TEST_F(ScreenFixture, SpaceFiresTheGamesActionOnlyWhileRunning)
{
    model->setMouseMode(true);
    show();
    clock->advance(0.02);
    press(Qt::Key_Space);
    EXPECT_EQ(log->actions, 1);
    press(Qt::Key_P);
    ASSERT_TRUE(session->paused());
    EXPECT_FALSE(parts().inputBar->parts().action->isEnabled());
    // Time passes before the second try, so the unchanged count is due to the pause and not to a
    // shot following too soon after the first.
    clock->advance(0.5);
    press(Qt::Key_Space);
    EXPECT_EQ(log->actions, 1);
}

TEST_F(ScreenFixture, SaveAndExitAndSettingsDetachBeforeCallingTheHost)
{
    model->setMouseMode(true);
    show();
    const std::size_t before = checkpoints.size();
    QTest::mouseClick(parts().saveAndExit, Qt::LeftButton);
    // The list holds exactly one entry, so the host is called once, with the session already
    // paused and the model out of game mode.
    EXPECT_EQ(calls, (std::vector<std::string> { "exit:paused:detached" }));
    EXPECT_EQ(session->pauseMessage(), "Game paused");
    EXPECT_GT(checkpoints.size(), before);

    // Leaving has detached the session, so the view must appear again before the second button can
    // be tried; the run is still paused and needs P to go on.
    view->appear();
    press(Qt::Key_P); // resume
    ASSERT_FALSE(session->paused());
    QTest::mouseClick(parts().inputBar->parts().settings, Qt::LeftButton);
    // The exit entry is still first in the list, so only the last entry is compared.
    EXPECT_EQ(calls.back(), "configure:paused:detached");
    EXPECT_EQ(session->pauseMessage(), "Game paused");
}

TEST_F(ScreenFixture, PointerAimsInMouseModeAndAClickFiresAtTheClickPoint)
{
    model->setMouseMode(true);
    show();
    QTest::mouseMove(parts().playfield, at(0.75, 0.25));
    // The aim runs from -1 to 1 across the playfield: 2 * 0.75 - 1 = 0.5 and 2 * 0.25 - 1 = -0.5.
    EXPECT_NEAR(model->aim().x, 0.5, 0.01);
    EXPECT_NEAR(model->aim().y, -0.5, 0.01);

    clock->advance(0.02);
    QTest::mouseClick(parts().playfield, Qt::LeftButton, {}, at(0.25, 0.5));
    ASSERT_EQ(log->actions, 1);
    ASSERT_EQ(session->state().entities.size(), 1u);
    // The game's field is 320 x 180 units, so the click at (0.25, 0.5) lands at 0.25 * 320 = 80
    // and 0.5 * 180 = 90. The pointer was at (0.75, 0.25) before, so this also shows that the
    // click moves the aim before it fires.
    EXPECT_NEAR(session->state().entities[0].x, 80, 1);
    EXPECT_NEAR(session->state().entities[0].y, 90, 1);

    // Paused: a click neither moves the aim nor fires, also on the dimmed card.
    press(Qt::Key_P);
    ASSERT_TRUE(session->paused());
    const AimPoint aim = model->aim();
    clock->advance(0.5);
    QTest::mouseClick(parts().playfield, Qt::LeftButton, {}, at(0.9, 0.9));
    EXPECT_EQ(log->actions, 1);
    // Had the click moved the aim, x would now be about 2 * 0.9 - 1 = 0.8 instead of the earlier
    // -0.5.
    EXPECT_EQ(model->aim().x, aim.x);
}

TEST_F(ScreenFixture, PointerMovesRepaintThePictureAtMostOncePerDisplayFrame)
{
    model->setMouseMode(true);
    show();
    // Running, the frames paint and the moves ride on them; paused, the moves alone are paced.
    for (const bool paused : { false, true }) {
        if (paused) {
            press(Qt::Key_P);
            ASSERT_TRUE(session->paused());
        }
        const testsupport::Sweep sweep = testsupport::sweepPointer(parts().playfield, parts().canvas, 200);
        // The slack is 5 % plus two paints: 60 frames allow 65 paints, far fewer than one for each
        // of the 200 moves.
        EXPECT_LE(sweep.paints, sweep.frames * 1.05 + 2) << (paused ? "paused" : "running");
        // Every move reached the aim.
        EXPECT_NEAR(model->aim().x, 2 * (0.1 + 0.8 * 199 / 200) - 1, 0.01);
    }
    // The last move is painted even with no frame and no other move after it.
    const testsupport::PaintCounter counter(parts().canvas);
    // The run is still paused from the second pass, so no game frame can bring this paint; it has
    // to come from the paced repaint that the last move left behind.
    EXPECT_TRUE(testsupport::spinUntil([&] { return counter.paints > 0; }, 500));
    // The canvas takes its input from 0 to 1 and the model from -1 to 1, so an aim of 0.792 must
    // arrive as 0.896.
    EXPECT_NEAR(parts().canvas->input().x, (model->aim().x + 1) / 2, 1e-9);
}

TEST_F(ScreenFixture, AShotRightAfterAMoveIsJudgedWithTheLatestAim)
{
    model->setMouseMode(true);
    show();
    clock->advance(0.02);
    testsupport::sweepPointer(parts().playfield, parts().canvas, 30, 0.25);
    // The last move is not painted yet when the shot comes.
    QMouseEvent move(QEvent::MouseMove, QPointF(at(0.75, 0.6)), parts().playfield->mapToGlobal(QPointF(at(0.75, 0.6))),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent() runs the handler before it returns and needs no turn of the event loop, so the
    // shot follows before the move has been painted.
    QCoreApplication::sendEvent(parts().playfield, &move);
    press(Qt::Key_Space);
    ASSERT_EQ(session->state().entities.size(), 1u);
    // The shot must land at 0.75 * 320 = 240 and 0.6 * 180 = 108, the place of the unpainted move
    // and not that of the sweep.
    EXPECT_NEAR(session->state().entities[0].x, 0.75 * 320, 1);
    EXPECT_NEAR(session->state().entities[0].y, 0.6 * 180, 1);
}

TEST_F(ScreenFixture, OutsideMouseModeTheClickDoesNothing)
{
    show();
    clock->advance(0.02);
    QTest::mouseClick(parts().playfield, Qt::LeftButton, {}, at(0.25, 0.5));
    EXPECT_EQ(log->actions, 0);
    EXPECT_EQ(model->aim().x, 0);
    // The click must not count as a shot in the controller model either, besides leaving the
    // game's log and the aim alone.
    EXPECT_EQ(model->shotCount(), 0);
}

TEST_F(ScreenFixture, LosingFocusOrQuittingPausesTheRun)
{
    model->setMouseMode(true);
    show();
    // The signal is emitted by hand, so the test does not depend on the desktop really moving the
    // focus.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Game paused");
    // Becoming active again must not resume the run: if it did, the P below would pause it and the
    // next check would fail.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    press(Qt::Key_P);
    ASSERT_FALSE(session->paused());

    // aboutToQuit is a private signal that code outside Qt cannot emit, so it is invoked by name;
    // the direct connection runs its handlers before the call returns.
    ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    EXPECT_TRUE(session->paused());
    EXPECT_EQ(session->pauseMessage(), "Game paused");
}

TEST_F(ScreenFixture, DisappearingDetachesAndPauses)
{
    model->setMouseMode(true);
    show();
    view->disappear();
    EXPECT_TRUE(session->paused());
    EXPECT_FALSE(model->isGameMode());
    // With no frame timer left, nothing keeps ticking a session whose screen is gone.
    EXPECT_FALSE(session->hasFrameTimer());
}

TEST_F(ScreenFixture, ALibraryGameDrawsInItsAccentAndFramesTheBlock)
{
    model->setMouseMode(true);
    newSession(*MiniGameLibrary::game("alien-attack"));
    show();
    EXPECT_EQ(parts().title->text(), "ALIEN ATTACK");
    EXPECT_EQ(text(parts().time), "75");
    // Pixels are read at widget coordinates, which match the image at a device pixel ratio of 1.
    // The 32-bit RGB format makes the values comparable with qRgb().
    const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint blockTopLeft = parts().block->mapTo(view.get(), QPoint(0, 0));
    // The border: the accent at opacity 0.6, here over the black screen beside the playfield.
    const QColor accent = session->game().accent;
    const QColor border(image.pixel(blockTopLeft + QPoint(1, parts().block->height() / 3)));
    EXPECT_NEAR(border.red(), accent.red() * 0.6, 2);
    EXPECT_NEAR(border.green(), accent.green() * 0.6, 2);
    EXPECT_NEAR(border.blue(), accent.blue() * 0.6, 2);
    // Column 1 is still border and column 2 is already black, so the border is two pixels wide.
    EXPECT_EQ(image.pixel(blockTopLeft + QPoint(2, parts().block->height() / 3)), qRgb(0, 0, 0));
    // The HUD's ink background.
    const QPoint hud = parts().hud->mapTo(view.get(), QPoint(8, parts().hud->height() / 2));
    EXPECT_EQ(image.pixel(hud), MiniPalette::ink().rgb());
    // The pictures are written only when this variable is set, to the folder it names; the checks
    // do not need them.
    if (qEnvironmentVariableIsSet("PIMLOX_SAVE_SCREENS"))
        image.save(qEnvironmentVariable("PIMLOX_SAVE_SCREENS") + "/mini-screen.png");

    // Paused: the card with its title, message and button over the dimmed playfield.
    press(Qt::Key_P);
    testsupport::spinFor(20);
    EXPECT_EQ(parts().pause->text(), "RESUME");
    // The button was laid out with "PAUSE" and now reads "RESUME", so it must have been given the
    // width its new text asks for.
    EXPECT_GE(parts().pause->width(), parts().pause->sizeHint().width());
    const QImage paused = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The card's rectangle is relative to the playfield here and is moved into the view's
    // coordinates to match the grabbed image.
    const QRect card = parts().overlay->cardRect().translated(parts().playfield->mapTo(view.get(), QPoint(0, 0)));
    EXPECT_EQ(paused.pixel(card.topLeft() + QPoint(3, 3)), MiniPalette::ink().rgb());
    // Outside the card the playfield is dimmed to 35 % of what the game drew there.
    const QPoint outside = card.topLeft() - QPoint(6, 6);
    // The same pixel is read from the running and the paused picture: a channel of 200 must come
    // out near 200 * 0.35 = 70.
    const QColor dimmed(paused.pixel(outside));
    const QColor drawn(image.pixel(outside));
    EXPECT_NEAR(dimmed.red(), drawn.red() * 0.35, 3);
    EXPECT_NEAR(dimmed.green(), drawn.green() * 0.35, 3);
    EXPECT_NEAR(dimmed.blue(), drawn.blue() * 0.35, 3);
    if (qEnvironmentVariableIsSet("PIMLOX_SAVE_SCREENS"))
        paused.save(qEnvironmentVariable("PIMLOX_SAVE_SCREENS") + "/mini-screen-paused.png");
}

// One row of the time table: the text that timeText() must give for a run of this duration after
// this elapsed time.
struct HudCase
{
    double duration;
    double elapsed;
    const char* time;
};

TEST(MiniGameViewTexts, ScoresLivesAndTimeLeft)
{
    EXPECT_EQ(MiniGameView::scoreText(0), "000000");
    EXPECT_EQ(MiniGameView::scoreText(42), "000042");
    // Six digits are a minimum width; a longer score is shown in full.
    EXPECT_EQ(MiniGameView::scoreText(1234567), "1234567");
    EXPECT_EQ(MiniGameView::livesText(0), "");
    EXPECT_EQ(MiniGameView::livesText(-3), "");
    EXPECT_EQ(MiniGameView::livesText(3), QString::fromUtf8("◆◆◆"));
    // At most eight marks are drawn, which also keeps a huge count from a restored state from
    // building an enormous string.
    EXPECT_EQ(MiniGameView::livesText(9), QString(QChar(0x25C6)).repeated(8));
    EXPECT_EQ(MiniGameView::livesText(std::numeric_limits<std::int64_t>::max()), QString(QChar(0x25C6)).repeated(8));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The time left is rounded up, held at 0 and padded to two digits. 60 - 0.25 = 59.75 gives
    // "60", 60 - 59.75 = 0.25 gives "01" and 90 - 80.5 = 9.5 gives "10". Past the end, and for a
    // NaN, the text is "00".
    const std::vector<HudCase> cases {
        { 60, 0, "60" },
        { 60, 0.25, "60" },
        { 60, 59.75, "01" },
        { 60, 60, "00" },
        { 60, 75, "00" },
        { 90, 80.5, "10" },
        { 600, 0, "600" },
        { 60, nan, "00" },
    };
    for (const HudCase& c : cases) {
        MiniState state;
        state.duration = c.duration;
        state.elapsed = c.elapsed;
        EXPECT_EQ(MiniGameView::timeText(state), c.time) << c.duration << " - " << c.elapsed;
    }
}

} // namespace
