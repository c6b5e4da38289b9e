// The controller's main-queue scheduler and the fake used by its tests.
#include "Controller/ControllerModelScheduler.h"

#include "Platform/HostClock.h"
#include "Platform/MainQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace {

// Runs controller work on the main thread through MainQueue and Qt timers, or by hand in the fake.
// The fake keys its timers by due time and id, so the first map entry is the next one due, while
// m_keys finds the entry of an id for cancelling. runUntil takes timers from the front, moves the
// fake clock to each due time and drains posted work after each.
class MainQueueScheduler final : public ControllerScheduler
{
public:
    void post(std::function<void()> work) override { MainQueue::async(std::move(work)); }

    Cancel after(double seconds, std::function<void()> work) override
    {
        auto handle = std::make_shared<MainQueue::Delayed>(MainQueue::after(seconds, std::move(work)));
        return [handle] { handle->cancel(); };
    }

    Cancel every(double seconds, std::function<void()> work) override
    {
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application the work never runs; callers still get a Cancel they can call.
        if (!app)
            return [] {};
        auto* timer = new QTimer(app);
        // QTimer counts whole milliseconds: 0.0166 seconds becomes 17.
        timer->setInterval(int(std::lround(seconds * 1000)));
        QObject::connect(timer, &QTimer::timeout, timer, [work = std::move(work)] { work(); });
        timer->start();
        // The application owns the timer and may delete it first; the guard is then null and
        // cancelling does nothing.
        QPointer<QTimer> guard(timer);
        return [guard] {
            if (guard) {
                guard->stop();
                // Deferred because the work may cancel its own timer while the timeout is being
                // delivered.
                guard->deleteLater();
            }
        };
    }
};

} // namespace

std::shared_ptr<ControllerScheduler> ControllerScheduler::mainQueue()
{
    static std::shared_ptr<ControllerScheduler> shared = std::make_shared<MainQueueScheduler>();
    return shared;
}

void FakeControllerScheduler::post(std::function<void()> work)
{
    std::lock_guard lock(m_postedMutex);
    m_posted.emplace(m_postSequence++, std::move(work));
}

ControllerScheduler::Cancel FakeControllerScheduler::schedule(double due, double repeat, std::function<void()> work)
{
    // The id breaks ties: of two timers due at 5.0, the one scheduled first runs first.
    const long long id = m_sequence++;
    const std::pair<double, long long> key { due, id };
    m_timers.emplace(key, Timer { due, repeat, std::move(work) });
    m_keys[id] = key;
    // Expires with the scheduler, so a Cancel called later never touches this.
    std::weak_ptr<bool> alive = m_alive;
    return [this, alive, id] {
        if (alive.expired())
            return;
        // Goes by id because a repeating timer changes its key at each run; a missing id has
        // already run or been cancelled.
        auto found = m_keys.find(id);
        if (found == m_keys.end())
            return;
        m_timers.erase(found->second);
        m_keys.erase(found);
    };
}

ControllerScheduler::Cancel FakeControllerScheduler::after(double seconds, std::function<void()> work)
{
    // Negative, infinite and NaN delays count as due now.
    const double delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    return schedule(HostClock::seconds() + delay, 0, std::move(work));
}

ControllerScheduler::Cancel FakeControllerScheduler::every(double seconds, std::function<void()> work)
{
    return schedule(HostClock::seconds() + seconds, seconds, std::move(work));
}

void FakeControllerScheduler::runPosted()
{
    for (;;) {
        std::function<void()> work;
        {
            // The lock ends before work runs, since that work may itself call post.
            std::lock_guard lock(m_postedMutex);
            if (m_posted.empty())
                return;
            auto first = m_posted.begin();
            work = std::move(first->second);
            m_posted.erase(first);
        }
        work();
    }
}

void FakeControllerScheduler::runUntil(double time)
{
    // Null with a real clock; due timers then run without any clock being moved.
    auto* clock = dynamic_cast<FakeHostClock*>(&HostClock::shared());
    runPosted();
    while (!m_timers.empty() && m_timers.begin()->first.first <= time) {
        auto first = m_timers.begin();
        const long long id = first->first.second;
        Timer timer = std::move(first->second);
        // Removed before its work runs, so the work can change the timer map freely.
        m_timers.erase(first);
        m_keys.erase(id);
        if (clock && clock->now() < timer.due)
            clock->set(timer.due);
        // Counts from the due time, so repeats do not drift: every 2 seconds from 10 gives 12,
        // then 14. Doing it before the work lets the work cancel its own repeat.
        if (timer.repeat > 0) {
            // Re-arm under the same id so the original cancel handle still stops it.
            const std::pair<double, long long> key { timer.due + timer.repeat, id };
            m_timers.emplace(key, Timer { timer.due + timer.repeat, timer.repeat, timer.work });
            m_keys[id] = key;
        }
        timer.work();
        runPosted();
    }
    if (clock && clock->now() < time)
        clock->set(time);
    runPosted();
}
