// Kelvor runtime: window messages and the thread-safe message queues.
//
// Any thread may post a message with two pointer-sized parameters to a window handle. Messages to
// windows wait in the window queue, in posting order, until the window thread (the main thread, which
// runs the window system) takes them: the GUI layer's message loop, or a test that drains the queue by
// hand. The GUI layer installs a wake-up hook so that its event loop notices new messages; code below
// the GUI layer (the receive chain) posts its private messages through this queue without depending on
// any GUI code.
//
// Every other thread has a queue of its own for thread messages (PostThreadMessage), such as the
// notifications of the sound input: GetMessage, PeekMessage, WaitMessage and QueuedCount always work
// on the calling thread's queue, so a worker that runs a message loop never takes the window thread's
// messages and the window thread never takes the worker's. A thread message posted to the main thread
// joins the window queue (with a null window). A worker's queue exists from its first message call,
// from the start when it was made by Windows::CreateThread, or from the first message posted to it, and
// goes when the thread ends. The functions live in the namespace Windows with the rest of the
// window-system functions.
#pragma once

#include "platform/rtl/types.h"

#include <functional>

struct HWND__;
using HWND = HWND__*;
using UINT = uint32_t;
using DWORD = uint32_t;
using BOOL = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// A message as it waits in the queue (the fields of the platform's MSG record).
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    TPoint pt;
};

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// PeekMessage options.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

namespace Windows {

// Posts a message to Wnd (the window queue, also for a null Wnd); safe from any thread. Returns false
// only when the queue refuses it (the process is shutting the queue down).
bool PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// Posts a message with a null window to the queue of thread ThreadId (a Thread::CurrentThreadID
// value); safe from any thread. False (ERROR_INVALID_THREAD_ID) when no thread of that id runs in
// this process. Posting WM_QUIT ends the thread's GetMessage loop.
bool PostThreadMessage(DWORD ThreadId, UINT Msg, WPARAM WParam, LPARAM LParam);

// Posts WM_QUIT with the exit code to the window queue; GetMessage returns false when it takes it.
void PostQuitMessage(int ExitCode);

// Takes the oldest message of the calling thread's queue for Wnd (or any window and the thread
// messages when Wnd is null) whose number lies in MsgFilterMin..MsgFilterMax (both 0: any). With
// PM_REMOVE it is taken off the queue.
bool PeekMessage(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax, UINT RemoveMsg);

// Waits until a matching message is queued and takes it; false for WM_QUIT.
bool GetMessage(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax);

// Waits at most TimeoutMs for any message to be queued for the calling thread; true when one waits.
bool WaitMessage(uint32_t TimeoutMs);

// Number of messages waiting in the calling thread's queue (on the window thread: for all windows).
size_t QueuedCount();

// Drops every message in the window queue addressed to Wnd (a window being destroyed).
void DiscardMessagesFor(HWND Wnd);

// The GUI layer's hook, called (from the posting thread) after each post so that the window
// thread wakes up. Passing an empty function removes it.
void SetWakeHook(std::function<void()> Hook);

} // namespace Windows
