/*
 * Checks events, semaphores, the critical section and the interlocked functions, both through the
 * objects and through the handle functions beneath them. Where threads have to block, each one
 * counts itself in and calls TestWait::Notify, and the test waits in TestWait::Until before it
 * signals. A wait of 0 ms serves as a probe of the current state, but on an auto-reset event or a
 * semaphore a successful probe also uses up the signal, so the order of the probes matters. The
 * long timeouts are only upper bounds: a lost wake-up then shows as a failed count and not as a
 * hang. Threads are joined before the final totals are compared.
 */
#include "platform/rtl/syncobjs.h"

#include "platform/rtl/thread.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace syncobjs_test {

namespace {

// How long timed waits last is measured in bench/platform/syncobjs_bench.cpp.
TEST(SyncObjs, EventTimeoutsReportTheTimeout) {
    for (uint32_t timeout : {0u, 1u, 2u}) {
        // The second argument selects manual reset and the third the initial state, here not
        // signalled. Nothing sets the event, so every wait has to run out, including the one of 0
        // ms.
        TEvent e(nullptr, true, false, "");
        EXPECT_EQ(e.WaitFor(timeout), wrTimeout) << timeout;
    }
}

TEST(SyncObjs, ManualResetEventReleasesEveryWaiterAndStaysSignalled) {
    TEvent e(nullptr, true, false, "");
    std::atomic<int> started{0}, released{0}, early{0};
    std::atomic<bool> set{false};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            ++started;
            TestWait::Notify();
            // A waiter that times out is not counted, so a missed release leaves the total below
            // 3.
            if (e.WaitFor(20000) == wrSignaled) ++released;
            if (!set.load()) ++early; // released before the event was set
        });
    ASSERT_TRUE(TestWait::Until([&] { return started.load() == 3; }));
    EXPECT_EQ(released.load(), 0);
    // The flag has to be raised before the event. In the other order a waiter could wake, still
    // read false and be counted as early although it was released correctly.
    set = true;
    e.SetEvent();
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(released.load(), 3);
    EXPECT_EQ(early.load(), 0);
    // Three waits have already succeeded, and the event is still signalled; only ResetEvent ends
    // that.
    EXPECT_EQ(e.WaitFor(0), wrSignaled);
    e.ResetEvent();
    EXPECT_EQ(e.WaitFor(1), wrTimeout);
}

TEST(SyncObjs, AutoResetEventReleasesOneWaiterAndResets) {
    TEvent e(nullptr, false, true, "");
    EXPECT_EQ(e.WaitFor(0), wrSignaled); // initially signalled
    EXPECT_EQ(e.WaitFor(0), wrTimeout);  // and reset by that wait

    // Each setting releases one waiter and resets the event: the second waiter needs a second setting.
    std::atomic<int> started{0}, released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            ++started;
            TestWait::Notify();
            if (e.WaitFor(20000) == wrSignaled) {
                ++released;
                TestWait::Notify();
            }
        });
    ASSERT_TRUE(TestWait::Until([&] { return started.load() == 2; }));
    e.SetEvent();
    // Waits until the first setting has been taken. Setting an event that is already signalled
    // adds nothing, so a second SetEvent made too early would merge with the first and leave one
    // waiter blocked until its timeout.
    ASSERT_TRUE(TestWait::Until([&] { return released.load() >= 1; }));
    EXPECT_EQ(e.WaitFor(0), wrTimeout) << "reset by the release";
    EXPECT_EQ(released.load(), 1);
    e.SetEvent();
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(released.load(), 2);
    // The second waiter used up the second setting, so no signal is left over.
    EXPECT_EQ(e.WaitFor(0), wrTimeout);
}

TEST(SyncObjs, SimpleEventIsManualResetAndUnsignalled) {
    TSimpleEvent e;
    EXPECT_EQ(e.WaitFor(0), wrTimeout);
    e.SetEvent();
    EXPECT_EQ(e.WaitFor(0), wrSignaled);
    // The second success is what tells manual reset from auto reset, where the first wait would
    // have cleared the event.
    EXPECT_EQ(e.WaitFor(0), wrSignaled);
}

TEST(SyncObjs, SemaphoreCountsTimesOutAndKeepsItsMaximum) {
    // Starts at 2 with a maximum of 3: two waits take the count to 0 and the third finds nothing.
    TSemaphore s(nullptr, 2, 3, "");
    EXPECT_EQ(s.WaitFor(0), wrSignaled);
    EXPECT_EQ(s.WaitFor(0), wrSignaled);
    EXPECT_EQ(s.WaitFor(1), wrTimeout);

    EXPECT_EQ(s.Release(3), 0); // returns the count before
    try {
        // The count is at its maximum of 3 after the release above, so one more would make 4.
        s.Release();
        FAIL() << "a release past the maximum must raise";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.ErrorCode, 298u);
        // rfind with position 0 tests for a prefix, so the system's own text after the line break
        // is left open.
        EXPECT_EQ(e.Message().rfind("System Error.  Code: 298.\r\n", 0), 0u) << e.Message();
    }
    // The failed release changed nothing: exactly three counts remain.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(s.WaitFor(0), wrSignaled);
    EXPECT_EQ(s.WaitFor(0), wrTimeout);
}

