// What a store commit costs the main thread, on a quick disk and on one where every write takes 400 ms.
#include "Console/PimloxStore.h"
#include "Platform/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "pimlox-bench";
    static char* argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    return app;
}

// One checkpoint handed to the store while a game runs; the argument is the disk's write time in ms.
void BM_StoreCheckpointHandOver(benchmark::State& state)
{
    application();
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("pimlox.ini"));
    const auto writeTime = std::chrono::milliseconds(state.range(0));
    if (writeTime.count() > 0)
        defaults.setWriteHook([writeTime] { std::this_thread::sleep_for(writeTime); });
    PimloxStore store(defaults, PimloxGame::catalog());
    store.beginRandom();
    store.markStarted();
    // About the size of a running game's checkpoint.
    std::vector<std::uint8_t> checkpoint(2048, std::uint8_t('a'));
    std::int64_t n = 0;
    for (auto _ : state) {
        checkpoint[0] = std::uint8_t('a' + ++n % 26);
        store.saveCheckpoint(checkpoint);
    }
    // Outside the measured loop: the writer catches up before the file goes.
    defaults.setWriteHook(nullptr);
    defaults.waitUntilWritten();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_StoreCheckpointHandOver)->Arg(0)->Arg(400)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
