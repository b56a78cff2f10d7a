// Screen, work area and taskbar geometry; window and owner lookups; hit testing; keyboard, hint and
// locale helpers; the nesting wait cursor.
#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils.h"
#include "controls/foundation/clvclutils_internal.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winuser.h"
#include "tests/controls/foundation/cldraw_fixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace clvclutils_desktop_test {

using namespace Clvclutils;

namespace {

class ClDesktop : public ::testing::Test {
protected:
    void SetUp() override { Gdi::SetScreenSize(1000, 800); }
    void TearDown() override {
        for (HWND w : FWindows)
            Windows::DestroyWindow(w);
        Gdi::SetScreenSize(0, 0);
        Gdi::SetScreensOverride({});
    }
    // A window of a class of its own name (the taskbar and its notification area are found by class).
    HWND Window(const char* ClassName, HWND Parent, TRect R) {
        WNDCLASS wc;
        if (!Windows::GetClassInfo(HInstance, ClassName, wc)) {
            wc.lpfnWndProc = Windows::DefWindowProc;
            wc.hInstance = HInstance;
            wc.lpszClassName = ClassName;
            Windows::RegisterClass(wc);
        }
        HWND w = Windows::CreateWindowEx(0, ClassName, "", Parent != nullptr ? WS_CHILD : WS_POPUP, R.Left,
                                         R.Top, R.Width(), R.Height(), Parent, nullptr, HInstance, nullptr);
        if (Parent == nullptr) FWindows.push_back(w);
        return w;
    }

private:
    std::vector<HWND> FWindows;
};

} // namespace

TEST_F(ClDesktop, WorkSpaceAndWorkArea) {
    EXPECT_EQ(GetWorkSpaceRect(), (TRect{0, 0, 1000, 800}));
    // Two screens side by side, the second one to the left and higher; the primary one has a panel.
    Gdi::SetScreensOverride(
        {{{0, 0, 1000, 800}, {0, 30, 1000, 800}}, {{-640, -100, 0, 380}, {-640, -100, 0, 380}}});
    EXPECT_EQ(GetWorkSpaceRect(), (TRect{-640, -100, 1000, 800}));
    EXPECT_EQ(GetWorkSpaceLeft(), -640);
    EXPECT_EQ(GetWorkSpaceTop(), -100);
    EXPECT_EQ(GetWorkSpaceRight(), 1000);
    EXPECT_EQ(GetWorkSpaceBottom(), 800);
    EXPECT_EQ(GetDesktopRect(), (TRect{0, 30, 1000, 800}));
    EXPECT_EQ(GetDesktopTop(), 30);
    EXPECT_EQ(GetDesktopLeft(), 0);
    EXPECT_EQ(GetDesktopBottom(), 800);
    EXPECT_EQ(GetDesktopRight(), 1000);
}

TEST_F(ClDesktop, WithoutATaskbar) {
    EXPECT_EQ(GetTaskbarRect(), TRect());
    EXPECT_TRUE(Types::IsRectEmpty(GetTaskbarRect()));
    EXPECT_EQ(GetSysTrayRect(), TRect());
    EXPECT_EQ(GetTaskbarEdge(), tbeBottom);
    // Nothing takes room from the screen: the work area is all of it.
    EXPECT_EQ(GetDesktopRect(), (TRect{0, 0, 1000, 800}));
    EXPECT_EQ(GetWorkSpaceRect(), (TRect{0, 0, 1000, 800}));
}

TEST_F(ClDesktop, OlderSystemsKnowOnlyThePrimaryScreen) {
    Gdi::SetScreensOverride(
        {{{0, 0, 1000, 800}, {0, 0, 1000, 770}}, {{-640, -100, 0, 380}, {-640, -100, 0, 380}}});
    TFlagScope no98(Cltools::IsWin98Up, false), no2000(Cltools::IsWin2000Up, false);
    EXPECT_EQ(GetWorkSpaceRect(), (TRect{0, 0, 1000, 800}));
}

