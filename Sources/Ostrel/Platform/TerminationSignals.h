// Turns the system's requests to end the program (log-out, `kill`, Ctrl-C) into a call on the main thread.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// While one exists, SIGTERM, SIGINT and SIGHUP no longer end the process at once: the signal only
// wakes the event loop, which then calls `onTerminate`, so the program can quit by its normal path
// and store what it keeps. The first signal also restores the system's own handling, so a second one
// ends a program whose quit has hung. One instance per process.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void()> onTerminate, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether the handlers are in place (creating the wake-up pipe can fail).
    [[nodiscard]] bool isInstalled() const { return m_installed; }

private:
    void deliver();

    std::function<void()> m_onTerminate;
    QSocketNotifier* m_notifier = nullptr;
    bool m_installed = false;
};
