// The edit's keyboard input: dialog codes, the key translation to UTF-16, caret movement and editing
// keys, typed characters.
#include "controls/standard/cledits.h"

#include "controls/foundation/clstrutils.h"
#include "controls/foundation/cltools.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>

using namespace Cledits;

namespace {

// The dead characters and the vowels each composes with: such a pair becomes one character of the code
// page, which the key's own WM_CHAR carries.
bool ComposesWithDeadChar(uint8_t Dead, char16_t C) {
    auto in = [C](const char16_t* Set) {
        for (const char16_t* p = Set; *p != 0; ++p)
            if (*p == C) return true;
        return false;
    };
    switch (Dead) {
    case 96:  // grave
    case 94:  // circumflex
    case 126: // tilde
        return in(u"AEIOUaeiou");
    case 180: // acute
        return in(u"AEIOUaeiouYy");
    case 168: // diaeresis
        return in(u"AEIOUaeiouy");
    default:
        return false;
    }
}

using TToUnicodeProc = int (*)(UINT, UINT, const uint8_t*, char16_t*, int, UINT);

} // namespace

void TCustomClEdit::WMGetDlgCode(TMessage& Message) {
    InheritedMessage(Message);
    LRESULT code = (Message.Result & ~DLGC_WANTALLKEYS) | DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTCHARS;
    if (FParts.Options().WantTabs) code |= DLGC_WANTTAB;
    if (FParts.Options().HandleDialogKeys || (FParts.Options().Multiline && FParts.Options().WantReturns))
        code |= DLGC_WANTALLKEYS;
    Message.Result = code;
}

void TCustomClEdit::WMDeadChar(TMessage& Message) {
    FParts.Set(KELVOR_PART(State.Input.PendingDeadChar), static_cast<uint8_t>(Message.WParam & 0xFF),
               "WMDeadChar", pcNone);
    Message.Result = 0;
}

void TCustomClEdit::WMKeyDown(TWMKey& Message) {
    FParts.Set(KELVOR_PART(State.Input.SkipUnits), 0, "WMKeyDown", pcNone);
    TranslateKey(Message);
    InheritedMessage(Message.Message);
}

// Asks the keyboard what the key types, so that characters outside the ANSI code page (and several
// characters of one key) reach KeyPress as PendingChars.
void TCustomClEdit::TranslateKey(TWMKey& Message) {
    uint16_t vk = Message.CharCode();
    if (!Cltools::IsWinNTUp || FToUnicode == nullptr || vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN ||
        vk == VK_ESCAPE)
        return;
    uint8_t state[256];
    if (!Windows::GetKeyboardState(state) || (state[VK_CONTROL] & 0x80) != 0) return;
    if (vk >= 96 && vk <= 105) vk = static_cast<uint16_t>(vk - 48); // keypad digits
    char16_t buf[5] = {};
    auto toUnicode = reinterpret_cast<TToUnicodeProc>(FToUnicode);
    int n = toUnicode(vk, static_cast<UINT>(Message.KeyData()), state, buf, 5, 0);
    uint8_t dead = 0;
    FParts.Mutate("TranslateKey", pcNone, [&](auto& p) {
        TClEditInput& in = p.State.Input;
        if (n >= 2) {
            in.PendingChars.assign(buf, buf + std::min(n, 5));
            if (in.PendingDeadChar == 0) {
                in.HasPendingChars = true;
            } else if (in.DeadKeyCount >= 1) {
                in.HasPendingChars = true;
                dead = in.PendingDeadChar;
                in.PendingDeadChar = 0;
                in.DeadKeyCount = 0;
            } else {
                ++in.DeadKeyCount;
            }
        } else if (n == 1 && in.PendingDeadChar != 0) {
            if (!ComposesWithDeadChar(in.PendingDeadChar, buf[0])) {
                in.PendingChars =
                    WideString(1, Codepages::AnsiCharToWide(static_cast<char>(in.PendingDeadChar)));
                in.PendingChars.push_back(buf[0]);
                in.HasPendingChars = true;
            }
            in.PendingDeadChar = 0;
        }
    });
    // The dead key's character is sent on once what the key types is stored.
    if (dead != 0) Perform(WM_CHAR, dead, 0);
}

