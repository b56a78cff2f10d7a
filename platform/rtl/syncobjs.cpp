/*
 * Implements events, semaphores and thread-end signals as counted wait objects that a process-wide
 * table maps to handles. TEvent and TSemaphore hold their object directly and also register it, so
 * the Windows functions can reach the same object through its handle. Those functions look the
 * handle up first, then work on the object with the table unlocked. Failures differ by route: the
 * classes raise, while the Windows functions set the last error and return a failure value. The
 * Interlocked functions at the end share no state with the rest.
 */
#include "platform/rtl/syncobjs.h"

#include "platform/rtl/messages.h"
#include "platform/rtl/thread.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>

namespace Syncobjs {

// The object behind a handle: an event, a semaphore or a thread's end. Every kind is a count guarded
// by one mutex: an event's count is 0 or 1, a thread's becomes 1 when it ends and stays so.
struct TWaitObject {
    enum TKind : uint8_t { okEvent, okSemaphore, okThread };

    // Takes the counts unchecked; the callers make sure that 0 <= ACount <= AMaximum.
    TWaitObject(TKind AKind, int32_t ACount, int32_t AMaximum, bool AManualReset)
        : Kind(AKind), Count(ACount), Maximum(AMaximum), ManualReset(AManualReset) {}

    // Waits at most Timeout ms for a count and takes it (manual-reset events and ended threads keep
    // theirs). True when signalled.
    bool Wait(uint32_t Timeout) {
        std::unique_lock<std::mutex> g(Lock);
        // Tested before sleeping and after each wake-up, so a signal given before the wait counts
        // and a spurious wake-up does not.
        auto ready = [&] { return Count > 0; };
        // INFINITE needs its own branch: as a number of milliseconds it would end the wait after
        // about 49.7 days.
        if (Timeout == INFINITE) {
            Signalled.wait(g, ready);
        } else if (!Signalled.wait_for(g, std::chrono::milliseconds(Timeout), ready)) {
            return false;
        }
        // Still under the lock, so two waiters woken together cannot both take the last count.
        if (Kind == okSemaphore || (Kind == okEvent && !ManualReset)) --Count;
        return true;
    }

    void Set() {
        {
            std::lock_guard<std::mutex> g(Lock);
            // Assigned, not added: two calls to Set before a wait leave 1, and an auto-reset event
            // then releases one waiter, not two.
            Count = 1;
        }
        // One count of an auto-reset event serves one waiter; a count that stays must wake them
        // all.
        if (ManualReset || Kind == okThread)
            Signalled.notify_all();
        else
            Signalled.notify_one();
    }

    void Reset() {
        std::lock_guard<std::mutex> g(Lock);
        Count = 0;
    }

    // Adds Amount to a semaphore's count; false (nothing changed) when it would pass the maximum.
    bool Add(int32_t Amount, int32_t& Previous) {
        {
            std::lock_guard<std::mutex> g(Lock);
            Previous = Count;
            // Compared by subtraction because Count + Amount could overflow. With Maximum 5 and
            // Count 3, an Amount of 2 fits, while 3 > 5 - 3 is refused.
            if (Amount < 1 || Amount > Maximum - Count) return false;
            Count += Amount;
        }
        // Several counts may serve several waiters; those that find none left go back to sleep.
        if (Amount == 1)
            Signalled.notify_one();
        else
            Signalled.notify_all();
        return true;
    }

