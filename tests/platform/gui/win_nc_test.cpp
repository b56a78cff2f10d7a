// The non-client area: frames, client rectangles, hit-testing and the standard scroll bars.
#include "win_testutil.h"

namespace win_nc_test {

using namespace WinTest;
using GuiTest::ReadWindow;

namespace {

class NonClientTest : public FormTest {};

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
