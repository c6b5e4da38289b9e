// How the controller hands work to the main thread and defers it: the main queue in the program,
// a clock-driven fake in tests so holds, recoveries and ticks run without waiting.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

class ControllerScheduler
{
public:
    // Cancels the work it was returned for if that has not run yet; safe to call more than once.
    using Cancel = std::function<void()>;

    virtual ~ControllerScheduler() = default;
    // Runs `work` on the main thread after the work posted before it.
    virtual void post(std::function<void()> work) = 0;
    // Runs `work` on the main thread no sooner than `seconds` from now.
    virtual Cancel after(double seconds, std::function<void()> work) = 0;
    // Runs `work` on the main thread every `seconds` until cancelled.
    virtual Cancel every(double seconds, std::function<void()> work) = 0;

    // The main queue of the running application.
    static std::shared_ptr<ControllerScheduler> mainQueue();
};

// Deferred work against a fake host clock: nothing runs until the test says so. Timers belong to
// the main thread; post() is safe from any thread.
class FakeControllerScheduler final : public ControllerScheduler
{
public:
    void post(std::function<void()> work) override;
    Cancel after(double seconds, std::function<void()> work) override;
    Cancel every(double seconds, std::function<void()> work) override;

    // Runs posted work (and work it posts) until none is left.
    void runPosted();
    // Runs posted work and every timer due at or before `time` (in due order, ties in order of
    // scheduling), with the shared fake clock set to each due time as it runs; ends with the
    // clock at `time`.
    void runUntil(double time);
    [[nodiscard]] int pendingTimers() const { return int(m_timers.size()); }

private:
    struct Timer
    {
        double due;
        double repeat; // 0 = once
        std::function<void()> work;
    };
    std::map<std::pair<double, long long>, Timer> m_timers;
    std::mutex m_postedMutex; // post() may come from any thread, as the platform's answers do
    std::map<long long, std::function<void()>> m_posted;
    long long m_postSequence = 0;
    long long m_sequence = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::map<long long, std::pair<double, long long>> m_keys; // timer id -> current key

    Cancel schedule(double due, double repeat, std::function<void()> work);
};
