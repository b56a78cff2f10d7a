// Kelvor styled-text memo: the mouse. It places the caret and selects by characters, whole words (double
// click), whole display lines (from the left margin) and column blocks (Alt with the left button); it
// moves or copies the selection by dragging it inside the control; and it scrolls while the mouse is held
// beyond an edge. Also the cursor shapes, the dialog code and the context of style runs.
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"

#include "platform/gui/forms.h"
#include "platform/gui/menus.h"
#include "platform/rtl/winbase.h"

#include <algorithm>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// The screen cursor of a copying text drag (the resource "PMEMODRAGCOPY").
constexpr TCursor crMemoDragCopy = 0x504D;

// Milliseconds between two steps of the automatic scrolling at a speed (distance beyond the edge div 3).
uint32_t ScrollInterval(int32_t Speed) {
    static constexpr uint32_t Intervals[] = {400, 300, 200, 130, 78, 48, 30};
    return Speed >= 1 && Speed <= 7 ? Intervals[Speed - 1] : 0;
}

} // namespace

TCursor Stylememo::DragCopyCursor() {
    static const bool registered = [] {
        RegisterCursors();
        if (Forms::Screen != nullptr)
            Forms::Screen->SetCursors(crMemoDragCopy, Windows::LoadCursor(HInstance, "PMEMODRAGCOPY"));
        return true;
    }();
    (void)registered;
    return crMemoDragCopy;
}

void Stylememo::SetScreenCursor(TCursor Cursor) {
    if (Forms::Screen != nullptr) Forms::Screen->SetCursor(Cursor);
}

// ---------------------------------------------------------------------------------------------------
// Dialog code and cursor

void TStyleMemo::WMGetDlgCode(TWMGetDlgCode& Message) {
    InheritedMessage(Message.Message);
    Message.Message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    if (FSettings.WantTabs && !FSettings.DisplayOnly) Message.Message.Result |= DLGC_WANTTAB;
}

