// A playback stream of the tests' own into a sink of the private sound server, handed the whole clip before it starts.
//
// A player that keeps only a few milliseconds queued must be scheduled that often; on a busy
// machine it is not, the sink plays silence in the middle of the clip and the capture hears
// something else than the clip. Here the server holds every sample before the stream starts and
// plays them at its own pace, so nothing on our side needs to run in time. The sink is still
// asked for short periods, so its monitor hands on audio steadily rather than in bursts of seconds.
#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace pulsetest {

class PulsePlayback
{
public:
    // The period the sink is asked for while the clip plays: the capture's own record fragment,
    // so the sink runs as the capture alone would have it. With shorter sink periods the capture's
    // buffer clock, which takes the earliest arrival as the truth, more often moved by several
    // milliseconds between two taps on a busy machine.
    static constexpr std::uint32_t periodMs = 20;

    PulsePlayback() = default;
    PulsePlayback(const PulsePlayback&) = delete;
    PulsePlayback& operator=(const PulsePlayback&) = delete;
    ~PulsePlayback() { close(); }

    // Connects to the sound server, hands it the whole clip (interleaved frames of `spec`) and
    // starts it on `sink`. False, with the reason in the log, when the server cannot take it.
    bool start(const std::string& sink, const pa_sample_spec& spec, const void* data, std::size_t bytes)
    {
        close();
        m_bytes = bytes;
        m_drained = false;
        m_failed = false;
        m_underruns = 0;
        {
            const std::lock_guard lock(m_logMutex);
            m_log.clear();
        }
        if (!pa_sample_spec_valid(&spec) || bytes == 0 || bytes % pa_frame_size(&spec) != 0)
            return fail("the clip is empty or not whole frames");
        // The server queues at most this much for one stream; a longer clip would be cut.
        if (bytes > maxQueue)
            return fail("the clip is longer than the server queues for one stream");
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            return fail("no main loop");
        pa_threaded_mainloop_lock(m_loop);
        const bool ok = open(sink, spec, data, bytes);
        pa_threaded_mainloop_unlock(m_loop);
        if (!ok)
            close();
        return ok;
    }

    // Every sample was played and the stream drained.
    [[nodiscard]] bool finished() const { return m_drained; }
    // The connection or the stream failed after the start.
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] bool done() const { return m_drained || m_failed; }
    // Times the server found the stream empty before the clip's last sample: the sink played
    // silence there instead of the clip. The end of the clip is no underrun.
    [[nodiscard]] int underruns() const { return m_underruns; }
    [[nodiscard]] std::string log() const
    {
        const std::lock_guard lock(m_logMutex);
        return m_log;
    }

    // Keeps this player from running for a while, as a busy machine does to a program that is not
    // scheduled: its main loop cannot take the lock, so it handles nothing from the server.
    void holdUp(std::chrono::milliseconds duration)
    {
        if (!m_loop)
            return;
        pa_threaded_mainloop_lock(m_loop);
        std::this_thread::sleep_for(duration);
        pa_threaded_mainloop_unlock(m_loop);
    }

    // Ends the stream and the connection (a clip still playing stops).
    void close()
    {
        if (!m_loop)
            return;
        pa_threaded_mainloop_stop(m_loop);
        // Ended on purpose: nothing to report from here on.
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
            pa_stream_set_overflow_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }

