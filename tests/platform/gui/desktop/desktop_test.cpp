// Kelvor's windows on a real desktop: an X server with a window manager (with_desktop.sh starts both),
// driven as a user drives them, with synthetic X input (xdotool). Every wait is bounded.
//
// The same program, started with --other-window FILE, shows a plain window of "another program" and
// writes its X window id to FILE.
#include "platform/gui/actnlist.h"
#include "platform/gui/comctrls.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "platform/gui/stdctrls.h"
#include "platform/gui/testsupport.h"
#include "platform/gui/winmenu.h"
#include "tests/platform/gui/desktop/desktop_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using DesktopProcess::SelfPath;
using DesktopProcess::Spawn;

namespace {

// Pumps the message loop until Done answers true or Ms milliseconds pass (a failure); the answer of
// Done. The X server and the window manager answer in their own time: the tests wait for what they
// did, never for a fixed time.
bool WaitFor(const std::function<bool()>& Done, int Ms = 5000) {
    return GuiTest::PumpUntil(Done, uint32_t(Ms));
}

// Runs a command to its end while the loop keeps running (at most 10 s); its standard output.
std::string Command(const std::vector<std::string>& Args) {
    std::string out = "/tmp/kelvor-desktop-" + std::to_string(getpid()) + ".out";
    pid_t pid = Spawn(Args, out);
    if (pid <= 0) return "";
    int status = 0;
    bool done = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 10000);
    if (!done) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    std::ifstream f(out);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::remove(out.c_str());
    return text;
}

std::string Id(uint64_t W) {
    return std::to_string(W);
}

std::string Describe(const TRect& R) {
    return std::to_string(R.Left) + "," + std::to_string(R.Top) + " " + std::to_string(R.Width()) + " x " +
           std::to_string(R.Height());
}

TRect WindowRect(TWinControl* C) {
    TRect r;
    Windows::GetWindowRect(C->GetHandle(), r);
    return r;
}

// Presses the left button at A, moves to B in five steps and releases it there. The X server hands the
// press, the moves and the release to the window manager in their order, so a drag on its frame needs
// no waiting. A press on the program's own window (a size grip) reaches the program first, which hands
// the drag over to the window manager: then the moves wait until HandedOver tells that the program
// did, and the window follows the pointer (each wait bounded; the test checks where the window ends up).
void Drag(TPoint A, TPoint B, TWinControl* HandedOverBy = nullptr,
          const std::function<bool()>& HandedOver = {}) {
    Command({"xdotool", "mousemove", std::to_string(A.X), std::to_string(A.Y)});
    Command({"xdotool", "mousedown", "1"});
    if (HandedOverBy != nullptr) {
        EXPECT_TRUE(WaitFor(HandedOver)) << "the program handed the drag over";
    }
    for (int i = 1; i <= 5; ++i) {
        const TRect before = HandedOverBy != nullptr ? WindowRect(HandedOverBy) : TRect{};
        Command({"xdotool", "mousemove", std::to_string(A.X + (B.X - A.X) * i / 5),
                 std::to_string(A.Y + (B.Y - A.Y) * i / 5)});
        if (HandedOverBy != nullptr) WaitFor([&] { return WindowRect(HandedOverBy) != before; });
    }
    Command({"xdotool", "mouseup", "1"});
}

void Click(TPoint P) {
    Command({"xdotool", "mousemove", std::to_string(P.X), std::to_string(P.Y), "click", "1"});
}

void DoubleClick(TPoint P) {
    Command({"xdotool", "mousemove", std::to_string(P.X), std::to_string(P.Y), "click", "--repeat", "2",
             "--delay", "80", "1"});
}

// The client windows in the window manager's stacking order, bottom first.
std::vector<uint64_t> Stacking() {
    std::string s = Command({"xprop", "-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<uint64_t> v;
    size_t p = s.find('#');
    while (p != std::string::npos && (p = s.find("0x", p)) != std::string::npos) {
        v.push_back(std::stoull(s.substr(p), nullptr, 16));
        p += 2;
    }
    return v;
}

// Whether the window manager has an X window maximised.
bool WindowManagerMaximised(uint64_t W) {
    return Command({"xprop", "-id", Id(W), "_NET_WM_STATE"}).find("_NET_WM_STATE_MAXIMIZED_VERT") !=
           std::string::npos;
}

bool Above(uint64_t A, uint64_t B) {
    std::vector<uint64_t> s = Stacking();
    auto a = std::find(s.begin(), s.end(), A), b = std::find(s.begin(), s.end(), B);
    return a != s.end() && b != s.end() && a > b;
}

// Where the window system has an X window: its position on the screen and its size (by xwininfo).
TRect XGeometry(uint64_t W) {
    std::string s = Command({"xwininfo", "-id", Id(W)});
    auto value = [&](const char* Name) {
        size_t p = s.find(Name);
        return p == std::string::npos ? -1 : std::atoi(s.c_str() + p + std::strlen(Name));
    };
    return Types::Bounds(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                         value("Height:"));
}

// The messages a form received that tell of activation, geometry and state.
struct TMessageLog {
    int AppOff = 0, AppOn = 0, NcOff = 0, Inactive = 0, CancelMode = 0, SizeRestored = 0, SizeMinimized = 0,
        SizeMaximized = 0, PosChanged = 0, Move = 0, Size = 0, EnterSizeMove = 0;
    TRect LastPos; // the rectangle the last WM_WINDOWPOSCHANGED reported
};

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TForm(nullptr);
        Form->SetCaption("Kelvor desktop test");
        Form->SetBounds(120, 100, 420, 300);
        Button = new TButton(Form);
        Button->SetParent(Form);
        Button->SetBounds(20, 20, 100, 28);
        Button->SetCaption("Press");
        Button->SetOnClick([this](TObject*) { ++Clicks; });
        Form->AfterConstruction();
        Form->SetWindowProc([this, old = Form->GetWindowProc()](TMessage& M) {
            if (M.Msg == WM_ACTIVATEAPP) (M.WParam != 0 ? Log.AppOn : Log.AppOff)++;
            if (M.Msg == WM_NCACTIVATE && M.WParam == 0) ++Log.NcOff;
            if (M.Msg == WM_ACTIVATE && LOWORD(M.WParam) == WA_INACTIVE) ++Log.Inactive;
            if (M.Msg == WM_CANCELMODE) ++Log.CancelMode;
            if (M.Msg == WM_SIZE && M.WParam == SIZE_RESTORED) ++Log.SizeRestored;
            if (M.Msg == WM_SIZE && M.WParam == SIZE_MINIMIZED) ++Log.SizeMinimized;
            if (M.Msg == WM_SIZE && M.WParam == SIZE_MAXIMIZED) ++Log.SizeMaximized;
            if (M.Msg == WM_SIZE) ++Log.Size;
            if (M.Msg == WM_MOVE) ++Log.Move;
            if (M.Msg == WM_ENTERSIZEMOVE) ++Log.EnterSizeMove;
            if (M.Msg == WM_WINDOWPOSCHANGED) {
                ++Log.PosChanged;
                const auto* pos = reinterpret_cast<const WINDOWPOS*>(M.LParam);
                Log.LastPos = Types::Bounds(pos->x, pos->y, pos->cx, pos->cy);
            }
            old(M);
        });
        Form->Show();
        ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(Form->GetHandle(), Frame); }))
            << "the window manager framed the window";
        ASSERT_TRUE(WaitFor([&] {
            return WindowRect(Form) == (TRect{120, 100, 540, 400});
        })) << "the window keeps the rectangle the program gave it";
        ASSERT_TRUE(Settled());
    }
    void TearDown() override {
        delete Form;
        StopOther();
        GuiTest::PumpUntilIdle();
    }
    // The window system and the layer agree on where the form is: the window manager has placed it and
    // framed it as it is now (a maximised window has other frame widths), and the layer no longer looks
    // for a change of the frame.
    bool Settled() {
        return WaitFor([&] {
            TRect frame;
            const TRect r = WindowRect(Form);
            return !GuiTest::WatchingDesktopFrame(Form->GetHandle()) &&
                   GuiTest::DesktopFrame(Form->GetHandle(), frame) &&
                   XGeometry(Self()) == TRect{r.Left + frame.Left, r.Top + frame.Top, r.Right - frame.Right,
                                              r.Bottom - frame.Bottom};
        });
    }

    // Starts another program's window (at 200, 150, 300 x 200) and waits until it is mapped.
    uint64_t StartOther() {
        std::string file = "/tmp/kelvor-other-" + std::to_string(getpid());
        std::remove(file.c_str());
        Other = Spawn({SelfPath, "--other-window", file});
        uint64_t id = 0;
        WaitFor(
            [&] {
                std::ifstream f(file);
                return static_cast<bool>(f >> id);
            },
            10000);
        std::remove(file.c_str());
        WaitFor([&] { return Stacking().size() >= 2; }, 5000);
        return id;
    }
    void StopOther() {
        DesktopProcess::Stop(Other);
        Other = -1;
    }

    uint64_t Self() { return GuiTest::NativeWindowId(Form->GetHandle()); }
    // Puts an edit on the form below the button, lets the desktop settle and activates the form
    // through the window manager.
    void ActiveWithAnEdit(TEdit*& Edit) {
        Edit = new TEdit(Form);
        Edit->SetParent(Form);
        Edit->SetBounds(20, 80, 150, 24);
        ASSERT_TRUE(Settled());
        Command({"xdotool", "windowactivate", "--sync", Id(Self())});
        ASSERT_TRUE(WaitFor([&] { return Windows::GetActiveWindow() == Form->GetHandle(); }));
    }
    // The layer's window rectangle less the desktop's frame: where the X window should be.
    TRect InsideFrame() {
        TRect r = WindowRect(Form);
        return TRect{r.Left + Frame.Left, r.Top + Frame.Top, r.Right - Frame.Right, r.Bottom - Frame.Bottom};
    }
    LRESULT HitTest(TPoint P) {
        return Windows::SendMessage(Form->GetHandle(), WM_NCHITTEST, 0, PointToLParam(P));
    }

    TForm* Form = nullptr;
    TButton* Button = nullptr;
    TRect Frame;
    int Clicks = 0;
    TMessageLog Log;
    pid_t Other = -1;
};

