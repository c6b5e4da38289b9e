// Buffer host times: smooth through late deliveries, pulled back when ahead, moved on a steady lag.
#include "Platform/BufferClock.h"

#include <gtest/gtest.h>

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
