// Capture sessions against a scripted engine: windows, formats, attempts, retries, watchdog, route
// changes, stale results, meter pacing and threshold changes.
#include "Controller/AudioCapture.h"

#include "Platform/AudioDevices.h"
#include "Platform/FakeAudioEngine.h"
#include "Platform/HostClock.h"
#include "Platform/MicrophonePermission.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr std::uint32_t mic = 77;
const std::string startingStatus = "Starting the selected input; waiting for audio samples…";
const std::string watchdogReason = "The audio engine started but is not delivering samples from the selected input.";

// Mono float32 samples and the buffer view over them.
struct Pcm {
    // The view points into this vector, so the Pcm must outlive the view and must not be resized
    // while it is in use.
    std::vector<float> samples;
    double rate = 48000;
    AudioBuffer view() const
    {
        AudioBuffer b;
        b.format = AudioBuffer::SampleFormat::float32;
        b.sampleRate = rate;
        b.channelCount = 1;
        b.frameLength = std::uint32_t(samples.size());
        b.planes[0] = samples.data();
        return b;
    }
};

// All samples have the same value, so peak and RMS are equal. The default level of 0.003 is about
// -50.5 dBFS, quiet enough to serve as the background before a tap.
Pcm quietPcm(std::size_t frames, float level = 0.003f)
{
    Pcm p;
    p.samples.assign(frames, level);
    return p;
}

// Replaces the device list, the permission and the engine with scripted ones, then collects what
// the capture reports. A test hands buffers to engine()->deliver() and spins the event loop until
// the results show up in the vectors. Failures inside start() itself are reported at once, without
// spinning.
class AudioCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::app();
        devices = std::make_shared<FakeAudioDevices>();
        // The second entry has 0 as its last number, which keeps it out of the available inputs.
        // Id 5 thus stands for a device that exists but cannot be captured from.
        devices->setInputs({ { mic, "Test Mic", 1 }, { 5, "Speakers", 0 } }, mic);
        AudioDevices::setShared(devices);
        permission = std::make_shared<FakeMicrophonePermission>(MicrophonePermission::Status::authorized);
        MicrophonePermission::setShared(permission);
        engines = FakeAudioEngine::install();
        capture = std::make_unique<AudioCapture>();
        capture->onStatus = [this](const std::string& s) { statuses.push_back(s); };
        capture->onInterrupted = [this](const std::string& s) { interruptions.push_back(s); };
        capture->onTap = [this](const TapDetector::Detection& d) { taps.push_back(d); };
        capture->onMeter = [this](double peak, double rms, double bufferMs, double deliveryMs) {
            meters.push_back({ peak, rms, bufferMs, deliveryMs });
        };
    }
    void TearDown() override
    {
        // The capture goes first, since its callbacks point into this fixture. The short spin then
        // lets work already queued for the main thread run while the fakes are still installed.
        // The shared instances are global, so they must be reset before the next test.
        capture.reset();
        testsupport::spinFor(10);
        AudioEngine::setFactory(nullptr);
        AudioDevices::setShared(nullptr);
        MicrophonePermission::setShared(nullptr);
        HostClock::setShared(nullptr);
    }

    // Null when the latest attempt's engine is gone, as after a stop or a failed start. A retry
    // makes another engine, so fetch the pointer again instead of keeping it across a spin.
    FakeAudioEngine* engine() { return engines->latest(); }

    // Quiet, then one sharp click: one detection.
    void deliverTap(double start)
    {
        Pcm quiet = quietPcm(4800); // 100 ms at about -50 dBFS
        ASSERT_TRUE(engine()->deliver(quiet.view(), start));
        // The click buffer is two 10 ms windows with the spike in the first, so the tap is timed
        // at start + 0.1 + 300 / 48000, 6.25 ms into the buffer. Both buffers together last 120
        // ms; a start 0.2 s in the past keeps their end out of the future. A failed assertion here
        // leaves only this helper, not the calling test.
        Pcm click = quietPcm(960);
        click.samples[300] = 0.9f;
        ASSERT_TRUE(engine()->deliver(click.view(), start + 0.1));
    }

    // Fields in the order of the onMeter arguments. bufferMs is the length of the buffer,
    // deliveryMs how long after the buffer's end it arrived.
    struct Meter {
        double peak, rms, bufferMs, deliveryMs;
    };
    std::shared_ptr<FakeAudioDevices> devices;
    std::shared_ptr<FakeMicrophonePermission> permission;
    std::shared_ptr<FakeAudioEngine::Registry> engines;
    std::unique_ptr<AudioCapture> capture;
    std::vector<std::string> statuses;
    std::vector<std::string> interruptions;
    std::vector<TapDetector::Detection> taps;
    std::vector<Meter> meters;
};

} // namespace