TEST_F(DesktopTest, TheDesktopFramesTheWindowAndTheClientIsTheLayers) {
    EXPECT_GT(Frame.Top, Frame.Left) << "a caption above the client area";
    TRect client;
    Windows::GetClientRect(Form->GetHandle(), client);
    TRect wr = WindowRect(Form);
    EXPECT_EQ(client.Width(), wr.Width() - Frame.Left - Frame.Right);
    EXPECT_EQ(client.Height(), wr.Height() - Frame.Top - Frame.Bottom);
    EXPECT_EQ(Form->ClientToScreen({0, 0}), (TPoint{wr.Left + Frame.Left, wr.Top + Frame.Top}));
    EXPECT_EQ(XGeometry(Self()), InsideFrame()) << "the X window is where the layer has the client area";
    // The layer answers for the frame it does not draw: caption, sizing corner and edges, client.
    EXPECT_EQ(HitTest({wr.Left + wr.Width() / 2, wr.Top + Frame.Top / 2}), HTCAPTION);
    EXPECT_EQ(HitTest({wr.Right - 1, wr.Bottom - 1}), HTBOTTOMRIGHT);
    EXPECT_EQ(HitTest({wr.Left, wr.Top + wr.Height() / 2}), HTLEFT);
    EXPECT_EQ(HitTest({wr.Left + wr.Width() / 2, wr.Bottom - 1}), HTBOTTOM);
    EXPECT_EQ(HitTest(Form->ClientToScreen({200, 150})), HTCLIENT);
    // The button is where the layer says it is: a click of the window system there presses it.
    TPoint p = Button->ClientToScreen({50, 14});
    Click(p);
    EXPECT_TRUE(WaitFor([&] { return Clicks == 1; }));
    TPoint cursor;
    Windows::GetCursorPos(cursor);
    EXPECT_EQ(cursor, p);
}

TEST_F(DesktopTest, CaptionDragMovesTheWindowAndTheLayerFollows) {
    TRect before = WindowRect(Form);
    TPoint grip{before.Left + before.Width() / 2, before.Top + Frame.Top / 2};
    Log = TMessageLog{};
    Drag(grip, {grip.X + 90, grip.Y + 60});
    TRect expected = before;
    Types::OffsetRect(expected, 90, 60);
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Form) == expected; }))
        << "the layer's rectangle is " << WindowRect(Form).Left << "," << WindowRect(Form).Top;
    EXPECT_EQ(Form->GetLeft(), expected.Left);
    EXPECT_EQ(Form->GetTop(), expected.Top);
    // The program heard of the move as of one of its own.
    EXPECT_GT(Log.PosChanged, 0);
    EXPECT_GT(Log.Move, 0);
    EXPECT_EQ(Log.LastPos, expected);
    EXPECT_EQ(XGeometry(Self()), InsideFrame());
    // Input after the move reaches the moved controls.
    Click(Button->ClientToScreen({50, 14}));
    EXPECT_TRUE(WaitFor([&] { return Clicks == 1; }));
}

TEST_F(DesktopTest, BorderDragResizesWithinTheConstraints) {
    Form->GetConstraints()->SetMinWidth(300);
    Form->GetConstraints()->SetMinHeight(200);
    Form->GetConstraints()->SetMaxWidth(560);
    Form->GetConstraints()->SetMaxHeight(420);
    // The window manager has the limits (of the window inside its frame) before the drag.
    ASSERT_TRUE(WaitFor([&] {
        const std::string hints = Command({"xprop", "-id", Id(Self()), "WM_NORMAL_HINTS"});
        return hints.find("minimum size: " + std::to_string(300 - Frame.Left - Frame.Right)) !=
                   std::string::npos &&
               hints.find("maximum size: " + std::to_string(560 - Frame.Left - Frame.Right)) !=
                   std::string::npos;
    })) << Command({"xprop", "-id", Id(Self()), "WM_NORMAL_HINTS"});
    TRect r = WindowRect(Form);
    TPoint corner{r.Right - 2, r.Bottom - 2};
    Log = TMessageLog{};
    Drag(corner, {corner.X + 60, corner.Y + 40});
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Form).Width() == r.Width() + 60; }))
        << "width " << WindowRect(Form).Width();
    EXPECT_EQ(WindowRect(Form).Height(), r.Height() + 40);
    EXPECT_GT(Log.Size, 0);
    EXPECT_EQ(Log.LastPos, WindowRect(Form));
    EXPECT_EQ(Form->GetClientWidth(), r.Width() + 60 - Frame.Left - Frame.Right);
    EXPECT_EQ(XGeometry(Self()), InsideFrame());
    r = WindowRect(Form);
    corner = {r.Right - 2, r.Bottom - 2};
    Drag(corner, {corner.X + 300, corner.Y + 300});
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Form).Width() == 560 && WindowRect(Form).Height() == 420; }))
        << "the maximum holds: " << WindowRect(Form).Width() << " x " << WindowRect(Form).Height();
    r = WindowRect(Form);
    corner = {r.Right - 2, r.Bottom - 2};
    Drag(corner, {corner.X - 400, corner.Y - 400});
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Form).Width() == 300 && WindowRect(Form).Height() == 200; }))
        << "the minimum holds: " << WindowRect(Form).Width() << " x " << WindowRect(Form).Height();
    EXPECT_EQ(Form->GetWidth(), 300);
}

