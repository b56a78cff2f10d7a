// The mouse selection frame of the tree's view: with MultiSelect and MouseFrameSelect, a left drag that
// starts no item drag draws a rubber band over the rows and selects the items it spans.
//
// The frame's corners are kept by row (an item and a y within its row) and content x, so that they stay
// on their rows while the view scrolls under the frame. The frame is an exclusive-or rectangle drawn
// straight onto the window: drawing it a second time erases it, so each move erases it, changes the
// selection and scrolls, brings the rows' pixels up to date and draws it again. It never reaches the
// paint code, which only draws the rows.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "platform/gui/gdi.h"

#include <algorithm>
#include <cmath>

using namespace Cltree;

TClTreeItem* TClTreeView::FrameRowAt(int32_t Y, int32_t& Top) {
    Top = 0;
    int32_t count = FRows.Visible.GetCount();
    if (count == 0) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        TRect r = GetItemRect(i);
        if (Y >= r.Top && Y < r.Bottom) {
            Top = r.Top;
            return static_cast<TClTreeItem*>(FRows.Visible.FastGet(i));
        }
    }
    // Below the rows (or above, which a point in the view cannot be): the last row.
    Top = GetItemRect(count - 1).Top;
    return static_cast<TClTreeItem*>(FRows.Visible.FastGet(count - 1));
}

bool TClTreeView::FrameMouseMove(int32_t X, int32_t Y) {
    TCustomClTree* tree = FOwner;
    const TClTreeSelectionOptions& selection = tree->GetOptions().Selection;
    if (!FMouse.ButtonHeld || !selection.MouseFrameSelect || !selection.MultiSelect ||
        FRows.Visible.GetCount() == 0)
        return false;
    bool visible = selection.MouseFrameVisible;
    if (!FMouse.FrameSelecting) {
        double dx = X - FMouse.PressPoint.X, dy = Y - FMouse.PressPoint.Y;
        if (std::sqrt(dx * dx + dy * dy) < 5.0) return false;
        int32_t top;
        FFrame = TClViewFrameState{};
        FFrame.StartItem = FrameRowAt(FMouse.PressPoint.Y, top);
        FFrame.StartX = FRows.LeftPosition + FMouse.PressPoint.X;
        FFrame.StartDY = FMouse.PressPoint.Y - top;
        FFrame.Item = FFrame.StartItem;
        FFrame.X = FFrame.StartX;
        FFrame.DY = FFrame.StartDY;
        // Ctrl held at the start keeps the selection: the frame then inverts what it passes over.
        if ((Windows::GetKeyState(VK_CONTROL) & 0x8000) == 0) {
            tree->DeselectAll();
            tree->DoAfterSelectionChange();
        }
        SetMouseCapture(true);
        FMouse.FrameSelecting = true;
        if (visible) {
            if (HandleAllocated()) Update();
            DrawMouseSelectFrame();
        }
        return true;
    }

    if (visible) DrawMouseSelectFrame();
    if (X >= 0 && Y >= 0 && X < GetClientWidth() && Y < GetClientHeight()) {
        int32_t top;
        FFrame.Item = FrameRowAt(Y, top);
        FFrame.X = FRows.LeftPosition + X;
        FFrame.DY = Y - top;
        SelectMouseSelectItems();
        tree->DoAfterSelectionChange();
    } else {
        // Outside the view each move scrolls one step towards the pointer; the corner stays.
        if (Y >= GetClientHeight())
            SetVPosition(FRows.TopIndex + 1);
        else if (Y < 0)
            SetVPosition(FRows.TopIndex - 1);
        else if (X >= GetClientWidth())
            SetHPosition(FRows.LeftPosition + 4);
        else if (X < 0)
            SetHPosition(FRows.LeftPosition - 4);
    }
    // A handler may have ended the frame (taken the focus, for one).
    if (visible && FMouse.FrameSelecting) {
        if (HandleAllocated()) Update();
        DrawMouseSelectFrame();
    }
    return true;
}

