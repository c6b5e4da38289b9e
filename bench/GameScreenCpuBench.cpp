// Frames a second and the program's CPU use while each game screen (duck hunt, saloon and the six mini-games)
// is played in mouse mode in a real window, with the pointer moving over it as a 125 Hz mouse moves it.
// Meant for a real X server (for example `QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 2600x1500x24"`); on the
// offscreen platform, the default, nothing reaches a screen and the figures say little. PIMLOX_CPU_SECONDS sets how
// long each screen is played (10 s when unset).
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
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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

void measure(benchmark::State& bench, QWidget& screen)
{
    const QSize window(int(bench.range(0)), int(bench.range(1)));
    screen.resize(window);
    screen.move(0, 0);
    screen.show();
    spin(1.0);
    FrameCounter counter;
    screen.installEventFilter(&counter);
    // The pointer circles over the middle of the window, 125 moves a second.
    QTimer pointer;
    pointer.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&pointer, &QTimer::timeout, [&] {
        const double t = clock.elapsed() / 1000.0;
        const QPoint centre = screen.mapToGlobal(QPoint(window.width() / 2, window.height() / 2));
        QCursor::setPos(centre
            + QPoint(int(window.width() * 0.3 * std::cos(t * 1.3)), int(window.height() * 0.25 * std::sin(t * 1.7))));
    });
    pointer.start(8);
    const double seconds = playSeconds();
    for (auto _ : bench) {
        counter.frames = 0;
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        spin(seconds);
        const double elapsed = wall.nsecsElapsed() / 1e9;
        bench.SetIterationTime(elapsed);
        bench.counters["fps"] = counter.frames / elapsed;
        bench.counters["cpu%"] = 100 * (processCpuSeconds() - cpuBefore) / elapsed;
    }
    pointer.stop();
    screen.removeEventFilter(&counter);
    screen.hide();
}

void windows(benchmark::internal::Benchmark* bench)
{
    bench->Args({ 1280, 760 })->Args({ 2560, 1440 })->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

const bool registered
    = (screenbench::registerEachGameScreen("inPlay", screenbench::mouseController, measure, windows), true);

} // namespace
