// Top-level windows headless: moving and sizing by the caption, border and grip (the layer's own
// tracking), size constraints, window state and placement, screens and monitors, the horizontal wheel
// and the characters typed to ANSI and Unicode windows.
#include "win_testutil.h"

#include "platform/gui/menus.h"
#include "platform/gui/stdctrls.h"
#include "platform/gui/winmenu.h"

namespace win_system_test {

using namespace WinTest;

namespace {

class WindowSystemTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Form->SetBorderStyle(bsSizeable);
        Form->SetBounds(100, 80, 400, 300);
    }
    void TearDown() override {
        Gdi::SetScreensOverride({});
        FormTest::TearDown();
    }
    TRect WindowRect() {
        TRect r;
        Windows::GetWindowRect(Top(), r);
        return r;
    }
    // A press at a window point, a move by (DX, DY) and the release, as window-system input.
    void DragBy(TPoint At, int DX, int DY) {
        GuiTest::QtMousePress(Top(), At.X, At.Y, GuiTest::LeftButton, 0, Time += 1000);
        GuiTest::PumpUntilIdle();
        GuiTest::QtMouseMove(Top(), At.X + DX / 2, At.Y + DY / 2, GuiTest::LeftButton);
        GuiTest::PumpUntilIdle();
        // The window has moved under the mouse: the points stay in the window's first coordinates.
        TRect now = WindowRect();
        TPoint end{At.X + DX - (now.Left - Start.Left), At.Y + DY - (now.Top - Start.Top)};
        GuiTest::QtMouseMove(Top(), end.X, end.Y, GuiTest::LeftButton);
        GuiTest::PumpUntilIdle();
        now = WindowRect();
        end = {At.X + DX - (now.Left - Start.Left), At.Y + DY - (now.Top - Start.Top)};
        GuiTest::QtMouseRelease(Top(), end.X, end.Y, GuiTest::LeftButton, 0, Time += 1000);
        GuiTest::PumpUntilIdle();
    }
    TRect Start;
    uint64_t Time = 1000000;
};

TEST_F(WindowSystemTest, CaptionAndBorderDragsMoveAndSizeTheWindow) {
    Show();
    Start = WindowRect();
    int moves = 0, sizes = 0, enter = 0, exit = 0;
    // The counters end with this test, the form later: its own procedure comes back at the end.
    const TWndMethod own = Form->GetWindowProc();
    Form->SetWindowProc([&, old = own](TMessage& M) {
        moves += M.Msg == WM_MOVE;
        sizes += M.Msg == WM_SIZE;
        enter += M.Msg == WM_ENTERSIZEMOVE;
        exit += M.Msg == WM_EXITSIZEMOVE;
        old(M);
    });
    DragBy({150, 8}, 40, 30); // the caption
    TRect moved = Start;
    Types::OffsetRect(moved, 40, 30);
    EXPECT_EQ(WindowRect(), moved);
    EXPECT_EQ(Form->GetLeft(), 140);
    EXPECT_EQ(Form->GetTop(), 110);
    EXPECT_GT(moves, 0);
    EXPECT_EQ(enter, 1);
    EXPECT_EQ(exit, 1);
    Start = WindowRect();
    DragBy({399, 299}, 50, 20); // the bottom-right corner of the sizing frame
    EXPECT_EQ(WindowRect(), (TRect{140, 110, 590, 430}));
    EXPECT_EQ(Form->GetWidth(), 450);
    EXPECT_GT(sizes, 0);
    // Escape during a drag puts the window back.
    Start = WindowRect();
    GuiTest::QtMousePress(Top(), 150, 8, GuiTest::LeftButton, 0, Time += 1000);
    GuiTest::PumpUntilIdle();
    GuiTest::QtMouseMove(Top(), 190, 48, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    EXPECT_NE(WindowRect(), Start);
    GuiTest::PostKey(Top(), WM_KEYDOWN, VK_ESCAPE);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(WindowRect(), Start);
    GuiTest::QtMouseRelease(Top(), 150, 8, GuiTest::LeftButton, 0, Time += 1000);
    GuiTest::PostKey(Top(), WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u));
    GuiTest::PumpUntilIdle();
    Form->SetWindowProc(own);
}