TEST(InputDeviceList, AirPodsFirstThenNaturalOrderAndOnlyNamedInputs)
{
    auto devices = std::make_shared<FakeAudioDevices>();
    devices->setInputs({
        { 1, "Mic 10", 1 },
        { 2, "Built-in Microphone", 2 },
        { 3, "Speakers", 0 },
        { 4, "Mic 2", 1 },
        { 5, "", 1 },
        { 6, "my AIRPODS Pro", 1 },
        { 0, "Zero id", 1 },
        { 7, "ZZ AirPod Max", 1 },
    });
    AudioDevices::setShared(devices);
    // The two headset names lead whatever their case and position in the word order. The others
    // follow with numbers compared by value, so 2 comes before 10. Left out are the entry with 0
    // as its last number, the one without a name and the one with id 0.
    const std::vector<InputDevice> expected = {
        { 6, "my AIRPODS Pro" }, { 7, "ZZ AirPod Max" }, { 2, "Built-in Microphone" }, { 4, "Mic 2" }, { 1, "Mic 10" },
    };
    EXPECT_EQ(InputDevice::available(), expected);
    AudioDevices::setShared(nullptr);
}

TEST(AudioSummary, CutsTenMillisecondWindowsTimedAtTheirLoudestSample)
{
    // The three spikes fall one into each window, and the second is negative, so the loudest
    // sample has to be found by magnitude. Times count from the start of the buffer, not of the
    // window.
    Pcm pcm = quietPcm(1000, 0);
    pcm.samples[100] = 0.5f;
    pcm.samples[600] = -0.25f;
    pcm.samples[990] = 1.0f;
    const auto windows = AudioCapture::summarize(pcm.view(), 10.0);
    ASSERT_EQ(windows.size(), 3u); // 480, 480, 40 frames
    EXPECT_DOUBLE_EQ(windows[0].time, 10.0 + 100 / 48000.0);
    EXPECT_DOUBLE_EQ(windows[1].time, 10.0 + 600 / 48000.0);
    EXPECT_DOUBLE_EQ(windows[2].time, 10.0 + 990 / 48000.0);
    EXPECT_NEAR(windows[0].peak, 20 * std::log10(0.5), 1e-9);
    // One sample of 0.5 among 480: the mean square is 0.25 / 480.
    EXPECT_NEAR(windows[0].rms, 20 * std::log10(std::sqrt(0.25 / 480)), 1e-9);
    EXPECT_NEAR(windows[2].peak, 0, 1e-12);
    // The short last window is averaged over its own 40 frames, not over 480.
    EXPECT_NEAR(windows[2].rms, 20 * std::log10(std::sqrt(1.0 / 40)), 1e-9);

    pcm.rate = 44100;
    EXPECT_EQ(AudioCapture::summarize(pcm.view(), 0).size(), 3u); // 441, 441, 118

    const auto silent = AudioCapture::summarize(quietPcm(480, 0).view(), 0);
    ASSERT_EQ(silent.size(), 1u);
    // Zero has no finite level in decibels, so silence reads as the floor of -120.
    EXPECT_EQ(silent[0].peak, -120);
    EXPECT_EQ(silent[0].rms, -120);
    EXPECT_EQ(silent[0].time, 0); // no sample above zero: the window's first frame
}

