// The message loop: posted messages from other threads, sent messages across threads, timers, handed
// over thread calls.
#include "win_testutil.h"

#include "platform/gui/extctrls.h"
#include "platform/rtl/thread.h"

#include <atomic>
#include <thread>

using namespace WinTest;

namespace {

class LoopTest : public FormTest {};

TEST_F(LoopTest, PostMessageFromAnotherThreadArrivesOnTheWindowThreadInOrder) {
    TProbe* p = AddProbe(0, 0, 20, 20);
    Show();
    HWND h = p->GetHandle();
    std::vector<int> seen;
    std::vector<std::thread::id> threads;
    p->SetWindowProc([&, old = p->GetWindowProc()](TMessage& M) {
        if (M.Msg == WM_APP + 1) {
            seen.push_back(static_cast<int>(M.WParam));
            threads.push_back(std::this_thread::get_id());
            return;
        }
        old(M);
    });
    constexpr int N = 2000;
    std::thread worker([h] {
        for (int i = 0; i < N; ++i)
            Windows::PostMessage(h, WM_APP + 1, static_cast<WPARAM>(i), 0);
    });
    worker.join();
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(static_cast<int>(seen.size()), N);
    for (int i = 0; i < N; ++i)
        ASSERT_EQ(seen[static_cast<size_t>(i)], i);
    for (auto id : threads)
        ASSERT_EQ(id, std::this_thread::get_id());
}

TEST_F(LoopTest, SendMessageFromAnotherThreadRunsOnTheWindowThreadAndWaits) {
    TProbe* p = AddProbe(0, 0, 20, 20);
    Show();
    HWND h = p->GetHandle();
    std::thread::id ranOn;
    p->SetWindowProc([&, old = p->GetWindowProc()](TMessage& M) {
        if (M.Msg == WM_APP + 2) {
            ranOn = std::this_thread::get_id();
            M.Result = static_cast<LRESULT>(M.WParam * 2);
            return;
        }
        old(M);
    });
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        answer = Windows::SendMessage(h, WM_APP + 2, 21, 0);
        done = true;
    });
    for (int i = 0; i < 500 && !done; ++i)
        GuiTest::PumpFor(5);
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(LoopTest, ThreadSynchronizeRunsOnTheWindowThreadWhileTheLoopRuns) {
    Show();
    std::thread::id ranOn;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        TThread::Synchronize(nullptr, [&] { ranOn = std::this_thread::get_id(); });
        done = true;
    });
    for (int i = 0; i < 500 && !done; ++i)
        GuiTest::PumpFor(5);
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(LoopTest, WindowTimersFireUntilKilled) {
    TProbe* p = AddProbe(0, 0, 20, 20);
    Show();
    HWND h = p->GetHandle();
    p->RecordMessages = true;
    Windows::SetTimer(h, 5, 20, nullptr);
    GuiTest::PumpFor(150);
    int fired = static_cast<int>(p->Only(WM_TIMER).size());
    EXPECT_GE(fired, 2);
    EXPECT_LE(fired, 8);
    for (const TMessage& m : p->Only(WM_TIMER))
        EXPECT_EQ(m.WParam, 5u);
    Windows::KillTimer(h, 5);
    p->Log.clear();
    GuiTest::PumpFor(60);
    EXPECT_TRUE(p->Only(WM_TIMER).empty());
}

TEST(TimerTest, TTimerFiresStopsAndTakesANewInterval) {
    TTimer timer(nullptr);
    int ticks = 0;
    timer.SetInterval(20);
    timer.SetOnTimer([&](TObject* Sender) {
        EXPECT_EQ(Sender, &timer);
        ++ticks;
    });
    // Pumped until two ticks came (a loaded machine may starve the loop for a while).
    for (int waited = 0; ticks < 2 && waited < 3000; waited += 10) GuiTest::PumpFor(10);
    EXPECT_GE(ticks, 2);
    timer.SetEnabled(false);
    int stopped = ticks;
    GuiTest::PumpFor(60);
    EXPECT_EQ(ticks, stopped);
    // A longer interval while running slows it down.
    timer.SetEnabled(true);
    timer.SetInterval(1000);
    ticks = 0;
    GuiTest::PumpFor(100);
    EXPECT_EQ(ticks, 0);
    timer.SetInterval(15);
    for (int waited = 0; ticks < 2 && waited < 3000; waited += 10) GuiTest::PumpFor(10);
    EXPECT_GE(ticks, 2);
}

TEST(TimerTest, ThreadTimerCallsItsProcedure) {
    static int calls = 0;
    calls = 0;
    UINT_PTR id = Windows::SetTimer(nullptr, 0, 15, [](HWND, UINT Msg, UINT_PTR, DWORD) {
        EXPECT_EQ(Msg, WM_TIMER);
        ++calls;
    });
    ASSERT_NE(id, 0u);
    GuiTest::PumpFor(100);
    EXPECT_GE(calls, 2);
    Windows::KillTimer(nullptr, id);
    int n = calls;
    GuiTest::PumpFor(50);
    EXPECT_EQ(calls, n);
}

TEST(LoopOrderTest, QuitEndsGetMessage) {
    Windows::PostQuitMessage(3);
    MSG m;
    bool more = true;
    for (int i = 0; i < 100 && more; ++i)
        more = Windows::GetMessageEx(m, nullptr, 0, 0);
    EXPECT_FALSE(more);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

} // namespace
