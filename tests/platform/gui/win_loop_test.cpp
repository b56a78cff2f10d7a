// The message loop: posted messages from other threads, sent messages across threads, timers, handed
// over thread calls.
#include "win_testutil.h"

#include "platform/gui/extctrls.h"
#include "platform/rtl/testclock.h"
#include "platform/rtl/thread.h"

#include <atomic>
#include <string>
#include <thread>

namespace win_loop_test {

using namespace WinTest;

namespace {

class LoopTest : public FormTest {};

TEST_F(LoopTest, PostMessageFromAnotherThreadArrivesOnTheWindowThreadInOrder) {
    TProbe* p = AddProbe(0, 0, 20, 20);
    Show();
    HWND h = p->GetHandle();
    std::vector<int> seen;
    std::vector<std::thread::id> threads;
    // The lambda replaces the window's procedure, so old keeps a copy of the previous one and
    // every message except the test's own is passed on to it. Without that the probe would lose
    // its normal handling.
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
    // Joining before pumping works because PostMessage only queues. This thread is blocked in
    // join, so the handler runs during the pump below, and seen and threads need no lock.
    worker.join();
    GuiTest::PumpUntilIdle();
    // The count is asserted first because the loop below indexes seen up to N - 1.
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
            // The result travels back as SendMessage's return value in the worker: 21 * 2 = 42.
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
    // The loop has to run before the join: the worker stays inside SendMessage until this thread
    // handles the message, so joining first would leave each waiting for the other.
    EXPECT_TRUE(GuiTest::PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(LoopTest, ThreadSynchronizeRunsOnTheWindowThreadWhileTheLoopRuns) {
    Show();
    std::thread::id ranOn;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // Synchronize returns once the procedure has run, so ranOn is written before done ends the
        // pump.
        TThread::Synchronize(nullptr, [&] { ranOn = std::this_thread::get_id(); });
        done = true;
    });
    EXPECT_TRUE(GuiTest::PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// Timers run on the test clock: they fire exactly when it passes their due times.
TEST_F(LoopTest, WindowTimersFireUntilKilled) {
    TTestClock clock;
    TProbe* p = AddProbe(0, 0, 20, 20);
    Show();
    HWND h = p->GetHandle();
    p->RecordMessages = true;
    Windows::SetTimer(h, 5, 20, nullptr);
    clock.Advance(19);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(p->Only(WM_TIMER).empty()) << "not due yet";
    // This reaches 20 exactly, and a due time that is just reached counts as passed. No pump
    // follows, because Advance itself delivers the timer messages.
    clock.Advance(1);
    EXPECT_EQ(p->Only(WM_TIMER).size(), 1u);
    // The clock now stands at 150: six more periods have ended and the next would end at 160.
    clock.Advance(130);
    EXPECT_EQ(p->Only(WM_TIMER).size(), 7u) << "at 20, 40, ... 140";
    for (const TMessage& m : p->Only(WM_TIMER))
        EXPECT_EQ(m.WParam, 5u);
    Windows::KillTimer(h, 5);
    // The seven earlier ticks would still be counted otherwise. The 60 that follow cover 160, 180
    // and 200, when a live timer would fire.
    p->Log.clear();
    clock.Advance(60);
    EXPECT_TRUE(p->Only(WM_TIMER).empty());
}

TEST(TimerTest, TTimerFiresStopsAndTakesANewInterval) {
    TTestClock clock;
    TTimer timer(nullptr);
    const uint64_t start = Windows::GetTickCount64();
    std::vector<uint64_t> ticks; // when it fired, from the start
    // The timer already runs after construction, so its first period starts here, at 0 on the test
    // clock.
    timer.SetInterval(20);
    timer.SetOnTimer([&](TObject* Sender) {
        EXPECT_EQ(Sender, &timer);
        ticks.push_back(Windows::GetTickCount64() - start);
    });
    clock.Advance(50);
    EXPECT_EQ(ticks, (std::vector<uint64_t>{20, 40}));
    timer.SetEnabled(false);
    clock.Advance(60);
    EXPECT_EQ(ticks.size(), 2u) << "stopped";
    // A longer interval while running slows it down; a new interval counts from when it is set.
    timer.SetEnabled(true);
    // Set at 110, this makes the timer due at 1110, well past the 210 reached next.
    timer.SetInterval(1000);
    clock.Advance(100);
    EXPECT_EQ(ticks.size(), 2u);
    // Counted from 210, the new interval gives 225 and 240, and the advance ends exactly on the
    // second.
    timer.SetInterval(15);
    clock.Advance(30);
    EXPECT_EQ(ticks, (std::vector<uint64_t>{20, 40, 225, 240}));
}

// Advancing steps from one due timer to the next: a timer set by a handler on the way fires on the way,
// timers fire in the order of their due times, and what a handler posts is handled before the next.
TEST_F(LoopTest, AdvanceTimeStepsThroughTimersSetOnTheWay) {
    TTestClock clock;
    TProbe* p = AddProbe(0, 0, 20, 20);
    Show();
    const uint64_t start = Windows::GetTickCount64();
    std::vector<std::string> log;
    auto at = [&] { return std::to_string(Windows::GetTickCount64() - start); };
    p->SetWindowProc([&, old = p->GetWindowProc()](TMessage& M) {
        if (M.Msg == WM_APP + 3) log.push_back("posted " + at());
        old(M);
    });
    // late is created before early, so the expected log shows that due times, not creation order,
    // decide. chained is disabled at once, or it would fire at 25.
    TTimer late(nullptr), early(nullptr), chained(nullptr);
    chained.SetEnabled(false);
    chained.SetInterval(25);
    chained.SetOnTimer([&](TObject*) {
        log.push_back("chained " + at());
        chained.SetEnabled(false);
    });
    late.SetInterval(100);
    late.SetOnTimer([&](TObject*) {
        log.push_back("late " + at());
        late.SetEnabled(false);
    });
    early.SetInterval(30);
    early.SetOnTimer([&](TObject*) {
        log.push_back("early " + at());
        // Each handler stops its own timer so that it logs once; early would otherwise fire again
        // at 60.
        early.SetEnabled(false);
        chained.SetEnabled(true); // due at 55
        // A message posted by a handler is handled before time moves on.
        Windows::PostMessage(p->GetHandle(), WM_APP + 3, 0, 0);
    });
    clock.Advance(200);
    EXPECT_EQ(log, (std::vector<std::string>{"early 30", "posted 30", "chained 55", "late 100"}));
    // The clock goes on to the full 200 although the last timer fired at 100.
    EXPECT_EQ(Windows::GetTickCount64() - start, 200u);
}

TEST(TimerTest, ThreadTimerCallsItsProcedure) {
    TTestClock clock;
    // A plain function pointer is needed as the timer procedure, so the lambda cannot capture; a
    // static is reachable without capturing.
    static int calls = 0;
    // The static outlives the test body, so a repeated run in the same process must start from
    // zero again.
    calls = 0;
    UINT_PTR id = Windows::SetTimer(nullptr, 0, 15, [](HWND, UINT Msg, UINT_PTR, DWORD) {
        EXPECT_EQ(Msg, WM_TIMER);
        ++calls;
    });
    ASSERT_NE(id, 0u);
    clock.Advance(100);
    // Periods of 15 end at 15, 30, ... 90 within the 100; the seventh would end at 105.
    EXPECT_EQ(calls, 6);
    Windows::KillTimer(nullptr, id);
    clock.Advance(50);
    EXPECT_EQ(calls, 6);
}

TEST(LoopOrderTest, QuitEndsGetMessage) {
    Windows::PostQuitMessage(3);
    MSG m;
    bool more = true;
    // Other messages may come out before the quit, so reading goes on until GetMessageEx returns
    // false, for at most 100 messages.
    for (int i = 0; i < 100 && more; ++i)
        more = Windows::GetMessageEx(m, nullptr, 0, 0);
    EXPECT_FALSE(more);
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

} // namespace
} // namespace win_loop_test
