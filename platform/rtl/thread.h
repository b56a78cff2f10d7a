// Kelvor runtime: worker threads in the framework's manner (TThread) and the hand-over of calls to
// the main thread.
//
// The main thread is the thread that started the program; it runs the window code. A worker that
// must touch window state hands a call over with Synchronize (waits until the main thread has run
// it) or Queue (does not wait). Handed-over calls wait in one process-wide list until the main thread
// runs them with Thread::CheckSynchronize. Who calls CheckSynchronize: the GUI layer, which installs
// a TMainThreadDispatcher so that its event loop is woken for every handed-over call; tests, which
// call it by hand; and TThread::WaitFor on the main thread, which keeps running handed-over calls
// while it waits, so that a worker that synchronizes on its way out (OnTerminate) cannot deadlock
// against the main thread waiting for it.
#pragma once

#include "platform/rtl/classes.h"
#include "platform/rtl/events.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

enum TThreadPriority : uint8_t { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

using TThreadMethod = std::function<void()>;

// Wakes the main thread's event loop for handed-over calls. Post is called from any thread, once
// per handed-over call, and must arrange for Call to run on the main thread soon (Call runs the
// pending calls through Thread::CheckSynchronize). Post must not block on the main thread.
class TMainThreadDispatcher {
public:
    virtual ~TMainThreadDispatcher() = default;
    virtual void Post(std::function<void()> Call) = 0;
};

// A worker thread. Derive from it and override Execute, which runs on the new thread.
//
// Lifetime differs from the framework in one point that C++ forces: a constructor cannot start the
// thread, since the derived part of the object does not exist yet while TThread's constructor runs.
// Create the thread suspended and call Start once it is set up (every thread in Kelvor does this);
// a thread created with CreateSuspended false starts when AfterConstruction is called.
class TThread : public TObject {
public:
    explicit TThread(bool CreateSuspended);
    // A thread class whose thread may still run when the object is destroyed stops it (Terminate,
    // WaitFor) in its own destructor: once TThread's destructor runs, the derived part of the object
    // is gone while Execute might still use it. TThread's destructor terminates and waits too, as a
    // last resort. A thread that was never started is started with Terminated set, so that Execute
    // is skipped and only OnTerminate runs, as in the framework.
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    AnsiString ClassName() const override { return "TThread"; }

    // Starts a thread created with CreateSuspended false; does nothing for one created suspended.
    void AfterConstruction();
    // Starts a suspended thread. Raises EThread for a thread that runs or has finished.
    void Start();
    // Starts a thread that was never started, or wakes one that suspended itself. A Resume given
    // while the thread runs is remembered, so that its next Suspend returns at once: a wake-up given
    // just before the thread goes to sleep is never lost.
    void Resume();
    // Called by the thread on itself: sleeps until Resume. On a thread that was never started it
    // does nothing (the thread is suspended already); from any other thread it raises EThread, since
    // stopping a running thread at an arbitrary point is not possible here.
    void Suspend();
    // Asks the thread to stop: sets Terminated, which Execute polls.
    void Terminate();
    // Waits until the thread has finished (after OnTerminate) and returns its ReturnValue. On the
    // main thread handed-over calls keep running meanwhile. Raises EThread when called by the thread
    // itself or for a thread that was never started. Not for FreeOnTerminate threads.
    uint32_t WaitFor();

    bool Terminated() const { return FTerminated.load(); }
    bool Finished() const { return FFinished.load(); }
    bool Started() const { return FStarted.load(); }
    bool Suspended() const;
    // The system id of the thread; 0 until it has been started.
    uint32_t ThreadID() const { return FThreadID.load(); }
    int32_t ReturnValue() const { return FReturnValue.load(); }

    bool FreeOnTerminate() const { return FFreeOnTerminate.load(); }
    // Read once Execute has returned, so Execute itself may still set it.
    void SetFreeOnTerminate(bool Value) { FFreeOnTerminate.store(Value); }
    // Accepted and kept; the thread runs at the system's normal priority whatever it says.
    TThreadPriority Priority() const { return FPriority.load(); }
    void SetPriority(TThreadPriority Value) { FPriority.store(Value); }
    // Raised on the main thread (through Synchronize) when Execute has returned.
    const TNotifyEvent& OnTerminate() const { return FOnTerminate; }
    // Set it on the main thread: it is read there when the thread ends.
    void SetOnTerminate(TNotifyEvent Value);

