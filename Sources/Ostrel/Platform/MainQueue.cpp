/*
 * Posts work to the application's event loop, at once or after a delay. after() measures its
 * deadline on HostClock while a Qt timer does the waking, so each wake checks the clock and
 * re-arms if it came early. Without an application object, work is dropped and the handle stays
 * empty.
 */
#include "Platform/MainQueue.h"

#include "Platform/HostClock.h"

#include <QCoreApplication>
#include <QThread>

#include <cmath>

void MainQueue::async(std::function<void()> work)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
}

void MainQueue::Delayed::cancel()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer.clear();
    }
}

bool MainQueue::Delayed::isPending() const
{
    return m_timer && m_timer->isActive();
}

namespace {

// Precise timers may still wake a hair early against the host clock; re-arm until the
// deadline has really passed.
void armUntil(QTimer* timer, double deadline)
{
    const double remaining = deadline - HostClock::seconds();
    // Rounded up, since a fraction cut off would wake early: 12.3 ms left becomes 13.
    const int ms = remaining <= 0 ? 0 : int(std::ceil(remaining * 1000.0));
    timer->start(ms);
}

} // namespace

MainQueue::Delayed MainQueue::after(double seconds, std::function<void()> work)
{
    Delayed handle;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return handle;
    auto* timer = new QTimer();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // Moved before it gets its parent, because Qt refuses to move an object that has one.
    timer->moveToThread(app->thread());
    timer->setParent(app);
    // A negative, infinite or NaN delay counts as zero.
    const double deadline = HostClock::seconds() + (std::isfinite(seconds) && seconds > 0 ? seconds : 0.0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, work = std::move(work)] {
        if (HostClock::seconds() < deadline) {
            armUntil(timer, deadline);
            return;
        }
        // Deferred, because the running lambda belongs to this timer's connection.
        timer->deleteLater();
        work();
    });
    handle.m_timer = timer;
    if (QThread::currentThread() == app->thread())
        armUntil(timer, deadline);
    else
        QMetaObject::invokeMethod(timer, [timer, deadline] { armUntil(timer, deadline); }, Qt::QueuedConnection);
    return handle;
}
