// The audio inputs of the machine: stable 32-bit ids, names, input channels, the default input.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AudioDevices {
public:
    struct Input {
        std::uint32_t id = 0; // never 0 for a listed device
        std::string name;
        int inputChannels = 0;

        friend bool operator==(const Input&, const Input&) = default;
    };

    virtual ~AudioDevices() = default;
    // The inputs in the platform's order.
    [[nodiscard]] virtual std::vector<Input> inputs() = 0;
    // The default input's id, 0 when there is none.
    [[nodiscard]] virtual std::uint32_t defaultInput() = 0;
    // Whether a sound server answers; without one there are no inputs to list.
    [[nodiscard]] virtual bool serverRunning() { return true; }

    // The run's id of a sound server's source name (assigned on first sight, never 0); the same
    // name tends to get the same number from run to run.
    static std::uint32_t idFor(const std::string& sourceName);
    // The source name of an id handed out by idFor, empty for any other.
    static std::string nameFor(std::uint32_t id);

    // The process-wide device list: the sound server's unless a test installed another.
    static std::shared_ptr<AudioDevices> shared();
    // Installs a device list for the whole process (tests); nullptr puts the sound server's back.
    static void setShared(std::shared_ptr<AudioDevices> devices);
};

// A device list a test sets.
class FakeAudioDevices final : public AudioDevices {
public:
    std::vector<Input> inputs() override;
    std::uint32_t defaultInput() override;
    bool serverRunning() override;
    void setInputs(std::vector<Input> inputs, std::uint32_t defaultInput = 0);
    void setServerRunning(bool running);

private:
    std::mutex m_mutex;
    std::vector<Input> m_inputs;
    std::uint32_t m_default = 0;
    bool m_serverRunning = true;
};
