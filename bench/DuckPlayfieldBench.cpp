// One full redraw of the duck playfield at 1280 × 720 into an image, against the 16.7 ms frame.
#include "DuckHunt/DuckPlayfield.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "duck-playfield-bench";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

void drawPlayfield(benchmark::State& state)
{
    application();
    DuckHuntEngine engine(DuckHuntEngine::sessionSeed);
    engine.start();
    engine.update(1.5); // the first duck is in flight
    engine.phase = DuckHuntEngine::Phase::escaping; // with the banner
    DuckPlayfield::Overlay overlay;
    overlay.canAim = true;
    overlay.aim = { 0.2, -0.1 };
    overlay.lastShot = DuckHuntEngine::Point { 0.4, 0.4 };
    overlay.shotFlashUntil = 1;
    overlay.now = 0;
    QImage image(1280, 720, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter warm(&image); // pictures load and tint once
        DuckPlayfield::draw(warm, image.size(), engine, overlay);
    }
    for (auto _ : state) {
        QPainter painter(&image);
        DuckPlayfield::draw(painter, image.size(), engine, overlay);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["budget_ms"] = 16.7;
}

} // namespace

BENCHMARK(drawPlayfield)->Unit(benchmark::kMillisecond);
