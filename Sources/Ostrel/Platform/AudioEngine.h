// One capture attempt's audio engine: bound to one input, delivering PCM buffers on its own tap thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// A view of one buffer of PCM. Channels are planes; sample j of channel c is planes[c][j * stride].
struct AudioBuffer {
    // The numbering is the platform's sample-format code (reported in messages).
    enum class SampleFormat { unknown = 0, uint8 = 1, int16 = 2, int32 = 3, float32 = 4 };
    static constexpr int maxChannels = 8;

    SampleFormat format = SampleFormat::float32;
    double sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t frameLength = 0;
    std::uint32_t stride = 1; // in samples
    std::array<const void*, maxChannels> planes {};

    [[nodiscard]] int formatCode() const { return int(format); }
};

class AudioEngine {
public:
    struct Format {
        double sampleRate = 0;
        std::uint32_t channels = 0;
    };
    // Called on the tap thread with a buffer and its start time in host seconds, if known.
    using TapBlock = std::function<void(const AudioBuffer& buffer, std::optional<double> hostTime)>;

    virtual ~AudioEngine() = default;

    // False when the engine has no input to bind (no input unit).
    [[nodiscard]] virtual bool hasInputUnit() const = 0;
    // Binds the engine to a device; 0 on success, else a platform status.
    [[nodiscard]] virtual int selectDevice(std::uint32_t deviceId) = 0;
    // The device the engine is bound to, read back; none when the binding cannot be read.
    [[nodiscard]] virtual std::optional<std::uint32_t> currentDevice() const = 0;
    [[nodiscard]] virtual Format inputFormat() const = 0;
    // At most one tap; buffers hold at most `maxFrames` frames.
    virtual void installTap(std::uint32_t maxFrames, TapBlock block) = 0;
    virtual void removeTap() = 0;
    // Starts delivering; the error's description on failure.
    [[nodiscard]] virtual std::optional<std::string> start() = 0;
    // Stops delivering; once it returns, the tap is not called again.
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isRunning() const = 0;
    // Called on any thread when the route, the device list or the engine's state changed; nullptr clears.
    virtual void setConfigurationChangeHandler(std::function<void()> handler) = 0;

    using Factory = std::function<std::unique_ptr<AudioEngine>()>;
    // A new engine from the installed factory (the sound server's engine unless a test installed one).
    static std::unique_ptr<AudioEngine> make();
    // Installs a factory for the whole process (tests); nullptr puts the sound server's engine back.
    static void setFactory(Factory factory);
};
