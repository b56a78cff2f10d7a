// Pieces the library's controls share when they paint over a background: tiled pictures, the frame's
// region, the parent's picture under a control, and passing the image form's repaint on to children.
#include "controls/foundation/clvclutils.h"

#include "platform/gui/stdctrls.h"

#include <algorithm>

namespace Clvclutils {

void TileBitmap(HDC DC, TBitmap* Bitmap, const TRect& R) {
    const int w = Bitmap != nullptr ? Bitmap->GetWidth() : 0, h = Bitmap != nullptr ? Bitmap->GetHeight() : 0;
    if (w <= 0 || h <= 0) return;
    HDC source = Bitmap->GetCanvas()->GetHandle();
    for (int y = R.Top; y < R.Bottom; y += h)
        for (int x = R.Left; x < R.Right; x += w)
            Windows::BitBlt(DC, x, y, std::min(w, R.Right - x), std::min(h, R.Bottom - y), source, 0, 0,
                            SRCCOPY);
}

TGdiObject<HRGN> FrameRegion(HWND Wnd) {
    TRect window, client;
    Windows::GetWindowRect(Wnd, window);
    Windows::GetClientRect(Wnd, client);
    TGdiObject<HRGN> frame(Windows::CreateRectRgn(0, 0, window.Width(), window.Height()));
    const TGdiObject<HRGN> inner(Windows::CreateRectRgn(0, 0, client.Width(), client.Height()));
    Windows::CombineRgn(frame.Get(), frame.Get(), inner.Get(), RGN_DIFF);
    return frame;
}

TFrameRects FrameRects(HWND Wnd) {
    TRect c, w;
    Windows::GetClientRect(Wnd, c);
    const LONG_PTR style = Windows::GetWindowLong(Wnd, GWL_STYLE);
    if ((style & WS_VSCROLL) != 0) c.Right += Windows::GetSystemMetrics(SM_CXVSCROLL);
    if ((style & WS_HSCROLL) != 0) c.Bottom += Windows::GetSystemMetrics(SM_CYHSCROLL);
    Windows::GetWindowRect(Wnd, w);
    Windows::MapWindowPoints(nullptr, Wnd, w);
    Types::OffsetRect(c, -w.Left, -w.Top);
    Types::OffsetRect(w, -w.Left, -w.Top);
    return TFrameRects{w, c};
}

HDC FrameDC(HWND Wnd, WPARAM UpdateRgn) {
    HDC dc = nullptr;
    if (UpdateRgn > 1) {
        HRGN copy = Windows::CreateRectRgn(0, 0, 0, 0);
        Windows::CombineRgn(copy, reinterpret_cast<HRGN>(UpdateRgn), nullptr, RGN_COPY);
        dc = Windows::GetDCEx(Wnd, copy, DCX_WINDOW | DCX_INTERSECTRGN);
    }
    return dc != nullptr ? dc : Windows::GetWindowDC(Wnd);
}

namespace {

// Control's client area in its parent's client coordinates.
TRect PlaceInParent(TWinControl* Control, TWinControl* Parent) {
    const TPoint p = Parent->ScreenToClient(Control->ClientToScreen(TPoint{0, 0}));
    return Types::Bounds(p.X, p.Y, Control->GetClientWidth(), Control->GetClientHeight());
}

} // namespace

void LayOutParentUnder(TWinControl* Control) {
    TWinControl* parent = Control->GetParent();
    if (parent == nullptr) return;
    const TRect area = PlaceInParent(Control, parent);
    parent->LayOutForPaint(area);
    parent->LayOutControlsForPaint(area, nullptr);
}

void PaintParentUnder(TWinControl* Control, HDC DC) {
    TWinControl* parent = Control->GetParent();
    if (parent == nullptr) return;
    // What the parent shows there is brought up to date first, as before any paint of it (nothing is
    // left to do when the control's own layout step ran LayOutParentUnder).
    LayOutParentUnder(Control);
    const TSaveDC saved(DC);
    // The parent paints in its own client coordinates.
    const TPoint p = PlaceInParent(Control, parent).TopLeft();
    POINT org;
    Windows::GetWindowOrgEx(DC, &org);
    Windows::SetWindowOrgEx(DC, org.X + p.X, org.Y + p.Y, nullptr);
    parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    parent->PaintControls(DC, nullptr);
}

void RepaintChildren(TWinControl* Control, TMessage& Message) {
    Message.Result =
        Windows::DefWindowProc(Control->GetHandle(), Message.Msg, Message.WParam, Message.LParam);
    Control->Invalidate();
    for (int i = 0; i < Control->GetControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(Control->GetControls(i));
            child != nullptr && child->HandleAllocated())
            Windows::PostMessage(child->GetHandle(), Message.Msg, Message.WParam, Message.LParam);
}

} // namespace Clvclutils
