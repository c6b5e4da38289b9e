// Host times for captured audio buffers: a sample counter anchored to the host clock, so that
// delivery jitter does not move the times of taps.
#pragma once

#include <cstdint>

class BufferClock {
public:
    // Seconds of steady lag after which the counter is taken to have lost samples (or drifted)
    // and is moved forward; late delivery of single buffers never moves it.
    static constexpr double lagLimit = 0.02;
    // How long the lag must hold before it counts as steady.
    static constexpr double lagWindow = 1.0;

    // The host time of the first frame of a buffer of `frames` frames that arrived at `arrival`.
    // A buffer cannot arrive before it was recorded, so a counter running ahead of arrival is
    // pulled back at once; one lagging by more than lagLimit over a whole lagWindow is moved
    // forward by the smallest lag seen.
    [[nodiscard]] double stamp(double arrival, std::int64_t frames, double rate);
    void reset();

private:
    bool m_anchored = false;
    double m_anchor = 0;
    std::int64_t m_framesSoFar = 0;
    double m_windowStart = 0;
    double m_smallestLag = 0;
};
