// Kelvor runtime: window messages and the thread-safe message queue.
//
// Any thread may post a message with two pointer-sized parameters to a window handle. Messages wait
// in one queue per process, in posting order, until the window thread takes them (the GUI layer's
// message loop, or a test that drains the queue by hand). The GUI layer installs a wake-up hook so
// that its event loop notices new messages; code below the GUI layer (the receive chain) posts its
// private messages through this queue without depending on any GUI code. The functions live in the
// namespace Windows with the rest of the window-system functions.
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

// Posts a message to Wnd; safe from any thread. Returns false only when the queue refuses it
// (the process is shutting the queue down).
bool PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// Posts WM_QUIT with the exit code; GetMessage returns false when it takes it.
void PostQuitMessage(int ExitCode);

// Takes the oldest message for Wnd (or any window when Wnd is null) whose number lies in
// MsgFilterMin..MsgFilterMax (both 0: any). With PM_REMOVE it is taken off the queue.
bool PeekMessage(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax, UINT RemoveMsg);

// Waits until a matching message is queued and takes it; false for WM_QUIT.
bool GetMessage(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax);

// Waits at most TimeoutMs for any message to be queued; true when one waits.
bool WaitMessage(uint32_t TimeoutMs);

// Number of messages waiting (all windows).
size_t QueuedCount();

// Drops every queued message addressed to Wnd (a window being destroyed).
void DiscardMessagesFor(HWND Wnd);

// The GUI layer's hook, called (from the posting thread) after each post so that the window
// thread wakes up. Passing an empty function removes it.
void SetWakeHook(std::function<void()> Hook);

} // namespace Windows
