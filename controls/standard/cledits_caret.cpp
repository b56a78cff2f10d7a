// The edit's caret and selection: moving the caret over display lines (a wrapped line end and the next
// line's start are one text position, a paragraph end is a line break), selecting, deleting the
// selection, and mapping between character indexes (a break counts two) and caret positions.
#include "controls/standard/cledits.h"

#include "platform/gui/winuser.h"

#include <algorithm>
#include <climits>

using namespace Cledits;

// ---------------------------------------------------------------------------------------------------
// Caret

void TCustomClEdit::SetCaretXY(TPoint P) {
    SetCaretY(P.Y);
    SetCaretX(P.X);
}

void TCustomClEdit::MoveCaretTo(TPoint P) {
    SetCaretXY(P);
    FCaret.SelAnchor = GetCaretXY();
}

void TCustomClEdit::SetCaretY(int32_t Y) {
    if (Y == FCaret.CaretY) return;
    const int32_t lines = FStrings->GetParaCount();
    FCaret.CaretY = lines == 0 ? 0 : std::clamp(Y, 0, lines - 1);
    const bool window = HandleAllocated();
    if (FCaret.CaretY < FView.TopLine) {
        SetTopLine(FCaret.CaretY);
        if (window) Windows::InvalidateRect(GetHandle(), &FView.EditRect, false);
    } else if (FView.LinesPerPage > 0 && FCaret.CaretY >= FView.TopLine + FView.LinesPerPage) {
        SetTopLine(FCaret.CaretY - FView.LinesPerPage + 1);
        if (window) Windows::InvalidateRect(GetHandle(), &FView.EditRect, false);
    }
    CorrectLeftChar();
    SetCaretPosition(FCaret.CaretX, FCaret.CaretY);
}

void TCustomClEdit::SetCaretX(int32_t X) {
    const WideString line = FStrings->GetParaString(FCaret.CaretY);
    const int32_t length = static_cast<int32_t>(line.size());
    const bool inside = X >= 0 && X <= length && !InsidePair(line, static_cast<size_t>(X));
    // A caret left beyond its line (the line got shorter, the caret changed lines) is placed again.
    if (X == FCaret.CaretX && FOptions.Alignment == taLeftJustify && inside) return;
    const bool forward = X > FCaret.CaretX;
    const int32_t lastLine = std::max(FStrings->GetParaCount() - 1, 0);
    FCaret.CaretX = X;
    if (FCaret.CaretY < lastLine && X >= length && !FCaret.EndKeyMove) {
        // Passing the end of a line: within a paragraph onto its next display line, else past the break.
        const int32_t oldY = FCaret.CaretY;
        const bool samePara =
            FStrings->IndexToParagraph(oldY).Para == FStrings->IndexToParagraph(oldY + 1).Para;
        if (samePara) {
            SetCaretY(oldY + 1);
            FCaret.CaretX = X > length ? 1 : 0;
        } else if (X > length) {
            SetCaretY(oldY + 1);
            FCaret.CaretX = 0;
        } else {
            FCaret.CaretX = length;
        }
    } else if (X < 0) {
        if (FCaret.CaretY > 0) {
            // Passing the start of a line: a wrapped line's end is this line's start, so step one further.
            const int32_t oldY = FCaret.CaretY;
            SetCaretY(oldY - 1);
            const int32_t upLength = static_cast<int32_t>(FStrings->GetParaString(FCaret.CaretY).size());
            if (FCaret.CaretY == lastLine)
                FCaret.CaretX = 0;
            else if (FStrings->IndexToParagraph(oldY).Para == FStrings->IndexToParagraph(FCaret.CaretY).Para)
                FCaret.CaretX = upLength - 1;
            else
                FCaret.CaretX = upLength;
        } else {
            FCaret.CaretX = 0;
        }
    }
    // Never beyond the line, never inside a surrogate pair.
    const WideString now = FStrings->GetParaString(FCaret.CaretY);
    const int32_t nowLength = static_cast<int32_t>(now.size());
    FCaret.CaretX = std::clamp(FCaret.CaretX, 0, nowLength);
    const int32_t c = FCaret.CaretX;
    if (InsidePair(now, static_cast<size_t>(c))) FCaret.CaretX = forward ? c + 1 : c - 1;
    CorrectLeftChar();
    SetCaretPosition(FCaret.CaretX, FCaret.CaretY);
}

