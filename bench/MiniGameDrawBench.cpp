// Cost of drawing one frame of each mini-game on the 960 x 540 preview canvas, fresh and busy.
#include "MiniGames/AlienAttackGame.h"
#include "MiniGames/BlockBreakerGame.h"
#include "MiniGames/HoopsGame.h"
#include "MiniGames/MarbleRunGame.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>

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

} // namespace

BENCHMARK(BM_BlockBreakerDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarbleRunDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AlienAttackDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoopsDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