    const TKind Kind;
    std::mutex Lock;
    std::condition_variable Signalled;
    // Guarded by Lock.
    int32_t Count;
    const int32_t Maximum;
    const bool ManualReset;
};

namespace {

// Open handles. A handle value is never reused, so a stale handle fails cleanly instead of reaching
// another object.
struct THandleTable {
    // Guards Objects and Next; it is not held during a wait.
    std::mutex Lock;
    std::map<uintptr_t, std::shared_ptr<TWaitObject>> Objects;
    // Starts above zero, so no handle equals the null that reports failure.
    uintptr_t Next = 0x1000;
};

THandleTable& Handles() {
    // Built on first use, so an event with static storage in another source file finds it ready,
    // and it outlives any such object that registered while being constructed.
    static THandleTable t;
    return t;
}

// Gives the table its own reference to Object. Handles run 0x1000, 0x1004, 0x1008 and so on.
HANDLE Register(std::shared_ptr<TWaitObject> Object) {
    THandleTable& t = Handles();
    std::lock_guard<std::mutex> g(t.Lock);
    uintptr_t h = t.Next;
    t.Next += 4;
    t.Objects.emplace(h, std::move(Object));
    return reinterpret_cast<HANDLE>(h);
}

// Returns a shared reference, so an object found here survives an Unregister by another thread
// during a wait.
std::shared_ptr<TWaitObject> Find(HANDLE Handle) {
    THandleTable& t = Handles();
    std::lock_guard<std::mutex> g(t.Lock);
    auto it = t.Objects.find(reinterpret_cast<uintptr_t>(Handle));
    if (it == t.Objects.end()) return nullptr;
    return it->second;
}

bool Unregister(HANDLE Handle) {
    THandleTable& t = Handles();
    std::lock_guard<std::mutex> g(t.Lock);
    return t.Objects.erase(reinterpret_cast<uintptr_t>(Handle)) > 0;
}

// A handle of another kind fails just as an unknown one does, which keeps SetEvent, for example,
// off a thread's object.
std::shared_ptr<TWaitObject> FindKind(HANDLE Handle, TWaitObject::TKind Kind) {
    std::shared_ptr<TWaitObject> o = Find(Handle);
    if (!o || o->Kind != Kind) {
        Windows::SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return o;
}

} // namespace

} // namespace Syncobjs

using Syncobjs::TWaitObject;

// The base has nothing to wait on, so it reports an error at once.
TWaitResult TSynchroObject::WaitFor(uint32_t /*Timeout*/) {
    return wrError;
}

THandleObject::~THandleObject() {
    // The result is ignored: the handle may already have been closed through CloseHandle, and as
    // values are not reused this cannot hit another object.
    if (FHandle) Syncobjs::Unregister(FHandle);
}

// Must run in the constructor of each derived class, since WaitFor and the signalling methods use
// FObject without a null check.
void THandleObject::Attach(std::shared_ptr<Syncobjs::TWaitObject> Object) {
    FObject = std::move(Object);
    FHandle = Syncobjs::Register(FObject);
}

TWaitResult THandleObject::WaitFor(uint32_t Timeout) {
    FLastError.store(0);
    // Goes past the handle table, so it works even after CloseHandle on this handle.
    return FObject->Wait(Timeout) ? wrSignaled : wrTimeout;
}

TEvent::TEvent(void* /*EventAttributes*/, bool ManualReset, bool InitialState, const AnsiString& /*Name*/,
               bool /*UseCOMWait*/) {
    Attach(std::make_shared<TWaitObject>(TWaitObject::okEvent, InitialState ? 1 : 0, 1, ManualReset));
}

TEvent::TEvent(bool UseCOMWait) : TEvent(nullptr, true, false, AnsiString(), UseCOMWait) {}

void TEvent::SetEvent() {
    FObject->Set();
}

void TEvent::ResetEvent() {
    FObject->Reset();
}

TSemaphore::TSemaphore(void* /*SemaphoreAttributes*/, int32_t AInitialCount, int32_t AMaximumCount,
                       const AnsiString& /*Name*/, bool /*UseCOMWait*/) {
    // Checked before Attach, so nothing is registered when this raises.
    if (AMaximumCount < 1 || AInitialCount < 0 || AInitialCount > AMaximumCount)
        Sysutils::RaiseLastOSError(ERROR_INVALID_PARAMETER);
    Attach(std::make_shared<TWaitObject>(TWaitObject::okSemaphore, AInitialCount, AMaximumCount, false));
}

TSemaphore::TSemaphore(bool UseCOMWait) : TSemaphore(nullptr, 1, 1, AnsiString(), UseCOMWait) {}

void TSemaphore::Acquire() {
    WaitFor(INFINITE);
}

void TSemaphore::Release() {
    // Raises when the count is already at its maximum, such as a Release without an Acquire on a
    // default semaphore (1 of 1).
    Release(1);
}

int32_t TSemaphore::Release(int32_t AReleaseCount) {
    int32_t previous = 0;
    // Add returns false for both causes; the amount tells them apart.
    if (!FObject->Add(AReleaseCount, previous))
        Sysutils::RaiseLastOSError(AReleaseCount < 1 ? ERROR_INVALID_PARAMETER : ERROR_TOO_MANY_POSTS);
    return previous;
}

namespace Windows {

HANDLE CreateEvent(void* /*Attributes*/, BOOL ManualReset, BOOL InitialState, const char* /*Name*/) {
    return Syncobjs::Register(
        std::make_shared<TWaitObject>(TWaitObject::okEvent, InitialState ? 1 : 0, 1, ManualReset != 0));
}

HANDLE CreateSemaphore(void* /*Attributes*/, LONG InitialCount, LONG MaximumCount, const char* /*Name*/) {
    if (MaximumCount < 1 || InitialCount < 0 || InitialCount > MaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Syncobjs::Register(
        std::make_shared<TWaitObject>(TWaitObject::okSemaphore, InitialCount, MaximumCount, false));
}

BOOL SetEvent(HANDLE Event) {
    auto o = Syncobjs::FindKind(Event, TWaitObject::okEvent);
    if (!o) return 0;
    o->Set();
    return 1;
}

BOOL ResetEvent(HANDLE Event) {
    auto o = Syncobjs::FindKind(Event, TWaitObject::okEvent);
    if (!o) return 0;
    o->Reset();
    return 1;
}

BOOL ReleaseSemaphore(HANDLE Semaphore, LONG ReleaseCount, LONG* PreviousCount) {
    auto o = Syncobjs::FindKind(Semaphore, TWaitObject::okSemaphore);
    if (!o) return 0;
    // Checked ahead of Add, so that a refusal by Add can only mean the maximum.
    if (ReleaseCount < 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int32_t previous = 0;
    if (!o->Add(ReleaseCount, previous)) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return 0;
    }
    if (PreviousCount) *PreviousCount = previous;
    return 1;
}

HANDLE CreateThread(void* /*Attributes*/, size_t /*StackSize*/, LPTHREAD_START_ROUTINE Start, void* Parameter,
                    DWORD /*CreationFlags*/, DWORD* ThreadId) {
    if (Start == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto ended = std::make_shared<TWaitObject>(TWaitObject::okThread, 0, 1, true);
    struct TStartup {
        std::mutex Lock;
        std::condition_variable Ready;
        DWORD Id = 0;
    };
    // Shared with the thread, which may still be in notify_all when this function has returned.
    auto startup = std::make_shared<TStartup>();
    try {
        std::thread t([Start, Parameter, ended, startup] {
            // The thread's message queue exists before anyone learns its id, so that messages
            // posted to it at once (notifications of a device opened for it) wait for its loop.
            MSG m;
            Windows::PeekMessage(m, nullptr, 0, 0, PM_NOREMOVE);
            {
                std::lock_guard<std::mutex> g(startup->Lock);
                startup->Id = Thread::CurrentThreadID();
            }
            startup->Ready.notify_all();
            // The return value is dropped. Start must not let an exception out, as std::thread
            // would then terminate the program.
            Start(Parameter);
            ended->Set();
        });
        // Nobody joins the thread; its end is seen only through the ended object.
        t.detach();
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DWORD id;
    {
        std::unique_lock<std::mutex> g(startup->Lock);
        // Holds the caller until the id is published, which also covers a thread that published it
        // before this wait began.
        startup->Ready.wait(g, [&] { return startup->Id != 0; });
        id = startup->Id;
    }
    if (ThreadId) *ThreadId = id;
    // Start may have returned by now; the count stays 1, so a later wait still succeeds.
    return Syncobjs::Register(ended);
}

DWORD WaitForSingleObject(HANDLE Handle, DWORD Milliseconds) {
    // Accepts all kinds of object, hence Find and not FindKind. A timeout of 0 only polls.
    auto o = Syncobjs::Find(Handle);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return o->Wait(Milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL CloseHandle(HANDLE Handle) {
    if (!Syncobjs::Unregister(Handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return 1;
}

int32_t InterlockedIncrement(std::atomic<int32_t>& Target) {
    // fetch_add returns the old value: with Target at 5 this returns 6.
    return Target.fetch_add(1) + 1;
}
int32_t InterlockedDecrement(std::atomic<int32_t>& Target) {
    return Target.fetch_sub(1) - 1;
}
int32_t InterlockedExchange(std::atomic<int32_t>& Target, int32_t Value) {
    return Target.exchange(Value);
}
int32_t InterlockedExchangeAdd(std::atomic<int32_t>& Target, int32_t Value) {
    return Target.fetch_add(Value);
}
int32_t InterlockedCompareExchange(std::atomic<int32_t>& Target, int32_t Exchange, int32_t Comparand) {
    // On a mismatch the call loads the current value into Comparand; on a match Comparand already
    // equals it. With Target 7, Comparand 3 stores nothing and Comparand 7 stores Exchange; both
    // return 7.
    Target.compare_exchange_strong(Comparand, Exchange);
    return Comparand;
}

int32_t InterlockedIncrement(int32_t* Target) {
    // std::atomic_ref needs a suitably aligned integer, and other threads must not access it
    // non-atomically at the same time.
    return std::atomic_ref<int32_t>(*Target).fetch_add(1) + 1;
}
int32_t InterlockedDecrement(int32_t* Target) {
    return std::atomic_ref<int32_t>(*Target).fetch_sub(1) - 1;
}
int32_t InterlockedExchange(int32_t* Target, int32_t Value) {
    return std::atomic_ref<int32_t>(*Target).exchange(Value);
}
int32_t InterlockedExchangeAdd(int32_t* Target, int32_t Value) {
    return std::atomic_ref<int32_t>(*Target).fetch_add(Value);
}
int32_t InterlockedCompareExchange(int32_t* Target, int32_t Exchange, int32_t Comparand) {
    std::atomic_ref<int32_t>(*Target).compare_exchange_strong(Comparand, Exchange);
    return Comparand;
}

} // namespace Windows
