// Kelvor runtime: synchronisation objects (the framework's SyncObjs unit), the handle functions of the
// window system that the sound input and the receive chain call, and atomic updates of shared
// integers.
//
// Events, semaphores and thread handles are kernel-style objects reachable through a HANDLE; the
// classes TEvent and TSemaphore own such an object, so their Handle works with the handle functions
// too. Objects are local to the process: names given at creation are accepted and ignored.
#pragma once

#include "platform/rtl/sysutils.h"
#include "platform/rtl/winbase.h"

#include <atomic>
#include <memory>
#include <mutex>

using HANDLE = void*;

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
constexpr DWORD WAIT_ABANDONED = 0x00000080u;
constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

enum TWaitResult : uint8_t { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

namespace Syncobjs {
// The object behind a handle (defined in syncobjs.cpp).
struct TWaitObject;
} // namespace Syncobjs

// Base of the synchronisation objects.
class TSynchroObject : public TObject {
public:
    AnsiString ClassName() const override { return "TSynchroObject"; }
    virtual void Acquire() {}
    virtual void Release() {}
    virtual TWaitResult WaitFor(uint32_t Timeout = INFINITE);
};

// An object that owns a waitable handle.
class THandleObject : public TSynchroObject {
public:
    ~THandleObject() override;
    THandleObject(const THandleObject&) = delete;
    THandleObject& operator=(const THandleObject&) = delete;
    AnsiString ClassName() const override { return "THandleObject"; }
    // Waits at most Timeout ms (INFINITE: without limit) for the object to be signalled.
    TWaitResult WaitFor(uint32_t Timeout = INFINITE) override;
    HANDLE Handle() const { return FHandle; }
    // The error code of the last failed wait (0 after a successful one).
    int32_t LastError() const { return FLastError.load(); }

protected:
    THandleObject() = default;
    void Attach(std::shared_ptr<Syncobjs::TWaitObject> Object);
    std::shared_ptr<Syncobjs::TWaitObject> FObject;
    HANDLE FHandle = nullptr;
    std::atomic<int32_t> FLastError{0};
};

// An event: signalled by SetEvent, unsignalled by ResetEvent. A manual-reset event stays signalled
// and releases every waiter; an auto-reset event releases one waiter and resets itself.
class TEvent : public THandleObject {
public:
    TEvent(void* EventAttributes, bool ManualReset, bool InitialState, const AnsiString& Name,
           bool UseCOMWait = false);
    // A manual-reset event, initially unsignalled.
    explicit TEvent(bool UseCOMWait = false);
    AnsiString ClassName() const override { return "TEvent"; }
    void SetEvent();
    void ResetEvent();
};

// A manual-reset event, initially unsignalled.
class TSimpleEvent : public TEvent {
public:
    using TEvent::TEvent;
    AnsiString ClassName() const override { return "TSimpleEvent"; }
};

// A counting semaphore with a maximum count. WaitFor takes one count; Release gives counts back.
class TSemaphore : public THandleObject {
public:
    // Raises EOSError (ERROR_INVALID_PARAMETER) when the counts are out of range (initial below 0 or
    // above the maximum, maximum below 1).
    TSemaphore(void* SemaphoreAttributes, int32_t AInitialCount, int32_t AMaximumCount,
               const AnsiString& Name, bool UseCOMWait = false);
    // Initial count 1, maximum 1.
    explicit TSemaphore(bool UseCOMWait = false);
    AnsiString ClassName() const override { return "TSemaphore"; }
    void Acquire() override;
    void Release() override;
    // Gives AReleaseCount counts back and returns the count before. Raises EOSError
    // (ERROR_TOO_MANY_POSTS) and changes nothing when the count would pass the maximum.
    int32_t Release(int32_t AReleaseCount);
};

// A critical section: a lock that the thread holding it may take again (each Enter needs a Leave).
class TCriticalSection : public TSynchroObject {
public:
    TCriticalSection() = default;
    TCriticalSection(const TCriticalSection&) = delete;
    TCriticalSection& operator=(const TCriticalSection&) = delete;
    AnsiString ClassName() const override { return "TCriticalSection"; }
    void Acquire() override { FSection.lock(); }
    void Release() override { FSection.unlock(); }
    void Enter() { FSection.lock(); }
    void Leave() { FSection.unlock(); }
    bool TryEnter() { return FSection.try_lock(); }

private:
    std::recursive_mutex FSection;
};

namespace Windows {

using LPTHREAD_START_ROUTINE = DWORD (*)(void* Parameter);

// An event object; null on failure. Attributes and Name are ignored.
HANDLE CreateEvent(void* Attributes, BOOL ManualReset, BOOL InitialState, const char* Name);
// A semaphore object; null (and ERROR_INVALID_PARAMETER) when InitialCount < 0, MaximumCount < 1 or
// InitialCount > MaximumCount. Attributes and Name are ignored.
HANDLE CreateSemaphore(void* Attributes, LONG InitialCount, LONG MaximumCount, const char* Name);
BOOL SetEvent(HANDLE Event);
BOOL ResetEvent(HANDLE Event);
// Adds ReleaseCount (at least 1) to the count; fails with ERROR_TOO_MANY_POSTS and changes nothing
// when the count would pass the maximum. PreviousCount (may be null) gets the count before.
BOOL ReleaseSemaphore(HANDLE Semaphore, LONG ReleaseCount, LONG* PreviousCount);
// Starts Start(Parameter) on a new thread at once; null when no thread could be started. The handle
// is signalled when the thread has ended; closing it leaves the thread running. ThreadId (may be
// null) gets the thread's system id (Thread::CurrentThreadID inside it); the thread's message queue
// (Windows::PostThreadMessage) exists from its start. Attributes, StackSize and CreationFlags are
// accepted and ignored.
HANDLE CreateThread(void* Attributes, size_t StackSize, LPTHREAD_START_ROUTINE Start, void* Parameter,
                    DWORD CreationFlags, DWORD* ThreadId);
// Waits at most Milliseconds (INFINITE: without limit) for the object: WAIT_OBJECT_0 when it was
// signalled (a semaphore's count or an auto-reset event is taken), WAIT_TIMEOUT, or WAIT_FAILED
// (ERROR_INVALID_HANDLE) for a handle that is not open.
DWORD WaitForSingleObject(HANDLE Handle, DWORD Milliseconds);
// Closes a handle of this unit; the object lives on while other handles or waiters use it.
BOOL CloseHandle(HANDLE Handle);

// Atomic updates of shared 32-bit integers. Increment and Decrement return the new value, Exchange
// and ExchangeAdd the old one, CompareExchange the old one (storing Exchange only when it equalled
// Comparand). The pointer forms work on plain integers that several threads share.
int32_t InterlockedIncrement(std::atomic<int32_t>& Target);
int32_t InterlockedDecrement(std::atomic<int32_t>& Target);
int32_t InterlockedExchange(std::atomic<int32_t>& Target, int32_t Value);
int32_t InterlockedExchangeAdd(std::atomic<int32_t>& Target, int32_t Value);
int32_t InterlockedCompareExchange(std::atomic<int32_t>& Target, int32_t Exchange, int32_t Comparand);
int32_t InterlockedIncrement(int32_t* Target);
int32_t InterlockedDecrement(int32_t* Target);
int32_t InterlockedExchange(int32_t* Target, int32_t Value);
int32_t InterlockedExchangeAdd(int32_t* Target, int32_t Value);
int32_t InterlockedCompareExchange(int32_t* Target, int32_t Exchange, int32_t Comparand);

} // namespace Windows
