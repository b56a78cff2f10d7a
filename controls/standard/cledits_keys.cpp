// The edit's keyboard input: dialog codes, the key translation to UTF-16, caret movement and editing
// keys, typed characters.
#include "controls/standard/cledits.h"

// Placeholder bodies: filled in by the measuring/painting/input work.

void TCustomClEdit::WMGetDlgCode(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMKeyDown(TWMKey& Message) {
    InheritedMessage(Message.Message);
}

void TCustomClEdit::WMChar(TWMKey& Message) {
    InheritedMessage(Message.Message);
}

void TCustomClEdit::WMDeadChar(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    TClXPThemedControl::KeyDown(Key, Shift);
}

void TCustomClEdit::KeyPress(char& Key) {
    TClXPThemedControl::KeyPress(Key);
}
