#include "platform/rtl/thread.h"

#include "platform/rtl/scopeguard.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <system_error>

#include <unistd.h>

namespace {

// One call handed over to the main thread.
struct TSyncCall {
    TThread* Owner = nullptr;
    TThreadMethod Method;
    bool Synchronous = false;
    bool Done = false;
    std::exception_ptr Error;
};

// The process-wide list of handed-over calls. Its condition variable also announces the end of
// every thread, so that WaitFor on the main thread wakes for either, and the program's progress
// (Thread::Progress), which grows under Lock with every announcement.
struct TSyncState {
    std::mutex Lock;
    std::condition_variable Changed;
    uint64_t Progress = 0;
    std::deque<std::shared_ptr<TSyncCall>> Pending;
    std::mutex DispatcherLock;
    TMainThreadDispatcher* Dispatcher = nullptr;
};

TSyncState& Sync() {
    static TSyncState s;
    return s;
}

uint32_t SystemThreadID() {
    return static_cast<uint32_t>(::gettid());
}

// Taken while the program starts, on the thread that runs the static initialisers: the main thread.
const uint32_t GMainThreadID = SystemThreadID();

void RunPendingCalls() {
    Thread::CheckSynchronize(0);
}

// Tells the GUI layer's event loop that a call waits. Posting happens under the dispatcher lock so
// that SetMainThreadDispatcher(nullptr) returns only when no post to the old dispatcher is under way.
void WakeMainThread() {
    TSyncState& s = Sync();
    std::lock_guard<std::mutex> g(s.DispatcherLock);
    if (s.Dispatcher) s.Dispatcher->Post(RunPendingCalls);
}

void HandOver(const std::shared_ptr<TSyncCall>& Call) {
    TSyncState& s = Sync();
    {
        std::lock_guard<std::mutex> g(s.Lock);
        s.Pending.push_back(Call);
        ++s.Progress;
    }
    s.Changed.notify_all();
    WakeMainThread();
}

} // namespace

namespace Thread {

uint32_t MainThreadID() {
    return GMainThreadID;
}
uint32_t CurrentThreadID() {
    return SystemThreadID();
}
bool IsMainThread() {
    return SystemThreadID() == GMainThreadID;
}

bool CheckSynchronize(uint32_t Timeout) {
    if (!IsMainThread()) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "CheckSynchronize called from thread $%X, which is NOT the main thread",
                      CurrentThreadID());
        throw EThread(text);
    }
    TSyncState& s = Sync();
    std::deque<std::shared_ptr<TSyncCall>> calls;
    {
        std::unique_lock<std::mutex> g(s.Lock);
        if (s.Pending.empty() && Timeout > 0)
            s.Changed.wait_for(g, std::chrono::milliseconds(Timeout), [&] { return !s.Pending.empty(); });
        calls.swap(s.Pending);
    }
    bool ran = !calls.empty();
    while (!calls.empty()) {
        std::shared_ptr<TSyncCall> call = std::move(calls.front());
        calls.pop_front();
        if (call->Synchronous) {
            try {
                call->Method();
            } catch (...) {
                call->Error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> g(s.Lock);
                call->Done = true;
                ++s.Progress;
            }
            s.Changed.notify_all();
        } else {
            // When the call raises, the calls after it stay pending, ahead of any that came meanwhile.
            TScopeFail keep([&] {
                std::lock_guard<std::mutex> g(s.Lock);
                s.Pending.insert(s.Pending.begin(), calls.begin(), calls.end());
            });
            call->Method();
        }
    }
    return ran;
}

size_t PendingSynchronizeCount() {
    TSyncState& s = Sync();
    std::lock_guard<std::mutex> g(s.Lock);
    return s.Pending.size();
}

void SetMainThreadDispatcher(TMainThreadDispatcher* Dispatcher) {
    TSyncState& s = Sync();
    size_t pending;
    {
        std::lock_guard<std::mutex> g(s.DispatcherLock);
        s.Dispatcher = Dispatcher;
    }
    {
        std::lock_guard<std::mutex> g(s.Lock);
        pending = s.Pending.size();
    }
    if (pending > 0) WakeMainThread();
}

