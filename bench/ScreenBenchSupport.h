// What the screen benchmarks share: the application they paint in and a controller with no microphone.
#pragma once

#include "App/OstrelApp.h"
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

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace screenbench {

// Offscreen unless a platform is named (a frame-rate run under a real X server names xcb), in the
// window's dark appearance. The offscreen platform reports every window it cannot size; that is no
// news here.
inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "pimlox-bench";
    static char* argv[] = { name, nullptr };
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!message.contains(QLatin1String("propagateSizeHints")))
                std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        });
        auto* application = new QApplication(argc, argv);
        OstrelApp::applyDarkAppearance(*application);
        return application;
    }();
    return *instance;
}

// No microphone: the benchmarks measure painting, but the controller wants a capture to hold.
class NoCapture final : public ControllerCapture
{
public:
    void start(std::uint32_t, double) override { }
    void stop() override { }
    void updateThreshold(double) override { }
};

// Cues play nowhere: the benchmarks measure painting, not a sound server.
class SilentPlayer final : public SoundPlayer
{
public:
    void setVolume(double) override { }
    bool play() override { return true; }
    bool isPlaying() const override { return false; }
    void stop() override { }
};

inline void silenceCues()
{
    SoundPlayer::setFactory([](const std::vector<std::uint8_t>&) { return std::make_unique<SilentPlayer>(); });
}

// A controller in mouse mode on fakes.
inline std::unique_ptr<ControllerModel> mouseController()
{
    ControllerModel::Services services;
    services.makeMotion = [] { return std::make_unique<FakeHeadphoneMotion>(); };
    services.capture = std::make_unique<NoCapture>();
    services.microphonePermission
        = std::make_shared<FakeMicrophonePermission>(MicrophonePermission::Status::authorized);
    services.scheduler = std::make_shared<FakeControllerScheduler>();
    services.availableInputs = [] { return std::vector<InputDevice> {}; };
    services.defaultInput = [] { return std::uint32_t(0); };
    auto model = std::make_unique<ControllerModel>(std::move(services));
    model->setMouseMode(true);
    return model;
}

// What a benchmark does with one game screen, shown on a session of its own and played in mouse mode.
using ScreenRun = std::function<void(benchmark::State&, QWidget& screen)>;

// One benchmark per game screen (the duck hunt, the saloon, then the mini-games in library order), named
// `prefix`/game id, each set up by `configure`.
inline void registerEachGameScreen(const std::string& prefix,
    std::function<std::unique_ptr<ControllerModel>()> makeController, ScreenRun run,
    const std::function<void(benchmark::internal::Benchmark*)>& configure)
{
    const auto shown = [](benchmark::State& bench, auto& view, const ScreenRun& body) {
        view.appear();
        body(bench, view);
        view.disappear();
    };
    configure(benchmark::RegisterBenchmark((prefix + "/duck-hunt").c_str(), [=](benchmark::State& bench) {
        app();
        silenceCues();
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("defaults.ini"));
        const auto controller = makeController();
        DuckGameSession session(defaults);
        DuckGameView screen(
            *controller, session, [] {}, [] {});
        shown(bench, screen, run);
    }));
    configure(benchmark::RegisterBenchmark((prefix + "/saloon").c_str(), [=](benchmark::State& bench) {
        app();
        silenceCues();
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath("defaults.ini"));
        const auto controller = makeController();
        WesternGameSession session(defaults);
        WesternGameView screen(
            *controller, session, [] {}, [] {});
        shown(bench, screen, run);
    }));
    for (const MiniGameDefinition& game : MiniGameLibrary::games()) {
        const std::string id = game.id;
        configure(benchmark::RegisterBenchmark((prefix + "/" + id).c_str(), [=](benchmark::State& bench) {
            app();
            const auto controller = makeController();
            MiniGameSession session(*MiniGameLibrary::game(id), 5);
            MiniGameView screen(
                *controller, session, [] {}, [] {});
            shown(bench, screen, run);
        }));
    }
}

} // namespace screenbench
