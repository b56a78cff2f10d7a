#include "platform/rtl/messages.h"
#include "platform/rtl/thread.h"
#include "platform/rtl/winbase.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <unistd.h>

namespace Windows {

namespace {

struct Queue {
    std::mutex Lock;
    std::condition_variable Posted;
    std::deque<MSG> Items;
    std::function<void()> Wake; // the window queue's only
};

// The main thread's queue: messages to windows and thread messages to the main thread.
Queue& WindowQueue() {
    static Queue q;
    return q;
}

// The queues of the other threads by thread id. Never destroyed, so that a worker ending while the
// process exits still finds the table.
struct TThreadQueues {
    std::mutex Lock;
    std::map<DWORD, std::shared_ptr<Queue>> Items;
};

TThreadQueues& ThreadQueues() {
    static TThreadQueues* t = new TThreadQueues;
    return *t;
}

std::shared_ptr<Queue> ThreadQueue(DWORD ThreadId, bool Create) {
    TThreadQueues& t = ThreadQueues();
    std::lock_guard<std::mutex> g(t.Lock);
    auto it = t.Items.find(ThreadId);
    if (it != t.Items.end()) return it->second;
    if (!Create) return nullptr;
    auto q = std::make_shared<Queue>();
    t.Items.emplace(ThreadId, q);
    return q;
}

// The calling worker's hold on its queue; the queue leaves the table when the thread ends, so that a
// later thread given the same id starts with an empty one.
struct TOwnQueue {
    DWORD Id = 0;
    std::shared_ptr<Queue> Items;

    ~TOwnQueue() {
        if (!Items) return;
        TThreadQueues& t = ThreadQueues();
        std::lock_guard<std::mutex> g(t.Lock);
        auto it = t.Items.find(Id);
        if (it != t.Items.end() && it->second == Items) t.Items.erase(it);
    }
};

thread_local TOwnQueue GOwnQueue;

Queue& CurrentQueue() {
    if (Thread::IsMainThread()) return WindowQueue();
    if (!GOwnQueue.Items) {
        GOwnQueue.Id = Thread::CurrentThreadID();
        GOwnQueue.Items = ThreadQueue(GOwnQueue.Id, true);
    }
    return *GOwnQueue.Items;
}

// Whether a thread of this id runs in this process (thread ids are the system's task ids).
bool ThreadRuns(DWORD ThreadId) {
    if (ThreadId == 0) return false;
    std::string path = "/proc/self/task/" + std::to_string(ThreadId);
    return ::access(path.c_str(), F_OK) == 0;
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

void Post(Queue& q, HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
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
    Thread::AnnounceProgress();
    if (wake) wake();
}

} // namespace

bool PostMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    Post(WindowQueue(), Wnd, Msg, WParam, LParam);
    return true;
}

bool PostThreadMessage(DWORD ThreadId, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (ThreadId == Thread::MainThreadID()) return PostMessage(nullptr, Msg, WParam, LParam);
    std::shared_ptr<Queue> q = ThreadQueue(ThreadId, false);
    // A thread that has not yet called a message function gets its queue now, so that nothing posted
    // to it between its start and its first GetMessage is lost.
    if (!q && ThreadRuns(ThreadId)) q = ThreadQueue(ThreadId, true);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    Post(*q, nullptr, Msg, WParam, LParam);
    return true;
}

void PostQuitMessage(int ExitCode) {
    PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(static_cast<intptr_t>(ExitCode)), 0);
}

bool PeekMessage(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax, UINT RemoveMsg) {
    Queue& q = CurrentQueue();
    std::lock_guard<std::mutex> g(q.Lock);
    return TakeLocked(q, Msg, Wnd, MsgFilterMin, MsgFilterMax, (RemoveMsg & PM_REMOVE) != 0);
}

bool GetMessage(MSG& Msg, HWND Wnd, UINT MsgFilterMin, UINT MsgFilterMax) {
    Queue& q = CurrentQueue();
    std::unique_lock<std::mutex> g(q.Lock);
    q.Posted.wait(g, [&] { return TakeLocked(q, Msg, Wnd, MsgFilterMin, MsgFilterMax, true); });
    return Msg.message != WM_QUIT;
}

bool WaitMessage(uint32_t TimeoutMs) {
    Queue& q = CurrentQueue();
    std::unique_lock<std::mutex> g(q.Lock);
    return q.Posted.wait_for(g, std::chrono::milliseconds(TimeoutMs), [&] { return !q.Items.empty(); });
}

size_t QueuedCount() {
    Queue& q = CurrentQueue();
    std::lock_guard<std::mutex> g(q.Lock);
    return q.Items.size();
}

void DiscardMessagesFor(HWND Wnd) {
    Queue& q = WindowQueue();
    std::lock_guard<std::mutex> g(q.Lock);
    for (auto it = q.Items.begin(); it != q.Items.end();) {
        if (it->hwnd == Wnd && it->message != WM_QUIT)
            it = q.Items.erase(it);
        else
            ++it;
    }
}

void SetWakeHook(std::function<void()> Hook) {
    Queue& q = WindowQueue();
    std::lock_guard<std::mutex> g(q.Lock);
    q.Wake = std::move(Hook);
}

} // namespace Windows
