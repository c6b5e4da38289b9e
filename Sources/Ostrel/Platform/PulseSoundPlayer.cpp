// The sound player on the sound server's client library: one playback stream per cue, fed the
// clip's PCM from memory, over one connection for all cues that is made again once it failed.
#include "Platform/SoundPlayer.h"

#include "Platform/PulseContext.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16
        | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t read16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

// The cues' connection. It lives as long as the process: cues may still play while it ends.
class PlaybackConnection
{
public:
    static PlaybackConnection& shared()
    {
        static auto* connection = new PlaybackConnection();
        return *connection;
    }

    // Connected now, or connected anew when the last connection failed. Without a server the
    // attempt fails at once; a server that does not answer costs one bounded wait, and cues stay
    // silent while that attempt is still under way.
    bool ready()
    {
        using State = PulseContext::State;
        const State state = pulse.state();
        if (state == State::ready)
            return true;
        if (state == State::connecting)
            return false;
        return pulse.connect(connectSeconds);
    }

    PulseContext pulse { "Pimlox sounds" };

private:
    static constexpr double connectSeconds = 0.5;
};

class PulseSoundPlayer final : public SoundPlayer
{
public:
    PulseSoundPlayer(const pa_sample_spec& spec, std::vector<std::uint8_t> pcm)
        : m_spec(spec)
        , m_pcm(std::move(pcm))
    { }
    ~PulseSoundPlayer() override { stop(); }

    void setVolume(double volume) override { m_volume = volume; }

    bool play() override
    {
        stop();
        PlaybackConnection& connection = PlaybackConnection::shared();
        if (!connection.ready())
            return false; // no sound server: silent, not an error
        PulseContext::Lock lock(connection.pulse);
        pa_context* context = connection.pulse.context();
        if (!context || pa_context_get_state(context) != PA_CONTEXT_READY)
            return false;
        m_stream = pa_stream_new(context, "Pimlox sound", &m_spec, nullptr);
        if (!m_stream)
            return false;
        m_written = 0;
        m_playing = true;
        pa_stream_set_state_callback(m_stream, &PulseSoundPlayer::streamState, this);
        pa_stream_set_write_callback(m_stream, &PulseSoundPlayer::streamWrite, this);
        pa_cvolume volume;
        pa_cvolume_set(&volume, m_spec.channels, pa_sw_volume_from_linear(std::clamp(m_volume, 0.0, 1.0)));
        if (pa_stream_connect_playback(m_stream, nullptr, nullptr, pa_stream_flags_t(0), &volume, nullptr) < 0) {
            closeStream();
            return false;
        }
        return true;
    }

    bool isPlaying() const override { return m_playing.load(); }

    void stop() override
    {
        if (!m_stream) {
            m_playing = false;
            return;
        }
        PulseContext::Lock lock(PlaybackConnection::shared().pulse);
        closeStream();
    }

private:
    // With the connection's lock held.
    void closeStream()
    {
        m_playing = false;
        if (!m_stream)
            return;
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        if (m_drain) {
            pa_operation_cancel(m_drain);
            pa_operation_unref(m_drain);
            m_drain = nullptr;
        }
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(m_stream)))
            pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }

    static void streamState(pa_stream* stream, void* data)
    {
        auto* self = static_cast<PulseSoundPlayer*>(data);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            self->m_playing = false;
    }

    // The server asks for as much as its buffer holds: short clips go in at once.
    static void streamWrite(pa_stream* stream, std::size_t bytes, void* data)
    {
        auto* self = static_cast<PulseSoundPlayer*>(data);
        const std::size_t left = self->m_pcm.size() - self->m_written;
        const std::size_t take = std::min(bytes, left);
        if (take > 0) {
            pa_stream_write(stream, self->m_pcm.data() + self->m_written, take, nullptr, 0, PA_SEEK_RELATIVE);
            self->m_written += take;
        }
        if (self->m_written == self->m_pcm.size() && !self->m_drain) {
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            // Draining starts a clip shorter than the prebuffer and tells when it has played.
            self->m_drain = pa_stream_drain(stream, &PulseSoundPlayer::drained, self);
        }
    }

    // Played out: the stream leaves the server at once rather than when the player goes.
    static void drained(pa_stream* stream, int, void* data)
    {
        auto* self = static_cast<PulseSoundPlayer*>(data);
        self->m_playing = false;
        if (self->m_drain) {
            pa_operation_unref(self->m_drain);
            self->m_drain = nullptr;
        }
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
    }

    pa_sample_spec m_spec;
    std::vector<std::uint8_t> m_pcm;
    double m_volume = 1.0;
    pa_stream* m_stream = nullptr;
    pa_operation* m_drain = nullptr;
    std::size_t m_written = 0;
    std::atomic<bool> m_playing { false };
};

} // namespace

// The default factory of SoundPlayer::fromWav: RIFF/WAVE with 16-bit integer PCM.
std::unique_ptr<SoundPlayer> makePulseSoundPlayer(const std::vector<std::uint8_t>& wav)
{
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return nullptr;
    std::size_t at = 12;
    int channels = 0, rate = 0, bits = 0;
    bool haveFormat = false;
    while (at + 8 <= wav.size()) {
        const std::uint32_t size = read32(wav, at + 4);
        const std::size_t body = at + 8;
        if (size > wav.size() - body)
            return nullptr;
        if (std::memcmp(wav.data() + at, "fmt ", 4) == 0 && size >= 16) {
            if (read16(wav, body) != 1)
                return nullptr;
            channels = read16(wav, body + 2);
            rate = int(read32(wav, body + 4));
            bits = read16(wav, body + 14);
            haveFormat = true;
        } else if (std::memcmp(wav.data() + at, "data", 4) == 0) {
            if (!haveFormat || bits != 16 || channels < 1 || rate <= 0)
                return nullptr;
            pa_sample_spec spec;
            spec.format = PA_SAMPLE_S16LE;
            spec.rate = std::uint32_t(rate);
            spec.channels = std::uint8_t(std::min(channels, int(PA_CHANNELS_MAX)));
            if (channels > int(PA_CHANNELS_MAX) || !pa_sample_spec_valid(&spec))
                return nullptr;
            std::vector<std::uint8_t> pcm(
                wav.begin() + std::ptrdiff_t(body), wav.begin() + std::ptrdiff_t(body + size));
            // Whole frames only: the server takes no partial one.
            pcm.resize(pcm.size() / pa_frame_size(&spec) * pa_frame_size(&spec));
            return std::make_unique<PulseSoundPlayer>(spec, std::move(pcm));
        }
        at = body + size + (size & 1);
    }
    return nullptr;
}
