#include "Platform/PulseAudioEngine.h"

#include "Platform/AudioDevices.h"
#include "Platform/HostClock.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// What RecordReader reads from: the stream's fragments as the library lends them out.
struct StreamFragments
{
    pa_stream* stream;

    std::size_t readable() const
    {
        const std::size_t bytes = pa_stream_readable_size(stream);
        return bytes == std::size_t(-1) ? 0 : bytes;
    }
    bool peek(const void** data, std::size_t* size) { return pa_stream_peek(stream, data, size) == 0; }
    void drop() { pa_stream_drop(stream); }
    // From the server's last timing of the stream: the frames it had queued for us by then and
    // those its source still held, less what we have read since. It holds however late this
    // thread ran. Not known until a timing has come that was taken while the source recorded:
    // one taken before its first frame dates from before the source started.
    std::optional<double> unreadAge() const
    {
        const pa_timing_info* timing = pa_stream_get_timing_info(stream);
        const pa_sample_spec* spec = pa_stream_get_sample_spec(stream);
        if (!timing || !spec || timing->write_index_corrupt || timing->read_index_corrupt || timing->write_index <= 0)
            return std::nullopt;
        const double bytesPerSecond = double(pa_bytes_per_second(spec));
        if (!(bytesPerSecond > 0))
            return std::nullopt;
        // The timing's own moment is on the wall clock; only the time since then is taken from it.
        const double since = double(pa_timeval_age(&timing->timestamp)) * 1e-6;
        const double queued = double(timing->write_index - timing->read_index) / bytesPerSecond;
        const double age = since + double(timing->source_usec) * 1e-6 + queued;
        // Beyond this the timing is not to be believed (the source stood still since, or the
        // wall clock was set).
        if (std::abs(age) > maxBelievedAge)
            return std::nullopt;
        return age;
    }
    static constexpr double maxBelievedAge = 0.5;
};

std::string openError(int error)
{
    return "The audio input could not be opened (error " + std::to_string(error) + ").";
}

} // namespace

PulseAudioEngine::PulseAudioEngine()
    : m_pulse("Pimlox microphone")
{
    m_sink = [this](const AudioBuffer& buffer, double start) { deliver(buffer, start); };
    m_pulse.setStateHandler([this](PulseContext::State state) { connectionChanged(state); });
}

PulseAudioEngine::~PulseAudioEngine()
{
    stop();
    // No callback of the connection reaches this object once the handler is gone.
    m_pulse.setStateHandler(nullptr);
}

int PulseAudioEngine::selectDevice(std::uint32_t deviceId)
{
    const std::string name = AudioDevices::nameFor(deviceId);
    if (deviceId == 0 || name.empty())
        return deviceNotFound;
    if (!m_pulse.connect(waitSeconds)) {
        const int error = m_pulse.lastError();
        return error != 0 ? error : PA_ERR_CONNECTIONREFUSED;
    }
    struct Lookup
    {
        PulseContext* pulse = nullptr;
        std::atomic<bool> done { false };
        bool found = false;
        pa_sample_spec spec {};
        pa_channel_map map {};
    };
    auto lookup = std::make_shared<Lookup>();
    lookup->pulse = &m_pulse;
    pa_operation* op = nullptr;
    {
        PulseContext::Lock lock(m_pulse);
        op = pa_context_get_source_info_by_name(
            m_pulse.context(), name.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                auto* found = static_cast<Lookup*>(data);
                if (eol == 0) {
                    if (info && info->monitor_of_sink == PA_INVALID_INDEX && info->sample_spec.channels > 0) {
                        found->found = true;
                        found->spec = info->sample_spec;
                        found->map = info->channel_map;
                    }
                    return;
                }
                found->done = true;
                found->pulse->signal();
            },
            lookup.get());
    }
    if (!op)
        return m_pulse.lastError() != 0 ? m_pulse.lastError() : deviceNotFound;
    m_pulse.waitUntil(
        [&] { return lookup->done.load() || m_pulse.state() != PulseContext::State::ready; }, waitSeconds);
    {
        // Once cancelled, no answer can arrive after the lookup is gone.
        PulseContext::Lock lock(m_pulse);
        if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_operation_cancel(op);
        pa_operation_unref(op);
    }
    if (!lookup->done)
        return m_pulse.state() == PulseContext::State::ready ? PA_ERR_TIMEOUT : PA_ERR_CONNECTIONTERMINATED;
    if (!lookup->found)
        return deviceNotFound;
    m_deviceId = deviceId;
    m_sourceName = name;
    m_spec = lookup->spec;
    m_spec.format = PA_SAMPLE_FLOAT32NE;
    m_spec.channels = std::uint8_t(std::min<int>(m_spec.channels, AudioBuffer::maxChannels));
    m_map = lookup->map;
    if (m_map.channels != m_spec.channels)
        pa_channel_map_init_extend(&m_map, m_spec.channels, PA_CHANNEL_MAP_DEFAULT);
    return 0;
}

