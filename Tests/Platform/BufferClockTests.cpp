// Buffer host times: smooth through late deliveries, pulled back when ahead, moved on a steady lag.
#include "Platform/BufferClock.h"

#include "Controller/AudioCapture.h"
#include "Controller/TapDetector.h"
#include "Platform/CaptureStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr double rate = 48000;
constexpr std::int64_t frames = 960; // 20 ms

} // namespace

TEST(BufferClock, LateDeliveriesDoNotMoveTheTimes)
{
    BufferClock clock;
    const double first = clock.stamp(10.020, frames, rate);
    EXPECT_DOUBLE_EQ(first, 10.0);
    // Buffer k is recorded from 10 + k * 0.02; some arrive up to 60 ms late, in bursts.
    const double lateness[] = { 0.0, 0.004, 0.061, 0.041, 0.021, 0.001, 0.0, 0.035, 0.015, 0.0 };
    for (int k = 1; k < 10; ++k) {
        const double arrival = 10.0 + (k + 1) * 0.02 + lateness[k];
        EXPECT_NEAR(clock.stamp(arrival, frames, rate), 10.0 + k * 0.02, 1e-9) << k;
    }
}

TEST(BufferClock, AFirstBufferThatCameLateIsCorrectedByAnEarlierArrival)
{
    BufferClock clock;
    // The first buffer arrived 30 ms late; the second on time shows the counter was ahead.
    EXPECT_DOUBLE_EQ(clock.stamp(10.050, frames, rate), 10.030);
    EXPECT_NEAR(clock.stamp(10.060, frames, rate), 10.040, 1e-9);
    // Times never run ahead of arrival, and later buffers follow the corrected counter.
    EXPECT_NEAR(clock.stamp(10.080, frames, rate), 10.060, 1e-9);
}

TEST(BufferClock, ASteadyLagMovesTheCounterOnceLostSamplesShow)
{
    BufferClock clock;
    double t = 10.0;
    (void)clock.stamp(t + 0.02, frames, rate);
    // 100 ms of samples are lost: from then on every buffer arrives 100 ms later than counted.
    double last = 0;
    for (int k = 1; k <= 120; ++k) {
        const double arrival = t + (k + 1) * 0.02 + 0.1;
        last = clock.stamp(arrival, frames, rate);
    }
    EXPECT_NEAR(last, t + 121 * 0.02 + 0.1 - 0.02, 1e-9);
}

TEST(BufferClock, BadInputReadsAsArrival)
{
    BufferClock clock;
    EXPECT_DOUBLE_EQ(clock.stamp(5.0, frames, 0), 5.0);
    EXPECT_DOUBLE_EQ(clock.stamp(5.0, -1, rate), 5.0);
    EXPECT_DOUBLE_EQ(clock.stamp(5.0, 0, rate), 5.0);
}

TEST(BufferClock, AStalledReadFollowedByNormalOnesKeepsTapTimesOnTheirSamples)
{
    // A source recording since t0 at 48 kHz with a click every 0.4 s. The reader wakes every
    // 10 to 23 ms; some reads are held up 15 to 40 ms inside the read (the thread descheduled),
    // and return everything recorded until they finish.
    const double t0 = 1000.0;
    const double rate = 48000;
    std::vector<float> samples(std::size_t(rate * 6), 0.0005f);
    std::vector<double> clickTimes;
    for (double t = 0.5; t < 5.8; t += 0.4) {
        const auto at = std::size_t(t * rate) + std::size_t(clickTimes.size() * 37);
        for (std::size_t k = 0; k < 160; ++k)
            samples[at + k] = float(0.8 * std::exp(-double(k) / 40.0) * ((k % 2) ? -1 : 1));
        clickTimes.push_back(t0 + double(at) / rate);
    }

    CaptureStream stream;
    stream.reset({ rate, 1, AudioBuffer::SampleFormat::float32, 4 }, 4800);
    TapDetector detector;
    std::vector<AudioCapture::Levels> windows;
    std::vector<double> tapTimes;
    const CaptureStream::Sink sink = [&](const AudioBuffer& buffer, double start) {
        AudioCapture::summarize(buffer, start, windows);
        for (const auto& w : windows)
            if (const auto hit = detector.process(w.peak, w.rms, w.time))
                tapTimes.push_back(hit->time);
    };

    std::mt19937 random(21);
    std::uniform_real_distribution<double> wake(0.010, 0.023), stall(0.015, 0.040);
    double now = t0 + 0.02;
    std::size_t handed = 0;
    int read = 0;
    while (handed < samples.size()) {
        const double holdUp = read % 9 == 4 ? stall(random) : 0.0002;
        stream.read(
            0,
            [&](char* to, std::size_t capacity) -> long long {
                now += holdUp; // the read returns only now, with what was recorded meanwhile
                const auto recorded = std::min(samples.size(), std::size_t((now - t0) * rate));
                const std::size_t n = std::min(recorded - std::min(recorded, handed), capacity / 4);
                std::memcpy(to, samples.data() + handed, n * 4);
                handed += n;
                return (long long)(n * 4);
            },
            [&] { return now; }, sink);
        now += wake(random);
        ++read;
    }
    ASSERT_EQ(tapTimes.size(), clickTimes.size());
    for (std::size_t k = 0; k < tapTimes.size(); ++k)
        EXPECT_NEAR(tapTimes[k], clickTimes[k], 0.001) << k;
}
