// What the screen benchmarks share: the application they paint in and a controller with no microphone.
#pragma once

#include "App/OstrelApp.h"
#include "Controller/ControllerModel.h"

#include <QApplication>

#include <cstdio>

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

} // namespace screenbench
