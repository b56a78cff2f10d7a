// The check list box: check states, their drawing and the clicks that toggle them.
#include "platform/gui/checklst.h"

#include "platform/gui/paintmarks.h"
#include "platform/rtl/typinfo.h"

// Keeps a check state beside each item position of a list box, paints it and lets the user toggle
// it. The states sit in a vector that grows only when an item is first checked, so reads past its
// end count as unchecked. Mouse and keyboard messages reach WndProc, which lets the base class act
// first and then calls ToggleChecked; that goes through SetChecked, which invalidates the item so
// that DrawItem repaints it. The constructor selects the fixed owner-drawn style on which this
// painting rests.
TCheckListBox::TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
    SetStyle(lbOwnerDrawFixed);
}

bool TCheckListBox::GetChecked(int Index) const {
    if (Index < 0 || Index >= GetItems()->GetCount() || size_t(Index) >= FChecked.size()) return false;
    return FChecked[size_t(Index)];
}

void TCheckListBox::SetChecked(int Index, bool Value) {
    // Comparing through GetChecked means that unchecking an item never set returns here without
    // growing the vector.
    if (Index < 0 || Index >= GetItems()->GetCount() || GetChecked(Index) == Value) return;
    const Paintcheck::TChangeScope change(this, "SetChecked");
    // Grows just far enough: with an empty vector, checking item 4 makes five entries, the first
    // four false.
    if (size_t(Index) >= FChecked.size()) FChecked.resize(size_t(Index) + 1, false);
    FChecked[size_t(Index)] = Value;
    if (HandleAllocated()) {
        TRect r = ItemRect(Index);
        // No background erase is asked for, because DrawItem fills the whole rectangle itself.
        Windows::InvalidateRect(GetHandle(), &r, false);
    }
}

void TCheckListBox::ToggleChecked(int Index) {
    // SetChecked would ignore a bad index too, but without this test the event would still be
    // raised for it.
    if (Index < 0 || Index >= GetItems()->GetCount()) return;
    SetChecked(Index, !GetChecked(Index));
    if (FOnClickCheck) FOnClickCheck(this);
}

void TCheckListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    TCanvas* c = GetCanvas();
    c->FillRect(Rect);
    if (Index < 0 || Index >= GetItems()->GetCount()) return;
    // At an item height of 16 this is min(13, 14) = 13, so the box covers x 2 to 14 and stays
    // inside the 16-pixel column; lower items shrink it.
    const int side = std::min(CheckWidth - 3, Rect.Height() - 2);
    TRect box = Types::Bounds(Rect.Left + 2, Rect.Top + (Rect.Height() - side) / 2, side, side);
    Windows::DrawFrameControl(c->GetHandle(), &box, DFC_BUTTON,
                              DFCS_BUTTONCHECK | (GetChecked(Index) ? DFCS_CHECKED : 0));
    TRect text = Rect;
    text.Left += CheckWidth + 2;
    AnsiString s = GetItems()->Get(Index);
    Windows::DrawText(c->GetHandle(), s.c_str(), static_cast<int>(s.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    (void)State;
}

void TCheckListBox::WndProc(TMessage& Message) {
    // The second press of a fast pair arrives as a double-click message, so both are handled;
    // otherwise two quick clicks would toggle once.
    if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) {
        const TPoint p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        // Taken before the base class handles the press, so the toggle goes to the item that was
        // under the pointer when the message arrived.
        const int index = ItemAtPos(p, true);
        TCustomListBox::WndProc(Message);
        if (index >= 0 && p.X < CheckWidth) ToggleChecked(index);
        return;
    }
    if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_SPACE) {
        TCustomListBox::WndProc(Message);
        // With no current item the index is -1, which ToggleChecked ignores.
        ToggleChecked(GetItemIndex());
        return;
    }
    TCustomListBox::WndProc(Message);
}

const TClassInfo& TCheckListBox::ClassTypeInfo() {
    static const TClassInfo info("TCheckListBox", &TCustomListBox::ClassTypeInfo(),
                                 {KELVOR_PROPERTY(TCheckListBox, BorderStyle).SetDefault(bsSingle),
                                  KELVOR_PROPERTY(TCheckListBox, IntegralHeight).SetDefault(0),
                                  KELVOR_PROPERTY(TCheckListBox, ItemHeight).SetDefault(16),
                                  KELVOR_PROPERTY(TCheckListBox, Items),
                                  KELVOR_PROPERTY(TCheckListBox, Sorted).SetDefault(0),
                                  KELVOR_PROPERTY(TCheckListBox, Style).SetDefault(lbOwnerDrawFixed),
                                  KELVOR_PROPERTY(TCheckListBox, TabStop).SetDefault(1),
                                  KELVOR_PROPERTY(TCheckListBox, ParentColor).SetDefault(0)},
                                 TypInfo::ComponentFactory<TCheckListBox>());
    return info;
}

// The comma expression turns the registration call into an initializer, so the class is registered
// during static initialization; the variable itself is never read.
[[maybe_unused]] static const bool CheckListBoxRegistered =
    (Classes::RegisterClass(TCheckListBox::ClassTypeInfo()), true);

void TCheckListBox::SetOnClickCheck(TNotifyEvent Value) {
    Paintcheck::ChangeHandler(this, FOnClickCheck, std::move(Value), "SetOnClickCheck");
}