TEST_F(WindowSystemTest, ConstraintsBoundSizingAndSetBounds) {
    TSizeConstraints* c = Form->GetConstraints();
    c->SetMinWidth(250);
    c->SetMinHeight(150);
    c->SetMaxWidth(500);
    c->SetMaxHeight(350);
    Show();
    Form->SetBounds(100, 80, 100, 100);
    EXPECT_EQ(Form->GetWidth(), 250);
    EXPECT_EQ(Form->GetHeight(), 150);
    Form->SetBounds(100, 80, 900, 900);
    EXPECT_EQ(Form->GetWidth(), 500);
    EXPECT_EQ(Form->GetHeight(), 350);
    // The form answers them to WM_GETMINMAXINFO, so the window system keeps to them too.
    MINMAXINFO mm;
    Windows::SendMessage(Top(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    EXPECT_EQ(mm.ptMinTrackSize, (TPoint{250, 150}));
    EXPECT_EQ(mm.ptMaxTrackSize, (TPoint{500, 350}));
    // A drag past the limit stops there, the opposite edge staying put.
    Start = WindowRect();
    DragBy({0, 100}, 400, 0); // the left edge, inwards past the minimum
    EXPECT_EQ(WindowRect().Width(), 250);
    EXPECT_EQ(WindowRect().Right, Start.Right);
    // Tightening the limits resizes at once; a maximum below the minimum follows it.
    c->SetMaxWidth(200);
    EXPECT_EQ(c->GetMaxWidth(), 250);
    c->SetMinWidth(300);
    EXPECT_EQ(Form->GetWidth(), 300);
    EXPECT_EQ(TypInfo::GetOrdProp(c, "MinWidth"), 300);
}

TEST_F(WindowSystemTest, WindowStateFollowsTheWindowAndPlacementKeepsTheNormalRectangle) {
    Show();
    TRect normal = WindowRect();
    Windows::ShowWindow(Top(), SW_SHOWMAXIMIZED);
    EXPECT_EQ(Form->GetWindowState(), wsMaximized) << "the window state follows WM_SIZE";
    EXPECT_EQ(WindowRect(), Forms::Screen->GetWorkAreaRect());
    Windows::ShowWindow(Top(), SW_MINIMIZE);
    EXPECT_EQ(Form->GetWindowState(), wsMinimized);
    WINDOWPLACEMENT wp;
    Windows::GetWindowPlacement(Top(), wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    EXPECT_EQ(wp.flags & WPF_RESTORETOMAXIMIZED, WPF_RESTORETOMAXIMIZED);
    EXPECT_EQ(wp.rcNormalPosition, normal);
    // Restoring a window minimised from the maximised state maximises it again.
    Windows::ShowWindow(Top(), SW_RESTORE);
    EXPECT_TRUE(Windows::IsZoomed(Top()));
    EXPECT_EQ(Form->GetWindowState(), wsMaximized);
    Windows::ShowWindow(Top(), SW_RESTORE);
    EXPECT_EQ(WindowRect(), normal);
    EXPECT_EQ(Form->GetWindowState(), wsNormal);
    // Placement: a new normal rectangle for a maximised window shows on restore.
    Windows::ShowWindow(Top(), SW_SHOWMAXIMIZED);
    Windows::GetWindowPlacement(Top(), wp);
    wp.rcNormalPosition = TRect{10, 20, 310, 220};
    Windows::SetWindowPlacement(Top(), wp);
    Windows::ShowWindow(Top(), SW_RESTORE);
    EXPECT_EQ(WindowRect(), (TRect{10, 20, 310, 220}));
}

TEST_F(WindowSystemTest, ScreensMonitorsAndPopUpsOnTheScreenTheyOpenOn) {
    // Two screens side by side; the second one has a panel at its top.
    Gdi::SetScreensOverride({{TRect{0, 0, 1024, 768}, TRect{0, 0, 1024, 740}},
                             {TRect{1024, 0, 2304, 1024}, TRect{1024, 30, 2304, 1024}}});
    EXPECT_EQ(Windows::GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(Windows::GetSystemMetrics(SM_CXVIRTUALSCREEN), 2304);
    EXPECT_EQ(Windows::GetSystemMetrics(SM_CMONITORS), 2);
    TRect work;
    Windows::SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(work, (TRect{0, 0, 1024, 740}));
    ASSERT_EQ(Forms::Screen->GetMonitorCount(), 2);
    EXPECT_TRUE(Forms::Screen->GetMonitors(0)->GetPrimary());
    EXPECT_EQ(Forms::Screen->GetMonitors(1)->GetWorkareaRect(), (TRect{1024, 30, 2304, 1024}));
    EXPECT_EQ(Forms::Screen->GetDesktopRect(), (TRect{0, 0, 2304, 1024}));
    EXPECT_EQ(Forms::Screen->MonitorFromPoint({3000, 10}, mdNull), nullptr);
    EXPECT_EQ(Forms::Screen->MonitorFromPoint({3000, 10})->GetMonitorNum(), 1) << "the nearest";
    Form->SetBounds(1500, 400, 400, 300);
    Show();
    EXPECT_EQ(Form->GetMonitor()->GetMonitorNum(), 1);
    // Maximised on its own screen's work area.
    Windows::ShowWindow(Top(), SW_SHOWMAXIMIZED);
    EXPECT_EQ(WindowRect(), (TRect{1024, 30, 2304, 1024}));
    Windows::ShowWindow(Top(), SW_RESTORE);
    // A menu opened near the second screen's right edge stays on that screen.
    auto* popup = new TPopupMenu(Form);
    popup->GetItems()->Add(Menus::NewItem("A rather long menu item", 0, false, true, nullptr, 0, "Long1"));
    TRect opened;
    Winmenu::SetPopupShownHook([&](HWND Popup, HMENU) {
        Windows::GetWindowRect(Popup, opened);
        Windows::EndMenu();
    });
    popup->Popup(2290, 1010);
    EXPECT_EQ(opened.Right, 2304);
    EXPECT_EQ(opened.Bottom, 1024);
    EXPECT_GE(opened.Left, 1024);
    // And one on the first screen keeps above the panel at its bottom.
    popup->Popup(1000, 760);
    Winmenu::SetPopupShownHook(nullptr);
    EXPECT_LE(opened.Bottom, 740);
    EXPECT_LE(opened.Right, 1024);
    // A drop-down list near the second screen's bottom right corner opens above its box, on that screen.
    Form->SetBounds(2000, 700, 400, 300);
    auto* combo = new TComboBox(Form);
    combo->SetParent(Form);
    combo->SetBounds(280, Form->GetClientHeight() - 25, 100, 21);
    for (const char* s : {"NAVTEX", "RTTY", "DSC", "SITOR-B", "SAME", "FAX", "PACTOR", "CW"})
        combo->GetItems()->Add(s);
    GuiTest::PumpUntilIdle();
    combo->SetDroppedDown(true);
    COMBOBOXINFO info;
    ASSERT_TRUE(Windows::GetComboBoxInfo(combo->GetHandle(), info));
    TRect box, list;
    Windows::GetWindowRect(combo->GetHandle(), box);
    Windows::GetWindowRect(info.hwndList, list);
    ASSERT_GT(box.Right, 2304) << "the box reaches past the screen";
    EXPECT_EQ(list.Bottom, box.Top);
    EXPECT_EQ(list.Right, 2304);
    EXPECT_GE(list.Top, 30);
    combo->SetDroppedDown(false);
    // A hint by the cursor near a screen's edge stays on that screen, whichever it is.
    THintWindow hint(nullptr);
    TRect size = hint.CalcHintRect(1000, "A hint of some length", nullptr);
    for (TPoint at : {TPoint{2290, 1015}, TPoint{1010, 760}}) {
        SCOPED_TRACE(testing::Message() << at.X << "," << at.Y);
        hint.ActivateHint(Types::Bounds(at.X, at.Y, size.Width(), size.Height()), "A hint of some length");
        TRect placed;
        Windows::GetWindowRect(hint.GetHandle(), placed);
        TRect screen = at.X >= 1024 ? TRect{1024, 0, 2304, 1024} : TRect{0, 0, 1024, 768};
        EXPECT_EQ(placed.Right, screen.Right);
        EXPECT_EQ(placed.Bottom, screen.Bottom);
        EXPECT_GE(placed.Left, screen.Left);
    }
    hint.ReleaseHandle();
}

TEST_F(WindowSystemTest, HorizontalWheelReachesTheFocusedControl) {
    TProbe* p = AddProbe(10, 10, 100, 60);
    p->SetTabStop(true);
    Show();
    p->SetFocus();
    p->RecordMessages = true;
    // The window system's horizontal delta is positive to the left; the platform's to the right.
    GuiTest::QtWheel(Top(), 20, 20, -120, 0, true);
    GuiTest::PumpUntilIdle();
    auto wheels = p->Only(WM_MOUSEHWHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(wheels[0].WParam)), 120);
    EXPECT_EQ(p->Count(WM_MOUSEWHEEL), 0);
}

// Characters typed: ANSI windows get code page bytes ('?' for what the code page lacks), Unicode
// windows UTF-16 units.
LRESULT RecordChars(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
std::vector<WPARAM> Chars;
LRESULT RecordChars(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
    if (Msg == WM_CHAR) Chars.push_back(WParam);
    return Windows::DefWindowProc(Wnd, Msg, WParam, LParam);
}

TEST_F(WindowSystemTest, TypedCharactersForAnsiAndUnicodeWindows) {
    WNDCLASS a;
    a.lpfnWndProc = RecordChars;
    a.lpszClassName = "KelvorAnsiChars";
    Windows::RegisterClass(a);
    WNDCLASS u = a;
    u.lpszClassName = "KelvorUnicodeChars";
    Windows::RegisterClassW(u);
    Show();
    for (const char* cls : {"KelvorAnsiChars", "KelvorUnicodeChars"}) {
        SCOPED_TRACE(cls);
        HWND w = Windows::CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, Top(), nullptr,
                                         HInstance, nullptr);
        bool unicode = std::string(cls) == "KelvorUnicodeChars";
        EXPECT_EQ(Windows::IsWindowUnicode(w), unicode);
        Windows::SetFocus(w);
        Chars.clear();
        // é (in code page 1252), Ж (not in it) and 😀 (beyond the basic plane: a surrogate pair).
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::A, 0, u"\u00E9\u0416\U0001F600");
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::A);
        GuiTest::PumpUntilIdle();
        std::vector<WPARAM> expected =
            unicode ? std::vector<WPARAM>{0xE9, 0x416, 0xD83D, 0xDE00} : std::vector<WPARAM>{0xE9, '?', '?'};
        EXPECT_EQ(Chars, expected);
        Windows::DestroyWindow(w);
    }
    Windows::UnregisterClass("KelvorAnsiChars", HInstance);
    Windows::UnregisterClass("KelvorUnicodeChars", HInstance);
}

} // namespace
} // namespace win_system_test
