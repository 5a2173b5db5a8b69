/*
 * Runs Mutex, with its MutexLock guard, and Thread against real system threads. The mutex test
 * takes the lock twice and checks that a second thread waits for both releases, then counts under
 * contention. The thread tests share Body as the routine and Seen as its report: Start hands over
 * the record as user data, and Body fills it in and loops until a stop is requested.
 */
#include "core/mutex.h"
#include "core/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

TEST(Mutex, IsReentrantAndExcludesOtherThreads) {
    Mutex m("DsMutex");
    ASSERT_TRUE(m.Lock());
    ASSERT_TRUE(m.Lock());  // the holder enters again
    std::atomic<bool> entered{false};
    std::thread other([&] {
        MutexLock guard(m);
        entered = true;
    });
    // A late start of the other thread can only let this check pass, not make it fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load());
    m.Unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered.load()) << "still held once";
    m.Unlock();
    other.join();
    EXPECT_TRUE(entered.load());

    // A plain long, so only the mutex keeps increments from being lost: 4 workers times 20000 give
    // 80000.
    long counter = 0;
    std::thread workers[4];
    for (auto& w : workers)
        w = std::thread([&] {
            for (int i = 0; i < 20000; ++i) {
                MutexLock g(m);
                ++counter;
            }
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(counter, 80000);
}

namespace {
struct Seen {
    Thread* self = nullptr;
    int nice = 0;
    int turns = 0;
};

int Body(Thread* t) {
    auto* s = static_cast<Seen*>(t->userData);
    s->self = t;
    errno = 0;
    // On Linux the nice value belongs to the single thread, hence the thread id.
    s->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    while (!t->StopRequested()) {
        ++s->turns;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 42;
}
}  // namespace

TEST(Thread, RunsTheRoutineUntilAskedToStop) {
    Seen seen;
    Thread t;
    ASSERT_NE(t.termMutex, nullptr);
    EXPECT_FALSE(t.Running());
    ASSERT_TRUE(t.Start(Body, &seen, 1));
    EXPECT_TRUE(t.Running());
    while (seen.turns < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    t.RequestStop();
    t.Join();
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(t.ExitCode(), 42);
    EXPECT_EQ(seen.self, &t);
    EXPECT_EQ(t.lastError, 0u);
}

TEST(Thread, PriorityFiveKeepsTheDefaultAndZeroLowersIt) {
    int base = getpriority(PRIO_PROCESS, 0);
    // With a base of 0 the last case expects 1; 19 is the highest nice value, so a base of 19
    // expects no change.
    for (auto [priority, expected] : {std::pair{5, base}, std::pair{1, base}, std::pair{0, base < 19 ? base + 1 : 19}}) {
        SCOPED_TRACE(priority);
        Seen seen;
        Thread t;
        ASSERT_TRUE(t.Start(Body, &seen, priority));
        // Body stores its nice value before it first looks for the stop request, so stopping at
        // once still leaves a value to compare.
        t.RequestStop();
        t.Join();
        EXPECT_EQ(seen.nice, expected);
    }
}

TEST(Thread, DestroyingAStartedThreadStopsAndJoinsIt) {
    // Declared outside the block so that it outlives the thread that writes to it.
    Seen seen;
    {
        Thread t;
        ASSERT_TRUE(t.Start(Body, &seen, 1));
    }
    EXPECT_NE(seen.self, nullptr);
}