// The window takes typed text as UTF-16 units: KeyPress sees the unit's ANSI form (as handlers expect)
// and inserts the unit itself unless a handler changed the character. The units of a key whose whole
// text was inserted from PendingChars are not inserted again.
void TCustomClEdit::WMChar(TWMKey& Message) {
    char16_t unit = static_cast<char16_t>(Message.CharCode());
    if (FParts.State().Input.SkipUnits > 0 && unit >= 32) {
        FParts.Set(KELVOR_PART(State.Input.SkipUnits), FParts.State().Input.SkipUnits - 1, "WMChar", pcNone);
        Message.Result = 0;
        return;
    }
    bool pending = FParts.State().Input.HasPendingChars;
    int32_t pendingUnits = static_cast<int32_t>(FParts.State().Input.PendingChars.size());
    char ansi = '?';
    if (unit < 0x80)
        ansi = static_cast<char>(unit);
    else if (IsHighSurrogate(unit) || IsLowSurrogate(unit) || !Codepages::TryWideCharToAnsi(unit, ansi))
        ansi = '?';
    Message.SetCharCode(static_cast<uint8_t>(ansi));
    const std::weak_ptr<int> alive = FLife;
    {
        // KeyPress reads the unit while this message is handled (a handler may free the edit).
        FParts.Set(KELVOR_PART(State.Input.CharUnit), unit, "WMChar", pcNone);
        const TScopeExit done([this, &alive] {
            if (!alive.expired()) FParts.Set(KELVOR_PART(State.Input.CharUnit), 0, "WMChar", pcNone);
        });
        InheritedMessage(Message.Message);
    }
    if (alive.expired()) return;
    if (pending && pendingUnits >= 2)
        FParts.Set(KELVOR_PART(State.Input.SkipUnits), pendingUnits - 1, "WMChar", pcNone);
}

// ---------------------------------------------------------------------------------------------------
// KeyDown

void TCustomClEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
    // A handler may free the edit: Key 0 then tells the framework that the key was taken, so that it
    // touches the edit no more.
    std::weak_ptr<int> alive = FLife;
    TClXPThemedControl::KeyDown(Key, Shift);
    if (alive.expired()) {
        Key = 0;
        return;
    }
    if (FParts.State().Input.MouseSelecting) return;
    if (!FParts.Options().Multiline) {
        switch (Key) {
        case VK_PRIOR:
            Key = VK_HOME;
            break;
        case VK_NEXT:
            Key = VK_END;
            break;
        case VK_UP:
            Key = VK_LEFT;
            break;
        case VK_DOWN:
            Key = VK_RIGHT;
            break;
        case VK_RETURN:
            Key = 0;
            break;
        default:
            break;
        }
    }
    if (FParts.Options().RTLContent) {
        switch (Key) {
        case VK_END:
            Key = VK_HOME;
            break;
        case VK_HOME:
            Key = VK_END;
            break;
        case VK_LEFT:
            Key = VK_RIGHT;
            break;
        case VK_RIGHT:
            Key = VK_LEFT;
            break;
        default:
            break;
        }
    }
    TShiftState mods = Shift * TShiftState{ssShift, ssAlt, ssCtrl};
    if (Key == VK_RETURN && (mods == TShiftState{ssCtrl} || mods == TShiftState{ssShift})) mods = {};
    if (mods == TShiftState{}) {
        PlainKey(Key);
    } else if (mods == TShiftState{ssCtrl}) {
        CtrlKey(Key);
    } else {
        if (mods == TShiftState{ssShift} || mods == TShiftState{ssShift, ssCtrl})
            ShiftKey(Key, mods.Contains(ssCtrl));
        if (!alive.expired()) TClXPThemedControl::KeyDown(Key, Shift);
    }
    if (alive.expired()) Key = 0;
}

