// The private sound server stops and comes back while the microphone is in use: enabling the
// microphone again either captures from the server that came back or says what the player must do.
#include "Controller/AudioCapture.h"

#include "PulseCaptureSupport.h"

#include <gtest/gtest.h>

TEST(PulseRestart, AfterTheServerCameBackThePlayerIsToldWhatHelps)
{
    if (!pulsetest::serverUp())
        GTEST_SKIP() << "no private sound server";
    testsupport::app();
    const auto inputs = InputDevice::available();
    ASSERT_FALSE(inputs.empty());
    const InputDevice device = inputs.front();
    std::vector<std::string> interruptions;
    int meters = 0;
    AudioCapture capture;
    capture.onInterrupted = [&](const std::string& s) { interruptions.push_back(s); };
    capture.onMeter = [&](double, double, double, double) { ++meters; };
    capture.start(device.id, -16);
    ASSERT_TRUE(testsupport::spinUntil([&] { return meters > 0; }, 5000));

    // Down for longer than the toolkit's own single attempt to reconnect (after 3 s).
    ASSERT_TRUE(pulsetest::stopServer());
    testsupport::spinFor(5000);
    const bool back = pulsetest::startServer();
    ASSERT_TRUE(back) << "could not start the sound server again";
    // The capture gives up on the lost server (or is still retrying); the player enables it again.
    testsupport::spinUntil([&] { return !interruptions.empty(); }, 10000);
    capture.stop();

    // Qt 6.4 keeps the connection it lost: no new source reaches the server that came back. The
    // player is told what helps instead of being sent round to enable the microphone again.
    meters = 0;
    interruptions.clear();
    ASSERT_NO_THROW(capture.start(device.id, -16));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !interruptions.empty() || meters > 0; }, 15000));
    if (meters > 0)
        return; // a toolkit that connects again: the microphone works, which is all the player wants
    EXPECT_EQ(interruptions.front(),
        "No audio received after 3 attempts. Pimlox lost its connection to the sound server. Quit and reopen "
        "Pimlox to use the microphone again.");
    EXPECT_FALSE(capture.isActive());
}
