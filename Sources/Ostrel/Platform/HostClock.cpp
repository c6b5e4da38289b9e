#include "Platform/HostClock.h"

#include <ctime>
#include <mutex>

namespace {

std::mutex clockMutex;
std::shared_ptr<HostClock>& installed()
{
    static std::shared_ptr<HostClock> clock = std::make_shared<SystemHostClock>();
    return clock;
}

} // namespace

double SystemHostClock::now() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

HostClock& HostClock::shared()
{
    std::lock_guard lock(clockMutex);
    return *installed();
}

void HostClock::setShared(std::shared_ptr<HostClock> clock)
{
    std::lock_guard lock(clockMutex);
    installed() = clock ? std::move(clock) : std::make_shared<SystemHostClock>();
}

double HostClock::seconds()
{
    // Hold the clock while reading it, so a test swapping clocks on another thread cannot
    // pull it away mid-read.
    std::shared_ptr<HostClock> clock;
    {
        std::lock_guard lock(clockMutex);
        clock = installed();
    }
    return clock->now();
}
