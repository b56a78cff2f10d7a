/*
 * Checks TThread and the way a worker hands calls to the main thread, whose part the test thread
 * plays. Synchronize blocks the worker until its call has run, while Queue lets it go on. The
 * calls wait until the main thread runs them through CheckSynchronize, WaitFor or an installed
 * dispatcher. A test waiting for a worker that synchronizes must therefore keep running calls, or
 * both would stand still. The tests wait for conditions rather than fixed times, and values
 * written by a worker are atomic or read after it has finished.
 */
#include "platform/rtl/thread.h"

#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

namespace thread_test {

namespace {

// Runs the handed-over calls on this (the main) thread until Done holds.
bool PumpUntil(const std::function<bool()>& Done) {
    // The zero time-out makes each round run what is waiting and return at once, so Done is soon
    // looked at again.
    return TestWait::Until(Done, TestWait::DefaultLimit, [] { Thread::CheckSynchronize(0); });
}

// Waits for the end of a thread without running handed-over calls (WaitFor on the main thread would
// run them).
void WaitUntilFinished(const TThread& T) {
    // A failed ASSERT leaves only this function, not the calling test, which goes on with its next
    // line.
    ASSERT_TRUE(TestWait::Until([&] { return T.Finished(); }));
}

// A thread whose Execute is given as a function.
class TTestThread : public TThread {
public:
    // With CreateSuspended false the thread starts in AfterConstruction, not in this constructor,
    // so Execute cannot meet an FBody that is not built yet. Destroyed may be null; otherwise the
    // flag has to outlive the thread.
    explicit TTestThread(std::function<void(TTestThread&)> Body, bool CreateSuspended = true,
                         std::atomic<bool>* Destroyed = nullptr)
        : TThread(CreateSuspended), FBody(std::move(Body)), FDestroyed(Destroyed) {}
    // Execute uses FBody, so a running thread is stopped before FBody goes.
    ~TTestThread() override {
        // WaitFor raises for a thread that was never started and for a thread waiting for itself,
        // so both cases are left out here. The second can matter when an object deletes itself.
        if (Started() && !Finished() && ThreadID() != Thread::CurrentThreadID()) {
            Terminate();
            WaitFor();
        }
        if (FDestroyed) {
            // The flag is set before the notification, so a test that wakes up finds it already
            // true. The base destructor runs after this.
            FDestroyed->store(true);
            TestWait::Notify();
        }
    }
    using TThread::Queue;
    using TThread::SetReturnValue;
    using TThread::Synchronize;
    std::atomic<int> Runs{0};

protected:
    void Execute() override {
        // Counted before the body runs, so a body that throws has still been counted.
        ++Runs;
        FBody(*this);
    }

private:
    std::function<void(TTestThread&)> FBody;
    std::atomic<bool>* FDestroyed;
};

TEST(Thread, MainThreadIsTheTestThread) {
    EXPECT_TRUE(Thread::IsMainThread());
    EXPECT_EQ(Thread::MainThreadID(), Thread::CurrentThreadID());
    EXPECT_NE(Thread::MainThreadID(), 0u);
}

// ThreadID is 0 until Start and keeps its value after the thread has ended, which lets it be
// compared with the ID seen inside. A finished thread cannot be started a second time.
TEST(Thread, CreatedSuspendedRunsOnlyAfterStartAndWaitForGivesReturnValue) {
    std::atomic<uint32_t> seenId{0};
    TTestThread t([&](TTestThread& self) {
        seenId = Thread::CurrentThreadID();
        self.SetReturnValue(42);
    });
    // No thread exists before Start, so nothing can run.
    EXPECT_EQ(t.Runs.load(), 0);
    EXPECT_TRUE(t.Suspended());
    EXPECT_FALSE(t.Started());
    EXPECT_EQ(t.ThreadID(), 0u);

    t.Start();
    EXPECT_NE(t.ThreadID(), 0u);
    EXPECT_NE(t.ThreadID(), Thread::MainThreadID());
    EXPECT_EQ(t.WaitFor(), 42u);
    EXPECT_TRUE(t.Finished());
    EXPECT_EQ(t.Runs.load(), 1);
    EXPECT_EQ(seenId.load(), t.ThreadID());
    EXPECT_THROW(t.Start(), EThread);
}

TEST(Thread, NotSuspendedStartsWithAfterConstruction) {
    TTestThread t([](TTestThread& self) { self.SetReturnValue(7); }, false);
    // Called by hand because C++ does not call it after a constructor; it is what starts a thread
    // created as not suspended.
    t.AfterConstruction();
    EXPECT_EQ(t.WaitFor(), 7u);
}

TEST(Thread, TerminateEndsAPollingLoop) {
    std::atomic<int> loops{0};
    TTestThread t([&](TTestThread& self) {
        while (!self.Terminated()) {
            ++loops;
            TestWait::Notify();
            std::this_thread::yield();
        }
    });
    t.Start();
    // Three rounds prove that the loop is running, so Terminate meets a live thread and not one
    // that has yet to begin.
    ASSERT_TRUE(TestWait::Until([&] { return loops.load() >= 3; }));
    EXPECT_FALSE(t.Finished());
    t.Terminate();
    EXPECT_TRUE(t.Terminated());
    t.WaitFor();
    EXPECT_TRUE(t.Finished());
}

TEST(Thread, FreeOnTerminateDeletesItselfAfterOnTerminateRanOnTheMainThread) {
    std::atomic<bool> destroyed{false};
    std::atomic<uint32_t> terminateThread{0};
    TThread* sender = nullptr;
    // Created with new because the object deletes itself. After Start the test must not use what t
    // points to; the comparison further down looks at the pointer value only.
    auto* t = new TTestThread([](TTestThread&) {}, true, &destroyed);
    t->SetFreeOnTerminate(true);
    t->SetOnTerminate([&](TObject* Sender) {
        sender = static_cast<TThread*>(Sender);
        terminateThread = Thread::CurrentThreadID();
    });
    t->Start();
    // OnTerminate is handed to the main thread, so the calls must be run here for the thread to
    // get as far as its deletion.
    ASSERT_TRUE(PumpUntil([&] { return destroyed.load(); }));
    EXPECT_EQ(sender, t);
    EXPECT_EQ(terminateThread.load(), Thread::MainThreadID());
}

TEST(Thread, FreeOnTerminateSetInsideExecuteIsHonoured) {
    std::atomic<bool> destroyed{false};
    // The worker sets the flag on itself while running, which shows that it is read after Execute
    // and not at the start.
    auto* t = new TTestThread([](TTestThread& self) { self.SetFreeOnTerminate(true); }, true, &destroyed);
    t->Start();
    ASSERT_TRUE(PumpUntil([&] { return destroyed.load(); }));
}

TEST(Thread, SynchronizeRunsOnTheMainThreadAndWaits) {
    std::atomic<uint32_t> ranOn{0};
    std::atomic<bool> afterSync{false};
    TTestThread t([&](TTestThread& self) {
        self.Synchronize([&] { ranOn = Thread::CurrentThreadID(); });
        // Synchronize returned only after the call ran.
        afterSync = ranOn.load() != 0;
    });
    t.Start();
    // Waiting without running calls would hang: the worker sits in Synchronize until this thread
    // has run its call.
    ASSERT_TRUE(PumpUntil([&] { return t.Finished(); }));
    EXPECT_EQ(ranOn.load(), Thread::MainThreadID());
    EXPECT_TRUE(afterSync.load());
}

// On the main thread even Queue runs its call at once, which ran turning false again shows.
// Nothing is left pending, and no thread object is needed.
TEST(Thread, SynchronizeOnTheMainThreadRunsAtOnce) {
    bool ran = false;
    TThread::Synchronize(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);
    TThread::Queue(nullptr, [&] { ran = false; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(Thread::PendingSynchronizeCount(), 0u);
}

// The exception is thrown on the main thread, carried across and raised again out of Synchronize
// in the worker. As the worker catches it there, it does not count as the thread's fatal
// exception.
TEST(Thread, ExceptionOfASynchronizedCallGoesBackToTheThread) {
    std::string caught;
    TTestThread t([&](TTestThread& self) {
        try {
            self.Synchronize([] { throw EConvertError("bad value"); });
        } catch (const EConvertError& e) {
            caught = e.Message();
        }
    });
    t.Start();
    ASSERT_TRUE(PumpUntil([&] { return t.Finished(); }));
    EXPECT_EQ(caught, "bad value");
    EXPECT_EQ(t.FatalException(), nullptr);
}

TEST(Thread, QueuedCallsRunInOrderWithoutBlockingTheThread) {
    std::vector<int> order;
    TTestThread t([&](TTestThread& self) {
        // The lambda copies i, since the loop is long over when the calls run. The vector needs no
        // lock, because the worker only queues and the main thread does the adding.
        for (int i = 0; i < 5; ++i)
            self.Queue([&order, i] { order.push_back(i); });
    });
    t.Start();
    WaitUntilFinished(t); // the thread ends without anybody running its calls
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(Thread::CheckSynchronize(0));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_FALSE(Thread::CheckSynchronize(0));
}

// The call is still pending when the block ends, and the destructor takes it off the list.
// Otherwise it could later run for an object that no longer exists.
TEST(Thread, QueuedCallsOfADestroyedThreadAreDropped) {
    bool ran = false;
    {
        TTestThread t([&](TTestThread& self) { self.Queue([&] { ran = true; }); });
        t.Start();
        WaitUntilFinished(t);
        EXPECT_EQ(Thread::PendingSynchronizeCount(), 1u);
    }
    EXPECT_EQ(Thread::PendingSynchronizeCount(), 0u);
    Thread::CheckSynchronize(0);
    EXPECT_FALSE(ran);
}

TEST(Thread, ExceptionInExecuteIsKept) {
    TTestThread t([](TTestThread&) { throw EInOutError("disk gone"); });
    t.Start();
    t.WaitFor();
    ASSERT_NE(t.FatalException(), nullptr);
    EXPECT_EQ(t.FatalException()->Message(), "disk gone");
    EXPECT_EQ(t.FatalException()->ClassName(), "EInOutError");

    // FatalException stays null for an exception from outside the library's own classes; such a
    // one is kept in FatalExceptionPtr and can be thrown again from there.
    TTestThread other([](TTestThread&) { throw std::runtime_error("not ours"); });
    other.Start();
    other.WaitFor();
    EXPECT_EQ(other.FatalException(), nullptr);
    ASSERT_TRUE(other.FatalExceptionPtr());
    EXPECT_THROW(std::rethrow_exception(other.FatalExceptionPtr()), std::runtime_error);
}

TEST(Thread, WaitForOnTheMainThreadRunsTheOnTerminateCall) {
    bool terminated = false;
    TTestThread t([](TTestThread&) {});
    t.SetOnTerminate([&](TObject*) { terminated = true; });
    t.Start();
    t.WaitFor(); // no CheckSynchronize by hand: WaitFor runs the call itself
    EXPECT_TRUE(terminated);
}

// Kept outside the class because it is read after the thread object has gone.
std::atomic<bool> GPollingThreadFinished{false};

// Stops itself in its destructor, before its part of the object goes, as every thread class that
// may be destroyed while it runs must.
class TPollingThread : public TThread {
public:
    TPollingThread() : TThread(true) {}
    ~TPollingThread() override {
        // Terminate has to come first: the loop in Execute ends only on that flag, and WaitFor
        // alone would block for good.
        Terminate();
        WaitFor();
    }

protected:
    void Execute() override {
        Running = true;
        TestWait::Notify();
        while (!Terminated())
            std::this_thread::yield();
        GPollingThreadFinished = true;
    }

public:
    std::atomic<bool> Running{false};
};

TEST(Thread, DestroyingARunningThreadStopsIt) {
    {
        TPollingThread t;
        t.Start();
        // Without this wait the object might be destroyed before Execute had entered its loop, and
        // the test would not meet a running thread.
        ASSERT_TRUE(TestWait::Until([&] { return t.Running.load(); }));
    }
    EXPECT_TRUE(GPollingThreadFinished.load());
}

// The handler runs from within the destructor, so what it captures must outlive the thread;
// terminated and runs are declared outside the block for that reason.
TEST(Thread, DestroyingANeverStartedThreadSkipsExecuteButRaisesOnTerminate) {
    bool terminated = false;
    std::atomic<int> runs{0};
    {
        TTestThread t([&](TTestThread&) { ++runs; });
        t.SetOnTerminate([&](TObject*) { terminated = true; });
    }
    EXPECT_EQ(runs.load(), 0);
    EXPECT_TRUE(terminated);
}

// Both calls could never return, one waiting for a thread that does not run and the other for
// itself, so they raise EThread instead.
TEST(Thread, WaitForMisuseRaises) {
    TTestThread never([](TTestThread&) {});
    EXPECT_THROW(never.WaitFor(), EThread);

    std::atomic<bool> raised{false};
    TTestThread self([&](TTestThread& me) {
        try {
            me.WaitFor();
        } catch (const EThread&) {
            raised = true;
        }
    });
    self.Start();
    self.WaitFor();
    EXPECT_TRUE(raised.load());
}

TEST(Thread, CheckSynchronizeRaisesOffTheMainThreadAndWaitsForItsTimeout) {
    std::atomic<bool> raised{false};
    TTestThread t([&](TTestThread&) {
        try {
            Thread::CheckSynchronize(0);
        } catch (const EThread& e) {
            // The text is checked as well, because EThread is raised for other misuse too.
            raised = e.Message().find("which is NOT the main thread") != std::string::npos;
        }
    });
    t.Start();
    t.WaitFor();
    EXPECT_TRUE(raised.load());

    // Nothing handed over: false after the time-out. A call handed over while it waits is run by that
    // same call (the generous time-out is never used up).
    EXPECT_FALSE(Thread::CheckSynchronize(1));
    bool ran = false;
    TTestThread queuer([&](TTestThread& self) { self.Queue([&] { ran = true; }); });
    queuer.Start();
    EXPECT_TRUE(Thread::CheckSynchronize(20000));
    EXPECT_TRUE(ran);
    queuer.WaitFor();
}

TEST(Thread, SuspendItselfAndResume) {
    std::atomic<int> phase{0};
    TTestThread t([&](TTestThread& self) {
        phase = 1;
        self.Suspend();
        phase = 2;
        TestWait::Notify();
        // A Resume given before the next Suspend is kept: this Suspend returns at once.
        while (phase.load() != 3)
            std::this_thread::yield();
        self.Suspend();
        phase = 4;
    });
    t.Start();
    // Phase 1 is set just before Suspend, so the phase alone does not show that the thread has
    // stopped; Suspended has to hold as well.
    ASSERT_TRUE(TestWait::Until([&] { return phase.load() == 1 && t.Suspended(); }));
    EXPECT_EQ(phase.load(), 1);
    t.Resume();
    ASSERT_TRUE(TestWait::Until([&] { return phase.load() == 2; }));
    // Resume comes before phase 3, which is what lets the worker go on to its second Suspend. In
    // the other order the worker might already be suspended, and a kept Resume would not be
    // tested.
    t.Resume();
    phase = 3;
    t.WaitFor();
    EXPECT_EQ(phase.load(), 4);

    TTestThread running([](TTestThread& self) {
        while (!self.Terminated())
            std::this_thread::yield();
    });
    running.Start();
    // A running thread can suspend itself but not be suspended from outside. The loop is still
    // running here; the destructor of TTestThread ends it.
    EXPECT_THROW(running.Suspend(), EThread);
}

TEST(Thread, PriorityIsKept) {
    TTestThread t([](TTestThread&) {});
    EXPECT_EQ(t.Priority(), tpNormal);
    t.SetPriority(tpLower);
    EXPECT_EQ(t.Priority(), tpLower);
}

// A dispatcher as the GUI layer installs it: it collects the posted calls, which the "event loop"
// (here the test) runs later on the main thread.
class TCollectingDispatcher : public TMainThreadDispatcher {
public:
    // Called from worker threads, so the list is changed under the lock, which is released before
    // the waiting side is woken.
    void Post(std::function<void()> Call) override {
        {
            std::lock_guard<std::mutex> g(Lock);
            Calls.push_back(std::move(Call));
        }
        // The "event loop" waiting for posted calls wakes.
        TestWait::Notify();
    }
    void RunAll() {
        // The list is swapped out and run without the lock. A call may post another one, and
        // taking the same std::mutex again on one thread would deadlock.
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> g(Lock);
            calls.swap(Calls);
        }
        for (auto& c : calls)
            c();
    }
    size_t Count() {
        std::lock_guard<std::mutex> g(Lock);
        return Calls.size();
    }
    // Guards Calls, which workers fill and the main thread empties.
    std::mutex Lock;
    std::vector<std::function<void()>> Calls;
};

TEST(Thread, InstalledDispatcherIsWokenForEveryHandedOverCall) {
    TCollectingDispatcher dispatcher;
    // The dispatcher is a local object known to the library by address, so it must be taken out
    // again before it goes.
    Thread::SetMainThreadDispatcher(&dispatcher);
    EXPECT_EQ(Thread::MainThreadDispatcher(), &dispatcher);
    std::atomic<uint32_t> ranOn{0};
    TTestThread t([&](TTestThread& self) { self.Synchronize([&] { ranOn = Thread::CurrentThreadID(); }); });
    t.Start();
    // Only the dispatcher's calls: no CheckSynchronize by hand.
    TestWait::Until([&] { return t.Finished(); }, TestWait::DefaultLimit, [&] { dispatcher.RunAll(); });
    // Reached even when the wait above runs out, since its result is not asserted; the outcome is
    // checked only after the dispatcher has been removed.
    Thread::SetMainThreadDispatcher(nullptr);
    EXPECT_TRUE(t.Finished());
    EXPECT_EQ(ranOn.load(), Thread::MainThreadID());
}

} // namespace
} // namespace thread_test