int32_t TCustomClEdit::CaretLineLength() {
    const int32_t y = GetCaretY();
    return static_cast<int32_t>(LineText(y).size());
}

// The caret one character left or right of where it is, a surrogate pair counted as one character.
int32_t TCustomClEdit::CharStep(bool Forward) const {
    if (FStrings->ParagraphCount() == 0) return 1;
    const TClTextPosition pos = FStrings->Clamp(CaretPos());
    const WideString& t = FStrings->Paragraph(pos.Para)->GetTextStr();
    const int32_t o = pos.Offset;
    return InsidePair(t, static_cast<size_t>(Forward ? o + 1 : std::max(o - 1, 0))) ? 2 : 1;
}

// Moves the caret as a navigation key does; false for a key that moves nothing. Vertical moves keep
// the column on the new line's text.
bool TCustomClEdit::NavigateKey(uint16_t Key, bool Ctrl) {
    auto toLineEnd = [this] {
        const auto endKey = FParts.Hold(KELVOR_PART(State.Sel.EndKeyMove), true, "NavigateKey");
        SetCaretX(CaretLineLength());
    };
    switch (Key) {
    case VK_PRIOR:
        SetCaretY(GetCaretY() - FParts.State().View.LinesPerPage);
        break;
    case VK_NEXT:
        SetCaretY(GetCaretY() + FParts.State().View.LinesPerPage);
        break;
    case VK_UP:
        SetCaretY(GetCaretY() - 1);
        break;
    case VK_DOWN:
        SetCaretY(GetCaretY() + 1);
        break;
    case VK_HOME:
        if (Ctrl) SetCaretY(0);
        SetCaretX(0);
        break;
    case VK_END:
        if (Ctrl) SetCaretY(std::max(0, FStrings->GetParaCount() - 1));
        toLineEnd();
        break;
    case VK_LEFT:
        if (Ctrl)
            SetCaretXY(GetPrevWord(TPoint{GetCaretX() - 1, GetCaretY()}));
        else
            SetCaretX(GetCaretX() - CharStep(false));
        break;
    case VK_RIGHT:
        if (Ctrl)
            SetCaretXY(GetNextWord(GetCaretXY()));
        else
            SetCaretX(GetCaretX() + CharStep(true));
        break;
    default:
        return false;
    }
    return true;
}

void TCustomClEdit::DropSelection() {
    if (!FParts.State().Sel.HasSelection) return;
    FParts.Mutate("DropSelection", pcNone, [](auto& p) {
        p.State.Sel.HasSelection = false;
        p.State.Sel.SelFirst = p.State.Sel.SelLast = p.State.Sel.SelAnchor;
    });
    InvalidateText();
}

void TCustomClEdit::InvalidateText() {
    if (HandleAllocated()) Windows::InvalidateRect(GetHandle(), &FParts.State().View.EditRect, false);
}

void TCustomClEdit::PlainKey(uint16_t& Key) {
    switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT: {
        DropSelection();
        NavigateKey(Key, false);
        FParts.Set(KELVOR_PART(State.Sel.SelAnchor), FParts.State().Sel.Caret, "PlainKey", pcNone);
        TriggerSelectionChangeEvent();
        break;
    }
    case VK_BACK:
    case VK_DELETE:
    case VK_RETURN:
    case VK_TAB: {
        if (FParts.Options().ReadOnly) break;
        // Deleting a selection raises its event, whose handler may free the edit.
        const std::weak_ptr<int> alive = FLife;
        if (Key == VK_BACK) BackspaceKey();
        if (Key == VK_DELETE) DeleteKey();
        if (Key == VK_RETURN) EnterKey();
        if (Key == VK_TAB) TabKey();
        if (alive.expired()) break;
        AfterEdit();
        break;
    }
    default:
        break;
    }
}

