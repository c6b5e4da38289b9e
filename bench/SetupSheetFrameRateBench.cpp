// Frame rate and processor use of the live window with the controller setup sheet open, left
// alone for a few seconds. Meant for a real display server:
//   QT_QPA_PLATFORM=xcb xvfb-run -s "-screen 0 2600x1500x24" build/bench/SetupSheetFrameRateBench
// (PIMLOX_FRAME_SECONDS sets how long each case runs; 5 s by default.)
#include "App/OstrelApp.h"
#include "App/OstrelRootView.h"
#include "Console/PimloxConsoleView.h"
#include "Controller/ControllerModel.h"
#include "Platform/UserDefaults.h"
#include "Shell/AimSurface.h"
#include "Shell/ControllerView.h"

#include "ScreenBenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}


// User and system time of this process in seconds, as /proc/self/stat counts it.
double processorSeconds()
{
    std::ifstream file("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 14; ++i)
        rest >> field;
    long long user = 0;
    long long system = 0;
    rest >> user >> system;
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

double runSeconds()
{
    bool ok = false;
    const double seconds = qEnvironmentVariable("PIMLOX_FRAME_SECONDS").toDouble(&ok);
    return ok && seconds > 0 ? seconds : 5.0;
}

// range(0) × range(1): the window; range(2): 0 for the program's state at launch without an
// earbud (the waiting card), 1 for mouse mode left alone (the crosshair still), 2 for mouse mode
// with the pointer moving over the range at 60 moves a second and a shot every second, so every
// frame has something new to show.
void BM_SetupSheetIdle(benchmark::State& bench)
{
    screenbench::app();
    QTemporaryDir dir;
    UserDefaults defaults(dir.path() + "/frames.ini");
    ControllerModel model;
    model.setMouseMode(bench.range(2) != 0);
    QTimer pointer;
    if (bench.range(2) == 2) {
        QElapsedTimer since;
        since.start();
        QObject::connect(&pointer, &QTimer::timeout, [&model, since, shots = 0]() mutable {
            const double t = since.nsecsElapsed() / 1e9;
            model.mouseMoved(0.8 * std::sin(t * 1.7), 0.6 * std::cos(t * 1.3));
            if (static_cast<int>(t) > shots) {
                shots = static_cast<int>(t);
                if (model.magazine().remaining == 0)
                    model.clearMarks();
                model.fire(std::nullopt);
            }
        });
        pointer.start(16);
    }
    OstrelRootView root(model, defaults);
    root.resize(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)));
    root.show();
    wait(200);
    auto* console = static_cast<PimloxConsoleView*>(root.content());
    console->setShowController(true);
    wait(500);
    AimSurface* range = static_cast<ControllerView*>(console->controllerSetup())->parts().range;
    PaintCounter counter;
    range->installEventFilter(&counter);

    const double seconds = runSeconds();
    for (auto _ : bench) {
        counter.paints = 0;
        const double cpuBefore = processorSeconds();
        QElapsedTimer clock;
        clock.start();
        wait(static_cast<int>(seconds * 1000));
        const double elapsed = clock.nsecsElapsed() / 1e9;
        bench.SetIterationTime(elapsed);
        bench.counters["fps"] = counter.paints / elapsed;
        bench.counters["cpu_percent"] = 100 * (processorSeconds() - cpuBefore) / elapsed;
    }
    range->removeEventFilter(&counter);
}

} // namespace

BENCHMARK(BM_SetupSheetIdle)
    ->Args({ 1280, 760, 0 })
    ->Args({ 2560, 1440, 0 })
    ->Args({ 2560, 1440, 1 })
    ->Args({ 1280, 760, 2 })
    ->Args({ 2560, 1440, 2 })
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