void TStyleMemo::WMSetCursor(TWMSetCursor& Message) {
    if (HandleAllocated() && Message.CursorWnd() == GetHandle() && Message.HitTest() == HTCLIENT &&
        FSel.LineSelectLine >= 0) {
        Windows::SetCursor(LineSelectCursor());
        Message.Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

void TStyleMemo::SaveCursor() {
    if (FMouse.CursorSaved) return;
    FMouse.SavedCursor = GetCursor();
    FMouse.CursorSaved = true;
}

void TStyleMemo::RestoreCursor() {
    if (FMouse.CursorSaved) SetCursor(FMouse.SavedCursor);
    FMouse.CursorSaved = false;
    FMouse.RunCursor = false;
}

// ---------------------------------------------------------------------------------------------------
// Selection helpers

void TStyleMemo::SetSelection(int32_t Caret, int32_t Other) {
    const int32_t n = getCharCount();
    Caret = std::clamp(Caret, 0, n);
    Other = std::clamp(Other, 0, n);
    const int32_t oldLo = LineOf(FNav.SelStart);
    const int32_t oldHi = LineOf(FNav.SelEnd);
    FNav.SelStart->SetPos(std::min(Caret, Other));
    FNav.SelEnd->SetPos(std::max(Caret, Other));
    FSel.Length = Other - Caret;
    FNav.Caret = FSel.Length < 0 ? FNav.SelEnd : FNav.SelStart;
    FSel.Moved = true;
    // Only the lines between the old and the new ends change.
    const int32_t lo = LineOf(FNav.SelStart);
    const int32_t hi = LineOf(FNav.SelEnd);
    if (lo != oldLo) InvalidateLines(lo, oldLo, false);
    if (hi != oldHi) InvalidateLines(hi, oldHi, false);
    if (FSel.ColumnBlock) InvalidateLines(std::min(lo, oldLo), std::max(hi, oldHi), false);
}

void TStyleMemo::SelectLine(int32_t Line) {
    TStyleNavigator* w = NavOnLine(Line);
    const int32_t start = w->GetPos();
    const ParInfo* p = w->GetPar();
    const LineInfo l = GetLineInfo(p, w->GetParLine());
    int32_t len = l.Stop - l.Start;
    if (w->GetParLine() == GetLineCount(p) - 1 && w->GetParNb() < GetParCount() - 1) len += 2;
    SetSelection(start, start + len);
}

void TStyleMemo::SelectWords(bool ToEnd) {
    const bool caretLow = FNav.Caret == FNav.SelStart;
    TStyleNavigator* w = FNav.Work[3];
    const int32_t lo0 = FNav.SelStart->GetPos();
    const int32_t hi0 = FNav.SelEnd->GetPos();
    w->SetPos(lo0);
    w->ToStartOfWord(FSettings.Delimiters);
    const int32_t lo = w->GetPos();
    if (lo != lo0) {
        const int32_t oldLine = LineOf(FNav.SelStart);
        FNav.SelStart->SetPos(lo);
        InvalidateLines(LineOf(FNav.SelStart), oldLine, false);
    }
    int32_t hi = hi0;
    if (ToEnd) {
        w->SetPos(hi0);
        w->ToEndOfWord(FSettings.Delimiters);
        if (FSettings.Options.Contains(pmoLargeWordSelect)) {
            // The delimiters after the word, within the paragraph.
            const ParInfo* p = w->GetPar();
            const int32_t end = p->StartPos + GetParLength(p);
            while (w->GetPos() < end && FSettings.Delimiters.Contains(static_cast<uint8_t>(w->GetText())))
                w->SetPos(w->GetPos() + 1);
        }
        hi = w->GetPos();
        if (hi != hi0) {
            const int32_t oldLine = LineOf(FNav.SelEnd);
            FNav.SelEnd->SetPos(hi);
            InvalidateLines(oldLine, LineOf(FNav.SelEnd), false);
        }
    }
    FSel.Length = caretLow ? hi - lo : lo - hi;
    FNav.Caret = FSel.Length < 0 ? FNav.SelEnd : FNav.SelStart;
    FSel.Moved = true;
}

// ---------------------------------------------------------------------------------------------------
// Mouse messages

bool TStyleMemo::PlaceMouseNav(int X, int Y, int32_t& Line) {
    // What the window shows is laid out before it is hit.
    EnsureLayout(TLayoutRange::Rows(0, GetClientHeight()));
    TParagraphsList* s = FParagraphs.get();
    const int32_t lh = FMetrics.LineHeight;
    const int32_t top = GetShownTopOrigin();
    // On the lines the window shows.
    const int32_t lastOnScreen = std::max(top, 0) / lh + FView.VisibleLines - 1;
    Line = std::min(std::max((Y + top) / lh, 0), lastOnScreen);
    TStyleNavigator* w = FNav.Work[3];
    w->setVisibleLineNumber(std::min(Line, std::max(s->VisibleLines - 1, 0)));
    // A line whose paragraph is not formatted yet leaves the navigator where it was.
    if (!HasState(w->GetPar(), pmpFormatted)) return false;
    if (Line >= s->VisibleLines || Y >= static_cast<int64_t>(s->VisibleLines) * lh - top) {
        FNav.Mouse->SetPos(getCharCount());
    } else {
        FNav.Mouse->Assign(w);
        FNav.Mouse->SetDisplayX(X);
    }
    FNav.Mouse->RightOfDyn();
    return true;
}

void TStyleMemo::MouseMove(TShiftState Shift, int X, int Y) {
    FMouse.Last = TPoint{X, Y};
    if (FUpdateCount > 0 || !HasWindow()) {
        TCustomControl::MouseMove(Shift, X, Y);
        return;
    }
    int32_t line = 0;
    if (PlaceMouseNav(X, Y, line)) {
        const int64_t textBottom =
            static_cast<int64_t>(FParagraphs->VisibleLines) * FMetrics.LineHeight - GetShownTopOrigin();
        if (!FMouse.LeftDown) {
            TrackCursor(X, line);
        } else if (Shift.Contains(ssLeft)) {
            // Automatic scrolling beyond an edge.
            const int32_t ly = static_cast<int32_t>(std::min<int64_t>(Y, textBottom - 1));
            const TMouseScrollType old = FMouse.ScrollType;
            const int32_t cw = GetClientWidth();
            const int32_t ch = GetClientHeight();
            FMouse.ScrollType = msNoScroll;
            if (X < 0) FMouse.ScrollType = msLeft;
            if (X > cw) FMouse.ScrollType = msRight;
            if (ly < -3) FMouse.ScrollType = msUp;
            if (ly > ch) FMouse.ScrollType = msDown;
            if (FMouse.Dragging) {
                // A dragged text scrolls only near the edge.
                const bool sideways = X < -3 || X > cw + 3;
                if ((FMouse.ScrollType == msLeft && X < -23) ||
                    (FMouse.ScrollType == msRight && X > cw + 23) ||
                    (FMouse.ScrollType == msDown && (ly > ch + 23 || sideways)) ||
                    (FMouse.ScrollType == msUp && (ly < -26 || sideways)))
                    FMouse.ScrollType = msNoScroll;
            }
            switch (FMouse.ScrollType) {
            case msUp:
                FMouse.ScrollSpeed = -ly / 3;
                break;
            case msDown:
                FMouse.ScrollSpeed = (ly - ch) / 3;
                break;
            case msLeft:
                FMouse.ScrollSpeed = -X / 3;
                break;
            case msRight:
                FMouse.ScrollSpeed = (X - cw) / 3;
                break;
            default:
                FMouse.ScrollSpeed = 0;
            }
            if (FMouse.ScrollType != msNoScroll && FMouse.ScrollType != old) {
                AutoScroll();
                // The loop ran the moves that followed; this one is done.
                TCustomControl::MouseMove(Shift, X, Y);
                return;
            }
            ExtendByMouse(Shift, X, ly);
        }
    }
    TCustomControl::MouseMove(Shift, X, Y);
}

void TStyleMemo::TrackCursor(int X, int32_t Line) {
    const bool inMargin = X < FFormat.LeftMargin - GetShownDisplayLeft() - 2;
    if (!inMargin || FSettings.Options.Contains(pmoNoLineSelection)) {
        if (FSel.LineSelectLine >= 0) {
            FSel.LineSelectLine = -1;
            RestoreCursor();
        }
        if (!FSettings.Options.Contains(pmoNoDragnDrop)) {
            const int32_t pos = FNav.Mouse->GetPos();
            const bool inside =
                FSel.Length != 0 && pos >= FNav.SelStart->GetPos() && pos < FNav.SelEnd->GetPos();
            if (inside && !FSel.ColumnBlock && !FSettings.ReadOnly && !FSettings.DisplayOnly) {
                if (!FMouse.OverSelection) {
                    FMouse.OverSelection = true;
                    SaveCursor();
                    FMouse.RunCursor = false;
                    SetCursor(crArrow);
                }
            } else if (FMouse.OverSelection) {
                FMouse.OverSelection = false;
                RestoreCursor();
            }
        }
    } else {
        FSel.LineSelectLine = Line;
        SaveCursor();
        FMouse.OverSelection = false;
        FMouse.RunCursor = false;
    }
    if (FMouse.OverSelection || FSel.LineSelectLine >= 0) return;
    // The cursor of a style run that has a context.
    const DynInfoRec* run = FNav.Mouse->GetpDynInfo();
    if (FNav.Mouse->GetPos() < getCharCount() && DynToContext(*run) != 0 && run->RunCursor != 0) {
        SaveCursor();
        FMouse.RunCursor = true;
        SetCursor(run->RunCursor);
    } else if (FMouse.RunCursor) {
        RestoreCursor();
    }
}

void TStyleMemo::ExtendByMouse(TShiftState Shift, int X, int Y) {
    const int32_t lh = FMetrics.LineHeight;
    if (FSel.LineSelectLine >= 0) {
        // Whole lines from the anchor line to the mouse line.
        const int32_t lastLine = FParagraphs->VisibleLines - 1;
        const int32_t mouseLine = std::clamp((Y + GetShownTopOrigin()) / lh, 0, std::max(lastLine, 0));
        const int32_t anchor = FSel.LineSelectLine;
        int32_t caret;
        int32_t other;
        if (mouseLine < anchor) {
            caret = NavOnLine(mouseLine)->GetPos();
            other = FNav.SelEnd->GetPos();
        } else if (mouseLine > anchor) {
            caret = mouseLine >= lastLine ? getCharCount() : NavOnLine(mouseLine + 1)->GetPos();
            other = FNav.SelStart->GetPos();
        } else {
            caret = NavOnLine(anchor)->GetPos();
            other = anchor >= lastLine ? getCharCount() : NavOnLine(anchor + 1)->GetPos();
        }
        if (caret != FNav.Caret->GetPos() || other - caret != FSel.Length) {
            SetSelection(caret, other);
            UpdateCaret();
        }
        return;
    }
    if (FMouse.Dragging) {
        const TPoint p = FMouse.Last;
        if (p.X >= 0 && p.Y >= 0 && p.X < GetClientWidth() && p.Y < GetClientHeight()) {
            UpdateCaret();
            if (FMouse.NoDrop) {
                FMouse.NoDrop = false;
                SetScreenCursor(Shift.Contains(ssCtrl) ? DragCopyCursor() : crDrag);
            }
        } else if (FMouse.ScrollType == msNoScroll && !FMouse.NoDrop) {
            FMouse.NoDrop = true;
            SetScreenCursor(crNoDrop);
        }
        return;
    }
    if (FMouse.WordMode) {
        const int32_t a = FMouse.Anchor;
        const int32_t m = FNav.Mouse->GetPos();
        int32_t lo = FNav.SelStart->GetPos();
        int32_t hi = FNav.SelEnd->GetPos();
        if (a < m) {
            lo = std::min(a, lo);
            hi = m;
            SetSelection(hi, lo);
        } else {
            lo = m;
            hi = std::max(a, hi);
            SetSelection(lo, hi);
        }
        SelectWords(m >= hi);
        UpdateCaret();
        return;
    }
    // By characters (a column block by columns, with blanks beyond the line's end).
    AnsiString pad;
    if (FSel.ColumnBlock) {
        const int32_t nx = FNav.Mouse->GetDisplayX();
        if (X > nx) pad.assign(static_cast<size_t>((X - nx) / std::max(FMetrics.CharWidth, 1)), ' ');
    }
    const int32_t pos = FNav.Mouse->GetPos();
    if (pos != FNav.Caret->GetPos() || pad != FSel.PadSpaces) {
        const int32_t other = FNav.Caret->GetPos() + FSel.Length;
        FSel.PadSpaces = pad;
        SetSelection(pos, other);
    }
    if (pos != FCaret.LastPos || FSel.PadSpaces != FCaret.LastPad) {
        UpdateCaret();
        if (FSel.ColumnBlock)
            FSel.BlockCol2 =
                (FCaret.X + FViewport.DisplayLeft - FFormat.LeftMargin) / std::max(FMetrics.CharWidth, 1);
    }
}

void TStyleMemo::AutoScroll() {
    const TMouseScrollType dir = FMouse.ScrollType;
    bool first = true;
    while (FMouse.ScrollType == dir && FMouse.LeftDown && HandleAllocated()) {
        if (!first) {
            // Messages run while the step waits: a mouse move or the button's release changes the
            // direction and ends the loop.
            const uint32_t start = Ticks();
            const uint32_t interval = ScrollInterval(FMouse.ScrollSpeed);
            do {
                if (Forms::Application != nullptr) Forms::Application->ProcessMessages();
                if (FMouse.ScrollType != dir || !FMouse.LeftDown || !HandleAllocated()) return;
                if (Forms::Application != nullptr && Forms::Application->GetTerminated()) return;
                if (Ticks() - start < interval) Windows::Sleep(1);
            } while (Ticks() - start < interval);
        }
        first = false;
        switch (dir) {
        case msUp:
            Perform(WM_VSCROLL, SB_LINEUP, 0);
            break;
        case msDown:
            Perform(WM_VSCROLL, SB_LINEDOWN, 0);
            break;
        case msLeft:
            if (FViewport.DisplayLeft > 0) Perform(WM_HSCROLL, SB_LINELEFT, 0);
            break;
        case msRight:
            if (FViewport.DisplayLeft < FWidest.Width - GetClientWidth())
                Perform(WM_HSCROLL, SB_LINERIGHT, 0);
            break;
        default:
            break;
        }
        // The selection follows the scrolled text: the mouse is where it was last seen, beyond the edge.
        const TPoint p = FMouse.Last;
        MouseMove(TShiftState{ssLeft}, p.X, p.Y);
    }
}

void TStyleMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && HasWindow()) {
        // The text under the press (a press may come without a move to its place before it).
        int32_t line = 0;
        if (FUpdateCount == 0) PlaceMouseNav(X, Y, line);
        FSel.ColumnBlock = false;
        FMouse.Anchor = FNav.Mouse->GetPos();
        FSel.KeepX = NoKeepX;
        if (!FSettings.DisplayOnly) {
            FMouse.LeftDown = true;
            if (FMouse.WordMode) return;
            FSel.PadSpaces.clear();
            if (FMouse.OverSelection && !FSettings.ReadOnly) {
                // A text drag: the caret shows where the text would go.
                FMouse.Dragging = true;
                FMouse.NoDrop = false;
                FNav.Caret = FNav.Mouse;
                SetScreenCursor(crDrag);
                Windows::ShowCursor(true);
                UpdateCaret(true);
            } else {
                bool column = false;
                if (FSel.LineSelectLine < 0) {
                    if (!Shift.Contains(ssShift)) setSelLength(0);
                    column = Shift == TShiftState{ssAlt, ssLeft} &&
                             FSettings.Options.Contains(pmoBlockSelection) && !FFormat.WordWrap;
                    FSel.ColumnBlock = column;
                    const int32_t oldCaret = FNav.Caret->GetPos();
                    const int32_t oldLength = FSel.Length;
                    TStyleNavigator* w = FNav.Work[3];
                    const int64_t textBottom =
                        static_cast<int64_t>(FParagraphs->VisibleLines) * FMetrics.LineHeight -
                        GetShownTopOrigin();
                    if (Y < textBottom) {
                        w->SetDisplayPos(TPoint{X, Y});
                        if (FSettings.Options.Contains(pmoKeepColumnPos) || column) {
                            const ParInfo* p = w->GetPar();
                            const bool beyond = w->GetOffset() >= GetParLength(p) && X > w->GetDisplayX();
                            if (beyond || w->GetText() == '\t') {
                                const int32_t gap = X - w->GetDisplayX();
                                if (gap > 0)
                                    FSel.PadSpaces.assign(
                                        static_cast<size_t>(gap / std::max(FMetrics.CharWidth, 1)), ' ');
                            }
                        }
                    } else {
                        w->SetPos(getCharCount());
                    }
                    const int32_t click = w->GetPos();
                    if (Shift.Contains(ssShift))
                        SetSelection(click, oldCaret + oldLength);
                    else
                        SetSelection(click, click);
                } else {
                    SelectLine(FSel.LineSelectLine);
                }
                FSel.Moved = true;
                UpdateCaret();
                if (column)
                    FSel.BlockCol1 = FSel.BlockCol2 =
                        (FCaret.X + FViewport.DisplayLeft - FFormat.LeftMargin) /
                        std::max(FMetrics.CharWidth, 1);
            }
        }
    }
    if (!FCaret.Focused && CanFocus()) SetFocus();
    if (FEvents.OnAfterMouseDown) FEvents.OnAfterMouseDown(this, Button, Shift, X, Y);
}

