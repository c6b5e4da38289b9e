// The tap detector per 10 ms window: time per call and allocations in the steady state.
#include "AllocationCounter.h"

#include "Controller/TapDetector.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_TapDetectorProcess(benchmark::State& state)
{
    // A realistic stream: quiet noise with a tap every half second.
    std::vector<double> peaks(1000), rms(1000);
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        const bool tap = k % 50 == 49;
        peaks[k] = tap ? -4.0 : -40.0 - double(k % 7);
        rms[k] = tap ? -14.0 : -50.0 - double(k % 5);
    }
    TapDetector detector;
    double time = 1000.0;
    std::size_t k = 0;
    long detections = 0;
    const long before = benchalloc::count.load();
    for (auto _ : state) {
        time += 0.01;
        const auto hit = detector.process(peaks[k], rms[k], time);
        detections += hit.has_value();
        benchmark::DoNotOptimize(hit);
        k = (k + 1) % peaks.size();
    }
    const long allocations = benchalloc::count.load() - before;
    state.counters["allocations"] = double(allocations);
    state.counters["allocationsPerCall"] = benchmark::Counter(double(allocations), benchmark::Counter::kAvgIterations);
    state.counters["detectionsPerSecondOfAudio"]
        = benchmark::Counter(double(detections) / (double(state.iterations()) * 0.01));
}
BENCHMARK(BM_TapDetectorProcess);
