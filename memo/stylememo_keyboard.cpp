// Kelvor styled-text memo: the keyboard. KeyDown moves the caret and selects (also column blocks), deletes,
// handles the Insert key, the context-menu key and the Ctrl style shortcuts, and scrolls a DisplayOnly
// viewer; KeyPress types characters, Enter (with auto-indent) and Tab (with smart tabs), and the Ctrl+C,
// V, X and E characters. Every change goes through setSelText; every move ends by updating the caret and
// bringing it into view.
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"

#include "platform/gui/menus.h"

#include <algorithm>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// KeyDown and EditingKey compare with this for equality, so Ctrl+Shift+Alt does not count as
// Shift+Alt.
const TShiftState ShiftAlt{ssShift, ssAlt};

// Set intersection drops whatever else the shift state holds, such as mouse buttons, so that the
// result can be compared with ShiftAlt for equality.
TShiftState Modifiers(TShiftState Shift) {
    return Shift * TShiftState{ssShift, ssAlt, ssCtrl};
}

bool IsArrow(uint16_t Key) {
    return Key == VK_LEFT || Key == VK_UP || Key == VK_RIGHT || Key == VK_DOWN;
}

// A navigator of the memo for a key's target (not registered, so not moved by edits: the keys edit only
// after they have moved).
class TTarget : public TStyleNavigator {
public:
    // The navigator belongs to the memo but has no position of its own yet; callers set one with
    // Assign, SetPos or a line number before they read it.
    explicit TTarget(TStyleMemoModel* Memo) { SetMemo(Memo); }
};

bool AtParStart(TStyleNavigator& N) {
    return N.GetOffset() == 0;
}

// The end is the offset just after the last character, so an empty paragraph is at its start and
// at its end at once.
bool AtParEnd(TStyleNavigator& N) {
    return N.GetOffset() >= GetParLength(N.GetPar());
}

// The character at N (CR at a paragraph's end).
char CharAt(TStyleNavigator& N) {
    // The text is not indexed at the paragraph's end, so loops may call this at any offset without
    // a length check of their own.
    return AtParEnd(N) ? '\r' : N.GetPar()->ParText[N.GetOffset()];
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Helpers of the keys

void TStyleMemo::CollapseForKey() {
    // The selection goes (the caret stays) and a column block ends.
    if (FParts.State().Sel.Length != 0 || FParts.State().Nav.Caret == FParts.State().Nav.FreeCaret) {
        // The position is read before SetSelection, because Nav.Caret points at one of the
        // navigators that the selection may move.
        const int32_t caret = FParts.State().Nav.Caret->GetPos();
        SetSelection(caret, caret);
    }
    // Done even when nothing was selected, since a column block can be on while its length is
    // still zero.
    FParts.Set(KELVOR_PART(State.Sel.ColumnBlock), false, "CollapseForKey", pcNone);
}

void TStyleMemo::UpdateCaretInKeep() {
    // Inside the keep-block bracket the caret moves all the same.
    if (FParts.State().Edit.KeepOpen && FUpdateCount > 0) {
        // The count is lowered by one for this call only, which takes away the keep-block's own
        // bracket. With a count of 1, UpdateCaret runs at 0; with a further bracket open it still
        // sees a count above zero.
        --FUpdateCount;
        UpdateCaret();
        ++FUpdateCount;
    } else {
        UpdateCaret();
    }
}

// Moves the caret to Target in one of three ways: with Shift the selection is stretched, with a
// persistent block only the free caret moves, and otherwise the selection collapses at the target.
// NotedLine is the caret's line from before the move, so that the repaint covers the lines in
// between.
void TStyleMemo::MoveByKey(TStyleNavigator* Target, TShiftState Shift, int32_t NotedLine) {
    const int32_t t = Target->GetPos();
    if (Shift.Contains(ssShift)) {
        // Nav.Caret is a pointer to SelStart, SelEnd or FreeCaret; comparing pointers, not
        // positions, tells whether the caret is detached from the block.
        if (FParts.Options().Settings.Options.Contains(pmoPersistentBlocks) &&
            FParts.State().Nav.Caret != FParts.State().Nav.SelStart &&
            FParts.State().Nav.Caret != FParts.State().Nav.SelEnd) {
            // The free caret stood elsewhere: the selection starts at it.
            const int32_t free = FParts.State().Nav.Caret->GetPos();
            SetSelection(free, free);
        }
        const int32_t caret = FParts.State().Nav.Caret->GetPos();
        // Sel.Length is signed and counts from the caret to the fixed end. With the caret at 10
        // and a length of 5 the anchor is 15, and a step right selects from 11 to 15; with the
        // caret at 15 and a length of -5 the anchor is 10.
        const int32_t anchor = caret + FParts.State().Sel.Length;
        // A column block can change its width on all its lines at once, so the old block's lines
        // are marked for painting before the selection changes.
        if (FParts.State().Sel.ColumnBlock)
            InvalidateLines(LineOf(FParts.State().Nav.SelStart), LineOf(FParts.State().Nav.SelEnd), false);
        SetSelection(t, anchor);
        // In a column block the repaint starts at the block's first line; otherwise the lines
        // between the new caret and the noted one are enough.
        const int32_t lo =
            LineOf(FParts.State().Sel.ColumnBlock ? FParts.State().Nav.SelStart : FParts.State().Nav.Caret);
        InvalidateLines(lo, NotedLine, false);
    } else if (FParts.State().Sel.Length != 0 &&
               FParts.Options().Settings.Options.Contains(pmoPersistentBlocks)) {
        // The block stays; the free caret moves.
        FParts.State().Nav.FreeCaret->SetPos(t);
        // From here on the caret is detached from the block: Nav.Caret points at FreeCaret until a
        // later selection or collapse attaches it again.
        FParts.Set(KELVOR_PART(State.Nav.Caret), FParts.State().Nav.FreeCaret, "MoveByKey", pcNone);
    } else {
        SetSelection(t, t);
    }
    // The caret keeps the target's line (the end of a wrapped line stays on that line).
    if (FParts.State().Nav.Caret->GetPos() == t) FParts.State().Nav.Caret->Assign(Target);
}

// Common end of the keys that moved or edited. The order matters: UpdateCaret comes first, because
// the block column below is worked out from the caret's new X.
void TStyleMemo::FinishKey(TShiftState Shift) {
    FParts.Set(KELVOR_PART(State.Sel.Moved), true, "FinishKey", pcNone);
    UpdateCaret();
    // The block's second column comes from pixels, so it also counts virtual space beyond the
    // line's end. With X 83, DisplayLeft 40, a left margin of 3 and characters 8 wide, it is 120 /
    // 8 = 15.
    if (FParts.State().Sel.ColumnBlock && Shift.Contains(ssShift))
        FParts.Set(KELVOR_PART(State.Sel.BlockCol2),
                   (FParts.State().Caret.X + FViewport.DisplayLeft - FFormat.LeftMargin) /
                       std::max(FMetrics.CharWidth, 1),
                   "FinishKey", pcNone);
    ScrollInView();
    // With the flag cleared, a character that arrives before the key is released is painted at
    // once by KeyPress.
    FParts.Set(KELVOR_PART(State.Keys.KeyUp), false, "FinishKey", pcNone);
    if (HandleAllocated()) Update();
}

// Expects Target on the new line already and finds the place in that line from the kept column.
// KeepX is measured from the left edge of the text, not of the window, so it survives horizontal
// scrolling, and passing a short line does not lose the original column.
void TStyleMemo::VerticalMove(TStyleNavigator* Target, TShiftState Shift, int32_t NotedLine) {
    FParts.Mutate("VerticalMove", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.clear(); });
    const bool shift = Shift.Contains(ssShift);
    const bool persistent = FParts.Options().Settings.Options.Contains(pmoPersistentBlocks);
    if (!persistent && !shift) CollapseForKey();
    // The column is taken from the caret on the first vertical move after a key that reset it.
    // Without word wrap, and with pmoPutExtraSpaces but not pmoKeepColumnPos, it is taken again on
    // every vertical move.
    if (FParts.State().Sel.KeepX == NoKeepX ||
        (!FFormat.WordWrap && FParts.Options().Settings.Options.Contains(pmoPutExtraSpaces) &&
         !FParts.Options().Settings.Options.Contains(pmoKeepColumnPos)))
        FParts.Set(KELVOR_PART(State.Sel.KeepX), FParts.State().Caret.X + FViewport.DisplayLeft,
                   "VerticalMove", pcNone);
    // SetDisplayX wants a window coordinate, so the scroll offset is taken off again.
    Target->SetDisplayX(FParts.State().Sel.KeepX - FViewport.DisplayLeft);
    // Where the line ends, or a tab begins, short of the kept column, the gap is filled with
    // virtual spaces that are not in the text. With KeepX 200, no scrolling, the target at X 120
    // and characters 8 wide, that makes 10 spaces.
    if ((FParts.State().Sel.ColumnBlock || FParts.Options().Settings.Options.Contains(pmoKeepColumnPos)) &&
        (AtParEnd(*Target) || CharAt(*Target) == '\t') &&
        (!shift || FParts.State().Sel.ColumnBlock || persistent)) {
        const int32_t x = Target->GetDisplayX();
        if (x + FViewport.DisplayLeft < FParts.State().Sel.KeepX)
            FParts.Set(KELVOR_PART(State.Sel.PadSpaces),
                       AnsiString(static_cast<size_t>((FParts.State().Sel.KeepX - FViewport.DisplayLeft - x) /
                                                      std::max(FMetrics.CharWidth, 1)),
                                  ' '),
                       "VerticalMove", pcNone);
    }
    MoveByKey(Target, Shift, NotedLine);
}

