// The combo box: keys, completion, mouse, wheel, focus and the messages that follow the edit's state.
#include "controls/standard/clcombos.h"

#include "platform/gui/forms.h"

#include <algorithm>

void TClComboBox::HideSelectionAndCaret() {
    if (!HandleAllocated()) return;
    // A start of -1 makes the edit drop its selection without choosing a new one.
    Perform(EM_SETSEL, static_cast<WPARAM>(-1), static_cast<LPARAM>(-1));
    Windows::HideCaret(GetHandle());
}

// ---------------------------------------------------------------------------------------------------
// Keys

void TClComboBox::KeyDown(uint16_t& Key, TShiftState Shift) {
    std::weak_ptr<int> alive = FComboLife;
    const TShortCut shortCut = Menus::ShortCut(Key, Shift);
    // Only these three modifiers count, so a mouse button held down does not spoil the comparison
    // with Alt alone.
    const TShiftState mods = Shift * TShiftState{ssShift, ssAlt, ssCtrl};
    const bool open = FComboParts.State().Selection.DroppedDown;
    // The shortcuts are tested before the built-in keys and so win over them; 0 means none is set.
    if (FComboParts.Options().ButtonShortcut != 0 && shortCut == FComboParts.Options().ButtonShortcut) {
        DropDown();
    } else if (FComboParts.Options().AltButtonShortcut != 0 &&
               shortCut == FComboParts.Options().AltButtonShortcut) {
        AltButtonClick(this);
    } else if ((Key == VK_DOWN || Key == VK_UP) && mods == TShiftState{ssAlt}) {
        DropDown();
    } else if (Key == VK_DOWN || Key == VK_UP || (open && (Key == VK_PRIOR || Key == VK_NEXT))) {
        // The list moves its row and reports it back, so the text follows also while it is closed.
        Windows::SendMessage(FListBox->GetHandle(), WM_KEYDOWN, Key, 0);
        // A zero key marks it as used, so the inherited handling below does not act on the same
        // arrow or page key.
        Key = 0;
    } else if (Key == VK_ESCAPE && open) {
        CloseUp(false);
        Key = 0;
    } else if (Key == VK_RETURN && open) {
        CloseUp(true);
        Key = 0;
    }
    // A handler freed the combo: Key belongs to the caller and can still be cleared, but the
    // inherited method must not run.
    if (alive.expired()) {
        Key = 0;
        return;
    }
    TCustomClEdit::KeyDown(Key, Shift);
}

void TClComboBox::WMKeyDown(TWMKey& Message) {
    // Return is taken before the inherited handling, so with an open list it picks the row and
    // does not reach the edit.
    if (Message.CharCode() == VK_RETURN && FComboParts.State().Selection.DroppedDown) {
        CloseUp(true);
        Message.Message.Result = 1;
        return;
    }
    std::weak_ptr<int> alive = FComboLife;
    InheritedMessage(Message.Message);
    // The edit's own key handling can bring back a selection or the caret, which this mode does
    // not show.
    if (!alive.expired() && GetReadOnly()) HideSelectionAndCaret();
}

void TClComboBox::WMChar(TWMKey& Message) {
    const uint16_t c = Message.CharCode();
    std::weak_ptr<int> alive = FComboLife;
    InheritedMessage(Message.Message);
    if (alive.expired()) return;
    // Backspace is left out because completing again would at once put back the text it has just
    // removed.
    if (FComboParts.Options().AutoCompletion && !GetReadOnly() && c != VK_BACK) DoAutoComplete();
}

void TClComboBox::DoAutoComplete() {
    const int32_t caret = GetSelStart();
    // Only the text before the caret counts as typed; whatever follows it is replaced by the
    // completion.
    const WideString prefix = GetText().substr(0, static_cast<size_t>(std::max(caret, 0)));
    if (prefix.empty()) return;
    TClWideStrings* items = GetItems();
    for (int32_t i = 0; i < items->GetCount(); ++i) {
        const WideString item = items->Get(i);
        // The comparison is case-sensitive and the first match in list order wins, also among
        // duplicates.
        if (item.size() < prefix.size() || item.compare(0, prefix.size(), prefix) != 0) continue;
        SetText(item);
        SetSelStart(caret);
        // The added part is selected so that the next typed character replaces it. Typing "fi"
        // with an item "first" leaves the caret position at 2 and selects 5 - 2 = 3 characters,
        // "rst".
        SetSelLength(static_cast<int32_t>(item.size()) - caret);
        return;
    }
}