std::optional<std::uint32_t> PulseAudioEngine::currentDevice() const
{
    if (m_deviceId == 0 || m_lost)
        return std::nullopt;
    PulseContext::Lock lock(m_pulse);
    if (m_pulse.state() != PulseContext::State::ready)
        return std::nullopt;
    if (!m_stream)
        return m_deviceId;
    // Where the server says the stream records from, whatever was asked for.
    if (pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return std::nullopt;
    const char* name = pa_stream_get_device_name(m_stream);
    if (!name)
        return std::nullopt;
    return AudioDevices::idFor(name);
}

AudioEngine::Format PulseAudioEngine::inputFormat() const
{
    if (m_deviceId == 0)
        return {};
    return { double(m_spec.rate), std::uint32_t(m_spec.channels) };
}

void PulseAudioEngine::installTap(std::uint32_t maxFrames, TapBlock block)
{
    std::lock_guard lock(m_mutex);
    m_maxFrames = maxFrames;
    m_tap = std::move(block);
}

void PulseAudioEngine::removeTap()
{
    std::lock_guard lock(m_mutex);
    m_tap = nullptr;
}

void PulseAudioEngine::setConfigurationChangeHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_onChange = std::move(handler);
}

void PulseAudioEngine::notifyChange()
{
    std::function<void()> handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_onChange;
    }
    if (handler)
        handler();
}

void PulseAudioEngine::deliver(const AudioBuffer& buffer, double start)
{
    std::lock_guard lock(m_mutex);
    if (m_tap)
        m_tap(buffer, start);
}

