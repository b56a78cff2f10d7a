// The edit's scrolling and layout: scroll ranges, the first visible line and column, the text area,
// the height of a single-line edit and the two custom scroll bars.
#include "controls/standard/cledits.h"

// Placeholder bodies: filled in by the measuring/painting/input work.

void TCustomClEdit::SetScrollBarsInfo() {}

void TCustomClEdit::SetTopLine(int32_t Value) {
    FView.TopLine = Value;
}

void TCustomClEdit::SetLeftChar(int32_t Value) {
    FView.LeftChar = Value;
}

void TCustomClEdit::CorrectLeftChar() {}

void TCustomClEdit::Scroll(TClEditScrollDir) {}

void TCustomClEdit::ScrollCaret() {}

void TCustomClEdit::SetEditRect(const TRect& R) {
    DoSetEditRect(R);
}

void TCustomClEdit::DoSetEditRect(const TRect& R) {
    FView.EditRect = R;
}

void TCustomClEdit::SetBottomAlign() {}

void TCustomClEdit::SetAlignBottom(bool Value) {
    FOptions.AlignBottom = Value;
}

void TCustomClEdit::SetTopMargin(int32_t Value) {
    FView.TopMargin = Value;
}

void TCustomClEdit::SetAutoSize(bool Value) {
    FOptions.AutoSize = Value;
}

void TCustomClEdit::UpdateHeight() {}

void TCustomClEdit::AdjustHeight() {}

void TCustomClEdit::SetScrollBars(TScrollStyle Value) {
    FOptions.ScrollBars = Value;
}

void TCustomClEdit::SetUseCustomScrollBars(bool Value) {
    FOptions.UseCustomScrollBars = Value;
}

void TCustomClEdit::SetVertScrollBarStyles(TClScrollBarStyles* Value) {
    FVertScrollBarStyles->Assign(Value);
}

void TCustomClEdit::SetHorzScrollBarStyles(TClScrollBarStyles* Value) {
    FHorzScrollBarStyles->Assign(Value);
}

bool TCustomClEdit::ScrollBarStylesStored() const {
    return FOptions.Multiline && FOptions.UseCustomScrollBars;
}

void TCustomClEdit::OnVScroll(TObject*, TClScrollCode, int32_t&, bool&) {}

void TCustomClEdit::OnHScroll(TObject*, TClScrollCode, int32_t&, bool&) {}

void TCustomClEdit::SBChanged(TObject*) {}

void TCustomClEdit::WMSize(TWMSize& Message) {
    InheritedMessage(Message.Message);
}

void TCustomClEdit::WMVScroll(TWMScroll& Message) {
    InheritedMessage(Message.Message);
}

void TCustomClEdit::WMHScroll(TWMScroll& Message) {
    InheritedMessage(Message.Message);
}

void TCustomClEdit::WMMouseWheel(TWMMouseWheel& Message) {
    InheritedMessage(Message.Message);
}

void TCustomClEdit::EMSetRect(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMSetRectNP(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::CMCtl3DChanged(TMessage& Message) {
    InheritedMessage(Message);
}
