// Frame steps of rally and tennis over seeded runs: nanoseconds per call, a fresh run started when one ends.
#include "MiniGames/RallyGame.h"
#include "MiniGames/TennisGame.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Steps one definition at 60 frames a second with a swaying aim and a tap every 97 frames.
void runFrames(benchmark::State& bench, const MiniGameDefinition& game, bool withTaps)
{
    MiniState state = game.makeState(0x2545f4914f6cdd1dULL);
    std::uint64_t seed = 1;
    long frame = 0;
    for (auto _ : bench) {
        const MiniInput input { 0.5 + 0.45 * std::sin(double(frame) / 40.0), 0.5 };
        game.step(state, 1.0 / 60.0, input);
        if (withTaps && frame % 97 == 0)
            game.action(state, input);
        if (state.finished)
            state = game.makeState(++seed);
        ++frame;
        benchmark::DoNotOptimize(state.score);
    }
}

void BM_RallyStep(benchmark::State& bench)
{
    static const MiniGameDefinition game = RallyGame {}.definition();
    runFrames(bench, game, false);
}

void BM_RallyStepWithTurbo(benchmark::State& bench)
{
    static const MiniGameDefinition game = RallyGame {}.definition();
    runFrames(bench, game, true);
}

void BM_TennisStep(benchmark::State& bench)
{
    static const MiniGameDefinition game = TennisGame {}.definition();
    runFrames(bench, game, false);
}

void BM_TennisStepWithSwings(benchmark::State& bench)
{
    static const MiniGameDefinition game = TennisGame {}.definition();
    runFrames(bench, game, true);
}

} // namespace

BENCHMARK(BM_RallyStep);
BENCHMARK(BM_RallyStepWithTurbo);
BENCHMARK(BM_TennisStep);
BENCHMARK(BM_TennisStepWithSwings);
