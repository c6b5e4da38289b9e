// The controller setup screen: test buttons and their keys, tiles, activity list and settings.
#include "Shell/ControllerView.h"

#include "Platform/SystemSettings.h"
#include "Shell/AimSurface.h"
#include "Shell/AudioMeter.h"
#include "Shell/ControllerViewParts.h"
#include "Shell/ShellControls.h"
#include "Shell/ShellViewFixture.h"
#include "Shell/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdlib>

namespace {

using Fixture = ShellViewFixture<ControllerView>;

// Reads the text colour from the palette, so it sees a colour set there and not one given by a
// style sheet.
QColor colourOf(const QLabel* label)
{
    return label->palette().color(QPalette::WindowText);
}

TEST(ControllerViewTexts, FormatsAsTheScreenShowsThem)
{
    EXPECT_EQ(ControllerView::hzText(24.6), "25");
    EXPECT_EQ(ControllerView::hzText(0), "0");
    EXPECT_EQ(ControllerView::sensitivityText(1.0), "1.0×");
    // The double nearest 1.05 lies slightly above it and rounds up, while 1.25 is held exactly and
    // the tie goes to the even digit, giving 1.2.
    EXPECT_EQ(ControllerView::sensitivityText(1.05), "1.1×");
    EXPECT_EQ(ControllerView::sensitivityText(1.25), "1.2×");
    EXPECT_EQ(ControllerView::sensitivityText(0.4), "0.4×");
    EXPECT_EQ(ControllerView::sensitivityText(3.0), "3.0×");
    EXPECT_EQ(ControllerView::smoothingText(0.2), "20 %");
    // Percentages are cut, not rounded: 0.29 * 100 comes to just under 29 in doubles, so 28 is
    // shown.
    EXPECT_EQ(ControllerView::smoothingText(0.29), "28 %");
    EXPECT_EQ(ControllerView::smoothingText(0), "0 %");
    EXPECT_EQ(ControllerView::smoothingText(1), "100 %");
    EXPECT_EQ(ControllerView::rewindText(30.9), "30 ms");
    EXPECT_EQ(ControllerView::rewindText(200), "200 ms");
    // The threshold is cut towards zero, so -16.7 reads -16, whereas the peak is rounded and the
    // same value reads -17.
    EXPECT_EQ(ControllerView::thresholdText(-16.7), "-16 dBFS");
    EXPECT_EQ(ControllerView::thresholdText(-50), "-50 dBFS");
    EXPECT_EQ(ControllerView::peakText(-16.7), "-17 dBFS");
    EXPECT_EQ(ControllerView::peakText(-23.4), "-23 dBFS");
    EXPECT_EQ(ControllerView::peakText(-99), "-99 dBFS");
    // Anything below -99 shows a dash instead of a number. The limit is tested before rounding,
    // since -99.01 would otherwise read -99.
    EXPECT_EQ(ControllerView::peakText(-99.01), "— dBFS");
    EXPECT_EQ(ControllerView::peakText(-120), "— dBFS");
    EXPECT_EQ(ControllerView::timingText(10.6, 3.2), "Buffer 11 ms · delivery +3 ms");
    EXPECT_EQ(ControllerView::reloadCountText(0), "0 reloads · press R to test with the keyboard");
    EXPECT_EQ(ControllerView::reloadCountText(1), "1 reloads · press R to test with the keyboard");
}

TEST_F(Fixture, AtLaunchNothingCanBePressedButTheResetButton)
{
    const auto& p = show({ 1280, 760 }).parts();
    EXPECT_EQ(p.centre->text(), "Center crosshair");
    EXPECT_FALSE(p.centre->isEnabled());
    EXPECT_EQ(p.testShot->text(), "Test shot");
    EXPECT_FALSE(p.testShot->isEnabled());
    EXPECT_EQ(p.reload->text(), "Reload · R");
    EXPECT_FALSE(p.reload->isEnabled());
    EXPECT_TRUE(p.reset->isEnabled());
    EXPECT_EQ(p.reset->toolTip(), "Reset test and reload all 6 bullets");
    // The keys are tried as well as the buttons, because a shortcut could reach the model even
    // while its button is disabled.
    press(Qt::Key_C);
    press(Qt::Key_Space);
    press(Qt::Key_R);
    EXPECT_FALSE(model->centering());
    EXPECT_EQ(model->shotCount(), 0);
    EXPECT_EQ(model->reloadCount(), 0);
}

TEST_F(Fixture, MouseModeShotsReloadsAndTheMagazineTile)
{
    const auto& p = show({ 1280, 760 }).parts();
    model->setMouseMode(true);
    // In mouse mode the centre button and C do nothing whatever the motion state.
    EXPECT_FALSE(p.centre->isEnabled());
    press(Qt::Key_C);
    EXPECT_FALSE(model->centering());

    // Mouse mode needs no centring, so the test shot is available at once. Reload stays off
    // because the magazine is still full.
    EXPECT_TRUE(p.testShot->isEnabled());
    EXPECT_FALSE(p.reload->isEnabled());
    EXPECT_FALSE(p.shots->isActive());
    press(Qt::Key_Space);
    EXPECT_EQ(model->shotCount(), 1);
    EXPECT_TRUE(p.shots->isActive());
    EXPECT_EQ(p.shots->valueLabel()->text(), "1");
    EXPECT_EQ(p.magazine->countLabel()->text(), "5");
    EXPECT_EQ(colourOf(p.magazine->countLabel()), Theme::lime());
    // The capsules go out from the end: with 5 bullets left, indexes 0 to 4 are lime and index 5
    // is dim.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p.magazine->capsuleColour(i), i < 5 ? Theme::lime() : Theme::white(0.1)) << i;
    EXPECT_EQ(p.magazine->accessibleName(), "Magazine: 5 of 6 bullets");

    // After one shot, reload and R work; a full magazine makes R do nothing again.
    EXPECT_TRUE(p.reload->isEnabled());
    wait(0.5);
    press(Qt::Key_R);
    EXPECT_EQ(model->reloadCount(), 1);
    EXPECT_EQ(p.magazine->countLabel()->text(), "6");
    EXPECT_FALSE(p.reload->isEnabled());
    press(Qt::Key_R);
    EXPECT_EQ(model->reloadCount(), 1);

    // Empty the magazine: orange 0, dim capsules, and neither the button nor Space fires.
    for (int i = 0; i < 6; ++i) {
        // Time passes before each shot so that the six do not share an instant. The reload above
        // filled the magazine, so the sixth click empties it.
        wait(0.3);
        p.testShot->click();
    }
    EXPECT_EQ(model->magazine().remaining, 0);
    EXPECT_EQ(p.magazine->countLabel()->text(), "0");
    EXPECT_EQ(colourOf(p.magazine->countLabel()), Theme::orange());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(p.magazine->capsuleColour(i), Theme::white(0.1));
    EXPECT_FALSE(p.testShot->isEnabled());
    // The count is remembered before Space is pressed, so the check holds whatever number of shots
    // came before.
    const auto shots = model->shotCount();
    press(Qt::Key_Space);
    EXPECT_EQ(model->shotCount(), shots);

    // The reset zeroes the count back to a white 0 and refills.
    p.reset->click();
    // The tile's number and its active state both come from the shot count, so a reset has to turn
    // the colour white again as well as the text to 0.
    EXPECT_EQ(p.shots->valueLabel()->text(), "0");
    EXPECT_FALSE(p.shots->isActive());
    EXPECT_EQ(colourOf(p.shots->valueLabel()), QColor(Qt::white));
    EXPECT_EQ(p.magazine->countLabel()->text(), "6");
}

// Follows the centre button through one full cycle: enabled by streaming motion, disabled with a
// new caption while centring runs, enabled again afterwards, and disabled once samples stop. The
// test shot becomes available only after the centring has finished.
TEST_F(Fixture, CentringFromStreamingMotion)
{
    const auto& p = show({ 1280, 760 }).parts();
    model->retryMotion();
    stream(now(), 0.5);
    ASSERT_EQ(model->motionState(), "streaming");
    EXPECT_TRUE(p.motion->isActive());
    EXPECT_EQ(colourOf(p.motion->valueLabel()), Theme::lime());
    EXPECT_TRUE(p.centre->isEnabled());
    EXPECT_FALSE(p.testShot->isEnabled()); // not centred yet

    // Only the plain key: Shift+C is not the centre key.
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ShiftModifier);
    EXPECT_FALSE(model->centering());
    press(Qt::Key_C);
    EXPECT_TRUE(model->centering());
    EXPECT_EQ(p.centre->text(), "Centering in 2 s…");
    EXPECT_FALSE(p.centre->isEnabled());
    // Samples have to keep arriving during the hold, so 2.05 seconds are streamed instead of just
    // waited. That is a little past the 2 seconds named on the button.
    stream(now(), 2.05);
    EXPECT_FALSE(model->centering());
    EXPECT_EQ(p.centre->text(), "Center crosshair");
    EXPECT_TRUE(p.centre->isEnabled());
    EXPECT_TRUE(p.testShot->isEnabled());

