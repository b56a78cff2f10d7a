// The combo box: opening and closing the list, the pop-up's size and place.
#include "controls/standard/clcombos.h"

#include "platform/rtl/scopeguard.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------------
// Geometry

int32_t TClComboBox::DropDownHeight() {
    // The rows' height as the list's window measures them with its font.
    FListBox->HandleNeeded();
    // The guards keep the list's answers from moving the text while the rows are counted.
    int32_t count = 0;
    {
        // Both holds last only for the inner block, so the flags are back to their former values
        // before the height is worked out.
        const auto noTextSync =
            FComboParts.Hold(KELVOR_PART(State.Selection.NoTextSync), true, "DropDownHeight");
        const auto inListClick =
            FComboParts.Hold(KELVOR_PART(State.Selection.InListClick), true, "DropDownHeight");
        count = GetItems()->GetCount();
    }
    const int32_t itemHeight = GetItemHeight();
    // An empty list still gets one row, so the pop-up never shrinks to its frame. With 20 items of
    // height 16 and DropDownCount 8, the rows take 8 * 16 = 128 pixels.
    const int32_t rows = count == 0 ? 1 : std::min(count, FComboParts.Options().DropDownCount);
    return rows * itemHeight + 2 * Windows::GetSystemMetrics(SM_CYBORDER) +
           Windows::GetSystemMetrics(SM_CYHSCROLL);
}

TRect TClComboBox::DropDownBounds() {
    // Zero and negative widths both mean the combo's own width.
    const int32_t width =
        FComboParts.Options().DropDownWidth > 0 ? FComboParts.Options().DropDownWidth : GetWidth();
    const int32_t height = DropDownHeight();
    // The combo's bottom-right corner on the screen.
    TPoint corner{GetLeft() + GetWidth(), GetTop() + GetHeight()};
    // Left and Top are relative to the parent, so it is the parent that converts them to screen
    // coordinates.
    if (GetParent() != nullptr) corner = GetParent()->ClientToScreen(corner);
    // Right-justified lines up the right edges, any other value the left ones. For a combo at 100
    // to 250 and a 200-pixel list, x is 50 or 100.
    const int32_t x =
        corner.X - (FComboParts.Options().DropDownAlignment == taRightJustify ? width : GetWidth());
    int32_t y = corner.Y;
    // Where the screen ends below the combo the list opens above it.
    const int32_t screenHeight =
        Forms::Screen != nullptr ? Forms::Screen->GetHeight() : Windows::GetSystemMetrics(SM_CYSCREEN);
    // The combo's height is subtracted too, so that the list ends at its top edge. With the bottom
    // at 1000, a 24-pixel combo, a 180-pixel list and a 1080-pixel screen, 1180 is too far down
    // and y becomes 796.
    if (y + height > screenHeight) y = y - height - GetHeight();
    if (FComboParts.Options().AdjustDropDownPos) {
        // Kept inside the combo's form where the room above the combo allows.
        if (TCustomForm* form = Forms::GetParentForm(this); form != nullptr && form->HandleAllocated()) {
            const TPoint clientTop = form->ClientToScreen(TPoint{0, 0});
            const int32_t clientBottom = clientTop.Y + form->GetClientHeight();
            const int32_t above = y - GetHeight() - height;
            if (y + height > clientBottom && above >= clientTop.Y) y = above;
        }
    }
    return Types::Bounds(x, y, width, height);
}

// ---------------------------------------------------------------------------------------------------
// Opening and closing

void TClComboBox::DoDropDown() {
    // Raised by DropDown before the list shows and by CloseUp at its end; a handler can tell them
    // apart by GetDroppedDown.
    FComboParts.Fire(FComboParts.Events().OnDropDown, "OnDropDown", this);
}

void TClComboBox::SetDroppedDown(bool Value) {
    // DropDown toggles, so it may only be called when the state differs. Setting true can still
    // leave the list closed, for instance when CanDrop is off.
    if (Value != FComboParts.State().Selection.DroppedDown) DropDown();
}

void TClComboBox::DropDown() {
    if (FDropDownForm->GetVisible()) {
        CloseUp(false);
        return;
    }
    if (!FComboParts.Options().CanDrop) {
        FDropButton->SetDown(false);
        return;
    }
    // Taking the focus and raising OnDropDown can run handlers that free the combo, so members are
    // touched afterwards only if this has not expired.
    std::weak_ptr<int> alive = FComboLife;
    if (!Focused() && CanFocus()) SetFocus();
    if (alive.expired()) return;
    if (GetReadOnly()) HideSelectionAndCaret();
    FComboParts.Set(KELVOR_PART(State.Selection.DroppedDown), true, "DropDown", pcNone);
    // The event comes before the bounds are computed, so items a handler adds here are counted in
    // the pop-up's height.
    DoDropDown();
    if (alive.expired() || !FComboParts.State().Selection.DroppedDown) return;
    const TRect r = DropDownBounds();
    FDropDownForm->SetBounds(r.Left, r.Top, r.Width(), r.Height());
    FListBox->SetItemIndex(FComboParts.State().Selection.ItemIndex);
    HWND popup = FDropDownForm->GetHandle();
    // Shown without activation: the combo must keep the focus, as WMKillFocus closes the list.
    Windows::SetWindowPos(popup, HWND_TOPMOST, r.Left, r.Top, 0, 0,
                          SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
    FDropButton->SetDown(true);
    FDropButton->Invalidate();
    FDropDownForm->SetVisible(true);
    Windows::SetWindowPos(popup, HWND_TOPMOST, r.Left, r.Top, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE);
}

void TClComboBox::CloseUp(bool Accept) {
    std::weak_ptr<int> alive = FComboLife;
    if (FDropDownForm->GetVisible()) {
        if (FDropDownForm->HandleAllocated())
            Windows::SetWindowPos(FDropDownForm->GetHandle(), nullptr, 0, 0, 0, 0,
                                  SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
        FDropDownForm->SetVisible(false);
        // Cleared before the value is taken and Change runs, so their handlers already see the
        // list as closed.
        FComboParts.Set(KELVOR_PART(State.Selection.DroppedDown), false, "CloseUp", pcNone);
    }
    if (Accept) {
        GetDropDownValue();
        if (alive.expired()) return;
        Change();
        if (alive.expired()) return;
    }
    FDropButton->SetDown(false);
    FDropButton->Repaint();
    DoDropDown();
}

void TClComboBox::SetHorizontalScroll(bool Value) {
    // A false result must end the call here, since resizing an open pop-up again for the same
    // value would add or remove the bar's height twice.
    if (!FComboParts.Set(KELVOR_PART(Options.HorizontalScroll), Value, "SetHorizontalScroll", pcNone)) return;
    FListBox->SetHorizontalScroll(Value);
    if (FDropDownForm->GetVisible()) {
        const int32_t bar = Windows::GetSystemMetrics(SM_CYHSCROLL);
        FDropDownForm->SetHeight(FDropDownForm->GetHeight() + (Value ? bar : -bar));
    }
}

// Another control takes the mouse: the list closes unless that is a part of the combo.
void TClComboBox::CMCancelMode(TMessage& Message) {
    auto* sender = reinterpret_cast<TControl*>(Message.LParam);
    // The drop button has to be exempt: if its press closed the list, the click on release would
    // open it again through DropDown.
    if (sender != this && sender != FDropButton && sender != FListBox && sender != FDropDownForm.get() &&
        FDropDownForm->GetVisible())
        CloseUp(false);
}
