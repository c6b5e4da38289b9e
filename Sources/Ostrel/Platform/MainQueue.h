// Work handed to the main thread from any thread, in order, and delayed work that can be
// cancelled and never runs early.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class MainQueue {
public:
    // Runs `work` on the main thread's event loop, after the work posted before it.
    static void async(std::function<void()> work);

    // A handle to delayed work; cancelling (or dropping every copy of the handle does not
    // cancel: only cancel() does) stops it if it has not run yet.
    class Delayed {
    public:
        Delayed() = default;
        void cancel();
        bool isPending() const;

    private:
        friend class MainQueue;
        QPointer<QTimer> m_timer;
    };

    // Runs `work` on the main thread no sooner than `seconds` from now.
    static Delayed after(double seconds, std::function<void()> work);
};
