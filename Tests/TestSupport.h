// Shared fixtures of the test programs.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <functional>

namespace testsupport {

// The one application object of a test program (widgets work under the offscreen platform).
inline QApplication& app()
{
    static int argc = 1;
    static char name[] = "pimlox-tests";
    static char* argv[] = { name, nullptr };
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

// Counts the paints a widget receives while it lives.
class PaintCounter : public QObject
{
public:
    // Counts the paints of `widget`, and with `children` those of every widget inside it too.
    explicit PaintCounter(QWidget* widget, bool children = false)
    {
        widget->installEventFilter(this);
        if (children)
            for (QWidget* child : widget->findChildren<QWidget*>())
                child->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// The paints of `picture` while a pointer sweeps `moves` times across `surface` left to right, each move
// delivered (and any paint it asks for done) before the next, with how many display frames at 60 a second the
// sweep lasted.
struct Sweep
{
    int paints = 0;
    double frames = 0;
};
inline Sweep sweepPointer(QWidget* surface, QWidget* picture, int moves, double y = 0.5)
{
    spinFor(40);
    PaintCounter counter(picture);
    QElapsedTimer timer;
    timer.start();
    for (int k = 0; k < moves; ++k) {
        const QPointF point(surface->width() * (0.1 + 0.8 * k / moves), surface->height() * y);
        QMouseEvent move(
            QEvent::MouseMove, point, surface->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &move);
        QCoreApplication::processEvents();
    }
    return Sweep { counter.paints, double(timer.nsecsElapsed()) / (1e9 / 60) };
}

} // namespace testsupport
