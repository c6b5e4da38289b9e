// Audio inputs from Qt Multimedia, with run-stable 32-bit ids, and the test stand-in.
#include "Platform/AudioDevices.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <unordered_map>
#include <unordered_set>

namespace {

std::mutex installedMutex;
std::shared_ptr<AudioDevices>& installed()
{
    static std::shared_ptr<AudioDevices> devices = std::make_shared<QtAudioDevices>();
    return devices;
}

std::mutex idMutex;
std::unordered_map<std::string, std::uint32_t>& idTable()
{
    static std::unordered_map<std::string, std::uint32_t> table;
    return table;
}
std::unordered_set<std::uint32_t>& usedIds()
{
    static std::unordered_set<std::uint32_t> used;
    return used;
}

// FNV-1a of the Qt id: the same device tends to get the same number from run to run.
std::uint32_t hashOf(const std::string& text)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

} // namespace

std::shared_ptr<AudioDevices> AudioDevices::shared()
{
    std::lock_guard lock(installedMutex);
    return installed();
}

void AudioDevices::setShared(std::shared_ptr<AudioDevices> devices)
{
    std::lock_guard lock(installedMutex);
    installed() = devices ? std::move(devices) : std::make_shared<QtAudioDevices>();
}

std::uint32_t QtAudioDevices::idFor(const std::string& qtDeviceId)
{
    std::lock_guard lock(idMutex);
    auto& table = idTable();
    if (const auto it = table.find(qtDeviceId); it != table.end())
        return it->second;
    std::uint32_t id = hashOf(qtDeviceId);
    while (id == 0 || usedIds().count(id))
        ++id;
    usedIds().insert(id);
    table.emplace(qtDeviceId, id);
    return id;
}

std::vector<AudioDevices::Input> QtAudioDevices::inputs()
{
    std::vector<Input> result;
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) {
        if (device.isNull())
            continue;
        const std::uint32_t id = idFor(device.id().toStdString());
        result.push_back({ id, device.description().toStdString(), device.maximumChannelCount() });
    }
    return result;
}

std::uint32_t QtAudioDevices::defaultInput()
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return 0;
    return idFor(device.id().toStdString());
}

std::vector<AudioDevices::Input> FakeAudioDevices::inputs()
{
    std::lock_guard lock(m_mutex);
    return m_inputs;
}

std::uint32_t FakeAudioDevices::defaultInput()
{
    std::lock_guard lock(m_mutex);
    return m_default;
}

void FakeAudioDevices::setInputs(std::vector<Input> inputs, std::uint32_t defaultInput)
{
    std::lock_guard lock(m_mutex);
    m_inputs = std::move(inputs);
    m_default = defaultInput;
}
