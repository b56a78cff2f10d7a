// The non-client area: default frame sizes, frame and caption painting, hit-testing, and the standard
// window scroll bars with their tracking.
#include "platform/gui/wininternal.h"

#include "platform/gui/paintmarks.h"

#include <algorithm>

using namespace Winint;
using namespace Types;

namespace {

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set. A plain non-zero
// test would also accept a window that has just a thin border.
bool HasCaption(const HWND__* W) {
    return (W->Style & WS_CAPTION) == WS_CAPTION;
}

// Width of the outer frame (sizing, dialog or thin border) of a window.
int OuterFrame(const HWND__* W) {
    // The order decides the result. A captioned window also carries the WS_DLGFRAME and WS_BORDER
    // bits, so it gets the fixed frame unless WS_THICKFRAME is set, and the thin border is left
    // for windows with WS_BORDER alone.
    if ((W->Style & WS_THICKFRAME) != 0) return Windows::GetSystemMetrics(SM_CXSIZEFRAME);
    if ((W->Style & WS_DLGFRAME) != 0 || (W->ExStyle & WS_EX_DLGMODALFRAME) != 0)
        return Windows::GetSystemMetrics(SM_CXFIXEDFRAME);
    if ((W->Style & WS_BORDER) != 0) return Windows::GetSystemMetrics(SM_CXBORDER);
    return 0;
}

bool IsToolWindow(const HWND__* W) {
    return (W->ExStyle & WS_EX_TOOLWINDOW) != 0;
}

int CaptionHeight(const HWND__* W) {
    if (!HasCaption(W)) return 0;
    return Windows::GetSystemMetrics(IsToolWindow(W) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

// The width of one caption button (close, maximize, minimize).
int CaptionButtonWidth(const HWND__* W) {
    // DefaultNCPaint and DefaultNCHitTest both take the button width from here, so the drawn
    // buttons and their click areas stay aligned.
    return Windows::GetSystemMetrics(IsToolWindow(W) ? SM_CXSMSIZE : SM_CXSIZE) - 2;
}

// The client edge wins when both edge styles are set. DefaultNCPaint draws the edges with the same
// precedence, and the two must agree or the client area would overlap the edge.
int InnerEdge(const HWND__* W) {
    if ((W->ExStyle & WS_EX_CLIENTEDGE) != 0) return Windows::GetSystemMetrics(SM_CXEDGE);
    if ((W->ExStyle & WS_EX_STATICEDGE) != 0) return Windows::GetSystemMetrics(SM_CXBORDER);
    return 0;
}

// The widths of the frame and caption on each side (Left, Top, Right, Bottom): the desktop's frame for
// a window that has one, else the frame the layer draws.
TRect FrameInsets(const HWND__* W) {
    if (W->NativeFrame) return W->Frame;
    int f = OuterFrame(W);
    // The result holds four widths, not a rectangle's corners, and the caption adds to the top one
    // alone. A frame of 4 with a caption of 19 gives 4, 23, 4, 4.
    return TRect{f, f + CaptionHeight(W), f, f};
}

// The rectangle inside the frames and edges, before the scroll bars take their room (window coords).
TRect InsideFrame(const HWND__* W, int Width, int Height) {
    // The room is taken from the outside in: frame and caption, then menu bar, then inner edge.
    // DefaultNCPaint shrinks its rectangle in the same order, so a change here needs the same
    // change there.
    TRect in = FrameInsets(W);
    TRect r{in.Left, in.Top, Width - in.Right, Height - in.Bottom};
    if (W->Menu != nullptr && (W->Style & WS_CHILD) == 0)
        r.Top += MenuBarHeight(const_cast<HWND>(W), r.Width());
    int e = InnerEdge(W);
    InflateRect(r, -e, -e);
    return r;
}

// A default value means an invisible bar. Geometry returns early at several points, and the fields
// it has not reached keep these zeros, so callers test Visible, Enabled or ThumbLen before relying
// on the rest.
struct TBarGeom {
    bool Visible = false;
    bool Vertical = false;
    TRect Bar;      // window coordinates
    int Length = 0; // along the bar
    int ArrowLen = 0;
    int TrackLen = 0;
    int ThumbStart = 0; // along the bar, from its start; 0 with no thumb
    int ThumbLen = 0;
    bool Scrollable = false;
    bool Enabled = false;
};

// The highest position the thumb can reach, where the last page ends at Max. A range of 0 to 99
// with a page of 10 gives 99 - 9 = 90. Pages of 0 and 1 both leave Max itself. The result is not
// below Min, so it can serve as the upper bound of a clamp.
int MaxPos(const TScrollBarState& S) {
    int page = S.Page > 0 ? static_cast<int>(S.Page) - 1 : 0;
    return std::max(S.Min, S.Max - page);
}

// The range is scrollable when it holds more units than one page: 0 to 99 is 100 units, so a page
// of 99 scrolls and a page of 100 does not. The count is done in 64 bits because Max - Min + 1 can
// overflow an int.
bool ScrollableRange(const TScrollBarState& S) {
    if (S.Max <= S.Min) return false;
    if (S.Page == 0) return true;
    return static_cast<int64_t>(S.Max) - S.Min + 1 > static_cast<int64_t>(S.Page);
}

// Works out the bar afresh from the window's state on each call; nothing is cached. Painting,
// hit-testing and tracking all use it, so they agree on where the parts lie. INT32_MIN as the
// override means the stored position is used.
TBarGeom Geometry(const HWND__* W, int Which, int TrackPosOverride = INT32_MIN) {
    TBarGeom g;
    const TScrollBarState& s = Which == SB_VERT ? W->VBar : W->HBar;
    if (!s.Shown) return g;
    // The bar lies just outside the client rectangle, which must therefore already have given up
    // the bar's room, as DefaultClientRect arranges. ClientRect is relative to the window here.
    const TRect& c = W->ClientRect;
    int cx = Windows::GetSystemMetrics(SM_CXVSCROLL), cy = Windows::GetSystemMetrics(SM_CYHSCROLL);
    if (Which == SB_VERT) {
        bool left = (W->ExStyle & WS_EX_LEFTSCROLLBAR) != 0;
        g.Bar = left ? TRect{c.Left - cx, c.Top, c.Left, c.Bottom}
                     : TRect{c.Right, c.Top, c.Right + cx, c.Bottom};
        g.Vertical = true;
        g.Length = g.Bar.Height();
    } else {
        g.Bar = TRect{c.Left, c.Bottom, c.Right, c.Bottom + cy};
        g.Length = g.Bar.Width();
    }
    if (g.Bar.Width() <= 0 || g.Bar.Height() <= 0) return g;
    g.Visible = true;
    int arrow =
        g.Vertical ? Windows::GetSystemMetrics(SM_CYVSCROLL) : Windows::GetSystemMetrics(SM_CXHSCROLL);
    // On a short bar the arrows share the length and the track vanishes: a length of 20 with
    // arrows of 16 gives two arrows of 10 and a track of 0.
    g.ArrowLen = std::min(arrow, g.Length / 2);
    g.TrackLen = g.Length - 2 * g.ArrowLen;
    g.Scrollable = ScrollableRange(s);
    g.Enabled = g.Scrollable && s.DisabledArrows != ESB_DISABLE_BOTH && (W->Style & WS_DISABLED) == 0;
    // A disabled bar keeps its arrows and track but has ThumbLen 0, which DrawBar paints as an
    // empty track.
    if (!g.Enabled) return g;
    int minThumb = 8;
    int thumb;
    // With a page, the thumb covers the same share of the track as the page does of the range: a
    // page of 10 in 0 to 99 on a track of 200 gives 20. Without a page it has the system's fixed
    // size.
    if (s.Page == 0)
        thumb = g.Vertical ? Windows::GetSystemMetrics(SM_CYVTHUMB) : Windows::GetSystemMetrics(SM_CXHTHUMB);
    else
        thumb = Windows::MulDiv(static_cast<int>(s.Page), g.TrackLen, s.Max - s.Min + 1);
    thumb = std::max(thumb, minThumb);
    // The bar stays enabled here, so its arrows still work, and PartAt splits the empty track into
    // two page halves.
    if (thumb > g.TrackLen || g.TrackLen < minThumb) return g; // no room for a thumb
    int pos = TrackPosOverride != INT32_MIN ? TrackPosOverride : s.Pos;
    int maxPos = MaxPos(s);
    // Scales the position to the free travel of the thumb. With position 45 of 0 to 90, a track of
    // 200 and a thumb of 20, the offset is 45 * 180 / 90 = 90; after an arrow of 16 the thumb
    // starts at 106. When there is one possible position the offset is 0, which avoids a division
    // by zero.
    int off = maxPos > s.Min ? Windows::MulDiv(pos - s.Min, g.TrackLen - thumb, maxPos - s.Min) : 0;
    // A dragged position can fall outside the range if the range is changed during the drag, so
    // the thumb is held inside the track.
    off = std::clamp(off, 0, g.TrackLen - thumb);
    g.ThumbLen = thumb;
    g.ThumbStart = g.ArrowLen + off;
    return g;
}

// The parts are in order from the top or left end of the bar to the other end.
enum TBarPart : uint8_t { bpNone, bpArrow1, bpPage1, bpThumb, bpPage2, bpArrow2 };

// Maps a distance along the bar to its part. It looks at one axis alone, so a point beside the bar
// still counts as being on a part.
TBarPart PartAt(const TBarGeom& G, int Along) {
    if (Along < 0 || Along >= G.Length) return bpNone;
    if (Along < G.ArrowLen) return bpArrow1;
    if (Along >= G.Length - G.ArrowLen) return bpArrow2;
    // Without a thumb there is nothing to divide the track, so its midpoint separates page up from
    // page down.
    if (G.ThumbLen == 0) return Along < G.Length / 2 ? bpPage1 : bpPage2;
    if (Along < G.ThumbStart) return bpPage1;
    if (Along < G.ThumbStart + G.ThumbLen) return bpThumb;
    return bpPage2;
}

// The tracking of a press on a standard scroll bar.
struct TTracking {
    // Null while no bar is being tracked; the other fields matter only when it is set.
    HWND Wnd = nullptr;
    int Which = SB_VERT;
    TBarPart Part = bpNone;
    // Whether the cursor is on the pressed part. While it is false the part is drawn unpressed and
    // RepeatTick makes no steps, but the tracking goes on.
    bool Over = true;
    int GrabOffset = 0; // thumb: press position minus the thumb's start
    // The position being dragged to. It is kept apart from the bar's Pos, which changes only
    // through SetScrollInfo, so the thumb can follow the mouse even if the window does not update
    // its position.
    int TrackPos = 0;
    bool Repeating = false;
};

// One state serves all windows. StartScrollTracking ends an earlier tracking before it fills this
// in.
TTracking Track;

constexpr uintptr_t ScrollTimerId = 0xFFFF5C01;

// Returns a cached brush that is rebuilt when either system colour changes. The brush belongs to
// this function: callers must not delete it, nor keep it across another call, which may delete it.
HBRUSH TrackBrush(COLORREF& Face, COLORREF& Light) {
    static HBRUSH brush = nullptr;
    static COLORREF f = 0xFFFFFFFF, l = 0xFFFFFFFF;
    COLORREF nf = Windows::GetSysColor(COLOR_BTNFACE), nl = Windows::GetSysColor(COLOR_BTNHIGHLIGHT);
    if (brush == nullptr || nf != f || nl != l) {
        if (brush != nullptr) Windows::DeleteObject(brush);
        f = nf;
        l = nl;
        brush = Gdi::CreateCheckerBrush(l, f);
    }
    Face = f;
    Light = l;
    return brush;
}

void DrawBar(HWND W, HDC DC, int Which) {
    bool tracking = Track.Wnd == W && Track.Which == Which;
    // During a thumb drag the bar is drawn at the dragged position; in other cases the stored
    // position is used.
    TBarGeom g = Geometry(W, Which, tracking && Track.Part == bpThumb ? Track.TrackPos : INT32_MIN);
    if (!g.Visible) return;
    const TScrollBarState& s = Which == SB_VERT ? W->VBar : W->HBar;
    auto along = [&](int a, int b) {
        return g.Vertical ? TRect{g.Bar.Left, g.Bar.Top + a, g.Bar.Right, g.Bar.Top + b}
                          : TRect{g.Bar.Left + a, g.Bar.Top, g.Bar.Left + b, g.Bar.Bottom};
    };
    TRect a1 = along(0, g.ArrowLen), a2 = along(g.Length - g.ArrowLen, g.Length);
    UINT st1 = g.Vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT;
    UINT st2 = g.Vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT;
    // An arrow is inactive if the whole bar is disabled or if just that arrow is, so one end can
    // be greyed while the other still works.
    bool dis1 = !g.Enabled || (s.DisabledArrows & ESB_DISABLE_LTUP) != 0;
    bool dis2 = !g.Enabled || (s.DisabledArrows & ESB_DISABLE_RTDN) != 0;
    if (dis1) st1 |= DFCS_INACTIVE;
    if (dis2) st2 |= DFCS_INACTIVE;
    if (tracking && Track.Over && Track.Part == bpArrow1) st1 |= DFCS_PUSHED | DFCS_FLAT;
    if (tracking && Track.Over && Track.Part == bpArrow2) st2 |= DFCS_PUSHED | DFCS_FLAT;
    Windows::DrawFrameControl(DC, &a1, DFC_SCROLL, st1);
    Windows::DrawFrameControl(DC, &a2, DFC_SCROLL, st2);
    COLORREF face, light;
    HBRUSH pattern = TrackBrush(face, light);
    TRect track = along(g.ArrowLen, g.Length - g.ArrowLen);
    if (IsRectEmpty(track)) return;
    // No thumb means the bar is disabled or too short, and the whole track gets the pattern.
    if (g.ThumbLen == 0) {
        Windows::FillRect(DC, &track, pattern);
        return;
    }
    TRect p1 = along(g.ArrowLen, g.ThumbStart), th = along(g.ThumbStart, g.ThumbStart + g.ThumbLen),
          p2 = along(g.ThumbStart + g.ThumbLen, g.Length - g.ArrowLen);
    HBRUSH pressed = Windows::GetSysColorBrush(COLOR_3DDKSHADOW);
    bool press1 = tracking && Track.Over && Track.Part == bpPage1;
    bool press2 = tracking && Track.Over && Track.Part == bpPage2;
    if (!IsRectEmpty(p1)) Windows::FillRect(DC, &p1, press1 ? pressed : pattern);
    if (!IsRectEmpty(p2)) Windows::FillRect(DC, &p2, press2 ? pressed : pattern);
    Windows::FillRect(DC, &th, Windows::GetSysColorBrush(COLOR_BTNFACE));
    Windows::DrawEdge(DC, &th, EDGE_RAISED, BF_RECT);
}

// Fills the corner where the two bars meet. Its sides come from the vertical bar and its top and
// bottom from the horizontal one, so it also lands correctly when the vertical bar is on the left.
void DrawSizeBox(HWND W, HDC DC) {
    if (!W->HBar.Shown || !W->VBar.Shown) return;
    TBarGeom v = Geometry(W, SB_VERT), h = Geometry(W, SB_HORZ);
    if (!v.Visible || !h.Visible) return;
    TRect box{v.Bar.Left, h.Bar.Top, v.Bar.Right, h.Bar.Bottom};
    Windows::FillRect(DC, &box, Windows::GetSysColorBrush(COLOR_BTNFACE));
}

// The position travels in 16 bits, so 70000 arrives as 4464. A handler that needs the full value
// can read it with GetScrollInfo and SIF_TRACKPOS. The handler runs inside this call and may
// destroy the window or end the tracking, which is why callers check again afterwards.
void SendScroll(HWND W, int Which, int Code, int Pos) {
    Windows::SendMessage(W, Which == SB_VERT ? WM_VSCROLL : WM_HSCROLL,
                         MAKEWPARAM(static_cast<uint16_t>(Code), static_cast<uint16_t>(Pos)), 0);
}

void RepaintBar(HWND W, int Which) {
    if (Valid(W) != nullptr && IsVisibleChain(W)) PaintScrollBar(W, Which);
}

// Horizontal bars use the same codes, since SB_LINEUP and SB_LINELEFT share a value, as do the
// other pairs. The thumb sends nothing here; its messages come from TrackScrollInput and
// EndTracking.
void StepForPart(HWND W, int Which, TBarPart Part) {
    switch (Part) {
    case bpArrow1:
        SendScroll(W, Which, SB_LINEUP, 0);
        break;
    case bpArrow2:
        SendScroll(W, Which, SB_LINEDOWN, 0);
        break;
    case bpPage1:
        SendScroll(W, Which, SB_PAGEUP, 0);
        break;
    case bpPage2:
        SendScroll(W, Which, SB_PAGEDOWN, 0);
        break;
    default:
        break;
    }
}

// Turns a screen point into a distance from the start of the bar. The result may be negative or
// beyond the bar's length, which PartAt reports as bpNone.
int AlongOf(const TBarGeom& G, HWND W, TPoint Screen) {
    TPoint o = WindowScreenOrigin(W);
    int x = Screen.X - o.X, y = Screen.Y - o.Y;
    return G.Vertical ? y - G.Bar.Top : x - G.Bar.Left;
}

void RepeatTick(HWND W, uintptr_t) {
    // A tick may arrive after the tracking has ended or moved to another window; it must not
    // scroll then.
    if (Track.Wnd != W || Valid(W) == nullptr) return;
    Track.Repeating = true;
    // Sets the timer to 50 ms in place of the longer first delay. This comes before the step, so
    // that if the handler ends the tracking, EndTracking removes the timer last and it is not set
    // again.
    SetInternalTimer(W, ScrollTimerId, 50, RepeatTick);
    // The timer is already set, so stepping resumes once the cursor returns to the pressed part.
    if (!Track.Over) return;
    if (Track.Part == bpPage1 || Track.Part == bpPage2) {
        // A page step repeats only while the cursor stays on that side of the thumb.
        TPoint cur;
        Windows::GetCursorPos(cur);
        // The geometry is taken anew because the previous step may have moved the thumb. Paging
        // therefore halts when the thumb reaches the cursor.
        TBarGeom g = Geometry(W, Track.Which);
        if (PartAt(g, AlongOf(g, W, cur)) != Track.Part) return;
    }
    StepForPart(W, Track.Which, Track.Part);
    RepaintBar(W, Track.Which);
}

void EndTracking(HWND W, bool Cancel) {
    if (Track.Wnd != W) return;
    // The state is copied and cleared before the capture is released or any message is sent. Those
    // calls can lead back here, and the nested call then returns at the first check instead of
    // ending the tracking twice.
    TTracking t = Track;
    Track = TTracking{};
    KillInternalTimer(W, ScrollTimerId);
    if (Windows::GetCapture() == W) Windows::ReleaseCapture();
    if (Valid(W) == nullptr) return;
    // Only a completed thumb drag reports a final position; a cancelled one leaves the window's
    // position as it was.
    if (t.Part == bpThumb && !Cancel) SendScroll(W, t.Which, SB_THUMBPOSITION, t.TrackPos);
    if (Valid(W) == nullptr) return;
    TScrollBarState* s = Bar(W, t.Which);
    // From here the thumb is drawn at Pos again, so it jumps back if the window did not accept the
    // dragged position.
    if (s != nullptr) s->TrackPos = s->Pos;
    // Sent after a cancel too, so a window that waits for the end of scrolling gets it either way.
    SendScroll(W, t.Which, SB_ENDSCROLL, 0);
    RepaintBar(W, t.Which);
}

} // namespace

namespace Winint {

TRect DefaultClientRect(HWND Wnd, const TRect& WindowRect) {
    TRect r = InsideFrame(Wnd, WindowRect.Width(), WindowRect.Height());
    int cx = Windows::GetSystemMetrics(SM_CXVSCROLL), cy = Windows::GetSystemMetrics(SM_CYHSCROLL);
    // A bar takes room only if it fits. In a narrower window the client area keeps its width,
    // although the bar still counts as shown.
    if (Wnd->VBar.Shown && r.Width() >= cx) {
        if ((Wnd->ExStyle & WS_EX_LEFTSCROLLBAR) != 0)
            r.Left += cx;
        else
            r.Right -= cx;
    }
    if (Wnd->HBar.Shown && r.Height() >= cy) r.Bottom -= cy;
    // A window smaller than its frame gets an empty client area rather than one with negative
    // size.
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    // The result is in the coordinates of WindowRect, not relative to the window.
    OffsetRect(r, WindowRect.Left, WindowRect.Top);
    return r;
}

// Returns null for SB_CTL and SB_BOTH, so callers that pass on an outside value must check. The
// pointer leads into the window's own data and is good only while the window exists.
TScrollBarState* Bar(HWND Wnd, int Which) {
    if (Which == SB_HORZ) return &Wnd->HBar;
    if (Which == SB_VERT) return &Wnd->VBar;
    return nullptr;
}

void PaintScrollBar(HWND Wnd, int Which) {
    HDC dc = Windows::GetWindowDC(Wnd);
    if (dc == nullptr) return;
    DrawBar(Wnd, dc, Which);
    DrawSizeBox(Wnd, dc);
    Windows::ReleaseDC(Wnd, dc);
}

void DefaultNCPaint(HWND Wnd) {
    HDC dc = Windows::GetWindowDC(Wnd);
    if (dc == nullptr) return;
    int w = Wnd->WindowRect.Width(), h = Wnd->WindowRect.Height();
    // This rectangle shrinks inwards as each layer is painted, and the next layer starts from what
    // is left.
    TRect r{0, 0, w, h};
    if (Wnd->NativeFrame) {
        // The desktop draws the frame and the caption around the widget.
        TRect in = FrameInsets(Wnd);
        r = TRect{in.Left, in.Top, w - in.Right, h - in.Bottom};
    } else if ((Wnd->Style & WS_THICKFRAME) != 0 || (Wnd->Style & WS_DLGFRAME) != 0 ||
               (Wnd->ExStyle & WS_EX_DLGMODALFRAME) != 0) {
        int f = OuterFrame(Wnd);
        // The raised edge takes the outer 2 pixels and BF_ADJUST moves the rectangle in by as
        // much. The loop below therefore starts at 2 and fills the rest one pixel at a time: a
        // frame of 4 needs two passes.
        Windows::DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        HBRUSH fill =
            Windows::GetSysColorBrush((Wnd->Style & WS_THICKFRAME) != 0 ? COLOR_ACTIVEBORDER : COLOR_BTNFACE);
        for (int i = 2; i < f; ++i) {
            Windows::FrameRect(dc, &r, fill);
            InflateRect(r, -1, -1);
        }
    } else if ((Wnd->Style & WS_BORDER) != 0) {
        Windows::FrameRect(dc, &r, Windows::GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(r, -1, -1);
    }
    // Caption.
    int ch = Wnd->NativeFrame ? 0 : CaptionHeight(Wnd);
    if (ch > 0) {
        bool active = Windows::GetActiveWindow() == Wnd;
        // The last row of the caption's height is kept for the separator line below it.
        TRect cap{r.Left, r.Top, r.Right, r.Top + ch - 1};
        Windows::FillRect(dc, &cap,
                          Windows::GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        TRect sep{r.Left, r.Top + ch - 1, r.Right, r.Top + ch};
        Windows::FillRect(dc, &sep, Windows::GetSysColorBrush(COLOR_BTNFACE));
        // The buttons are placed from right to left, and what remains is the right limit of the
        // title. With a width of 200, a frame of 4 and buttons of 16, close spans 178 to 194,
        // maximize 160 to 176, minimize 144 to 160, and the text ends at 140. DefaultNCHitTest
        // repeats this arithmetic, so both must change together.
        int right = cap.Right - 2;
        bool tool = IsToolWindow(Wnd);
        int bw = CaptionButtonWidth(Wnd);
        int bh = cap.Height() - 4;
        if ((Wnd->Style & WS_SYSMENU) != 0 && bh > 0 && bw > 0) {
            TRect b{right - bw, cap.Top + 2, right, cap.Top + 2 + bh};
            Windows::DrawFrameControl(dc, &b, DFC_CAPTION, DFCS_CAPTIONCLOSE);
            right = b.Left - 2;
            // If either box style is set both buttons are drawn, with the missing one inactive.
            if (!tool && (Wnd->Style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) != 0) {
                TRect mx{right - bw, cap.Top + 2, right, cap.Top + 2 + bh};
                Windows::DrawFrameControl(dc, &mx, DFC_CAPTION,
                                          (Wnd->Maximized ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) |
                                              ((Wnd->Style & WS_MAXIMIZEBOX) == 0 ? DFCS_INACTIVE : 0u));
                TRect mn{mx.Left - bw, mx.Top, mx.Left, mx.Bottom};
                Windows::DrawFrameControl(dc, &mn, DFC_CAPTION,
                                          DFCS_CAPTIONMIN |
                                              ((Wnd->Style & WS_MINIMIZEBOX) == 0 ? DFCS_INACTIVE : 0u));
                right = mn.Left - 2;
            }
        }
        NONCLIENTMETRICS ncm;
        ncm.cbSize = sizeof ncm;
        Windows::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
        HFONT font = Windows::CreateFontIndirect(tool ? &ncm.lfSmCaptionFont : &ncm.lfCaptionFont);
        HGDIOBJ old = Windows::SelectObject(dc, font);
        Windows::SetBkMode(dc, TRANSPARENT);
        Windows::SetTextColor(dc,
                              Windows::GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        TRect text{cap.Left + 3, cap.Top, right - 2, cap.Bottom};
        if (!IsRectEmpty(text) && !Wnd->Text.empty())
            Windows::DrawText(dc, Wnd->Text.c_str(), static_cast<int>(Wnd->Text.size()), &text,
                              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        // The old font goes back first, because a font should not be deleted while it is selected
        // into a device context.
        Windows::SelectObject(dc, old);
        Windows::DeleteObject(font);
        r.Top += ch;
    }
    // Menu bar.
    if (Wnd->Menu != nullptr && (Wnd->Style & WS_CHILD) == 0) {
        int mh = MenuBarHeight(Wnd, r.Width());
        if (mh > 0) {
            PaintMenuBar(Wnd, dc, TRect{r.Left, r.Top, r.Right, r.Top + mh});
            r.Top += mh;
        }
    }
    // Client edge.
    if ((Wnd->ExStyle & WS_EX_CLIENTEDGE) != 0)
        Windows::DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    else if ((Wnd->ExStyle & WS_EX_STATICEDGE) != 0)
        Windows::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    // The bars are placed from ClientRect, not from the rectangle shrunk above; the two meet only
    // while this painting and InsideFrame take the same room.
    DrawBar(Wnd, dc, SB_HORZ);
    DrawBar(Wnd, dc, SB_VERT);
    DrawSizeBox(Wnd, dc);
    Windows::ReleaseDC(Wnd, dc);
}

LRESULT DefaultNCHitTest(HWND Wnd, TPoint ScreenPoint) {
    TPoint o = WindowScreenOrigin(Wnd);
    TPoint p{ScreenPoint.X - o.X, ScreenPoint.Y - o.Y};
    int w = Wnd->WindowRect.Width(), h = Wnd->WindowRect.Height();
    // The right and bottom sides are exclusive: in a window 200 wide, x = 200 is already outside.
    if (p.X < 0 || p.Y < 0 || p.X >= w || p.Y >= h) return HTNOWHERE;
    if (Wnd->HasRegion && !Wnd->WindowRegion.contains(QPoint(p.X, p.Y))) return HTNOWHERE;
    if (PtInRect(Wnd->ClientRect, p)) return HTCLIENT;
    TBarGeom v = Geometry(Wnd, SB_VERT), hz = Geometry(Wnd, SB_HORZ);
    if (v.Visible && PtInRect(v.Bar, p)) return HTVSCROLL;
    if (hz.Visible && PtInRect(hz.Bar, p)) return HTHSCROLL;
    // The corner between the bars acts as a size grip only if the window can be sized.
    if (v.Visible && hz.Visible && PtInRect(TRect{v.Bar.Left, hz.Bar.Top, v.Bar.Right, hz.Bar.Bottom}, p))
        return (Wnd->Style & WS_THICKFRAME) != 0 ? HTGROWBOX : HTNOWHERE;
    if (Wnd->NativeFrame) {
        // The desktop's frame: its top band is the caption, the rest the border, sizing where the
        // window can be sized.
        TRect in = FrameInsets(Wnd);
        bool sizing = (Wnd->Style & WS_THICKFRAME) != 0;
        bool l = p.X < in.Left, r = p.X >= w - in.Right, b = p.Y >= h - in.Bottom;
        // The top band between the side borders is all caption, so HTTOP is not returned for a
        // desktop frame; its corners are handled below.
        if (p.Y < in.Top && !l && !r) return HTCAPTION;
        if (!sizing) return HTBORDER;
        bool t = p.Y < in.Top;
        if ((t || b) && (l || r))
            return t ? (l ? HTTOPLEFT : HTTOPRIGHT) : (l ? HTBOTTOMLEFT : HTBOTTOMRIGHT);
        if (b) return HTBOTTOM;
        if (l) return HTLEFT;
        if (r) return HTRIGHT;
        if (PtInRect(MenuBarRect(Wnd), p)) return HTMENU;
        return HTBORDER;
    }
    int f = OuterFrame(Wnd);
    if ((Wnd->Style & WS_THICKFRAME) != 0 && f > 0) {
        // Corners reach along the border by the caption height, which makes them easier to grab
        // than a square as small as the frame. With a frame of 4 and a reach of 19, the point (2,
        // 15) is top left, while (2, 30) is plain left.
        int corner = Windows::GetSystemMetrics(SM_CYCAPTION);
        bool l = p.X < f, r = p.X >= w - f, t = p.Y < f, b = p.Y >= h - f;
        if (t || b || l || r) {
            bool nearL = p.X < corner, nearR = p.X >= w - corner, nearT = p.Y < corner,
                 nearB = p.Y >= h - corner;
            if ((t && nearL) || (l && nearT)) return HTTOPLEFT;
            if ((t && nearR) || (r && nearT)) return HTTOPRIGHT;
            if ((b && nearL) || (l && nearB)) return HTBOTTOMLEFT;
            if ((b && nearR) || (r && nearB)) return HTBOTTOMRIGHT;
            if (t) return HTTOP;
            if (b) return HTBOTTOM;
            if (l) return HTLEFT;
            return HTRIGHT;
        }
    }
    int ch = CaptionHeight(Wnd);
    // The separator row is left out, as in the painting: with a frame of 4 and a caption of 19,
    // rows 4 to 21 count as caption.
    if (ch > 0 && p.Y >= f && p.Y < f + ch - 1 && p.X >= f && p.X < w - f) {
        bool tool = IsToolWindow(Wnd);
        int bw = CaptionButtonWidth(Wnd);
        int right = w - f - 2;
        if ((Wnd->Style & WS_SYSMENU) != 0) {
            // Only x is compared, so the strips just above and below a drawn button belong to it
            // as well.
            if (p.X >= right - bw && p.X < right) return HTCLOSE;
            right -= bw + 2;
            if (!tool && (Wnd->Style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) != 0) {
                if (p.X >= right - bw && p.X < right) return HTMAXBUTTON;
                if (p.X >= right - 2 * bw && p.X < right - bw) return HTMINBUTTON;
            }
        }
        return HTCAPTION;
    }
    if (PtInRect(MenuBarRect(Wnd), p)) return HTMENU;
    return HTBORDER;
}

// Gives an empty rectangle for a window without a menu bar, which contains no point, so hit tests
// need no separate check. The width passed on matches that in InsideFrame, since the bar's height
// is computed from it.
TRect MenuBarRect(HWND Wnd) {
    if (Wnd->Menu == nullptr || (Wnd->Style & WS_CHILD) != 0) return TRect{};
    TRect in = FrameInsets(Wnd);
    int w = Wnd->WindowRect.Width();
    int h = MenuBarHeight(Wnd, w - in.Left - in.Right);
    return TRect{in.Left, in.Top, w - in.Right, in.Top + h};
}

// Nothing is moved, sized or reordered; the call serves only to have the frame and client
// rectangle worked out again after a change.
void RecalcFrame(HWND Wnd) {
    Windows::SetWindowPos(Wnd, nullptr, 0, 0, 0, 0,
                          SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Any hit code other than HTVSCROLL is taken as the horizontal bar, so callers should pass just
// the two scroll bar codes.
void StartScrollTracking(HWND Wnd, LRESULT HitTest, TPoint ScreenPoint) {
    int which = HitTest == HTVSCROLL ? SB_VERT : SB_HORZ;
    TBarGeom g = Geometry(Wnd, which);
    if (!g.Visible || !g.Enabled) return;
    TBarPart part = PartAt(g, AlongOf(g, Wnd, ScreenPoint));
    const TScrollBarState& s = which == SB_VERT ? Wnd->VBar : Wnd->HBar;
    if (part == bpNone) return;
    if (part == bpArrow1 && (s.DisabledArrows & ESB_DISABLE_LTUP) != 0) return;
    if (part == bpArrow2 && (s.DisabledArrows & ESB_DISABLE_RTDN) != 0) return;
    // An earlier tracking is cancelled first, so its window still gets SB_ENDSCROLL before the
    // shared state is overwritten.
    if (Track.Wnd != nullptr) EndTracking(Track.Wnd, true);
    Windows::SetCapture(Wnd);
    // Taking the capture can notify other windows, whose handlers may destroy this one.
    if (Valid(Wnd) == nullptr) return;
    Track.Wnd = Wnd;
    Track.Which = which;
    Track.Part = part;
    Track.Over = true;
    Track.TrackPos = s.Pos;
    if (part == bpThumb) {
        // Remembers where on the thumb the press fell, so that it does not jump to the cursor. A
        // press at 110 on a thumb starting at 106 gives 4. No message is sent until the thumb
        // moves.
        Track.GrabOffset = AlongOf(g, Wnd, ScreenPoint) - g.ThumbStart;
        Bar(Wnd, which)->TrackPos = s.Pos;
        RepaintBar(Wnd, which);
        return;
    }
    // The first step happens at once. The handler may destroy the window or end the tracking, and
    // then no timer may be started.
    StepForPart(Wnd, which, part);
    if (Valid(Wnd) == nullptr || Track.Wnd != Wnd) return;
    RepaintBar(Wnd, which);
    // The wait before repeating is longer than the 50 ms between later steps, so a short click
    // makes one step.
    uint32_t delay = 300;
    SetInternalTimer(Wnd, ScrollTimerId, delay, RepeatTick);
}

// The null check matters because the tracked window is null when idle, and a null argument would
// otherwise match it.
bool IsScrollTracking(HWND Wnd) {
    return Wnd != nullptr && Track.Wnd == Wnd;
}

// The window gets SB_ENDSCROLL but no SB_THUMBPOSITION. A window that is not being tracked is left
// alone.
void CancelScrollTracking(HWND Wnd) {
    EndTracking(Wnd, true);
}

// While a bar is tracked, every message in the two mouse ranges returns true, even those with no
// effect here, so the caller can tell that tracking has consumed it.
bool TrackScrollInput(HWND Wnd, UINT Msg, WPARAM, LPARAM LParam) {
    if (Track.Wnd != Wnd || Wnd == nullptr) return false;
    if (Msg < WM_MOUSEFIRST || Msg > WM_MOUSELAST) {
        if (Msg < WM_NCMOUSEMOVE || Msg > WM_NCMBUTTONDBLCLK) return false;
    }
    // Client mouse messages carry client coordinates; the others screen coordinates.
    TPoint screen = LParamToPoint(LParam);
    if (Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST && Msg != WM_MOUSEWHEEL) {
        TPoint o = ClientScreenOrigin(Wnd);
        screen.X += o.X;
        screen.Y += o.Y;
    }
    if (Msg == WM_LBUTTONUP || Msg == WM_NCLBUTTONUP) {
        EndTracking(Wnd, false);
        return true;
    }
    if (Msg == WM_MOUSEMOVE || Msg == WM_NCMOUSEMOVE) {
        TBarGeom g = Geometry(Wnd, Track.Which);
        int along = AlongOf(g, Wnd, screen);
        if (Track.Part == bpThumb) {
            const TScrollBarState& s = Track.Which == SB_VERT ? Wnd->VBar : Wnd->HBar;
            TBarGeom g0 = Geometry(Wnd, Track.Which, Track.TrackPos);
            int room = g0.TrackLen - g0.ThumbLen;
            // This is Geometry's calculation in reverse. With the cursor at 130, a grab offset of
            // 4 and an arrow of 16, the offset is 110; over a room of 180 and a highest position
            // of 90, that gives 55.
            int off = std::clamp(along - Track.GrabOffset - g0.ArrowLen, 0, std::max(room, 0));
            int maxPos = MaxPos(s);
            int pos = room > 0 ? s.Min + Windows::MulDiv(off, maxPos - s.Min, room) : s.Min;
            pos = std::clamp(pos, s.Min, maxPos);
            // Several pixels can map to one position, so the window is told only when the position
            // really changes.
            if (pos != Track.TrackPos) {
                Track.TrackPos = pos;
                Bar(Wnd, Track.Which)->TrackPos = pos;
                SendScroll(Wnd, Track.Which, SB_THUMBTRACK, pos);
                if (Valid(Wnd) != nullptr && Track.Wnd == Wnd) RepaintBar(Wnd, Track.Which);
            }
        } else {
            // For a page part the whole bar counts, because the thumb moves under the cursor as
            // the pages go by. RepeatTick makes the finer check of which side the cursor is on.
            bool over = PartAt(g, along) == Track.Part ||
                        ((Track.Part == bpPage1 || Track.Part == bpPage2) && PtInRect(g.Bar, [&] {
                             TPoint o = WindowScreenOrigin(Wnd);
                             return TPoint{screen.X - o.X, screen.Y - o.Y};
                         }()));
            if (over != Track.Over) {
                Track.Over = over;
                RepaintBar(Wnd, Track.Which);
            }
        }
    }
    return true;
}

} // namespace Winint

namespace Windows {

namespace {

// The frame of a window whose bar changed is drawn by the loop's next paint (WM_NCPAINT), nothing at
// once: the caller may go on changing the window before it shows.
void ScheduleFrame(HWND W) {
    if (W->RedrawOff > 0 || W->Retained.isEmpty()) return;
    W->FramePending = true;
    if (W->Widget != nullptr) WakeLoop();
}

// Shows or hides a bar: the client rectangle is recalculated at once (WM_NCCALCSIZE, WM_SIZE), while
// the pixels stay where they are until the loop paints the frame and the client area that came into
// view.
void ApplyBarVisibility(HWND W, int Which, bool Show) {
    TScrollBarState* s = Bar(W, Which);
    // Stopping when nothing changes avoids a needless recalculation, and a null bar covers SB_CTL
    // and SB_BOTH.
    if (s == nullptr || s->Shown == Show) return;
    s->Shown = Show;
    // The style bit is kept in step with Shown, so code that reads the window's style sees the
    // same state.
    DWORD bit = Which == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    if (Show)
        W->Style |= bit;
    else
        W->Style &= ~bit;
    // This sends messages whose handlers may destroy the window, so callers check it again before
    // touching it.
    Windows::SetWindowPos(W, nullptr, 0, 0, 0, 0,
                          SWP_FRAMECHANGED | SWP_KEEPPIXELS | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                              SWP_NOACTIVATE);
}

} // namespace

int SetScrollInfo(HWND Wnd, int Which, const SCROLLINFO& Info, bool Redraw) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return 0;
    if (Which == SB_CTL)
        return static_cast<int>(
            SendMessage(w, SBM_SETSCROLLINFO, Redraw ? 1 : 0, reinterpret_cast<LPARAM>(&Info)));
    TScrollBarState* s = Bar(w, Which);
    // A structure one int shorter is accepted too, which covers the form without the trailing
    // nTrackPos.
    if (s == nullptr || Info.cbSize < sizeof(SCROLLINFO) - 4) return 0;
    // The new state is built in a copy, so that it can be compared with the old one before it is
    // stored.
    TScrollBarState n = *s;
    if ((Info.fMask & SIF_RANGE) != 0) {
        n.Min = Info.nMin;
        n.Max = std::max(Info.nMax, Info.nMin);
    }
    if ((Info.fMask & SIF_PAGE) != 0) {
        int64_t span = static_cast<int64_t>(n.Max) - n.Min + 1;
        // A page cannot exceed the range: 50 on 0 to 9 becomes 10, which makes the bar
        // unscrollable.
        n.Page = static_cast<uint32_t>(std::min<int64_t>(Info.nPage, span));
    } else if ((Info.fMask & SIF_RANGE) != 0) {
        int64_t span = static_cast<int64_t>(n.Max) - n.Min + 1;
        // A smaller range set without a page also cuts down the page kept from before.
        if (n.Page > span) n.Page = static_cast<uint32_t>(span);
    }
    if ((Info.fMask & SIF_POS) != 0) n.Pos = Info.nPos;
    // This must follow the range and page, since both set the limit: position 95 in 0 to 99 with a
    // page of 10 becomes 90.
    n.Pos = std::clamp(n.Pos, n.Min, MaxPos(n));
    // A window may update its bar while the thumb is dragged; the dragged position must survive
    // that.
    if (Track.Wnd != w || Track.Which != Which || Track.Part != bpThumb) n.TrackPos = n.Pos;
    const bool ranged = (Info.fMask & (SIF_RANGE | SIF_PAGE)) != 0;
    bool shown = n.Shown;
    if (ranged) {
        bool scrollable = ScrollableRange(n);
        n.DisableNoScroll = (Info.fMask & SIF_DISABLENOSCROLL) != 0 && !scrollable;
        // A bar with nothing to scroll is hidden, unless SIF_DISABLENOSCROLL asks for it to stay
        // and be drawn disabled. Setting only the position does not change its visibility.
        shown = (Info.fMask & SIF_DISABLENOSCROLL) != 0 || scrollable;
    }
    const bool changed = n.Min != s->Min || n.Max != s->Max || n.Page != s->Page || n.Pos != s->Pos ||
                         n.DisableNoScroll != s->DisableNoScroll || shown != s->Shown;
    if (changed) Paintcheck::Changing(w, "SetScrollInfo");
    *s = n;
    if (ranged) {
        // The copy stored above still has the old Shown value, and ApplyBarVisibility needs that
        // to notice the change.
        ApplyBarVisibility(w, Which, shown);
        if (Valid(w) == nullptr) return 0;
    }
    if (Redraw && changed && s->Shown) ScheduleFrame(w);
    // Returns the position after limiting, which can differ from the one asked for.
    return s->Pos;
}

bool GetScrollInfo(HWND Wnd, int Which, SCROLLINFO& Info) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    if (Which == SB_CTL) return SendMessage(w, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&Info)) != 0;
    TScrollBarState* s = Bar(w, Which);
    if (s == nullptr || (Info.fMask & SIF_ALL) == 0) return false;
    if ((Info.fMask & SIF_RANGE) != 0) {
        Info.nMin = s->Min;
        Info.nMax = s->Max;
    }
    if ((Info.fMask & SIF_PAGE) != 0) Info.nPage = s->Page;
    if ((Info.fMask & SIF_POS) != 0) Info.nPos = s->Pos;
    // During tracking this is the full 32-bit position, not the 16 bits carried by the scroll
    // message.
    if ((Info.fMask & SIF_TRACKPOS) != 0)
        Info.nTrackPos = (Track.Wnd == w && Track.Which == Which) ? Track.TrackPos : s->TrackPos;
    return true;
}

int SetScrollPos(HWND Wnd, int Which, int Pos, bool Redraw) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return 0;
    int old = GetScrollPos(w, Which);
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = Pos;
    SetScrollInfo(w, Which, si, Redraw);
    return old;
}

int GetScrollPos(HWND Wnd, int Which) {
    // Returns 0 on failure, which cannot be told apart from a real position of 0.
    SCROLLINFO si;
    si.fMask = SIF_POS;
    if (!GetScrollInfo(Wnd, Which, si)) return 0;
    return si.nPos;
}

bool SetScrollRange(HWND Wnd, int Which, int MinPos, int MaxPos_, bool Redraw) {
    if (Valid(Wnd) == nullptr) return false;
    SCROLLINFO si;
    // The page and position are not given, but SetScrollInfo still cuts them to fit the new range,
    // and the bar may appear or disappear as a result.
    si.fMask = SIF_RANGE;
    si.nMin = MinPos;
    si.nMax = MaxPos_;
    SetScrollInfo(Wnd, Which, si, Redraw);
    return true;
}

bool GetScrollRange(HWND Wnd, int Which, int& MinPos, int& MaxPos_) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    if (!GetScrollInfo(Wnd, Which, si)) {
        MinPos = MaxPos_ = 0;
        return false;
    }
    MinPos = si.nMin;
    MaxPos_ = si.nMax;
    return true;
}

bool ShowScrollBar(HWND Wnd, int Which, bool Show) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    Paintcheck::Changing(w, "ShowScrollBar");
    if (Which == SB_CTL) return ShowWindow(w, Show ? SW_SHOW : SW_HIDE), true;
    if (Which == SB_HORZ || Which == SB_BOTH) ApplyBarVisibility(w, SB_HORZ, Show);
    // Changing the horizontal bar may have destroyed the window, so it is checked again before the
    // vertical one.
    if (Valid(w) != nullptr && (Which == SB_VERT || Which == SB_BOTH)) ApplyBarVisibility(w, SB_VERT, Show);
    return true;
}

bool EnableScrollBar(HWND Wnd, UINT SBFlags, UINT Arrows) {
    HWND w = Valid(Wnd);
    if (w == nullptr) return false;
    Paintcheck::Changing(w, "EnableScrollBar");
    int which = static_cast<int>(SBFlags);
    if (which == SB_CTL) {
        EnableWindow(w, Arrows != ESB_DISABLE_BOTH);
        return true;
    }
    for (int b : {SB_HORZ, SB_VERT}) {
        if (which != b && which != SB_BOTH) continue;
        TScrollBarState* s = Bar(w, b);
        const UINT arrows = Arrows & ESB_DISABLE_BOTH;
        if (s->DisabledArrows == arrows) continue;
        // The new flags replace the old ones rather than adding to them, so passing 0 enables both
        // arrows again.
        s->DisabledArrows = arrows;
        if (s->Shown) ScheduleFrame(w);
    }
    return true;
}

} // namespace Windows