// ---------------------------------------------------------------------------------------------------
// KeyDown

void TStyleMemo::KeyDown(uint16_t& Key, TShiftState Shift) {
    // The inherited handler runs first and may set Key to zero, which the check below takes as
    // "already handled".
    TCustomControl::KeyDown(Key, Shift);
    const TShiftState mods = Modifiers(Shift);
    // Set by exactly Shift+Alt and kept through further keys for as long as Alt stays down, so
    // releasing Shift first does not end it. A key without Alt clears it. It is updated before the
    // early returns, so that it stays right during updates and drags too.
    FParts.Set(KELVOR_PART(State.Keys.SwallowChar),
               (FParts.State().Keys.SwallowChar && mods.Contains(ssAlt)) || mods == ShiftAlt, "KeyDown",
               pcNone);
    if (FUpdateCount > 0 || Key == 0) return;
    if (FParts.State().Mouse.Dragging) {
        // KeyUp puts the plain drag cursor back when Ctrl is released.
        if (Key == VK_CONTROL && !FParts.State().Mouse.NoDrop) SetScreenCursor(DragCopyCursor());
        if (Key == VK_ESCAPE) {
            // The drag is cancelled: the caret goes where the mouse is.
            SetScreenCursor(crDefault);
            RestoreCursor();
            FParts.Set(KELVOR_PART(State.Mouse.Dragging), false, "KeyDown", pcNone);
            FParts.Set(KELVOR_PART(State.Mouse.LeftDown), false, "KeyDown", pcNone);
            // The caret is attached to the selection again, at the end that the sign of Length
            // gives, before setSelStart moves it.
            FParts.Set(KELVOR_PART(State.Nav.Caret),
                       FParts.State().Sel.Length <= 0 ? FParts.State().Nav.SelEnd
                                                      : FParts.State().Nav.SelStart,
                       "KeyDown", pcNone);
            setSelStart(FParts.State().Nav.Mouse->GetPos());
            Key = 0;
        }
        // Other keys do nothing to the text during a drag and keep their code.
        return;
    }
    const auto scrolling = FParts.Hold(KELVOR_PART(State.View.KeyScrolling), true, "KeyDown");
    if (FParts.Options().Settings.DisplayOnly) {
        DisplayOnlyKey(Key, mods);
        return;
    }
    // Ctrl together with Alt is left out because Windows reports AltGr that way, and AltGr types
    // ordinary characters on many keyboards.
    if (mods.Contains(ssCtrl) && !mods.Contains(ssAlt)) {
        // The style shown after a toggle is compared with the one at the caret now.
        FParts.Set(KELVOR_PART(State.Caret.LastStyle), getCurrentStyle(), "KeyDown", pcNone);
        FParts.Set(KELVOR_PART(State.Caret.LastPos), FParts.State().Nav.Caret->GetPos(), "KeyDown", pcNone);
        // HotKey is called last in this condition, so a read-only memo, or one with EnableHotKeys
        // off, never runs a shortcut from here.
        if (!FParts.Options().Settings.ReadOnly && FParts.Options().Settings.EnableHotKeys &&
            HotKey(Key, mods)) {
            ScrollInView();
            Key = 0;
            return;
        }
    }
    if (Key == VK_APPS) {
        // The memo's assigned menu comes first and the built-in one is the fallback. With neither
        // available, Key keeps its value.
        if (GetPopupMenu() != nullptr || !FParts.Options().Settings.Options.Contains(pmoNoDefaultPopup)) {
            TPopupMenu* menu = GetPopupMenu() != nullptr ? GetPopupMenu() : getInternalPopup();
            UpdateCaret();
            // The caret is brought up to date first, since its coordinates place the menu. One
            // line height is added so that the menu opens below the caret's line and does not
            // cover it.
            const TPoint p =
                ClientToScreen(TPoint{FParts.State().Caret.X, FParts.State().Caret.Y + FMetrics.LineHeight});
            menu->Popup(p.X, p.Y);
            Key = 0;
        }
        return;
    }
    EditingKey(Key, Shift);
}