void TCustomClEdit::ShiftKey(uint16_t& Key, bool Ctrl) {
    if (!Ctrl && (Key == VK_DELETE || Key == VK_INSERT)) {
        PerformChange(Key == VK_DELETE ? WM_CUT : WM_PASTE);
        Key = 0;
        return;
    }
    // The selection grows from the anchor to wherever the key moves the caret.
    if (!NavigateKey(Key, Ctrl)) return;
    SelectTo(FParts.State().Sel.Caret);
    RepaintText(FParts.State().View.EditRect);
}

void TCustomClEdit::CtrlKey(uint16_t& Key) {
    switch (Key) {
    case 'C':
    case VK_INSERT:
        Perform(WM_COPY, 0, 0);
        Key = 0;
        break;
    case 'X':
    case 'V':
        PerformChange(Key == 'X' ? WM_CUT : WM_PASTE);
        Key = 0;
        break;
    case 'Z':
        if (!FParts.Options().ReadOnly) {
            WideString before = GetText();
            std::weak_ptr<int> alive = FLife;
            Undo();
            if (!alive.expired() && FParts.Options().NotifyUserChangeOnly && GetText() != before) Change();
        }
        Key = 0;
        break;
    case 'A':
        SelectAll();
        Key = 0;
        break;
    case VK_BACK:
    case VK_DELETE:
        if (!FParts.Options().ReadOnly) DeleteWord(Key == VK_DELETE);
        break;
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT: {
        DropSelection();
        NavigateKey(Key, true);
        FParts.Set(KELVOR_PART(State.Sel.SelAnchor), FParts.State().Sel.Caret, "CtrlKey", pcNone);
        if (Key == VK_LEFT || Key == VK_RIGHT) {
            TriggerSelectionChangeEvent();
            RepaintText(FParts.State().View.EditRect);
        }
        break;
    }
    default:
        break;
    }
}

// Sends the edit a clipboard message from the keyboard; raises OnChange when the text changed and the
// message handler leaves that to the keyboard (NotifyUserChangeOnly).
void TCustomClEdit::PerformChange(UINT Msg) {
    WideString before = GetText();
    std::weak_ptr<int> alive = FLife;
    Perform(Msg, 0, 0);
    if (!alive.expired() && FParts.Options().NotifyUserChangeOnly && GetText() != before) Change();
}

// Ctrl+Backspace and Ctrl+Delete: the selection, then the text to the previous word's start or to the
// next word's start. The deletion counts as an edit (Modified, OnChange).
void TCustomClEdit::DeleteWord(bool Forward) {
    WideString before = GetText();
    if (!DeleteSelection()) return;
    const TPoint caret = GetCaretXY();
    const TPoint to = Forward ? GetNextWord(caret) : GetPrevWord(TPoint{caret.X - 1, caret.Y});
    FParts.Set(KELVOR_PART(State.Sel.SelAnchor), FParts.State().Sel.Caret, "DeleteWord", pcNone);
    SetSelection(to.X, to.Y);
    if (!DeleteSelection() || GetText() == before) return;
    FParts.Set(KELVOR_PART(State.Text.Modified), true, "DeleteWord", pcNone);
    InvalidateText();
    Change();
}

// ---------------------------------------------------------------------------------------------------
// Editing keys

void TCustomClEdit::MoveCaretAfterEdit(TClTextPosition P) {
    // At a wrap point the caret shows at the start of the later line, where the next character goes.
    PlaceCaret(TClEditPlace{P, true}, true, true);
}

void TCustomClEdit::TopLineWhenAllFit() {
    if (FStrings->GetParaCount() <= FParts.State().View.LinesPerPage) SetTopLine(0);
}

