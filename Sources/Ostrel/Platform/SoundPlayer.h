// Plays one in-memory WAV clip at a volume; without a sound server it stays silent and nothing fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Volume 0 ... 1, before play().
    virtual void setVolume(double volume) = 0;
    // Whether it started.
    [[nodiscard]] virtual bool play() = 0;
    [[nodiscard]] virtual bool isPlaying() const = 0;
    virtual void stop() = 0;

    using Factory = std::function<std::unique_ptr<SoundPlayer>(const std::vector<std::uint8_t>& wav)>;
    // A player for a WAV clip (16-bit PCM); nullptr when the bytes are not such a clip.
    [[nodiscard]] static std::unique_ptr<SoundPlayer> fromWav(const std::vector<std::uint8_t>& wav);
    // Installs a factory for the whole process (tests); nullptr puts the sound server's player back.
    static void setFactory(Factory factory);
};
