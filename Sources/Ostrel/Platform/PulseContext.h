// One connection to the sound server on a libpulse thread of its own, with waits that end in time.
//
// Every libpulse callback runs on the connection's thread with its lock held. Other threads take
// the lock (Lock) to call into libpulse and wait for answers with a deadline, so a server that
// hangs or is gone never holds them up for long.
#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

class PulseContext
{
public:
    enum class State { idle, connecting, ready, failed };

    // Starts the connection's thread; connects only when asked.
    explicit PulseContext(std::string clientName);
    // Disconnects and ends the thread. Never from the connection's own thread.
    ~PulseContext();
    PulseContext(const PulseContext&) = delete;
    PulseContext& operator=(const PulseContext&) = delete;

    // Connects unless connected or connecting; a failed connection is replaced by a new one.
    // True once connected within `seconds`. Never from the connection's own thread.
    bool connect(double seconds);
    [[nodiscard]] State state() const { return m_state.load(); }
    // The library's error number of the last failure (0 when none).
    [[nodiscard]] int lastError() const { return m_error.load(); }

    // Holds the connection's lock for a scope (not on the connection's own thread).
    class Lock
    {
    public:
        explicit Lock(PulseContext& pulse);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        PulseContext& m_pulse;
    };

    // The current context (null before the first connect). Use with the lock held or on the thread.
    [[nodiscard]] pa_context* context() const { return m_context; }
    [[nodiscard]] pa_mainloop_api* api() const;

    // Called on the connection's thread when a connection becomes ready or fails.
    void setStateHandler(std::function<void(State)> handler);

    // Wakes the waiters; callbacks call it after changing what someone waits for.
    void signal();
    // Waits up to `seconds` for `done()` (which reads atomics or is otherwise safe to call here).
    template <typename Done> bool waitUntil(Done&& done, double seconds)
    {
        std::unique_lock lock(m_waitMutex);
        return m_wake.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return done(); });
    }

    // Runs `work` on the connection's thread and waits for it, at most `seconds`.
    bool runOnThread(std::function<void()> work, double seconds);

    // True on the connection's own thread.
    [[nodiscard]] bool onThread() const;

private:
    static void contextState(pa_context* context, void* self);
    void dropContext();

    std::string m_name;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::atomic<State> m_state { State::idle };
    std::atomic<int> m_error { 0 };
    std::function<void(State)> m_onState; // read on the thread, set with the lock held
    std::mutex m_waitMutex;
    std::condition_variable m_wake;
};