void TCustomClEdit::BackspaceKey() {
    if (FParts.State().Sel.HasSelection) {
        DeleteSelection();
        return;
    }
    const TBatch batch(this);
    const TClTextPosition pos = FStrings->Clamp(CaretPos());
    if (pos.Offset == 0) {
        if (pos.Para == 0) {
            // At the very start: an empty first paragraph goes when others follow; nothing is recorded.
            if (FStrings->ParagraphCount() > 1 && FStrings->Paragraph(0)->TextLength() == 0)
                FStrings->Delete(0);
            MoveCaretAfterEdit(TClTextPosition{});
            return;
        }
        // Joins the paragraph to the previous one.
        const TClTextPosition after{FStrings->Paragraph(pos.Para - 1)->TextLength(), pos.Para - 1};
        FStrings->RemoveRange(after, pos);
        AddUndo(atBackSpace, pos, after, u"\r\n");
        MoveCaretAfterEdit(after);
        TopLineWhenAllFit();
        return;
    }
    const int32_t n = CharStep(false);
    const TClTextPosition after{pos.Offset - n, pos.Para};
    const WideString removed =
        FStrings->Paragraph(pos.Para)->GetTextStr().substr(size_t(after.Offset), size_t(n));
    FStrings->RemoveRange(after, pos);
    AddUndo(atBackSpace, pos, after, removed);
    MoveCaretAfterEdit(after);
    TopLineWhenAllFit();
}

void TCustomClEdit::DeleteKey() {
    if (FParts.State().Sel.HasSelection) {
        DeleteSelection();
        return;
    }
    const TBatch batch(this);
    const TClTextPosition pos = FStrings->Clamp(CaretPos());
    const int32_t length = FStrings->ParagraphCount() > 0 ? FStrings->Paragraph(pos.Para)->TextLength() : 0;
    if (pos.Offset < length) {
        const int32_t n = CharStep(true);
        AddUndo(atDelete, pos, pos,
                FStrings->Paragraph(pos.Para)->GetTextStr().substr(size_t(pos.Offset), size_t(n)));
        FStrings->RemoveRange(pos, TClTextPosition{pos.Offset + n, pos.Para});
    } else if (pos.Para + 1 < FStrings->ParagraphCount()) {
        AddUndo(atDelete, pos, pos, u"\r\n");
        FStrings->RemoveRange(pos, TClTextPosition{0, pos.Para + 1});
    }
    MoveCaretAfterEdit(pos);
    TopLineWhenAllFit();
}

// Enter splits the paragraph at the caret's text position: one break, also at the start of a wrapped
// continuation line (where the caret's column is 0 but its offset is not).
void TCustomClEdit::EnterKey() {
    if (!FParts.Options().Multiline) return;
    if (FParts.Options().MaxLength != 0 && FStrings->GetTextLength() >= FParts.Options().MaxLength - 1)
        return;
    if (!DeleteSelection()) return;
    const TBatch batch(this);
    const TClTextPosition before = InsertAtCaret(u"\r\n");
    AddUndo(atInsert, before, CaretPos(), WideString());
}

void TCustomClEdit::TabKey() {
    if (FParts.Options().MaxLength != 0 && FStrings->GetTextLength() >= FParts.Options().MaxLength) return;
    if (!DeleteSelection()) return;
    const TBatch batch(this);
    const TClTextPosition before = InsertAtCaret(u"\t");
    AddUndo(atInsert, before, CaretPos(), FParts.State().Text.TabString);
}

void TCustomClEdit::AfterEdit() {
    if (FParts.Options().MaxLength != 0 && FStrings->GetTextLength() > FParts.Options().MaxLength) {
        InvalidateText();
        return;
    }
    FParts.Set(KELVOR_PART(State.Text.Modified), true, "AfterEdit", pcNone);
    InvalidateText();
    std::weak_ptr<int> alive = FLife;
    Change();
    if (alive.expired()) return;
    TriggerSelectionChangeEvent();
    if (alive.expired()) return;
    ScheduleLayout();
}

// ---------------------------------------------------------------------------------------------------
// Typed characters

WideString TCustomClEdit::ConvertCharCase(const WideString& S) const {
    switch (FParts.Options().CharCase) {
    case eecUpperCase:
        return Clstrutils::WideUpperCase(S);
    case eecLowerCase:
        return Clstrutils::WideLowerCase(S);
    default:
        return S;
    }
}

