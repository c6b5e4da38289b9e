// The sound server's record fragments to deliveries of whole 10 ms windows.
//
// The client library lends out what it has received one fragment at a time (peek) and takes it
// back once read (drop); fragments seldom hold whole windows and may be holes, where the server
// lost samples. Everything readable is copied into the capture stream in one go, and only then
// is the clock read: a read that was held up must not time samples before they existed.
//
// A read can run long after its samples came in, so the clock alone says only that they were
// recorded by then. The library knows better where it keeps the server's timing: how long ago
// the next unread sample was recorded. Read right after the fragments, that dates the end of
// what was read, however late this thread ran; without it the clock reading stands.
#pragma once

#include "Platform/CaptureStream.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

class RecordReader
{
public:
    // Starts a new stream (see CaptureStream::reset); a fragment still lent out is forgotten.
    void reset(const CaptureStream::Format& format, std::uint32_t maxFrames);

    // Reads what `library` holds. The library offers:
    //   std::size_t readable()                          bytes waiting, 0 when none;
    //   bool peek(const void** data, std::size_t* size)  the next fragment (data null in a hole,
    //                                                    size 0 when none); false on an error;
    //   void drop()                                      gives the peeked fragment back;
    // and may offer
    //   std::optional<double> unreadAge()                seconds since the next sample to read
    //                                                    was recorded; empty while not known.
    template <typename Library, typename Clock>
    void read(Library& library, Clock&& clock, const CaptureStream::Sink& sink)
    {
        m_stream.read(
            library.readable(),
            [&](char* to, std::size_t capacity) -> long {
                std::size_t copied = 0;
                while (copied < capacity) {
                    if (m_left == 0) {
                        const void* data = nullptr;
                        std::size_t size = 0;
                        if (!library.peek(&data, &size) || size == 0)
                            break;
                        m_fragment = static_cast<const char*>(data);
                        m_left = size;
                        m_hole = data == nullptr;
                    }
                    const std::size_t take = std::min(m_left, capacity - copied);
                    // A hole keeps its length as silence, so the sample count still tells time.
                    if (m_hole)
                        std::memset(to + copied, 0, take);
                    else
                        std::memcpy(to + copied, m_fragment, take);
                    copied += take;
                    m_left -= take;
                    if (!m_hole)
                        m_fragment += take;
                    if (m_left == 0)
                        library.drop();
                }
                return long(copied);
            },
            [&] { return recordedUntil(library, clock); }, sink);
    }

    // The stream ends: what is carried goes out as a last, shorter window.
    void finish(const CaptureStream::Sink& sink) { m_stream.finish(sink); }

    [[nodiscard]] const CaptureStream& stream() const { return m_stream; }

private:
    // When the samples read so far were recorded, as near as the library can tell.
    template <typename Library, typename Clock> static double recordedUntil(Library& library, Clock& clock)
    {
        if constexpr (requires { library.unreadAge(); }) {
            // The age first: a pause before the clock is read can only make the time later,
            // and a single late time does not move the stream's clock.
            const std::optional<double> age = library.unreadAge();
            const double now = clock();
            // An age below zero is kept: a source that runs ahead of the clock (the monitor of a
            // sink that renders ahead) stays ahead by much the same, while the clock reading
            // that would stand in for it jitters with this thread.
            if (age && std::isfinite(*age))
                return now - *age;
            return now;
        } else {
            return clock();
        }
    }

    CaptureStream m_stream;
    const char* m_fragment = nullptr;
    std::size_t m_left = 0; // bytes of the peeked fragment not yet copied
    bool m_hole = false;
};