private:
    static constexpr std::size_t maxQueue = 4 * 1024 * 1024;

    void note(const std::string& line)
    {
        const std::lock_guard lock(m_logMutex);
        m_log += line + "\n";
    }

    bool fail(const std::string& why)
    {
        note("failed: " + why);
        m_failed = true;
        return false;
    }

    bool failWithServer(const std::string& what)
    {
        return fail(what + ": " + (m_context ? pa_strerror(pa_context_errno(m_context)) : "no context"));
    }

    // With the loop locked. Waits (releasing the lock) until `ready` holds or the context or
    // stream failed; false on failure.
    template <typename Ready> bool waitFor(Ready&& ready)
    {
        while (!ready()) {
            if (m_failed)
                return false;
            pa_threaded_mainloop_wait(m_loop);
        }
        return !m_failed;
    }

    bool open(const std::string& sink, const pa_sample_spec& spec, const void* data, std::size_t bytes)
    {
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "pimlox-tests-playback");
        if (!m_context)
            return fail("no context");
        pa_context_set_state_callback(m_context, &PulsePlayback::contextState, this);
        // No server of our own making: the test run started the one to use.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return failWithServer("connect");
        if (pa_threaded_mainloop_start(m_loop) < 0)
            return fail("the main loop did not start");
        if (!waitFor([this] { return pa_context_get_state(m_context) == PA_CONTEXT_READY; }))
            return false;

        m_stream = pa_stream_new(m_context, "tap clip", &spec, nullptr);
        if (!m_stream)
            return failWithServer("stream");
        pa_stream_set_state_callback(m_stream, &PulsePlayback::streamState, this);
        pa_stream_set_underflow_callback(m_stream, &PulsePlayback::underflow, this);
        pa_stream_set_overflow_callback(m_stream, &PulsePlayback::overflow, this);

        const auto period = std::uint32_t(pa_usec_to_bytes(periodMs * PA_USEC_PER_MSEC, &spec));
        pa_buffer_attr attr {};
        attr.maxlength = std::uint32_t(bytes);
        attr.tlength = std::uint32_t(bytes);
        // The largest prebuffer the server allows (all but one request): the stream is uncorked with
        // every sample queued, so it starts at once. A prebuffer also makes the server tell the
        // drain's end; with none it hands out silence for ever and the drain is never told.
        attr.prebuf = std::uint32_t(-1);
        attr.minreq = period;
        attr.fragsize = std::uint32_t(-1);
        // Early requests make the server ask the sink for a latency of one request (the period)
        // rather than of the whole queue, which would give the sink periods of seconds.
        const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_EARLY_REQUESTS);
        if (pa_stream_connect_playback(m_stream, sink.c_str(), &attr, flags, nullptr, nullptr) < 0)
            return failWithServer("connect the stream to " + sink);
        if (!waitFor([this] { return pa_stream_get_state(m_stream) == PA_STREAM_READY; }))
            return false;
        if (const pa_buffer_attr* got = pa_stream_get_buffer_attr(m_stream); got && got->tlength < bytes)
            return fail(
                "the server queues only " + std::to_string(got->tlength) + " of " + std::to_string(bytes) + " bytes");
        note(std::string("playing into ") + pa_stream_get_device_name(m_stream));

        if (pa_stream_write(m_stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return failWithServer("write");
        // In order on the server: every sample is queued, then the stream starts, then it drains.
        pa_operation* uncork = pa_stream_cork(m_stream, 0, nullptr, nullptr);
        if (!uncork)
            return failWithServer("uncork");
        pa_operation_unref(uncork);
        pa_operation* drain = pa_stream_drain(m_stream, &PulsePlayback::drained, this);
        if (!drain)
            return failWithServer("drain");
        pa_operation_unref(drain);
        return true;
    }

    // Callbacks, on the loop's thread with the lock held.
    static void contextState(pa_context* context, void* self)
    {
        auto* playback = static_cast<PulsePlayback*>(self);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
            playback->failWithServer("the connection ended");
        pa_threaded_mainloop_signal(playback->m_loop, 0);
    }

    static void streamState(pa_stream* stream, void* self)
    {
        auto* playback = static_cast<PulsePlayback*>(self);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            playback->failWithServer("the stream ended");
        pa_threaded_mainloop_signal(playback->m_loop, 0);
    }

    static void underflow(pa_stream* stream, void* self)
    {
        auto* playback = static_cast<PulsePlayback*>(self);
        // Where the server's read position stood when it ran out; at the clip's end it is the end.
        const std::int64_t at = pa_stream_get_underflow_index(stream);
        if (at >= 0 && std::uint64_t(at) >= playback->m_bytes)
            return;
        ++playback->m_underruns;
        playback->note("underrun at byte " + std::to_string(at) + " of " + std::to_string(playback->m_bytes));
    }

    static void overflow(pa_stream*, void* self)
    {
        static_cast<PulsePlayback*>(self)->fail("the server dropped part of the clip");
    }

    static void drained(pa_stream*, int success, void* self)
    {
        auto* playback = static_cast<PulsePlayback*>(self);
        if (success)
            playback->m_drained = true;
        else
            playback->failWithServer("drain");
        pa_threaded_mainloop_signal(playback->m_loop, 0);
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::size_t m_bytes = 0;
    // Set on the loop's thread, read from any.
    std::atomic<bool> m_drained = false;
    std::atomic<bool> m_failed = false;
    std::atomic<int> m_underruns = 0;
    mutable std::mutex m_logMutex;
    std::string m_log;
};

} // namespace pulsetest