void TCustomClEdit::KeyPress(char& Key) {
    const char arrived = Key;
    char changed = Key;
    std::weak_ptr<int> alive = FLife;
    TClXPThemedControl::KeyPress(changed);
    if (alive.expired()) {
        Key = 0;
        return;
    }
    Key = changed;
    if (arrived == 0 || arrived == 8 || arrived == 9 || arrived == 13 || arrived == 27 || arrived == 127)
        return;
    if (FParts.State().Input.MouseSelecting) return;
    const TClEditInput& in = FParts.State().Input;
    auto dropPending = [this] {
        FParts.Mutate("KeyPress", pcNone, [](auto& p) {
            p.State.Input.PendingChars.clear();
            p.State.Input.HasPendingChars = false;
        });
    };
    if (FParts.Options().ReadOnly || static_cast<uint8_t>(changed) < 32) {
        dropPending();
        return;
    }
    if (FParts.Options().MaxLength > 0 && FStrings->GetTextLength() >= FParts.Options().MaxLength &&
        !FParts.State().Sel.HasSelection) {
        dropPending();
        return;
    }
    // The text: the keyboard translation's, else the typed UTF-16 unit (unless a handler changed the
    // character), else the character through the ANSI code page.
    WideString text;
    if (Cltools::IsWinNTUp && in.HasPendingChars) {
        text = in.PendingChars;
        dropPending();
    } else if (FParts.State().Input.CharUnit != 0 && changed == arrived) {
        text = WideString(1, FParts.State().Input.CharUnit);
    } else {
        text = WideString(1, Codepages::AnsiCharToWide(changed));
    }
    text = ConvertCharCase(text);
    // A key that types several units (a surrogate pair, a dead key with a letter it does not combine
    // with) goes in only as far as MaxLength leaves room, never half a pair.
    if (text.size() > 1 && !FitMaxLength(text, FStrings->GetTextLength() -
                                                   (FParts.State().Sel.HasSelection ? GetSelLength() : 0)))
        return;
    if (text.size() == 1 && text[0] < 0x100) Key = Codepages::WideCharToAnsi(text[0]);
    InsertTyped(text);
    if (alive.expired()) Key = 0;
}

// Inserts typed text at the caret as one undo group, over the selection.
void TCustomClEdit::InsertTyped(const WideString& Text) {
    AddUndo(atGroupBreak, CaretPos(), CaretPos(), WideString());
    if (!DeleteSelection()) return;
    {
        const TBatch batch(this);
        TClTextPosition at;
        if (FParts.Options().RTLContent) {
            // Right-to-left lines are typed from their end: the text goes in at the mirrored column of
            // the caret's display line and the caret keeps its offset.
            const TPoint caret = GetCaretXY();
            const int32_t length = static_cast<int32_t>(LineText(caret.Y).size());
            const TClLineLocation loc = FStrings->LaidOutLocation(caret.Y);
            at = TClTextPosition{FStrings->Paragraph(loc.Para)->LineStart(loc.Line) +
                                     std::clamp(length - caret.X, 0, length),
                                 loc.Para};
            const TClTextPosition keep = CaretPos();
            const TClTextPosition after = FStrings->InsertAt(at, Text);
            AddUndo(atInsert, at, after, Text);
            MoveCaretAfterEdit(keep);
        } else {
            at = InsertAtCaret(Text);
            AddUndo(atInsert, at, CaretPos(), Text);
        }
        // The group is closed before the events: a handler's own edits are steps of their own.
        AddUndo(atGroupBreak, CaretPos(), CaretPos(), WideString());
        FParts.Set(KELVOR_PART(State.Text.Modified), true, "InsertTyped", pcNone);
    }
    std::weak_ptr<int> alive = FLife;
    Change();
    if (alive.expired()) return;
    TriggerSelectionChangeEvent();
    if (alive.expired()) return;
    InvalidateText();
}
