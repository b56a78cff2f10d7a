// What the advanced edit, memo, list box and combo box share: their backgrounds, the 3-D edge on the
// sides without a border, and the themed frame.
#include "controls/standard/clactrls_common.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "platform/gui/gdiguards.h"
#include "platform/rtl/scopeguard.h"

namespace Clactrls {

// Works out what lies behind a control's text, paints it, and fits the frame around the client
// area. InBackgroundMode says whether there is such a background and EraseBackground draws it,
// trying the image form first, then the parent, then the tiled picture. AdjustClientForSides and
// PaintThemedFrame deal with the edge outside the client area. LinkImageForm and ImageFormRemoved
// both change the form pointer, which, like the options and the link, belongs to the caller.
bool ImageFormShown(TWinControl* Control, const TClAdvancedBackground& Options) {
    return Options.ImageForm != nullptr && Options.ImageForm->GetBackgroundType() != bgtColorFill &&
           !Control->ComponentState().Contains(csDesigning);
}

bool InBackgroundMode(TWinControl* Control, const TClAdvancedBackground& Options, TBitmap* Picture) {
    return Options.Transparent || (Options.UseBackground && Picture != nullptr && !Picture->GetEmpty()) ||
           ImageFormShown(Control, Options);
}

bool EraseBackground(TWinControl* Control, HDC DC, const TClAdvancedBackground& Options, TBitmap* Picture) {
    TCustomClImageForm* form = Options.ImageForm;
    TWinControl* real = form != nullptr ? form->GetRealControl() : nullptr;
    const bool formActive = form != nullptr && form->GetBackgroundType() != bgtColorFill && real != nullptr &&
                            !real->ComponentState().Contains(csDesigning);
    // The point handed to the form is Control's client origin in the real control's client
    // coordinates. A child whose client area starts at (40, 10) there passes (40, 10), so its
    // piece can line up with the picture around it.
    if (formActive) {
        // The image form paints the control it belongs to itself.
        if (form->GetControl() != Control)
            form->PaintBkgnd(DC, Control->GetClientRect(),
                             real->ScreenToClient(Control->ClientToScreen(TPoint{0, 0})), false);
        return true;
    }
    if (Options.Transparent) {
        Clvclutils::PaintParentUnder(Control, DC);
        return true;
    }
    if (Options.UseBackground && Picture != nullptr && !Picture->GetEmpty()) {
        Clvclutils::TileBitmap(DC, Picture, Control->GetClientRect());
        return true;
    }
    return false;
}

void AdjustClientForSides(TWMNCCalcSize& Message, TClBorderSides Sides, bool Grow) {
    TRect& r = Message.CalcValidRects() ? Message.CalcSize_Params()->rgrc[0] : *Message.Rect();
    const int cx = Windows::GetSystemMetrics(SM_CXEDGE), cy = Windows::GetSystemMetrics(SM_CYEDGE);
    const int d = Grow ? -1 : 1;
    // A side moves when its membership in Sides differs from Grow. With a 2 pixel edge, Grow set
    // and only top and bottom in Sides, a client spanning 2 to 98 across becomes 0 to 100 and its
    // height stays.
    if (Sides.Contains(ebsLeft) != Grow) r.Left += d * cx;
    if (Sides.Contains(ebsRight) != Grow) r.Right -= d * cx;
    if (Sides.Contains(ebsTop) != Grow) r.Top += d * cy;
    if (Sides.Contains(ebsBottom) != Grow) r.Bottom -= d * cy;
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
}

void PaintThemedFrame(HWND Wnd, WPARAM UpdateRgn, HTHEME Theme, bool WithBars) {
    HDC dc = Clvclutils::FrameDC(Wnd, UpdateRgn);
    if (dc == nullptr) return;
    const TReleaseDC release(Wnd, dc);
    const Clvclutils::TFrameRects r = Clvclutils::FrameRects(Wnd);
    TRect client = r.Client;
    if (!WithBars) {
        // FrameRects counts the shown bars in; the edit's frame leaves them to the window.
        Windows::GetClientRect(Wnd, client);
        TPoint origin{0, 0};
        Windows::ClientToScreen(Wnd, origin);
        TRect wr;
        Windows::GetWindowRect(Wnd, wr);
        Types::OffsetRect(client, origin.X - wr.Left, origin.Y - wr.Top);
    }
    // A window DC has its origin at the window's corner, so client must be in window coordinates
    // by now. Without this exclusion the theme part would paint over the text.
    Windows::ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
    if (Cluxtheme::DrawThemeBackground != nullptr && Theme != nullptr)
        Cluxtheme::DrawThemeBackground(Theme, dc, 0, 0, &r.Window, nullptr);
}

bool LinkImageForm(TComponent* Owner, TCustomClImageForm*& Form, TCustomClImageForm* Value,
                   TImgFormChangeLink* Link) {
    if (Form == Value) return false;
    if (Form != nullptr) {
        Form->UnregisterChanges(Link);
        Form->RemoveFreeNotification(Owner);
    }
    Form = Value;
    if (Form != nullptr) {
        Form->FreeNotification(Owner);
        Form->RegisterChanges(Link);
    }
    return true;
}

bool ImageFormRemoved(TComponent* AComponent, TOperation Operation, TCustomClImageForm*& Form,
                      TImgFormChangeLink* Link) {
    if (Operation != opRemove || AComponent == nullptr || AComponent != Form) return false;
    // The form is going away, so the link is cut from this side by clearing Sender instead of
    // calling UnregisterChanges on it.
    Form = nullptr;
    Link->Sender = nullptr;
    return true;
}

} // namespace Clactrls