// Scrolls the view without touching caret or selection. Keys that are not listed return early with
// Key unchanged, so that they stay available to others.
void TStyleMemo::DisplayOnlyKey(uint16_t& Key, TShiftState Mods) {
    const int32_t top = getTopLine();
    const int32_t n = FParts.State().View.VisibleLines;
    const int32_t total = getTotalLineCount();
    // The highest top line leaves one row of the view free: with 100 lines and 20 visible it is
    // 81. When all lines fit, it is 0.
    const int32_t lastTop = std::max(total - n + 1, 0);
    const int32_t c = GetClientWidth();
    // How far the view can scroll sideways; 0 when the widest line and the right margin fit in the
    // window.
    const int32_t m = std::max(FWidest.Width + FFormat.RightMargin - c, 0);
    const bool ctrl = Mods.Contains(ssCtrl);
    switch (Key) {
    case VK_PRIOR:
        setTopLine(ctrl ? 0 : std::max(top - n + 1, 0));
        break;
    case VK_NEXT:
        setTopLine(ctrl ? lastTop : std::min(top + n - 1, lastTop));
        break;
    case VK_END:
        setDisplayLeft(m);
        break;
    case VK_HOME:
        setDisplayLeft(0);
        break;
    case VK_LEFT:
        // A step is a fifth of the window plus one pixel, so even a very narrow window moves. A
        // window 500 wide scrolls by 101.
        setDisplayLeft(std::max(FViewport.DisplayLeft - c / 5 - 1, 0));
        break;
    case VK_UP:
        setTopLine(std::max(top - 1, 0));
        break;
    case VK_RIGHT:
        setDisplayLeft(std::min(c / 5 + FViewport.DisplayLeft + 1, m));
        break;
    case VK_DOWN:
        setTopLine(std::min(top + 1, lastTop));
        break;
    default:
        return;
    }
    Key = 0;
}

// Returns true when the key was a shortcut, whether or not the text changed; the caller then
// scrolls and consumes the key.
bool TStyleMemo::HotKey(uint16_t Key, TShiftState Mods) {
    switch (Key) {
    case 'B':
        SetBold();
        return true;
    case 'F':
        SetAltFont();
        return true;
    case 'H':
        SetHighlight();
        return true;
    case 'I':
        SetItalic();
        return true;
    case 'P':
        // A paragraph break and a form feed.
        setSelText("\r\n\f");
        return true;
    case 'T':
        setSelText("\t");
        return true;
    case 'U':
        SetUnderline();
        return true;
    case 'Z':
        if (Mods.Contains(ssShift))
            Redo();
        else
            Undo();
        return true;
    default:
        return false;
    }
}

