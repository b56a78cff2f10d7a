// The tree's frame: the room its border takes from the window, the flat, line or themed border drawn in
// the non-client area (with flat standard bars when the custom ones are off), when the border is drawn
// again, the corner square between the two custom bars, the visual-style hooks, the form hook for
// double buffering (bound to the parent form whenever the tree's place or window changes, never while it
// paints) and the messages that repaint a shared background.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "controls/foundation/clflatborder.h"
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
    if (!FParts.Options().Frame.UseCustomScrollBars) InheritedMessage(Message.Message);
    if (FParts.Options().Frame.BorderStyle != bsSingle) return;
    bool ctl3D = GetCtl3D();
    const int cx = Windows::GetSystemMetrics(ctl3D ? SM_CXEDGE : SM_CXBORDER);
    const int cy = Windows::GetSystemMetrics(ctl3D ? SM_CYEDGE : SM_CYBORDER);
    // With the custom bars the border is all the frame holds: the window's own bars get no room.
    if (FParts.Options().Frame.UseCustomScrollBars) {
        r.Left += cx;
        r.Top += cy;
        r.Right -= cx;
        r.Bottom -= cy;
        Message.Message.Result = 0;
    }
    if (!FParts.Options().Frame.Border.BorderSides.Contains(ebsLeft)) r.Left -= cx;
    if (!FParts.Options().Frame.Border.BorderSides.Contains(ebsTop)) r.Top -= cy;
    if (!FParts.Options().Frame.Border.BorderSides.Contains(ebsRight)) r.Right += cx;
    if (!FParts.Options().Frame.Border.BorderSides.Contains(ebsBottom)) r.Bottom += cy;
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
}

void TCustomClTree::WMNCHitTest(TMessage& Message) {
    InheritedMessage(Message);
    // Where the window's own bars would lie, the custom bars' host has only its border.
    if (FParts.Options().Frame.UseCustomScrollBars &&
        (Message.Result == HTHSCROLL || Message.Result == HTVSCROLL))
        Message.Result = HTBORDER;
}

// ----- The border ------------------------------------------------------------------------------------

bool TCustomClTree::BorderActive() {
    return Focused() || FParts.State().Frame.MouseInside;
}

TScrollStyle TCustomClTree::ShownScrollStyle() const {
    if (FParts.State().Frame.HScrollShown && FParts.State().Frame.VScrollShown) return ssBoth;
    if (FParts.State().Frame.HScrollShown) return ssHorizontal;
    if (FParts.State().Frame.VScrollShown) return ssVertical;
    return ssNone;
}

void TCustomClTree::DrawFlatBorderEx(HDC DC, bool HorzTracking, bool VertTracking) {
    if (!HandleAllocated() || !DC) return;
    const TClTreeFrameOptions& f = FParts.Options().Frame;
    const bool themed = IsThemeApplied();
    const bool single = f.BorderStyle == bsSingle;
    if (themed && single) {
        HWND wnd = GetHandle();
        // The client rectangle (with the standard bars, when they serve) and the window rectangle, both
        // in window coordinates.
        TRect c, w;
        Windows::GetClientRect(wnd, c);
        if (!f.UseCustomScrollBars) {
            const LONG_PTR style = Windows::GetWindowLong(wnd, GWL_STYLE);
            if ((style & WS_VSCROLL) != 0) c.Right += Windows::GetSystemMetrics(SM_CXVSCROLL);
            if ((style & WS_HSCROLL) != 0) c.Bottom += Windows::GetSystemMetrics(SM_CYHSCROLL);
        }
        Windows::GetWindowRect(wnd, w);
        Windows::MapWindowPoints(nullptr, wnd, w);
        Types::OffsetRect(c, -w.Left, -w.Top);
        Types::OffsetRect(w, -w.Left, -w.Top);
        TSaveDC saved(DC);
        Windows::ExcludeClipRect(DC, c.Left, c.Top, c.Right, c.Bottom);
        Cluxtheme::DrawThemeBackgroundTo(u"EDIT", DC, 0, 0, w, nullptr);
    }
    TClFlatBorderLook look = Clflatborder::LookOf(this, f.Border, BorderActive());
    look.Single = single && !themed;
    look.BackColor = FParts.Options().Look.BkColor;
    if (!f.Border.Flat && f.UseCustomScrollBars) look.Kind = fbtSunken;
    if (look.Kind == fbtRaised) look.Kind = fbtRaisedOuter;
    // The window's own bars, when they serve, are drawn flat over what the window drew, at their own size.
    look.Bars = !f.UseCustomScrollBars && !themed;
    look.BarsFocused = look.Active && !f.Border.FlatFocusedScrollBars;
    look.BarsAsBordered = false;
    look.ScrollBars = ShownScrollStyle();
    look.HTracking = HorzTracking;
    look.VTracking = VertTracking;
    Clflatborder::Draw(this, DC, look);
}

