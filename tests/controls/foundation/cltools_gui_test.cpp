/*
 * Runs the window, message-pump, keyboard and window-search helpers against the real message queue
 * of the GUI platform layer. Tests make hidden utility windows or small probe windows, send or
 * post messages to them, pump the queue and compare what arrived. Queue and key state are shared
 * by the tests in the process, so a test drains the queue or releases its keys to leave nothing
 * for the next one.
 */
#include "controls/foundation/cltools.h"

#include "platform/gui/testsupport.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace cltools_gui_test {

using namespace Cltools;

namespace {

// Takes every waiting message off the queue; returns the exit code of a WM_QUIT found, or -1.
int DrainQueue() {
    int quit = -1;
    MSG m;
    // Messages are removed without being dispatched, so no window procedure sees them. If several
    // WM_QUIT were waiting, the code of the last one would be returned.
    while (Windows::PeekMessage(m, nullptr, 0, 0, PM_REMOVE))
        if (m.message == WM_QUIT) quit = static_cast<int>(m.wParam);
    return quit;
}

TEST(ClUtilWindow, RoutesMessagesToTheMethodWithPointerSizedParameters) {
    // The handler holds this list by reference, so it has to outlive the window.
    std::vector<TMessage> seen;
    TObject owner;
    HWND wnd = XAllocateHWND(&owner, [&](TMessage& m) {
        // Lower numbers are system messages, such as those a window may get while it is created or
        // destroyed. Leaving them out keeps the count below exact.
        if (m.Msg >= WM_USER) {
            seen.push_back(m);
            // What the handler stores here is what SendMessage returns to its caller.
            m.Result = 1234;
        }
    });
    ASSERT_NE(wnd, nullptr);
    EXPECT_TRUE(Windows::IsWindow(wnd));
    // Values that need all 64 bits come through whole.
    auto wide = static_cast<WPARAM>(0xFEDCBA9876543210ull);
    auto lwide = static_cast<LPARAM>(-0x123456789ABCll);
    EXPECT_EQ(Windows::SendMessage(wnd, WM_USER + 1, wide, lwide), 1234);
    // SendMessage has already run the handler by the time it returns, but a posted message waits
    // in the queue until it is pumped.
    Windows::PostMessage(wnd, WM_USER + 2, 5, 6);
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].WParam, wide);
    EXPECT_EQ(seen[0].LParam, lwide);
    EXPECT_EQ(seen[1].Msg, WM_USER + 2u);
    XDeallocateHWND(wnd);
    EXPECT_FALSE(Windows::IsWindow(wnd));

    // A second window reuses the registered class; a window without a method answers by default.
    HWND plain = XAllocateHWND(nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Windows::SendMessage(plain, WM_USER + 3, 0, 0), 0);
    XDeallocateHWND(plain);
}

TEST(ClMessagePump, DispatchesUntilWmQuitAndPostsItAgain) {
    // A WM_QUIT left by an earlier test would stop the pump before it reached these messages.
    DrainQueue();
    int handled = 0;
    HWND wnd = XAllocateHWND(nullptr, [&](TMessage& m) {
        if (m.Msg == WM_USER + 7) ++handled;
    });
    Windows::PostMessage(wnd, WM_USER + 7, 0, 0);
    Windows::PostMessage(wnd, WM_USER + 7, 0, 0);
    Windows::PostQuitMessage(3);
    // Posted behind the WM_QUIT, this third message must not be handled by the pump. DrainQueue
    // later discards it along with the WM_QUIT.
    Windows::PostMessage(wnd, WM_USER + 7, 0, 0);
    ASSERT_TRUE(OnMessagePump);
    OnMessagePump();
    EXPECT_EQ(handled, 2); // the pump stops at the WM_QUIT
    // The WM_QUIT is still there for the application's own loop, with its exit code.
    EXPECT_EQ(DrainQueue(), 3);
    OnMessagePump(); // an empty queue: returns at once
    XDeallocateHWND(wnd);
}

