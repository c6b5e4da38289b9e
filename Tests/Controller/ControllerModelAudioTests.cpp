// Controller microphone: permission answers (late ones ignored), capture callbacks, the meter,
// taps turned into shots, input refreshes, the tick and the activity log.
#include "ControllerModelFixture.h"

using Status = MicrophonePermission::Status;

namespace {
const char* const deniedText = "Allow Microphone for Pimlox in System Settings → Privacy & Security.";
}

TEST_F(ControllerFixture, PermissionAnswersAndLateGrants)
{
    permission->setStatus(Status::notDetermined);
    make();
    model->toggleMicrophone();
    EXPECT_EQ(model->audioState(), "requesting");
    EXPECT_EQ(model->audioMessage(), "Waiting for microphone permission…");
    EXPECT_TRUE(model->isRequestingMic());

    // Cancelled while the question is open: a grant that arrives later starts nothing.
    model->toggleMicrophone();
    EXPECT_EQ(model->audioState(), "off");
    EXPECT_EQ(model->audioMessage(), "Microphone stopped.");
    permission->answer(true, true); // from another thread
    ASSERT_TRUE(testsupport::spinUntil([&] {
        scheduler->runPosted();
        return permission->pendingRequests() == 0;
    }));
    testsupport::spinFor(20);
    scheduler->runPosted();
    EXPECT_EQ(model->audioState(), "off");
    EXPECT_TRUE(capture->starts.empty());

    // A refusal of the current request.
    permission->setStatus(Status::notDetermined);
    model->toggleMicrophone();
    permission->answer(false);
    scheduler->runPosted();
    EXPECT_EQ(model->audioState(), "denied");
    EXPECT_EQ(model->audioMessage(), deniedText);

    // A grant of the current request starts the selected input; its first status replaces "Preparing".
    permission->setStatus(Status::notDetermined);
    model->toggleMicrophone();
    permission->answer(true);
    scheduler->runPosted();
    EXPECT_EQ(model->audioState(), "starting");
    EXPECT_EQ(model->audioMessage(), "Starting the selected input; waiting for audio samples…");
    ASSERT_EQ(capture->starts.size(), 1u);
    EXPECT_EQ(capture->starts[0], (std::pair<std::uint32_t, double> { 9, -16 }));
    EXPECT_EQ(model->inputName(), "AirPods Pro");
    EXPECT_TRUE(logged("Starting microphone: AirPods Pro."));

    // Restricted or denied: at once.
    model->stopMicrophone();
    permission->setStatus(Status::restricted);
    model->toggleMicrophone();
    EXPECT_EQ(model->audioState(), "denied");
    EXPECT_EQ(permission->pendingRequests(), 0);
}

TEST_F(ControllerFixture, NoInputOrAFailingStart)
{
    inputs = {};
    defaultInput = 0;
    make();
    EXPECT_EQ(model->selectedDevice(), 0u);
    model->toggleMicrophone();
    EXPECT_EQ(model->audioState(), "error");
    EXPECT_EQ(model->audioMessage(), "Select an available audio input.");

    inputs = { { 4, "Line In" } };
    model->refreshInputs(false);
    EXPECT_EQ(model->selectedDevice(), 0u); // no initial selection on a plain refresh
    model->setSelectedDevice(4);
    capture->failWith = "Pimlox needs microphone permission before starting audio capture.";
    model->toggleMicrophone();
    EXPECT_EQ(model->audioState(), "error");
    EXPECT_EQ(model->audioMessage(), "Pimlox needs microphone permission before starting audio capture.");
    EXPECT_TRUE(logged("Pimlox needs microphone permission before starting audio capture."));
}

