// Cost of one aim-tracker sample in the steady state, and proof that it allocates nothing there.
#include "Controller/AimTracker.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> allocations { 0 };
}

void* operator new(std::size_t size)
{
    // Relaxed order is enough, as the counter only has to add up and publishes no other memory.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would pass for a failure here, so a zero size asks for one
    // byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

static void BM_AimTrackerIngest(benchmark::State& state)
{
    AimTracker tracker;
    tracker.reference = Quaternion::identity();
    const std::string source = "left";
    double time = 100.0;
    long long k = 0;
    auto sample = [&] {
        const double angle = 0.2 * std::sin(double(k) * 0.05);
        ++k;
        // Time is worked out from the count, not summed, so rounding cannot build up; at 100
        // samples a second the 1000 warm-up calls span 10 s.
        time = 100.0 + double(k) / 100.0;
        return tracker.ingest(Quaternion::fromAxisAngle(0, 0, 1, angle), time, source);
    };
    // Warm up past the two-second history so the history's storage has reached its size.
    for (int i = 0; i < 1000; ++i)
        benchmark::DoNotOptimize(sample());

    // Read only after the warm-up, so the history's growth stays out of the difference.
    const long long before = allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(sample());
    const long long after = allocations.load();
    // One stray allocation in 1000 iterations gives 0.001 here but 1 in steady_allocations.
    state.counters["allocs_per_call"] = benchmark::Counter(double(after - before) / double(state.iterations()));
    state.counters["steady_allocations"] = benchmark::Counter(double(after - before));
    state.counters["history"] = benchmark::Counter(double(tracker.samples.size()));
}
BENCHMARK(BM_AimTrackerIngest);