// Works on a copy of the caret: a branch moves t, MoveByKey then carries the real caret and the
// selection there, and FinishKey updates the screen. Branches that return instead of breaking skip
// FinishKey.
void TStyleMemo::EditingKey(uint16_t& Key, TShiftState Shift) {
    const uint16_t key = Key;
    const TShiftState mods = Modifiers(Shift);
    const bool alt = mods.Contains(ssAlt);
    const bool ctrl = mods.Contains(ssCtrl);
    const bool shift = mods.Contains(ssShift);
    // Keys below the digits are the memo's.
    if (key < 48) Key = 0;
    auto giveBack = [&] { Key = key; };
    // The line numbers and the line within the paragraph that are read below depend on the layout,
    // so the caret's paragraph must be formatted first.
    if (!HasState(FParts.State().Nav.Caret->GetPar(), pmpFormatted)) {
        const int32_t par = FParts.State().Nav.Caret->GetParNb();
        EnsureLayout(TLayoutRange::Pars(par, par));
    }
    TTarget t(this);
    t.Assign(FParts.State().Nav.Caret);
    // Noted before anything moves, because MoveByKey needs the old line for its repaint.
    const int32_t notedLine = LineOf(FParts.State().Nav.Caret);
    if (mods == ShiftAlt && FParts.Options().Settings.Options.Contains(pmoBlockSelection) &&
        !FFormat.WordWrap && !FParts.State().Sel.ColumnBlock && IsArrow(key)) {
        FParts.Set(KELVOR_PART(State.Sel.ColumnBlock), true, "EditingKey", pcNone);
        // Both block columns start at the caret, counting virtual spaces: offset 4 with 3 virtual
        // spaces gives column 7.
        FParts.Mutate("EditingKey", pcNone, [&](auto& p) {
            p.State.Sel.BlockCol1 = p.State.Sel.BlockCol2 =
                p.State.Nav.Caret->GetOffset() + static_cast<int32_t>(p.State.Sel.PadSpaces.size());
        });
    }
    // Alt with an arrow works only while a column block is on, which may have been switched on
    // just above. Otherwise the key is given back.
    const bool arrowsAllowed = !alt || FParts.State().Sel.ColumnBlock;
    switch (key) {
    case VK_BACK:
        BackspaceKey(ctrl);
        break;
    case VK_TAB:
        // The character comes through KeyPress; Alt+Tab is the desktop's.
        if (alt) giveBack();
        return;
    case VK_PRIOR:
    case VK_NEXT: {
        if (alt) {
            giveBack();
            return;
        }
        // The target is set twice. The first, rough target only tells which paragraphs to format;
        // formatting can change the number of wrapped lines, so the caret's line is read again and
        // the final target worked out from it.
        const int32_t n = FParts.State().View.VisibleLines;
        const int32_t lastLine = std::max(FParagraphs->VisibleLines - 1, 0);
        const bool up = key == VK_PRIOR;
        int32_t line = FParts.State().Nav.Caret->getVisibleLineNumber();
        t.setVisibleLineNumber(up ? std::max(line - n, 0) : std::min(line + n - 1, lastLine));
        const int32_t caretPar = FParts.State().Nav.Caret->GetParNb();
        EnsureLayout(TLayoutRange::Pars(std::min(t.GetParNb(), caretPar), std::max(t.GetParNb(), caretPar)));
        const bool onScreen = FParts.State().Caret.Y >= 0 && FParts.State().Caret.Y < GetClientHeight();
        // With the caret on screen, the view scrolls by as many lines as the caret moves, so the
        // caret keeps its height in the window. With 20 visible lines of 16 pixels both move 19
        // lines, or 304 pixels. Otherwise FinishKey's scrolling has to bring the caret into view.
        if (!ctrl && onScreen) {
            const int32_t page = (n - 1) * FMetrics.LineHeight;
            if (up) {
                setTopOrigin(std::max(0, FViewport.TopOrigin - page));
            } else {
                // Worked out in 64 bits, because the line count times the line height can exceed a
                // 32-bit number in a long text.
                const int64_t end = static_cast<int64_t>(FParagraphs->VisibleLines) * FMetrics.LineHeight -
                                    GetEditRect().Bottom + 3;
                setTopOrigin(static_cast<int32_t>(std::min<int64_t>(
                    static_cast<int64_t>(page) + FViewport.TopOrigin, std::max<int64_t>(0, end))));
            }
        }
        line = FParts.State().Nav.Caret->getVisibleLineNumber();
        const int32_t last = std::max(FParagraphs->VisibleLines - 1, 0);
        t.setVisibleLineNumber(up ? std::max(line - n + 1, 0) : std::min(line + n - 1, last));
        VerticalMove(&t, Shift, notedLine);
        break;
    }
    case VK_END:
    case VK_HOME: {
        if (alt) {
            giveBack();
            return;
        }
        FParts.Mutate("EditingKey", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.clear(); });
        if (!FParts.Options().Settings.Options.Contains(pmoPersistentBlocks)) {
            FParts.Set(KELVOR_PART(State.Sel.ColumnBlock), false, "EditingKey", pcNone);
            if (!shift) CollapseForKey();
        }
        // A horizontal move forgets the kept column, so that the next Up or Down takes a new one
        // from where the caret then is.
        FParts.Set(KELVOR_PART(State.Sel.KeepX), NoKeepX, "EditingKey", pcNone);
        if (ctrl) {
            t.SetPos(key == VK_END ? getCharCount() : 0);
        } else {
            // The caret's display line, and its end or its start.
            const int32_t k = FParts.State().Nav.Caret->GetParLine();
            const LineInfo l = GetLineInfo(FParts.State().Nav.Caret->GetPar(), k);
            t.SetParLine(k);
            if (key == VK_END) t.setParOffset(l.Stop);
        }
        MoveByKey(&t, Shift, notedLine);
        break;
    }
    case VK_LEFT:
        if (!arrowsAllowed) {
            giveBack();
            return;
        }
        // LeftKey returns false at the very start of the text, and the key is then given back.
        if (!LeftKey(t, Shift)) {
            giveBack();
            return;
        }
        MoveByKey(&t, Shift, notedLine);
        break;
    case VK_RIGHT:
        if (!arrowsAllowed) {
            giveBack();
            return;
        }
        RightKey(t, Shift);
        MoveByKey(&t, Shift, notedLine);
        break;
    case VK_UP:
    case VK_DOWN: {
        if (!arrowsAllowed) {
            giveBack();
            return;
        }
        const bool up = key == VK_UP;
        int32_t line = FParts.State().Nav.Caret->getVisibleLineNumber();
        const int32_t last = std::max(FParagraphs->VisibleLines - 1, 0);
        // On the first line going up, or the last going down, t stays at the caret; MoveByKey is
        // still called, so that an unshifted key treats the selection as any other move does.
        if (up ? line > 0 : line < last) {
            const ParInfo* p = FParts.State().Nav.Caret->GetPar();
            const int32_t par = FParts.State().Nav.Caret->GetParNb();
            const int32_t k = FParts.State().Nav.Caret->GetParLine();
            // Only the paragraph the move enters is formatted.
            if (up && k == 0 && par > 0) EnsureLayout(TLayoutRange::Pars(par - 1, par - 1));
            if (!up && k == GetLineCount(p) - 1 && par + 1 < GetParCount())
                EnsureLayout(TLayoutRange::Pars(par + 1, par + 1));
            line = FParts.State().Nav.Caret->getVisibleLineNumber();
            t.setVisibleLineNumber(up ? line - 1 : line + 1);
            VerticalMove(&t, Shift, notedLine);
        } else {
            MoveByKey(&t, Shift, notedLine);
        }
        break;
    }
    case VK_INSERT:
        if (alt) {
            giveBack();
            return;
        }
        if (shift) {
            if (!FParts.Options().Settings.ReadOnly) PasteFromClipboard();
        } else if (ctrl) {
            CopyToClipboard();
        } else if (FParts.Options().Settings.Options.Contains(pmoInsertKeyActive)) {
            SetOverwrite(!FParts.Options().Settings.Overwrite);
            FParts.Fire(FParts.Events().OnStyleChange, "OnStyleChange", this);
        }
        ScrollInView();
        return;
    case VK_DELETE:
        // DeleteKey returns false when it did nothing or has already brought the screen up to date
        // itself.
        if (!DeleteKey(shift, ctrl)) return;
        break;
    default:
        giveBack();
        return;
    }
    FinishKey(Shift);
}

