// The flat border of the library's windowed controls: its look, scheduling it for the next paint and
// drawing it.
#include "controls/foundation/clflatborder.h"

#include "platform/gui/gdiguards.h"
#include "platform/rtl/scopeguard.h"

namespace Clflatborder {

bool IsActive(TWinControl* Control, bool MouseOver) {
    // The handle test comes first, so Focused is only asked of a control that has a window; with
    // MouseOver true neither is asked.
    return MouseOver || (Control->HandleAllocated() && Control->Focused());
}

bool FollowsActivity(const TClFlatBorderOptions& Options) {
    if (!Options.Flat) return false;
    // What is drawn differs: the kind, the colour of a coloured line (no other kind draws its line
    // colour), or the bars, which an active border draws flat only with FlatFocusedScrollBars.
    return Options.ActiveBorderType != Options.InactiveBorderType ||
           (Options.ActiveBorderType == fbtColorLineBorder &&
            Options.LineBorderActiveColor != Options.LineBorderInactiveColor) ||
           !Options.FlatFocusedScrollBars;
}

// Fills only what the options decide. Single, ScrollBars, BarsFocused, BarsAsBordered and the
// tracking flags keep their defaults, so a control without a frame, or with a thumb being dragged,
// must set them before Draw.
TClFlatBorderLook LookOf(TWinControl* Control, const TClFlatBorderOptions& Options, bool Active) {
    TClFlatBorderLook look;
    look.Sides = Options.BorderSides;
    look.Kind = Active ? Options.ActiveBorderType : Options.InactiveBorderType;
    look.LineColor = Active ? Options.LineBorderActiveColor : Options.LineBorderInactiveColor;
    look.BackColor = Control->GetColor();
    look.Active = Active;
    // With FlatFocusedScrollBars off, an active look gets false here and Draw stops after the
    // frame, leaving the bars as the window system drew them.
    look.Bars = Options.FlatFocusedScrollBars || !Active;
    return look;
}

void InvalidateFrame(TWinControl* Control, bool InClient) {
    if (!Control->HandleAllocated()) return;
    HWND wnd = Control->GetHandle();
    // The client part of the update: nothing, or the ring the border takes inside the client area.
    TGdiObject<HRGN> client(Windows::CreateRectRgn(0, 0, 0, 0));
    if (InClient) {
        TRect c;
        Windows::GetClientRect(wnd, c);
        const int ex = Windows::GetSystemMetrics(SM_CXEDGE), ey = Windows::GetSystemMetrics(SM_CYEDGE);
        Windows::SetRectRgn(client.Get(), 0, 0, c.Width(), c.Height());
        const TGdiObject<HRGN> inner(Windows::CreateRectRgn(ex, ey, c.Width() - ex, c.Height() - ey));
        // With edges of 2, a 100 x 20 client loses the inner part from (2, 2) to (98, 18), leaving
        // a ring 2 wide. A client 3 wide has no inside (2 to 1), so all of it stays in the region.
        if (c.Width() > 2 * ex && c.Height() > 2 * ey)
            Windows::CombineRgn(client.Get(), client.Get(), inner.Get(), RGN_DIFF);
    }
    // A null region would invalidate the whole client area, hence the empty one when InClient is
    // false. Without RDW_UPDATENOW the painting waits for the message loop.
    Windows::RedrawWindow(wnd, nullptr, client.Get(), RDW_INVALIDATE | RDW_FRAME);
}

void Draw(TWinControl* Control, HDC DC, const TClFlatBorderLook& Look) {
    if (DC == nullptr || !Control->HandleAllocated()) return;
    HWND wnd = Control->GetHandle();
    const TRect r{0, 0, Control->GetWidth(), Control->GetHeight()};
    if (Look.Single)
        Clvclutils::DrawFlatFrameEx2(DC, r, Look.LineColor, Look.BackColor, Look.Active,
                                     Control->GetEnabled(), Look.Sides, Look.Kind);
    if (!Look.Bars) return;
    LONG_PTR style = Windows::GetWindowLong(wnd, GWL_STYLE);
    LONG_PTR exStyle = Windows::GetWindowLong(wnd, GWL_EXSTYLE);
    // The border bits go only into these local copies, which tell DrawFlatScrollbars what to
    // assume; the window's own styles stay unchanged.
    if (Look.BarsAsBordered && Look.Single) {
        if (Control->GetCtl3D())
            exStyle |= WS_EX_CLIENTEDGE;
        else
            style |= WS_BORDER;
    }
    Clvclutils::DrawFlatScrollbars(wnd, DC, r, Look.BarsFocused, Look.ScrollBars, Look.HTracking,
                                   Look.VTracking, false, style, exStyle);
}

void PaintFrame(TWinControl* Control, WPARAM UpdateRgn, const TClFlatBorderLook& Look) {
    if (!Control->HandleAllocated()) return;
    HWND wnd = Control->GetHandle();
    HDC dc = Clvclutils::FrameDC(wnd, UpdateRgn);
    if (dc == nullptr) return;
    const TReleaseDC release(wnd, dc);
    Draw(Control, dc, Look);
}

void PaintWindowThen(TWinControl* Control, TWMPaint& Message, const std::function<void()>& Inherited,
                     const std::function<void(HDC PaintDC)>& After) {
    const TPaintDC paint(Control->GetHandle());
    Message.Message.WParam = reinterpret_cast<WPARAM>(paint.Get());
    // Declared after paint, so it is destroyed first: the message drops the DC before the paint
    // ends, even when Inherited or After throws.
    const TScopeExit handed([&Message] { Message.Message.WParam = 0; });
    Inherited();
    After(paint.Get());
}

} // namespace Clflatborder