void TClComboBox::CMDialogKey(TWMKey& Message) {
    if (FComboParts.State().Selection.DroppedDown &&
        (Message.CharCode() == VK_RETURN || Message.CharCode() == VK_ESCAPE)) {
        // Return accepts the row and Escape leaves the value alone. The result of 1 reports the
        // key as handled, so the form does not press its default or cancel button. Only Message is
        // used after the call, as the combo may be gone.
        CloseUp(Message.CharCode() == VK_RETURN);
        Message.Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

void TClComboBox::WMGetDlgCode(TMessage& Message) {
    InheritedMessage(Message);
    // Only an open list claims all keys; while it is closed, Tab and the other dialog keys keep
    // their usual navigation.
    if (FComboParts.State().Selection.DroppedDown) Message.Result |= DLGC_WANTALLKEYS;
}

// ---------------------------------------------------------------------------------------------------
// Mouse

void TClComboBox::WMLButtonDown(TWMMouse& Message) {
    if (!GetReadOnly()) {
        InheritedMessage(Message.Message);
        return;
    }
    std::weak_ptr<int> alive = FComboLife;
    // Tells the other controls to end what they have open. With the combo itself as sender, its
    // own CMCancelMode leaves the list alone, and the toggle below decides.
    SendCancelMode(this);
    if (alive.expired()) return;
    if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
    if (!FControlStyle.Contains(csNoStdEvents))
        MouseDown(mbLeft, Controls::KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
    if (alive.expired()) return;
    // The state is read after MouseDown, as a handler may have opened or closed the list in the
    // meantime.
    SetDroppedDown(!FComboParts.State().Selection.DroppedDown);
    if (alive.expired()) return;
    HideSelectionAndCaret();
}

void TClComboBox::WMLButtonUp(TWMMouse& Message) {
    const TShiftState shift = Controls::KeysToShiftState(Message.Keys());
    for (TClComboButton* button : {FDropButton, FAltButton}) {
        if (!button->GetPressed()) continue;
        // The press captured the mouse for the combo's window, so the point is in the combo's
        // coordinates and is shifted into the button's: x 140 with the button at 130 becomes 10.
        // The return follows at once because the click may free the combo.
        button->MouseUp(mbLeft, shift, Message.XPos() - button->GetLeft(), Message.YPos() - button->GetTop());
        return;
    }
    if (GetReadOnly()) {
        std::weak_ptr<int> alive = FComboLife;
        MouseUp(mbLeft, shift, Message.XPos(), Message.YPos());
        if (!alive.expired()) HideSelectionAndCaret();
        return;
    }
    InheritedMessage(Message.Message);
}

void TClComboBox::WMLButtonDblClk(TWMMouse& Message) {
    if (!GetReadOnly()) {
        InheritedMessage(Message.Message);
        return;
    }
    // The list is not toggled here, since the first press of the double click has already done so.
    Message.Message.Result = 0;
    std::weak_ptr<int> alive = FComboLife;
    MouseDown(mbMiddle, Controls::KeysToShiftState(Message.Keys()) + TShiftState{ssDouble}, Message.XPos(),
              Message.YPos());
    if (!alive.expired()) HideSelectionAndCaret();
}

void TClComboBox::WMMouseWheel(TWMMouseWheel& Message) {
    Message.Message.Result = 1;
    // The division drops movements smaller than a full notch of 120, and a turn away from the user
    // counts as positive.
    const int32_t steps = Message.WheelDelta() / 120;
    if (steps == 0) return;
    const int32_t count = GetItems()->GetCount();
    if (FComboParts.State().Selection.DroppedDown) {
        const int32_t to = FListBox->GetItemIndex() - steps;
        if (to >= 0 && to < count) FListBox->SetItemIndex(to);
    } else {
        const int32_t to = FComboParts.State().Selection.ItemIndex - steps;
        // A target outside the items is ignored, not clamped: from row 1, three steps up give -2
        // and nothing moves. From -1, one step down selects item 0.
        if (to >= 0 && to < count) SetItemIndex(to);
    }
}

// In drop-down-list mode the right button is no edit's: the framework's own context-menu handling.
void TClComboBox::WMContextMenu(TWMContextMenu& Message) {
    if (GetReadOnly()) {
        // The handler search starts at the themed base class, which passes over the edit's own
        // context menu.
        DispatchFrom(&TClXPThemedControl::ClassMessages(), Message.Message);
        return;
    }
    InheritedMessage(Message.Message);
}

void TClComboBox::WMSetCursor(TWMSetCursor& Message) {
    if (GetReadOnly()) {
        Windows::SetCursor(Forms::Screen->GetCursors(crArrow));
        // A result of 1 ends the cursor handling, so the edit's text cursor does not replace the
        // arrow.
        Message.Message.Result = 1;
        return;
    }
    InheritedMessage(Message.Message);
}

void TClComboBox::Click() {
    std::weak_ptr<int> alive = FComboLife;
    TCustomClEdit::Click();
    // OnClick handlers run first and still see the list open; it then closes without taking its
    // row.
    if (!alive.expired() && FComboParts.State().Selection.DroppedDown) CloseUp(false);
}

void TClComboBox::ButtonClick(TObject*) {
    std::weak_ptr<int> alive = FComboLife;
    if (!Focused() && CanFocus()) SetFocus();
    // DropDown toggles, so a click on the button while the list is open closes it.
    if (!alive.expired()) DropDown();
}

void TClComboBox::AltButtonClick(TObject*) {
    // Also reached from KeyDown by the shortcut. The button is raised and redrawn before the
    // event, as the handler may take long or free the combo.
    FAltButton->SetDown(false);
    FAltButton->Repaint();
    FComboParts.Fire(FComboParts.Events().OnAltButtonClick, "OnAltButtonClick", this);
}

// ---------------------------------------------------------------------------------------------------
// Focus and state

void TClComboBox::WMSetFocus(TMessage& Message) {
    FDropButton->SetFocused(true);
    std::weak_ptr<int> alive = FComboLife;
    InheritedMessage(Message);
    if (alive.expired() || !GetReadOnly() || !HandleAllocated()) return;
    // The edit creates its caret in the inherited handling, so it can only be hidden after that.
    Windows::HideCaret(GetHandle());
    // The highlight that shows the focus.
    Invalidate();
}

void TClComboBox::WMKillFocus(TMessage& Message) {
    if (HandleAllocated()) {
        std::weak_ptr<int> alive = FComboLife;
        // The list closes before the inherited handling, without changing the selection. CloseUp
        // raises OnDropDown, hence the check that follows.
        if (FDropDownForm->GetVisible()) CloseUp(false);
        if (alive.expired()) return;
        FDropButton->SetFocused(false);
    }
    std::weak_ptr<int> alive = FComboLife;
    InheritedMessage(Message);
    // Repaints to remove the highlight that showed the focus.
    if (!alive.expired() && GetReadOnly() && HandleAllocated()) Invalidate();
}

void TClComboBox::CMEnabledChanged(TMessage& Message) {
    InheritedMessage(Message);
    UpdateDropButtonState();
    // A drop-down list's text changes colour with the state.
    if (FComboParts.Options().Style == csDropDownList) FComboParts.Changed("CMEnabledChanged", pcPaint);
}

void TClComboBox::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    FListBox->GetFont()->Assign(GetFont());
    FListBox->GetSelectedFont()->Assign(GetFont());
    // Assign copies the colour as well, so the selected row's colour has to be set after it.
    FListBox->GetSelectedFont()->SetColor(clHighlightText);
    Invalidate();
}

void TClComboBox::CNCommand(TMessage& Message) {
    if (HIWORD(Message.WParam) == 1024 && GetReadOnly()) {
        // In this mode the notification stops here, with the caret hidden again, and is not passed
        // on to the edit.
        if (HandleAllocated()) Windows::HideCaret(GetHandle());
        return;
    }
    InheritedMessage(Message);
}

void TClComboBox::WMThemeChanged(TMessage& Message) {
    RecreateWnd();
    Message.Result = 1;
}