TMainThreadDispatcher* MainThreadDispatcher() {
    TSyncState& s = Sync();
    std::lock_guard<std::mutex> g(s.DispatcherLock);
    return s.Dispatcher;
}

uint64_t Progress() {
    TSyncState& s = Sync();
    std::lock_guard<std::mutex> g(s.Lock);
    return s.Progress;
}

void AnnounceProgress() {
    TSyncState& s = Sync();
    {
        std::lock_guard<std::mutex> g(s.Lock);
        ++s.Progress;
    }
    s.Changed.notify_all();
}

bool WaitForProgress(uint64_t Seen, uint32_t Timeout) {
    TSyncState& s = Sync();
    std::unique_lock<std::mutex> g(s.Lock);
    return s.Changed.wait_for(g, std::chrono::milliseconds(Timeout), [&] { return s.Progress != Seen; });
}

} // namespace Thread

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
    if (FThread.joinable() && FThread.get_id() == std::this_thread::get_id()) {
        // FreeOnTerminate: the thread deletes itself on its way out.
        FThread.detach();
    } else {
        if (!FStarted.load()) {
            // As in the framework, a thread that never ran is started terminated: Execute is skipped
            // and only OnTerminate runs.
            Terminate();
            try {
                Launch();
            } catch (const EThread&) {
                // No thread could be started: there is nothing to wait for.
                RemoveQueuedEvents(this);
                return;
            }
        }
        if (!FFinished.load()) {
            Terminate();
            {
                std::lock_guard<std::mutex> g(FLock);
                FSuspended = false;
                FResumePermit = true;
            }
            FWake.notify_all();
            WaitFor();
        }
        if (FThread.joinable()) FThread.join();
    }
    RemoveQueuedEvents(this);
}

void TThread::AfterConstruction() {
    if (!FCreateSuspended && !FStarted.load()) Launch();
}

// The start hand-shake. The new thread waits until FThread holds it (a thread that frees itself on
// its way out must find itself there), then publishes its id; Launch returns once the id is known
// and touches the object no more, since a quick FreeOnTerminate thread may already be gone.
struct TThread::TStartup {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Go = false;
    bool Published = false;
};

void TThread::Launch() {
    if (FStarted.exchange(true)) return;
    TStartup startup;
    try {
        FThread = std::thread(&TThread::Run, this, &startup);
    } catch (const std::system_error& e) {
        FStarted.store(false);
        throw EThread(std::string("Thread creation error: ") + e.what());
    }
    std::unique_lock<std::mutex> g(startup.Lock);
    startup.Go = true;
    startup.Changed.notify_all();
    startup.Changed.wait(g, [&] { return startup.Published; });
}

void TThread::Start() {
    if (FStarted.load()) {
        bool suspended;
        {
            std::lock_guard<std::mutex> g(FLock);
            suspended = FSuspended;
        }
        if (!suspended || FFinished.load())
            throw EThread("Cannot call Start on a running or suspended thread");
        Resume();
        return;
    }
    Launch();
}

void TThread::Resume() {
    if (!FStarted.load()) {
        Launch();
        return;
    }
    {
        std::lock_guard<std::mutex> g(FLock);
        if (FSuspended)
            FSuspended = false;
        else
            FResumePermit = true;
    }
    FWake.notify_all();
}

void TThread::Suspend() {
    if (!FStarted.load()) return;
    if (Thread::CurrentThreadID() != FThreadID.load())
        throw EThread("Cannot suspend a running thread from another thread");
    {
        std::lock_guard<std::mutex> g(FLock);
        if (FResumePermit) {
            FResumePermit = false;
            return;
        }
        FSuspended = true;
    }
    // Who waits for the thread to be suspended sees it now; a Resume meanwhile is not lost, as the
    // wait below looks at the state first.
    Thread::AnnounceProgress();
    std::unique_lock<std::mutex> g(FLock);
    FWake.wait(g, [&] { return !FSuspended; });
}

