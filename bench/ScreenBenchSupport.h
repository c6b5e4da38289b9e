// What the screen benchmarks share: the application they paint in and a controller with no microphone.
#pragma once

#include "App/OstrelApp.h"
#include "Controller/ControllerModel.h"
#include "Controller/ControllerModelScheduler.h"
#include "Platform/HeadphoneMotion.h"
#include "Platform/MicrophonePermission.h"
#include "Platform/SoundPlayer.h"

#include <QApplication>

#include <cstdio>
#include <memory>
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

} // namespace screenbench
