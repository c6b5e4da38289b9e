// An audio engine a test scripts: binding results, format, start errors, buffers and route changes.
#pragma once

#include "Platform/AudioEngine.h"

#include <mutex>
#include <vector>

class FakeAudioEngine final : public AudioEngine {
public:
    // How the next engines behave; a test changes it between attempts.
    struct Script {
        bool hasInputUnit = true;
        int selectStatus = 0;
        bool readBackFails = false;           // currentDevice() gives none
        bool readBackFailsAfterStart = false; // only once started
        std::optional<std::uint32_t> readBackOverride; // currentDevice() gives this id
        Format format { 48000, 1 };
        std::optional<std::string> startError;
    };

    // The factory's shared state: the script and the engines alive now, oldest first.
    struct Registry {
        std::mutex mutex;
        Script script;
        std::vector<FakeAudioEngine*> live;
        int made = 0;

        // The newest live engine, or nullptr.
        FakeAudioEngine* latest();
    };

    // Installs a factory of fake engines for the whole process.
    static std::shared_ptr<Registry> install();
    static std::shared_ptr<Registry> install(Script script);

    explicit FakeAudioEngine(std::shared_ptr<Registry> registry);
    ~FakeAudioEngine() override;

    bool hasInputUnit() const override;
    int selectDevice(std::uint32_t deviceId) override;
    std::optional<std::uint32_t> currentDevice() const override;
    Format inputFormat() const override;
    void installTap(std::uint32_t maxFrames, TapBlock block) override;
    void removeTap() override;
    std::optional<std::string> start() override;
    void stop() override;
    bool isRunning() const override;
    void setConfigurationChangeHandler(std::function<void()> handler) override;

    // Hands a buffer to the tap on the calling thread; false when no tap is installed or not running.
    bool deliver(const AudioBuffer& buffer, std::optional<double> hostTime);
    // Posts a configuration change, as the platform would.
    void changeConfiguration();
    // The engine stops by itself (a lost device, a server error).
    void stopOnItsOwn() { m_running = false; }
    // The binding now reads back as another device (the route moved the engine).
    void overrideReadBack(std::uint32_t id) { m_script.readBackOverride = id; }

    std::uint32_t tapFrames() const { return m_tapFrames; }
    std::uint32_t boundDevice() const { return m_bound; }

private:
    std::shared_ptr<Registry> m_registry;
    Script m_script;
    mutable std::mutex m_mutex;
    TapBlock m_tap;
    std::function<void()> m_onChange;
    std::uint32_t m_tapFrames = 0;
    std::uint32_t m_bound = 0;
    bool m_running = false;
};
