// Painting the edit: window style, non-client border, background, the text and the selection, the
// caret's pixel position and hit testing; the look setters.
#include "controls/standard/cledits.h"

// Placeholder bodies: filled in by the measuring/painting/input work.

void TCustomClEdit::CreateParams(TCreateParams& Params) {
    TClXPThemedControl::CreateParams(Params);
    // Typed text arrives as UTF-16 (characters beyond the code page, surrogate pairs as two units).
    Params.Unicode = true;
}

void TCustomClEdit::Paint() {}

TPoint TCustomClEdit::PosFromCaret(int32_t, int32_t) {
    return TPoint{0, 0};
}

TPoint TCustomClEdit::CaretFromPos(TPoint) {
    return TPoint{0, 0};
}

void TCustomClEdit::SetCaretPosition(int32_t, int32_t) {}

void TCustomClEdit::RepaintText(const TRect&) {}

void TCustomClEdit::DrawFlatBorder(HDC) {}

void TCustomClEdit::DrawBackground(HDC, const TRect&) {}

void TCustomClEdit::DrawParentControl(HDC) {}

bool TCustomClEdit::IsActive() {
    return FInput.MouseOver || (HandleAllocated() && Focused());
}

void TCustomClEdit::SetFlat(bool Value) {
    FOptions.Flat = Value;
}

void TCustomClEdit::SetActiveBorderType(TClFlatBorderType Value) {
    FOptions.ActiveBorderType = Value;
}

void TCustomClEdit::SetInactiveBorderType(TClFlatBorderType Value) {
    FOptions.InactiveBorderType = Value;
}

void TCustomClEdit::SetLineBorderActiveColor(TColor Value) {
    FOptions.LineBorderActiveColor = Value;
}

void TCustomClEdit::SetLineBorderInactiveColor(TColor Value) {
    FOptions.LineBorderInactiveColor = Value;
}

void TCustomClEdit::SetFlatFocusedScrollBars(bool Value) {
    FOptions.FlatFocusedScrollBars = Value;
}

void TCustomClEdit::SetImageForm(TCustomClImageForm* Value) {
    FImageForm = Value;
}

void TCustomClEdit::SetTransparent(bool Value) {
    FOptions.Transparent = Value;
}

void TCustomClEdit::SetBorderStyle(TBorderStyle Value) {
    FOptions.BorderStyle = Value;
}

void TCustomClEdit::SetBorderSides(TClBorderSides Value) {
    FOptions.BorderSides = Value;
}

void TCustomClEdit::SetUseXPThemes(bool Value) {
    TClXPThemedControl::SetUseXPThemes(Value);
}

void TCustomClEdit::SetChangeDisabledText(bool Value) {
    FOptions.ChangeDisabledText = Value;
}

void TCustomClEdit::WMNCPaint(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    InheritedMessage(Message.Message);
}

void TCustomClEdit::WMNCCalcSize(TWMNCCalcSize& Message) {
    InheritedMessage(Message.Message);
}

void TCustomClEdit::WMWindowPosChanged(TWMWindowPosChanged& Message) {
    InheritedMessage(Message.Message);
}

void TCustomClEdit::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::CMMouseEnter(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::CMMouseLeave(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::IFMRepaintChildren(TMessage& Message) {
    InheritedMessage(Message);
}