TEST(AudioSummary, ReadsIntegerAndFloatPlanesAndFirstEqualMaximumWins)
{
    // Two int16 channels interleaved: equal maxima on channel 1 at frame 3 and channel 0 at frame 7.
    std::vector<std::int16_t> interleaved(2 * 480, 0);
    // The most negative 16-bit value divided by 32768 is exactly -1, hence a peak of 0 dBFS.
    interleaved[2 * 7 + 0] = -32768;
    interleaved[2 * 3 + 1] = -32768;
    AudioBuffer b;
    b.format = AudioBuffer::SampleFormat::int16;
    b.sampleRate = 48000;
    b.channelCount = 2;
    b.frameLength = 480;
    b.stride = 2;
    // Both planes view the same array, channel 1 starting one element later. With a stride of 2,
    // frame f of channel c is element 2 * f + c.
    b.planes[0] = interleaved.data();
    b.planes[1] = interleaved.data() + 1;
    auto w = AudioCapture::summarize(b, 0);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_DOUBLE_EQ(w[0].peak, 0); // full scale
    EXPECT_DOUBLE_EQ(w[0].time, 7 / 48000.0); // channel 0 is scanned first
    // Two full-scale samples over 2 channels x 480 frames: the divisor counts samples of both
    // channels.
    EXPECT_NEAR(w[0].rms, 20 * std::log10(std::sqrt(2.0 / 960)), 1e-9);

    std::vector<std::int32_t> wide(480, 0);
    // 2^30 against a full scale of 2^31.
    wide[5] = 1073741824; // half scale
    b.format = AudioBuffer::SampleFormat::int32;
    b.channelCount = 1;
    b.stride = 1;
    // Drops the channel 1 pointer left from the stereo case. The rate and frame count set above
    // still apply.
    b.planes = {};
    b.planes[0] = wide.data();
    w = AudioCapture::summarize(b, 0);
    EXPECT_NEAR(w.at(0).peak, 20 * std::log10(0.5), 1e-9);

    // Non-finite samples are skipped but still count in the divisor.
    Pcm pcm = quietPcm(480, 0);
    pcm.samples[0] = std::numeric_limits<float>::quiet_NaN();
    pcm.samples[1] = std::numeric_limits<float>::infinity();
    pcm.samples[2] = 0.5f;
    w = AudioCapture::summarize(pcm.view(), 0);
    EXPECT_NEAR(w.at(0).peak, 20 * std::log10(0.5), 1e-9);
    // Divided by all 480 samples although the NaN and the infinity add nothing to the sum. Had
    // either entered it, the level would not be finite.
    EXPECT_NEAR(w.at(0).rms, 20 * std::log10(std::sqrt(0.25 / 480)), 1e-9);
    EXPECT_DOUBLE_EQ(w.at(0).time, 2 / 48000.0);
}

TEST(AudioSummary, RefusesUnusableBuffersWithTheirMessages)
{
    // Turns the outcome into text so that each case is one comparison. An exception of another
    // type is not caught and fails the test.
    auto message = [](const AudioBuffer& b, double start) -> std::string {
        try {
            (void)AudioCapture::summarize(b, start);
            return "no error";
        } catch (const AudioCapture::AudioError& e) {
            return e.what();
        }
    };
    const Pcm pcm = quietPcm(480);
    AudioBuffer b = pcm.view();
    b.format = AudioBuffer::SampleFormat::uint8;
    EXPECT_EQ(message(b, 0), "The input provides unsupported PCM (format 1).");
    const std::string invalid = "Received an invalid audio format or timestamp.";
    b = pcm.view();
    b.sampleRate = 0;
    EXPECT_EQ(message(b, 0), invalid);
    // NaN needs its own case because it compares false with everything, so a check for a rate of
    // zero or less alone would let it through.
    b.sampleRate = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(message(b, 0), invalid);
    b = pcm.view();
    b.channelCount = 0;
    EXPECT_EQ(message(b, 0), invalid);
    EXPECT_EQ(message(pcm.view(), std::numeric_limits<double>::infinity()), invalid);
    b = pcm.view();
    b.frameLength = 0; // empty before anything else
    b.sampleRate = 0;
    EXPECT_EQ(message(b, 0), "no error");
    EXPECT_TRUE(AudioCapture::summarize(b, 0).empty());
}

