// The non-client area: frames, client rectangles, hit-testing and the standard scroll bars.
#include "gdi_testutil.h"
#include "win_testutil.h"

#include <functional>

namespace win_nc_test {

using namespace WinTest;
using GuiTest::ReadWindow;

namespace {

class NonClientTest : public FormTest {};

// A probe that hands its vertical scroll messages (code and position) to OnScroll.
class TScrolledProbe : public TProbe {
public:
    using TProbe::TProbe;
    std::function<void(int Code, int Pos)> OnScroll;
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_VSCROLL && OnScroll) OnScroll(LOWORD(Message.WParam), HIWORD(Message.WParam));
        TProbe::WndProc(Message);
    }
};

// A standard bar as the classic look draws it: an arrow button at each end (inactive when Disabled), the
// track between them in the checker of the highlight and the face, and a raised face-coloured thumb
// (none when ThumbLength is 0). Thumb places are along the bar, from its start.
struct TBarLook {
    TRect Bar;
    bool Vertical = true;
    int ThumbStart = 0;
    int ThumbLength = 0;
    bool Disabled = false;
};

constexpr int ArrowLength = 17;

void DrawBarLook(HDC DC, const TBarLook& L) {
    const auto along = [&L](int A, int B) {
        return L.Vertical ? TRect{L.Bar.Left, L.Bar.Top + A, L.Bar.Right, L.Bar.Top + B}
                          : TRect{L.Bar.Left + A, L.Bar.Top, L.Bar.Left + B, L.Bar.Bottom};
    };
    const int length = L.Vertical ? L.Bar.Height() : L.Bar.Width();
    const UINT inactive = L.Disabled ? DFCS_INACTIVE : 0u;
    TRect first = along(0, ArrowLength), last = along(length - ArrowLength, length);
    Windows::DrawFrameControl(DC, &first, DFC_SCROLL,
                              (L.Vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | inactive);
    Windows::DrawFrameControl(DC, &last, DFC_SCROLL,
                              (L.Vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | inactive);
    TRect track = along(ArrowLength, length - ArrowLength);
    HBRUSH checker = Gdi::CreateCheckerBrush(Windows::GetSysColor(COLOR_BTNHIGHLIGHT),
                                             Windows::GetSysColor(COLOR_BTNFACE));
    Windows::FillRect(DC, &track, checker);
    Windows::DeleteObject(checker);
    if (L.ThumbLength == 0) return;
    TRect thumb = along(L.ThumbStart, L.ThumbStart + L.ThumbLength);
    Windows::FillRect(DC, &thumb, Windows::GetSysColorBrush(COLOR_BTNFACE));
    Windows::DrawEdge(DC, &thumb, EDGE_RAISED, BF_RECT);
}

// What a W x H window with a one-pixel border shows: the client filled with Client, the frame's colour
// around it, the bars given, and the face between two bars.
GuiTest::TPixels FramedWindowLook(int W, int H, COLORREF Client, const std::vector<TBarLook>& Bars) {
    GdiTest::TMemSurface s(W, H);
    TRect all{0, 0, W, H};
    HBRUSH fill = Windows::CreateSolidBrush(Client);
    Windows::FillRect(s.DC, &all, fill);
    Windows::DeleteObject(fill);
    Windows::FrameRect(s.DC, &all, Windows::GetSysColorBrush(COLOR_WINDOWFRAME));
    for (const TBarLook& b : Bars)
        DrawBarLook(s.DC, b);
    if (Bars.size() == 2) {
        const TBarLook& v = Bars[0].Vertical ? Bars[0] : Bars[1];
        const TBarLook& h = Bars[0].Vertical ? Bars[1] : Bars[0];
        TRect box{v.Bar.Left, h.Bar.Top, v.Bar.Right, h.Bar.Bottom};
        Windows::FillRect(s.DC, &box, Windows::GetSysColorBrush(COLOR_BTNFACE));
    }
    return s.Pixels();
}

struct TFrameCase {
    const char* Name;
    DWORD Style;
    DWORD ExStyle;
    TRect Client; // in window coordinates, for a 100 x 80 window
};

const TFrameCase FrameCases[] = {
    {"none", 0, 0, {0, 0, 100, 80}},
    {"border", WS_BORDER, 0, {1, 1, 99, 79}},
    {"client edge", 0, WS_EX_CLIENTEDGE, {2, 2, 98, 78}},
    {"static edge", 0, WS_EX_STATICEDGE, {1, 1, 99, 79}},
    {"border + vscroll", WS_BORDER | WS_VSCROLL, 0, {1, 1, 82, 79}},
    {"border + hscroll", WS_BORDER | WS_HSCROLL, 0, {1, 1, 99, 62}},
    {"client edge + both bars", WS_HSCROLL | WS_VSCROLL, WS_EX_CLIENTEDGE, {2, 2, 81, 61}},
    {"left scroll bar", WS_VSCROLL, WS_EX_LEFTSCROLLBAR, {17, 0, 100, 80}},
    {"dialog frame", WS_DLGFRAME, 0, {3, 3, 97, 77}},
    {"sizing frame + client edge", WS_THICKFRAME, WS_EX_CLIENTEDGE, {6, 6, 94, 74}},
};

TEST_F(NonClientTest, FrameAndClientRectangleForStyleCombinations) {
    for (const TFrameCase& c : FrameCases) {
        SCOPED_TRACE(c.Name);
        TProbe* p = AddProbe(10, 10, 100, 80);
        p->SetExtraStyle(c.Style, c.ExStyle);
        Show();
        HWND h = p->GetHandle();
        TRect cr;
        Windows::GetClientRect(h, cr);
        EXPECT_EQ(cr.Width(), c.Client.Width());
        EXPECT_EQ(cr.Height(), c.Client.Height());
        TPoint o{0, 0};
        Windows::ClientToScreen(h, o);
        TRect wr;
        Windows::GetWindowRect(h, wr);
        EXPECT_EQ(o.X - wr.Left, c.Client.Left);
        EXPECT_EQ(o.Y - wr.Top, c.Client.Top);
        EXPECT_EQ(p->GetClientWidth(), c.Client.Width());

        auto px = ReadWindow(h);
        // The client area is painted by the control, the frame by the layer.
        EXPECT_EQ(px.At(c.Client.Left, c.Client.Top), Rgb(RGB(0, 128, 0)));
        if ((c.Style & WS_BORDER) != 0) {
            EXPECT_EQ(px.At(0, 0), Rgb(Windows::GetSysColor(COLOR_WINDOWFRAME)));
        }
        if (c.ExStyle == WS_EX_CLIENTEDGE && c.Style == 0) {
            EXPECT_EQ(px.At(0, 0), Rgb(Windows::GetSysColor(COLOR_BTNSHADOW)));
            EXPECT_EQ(px.At(1, 1), Rgb(Windows::GetSysColor(COLOR_3DDKSHADOW)));
            EXPECT_EQ(px.At(99, 79), Rgb(Windows::GetSysColor(COLOR_BTNHIGHLIGHT)));
            EXPECT_EQ(px.At(98, 78), Rgb(Windows::GetSysColor(COLOR_3DLIGHT)));
        }
        if ((c.Style & WS_HSCROLL) != 0 && (c.Style & WS_VSCROLL) != 0) {
            // The corner between the bars is the button face.
            EXPECT_EQ(px.At(c.Client.Right + 5, c.Client.Bottom + 5),
                      Rgb(Windows::GetSysColor(COLOR_BTNFACE)));
        }
        // Hit-testing follows the same geometry.
        LRESULT inClient = Windows::SendMessage(h, WM_NCHITTEST, 0,
                                                MAKELPARAM(wr.Left + c.Client.Left, wr.Top + c.Client.Top));
        EXPECT_EQ(inClient, HTCLIENT);
        if ((c.Style & WS_VSCROLL) != 0) {
            int x = (c.ExStyle & WS_EX_LEFTSCROLLBAR) != 0 ? c.Client.Left - 5 : c.Client.Right + 5;
            EXPECT_EQ(
                Windows::SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(wr.Left + x, wr.Top + c.Client.Top + 20)),
                HTVSCROLL);
        }
        if ((c.Style & WS_BORDER) != 0) {
            EXPECT_EQ(Windows::SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(wr.Left, wr.Top + 40)), HTBORDER);
        }
        delete p;
    }
}