void TStyleMemo::DblClick() {
    if (!FSettings.DisplayOnly && HasWindow()) {
        FMouse.WordMode = true;
        SelectWords(true);
        UpdateCaret();
    }
    TCustomControl::DblClick();
}

void TStyleMemo::EndTextDrag(TShiftState Shift) {
    FMouse.Dragging = false;
    SetScreenCursor(crDefault);
    RestoreCursor();
    FNav.Caret = FSel.Length <= 0 ? FNav.SelEnd : FNav.SelStart;
    if (FMouse.NoDrop) return;
    const int32_t d = FNav.Mouse->GetPos();
    const int32_t lo = FNav.SelStart->GetPos();
    const int32_t hi = FNav.SelEnd->GetPos();
    if (d >= lo && d <= hi) {
        // Dropped onto itself: only the caret moves.
        setSelStart(d);
        if (FEvents.OnSelMove) FEvents.OnSelMove(this);
        return;
    }
    const AnsiString text = getSelText();
    TUpdateBracket bracket(this);
    if (Shift.Contains(ssCtrl))
        setSelLength(0);
    else
        ClearSelection();
    setSelStart(FNav.Mouse->GetPos());
    setSelText(text);
    const int32_t end = FNav.Caret->GetPos();
    setSelStart(end);
    setSelLength(-static_cast<int32_t>(text.size()));
}

void TStyleMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FMouse.WordMode) {
        FSel.PadSpaces.clear();
        UpdateCaret();
    }
    FMouse.LeftDown = false;
    FMouse.WordMode = false;
    FMouse.ScrollType = msNoScroll;
    if (Button == mbRight && FMouse.OverSelection) {
        FMouse.OverSelection = false;
        RestoreCursor();
    }
    bool dragEnded = false;
    if (FMouse.Dragging) {
        dragEnded = true;
        EndTextDrag(Shift);
        UpdateCaret(true);
        ScrollInView();
        FMouse.OverSelection = false;
        MouseMove(Shift, X, Y);
    } else if (HasWindow() && (Button == mbRight || FNav.Mouse->GetPos() == FMouse.Anchor) &&
               FNav.Mouse->GetPos() < getCharCount()) {
        // The context of a style run under the mouse.
        const DynInfoRec* run = FNav.Mouse->GetpDynInfo();
        const int32_t context = DynToContext(*run);
        if (context != 0) {
            FMouse.ContextNo = context;
            DoNotify(FObservers.Changes, TpmEvents{Button == mbRight ? pmeRightContext : pmeContext});
            TStyleNavigator* a = FNav.Work[3];
            a->Assign(FNav.Mouse);
            const int32_t start = a->BackToDyn(0) ? a->GetPos() : 0;
            a->Assign(FNav.Mouse);
            const int32_t next = a->ForwardToDyn(getCharCount()) ? a->GetPos() : getCharCount();
            if (FEvents.OnContext) FEvents.OnContext(this, context, next, start);
        }
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbRight && !dragEnded && GetPopupMenu() == nullptr &&
        !FSettings.Options.Contains(pmoNoDefaultPopup)) {
        TPoint p{X, Y};
        p = ClientToScreen(p);
        getInternalPopup()->Popup(p.X, p.Y);
    }
    if (Button == mbLeft && !FSettings.DisplayOnly) ScrollInView();
}
