// Shared fixtures of the test programs.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace testsupport {

// The one application object of a test program (widgets work under the offscreen platform).
inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "pimlox-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// Runs the event loop until `done` holds or the timeout passes; returns whether it holds.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs = 3000)
{
    app();
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Runs pending events for a while (posted work, zero timers).
inline void spinFor(int ms)
{
    app();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace testsupport
