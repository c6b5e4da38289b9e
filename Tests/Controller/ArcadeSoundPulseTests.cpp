// Cues on the private sound server: a cue is a playback stream there, also after a restart of
// the server; with the server gone a cue is silent and nothing fails.
#include "Controller/ArcadeSound.h"
#include "Platform/SoundPlayer.h"

#include "PulseCaptureSupport.h"

#include <gtest/gtest.h>

namespace {

// A WAV clip as the arcade makes them (mono 16-bit, 22050 Hz), long enough to be seen playing.
std::vector<std::uint8_t> toneClip(double seconds)
{
    const auto samples = std::uint32_t(seconds * 22050);
    std::vector<std::uint8_t> wav;
    auto put = [&](std::uint32_t v, int bytes) {
        for (int b = 0; b < bytes; ++b)
            wav.push_back(std::uint8_t(v >> (8 * b)));
    };
    for (char c : std::string("RIFF"))
        wav.push_back(std::uint8_t(c));
    put(samples * 2 + 36, 4);
    for (char c : std::string("WAVEfmt "))
        wav.push_back(std::uint8_t(c));
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(22050, 4);
    put(44100, 4);
    put(2, 2);
    put(16, 2);
    for (char c : std::string("data"))
        wav.push_back(std::uint8_t(c));
    put(samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i)
        put(std::uint16_t(std::int16_t(3000 * std::sin(2 * 3.14159265 * 440 * i / 22050.0))), 2);
    return wav;
}

int playbackStreams()
{
    int streams = 0;
    for (const QString& line : pulsetest::pactl({ "list", "short", "sink-inputs" }).split('\n'))
        if (line.section('\t', 3, 3) == "protocol-native.c")
            ++streams;
    return streams;
}

} // namespace

TEST(PulseCues, ACuePlaysBeforeAndAfterARestartAndIsSilentWithoutAServer)
{
    if (!pulsetest::serverUp())
        GTEST_SKIP() << "no private sound server";
    testsupport::app();
    const std::vector<std::uint8_t> clip = toneClip(3.0);

    auto cue = SoundPlayer::fromWav(clip);
    ASSERT_TRUE(cue);
    cue->setVolume(0.16);
    ASSERT_TRUE(cue->play());
    EXPECT_TRUE(testsupport::spinUntil([] { return playbackStreams() == 1; }, 2000)) << "no playback stream";
    EXPECT_TRUE(cue->isPlaying());
    cue->stop();
    EXPECT_FALSE(cue->isPlaying());
    EXPECT_TRUE(testsupport::spinUntil([] { return playbackStreams() == 0; }, 2000));

    // Playing when the server has gone: no sound, no error.
    ASSERT_TRUE(cue->play());
    ASSERT_TRUE(testsupport::spinUntil([] { return playbackStreams() == 1; }, 2000));
    ASSERT_TRUE(pulsetest::stopServer());
    EXPECT_TRUE(testsupport::spinUntil([&] { return !cue->isPlaying(); }, 2000)) << "a cue of a gone server";
    auto silent = SoundPlayer::fromWav(clip);
    ASSERT_TRUE(silent);
    EXPECT_FALSE(silent->play());
    EXPECT_FALSE(silent->isPlaying());
    ArcadeSound sounds;
    sounds.play(ArcadeSound::Cue::shot);

    // The server is back: the next cue plays there, over a new connection.
    ASSERT_TRUE(pulsetest::startServer()) << "could not start the sound server again";
    auto again = SoundPlayer::fromWav(clip);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->play());
    EXPECT_TRUE(testsupport::spinUntil([] { return playbackStreams() == 1; }, 2000)) << "no stream after the restart";
    EXPECT_TRUE(again->isPlaying());
    again->stop();
}

TEST(PulseCues, AShortCueEndsByItself)
{
    if (!pulsetest::serverUp())
        GTEST_SKIP() << "no private sound server";
    testsupport::app();
    auto cue = SoundPlayer::fromWav(toneClip(0.1));
    ASSERT_TRUE(cue);
    ASSERT_TRUE(cue->play());
    EXPECT_TRUE(cue->isPlaying());
    EXPECT_TRUE(testsupport::spinUntil([&] { return !cue->isPlaying(); }, 3000)) << "the cue never finished";
    EXPECT_TRUE(testsupport::spinUntil([] { return playbackStreams() == 0; }, 2000));
}