void TCustomClEdit::MoveCaret(TPoint P) {
    if (!FCaret.CaretCreated) return;
    Windows::HideCaret(GetHandle());
    if (HandleAllocated())
        Windows::SetCaretPos(P.X, P.Y - 1);
    else
        Windows::SetCaretPos(0, FView.EditRect.Top - 1);
    if (FOptions.Transparent) RepaintText(FView.EditRect);
    Windows::ShowCaret(GetHandle());
}

void TCustomClEdit::ResetCaret() {
    // The old positions mean nothing in the new text: the selection goes too.
    FCaret.HasSelection = false;
    FCaret.SelAnchor = FCaret.SelFirst = FCaret.SelLast = TPoint{0, 0};
    if (HandleAllocated()) {
        SetCaretY(0);
        SetCaretX(0);
    } else {
        FCaret.CaretX = 0;
        FCaret.CaretY = 0;
    }
}

TPoint TCustomClEdit::ClampToText(TPoint P) const {
    const int32_t lines = FStrings->GetParaCount();
    if (lines == 0) return TPoint{0, 0};
    if (P.Y >= lines) {
        const int32_t last = lines - 1;
        return TPoint{static_cast<int32_t>(FStrings->GetParaString(last).size()), last};
    }
    P.Y = std::max(P.Y, 0);
    P.X = std::clamp(P.X, 0, static_cast<int32_t>(FStrings->GetParaString(P.Y).size()));
    return P;
}

// ---------------------------------------------------------------------------------------------------
// Selection

void TCustomClEdit::SetSelection(int32_t X, int32_t Y) {
    const TPoint a = FCaret.SelAnchor;
    FCaret.SelFirst.Y = std::min(a.Y, Y);
    FCaret.SelLast.Y = std::max(a.Y, Y);
    if (Y > a.Y || (Y == a.Y && X > a.X)) {
        FCaret.SelFirst.X = a.X;
        FCaret.SelLast.X = X;
    } else {
        FCaret.SelFirst.X = X;
        FCaret.SelLast.X = a.X;
    }
    FCaret.HasSelection = true;
}

void TCustomClEdit::UnSelect() {
    if (!FCaret.HasSelection) return;
    FCaret.SelFirst = FCaret.SelLast = FCaret.SelAnchor;
    FCaret.HasSelection = false;
    const std::weak_ptr<int> alive = FLife;
    TriggerSelectionChangeEvent();
    if (alive.expired()) return;
    RepaintText(FView.EditRect);
}

void TCustomClEdit::SelectAll() {
    const int32_t last = std::max(FStrings->GetParaCount() - 1, 0);
    const int32_t n = static_cast<int32_t>(FStrings->GetParaString(last).size());
    FCaret.SelAnchor = TPoint{0, 0};
    SetSelection(n, last);
    if (last >= FView.TopLine && last < FView.TopLine + std::max(FView.LinesPerPage, 1)) {
        SetCaretY(last);
        SetCaretX(n);
    } else {
        // Without scrolling: the system caret goes out of view.
        FCaret.CaretY = last;
        FCaret.CaretX = n;
        SetCaretPosition(-100, -100);
    }
    const std::weak_ptr<int> alive = FLife;
    TriggerSelectionChangeEvent();
    if (alive.expired()) return;
    RepaintText(FView.EditRect);
}