// Moves t one step left and returns false if there is nowhere to go. Virtual spaces are used up
// first: with three of them, three presses move only the virtual caret before t itself moves.
bool TStyleMemo::LeftKey(TStyleNavigator& t, TShiftState Shift) {
    FParts.Set(KELVOR_PART(State.Sel.KeepX), NoKeepX, "LeftKey", pcNone);
    // The caret keeps its position when the selection collapses, so t, copied from it earlier,
    // still matches.
    if (!Shift.Contains(ssShift) && !FParts.Options().Settings.Options.Contains(pmoPersistentBlocks))
        CollapseForKey();
    if (t.GetPos() == 0 && FParts.State().Sel.PadSpaces.empty()) return false;
    if (Shift.Contains(ssCtrl)) {
        FParts.Mutate("LeftKey", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.clear(); });
        t.ToPreviousWord(FParts.Options().Settings.Delimiters);
    } else if (!FParts.State().Sel.PadSpaces.empty()) {
        FParts.Mutate("LeftKey", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.pop_back(); });
    } else {
        bool left = false;
        if (!AtParStart(t)) {
            t.SetPos(t.GetPos() - 1);
            // A run of style codes is passed in a single key press, but not beyond the paragraph's
            // start.
            if (FParts.Options().Settings.PassOverCodes && GetStaticFormat())
                while (IsStyleCode(CharAt(t)) && !AtParStart(t))
                    t.SetPos(t.GetPos() - 1);
            left = !IsStyleCode(CharAt(t)) || !GetStaticFormat();
        }
        // A column block does not cross to another paragraph by a horizontal move, and the first
        // paragraph has none before it.
        if (!left && !FParts.State().Sel.ColumnBlock && t.GetParNb() > 0) {
            // Over the paragraph break to the end of the paragraph before.
            const int32_t par = t.GetParNb() - 1;
            const ParInfo* p = FParagraphs->getParPointers(par);
            int32_t o = GetParLength(p);
            if (FParts.Options().Settings.Options.Contains(pmoDiscardTrailingSpaces) && o > 0) {
                while (o > 0 && IsBlank(p->ParText[o - 1]))
                    --o;
                // One trailing blank is kept: for "abc" followed by three blanks the caret lands
                // at offset 4. A paragraph of blanks only gives offset 0.
                if (o > 0 && o < GetParLength(p)) ++o;
            }
            t.SetParPos(par, o);
        }
    }
    if (HasState(t.GetPar(), pmpHidden)) {
        // Inside a collapsed block: the end of the visible line before it.
        t.setVisibleLineNumber(std::max(t.GetPar()->FirstLine - 1, 0));
        const LineInfo l = GetLineInfo(t.GetPar(), t.GetParLine());
        t.setParOffset(l.Stop);
    }
    return true;
}

// Counterpart of LeftKey, but without a result: at the end of the text t simply stays where it is.
void TStyleMemo::RightKey(TStyleNavigator& t, TShiftState Shift) {
    FParts.Set(KELVOR_PART(State.Sel.KeepX), NoKeepX, "RightKey", pcNone);
    if (!Shift.Contains(ssShift) && !FParts.Options().Settings.Options.Contains(pmoPersistentBlocks))
        CollapseForKey();
    const int32_t count = getCharCount();
    if (Shift.Contains(ssCtrl)) {
        FParts.Mutate("RightKey", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.clear(); });
        // A word move starts from real text, so the virtual spaces are dropped first.
        t.ToNextWord(FParts.Options().Settings.Delimiters);
    } else if (AtParEnd(t) && ((FParts.Options().Settings.Options.Contains(pmoKeepColumnPos) &&
                                !FParts.Options().Settings.Options.Contains(pmoWrapCaret)) ||
                               FParts.State().Sel.ColumnBlock)) {
        // Into the virtual space beyond the line's end.
        FParts.Mutate("RightKey", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.push_back(' '); });
    } else if (t.GetPos() < count) {
        FParts.Mutate("RightKey", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.clear(); });
        if (GetStaticFormat() && FParts.Options().Settings.PassOverCodes)
            while (!AtParEnd(t) && IsStyleCode(CharAt(t)))
                t.SetPos(t.GetPos() + 1);
        // Looks ahead over blanks. If only blanks remain, t stays at the paragraph's end and the
        // step below crosses the break; if text follows, t goes back and moves by one character as
        // usual.
        if (FParts.Options().Settings.Options.Contains(pmoDiscardTrailingSpaces) &&
            !FParts.State().Sel.ColumnBlock) {
            const int32_t from = t.GetPos();
            while (!AtParEnd(t) && IsBlank(CharAt(t)))
                t.SetPos(t.GetPos() + 1);
            if (!AtParEnd(t)) t.SetPos(from);
        }
        // A paragraph break counts as two characters, CR and LF, so crossing it takes a step of 2.
        // The check against the count keeps t from leaving the last paragraph.
        if (t.GetPos() < count) t.SetPos(t.GetPos() + (AtParEnd(t) ? 2 : 1));
    }
    if (HasState(t.GetPar(), pmpHidden)) t.setVisibleLineNumber(t.GetPar()->FirstLine);
}