TEST_F(AudioCaptureTest, StartRefusesAMissingDeviceAndStopsTheRunningSession)
{
    capture->start(mic, -16);
    ASSERT_TRUE(capture->isActive());
    // Id 0 and id 999 are not listed, and 5 is listed but is no input. The first round also shows
    // that a refused start has already ended the session that was running; the later rounds begin
    // idle.
    for (std::uint32_t device : { 0u, 5u, 999u }) {
        try {
            capture->start(device, -16);
            ADD_FAILURE() << "no error for " << device;
        } catch (const AudioCapture::AudioError& e) {
            EXPECT_STREQ(e.what(), "The selected input is no longer available. Choose an audio input.");
        }
        EXPECT_FALSE(capture->isActive());
        EXPECT_EQ(engine(), nullptr);
    }
}

TEST_F(AudioCaptureTest, StartNeedsMicrophonePermission)
{
    using Status = MicrophonePermission::Status;
    for (Status status : { Status::notDetermined, Status::restricted, Status::denied }) {
        permission->setStatus(status);
        // The inner catch checks the text and throws again, so the outer macro still sees the
        // exception and can check its type.
        EXPECT_THROW(
            {
                try {
                    capture->start(mic, -16);
                } catch (const AudioCapture::AudioError& e) {
                    EXPECT_STREQ(e.what(), "Pimlox needs microphone permission before starting audio capture.");
                    throw;
                }
            },
            AudioCapture::AudioError);
        EXPECT_FALSE(capture->isActive());
    }
    // Permission is checked before any engine is made.
    EXPECT_EQ(engines->made, 0);
}

TEST_F(AudioCaptureTest, StartBindsTheDeviceAndAsksForHundredMillisecondBuffers)
{
    // A tenth of the rate in frames, but not below 512: 48000 gives 4800, 8000 gives 800, and 4000
    // would give 400 and is raised to 512.
    const std::pair<double, std::uint32_t> cases[] = { { 48000, 4800 }, { 8000, 800 }, { 4000, 512 } };
    for (const auto& [rate, frames] : cases) {
        engines->script.format = { rate, 1 };
        statuses.clear();
        // There is no stop between rounds: starting again replaces the running session and counts
        // attempts from 1.
        capture->start(mic, -20);
        ASSERT_EQ(statuses, std::vector<std::string> { startingStatus });
        ASSERT_NE(engine(), nullptr);
        EXPECT_EQ(engine()->boundDevice(), mic);
        EXPECT_EQ(engine()->tapFrames(), frames) << rate;
        EXPECT_TRUE(engine()->isRunning());
        EXPECT_EQ(capture->attemptCount(), 1);
        EXPECT_EQ(capture->threshold(), -20);
    }
    capture->stop();
    EXPECT_FALSE(capture->isActive());
    EXPECT_EQ(engine(), nullptr);
}

