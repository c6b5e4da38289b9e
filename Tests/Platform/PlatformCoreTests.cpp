// Contracts of the platform core: the clock, the main queue, the serial queue and defaults.
#include "Platform/HostClock.h"
#include "Platform/MainQueue.h"
#include "Platform/SerialQueue.h"
#include "Platform/TerminationSignals.h"
#include "Platform/UserDefaults.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

using testsupport::app;
using testsupport::spinUntil;

// Exercises the services that the rest of the program runs on: time, work handed to the main or a
// worker thread, stored settings and termination signals. Work for the main thread and signal
// callbacks need a running event loop, so those tests create the application first and then spin
// until a condition holds. Serial queue tests need no loop, because sync and the destructor wait
// for the work. The shared clock and the signal handlers are process-wide, so each test that
// changes them puts them back.
TEST(HostClock, SystemClockIsMonotonicAndFakeMovesOnlyWhenTold)
{
    SystemHostClock system;
    const double a = system.now();
    const double b = system.now();
    EXPECT_LE(a, b);

    auto fake = std::make_shared<FakeHostClock>(5.0);
    HostClock::setShared(fake);
    EXPECT_DOUBLE_EQ(HostClock::seconds(), 5.0);
    fake->advance(0.25);
    EXPECT_DOUBLE_EQ(HostClock::seconds(), 5.25);
    // The delayed-work test reads this same shared clock. With the fake left in place its time
    // would stand at 5.25, and no delay could be measured.
    HostClock::setShared(nullptr);
    EXPECT_GT(HostClock::seconds(), 0.0);
}

TEST(MainQueue, WorkFromOtherThreadsRunsOnTheMainThreadInOrder)
{
    app();
    std::vector<int> order;
    // Only this flag is atomic. The vector needs no lock as long as the work runs on the main
    // thread, which is also the one that reads it.
    std::atomic<bool> allMain{true};
    std::thread poster([&] {
        for (int i = 0; i < 50; ++i)
            MainQueue::async([&, i] {
                if (QThread::currentThread() != app().thread())
                    allMain = false;
                order.push_back(i);
            });
    });
    // The main thread is blocked here until all 50 items are posted, so async must not wait for an
    // item to run, or the two threads would wait for each other.
    poster.join();
    spinUntil([&] { return order.size() == 50; });
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_TRUE(allMain);
}

TEST(MainQueue, DelayedWorkNeverRunsEarlyAndCanBeCancelled)
{
    app();
    // Read before the timers are set up, so the measured span includes the whole delay and cannot
    // come out short.
    const double started = HostClock::seconds();
    double ranAt = 0;
    bool cancelledRan = false;
    auto kept = MainQueue::after(0.08, [&] { ranAt = HostClock::seconds(); });
    // Due at 0.02 s, well before the kept one at 0.08 s. When the spin ends, its time has passed,
    // so a flag that is still false shows the cancellation worked.
    auto dropped = MainQueue::after(0.02, [&] { cancelledRan = true; });
    EXPECT_TRUE(dropped.isPending());
    dropped.cancel();
    EXPECT_FALSE(dropped.isPending());
    spinUntil([&] { return ranAt > 0; });
    ASSERT_GT(ranAt, 0);
    EXPECT_GE(ranAt - started, 0.08);
    EXPECT_FALSE(cancelledRan);
    EXPECT_FALSE(kept.isPending());
}

TEST(SerialQueue, RunsInOrderOnOneThreadAndSyncWaitsForEarlierWork)
{
    SerialQueue queue("test");
    std::vector<int> order;
    std::thread::id worker;
    for (int i = 0; i < 100; ++i)
        queue.async([&, i] {
            // The first item records the thread and the later ones compare against it. This needs
            // no lock because items run one after another on that thread.
            if (i == 0)
                worker = std::this_thread::get_id();
            EXPECT_EQ(std::this_thread::get_id(), worker);
            order.push_back(i);
        });
    size_t seen = 0;
    // Queued behind the 100 items, so it sees all of them. Its return also makes order and worker
    // readable from the test thread.
    queue.sync([&] { seen = order.size(); });
    EXPECT_EQ(seen, 100u);
    EXPECT_NE(worker, std::this_thread::get_id());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);

    // A sync from the queue's own thread must not wait for itself.
    bool inner = false;
    queue.sync([&] { queue.sync([&] { inner = true; }); });
    EXPECT_TRUE(inner);
}

TEST(SerialQueue, WorkHandedOverBeforeDestructionStillRuns)
{
    // Declared outside the scope so that it outlives the queue, whose destructor is still running
    // items that increment it.
    std::atomic<int> ran{0};
    {
        SerialQueue queue;
        for (int i = 0; i < 20; ++i)
            queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 20);
}

TEST(UserDefaults, ValuesSurviveANewInstanceOnTheSameFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.ini");
    // Zero, 255, a quote and a newline are bytes that a text file can hold only if they are
    // escaped.
    const std::vector<std::uint8_t> bytes{0, 1, 2, 255, '{', '"', '\n'};
    {
        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.hasValue("duckHuntBestScore"));
        EXPECT_EQ(defaults.integer("duckHuntBestScore"), 0);
        EXPECT_FALSE(defaults.data("pimlox.console.v1").has_value());
        // Larger than 2147483647, so a value cut to 32 bits on the way to the file or back would
        // show.
        defaults.setInteger("duckHuntBestScore", 12345678901LL);
        defaults.setData("pimlox.console.v1", bytes);
        defaults.setInteger("gone", 3);
        defaults.remove("gone");
    }
    // The first instance is gone by now, so these values come from the file and not from its
    // memory.
    UserDefaults again(path);
    EXPECT_EQ(again.integer("duckHuntBestScore"), 12345678901LL);
    EXPECT_EQ(again.data("pimlox.console.v1"), bytes);
    EXPECT_FALSE(again.hasValue("gone"));
}

TEST(UserDefaults, ADataValueIsNotAnInteger)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("d.ini"));
    defaults.setData("k", {'a', 'b'});
    EXPECT_EQ(defaults.integer("k"), 0);
}

TEST(TerminationSignals, EachRequestToEndBecomesOneCallOnTheEventLoop)
{
    app();
    for (const int signalNumber : { SIGTERM, SIGINT, SIGHUP }) {
        // Ignoring the signal also serves as a marker: it differs from SIG_DFL, so the check after
        // the scope can tell a restored setting from one merely reset to the default.
        SCOPED_TRACE(signalNumber);
        // What was in place before comes back when the handlers go.
        const auto before = std::signal(signalNumber, SIG_IGN);
        int calls = 0;
        {
            TerminationSignals handlers([&] { ++calls; });
            ASSERT_TRUE(handlers.isInstalled());
            std::raise(signalNumber);
            // Not inside the signal handler: the event loop makes the call.
            EXPECT_EQ(calls, 0);
            EXPECT_TRUE(spinUntil([&] { return calls == 1; }));
            // After the first request the system's own handling is back, so a second one ends a
            // program whose quit hangs.
            struct sigaction now
            {
            };
            ::sigaction(signalNumber, nullptr, &now);
            EXPECT_EQ(now.sa_handler, SIG_DFL);
        }
        // With a null new action, sigaction changes nothing and only reports what is installed.
        struct sigaction after
        {
        };
        ::sigaction(signalNumber, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_IGN);
        std::signal(signalNumber, before);
        EXPECT_EQ(calls, 1);
    }
}