void TStyleMemo::BackspaceKey(bool Ctrl) {
    FParts.Set(KELVOR_PART(State.Sel.KeepX), NoKeepX, "BackspaceKey", pcNone);
    if (FParts.Options().Settings.ReadOnly) return;
    {
        // The bracket closes at the end of this block, before ScrollInView, so that the scrolling
        // sees the finished edit.
        TKeepBlockScope<TStyleMemo> keep(this,
                                         FParts.Options().Settings.Options.Contains(pmoNoOverwriteBlocks));
        BackspaceSelect(Ctrl);
        if (FParts.State().Sel.Length != 0) {
            // The place is noted before the deletion, because SelStart may move with the text. If
            // the caret then ends up further left on the same line, virtual spaces make up the
            // difference: noted column 10 and new column 7 give three.
            const int32_t par = FParts.State().Nav.SelStart->GetParNb();
            const int32_t parLine = FParts.State().Nav.SelStart->GetParLine();
            const int32_t col = FParts.State().Nav.SelStart->GetColNb();
            ClearSelection();
            if (FParts.Options().Settings.Options.Contains(pmoKeepColumnPos) &&
                FParts.State().Nav.Caret->GetParNb() == par &&
                FParts.State().Nav.Caret->GetParLine() == parLine &&
                FParts.State().Nav.Caret->GetColNb() < col)
                FParts.Set(KELVOR_PART(State.Sel.PadSpaces),
                           AnsiString(static_cast<size_t>(col - FParts.State().Nav.Caret->GetColNb()), ' '),
                           "BackspaceKey", pcNone);
        } else {
            // Nothing was selected: at most a virtual space went, which changes the caret's place
            // but not the text.
            UpdateCaretInKeep();
        }
    }
    ScrollInView();
}

// Decides what Backspace removes by selecting it; BackspaceKey then deletes the selection. An
// existing selection is left as it is.
void TStyleMemo::BackspaceSelect(bool Ctrl) {
    // Painting is held back so that the temporary selection does not flash on screen.
    const auto noPaint = FParts.Hold(KELVOR_PART(State.View.PaintSuppressed), true, "BackspaceSelect");
    {
        const int32_t caret = FParts.State().Nav.Caret->GetPos();
        if (FParts.State().Sel.Length == 0) {
            if (Ctrl) {
                TTarget w(this);
                w.Assign(FParts.State().Nav.Caret);
                w.ToPreviousWord(FParts.Options().Settings.Delimiters);
                // A negative length selects to the left of the caret, while the caret itself
                // stays.
                setSelLength(w.GetPos() - caret);
            } else if (FParts.State().Nav.Caret->GetOffset() > 0 || !FParts.State().Sel.PadSpaces.empty()) {
                if (FParts.Options().Settings.Options.Contains(pmoBackIndent) &&
                    FParts.State().Sel.PadSpaces.empty()) {
                    // At the indentation of its line: back to the indentation of the line above that is
                    // indented less.
                    const int32_t col = getSelCol();
                    const int32_t line = getSelLine();
                    auto indent = [](const AnsiString& S) {
                        int32_t n = 0;
                        while (n < static_cast<int32_t>(S.size()) && IsBlank(S[static_cast<size_t>(n)]))
                            ++n;
                        return n;
                    };
                    // Applies only when the caret stands exactly at the end of its line's
                    // indentation. At column 8, with lines of indentation 8 and then 4 above,
                    // target is 4 and four blanks are selected.
                    if (col > 0 && col == indent(getLineString(line))) {
                        int32_t target = 0;
                        for (int32_t l = line - 1; l >= 0; --l) {
                            const int32_t i = indent(getLineString(l));
                            if (i < col) {
                                target = i;
                                break;
                            }
                        }
                        // With no line above indented less, target stays 0 and the whole
                        // indentation is selected.
                        setSelLength(target - col);
                    }
                }
                if (FParts.State().Sel.Length == 0) {
                    if (!FParts.State().Sel.PadSpaces.empty()) {
                        FParts.Mutate("BackspaceSelect", pcNone,
                                      [&](auto& p) { p.State.Sel.PadSpaces.pop_back(); });
                    } else {
                        setSelLength(-1);
                        if (GetStaticFormat()) {
                            // Codes before the character go with it.
                            TTarget w(this);
                            w.Assign(FParts.State().Nav.SelStart);
                            // w starts on the character just selected. While that is a code, the
                            // selection grows to the left until it takes in something else: with
                            // 'a' at 0, a code at 1 and the caret at 2, the length goes from -1 to
                            // -2. From a paragraph's start the step is 2, over the break.
                            while (w.GetPos() > 0 && IsStyleCode(CharAt(w))) {
                                w.SetPos(w.GetPos() - (AtParStart(w) ? 2 : 1));
                                setSelLength(w.GetPos() - caret);
                            }
                        }
                    }
                }
            } else if (caret > 0) {
                // At a paragraph's start: the break before it.
                setSelLength(-2);
            }
        }
    }
}