void TClTreeView::DrawMouseSelectFrame() {
    if (!HandleAllocated()) return;
    int32_t left = std::min(FFrame.StartX, FFrame.X) - FRows.LeftPosition;
    int32_t right = std::max(FFrame.StartX, FFrame.X) - FRows.LeftPosition;
    auto cornerY = [&](TClTreeItem* Item, int32_t DY) {
        int32_t index = Item ? FRows.Visible.IndexOf(Item) : -1;
        return index >= 0 ? GetItemRect(index).Top + DY : -1;
    };
    int32_t y1 = cornerY(FFrame.StartItem, FFrame.StartDY);
    int32_t y2 = cornerY(FFrame.Item, FFrame.DY);
    int32_t below = GetClientHeight() + 1;
    // A corner whose row scrolled away lies above the view when its item comes before the other
    // corner's item, else below it.
    auto before = [](TClTreeItem* A, TClTreeItem* B) {
        return A && B && A->GetAbsIndex() < B->GetAbsIndex();
    };
    int32_t top, bottom;
    if (y1 >= 0 && y2 >= 0) {
        top = std::min(y1, y2);
        bottom = std::max(y1, y2);
    } else if (y1 < 0 && y2 < 0) {
        top = -1;
        bottom = below;
    } else if (y2 >= 0) {
        top = before(FFrame.Item, FFrame.StartItem) ? y2 : -1;
        bottom = before(FFrame.Item, FFrame.StartItem) ? below : y2;
    } else {
        top = before(FFrame.Item, FFrame.StartItem) ? -1 : y1;
        bottom = before(FFrame.Item, FFrame.StartItem) ? y1 : below;
    }
    const TClTreeLook& look = FOwner->GetOptions().Look;
    HDC dc = Windows::GetDC(GetHandle());
    if (!dc) return;
    COLORREF oldBk = Windows::SetBkColor(dc, Graphics::ColorToRGB(look.BkColor));
    COLORREF oldText = Windows::SetTextColor(dc, Graphics::ColorToRGB(look.TextColor));
    RECT r{left, top, right, bottom};
    Windows::DrawFocusRect(dc, &r);
    Windows::SetTextColor(dc, oldText);
    Windows::SetBkColor(dc, oldBk);
    Windows::ReleaseDC(GetHandle(), dc);
}

void TClTreeView::SelectMouseSelectItems() {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    TClTreeItem* start = FFrame.StartItem;
    TClTreeItem* current = FFrame.Item;
    std::vector<TClTreeItem*> spanned;
    if (start && current) {
        int32_t lo = start->GetAbsIndex(), hi = current->GetAbsIndex();
        bool empty = false;
        if (start == current && FRows.Visible.GetCount() > 0 &&
            FRows.Visible.Last() == static_cast<void*>(start)) {
            // Both corners below the last row span nothing.
            TRect row = GetItemRect(FRows.Visible.GetCount() - 1);
            auto onRow = [&](int32_t X, int32_t DY) {
                TSTItemPart part;
                int32_t column;
                return GetItemAt(X - FRows.LeftPosition, row.Top + DY, part, column) != nullptr;
            };
            empty = !onRow(FFrame.StartX, FFrame.StartDY) && !onRow(FFrame.X, FFrame.DY);
        }
        if (lo > hi) std::swap(lo, hi);
        int32_t left = std::min(FFrame.StartX, FFrame.X);
        int32_t columns =
            options.Columns.ShowColumns && tree->GetHeader() ? tree->GetHeader()->GetColumnsWidth() : 0;
        TClTreeItems* items = tree->GetItems();
        for (int32_t i = lo; !empty && i <= hi && i < items->GetCount(); ++i) {
            TClTreeItem* item = items->GetItem(i);
            // Only rows the view can show: the children of collapsed items are not under the frame.
            if (!item || !item->IsVisible()) continue;
            if (left < item->GetWidth() || (options.Columns.ShowColumns && left < columns))
                spanned.push_back(item);
        }
    }
    // What the frame spanned before and spans now, each inverted where it differs. The new span is kept
    // first, so that an item a handler deletes leaves it.
    std::vector<TClTreeItem*> toggled;
    for (TClTreeItem* item : spanned)
        if (std::find(FFrame.Items.begin(), FFrame.Items.end(), item) == FFrame.Items.end())
            toggled.push_back(item);
    for (TClTreeItem* item : FFrame.Items)
        if (std::find(spanned.begin(), spanned.end(), item) == spanned.end()) toggled.push_back(item);
    FFrame.Items = spanned;
    {
        TUpdateBracket bracket(tree);
        TRowHolds holds;
        for (TClTreeItem* item : toggled)
            holds.Hold(item);
        for (TClTreeItem* item : toggled)
            if (item->GetEnabled() || options.Selection.IgnoreEnabled)
                item->SetSelected(!item->GetSelected());
        holds.Release();
    }
    if (HandleAllocated()) Update();
}

void TClTreeView::CancelMouseSel() {
    bool wasSelecting = FMouse.FrameSelecting;
    FMouse.FrameSelecting = false;
    if (wasSelecting && FOwner->GetOptions().Selection.MouseFrameVisible) DrawMouseSelectFrame();
    FFrame = TClViewFrameState{};
    if (GetMouseCapture()) SetMouseCapture(false);
}

void TClTreeView::WMCancelMode(TMessage& Message) {
    if (FMouse.FrameSelecting) CancelMouseSel();
    InheritedMessage(Message);
}
