// The edit's caret and selection: moving the caret over display lines (a wrapped line end and the next
// line's start are one text position, a paragraph end is a line break), selecting, deleting the
// selection, and mapping between character indexes (a break counts two) and caret positions. The caret
// and the selection are kept as places in the text; the members that speak of display positions convert
// through the current layout.
#include "controls/standard/cledits.h"

#include "platform/gui/winuser.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <climits>

using namespace Cledits;

// ---------------------------------------------------------------------------------------------------
// Caret

TClEditCaret TCustomClEdit::GetCaret() {
    // The conversions below go through the layout, so it is brought up to date first.
    EnsureLayout(TClEditLayoutRange::Lines());
    TClEditCaret c;
    const TPoint caret = LaidOutPoint(FParts.State().Sel.Caret);
    c.CaretX = caret.X;
    c.CaretY = caret.Y;
    c.SelAnchor = LaidOutPoint(FParts.State().Sel.SelAnchor);
    c.SelFirst = LaidOutPoint(FParts.State().Sel.SelFirst);
    c.SelLast = LaidOutPoint(FParts.State().Sel.SelLast);
    c.HasSelection = FParts.State().Sel.HasSelection;
    c.EndKeyMove = FParts.State().Sel.EndKeyMove;
    c.CaretCreated = FParts.State().Input.CaretCreated;
    return c;
}

TPoint TCustomClEdit::GetCaretXY() {
    return PointOf(FParts.State().Sel.Caret);
}

// Where the caret moves below end up. The view requests are only raised here, not cleared, so a
// later call without LineInView does not cancel an earlier request for the line. The selection's
// ends and HasSelection are left to the caller.
void TCustomClEdit::PlaceCaret(const TClEditPlace& Place, bool Anchor, bool LineInView) {
    FParts.Mutate("PlaceCaret", pcNone, [&](auto& p) {
        p.State.Sel.Caret = Place;
        if (Anchor) p.State.Sel.SelAnchor = Place;
    });
    FRequests.CaretColumnInView = true;
    if (LineInView) FRequests.CaretLineInView = true;
    ScheduleLayout();
}

// The line goes first, because SetCaretX measures X against the text of the line the caret is on.
// In the other order X would be checked against the old line.
void TCustomClEdit::SetCaretXY(TPoint P) {
    SetCaretY(P.Y);
    SetCaretX(P.X);
}

// The anchor takes the caret's resulting place and not P, as SetCaretX may have cut the column or
// gone on to another line.
void TCustomClEdit::MoveCaretTo(TPoint P) {
    SetCaretXY(P);
    FParts.Set(KELVOR_PART(State.Sel.SelAnchor), FParts.State().Sel.Caret, "MoveCaretTo", pcNone);
}

void TCustomClEdit::SetCaretY(int32_t Y) {
    FParts.Mutate("SetCaretY", pcNone, [&](auto& p) {
        EnsureLayout(TClEditLayoutRange::Lines());
        const TPoint caret = LaidOutPoint(p.State.Sel.Caret);
        if (Y == caret.Y) return;
        // The column goes along as far as the new line reaches.
        const int32_t y = std::clamp(Y, 0, LastLine());
        // The anchor stays behind, so that a caller can extend the selection from it with
        // SelectTo.
        PlaceCaret(LaidOutPlace(TPoint{caret.X, y}), false, true);
    });
}

