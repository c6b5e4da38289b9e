// Synthesized cue clips, byte for byte, and the pool of at most six playing sounds.
#include "Controller/ArcadeSound.h"

#include "Platform/SoundPlayer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Reads four little-endian bytes. Each byte is widened to 32 bits before its shift, so a top byte
// of 0x80 or more does not overflow int. Bytes 22 56 00 00 (hex) give 0x5622 = 22050. There is no
// bounds check: b[at + 3] must exist.
std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16
        | std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint16_t(b[at] | b[at + 1] << 8);
}
// The index counts 16-bit mono samples after the 44-byte header, so sample 10 is read from bytes
// 64 and 65. The cast turns the unsigned value back into a signed one.
std::int16_t sample(const std::vector<std::uint8_t>& clip, std::size_t index)
{
    return std::int16_t(u16(clip, 44 + 2 * index));
}

struct FakeSound final : SoundPlayer {
    struct Log {
        int made = 0;
        int stopped = 0;
        double lastVolume = -1;
    };
    explicit FakeSound(Log& log, bool starts) : log(log), starts(starts) { ++log.made; }
    void setVolume(double v) override { log.lastVolume = v; }
    bool play() override { return playing = starts; }
    bool isPlaying() const override { return playing; }
    void stop() override
    {
        // Only a sound that is still playing counts as stopped. A finished one, or a second stop,
        // adds nothing, which lets the tests check exact totals.
        if (playing)
            ++log.stopped;
        playing = false;
    }
    Log& log;
    bool starts;
    bool playing = false;
};

// The factory captures the fixture, and each fake writes to its log. An ArcadeSound therefore has
// to be local to the test body, so that its players are gone before the log is.
class ArcadeSoundPool : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundPlayer::setFactory([this](const std::vector<std::uint8_t>&) -> std::unique_ptr<SoundPlayer> {
            if (refuse)
                return nullptr;
            // The flag is copied into the sound here, so changing `starts` in a test affects later
            // sounds and not those already made.
            auto sound = std::make_unique<FakeSound>(log, starts);
            last = sound.get();
            return sound;
        });
    }
    void TearDown() override { SoundPlayer::setFactory(nullptr); }

    FakeSound::Log log;
    bool starts = true;
    bool refuse = false;
    // Not an owner: the pointer is good only while the pool still holds that sound.
    FakeSound* last = nullptr;
};

} // namespace