    // The exception that ended Execute, kept by the thread object (null when there was none or when
    // it was not of the Exception family; FatalExceptionPtr has every kind).
    Exception* FatalException() const { return FFatalException; }
    std::exception_ptr FatalExceptionPtr() const { return FFatalExceptionPtr; }

    // Runs Method on the main thread and waits until it has run; an exception it raises is raised
    // again in the calling thread. On the main thread Method runs at once. AThread may be null
    // (a call from a thread that is no TThread).
    static void Synchronize(TThread* AThread, TThreadMethod Method);
    // Hands Method to the main thread without waiting; on the main thread it runs at once. Queued
    // calls of a thread that is destroyed before they ran are dropped.
    static void Queue(TThread* AThread, TThreadMethod Method);
    // Drops the queued (not the synchronized) calls that AThread handed over and that have not run.
    static void RemoveQueuedEvents(TThread* AThread);

protected:
    virtual void Execute() = 0;
    // Runs on the thread after Execute: raises OnTerminate on the main thread when it is assigned.
    virtual void DoTerminate();
    void Synchronize(TThreadMethod Method) { Synchronize(this, std::move(Method)); }
    void Queue(TThreadMethod Method) { Queue(this, std::move(Method)); }
    void SetReturnValue(int32_t Value) { FReturnValue.store(Value); }

private:
    struct TStartup;
    static void Run(TThread* Self, TStartup* Startup);
    void Launch();

    mutable std::mutex FLock; // guards FSuspended and FResumePermit
    std::condition_variable FWake;
    std::thread FThread;
    bool FCreateSuspended;
    bool FSuspended = false; // suspended by Suspend (a thread never started reports Suspended too)
    bool FResumePermit = false;
    std::atomic<bool> FStarted{false};
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FFreeOnTerminate{false};
    std::atomic<uint32_t> FThreadID{0};
    std::atomic<int32_t> FReturnValue{0};
    std::atomic<TThreadPriority> FPriority{tpNormal};
    TNotifyEvent FOnTerminate;
    std::atomic<bool> FHasOnTerminate{false};
    Exception* FFatalException = nullptr;
    std::exception_ptr FFatalExceptionPtr;
};

namespace Thread {

// System id of the main thread (the thread that started the program) and of the calling thread.
uint32_t MainThreadID();
uint32_t CurrentThreadID();
bool IsMainThread();

// Runs, on the calling thread, the calls handed over to the main thread; waits at most Timeout ms
// for one to arrive when none is pending. True when any ran. Raises EThread when the calling thread
// is not the main thread. An exception raised by a queued call comes out of here (the calls after
// it stay pending); one raised by a synchronized call goes back to the thread that waits for it.
bool CheckSynchronize(uint32_t Timeout = 0);

// Number of handed-over calls waiting for the main thread.
size_t PendingSynchronizeCount();

// Installs the GUI layer's dispatcher (not owned); null removes it. Calls already pending are
// posted to the new dispatcher at once.
void SetMainThreadDispatcher(TMainThreadDispatcher* Dispatcher);
TMainThreadDispatcher* MainThreadDispatcher();

// The program's progress, for code that waits for what other threads do (tests): a count that grows
// whenever a thread ends or suspends itself, a call is handed over to the main thread, a synchronized
// call is done, a message is posted to a queue, and whenever code announces a change that others may
// be waiting for (AnnounceProgress, after the change). A waiter takes Progress, looks at what it waits
// for, and blocks in WaitForProgress until the count has moved on from what it took: a change made
// after it took the count is never missed.
uint64_t Progress();
void AnnounceProgress();
// Blocks until Progress() differs from Seen or Timeout ms have passed; whether it moved on.
bool WaitForProgress(uint64_t Seen, uint32_t Timeout);

} // namespace Thread
