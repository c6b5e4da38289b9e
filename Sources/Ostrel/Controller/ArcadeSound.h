// The shooting games' five synthesized sound cues, played at a low fixed volume, six at most at once.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class SoundPlayer;

class ArcadeSound {
public:
    enum class Cue { shot, hit, escape, round, gameOver };
    static constexpr std::array<Cue, 5> allCues { Cue::shot, Cue::hit, Cue::escape, Cue::round, Cue::gameOver };
    static constexpr std::size_t maximumPlaying = 6;
    static constexpr double volume = 0.16;

    ArcadeSound();
    ~ArcadeSound();
    ArcadeSound(const ArcadeSound&) = delete;
    ArcadeSound& operator=(const ArcadeSound&) = delete;

    // Plays the cue; reports no failure.
    void play(Cue cue);
    // Stops every sound still playing.
    void stop();

    // The cue's complete WAV file (mono, 16-bit, 22050 Hz).
    [[nodiscard]] const std::vector<std::uint8_t>& clip(Cue cue) const;
    // Sounds started and possibly still playing, oldest first.
    [[nodiscard]] std::size_t playingCount() const { return m_playing.size(); }

    [[nodiscard]] static std::vector<std::uint8_t> makeClip(Cue cue);

private:
    std::map<Cue, std::vector<std::uint8_t>> m_clips;
    std::vector<std::unique_ptr<SoundPlayer>> m_playing;
};
