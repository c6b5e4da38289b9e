// The program's frame: entry, the export switch, the one window, and the orderly stop.
#include "App/OstrelApp.h"

#include "App/OstrelRootView.h"
#include "Controller/ControllerModel.h"
#include "MiniGames/MiniGamePreviewExporter.h"
#include "Platform/TerminationSignals.h"
#include "Platform/UserDefaults.h"
#include "Shell/Theme.h"
#include "Shell/WindowToolTips.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>

std::optional<std::string> OstrelApp::exportDirectory(const std::vector<std::string>& arguments)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == exportSwitch) {
            // A switch without a following argument is ignored, not an error.
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[i + 1];
        }
    }
    return std::nullopt;
}

int OstrelApp::runExport(const std::string& directory)
{
    try {
        MiniGamePreviewExporter::exportTo(QString::fromLocal8Bit(directory.c_str()));
        return 0;
    } catch (const std::exception& error) {
        const std::string line = std::string(exportFailurePrefix) + error.what() + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        return 1;
    }
}

int OstrelApp::main(int argc, char** argv)
{
    // The switch is read from the raw arguments before the application object exists, so an
    // export run can pick the offscreen platform and needs no display.
    const std::vector<std::string> arguments(argv, argv + argc);
    if (const auto directory = exportDirectory(arguments)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Only the export's own failure line may reach standard error.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        QApplication application(argc, argv);
        return runExport(*directory);
    }
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Pimlox"));
        QApplication::setApplicationDisplayName(QStringLiteral("Pimlox"));
        applyDarkAppearance(application);
        WindowToolTips::install(application);
        {
            OstrelApp app;
            app.exec();
        }
        // The last checkpoint was handed over as the window closed; the defaults' writer puts it
        // on disk now, while the application that hears its report still exists. The wait is
        // bounded (UserDefaults::quitWriteBound, a few seconds) so that a disk that no longer
        // answers cannot keep the program from ending.
        UserDefaults::standard().waitUntilWritten(UserDefaults::quitWriteBound);
    }
    // Everything the program keeps is written by now. The cues' sound-server connection lives as
    // long as the process, and its thread can still run a stream callback while the static
    // destructors tear the rest down; so the process ends here.
    std::fflush(nullptr);
    std::_Exit(0);
}

void OstrelApp::applyDarkAppearance(QApplication& application)
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(fusion);
    QPalette p;
    const QColor window(30, 32, 34);
    const QColor base(22, 24, 26);
    const QColor text = Theme::primary();
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(44, 46, 48));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, Theme::muted());
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(52, 54, 57));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(70, 72, 75));
    p.setColor(QPalette::Midlight, QColor(60, 62, 65));
    p.setColor(QPalette::Mid, QColor(40, 42, 44));
    p.setColor(QPalette::Dark, QColor(16, 17, 18));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, Theme::lime());
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Link, QColor(90, 160, 255));
    p.setColor(QPalette::LinkVisited, QColor(90, 160, 255));
    for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, Theme::white(0.3));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(40, 42, 44));
    application.setPalette(p);
}

OstrelApp::OstrelApp()
{
    QApplication::setQuitOnLastWindowClosed(m_appDelegate.applicationShouldTerminateAfterLastWindowClosed());
    m_terminationSignals = std::make_unique<TerminationSignals>([this] { terminate(); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, m_terminationSignals.get(), [this] { shutdown(); });
}

OstrelApp::~OstrelApp()
{
    // The window's screens observe the controller, so they go first.
    m_window.reset();
    m_model.reset();
    m_terminationSignals.reset();
}

ControllerModel& OstrelApp::model()
{
    if (!m_model)
        m_model = std::make_unique<ControllerModel>();
    return *m_model;
}

QWidget& OstrelApp::window()
{
    if (!m_window) {
        auto root = std::make_unique<OstrelRootView>(model());
        root->setWindowTitle(QStringLiteral("Pimlox"));
        root->setObjectName(QStringLiteral("controller"));
        root->resize(1280, 760);
        m_window = std::move(root);
    }
    return *m_window;
}

int OstrelApp::exec()
{
    window().show();
    return QApplication::exec();
}

void OstrelApp::terminate()
{
    // The window's close runs what quitting from the window runs: a running game pauses and hands
    // over its last checkpoint, the store writes it, the controller stops. The explicit quit covers
    // a window that is hidden or another top-level window that is still open.
    if (m_window && m_window->isVisible())
        m_window->close();
    QCoreApplication::quit();
}

void OstrelApp::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Stops the housekeeping timer, then motion if it was wanted, then the microphone.
    if (m_model)
        m_model->prepareForTermination();
}
