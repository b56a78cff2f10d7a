// The image views' hint window and drawn hints.
#include "imaging/core/pxhint.h"

#include "imaging/core/pxutils.h"

#include "platform/gui/gdiguards.h"
#include "platform/rtl/typinfo.h"

// Shows short hint text over an image view in two independent ways: a pop-up window and a box
// drawn straight onto a canvas. For the pop-up, this table routes hit testing and frame painting
// to the class's own handlers and links to the parent's table for the rest. SetText measures the
// text, resizes the window and repaints the frame, while Paint only writes the stored text.
// PxDrawHint keeps no state; what is needed to undo it goes back through its arguments.
const TMessageTable& TPxHint::ClassMessages() {
    static const TMessageTable t(
        &TCustomControl::ClassMessages(),
        {KELVOR_ON(WM_NCHITTEST, TPxHint::WMNCHitTest), KELVOR_ON(WM_NCPAINT, TPxHint::WMNCPaint)});
    return t;
}

TPxHint::TPxHint(TComponent* AOwner) : TCustomControl(AOwner), FHintFont(std::make_unique<TFont>()) {
    FVisible = false;
    SetColor(TColor(0xE0FFFF));
    FHintFont->SetColor(clBlack);
    GetCanvas()->SetFont(FHintFont.get());
    GetCanvas()->GetBrush()->SetStyle(bsClear);
}

TPxHint::~TPxHint() = default;

void TPxHint::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // Replaces the inherited style outright instead of adding to it, so a style bit set by the
    // base call survives only if repeated here.
    Params.Style = WS_POPUP | WS_BORDER;
    Params.WindowClass.style |= CS_SAVEBITS;
    if (Controls::NewStyleControls) Params.ExStyle = WS_EX_TOOLWINDOW;
}

void TPxHint::WMNCHitTest(TWMNCHitTest& Message) {
    Message.Result = HTTRANSPARENT;
}

void TPxHint::WMNCPaint(TMessage&) {
    PaintFrame();
}

void TPxHint::PaintFrame() {
    // SetText may run before the window exists, and then there is no frame to draw.
    if (!HandleAllocated()) return;
    TWindowDC dc(GetHandle());
    if (dc.Get() == nullptr) return;
    TRect r{0, 0, GetWidth(), GetHeight()};
    Windows::DrawEdge(dc.Get(), &r, BDR_RAISEDOUTER, BF_RECT);
}

void TPxHint::Paint() {
    GetCanvas()->TextOut(1, 1, FText);
}

void TPxHint::SetText(const AnsiString& Value) {
    FText = Value;
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(FHintFont.get());
    SetBounds(GetLeft(), GetTop(), canvas->TextWidth(FText) + 4, canvas->TextHeight(FText) + 4);
    PaintFrame();
    Invalidate();
}

void TPxHint::SetFont(TFont* Value) {
    if (Value == nullptr) return;
    FHintFont->Assign(Value);
    GetCanvas()->SetFont(FHintFont.get());
    Invalidate();
}

const TClassInfo& TPxHint::ClassTypeInfo() {
    // Only the inherited properties are published.
    static const TClassInfo info("TPxHint", &TCustomControl::ClassTypeInfo(), {},
                                 TypInfo::ComponentFactory<TPxHint>());
    return info;
}

namespace Pxhint {

void PxDrawHint(TCanvas* Canvas, int32_t& X, int32_t& Y, const AnsiString& Text, TFont* Font, TBrush* Brush,
                TBitmap* Saved, int32_t MaxWidth, int32_t MaxHeight, TColor Color1, TColor Color2) {
    if (Canvas == nullptr) return;
    if (Font != nullptr) Canvas->SetFont(Font);
    if (Brush != nullptr) Canvas->SetBrush(Brush);
    const int32_t w = Canvas->TextWidth(Text) + 12;
    const int32_t h = Canvas->TextHeight(Text) + 12;
    // With MaxWidth 100 and w = 60, X = 80 moves to 39; with w = 120 it ends at -21.
    X = std::min(std::max(X, 0), MaxWidth - w - 1);
    Y = std::min(std::max(Y, 0), MaxHeight - h - 1);
    // The pixels must be copied before the fill, or the saved bitmap would hold the hint itself.
    if (Saved != nullptr) {
        Saved->SetPixelFormat(pf24bit);
        Saved->SetSize(w, h);
        Saved->GetCanvas()->CopyRect(TRect{0, 0, w, h}, Canvas, TRect{X, Y, X + w, Y + h});
    }
    Canvas->FillRect(TRect{X + 6, Y + 6, X + w, Y + h});
    Pxutils::PxDraw3DRect(Canvas, X + 6, Y + 6, X + w - 1, Y + h - 1, Color1, Color2);
    Canvas->TextOut(X + 9, Y + 9, Text);
}

} // namespace Pxhint
