// The edit's mouse input, focus and system caret, context menus, input-method text and Unicode hint.
#include "controls/standard/cledits.h"

#include "controls/foundation/cltools.h"
#include "platform/gui/forms.h"
#include "platform/gui/gdiguards.h"
#include "platform/gui/imm.h"
#include "platform/gui/menus.h"
#include "platform/gui/winmenu.h"
#include "platform/rtl/codepages.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <vector>

namespace {

// The commands of the system's edit menu.
constexpr UINT CmdUndo = 772, CmdCut = 768, CmdCopy = 769, CmdPaste = 770, CmdDelete = 771,
               CmdSelectAll = 177, CmdSelectAllOld = 1025;

using TImmGetCompositionStringW = LONG (*)(HIMC, DWORD, void*, DWORD);

} // namespace

// ---------------------------------------------------------------------------------------------------
// Mouse

void TCustomClEdit::MoveCaretToPos(int X, int Y) {
    // Turns pixels into a column and line; the line is set first because the column is measured
    // against it.
    TPoint p = CaretFromPos(TPoint{X, Y});
    SetCaretY(p.Y);
    SetCaretX(p.X);
}

void TCustomClEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    std::weak_ptr<int> alive = FLife;
    // Kept from the start, because the moves and events below come before SetFocus. At design time
    // the edit does not take the focus.
    bool takeFocus = GetEnabled() && CanFocus() && !ComponentState().Contains(csDesigning) && !Focused();
    if (takeFocus) {
        // Done before SetFocus below, since WMSetFocus scrolls to the caret: with the old caret
        // the view could jump away from the click. It also gives a right click that brings the
        // focus its caret place.
        MoveCaretToPos(X, Y);
        FParts.Set(KELVOR_PART(State.Sel.SelAnchor), FParts.State().Sel.Caret, "MouseDown", pcNone);
    }
    if (Shift.Contains(ssDouble)) {
        // The word under the mouse and the blanks after it.
        MoveCaretToPos(X, Y);
        TPoint caret = GetCaretXY();
        // GetPrevWord leaves a word's first character where it is, so a double click there selects
        // that word and not the one before.
        SetSelAnchor(GetPrevWord(caret));
        TPoint end = GetNextWord(caret);
        SetSelection(end.X, end.Y);
        // SetSelection does not move the caret, so it is put at the selection's end here.
        // MouseSelecting is not set on this branch, so it starts no drag that would reshape the
        // selected word.
        SetCaretY(end.Y);
        SetCaretX(end.X);
        RepaintText(FParts.State().View.EditRect);
    } else if (Button == mbLeft) {
        MoveCaretToPos(X, Y);
        // With Shift the anchor stays and the selection is stretched to the new caret; otherwise
        // the old selection goes and a new one can start here.
        if (Shift.Contains(ssShift)) {
            SelectTo(FParts.State().Sel.Caret);
        } else {
            DropSelection();
            FParts.Set(KELVOR_PART(State.Sel.SelAnchor), FParts.State().Sel.Caret, "MouseDown", pcNone);
        }
        TriggerSelectionChangeEvent();
        if (alive.expired()) return;
        RepaintText(FParts.State().View.EditRect);
        // From here on MouseMove extends the selection, until MouseUp clears the flag. A move with
        // the button pressed elsewhere does not select.
        FParts.Set(KELVOR_PART(State.Input.MouseSelecting), true, "MouseDown", pcNone);
    }
    if (takeFocus) SetFocus();
    // The focus change runs handlers that may destroy the edit or its window, and the capture
    // needs the window.
    if (alive.expired() || !HandleAllocated()) return;
    // With the capture the moves outside the window still come to MouseMove, so a drag can go on
    // there.
    Windows::SetCapture(GetHandle());
    if (Button == mbRight) {
        TPoint screen = ClientToScreen(TPoint{X, Y});
        if (TPopupMenu* menu = GetPopupMenu()) {
            menu->SetPopupComponent(this);
            // The inherited handler runs before the menu opens, and this branch returns below so
            // that it does not run twice.
            TClXPThemedControl::MouseDown(Button, Shift, X, Y);
            if (alive.expired()) return;
            // The handler may have exchanged the popup menu; the old pointer is used only if it is
            // still the edit's menu.
            if (menu == GetPopupMenu() && menu->GetAutoPopup()) menu->Popup(screen.X, screen.Y);
            // The menu may take the button's release, so the capture is not left for MouseUp to
            // end. A menu command may also have destroyed the edit, hence the test.
            if (!alive.expired()) Windows::ReleaseCapture();
            return;
        }
        if (FParts.Options().UseSystemMenu) {
            ShowSystemMenu(screen);
            if (alive.expired()) return;
            Windows::ReleaseCapture();
        }
    }
    TClXPThemedControl::MouseDown(Button, Shift, X, Y);
}

