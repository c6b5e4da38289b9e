// The sound player on Qt Multimedia: a QAudioSink pulling the clip's PCM from memory.
#include "Platform/SoundPlayer.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <cstring>

namespace {

// Assembles four bytes with the lowest first, whatever the machine's own byte order: 44 AC 00 00
// (hex) gives 44100. No bounds check, so the caller must know that at + 3 is inside the vector.
std::uint32_t read32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16
        | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t read16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}

class QtSoundPlayer final : public SoundPlayer {
public:
    QtSoundPlayer(const QAudioFormat& format, QByteArray pcm) : m_format(format), m_pcm(std::move(pcm)) {}
    ~QtSoundPlayer() override { stop(); }

    // Only stored here; play() hands it to the sink it creates, so a change during playback waits
    // for the next play().
    void setVolume(double volume) override { m_volume = volume; }

    bool play() override
    {
        const QAudioDevice output = QMediaDevices::defaultAudioOutput();
        if (output.isNull())
            return false; // no sound server: silent, not an error
        // QBuffer takes new data only while closed, so this comes before open().
        m_buffer.setData(m_pcm);
        if (!m_buffer.open(QIODevice::ReadOnly))
            return false;
        m_sink = std::make_unique<QAudioSink>(output, m_format);
        m_sink->setVolume(m_volume);
        // The sink pulls from m_buffer while it plays, so the buffer must stay open and alive as
        // long as the sink does.
        m_sink->start(&m_buffer);
        return m_sink->error() == QAudio::NoError && m_sink->state() != QAudio::StoppedState;
    }

    bool isPlaying() const override
    {
        if (!m_sink || m_sink->error() != QAudio::NoError)
            return false;
        // Idle with data left means the sink is still filling; Idle at the end means done.
        return m_sink->state() == QAudio::ActiveState
            || (m_sink->state() == QAudio::IdleState && !m_buffer.atEnd());
    }

    void stop() override
    {
        if (m_sink)
            m_sink->stop();
        // The sink goes before the buffer closes, so nothing is still reading from it. Calling
        // this without a sink is harmless, which the destructor relies on.
        m_sink.reset();
        m_buffer.close();
    }

private:
    QAudioFormat m_format;
    QByteArray m_pcm;
    QBuffer m_buffer;
    std::unique_ptr<QAudioSink> m_sink;
    double m_volume = 1.0;
};

} // namespace

// The default factory of SoundPlayer::fromWav: RIFF/WAVE with 16-bit integer PCM.
std::unique_ptr<SoundPlayer> makeQtSoundPlayer(const std::vector<std::uint8_t>& wav)
{
    if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 || std::memcmp(wav.data() + 8, "WAVE", 4) != 0)
        return nullptr;
    std::size_t at = 12;
    int channels = 0, rate = 0, bits = 0;
    bool haveFormat = false;
    while (at + 8 <= wav.size()) {
        const std::uint32_t size = read32(wav, at + 4);
        const std::size_t body = at + 8;
        // The loop condition keeps body within the file, so the subtraction cannot wrap, whereas
        // body + size might on a narrow size_t.
        if (size > wav.size() - body)
            return nullptr;
        // The last field read ends at body + 16, hence the minimum size.
        if (std::memcmp(wav.data() + at, "fmt ", 4) == 0 && size >= 16) {
            if (read16(wav, body) != 1)
                return nullptr;
            channels = read16(wav, body + 2);
            rate = int(read32(wav, body + 4));
            bits = read16(wav, body + 14);
            haveFormat = true;
        } else if (std::memcmp(wav.data() + at, "data", 4) == 0) {
            // The format has to come before the samples. A rate above the int range turns negative
            // and is refused here too.
            if (!haveFormat || bits != 16 || channels < 1 || rate <= 0)
                return nullptr;
            QAudioFormat format;
            format.setSampleRate(rate);
            format.setChannelCount(channels);
            format.setSampleFormat(QAudioFormat::Int16);
            QByteArray pcm(reinterpret_cast<const char*>(wav.data() + body), qsizetype(size));
            return std::make_unique<QtSoundPlayer>(format, std::move(pcm));
        }
        // Chunks are padded to an even length: a 5-byte chunk with its body at 20 puts the next
        // header at 26.
        at = body + size + (size & 1);
    }
    return nullptr;
}
