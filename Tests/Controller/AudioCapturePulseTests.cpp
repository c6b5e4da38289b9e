// Capture from the private sound server: the virtual microphone, taps played through it, silence.
#include "Controller/AudioCapture.h"

#include "Platform/CaptureSignals.h"
#include "PulseCaptureSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <optional>

namespace {

class PulseCapture : public ::testing::Test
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
        capture.onMeter = [this](double peak, double, double, double delivery) {
            meterPeaks.push_back(peak);
            deliveryMs.push_back(delivery);
        };
    }

    // Starts, waits for audio to flow, plays the file, lets the tail arrive. The file is played
    // once and judged: a playback the server could not play through fails the test.
    void captureWhilePlaying(const std::vector<float>& samples, std::optional<pulsetest::HoldUp> holdUp = {})
    {
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath(QStringLiteral("taps.wav")).toStdString();
        ASSERT_TRUE(pulsetest::writeWav(path, samples));
        capture.start(device.id, -16);
        ASSERT_TRUE(testsupport::spinUntil([&] { return !meterPeaks.empty(); }, 5000)) << "no audio arrived";
        taps.clear();
        deliveryMs.clear();
        const pulsetest::Playback played = pulsetest::play(path, holdUp);
        testsupport::spinFor(400);
        capture.stop();
        // How late the capture's buffers arrived while the file played, to tell a late capture from a bad playback.
        if (!deliveryMs.empty())
            std::cerr << "capture: " << deliveryMs.size() << " meters, buffers at most "
                      << *std::max_element(deliveryMs.begin(), deliveryMs.end()) << " ms late\n";
        ASSERT_TRUE(played.finished) << played.log.toStdString();
        ASSERT_EQ(played.underruns, 0) << "the sink played silence inside the file\n" << played.log.toStdString();
    }

    // Five taps played at uneven intervals are each detected once, at the played intervals.
    void expectEachTapOnceAtItsInterval(std::optional<pulsetest::HoldUp> holdUp)
    {
        const double offsets[] = { 1.0, 1.55, 2.3, 2.75, 3.6 };
        auto samples = pulsetest::quietNoise(4.2);
        for (double t : offsets)
            pulsetest::addClick(samples, t);
        ASSERT_NO_FATAL_FAILURE(captureWhilePlaying(samples, holdUp));
        ASSERT_EQ(taps.size(), std::size(offsets));
        for (std::size_t k = 1; k < taps.size(); ++k) {
            const double heard = taps[k].time - taps[k - 1].time;
            const double played = offsets[k] - offsets[k - 1];
            EXPECT_NEAR(heard, played, 0.002) << k;
        }
        EXPECT_TRUE(interruptions.empty());
    }

    InputDevice device;
    AudioCapture capture;
    QTemporaryDir dir;
    std::vector<std::string> statuses;
    std::vector<std::string> interruptions;
    std::vector<TapDetector::Detection> taps;
    std::vector<double> meterPeaks;
    std::vector<double> deliveryMs;
};

} // namespace

TEST_F(PulseCapture, VirtualMicrophoneIsListedFirst)
{
    EXPECT_NE(device.name.find("AirPods"), std::string::npos) << device.name;
    EXPECT_NE(device.id, 0u);
    // Ids stay put for the run.
    EXPECT_EQ(InputDevice::available().front(), device);
}

TEST_F(PulseCapture, EachPlayedTapIsDetectedOnceAtItsInterval)
{
    expectEachTapOnceAtItsInterval({});
}

TEST_F(PulseCapture, TapsAreHeardAtTheirIntervalsWhileThePlayerIsHeldUp)
{
    // Half a second in which the player does not run, from just after the first tap: the server
    // plays on from what it holds.
    expectEachTapOnceAtItsInterval(pulsetest::HoldUp { 1100, 500 });
}

TEST_F(PulseCapture, SlowSwellAndSpeechLikeNoiseAreNoTaps)
{
    auto samples = pulsetest::quietNoise(10.0);
    // A 440 Hz tone swelling from -50 to -1 dBFS over 1.5 s.
    for (std::size_t i = 0; i < std::size_t(1.5 * pulsetest::rate); ++i) {
        const double t = double(i) / pulsetest::rate;
        const double amplitude = std::pow(10.0, (-50 + 49 * t / 1.5) / 20);
        samples[std::size_t(0.8 * pulsetest::rate) + i] += float(amplitude * std::sin(2 * 3.14159265 * 440 * t));
    }
    // Syllables: noise under a 4 Hz raised-sine envelope up to -10 dBFS.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> noise(-1, 1);
    for (std::size_t i = 0; i < std::size_t(1.2 * pulsetest::rate); ++i) {
        const double t = double(i) / pulsetest::rate;
        const double s = std::sin(3.14159265 * t / 0.25);
        samples[std::size_t(2.6 * pulsetest::rate) + i] += float(0.3 * s * s * noise(random));
    }
    // Voiced syllables, whose quiet moments between two glottal pulses make any window cut short
    // look like the start of a tap.
    capturesignals::addSpeech(samples, pulsetest::rate, 4.0, 9.6, 3);
    ASSERT_NO_FATAL_FAILURE(captureWhilePlaying(samples));
    EXPECT_TRUE(taps.empty()) << taps.size() << " detections, first at peak " << taps.front().peakDb;
}

TEST_F(PulseCapture, SilenceFromTheServerKeepsTheCaptureRunning)
{
    // The null sink's monitor delivers silent buffers while nothing plays: that is audio, not a
    // stalled input, so the watchdog leaves it alone (its silent-engine path is tested with the
    // scripted engine).
    capture.start(device.id, -16);
    testsupport::spinFor(3600);
    EXPECT_EQ(statuses.size(), 1u) << statuses.back();
    EXPECT_TRUE(interruptions.empty());
    ASSERT_FALSE(meterPeaks.empty());
    EXPECT_LT(meterPeaks.back(), -60);
    EXPECT_TRUE(capture.isActive());
    capture.stop();
}
