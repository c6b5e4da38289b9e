/*
 * Turns arrival times into start times by counting frames from an anchor and correcting only that
 * anchor. stamp() needs the buffers in order and once each, since a valid call advances the count;
 * after reset() the next valid call anchors afresh.
 */
#include "Platform/BufferClock.h"

#include <algorithm>
#include <cmath>

double BufferClock::stamp(double arrival, std::int64_t frames, double rate)
{
    if (!(rate > 0) || !std::isfinite(arrival) || frames < 0)
        return arrival;
    const double duration = double(frames) / rate;
    if (!m_anchored) {
        m_anchored = true;
        m_anchor = arrival - duration;
        m_framesSoFar = 0;
        m_windowStart = arrival;
        m_smallestLag = 0;
    }
    double start = m_anchor + double(m_framesSoFar) / rate;
    double lag = arrival - (start + duration);
    if (lag < 0) {
        m_anchor += lag;
        start += lag;
        lag = 0;
    }
    m_smallestLag = std::min(m_smallestLag, lag);
    if (arrival - m_windowStart >= lagWindow) {
        // Lags between 0.03 and 0.05 s throughout a window move the anchor by 0.03; a single
        // punctual buffer makes the minimum 0 and nothing moves.
        if (m_smallestLag > lagLimit) {
            m_anchor += m_smallestLag;
            start += m_smallestLag;
            lag -= m_smallestLag;
        }
        m_windowStart = arrival;
        m_smallestLag = lag;
    }
    m_framesSoFar += frames;
    return start;
}

void BufferClock::reset()
{
    *this = BufferClock();
}