void TCustomClTree::UpdateFrame() {
    if (FParts.Options().Frame.BorderStyle == bsSingle) Clflatborder::InvalidateFrame(this);
}

void TCustomClTree::Paint() {
    if (((FParts.Options().Frame.Border.Flat || FParts.Options().Frame.UseCustomScrollBars) &&
         FParts.Options().Frame.BorderStyle == bsSingle) ||
        IsThemeApplied()) {
        const TWindowDC frame(GetHandle());
        DrawFlatBorderEx(frame.Get(), false, false);
    }
    // Only the corner between two shown bars is the tree's own; the children cover the rest.
    if (!FParts.State().Frame.VScrollShown || !FParts.State().Frame.HScrollShown ||
        !FParts.Options().Frame.UseCustomScrollBars)
        return;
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
    if (!FParts.Options().Frame.UseCustomScrollBars) TClXPThemedControl::WMNCPaint(Message);
    if ((FParts.Options().Frame.Border.Flat || FParts.Options().Frame.UseCustomScrollBars ||
         IsThemeApplied()) &&
        FParts.Options().Frame.BorderStyle == bsSingle) {
        TWindowDC dc(GetHandle());
        if (dc.Get()) DrawFlatBorderEx(dc.Get(), false, false);
        Message.Result = 0;
    }
}

void TCustomClTree::WMEnable(TMessage& Message) {
    InheritedMessage(Message);
    if ((FParts.Options().Frame.Border.Flat || FParts.Options().Frame.UseCustomScrollBars) &&
        !IsThemeApplied())
        Clflatborder::InvalidateFrame(this);
}

void TCustomClTree::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
    FParts.Set(KELVOR_PART(State.Frame.MouseInside), true, "CMMouseEnter", pcNone);
    if (Clflatborder::FollowsActivity(FParts.Options().Frame.Border) && !Focused() && !IsThemeApplied())
        Clflatborder::InvalidateFrame(this);
}

void TCustomClTree::CMMouseLeave(TMessage& Message) {
    FParts.Set(KELVOR_PART(State.Frame.MouseInside), false, "CMMouseLeave", pcNone);
    InheritedMessage(Message);
    if (Clflatborder::FollowsActivity(FParts.Options().Frame.Border) && !Focused() && !IsThemeApplied())
        Clflatborder::InvalidateFrame(this);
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
    return FParts.Options().Look.CheckBoxSize;
}

// ----- The form hook ---------------------------------------------------------------------------------

void TCustomClTree::UpdateFormHook() {
    TCustomForm* form = ComponentState().Contains(csDestroying) ? nullptr : Forms::GetParentForm(this);
    if (FFormHook && (!form || FFormHook->GetControl() != form)) {
        // The tree left the form the hook watches: what that form was doing no longer concerns it.
        FFormHook.reset();
        FParts.Set(KELVOR_PART(State.Frame.FormSizing), false, "UpdateFormHook", pcNone);
    }
    if (!form) return;
    if (!FFormHook) {
        auto hook = std::make_unique<TClHook>(nullptr);
        hook->SetOnBeforeProcess(
            [this](TObject* Sender, TMessage& Msg, bool& Handled) { OnBeforeHook(Sender, Msg, Handled); });
        hook->SetControl(form);
        FFormHook = std::move(hook);
    }
    FFormHook->SetActive(GetDoubleBuffered() && !ComponentState().Contains(csDesigning));
}

