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

    // The process-wide device list: the sound server's unless a test installed another.
    static std::shared_ptr<AudioDevices> shared();
    // Installs a device list for the whole process (tests); nullptr puts the sound server's back.
    static void setShared(std::shared_ptr<AudioDevices> devices);
};

// The inputs Qt Multimedia reports. Ids stay the same for a Qt device id for the whole run.
class QtAudioDevices final : public AudioDevices {
public:
    std::vector<Input> inputs() override;
    std::uint32_t defaultInput() override;

    // The run's id of a Qt device id (assigned on first sight, never 0).
    static std::uint32_t idFor(const std::string& qtDeviceId);
};

// A device list a test sets.
class FakeAudioDevices final : public AudioDevices {
public:
    std::vector<Input> inputs() override;
    std::uint32_t defaultInput() override;
    void setInputs(std::vector<Input> inputs, std::uint32_t defaultInput = 0);

private:
    std::mutex m_mutex;
    std::vector<Input> m_inputs;
    std::uint32_t m_default = 0;
};