TEST_F(ControllerFixture, MeterStatusTapsAndInterruptions)
{
    make();
    // Callbacks while off change nothing.
    capture->onMeter(-10, -20, 100, 3);
    capture->onTap({ 1, -5, now() });
    EXPECT_EQ(model->peakDb(), -120);
    EXPECT_EQ(model->tapsDetected(), 0);

    model->toggleMicrophone();
    ASSERT_EQ(model->audioState(), "starting");
    const std::string arriving = "Receiving audio from AirPods Pro.";
    const double peaks[] = { -10, -30, -30, -30 };
    const double held[] = { -10, -12, -14, -16 };
    for (int i = 0; i < 4; ++i) {
        capture->onMeter(peaks[i], -40, 100, 2);
        EXPECT_EQ(model->heldPeakDb(), held[i]);
    }
    EXPECT_EQ(model->audioState(), "listening");
    EXPECT_EQ(model->audioMessage(), "Audio is arriving. Tap gently and check the peak on the meter.");
    EXPECT_EQ(count(arriving), 1);
    EXPECT_EQ(model->bufferMs(), 100);
    EXPECT_EQ(model->deliveryMs(), 2);

    // A restart's status goes back to "starting"; the next meter update logs again.
    capture->onStatus("Stabilizing the selected input (attempt 2/3). The audio route or sample rate changed.");
    EXPECT_EQ(model->audioState(), "starting");
    EXPECT_EQ(model->peakDb(), -120);
    EXPECT_EQ(model->rmsDb(), -40);
    capture->onMeter(-20, -40, 100, 2);
    EXPECT_EQ(count(arriving), 2);

    // A tap fires with its own peak time; the arrival time is kept apart.
    model->setMouseMode(true);
    wait(1);
    const double peakTime = now() - 0.05;
    capture->onTap({ 0.9, -6.5, peakTime });
    EXPECT_EQ(model->tapsDetected(), 1);
    EXPECT_EQ(model->lastTapPeak(), -6.5);
    EXPECT_EQ(model->lastTapTime(), now());
    EXPECT_EQ(model->shotCount(), 1);
    EXPECT_TRUE(logged("Audio shot · peak -6 dBFS"));

    // The capture gives up.
    capture->onInterrupted(
        "No audio received after 3 attempts. x Check the connection and enable the microphone again.");
    EXPECT_EQ(model->audioState(), "error");
    EXPECT_TRUE(logged("No audio received after 3 attempts. x Check the connection and enable the microphone again."));
    capture->onMeter(-10, -20, 100, 3);
    EXPECT_EQ(model->peakDb(), -120);

    // The threshold goes to the capture on every assignment.
    model->setThresholdDb(-20);
    model->setThresholdDb(-20);
    EXPECT_EQ(capture->thresholds, (std::vector<double> { -20, -20 }));
}

TEST_F(ControllerFixture, SelectionFollowsTheInputList)
{
    inputs = { { 7, "Built-in Microphone" }, { 11, "USB Mic" } };
    defaultInput = 42; // not listed
    make();
    EXPECT_EQ(model->selectedDevice(), 42u);
    until(now() + 2.25); // the tick's refresh finds it missing
    EXPECT_EQ(model->selectedDevice(), 0u);
    EXPECT_EQ(model->inputName(), "Not enabled");
    EXPECT_EQ(
        model->audioMessage(), "The selected input is disconnected. Select an input when it becomes available again.");

    // The running input vanishes: the microphone stops first.
    model->setSelectedDevice(11);
    model->toggleMicrophone();
    capture->onMeter(-30, -40, 100, 2);
    ASSERT_EQ(model->audioState(), "listening");
    inputs = { { 7, "Built-in Microphone" } };
    const int stops = capture->stops;
    model->refreshInputs(false);
    EXPECT_GT(capture->stops, stops);
    EXPECT_EQ(model->audioState(), "off");
    EXPECT_EQ(model->selectedDevice(), 0u);
    EXPECT_EQ(
        model->audioMessage(), "The selected input is disconnected. Select an input when it becomes available again.");
}

TEST_F(ControllerFixture, TheLogKeepsTheEightNewest)
{
    make();
    for (int i = 1; i <= 8; ++i)
        model->setMouseMode(i % 2 == 1);
    ASSERT_EQ(model->events().size(), 8u);
    EXPECT_FALSE(logged("Controller ready. Audio is never recorded or transmitted."));
    EXPECT_EQ(model->events().front().text, "AirPods aiming enabled. Center before shooting.");
}

TEST_F(ControllerFixture, TerminationStopsMotionTheMicrophoneAndTheTick)
{
    make();
    model->retryMotion();
    model->toggleMicrophone();
    model->prepareForTermination();
    EXPECT_FALSE(model->motionWanted());
    EXPECT_EQ(model->motionState(), "idle");
    EXPECT_EQ(model->audioState(), "off");
    EXPECT_EQ(scheduler->pendingTimers(), 0);
}