TEST_F(AudioCaptureTest, EachFailedStartStepIsRetriedWithItsReason)
{
    struct Case {
        const char* reason;
        std::function<void(FakeAudioEngine::Script&)> script;
    };
    // The cases keep raw pointers into this string, so it must live as long as they do.
    const std::string unavailable = "The selected input is unavailable. No other microphone was selected.";
    const Case cases[] = {
        { "This audio input cannot be selected.", [](auto& s) { s.hasInputUnit = false; } },
        { "Could not select this input (-50).", [](auto& s) { s.selectStatus = -50; } },
        { unavailable.c_str(), [](auto& s) { s.readBackFails = true; } },
        { unavailable.c_str(), [](auto& s) { s.readBackOverride = 12; } },
        { "The input does not yet provide a valid audio format.", [](auto& s) { s.format = { 0, 1 }; } },
        { "The input does not yet provide a valid audio format.", [](auto& s) { s.format = { 48000, 0 }; } },
        { "engine refused", [](auto& s) { s.startError = "engine refused"; } },
        { unavailable.c_str(), [](auto& s) { s.readBackFailsAfterStart = true; } },
    };
    // Each round's start drops the retry still pending from the round before, and the loop does
    // not spin in between. That is why the status reads attempt 2/3 every time.
    for (const Case& c : cases) {
        engines->script = {};
        c.script(engines->script);
        statuses.clear();
        // A failed step does not throw: start() returns normally, and the failure shows in the
        // status and the pending retry. The exceptions are for a missing device or permission.
        capture->start(mic, -16);
        const std::vector<std::string> expected
            = { startingStatus, std::string("Stabilizing the selected input (attempt 2/3). ") + c.reason };
        EXPECT_EQ(statuses, expected);
        EXPECT_TRUE(capture->isActive()); // a retry is pending
        EXPECT_EQ(engine(), nullptr);     // the failed attempt's engine is gone
    }
    capture->stop();
}

TEST_F(AudioCaptureTest, ThreeFailedAttemptsGiveUpAndLeaveTheCaptureIdle)
{
    engines->script.startError = "engine refused";
    capture->start(mic, -16);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !interruptions.empty(); }, 10000));
    // The reason is inserted as it is, without an added full stop, so a reason that lacks one runs
    // into the advice after it.
    EXPECT_EQ(interruptions, std::vector<std::string> { "No audio received after 3 attempts. engine refused Check "
                                                        "the connection and enable the microphone again." });
    // Three starts but only two retry notices: the third failure goes to onInterrupted instead of
    // onStatus.
    const std::vector<std::string> expected = {
        startingStatus,
        "Stabilizing the selected input (attempt 2/3). engine refused",
        startingStatus,
        "Stabilizing the selected input (attempt 3/3). engine refused",
        startingStatus,
    };
    EXPECT_EQ(statuses, expected);
    EXPECT_FALSE(capture->isActive());
    EXPECT_EQ(engines->made, 3);
    EXPECT_EQ(engine(), nullptr);
}

TEST_F(AudioCaptureTest, WatchdogRetriesASilentEngineAndGivesUpAfterThreeAttempts)
{
    // The default script starts the engine without trouble, but nothing is delivered, so only the
    // watchdog can end the attempt. It runs in real time here, hence the long limits below.
    capture->start(mic, -16);
    ASSERT_TRUE(testsupport::spinUntil([&] { return statuses.size() >= 2; }, 10000));
    EXPECT_EQ(statuses[1], "Stabilizing the selected input (attempt 2/3). " + watchdogReason);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !interruptions.empty(); }, 20000));
    EXPECT_EQ(interruptions.at(0),
        "No audio received after 3 attempts. " + watchdogReason
            + " Check the connection and enable the microphone again.");
    EXPECT_EQ(engines->made, 3);
    EXPECT_FALSE(capture->isActive());
}

TEST_F(AudioCaptureTest, EngineThatStopsAfterDeliveringIsCaughtByTheWatchdog)
{
    capture->start(mic, -16);
    Pcm pcm = quietPcm(960);
    // One buffer first, so that the input has already delivered when it stops; the watchdog has to
    // keep looking after the first audio.
    ASSERT_TRUE(engine()->deliver(pcm.view(), std::nullopt));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !meters.empty(); }));
    // Stops without a configuration change, so no notice tells the capture about it. Attempt 2/3
    // below also shows that this little audio did not reset the count.
    engine()->stopOnItsOwn();
    ASSERT_TRUE(testsupport::spinUntil([&] { return statuses.size() >= 2; }, 10000));
    EXPECT_EQ(statuses[1], "Stabilizing the selected input (attempt 2/3). " + watchdogReason);
    capture->stop();
}

