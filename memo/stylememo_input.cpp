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

constexpr int32_t NoKeepX = INT32_MIN;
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
    if (FWantTabs && !FDisplayOnly) Message.Message.Result |= DLGC_WANTTAB;
}

void TStyleMemo::WMSetCursor(TWMSetCursor& Message) {
    if (HandleAllocated() && Message.CursorWnd() == GetHandle() && Message.HitTest() == HTCLIENT &&
        FLineSelectLine >= 0) {
        Windows::SetCursor(LineSelectCursor());
        Message.Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

void TStyleMemo::SaveCursor() {
    if (FCursorSaved) return;
    FSavedCursor = GetCursor();
    FCursorSaved = true;
}

void TStyleMemo::RestoreCursor() {
    if (FCursorSaved) SetCursor(FSavedCursor);
    FCursorSaved = false;
    FRunCursor = false;
}

// ---------------------------------------------------------------------------------------------------
// Selection helpers

void TStyleMemo::SetSelection(int32_t Caret, int32_t Other) {
    const int32_t n = getCharCount();
    Caret = std::clamp(Caret, 0, n);
    Other = std::clamp(Other, 0, n);
    const int32_t oldLo = LineOf(FSelStartNav);
    const int32_t oldHi = LineOf(FSelEndNav);
    FSelStartNav->SetPos(std::min(Caret, Other));
    FSelEndNav->SetPos(std::max(Caret, Other));
    FSelLength = Other - Caret;
    FCaretNav = FSelLength < 0 ? FSelEndNav : FSelStartNav;
    FSelMoved = true;
    // Only the lines between the old and the new ends change.
    const int32_t lo = LineOf(FSelStartNav);
    const int32_t hi = LineOf(FSelEndNav);
    if (lo != oldLo) InvalidateLines(lo, oldLo, false);
    if (hi != oldHi) InvalidateLines(hi, oldHi, false);
    if (FColumnBlock) InvalidateLines(std::min(lo, oldLo), std::max(hi, oldHi), false);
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
    const bool caretLow = FCaretNav == FSelStartNav;
    TStyleNavigator* w = FWorkNavs[3];
    const int32_t lo0 = FSelStartNav->GetPos();
    const int32_t hi0 = FSelEndNav->GetPos();
    w->SetPos(lo0);
    w->ToStartOfWord(FDelimiters);
    const int32_t lo = w->GetPos();
    if (lo != lo0) {
        const int32_t oldLine = LineOf(FSelStartNav);
        FSelStartNav->SetPos(lo);
        InvalidateLines(LineOf(FSelStartNav), oldLine, false);
    }
    int32_t hi = hi0;
    if (ToEnd) {
        w->SetPos(hi0);
        w->ToEndOfWord(FDelimiters);
        if (FOptions.Contains(pmoLargeWordSelect)) {
            // The delimiters after the word, within the paragraph.
            const ParInfo* p = w->GetPar();
            const int32_t end = p->StartPos + GetParLength(p);
            while (w->GetPos() < end && FDelimiters.Contains(static_cast<uint8_t>(w->GetText())))
                w->SetPos(w->GetPos() + 1);
        }
        hi = w->GetPos();
        if (hi != hi0) {
            const int32_t oldLine = LineOf(FSelEndNav);
            FSelEndNav->SetPos(hi);
            InvalidateLines(oldLine, LineOf(FSelEndNav), false);
        }
    }
    FSelLength = caretLow ? hi - lo : lo - hi;
    FCaretNav = FSelLength < 0 ? FSelEndNav : FSelStartNav;
    FSelMoved = true;
}

// ---------------------------------------------------------------------------------------------------
// Mouse messages

bool TStyleMemo::PlaceMouseNav(int X, int Y, int32_t& Line) {
    TParagraphsList* s = FParagraphs.get();
    const int32_t lh = FLineHeight;
    const int32_t top = GetShownTopOrigin();
    // On the lines the window shows.
    const int32_t lastOnScreen = std::max(top, 0) / lh + FVisibleLines - 1;
    Line = std::min(std::max((Y + top) / lh, 0), lastOnScreen);
    TStyleNavigator* w = FWorkNavs[3];
    w->setVisibleLineNumber(std::min(Line, std::max(s->VisibleLines - 1, 0)));
    // A line whose paragraph is not formatted yet leaves the navigator where it was.
    if (!HasState(w->GetPar(), pmpFormatted)) return false;
    if (Line >= s->VisibleLines || Y >= static_cast<int64_t>(s->VisibleLines) * lh - top) {
        FMouseNav->SetPos(getCharCount());
    } else {
        FMouseNav->Assign(w);
        FMouseNav->SetDisplayX(X);
    }
    FMouseNav->RightOfDyn();
    return true;
}

void TStyleMemo::MouseMove(TShiftState Shift, int X, int Y) {
    FLastMouse = TPoint{X, Y};
    if (FUpdateCount > 0 || !HasWindow()) {
        TCustomControl::MouseMove(Shift, X, Y);
        return;
    }
    int32_t line = 0;
    if (PlaceMouseNav(X, Y, line)) {
        const int64_t textBottom =
            static_cast<int64_t>(FParagraphs->VisibleLines) * FLineHeight - GetShownTopOrigin();
        if (!FLeftDown) {
            TrackCursor(X, line);
        } else if (Shift.Contains(ssLeft)) {
            // Automatic scrolling beyond an edge.
            const int32_t ly = static_cast<int32_t>(std::min<int64_t>(Y, textBottom - 1));
            const TMouseScrollType old = FScrollType;
            const int32_t cw = GetClientWidth();
            const int32_t ch = GetClientHeight();
            FScrollType = msNoScroll;
            if (X < 0) FScrollType = msLeft;
            if (X > cw) FScrollType = msRight;
            if (ly < -3) FScrollType = msUp;
            if (ly > ch) FScrollType = msDown;
            if (FDragging) {
                // A dragged text scrolls only near the edge.
                const bool sideways = X < -3 || X > cw + 3;
                if ((FScrollType == msLeft && X < -23) || (FScrollType == msRight && X > cw + 23) ||
                    (FScrollType == msDown && (ly > ch + 23 || sideways)) ||
                    (FScrollType == msUp && (ly < -26 || sideways)))
                    FScrollType = msNoScroll;
            }
            switch (FScrollType) {
            case msUp:
                FScrollSpeed = -ly / 3;
                break;
            case msDown:
                FScrollSpeed = (ly - ch) / 3;
                break;
            case msLeft:
                FScrollSpeed = -X / 3;
                break;
            case msRight:
                FScrollSpeed = (X - cw) / 3;
                break;
            default:
                FScrollSpeed = 0;
            }
            if (FScrollType != msNoScroll && FScrollType != old) {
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
    const bool inMargin = X < FLeftMargin - GetShownDisplayLeft() - 2;
    if (!inMargin || FOptions.Contains(pmoNoLineSelection)) {
        if (FLineSelectLine >= 0) {
            FLineSelectLine = -1;
            RestoreCursor();
        }
        if (!FOptions.Contains(pmoNoDragnDrop)) {
            const int32_t pos = FMouseNav->GetPos();
            const bool inside =
                FSelLength != 0 && pos >= FSelStartNav->GetPos() && pos < FSelEndNav->GetPos();
            if (inside && !FColumnBlock && !FReadOnly && !FDisplayOnly) {
                if (!FOverSelection) {
                    FOverSelection = true;
                    SaveCursor();
                    FRunCursor = false;
                    SetCursor(crArrow);
                }
            } else if (FOverSelection) {
                FOverSelection = false;
                RestoreCursor();
            }
        }
    } else {
        FLineSelectLine = Line;
        SaveCursor();
        FOverSelection = false;
        FRunCursor = false;
    }
    if (FOverSelection || FLineSelectLine >= 0) return;
    // The cursor of a style run that has a context.
    const DynInfoRec* run = FMouseNav->GetpDynInfo();
    if (FMouseNav->GetPos() < getCharCount() && DynToContext(*run) != 0 && run->RunCursor != 0) {
        SaveCursor();
        FRunCursor = true;
        SetCursor(run->RunCursor);
    } else if (FRunCursor) {
        RestoreCursor();
    }
}

void TStyleMemo::ExtendByMouse(TShiftState Shift, int X, int Y) {
    const int32_t lh = FLineHeight;
    if (FLineSelectLine >= 0) {
        // Whole lines from the anchor line to the mouse line.
        const int32_t lastLine = FParagraphs->VisibleLines - 1;
        const int32_t mouseLine = std::clamp((Y + GetShownTopOrigin()) / lh, 0, std::max(lastLine, 0));
        const int32_t anchor = FLineSelectLine;
        int32_t caret;
        int32_t other;
        if (mouseLine < anchor) {
            caret = NavOnLine(mouseLine)->GetPos();
            other = FSelEndNav->GetPos();
        } else if (mouseLine > anchor) {
            caret = mouseLine >= lastLine ? getCharCount() : NavOnLine(mouseLine + 1)->GetPos();
            other = FSelStartNav->GetPos();
        } else {
            caret = NavOnLine(anchor)->GetPos();
            other = anchor >= lastLine ? getCharCount() : NavOnLine(anchor + 1)->GetPos();
        }
        if (caret != FCaretNav->GetPos() || other - caret != FSelLength) {
            SetSelection(caret, other);
            UpdateCaret();
        }
        return;
    }
    if (FDragging) {
        const TPoint p = FLastMouse;
        if (p.X >= 0 && p.Y >= 0 && p.X < GetClientWidth() && p.Y < GetClientHeight()) {
            UpdateCaret();
            if (FNoDrop) {
                FNoDrop = false;
                SetScreenCursor(Shift.Contains(ssCtrl) ? DragCopyCursor() : crDrag);
            }
        } else if (FScrollType == msNoScroll && !FNoDrop) {
            FNoDrop = true;
            SetScreenCursor(crNoDrop);
        }
        return;
    }
    if (FWordMode) {
        const int32_t a = FMouseAnchor;
        const int32_t m = FMouseNav->GetPos();
        int32_t lo = FSelStartNav->GetPos();
        int32_t hi = FSelEndNav->GetPos();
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
    if (FColumnBlock) {
        const int32_t nx = FMouseNav->GetDisplayX();
        if (X > nx) pad.assign(static_cast<size_t>((X - nx) / std::max(FCharWidth, 1)), ' ');
    }
    const int32_t pos = FMouseNav->GetPos();
    if (pos != FCaretNav->GetPos() || pad != FPadSpaces) {
        const int32_t other = FCaretNav->GetPos() + FSelLength;
        FPadSpaces = pad;
        SetSelection(pos, other);
    }
    if (pos != FLastCaretPos || FPadSpaces != FLastPad) {
        UpdateCaret();
        if (FColumnBlock) FBlockCol2 = (FCaretX + FDisplayLeft - FLeftMargin) / std::max(FCharWidth, 1);
    }
}

void TStyleMemo::AutoScroll() {
    const TMouseScrollType dir = FScrollType;
    bool first = true;
    while (FScrollType == dir && FLeftDown && HandleAllocated()) {
        if (!first) {
            // Messages run while the step waits: a mouse move or the button's release changes the
            // direction and ends the loop.
            const uint32_t start = Ticks();
            const uint32_t interval = ScrollInterval(FScrollSpeed);
            do {
                if (Forms::Application != nullptr) Forms::Application->ProcessMessages();
                if (FScrollType != dir || !FLeftDown || !HandleAllocated()) return;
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
            if (FDisplayLeft > 0) Perform(WM_HSCROLL, SB_LINELEFT, 0);
            break;
        case msRight:
            if (FDisplayLeft < FMaxLineWidth - GetClientWidth()) Perform(WM_HSCROLL, SB_LINERIGHT, 0);
            break;
        default:
            break;
        }
        // The selection follows the scrolled text: the mouse is where it was last seen, beyond the edge.
        const TPoint p = FLastMouse;
        MouseMove(TShiftState{ssLeft}, p.X, p.Y);
    }
}

void TStyleMemo::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button == mbLeft && HasWindow()) {
        // The text under the press (a press may come without a move to its place before it).
        int32_t line = 0;
        if (FUpdateCount == 0) PlaceMouseNav(X, Y, line);
        FColumnBlock = false;
        FMouseAnchor = FMouseNav->GetPos();
        FKeepX = NoKeepX;
        if (!FDisplayOnly) {
            FLeftDown = true;
            if (FWordMode) return;
            FPadSpaces.clear();
            if (FOverSelection && !FReadOnly) {
                // A text drag: the caret shows where the text would go.
                FDragging = true;
                FNoDrop = false;
                FCaretNav = FMouseNav;
                SetScreenCursor(crDrag);
                Windows::ShowCursor(true);
                UpdateCaret(true);
            } else {
                bool column = false;
                if (FLineSelectLine < 0) {
                    if (!Shift.Contains(ssShift)) setSelLength(0);
                    column = Shift == TShiftState{ssAlt, ssLeft} && FOptions.Contains(pmoBlockSelection) &&
                             !FWordWrap;
                    FColumnBlock = column;
                    const int32_t oldCaret = FCaretNav->GetPos();
                    const int32_t oldLength = FSelLength;
                    TStyleNavigator* w = FWorkNavs[3];
                    const int64_t textBottom =
                        static_cast<int64_t>(FParagraphs->VisibleLines) * FLineHeight - GetShownTopOrigin();
                    if (Y < textBottom) {
                        w->SetDisplayPos(TPoint{X, Y});
                        if (FOptions.Contains(pmoKeepColumnPos) || column) {
                            const ParInfo* p = w->GetPar();
                            const bool beyond = w->GetOffset() >= GetParLength(p) && X > w->GetDisplayX();
                            if (beyond || w->GetText() == '\t') {
                                const int32_t gap = X - w->GetDisplayX();
                                if (gap > 0)
                                    FPadSpaces.assign(static_cast<size_t>(gap / std::max(FCharWidth, 1)),
                                                      ' ');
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
                    SelectLine(FLineSelectLine);
                }
                FSelMoved = true;
                UpdateCaret();
                if (column)
                    FBlockCol1 = FBlockCol2 =
                        (FCaretX + FDisplayLeft - FLeftMargin) / std::max(FCharWidth, 1);
            }
        }
    }
    if (!FFocused && CanFocus()) SetFocus();
    if (FOnAfterMouseDown) FOnAfterMouseDown(this, Button, Shift, X, Y);
}

void TStyleMemo::DblClick() {
    if (!FDisplayOnly && HasWindow()) {
        FWordMode = true;
        SelectWords(true);
        UpdateCaret();
    }
    TCustomControl::DblClick();
}

void TStyleMemo::EndTextDrag(TShiftState Shift) {
    FDragging = false;
    SetScreenCursor(crDefault);
    RestoreCursor();
    FCaretNav = FSelLength <= 0 ? FSelEndNav : FSelStartNav;
    if (FNoDrop) return;
    const int32_t d = FMouseNav->GetPos();
    const int32_t lo = FSelStartNav->GetPos();
    const int32_t hi = FSelEndNav->GetPos();
    if (d >= lo && d <= hi) {
        // Dropped onto itself: only the caret moves.
        setSelStart(d);
        if (FOnSelMove) FOnSelMove(this);
        return;
    }
    const AnsiString text = getSelText();
    TUpdateBracket bracket(this);
    if (Shift.Contains(ssCtrl))
        setSelLength(0);
    else
        ClearSelection();
    setSelStart(FMouseNav->GetPos());
    setSelText(text);
    const int32_t end = FCaretNav->GetPos();
    setSelStart(end);
    setSelLength(-static_cast<int32_t>(text.size()));
}

void TStyleMemo::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FWordMode) {
        FPadSpaces.clear();
        UpdateCaret();
    }
    FLeftDown = false;
    FWordMode = false;
    FScrollType = msNoScroll;
    if (Button == mbRight && FOverSelection) {
        FOverSelection = false;
        RestoreCursor();
    }
    bool dragEnded = false;
    if (FDragging) {
        dragEnded = true;
        EndTextDrag(Shift);
        UpdateCaret(true);
        ScrollInView();
        FOverSelection = false;
        MouseMove(Shift, X, Y);
    } else if (HasWindow() && (Button == mbRight || FMouseNav->GetPos() == FMouseAnchor) &&
               FMouseNav->GetPos() < getCharCount()) {
        // The context of a style run under the mouse.
        const DynInfoRec* run = FMouseNav->GetpDynInfo();
        const int32_t context = DynToContext(*run);
        if (context != 0) {
            FContextNo = context;
            DoNotify(FNotify, TpmEvents{Button == mbRight ? pmeRightContext : pmeContext});
            TStyleNavigator* a = FWorkNavs[3];
            a->Assign(FMouseNav);
            const int32_t start = a->BackToDyn(0) ? a->GetPos() : 0;
            a->Assign(FMouseNav);
            const int32_t next = a->ForwardToDyn(getCharCount()) ? a->GetPos() : getCharCount();
            if (FOnContext) FOnContext(this, context, next, start);
        }
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button == mbRight && !dragEnded && GetPopupMenu() == nullptr &&
        !FOptions.Contains(pmoNoDefaultPopup)) {
        TPoint p{X, Y};
        p = ClientToScreen(p);
        getInternalPopup()->Popup(p.X, p.Y);
    }
    if (Button == mbLeft && !FDisplayOnly) ScrollInView();
}