WideString TCustomClEdit::GetSelectedText() const {
    if (!FCaret.HasSelection) return WideString();
    const TClTextPosition a = FStrings->CaretToParagraph(FCaret.SelFirst.X, FCaret.SelFirst.Y);
    const TClTextPosition b = FStrings->CaretToParagraph(FCaret.SelLast.X, FCaret.SelLast.Y);
    if (FStrings->ParagraphCount() == 0) return WideString();
    if (a.Para == b.Para) {
        if (b.Offset <= a.Offset) return WideString();
        return FStrings->Get(a.Para).substr(static_cast<size_t>(a.Offset),
                                            static_cast<size_t>(b.Offset - a.Offset));
    }
    if (b.Para < a.Para) return WideString();
    size_t length = static_cast<size_t>(FStrings->Paragraph(a.Para)->TextLength() - a.Offset + 2 + b.Offset);
    for (int32_t p = a.Para + 1; p < b.Para; ++p)
        length += static_cast<size_t>(FStrings->Paragraph(p)->TextLength()) + 2;
    WideString r;
    r.reserve(length);
    r += FStrings->Get(a.Para).substr(static_cast<size_t>(a.Offset));
    r += u"\r\n";
    for (int32_t p = a.Para + 1; p < b.Para; ++p) {
        r += FStrings->Get(p);
        r += u"\r\n";
    }
    r += FStrings->Get(b.Para).substr(0, static_cast<size_t>(b.Offset));
    return r;
}

bool TCustomClEdit::DeleteSelection() {
    if (!FCaret.HasSelection) return true;
    const WideString text = GetSelectedText();
    const TPoint before = GetCaretXY();
    const TClTextPosition a = FStrings->CaretToParagraph(FCaret.SelFirst.X, FCaret.SelFirst.Y);
    const TClTextPosition b = FStrings->CaretToParagraph(FCaret.SelLast.X, FCaret.SelLast.Y);
    const TPoint after = FStrings->DeleteRange(a, b);
    AddUndo(atDeleteSel, before, after, text);
    MoveCaretTo(after);
    const std::weak_ptr<int> alive = FLife;
    UnSelect();
    return !alive.expired();
}

void TCustomClEdit::SetSelText(const WideString& Value) {
    if (!DeleteSelection()) return;
    FCaret.SelAnchor = GetCaretXY();
    const TPoint after = FStrings->InsertText(GetCaretXY(), Value);
    SetSelection(after.X, after.Y);
    SetCaretY(after.Y);
    SetCaretX(after.X);
}

int32_t TCustomClEdit::GetSelStart() const {
    return CharFromCaret(FCaret.CaretX, FCaret.CaretY);
}

void TCustomClEdit::SetSelStart(int32_t Value) {
    const TPoint p = CaretFromChar(Value);
    const std::weak_ptr<int> alive = FLife;
    UnSelect();
    if (alive.expired()) return;
    SetCaretY(p.Y);
    SetCaretX(p.X);
    FCaret.SelAnchor = GetCaretXY();
}

int32_t TCustomClEdit::GetSelLength() const {
    return static_cast<int32_t>(GetSelectedText().size());
}

void TCustomClEdit::SetSelLength(int32_t Value) {
    if (Value == 0) {
        UnSelect();
        return;
    }
    const TPoint p = CaretFromChar(GetSelStart() + Value);
    SetSelection(p.X, p.Y);
    SetCaretY(p.Y);
    SetCaretX(p.X);
    const std::weak_ptr<int> alive = FLife;
    TriggerSelectionChangeEvent();
    if (alive.expired()) return;
    RepaintText(FView.EditRect);
}

// ---------------------------------------------------------------------------------------------------
// Character indexes

int32_t TCustomClEdit::CharFromCaret(int32_t X, int32_t Y) const {
    if (FStrings->ParagraphCount() == 0) return 0;
    const TClTextPosition t = FStrings->CaretToParagraph(X, Y);
    return ParagraphStart(t.Para) + t.Offset;
}