void TCustomClEdit::MouseMove(TShiftState Shift, int X, int Y) {
    std::weak_ptr<int> alive = FLife;
    // Has WMSetCursor choose the cursor anew with each move, so that it changes when the mouse
    // passes between the text and a scroll bar.
    if (FParts.Options().UseCustomScrollBars && FParts.Options().Multiline && HandleAllocated())
        Perform(WM_SETCURSOR, reinterpret_cast<WPARAM>(GetHandle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    if (alive.expired()) return;
    if (Shift.Contains(ssLeft) && FParts.State().Input.MouseSelecting) {
        TPoint p = CaretFromPos(TPoint{X, Y});
        // Selects from the anchor that MouseDown set. The caret moves that follow leave the anchor
        // alone, so each further move selects from the same place.
        SetSelection(p.X, p.Y);
        SetCaretY(p.Y);
        SetCaretX(p.X);
        TriggerSelectionChangeEvent();
        if (alive.expired()) return;
        RepaintText(FParts.State().View.EditRect);
    }
    TClXPThemedControl::MouseMove(Shift, X, Y);
}

void TCustomClEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    Windows::ReleaseCapture();
    FParts.Set(KELVOR_PART(State.Input.MouseSelecting), false, "MouseUp", pcNone);
    TClXPThemedControl::MouseUp(Button, Shift, X, Y);
}

void TCustomClEdit::WMCaptureChanged(TMessage& Message) {
    InheritedMessage(Message);
}

// Over the edit's own scroll bars the cursor is the bar's.
void TCustomClEdit::WMSetCursor(TWMSetCursor& Message) {
    if (FParts.Options().UseCustomScrollBars && FParts.Options().Multiline && HandleAllocated() &&
        Message.CursorWnd() == GetHandle() && Message.HitTest() == HTCLIENT) {
        TPoint p;
        // The message carries no position, so the mouse is asked for it, in screen coordinates
        // that have to be converted for ControlAtPos.
        Windows::GetCursorPos(p);
        p = ScreenToClient(p);
        if (auto* bar = dynamic_cast<TClScrollBar*>(ControlAtPos(p, true, true))) {
            Windows::SetCursor(Forms::Screen->GetCursors(bar->GetCursor()));
            // Tells Windows that the cursor is set, so that the default handling does not replace
            // it.
            Message.Message.Result = 1;
            return;
        }
    }
    InheritedMessage(Message.Message);
}

// The right button shows the menus itself (MouseDown): a context menu message from the mouse is taken
// here, or the menu would show twice. From the keyboard it goes the framework's way.
void TCustomClEdit::WMContextMenu(TWMContextMenu& Message) {
    // Windows gives -1, -1 when the menu was asked for from the keyboard.
    if (Message.Pos().X != -1 || Message.Pos().Y != -1) {
        Message.Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

// ---------------------------------------------------------------------------------------------------
// The system's edit menu

void TCustomClEdit::ShowSystemMenu(TPoint ScreenPoint) {
    if (!Cltools::IsWinNTUp || !HandleAllocated()) return;
    // The menu comes from the system's own resources; its commands arrive in WMCommand under the
    // ids named at the top.
    HMENU bar = Windows::LoadMenuA(Windows::GetModuleHandle("user32.dll"), 1);
    if (bar == nullptr) return;
    HMENU menu = Windows::GetSubMenu(bar, 0);
    if (menu != nullptr) {
        if (Cltools::IsWin2000Up) {
            // The newer systems' reading-order and control-character items do not apply to this edit.
            for (UINT id : {32769u, 32768u, 32787u})
                Windows::DeleteMenu(menu, id, MF_BYCOMMAND);
            // The position is counted in the menu as the deletions above leave it, so it must stay
            // after them.
            Windows::DeleteMenu(menu, 8, MF_BYPOSITION);
        }
        bool selected = FParts.State().Sel.HasSelection &&
                        FParts.State().Sel.SelFirst.Pos != FParts.State().Sel.SelLast.Pos;
        // Either format will do, as WMPaste falls back to the ANSI text when there is no Unicode
        // text.
        bool canPaste = !FParts.Options().ReadOnly && (Windows::IsClipboardFormatAvailable(CF_TEXT) ||
                                                       Windows::IsClipboardFormatAvailable(CF_UNICODETEXT));
        auto grey = [menu](UINT Id, bool Enabled) {
            Windows::EnableMenuItem(menu, Id, MF_BYCOMMAND | (Enabled ? MF_ENABLED : MF_GRAYED));
        };
        grey(CmdUndo, GetCanUndo());
        grey(CmdCopy, selected);
        grey(CmdCut, selected);
        grey(CmdDelete, selected);
        grey(CmdPaste, canPaste);
        // Greyed when the whole text is selected already, and also for an empty text, where both
        // lengths are 0.
        grey(CmdSelectAll, GetSelLength() != FStrings->GetTextLength());
        // The choice is not returned here but sent to the edit's window as WM_COMMAND, which
        // WMCommand handles.
        Windows::TrackPopupMenu(menu, TPM_RIGHTBUTTON, ScreenPoint.X, ScreenPoint.Y, 0, GetHandle(), nullptr);
    }
    // The submenu belongs to the bar and goes with it; it must not be destroyed separately.
    Windows::DestroyMenu(bar);
}

void TCustomClEdit::WMCommand(TMessage& Message) {
    switch (LOWORD(Message.WParam)) {
    case CmdSelectAll:
    case CmdSelectAllOld:
        SelectAll();
        break;
    case CmdCut:
        CutToClipboard();
        break;
    case CmdCopy:
        CopyToClipboard();
        break;
    case CmdPaste:
        PasteFromClipboard();
        break;
    case CmdDelete:
        // DeleteSelection does not look at ReadOnly, so it is tested here. Cut and paste make that
        // test in their own handlers.
        if (FParts.State().Sel.HasSelection && !FParts.Options().ReadOnly) DeleteSelection();
        break;
    case CmdUndo:
        Undo();
        break;
    default:
        InheritedMessage(Message);
        // Leaves without clearing Result, so that the inherited handler's answer stands.
        return;
    }
    Message.Result = 0;
}

// ---------------------------------------------------------------------------------------------------
// Focus and the system caret

void TCustomClEdit::MakeCaret() {
    if (!HandleAllocated()) return;
    TClientDC dc(GetHandle());
    // The metrics are those of the font selected in the device context, so the edit's font must be
    // in it before they are read.
    TSelectObject font(dc.Get(), GetFont()->GetHandle());
    TEXTMETRICA tm{};
    Windows::GetTextMetrics(dc.Get(), &tm);
    int width = Windows::GetSystemMetrics(SM_CXBORDER);
    if (GetFont()->GetStyle().Contains(fsBold)) width *= 2;
    // Keeps whether Windows made the caret; MoveCaret, WMSetFocus and WMKillFocus act by this
    // flag. A new caret is hidden until ShowCaret.
    FParts.Set(KELVOR_PART(State.Input.CaretCreated),
               Windows::CreateCaret(GetHandle(), nullptr, width, std::abs(tm.tmHeight)) != 0, "MakeCaret",
               pcNone);
}

void TCustomClEdit::WMSetFocus(TMessage& Message) {
    std::weak_ptr<int> alive = FLife;
    InheritedMessage(Message);
    if (alive.expired()) return;
    if (CanFocus()) {
        MakeCaret();
        if (FParts.State().Input.CaretCreated) {
            // The caret is brought to its place before it is shown, so that it does not appear
            // somewhere else first.
            ScrollCaret();
            Windows::ShowCaret(GetHandle());
        }
        if (FParts.Options().AutoSelect) SelectAll();
        if (FParts.Options().HideSelection) RepaintText(FParts.State().View.EditRect);
    }
    if (FParts.Options().Border.Flat && !IsThemeApplied()) InvalidateBorder();
}

void TCustomClEdit::WMKillFocus(TMessage& Message) {
    // Windows has one caret for each message queue, so this one goes before the inherited handler
    // runs and another control can make its own. With the flag cleared, MoveCaret does nothing
    // more.
    if (FParts.State().Input.CaretCreated) {
        Windows::DestroyCaret();
        FParts.Set(KELVOR_PART(State.Input.CaretCreated), false, "WMKillFocus", pcNone);
    }
    std::weak_ptr<int> alive = FLife;
    InheritedMessage(Message);
    if (alive.expired() || !HandleAllocated()) return;
    // With HideSelection the look of the selected text depends on the focus, so it is drawn again
    // on losing it, as it is in WMSetFocus on getting it.
    if (FParts.Options().HideSelection) RepaintText(FParts.State().View.EditRect);
    if (FParts.Options().Border.Flat && !IsThemeApplied()) InvalidateBorder();
}

void TCustomClEdit::WMEnable(TMessage& Message) {
    InheritedMessage(Message);
    if (Message.WParam != 0) {
        // Only the focused edit makes a caret again; another one gets its caret with the focus.
        if (HandleAllocated() && Focused()) MakeCaret();
    } else if (FParts.State().Input.CaretCreated) {
        Windows::DestroyCaret();
        FParts.Set(KELVOR_PART(State.Input.CaretCreated), false, "WMEnable", pcNone);
    }
}

void TCustomClEdit::WMInputLangChange(TMessage& Message) {
    Message.Result = 1;
}

// ---------------------------------------------------------------------------------------------------
// Input method

void TCustomClEdit::WMImeStartComposition(TMessage& Message) {
    if (HandleAllocated()) {
        if (HIMC imc = Windows::ImmGetContext(GetHandle())) {
            LOGFONTA font{};
            // The composition window gets the edit's font, so that the text being composed matches
            // the text around it.
            Windows::GetObject(GetFont()->GetHandle(), sizeof font, &font);
            Windows::ImmSetCompositionFontA(imc, &font);
            // At the caret, kept inside the text area between its margins.
            const TPoint caret = GetCaretXY();
            TPoint p = PosFromCaret(caret.X, caret.Y);
            TRect area = FParts.State().View.EditRect;
            area.Left += FParts.State().View.LeftMargin;
            area.Right -= FParts.State().View.RightMargin;
            COMPOSITIONFORM form;
            form.dwStyle = CFS_POINT;
            // The upper bounds are raised to the lower ones, because std::clamp needs them in
            // order. With an area from 0 to 10 and margins of 8, left is 8 and right is 2, and
            // both bounds become 8.
            form.ptCurrentPos = TPoint{std::clamp(p.X, area.Left, std::max(area.Left, area.Right)),
                                       std::clamp(p.Y, area.Top, std::max(area.Top, area.Bottom))};
            form.rcArea = area;
            Windows::ImmSetCompositionWindow(imc, &form);
            Windows::ImmReleaseContext(GetHandle(), imc);
        }
    }
    InheritedMessage(Message);
}

// The committed text goes in at the caret at once, as one undo step (with the selection it replaces)
// and without OnChange; a read-only edit takes none of it, and MaxLength bounds it as it bounds typing.
void TCustomClEdit::WMImeComposition(TMessage& Message) {
    // Without a result string the text is still being composed, and the inherited handler goes on
    // with it.
    if ((Message.LParam & GCS_RESULTSTR) == 0 || !HandleAllocated()) {
        InheritedMessage(Message);
        return;
    }
    Message.Result = 0;
    HMODULE imm = Windows::GetModuleHandle("IMM32");
    // Looked up at run time, so that a process without the library gets a null pointer here and
    // takes no text.
    auto getString = reinterpret_cast<TImmGetCompositionStringW>(
        imm != nullptr ? Windows::GetProcAddress(imm, "ImmGetCompositionStringW") : nullptr);
    HIMC imc = Windows::ImmGetContext(GetHandle());
    if (imc == nullptr || getString == nullptr) return;
    WideString text;
    // The call without a buffer gives the size in bytes. An error is negative and leaves the text
    // empty, which ends the handler below.
    LONG bytes = getString(imc, GCS_RESULTSTR, nullptr, 0);
    if (bytes > 0) {
        // One unit more than needed, kept zero. For 6 bytes there are 4 units, of which at most 3
        // are used, whatever the second call reports.
        std::vector<char16_t> buf(static_cast<size_t>(bytes) / sizeof(char16_t) + 1, 0);
        LONG got = getString(imc, GCS_RESULTSTR, buf.data(), static_cast<DWORD>(bytes));
        size_t units = got > 0 ? std::min(buf.size() - 1, static_cast<size_t>(got) / sizeof(char16_t)) : 0;
        text.assign(buf.data(), std::find(buf.data(), buf.data() + units, u'\0'));
    }
    Windows::ImmReleaseContext(GetHandle(), imc);
    if (FParts.Options().ReadOnly || text.empty()) return;
    text = ConvertCharCase(text);
    // The selection is replaced, so its length is free again: with MaxLength 10, a full text and 3
    // characters selected, 3 fit. WMPaste counts without this.
    if (!FitMaxLength(text,
                      FStrings->GetTextLength() - (FParts.State().Sel.HasSelection ? GetSelLength() : 0)))
        return;
    // The step is recorded as a typed character's is, so that the older steps keep naming the text
    // they changed once this one is undone.
    AddUndo(atGroupBreak, CaretPos(), CaretPos(), WideString());
    // Comes after the opening group break, so that the deletion falls into the same undo step as
    // the insertion. Nothing may be touched if a handler destroyed the edit.
    if (!DeleteSelection()) return;
    {
        const TBatch batch(this);
        // InsertAtCaret moves the caret behind the text, so the two ends of the undo step are its
        // return value and the caret's new position.
        const TClTextPosition at = InsertAtCaret(text);
        AddUndo(atInsert, at, CaretPos(), text);
        AddUndo(atGroupBreak, CaretPos(), CaretPos(), WideString());
    }
    RepaintText(FParts.State().View.EditRect);
}

// ---------------------------------------------------------------------------------------------------
// Hint

void TCustomClEdit::SetHint(const WideString& Value) {
    // The wide text is kept here and the framework gets the string made from it; CMHintShow hands
    // both on when the hint is shown.
    FParts.Set(KELVOR_PART(State.Text.Hint), Value, "SetHint", pcNone);
    TClXPThemedControl::SetHint(Clstrutils::CreateUnicodeHintString(Value));
}

void TCustomClEdit::CMHintShow(TCMHintShow& Message) {
    // The inherited handler goes first, so that the Unicode text is applied to the hint data as it
    // leaves them.
    InheritedMessage(Message.Message);
    if (THintInfo* info = Message.HintInfo())
        Clvclutils::ApplyUnicodeHint(*info, TClXPThemedControl::GetHint(), FParts.State().Text.Hint);
}