TEST_F(ClDesktop, TaskbarEdges) {
    HWND bar = Window("Shell_TrayWnd", nullptr, {0, 770, 1000, 800});
    struct {
        TRect R;
        TTaskbarEdge Edge;
    } cases[] = {{{0, 770, 1000, 800}, tbeBottom},
                 {{0, 0, 60, 800}, tbeLeft},
                 {{0, 0, 1000, 30}, tbeTop},
                 {{940, 0, 1000, 800}, tbeRight}};
    for (const auto& c : cases) {
        Windows::MoveWindow(bar, c.R.Left, c.R.Top, c.R.Width(), c.R.Height(), false);
        EXPECT_EQ(GetTaskbarRect(), c.R);
        EXPECT_EQ(GetTaskbarEdge(), c.Edge);
    }
    // The notification area is a child of the taskbar; its rectangle is in screen coordinates.
    EXPECT_EQ(GetSysTrayRect(), TRect());
    Window("TrayNotifyWnd", bar, {5, 700, 55, 790});
    EXPECT_EQ(GetSysTrayRect(), (TRect{945, 700, 995, 790}));
}

// Where a minimised window goes is the window system's choice here: the position asked for is not kept.
TEST_F(ClDesktop, MinimizeToTrayMinimises) {
    HWND bar = Window("Shell_TrayWnd", nullptr, {0, 770, 1000, 800});
    Window("TrayNotifyWnd", bar, {900, 2, 990, 28});
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 200, 150);
    form->Show();
    GuiTest::PumpUntilIdle();
    MinimizeToTray(form->GetHandle());
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Windows::IsIconic(form->GetHandle()));
}

TEST_F(ClDesktop, WindowsAndOwners) {
    auto form = std::make_unique<TForm>(nullptr);
    auto* left = new TPanel(form.get());
    left->SetParent(form.get());
    auto* right = new TPanel(form.get());
    right->SetParent(form.get());
    auto* inner = new TPanel(form.get());
    inner->SetParent(right);
    form->HandleNeeded();
    EXPECT_EQ(FindVCLChild(form.get(), right->GetHandle()), right);
    EXPECT_EQ(FindVCLChild(form.get(), left->GetHandle()), left);
    EXPECT_EQ(FindVCLChild(form.get(), inner->GetHandle()), nullptr); // not a direct child
    EXPECT_EQ(FindVCLChild(form.get(), nullptr), nullptr);
    EXPECT_EQ(GetTopWindowHandle(inner->GetHandle()), form->GetHandle());

    // Owner chains: a plain component owned by the inner panel, whose owner is the form.
    auto* plain = new TComponent(inner);
    EXPECT_EQ(GetOwnerForm(plain), form.get());
    EXPECT_EQ(GetOwnerForm(form.get()), form.get());
    EXPECT_EQ(GetOwnerFrameForm(plain), form.get());
    EXPECT_EQ(GetTopOwnerControl(plain), inner);
    EXPECT_EQ(GetTopOwnerControl(inner), inner);
    // A chain without a form or a control: nil, or the framework's invalid cast.
    TComponent root(nullptr);
    auto* lone = new TComponent(&root);
    EXPECT_EQ(GetOwnerForm(lone), nullptr);
    EXPECT_THROW(GetOwnerFrameForm(lone), EInvalidCast);
    EXPECT_THROW(GetTopOwnerControl(lone), EInvalidCast);
    // A chain that ends at a windowed control that is no form.
    TPanel top(nullptr);
    auto* owned = new TComponent(&top);
    EXPECT_EQ(GetOwnerFrameForm(owned), &top);
}

TEST_F(ClDesktop, ModalFormVisible) {
    EXPECT_FALSE(ModalFormVisible());
    auto dialog = std::make_unique<TForm>(nullptr);
    bool during = false;
    // A message handled inside the modal loop looks and closes the dialog.
    dialog->SetWindowProc([&, old = dialog->GetWindowProc()](TMessage& M) {
        if (M.Msg == WM_APP) {
            during = ModalFormVisible();
            dialog->SetModalResult(mrOk);
        }
        old(M);
    });
    Windows::PostMessage(dialog->GetHandle(), WM_APP, 0, 0);
    EXPECT_EQ(dialog->ShowModal(), mrOk);
    EXPECT_TRUE(during);
    EXPECT_FALSE(ModalFormVisible());
}

