// The edit's mouse input, focus and system caret, context menus, input-method text and Unicode hint.
#include "controls/standard/cledits.h"

// Placeholder bodies: filled in by the measuring/painting/input work.

void TCustomClEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TClXPThemedControl::MouseDown(Button, Shift, X, Y);
}

void TCustomClEdit::MouseMove(TShiftState Shift, int X, int Y) {
    TClXPThemedControl::MouseMove(Shift, X, Y);
}

void TCustomClEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TClXPThemedControl::MouseUp(Button, Shift, X, Y);
}

void TCustomClEdit::MakeCaret() {}

void TCustomClEdit::SetHint(const WideString& Value) {
    FHint = Value;
}

void TCustomClEdit::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMEnable(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMCommand(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMImeStartComposition(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMImeComposition(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMInputLangChange(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMCaptureChanged(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMContextMenu(TWMContextMenu& Message) {
    InheritedMessage(Message.Message);
}

void TCustomClEdit::WMSetCursor(TWMSetCursor& Message) {
    InheritedMessage(Message.Message);
}

void TCustomClEdit::CMHintShow(TCMHintShow& Message) {
    InheritedMessage(Message.Message);
}
