// The library's scroll box: its client area by border sides, the flat and themed frames, the
// background erase (a tiled picture or the image form's background) and painting into a foreign DC.
#include "controls/standard/clscrollbox.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cluxtheme.h"
#include "platform/gui/gdiguards.h"
#include "platform/rtl/scopeguard.h"

bool TClScrollBox::FlatFrame() const {
    // The same test that took the client edge out of the window's styles: the box then makes room
    // for its own border, also where the visual-style library is present but no theme is active.
    return GetBorderStyle() == bsSingle && FParts.Options().Border.Flat &&
           !(Cluxtheme::ThemesAvailable && Cluxtheme::QueryThemeData && FParts.Options().UseXPThemes);
}

bool TClScrollBox::ShowsBackground() {
    if (FParts.Options().UseBackground && !FBackground->GetEmpty()) return true;
    const TCustomClImageForm* form = FParts.Options().ImageForm;
    return form != nullptr && form->GetBackgroundType() != bgtColorFill &&
           !ComponentState().Contains(csDesigning);
}

// ---------------------------------------------------------------------------------------------------
// The frame

void TClScrollBox::WMNCCalcSize(TWMNCCalcSize& Message) {
    InheritedMessage(Message.Message);
    TRect& r = Message.CalcValidRects() ? Message.CalcSize_Params()->rgrc[0] : *Message.Rect();
    const int cx = Windows::GetSystemMetrics(SM_CXEDGE), cy = Windows::GetSystemMetrics(SM_CYEDGE);
    if (FlatFrame()) {
        // The flat border lies on the sides that carry one.
        if (FParts.Options().Border.BorderSides.Contains(ebsLeft)) r.Left += cy;
        if (FParts.Options().Border.BorderSides.Contains(ebsTop)) r.Top += cx;
        if (FParts.Options().Border.BorderSides.Contains(ebsRight)) r.Right -= cy;
        if (FParts.Options().Border.BorderSides.Contains(ebsBottom)) r.Bottom -= cx;
    } else if (GetBorderStyle() == bsSingle) {
        // The client edge is given back on the sides without a border.
        if (!FParts.Options().Border.BorderSides.Contains(ebsLeft)) r.Left -= cy;
        if (!FParts.Options().Border.BorderSides.Contains(ebsTop)) r.Top -= cx;
        if (!FParts.Options().Border.BorderSides.Contains(ebsRight)) r.Right += cy;
        if (!FParts.Options().Border.BorderSides.Contains(ebsBottom)) r.Bottom += cx;
    }
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
}

TClFlatBorderLook TClScrollBox::BorderLook() {
    TClFlatBorderLook look = Clflatborder::LookOf(this, FParts.Options().Border, IsActive());
    look.Single = GetBorderStyle() == bsSingle;
    return look;
}

void TClScrollBox::DrawFlatBorder(HDC DC) {
    if (IsThemeApplied()) return;
    Clflatborder::Draw(this, DC, BorderLook());
}

void TClScrollBox::WMNCPaint(TMessage& Message) {
    if (!IsThemeApplied() || GetBorderStyle() != bsSingle) {
        InheritedMessage(Message);
        return;
    }
    HWND wnd = GetHandle();
    HDC dc = Clvclutils::FrameDC(wnd, Message.WParam);
    if (dc == nullptr) return;
    const TReleaseDC release(wnd, dc);
    // The client rectangle with the scroll bars, and the window rectangle, in window coordinates.
    const Clvclutils::TFrameRects r = Clvclutils::FrameRects(wnd);
    const TRect &c = r.Client, &w = r.Window;
    const TGdiObject<HRGN> clientRgn(Windows::CreateRectRgn(c.Left, c.Top, c.Right, c.Bottom));
    const TGdiObject<HRGN> frameRgn(Windows::CreateRectRgn(w.Left, w.Top, w.Right, w.Bottom));
    // The scroll bars through the framework, then the "EDIT" frame around them.
    Windows::SelectClipRgn(dc, clientRgn.Get());
    InheritedMessage(Message);
    Windows::CombineRgn(frameRgn.Get(), frameRgn.Get(), clientRgn.Get(), RGN_DIFF);
    Windows::SelectClipRgn(dc, frameRgn.Get());
    Cluxtheme::DrawThemeBackgroundTo(GetThemedClassName().c_str(), dc, 0, 0, w, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Painting

void TClScrollBox::WMPaint(TWMPaint& Message) {
    if (Message.DC() == nullptr) {
        InheritedMessage(Message.Message);
        // The flat border lies in the frame, which the window's own paint has just drawn.
        if (FParts.Options().Border.Flat && !IsThemeApplied())
            Clflatborder::PaintFrame(this, 1, BorderLook());
        return;
    }
    if (FPaintNesting.Painting || FPaintNesting.CopyPainting)
        InheritedMessage(Message.Message);
    else
        DoPaint(Message.DC());
}

void TClScrollBox::DoPaint(HDC DC) {
    const TFlagScope painting(FPaintNesting.Painting, true);
    if (!ShowsBackground()) {
        DrawThemedBackground(DC);
        return;
    }
    const int cw = GetClientWidth(), ch = GetClientHeight();
    const TMemoryDC mem(DC);
    const TGdiObject<HBITMAP> bitmap(Windows::CreateCompatibleBitmap(DC, cw + 1, ch + 1));
    const TSelectObject selected(mem.Get(), bitmap.Get());
    {
        const TFlagScope copyPainting(FPaintNesting.CopyPainting, true);
        PaintTo(mem.Get(), 0, 0);
    }
    // A themed frame is the window's own (WM_NCPAINT); the flat border goes into the copy.
    if (FParts.Options().Border.Flat && !IsThemeApplied()) DrawFlatBorder(mem.Get());
    const int at = GetBorderStyle() == bsNone ? 1 : -1;
    Windows::BitBlt(DC, at, at, cw, ch, mem.Get(), 1, 1, SRCCOPY);
}

void TClScrollBox::DrawThemedBackground(HDC DC) {
    TRect r;
    if (Windows::GetClipBox(DC, &r) == NULLREGION || r.Width() <= 0 || r.Height() <= 0) r = GetClientRect();
    const TGdiObject<HBRUSH> brush(Windows::CreateSolidBrush(Graphics::ColorToRGB(GetColor())));
    Windows::FillRect(DC, &r, brush.Get());
}

void TClScrollBox::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    TCustomClImageForm* form = FParts.Options().ImageForm;
    if (form != nullptr && form->GetBackgroundType() != bgtColorFill) {
        TWinControl* real = form->GetRealControl();
        if (real != nullptr && !real->ComponentState().Contains(csDesigning)) {
            // The image form paints the control it belongs to itself.
            if (form->GetControl() == this) return;
            const TRect r = GetClientRect();
            const TPoint p = real->ScreenToClient(ClientToScreen(TPoint{r.Left, r.Top}));
            form->PaintBkgnd(Message.DC(), r, p, false);
            return;
        }
    }
    if (FParts.Options().UseBackground && !FBackground->GetEmpty()) {
        DrawBackground(Message.DC(), GetClientRect());
        return;
    }
    InheritedMessage(Message.Message);
}

void TClScrollBox::DrawBackground(HDC DC, const TRect& R) {
    // The tiles are laid from the client rectangle's corner, not from the scrolled contents.
    if (FParts.Options().UseBackground && !FBackground->GetEmpty())
        Clvclutils::TileBitmap(DC, FBackground.get(), R);
}

void TClScrollBox::DrawParentControl(HDC DC) {
    Clvclutils::PaintParentUnder(this, DC);
}
