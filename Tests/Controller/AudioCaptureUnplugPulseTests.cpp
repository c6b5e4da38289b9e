// Removing the virtual microphone from the private sound server in the middle of a capture.
#include "Controller/AudioCapture.h"

#include "PulseCaptureSupport.h"

#include <gtest/gtest.h>

// Captures from the first listed input of a private sound server, unloads the module behind it
// while audio flows, and expects a retry, a single interruption message and an idle capture. The
// callbacks only append to local vectors, which the spin helpers poll. The virtual microphone is
// loaded again before the outcome is asserted, so a failed expectation doesn't leave the server
// without it.
TEST(PulseUnplug, RemovedInputEndsInRetryAndGiveUpWithTheCaptureIdle)
{
    if (!pulsetest::serverUp())
        GTEST_SKIP() << "no private sound server";
    testsupport::app();
    const auto inputs = InputDevice::available();
    ASSERT_FALSE(inputs.empty());
    std::vector<std::string> statuses, interruptions;
    std::vector<double> meters;
    // Declared after the vectors its callbacks write to, so it is destroyed before them.
    AudioCapture capture;
    capture.onStatus = [&](const std::string& s) { statuses.push_back(s); };
    capture.onInterrupted = [&](const std::string& s) { interruptions.push_back(s); };
    capture.onMeter = [&](double peak, double, double, double) { meters.push_back(peak); };
    capture.start(inputs.front().id, -16);
    // A first meter value shows that audio is flowing, so the unload hits a running capture.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !meters.empty(); }, 5000));

    QString module;
    // Field 0 of the tab-separated listing is the module's index; if several lines match, the last
    // wins.
    for (const QString& line : pulsetest::pactl({ "list", "short", "modules" }).split('\n'))
        if (line.contains("module-remap-source"))
            module = line.section('\t', 0, 0);
    ASSERT_FALSE(module.isEmpty());
    pulsetest::pactl({ "unload-module", module });

    // Kept in a variable because a failing ASSERT returns at once and would skip the reload below.
    const bool ended = testsupport::spinUntil([&] { return !interruptions.empty(); }, 20000);
    // Put the microphone back (also for whatever runs next on this server): the controller's
    // refresh every 2 s lists it again, under the same id.
    pulsetest::pactl({ "load-module", "module-remap-source", "source_name=virtmic", "master=taps.monitor",
        "source_properties=device.description=Test-AirPods-Mic" });
    pulsetest::pactl({ "set-default-source", "virtmic" });
    const std::uint32_t unplugged = inputs.front().id;
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            const auto now = InputDevice::available();
            return !now.empty() && now.front().id == unplugged;
        },
        2000))
        << "the input loaded again was not listed within the refresh interval";

    ASSERT_TRUE(ended);
    bool retried = false;
    // rfind with position 0 is a prefix test, so the reason after the attempt number may vary.
    for (const std::string& s : statuses)
        retried = retried || s.rfind("Stabilizing the selected input (attempt 2/3). ", 0) == 0;
    EXPECT_TRUE(retried);
    const std::string& message = interruptions.front();
    EXPECT_TRUE(message == "The selected input disconnected. No other microphone was selected."
        || message.rfind("No audio received after 3 attempts. ", 0) == 0)
        << message;
    EXPECT_EQ(interruptions.size(), 1u);
    EXPECT_FALSE(capture.isActive());
    testsupport::spinFor(1000); // nothing left scheduled
    EXPECT_EQ(interruptions.size(), 1u);
}
