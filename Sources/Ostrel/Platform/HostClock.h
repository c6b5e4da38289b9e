// The one monotonic clock, in seconds, that audio buffers, motion samples, taps, shots and
// game sessions are compared on.
#pragma once

#include <atomic>
#include <memory>

class HostClock {
public:
    virtual ~HostClock() = default;
    virtual double now() const = 0;

    // The process-wide clock: the system's monotonic clock unless a test installed another.
    static HostClock& shared();
    // Installs a clock for the whole process (tests); nullptr puts the system clock back.
    static void setShared(std::shared_ptr<HostClock> clock);
    // Shorthand for shared().now().
    static double seconds();
};

class SystemHostClock final : public HostClock {
public:
    double now() const override;
};

// A clock that moves only when told to.
class FakeHostClock final : public HostClock {
public:
    explicit FakeHostClock(double start = 1000.0) : m_now(start) {}
    double now() const override { return m_now.load(); }
    void set(double seconds) { m_now.store(seconds); }
    void advance(double seconds) { m_now.store(m_now.load() + seconds); }

private:
    std::atomic<double> m_now;
};
