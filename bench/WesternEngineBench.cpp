// Cost of one saloon frame in a busy round and of the engine's checkpoint form.
#include "Western/WesternEngine.h"

#include <benchmark/benchmark.h>

namespace {

// Keeps the engine in a busy late round: lives topped up and the round never running out.
void keepBusy(WesternEngine& e)
{
    e.lives = 3;
    e.fatalDamageTime.reset();
    if (e.spawnedInRound >= WesternEngine::charactersPerRound) {
        e.spawnedInRound = 0;
        e.resolvedInRound = 0;
    }
}

WesternEngine busyEngine()
{
    WesternEngine e;
    e.start();
    e.round = 16;
    for (int i = 0; i < 60 * 10; ++i) {
        e.update(1.0 / 60.0);
        keepBusy(e);
        if (i % 20 == 0 && !e.encounters.empty()) {
            const auto& w = WesternEngine::windows()[std::size_t(e.encounters.back().windowIndex)];
            (void)e.fire({ w.x + w.width / 2, w.y + w.height / 2 }, 0.02);
            (void)e.reload();
        }
    }
    return e;
}

void BM_UpdateOneFrameInABusyRound(benchmark::State& state)
{
    WesternEngine e = busyEngine();
    for (auto _ : state) {
        e.update(1.0 / 60.0);
        keepBusy(e);
        benchmark::DoNotOptimize(e.elapsedTime);
    }
    state.counters["listed"] = double(e.encounters.size());
}
BENCHMARK(BM_UpdateOneFrameInABusyRound);

void BM_CheckpointEncode(benchmark::State& state)
{
    const WesternEngine e = busyEngine();
    for (auto _ : state) {
        auto bytes = e.encoded();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_CheckpointEncode);

void BM_CheckpointDecode(benchmark::State& state)
{
    const auto bytes = *busyEngine().encoded();
    for (auto _ : state) {
        auto engine = WesternEngine::decoded(bytes);
        benchmark::DoNotOptimize(engine);
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_CheckpointDecode);

} // namespace