TEST_F(DesktopTest, MinimiseThenRestoreThroughTheWindowManager) {
    TRect normal = WindowRect(Form);
    Form->SetWindowState(wsMinimized);
    EXPECT_TRUE(WaitFor([&] {
        return Command({"xprop", "-id", Id(Self()), "WM_STATE"}).find("Iconic") != std::string::npos;
    })) << "the window manager iconified the window";
    EXPECT_TRUE(Windows::IsIconic(Form->GetHandle()));
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(Self()));
    EXPECT_NE(Command({"xprop", "-root", "_NET_CLIENT_LIST"}).find(hex), std::string::npos)
        << "the minimised window keeps its entry in the task bar's list";
    // The task bar brings it back: the window manager maps and activates it.
    int restored = Log.SizeRestored;
    Command({"xdotool", "windowactivate", Id(Self())});
    EXPECT_TRUE(WaitFor([&] { return !Windows::IsIconic(Form->GetHandle()); })) << "restored";
    EXPECT_TRUE(WaitFor([&] { return Form->GetWindowState() == wsNormal; }));
    EXPECT_GT(Log.SizeRestored, restored) << "WM_SIZE with SIZE_RESTORED";
    EXPECT_EQ(WindowRect(Form), normal);
    // Minimised by the window manager (its button or key): the layer follows.
    int minimized = Log.SizeMinimized;
    Command({"xdotool", "windowminimize", Id(Self())});
    EXPECT_TRUE(WaitFor([&] { return Windows::IsIconic(Form->GetHandle()); }));
    EXPECT_EQ(Form->GetWindowState(), wsMinimized);
    EXPECT_GT(Log.SizeMinimized, minimized);
    WINDOWPLACEMENT wp;
    Windows::GetWindowPlacement(Form->GetHandle(), wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    EXPECT_EQ(wp.rcNormalPosition, normal);
    Command({"xdotool", "windowactivate", Id(Self())});
    EXPECT_TRUE(WaitFor([&] { return Form->GetWindowState() == wsNormal; }));
}

TEST_F(DesktopTest, MaximiseFillsTheWorkAreaOfTheScreen) {
    ASSERT_EQ(Forms::Screen->GetWidth(), 1024);
    ASSERT_EQ(Forms::Screen->GetHeight(), 768);
    TRect work = Forms::Screen->GetWorkAreaRect();
    auto* status = new TPanel(Form);
    status->SetParent(Form);
    status->SetAlign(alBottom);
    status->SetHeight(20);
    TRect normal = WindowRect(Form);
    Form->SetWindowState(wsMaximized);
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Form) == work; }))
        << "maximised to " << WindowRect(Form).Right << " x " << WindowRect(Form).Bottom;
    EXPECT_TRUE(Windows::IsZoomed(Form->GetHandle()));
    EXPECT_EQ(Form->GetWindowState(), wsMaximized);
    // The bottom of the client area, where a status bar sits, is on the screen.
    TPoint bottom = status->ClientToScreen({0, status->GetHeight()});
    EXPECT_LE(bottom.Y, work.Bottom);
    EXPECT_GE(Form->ClientToScreen({0, 0}).Y, work.Top);
    WINDOWPLACEMENT wp;
    Windows::GetWindowPlacement(Form->GetHandle(), wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(wp.rcNormalPosition, normal);
    Form->SetWindowState(wsNormal);
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Form) == normal; }));
    EXPECT_FALSE(Windows::IsZoomed(Form->GetHandle()));
    // Maximised by the program, restored by the window manager (a double click on its caption): the
    // window manager knows the normal rectangle too.
    Form->SetWindowState(wsMaximized);
    ASSERT_TRUE(WaitFor([&] { return WindowRect(Form) == work; }));
    ASSERT_TRUE(WaitFor([&] { return WindowManagerMaximised(Self()); }));
    ASSERT_TRUE(Settled());
    DoubleClick({work.Left + work.Width() / 2, work.Top + Frame.Top / 2});
    EXPECT_TRUE(WaitFor([&] { return Form->GetWindowState() == wsNormal; }));
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Form) == normal; })) << Describe(WindowRect(Form));
    EXPECT_TRUE(WaitFor([&] { return XGeometry(Self()) == InsideFrame(); }));
}

TEST_F(DesktopTest, TheStatusBarsGripSizesTheWindowThroughTheWindowManager) {
    auto* status = new TStatusBar(Form);
    status->SetParent(Form);
    status->GetPanels()->Add()->SetText("Receiving");
    GuiTest::PumpUntilIdle();
    ASSERT_TRUE(status->ShowsSizeGrip());
    TRect g = status->SizeGripRect();
    TRect r = WindowRect(Form);
    TPoint at = status->ClientToScreen({(g.Left + g.Right) / 2, (g.Top + g.Bottom) / 2});
    Log = TMessageLog{};
    Drag(at, {at.X + 70, at.Y + 50}, Form, [&] { return Log.EnterSizeMove > 0; });
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Form).Width() == r.Width() + 70; }))
        << "width " << WindowRect(Form).Width();
    EXPECT_EQ(WindowRect(Form).Height(), r.Height() + 50);
    EXPECT_EQ(WindowRect(Form).TopLeft(), r.TopLeft()) << "the opposite corner stays";
    EXPECT_EQ(XGeometry(Self()), InsideFrame());
    // The status bar went along with the bottom edge.
    EXPECT_EQ(status->GetTop() + status->GetHeight(), Form->GetClientHeight());
    // The window manager took the drag: a click afterwards reaches the program as usual.
    Click(Button->ClientToScreen({50, 14}));
    EXPECT_TRUE(WaitFor([&] { return Clicks == 1; }));
}

TEST_F(DesktopTest, AFormShownMaximisedFillsTheWorkAreaAndRestoresToItsBounds) {
    TRect work = Forms::Screen->GetWorkAreaRect();
    auto* form = new TForm(nullptr);
    form->SetCaption("Shown maximised");
    form->SetBounds(150, 130, 360, 240);
    form->AfterConstruction();
    form->SetWindowState(wsMaximized);
    form->Show();
    EXPECT_TRUE(WaitFor([&] { return WindowRect(form) == work; })) << Describe(WindowRect(form));
    uint64_t id = GuiTest::NativeWindowId(form->GetHandle());
    EXPECT_TRUE(WaitFor([&] { return WindowManagerMaximised(id); })) << "the window manager has it maximised";
    EXPECT_EQ(form->GetWindowState(), wsMaximized);
    // The window manager's restore gives the bounds the program set.
    TRect frame;
    ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(form->GetHandle(), frame); }));
    DoubleClick({work.Left + work.Width() / 2, work.Top + frame.Top / 2});
    EXPECT_TRUE(WaitFor([&] { return form->GetWindowState() == wsNormal; }));
    EXPECT_TRUE(WaitFor([&] {
        return WindowRect(form) == (TRect{150, 130, 510, 370});
    })) << Describe(WindowRect(form));
    delete form;
}

