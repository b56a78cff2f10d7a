// The edit's caret and selection: moving the caret over display lines, selecting, deleting the
// selection, and mapping between character indexes and caret positions.
#include "controls/standard/cledits.h"

void TCustomClEdit::SetCaretXY(TPoint P) {
    SetCaretY(P.Y);
    SetCaretX(P.X);
}
void TCustomClEdit::SetCaretX(int32_t X) {
    FCaret.CaretX = X;
}
void TCustomClEdit::SetCaretY(int32_t Y) {
    FCaret.CaretY = Y;
}
void TCustomClEdit::MoveCaretTo(TPoint P) {
    SetCaretXY(P);
    FCaret.SelAnchor = GetCaretXY();
}
void TCustomClEdit::MoveCaret(TPoint) {}
void TCustomClEdit::ResetCaret() {}
void TCustomClEdit::RecordTextReplacement(const WideString&) {}
void TCustomClEdit::SetSelection(int32_t, int32_t) {}
void TCustomClEdit::UnSelect() {}
void TCustomClEdit::SelectAll() {}
void TCustomClEdit::DeleteSelection() {}
WideString TCustomClEdit::GetSelectedText() const {
    return {};
}
int32_t TCustomClEdit::GetSelStart() const {
    return 0;
}
void TCustomClEdit::SetSelStart(int32_t) {}
int32_t TCustomClEdit::GetSelLength() const {
    return 0;
}
void TCustomClEdit::SetSelLength(int32_t) {}
void TCustomClEdit::SetSelText(const WideString&) {}
TPoint TCustomClEdit::CaretFromChar(int32_t) const {
    return {};
}
int32_t TCustomClEdit::CharFromCaret(int32_t, int32_t) const {
    return 0;
}
TPoint TCustomClEdit::GetNextWord(TPoint P) const {
    return P;
}
TPoint TCustomClEdit::GetPrevWord(TPoint P) const {
    return P;
}