TPoint TCustomClEdit::CaretFromChar(int32_t Index) const {
    // An index on a break's CR is its paragraph's end, on its LF the next paragraph's start; an index past
    // the text stands for the text's end; an index inside a surrogate pair stands after the pair, where
    // the caret goes (a selection ending there would part the pair).
    const int32_t n = FStrings->ParagraphCount();
    if (n == 0 || Index <= 0) return TPoint{0, 0};
    int32_t start = 0;
    for (int32_t p = 0; p < n; ++p) {
        const int32_t length = FStrings->Paragraph(p)->TextLength();
        if (Index < start + length + 2 || p == n - 1) {
            const int32_t offset = Index - start;
            if (offset > length && p + 1 < n) return FStrings->CaretFromParagraph(p + 1, 0);
            int32_t o = std::min(offset, length);
            if (o > 0 && o < length && InsidePair(FStrings->Get(p), size_t(o))) ++o;
            return FStrings->CaretFromParagraph(p, o);
        }
        start += length + 2;
    }
    return TPoint{0, 0};
}

// ---------------------------------------------------------------------------------------------------
// Words

TPoint TCustomClEdit::GetNextWord(TPoint P) const {
    if (FStrings->ParagraphCount() == 0) return TPoint{0, 0};
    const TClTextPosition t = FStrings->CaretToParagraph(P.X, P.Y);
    const WideString text = FStrings->Get(t.Para);
    const size_t length = text.size();
    size_t o = static_cast<size_t>(t.Offset);
    if (o >= length) {
        if (P.Y < FStrings->GetParaCount() - 1) return TPoint{0, P.Y + 1};
        return FStrings->CaretFromParagraph(t.Para, static_cast<int32_t>(length));
    }
    const bool blank = IsBlank(text[o]);
    while (o < length && IsBlank(text[o]) == blank)
        ++o;
    while (o < length && IsBlank(text[o]))
        ++o;
    return FStrings->CaretFromParagraph(t.Para, static_cast<int32_t>(o));
}

TPoint TCustomClEdit::GetPrevWord(TPoint P) const {
    if (FStrings->ParagraphCount() == 0) return TPoint{0, 0};
    const TClTextPosition lineStart = FStrings->CaretToParagraph(0, P.Y);
    const int32_t raw = lineStart.Offset + P.X;
    if (raw < 0) {
        // Before the paragraph's first character: the end of the previous paragraph.
        if (lineStart.Para == 0) return TPoint{0, 0};
        return FStrings->CaretFromParagraph(lineStart.Para - 1,
                                            FStrings->Paragraph(lineStart.Para - 1)->TextLength());
    }
    const WideString text = FStrings->Get(lineStart.Para);
    if (text.empty()) return FStrings->CaretFromParagraph(lineStart.Para, 0);
    size_t i = std::min(static_cast<size_t>(raw), text.size() - 1);
    const bool blank = IsBlank(text[i]);
    while (i > 0 && IsBlank(text[i - 1]) == blank)
        --i;
    if (i > 0 && blank) {
        while (i > 0 && !IsBlank(text[i - 1]))
            --i;
    }
    return FStrings->CaretFromParagraph(lineStart.Para, static_cast<int32_t>(i));
}

// ---------------------------------------------------------------------------------------------------
// Undo record of SetText

void TCustomClEdit::RecordTextReplacement(const WideString& NewText) {
    // One group: undoing it deletes the whole new text (its end is taken when undoing, as the text's
    // end) and puts the old text back at the start.
    AddUndo(atGroupBreak, TPoint{}, TPoint{}, WideString());
    AddUndo(atDelete, TPoint{0, 0}, TPoint{0, 0}, GetText());
    AddUndo(atInsert, TPoint{0, 0}, TPoint{INT32_MAX, INT32_MAX}, NewText);
    AddUndo(atGroupBreak, TPoint{}, TPoint{}, WideString());
}