TEST(ArcadeSoundClips, SizesAndHeaderFields)
{
    using Cue = ArcadeSound::Cue;
    // Sizes are data bytes without the header: two bytes for each sample of each note and of the
    // 132-sample gap after it. The shot is one note of 0.065 s, so 2 x (1433 + 132) = 3130.
    const std::pair<Cue, std::uint32_t> sizes[] = {
        { Cue::shot, 3130 }, { Cue::hit, 7846 }, { Cue::escape, 10052 }, { Cue::round, 15606 }, { Cue::gameOver, 17588 },
    };
    for (const auto& [cue, data] : sizes) {
        const auto clip = ArcadeSound::makeClip(cue);
        ASSERT_EQ(clip.size(), 44 + data);
        EXPECT_EQ(std::memcmp(clip.data(), "RIFF", 4), 0);
        // The RIFF length leaves out its own first 8 bytes: 44 + data - 8.
        EXPECT_EQ(u32(clip, 4), data + 36);
        EXPECT_EQ(std::memcmp(clip.data() + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(u32(clip, 16), 16u);
        EXPECT_EQ(u16(clip, 20), 1);
        EXPECT_EQ(u16(clip, 22), 1);
        EXPECT_EQ(u32(clip, 24), 22050u);
        // Bytes per second, not a sample rate: 22050 frames of 2 bytes.
        EXPECT_EQ(u32(clip, 28), 44100u);
        EXPECT_EQ(u16(clip, 32), 2);
        EXPECT_EQ(u16(clip, 34), 16);
        EXPECT_EQ(std::memcmp(clip.data() + 36, "data", 4), 0);
        EXPECT_EQ(u32(clip, 40), data);
        EXPECT_EQ(ArcadeSound::makeClip(cue), clip); // fixed noise seed: the same bytes every time
    }
    EXPECT_EQ(ArcadeSound::makeClip(Cue::shot).size(), 3174u);
}

TEST(ArcadeSoundClips, EveryNoteStartsAtZeroAndIsFollowedBySixMillisecondsOfSilence)
{
    const ArcadeSound sound;
    // Note lengths in samples (duration x 22050, truncated) of the `round` cue.
    const std::size_t notes[] = { 1543, 1543, 1543, 2646 };
    const auto& clip = sound.clip(ArcadeSound::Cue::round);
    std::size_t at = 0;
    for (std::size_t n : notes) {
        EXPECT_EQ(sample(clip, at), 0);
        // Guards against a clip that is silent throughout, which the two zero checks alone would
        // accept.
        EXPECT_NE(sample(clip, at + 10), 0);
        for (std::size_t k = 0; k < 132; ++k)
            ASSERT_EQ(sample(clip, at + n + k), 0) << k;
        at += n + 132;
    }
    // The last note has its gap too: 7803 samples in all, and 44 + 15606 = 15650 bytes.
    EXPECT_EQ(44 + 2 * at, clip.size());
}

TEST(ArcadeSoundClips, ToneSamplesFollowTheSweepAndEnvelope)
{
    // `hit`, first note: 784 Hz, 992 samples, no noise. Sample i uses phase (i + 1) increments.
    const auto clip = ArcadeSound::makeClip(ArcadeSound::Cue::hit);
    auto expected = [](int i, double f, double duration) {
        const double t = i / 22050.0;
        double phase = 0;
        for (int k = 0; k <= i; ++k)
            phase += 2 * std::numbers::pi * f / 22050;
        // Dividing by 1.25, the sum of both amplitudes, keeps the tone within -1 to 1.
        const double tone = (std::sin(phase) + 0.25 * std::sin(3 * phase)) / 1.25;
        // A 3 ms rise and a 20 ms fall, each capped at 1. Of the indices checked below, 1 and 30
        // lie in the rise, 100 and 500 on the level part, and 990 in the fall.
        const double env = std::min(t / 0.003, 1.0) * std::min((duration - t) / 0.02, 1.0);
        return std::int16_t(tone * env * 0.65 * 32767);
    };
    for (int i : { 1, 30, 100, 500, 990 })
        EXPECT_EQ(sample(clip, std::size_t(i)), expected(i, 784, 0.045)) << i;

    // The shot mixes noise: its samples are not the pure tone.
    const auto shot = ArcadeSound::makeClip(ArcadeSound::Cue::shot);
    EXPECT_NE(sample(shot, 200), expected(200, 880 + (110.0 - 880) * 200 / 1432, 0.065));
}

TEST_F(ArcadeSoundPool, SeventhSoundStopsTheOldest)
{
    ArcadeSound sound;
    for (int k = 0; k < 7; ++k)
        sound.play(ArcadeSound::Cue::shot);
    EXPECT_EQ(log.made, 7);
    EXPECT_EQ(log.stopped, 1);
    EXPECT_EQ(sound.playingCount(), 6u);
    EXPECT_DOUBLE_EQ(log.lastVolume, 0.16);

    sound.stop();
    EXPECT_EQ(sound.playingCount(), 0u);
    // One stopped to make room for the seventh, then the six that were left.
    EXPECT_EQ(log.stopped, 7);
    sound.play(ArcadeSound::Cue::hit);
    EXPECT_EQ(sound.playingCount(), 1u);
    EXPECT_TRUE(last->playing);
}

TEST_F(ArcadeSoundPool, FinishedSoundsLeaveThePoolAndFailuresAreSilent)
{
    ArcadeSound sound;
    sound.play(ArcadeSound::Cue::round);
    // Set directly instead of through stop(), so the log does not count it.
    last->playing = false; // finished on its own
    sound.play(ArcadeSound::Cue::round);
    EXPECT_EQ(sound.playingCount(), 1u);

    starts = false; // no sound server: the player does not start
    sound.play(ArcadeSound::Cue::escape);
    EXPECT_EQ(sound.playingCount(), 1u);
    refuse = true; // the clip cannot be turned into a player
    sound.play(ArcadeSound::Cue::gameOver);
    EXPECT_EQ(sound.playingCount(), 1u);
}

TEST(ArcadeSoundPlayer, RealPlayerAcceptsTheClipsAndNeverFails)
{
    testsupport::app();
    {
        ArcadeSound sound;
        for (ArcadeSound::Cue cue : ArcadeSound::allCues)
            sound.play(cue);
        // An upper bound only: where no sound can start, the pool stays empty and the test still
        // holds.
        EXPECT_LE(sound.playingCount(), 5u);
        testsupport::spinFor(50);
        sound.stop();
    }
    EXPECT_EQ(SoundPlayer::fromWav({ 1, 2, 3 }), nullptr);
    std::vector<std::uint8_t> notPcm = ArcadeSound::makeClip(ArcadeSound::Cue::hit);
    // Low byte of the bits-per-sample field; the rest of the header still describes 16-bit data.
    notPcm[34] = 8; // 8-bit samples
    EXPECT_EQ(SoundPlayer::fromWav(notPcm), nullptr);
}