TEST(ClKeyboard, ShiftStateFollowsTheKeysTakenFromTheQueue) {
    HWND wnd = XAllocateHWND(nullptr, nullptr);
    // The key state changes when a key message is taken from the queue, not when it is posted, so
    // each press is pumped before the state is read.
    auto press = [&](UINT msg, uint16_t vk) {
        GuiTest::PostKey(wnd, msg, vk);
        GuiTest::PumpUntilIdle();
    };
    EXPECT_TRUE(GetShiftState().Empty());
    EXPECT_EQ(GetKeysState(), 0);
    press(WM_KEYDOWN, VK_CONTROL);
    EXPECT_EQ(GetShiftState(), TShiftState{ssCtrl});
    // Control alone gives 8. Shift adds 4, which makes the 12 below.
    EXPECT_EQ(GetKeysState(), 8);
    press(WM_KEYDOWN, VK_SHIFT);
    EXPECT_EQ(GetShiftState(), (TShiftState{ssCtrl, ssShift}));
    EXPECT_EQ(GetKeysState(), 12);
    // Alt arrives through the system-key messages rather than the ordinary ones.
    press(WM_SYSKEYDOWN, VK_MENU);
    EXPECT_TRUE(GetShiftState().Contains(ssAlt));
    press(WM_KEYUP, VK_CONTROL);
    press(WM_KEYUP, VK_SHIFT);
    press(WM_SYSKEYUP, VK_MENU);
    EXPECT_TRUE(GetShiftState().Empty());
    EXPECT_EQ(GetKeysState(), 0);
    XDeallocateHWND(wnd);
}

LRESULT PlainProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
}

TEST(ClWindowSearch, FindsWindowsByText) {
    WNDCLASS cls;
    cls.lpfnWndProc = PlainProc;
    cls.hInstance = HInstance;
    // A class name of its own lets the searches by class tell these two windows from others.
    cls.lpszClassName = "ClSearchProbe";
    Windows::RegisterClass(cls);
    HWND top = Windows::CreateWindowEx(0, "ClSearchProbe", "Kelvor Search Probe", WS_POPUP, 0, 0, 50, 50,
                                       nullptr, nullptr, HInstance, nullptr);
    HWND child = Windows::CreateWindowEx(0, "ClSearchProbe", "Inner Child Caption", WS_CHILD, 0, 0, 10, 10,
                                         top, nullptr, HInstance, nullptr);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(child, nullptr);

    EXPECT_EQ(WindowExists("", "search probe", false), top); // contained, regardless of case
    EXPECT_EQ(LastWin, top);
    // With the last argument true the whole caption must match, still regardless of case, which is
    // why "Inner Child" alone finds nothing below. This search also reaches child windows.
    EXPECT_EQ(WindowExists("", "inner child caption", true), child);
    EXPECT_EQ(LastWin, child);
    EXPECT_EQ(WindowExists("", "Inner Child", true), nullptr);
    EXPECT_EQ(LastWin, child); // kept when nothing is found
    // The child's caption contains this text, but only top-level windows are looked at here.
    EXPECT_EQ(TopWindowExists("", "inner child", false), nullptr);
    EXPECT_EQ(TopWindowExists("", "probe", false), top);
    EXPECT_EQ(TopWindowExists("ClSearchProbe", "Kelvor Search Probe", true), top);
    EXPECT_EQ(TopWindowExists("OtherClass", "Kelvor Search Probe", true), nullptr);
    EXPECT_EQ(WindowExists("ClSearchProbe", "probe", false), nullptr); // a class name without Exact
    EXPECT_EQ(WindowExists("ClSearchProbe", "Kelvor Search Probe", true), top);

    // Destroying a window destroys its children as well, so the child needs no call of its own.
    Windows::DestroyWindow(top);
    EXPECT_EQ(WindowExists("", "Kelvor Search Probe", false), nullptr);
}

} // namespace
} // namespace cltools_gui_test
