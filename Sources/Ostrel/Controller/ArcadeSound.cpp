// Cue synthesis (tones with a pitch sweep, optional noise, short envelope) and the playing pool.
#include "Controller/ArcadeSound.h"

#include "Platform/SoundPlayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// One tone of a cue: the pitch slides in a straight line from frequency to endFrequency (Hz) over
// duration (seconds). noise is the share of noise in the mix, from 0 for a pure tone to 1.
struct Note {
    double frequency;
    double endFrequency;
    double duration;
    double noise;
};

constexpr double sampleRate = 22050;

std::vector<Note> notesOf(ArcadeSound::Cue cue)
{
    using Cue = ArcadeSound::Cue;
    switch (cue) {
    case Cue::shot:
        return { { 880, 110, 0.065, 0.32 } };
    case Cue::hit:
        return { { 784, 784, 0.045, 0 }, { 1047, 1047, 0.045, 0 }, { 1568, 1568, 0.07, 0 } };
    case Cue::escape:
        return { { 523, 523, 0.06, 0 }, { 392, 392, 0.06, 0 }, { 294, 294, 0.09, 0 } };
    case Cue::round:
        return { { 523, 523, 0.07, 0 }, { 659, 659, 0.07, 0 }, { 784, 784, 0.07, 0 }, { 1047, 1047, 0.12, 0 } };
    case Cue::gameOver:
        return { { 392, 392, 0.075, 0 }, { 330, 330, 0.075, 0 }, { 262, 262, 0.075, 0 }, { 196, 196, 0.15, 0 } };
    }
    return {};
}

// Writes the low byte first, as WAV requires, whatever the byte order of the machine.
void append32(std::uint32_t value, std::vector<std::uint8_t>& bytes)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(std::uint8_t(value >> shift));
}

void append16(std::uint16_t value, std::vector<std::uint8_t>& bytes)
{
    bytes.push_back(std::uint8_t(value));
    bytes.push_back(std::uint8_t(value >> 8));
}

void appendText(const char* text, std::vector<std::uint8_t>& bytes)
{
    for (; *text; ++text)
        bytes.push_back(std::uint8_t(*text));
}

} // namespace

// Renders the notes into raw sample bytes first, because the WAV header in front of them has to
// state their length.
std::vector<std::uint8_t> ArcadeSound::makeClip(Cue cue)
{
    std::vector<std::uint8_t> samples;
    std::uint32_t state = 0xA17A1D42u; // fixed per clip, so a cue always sounds the same
    for (const Note& note : notesOf(cue)) {
        const long n = std::max(0L, long(note.duration * sampleRate));
        // At least 1, so a note of one sample does not divide by zero. Otherwise u runs from 0 at
        // the first sample to exactly 1 at the last.
        const double span = double(std::max(n, 2L) - 1);
        double phase = 0;
        for (long i = 0; i < n; ++i) {
            // A xorshift generator: a non-zero state never becomes zero, so the noise cannot die
            // out. It steps for every sample, even in notes without noise.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const double r = double(state) / 4294967295.0;
            const double noiseSample = 2 * r - 1;

            const double t = double(i) / sampleRate;
            const double u = double(i) / span;
            const double f = note.frequency + (note.endFrequency - note.frequency) * u;
            // The phase is summed up step by step because the frequency changes during a sweep;
            // computing it from t and the current f would bend the pitch wrongly.
            phase += 2 * std::numbers::pi * f / sampleRate;
            // Adds the third harmonic at a quarter of the strength; dividing by 1.25 keeps the sum
            // within -1 to 1.
            const double tone = (std::sin(phase) + 0.25 * std::sin(3 * phase)) / 1.25;
            // A 3 ms rise and a 20 ms fall keep the start and end of a note from clicking.
            const double attack = std::min(t / 0.003, 1.0);
            const double remaining = note.duration - t;
            const double release = remaining >= 0 ? std::min(remaining / 0.02, 1.0) : 0.0;
            const double value = (note.noise * noiseSample + (1 - note.noise) * tone) * attack * release * 0.65;
            const auto sample = value >= 1 ? std::int16_t(32767) : std::int16_t(std::max(value, -1.0) * 32767);
            append16(std::uint16_t(sample), samples);
        }
        // 264 bytes are 132 samples of two bytes. The count must stay even, or every later sample
        // would be split across the wrong bytes.
        samples.insert(samples.end(), 264, 0); // 6 ms of silence between notes
    }

    std::vector<std::uint8_t> clip;
    clip.reserve(44 + samples.size());
    const auto dataBytes = std::uint32_t(samples.size());
    appendText("RIFF", clip);
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36, plus the
    // data.
    append32(dataBytes + 36, clip);
    appendText("WAVEfmt ", clip);
    // The format block is 16 bytes: PCM, one channel, 22050 frames a second, 44100 bytes a second
    // (22050 * 2), 2 bytes a frame, 16 bits a sample.
    append32(16, clip);
    append16(1, clip);
    append16(1, clip);
    append32(22050, clip);
    append32(44100, clip);
    append16(2, clip);
    append16(16, clip);
    appendText("data", clip);
    append32(dataBytes, clip);
    clip.insert(clip.end(), samples.begin(), samples.end());
    return clip;
}

// Renders all cues up front, so play() only has to look one up.
ArcadeSound::ArcadeSound()
{
    for (Cue cue : allCues)
        m_clips.emplace(cue, makeClip(cue));
}

ArcadeSound::~ArcadeSound()
{
    stop();
}

const std::vector<std::uint8_t>& ArcadeSound::clip(Cue cue) const
{
    static const std::vector<std::uint8_t> none;
    const auto it = m_clips.find(cue);
    return it == m_clips.end() ? none : it->second;
}

// Each call makes its own player, so a cue can overlap itself.
void ArcadeSound::play(Cue cue)
{
    const auto it = m_clips.find(cue);
    if (it == m_clips.end())
        return;
    std::unique_ptr<SoundPlayer> sound = SoundPlayer::fromWav(it->second);
    if (!sound)
        return;
    // Finished sounds go first, so that the limit counts what is still audible. Only then are the
    // oldest ones stopped to make room for one more.
    std::erase_if(m_playing, [](const std::unique_ptr<SoundPlayer>& p) { return !p->isPlaying(); });
    while (m_playing.size() >= maximumPlaying) {
        m_playing.front()->stop();
        m_playing.erase(m_playing.begin());
    }
    sound->setVolume(volume);
    // A player that fails to start is not kept and is destroyed on return.
    if (sound->play())
        m_playing.push_back(std::move(sound));
}

void ArcadeSound::stop()
{
    for (auto& sound : m_playing)
        sound->stop();
    m_playing.clear();
}
