// Flat replacements for the standard scroll bars of a window, drawn into its window DC.
#include "controls/foundation/clvclutils.h"

#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils_internal.h"
#include "platform/gui/stdctrls.h"

namespace Clvclutils {

namespace {

// One bar in B (Bar: SB_HORZ or SB_VERT). With ZeroPageThumb a bar whose page is 0 still gets a thumb
// of the system's thumb length.
void DrawOneBar(HWND Wnd, HDC DC, const TRect& B, int Bar, bool IsControl, bool Tracking, bool Focused,
                bool ZeroPageThumb) {
    const bool horizontal = Bar == SB_HORZ;
    int btn = Windows::GetSystemMetrics(SM_CXHSCROLL);
    const int minThumb = Cltools::IsWin98 ? btn / 2 : 8;
    TRect first = B, second = B;
    if (horizontal) {
        // A bar shorter than two buttons gives each about half its length: a vertical bar 20 high
        // gets two buttons of 10 and no track.
        if (B.Width() < 2 * btn) btn = int(System::Round(B.Width() / 2.0));
        first.Right = first.Left + btn;
        second.Left = second.Right - btn;
    } else {
        if (B.Height() < 2 * btn) btn = B.Height() / 2;
        first.Bottom = first.Top + btn;
        second.Top = second.Bottom - btn;
    }
    // While tracking, the end buttons are left as they are and only the thumb is painted.
    if (!Tracking) {
        DrawFlatScrollbarThumb(DC, first, Focused);
        DrawFlatScrollbarThumb(DC, second, Focused);
    }
    // A disabled control shows its buttons but no thumb.
    if (IsControl && !Windows::IsWindowEnabled(Wnd)) return;

    SCROLLINFO si;
    si.fMask = SIF_ALL;
    if (!Windows::GetScrollInfo(Wnd, IsControl ? SB_CTL : Bar, si)) return;
    const int rangeSize = si.nMax - si.nMin + 1;
    const int page = int(si.nPage);
    if (rangeSize == 0 || (page == 0 && !ZeroPageThumb)) return;

    // The thumb takes the share of the track that the page takes of the range, but at least
    // minThumb: on a track of 200, a page of 10 in 100 gives 20, while a page of 2 gives 4, raised
    // to 8 where minThumb is 8.
    const int track = (horizontal ? B.Width() : B.Height()) - 2 * btn;
    int thumb = page == 0 ? Windows::GetSystemMetrics(SM_CXHTHUMB)
                          : Cltools::Max(Windows::MulDiv(page, track, rangeSize), minThumb);
    // A thumb that fills the track leaves nothing to scroll: a window's own bar then shows none, a
    // control goes on with one as long as the track.
    if (thumb >= track) {
        thumb = track;
        if (!IsControl) return;
    }
    int start = 0;
    // A page equal to the range would make the divisor below zero, so the thumb stays at the
    // start, one pixel shorter than the track.
    if (page == rangeSize) {
        thumb -= 1;
    } else {
        int pos = Tracking ? si.nTrackPos : si.nPos;
        // The last position, rangeSize - page above nMin, brings the thumb to the track's end:
        // with range 100 from 0, page 10, track 200 and thumb 20, position 90 gives 180 and the
        // thumb ends at 200.
        start = Windows::MulDiv(pos - si.nMin, track - thumb, rangeSize - page);
    }
    TRect r = first;
    if (horizontal) {
        r.Left = B.Left + btn + start;
        r.Right = r.Left + thumb;
    } else {
        r.Top = B.Top + btn + start;
        r.Bottom = r.Top + thumb;
    }
    DrawFlatScrollbarThumb(DC, r, Focused);
}

// The bars of a window. SizeGripFirst: the size grip is filled before the bars and whatever
// ScrollBars says; otherwise it is filled after two bars only, and ssNone draws nothing.
void DrawBars(HWND Wnd, HDC DC, const TRect& R, bool Focused, TScrollStyle ScrollBars, bool HorzTracking,
              bool VertTracking, bool IsControl, LONG_PTR Style, LONG_PTR ExStyle, bool SizeGripFirst) {
    int border = 0;
    if ((Style & WS_BORDER) != 0)
        border = Windows::GetSystemMetrics(SM_CXBORDER);
    else if ((ExStyle & WS_EX_CLIENTEDGE) != 0)
        border = Windows::GetSystemMetrics(SM_CXEDGE);
    const int bw = Windows::GetSystemMetrics(SM_CXHSCROLL), bh = Windows::GetSystemMetrics(SM_CYVSCROLL);
    TRect client, window;
    Windows::GetClientRect(Wnd, client);
    Windows::GetWindowRect(Wnd, window);
    // A bar counts as present only if the window exceeds its client area by the bar and one
    // border: with bw 17 and border 2, a difference of 21 passes and one of 4 does not.
    const bool wideEnough = window.Width() - client.Width() >= bw + border;
    const bool highEnough = window.Height() - client.Height() >= bh + border;
    const TRect grip{R.Right - border - bw, R.Bottom - border - bh, R.Right - border, R.Bottom - border};
    auto fillGrip = [&] { FillSolidRect2(DC, grip, clBtnFace); };

    const LONG_PTR both = WS_HSCROLL | WS_VSCROLL;
    if (SizeGripFirst && (Style & both) == both && wideEnough && highEnough) fillGrip();
    if (ScrollBars == ssNone) return;
    LONG_PTR style = Style;
    // With one bit dropped, a single-bar branch below is taken, and its rectangle runs on through
    // the corner.
    if (ScrollBars == ssVertical) style &= ~LONG_PTR(WS_HSCROLL);
    if (ScrollBars == ssHorizontal) style &= ~LONG_PTR(WS_VSCROLL);

    // If both bits are set but only one dimension has room, the branches below still draw that one
    // bar.
    if ((style & both) == both && wideEnough && highEnough) {
        DrawOneBar(Wnd, DC,
                   {R.Left + border, R.Bottom - border - bh, R.Right - border - bw, R.Bottom - border},
                   SB_HORZ, IsControl, HorzTracking, Focused, !SizeGripFirst);
        DrawOneBar(Wnd, DC, {R.Right - border - bw, R.Top + border, R.Right - border, R.Bottom - border - bh},
                   SB_VERT, IsControl, VertTracking, Focused, !SizeGripFirst);
        if (!SizeGripFirst) fillGrip();
    } else if ((style & WS_VSCROLL) != 0 && wideEnough) {
        DrawOneBar(Wnd, DC, {R.Right - border - bw, R.Top + border, R.Right - border, R.Bottom - border},
                   SB_VERT, IsControl, VertTracking, Focused, !SizeGripFirst);
    } else if ((style & WS_HSCROLL) != 0 && highEnough) {
        DrawOneBar(Wnd, DC, {R.Left + border, R.Bottom - border - bh, R.Right - border, R.Bottom - border},
                   SB_HORZ, IsControl, HorzTracking, Focused, !SizeGripFirst);
    }
}

} // namespace

void DrawFlatScrollbarThumb(HDC DC, const TRect& R, bool Focused) {
    if (Focused)
        Draw3dBorder(DC, R, COLOR_BTNFACE, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    else
        Draw3dBorder(DC, R, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE);
}

// Takes the styles from the caller; a bar whose page is 0 gets no thumb.
void DrawFlatScrollbars(HWND Wnd, HDC DC, const TRect& R, bool Focused, TScrollStyle ScrollBars,
                        bool HorzTracking, bool VertTracking, bool IsControl, LONG_PTR Style,
                        LONG_PTR ExStyle) {
    DrawBars(Wnd, DC, R, Focused, ScrollBars, HorzTracking, VertTracking, IsControl, Style, ExStyle, true);
}

// The colours and the last two flags are accepted but have no effect.
void DrawFlatScrollBarEx(HWND Wnd, HDC DC, const TRect& B, int Bar, bool IsControl, bool Tracking,
                         bool Focused, TColor, TColor, TColor, TColor, TColor, bool, bool) {
    DrawOneBar(Wnd, DC, B, Bar, IsControl, Tracking, Focused, true);
}

// Reads the styles from the window itself; the colours and the last two flags have no effect here
// either.
void DrawFlatScrollBarsEx(HWND Wnd, HDC DC, const TRect& R, bool Focused, TScrollStyle ScrollBars,
                          bool HorzTracking, bool VertTracking, bool IsControl, TColor, TColor, TColor,
                          TColor, TColor, bool, bool) {
    DrawBars(Wnd, DC, R, Focused, ScrollBars, HorzTracking, VertTracking, IsControl,
             Windows::GetWindowLong(Wnd, GWL_STYLE), Windows::GetWindowLong(Wnd, GWL_EXSTYLE), false);
}

} // namespace Clvclutils