TEST_F(DesktopTest, MaximisedByTheWindowManagerAndPlacementsAreTrueToIt) {
    TRect normal = WindowRect(Form);
    TRect work = Forms::Screen->GetWorkAreaRect();
    // A double click on the desktop's caption maximises the window (the window manager's doing).
    DoubleClick({normal.Left + normal.Width() / 2, normal.Top + Frame.Top / 2});
    ASSERT_TRUE(WaitFor([&] { return Windows::IsZoomed(Form->GetHandle()); })) << "the layer saw it";
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Form) == work; }))
        << Describe(WindowRect(Form)) << ", X " << Describe(XGeometry(Self()));
    EXPECT_EQ(Form->GetWindowState(), wsMaximized);
    EXPECT_GT(Log.SizeMaximized, 0) << "WM_SIZE with SIZE_MAXIMIZED";
    WINDOWPLACEMENT wp;
    ASSERT_TRUE(Windows::GetWindowPlacement(Form->GetHandle(), wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(wp.rcNormalPosition, normal);
    ASSERT_TRUE(Settled());
    // Placed back as a normal window elsewhere: the window manager shows it there.
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = TRect{200, 150, 560, 450};
    ASSERT_TRUE(Windows::SetWindowPlacement(Form->GetHandle(), wp));
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Form) == wp.rcNormalPosition; }));
    EXPECT_FALSE(Windows::IsZoomed(Form->GetHandle()));
    EXPECT_TRUE(WaitFor([&] { return XGeometry(Self()) == InsideFrame(); }));
    EXPECT_EQ(Command({"xprop", "-id", Id(Self()), "_NET_WM_STATE"}).find("MAXIMIZED"), std::string::npos);
    // Maximised by a placement with a new normal rectangle: the window manager's restore (the same
    // double click) goes to that rectangle.
    wp.showCmd = SW_SHOWMAXIMIZED;
    wp.rcNormalPosition = TRect{100, 120, 500, 420};
    ASSERT_TRUE(Windows::SetWindowPlacement(Form->GetHandle(), wp));
    EXPECT_TRUE(WaitFor([&] {
        return Command({"xprop", "-id", Id(Self()), "_NET_WM_STATE"}).find("_NET_WM_STATE_MAXIMIZED_HORZ") !=
               std::string::npos;
    })) << "the window manager maximised it";
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Form) == work; }))
        << WindowRect(Form).Left << "," << WindowRect(Form).Top << " " << WindowRect(Form).Width() << " x "
        << WindowRect(Form).Height() << " X " << XGeometry(Self()).Left << "," << XGeometry(Self()).Top << " "
        << XGeometry(Self()).Width() << " x " << XGeometry(Self()).Height() << " zoomed "
        << Windows::IsZoomed(Form->GetHandle());
    DoubleClick({work.Left + work.Width() / 2, work.Top + Frame.Top / 2});
    EXPECT_TRUE(WaitFor([&] { return !Windows::IsZoomed(Form->GetHandle()); }));
    EXPECT_TRUE(WaitFor([&] { return WindowRect(Form) == wp.rcNormalPosition; }))
        << WindowRect(Form).Left << "," << WindowRect(Form).Top << " " << WindowRect(Form).Width() << " x "
        << WindowRect(Form).Height();
    EXPECT_EQ(Form->GetWindowState(), wsNormal);
    EXPECT_TRUE(WaitFor([&] { return XGeometry(Self()) == InsideFrame(); }));
}

TEST_F(DesktopTest, AfterAMoveByTheWindowManagerAMenuOpensUnderItsItem) {
    auto* menu = new TMainMenu(Form);
    menu->GetItems()->Add(Menus::NewSubMenu("&File", 0, "File1",
                                            {Menus::NewItem("&Open", 0, false, true, nullptr, 0, "Open1")}));
    Form->SetMenu(menu);
    ASSERT_TRUE(Settled());
    TRect before = WindowRect(Form);
    // The window manager moves the window (as keyboard moving or tiling would).
    Command({"xdotool", "windowmove", Id(Self()), "300", "260"});
    ASSERT_TRUE(WaitFor([&] { return WindowRect(Form).Left != before.Left; })) << "the layer saw the move";
    ASSERT_TRUE(Settled());
    TRect item;
    ASSERT_TRUE(Windows::GetMenuItemRect(Form->GetHandle(), Windows::GetMenu(Form->GetHandle()), 0, item));
    TRect opened{};
    TPoint cursor{};
    Winmenu::SetPopupShownHook([&](HWND Popup, HMENU) {
        Windows::GetWindowRect(Popup, opened);
        Windows::GetCursorPos(cursor);
        Windows::EndMenu();
    });
    TPoint at{item.Left + 6, item.Top + 4};
    pid_t click = Spawn({"xdotool", "mousemove", std::to_string(at.X), std::to_string(at.Y), "click", "1"});
    WaitFor([&] { return opened.Right != 0; });
    Winmenu::SetPopupShownHook(nullptr);
    int status = 0;
    waitpid(click, &status, 0);
    EXPECT_EQ(opened.Left, item.Left);
    EXPECT_EQ(opened.Top, item.Bottom);
    EXPECT_EQ(cursor, at) << "GetCursorPos follows the moved window";
}

// Alt and a letter from the keyboard of the window system open the menu whose caption has that letter,
// whichever control has the focus.
TEST_F(DesktopTest, AltAndALetterOpenTheMenuOfThatLetter) {
    auto* menu = new TMainMenu(Form);
    menu->GetItems()->Add(Menus::NewSubMenu("&File", 0, "File1",
                                            {Menus::NewItem("&Open", 0, false, true, nullptr, 0, "Open1")}));
    menu->GetItems()->Add(
        Menus::NewSubMenu("&Mode", 0, "Mode1", {Menus::NewItem("&Fax", 0, false, true, nullptr, 0, "Fax1")}));
    Form->SetMenu(menu);
    TEdit* edit = nullptr;
    ASSERT_NO_FATAL_FAILURE(ActiveWithAnEdit(edit));
    for (TWinControl* focus : std::initializer_list<TWinControl*>{Button, edit}) {
        SCOPED_TRACE(focus->ClassName());
        focus->SetFocus();
        std::string opened;
        Winmenu::SetPopupShownHook([&](HWND, HMENU M) {
            char text[64] = {};
            Windows::GetMenuString(M, 0, text, sizeof text, MF_BYPOSITION);
            opened = text;
            Windows::EndMenu();
        });
        // The menu loop runs while the key is typed: the typing runs beside it.
        pid_t typing = Spawn({"xdotool", "key", "alt+m"});
        EXPECT_TRUE(WaitFor([&] { return !opened.empty(); })) << "Alt+M opened no menu";
        Winmenu::SetPopupShownHook(nullptr);
        int status = 0;
        waitpid(typing, &status, 0);
        EXPECT_EQ(opened, "&Fax");
        GuiTest::PumpUntilIdle();
        if (Winmenu::IsTracking()) Windows::EndMenu();
    }
}

