// The console home against the 16.7 ms frame: a full repaint of the window at 1280 × 760 and
// 2560 × 1440 (device pixel ratio 1 and 2), and one step of the wall's idle drift, from the tick
// that moves it by a whole point to the repainted wall.
#include "Console/PimloxConsoleHome.h"
#include "Console/PimloxConsoleView.h"
#include "Console/PimloxCoverCard.h"
#include "Console/PimloxCoverImage.h"
#include "Console/PimloxMosaic.h"
#include "Console/PimloxStore.h"
#include "Controller/ControllerModel.h"
#include "Platform/ReduceMotion.h"
#include "Platform/UserDefaults.h"

#include "ScreenBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

namespace {



// A console on its home, every cover loaded, with some progress so every card form shows.
struct Home
{
    QTemporaryDir dir;
    UserDefaults defaults { dir.path() + "/console.ini" };
    PimloxStore store { defaults, PimloxGame::catalog() };
    std::unique_ptr<ControllerModel> controller;
    std::unique_ptr<PimloxConsoleView> view;

    explicit Home(QSize size)
    {
        ReduceMotion::setOverride(false);
        ControllerModel::Services services;
        services.capture = std::make_unique<screenbench::NoCapture>();
        services.availableInputs = [] { return std::vector<InputDevice> {}; };
        services.defaultInput = [] { return std::uint32_t(0); };
        controller = std::make_unique<ControllerModel>(std::move(services));
        // One game unlocked, one played short of its score, the rest never played.
        std::mt19937 draws(7);
        for (const double share : { 2.0, 0.5 }) {
            if (const auto game = store.beginRandom(draws)) {
                store.markStarted();
                store.finish(std::int64_t(double(game->unlockScore) * share));
                store.dismissResult();
            }
        }
        view = std::make_unique<PimloxConsoleView>(*controller, store, defaults);
        view->resize(size);
        view->show();
        view->appear();
        wall()->setKeyWindowCheck([] { return true; });
        // The covers decode on their own thread; the benchmark measures painting, not loading.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (coversLoaded() && waited.elapsed() > 200)
                break;
        }
    }

    PimloxMosaic* wall() const { return view->home()->parts().wall; }

    bool coversLoaded() const
    {
        for (const PimloxCoverCard* card : wall()->findChildren<PimloxCoverCard*>())
            if (!card->cover().image())
                return false;
        return true;
    }
};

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
    const double ratio = double(state.range(2));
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
    const double ratio = double(state.range(2));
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

} // namespace

BENCHMARK(fullRepaint)
    ->ArgNames({ "w", "h", "dpr" })
    ->Args({ 1280, 760, 1 })
    ->Args({ 2560, 1440, 1 })
    ->Args({ 2560, 1440, 2 })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(driftMove)
    ->ArgNames({ "w", "h", "dpr" })
    ->Args({ 1280, 760, 1 })
    ->Args({ 2560, 1440, 1 })
    ->Args({ 2560, 1440, 2 })
    ->Unit(benchmark::kMillisecond);