TEST_F(AudioCaptureTest, TapsAreDeliveredAndStaleOnesDroppedAfterStop)
{
    capture->start(mic, -16);
    const double now = HostClock::seconds();
    deliverTap(now - 0.2);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !taps.empty(); }));
    ASSERT_EQ(taps.size(), 1u);
    // The click buffer starts 0.1 s after now - 0.2. The buffer time given by the engine is kept,
    // so the tap does not depend on when the buffer was handled.
    EXPECT_DOUBLE_EQ(taps[0].time, now - 0.1 + 300 / 48000.0);
    EXPECT_NEAR(taps[0].peakDb, 20 * std::log10(0.9), 1e-6);

    // A detection still on its way to the main thread when the capture stops is not delivered.
    taps.clear();
    capture->start(mic, -16);
    deliverTap(HostClock::seconds() - 0.2);
    // No spin between the delivery and the stop, so the detection cannot have reached the callback
    // yet.
    capture->stop();
    testsupport::spinFor(50);
    EXPECT_TRUE(taps.empty());
}

TEST_F(AudioCaptureTest, BadBuffersAreDroppedOrRetriedNeverDetected)
{
    capture->start(mic, -16);
    Pcm empty;
    EXPECT_TRUE(engine()->deliver(empty.view(), std::nullopt));
    Pcm zeroRate = quietPcm(480);
    zeroRate.rate = 0;
    EXPECT_TRUE(engine()->deliver(zeroRate.view(), std::nullopt));
    Pcm nan = quietPcm(960, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(engine()->deliver(nan.view(), std::nullopt));
    testsupport::spinFor(30);
    EXPECT_TRUE(taps.empty());
    EXPECT_EQ(statuses.size(), 1u); // dropped silently
    // The empty and the zero-rate buffers gave no meter at all, so the single one belongs to the
    // NaN buffer.
    ASSERT_EQ(meters.size(), 1u);   // the NaN buffer reads as silence
    EXPECT_EQ(meters[0].peak, -120);

    Pcm odd = quietPcm(480);
    AudioBuffer b = odd.view();
    b.format = AudioBuffer::SampleFormat::uint8;
    EXPECT_TRUE(engine()->deliver(b, std::nullopt));
    EXPECT_TRUE(engine()->deliver(b, std::nullopt)); // a second one for the same attempt changes nothing
    ASSERT_TRUE(testsupport::spinUntil([&] { return statuses.size() >= 2; }));
    // Gives a second failure status time to appear, should the repeated bad buffer cause one.
    testsupport::spinFor(20);
    EXPECT_EQ(statuses, (std::vector<std::string> { startingStatus,
                            "Stabilizing the selected input (attempt 2/3). The input provides unsupported PCM "
                            "(format 1)." }));
    capture->stop();
}

TEST_F(AudioCaptureTest, BufferTimesFarFromNowOrInvalidAreTimedAsEndingNow)
{
    auto clock = std::make_shared<FakeHostClock>(1000.0);
    HostClock::setShared(clock);
    capture->start(mic, -16);
    Pcm pcm = quietPcm(4800, 0);
    pcm.samples[480 * 9] = 0.5f;
    // No time, NaN, and a time far in the past. When the third case runs the clock is at 1003,
    // about 8 s after 995 and so outside the 5 s that are accepted.
    for (const std::optional<double> when :
        { std::optional<double>(), std::optional<double>(std::nan("")), std::optional<double>(995.0) }) {
        meters.clear();
        capture->updateThreshold(-16); // any time is fine after a detector clear
        // A second between buffers also keeps the meter pacing from holding back the one each
        // round waits for.
        clock->advance(1.0);
        ASSERT_TRUE(engine()->deliver(pcm.view(), when));
        ASSERT_TRUE(testsupport::spinUntil([&] { return !meters.empty(); }));
        EXPECT_DOUBLE_EQ(meters[0].bufferMs, 100);
        EXPECT_DOUBLE_EQ(meters[0].deliveryMs, 0);
    }
    // A time within 5 s is kept: the buffer ended 2 s ago.
    meters.clear();
    clock->advance(1.0);
    // The time is that of the first frame: 2.1 s ago plus 100 ms of audio puts the end 2.0 s ago.
    ASSERT_TRUE(engine()->deliver(pcm.view(), clock->now() - 2.1));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !meters.empty(); }));
    EXPECT_NEAR(meters[0].deliveryMs, 2000, 1e-6);
    capture->stop();
}