// Shortcuts with Ctrl and Alt held (and Shift too) typed on the keyboard of the window system run their
// menu item or action once, as the menu shows them ("Ctrl+Alt+G"), whichever control has the focus.
TEST_F(DesktopTest, CtrlAltShortcutsRunOnce) {
    int go = 0, hold = 0, act = 0;
    auto* menu = new TMainMenu(Form);
    menu->GetItems()->Add(Menus::NewSubMenu(
        "&File", 0, "File1",
        {Menus::NewItem(
             "&Go", Menus::ShortCut('G', {ssCtrl, ssAlt}), false, true, [&](TObject*) { ++go; }, 0, "Go1"),
         Menus::NewItem(
             "&Hold", Menus::ShortCut('H', {ssCtrl, ssAlt, ssShift}), false, true, [&](TObject*) { ++hold; },
             0, "Hold1")}));
    Form->SetMenu(menu);
    auto* list = new TActionList(Form);
    auto* action = new TAction(Form);
    action->SetActionList(list);
    action->SetShortCut(Menus::ShortCut('K', {ssCtrl, ssAlt}));
    action->SetOnExecute([&](TObject*) { ++act; });
    EXPECT_EQ(Menus::ShortCutToText(menu->GetItems()->GetItem(0)->GetItem(0)->GetShortCut()), "Ctrl+Alt+G");
    TEdit* edit = nullptr;
    ASSERT_NO_FATAL_FAILURE(ActiveWithAnEdit(edit));
    const struct {
        const char* Keys;
        int* Runs;
    } cases[] = {{"ctrl+alt+g", &go}, {"ctrl+alt+shift+h", &hold}, {"ctrl+alt+k", &act}};
    for (TWinControl* focus : std::initializer_list<TWinControl*>{Button, edit}) {
        SCOPED_TRACE(focus->ClassName());
        focus->SetFocus();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Keys);
            go = hold = act = 0;
            Command({"xdotool", "key", c.Keys});
            EXPECT_TRUE(WaitFor([&] { return *c.Runs > 0; })) << "the shortcut never ran";
            GuiTest::PumpUntilIdle();
            EXPECT_EQ(*c.Runs, 1);
            EXPECT_EQ(go + hold + act, 1) << "only the shortcut's own command runs";
            EXPECT_FALSE(Winmenu::IsTracking()) << "the keys left no menu open";
        }
        EXPECT_EQ(edit->GetText(), "") << "the shortcuts typed nothing";
    }
}

// Alt pressed and let go on its own enters the menu bar with its first entry highlighted; from there the
// arrows move along the bar and open its menu, a letter opens the entry of that letter, Enter opens the
// highlighted entry and chooses in its menu, and Escape steps back and leaves. Alt used with another key
// between its press and release, or with Ctrl, Shift, AltGr, a Windows key, a button or a click or drag
// the window manager takes, is no tap, and Alt tapped alone after it is.
TEST_F(DesktopTest, TappingAltEntersTheMenuBar) {
    int opens = 0;
    auto* menu = new TMainMenu(Form);
    menu->GetItems()->Add(
        Menus::NewSubMenu("&File", 0, "File1",
                          {Menus::NewItem(
                              "&Open", 0, false, true, [&](TObject*) { ++opens; }, 0, "Open1")}));
    menu->GetItems()->Add(
        Menus::NewSubMenu("&Mode", 0, "Mode1", {Menus::NewItem("&Fax", 0, false, true, nullptr, 0, "Fax1")}));
    Form->SetMenu(menu);
    auto* edit = new TEdit(Form);
    edit->SetParent(Form);
    edit->SetBounds(20, 80, 150, 24);
    // What the user sees, in order: the highlighted bar entry, a menu opened (its first item), the loop's
    // end.
    std::vector<std::string> seen;
    DesktopProcess::WatchMenuBar(Form, seen);
    Winmenu::SetPopupShownHook([&](HWND, HMENU M) {
        char text[64] = {};
        Windows::GetMenuString(M, 0, text, sizeof text, MF_BYPOSITION);
        DesktopProcess::Note(seen, std::string("open ") + text);
    });
    ASSERT_TRUE(Settled());
    Command({"xdotool", "windowactivate", "--sync", Id(Self())});
    ASSERT_TRUE(WaitFor([&] { return Windows::GetActiveWindow() == Form->GetHandle(); }));
    edit->SetFocus();
    GuiTest::PumpUntilIdle();
    const struct {
        std::vector<std::string> Keys;
        std::vector<std::string> Seen;
        int Opens;
    } cases[] = {
        {{"alt", "Escape"}, {"bar 0", "end"}, 0},
        // Escape closes the open menu and keeps the bar: Left then moves along it.
        {{"alt", "Right", "Down", "Escape", "Left", "Escape"},
         {"bar 0", "bar 1", "open &Fax", "bar 0", "end"},
         0},
        {{"alt", "Right", "Right", "Escape"}, {"bar 0", "bar 1", "bar 0", "end"}, 0},
        {{"alt", "m", "Escape", "Escape"}, {"bar 0", "bar 1", "open &Fax", "end"}, 0},
        {{"alt", "Return", "Return"}, {"bar 0", "open &Open", "end"}, 1},
        {{"alt", "alt"}, {"bar 0", "end"}, 0},
        // Alt with a key between its press and release: Alt+X opens nothing (no entry has X; the loop it
        // tried ends at once) and the release of Alt leaves the bar alone.
        {{"alt+x"}, {"end"}, 0},
    };
    for (const auto& c : cases) {
        std::string keys;
        for (const std::string& k : c.Keys)
            keys += k + " ";
        SCOPED_TRACE(keys);
        seen.clear();
        opens = 0;
        std::vector<std::string> args{"xdotool", "key", "--delay", "40"};
        args.insert(args.end(), c.Keys.begin(), c.Keys.end());
        // The menu loop runs while the keys are typed: the typing runs beside it.
        const pid_t typing = Spawn(args);
        DesktopProcess::Reap(typing);
        WaitFor([&] { return c.Seen.empty() || seen.size() >= c.Seen.size(); });
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(seen, c.Seen);
        EXPECT_EQ(opens, c.Opens);
        EXPECT_FALSE(Winmenu::IsTracking());
        if (Winmenu::IsTracking()) Windows::EndMenu();
        GuiTest::PumpUntilIdle();
    }
    // Alt that was not tapped alone enters no bar, and leaves the next tap of Alt alone as it was: every
    // chord of Alt with Ctrl, Shift (the usual chord that switches the keyboard's layout), AltGr (the key
    // that chooses characters; a keyboard without one gets it on a spare key), a Windows key or a mouse
    // button, pressed and let go in either order; AltGr alone; and Alt held while the window manager takes
    // a click or a drag on the window (openbox moves a window with Alt and the left button: the press
    // never reaches the program). Each is followed by Escape, which would end a bar it entered, and a tap
    // of Alt alone, which enters the bar and is left with Escape: the bar shows once, for that tap alone.
    const TPoint inside{60, 150};
    const std::string x = std::to_string(inside.X), y = std::to_string(inside.Y);
    std::vector<DesktopProcess::TAltChord> notTaps = DesktopProcess::AltChords(Self(), inside);
    notTaps.push_back({"AltGr", {"key", "ISO_Level3_Shift"}});
    notTaps.push_back(
        {"an Alt+drag of the window manager",
         {"mousemove", "--window", Id(Self()),  x,     y,         "keydown", "alt",
          "sleep",     "0.1",      "mousedown", "1",   "sleep",   "0.1",     "mousemove_relative",
          "30",        "20",       "sleep",     "0.1", "mouseup", "1",       "sleep",
          "0.1",       "keyup",    "alt"}});
    DesktopProcess::ExpectAltAloneEntersTheBarAfter(notTaps, seen);
    Winmenu::SetPopupShownHook(nullptr);
    EXPECT_EQ(edit->GetText(), "") << "no key reached the edit as text";
}