TEST(SyncObjs, SemaphoreRejectsBadCounts) {
    // A negative initial count, an initial count above the maximum, and a maximum of zero. The
    // object raises for each, while the handle function returns null and sets the last error.
    struct {
        int32_t Initial, Maximum;
    } cases[] = {{-1, 1}, {2, 1}, {0, 0}};
    for (auto c : cases) {
        EXPECT_THROW(TSemaphore(nullptr, c.Initial, c.Maximum, ""), EOSError)
            << c.Initial << "/" << c.Maximum;
        EXPECT_EQ(Windows::CreateSemaphore(nullptr, c.Initial, c.Maximum, nullptr), nullptr);
        EXPECT_EQ(Windows::GetLastError(), ERROR_INVALID_PARAMETER);
    }
    TSemaphore lock; // the default: a lock, count 1 of 1
    lock.Acquire();
    EXPECT_EQ(lock.WaitFor(0), wrTimeout);
    // The count goes from 1 to 0 with Acquire and back to 1 here, so the next probe succeeds.
    lock.Release();
    EXPECT_EQ(lock.WaitFor(0), wrSignaled);
}

TEST(SyncObjs, SemaphoreHandsCountsBetweenThreads) {
    // A producer and a consumer as the sound input uses them: every release is taken exactly once.
    TSemaphore items(nullptr, 0, 1000, "");
    // Kept below the maximum of 1000, so the producer cannot overrun the semaphore even if the
    // consumer has not yet taken anything.
    constexpr int kItems = 500;
    std::atomic<int> taken{0};
    std::thread consumer([&] {
        // Only this thread changes taken, so testing it and then adding to it cannot race. Five
        // seconds without a release end the loop, and the total then falls short.
        while (taken.load() < kItems && items.WaitFor(5000) == wrSignaled)
            ++taken;
    });
    for (int i = 0; i < kItems; ++i)
        items.Release();
    consumer.join();
    EXPECT_EQ(taken.load(), kItems);
    EXPECT_EQ(items.WaitFor(0), wrTimeout);
}