TEST_F(AudioCaptureTest, MeterUpdatesArePacedToOnePerFortyFiveMilliseconds)
{
    auto clock = std::make_shared<FakeHostClock>(1000.0);
    HostClock::setShared(clock);
    capture->start(mic, -16);
    Pcm pcm = quietPcm(960, 0.25f);
    // Arrivals at +0, +20, +40, +50, +90, +100 ms: meters at +0, +50 and +100.
    for (int ms : { 0, 20, 40, 50, 90, 100 }) {
        // Pacing counts from the last meter sent, not from a fixed grid. After the one at +50, +90
        // is only 40 ms later and is skipped, while +100 is 50 ms later and passes.
        clock->set(1000.0 + ms / 1000.0);
        ASSERT_TRUE(engine()->deliver(pcm.view(), clock->now() - 0.02));
    }
    ASSERT_TRUE(testsupport::spinUntil([&] { return meters.size() >= 3; }));
    // Three meters are already there; spinning on gives a surplus one the chance to show before
    // the exact count.
    testsupport::spinFor(20);
    ASSERT_EQ(meters.size(), 3u);
    EXPECT_NEAR(meters[0].peak, 20 * std::log10(0.25), 1e-9);
    EXPECT_NEAR(meters[0].rms, 20 * std::log10(0.25), 1e-9);
    EXPECT_DOUBLE_EQ(meters[0].bufferMs, 20);
    capture->stop();
}

TEST_F(AudioCaptureTest, TwoSecondsOfAudioEarnAFreshRetryBudget)
{
    auto clock = std::make_shared<FakeHostClock>(1000.0);
    HostClock::setShared(clock);
    engines->script.startError = "engine refused";
    capture->start(mic, -16);
    ASSERT_EQ(capture->attemptCount(), 1);
    // Only the first attempt is meant to fail; the retry reads the script when it makes its
    // engine.
    engines->script = {};
    clock->advance(1.0); // the retry is due
    ASSERT_TRUE(testsupport::spinUntil([&] { return engine() != nullptr; }));
    ASSERT_EQ(capture->attemptCount(), 2);

    Pcm pcm = quietPcm(2400);
    // 41 buffers arrive from 1001.001 to 1003.001, so the last comes 2.0 s after the first. They
    // are 50 ms apart, more than the 45 ms of the meter pacing, so each gives a meter and the loop
    // can wait for it before moving the clock on.
    for (int k = 0; k <= 40; ++k) {
        clock->set(1001.0 + k * 0.05 + 0.001);
        ASSERT_TRUE(engine()->deliver(pcm.view(), std::nullopt));
        ASSERT_TRUE(testsupport::spinUntil([&] { return meters.size() == std::size_t(k + 1); }));
    }
    EXPECT_EQ(capture->attemptCount(), 0);
    statuses.clear();
    engine()->stopOnItsOwn();
    engine()->changeConfiguration();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !statuses.empty(); }));
    // The count went back to 0, so the next retry is number 1. Without the reset it would have
    // been 3/3.
    EXPECT_EQ(statuses[0], "Stabilizing the selected input (attempt 1/3). The audio route or sample rate changed.");
    capture->stop();
}

TEST_F(AudioCaptureTest, RouteChangesRetryOnlyWhenTheBindingIsLost)
{
    capture->start(mic, -16);
    engine()->changeConfiguration(); // device still bound, engine running
    testsupport::spinFor(30);
    EXPECT_EQ(statuses.size(), 1u);
    EXPECT_TRUE(engine()->isRunning());

    // The engine keeps running but now reports another device as its input. That alone must cause
    // a retry, even though audio could still flow.
    engine()->overrideReadBack(12);
    engine()->changeConfiguration();
    ASSERT_TRUE(testsupport::spinUntil([&] { return statuses.size() >= 2; }));
    EXPECT_EQ(statuses[1],
        "Stabilizing the selected input (attempt 2/3). The selected input is unavailable. No other microphone was "
        "selected.");

    capture->start(mic, -16);
    statuses.clear();
    // Held because both calls must reach the same engine. The device is still bound this time and
    // only the engine has stopped, so the reason is the route and not the unavailable input.
    FakeAudioEngine* e = engine();
    e->stopOnItsOwn();
    e->changeConfiguration();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !statuses.empty(); }));
    EXPECT_EQ(statuses[0], "Stabilizing the selected input (attempt 2/3). The audio route or sample rate changed.");
    capture->stop();
}