    // Without samples the stream goes stale: centre disabled, MOTION white.
    wait(3);
    // The assertion comes first so that a stream that has not gone stale is reported as such and
    // not as wrong colours.
    ASSERT_NE(model->motionState(), "streaming");
    EXPECT_FALSE(p.centre->isEnabled());
    EXPECT_FALSE(p.motion->isActive());
    EXPECT_EQ(colourOf(p.motion->valueLabel()), QColor(Qt::white));
}

// Takes the microphone through off, connecting, listening and off again. The toggles and the meter
// report are followed by runPosted, because their effects reach the model and the view through the
// scheduler.
TEST_F(Fixture, AudioTapsLightWhileListening)
{
    const auto& p = show({ 1280, 760 }).parts();
    EXPECT_FALSE(p.taps->isActive());
    EXPECT_EQ(p.audioStatus->text(), "MICROPHONE OFF");
    EXPECT_EQ(p.microphone->text(), "Enable microphone");
    EXPECT_TRUE(p.input->isEnabled());
    // isHidden tells whether the label itself was hidden, whatever the state of its parents, so it
    // suits a row that is switched on and off.
    EXPECT_TRUE(p.timing->isHidden());
    model->toggleMicrophone();
    scheduler->runPosted();
    ASSERT_TRUE(model->isRequestingMic());
    EXPECT_EQ(p.audioStatus->text(), "CONNECTING AUDIO");
    EXPECT_EQ(p.microphone->text(), "Cancel activation");
    EXPECT_FALSE(p.input->isEnabled());
    // The first meter report is what ends the connecting state. Its -30 becomes the peak text, and
    // 10.6 and 3.2 become the timing line, rounded to 11 and +3.
    capture->onMeter(-30, -40, 10.6, 3.2);
    scheduler->runPosted();
    ASSERT_EQ(model->audioState(), "listening");
    EXPECT_TRUE(p.taps->isActive());
    EXPECT_EQ(p.audioStatus->text(), "LISTENING");
    EXPECT_EQ(p.audioDot->colour(), Theme::lime());
    EXPECT_EQ(p.microphone->text(), "Stop microphone");
    EXPECT_EQ(p.peak->text(), "-30 dBFS");
    EXPECT_FALSE(p.timing->isHidden());
    EXPECT_FALSE(p.timingNote->isHidden());
    EXPECT_EQ(p.timing->text(), "Buffer 11 ms · delivery +3 ms");
    model->toggleMicrophone();
    scheduler->runPosted();
    EXPECT_FALSE(p.taps->isActive());
    EXPECT_TRUE(p.timing->isHidden());
    EXPECT_TRUE(p.timingNote->isHidden());
    // Stopping also clears the last level, so -30 does not linger beside a microphone that is off.
    EXPECT_EQ(p.peak->text(), "— dBFS");
}

