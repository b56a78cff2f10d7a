// The edit's clipboard: cut, copy and paste as UTF-16 text.
#include "controls/standard/cledits.h"

// Placeholder bodies: filled in by the measuring/painting/input work.

void TCustomClEdit::WMCut(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMCopy(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMPaste(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::WMClear(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::CutToClipboard() {
    Perform(WM_CUT, 0, 0);
}

void TCustomClEdit::CopyToClipboard() {
    Perform(WM_COPY, 0, 0);
}

void TCustomClEdit::PasteFromClipboard() {
    Perform(WM_PASTE, 0, 0);
}
