// Exceptions that escape handlers run by the message loop: every path comes to the one reporting point
// (Controls::ReportException, here through HandleExceptionHook), and the program goes on.
#include "win_testutil.h"

#include "platform/gui/extctrls.h"
#include "platform/rtl/testclock.h"
#include "platform/rtl/thread.h"

#include <functional>
#include <string>
#include <thread>

namespace reporting_test {

using namespace WinTest;

namespace {

// The state of the handlers below that cannot capture (a timer procedure, a window procedure).
std::string Current; // the case whose handler runs now
bool Raise = false;  // whether it raises
int Runs = 0;        // how often it ran

void Handler(const char* Case) {
    if (Current != Case) return;
    ++Runs;
    if (Raise) throw EConvertError(Case);
}

void RaisingTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    Handler("timer procedure");
}

LRESULT RaisingWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_SETCURSOR) Handler("window-system event");
    return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
}

class ReportingPointTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Controls::HandleExceptionHook = [this](TObject* Sender) {
            try {
                throw;
            } catch (const Exception& e) {
                Reports.push_back({Sender, e.Message()});
            }
        };
    }
    void TearDown() override {
        Controls::HandleExceptionHook = nullptr;
        Forms::Application->SetOnIdle(nullptr);
        Current.clear();
        FormTest::TearDown();
    }
    struct TReport {
        TObject* Sender;
        std::string Message;
        bool operator==(const TReport&) const = default;
    };
    std::vector<TReport> Reports;
};

TEST_F(ReportingPointTest, WhatAHandlerRaisesIsReportedOnceAndTheLoopGoesOn) {
    TTestClock clock;
    TProbe* probe = AddProbe(10, 10, 100, 60);
    probe->SetTabStop(true);
    probe->OnPaintHook = [](TProbe*) { Handler("paint"); };
    probe->SetOnMouseDown([](TObject*, TMouseButton, TShiftState, int, int) { Handler("mouse"); });
    probe->SetOnKeyDown([](TObject*, uint16_t&, TShiftState) { Handler("key"); });
    auto* timer = new TTimer(Form);
    timer->SetInterval(50);
    timer->SetOnTimer([](TObject*) { Handler("timer"); });
    Forms::Application->SetOnIdle([](TObject*, bool& Done) {
        Done = false; // no waiting for the next message
        Handler("idle");
    });
    Show();
    probe->SetFocus();
    GuiTest::PumpUntilIdle();
    ASSERT_TRUE(probe->Focused());

    // A window of a class of its own, outside the control layer: its window procedure runs straight
    // from the window system's mouse event.
    WNDCLASS wc{};
    wc.lpfnWndProc = RaisingWndProc;
    wc.lpszClassName = "KelvorRaisingWindow";
    Windows::RegisterClass(wc);
    HWND raw = Windows::CreateWindowEx(0, "KelvorRaisingWindow", "", WS_POPUP | WS_VISIBLE, 400, 300, 40, 40,
                                       nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(raw, nullptr);
    UINT_PTR procTimer = Windows::SetTimer(nullptr, 0, 30, RaisingTimerProc);

    uint64_t time = 50000;
    struct TCase {
        const char* Name;
        std::function<void()> Run;
        TObject* Sender;
    };
    const TCase cases[] = {
        {"paint", [&] { probe->Invalidate(); }, probe},
        {"mouse", [&] { GuiTest::QtMouseClick(Top(), 30, 30, GuiTest::LeftButton, time += 1000); }, probe},
        {"key",
         [&] {
             GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::A, 0, u"a");
             GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::A);
         },
         probe},
        {"timer", [&] { clock.Advance(50); }, timer},
        {"timer procedure", [&] { clock.Advance(30); }, nullptr},
        {"idle", [&] { Forms::Application->HandleMessage(); }, Forms::Application},
        {"window-system event", [&] { GuiTest::QtMouseMove(raw, 5, 5); }, nullptr},
        {"call handed over by a thread",
         [&] {
             std::thread([] {
                 TThread::Queue(nullptr, [] { Handler("call handed over by a thread"); });
             }).join();
         },
         nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Reports.clear();
        Current = c.Name;
        Runs = 0;
        Raise = true;
        c.Run();
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(Runs, 1);
        EXPECT_EQ(Reports, (std::vector<TReport>{{c.Sender, c.Name}}));
        // The program goes on: the same path runs the handler again.
        Raise = false;
        c.Run();
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(Runs, 2);
        EXPECT_EQ(Reports.size(), 1u);
    }
    Current.clear();
    Windows::KillTimer(nullptr, procTimer);
    Windows::DestroyWindow(raw);
    // What the raising paint left is painted over by the next paint.
    probe->Invalidate();
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(GuiTest::ReadWindow(probe->GetHandle(), true).At(50, 30), ControlTest::Rgb(probe->FillColor));
}

} // namespace
} // namespace reporting_test
