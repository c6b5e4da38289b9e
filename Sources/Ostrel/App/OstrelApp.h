// The program's frame: entry, the export switch, the one window, and the orderly stop.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QApplication;
class QWidget;
class ControllerModel;
class TerminationSignals;

// Answers the application's questions about its life cycle.
class AppDelegate
{
public:
    // Closing the one window quits the program.
    [[nodiscard]] bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
};

class OstrelApp
{
public:
    static constexpr const char* exportSwitch = "--export-arcade-previews";
    static constexpr const char* exportFailurePrefix = "Arcade preview export failed: ";

    // The process entry: an export run ends here with its exit status; a normal run opens the
    // window and returns 0 when the event loop ends.
    static int main(int argc, char** argv);

    // The directory after the first exact "--export-arcade-previews" among the raw arguments
    // (program path included), or none when the switch is absent or last.
    [[nodiscard]] static std::optional<std::string> exportDirectory(const std::vector<std::string>& arguments);
    // Runs the preview export into `directory`: 0 on success and silence, else 1 after one line
    // on standard error. Needs an application object.
    [[nodiscard]] static int runExport(const std::string& directory);

    // The dark appearance the whole window uses.
    static void applyDarkAppearance(QApplication& application);

    // Needs the application object; creates neither the controller nor the window yet.
    OstrelApp();
    ~OstrelApp();
    OstrelApp(const OstrelApp&) = delete;
    OstrelApp& operator=(const OstrelApp&) = delete;

    // The one controller of the process, created on first use (never in an export run).
    ControllerModel& model();
    // Builds and shows the window (which creates the controller), then runs the event loop.
    int exec();
    // The window, built on first use.
    QWidget& window();

private:
    // Runs once when the program is about to quit.
    void shutdown();
    // A request from the system to end the program (log-out, `kill`) quits as closing the window does.
    void terminate();

    AppDelegate m_appDelegate;
    std::unique_ptr<ControllerModel> m_model;
    std::unique_ptr<QWidget> m_window;
    // Also the context of the quit subscription, so that it ends with this object.
    std::unique_ptr<TerminationSignals> m_terminationSignals;
    bool m_shutDown = false;
};
