// The system edit control's messages, answered from the edit's own text, caret and selection, so that
// code written for a system edit works with it. Lines in these messages are paragraphs; character
// indexes count a paragraph break as two.
#include "controls/standard/cledits.h"

#include "platform/rtl/codepages.h"

#include <algorithm>
#include <cstring>

namespace {

// The low and high words of a message answer.
LRESULT Words(int32_t Low, int32_t High) {
    return LRESULT(uint32_t(uint16_t(Low)) | (uint32_t(uint16_t(High)) << 16));
}

} // namespace

int32_t TCustomClEdit::ParagraphStart(int32_t Para) const {
    int32_t n = 0;
    for (int32_t i = 0; i < Para; ++i)
        n += FStrings->Paragraph(i)->TextLength() + 2;
    return n;
}

void TCustomClEdit::EMGetSel(TMessage& Message) {
    // The ordered ends of the selection: the caret is the moving end and may stand at either.
    int32_t start = GetSelStart(), end = start;
    if (FParts.State().Sel.HasSelection) {
        start = CharFromPos(FParts.State().Sel.SelFirst.Pos);
        end = CharFromPos(FParts.State().Sel.SelLast.Pos);
    }
    if (Message.WParam != 0) *reinterpret_cast<DWORD*>(Message.WParam) = DWORD(start);
    if (Message.LParam != 0) *reinterpret_cast<DWORD*>(Message.LParam) = DWORD(end);
    Message.Result = Words(start, end);
}

void TCustomClEdit::EMSetSel(TMessage& Message) {
    const int32_t from = int32_t(Message.WParam), to = int32_t(Message.LParam);
    if (from == -1) {
        UnSelect();
        return;
    }
    if (from == 0 && to == -1) {
        SelectAll();
        return;
    }
    // Indexes beyond the text stand for its end (a position past the end would map to the start).
    const int32_t length = FStrings->GetTextLength();
    const int32_t a = std::clamp(from, 0, length), b = to < 0 ? length : std::min(to, length);
    // Ending the old selection raises its event, whose handler may free the edit.
    const std::weak_ptr<int> alive = FLife;
    SetSelStart(a < b ? b : a);
    if (alive.expired()) return;
    SetSelLength(a < b ? a - b : b - a);
}

void TCustomClEdit::EMGetLine(TMessage& Message) {
    Message.Result = 0;
    const int32_t para = int32_t(Message.WParam);
    if (Message.LParam == 0 || para < 0 || para >= FStrings->ParagraphCount()) return;
    auto* buffer = reinterpret_cast<char*>(Message.LParam);
    uint16_t size;
    std::memcpy(&size, buffer, sizeof(size));
    const AnsiString text = Codepages::WideToAnsi(FStrings->Get(para));
    const size_t n = std::min<size_t>(size, text.size());
    std::memcpy(buffer, text.data(), n);
    Message.Result = LRESULT(n);
}

void TCustomClEdit::EMGetLineCount(TMessage& Message) {
    Message.Result = std::max(FStrings->ParagraphCount(), 1);
}

void TCustomClEdit::EMLineIndex(TMessage& Message) {
    const int32_t para = int32_t(Message.WParam);
    if (para == -1) {
        Message.Result = ParagraphStart(FStrings->Clamp(CaretPos()).Para);
        return;
    }
    // Paragraph wParam's first character, wrapped or not.
    const int32_t count = std::max(FStrings->ParagraphCount(), 1);
    Message.Result = para >= 0 && para < count ? ParagraphStart(para) : -1;
}

void TCustomClEdit::EMReplaceSel(TMessage& Message) {
    if (Message.LParam == 0) return;
    if (Message.WParam != 0 && !DeleteSelection()) return;
    SetSelText(Codepages::AnsiToWide(reinterpret_cast<const char*>(Message.LParam)));
}

void TCustomClEdit::EMGetFirstVisibleLine(TMessage& Message) {
    Message.Result = FParts.State().View.TopLine;
}

void TCustomClEdit::EMScroll(TMessage& Message) {
    const int code = int(Message.WParam & 0xFF);
    if (code <= esdPageDown) Scroll(TClEditScrollDir(code));
    Message.Result = 0;
}

void TCustomClEdit::EMLineScroll(TMessage& Message) {
    SetTopLine(FParts.State().View.TopLine + int32_t(Message.LParam));
    Message.Result = 1;
}

void TCustomClEdit::EMScrollCaret(TMessage& Message) {
    ScrollCaret();
    Message.Result = 1;
}

void TCustomClEdit::EMLineFromChar(TMessage& Message) {
    const int32_t index = int32_t(Message.WParam);
    const int32_t count = FStrings->ParagraphCount();
    int32_t total = 0, para = 0;
    for (; para < count; ++para) {
        total += FStrings->Paragraph(para)->TextLength() + 2;
        if (total > index) break;
    }
    Message.Result = std::clamp(para, 0, std::max(count - 1, 0));
}

void TCustomClEdit::EMPosFromChar(TMessage& Message) {
    const TPoint c = CaretFromChar(int32_t(Message.WParam));
    const TPoint p = PosFromCaret(c.X, c.Y);
    Message.Result = Words(p.X, p.Y);
}

void TCustomClEdit::EMCanUndo(TMessage& Message) {
    Message.Result = GetCanUndo() ? 1 : 0;
}

void TCustomClEdit::EMUndo(TMessage& Message) {
    Message.Result = GetCanUndo() ? 1 : 0;
    Undo();
}
