// The tree's frame: the room its border takes from the window, the flat, line or themed border drawn in
// the non-client area (with flat standard bars when the custom ones are off), when the border is drawn
// again, the corner square between the two custom bars, the visual-style hooks, the form hook for
// double buffering and the messages that repaint a shared background.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "controls/foundation/clhook.h"
#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cluxtheme.h"
#include "platform/gui/forms.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdiguards.h"
#include "platform/rtl/messages.h"

using namespace Cltree;

// ----- Size and hit test of the frame ----------------------------------------------------------------

void TCustomClTree::WMNCCalcSize(TWMNCCalcSize& Message) {
    TRect& r = Message.CalcValidRects() ? Message.CalcSize_Params()->rgrc[0] : *Message.Rect();
    if (!FUseCustomScrollBars) InheritedMessage(Message.Message);
    if (FBorderStyle != bsSingle) return;
    bool ctl3D = GetCtl3D();
    const int cx = Windows::GetSystemMetrics(ctl3D ? SM_CXEDGE : SM_CXBORDER);
    const int cy = Windows::GetSystemMetrics(ctl3D ? SM_CYEDGE : SM_CYBORDER);
    // With the custom bars the border is all the frame holds: the window's own bars get no room.
    if (FUseCustomScrollBars) {
        r.Left += cx;
        r.Top += cy;
        r.Right -= cx;
        r.Bottom -= cy;
        Message.Message.Result = 0;
    }
    if (!FBorderSides.Contains(ebsLeft)) r.Left -= cx;
    if (!FBorderSides.Contains(ebsTop)) r.Top -= cy;
    if (!FBorderSides.Contains(ebsRight)) r.Right += cx;
    if (!FBorderSides.Contains(ebsBottom)) r.Bottom += cy;
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
}

void TCustomClTree::WMNCHitTest(TMessage& Message) {
    InheritedMessage(Message);
    // Where the window's own bars would lie, the custom bars' host has only its border.
    if (FUseCustomScrollBars && (Message.Result == HTHSCROLL || Message.Result == HTVSCROLL))
        Message.Result = HTBORDER;
}

// ----- The border ------------------------------------------------------------------------------------

bool TCustomClTree::BorderActive() {
    return Focused() || FMouseInside;
}

TScrollStyle TCustomClTree::ShownScrollStyle() const {
    if (FHScrollShown && FVScrollShown) return ssBoth;
    if (FHScrollShown) return ssHorizontal;
    if (FVScrollShown) return ssVertical;
    return ssNone;
}

void TCustomClTree::DrawFlatBorder(bool HorzTracking, bool VertTracking) {
    if (!HandleAllocated()) return;
    TWindowDC dc(GetHandle());
    if (dc.Get()) DrawFlatBorderEx(dc.Get(), HorzTracking, VertTracking);
}

void TCustomClTree::DrawFlatBorderEx(HDC DC, bool HorzTracking, bool VertTracking) {
    if (!HandleAllocated() || !DC) return;
    HWND wnd = GetHandle();
    const LONG_PTR style = Windows::GetWindowLong(wnd, GWL_STYLE);
    const LONG_PTR exStyle = Windows::GetWindowLong(wnd, GWL_EXSTYLE);
    // The client rectangle (with the standard bars, when they serve) and the window rectangle, both in
    // window coordinates.
    TRect c, w;
    Windows::GetClientRect(wnd, c);
    if (!FUseCustomScrollBars) {
        if ((style & WS_VSCROLL) != 0) c.Right += Windows::GetSystemMetrics(SM_CXVSCROLL);
        if ((style & WS_HSCROLL) != 0) c.Bottom += Windows::GetSystemMetrics(SM_CYHSCROLL);
    }
    Windows::GetWindowRect(wnd, w);
    Windows::MapWindowPoints(nullptr, wnd, w);
    Types::OffsetRect(c, -w.Left, -w.Top);
    Types::OffsetRect(w, -w.Left, -w.Top);
    const bool themed = IsThemeApplied();
    if (themed && FBorderStyle == bsSingle) {
        TSaveDC saved(DC);
        Windows::ExcludeClipRect(DC, c.Left, c.Top, c.Right, c.Bottom);
        Cluxtheme::DrawThemeBackgroundTo(u"EDIT", DC, 0, 0, w, nullptr);
    }
    const bool active = BorderActive();
    if (FBorderStyle == bsSingle && !themed) {
        TClFlatBorderType type = active ? FActiveBorderType : FInactiveBorderType;
        if (!FFlat && FUseCustomScrollBars) type = fbtSunken;
        if (type == fbtRaised) type = fbtRaisedOuter;
        Clvclutils::DrawFlatFrameEx2(DC, w, active ? FLineBorderActiveColor : FLineBorderInactiveColor,
                                     FBkColor, active, GetEnabled(), FBorderSides, type);
    }
    if (!FUseCustomScrollBars && !themed)
        Clvclutils::DrawFlatScrollbars(wnd, DC, w, active && !FFlatFocusedScrollbars, ShownScrollStyle(),
                                       HorzTracking, VertTracking, false, style, exStyle);
}

