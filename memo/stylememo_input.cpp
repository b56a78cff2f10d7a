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
    // Speed 1 waits 400 ms between steps and speed 7 waits 30 ms. A distance of 24 pixels gives
    // speed 8, which is off the table and yields 0, so the steps follow each other without a
    // pause.
    static constexpr uint32_t Intervals[] = {400, 300, 200, 130, 78, 48, 30};
    return Speed >= 1 && Speed <= 7 ? Intervals[Speed - 1] : 0;
}

} // namespace

// The initializer of the static flag runs once, on the first call, and registers the cursors
// before the identifier is handed out. Later calls just return the identifier.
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
    // The assignment replaces whatever the inherited handler stored in the result. It has to come
    // after that call, and the tab flag is added to the new value.
    Message.Message.Result = DLGC_WANTARROWS | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    if (FParts.Options().Settings.WantTabs && !FParts.Options().Settings.DisplayOnly)
        Message.Message.Result |= DLGC_WANTTAB;
}

void TStyleMemo::WMSetCursor(TWMSetCursor& Message) {
    // TrackCursor keeps LineSelectLine at 0 or above while the mouse is in the left margin. In
    // that state the margin cursor is set here and a result of 1 ends the processing of the
    // message, so the inherited handler cannot put another cursor in its place.
    if (HandleAllocated() && Message.CursorWnd() == GetHandle() && Message.HitTest() == HTCLIENT &&
        FParts.State().Sel.LineSelectLine >= 0) {
        Windows::SetCursor(LineSelectCursor());
        Message.Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

void TStyleMemo::SaveCursor() {
    // The first save wins. TrackCursor can go from one special cursor straight to another, and a
    // second save would then store the special cursor as the one to return to.
    if (FParts.State().Mouse.CursorSaved) return;
    FParts.Set(KELVOR_PART(State.Mouse.SavedCursor), GetCursor(), "SaveCursor", pcNone);
    FParts.Set(KELVOR_PART(State.Mouse.CursorSaved), true, "SaveCursor", pcNone);
}

void TStyleMemo::RestoreCursor() {
    // Without a saved cursor this just clears the flags, so a caller need not check first.
    // Clearing CursorSaved lets the next SaveCursor store a cursor again.
    if (FParts.State().Mouse.CursorSaved) SetCursor(FParts.State().Mouse.SavedCursor);
    FParts.Set(KELVOR_PART(State.Mouse.CursorSaved), false, "RestoreCursor", pcNone);
    FParts.Set(KELVOR_PART(State.Mouse.RunCursor), false, "RestoreCursor", pcNone);
}

// ---------------------------------------------------------------------------------------------------
// Selection helpers

void TStyleMemo::SetSelection(int32_t Caret, int32_t Other) {
    // Caret is the end that moves and Other the end that stays, in either order. Length is signed
    // so that caret position plus Length gives the other end. SetSelection(12, 5) gives SelStart
    // 5, SelEnd 12, Length -7 and the caret on SelEnd. SetSelection(5, 12) gives Length 7 and the
    // caret on SelStart. An empty selection has its caret on SelStart.
    FParts.Mutate("SetSelection", pcNone, [&](auto& parts) {
        const int32_t n = getCharCount();
        Caret = std::clamp(Caret, 0, n);
        Other = std::clamp(Other, 0, n);
        // The old lines must be read before the two navigators move, or there would be nothing
        // left to compare the new lines with.
        const int32_t oldLo = LineOf(parts.State.Nav.SelStart);
        const int32_t oldHi = LineOf(parts.State.Nav.SelEnd);
        parts.State.Nav.SelStart->SetPos(std::min(Caret, Other));
        parts.State.Nav.SelEnd->SetPos(std::max(Caret, Other));
        parts.State.Sel.Length = Other - Caret;
        parts.State.Nav.Caret =
            parts.State.Sel.Length < 0 ? parts.State.Nav.SelEnd : parts.State.Nav.SelStart;
        parts.State.Sel.Moved = true;
        // Only the lines between the old and the new ends change.
        const int32_t lo = LineOf(parts.State.Nav.SelStart);
        const int32_t hi = LineOf(parts.State.Nav.SelEnd);
        if (lo != oldLo) InvalidateLines(lo, oldLo, false);
        if (hi != oldHi) InvalidateLines(hi, oldHi, false);
        // In a column block a horizontal move changes the marked part of every line, even when
        // both ends stay on their lines, so the whole range is repainted.
        if (parts.State.Sel.ColumnBlock) InvalidateLines(std::min(lo, oldLo), std::max(hi, oldHi), false);
    });
}

// Selects one display line with the caret at its start, because the start is passed as the caret
// end.
void TStyleMemo::SelectLine(int32_t Line) {
    TStyleNavigator* w = NavOnLine(Line);
    const int32_t start = w->GetPos();
    const ParInfo* p = w->GetPar();
    const LineInfo l = GetLineInfo(p, w->GetParLine());
    int32_t len = l.Stop - l.Start;
    // A paragraph break counts as two positions. It is taken in when the display line is the last
    // of its paragraph and another paragraph follows: a line of 10 characters at position 0 then
    // selects 0 to 12. A wrapped line in the middle of a paragraph has no break to add.
    if (w->GetParLine() == GetLineCount(p) - 1 && w->GetParNb() < GetParCount() - 1) len += 2;
    SetSelection(start, start + len);
}

// Widens the present selection to word borders. The low end goes back to the start of its word,
// and the high end goes forward when ToEnd is set. The ends are moved directly, not through
// SetSelection, so Length and Caret are worked out again at the end. With the caret at 8 in a word
// from 5 to 10 and nothing selected, the result is 5 to 10, Length 5, caret at 5.
void TStyleMemo::SelectWords(bool ToEnd) {
    // Which end carries the caret is noted before anything moves, as it decides the sign of Length
    // below.
    const bool caretLow = FParts.State().Nav.Caret == FParts.State().Nav.SelStart;
    // Work[3] is a scratch navigator that PlaceMouseNav, MouseDown and MouseUp use too. Its
    // position must not be relied on across calls to them.
    TStyleNavigator* w = FParts.State().Nav.Work[3];
    const int32_t lo0 = FParts.State().Nav.SelStart->GetPos();
    const int32_t hi0 = FParts.State().Nav.SelEnd->GetPos();
    w->SetPos(lo0);
    w->ToStartOfWord(FParts.Options().Settings.Delimiters);
    const int32_t lo = w->GetPos();
    if (lo != lo0) {
        const int32_t oldLine = LineOf(FParts.State().Nav.SelStart);
        FParts.State().Nav.SelStart->SetPos(lo);
        InvalidateLines(LineOf(FParts.State().Nav.SelStart), oldLine, false);
    }
    int32_t hi = hi0;
    if (ToEnd) {
        w->SetPos(hi0);
        w->ToEndOfWord(FParts.Options().Settings.Delimiters);
        if (FParts.Options().Settings.Options.Contains(pmoLargeWordSelect)) {
            // The delimiters after the word, within the paragraph.
            const ParInfo* p = w->GetPar();
            const int32_t end = p->StartPos + GetParLength(p);
            while (w->GetPos() < end &&
                   FParts.Options().Settings.Delimiters.Contains(static_cast<uint8_t>(w->GetText())))
                w->SetPos(w->GetPos() + 1);
        }
        hi = w->GetPos();
        if (hi != hi0) {
            const int32_t oldLine = LineOf(FParts.State().Nav.SelEnd);
            FParts.State().Nav.SelEnd->SetPos(hi);
            InvalidateLines(oldLine, LineOf(FParts.State().Nav.SelEnd), false);
        }
    }
    FParts.Set(KELVOR_PART(State.Sel.Length), caretLow ? hi - lo : lo - hi, "SelectWords", pcNone);
    FParts.Set(KELVOR_PART(State.Nav.Caret),
               FParts.State().Sel.Length < 0 ? FParts.State().Nav.SelEnd : FParts.State().Nav.SelStart,
               "SelectWords", pcNone);
    FParts.Set(KELVOR_PART(State.Sel.Moved), true, "SelectWords", pcNone);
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
    const int32_t lastOnScreen = std::max(top, 0) / lh + FParts.State().View.VisibleLines - 1;
    Line = std::min(std::max((Y + top) / lh, 0), lastOnScreen);
    TStyleNavigator* w = FParts.State().Nav.Work[3];
    // Line itself may lie below the last line of text, which the caller gets to see, but the
    // navigator needs a line that exists.
    w->setVisibleLineNumber(std::min(Line, std::max(s->VisibleLines - 1, 0)));
    // A line whose paragraph is not formatted yet leaves the navigator where it was.
    if (!HasState(w->GetPar(), pmpFormatted)) return false;
    // Below the text the mouse stands for the end of the text, whatever X is. The product is
    // formed in 64 bits because line count times line height can exceed 32 bits.
    if (Line >= s->VisibleLines || Y >= static_cast<int64_t>(s->VisibleLines) * lh - top) {
        FParts.State().Nav.Mouse->SetPos(getCharCount());
    } else {
        FParts.State().Nav.Mouse->Assign(w);
        FParts.State().Nav.Mouse->SetDisplayX(X);
    }
    FParts.State().Nav.Mouse->RightOfDyn();
    return true;
}

void TStyleMemo::MouseMove(TShiftState Shift, int X, int Y) {
    // The point is stored before the early return, so it is up to date even when nothing else is
    // done. AutoScroll repeats the move from it, and a text drag tests it against the window.
    FParts.Set(KELVOR_PART(State.Mouse.Last), TPoint{X, Y}, "MouseMove", pcNone);
    if (FUpdateCount > 0 || !HasWindow()) {
        TCustomControl::MouseMove(Shift, X, Y);
        return;
    }
    int32_t line = 0;
    if (PlaceMouseNav(X, Y, line)) {
        const int64_t textBottom =
            static_cast<int64_t>(FParagraphs->VisibleLines) * FMetrics.LineHeight - GetShownTopOrigin();
        // TrackCursor runs just while the left button is up. This keeps LineSelectLine fixed
        // during a press, where ExtendByMouse uses it as the anchor line.
        if (!FParts.State().Mouse.LeftDown) {
            TrackCursor(X, line);
        } else if (Shift.Contains(ssLeft)) {
            // Automatic scrolling beyond an edge.
            const int32_t ly = static_cast<int32_t>(std::min<int64_t>(Y, textBottom - 1));
            const TMouseScrollType old = FParts.State().Mouse.ScrollType;
            const int32_t cw = GetClientWidth();
            const int32_t ch = GetClientHeight();
            // The direction is worked out afresh on every move. The vertical tests come last and
            // win when the mouse is beyond a corner.
            FParts.Set(KELVOR_PART(State.Mouse.ScrollType), msNoScroll, "MouseMove", pcNone);
            FParts.Mutate("MouseMove", pcNone, [&](auto& p) {
                if (X < 0) p.State.Mouse.ScrollType = msLeft;
                if (X > cw) p.State.Mouse.ScrollType = msRight;
                if (ly < -3) p.State.Mouse.ScrollType = msUp;
                if (ly > ch) p.State.Mouse.ScrollType = msDown;
            });
            if (FParts.State().Mouse.Dragging) {
                // A dragged text scrolls only near the edge.
                const bool sideways = X < -3 || X > cw + 3;
                // While text is dragged, scrolling happens in a band of 23 pixels outside the edge
                // (from -4 to -26 at the top). Farther out, or more than 3 pixels sideways for the
                // vertical directions, the mouse counts as having left the control, and
                // ExtendByMouse then shows the no-drop cursor.
                if ((FParts.State().Mouse.ScrollType == msLeft && X < -23) ||
                    (FParts.State().Mouse.ScrollType == msRight && X > cw + 23) ||
                    (FParts.State().Mouse.ScrollType == msDown && (ly > ch + 23 || sideways)) ||
                    (FParts.State().Mouse.ScrollType == msUp && (ly < -26 || sideways)))
                    FParts.Set(KELVOR_PART(State.Mouse.ScrollType), msNoScroll, "MouseMove", pcNone);
            }
            switch (FParts.State().Mouse.ScrollType) {
            case msUp:
                // The speed is the distance in thirds of a pixel count: ly = -10 gives 3, for
                // which ScrollInterval returns 200 ms.
                FParts.Set(KELVOR_PART(State.Mouse.ScrollSpeed), -ly / 3, "MouseMove", pcNone);
                break;
            case msDown:
                FParts.Set(KELVOR_PART(State.Mouse.ScrollSpeed), (ly - ch) / 3, "MouseMove", pcNone);
                break;
            case msLeft:
                FParts.Set(KELVOR_PART(State.Mouse.ScrollSpeed), -X / 3, "MouseMove", pcNone);
                break;
            case msRight:
                FParts.Set(KELVOR_PART(State.Mouse.ScrollSpeed), (X - cw) / 3, "MouseMove", pcNone);
                break;
            default:
                FParts.Set(KELVOR_PART(State.Mouse.ScrollSpeed), 0, "MouseMove", pcNone);
            }
            // A loop starts just when the direction changes. AutoScroll itself calls MouseMove
            // with an unchanged direction. Such a call falls through to ExtendByMouse, and without
            // the comparison with old it would start a further loop at each step.
            if (FParts.State().Mouse.ScrollType != msNoScroll && FParts.State().Mouse.ScrollType != old) {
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

// Chooses between three cursors in falling priority: the left margin, the selected text that can
// be dragged, and a style run with a cursor of its own. The states it leaves in LineSelectLine and
// OverSelection decide what the next MouseDown does.
void TStyleMemo::TrackCursor(int X, int32_t Line) {
    // The margin scrolls away with the text. With a left margin of 20 it ends at X = 18 when
    // unscrolled, and at -12 when the display is scrolled by 30, so no point of the window is in
    // it.
    const bool inMargin = X < FFormat.LeftMargin - GetShownDisplayLeft() - 2;
    if (!inMargin || FParts.Options().Settings.Options.Contains(pmoNoLineSelection)) {
        if (FParts.State().Sel.LineSelectLine >= 0) {
            FParts.Set(KELVOR_PART(State.Sel.LineSelectLine), -1, "TrackCursor", pcNone);
            RestoreCursor();
        }
        if (!FParts.Options().Settings.Options.Contains(pmoNoDragnDrop)) {
            const int32_t pos = FParts.State().Nav.Mouse->GetPos();
            // The range is half open: the position at SelEnd is already outside the selection.
            const bool inside = FParts.State().Sel.Length != 0 &&
                                pos >= FParts.State().Nav.SelStart->GetPos() &&
                                pos < FParts.State().Nav.SelEnd->GetPos();
            // A drag removes and inserts text, so it is not offered in a read-only or display-only
            // memo, nor for a column block.
            if (inside && !FParts.State().Sel.ColumnBlock && !FParts.Options().Settings.ReadOnly &&
                !FParts.Options().Settings.DisplayOnly) {
                if (!FParts.State().Mouse.OverSelection) {
                    FParts.Set(KELVOR_PART(State.Mouse.OverSelection), true, "TrackCursor", pcNone);
                    SaveCursor();
                    // The run cursor may have been showing. Its flag is cleared because the arrow
                    // has replaced it, while the cursor saved earlier stays the one to restore.
                    FParts.Set(KELVOR_PART(State.Mouse.RunCursor), false, "TrackCursor", pcNone);
                    SetCursor(crArrow);
                }
            } else if (FParts.State().Mouse.OverSelection) {
                FParts.Set(KELVOR_PART(State.Mouse.OverSelection), false, "TrackCursor", pcNone);
                RestoreCursor();
            }
        }
    } else {
        // No cursor is set here. WMSetCursor shows the margin cursor as long as LineSelectLine is
        // not negative.
        FParts.Set(KELVOR_PART(State.Sel.LineSelectLine), Line, "TrackCursor", pcNone);
        SaveCursor();
        FParts.Set(KELVOR_PART(State.Mouse.OverSelection), false, "TrackCursor", pcNone);
        FParts.Set(KELVOR_PART(State.Mouse.RunCursor), false, "TrackCursor", pcNone);
    }
    if (FParts.State().Mouse.OverSelection || FParts.State().Sel.LineSelectLine >= 0) return;
    // The cursor of a style run that has a context.
    const DynInfoRec* run = FParts.State().Nav.Mouse->GetpDynInfo();
    // The end of the text has no character under the mouse, so it never shows a run cursor, even
    // if a run with a context reaches up to it.
    if (FParts.State().Nav.Mouse->GetPos() < getCharCount() && DynToContext(*run) != 0 &&
        run->RunCursor != 0) {
        SaveCursor();
        FParts.Set(KELVOR_PART(State.Mouse.RunCursor), true, "TrackCursor", pcNone);
        SetCursor(run->RunCursor);
    } else if (FParts.State().Mouse.RunCursor) {
        RestoreCursor();
    }
}

// Four modes are tried in turn: whole lines, a text drag, whole words, and characters or columns.
// The first that applies returns, so their order is their priority. Nav.Mouse must already have
// been placed by PlaceMouseNav.
void TStyleMemo::ExtendByMouse(TShiftState Shift, int X, int Y) {
    const int32_t lh = FMetrics.LineHeight;
    if (FParts.State().Sel.LineSelectLine >= 0) {
        // Whole lines from the anchor line to the mouse line.
        const int32_t lastLine = FParagraphs->VisibleLines - 1;
        const int32_t mouseLine = std::clamp((Y + GetShownTopOrigin()) / lh, 0, std::max(lastLine, 0));
        const int32_t anchor = FParts.State().Sel.LineSelectLine;
        int32_t caret;
        int32_t other;
        if (mouseLine < anchor) {
            caret = NavOnLine(mouseLine)->GetPos();
            other = FParts.State().Nav.SelEnd->GetPos();
        } else if (mouseLine > anchor) {
            // The last line has no line after it whose start could serve as its end, so the end of
            // the text is used.
            caret = mouseLine >= lastLine ? getCharCount() : NavOnLine(mouseLine + 1)->GetPos();
            other = FParts.State().Nav.SelStart->GetPos();
        } else {
            caret = NavOnLine(anchor)->GetPos();
            other = anchor >= lastLine ? getCharCount() : NavOnLine(anchor + 1)->GetPos();
        }
        // Moves within the same line give the same ends and are dropped here, without repainting
        // or moving the caret.
        if (caret != FParts.State().Nav.Caret->GetPos() || other - caret != FParts.State().Sel.Length) {
            SetSelection(caret, other);
            UpdateCaret();
        }
        return;
    }
    if (FParts.State().Mouse.Dragging) {
        // The raw mouse point is used instead of the parameters, because the Y passed in has been
        // capped at the bottom of the text.
        const TPoint p = FParts.State().Mouse.Last;
        if (p.X >= 0 && p.Y >= 0 && p.X < GetClientWidth() && p.Y < GetClientHeight()) {
            UpdateCaret();
            if (FParts.State().Mouse.NoDrop) {
                FParts.Set(KELVOR_PART(State.Mouse.NoDrop), false, "ExtendByMouse", pcNone);
                SetScreenCursor(Shift.Contains(ssCtrl) ? DragCopyCursor() : crDrag);
            }
        } else if (FParts.State().Mouse.ScrollType == msNoScroll && !FParts.State().Mouse.NoDrop) {
            FParts.Set(KELVOR_PART(State.Mouse.NoDrop), true, "ExtendByMouse", pcNone);
            SetScreenCursor(crNoDrop);
        }
        return;
    }
    if (FParts.State().Mouse.WordMode) {
        const int32_t a = FParts.State().Mouse.Anchor;
        const int32_t m = FParts.State().Nav.Mouse->GetPos();
        int32_t lo = FParts.State().Nav.SelStart->GetPos();
        int32_t hi = FParts.State().Nav.SelEnd->GetPos();
        // With the anchor at 12 in the word 10 to 15, a mouse at 22 in the word 20 to 25 first
        // gives 10 to 22 with the caret high, and SelectWords(true) widens it to 10 to 25. A mouse
        // at 4 in the word 2 to 6 gives 4 to 15 with the caret low. SelectWords(false) then moves
        // the low end to 2 and leaves the high end at 15.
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
    if (FParts.State().Sel.ColumnBlock) {
        const int32_t nx = FParts.State().Nav.Mouse->GetDisplayX();
        // With the line ending at 100, the mouse at 131 and characters 8 wide, the pad is 31 / 8 =
        // 3 blanks. The lower limit of 1 prevents a division by zero.
        if (X > nx) pad.assign(static_cast<size_t>((X - nx) / std::max(FMetrics.CharWidth, 1)), ' ');
    }
    const int32_t pos = FParts.State().Nav.Mouse->GetPos();
    // Beyond the end of a line the position no longer changes, so the pad is compared as well.
    // Otherwise a column block could not grow there.
    if (pos != FParts.State().Nav.Caret->GetPos() || pad != FParts.State().Sel.PadSpaces) {
        // Caret plus Length is the fixed end of the selection. It has to be computed before
        // SetSelection moves the caret.
        const int32_t other = FParts.State().Nav.Caret->GetPos() + FParts.State().Sel.Length;
        FParts.Set(KELVOR_PART(State.Sel.PadSpaces), pad, "ExtendByMouse", pcNone);
        SetSelection(pos, other);
    }
    if (pos != FParts.State().Caret.LastPos || FParts.State().Sel.PadSpaces != FParts.State().Caret.LastPad) {
        // The caret is updated first because the block column below is derived from Caret.X.
        UpdateCaret();
        if (FParts.State().Sel.ColumnBlock)
            FParts.Set(KELVOR_PART(State.Sel.BlockCol2),
                       (FParts.State().Caret.X + FViewport.DisplayLeft - FFormat.LeftMargin) /
                           std::max(FMetrics.CharWidth, 1),
                       "ExtendByMouse", pcNone);
    }
}

// Scrolls line by line inside the MouseMove call that started it, and returns when the direction
// changes, the button is released, the window handle is gone or the application terminates. The
// first step comes at once, and each later one waits for the interval of the current speed.
void TStyleMemo::AutoScroll() {
    const TMouseScrollType dir = FParts.State().Mouse.ScrollType;
    bool first = true;
    while (FParts.State().Mouse.ScrollType == dir && FParts.State().Mouse.LeftDown && HandleAllocated()) {
        if (!first) {
            // Messages run while the step waits: a mouse move or the button's release changes the
            // direction and ends the loop.
            const uint32_t start = Ticks();
            const uint32_t interval = ScrollInterval(FParts.State().Mouse.ScrollSpeed);
            // The test stands at the end so that messages are processed at least once per step
            // even with an interval of 0. Without that the release of the button could not get
            // through and the loop would not end.
            do {
                if (Forms::Application != nullptr) Forms::Application->ProcessMessages();
                // Any handler may have run during the message processing, so the conditions are
                // checked again before the control is used further.
                if (FParts.State().Mouse.ScrollType != dir || !FParts.State().Mouse.LeftDown ||
                    !HandleAllocated())
                    return;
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
            // Scrolling right stops once the right end of the widest line is in view.
            if (FViewport.DisplayLeft < FWidest.Width - GetClientWidth())
                Perform(WM_HSCROLL, SB_LINERIGHT, 0);
            break;
        default:
            break;
        }
        // The selection follows the scrolled text: the mouse is where it was last seen, beyond the edge.
        const TPoint p = FParts.State().Mouse.Last;
        // This move also computes the direction again from the new origin. When scrolling down has
        // brought the end of the text into the window, the capped Y is no longer beyond the edge,
        // the type becomes msNoScroll and the loop ends.
        MouseMove(TShiftState{ssLeft}, p.X, p.Y);
    }
}

void TStyleMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && HasWindow()) {
        // The text under the press (a press may come without a move to its place before it).
        int32_t line = 0;
        if (FUpdateCount == 0) PlaceMouseNav(X, Y, line);
        FParts.Set(KELVOR_PART(State.Sel.ColumnBlock), false, "MouseDown", pcNone);
        // The anchor is the fixed point for selecting by words. MouseUp also compares it with the
        // mouse position to tell a plain click from a drag, which is why it is set even in a
        // display-only memo.
        FParts.Set(KELVOR_PART(State.Mouse.Anchor), FParts.State().Nav.Mouse->GetPos(), "MouseDown", pcNone);
        FParts.Set(KELVOR_PART(State.Sel.KeepX), NoKeepX, "MouseDown", pcNone);
        if (!FParts.Options().Settings.DisplayOnly) {
            FParts.Set(KELVOR_PART(State.Mouse.LeftDown), true, "MouseDown", pcNone);
            // DblClick has already selected the word and set WordMode when the second press
            // arrives. Going on would collapse that selection to the click position. The focus and
            // OnAfterMouseDown steps at the end are skipped as well.
            if (FParts.State().Mouse.WordMode) return;
            FParts.Mutate("MouseDown", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.clear(); });
            if (FParts.State().Mouse.OverSelection && !FParts.Options().Settings.ReadOnly) {
                // A text drag: the caret shows where the text would go.
                FParts.Set(KELVOR_PART(State.Mouse.Dragging), true, "MouseDown", pcNone);
                FParts.Set(KELVOR_PART(State.Mouse.NoDrop), false, "MouseDown", pcNone);
                // Caret now refers to the mouse navigator itself, so it follows the mouse with no
                // further assignment. SelStart, SelEnd and Length keep describing the dragged
                // text, and EndTextDrag sets Caret back to one of its ends.
                FParts.Set(KELVOR_PART(State.Nav.Caret), FParts.State().Nav.Mouse, "MouseDown", pcNone);
                SetScreenCursor(crDrag);
                Windows::ShowCursor(true);
                UpdateCaret(true);
            } else {
                bool column = false;
                if (FParts.State().Sel.LineSelectLine < 0) {
                    if (!Shift.Contains(ssShift)) setSelLength(0);
                    // The comparison is with the exact set: Alt and the left button together with
                    // Shift or Ctrl do not start a block. Word wrap must be off too.
                    column = Shift == TShiftState{ssAlt, ssLeft} &&
                             FParts.Options().Settings.Options.Contains(pmoBlockSelection) &&
                             !FFormat.WordWrap;
                    FParts.Set(KELVOR_PART(State.Sel.ColumnBlock), column, "MouseDown", pcNone);
                    // With Shift the end opposite the caret stays. If 5 to 12 is selected with the
                    // caret at 5, a click at 20 gives SetSelection(20, 12), thus 12 to 20.
                    const int32_t oldCaret = FParts.State().Nav.Caret->GetPos();
                    const int32_t oldLength = FParts.State().Sel.Length;
                    TStyleNavigator* w = FParts.State().Nav.Work[3];
                    const int64_t textBottom =
                        static_cast<int64_t>(FParagraphs->VisibleLines) * FMetrics.LineHeight -
                        GetShownTopOrigin();
                    if (Y < textBottom) {
                        w->SetDisplayPos(TPoint{X, Y});
                        if (FParts.Options().Settings.Options.Contains(pmoKeepColumnPos) || column) {
                            const ParInfo* p = w->GetPar();
                            // A click to the right of the paragraph's end, or on a tab, lies
                            // between character positions. The gap up to X is filled with blanks,
                            // so that the caret can stand in the clicked column.
                            const bool beyond = w->GetOffset() >= GetParLength(p) && X > w->GetDisplayX();
                            if (beyond || w->GetText() == '\t') {
                                const int32_t gap = X - w->GetDisplayX();
                                if (gap > 0)
                                    FParts.Set(
                                        KELVOR_PART(State.Sel.PadSpaces),
                                        AnsiString(static_cast<size_t>(gap / std::max(FMetrics.CharWidth, 1)),
                                                   ' '),
                                        "MouseDown", pcNone);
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
                    SelectLine(FParts.State().Sel.LineSelectLine);
                }
                FParts.Set(KELVOR_PART(State.Sel.Moved), true, "MouseDown", pcNone);
                UpdateCaret();
                if (column)
                    FParts.Mutate("MouseDown", pcNone, [&](auto& p) {
                        // Both columns start out equal, a block without width. ExtendByMouse then
                        // moves BlockCol2 and leaves BlockCol1 as the fixed side.
                        p.State.Sel.BlockCol1 = p.State.Sel.BlockCol2 =
                            (p.State.Caret.X + FViewport.DisplayLeft - FFormat.LeftMargin) /
                            std::max(FMetrics.CharWidth, 1);
                    });
            }
        }
    }
    if (!FParts.State().Caret.Focused && CanFocus()) SetFocus();
    FParts.Fire(FParts.Events().OnAfterMouseDown, "OnAfterMouseDown", this, Button, Shift, X, Y);
}

void TStyleMemo::DblClick() {
    if (!FParts.Options().Settings.DisplayOnly && HasWindow()) {
        // WordMode lasts until MouseUp. Until then moves extend by whole words from the word
        // selected here.
        FParts.Set(KELVOR_PART(State.Mouse.WordMode), true, "DblClick", pcNone);
        SelectWords(true);
        UpdateCaret();
    }
    TCustomControl::DblClick();
}

void TStyleMemo::EndTextDrag(TShiftState Shift) {
    FParts.Set(KELVOR_PART(State.Mouse.Dragging), false, "EndTextDrag", pcNone);
    SetScreenCursor(crDefault);
    RestoreCursor();
    // Caret still refers to the mouse navigator and must go back to a selection end before any
    // return below, or the caret would keep following the mouse.
    FParts.Set(KELVOR_PART(State.Nav.Caret),
               FParts.State().Sel.Length <= 0 ? FParts.State().Nav.SelEnd : FParts.State().Nav.SelStart,
               "EndTextDrag", pcNone);
    if (FParts.State().Mouse.NoDrop) return;
    const int32_t d = FParts.State().Nav.Mouse->GetPos();
    const int32_t lo = FParts.State().Nav.SelStart->GetPos();
    const int32_t hi = FParts.State().Nav.SelEnd->GetPos();
    // Both borders count as inside, since a drop directly before or after the selected text would
    // not move it.
    if (d >= lo && d <= hi) {
        // Dropped onto itself: only the caret moves.
        setSelStart(d);
        FParts.Fire(FParts.Events().OnSelMove, "OnSelMove", this);
        return;
    }
    // The text is fetched before the selection is cleared or removed, as it could not be read
    // afterwards.
    const AnsiString text = getSelText();
    TUpdateBracket bracket(this);
    if (Shift.Contains(ssCtrl))
        setSelLength(0);
    else
        ClearSelection();
    // The drop position is read again instead of using d, because removing text in front of it
    // shifts it: with 10 to 15 moved to 30, the place to insert is 25 afterwards.
    setSelStart(FParts.State().Nav.Mouse->GetPos());
    setSelText(text);
    const int32_t end = FParts.State().Nav.Caret->GetPos();
    setSelStart(end);
    // The negative length selects the inserted text backwards from its end, so the caret stays
    // behind it.
    setSelLength(-static_cast<int32_t>(text.size()));
}

void TStyleMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FParts.State().Mouse.WordMode) {
        FParts.Mutate("MouseUp", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.clear(); });
        UpdateCaret();
    }
    // This call can come from the message processing inside AutoScroll. Clearing LeftDown and the
    // scroll type is what ends that loop.
    FParts.Set(KELVOR_PART(State.Mouse.LeftDown), false, "MouseUp", pcNone);
    FParts.Set(KELVOR_PART(State.Mouse.WordMode), false, "MouseUp", pcNone);
    FParts.Set(KELVOR_PART(State.Mouse.ScrollType), msNoScroll, "MouseUp", pcNone);
    if (Button == mbRight && FParts.State().Mouse.OverSelection) {
        FParts.Set(KELVOR_PART(State.Mouse.OverSelection), false, "MouseUp", pcNone);
        RestoreCursor();
    }
    bool dragEnded = false;
    if (FParts.State().Mouse.Dragging) {
        dragEnded = true;
        EndTextDrag(Shift);
        UpdateCaret(true);
        ScrollInView();
        FParts.Set(KELVOR_PART(State.Mouse.OverSelection), false, "MouseUp", pcNone);
        // The release point is treated as a fresh move, so that the cursor suits the text now
        // under it. LeftDown is already false, so the move tracks the cursor and does not extend
        // the selection.
        MouseMove(Shift, X, Y);
    } else if (HasWindow() &&
               (Button == mbRight || FParts.State().Nav.Mouse->GetPos() == FParts.State().Mouse.Anchor) &&
               FParts.State().Nav.Mouse->GetPos() < getCharCount()) {
        // The context of a style run under the mouse.
        const DynInfoRec* run = FParts.State().Nav.Mouse->GetpDynInfo();
        const int32_t context = DynToContext(*run);
        if (context != 0) {
            FParts.Set(KELVOR_PART(State.Mouse.ContextNo), context, "MouseUp", pcNone);
            DoNotify(FObservers.Changes, TpmEvents{Button == mbRight ? pmeRightContext : pmeContext});
            TStyleNavigator* a = FParts.State().Nav.Work[3];
            a->Assign(FParts.State().Nav.Mouse);
            // The run's limits are searched in both directions from the mouse. Where no border is
            // found, the start is 0 and the end is the length of the text. The navigator is
            // assigned again in between because the first search has moved it.
            const int32_t start = a->BackToDyn(0) ? a->GetPos() : 0;
            a->Assign(FParts.State().Nav.Mouse);
            const int32_t next = a->ForwardToDyn(getCharCount()) ? a->GetPos() : getCharCount();
            FParts.Fire(FParts.Events().OnContext, "OnContext", this, context, next, start);
        }
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // The built-in menu is a fallback for a memo that has no popup menu assigned, and it does not
    // appear when the right button ended a text drag.
    if (Button == mbRight && !dragEnded && GetPopupMenu() == nullptr &&
        !FParts.Options().Settings.Options.Contains(pmoNoDefaultPopup)) {
        TPoint p{X, Y};
        p = ClientToScreen(p);
        getInternalPopup()->Popup(p.X, p.Y);
    }
    if (Button == mbLeft && !FParts.Options().Settings.DisplayOnly) ScrollInView();
}