void TCustomClEdit::SetCaretX(int32_t X) {
    FParts.Mutate("SetCaretX", pcNone, [&](auto& p) {
        EnsureLayout(TClEditLayoutRange::Lines());
        const TPoint caret = LaidOutPoint(p.State.Sel.Caret);
        const std::u16string_view line = LineText(caret.Y);
        const int32_t length = static_cast<int32_t>(line.size());
        // X equal to the length counts as inside, as the caret may stand after the last character.
        const bool inside = X >= 0 && X <= length && !InsidePair(line, static_cast<size_t>(X));
        // Nothing to do for the same column, but only with left alignment; otherwise the caret is
        // placed again. An X outside the line or within a pair also goes on, to be corrected
        // below.
        if (X == caret.X && ShownAlignment() == taLeftJustify && inside) return;
        const bool forward = X > caret.X;
        const int32_t lastLine = LastLine();
        // Two neighbouring display lines with the same paragraph are one wrapped text; with
        // different paragraphs there is a break between them.
        auto paraOf = [this](int32_t Line) { return FStrings->LaidOutLocation(Line).Para; };
        int32_t x = X, y = caret.Y;
        // EndKeyMove keeps the caret at the end of a wrapped line: the step to the next line is
        // skipped and X is only cut to the length further down.
        if (y < lastLine && X >= length && !p.State.Sel.EndKeyMove) {
            // Passing the end of a line: within a paragraph onto its next display line, else past the break.
            if (paraOf(y) == paraOf(y + 1)) {
                ++y;
                // On a wrapped line of 10 characters, X = 10 becomes column 0 of the next line,
                // which is the same text position, and X = 11 becomes column 1, one character
                // further.
                x = X > length ? 1 : 0;
            } else if (X > length) {
                // At a paragraph's end the break is a step of its own: with 10 characters, X = 10
                // stays after the last one and X = 11 goes to column 0 of the next paragraph.
                ++y;
                x = 0;
            } else {
                x = length;
            }
        } else if (X < 0) {
            if (y > 0) {
                // Passing the start of a line: a wrapped line's end is this line's start, so step one
                // further.
                const int32_t oldY = y--;
                // With 10 characters on the line above, a wrapped line gives column 9, since
                // column 10 is where the caret already stood. Another paragraph gives column 10,
                // since the step crosses the break.
                const int32_t upLength = static_cast<int32_t>(LineText(y).size());
                if (y == lastLine)
                    x = 0;
                else if (paraOf(oldY) == paraOf(y))
                    x = upLength - 1;
                else
                    x = upLength;
            } else {
                x = 0;
            }
        }
        // Never beyond the line, never inside a surrogate pair.
        const std::u16string_view now = LineText(y);
        x = std::clamp(x, 0, static_cast<int32_t>(now.size()));
        // The step goes on in the direction of the move. With a pair at 3 and 4, x = 4 becomes 5
        // when coming from 3, and 3 when coming from 5. A column within a pair has a character on
        // both sides, so neither step leaves the line.
        if (InsidePair(now, static_cast<size_t>(x))) x = forward ? x + 1 : x - 1;
        // The line is asked into view only when it changed; PlaceCaret asks for the column in
        // either case.
        PlaceCaret(LaidOutPlace(TPoint{x, y}), false, y != caret.Y);
    });
}

// Moves the system caret. P is in pixels of the client area, not a column and line as in the
// members above, and the caret is set one pixel higher. Without a created caret, as when the edit
// has no focus, nothing happens.
void TCustomClEdit::MoveCaret(TPoint P) {
    if (!FParts.State().Input.CaretCreated) return;
    Windows::HideCaret(GetHandle());
    if (HandleAllocated())
        Windows::SetCaretPos(P.X, P.Y - 1);
    else
        Windows::SetCaretPos(0, FParts.State().View.EditRect.Top - 1);
    if (FParts.Options().Transparent) RepaintText(FParts.State().View.EditRect);
    Windows::ShowCaret(GetHandle());
}

void TCustomClEdit::ResetCaret() {
    // The old places mean nothing in the new text: the selection goes too.
    FParts.Mutate("ResetCaret", pcNone, [](auto& p) {
        p.State.Sel.HasSelection = false;
        p.State.Sel.SelAnchor = p.State.Sel.SelFirst = p.State.Sel.SelLast = TClEditPlace{};
    });
    PlaceCaret(TClEditPlace{}, false, true);
}

TPoint TCustomClEdit::ClampToText(TPoint P) {
    EnsureLayout(TClEditLayoutRange::Lines());
    const int32_t lines = FStrings->LaidOutLineCount();
    if (lines == 0) return TPoint{0, 0};
    if (P.Y >= lines) return TPoint{static_cast<int32_t>(LineText(lines - 1).size()), lines - 1};
    P.Y = std::max(P.Y, 0);
    P.X = std::clamp(P.X, 0, static_cast<int32_t>(LineText(P.Y).size()));
    return P;
}

// ---------------------------------------------------------------------------------------------------
// Selection

void TCustomClEdit::SelectTo(const TClEditPlace& End) {
    FParts.Mutate("SelectTo", pcNone, [&](auto& p) {
        TClEditSelection& sel = p.State.Sel;
        const TClEditPlace a = sel.SelAnchor;
        // The ends are stored in text order whichever way the selection was drawn: with the anchor
        // at offset 8 and the end at 3, SelFirst is 3 and SelLast is 8. The anchor itself does not
        // change, so the next call can turn the selection round.
        if (a.Pos < End.Pos) {
            sel.SelFirst = a;
            sel.SelLast = End;
        } else {
            sel.SelFirst = End;
            sel.SelLast = a;
        }
        // Equal ends select nothing: the caret stays a caret for typing, deleting and MaxLength.
        sel.HasSelection = a.Pos != End.Pos;
    });
}