TEST_F(Fixture, TheActivityListShowsTheThreeNewest)
{
    // The model is made ahead of the view so that the log is already full when the screen is
    // shown. The list must then fill itself from existing events and not only from later changes.
    make();
    // Construction logs one line; the log keeps the 8 newest of many.
    for (int i = 0; i < 12; ++i)
        model->setMouseMode(i % 2 == 0);
    ASSERT_EQ(model->events().size(), 8u);
    const auto& p = show({ 1280, 760 }).parts();
    const auto rows = p.events->rows();
    ASSERT_EQ(rows.size(), 3u);
    // Row i is compared with event i, so the model's list has to run from the newest to the oldest
    // and the view takes its first three.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(rows[i].second.toStdString(), model->events()[i].text);
    EXPECT_FALSE(rows[0].first.isEmpty());
    EXPECT_GE(p.events->height(), shellparts::EventLog::minimumListHeight);
}

TEST(EventLogList, WithNoEventsOnlyTheHeadingShowsAndItKeepsItsHeight)
{
    testsupport::app();
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* log = new shellparts::EventLog(&host);
    column->addWidget(log);
    // The stretch takes up the spare height, so the log gets only what it asks for and the check
    // measures its own minimum. Both the layout and the log belong to the host and go with it.
    column->addStretch(1);
    log->setEvents({});
    host.resize(600, 400);
    // The host is not shown, so the layout is applied by hand before the height is read.
    column->activate();
    EXPECT_TRUE(log->rows().empty());
    EXPECT_GE(log->height(), shellparts::EventLog::minimumListHeight);
}

