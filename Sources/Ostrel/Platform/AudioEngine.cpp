// The audio engine factory.
#include "Platform/AudioEngine.h"

#include "Platform/PulseAudioEngine.h"

#include <mutex>

namespace {

std::mutex factoryMutex;
AudioEngine::Factory& installedFactory()
{
    static AudioEngine::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<AudioEngine> AudioEngine::make()
{
    Factory factory;
    {
        std::lock_guard lock(factoryMutex);
        // Copied out so that the factory runs without the lock: one that itself calls make() or
        // setFactory() would otherwise block on factoryMutex.
        factory = installedFactory();
    }
    if (factory)
        return factory();
    // Reached when no factory was installed or nullptr cleared it.
    return std::make_unique<PulseAudioEngine>();
}

void AudioEngine::setFactory(Factory factory)
{
    std::lock_guard lock(factoryMutex);
    installedFactory() = std::move(factory);
}
