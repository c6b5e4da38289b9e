/*
 * Repeats a tick every 16 ms through a precise child timer; the owner is also the connection's
 * context, so destroying it ends the ticks.
 */
#include "Platform/FrameTimer.h"

namespace frametimer {

QTimer* start(QObject* owner, std::function<void()> tick)
{
    auto* timer = new QTimer(owner);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(tick));
    timer->start();
    return timer;
}

void stop(QPointer<QTimer>& timer)
{
    if (timer) {
        timer->stop();
        timer->disconnect();
        timer->deleteLater();
    }
    timer = nullptr;
}

} // namespace frametimer
