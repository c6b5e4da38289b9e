// The frame timer of a running game session: about 60 ticks a second, never coarse.
#pragma once

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

namespace frametimer {

// Qt timers count whole milliseconds; 16 ms keeps frames at least as frequent as 1/60 s.
inline constexpr std::chrono::milliseconds interval { 16 };

// A repeating precise timer owned by `owner`, calling `tick` on the owner's thread.
QTimer* start(QObject* owner, std::function<void()> tick);

// Stops and releases the timer. Safe from inside its own timeout (a tick that ends the game):
// the timer is deleted once that call has returned.
void stop(QPointer<QTimer>& timer);

} // namespace frametimer
