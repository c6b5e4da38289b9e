// Cost of one full repaint of each game screen (duck hunt, saloon and the six mini-games) in a game being played,
// beside the floor: the same repaint of an opaque window that only copies one prepared full-window picture,
// measured in the same run (counters floor_ms and x_floor, the screen's time over the floor's). A frame has
// 16.7 ms at 60 frames a second. The pixel ratio is the process's (QT_SCALE_FACTOR must be set before the
// application exists, so one run measures one ratio): 1280 x 760 and 2560 x 1440 at ratio 1, 1280 x 760 at
// any other. The three display configurations, offscreen:
//   build/bench/GameScreenPaintBench                            (1280 x 760 and 2560 x 1440 at ratio 1)
//   QT_SCALE_FACTOR=1.5 build/bench/GameScreenPaintBench        (1280 x 760 at ratio 1.5)
//   QT_SCALE_FACTOR=2 build/bench/GameScreenPaintBench          (1280 x 760 at ratio 2)
// and the same under Xvfb by prefixing `QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2600x1600x24"`.
#include "BenchDisplay.h"
#include "FrameFloor.h"
#include "ScreenBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

namespace {

// A controller in mouse mode, aiming a little off centre.
std::unique_ptr<ControllerModel> offCentreController()
{
    auto model = screenbench::mouseController();
    model->mouseMoved(0.2, -0.1);
    return model;
}

// Lets the shown screen's game run for a while, so the picture is one of play rather than of the start.
void play(double seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// An image the size of the shown window in device pixels, at the window's pixel ratio.
QImage target(const QWidget& window)
{
    const double ratio = window.devicePixelRatioF();
    QImage image(window.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    return image;
}

// Milliseconds one repaint of the floor takes at `window`, measured once per run and window.
std::map<std::pair<int, int>, double>& floors()
{
    static std::map<std::pair<int, int>, double> measured;
    return measured;
}

// Repaints `widget` for the benchmark's iterations; the mean time of one repaint in milliseconds.
double repaintLoop(benchmark::State& bench, QWidget& widget, QImage& image)
{
    widget.render(&image); // the first paint fills whatever caches there are
    QElapsedTimer clock;
    clock.start();
    for (auto _ : bench) {
        widget.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    return bench.iterations() > 0 ? clock.nsecsElapsed() / 1e6 / double(bench.iterations()) : 0;
}

double floorMs(QSize window)
{
    const auto key = std::make_pair(window.width(), window.height());
    if (const auto found = floors().find(key); found != floors().end())
        return found->second;
    FrameFloor floor;
    floor.resize(window);
    floor.show();
    play(0.1);
    QImage image = target(floor);
    floor.render(&image);
    QElapsedTimer clock;
    clock.start();
    int frames = 0;
    while (frames < 50 || clock.elapsed() < 500) {
        floor.render(&image);
        ++frames;
    }
    return floors()[key] = clock.nsecsElapsed() / 1e6 / frames;
}

void report(benchmark::State& bench, QWidget& widget, double ms)
{
    const double floor = floorMs(widget.size());
    bench.counters["dpr"] = widget.devicePixelRatioF();
    bench.counters["floor_ms"] = floor;
    bench.counters["x_floor"] = floor > 0 ? ms / floor : 0;
}

void repaint(benchmark::State& bench, QWidget& screen)
{
    screen.resize(benchdisplay::window(bench));
    screen.show();
    play(0.6);
    QImage image = target(screen);
    report(bench, screen, repaintLoop(bench, screen, image));
}

void floorRepaint(benchmark::State& bench)
{
    screenbench::app();
    FrameFloor floor;
    floor.resize(benchdisplay::window(bench));
    floor.show();
    play(0.1);
    QImage image = target(floor);
    const double ms = repaintLoop(bench, floor, image);
    floors()[std::make_pair(floor.width(), floor.height())] = ms;
    report(bench, floor, ms);
}

void windows(benchmark::internal::Benchmark* bench)
{
    benchdisplay::addWindows(bench);
    bench->Unit(benchmark::kMillisecond);
}

const bool registered = (windows(benchmark::RegisterBenchmark("floor", floorRepaint)),
    screenbench::registerEachGameScreen("screen", offCentreController, repaint, windows), true);

} // namespace