// Selects from the anchor to a display position. The anchor must be set before, and the caret does
// not follow; callers move it themselves.
void TCustomClEdit::SetSelection(int32_t X, int32_t Y) {
    FParts.Mutate("SetSelection", pcNone, [&] { SelectTo(PlaceAt(TPoint{X, Y})); });
}

// Sets the anchor alone; the selection changes with the next SelectTo.
void TCustomClEdit::SetSelAnchor(TPoint P) {
    FParts.Set(KELVOR_PART(State.Sel.SelAnchor), PlaceAt(P), "SetSelAnchor", pcNone);
}

// The selection collapses onto the anchor and the caret stays where it is. Without a selection no
// event is raised.
void TCustomClEdit::UnSelect() {
    if (!FParts.State().Sel.HasSelection) return;
    FParts.Mutate("UnSelect", pcNone, [](auto& p) {
        p.State.Sel.SelFirst = p.State.Sel.SelLast = p.State.Sel.SelAnchor;
        p.State.Sel.HasSelection = false;
    });
    // An event handler may destroy the edit. The weak pointer is taken before the event and tested
    // after it, before any member is touched again.
    const std::weak_ptr<int> alive = FLife;
    TriggerSelectionChangeEvent();
    if (alive.expired()) return;
    RepaintText(FParts.State().View.EditRect);
}

void TCustomClEdit::SelectAll() {
    EnsureLayout(TClEditLayoutRange::Lines());
    const int32_t last = LastLine();
    // The largest column stands for the end of the line; LaidOutPlace brings it back to what the
    // line holds.
    const TClEditPlace end = LaidOutPlace(TPoint{INT32_MAX, last});
    FParts.Set(KELVOR_PART(State.Sel.SelAnchor), TClEditPlace{}, "SelectAll", pcNone);
    SelectTo(end);
    if (last >= FParts.State().View.TopLine &&
        last < FParts.State().View.TopLine + std::max(FParts.State().View.LinesPerPage, 1)) {
        PlaceCaret(end, false, true);
    } else {
        // Without scrolling: the system caret goes out of view with the caret.
        FParts.Set(KELVOR_PART(State.Sel.Caret), end, "SelectAll", pcNone);
        ScheduleLayout();
    }
    const std::weak_ptr<int> alive = FLife;
    TriggerSelectionChangeEvent();
    if (alive.expired()) return;
    RepaintText(FParts.State().View.EditRect);
}

WideString TCustomClEdit::GetSelectedText() const {
    if (!FParts.State().Sel.HasSelection || FStrings->ParagraphCount() == 0) return WideString();
    // The stored places may lie past the present text, so they are brought into it before they
    // serve as offsets.
    const TClTextPosition a = FStrings->Clamp(FParts.State().Sel.SelFirst.Pos);
    const TClTextPosition b = FStrings->Clamp(FParts.State().Sel.SelLast.Pos);
    if (b <= a) return WideString();
    if (a.Para == b.Para)
        return FStrings->Paragraph(a.Para)->GetTextStr().substr(static_cast<size_t>(a.Offset),
                                                                static_cast<size_t>(b.Offset - a.Offset));
    // Counts the exact size so that the string is allocated once. For "abc", "de" and "fgh", from
    // offset 1 of the first to offset 2 of the third, this gives 3 - 1 + 2 + 2 = 6, and the middle
    // paragraph adds 2 + 2, in all 10.
    size_t length = static_cast<size_t>(FStrings->Paragraph(a.Para)->TextLength() - a.Offset + 2 + b.Offset);
    for (int32_t p = a.Para + 1; p < b.Para; ++p)
        length += static_cast<size_t>(FStrings->Paragraph(p)->TextLength()) + 2;
    WideString r;
    r.reserve(length);
    r += FStrings->Paragraph(a.Para)->GetTextStr().substr(static_cast<size_t>(a.Offset));
    r += u"\r\n";
    for (int32_t p = a.Para + 1; p < b.Para; ++p) {
        r += FStrings->Paragraph(p)->GetTextStr();
        r += u"\r\n";
    }
    r += FStrings->Paragraph(b.Para)->GetTextStr().substr(0, static_cast<size_t>(b.Offset));
    return r;
}