TEST_F(NonClientTest, FrameChangedRecalculatesTheClientArea) {
    TProbe* p = AddProbe(10, 10, 100, 80);
    Show();
    HWND h = p->GetHandle();
    Windows::SetWindowLong(h, GWL_EXSTYLE, Windows::GetWindowLong(h, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
    TRect cr;
    Windows::GetClientRect(h, cr);
    EXPECT_EQ(cr.Width(), 100) << "the style alone does not change the frame";
    p->RecordMessages = true;
    Windows::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    Windows::GetClientRect(h, cr);
    EXPECT_EQ(cr.Width(), 96);
    EXPECT_EQ(p->Count(WM_NCCALCSIZE), 1);
    EXPECT_EQ(p->Count(WM_SIZE), 1);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(ReadWindow(h).At(1, 1), Rgb(Windows::GetSysColor(COLOR_3DDKSHADOW)));
}

TEST_F(NonClientTest, ScrollInfoShowsAndHidesTheStandardBar) {
    TProbe* p = AddProbe(10, 10, 100, 80);
    Show();
    HWND h = p->GetHandle();
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 99;
    si.nPage = 10;
    si.nPos = 95;
    EXPECT_EQ(Windows::SetScrollInfo(h, SB_VERT, si, true), 90)
        << "the position is limited to max - page + 1";
    TRect cr;
    Windows::GetClientRect(h, cr);
    EXPECT_EQ(cr.Width(), 83);
    EXPECT_NE(Windows::GetWindowLong(h, GWL_STYLE) & WS_VSCROLL, 0);
    SCROLLINFO got;
    got.fMask = SIF_ALL;
    ASSERT_TRUE(Windows::GetScrollInfo(h, SB_VERT, got));
    EXPECT_EQ(got.nMax, 99);
    EXPECT_EQ(got.nPage, 10u);
    EXPECT_EQ(got.nPos, 90);
    // A range that fits the page hides the bar...
    si.fMask = SIF_RANGE | SIF_PAGE;
    si.nMax = 9;
    Windows::SetScrollInfo(h, SB_VERT, si, true);
    Windows::GetClientRect(h, cr);
    EXPECT_EQ(cr.Width(), 100);
    // ...unless it is kept, disabled.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL;
    Windows::SetScrollInfo(h, SB_VERT, si, true);
    Windows::GetClientRect(h, cr);
    EXPECT_EQ(cr.Width(), 83);
}

// Showing and hiding the standard bars, moving a thumb with Redraw and disabling the arrows change the
// client rectangle at once (WM_NCCALCSIZE, WM_SIZE) but draw nothing: the loop's next paint draws the
// frame, the bars and the client area that came into view, as the classic look draws them.
TEST_F(NonClientTest, BarChangesDrawNothingUntilTheLoopPaintsTheFrame) {
    TProbe* p = AddProbe(10, 10, 100, 80);
    p->SetExtraStyle(WS_BORDER, 0);
    Show();
    HWND h = p->GetHandle();
    const auto setInfo = [h](int Which, UINT Mask, int Max, UINT Page, int Pos) {
        SCROLLINFO si;
        si.fMask = Mask;
        si.nMin = 0;
        si.nMax = Max;
        si.nPage = Page;
        si.nPos = Pos;
        Windows::SetScrollInfo(h, Which, si, true);
    };
    // The vertical bar, right of the client (1..81 wide), is 78 long: its track is 78 - 34 = 44 long,
    // its thumb MulDiv(10, 44, 100) = 4, at least 8. At 30 of 0..90 it lies MulDiv(30, 36, 90) = 12 below
    // the arrow. With the horizontal bar the vertical one is 61 long: track 27, the thumb 8 long,
    // MulDiv(30, 19, 90) = 6 below the arrow. The horizontal bar's range is empty: it shows disabled.
    const TBarLook alone{{82, 1, 99, 79}, true, 17, 8, false};
    const TBarLook moved{{82, 1, 99, 79}, true, 17 + 12, 8, false};
    const TBarLook disabled{{82, 1, 99, 79}, true, 0, 0, true};
    const TBarLook shorter{{82, 1, 99, 62}, true, 17 + 6, 8, false};
    const TBarLook horizontal{{1, 62, 82, 79}, false, 0, 0, true};
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        TSize Client;
        std::vector<TBarLook> Bars;
    };
    const TCase cases[] = {
        {"SetScrollInfo shows the vertical bar",
         [&] { setInfo(SB_VERT, SIF_ALL, 99, 10, 0); },
         {81, 78},
         {alone}},
        {"SetScrollInfo moves its thumb", [&] { setInfo(SB_VERT, SIF_POS, 0, 0, 30); }, {81, 78}, {moved}},
        {"EnableScrollBar disables its arrows",
         [&] { Windows::EnableScrollBar(h, SB_VERT, ESB_DISABLE_BOTH); },
         {81, 78},
         {disabled}},
        {"EnableScrollBar enables them",
         [&] { Windows::EnableScrollBar(h, SB_VERT, ESB_ENABLE_BOTH); },
         {81, 78},
         {moved}},
        {"ShowScrollBar shows the horizontal bar",
         [&] {
             Windows::SetScrollRange(h, SB_HORZ, 0, 0, false);
             Windows::ShowScrollBar(h, SB_HORZ, true);
         },
         {81, 61},
         {shorter, horizontal}},
        {"ShowScrollBar hides both bars", [&] { Windows::ShowScrollBar(h, SB_BOTH, false); }, {98, 78}, {}},
        {"SetScrollInfo shows the vertical bar again",
         [&] { setInfo(SB_VERT, SIF_ALL, 99, 10, 30); },
         {81, 78},
         {moved}},
        {"SetScrollInfo hides it with a range that fits",
         [&] { setInfo(SB_VERT, SIF_RANGE, 9, 0, 0); },
         {98, 78},
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        GuiTest::PumpUntilIdle();
        const GuiTest::TPixels before = ReadWindow(h);
        c.Change();
        TRect cr;
        Windows::GetClientRect(h, cr);
        EXPECT_EQ(cr.Width(), c.Client.cx);
        EXPECT_EQ(cr.Height(), c.Client.cy);
        EXPECT_EQ(p->GetClientWidth(), c.Client.cx) << "WM_SIZE came inside the call";
        EXPECT_TRUE(ReadWindow(h) == before) << "drawn inside the call";
        GuiTest::PumpUntilIdle();
        EXPECT_TRUE(
            ControlTest::PixelsAre(ReadWindow(h), [&, look = FramedWindowLook(100, 80, p->FillColor, c.Bars)](
                                                      int X, int Y) { return look.At(X, Y); }));
    }
}

// A bar that moves the client area's origin (on the left) leaves no client pixel out of place: the
// whole client area is painted again by the loop, at its new place.
TEST_F(NonClientTest, ALeftBarShownRepaintsTheClientAreaItMoves) {
    TProbe* p = AddProbe(10, 10, 100, 80);
    p->SetExtraStyle(0, WS_EX_LEFTSCROLLBAR);
    // A red column at the client's left edge.
    p->OnPaintHook = [](TProbe* P) {
        P->GetCanvas()->GetBrush()->SetColor(clRed);
        P->GetCanvas()->FillRect(TRect{0, 0, 3, P->GetClientHeight()});
    };
    Show();
    HWND h = p->GetHandle();
    const GuiTest::TPixels before = ReadWindow(h);
    // Nothing to scroll: the bar shows disabled, without a thumb.
    Windows::SetScrollRange(h, SB_VERT, 0, 0, false);
    Windows::ShowScrollBar(h, SB_VERT, true);
    EXPECT_TRUE(ReadWindow(h) == before) << "drawn inside the call";
    TPoint origin{0, 0};
    Windows::ClientToScreen(h, origin);
    TRect wr;
    Windows::GetWindowRect(h, wr);
    ASSERT_EQ(origin.X - wr.Left, 17);
    GuiTest::PumpUntilIdle();
    const GuiTest::TPixels after = ReadWindow(h);
    EXPECT_TRUE(ControlTest::Filled(after, TRect{17, 0, 20, 80}, Rgb(RGB(255, 0, 0))));
    EXPECT_TRUE(ControlTest::Filled(after, TRect{20, 0, 100, 80}, Rgb(p->FillColor)));
    GdiTest::TMemSurface bar(100, 80);
    DrawBarLook(bar.DC, TBarLook{{0, 0, 17, 80}, true, 0, 0, true});
    EXPECT_TRUE(
        ControlTest::PixelsAre(after, [&](int X, int Y) { return X < 17 ? bar.At(X, Y) : after.At(X, Y); }));
}

// A child that a bar covered in part shows whole again once the bar is hidden: what comes into view of
// it is painted by the loop.
TEST_F(NonClientTest, AChildUnderAHiddenBarComesIntoView) {
    TProbe* p = AddProbe(10, 10, 100, 80);
    Windows::ShowScrollBar(p->GetHandle(), SB_VERT, true);
    TProbe* child = AddProbe(60, 10, 40, 20, p);
    child->FillColor = RGB(0, 0, 255);
    Show();
    ASSERT_EQ(p->GetClientWidth(), 83);
    EXPECT_EQ(GuiTest::RetainedArea(child->GetHandle()), (TRect{0, 0, 23, 20}));
    Windows::ShowScrollBar(p->GetHandle(), SB_VERT, false);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(GuiTest::RetainedArea(child->GetHandle()), (TRect{0, 0, 40, 20}));
    EXPECT_TRUE(ControlTest::Filled(GuiTest::ReadScreen(Top()), TRect{70, 20, 110, 40}, Rgb(RGB(0, 0, 255))));
}

// While the thumb is dragged (the button held) the bar shows it where the mouse has it, whether the
// window moves its position along with Redraw or not; released, it stays at the position the window
// took.
TEST_F(NonClientTest, ADraggedThumbIsShownWhereTheMouseHoldsIt) {
    for (bool follows : {false, true}) {
        SCOPED_TRACE(follows ? "the window follows the thumb" : "the window waits for the end");
        auto* p = Add<TScrolledProbe>(0, 0, 100, 120);
        p->SetExtraStyle(WS_BORDER, 0);
        Show();
        HWND h = p->GetHandle();
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = 199;
        si.nPage = 20;
        si.nPos = 0;
        Windows::SetScrollInfo(h, SB_VERT, si, true);
        p->OnScroll = [h, follows](int Code, int Pos) {
            if (Code == SB_THUMBPOSITION || (follows && Code == SB_THUMBTRACK))
                Windows::SetScrollPos(h, SB_VERT, Pos, true);
        };
        GuiTest::PumpUntilIdle();
        // The bar (window x 82..98, y 1..118) is 118 long: track 84, thumb MulDiv(20, 84, 200) = 8, at its
        // top (y 18..25). Pressed at y 20 and moved to y 56, the thumb starts 36 lower: at 36 of the room
        // 76, position MulDiv(36, 180, 76) = 85, drawn MulDiv(85, 76, 180) = 36 below the arrow.
        GuiTest::QtMousePress(Top(), 90, 20, GuiTest::LeftButton);
        GuiTest::QtMouseMove(Top(), 90, 56, GuiTest::LeftButton);
        GuiTest::PumpUntilIdle();
        const GuiTest::TPixels held = ReadWindow(h);
        const GuiTest::TPixels look =
            FramedWindowLook(100, 120, p->FillColor, {TBarLook{{82, 1, 99, 119}, true, 17 + 36, 8, false}});
        EXPECT_TRUE(ControlTest::PixelsAre(held, [&](int X, int Y) { return look.At(X, Y); }));
        GuiTest::QtMouseRelease(Top(), 90, 56, GuiTest::LeftButton);
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(Windows::GetScrollPos(h, SB_VERT), 85);
        EXPECT_TRUE(ControlTest::PixelsAre(ReadWindow(h), [&](int X, int Y) { return look.At(X, Y); }));
        delete p;
    }
}

TEST_F(NonClientTest, PressingTheStandardBarSendsScrollMessages) {
    TProbe* p = AddProbe(0, 0, 100, 120);
    Show();
    HWND h = p->GetHandle();
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = 199;
    si.nPage = 20;
    Windows::SetScrollInfo(h, SB_VERT, si, true);
    GuiTest::PumpUntilIdle();
    p->RecordMessages = true;
    HWND top = Top();
    // The down arrow is the last 17 pixels of the bar (x 83..99 of the probe at the form's origin).
    GuiTest::QtMousePress(top, 90, 115, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    GuiTest::QtMouseRelease(top, 90, 115, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    auto v = p->Only(WM_VSCROLL);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(LOWORD(v[0].WParam), SB_LINEDOWN);
    EXPECT_EQ(LOWORD(v[1].WParam), SB_ENDSCROLL);
    EXPECT_EQ(p->Count(WM_LBUTTONDOWN), 0) << "the tracking takes the mouse input";
    EXPECT_EQ(p->Count(WM_LBUTTONUP), 0);

    // Dragging the thumb reports the tracked position, then the final one.
    p->Log.clear();
    p->Messages.clear();
    // Thumb: track 120 - 34 = 86 long, thumb MulDiv(20, 86, 200) = 9 at the top (y 17..25).
    GuiTest::QtMousePress(top, 90, 20, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    GuiTest::QtMouseMove(top, 90, 50, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    SCROLLINFO track;
    track.fMask = SIF_TRACKPOS | SIF_POS;
    Windows::GetScrollInfo(h, SB_VERT, track);
    EXPECT_GT(track.nTrackPos, 0);
    EXPECT_EQ(track.nPos, 0) << "the application moves the position itself";
    GuiTest::QtMouseRelease(top, 90, 50, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    v = p->Only(WM_VSCROLL);
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(LOWORD(v[0].WParam), SB_THUMBTRACK);
    EXPECT_EQ(HIWORD(v[0].WParam), track.nTrackPos);
    EXPECT_EQ(LOWORD(v[v.size() - 2].WParam), SB_THUMBPOSITION);
    EXPECT_EQ(HIWORD(v[v.size() - 2].WParam), track.nTrackPos);
    EXPECT_EQ(LOWORD(v.back().WParam), SB_ENDSCROLL);
    EXPECT_EQ(Windows::GetCapture(), nullptr);
}

TEST_F(NonClientTest, FormCaptionAndSizingFrame) {
    Form->SetBorderStyle(bsSizeable);
    Form->SetCaption("Title");
    Show();
    HWND h = Top();
    TRect cr;
    Windows::GetClientRect(h, cr);
    int frame = Windows::GetSystemMetrics(SM_CXSIZEFRAME), cap = Windows::GetSystemMetrics(SM_CYCAPTION);
    EXPECT_EQ(cr.Width(), 300 - 2 * frame);
    EXPECT_EQ(cr.Height(), 200 - 2 * frame - cap);
    TRect wr;
    Windows::GetWindowRect(h, wr);
    EXPECT_EQ(Windows::SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(wr.Left + 100, wr.Top + frame + 5)),
              HTCAPTION);
    EXPECT_EQ(Windows::SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(wr.Left + 1, wr.Top + 100)), HTLEFT);
    EXPECT_EQ(Windows::SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(wr.Right - 1, wr.Bottom - 1)),
              HTBOTTOMRIGHT);
    // The active caption's colour.
    auto px = ReadWindow(h);
    EXPECT_EQ(px.At(60, frame + 2), Rgb(Windows::GetSysColor(COLOR_ACTIVECAPTION)));
}

} // namespace
} // namespace win_nc_test