TEST(SyncObjs, HandleFunctions) {
    HANDLE sem = Windows::CreateSemaphore(nullptr, 1, 1, nullptr);
    ASSERT_NE(sem, nullptr);
    EXPECT_EQ(Windows::WaitForSingleObject(sem, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(Windows::WaitForSingleObject(sem, 1), WAIT_TIMEOUT);
    // No count can be -1, so the 0 checked below must have been written by the call.
    LONG previous = -1;
    EXPECT_TRUE(Windows::ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(previous, 0);
    // The release before brought the count back to its maximum of 1, so this one is refused.
    EXPECT_FALSE(Windows::ReleaseSemaphore(sem, 1, &previous));
    EXPECT_EQ(Windows::GetLastError(), 298u);
    // A release of zero counts is an invalid parameter, a different error from passing the
    // maximum.
    EXPECT_FALSE(Windows::ReleaseSemaphore(sem, 0, nullptr));
    EXPECT_EQ(Windows::GetLastError(), ERROR_INVALID_PARAMETER);

    // The second argument selects manual reset and the third the initial state. The paired probes
    // below show the difference: the manual event answers twice, the auto-reset one only once.
    HANDLE manual = Windows::CreateEvent(nullptr, 1, 0, nullptr);
    HANDLE autoReset = Windows::CreateEvent(nullptr, 0, 0, nullptr);
    EXPECT_EQ(Windows::WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(Windows::SetEvent(manual));
    EXPECT_TRUE(Windows::SetEvent(autoReset));
    EXPECT_EQ(Windows::WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Windows::WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Windows::WaitForSingleObject(autoReset, 0), WAIT_OBJECT_0);
    EXPECT_EQ(Windows::WaitForSingleObject(autoReset, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(Windows::ResetEvent(manual));
    EXPECT_EQ(Windows::WaitForSingleObject(manual, 0), WAIT_TIMEOUT);
    // A semaphore is no event.
    EXPECT_FALSE(Windows::SetEvent(sem));
    EXPECT_EQ(Windows::GetLastError(), ERROR_INVALID_HANDLE);

    for (HANDLE h : {sem, manual, autoReset})
        EXPECT_TRUE(Windows::CloseHandle(h));
    // Closed handles fail cleanly.
    EXPECT_FALSE(Windows::CloseHandle(sem));
    EXPECT_EQ(Windows::WaitForSingleObject(sem, 0), WAIT_FAILED);
    EXPECT_EQ(Windows::GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(Windows::WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

TEST(SyncObjs, ObjectHandlesWorkWithTheHandleFunctions) {
    TEvent e(nullptr, false, false, "");
    // It does not matter whether the setter runs before or after the wait begins, because the
    // event stays signalled until a wait takes it.
    std::thread setter([&] { Windows::SetEvent(e.Handle()); });
    EXPECT_EQ(e.WaitFor(10000), wrSignaled);
    setter.join();

    TSemaphore s(nullptr, 0, 2, "");
    // Two counts go in through the handle; one is taken through the handle and one through the
    // object, and the third wait finds none. Both routes therefore work on the same count.
    EXPECT_TRUE(Windows::ReleaseSemaphore(s.Handle(), 2, nullptr));
    EXPECT_EQ(Windows::WaitForSingleObject(s.Handle(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(s.WaitFor(0), wrSignaled);
    EXPECT_EQ(s.WaitFor(0), wrTimeout);
}

// Stores the ID of the thread it runs on in the atomic that Parameter points to, which must
// outlive the thread.
DWORD ThreadBody(void* Parameter) {
    auto* flag = static_cast<std::atomic<uint32_t>*>(Parameter);
    flag->store(Thread::CurrentThreadID());
    return 0;
}

TEST(SyncObjs, ThreadHandleIsSignalledWhenTheThreadEnds) {
    std::atomic<uint32_t> ranOn{0};
    DWORD id = 0;
    HANDLE t = Windows::CreateThread(nullptr, 0, ThreadBody, &ranOn, 0, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    // This wait also orders the check below: once the thread has ended, ranOn holds the ID it saw
    // for itself, which must equal the one CreateThread returned.
    EXPECT_EQ(Windows::WaitForSingleObject(t, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(ranOn.load(), id);
    EXPECT_EQ(Windows::WaitForSingleObject(t, 0), WAIT_OBJECT_0); // stays signalled
    EXPECT_TRUE(Windows::CloseHandle(t));
}

TEST(SyncObjs, CriticalSectionIsReentrantAndExcludesOtherThreads) {
    TCriticalSection cs;
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter()); // the owner may enter again
    // Starts as true, so the check passes only if the other thread really tried and was refused.
    // The attempt needs another thread because the owner would be let in again. The join makes
    // reading the plain bool afterwards sound.
    bool otherGotIn = true;
    std::thread other([&] { otherGotIn = cs.TryEnter(); });
    other.join();
    EXPECT_FALSE(otherGotIn);
    // One Leave for Enter and one for TryEnter. With only one, this thread would still own the
    // section and the workers below would wait forever.
    cs.Leave();
    cs.Leave();

    // A plain integer on purpose: only the section protects it, so overlapping additions could
    // lose updates and miss 4 * 20000 = 80000.
    int64_t counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                cs.Acquire();
                ++counter;
                cs.Release();
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(counter, 80000);
}

TEST(SyncObjs, InterlockedOperations) {
    std::atomic<int32_t> a{5};
    // Increment and decrement return the new value; the exchange functions below return the value
    // from before. The variable goes 5, 6, 5, 9, 12.
    EXPECT_EQ(Windows::InterlockedIncrement(a), 6);
    EXPECT_EQ(Windows::InterlockedDecrement(a), 5);
    EXPECT_EQ(Windows::InterlockedExchange(a, 9), 5);
    EXPECT_EQ(Windows::InterlockedExchangeAdd(a, 3), 9);
    // The new value comes before the one compared with: 7 does not match 12, so 1 is not stored
    // until the next call.
    EXPECT_EQ(Windows::InterlockedCompareExchange(a, 1, 7), 12); // no match: unchanged
    EXPECT_EQ(Windows::InterlockedCompareExchange(a, 1, 12), 12);
    EXPECT_EQ(a.load(), 1);

    // The pointer forms on a plain integer shared by several threads lose no update.
    alignas(4) int32_t shared = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            // Each round adds 1 + 2 - 1 = 2, so four threads of 50000 rounds give 400000. Any lost
            // update would change that total.
            for (int i = 0; i < 50000; ++i) {
                Windows::InterlockedIncrement(&shared);
                Windows::InterlockedExchangeAdd(&shared, 2);
                Windows::InterlockedDecrement(&shared);
            }
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(shared, 4 * 50000 * 2);
    // Returns the total and leaves -1, which the next call matches and replaces with 3.
    EXPECT_EQ(Windows::InterlockedExchange(&shared, -1), 400000);
    EXPECT_EQ(Windows::InterlockedCompareExchange(&shared, 3, -1), -1);
    EXPECT_EQ(shared, 3);
}

} // namespace
} // namespace syncobjs_test