// True means that the edit still exists, also when there was nothing to delete. After false the
// caller must not touch any member.
bool TCustomClEdit::DeleteSelection() {
    if (!FParts.State().Sel.HasSelection) return true;
    {
        TBatch batch(this);
        // The text, the caret and the ends are read before RemoveRange, as the undo step needs
        // them as they were.
        const WideString text = GetSelectedText();
        const TClTextPosition before = CaretPos();
        const TClTextPosition a = FStrings->Clamp(FParts.State().Sel.SelFirst.Pos);
        const TClTextPosition b = FStrings->Clamp(FParts.State().Sel.SelLast.Pos);
        FStrings->RemoveRange(a, b);
        AddUndo(atDeleteSel, before, a, text);
        MoveCaretAfterEdit(a);
    }
    const std::weak_ptr<int> alive = FLife;
    // Comes after the batch has closed, since it raises the selection event. It collapses onto the
    // anchor, which MoveCaretAfterEdit has put at the start of the removed range.
    UnSelect();
    return !alive.expired();
}

void TCustomClEdit::SetSelText(const WideString& Value) {
    FParts.Mutate("SetSelText", pcNone, [&](auto& p) {
        if (!DeleteSelection()) return;
        const TBatch batch(this);
        // The anchor is set where the text goes in, so that SelectTo below selects exactly what
        // was inserted. An empty Value gives equal ends and so no selection, which is how WMClear
        // uses it.
        p.State.Sel.SelAnchor = p.State.Sel.Caret;
        const TClEditPlace after{FStrings->InsertAt(CaretPos(), Value), true};
        SelectTo(after);
        PlaceCaret(after, false, true);
    });
}

// The reverse of PosFromChar. In "abc" and "de" the second paragraph starts at index 5, so its
// offset 1 gives 6.
int32_t TCustomClEdit::CharFromPos(TClTextPosition P) const {
    if (FStrings->ParagraphCount() == 0) return 0;
    const TClTextPosition t = FStrings->Clamp(P);
    return ParagraphStart(t.Para) + t.Offset;
}

int32_t TCustomClEdit::GetSelStart() const {
    return CharFromPos(CaretPos());
}

// Drops the old selection and puts caret and anchor on the same place, from which SetSelLength can
// then select.
void TCustomClEdit::SetSelStart(int32_t Value) {
    FParts.Mutate("SetSelStart", pcNone, [&] {
        const TClTextPosition p = PosFromChar(Value);
        const std::weak_ptr<int> alive = FLife;
        UnSelect();
        if (alive.expired()) return;
        PlaceCaret(TClEditPlace{p, false}, true, true);
    });
}

// Counted over the built text, so a break counts as two here as well. The cost grows with the
// selection.
int32_t TCustomClEdit::GetSelLength() const {
    return static_cast<int32_t>(GetSelectedText().size());
}

void TCustomClEdit::SetSelLength(int32_t Value) {
    FParts.Mutate("SetSelLength", pcNone, [&](auto& p) {
        if (Value == 0) {
            UnSelect();
            return;
        }
        // The end is counted from the caret, while SelectTo starts at the anchor; the two agree
        // after SetSelStart. A negative Value selects backwards, as SelectTo orders the ends.
        const TClEditPlace end{PosFromChar(GetSelStart() + Value), false};
        SelectTo(end);
        PlaceCaret(end, false, true);
        const std::weak_ptr<int> alive = FLife;
        TriggerSelectionChangeEvent();
        if (alive.expired()) return;
        RepaintText(p.State.View.EditRect);
    });
}

// ---------------------------------------------------------------------------------------------------
// Character indexes

int32_t TCustomClEdit::CharFromCaret(int32_t X, int32_t Y) {
    if (FStrings->ParagraphCount() == 0) return 0;
    const TClTextPosition t = FStrings->CaretToParagraph(X, Y);
    return ParagraphStart(t.Para) + t.Offset;
}

