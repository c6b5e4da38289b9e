// Raw captured bytes to buffers of whole 10 ms windows, timed from a sample counter.
//
// A sound server hands over whatever it has, seldom a multiple of the window. A window cut short
// at the end of a read has a low peak, so the whole one after it seems to rise sharply: inside
// speech that reads as a tap. The part of a read that does not fill a window therefore waits for
// the next read, and its time follows from the number of samples before it.
#pragma once

#include "Platform/AudioEngine.h"
#include "Platform/BufferClock.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CaptureStream
{
public:
    // Interleaved frames as the source delivers them.
    struct Format
    {
        double sampleRate = 0;
        int channels = 0;
        AudioBuffer::SampleFormat sampleFormat = AudioBuffer::SampleFormat::float32;
        int bytesPerSample = 4;

        friend bool operator==(const Format&, const Format&) = default;
    };
    // Receives each buffer and the host time of its first frame.
    using Sink = std::function<void(const AudioBuffer& buffer, double start)>;

    // Starts a new stream: carried samples are dropped and the clock starts again. Deliveries
    // hold at most `maxFrames` frames, rounded down to whole windows (at least one window).
    void reset(const Format& format, std::uint32_t maxFrames);

    // One read from the source: `source(destination, capacity)` copies at most `capacity` bytes
    // and returns how many (0 or less when it has nothing). It is asked again while it fills
    // all it was offered. The arrival time is taken from `clock` only once the reads returned:
    // samples recorded while a read was held up must not be timed before they existed.
    template <typename Source, typename Clock>
    void read(std::size_t available, Source&& source, Clock&& clock, const Sink& sink)
    {
        std::size_t ask = std::max(available, m_windowBytes);
        for (int round = 0; round < 64; ++round) {
            char* to = space(ask);
            const auto got = source(to, ask);
            if (got <= 0)
                break;
            m_used += std::min(std::size_t(got), ask);
            if (std::size_t(got) < ask)
                break;
        }
        const double arrival = clock();
        deliverWhole(arrival, sink);
    }

    // The bytes of one read that arrived at `arrival` (taken after the read returned).
    void push(const char* bytes, std::size_t size, double arrival, const Sink& sink);

    // The stream ends: what is carried goes out as a last, shorter window.
    void finish(const Sink& sink);

    [[nodiscard]] std::uint32_t windowFrames() const { return m_window; }
    [[nodiscard]] std::uint32_t carriedFrames() const;
    [[nodiscard]] const Format& format() const { return m_format; }

    // The window of a rate: 10 ms truncated, at least one frame.
    [[nodiscard]] static std::uint32_t windowFor(double sampleRate);

private:
    char* space(std::size_t bytes);
    void deliverWhole(double arrival, const Sink& sink);
    void handOn(std::size_t firstFrame, std::uint32_t frames, double start, const Sink& sink);

    Format m_format;
    std::size_t m_bytesPerFrame = 0;
    std::size_t m_windowBytes = 0;
    std::uint32_t m_window = 0;
    std::uint32_t m_limit = 0;
    std::vector<char> m_bytes; // grows to the largest read, then is reused
    std::size_t m_used = 0;
    std::int64_t m_stampedFrames = 0; // whole frames already given to the clock and still held
    double m_carriedStart = 0; // host time of the first held frame
    BufferClock m_clock;
};
