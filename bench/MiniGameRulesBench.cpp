// Cost of one frame step of each mini-game in a busy state (ball or marble moving, many entities alive).
#include "MiniGames/AlienAttackGame.h"
#include "MiniGames/BlockBreakerGame.h"
#include "MiniGames/HoopsGame.h"
#include "MiniGames/MarbleRunGame.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr double frame = 1.0 / 60;

MiniEntity entity(const char* kind, double x, double y, double vx, double vy, double w, double h)
{
    MiniEntity e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.vx = vx;
    e.vy = vy;
    e.w = w;
    e.h = h;
    return e;
}

// Ball in flight under a full wall, with the spark list near its limit.
MiniState busyBlockBreaker(const BlockBreakerGame& game)
{
    MiniState s = game.makeState(7);
    s.elapsed = 5;
    s.values["flying"] = 1;
    s.values["ballX"] = 150;
    s.values["ballY"] = 120;
    s.values["ballVX"] = 40;
    s.values["ballVY"] = -100;
    for (int i = 0; i < 60; ++i)
        s.spawn(entity("spark", 100 + i, 90, 10, -20, 2, 2));
    return s;
}

// Rolling on board 3 (eight holes) with a gem burst in the air.
MiniState busyMarbleRun(const MarbleRunGame& game)
{
    MiniState s = game.makeState(7);
    s.values["board"] = 3;
    game.setUpBoard(s);
    s.elapsed = 5;
    s.values["x"] = 120;
    s.values["y"] = 140;
    s.values["vx"] = 30;
    s.values["vy"] = 5;
    game.addSparks(s, 100, 100);
    game.addSparks(s, 120, 110);
    return s;
}

// A full formation with lasers, bolts and bursts in flight.
MiniState busyAlienAttack(const AlienAttackGame& game)
{
    MiniState s = game.makeState(7);
    s.elapsed = 5;
    for (int i = 0; i < 6; ++i)
        s.spawn(entity("laser", 40 + 45 * i, 140 - 15 * i, 0, -235, 3, 7));
    for (int i = 0; i < 4; ++i)
        s.spawn(entity("enemyBolt", 60 + 60 * i, 100, 5, 56, 4, 7));
    for (int i = 0; i < 4; ++i)
        s.spawn(entity("burst", 80 + 30 * i, 60, 0, 0, 8, 8));
    return s;
}

// A ball on its way to a swaying hoop with the confetti list full.
MiniState busyHoops(const HoopsGame& game)
{
    MiniState s = game.makeState(7);
    s.values["baskets"] = 4;
    s.values["movementTime"] = 1;
    game.action(s, MiniInput { 0.5, 0.5 });
    for (int i = 0; i < 64; ++i)
        s.spawn(entity("confetti", 236, 70, i - 32, -40, 2, 3));
    return s;
}

template <typename Game>
void stepOnce(benchmark::State& bench, const Game& game, MiniState (*busy)(const Game&), bool step)
{
    const MiniGameDefinition definition = game.definition();
    const MiniState start = busy(game);
    const MiniInput input { 0.62, 0.41 };
    for (auto _ : bench) {
        MiniState s = start;
        if (step)
            definition.step(s, frame, input);
        benchmark::DoNotOptimize(s);
    }
}

// Each step runs on a fresh copy of the busy state; the copy alone is measured beside it.
void BlockBreakerStep(benchmark::State& s)
{
    stepOnce(s, BlockBreakerGame {}, busyBlockBreaker, true);
}
void BlockBreakerCopyOnly(benchmark::State& s)
{
    stepOnce(s, BlockBreakerGame {}, busyBlockBreaker, false);
}
void MarbleRunStep(benchmark::State& s)
{
    stepOnce(s, MarbleRunGame {}, busyMarbleRun, true);
}
void MarbleRunCopyOnly(benchmark::State& s)
{
    stepOnce(s, MarbleRunGame {}, busyMarbleRun, false);
}
void AlienAttackStep(benchmark::State& s)
{
    stepOnce(s, AlienAttackGame {}, busyAlienAttack, true);
}
void AlienAttackCopyOnly(benchmark::State& s)
{
    stepOnce(s, AlienAttackGame {}, busyAlienAttack, false);
}
void HoopsStep(benchmark::State& s)
{
    stepOnce(s, HoopsGame {}, busyHoops, true);
}
void HoopsCopyOnly(benchmark::State& s)
{
    stepOnce(s, HoopsGame {}, busyHoops, false);
}

} // namespace

BENCHMARK(BlockBreakerStep);
BENCHMARK(BlockBreakerCopyOnly);
BENCHMARK(MarbleRunStep);
BENCHMARK(MarbleRunCopyOnly);
BENCHMARK(AlienAttackStep);
BENCHMARK(AlienAttackCopyOnly);
BENCHMARK(HoopsStep);
BENCHMARK(HoopsCopyOnly);