std::optional<std::string> PulseAudioEngine::start()
{
    if (m_deviceId == 0)
        return "No audio input is selected.";
    if (m_running)
        return std::nullopt;
    if (m_lost || m_pulse.state() != PulseContext::State::ready)
        return openError(m_pulse.lastError() != 0 ? m_pulse.lastError() : PA_ERR_CONNECTIONTERMINATED);
    std::uint32_t tapFrames = 0;
    {
        std::lock_guard lock(m_mutex);
        tapFrames = m_maxFrames;
    }
    {
        PulseContext::Lock lock(m_pulse);
        closeStream();
        // A new stream: nothing carried over from an earlier start.
        const auto tenth = std::uint32_t(std::max(m_spec.rate * 0.1, 1.0));
        m_reader.reset({ double(m_spec.rate), int(m_spec.channels), AudioBuffer::SampleFormat::float32, 4 },
            tapFrames > 0 ? std::min(tapFrames, tenth) : tenth);
        m_stream = pa_stream_new(m_pulse.context(), "Pimlox microphone", &m_spec, &m_map);
        if (!m_stream)
            return openError(pa_context_errno(m_pulse.context()));
        m_streamState = PA_STREAM_UNCONNECTED;
        pa_stream_set_state_callback(m_stream, &PulseAudioEngine::streamState, this);
        pa_stream_set_read_callback(m_stream, &PulseAudioEngine::streamRead, this);
        pa_stream_set_moved_callback(m_stream, &PulseAudioEngine::streamRerouted, this);
        pa_stream_set_suspended_callback(m_stream, &PulseAudioEngine::streamRerouted, this);
        pa_buffer_attr attr;
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = std::uint32_t(-1);
        attr.prebuf = std::uint32_t(-1);
        attr.minreq = std::uint32_t(-1);
        // Small fragments: taps are timed to a window, and a late buffer is no tap.
        attr.fragsize = std::uint32_t(pa_usec_to_bytes(pa_usec_t(fragmentSeconds * 1e6), &m_spec));
        // Bound to this source: the server must not move the stream to another input. The
        // server's timing, kept current, dates the samples (see RecordReader).
        const auto flags
            = pa_stream_flags_t(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_record(m_stream, m_sourceName.c_str(), &attr, flags) < 0) {
            const int error = pa_context_errno(m_pulse.context());
            closeStream();
            return openError(error);
        }
    }
    m_pulse.waitUntil(
        [this] {
            const int state = m_streamState.load();
            return state == PA_STREAM_READY || state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED
                || m_lost.load();
        },
        waitSeconds);
    PulseContext::Lock lock(m_pulse);
    if (m_streamState.load() != PA_STREAM_READY || m_lost) {
        const int error = m_pulse.context() ? pa_context_errno(m_pulse.context()) : 0;
        closeStream();
        return openError(error != 0 ? error : PA_ERR_TIMEOUT);
    }
    // Set with the lock held, so an end of the stream right after is seen as one.
    m_running = true;
    return std::nullopt;
}

void PulseAudioEngine::stop()
{
    m_running = false;
    if (m_pulse.onThread())
        return;
    bool open = false;
    {
        PulseContext::Lock lock(m_pulse);
        open = m_stream != nullptr;
    }
    if (!open)
        return;
    // The last samples go out on the tap thread, as every other delivery does.
    m_pulse.runOnThread(
        [this] {
            if (m_stream && m_streamState.load() == PA_STREAM_READY) {
                StreamFragments fragments { m_stream };
                m_reader.read(fragments, HostClock::seconds, m_sink);
            }
            m_reader.finish(m_sink);
        },
        waitSeconds);
    PulseContext::Lock lock(m_pulse);
    closeStream();
}

void PulseAudioEngine::closeStream()
{
    if (!m_stream)
        return;
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
    pa_stream_set_suspended_callback(m_stream, nullptr, nullptr);
    pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
    m_streamState = PA_STREAM_UNCONNECTED;
}

void PulseAudioEngine::ended()
{
    if (!m_running.exchange(false))
        return;
    // The stream has ended: its last samples go out as a shorter window.
    m_reader.finish(m_sink);
    notifyChange();
}

void PulseAudioEngine::streamState(pa_stream* stream, void* data)
{
    auto* self = static_cast<PulseAudioEngine*>(data);
    if (stream != self->m_stream)
        return;
    const pa_stream_state_t state = pa_stream_get_state(stream);
    self->m_streamState = int(state);
    // Killed by the server (its source went away) or ended with the connection.
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        self->ended();
    self->m_pulse.signal();
}

void PulseAudioEngine::streamRead(pa_stream* stream, std::size_t, void* data)
{
    auto* self = static_cast<PulseAudioEngine*>(data);
    if (stream != self->m_stream)
        return;
    StreamFragments fragments { stream };
    self->m_reader.read(fragments, HostClock::seconds, self->m_sink);
}

void PulseAudioEngine::streamRerouted(pa_stream* stream, void* data)
{
    auto* self = static_cast<PulseAudioEngine*>(data);
    if (stream != self->m_stream)
        return;
    self->notifyChange();
}

void PulseAudioEngine::connectionChanged(PulseContext::State state)
{
    if (state != PulseContext::State::failed)
        return;
    m_lost = true;
    const bool wasRunning = m_running.exchange(false);
    if (wasRunning)
        m_reader.finish(m_sink);
    notifyChange();
}
