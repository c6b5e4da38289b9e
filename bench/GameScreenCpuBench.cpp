// Frames a second and the program's CPU use (% of one core, every thread) while each game screen (duck hunt,
// saloon and the six mini-games) is played in mouse mode in a real window, with the pointer moving over it as a
// 125 Hz mouse moves it; beside it the floor, measured in the same run: an opaque window that copies one
// prepared full-window picture 60 times a second under the same moving pointer (counters floor_cpu% and x_floor,
// the screen's CPU use over the floor's). Also the console home left idle (no pointer moves), its wall drifting:
// idle/home. The pixel ratio is the process's (QT_SCALE_FACTOR must be set before the application exists, so one
// run measures one ratio): 1280 x 760 and 2560 x 1440 at ratio 1, 1280 x 760 at any other. PIMLOX_CPU_SECONDS
// sets how long each window is measured (10 s when unset). Meant for a real X server; the three configurations:
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2600x1600x24" build/bench/GameScreenCpuBench
//   QT_SCALE_FACTOR=1.5 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2600x1600x24" build/bench/GameScreenCpuBench
//   QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2600x1600x24" build/bench/GameScreenCpuBench
// (a 1280 x 760 window at ratio 2 is 1520 device pixels high, hence the 1600-pixel screen). Without
// QT_QPA_PLATFORM the run is offscreen: nothing reaches a screen, but painting costs the same and the figures
// compare screen with floor as well.
#include "BenchDisplay.h"
#include "ConsoleHomeFixture.h"
#include "FrameFloor.h"
#include "ScreenBenchSupport.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

// CPU seconds the whole process (every thread) has used, from /proc/self/stat.
double processCpuSeconds()
{
    std::ifstream file("/proc/self/stat");
    std::string line;
    std::getline(file, line);
    // The command name may hold spaces; the fields after it start past the closing parenthesis.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Counts the window's repaints: each backing store flush follows one update request.
class FrameCounter final : public QObject
{
public:
    int frames = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++frames;
        return QObject::eventFilter(watched, event);
    }
};

double playSeconds()
{
    const QByteArray value = qgetenv("PIMLOX_CPU_SECONDS");
    const double seconds = value.isEmpty() ? 10.0 : value.toDouble();
    return seconds > 0 ? seconds : 10.0;
}

// Runs the event loop for a while, sleeping between events as the program does (a loop polling for events
// would be measured instead of the screen).
void spin(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Use
{
    double cpu = 0; // % of one core
    double fps = 0;
};

// The CPU use and frame rate of the shown `window` over `seconds`, the pointer circling over its middle 125
// times a second when `pointerMoves`.
Use use(QWidget& window, double seconds, bool pointerMoves)
{
    FrameCounter counter;
    window.installEventFilter(&counter);
    QTimer pointer;
    pointer.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&pointer, &QTimer::timeout, [&] {
        const double t = clock.elapsed() / 1000.0;
        const QSize size = window.size();
        const QPoint centre = window.mapToGlobal(QPoint(size.width() / 2, size.height() / 2));
        QCursor::setPos(centre
            + QPoint(int(size.width() * 0.3 * std::cos(t * 1.3)), int(size.height() * 0.25 * std::sin(t * 1.7))));
    });
    if (pointerMoves)
        pointer.start(8);
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(seconds);
    const double elapsed = wall.nsecsElapsed() / 1e9;
    const Use measured { 100 * (processCpuSeconds() - cpuBefore) / elapsed, counter.frames / elapsed };
    pointer.stop();
    window.removeEventFilter(&counter);
    return measured;
}

void show(QWidget& window, QSize size)
{
    window.resize(size);
    window.move(0, 0);
    window.show();
    spin(1.0);
}

// The floor's CPU use at `size`, measured once per run and size.
std::map<std::pair<int, int>, Use>& floors()
{
    static std::map<std::pair<int, int>, Use> measured;
    return measured;
}

Use floorUse(QSize size)
{
    const auto key = std::make_pair(size.width(), size.height());
    if (const auto found = floors().find(key); found != floors().end())
        return found->second;
    FrameFloor floor;
    show(floor, size);
    floor.startFrames();
    const Use measured = use(floor, playSeconds(), true);
    floor.stopFrames();
    return floors()[key] = measured;
}

void report(benchmark::State& bench, const QWidget& window, Use measured, double elapsed)
{
    const Use floor = floorUse(window.size());
    bench.SetIterationTime(elapsed);
    bench.counters["dpr"] = window.devicePixelRatioF();
    bench.counters["fps"] = measured.fps;
    bench.counters["cpu%"] = measured.cpu;
    bench.counters["floor_cpu%"] = floor.cpu;
    bench.counters["x_floor"] = floor.cpu > 0 ? measured.cpu / floor.cpu : 0;
}

void measure(benchmark::State& bench, QWidget& screen)
{
    show(screen, benchdisplay::window(bench));
    for (auto _ : bench)
        report(bench, screen, use(screen, playSeconds(), true), playSeconds());
    screen.hide();
}

void floorBench(benchmark::State& bench)
{
    screenbench::app();
    const QSize size = benchdisplay::window(bench);
    floors().erase(std::make_pair(size.width(), size.height()));
    for (auto _ : bench) {
        const Use measured = floorUse(size);
        FrameFloor shown;
        shown.resize(size);
        report(bench, shown, measured, playSeconds());
    }
}

// The console home, nobody touching it: only the wall's drift moves.
void idleHome(benchmark::State& bench)
{
    screenbench::app();
    ConsoleHomeFixture home(benchdisplay::window(bench));
    home.view->move(0, 0);
    spin(1.0);
    for (auto _ : bench)
        report(bench, *home.view, use(*home.view, playSeconds(), false), playSeconds());
    bench.counters["covers_loaded"] = home.coversLoaded() ? 1 : 0;
}

void windows(benchmark::internal::Benchmark* bench)
{
    benchdisplay::addWindows(bench);
    bench->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

const bool registered = (windows(benchmark::RegisterBenchmark("floor", floorBench)),
    screenbench::registerEachGameScreen("inPlay", screenbench::mouseController, measure, windows),
    windows(benchmark::RegisterBenchmark("idle/home", idleHome)), true);

} // namespace