TEST_F(AudioCaptureTest, StopDuringTheRetryWaitCancelsTheRetry)
{
    engines->script.startError = "engine refused";
    capture->start(mic, -16);
    capture->stop();
    // Longer than the wait before a retry, which is due within 1 s, so a retry that was not
    // cancelled would have made a second engine.
    testsupport::spinFor(1200);
    EXPECT_EQ(engines->made, 1);
    EXPECT_TRUE(interruptions.empty());
}

TEST_F(AudioCaptureTest, DeviceGoneBetweenListingAndStartEndsInTheDisconnectedMessage)
{
    engines->script.selectStatus = -1;
    devices->setInputs({}); // gone right after the start checked the list
    try {
        capture->start(mic, -16);
        FAIL() << "the device was already gone for start itself";
    } catch (const AudioCapture::AudioError&) {
    }

    // Listed again, so this start passes its check and fails at selecting the device. That leaves
    // a retry pending, and the list is emptied while it waits.
    devices->setInputs({ { mic, "Test Mic", 1 } });
    capture->start(mic, -16);
    devices->setInputs({});
    ASSERT_EQ(statuses.back(), "Stabilizing the selected input (attempt 2/3). Could not select this input (-1).");
    ASSERT_TRUE(testsupport::spinUntil([&] { return !interruptions.empty(); }, 5000));
    // The retry looks for the device before making an engine and gives up at once when it is
    // missing, without using the third attempt. So one engine was made in all: the first start
    // threw before it got that far.
    EXPECT_EQ(interruptions[0], "The selected input disconnected. No other microphone was selected.");
    EXPECT_FALSE(capture->isActive());
    EXPECT_EQ(engines->made, 1);
}

TEST_F(AudioCaptureTest, ThresholdChangeReachesTheDetectorAndClearsIt)
{
    capture->start(mic, -16);
    // A second back leaves room for all buffers, the last ending at t0 + 0.26, before the present.
    const double t0 = HostClock::seconds() - 1.0;
    Pcm quiet = quietPcm(4800);
    Pcm soft = quietPcm(960);
    soft.samples[100] = 0.06f; // about -24.4 dBFS: under -16, over -30
    ASSERT_TRUE(engine()->deliver(quiet.view(), t0));
    ASSERT_TRUE(engine()->deliver(soft.view(), t0 + 0.1));
    testsupport::spinFor(30);
    EXPECT_TRUE(taps.empty());

    // The new threshold applies to the running session: no restart is needed, and the same engine
    // goes on delivering.
    capture->updateThreshold(-30);
    EXPECT_EQ(capture->threshold(), -30);
    // Cleared: no quiet stretch yet, so the soft tap right away does not fire...
    ASSERT_TRUE(engine()->deliver(soft.view(), t0 + 0.12));
    testsupport::spinFor(30);
    EXPECT_TRUE(taps.empty());
    // ...but after fresh quiet it does, under the new threshold.
    ASSERT_TRUE(engine()->deliver(quiet.view(), t0 + 0.14));
    // Follows directly on the 100 ms of quiet from t0 + 0.14. The same samples that were too soft
    // at -16 are now about 5.6 dB over the threshold.
    ASSERT_TRUE(engine()->deliver(soft.view(), t0 + 0.24));
    ASSERT_TRUE(testsupport::spinUntil([&] { return !taps.empty(); }));
    EXPECT_EQ(taps.size(), 1u);
    capture->stop();
}