void TCustomClTree::UpdateFrame() {
    if (!HandleAllocated() || FBorderStyle != bsSingle) return;
    TRect r{0, 0, GetWidth(), GetHeight()};
    Windows::RedrawWindow(GetHandle(), &r, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
}

void TCustomClTree::Paint() {
    if (((FFlat || FUseCustomScrollBars) && FBorderStyle == bsSingle) || IsThemeApplied())
        DrawFlatBorder(false, false);
    // Only the corner between two shown bars is the tree's own; the children cover the rest.
    if (!FVScrollShown || !FHScrollShown || !FUseCustomScrollBars) return;
    TRect v = FVScrollBar->GetBoundsRect();
    TRect corner{v.Left, v.Bottom, v.Right, FHScrollBar->GetBoundsRect().Bottom};
    TCanvas* canvas = GetCanvas();
    if (IsThemeApplied()) {
        Types::InflateRect(corner, 1, 1);
        Cluxtheme::DrawThemeBackground(GetTheme(), canvas->GetHandle(), 0, 0, &corner, nullptr);
        return;
    }
    canvas->GetBrush()->SetColor(FVScrollBar->GetColor());
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(corner);
}

void TCustomClTree::WMNCPaint(TMessage& Message) {
    if (!FFormHook) {
        FFormHook = std::make_unique<TClHook>(nullptr);
        FFormHook->SetOnBeforeProcess(
            [this](TObject* Sender, TMessage& Msg, bool& Handled) { OnBeforeHook(Sender, Msg, Handled); });
        FFormHook->SetControl(Forms::GetParentForm(this));
        FFormHook->SetActive(GetDoubleBuffered() && !ComponentState().Contains(csDesigning));
    }
    if (!FUseCustomScrollBars) TClXPThemedControl::WMNCPaint(Message);
    if ((FFlat || FUseCustomScrollBars || IsThemeApplied()) && FBorderStyle == bsSingle) {
        TWindowDC dc(GetHandle());
        if (dc.Get()) DrawFlatBorderEx(dc.Get(), false, false);
        Message.Result = 0;
    }
}

void TCustomClTree::WMEnable(TMessage& Message) {
    InheritedMessage(Message);
    if ((FFlat || FUseCustomScrollBars) && !IsThemeApplied()) DrawFlatBorder(false, false);
}

void TCustomClTree::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    FMouseInside = true;
    if (FFlat && !Focused() && FInactiveBorderType != FActiveBorderType && !IsThemeApplied())
        DrawFlatBorder(false, false);
}

void TCustomClTree::CMMouseLeave(TMessage& Message) {
    FMouseInside = false;
    InheritedMessage(Message);
    if (FFlat && !Focused() && FInactiveBorderType != FActiveBorderType && !IsThemeApplied())
        DrawFlatBorder(false, false);
}