bool TThread::Suspended() const {
    if (!FStarted.load()) return true;
    std::lock_guard<std::mutex> g(FLock);
    return FSuspended;
}

void TThread::Terminate() {
    FTerminated.store(true);
}

void TThread::SetOnTerminate(TNotifyEvent Value) {
    FHasOnTerminate.store(static_cast<bool>(Value));
    FOnTerminate = std::move(Value);
}

uint32_t TThread::WaitFor() {
    if (!FStarted.load()) throw EThread("Cannot call WaitFor on a thread that was never started");
    if (Thread::CurrentThreadID() == FThreadID.load()) throw EThread("A thread cannot wait for itself");
    TSyncState& s = Sync();
    if (Thread::IsMainThread()) {
        // Keep running handed-over calls: the thread may synchronize before it ends.
        for (;;) {
            {
                std::unique_lock<std::mutex> g(s.Lock);
                s.Changed.wait(g, [&] { return FFinished.load() || !s.Pending.empty(); });
                if (FFinished.load()) break;
            }
            Thread::CheckSynchronize(0);
        }
    } else {
        std::unique_lock<std::mutex> g(s.Lock);
        s.Changed.wait(g, [&] { return FFinished.load(); });
    }
    return static_cast<uint32_t>(FReturnValue.load());
}

void TThread::DoTerminate() {
    if (FHasOnTerminate.load())
        Synchronize([this] {
            if (FOnTerminate) FOnTerminate(this);
        });
}

void TThread::Run(TThread* Self, TStartup* Startup) {
    {
        // Notified under the lock: Launch cannot return (and end Startup) before it is released.
        std::unique_lock<std::mutex> g(Startup->Lock);
        Startup->Changed.wait(g, [&] { return Startup->Go; });
        Self->FThreadID.store(Thread::CurrentThreadID());
        Startup->Published = true;
        Startup->Changed.notify_all();
    }

    if (!Self->Terminated()) {
        try {
            Self->Execute();
        } catch (Exception& e) {
            Self->FFatalExceptionPtr = std::current_exception();
            Self->FFatalException = &e;
        } catch (...) {
            Self->FFatalExceptionPtr = std::current_exception();
        }
    }
    bool freeThread = Self->FFreeOnTerminate.load();
    try {
        Self->DoTerminate();
    } catch (...) {
        // An exception of OnTerminate has nobody to go to; keep it unless Execute failed first.
        if (!Self->FFatalExceptionPtr) Self->FFatalExceptionPtr = std::current_exception();
    }

    TSyncState& s = Sync();
    {
        std::lock_guard<std::mutex> g(s.Lock);
        Self->FFinished.store(true);
        ++s.Progress;
    }
    s.Changed.notify_all();
    if (freeThread) delete Self;
}

// A call of Method for the main thread, on behalf of AThread.
static std::shared_ptr<TSyncCall> MakeSyncCall(TThread* AThread, TThreadMethod Method, bool Synchronous) {
    auto call = std::make_shared<TSyncCall>();
    call->Owner = AThread;
    call->Method = std::move(Method);
    call->Synchronous = Synchronous;
    return call;
}

void TThread::Synchronize(TThread* AThread, TThreadMethod Method) {
    if (Thread::IsMainThread()) {
        Method();
        return;
    }
    auto call = MakeSyncCall(AThread, std::move(Method), true);
    HandOver(call);
    TSyncState& s = Sync();
    {
        std::unique_lock<std::mutex> g(s.Lock);
        s.Changed.wait(g, [&] { return call->Done; });
    }
    if (call->Error) std::rethrow_exception(call->Error);
}

void TThread::Queue(TThread* AThread, TThreadMethod Method) {
    if (Thread::IsMainThread()) {
        Method();
        return;
    }
    HandOver(MakeSyncCall(AThread, std::move(Method), false));
}

void TThread::RemoveQueuedEvents(TThread* AThread) {
    TSyncState& s = Sync();
    std::lock_guard<std::mutex> g(s.Lock);
    std::erase_if(s.Pending, [&](const std::shared_ptr<TSyncCall>& c) {
        return !c->Synchronous && c->Owner == AThread;
    });
}