// The keys held are the keys the hand holds, whatever the window system calls them: X names the Alt key
// pressed with Shift held Meta_L (the Windows key to Qt), and AltGr let go while the left Alt is held
// leaves Alt held. Each chord holds its keys while K is typed and lets them go after it.
TEST_F(DesktopTest, TheKeysHeldAreTheKeysPressedWhateverTheirLevel) {
    TEdit* edit = nullptr;
    ASSERT_NO_FATAL_FAILURE(ActiveWithAnEdit(edit));
    edit->SetFocus();
    std::vector<int> held;
    bool typed = false;
    Form->SetKeyPreview(true);
    Form->SetOnKeyDown([&](TObject*, uint16_t& Key, TShiftState) {
        if (Key != 'K') return;
        typed = true;
        held.clear();
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LSHIFT, VK_LMENU, VK_RMENU, VK_LWIN})
            if (Windows::GetKeyState(vk) < 0) held.push_back(vk);
    });
    const struct {
        const char* What;
        std::vector<std::string> Input;
        std::vector<int> Held;
    } cases[] = {
        {"Shift, then Alt",
         {"keydown", "shift", "keydown", "alt", "key", "k", "keyup", "alt", "keyup", "shift"},
         {VK_SHIFT, VK_MENU, VK_LSHIFT, VK_LMENU}},
        {"Alt, then Shift",
         {"keydown", "alt", "keydown", "shift", "key", "k", "keyup", "alt", "keyup", "shift"},
         {VK_SHIFT, VK_MENU, VK_LSHIFT, VK_LMENU}},
        {"Alt and AltGr, AltGr let go",
         {"keydown", "alt", "keydown", "ISO_Level3_Shift", "keyup", "ISO_Level3_Shift", "key", "k", "keyup",
          "alt"},
         {VK_MENU, VK_LMENU}},
        {"the Windows key, then Alt",
         {"keydown", "super", "keydown", "alt", "key", "k", "keyup", "alt", "keyup", "super"},
         {VK_MENU, VK_LMENU, VK_LWIN}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        typed = false;
        std::vector<std::string> args{"xdotool"};
        args.insert(args.end(), c.Input.begin(), c.Input.end());
        Command(args);
        EXPECT_TRUE(WaitFor([&] { return typed; })) << "K never came";
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(held, c.Held);
        EXPECT_EQ(GuiTest::KeysDown(), std::vector<int>{}) << "every key came up with its release";
        if (Winmenu::IsTracking()) Windows::EndMenu();
        GuiTest::PumpUntilIdle();
    }
    EXPECT_EQ(edit->GetText(), "") << "Alt+K typed nothing";
}

// A child made hidden before its parent was first shown stays hidden on the screen, over the visible
// sibling that shares its place (as a viewer's picture pane hidden in front of its text pane).
TEST(DesktopHiddenChild, AChildHiddenBeforeItsParentShowsStaysHidden) {
    auto* form = new TForm(nullptr);
    form->SetCaption("Kelvor hidden child test");
    form->SetBounds(140, 120, 300, 200);
    auto* holder = new TPanel(form);
    holder->SetParent(form);
    holder->SetAlign(alClient);
    auto panel = [form, holder](TColor Colour) {
        auto* p = new TPanel(form);
        p->SetParent(holder);
        p->SetBounds(0, 0, 200, 120);
        p->SetBevelOuter(bvNone);
        p->SetCaption("");
        p->SetColor(Colour);
        return p;
    };
    panel(clRed);
    TPanel* hidden = panel(clBlue);
    hidden->SetVisible(false);
    form->AfterConstruction();
    // Its window exists before its parent shows (a control that needs its handle early), and it lies
    // in front of the red one.
    hidden->HandleNeeded();
    hidden->BringToFront();
    form->Show();
    TRect frame;
    ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(form->GetHandle(), frame); }));
    const TRect wr = WindowRect(form);
    const TPoint centre = holder->ClientToScreen({100, 60});
    auto shows = [&](uint32_t Colour) {
        return WaitFor([&] {
            const GuiTest::TPixels shot = GuiTest::GrabRealWindow(form->GetHandle());
            return shot.Width > 0 && shot.At(centre.X - wr.Left, centre.Y - wr.Top) == Colour;
        });
    };
    EXPECT_TRUE(shows(0xFF0000u)) << "the visible red panel, not the hidden blue one";
    // Shown and hidden again at run time it comes and goes on the screen too.
    hidden->SetVisible(true);
    EXPECT_TRUE(shows(0x0000FFu));
    hidden->SetVisible(false);
    EXPECT_TRUE(shows(0xFF0000u));
    delete form;
    GuiTest::PumpUntilIdle();
}

