// Cost of drawing one frame of each mini-game on the 960 x 540 preview canvas, fresh and busy, and of a played
// run's frames on the playfield of a 2560 x 1440 window, drawn in place or through kept layers.
#include "MiniGames/AlienAttackGame.h"
#include "MiniGames/BlockBreakerGame.h"
#include "MiniGames/HoopsGame.h"
#include "MiniGames/MarbleRunGame.h"
#include "MiniGames/MiniGameCanvas.h"
#include "MiniGames/MiniGameLibrary.h"
#include "MiniGames/MiniLayers.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

namespace {

QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "pimlox-bench";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *instance;
}

MiniState busy(const MiniGameDefinition& game)
{
    MiniState state = game.makeState(5);
    for (int f = 0; f < 300; ++f) {
        game.step(state, 1.0 / 60, MiniInput { 0.5 + 0.4 * std::sin(f * 0.05), 0.4 });
        if (f % 20 == 0)
            game.action(state, MiniInput { 0.5, 0.5 });
    }
    return state;
}

void drawFrames(benchmark::State& bench, const MiniGameDefinition& game, bool played)
{
    app();
    const MiniState state = played ? busy(game) : game.makeState(5);
    QImage image(960, 540, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : bench) {
        QPainter painter(&image);
        painter.scale(3, 3);
        painter.fillRect(QRectF(0, 0, 320, 180), MiniPalette::ink());
        game.draw(painter, state, MiniInput { 0.5, 0.5 });
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_BlockBreakerDraw(benchmark::State& s)
{
    drawFrames(s, BlockBreakerGame().definition(), s.range(0) != 0);
}
void BM_MarbleRunDraw(benchmark::State& s)
{
    drawFrames(s, MarbleRunGame().definition(), s.range(0) != 0);
}
void BM_AlienAttackDraw(benchmark::State& s)
{
    drawFrames(s, AlienAttackGame().definition(), s.range(0) != 0);
}
void BM_HoopsDraw(benchmark::State& s)
{
    drawFrames(s, HoopsGame().definition(), s.range(0) != 0);
}

double processCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Frames of a run played with a sweeping aim and a tap now and then, on the playfield a 2560 x 1440 window shows
// (2140 x 1204); range(1) draws them through one set of layers. "cpu ms" counts every thread of the process (the
// raster engine fills large areas on its pool).
void BM_PlayedFrames(benchmark::State& bench)
{
    app();
    const MiniGameDefinition& game = MiniGameLibrary::games()[std::size_t(bench.range(0))];
    const bool layered = bench.range(1) != 0;
    const QSize size(2140, 1204);
    QImage image(size, QImage::Format_RGB32);
    MiniLayers layers;
    MiniState state = game.makeState(7);
    int frame = 0;
    const auto next = [&] {
        const MiniInput input { 0.5 + 0.45 * std::sin(frame * 0.031), 0.5 + 0.4 * std::cos(frame * 0.023) };
        game.step(state, 1.0 / 60, input);
        if (++frame % 23 == 0)
            game.action(state, input);
        if (state.finished)
            state = game.makeState(std::uint64_t(frame));
        return input;
    };
    while (frame < 200)
        next();
    const double before = processCpuSeconds();
    for (auto _ : bench) {
        const MiniInput input = next();
        QPainter painter(&image);
        MiniGameCanvas::paint(painter, QSizeF(size), game, state, input, layered ? &layers : nullptr);
    }
    bench.counters["cpu ms"] = 1000 * (processCpuSeconds() - before) / double(bench.iterations());
    bench.SetLabel(game.id + (layered && game.layered ? " layered" : " in place"));
}

} // namespace

BENCHMARK(BM_PlayedFrames)
    ->ArgsProduct({ { 0, 1, 2, 3, 4, 5 }, { 0, 1 } })
    ->Iterations(300)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockBreakerDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarbleRunDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlienAttackDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoopsDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
