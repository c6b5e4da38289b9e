// The sound player factory.
#include "Platform/SoundPlayer.h"

#include <mutex>

std::unique_ptr<SoundPlayer> makePulseSoundPlayer(const std::vector<std::uint8_t>& wav);

namespace {

std::mutex factoryMutex;
SoundPlayer::Factory& installedFactory()
{
    static SoundPlayer::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<SoundPlayer> SoundPlayer::fromWav(const std::vector<std::uint8_t>& wav)
{
    // Copied under the lock but called outside it, so a factory may call setFactory() itself and a
    // slow one blocks nobody. An empty factory selects the default player.
    Factory factory;
    {
        std::lock_guard lock(factoryMutex);
        factory = installedFactory();
    }
    return factory ? factory(wav) : makePulseSoundPlayer(wav);
}

void SoundPlayer::setFactory(Factory factory)
{
    std::lock_guard lock(factoryMutex);
    installedFactory() = std::move(factory);
}
