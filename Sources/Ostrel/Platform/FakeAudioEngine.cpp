// The scripted audio engine of the tests.
#include "Platform/FakeAudioEngine.h"

#include <algorithm>

FakeAudioEngine* FakeAudioEngine::Registry::latest()
{
    std::lock_guard lock(mutex);
    // Engines are listed in order of construction, so this is the newest one still alive. The
    // pointer does not own it and dangles once the engine is destroyed.
    return live.empty() ? nullptr : live.back();
}

std::shared_ptr<FakeAudioEngine::Registry> FakeAudioEngine::install()
{
    return install(Script {});
}

std::shared_ptr<FakeAudioEngine::Registry> FakeAudioEngine::install(Script script)
{
    auto registry = std::make_shared<Registry>();
    registry->script = std::move(script);
    // The factory shares ownership of the registry, so engines can still be made after the caller
    // lets go of the returned pointer.
    AudioEngine::setFactory([registry] { return std::make_unique<FakeAudioEngine>(registry); });
    return registry;
}

FakeAudioEngine::FakeAudioEngine(std::shared_ptr<Registry> registry) : m_registry(std::move(registry))
{
    std::lock_guard lock(m_registry->mutex);
    // Each engine works from its own copy: a later change to the registry's script reaches only
    // engines made after it.
    m_script = m_registry->script;
    m_registry->live.push_back(this);
    m_registry->made += 1;
}

FakeAudioEngine::~FakeAudioEngine()
{
    std::lock_guard lock(m_registry->mutex);
    std::erase(m_registry->live, this);
}

bool FakeAudioEngine::hasInputUnit() const
{
    return m_script.hasInputUnit;
}

int FakeAudioEngine::selectDevice(std::uint32_t deviceId)
{
    // A scripted failure leaves the earlier binding untouched.
    if (m_script.selectStatus != 0)
        return m_script.selectStatus;
    m_bound = deviceId;
    return 0;
}

std::optional<std::uint32_t> FakeAudioEngine::currentDevice() const
{
    // Failure outranks the override, and the override outranks the real binding. With
    // readBackFailsAfterStart the device is readable before start() and again after stop().
    if (m_script.readBackFails || (m_script.readBackFailsAfterStart && m_running))
        return std::nullopt;
    if (m_script.readBackOverride)
        return m_script.readBackOverride;
    return m_bound;
}

AudioEngine::Format FakeAudioEngine::inputFormat() const
{
    return m_script.format;
}

void FakeAudioEngine::installTap(std::uint32_t maxFrames, TapBlock block)
{
    std::lock_guard lock(m_mutex);
    // The size is only recorded; deliver() passes buffers on uncut, whatever their length.
    m_tapFrames = maxFrames;
    m_tap = std::move(block);
}

void FakeAudioEngine::removeTap()
{
    std::lock_guard lock(m_mutex);
    m_tap = nullptr;
}

std::optional<std::string> FakeAudioEngine::start()
{
    if (m_script.startError)
        return m_script.startError;
    m_running = true;
    return std::nullopt;
}

void FakeAudioEngine::stop()
{
    // The tap stays installed, so delivery works again after another start().
    m_running = false;
}

bool FakeAudioEngine::isRunning() const
{
    return m_running;
}

void FakeAudioEngine::setConfigurationChangeHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_onChange = std::move(handler);
}

bool FakeAudioEngine::deliver(const AudioBuffer& buffer, std::optional<double> hostTime)
{
    TapBlock tap;
    {
        std::lock_guard lock(m_mutex);
        // Copied so that the tap runs on the caller's thread without m_mutex held and may itself
        // call removeTap() or installTap().
        tap = m_tap;
    }
    if (!tap || !m_running)
        return false;
    tap(buffer, hostTime);
    return true;
}

void FakeAudioEngine::changeConfiguration()
{
    std::function<void()> handler;
    {
        std::lock_guard lock(m_mutex);
        // Called outside the lock for the same reason: the handler may replace or clear itself.
        // Unlike deliver(), this works on a stopped engine too.
        handler = m_onChange;
    }
    if (handler)
        handler();
}
