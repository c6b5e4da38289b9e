// The process-wide input list, run-stable 32-bit ids for source names, and the test stand-in.
#include "Platform/AudioDevices.h"

#include "Platform/PulseAudioDevices.h"

#include <unordered_map>

namespace {

std::mutex installedMutex;
// Built on first use. Callers hold installedMutex while using the reference, since setShared() may
// replace the pointer behind it.
std::shared_ptr<AudioDevices>& installed()
{
    static std::shared_ptr<AudioDevices> devices = std::make_shared<PulseAudioDevices>();
    return devices;
}

// Guards both id tables, which mirror each other: idFor() adds to both under one lock and nothing
// removes an entry, so an id keeps its name until the process ends.
std::mutex idMutex;
std::unordered_map<std::string, std::uint32_t>& idTable()
{
    static std::unordered_map<std::string, std::uint32_t> table;
    return table;
}
std::unordered_map<std::uint32_t, std::string>& nameTable()
{
    static std::unordered_map<std::uint32_t, std::string> names;
    return names;
}

// FNV-1a of the source name: the same device tends to get the same number from run to run.
std::uint32_t hashOf(const std::string& text)
{
    std::uint32_t h = 2166136261u;
    // Read as unsigned so that bytes above 127 are not sign-extended, which would disturb the
    // upper bits of the hash.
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
    // If this releases the last reference, the old list is destroyed with installedMutex held, so
    // its destructor must not call shared() or setShared().
    installed() = devices ? std::move(devices) : std::make_shared<PulseAudioDevices>();
}

std::uint32_t AudioDevices::idFor(const std::string& sourceName)
{
    std::lock_guard lock(idMutex);
    auto& table = idTable();
    if (const auto it = table.find(sourceName); it != table.end())
        return it->second;
    std::uint32_t id = hashOf(sourceName);
    // Names whose hashes collide take the next free number in order of first sight. Counting past
    // 4294967295 wraps to 0, which is skipped too.
    while (id == 0 || nameTable().count(id))
        ++id;
    nameTable().emplace(id, sourceName);
    table.emplace(sourceName, id);
    return id;
}

std::string AudioDevices::nameFor(std::uint32_t id)
{
    std::lock_guard lock(idMutex);
    const auto it = nameTable().find(id);
    return it == nameTable().end() ? std::string() : it->second;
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

bool FakeAudioDevices::serverRunning()
{
    std::lock_guard lock(m_mutex);
    return m_serverRunning;
}

void FakeAudioDevices::setServerRunning(bool running)
{
    std::lock_guard lock(m_mutex);
    // Only the flag changes; inputs() keeps returning the list last set.
    m_serverRunning = running;
}
