// The game input bar: which controls show, their labels and enabled rules, and Space and C.
#include "Shell/GameInputBar.h"

#include "Shell/ShellControls.h"
#include "Shell/ShellViewFixture.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Works the bar through its buttons and through keys sent to its window, then reads both the
// controls and the controller model, so a label or enabled state is checked together with the
// state behind it. Each test calls open() first, because that makes the model as well as the bar.
// The scheduler is driven by hand: after a microphone change the tests run the posted work before
// they look at the result.
class BarFixture : public ShellViewFixture<GameInputBar>
{
protected:
    int configured = 0;
    GameInputBar& open()
    {
        // The callback is the bar's settings action; counting its calls lets a test prove that one
        // click runs it exactly once.
        return show({ 900, 80 }, [this] { ++configured; });
    }
};

TEST_F(BarFixture, MouseModeHidesTheConnectionButtons)
{
    auto& bar = open();
    const auto& p = bar.parts();
    EXPECT_FALSE(p.connect->isHidden());
    EXPECT_FALSE(p.centre->isHidden());
    EXPECT_FALSE(p.microphone->isHidden());
    EXPECT_TRUE(p.action->isHidden());
    // Segment 1 selects the mouse and segment 0 goes back to the controller; the bar must follow
    // the model both ways.
    p.aimSource->segment(1)->click();
    EXPECT_TRUE(model->mouseMode());
    EXPECT_TRUE(p.connect->isHidden());
    EXPECT_TRUE(p.centre->isHidden());
    EXPECT_TRUE(p.microphone->isHidden());
    p.aimSource->segment(0)->click();
    EXPECT_FALSE(model->mouseMode());
    EXPECT_FALSE(p.connect->isHidden());
    p.settings->click();
    EXPECT_EQ(configured, 1);
    EXPECT_EQ(p.settings->toolTip(), "Controller settings");
}

TEST_F(BarFixture, ConnectCentreAndTheirKey)
{
    auto& bar = open();
    const auto& p = bar.parts();
    EXPECT_EQ(p.connect->text(), "Connect");
    EXPECT_TRUE(p.connect->isEnabled());
    EXPECT_EQ(p.centre->text(), "Center · C");
    EXPECT_FALSE(p.centre->isEnabled());
    // The key has to obey the same rule as the disabled button: with no motion streaming, C must
    // not start centering.
    press(Qt::Key_C);
    EXPECT_FALSE(model->centering());
    p.connect->click();
    EXPECT_EQ(p.connect->text(), "Reconnect");
    stream(now(), 0.3);
    // Streaming swaps the two buttons: Reconnect becomes disabled and Center enabled, so the state
    // is asserted before either is checked.
    ASSERT_EQ(model->motionState(), "streaming");
    EXPECT_FALSE(p.connect->isEnabled());
    EXPECT_TRUE(p.centre->isEnabled());
    press(Qt::Key_C);
    EXPECT_TRUE(model->centering());
    EXPECT_EQ(p.centre->text(), "Centering…");
    EXPECT_FALSE(p.centre->isEnabled());
}

TEST_F(BarFixture, TheActionNeedsTheGameAndTheController)
{
    auto& bar = open();
    const auto& p = bar.parts();
    model->setMouseMode(true);
    // The first argument shows or hides the action, the second says whether the game accepts a
    // shot now, and the third is the label that " · Space" is added to.
    bar.setGame(true, false, "Serve");
    EXPECT_FALSE(p.action->isHidden());
    EXPECT_EQ(p.action->text(), "Serve · Space");
    EXPECT_FALSE(p.action->isEnabled());
    bool shot = false;
    model->setGameMode(true);
    // The handler is in place before the first press, so a shot let through while the game refuses
    // it would be noticed.
    model->onGameShot = [&](AimPoint, double) { shot = true; };
    press(Qt::Key_Space);
    EXPECT_FALSE(shot);
    bar.setGame(true, true, "Serve");
    ASSERT_TRUE(model->canFire());
    EXPECT_TRUE(p.action->isEnabled());
    press(Qt::Key_Space);
    EXPECT_TRUE(shot);
    // The controller's own gate holds even when the game allows it.
    model->setMouseMode(false);
    EXPECT_FALSE(model->canFire());
    EXPECT_FALSE(p.action->isEnabled());
    bar.setGame(false, true, "Serve");
    EXPECT_TRUE(p.action->isHidden());
}

TEST_F(BarFixture, MicrophoneLabelsAndTheOrangeMessage)
{
    auto& bar = open();
    const auto& p = bar.parts();
    EXPECT_EQ(p.microphone->text(), "Enable mic");
    EXPECT_TRUE(p.message->isHidden());
    model->toggleMicrophone();
    scheduler->runPosted();
    ASSERT_TRUE(model->isRequestingMic());
    EXPECT_EQ(p.microphone->text(), "Connecting audio…");
    EXPECT_FALSE(p.microphone->isEnabled());
    // The first meter reading is what ends the request: the label moves from "Connecting audio…"
    // to "Mic on" once the posted work has run.
    capture->onMeter(-40, -50, 10, 2);
    scheduler->runPosted();
    EXPECT_EQ(p.microphone->text(), "Mic on");
    EXPECT_TRUE(p.microphone->isEnabled());
    EXPECT_TRUE(p.message->isHidden());
    p.microphone->click();
    scheduler->runPosted();
    EXPECT_EQ(model->audioState(), "off");

    // Changed only after the microphone is off again, so the next toggle starts a new request and
    // meets the denial.
    permission->setStatus(MicrophonePermission::Status::denied);
    model->toggleMicrophone();
    scheduler->runPosted();
    ASSERT_EQ(model->audioState(), "denied");
    EXPECT_FALSE(p.message->isHidden());
    EXPECT_EQ(p.message->text().toStdString(), model->audioMessage());
}

} // namespace