TEST(ClHitTest, BandsAndCorners) {
    const TRect r{0, 0, 100, 100};
    struct {
        TPoint P;
        int Code;
    } cases[] = {
        {{-1, 50}, HTNOWHERE},     {{100, 50}, HTNOWHERE},    {{50, 100}, HTNOWHERE},
        {{3, 50}, HTLEFT},       // the left band is 4 wide (0..3)
        {{4, 50}, HTCLIENT},     //
        {{95, 50}, HTRIGHT},     // the right band is 5 wide (95..99)
        {{94, 50}, HTCLIENT},    //
        {{50, 3}, HTTOP},        //
        {{50, 95}, HTBOTTOM},    //
        {{2, 10}, HTTOPLEFT},    // corners of 10: y <= 10
        {{2, 11}, HTLEFT},       //
        {{2, 89}, HTBOTTOMLEFT}, // y >= 100 - 10 - 1
        {{10, 1}, HTTOPLEFT},    //
        {{89, 1}, HTTOPRIGHT},   //
        {{10, 97}, HTBOTTOMLEFT},  {{89, 97}, HTBOTTOMRIGHT}, {{97, 10}, HTTOPRIGHT}, //
        {{97, 89}, HTBOTTOMRIGHT}, {{50, 50}, HTCLIENT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitTest(r, c.P, 10, 4), c.Code) << c.P.X << "," << c.P.Y;
}

TEST(ClInputHelpers, KeyboardTimes) {
    using Internal::KeybTimeFromSetting;
    EXPECT_EQ(KeybTimeFromSetting(SPI_GETKEYBOARDSPEED, 31), 31);
    EXPECT_EQ(KeybTimeFromSetting(SPI_GETKEYBOARDSPEED, 0), 1000);
    EXPECT_EQ(KeybTimeFromSetting(SPI_GETKEYBOARDDELAY, 0), 250);
    EXPECT_EQ(KeybTimeFromSetting(SPI_GETKEYBOARDDELAY, 3), 1000);
    EXPECT_EQ(KeybTimeFromSetting(SPI_GETWHEELSCROLLLINES, 3), 3);
    // The system's own settings: fastest repeat, a delay of 1.
    EXPECT_EQ(GetKeybTimes(SPI_GETKEYBOARDSPEED), 31);
    EXPECT_EQ(GetKeybTimes(SPI_GETKEYBOARDDELAY), 500);
    EXPECT_EQ(GetKeybTimes(SPI_GETWHEELSCROLLLINES), 3);
}

TEST(ClInputHelpers, KeysHintsAndDesignators) {
    EXPECT_EQ(ShiftStateToKeyData({ssAlt}), 0x20000000);
    EXPECT_EQ(ShiftStateToKeyData({ssAlt, ssShift}), 0x20000000);
    EXPECT_EQ(ShiftStateToKeyData({ssCtrl, ssShift}), 0);
    // This desktop does not show keyboard cues until Alt is pressed.
    EXPECT_TRUE(Win2KHideUIState());
    EXPECT_EQ(GetShortHintW(u"Save|Saves the file"), u"Save");
    EXPECT_EQ(GetShortHintW(u"|long only"), u"");
    EXPECT_EQ(GetShortHintW(u"no bar"), u"no bar");
    EXPECT_EQ(GetShortHintW(u"a|b|c"), u"a");
    EXPECT_EQ(GetTimeAMChar(), 'A');
    EXPECT_EQ(GetTimePMChar(), 'P');
    AnsiString saved = Sysutils::FormatSettings.TimeAMString;
    Sysutils::FormatSettings.TimeAMString = "";
    EXPECT_EQ(GetTimeAMChar(), '\0');
    Sysutils::FormatSettings.TimeAMString = saved;
    EXPECT_TRUE(RectsIntersect({0, 0, 10, 10}, {9, 9, 20, 20}));
    EXPECT_FALSE(RectsIntersect({0, 0, 10, 10}, {10, 0, 20, 10}));
    EXPECT_FALSE(RectsIntersect({0, 0, 0, 10}, {0, 0, 10, 10}));
}

TEST(ClWaitCursor, Nests) {
    TScreen* screen = Forms::Screen;
    screen->SetCursor(crCross);
    StartWait();
    EXPECT_EQ(screen->GetCursor(), crHourGlass);
    StartWait();
    StopWait();
    EXPECT_EQ(screen->GetCursor(), crHourGlass);
    StopWait();
    EXPECT_EQ(screen->GetCursor(), crCross);
    // Unbalanced: nothing happens.
    screen->SetCursor(crIBeam);
    StopWait();
    EXPECT_EQ(screen->GetCursor(), crIBeam);
    // The cursor to show can be changed.
    WaitCursor = crAppStart;
    StartWait();
    EXPECT_EQ(screen->GetCursor(), crAppStart);
    StopWait();
    WaitCursor = crHourGlass;
    screen->SetCursor(crDefault);
}

} // namespace clvclutils_desktop_test
