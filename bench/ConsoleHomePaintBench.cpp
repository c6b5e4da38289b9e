// The console home against the 16.7 ms frame: a full repaint of the window and one step of the
// wall's idle drift, from the tick that moves it by a whole point to the repainted wall. Sizes are
// in device pixels: a 1280 × 760 window at pixel ratio 1, 1.5 and 2, and 2560 × 1440 pixels at
// ratio 1 and 2. The ratio is the target image's (argument dpr%, in hundredths); the window's own
// stays the process's. driftOnScreen takes the step as the shown window does, through its backing
// store (what the wall paints again and what it shifts); its sizes are logical, at the process's
// ratio (QT_SCALE_FACTOR).
#include "ConsoleHomeFixture.h"
#include "ScreenBenchSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using Home = ConsoleHomeFixture;

QImage target(QSize size, double ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

void fullRepaint(benchmark::State& state)
{
    screenbench::app();
    const QSize size(int(state.range(0)), int(state.range(1)));
    const double ratio = double(state.range(2)) / 100;
    Home home(size / ratio);
    QImage image = target(home.view->size(), ratio);
    home.view->render(&image); // the first paint fills whatever caches there are
    for (auto _ : state) {
        home.view->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["budget_ms"] = 16.7;
    state.counters["covers_loaded"] = home.coversLoaded() ? 1 : 0;
}

// The drift ticks 30 times a second by a third of a point; only a tick that crosses a whole point
// moves the wall on screen, and then the whole wall area is painted again.
void driftMove(benchmark::State& state)
{
    screenbench::app();
    const QSize size(int(state.range(0)), int(state.range(1)));
    const double ratio = double(state.range(2)) / 100;
    Home home(size / ratio);
    PimloxMosaic* wall = home.wall();
    const QRect area(wall->mapTo(home.view.get(), QPoint()), wall->size());
    QImage image = target(home.view->size(), ratio);
    home.view->render(&image);
    int moves = 0;
    for (auto _ : state) {
        const long shown = std::lround(wall->offset());
        for (int tick = 0; tick < 8 && std::lround(wall->offset()) == shown; ++tick)
            wall->ambientTick();
        home.view->render(&image, area.topLeft(), QRegion(area));
        benchmark::DoNotOptimize(image.constBits());
        ++moves;
    }
    state.counters["budget_ms"] = 16.7;
    state.counters["moves"] = moves;
}

// One drift step as the window shows it: the tick that moves the wall by a whole point, then the
// window's pending repaint, painted into its backing store at once.
void driftOnScreen(benchmark::State& state)
{
    screenbench::app();
    Home home(QSize(int(state.range(0)), int(state.range(1))));
    PimloxMosaic* wall = home.wall();
    auto paintPending = [&] {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(home.view.get(), &request);
    };
    paintPending();
    int moves = 0;
    for (auto _ : state) {
        const long shown = std::lround(wall->offset());
        for (int tick = 0; tick < 8 && std::lround(wall->offset()) == shown; ++tick)
            wall->ambientTick();
        paintPending();
        ++moves;
    }
    state.counters["budget_ms"] = 16.7;
    state.counters["moves"] = moves;
    state.counters["dpr"] = home.view->devicePixelRatioF();
}

} // namespace

BENCHMARK(fullRepaint)
    ->ArgNames({ "w", "h", "dpr%" })
    ->Args({ 1280, 760, 100 })
    ->Args({ 1920, 1140, 150 })
    ->Args({ 2560, 1520, 200 })
    ->Args({ 2560, 1440, 100 })
    ->Args({ 2560, 1440, 200 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(driftMove)
    ->ArgNames({ "w", "h", "dpr%" })
    ->Args({ 1280, 760, 100 })
    ->Args({ 1920, 1140, 150 })
    ->Args({ 2560, 1520, 200 })
    ->Args({ 2560, 1440, 100 })
    ->Args({ 2560, 1440, 200 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(driftOnScreen)
    ->ArgNames({ "w", "h" })
    ->Args({ 1280, 760 })
    ->Args({ 2560, 1440 })
    ->Unit(benchmark::kMillisecond);
