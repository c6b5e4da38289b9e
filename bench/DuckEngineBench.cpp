// Cost of one duck-hunt frame (1/60 s in its sub-steps) against the 16.7 ms frame budget.
#include "DuckHunt/DuckHuntEngine.h"

#include <benchmark/benchmark.h>

namespace {

void BM_DuckEngineFrame(benchmark::State& state)
{
    DuckHuntEngine engine(DuckHuntEngine::sessionSeed);
    engine.start();
    std::int64_t frames = 0;
    for (auto _ : state) {
        engine.update(1.0 / 60);
        // Keep the game going forever so every phase is measured, not a finished game.
        if (engine.phase == DuckHuntEngine::Phase::gameOver)
            engine.start();
        // A shot now and then, as a player would fire.
        if (++frames % 45 == 0 && engine.duck)
            benchmark::DoNotOptimize(engine.fire({ engine.duck->position.x, engine.duck->position.y }, 0.03));
        benchmark::DoNotOptimize(engine);
    }
    state.counters["frames"] = benchmark::Counter(double(frames));
    // How many engine frames fit in one 16.7 ms display frame (1 would use the whole budget).
    state.counters["framesPerBudget"] = benchmark::Counter(double(frames) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DuckEngineFrame);

void BM_DuckEngineCheckpoint(benchmark::State& state)
{
    DuckHuntEngine engine(DuckHuntEngine::sessionSeed);
    engine.start();
    engine.update(3.0);
    for (auto _ : state) {
        auto json = engine.toJson();
        benchmark::DoNotOptimize(json);
    }
}
BENCHMARK(BM_DuckEngineCheckpoint);

} // namespace