TEST_F(DesktopTest, StayOnTopAtRunTime) {
    uint64_t other = StartOther();
    ASSERT_NE(other, 0u) << "the other program's window";
    // By the form's style and by SetWindowPos with HWND_TOPMOST and HWND_NOTOPMOST.
    const std::function<void(bool)> ways[] = {
        [&](bool On) { Form->SetFormStyle(On ? fsStayOnTop : fsNormal); },
        [&](bool On) {
            Windows::SetWindowPos(Form->GetHandle(), On ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                                  SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        },
    };
    for (size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(i == 0 ? "FormStyle" : "SetWindowPos");
        Command({"xdotool", "windowactivate", Id(other)});
        EXPECT_TRUE(WaitFor([&] { return Above(other, Self()); })) << "the active other window is above";
        ways[i](true);
        EXPECT_TRUE(WaitFor([&] { return Above(Self(), other); })) << "stay-on-top puts the form above";
        // --sync: back once the window manager has made the other window the active one.
        Command({"xdotool", "windowactivate", "--sync", Id(other)});
        GuiTest::PumpUntilIdle();
        EXPECT_TRUE(Above(Self(), other)) << "and it stays above the active window";
        EXPECT_NE(Command({"xprop", "-id", Id(Self()), "_NET_WM_STATE"}).find("_NET_WM_STATE_ABOVE"),
                  std::string::npos);
        EXPECT_NE(Windows::GetWindowLong(Form->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
        ways[i](false);
        Command({"xdotool", "windowactivate", Id(other)});
        EXPECT_TRUE(WaitFor([&] { return Above(other, Self()); })) << "normal again";
        EXPECT_EQ(Command({"xprop", "-id", Id(Self()), "_NET_WM_STATE"}).find("_NET_WM_STATE_ABOVE"),
                  std::string::npos);
        EXPECT_EQ(Windows::GetWindowLong(Form->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    }
}

TEST_F(DesktopTest, ActivatingAnotherProgramClosesAnOpenMenu) {
    uint64_t other = StartOther();
    ASSERT_NE(other, 0u);
    Command({"xdotool", "windowactivate", Id(Self())});
    ASSERT_TRUE(WaitFor([&] { return Windows::GetActiveWindow() == Form->GetHandle(); }));
    auto* popup = new TPopupMenu(Form);
    popup->GetItems()->Add(Menus::NewItem("&One", 0, false, true, nullptr, 0, "One1"));
    Log = TMessageLog{};
    bool shown = false;
    pid_t activate = -1;
    Winmenu::SetPopupShownHook([&](HWND, HMENU) {
        shown = true;
        activate = Spawn({"xdotool", "windowactivate", Id(other)});
    });
    // A fallback that closes the menu if the activation never reaches the program; the test fails when
    // it was needed.
    static bool fallbackClosed = false;
    fallbackClosed = false;
    UINT_PTR guard = Windows::SetTimer(nullptr, 0, 8000, [](HWND, UINT, UINT_PTR, DWORD) {
        fallbackClosed = true;
        Windows::EndMenu();
    });
    popup->Popup(200, 200);
    Windows::KillTimer(nullptr, guard);
    Winmenu::SetPopupShownHook(nullptr);
    int status = 0;
    if (activate > 0) waitpid(activate, &status, 0);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(fallbackClosed) << "the menu closed when the other program became active";
    EXPECT_GE(Log.AppOff, 1) << "WM_ACTIVATEAPP (false)";
    EXPECT_GE(Log.NcOff, 1) << "WM_NCACTIVATE (false)";
    EXPECT_GE(Log.Inactive, 1) << "WM_ACTIVATE (WA_INACTIVE)";
    EXPECT_GE(Log.CancelMode, 1) << "WM_CANCELMODE";
    EXPECT_EQ(Windows::GetActiveWindow(), nullptr);
    // Coming back makes the form active again.
    Command({"xdotool", "windowactivate", Id(Self())});
    EXPECT_TRUE(WaitFor([&] { return Windows::GetActiveWindow() == Form->GetHandle(); }));
    EXPECT_GE(Log.AppOn, 1);
}

// The visible top-level window with this caption (null: none).
HWND ShownWindowCalled(const std::string& Caption) {
    struct TFind {
        std::string Caption;
        HWND Found = nullptr;
    } find{Caption, nullptr};
    Windows::EnumWindows(
        [](HWND W, LPARAM P) {
            auto* f = reinterpret_cast<TFind*>(P);
            char text[256] = {};
            Windows::GetWindowText(W, text, sizeof text);
            if (Windows::IsWindowVisible(W) && f->Caption == text) f->Found = W;
            return f->Found == nullptr;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

// Runs Check once the modal loop that the program enters next is running (from a timer of that loop).
void WhileModal(std::function<void()> Check) {
    static std::function<void()> pending;
    pending = std::move(Check);
    Windows::SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR Id, DWORD) {
        Windows::KillTimer(nullptr, Id);
        std::function<void()> run = std::move(pending);
        pending = nullptr;
        if (run) run();
    });
}

// The application's main form "Kelvor main" and a second form "Kelvor picture" over part of it, not
// shown yet.
void CreateMainAndPicture(TForm*& Main, TForm*& Picture) {
    Forms::Application->CreateForm(Main);
    Main->SetCaption("Kelvor main");
    Main->SetBounds(100, 80, 600, 450);
    Forms::Application->CreateForm(Picture);
    Picture->SetCaption("Kelvor picture");
    Picture->SetBounds(250, 200, 300, 200);
    ASSERT_EQ(Forms::Application->GetMainForm(), Main);
}

// Windows the program opens from its main window (a picture window, a viewer, a dialog, a message box)
// stay above the main window when the user clicks in it, as owned windows stay above their owner.
TEST(DesktopOwnedWindows, StayAboveTheMainWindow) {
    TForm* main = nullptr;
    TForm* owned = nullptr;
    ASSERT_NO_FATAL_FAILURE(CreateMainAndPicture(main, owned));
    main->Show();
    TRect frame;
    ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(main->GetHandle(), frame); }));
    owned->Show();
    ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(owned->GetHandle(), frame); }));
    const uint64_t mainId = GuiTest::NativeWindowId(main->GetHandle());
    const uint64_t ownedId = GuiTest::NativeWindowId(owned->GetHandle());
    ASSERT_TRUE(WaitFor([&] { return Above(ownedId, mainId); })) << "shown last, the window is above";
    // A click in the main window (beside the other window) activates it; the other window stays above.
    Click(main->ClientToScreen({40, 40}));
    ASSERT_TRUE(WaitFor([&] { return Windows::GetActiveWindow() == main->GetHandle(); }));
    EXPECT_TRUE(Above(ownedId, mainId)) << "the picture window fell behind the main window";
    // So does the main window when the window manager raises it (a click on its caption, the task bar).
    Command({"xdotool", "windowactivate", "--sync", Id(mainId)});
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Above(ownedId, mainId));

    // A message box opened from the main window: above it, also after a click in it.
    bool checked = false;
    WhileModal([&] {
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (box = ShownWindowCalled("Kelvor question")) != nullptr; }));
        TRect boxFrame;
        ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(box, boxFrame); }));
        const uint64_t boxId = GuiTest::NativeWindowId(box);
        EXPECT_TRUE(WaitFor([&] { return Above(boxId, mainId); }));
        Click(main->ClientToScreen({40, 40}));
        GuiTest::PumpUntilIdle();
        EXPECT_TRUE(Above(boxId, mainId)) << "the message box fell behind the main window";
        // A dialog to the window manager, whose hints offer no minimise or maximise (window managers that
        // follow them show no such buttons), and which is not maximised.
        EXPECT_NE(
            Command({"xprop", "-id", Id(boxId), "_NET_WM_WINDOW_TYPE"}).find("_NET_WM_WINDOW_TYPE_DIALOG"),
            std::string::npos);
        const std::string motif = Command({"xprop", "-id", Id(boxId), "_MOTIF_WM_HINTS"});
        unsigned flags = 0, functions = 0, decorations = 0;
        ASSERT_EQ(std::sscanf(motif.c_str() + std::min(motif.find('='), motif.size()), "= %x, %x, %x", &flags,
                              &functions, &decorations),
                  3)
            << motif;
        EXPECT_EQ(flags & 3u, 3u) << "functions and decorations are given";
        EXPECT_EQ(functions & 0x18u, 0u) << "no minimise or maximise function: " << motif;
        EXPECT_EQ(decorations & 0x60u, 0u) << "no minimise or maximise button: " << motif;
        EXPECT_EQ(
            Command({"xprop", "-id", Id(boxId), "_NET_WM_ALLOWED_ACTIONS"}).find("_NET_WM_ACTION_MAXIMIZE"),
            std::string::npos);
        // KELVOR_DESKTOP_SHOT=FILE: the screen at this point into FILE, to look at.
        if (const char* shot = std::getenv("KELVOR_DESKTOP_SHOT"))
            Command({"import", "-window", "root", shot});
        // Its button has the keyboard's focus.
        EXPECT_TRUE(WaitFor([&] {
            HWND f = Windows::GetFocus();
            return f != nullptr && Windows::GetParent(f) == box;
        })) << "focus "
            << Windows::GetFocus() << " active " << Windows::GetActiveWindow() << " box " << box << " main "
            << main->GetHandle() << " picture " << owned->GetHandle() << "; X focus on "
            << Command({"xdotool", "getwindowfocus"}) << " (box " << boxId << ", main " << mainId << ")";
        checked = true;
        Windows::PostMessage(box, WM_CLOSE, 0, 0);
    });
    {
        // The box itself this time, not the suite's answering hook.
        auto hook = std::move(Windows::MessageBoxHook);
        Windows::MessageBoxHook = nullptr;
        Windows::MessageBox(main->GetHandle(), "Keep the picture?", "Kelvor question", MB_OK);
        Windows::MessageBoxHook = std::move(hook);
    }
    EXPECT_TRUE(checked);
    delete owned;
    delete main;
    GuiTest::PumpUntilIdle();
}

