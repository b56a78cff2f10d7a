#include "platform/rtl/messages.h"
#include "platform/rtl/winbase.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace Windows {

namespace {

struct Queue {
    std::mutex Lock;
    std::condition_variable Posted;
    std::deque<MSG> Items;
    std::function<void()> Wake;
};

Queue& TheQueue() {
    static Queue q;
    return q;
}

bool Matches(const MSG& m, HWND Wnd, UINT Min, UINT Max) {
    if (Wnd != nullptr && m.hwnd != Wnd && m.message != WM_QUIT) return false;
    if (Min == 0 && Max == 0) return true;
    return m.message >= Min && m.message <= Max;
}

bool TakeLocked(Queue& q, MSG& Msg, HWND Wnd, UINT Min, UINT Max, bool Remove) {
    for (auto it = q.Items.begin(); it != q.Items.end(); ++it) {
        if (!Matches(*it, Wnd, Min, Max)) continue;
        Msg = *it;
        if (Remove) q.Items.erase(it);
        return true;
    }
    return false;
}

} // namespace

bool PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    Queue& q = TheQueue();
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> g(q.Lock);
        MSG m;
        m.hwnd = Wnd;
        m.message = Msg;
        m.wParam = WParam;
        m.lParam = LParam;
        m.time = GetTickCount();
        q.Items.push_back(m);
        wake = q.Wake;
    }
    q.Posted.notify_all();
    if (wake) wake();
    return true;
}

void PostQuitMessage(int ExitCode) {
    PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(ExitCode)), 0);
}

bool PeekMessage(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax, UINT RemoveMsg) {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> g(q.Lock);
    return TakeLocked(q, Msg, Wnd, MsgFilterMin, MsgFilterMax, (RemoveMsg & PM_REMOVE) != 0);
}

bool GetMessage(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax) {
    Queue& q = TheQueue();
    std::unique_lock<std::mutex> g(q.Lock);
    q.Posted.wait(g, [&] { return TakeLocked(q, Msg, Wnd, MsgFilterMin, MsgFilterMax, true); });
    return Msg.message != WM_QUIT;
}

bool WaitMessage(uint32_t TimeoutMs) {
    Queue& q = TheQueue();
    std::unique_lock<std::mutex> g(q.Lock);
    return q.Posted.wait_for(g, std::chrono::milliseconds(TimeoutMs), [&] { return !q.Items.empty(); });
}

size_t QueuedCount() {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> g(q.Lock);
    return q.Items.size();
}

void DiscardMessagesFor(HWND Wnd) {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> g(q.Lock);
    for (auto it = q.Items.begin(); it != q.Items.end();) {
        if (it->hwnd == Wnd && it->message != WM_QUIT)
            it = q.Items.erase(it);
        else
            ++it;
    }
}

void SetWakeHook(std::function<void()> Hook) {
    Queue& q = TheQueue();
    std::lock_guard<std::mutex> g(q.Lock);
    q.Wake = std::move(Hook);
}

} // namespace Windows
