// The system edit control's messages, answered from the edit's own text, caret and selection.
#include "controls/standard/cledits.h"

// Placeholder bodies: filled in by the measuring/painting/input work.

void TCustomClEdit::EMGetSel(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMSetSel(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMGetLine(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMGetLineCount(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMLineIndex(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMReplaceSel(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMGetFirstVisibleLine(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMScroll(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMLineScroll(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMScrollCaret(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMLineFromChar(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMPosFromChar(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMCanUndo(TMessage& Message) {
    InheritedMessage(Message);
}

void TCustomClEdit::EMUndo(TMessage& Message) {
    InheritedMessage(Message);
}