void TCustomClTree::OnBeforeHook(TObject*, TMessage& Message, bool&) {
    // The hook sees every message of the form: only the two of sizing concern the tree.
    if (Message.Msg != WM_ENTERSIZEMOVE && Message.Msg != WM_EXITSIZEMOVE) return;
    // A container that moved the tree to another form without the tree's window being made again leaves
    // the hook on the old form until the window is made: that form's sizing is not the tree's.
    if (!FFormHook || FFormHook->GetControl() != Forms::GetParentForm(this)) return;
    FParts.Set(KELVOR_PART(State.Frame.FormSizing), Message.Msg == WM_ENTERSIZEMOVE, "OnBeforeHook", pcNone);
}

void TCustomClTree::SetDoubleBuffered(bool Value) {
    FParts.Mutate("SetDoubleBuffered", pcNone, [&] {
        TClXPThemedControl::SetDoubleBuffered(Value);
        UpdateFormHook();
    });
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
    FParts.Set(KELVOR_PART(Options.Frame.Border.Flat), Value, "SetFlat", [&] {
        if (Value) SetCtl3D(true);
        UpdateFrame();
    });
}

void TCustomClTree::SetFlatFocusedScrollbars(bool Value) {
    FParts.Set(KELVOR_PART(Options.Frame.Border.FlatFocusedScrollBars), Value, "SetFlatFocusedScrollbars",
               [&] {
                   if (Focused() && !FParts.Options().Frame.UseCustomScrollBars && !IsThemeApplied())
                       Clflatborder::InvalidateFrame(this);
               });
}

void TCustomClTree::SetActiveBorderType(TClFlatBorderType Value) {
    FParts.Set(KELVOR_PART(Options.Frame.Border.ActiveBorderType), Value, "SetActiveBorderType", [&] {
        if (Focused() || FParts.State().Frame.MouseInside || FParts.Options().Frame.UseCustomScrollBars)
            UpdateFrame();
    });
}

void TCustomClTree::SetInactiveBorderType(TClFlatBorderType Value) {
    FParts.Set(KELVOR_PART(Options.Frame.Border.InactiveBorderType), Value, "SetInactiveBorderType", [&] {
        if ((!Focused() && !FParts.State().Frame.MouseInside) || FParts.Options().Frame.UseCustomScrollBars)
            UpdateFrame();
    });
}

void TCustomClTree::SetLineBorderActiveColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Frame.Border.LineBorderActiveColor), Value, "SetLineBorderActiveColor",
               [&] {
                   if (FParts.Options().Frame.Border.Flat && (Focused() || FParts.State().Frame.MouseInside))
                       UpdateFrame();
               });
}

void TCustomClTree::SetLineBorderInactiveColor(TColor Value) {
    FParts.Set(KELVOR_PART(Options.Frame.Border.LineBorderInactiveColor), Value, "SetLineBorderInactiveColor",
               [&] {
                   if (FParts.Options().Frame.Border.Flat && !Focused() && !FParts.State().Frame.MouseInside)
                       UpdateFrame();
               });
}

void TCustomClTree::SetBorderSides(TClBorderSides Value) {
    FParts.Set(KELVOR_PART(Options.Frame.Border.BorderSides), Value, "SetBorderSides", [&] {
        if (HandleAllocated()) RecreateWnd();
    });
}

void TCustomClTree::SetBorderStyle(TBorderStyle Value) {
    FParts.Set(KELVOR_PART(Options.Frame.BorderStyle), Value, "SetBorderStyle", [&] {
        if (HandleAllocated()) RecreateWnd();
    });
}