TEST(EventLogList, TimesShowHoursAndMinutesOnly)
{
    // Hour, minute and second have different digits, so a 37 in the text can only be the seconds.
    const QTime time(13, 45, 37);
    // The C locale's short style carries seconds; 12-hour locales keep their day-half marker.
    for (const QLocale& locale : { QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
             QLocale(QLocale::German, QLocale::Germany) }) {
        const QString text = shellparts::EventLog::timeText(time, locale);
        EXPECT_FALSE(text.contains(QStringLiteral("37"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("45"))) << text.toStdString();
    }
    EXPECT_EQ(shellparts::EventLog::timeText(time, QLocale::c()), QStringLiteral("13:45"));
}

TEST(EventLogList, ALongTextIsCutAtTheEndOfItsSecondLine)
{
    testsupport::app();
    shellparts::ClampedText text(QFont(), Qt::white, 2, nullptr);
    // Sixty words make 299 characters, far more than two lines of 200 pixels hold, so the text has
    // to be cut.
    text.setText(QString("word ").repeated(60).trimmed());
    const QStringList lines = text.lines(200);
    // Asserted because the next line reads the second entry. The cut is marked by an ellipsis
    // within that line and does not add a third.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    text.setText("short");
    // A text that fits comes back whole, without an ellipsis.
    EXPECT_EQ(text.lines(200), QStringList { "short" });
}

// A slider holds whole steps while the model holds doubles, so the ends are compared exactly: a
// step sum that lands just beside 3.0 would fail. Writing goes from slider to model, and the row's
// text must follow the same change.
TEST_F(Fixture, SliderEndsWriteExactlyTheirRangeEnds)
{
    const auto& p = show({ 1280, 760 }).parts();
    struct Case
    {
        shellparts::SliderRow* row;
        std::function<double()> value;
        double lower, upper;
        QString lowerText, upperText;
    };
    // The lambdas read the model at the time they are called, so one loop can check four different
    // settings after a move.
    const std::vector<Case> cases = {
        { p.sensitivity, [&] { return model->sensitivity(); }, 0.4, 3.0, "0.4×", "3.0×" },
        { p.smoothing, [&] { return model->smoothing(); }, 0.0, 1.0, "0 %", "100 %" },
        { p.rewind, [&] { return model->compensationMs(); }, 0.0, 200.0, "0 ms", "200 ms" },
        { p.threshold, [&] { return model->thresholdDb(); }, -50.0, -3.0, "-50 dBFS", "-3 dBFS" },
    };
    for (const auto& c : cases) {
        QSlider* s = c.row->slider()->slider();
        // None of the four starts at an end of its range, the defaults being 1.0, 0.2, 30 and -16,
        // so this move and the one to the minimum are both real changes.
        s->setValue(s->maximum());
        EXPECT_EQ(c.value(), c.upper);
        EXPECT_EQ(c.row->text(), c.upperText);
        s->setValue(s->minimum());
        EXPECT_EQ(c.value(), c.lower);
        EXPECT_EQ(c.row->text(), c.lowerText);
    }
    // Every threshold write reaches the capture; the reset puts −16 back everywhere.
    EXPECT_EQ(capture->thresholds.back(), -50);
    // One click has to reach the model, the capture, the row's text and the meter's marker, and
    // the four are checked in turn.
    p.resetThreshold->click();
    EXPECT_EQ(model->thresholdDb(), -16);
    EXPECT_EQ(capture->thresholds.back(), -16);
    EXPECT_EQ(p.threshold->text(), "-16 dBFS");
    EXPECT_EQ(p.meter->threshold(), -16);
}

TEST_F(Fixture, FineTuningStartsFromTheDefaultsAndWritesTheModel)
{
    const auto& p = show({ 1280, 760 }).parts();
    EXPECT_EQ(p.sensitivity->text(), "1.0×");
    EXPECT_EQ(p.smoothing->text(), "20 %");
    EXPECT_EQ(p.rewind->text(), "30 ms");
    EXPECT_EQ(p.horizontalAxis->currentText(), "Yaw · side to side");
    EXPECT_FALSE(p.invertX->isChecked());
    EXPECT_FALSE(p.invertY->isChecked());
    // Checks one direction, from the control to the model. The lines after it go the other way,
    // setting the model and reading the controls.
    p.invertY->click();
    EXPECT_TRUE(model->invertY());
    model->setHorizontalAxis(AimHorizontalAxis::roll);
    EXPECT_EQ(p.horizontalAxis->currentText(), "Roll · tilt");
    model->setSensitivity(1.05);
    EXPECT_EQ(p.sensitivity->text(), "1.1×");
}

// The section has two independent choices, whether sensors are wanted and whether the aim comes
// from sensors or the mouse. The test changes one at a time to show which texts and buttons follow
// which.
TEST_F(Fixture, AimSectionFollowsTheMotionState)
{
    const auto& p = show({ 1280, 760 }).parts();
    EXPECT_EQ(p.earbud->text(), "Earbud: No data");
    EXPECT_EQ(p.motionDot->colour(), Theme::muted());
    EXPECT_EQ(p.motionMessage->text(), "Connect compatible AirPods and enable the sensors.");
    EXPECT_EQ(p.motionButton->text(), "Connect sensors");
    EXPECT_TRUE(p.retry->isHidden());
    EXPECT_FALSE(p.earbudTips->isHidden());
    EXPECT_TRUE(p.mouseHint->isHidden());

    p.motionButton->click();
    EXPECT_TRUE(model->motionWanted());
    EXPECT_EQ(p.motionButton->text(), "Stop sensors");
    // Retry is offered while sensors are wanted but no samples arrive, and it goes away as soon as
    // they stream.
    EXPECT_FALSE(p.retry->isHidden());
    stream(now(), 0.3, 12.5);
    EXPECT_EQ(p.motionDot->colour(), Theme::lime());
    EXPECT_TRUE(p.retry->isHidden());
    EXPECT_EQ(p.earbud->text(), "Earbud: Left");
    EXPECT_EQ(p.yaw->valueText(), QString::fromUtf8("+12.5°"));

    // Segment 1 is the mouse source. Choosing it swaps the earbud tips for the mouse hint but
    // leaves the sensors running, so their stop button has to stay within reach.
    p.aimSource->segment(1)->click();
    EXPECT_TRUE(model->mouseMode());
    EXPECT_FALSE(p.mouseHint->isHidden());
    EXPECT_TRUE(p.earbudTips->isHidden());
    EXPECT_FALSE(p.motionButton->isHidden());

    p.motionButton->click();
    EXPECT_FALSE(model->motionWanted());
    EXPECT_EQ(p.earbud->text(), "Earbud: No data");
    // After a deliberate stop the message differs from the one at launch, although the button's
    // caption is the same again.
    EXPECT_EQ(p.motionMessage->text(), "Sensors stopped.");
    EXPECT_EQ(p.motionButton->text(), "Connect sensors");
}

TEST_F(Fixture, TheSettingsLinkOpensOnlyAFoundSettingsApplication)
{
    const auto& p = show({ 1280, 760 }).parts();
    auto none = std::make_shared<FakeSystemSettings>(std::nullopt);
    // The replacement is installed after the screen was built, so the button has to look up the
    // shared settings when it is clicked and not keep an earlier object.
    SystemSettings::setShared(none);
    p.openSettings->click();
    // With no application found, the click must launch nothing, not try an empty path.
    EXPECT_TRUE(none->launched.isEmpty());
    auto found = std::make_shared<FakeSystemSettings>(QString("/usr/bin/systemsettings"));
    SystemSettings::setShared(found);
    p.openSettings->click();
    EXPECT_EQ(found->launched, QStringList { "/usr/bin/systemsettings" });
    // The shared object outlives this test, so the fake is taken out again before others run.
    SystemSettings::setShared(nullptr);
    EXPECT_EQ(p.openSettings->text(), "Open System Settings…");
}

TEST_F(Fixture, ReloadSectionHintColourAndSwitch)
{
    const auto& p = show({ 1280, 760 }).parts();
    EXPECT_TRUE(p.gesture->isChecked());
    EXPECT_EQ(colourOf(p.reloadHint), Theme::lime());
    EXPECT_EQ(p.reloadCount->text(), "0 reloads · press R to test with the keyboard");
    model->setMouseMode(true);
    // Empties the magazine with six spaced shots, as the orange hint depends on nothing being
    // left.
    for (int i = 0; i < 6; ++i) {
        wait(0.3);
        model->fire(std::nullopt);
    }
    ASSERT_EQ(model->magazine().remaining, 0);
    EXPECT_EQ(colourOf(p.reloadHint), Theme::orange());
    wait(0.3);
    // Reloads through the model, so the colour and the count have to follow without a click on the
    // screen.
    model->reload(now(), false);
    EXPECT_EQ(colourOf(p.reloadHint), Theme::lime());
    EXPECT_EQ(p.reloadCount->text(), "1 reloads · press R to test with the keyboard");
    p.gesture->click();
    EXPECT_FALSE(model->gestureReloadEnabled());
    // Turning the gesture off changes the advice, so the label is compared with the model's
    // current hint and not with a fixed text.
    EXPECT_EQ(p.reloadHint->text().toStdString(), model->reloadHint());
}

TEST_F(Fixture, TheInputPickerListsTheModelsDevices)
{
    const auto& p = show({ 1280, 760 }).parts();
    // Entry 0 is the prompt, followed by three devices. The count is asserted because the item
    // checks below rely on those entries.
    ASSERT_EQ(p.input->count(), 4);
    EXPECT_EQ(p.input->itemText(0), "Select an input");
    EXPECT_EQ(p.input->itemText(2), "AirPods Pro");
    // The device number travels as item data, so the selection is matched by number and not by
    // position or name. Device 0 stands for no choice and selects the prompt.
    EXPECT_EQ(p.input->itemData(p.input->currentIndex()).toUInt(), model->selectedDevice());
    model->setSelectedDevice(0);
    EXPECT_EQ(p.input->currentIndex(), 0);
    inputs.clear();
    // Changing the source list does nothing by itself; the refresh makes the model read it, and
    // the prompt is all that remains.
    model->refreshInputs(false);
    EXPECT_EQ(p.input->count(), 1);
}

TEST_F(Fixture, WithoutASoundServerTheStatusSaysSoBesideThePartsMessage)
{
    struct Case
    {
        bool inputs;
        bool server;
        bool noteShown;
    };
    // An empty list from a running server is just that; without a server the list is empty, or
    // still holds the inputs of a server that went away for a while.
    for (const Case c : { Case { true, true, false }, Case { false, true, false }, Case { false, false, true },
             Case { true, false, true } }) {
        SCOPED_TRACE(std::to_string(c.inputs) + " " + std::to_string(c.server));
        if (!c.inputs)
            inputs.clear();
        soundServerRunning = c.server;
        const auto& p = show({ 1280, 760 }).parts();
        // The note depends on the server alone and not on the number of inputs. The usual audio
        // message is checked too, because the note stands beside it and must not replace it.
        EXPECT_EQ(model->soundServerMissing(), c.noteShown);
        EXPECT_EQ(p.noSoundServer->isVisible(), c.noteShown);
        EXPECT_TRUE(p.noSoundServer->text().startsWith("No sound server is running"));
        EXPECT_EQ(p.audioMessage->text(), "The microphone starts only when you enable it.");
        if (c.noteShown) {
            // Saves a picture of the surrounding panel if the variable names a directory. Without
            // it nothing is written, and the checks are the same either way.
            if (const char* out = std::getenv("PIMLOX_SHOT_DIR"))
                p.noSoundServer->parentWidget()->grab().save(QString::fromUtf8(out) + "/no-sound-server.png");
            // A server that starts takes the note away at the next refresh.
            soundServerRunning = true;
            model->refreshInputs(false);
            EXPECT_FALSE(p.noSoundServer->isVisible());
        }
        // The view works on the model, so it goes first. Clearing both makes the next case start
        // with a new pair that sees its own server state.
        view.reset();
        model.reset();
    }
}

TEST_F(Fixture, TheWheelOverASliderOrPickerChangesNoSetting)
{
    const auto& p = show({ 1280, 760 }).parts();
    // If the column had nothing to scroll, a wheel turn over its controls would not matter, so the
    // test stops here in that case.
    ASSERT_GT(p.settings->verticalScrollBar()->maximum(), 0) << "the column scrolls, over its controls too";
    const double sensitivity = model->sensitivity();
    const double threshold = model->thresholdDb();
    const std::uint32_t device = model->selectedDevice();
    const AimHorizontalAxis axis = model->horizontalAxis();
    const std::vector<std::pair<const char*, QWidget*>> under { { "sensitivity", p.sensitivity->slider()->slider() },
        { "threshold", p.threshold->slider()->slider() }, { "input", p.input }, { "axis", p.horizontalAxis } };
    for (const auto& [name, widget] : under) {
        // Down, up, down leaves one net notch down. An even number of opposite turns could cancel
        // out and hide a changed setting.
        for (const int delta : { -120, 120, -120 }) {
            const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
            QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            // sendEvent delivers at once and leaves the event with the caller, so its accepted
            // flag can be read right after.
            QApplication::sendEvent(widget, &wheel);
            // Declined, so a real wheel event goes on to the scrolling column.
            EXPECT_FALSE(wheel.isAccepted()) << name;
        }
        EXPECT_EQ(model->sensitivity(), sensitivity) << name;
        EXPECT_EQ(model->thresholdDb(), threshold) << name;
        EXPECT_EQ(model->selectedDevice(), device) << name;
        EXPECT_EQ(model->horizontalAxis(), axis) << name;
    }
}

TEST_F(Fixture, AtTheMinimumSizeTheColumnKeepsItsWidthAndTheRangeItsHeight)
{
    auto& v = show({ 980, 650 });
    v.resize(980, 650);
    QCoreApplication::processEvents();
    // The column's width is fixed and compared exactly, while the range takes what is left and has
    // only a lower bound.
    EXPECT_EQ(v.parts().settings->width(), ControllerView::settingsWidth);
    EXPECT_GE(v.parts().range->height(), ControllerView::minimumRangeHeight);
}

TEST_F(Fixture, SqueezedToItsMinimumTheTestPanelItemsDoNotOverlap)
{
    auto& v = show({ 980, 650 });
    for (int i = 0; i < 5; ++i)
        model->fire(std::nullopt);
    // Asks for less height than the view permits. It has to stay at 650 or more, otherwise the
    // panel would have to squeeze its items into each other.
    v.resize(980, 600);
    QCoreApplication::processEvents();
    EXPECT_GE(v.height(), 650);
    // The items may have different parents, so their positions are converted to the view's
    // coordinates before they are compared.
    const auto top = [&](QWidget* w) { return w->mapTo(&v, QPoint(0, 0)).y(); };
    const auto bottom = [&](QWidget* w) { return top(w) + w->height(); };
    const auto& p = v.parts();
    // The bottom is the first row below an item, so equality means that two items touch without
    // overlapping. The checks run downwards from the motion tile to the view's lower edge.
    EXPECT_LE(bottom(p.motion), top(p.range));
    EXPECT_LE(bottom(p.range), top(p.centre));
    EXPECT_LE(bottom(p.centre), top(p.events));
    EXPECT_LE(bottom(p.events), v.height());
}

} // namespace
