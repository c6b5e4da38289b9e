// The private sound server stops and comes back while the microphone is in use: a restart is won
// back by the capture's own retries, and after a long outage enabling the microphone once works.
#include "Controller/AudioCapture.h"

#include "Platform/AudioDevices.h"
#include "PulseCaptureSupport.h"

#include <gtest/gtest.h>

namespace {

class PulseRestart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!pulsetest::serverUp())
            GTEST_SKIP() << "no private sound server";
        testsupport::app();
        const auto inputs = InputDevice::available();
        ASSERT_FALSE(inputs.empty());
        device = inputs.front();
        capture.onStatus = [this](const std::string& s) { statuses.push_back(s); };
        capture.onInterrupted = [this](const std::string& s) { interruptions.push_back(s); };
        capture.onTap = [this](const TapDetector::Detection& d) { taps.push_back(d); };
        capture.onMeter = [this](double, double, double, double) { ++meters; };
        ASSERT_TRUE(dir.isValid());
        clicks = dir.filePath(QStringLiteral("clicks.wav")).toStdString();
        auto samples = pulsetest::quietNoise(2.4);
        for (double t : { 1.0, 1.6 })
            pulsetest::addClick(samples, t);
        ASSERT_TRUE(pulsetest::writeWav(clicks, samples));
    }

    void TearDown() override
    {
        capture.stop();
        // Whatever runs next finds the server as the run set it up.
        if (pulsetest::serverUp() && !pulsetest::serverAnswers())
            pulsetest::startServer();
    }

    bool listed() const
    {
        const auto inputs = InputDevice::available();
        return std::find(inputs.begin(), inputs.end(), device) != inputs.end();
    }

    // Plays the clicks and lets the tail arrive; the playback must have reached the server.
    void playClicks()
    {
        taps.clear();
        const pulsetest::Playback played = pulsetest::play(clicks);
        ASSERT_TRUE(played.finished) << played.log.toStdString();
        testsupport::spinFor(400);
    }

    InputDevice device;
    AudioCapture capture;
    QTemporaryDir dir;
    std::string clicks;
    std::vector<std::string> statuses;
    std::vector<std::string> interruptions;
    std::vector<TapDetector::Detection> taps;
    int meters = 0;
};

} // namespace

TEST_F(PulseRestart, ARestartAtOnceIsWonBackWithoutThePlayer)
{
    capture.start(device.id, -16);
    ASSERT_TRUE(testsupport::spinUntil([&] { return meters > 0; }, 5000)) << "no audio arrived";

    ASSERT_TRUE(pulsetest::stopServer());
    ASSERT_TRUE(pulsetest::startServer()) << "could not start the sound server again";
    // The capture retries on its own and finds the server that came back.
    meters = 0;
    ASSERT_TRUE(testsupport::spinUntil([&] { return meters > 5 || !interruptions.empty(); }, 10000));
    ASSERT_TRUE(interruptions.empty()) << interruptions.front();
    EXPECT_TRUE(capture.isActive());
    bool retried = false;
    for (const std::string& s : statuses)
        retried = retried || s.rfind("Stabilizing the selected input (attempt 2/3). ", 0) == 0;
    EXPECT_TRUE(retried);

    ASSERT_NO_FATAL_FAILURE(playClicks());
    EXPECT_GE(taps.size(), 1u) << "no played tap was detected after the restart";
    EXPECT_LE(taps.size(), 2u);
    EXPECT_TRUE(interruptions.empty());
}

TEST_F(PulseRestart, ALongOutageGivesUpAndEnablingOnceAfterItWorks)
{
    capture.start(device.id, -16);
    ASSERT_TRUE(testsupport::spinUntil([&] { return meters > 0; }, 5000)) << "no audio arrived";

    ASSERT_TRUE(pulsetest::stopServer());
    testsupport::spinFor(10000);
    ASSERT_EQ(interruptions.size(), 1u) << "the capture did not give up while the server was gone";
    const std::string& message = interruptions.front();
    EXPECT_EQ(message.rfind("No audio received after 3 attempts. ", 0), 0u) << message;
    const std::string advice = " Check the connection and enable the microphone again.";
    ASSERT_GE(message.size(), advice.size());
    EXPECT_EQ(message.substr(message.size() - advice.size()), advice) << message;
    EXPECT_FALSE(capture.isActive());
    // The input is still listed while its server is away, so the controller's refresh keeps the
    // player's selection for when it comes back.
    EXPECT_TRUE(listed());
    EXPECT_FALSE(AudioDevices::shared()->serverRunning());

    ASSERT_TRUE(pulsetest::startServer()) << "could not start the sound server again";
    ASSERT_TRUE(testsupport::spinUntil([&] { return listed(); }, 5000)) << "the input did not come back";
    // The player enables the microphone once.
    meters = 0;
    interruptions.clear();
    capture.start(device.id, -16);
    ASSERT_TRUE(testsupport::spinUntil([&] { return meters > 0 || !interruptions.empty(); }, 5000));
    ASSERT_TRUE(interruptions.empty()) << interruptions.front();
    ASSERT_NO_FATAL_FAILURE(playClicks());
    EXPECT_GE(taps.size(), 1u) << "no played tap was detected after enabling again";
    EXPECT_LE(taps.size(), 2u);
}
