/*
 * Gathers interleaved bytes in one growing buffer and hands them to a sink in whole windows. New
 * bytes are appended at m_used, then deliverWhole() stamps the fresh frames, sends the whole
 * windows and moves the rest to the front. finish() sends that rest. reset() must come first,
 * because it sets the frame and window sizes the other steps divide by.
 */
#include "Platform/CaptureStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::uint32_t CaptureStream::windowFor(double sampleRate)
{
    const double wanted = std::floor(sampleRate * 0.01);
    // Written as a negation so that a NaN rate also ends up with a window of 1.
    if (!(wanted >= 1))
        return 1;
    return wanted >= 4294967295.0 ? 4294967295u : std::uint32_t(wanted);
}

void CaptureStream::reset(const Format& format, std::uint32_t maxFrames)
{
    m_format = format;
    const int channels = std::max(format.channels, 0);
    m_bytesPerFrame = std::size_t(channels) * std::size_t(std::max(format.bytesPerSample, 0));
    m_window = windowFor(format.sampleRate);
    m_windowBytes = std::max<std::size_t>(m_bytesPerFrame * m_window, 1);
    // With a window of 480, maxFrames 4096 gives 3840 (8 windows), while 100 would round to 0 and
    // is raised to 480.
    m_limit = std::max(m_window, maxFrames / m_window * m_window);
    m_used = 0;
    m_stampedFrames = 0;
    m_carriedStart = 0;
    m_clock.reset();
}

std::uint32_t CaptureStream::carriedFrames() const
{
    return m_bytesPerFrame == 0 ? 0 : std::uint32_t(m_used / m_bytesPerFrame);
}

// Makes room after the held bytes without counting it: the caller adds to m_used what it really
// wrote. Growing may move the storage, so the pointer holds only until the next call.
char* CaptureStream::space(std::size_t bytes)
{
    if (m_bytes.size() < m_used + bytes)
        m_bytes.resize(m_used + bytes);
    return m_bytes.data() + m_used;
}

void CaptureStream::push(const char* bytes, std::size_t size, double arrival, const Sink& sink)
{
    if (size > 0) {
        std::memcpy(space(size), bytes, size);
        m_used += size;
    }
    deliverWhole(arrival, sink);
}

void CaptureStream::deliverWhole(double arrival, const Sink& sink)
{
    const double rate = m_format.sampleRate;
    if (m_bytesPerFrame == 0 || !(rate > 0) || !std::isfinite(rate)) {
        m_used = 0;
        return;
    }
    const auto frames = std::int64_t(m_used / m_bytesPerFrame);
    const std::int64_t fresh = frames - m_stampedFrames;
    if (fresh <= 0)
        return;
    // The clock counts every frame once, when it arrives; the held ones keep their place on it.
    const double freshStart = m_clock.stamp(arrival, fresh, rate);
    // At 48000 Hz with 100 frames held and 1000 fresh, the first held frame starts 100/48000 s
    // before the fresh ones. Of the 1100 frames 960 go out and 140 stay, already stamped.
    m_carriedStart = freshStart - double(m_stampedFrames) / rate;
    m_stampedFrames = frames;

    const std::int64_t whole = frames / m_window * m_window;
    std::int64_t done = 0;
    while (done < whole) {
        const auto count = std::uint32_t(std::min<std::int64_t>(m_limit, whole - done));
        handOn(std::size_t(done), count, m_carriedStart + double(done) / rate, sink);
        done += count;
    }
    if (done > 0) {
        const std::size_t consumed = std::size_t(done) * m_bytesPerFrame;
        // The ranges may overlap, hence memmove. Bytes of an incomplete frame at the end move
        // along and are completed by the next read.
        std::memmove(m_bytes.data(), m_bytes.data() + consumed, m_used - consumed);
        m_used -= consumed;
        m_stampedFrames -= done;
        m_carriedStart += double(done) / rate;
    }
}

void CaptureStream::finish(const Sink& sink)
{
    // Counts whole frames only; trailing bytes of an incomplete frame are dropped.
    const auto frames = std::uint32_t(m_stampedFrames);
    if (frames > 0 && sink)
        handOn(0, frames, m_carriedStart, sink);
    m_used = 0;
    m_stampedFrames = 0;
}

void CaptureStream::handOn(std::size_t firstFrame, std::uint32_t frames, double start, const Sink& sink)
{
    if (!sink)
        return;
    AudioBuffer buffer;
    buffer.format = m_format.sampleFormat;
    buffer.sampleRate = m_format.sampleRate;
    buffer.channelCount = std::uint32_t(std::clamp(m_format.channels, 0, AudioBuffer::maxChannels));
    // The stride keeps the source's full channel count even when channelCount is capped: 10
    // channels give 8 planes that still step 10 samples per frame.
    buffer.stride = std::uint32_t(std::max(m_format.channels, 1));
    buffer.frameLength = frames;
    const char* base = m_bytes.data() + firstFrame * m_bytesPerFrame;
    for (std::uint32_t ch = 0; ch < buffer.channelCount; ++ch)
        buffer.planes[ch] = base + std::size_t(ch) * std::size_t(m_format.bytesPerSample);
    // The planes point into m_bytes, so the sink must use or copy the samples before it returns.
    sink(buffer, start);
}