// A form shown while the main window is still hidden (a receiver opening its fax window before its main
// window shows) stays above the main window once that shows.
TEST(DesktopOwnedWindows, AFormShownBeforeTheMainWindowStaysAboveItOnceItShows) {
    TForm* main = nullptr;
    TForm* owned = nullptr;
    ASSERT_NO_FATAL_FAILURE(CreateMainAndPicture(main, owned));
    TRect frame;
    owned->Show();
    ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(owned->GetHandle(), frame); }));
    main->Show();
    ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(main->GetHandle(), frame); }));
    const uint64_t mainId = GuiTest::NativeWindowId(main->GetHandle());
    const uint64_t ownedId = GuiTest::NativeWindowId(owned->GetHandle());
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(mainId));
    EXPECT_TRUE(WaitFor([&] {
        return Command({"xprop", "-id", Id(ownedId), "WM_TRANSIENT_FOR"}).find(hex) != std::string::npos;
    })) << "the window manager is told the form belongs to the main window";
    Click(main->ClientToScreen({40, 40}));
    ASSERT_TRUE(WaitFor([&] { return Windows::GetActiveWindow() == main->GetHandle(); }));
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Above(ownedId, mainId)) << "the picture window fell behind the main window";
    delete owned;
    delete main;
    GuiTest::PumpUntilIdle();
}

// A form that is an application window of its own (a receiver's fax window).
class TOwnWindowForm : public TForm {
public:
    using TForm::TForm;

protected:
    void CreateParams(TCreateParams& Params) override {
        TForm::CreateParams(Params);
        Params.ExStyle |= WS_EX_APPWINDOW;
    }
};

// An application window of its own belongs to no other window: the window manager minimises it alone
// (a window that belongs to the main window takes the main window with it), and the main window stays.
TEST(DesktopOwnedWindows, AnApplicationWindowOfItsOwnIsMinimisedAlone) {
    TForm* main = nullptr;
    TOwnWindowForm* own = nullptr;
    Forms::Application->CreateForm(main);
    main->SetCaption("Kelvor main");
    main->SetBounds(100, 80, 600, 450);
    Forms::Application->CreateForm(own);
    own->SetCaption("Kelvor picture");
    own->SetBounds(250, 200, 300, 200);
    main->Show();
    own->Show();
    TRect frame;
    ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(main->GetHandle(), frame); }));
    ASSERT_TRUE(WaitFor([&] { return GuiTest::DesktopFrame(own->GetHandle(), frame); }));
    const uint64_t mainId = GuiTest::NativeWindowId(main->GetHandle());
    const uint64_t ownId = GuiTest::NativeWindowId(own->GetHandle());
    const auto state = [](uint64_t W) { return Command({"xprop", "-id", Id(W), "WM_STATE"}); };
    EXPECT_EQ(Command({"xprop", "-id", Id(ownId), "WM_TRANSIENT_FOR"}).find("window id"), std::string::npos)
        << "the window manager is told the form belongs to no window";
    Command({"xdotool", "windowminimize", Id(ownId)});
    ASSERT_TRUE(WaitFor([&] { return state(ownId).find("Iconic") != std::string::npos; }));
    EXPECT_TRUE(WaitFor([&] { return Windows::IsIconic(own->GetHandle()); }));
    GuiTest::PumpUntilIdle();
    EXPECT_NE(state(mainId).find("Normal"), std::string::npos) << state(mainId);
    EXPECT_FALSE(Windows::IsIconic(main->GetHandle()));
    delete own;
    delete main;
    GuiTest::PumpUntilIdle();
}

// A helper process that presses Escape after a few seconds, should a drag not end by itself; whether it
// came to press it.
class TEscapeFallback {
public:
    TEscapeFallback() {
        std::remove(FMarker.c_str());
        FPid = Spawn({"sh", "-c", "sleep 5; touch " + FMarker + "; xdotool key Escape"});
    }
    ~TEscapeFallback() {
        kill(FPid, SIGKILL);
        int status = 0;
        waitpid(FPid, &status, 0);
        std::remove(FMarker.c_str());
    }
    bool Needed() const { return access(FMarker.c_str(), F_OK) == 0; }

private:
    std::string FMarker = "/tmp/kelvor-escape-" + std::to_string(getpid());
    pid_t FPid = -1;
};

TEST_F(DesktopTest, ADragToOtherProgramsEndsWithoutAHeldButton) {
    // Nothing holds a mouse button: the window system's drag must not wait for a release.
    TEscapeFallback fallback;
    EXPECT_EQ(Controls::DragToOtherPrograms(Button, {{"text/plain", "hello"}}, Controls::ExternalDropCopy),
              Controls::ExternalDropNone);
    EXPECT_FALSE(fallback.Needed()) << "the drag ended by itself";
}

TEST_F(DesktopTest, ADragToOtherProgramsEndsWhereTheButtonIsReleased) {
    // The button is held on the form; the drag follows the mouse until it is released on the desktop,
    // where nothing takes the data.
    TPoint from = Form->ClientToScreen({300, 200});
    Command({"xdotool", "mousemove", std::to_string(from.X), std::to_string(from.Y), "mousedown", "1"});
    ASSERT_TRUE(WaitFor([] { return (Windows::GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }))
        << "the program saw the press";
    // The release comes from outside while the drag runs, at a user's pace (an Escape a few seconds
    // later, should the release not end it).
    pid_t user = Spawn({"sh", "-c",
                        "sleep 0.5; xdotool mousemove 900 700; sleep 0.2; xdotool mousemove 910 710; "
                        "sleep 0.2; xdotool mouseup 1"});
    TEscapeFallback fallback;
    int effect = Controls::DragToOtherPrograms(Button, {{"text/plain", "hello"}}, Controls::ExternalDropCopy);
    kill(user, SIGKILL);
    int status = 0;
    waitpid(user, &status, 0);
    Command({"xdotool", "mouseup", "1"});
    EXPECT_EQ(effect, Controls::ExternalDropNone);
    EXPECT_FALSE(fallback.Needed()) << "the drag ended at the release";
    TPoint cursor;
    Windows::GetCursorPos(cursor);
    EXPECT_EQ(cursor, (TPoint{910, 710}));
}

// The other program: a plain window until it is stopped (at most a minute).
int OtherWindow(const std::string& File) {
    Forms::Application->Initialize();
    auto* form = new TForm(nullptr);
    form->SetCaption("Another program");
    form->SetColor(clTeal);
    form->SetBounds(200, 150, 300, 200);
    form->AfterConstruction();
    form->Show();
    TRect frame;
    WaitFor([&] { return GuiTest::DesktopFrame(form->GetHandle(), frame); });
    {
        std::ofstream f(File);
        f << GuiTest::NativeWindowId(form->GetHandle()) << "\n";
    }
    // Runs its loop until the test stops it.
    GuiTest::PumpUntil([] { return false; }, 60000);
    delete form;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return DesktopProcess::Main(argc, argv, "--other-window", OtherWindow);
}