// Returns true when the caller should finish the key with FinishKey. Three cases are told apart:
// Shift cuts or selects, Ctrl deletes to the line's end, and a plain key deletes the selection or
// the next character.
bool TStyleMemo::DeleteKey(bool Shift, bool Ctrl) {
    if (FParts.Options().Settings.ReadOnly) return false;
    // The caret's X before the deletion, needed to hold the column afterwards. NoKeepX marks the
    // cases where the column is not held.
    const int32_t before =
        FParts.State().Sel.Length == 0 && FParts.Options().Settings.Options.Contains(pmoKeepColumnPos)
            ? FParts.State().Caret.X
            : NoKeepX;
    if (Shift) {
        if (FParts.State().Sel.Length != 0) {
            CutToClipboard();
            ScrollInView();
            return false;
        }
        // Nothing selected: the character before the caret is selected (and nothing deleted).
        const int32_t caret = FParts.State().Nav.Caret->GetPos();
        if (caret > 0) setSelLength(FParts.State().Nav.Caret->GetOffset() == 0 ? -2 : -1);
        UpdateCaret();
        return false;
    }
    // Applies only while the selection lies within one display line; a longer one is deleted as
    // with the plain key.
    if (Ctrl && LineOf(FParts.State().Nav.SelStart) == LineOf(FParts.State().Nav.SelEnd)) {
        // From the lower end to the end of its display line.
        const ParInfo* p = FParts.State().Nav.SelStart->GetPar();
        const LineInfo l = GetLineInfo(p, FParts.State().Nav.SelStart->GetParLine());
        const int32_t lo = FParts.State().Nav.SelStart->GetPos();
        // Stop is an offset within the paragraph, so the paragraph's start position is added to
        // get a position in the text.
        SetSelection(lo, p->StartPos + l.Stop);
        ClearSelection();
        ScrollInView();
        return true;
    }
    {
        TKeepBlockScope<TStyleMemo> keep(this,
                                         FParts.Options().Settings.Options.Contains(pmoNoOverwriteBlocks));
        {
            // Ends before ClearSelection, so only the temporary selection goes unpainted.
            const auto noPaint = FParts.Hold(KELVOR_PART(State.View.PaintSuppressed), true, "DeleteKey");
            if (FParts.State().Sel.Length == 0) {
                TTarget w(this);
                w.Assign(FParts.State().Nav.Caret);
                const int32_t caret = w.GetPos();
                if (AtParEnd(w)) {
                    // The break after the paragraph is two characters; at the end of the text
                    // nothing is selected.
                    if (caret < getCharCount()) setSelLength(2);
                } else {
                    // Codes in front of the next character are included, so that one press removes
                    // something visible.
                    if (GetStaticFormat())
                        while (!AtParEnd(w) && IsStyleCode(CharAt(w)))
                            w.SetPos(w.GetPos() + 1);
                    const int32_t end = w.GetPos() + (AtParEnd(w) ? 2 : 1);
                    // Limited to the text's length: if only codes are left before the end at 50,
                    // the step of 2 would give 52, and the limit brings it back to 50.
                    setSelLength(std::min(end, getCharCount()) - caret);
                }
            }
        }
        ClearSelection();
        // Fills the distance the caret has slipped left with virtual spaces: from X 200 to 160,
        // with characters 8 wide, that makes 5.
        if (!FFormat.WordWrap && FParts.Options().Settings.Options.Contains(pmoKeepColumnPos) &&
            before != NoKeepX && FParts.State().Caret.X < before)
            FParts.Set(KELVOR_PART(State.Sel.PadSpaces),
                       AnsiString(static_cast<size_t>((before - FParts.State().Caret.X) /
                                                      std::max(FMetrics.CharWidth, 1)),
                                  ' '),
                       "DeleteKey", pcNone);
    }
    ScrollInView();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// KeyPress and KeyUp

void TStyleMemo::KeyPress(char& Key) {
    TCustomControl::KeyPress(Key);
    if (FParts.State().Keys.SwallowChar) {
        // A character typed while Alt and Shift are held (a keyboard layout switch) is not text.
        FParts.Set(KELVOR_PART(State.Keys.SwallowChar), false, "KeyPress", pcNone);
        Key = 0;
        return;
    }
    const auto c = static_cast<uint8_t>(Key);
    // In a read-only memo only Ctrl+C, which arrives as character 3, gets past this check.
    if (Key == 0 || FUpdateCount > 0 || FParts.State().Mouse.Dragging ||
        FParts.Options().Settings.DisplayOnly || (FParts.Options().Settings.ReadOnly && c != 3))
        return;
    const auto scrolling = FParts.Hold(KELVOR_PART(State.View.KeyScrolling), true, "KeyPress");
    if (c == 3) {
        CopyToClipboard();
        return;
    }
    {
        // Paste (22) and cut (24) run without the keep-block bracket even when the option is on.
        // The inner block closes the bracket before the scrolling and painting below.
        TKeepBlockScope<TStyleMemo> keep(
            this, FParts.Options().Settings.Options.Contains(pmoNoOverwriteBlocks) && c != 22 && c != 24);
        TypedCharacter(Key);
    }
    ScrollInView();
    // The first character after a key release leaves painting to the normal paint message.
    // Characters that repeat while the key is held find the flag cleared and are painted at once,
    // so that the text keeps up with the typing.
    if (FParts.State().Keys.KeyUp)
        FParts.Set(KELVOR_PART(State.Keys.KeyUp), false, "KeyPress", pcNone);
    else if (HandleAllocated())
        Update();
}

void TStyleMemo::TypedCharacter(char Key) {
    const auto c = static_cast<uint8_t>(Key);
    // Noted before any change. At the paragraph's end blanks can stay virtual, and overwriting has
    // nothing to replace.
    const bool atParEnd =
        FParts.State().Nav.Caret->GetOffset() >= GetParLength(FParts.State().Nav.Caret->GetPar());
    // Control characters without a case are ignored. Backspace (8) and Ctrl+Backspace (127) end
    // here, since KeyDown has already done their work.
    if (c <= 30 || c == 127) {
        switch (c) {
        case 5:
            Invalidate();
            CheckIntegrity();
            break;
        case 9:
            if (FParts.Options().Settings.Options.Contains(pmoSmartTabs)) {
                // The selected text is put back with the blanks after it, so a smart tab does not
                // delete the selection.
                setSelText(getSelText() + SmartTabText());
            } else if (FParts.State().Sel.Length == 0 &&
                       FParts.Options().Settings.Options.Contains(pmoDiscardTrailingSpaces) && atParEnd) {
                // A virtual tab: it becomes text when something is typed after it.
                FParts.Mutate("TypedCharacter", pcNone,
                              [&](auto& p) { p.State.Sel.PadSpaces.push_back('\t'); });
                UpdateCaretInKeep();
            } else {
                setSelText("\t");
            }
            break;
        case 13:
            EnterKey();
            break;
        case 22:
            PasteFromClipboard();
            break;
        case 24:
            CutToClipboard();
            break;
        default:
            break;
        }
    } else if (Key == ' ' && FParts.State().Sel.Length == 0 &&
               FParts.Options().Settings.Options.Contains(pmoDiscardTrailingSpaces) && atParEnd) {
        // A blank typed at the paragraph's end stays virtual, so that no trailing space gets into
        // the text.
        FParts.Mutate("TypedCharacter", pcNone, [&](auto& p) { p.State.Sel.PadSpaces.push_back(' '); });
        UpdateCaretInKeep();
    } else {
        // Overwriting selects the next character so that setSelText replaces it. At the
        // paragraph's end the character is inserted instead, which keeps the break.
        if (FParts.Options().Settings.Overwrite && FParts.State().Sel.Length == 0 && !atParEnd)
            setSelLength(1);
        setSelText(AnsiString(1, Key));
    }
}

// When overwriting without a selection, Enter moves to the start of the next line and adds a break
// only on the last one. Otherwise it inserts a break, with the indentation if auto-indent applies.
void TStyleMemo::EnterKey() {
    if (FParts.Options().Settings.Overwrite && FParts.State().Sel.Length == 0) {
        const int32_t line = FParts.State().Nav.Caret->getVisibleLineNumber();
        if (line < FParagraphs->VisibleLines - 1) {
            TTarget t(this);
            t.setVisibleLineNumber(line + 1);
            setSelStart(t.GetPos());
        } else {
            setSelStart(getCharCount());
            setSelText("\r\n");
        }
        return;
    }
    if (FParts.State().Sel.Length == 0 && FParts.Options().Settings.Options.Contains(pmoAutoIndent)) {
        // The indentation of the nearest line above with text, at most the caret's column.
        AnsiString s;
        // The search starts with the caret's own line and passes over empty lines. A line of
        // blanks only is not empty, so it ends the search.
        for (int32_t l = getSelLine(); l >= 0 && s.empty(); --l)
            s = getLineString(l);
        int32_t n = 0;
        while (n < static_cast<int32_t>(s.size()) && IsBlank(s[static_cast<size_t>(n)]))
            ++n;
        // With an indentation of 4 but the caret at column 2, only 2 are carried over.
        n = std::min(n, getSelCol());
        const AnsiString indent = s.substr(0, static_cast<size_t>(std::max(n, 0)));
        if (FParts.Options().Settings.Options.Contains(pmoDiscardTrailingSpaces) &&
            FParts.State().Nav.Caret->GetOffset() >= GetParLength(FParts.State().Nav.Caret->GetPar())) {
            // Virtual blanks: they become text when something is typed after them.
            setSelText("\r\n");
            AnsiString pad;
            // Virtual blanks are spaces here, so a tab is replaced by a full tab width: with
            // TabStops 4, a tab and a space give 5 blanks.
            for (char c : indent)
                pad += c == '\t' && FFormat.TabStops > 0
                           ? AnsiString(static_cast<size_t>(FFormat.TabStops), ' ')
                           : " ";
            FParts.Set(KELVOR_PART(State.Sel.PadSpaces), pad, "EnterKey", pcNone);
            UpdateCaretInKeep();
        } else {
            setSelText("\r\n" + indent);
        }
        return;
    }
    setSelText("\r\n");
}

// Returns the spaces that bring the caret under the start of the next word in a paragraph above.
// With word wrap it returns a plain tab; in the first paragraph, or with no longer one above, it
// returns nothing.
AnsiString TStyleMemo::SmartTabText() {
    if (FFormat.WordWrap) return "\t";
    const int32_t par = FParts.State().Nav.Caret->GetParNb();
    if (par == 0) return AnsiString();
    const bool codes = GetStaticFormat();
    // Columns are compared with tabs expanded, because the same offset can stand at different
    // columns in two paragraphs.
    const int32_t a = OffsetToCol(FParts.State().Nav.Caret->GetPar(), FParts.State().Nav.Caret->GetOffset(),
                                  FFormat.TabStops, codes);
    // The nearest paragraph above that reaches beyond the caret's column.
    for (int32_t q = par - 1; q >= 0; --q) {
        const ParInfo* p = FParagraphs->getParPointers(q);
        const int32_t len = GetParLength(p);
        if (OffsetToCol(p, len, FFormat.TabStops, codes) <= a) continue;
        // Past the rest of the word there and the blanks after it.
        int32_t o = ColToOffset(p, a, FFormat.TabStops, codes);
        while (o < len && !IsBlank(p->ParText[o]))
            ++o;
        while (o < len && IsBlank(p->ParText[o]))
            ++o;
        return AnsiString(static_cast<size_t>(std::max(OffsetToCol(p, o, FFormat.TabStops, codes) - a, 0)),
                          ' ');
    }
    return AnsiString();
}

void TStyleMemo::KeyUp(uint16_t& Key, TShiftState Shift) {
    FParts.Set(KELVOR_PART(State.Keys.KeyUp), true, "KeyUp", pcNone);
    TCustomControl::KeyUp(Key, Shift);
    // Without Ctrl the drag moves the text instead of copying it, so the cursor set in KeyDown is
    // changed back.
    if (FParts.State().Mouse.Dragging && !FParts.State().Mouse.NoDrop && Key == VK_CONTROL)
        SetScreenCursor(crDrag);
}
