// Kelvor GUI layer: the framework's CheckLst unit: a list box whose items carry check boxes.
//
//     auto* list = new TCheckListBox(Form);
//     list->SetParent(Form);
//     list->GetItems()->Add("Red");
//     list->SetChecked(0, true);
//     list->SetOnClickCheck([](TObject*) { /* the user toggled an item */ });
#pragma once

#include "platform/gui/stdctrls.h"

#include <vector>

// The items are drawn owner-drawn with a check box before their text. A click on the box (or the space
// key on the current item) toggles it and raises OnClickCheck; SetChecked does not. The check states
// belong to the item positions: they are kept for items added at the end and read false for items
// never set.
class TCheckListBox : public TCustomListBox {
    KELVOR_PUBLISHED(TCheckListBox)

public:
    explicit TCheckListBox(TComponent* AOwner);
    AnsiString ClassName() const override { return "TCheckListBox"; }

    // False outside the items.
    bool GetChecked(int Index) const;
    // Ignored outside the items.
    void SetChecked(int Index, bool Value);
    const TNotifyEvent& GetOnClickCheck() const { return FOnClickCheck; }
    void SetOnClickCheck(TNotifyEvent Value);
    // The width of the check box column at the left of each item.
    static constexpr int CheckWidth = 16;
    // Toggles item Index as the user's click does (OnClickCheck included).
    void ToggleChecked(int Index);

protected:
    void DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) override;
    void WndProc(TMessage& Message) override;

private:
    std::vector<bool> FChecked;
    TNotifyEvent FOnClickCheck;
};