TClTextPosition TCustomClEdit::PosFromChar(int32_t Index) const {
    // An index on a break's CR is its paragraph's end, on its LF the next paragraph's start; an index past
    // the text stands for the text's end; an index inside a surrogate pair stands after the pair, where
    // the caret goes (a selection ending there would part the pair).
    const int32_t n = FStrings->ParagraphCount();
    if (n == 0 || Index <= 0) return TClTextPosition{};
    int32_t start = 0;
    for (int32_t p = 0; p < n; ++p) {
        const TClParagraph* par = FStrings->Paragraph(p);
        const int32_t length = par->TextLength();
        // The 2 takes in the break. With "abc" and "de", index 3 is the end of the first
        // paragraph, index 4 has offset 4 and goes to the second one's start, and index 5 reaches
        // that start through the next turn of the loop.
        if (Index < start + length + 2 || p == n - 1) {
            const int32_t offset = Index - start;
            if (offset > length && p + 1 < n) return TClTextPosition{0, p + 1};
            int32_t o = std::min(offset, length);
            if (o > 0 && o < length && InsidePair(par->GetTextStr(), size_t(o))) ++o;
            return TClTextPosition{o, p};
        }
        start += length + 2;
    }
    return TClTextPosition{};
}

TPoint TCustomClEdit::CaretFromChar(int32_t Index) {
    const TClTextPosition p = PosFromChar(Index);
    return FStrings->CaretFromParagraph(p.Para, p.Offset);
}

// ---------------------------------------------------------------------------------------------------
// Words

TPoint TCustomClEdit::GetNextWord(TPoint P) {
    if (FStrings->ParagraphCount() == 0) return TPoint{0, 0};
    const TClTextPosition t = FStrings->CaretToParagraph(P.X, P.Y);
    const WideString& text = FStrings->Paragraph(t.Para)->GetTextStr();
    const size_t length = text.size();
    size_t o = static_cast<size_t>(t.Offset);
    if (o >= length) {
        if (P.Y < FStrings->GetParaCount() - 1) return TPoint{0, P.Y + 1};
        return FStrings->CaretFromParagraph(t.Para, static_cast<int32_t>(length));
    }
    // First the run of the same kind is passed, then the blanks after it. In "ab  cd" offset 1
    // goes to 2 and then to 4. From a blank at 2 the first loop already reaches 4. Working on the
    // paragraph keeps a word whole when it is wrapped over two lines.
    const bool blank = IsBlank(text[o]);
    while (o < length && IsBlank(text[o]) == blank)
        ++o;
    while (o < length && IsBlank(text[o]))
        ++o;
    return FStrings->CaretFromParagraph(t.Para, static_cast<int32_t>(o));
}

TPoint TCustomClEdit::GetPrevWord(TPoint P) {
    if (FStrings->ParagraphCount() == 0) return TPoint{0, 0};
    const TClTextPosition lineStart = FStrings->CaretToParagraph(0, P.Y);
    // X may be negative to look before the line's start. On a wrapped line that starts at offset
    // 10, X = -1 gives 9 and stays in the paragraph.
    const int32_t raw = lineStart.Offset + P.X;
    if (raw < 0) {
        // Before the paragraph's first character: the end of the previous paragraph.
        if (lineStart.Para == 0) return TPoint{0, 0};
        return FStrings->CaretFromParagraph(lineStart.Para - 1,
                                            FStrings->Paragraph(lineStart.Para - 1)->TextLength());
    }
    const WideString& text = FStrings->Paragraph(lineStart.Para)->GetTextStr();
    if (text.empty()) return FStrings->CaretFromParagraph(lineStart.Para, 0);
    // At the paragraph's end the last character decides: in "ab cd" offset 5 looks at 4 and goes
    // back to 3. An offset on a word's first character stays there, so a caller who wants the word
    // before passes a smaller column.
    size_t i = std::min(static_cast<size_t>(raw), text.size() - 1);
    const bool blank = IsBlank(text[i]);
    while (i > 0 && IsBlank(text[i - 1]) == blank)
        --i;
    // Coming from blanks, the word before them is passed too: in "ab  cd" offset 3 goes to 2 and
    // then to 0.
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
    AddUndo(atGroupBreak, TClTextPosition{}, TClTextPosition{}, WideString());
    // Must run while GetText still gives the old text. Undo takes the steps backwards, so the new
    // text goes before this one is put back.
    AddUndo(atDelete, TClTextPosition{}, TClTextPosition{}, GetText());
    AddUndo(atInsert, TClTextPosition{}, TClTextPosition{INT32_MAX, INT32_MAX}, NewText);
    AddUndo(atGroupBreak, TClTextPosition{}, TClTextPosition{}, WideString());
}