void TCustomClTree::WMThemeChanged(TMessage& Message) {
    if (Cluxtheme::ThemesAvailable && GetUseXPThemes()) {
        FreeThemeHandle();
        CreateThemeHandle();
        if (HandleAllocated()) {
            Windows::SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                                  SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
            Windows::RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
        }
    }
    Message.Result = 1;
}

int32_t TCustomClTree::GetCheckBoxSize() {
    if (IsThemeApplied() && !ComponentState().Contains(csDesigning) && HandleAllocated() &&
        Cluxtheme::OpenThemeData && Cluxtheme::GetThemePartSize) {
        TThemeData theme(GetHandle(), u"BUTTON");
        SIZE size{0, 0};
        if (theme.Get() && Cluxtheme::GetThemePartSize(theme.Get(), GetCanvas()->GetHandle(), 3, 0, nullptr,
                                                       TS_TRUE, &size) == S_OK)
            return std::max<int32_t>(size.cx, size.cy);
    }
    return FCheckBoxSize;
}

void TCustomClTree::OnBeforeHook(TObject*, TMessage& Message, bool&) {
    if (Message.Msg == WM_ENTERSIZEMOVE) FFormSizing = true;
    if (Message.Msg == WM_EXITSIZEMOVE) FFormSizing = false;
}

void TCustomClTree::SetDoubleBuffered(bool Value) {
    TClXPThemedControl::SetDoubleBuffered(Value);
    if (FFormHook) FFormHook->SetActive(Value && !ComponentState().Contains(csDesigning));
}

// ----- A shared background ---------------------------------------------------------------------------

void TCustomClTree::IFMRepaintChildren(TMessage& Message) {
    InheritedMessage(Message);
    Invalidate();
    for (int32_t i = 0; i < GetControlCount(); ++i)
        GetControls(i)->Perform(Message.Msg, Message.WParam, Message.LParam);
}

void TCustomClTree::IFMCanPaintBkgnd(TMessage& Message) {
    Message.Result = 1;
}

void TCustomClTree::WMWindowPosChanged(TMessage& Message) {
    InheritedMessage(Message);
    if (HandleAllocated()) Perform(Climgfrm::IFMRepaintChildren, 0, 0);
}

// ----- Border options --------------------------------------------------------------------------------

void TCustomClTree::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    if (Value) SetCtl3D(true);
    UpdateFrame();
}

void TCustomClTree::SetFlatFocusedScrollbars(bool Value) {
    if (Value == FFlatFocusedScrollbars) return;
    FFlatFocusedScrollbars = Value;
    if (Focused() && !FUseCustomScrollBars && !IsThemeApplied()) DrawFlatBorder(false, false);
}

void TCustomClTree::SetActiveBorderType(TClFlatBorderType Value) {
    if (Value == FActiveBorderType) return;
    FActiveBorderType = Value;
    if (Focused() || FMouseInside || FUseCustomScrollBars) UpdateFrame();
}

void TCustomClTree::SetInactiveBorderType(TClFlatBorderType Value) {
    if (Value == FInactiveBorderType) return;
    FInactiveBorderType = Value;
    if ((!Focused() && !FMouseInside) || FUseCustomScrollBars) UpdateFrame();
}

void TCustomClTree::SetLineBorderActiveColor(TColor Value) {
    if (Value == FLineBorderActiveColor) return;
    FLineBorderActiveColor = Value;
    if (FFlat && (Focused() || FMouseInside) && HandleAllocated()) Invalidate();
}

void TCustomClTree::SetLineBorderInactiveColor(TColor Value) {
    if (Value == FLineBorderInactiveColor) return;
    FLineBorderInactiveColor = Value;
    if (FFlat && !Focused() && !FMouseInside && HandleAllocated()) Invalidate();
}

void TCustomClTree::SetBorderSides(TClBorderSides Value) {
    if (Value == FBorderSides) return;
    FBorderSides = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomClTree::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    if (HandleAllocated()) RecreateWnd();
}
