// Cost of one full repaint of each game screen (duck hunt, saloon and the six mini-games) in a game being played,
// at a 1280 x 760 and a 2560 x 1440 window: a frame has 16.7 ms at 60 frames a second.
#include "Controller/ControllerModel.h"
#include "Controller/ControllerModelScheduler.h"
#include "DuckHunt/DuckGameSession.h"
#include "DuckHunt/DuckGameView.h"
#include "MiniGames/MiniGameLibrary.h"
#include "MiniGames/MiniGameSession.h"
#include "MiniGames/MiniGameView.h"
#include "Platform/HeadphoneMotion.h"
#include "Platform/MicrophonePermission.h"
#include "Platform/SoundPlayer.h"
#include "Platform/UserDefaults.h"
#include "Western/WesternGameSession.h"
#include "Western/WesternGameView.h"

#include "ScreenBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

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

void repaint(benchmark::State& bench, QWidget& screen, QSize window)
{
    screen.resize(window);
    screen.show();
    play(0.6);
    QImage image(window, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : bench) {
        screen.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

QSize windowSize(const benchmark::State& bench)
{
    return { int(bench.range(0)), int(bench.range(1)) };
}

void windows(benchmark::internal::Benchmark* bench)
{
    bench->Args({ 1280, 760 })->Args({ 2560, 1440 })->Unit(benchmark::kMillisecond);
}

const bool registered
    = (screenbench::registerEachGameScreen(
           "screen", offCentreController,
           [](benchmark::State& bench, QWidget& screen) { repaint(bench, screen, windowSize(bench)); }, windows),
        true);

} // namespace
