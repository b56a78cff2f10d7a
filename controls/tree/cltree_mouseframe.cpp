// The mouse selection frame of the tree's view: with MultiSelect and MouseFrameSelect, a left drag that
// starts no item drag draws a rubber band over the rows and selects the items it spans.
//
// The frame's corners are kept by row (an item and a y within its row) and content x, so that they stay
// on their rows while the view scrolls under the frame. Each move places the frame's rectangle in the
// view's state and invalidates the outline it left and the one it takes; the paint draws it over the
// rows as an exclusive-or focus rectangle. The items the frame spans are kept as a set with the range
// of absolute indexes it covered, so that a move visits the items entering or leaving the range, not
// every item under the frame.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "platform/gui/gdi.h"

#include <algorithm>
#include <cmath>

using namespace Cltree;

TClTreeItem* TClTreeView::FrameRowAt(int32_t Y, int32_t& Top) {
    Top = 0;
    int32_t count = FParts.State().Rows.Visible.GetCount();
    if (count == 0) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        TRect r = GetItemRect(i);
        if (Y >= r.Top && Y < r.Bottom) {
            Top = r.Top;
            return static_cast<TClTreeItem*>(FParts.State().Rows.Visible.FastGet(i));
        }
    }
    // Below the rows (or above, which a point in the view cannot be): the last row.
    Top = GetItemRect(count - 1).Top;
    return static_cast<TClTreeItem*>(FParts.State().Rows.Visible.FastGet(count - 1));
}

bool TClTreeView::FrameMouseMove(int32_t X, int32_t Y) {
    TCustomClTree* tree = FOwner;
    const TClTreeSelectionOptions& selection = tree->GetOptions().Selection;
    if (!FParts.State().Mouse.ButtonHeld || !selection.MouseFrameSelect || !selection.MultiSelect ||
        FParts.State().Rows.Visible.GetCount() == 0)
        return false;
    if (!FParts.State().Mouse.FrameSelecting) {
        double dx = X - FParts.State().Mouse.PressPoint.X, dy = Y - FParts.State().Mouse.PressPoint.Y;
        if (std::sqrt(dx * dx + dy * dy) < 5.0) return false;
        FParts.Mutate("FrameMouseMove", pcNone, [this](auto& p) {
            const TPoint press = p.State.Mouse.PressPoint;
            int32_t top;
            TClViewFrameState& frame = p.State.Frame;
            frame = TClViewFrameState{};
            frame.StartItem = FrameRowAt(press.Y, top);
            frame.StartX = p.State.Rows.LeftPosition + press.X;
            frame.StartDY = press.Y - top;
            frame.Item = frame.StartItem;
            frame.X = frame.StartX;
            frame.DY = frame.StartDY;
        });
        // Ctrl held at the start keeps the selection: the frame then inverts what it passes over.
        if ((Windows::GetKeyState(VK_CONTROL) & 0x8000) == 0) {
            tree->DeselectAll();
            tree->DoAfterSelectionChange();
        }
        SetMouseCapture(true);
        FParts.Set(KELVOR_PART(State.Mouse.FrameSelecting), true, "FrameMouseMove", pcNone);
        PlaceMouseSelectFrame();
        if (HandleAllocated()) Update();
        return true;
    }

    if (X >= 0 && Y >= 0 && X < GetClientWidth() && Y < GetClientHeight()) {
        FParts.Mutate("FrameMouseMove", pcNone, [&](auto& p) {
            int32_t top;
            p.State.Frame.Item = FrameRowAt(Y, top);
            p.State.Frame.X = p.State.Rows.LeftPosition + X;
            p.State.Frame.DY = Y - top;
        });
        SelectMouseSelectItems();
        tree->DoAfterSelectionChange();
    } else {
        // Outside the view each move scrolls one step towards the pointer; the corner stays.
        if (Y >= GetClientHeight())
            SetVPosition(FParts.State().Rows.TopIndex + 1);
        else if (Y < 0)
            SetVPosition(FParts.State().Rows.TopIndex - 1);
        else if (X >= GetClientWidth())
            SetHPosition(FParts.State().Rows.LeftPosition + 4);
        else if (X < 0)
            SetHPosition(FParts.State().Rows.LeftPosition - 4);
    }
    // A handler may have ended the frame (taken the focus, for one): then it is placed nowhere.
    PlaceMouseSelectFrame();
    if (HandleAllocated()) Update();
    return true;
}

void TClTreeView::PlaceMouseSelectFrame() {
    TRect rect{};
    if (FParts.State().Mouse.FrameSelecting && FOwner->GetOptions().Selection.MouseFrameVisible &&
        HandleAllocated()) {
        int32_t left =
            std::min(FParts.State().Frame.StartX, FParts.State().Frame.X) - FParts.State().Rows.LeftPosition;
        int32_t right =
            std::max(FParts.State().Frame.StartX, FParts.State().Frame.X) - FParts.State().Rows.LeftPosition;
        auto cornerY = [&](TClTreeItem* Item, int32_t DY) {
            int32_t index = Item ? FParts.State().Rows.Visible.IndexOf(Item) : -1;
            return index >= 0 ? GetItemRect(index).Top + DY : -1;
        };
        int32_t y1 = cornerY(FParts.State().Frame.StartItem, FParts.State().Frame.StartDY);
        int32_t y2 = cornerY(FParts.State().Frame.Item, FParts.State().Frame.DY);
        int32_t below = GetClientHeight() + 1;
        // A corner whose row scrolled away lies above the view when its item comes before the other
        // corner's item, else below it.
        auto before = [](TClTreeItem* A, TClTreeItem* B) {
            return A && B && A->GetAbsIndex() < B->GetAbsIndex();
        };
        if (y1 >= 0 && y2 >= 0) {
            rect = TRect{left, std::min(y1, y2), right, std::max(y1, y2)};
        } else if (y1 < 0 && y2 < 0) {
            rect = TRect{left, -1, right, below};
        } else if (y2 >= 0) {
            bool up = before(FParts.State().Frame.Item, FParts.State().Frame.StartItem);
            rect = TRect{left, up ? y2 : -1, right, up ? below : y2};
        } else {
            bool up = before(FParts.State().Frame.Item, FParts.State().Frame.StartItem);
            rect = TRect{left, up ? -1 : y1, right, up ? y1 : below};
        }
    }
    if (rect == FParts.State().Frame.Rect) return;
    // The paint draws the frame's outline, one pixel wide: only the outlines it leaves and takes are
    // painted again.
    FParts.Mutate("PlaceMouseSelectFrame", pcNone, [&](auto& p) {
        for (const TRect& r : {p.State.Frame.Rect, rect}) {
            if (r.Left >= r.Right || r.Top >= r.Bottom) continue;
            for (const TRect& side :
                 {TRect{r.Left, r.Top, r.Right, r.Top + 1}, TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom},
                  TRect{r.Left, r.Top, r.Left + 1, r.Bottom}, TRect{r.Right - 1, r.Top, r.Right, r.Bottom}})
                InvalidateRows(side);
        }
        p.State.Frame.Rect = rect;
    });
}

void TClTreeView::SelectMouseSelectItems() {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    TClTreeItems* items = tree->GetItems();
    TClTreeItem* start = FParts.State().Frame.StartItem;
    TClTreeItem* current = FParts.State().Frame.Item;
    // The new span: the range of absolute indexes between the corners' items.
    TClViewFrameSpan span;
    span.Left = std::min(FParts.State().Frame.StartX, FParts.State().Frame.X);
    span.ItemCount = items->GetCount();
    span.RowCount = tree->GetRowState().TotalVisCount;
    if (start && current) {
        int32_t lo = start->GetAbsIndex(), hi = current->GetAbsIndex();
        bool empty = false;
        if (start == current && FParts.State().Rows.Visible.GetCount() > 0 &&
            FParts.State().Rows.Visible.Last() == static_cast<void*>(start)) {
            // Both corners below the last row span nothing.
            TRect row = GetItemRect(FParts.State().Rows.Visible.GetCount() - 1);
            auto onRow = [&](int32_t X, int32_t DY) {
                TSTItemPart part;
                int32_t column;
                return GetItemAt(X - FParts.State().Rows.LeftPosition, row.Top + DY, part, column) != nullptr;
            };
            empty = !onRow(FParts.State().Frame.StartX, FParts.State().Frame.StartDY) &&
                    !onRow(FParts.State().Frame.X, FParts.State().Frame.DY);
        }
        if (lo > hi) std::swap(lo, hi);
        if (!empty && lo >= 0) {
            span.First = lo;
            span.Last = std::min(hi, span.ItemCount - 1);
            span.FirstItem = items->GetItem(span.First);
            span.LastItem = items->GetItem(span.Last);
        }
    }
    int32_t columns =
        options.Columns.ShowColumns && tree->GetHeader() ? tree->GetHeader()->GetColumnsWidth() : 0;
    // What the frame spanned before and spans now, each inverted where it differs: the items that enter
    // first, then those that leave.
    std::vector<TClTreeItem*> entering, leaving;
    FParts.Mutate("SelectMouseSelectItems", pcNone, [&](auto& p) {
        TClViewFrameState& frame = p.State.Frame;
        const TClViewFrameSpan& old = frame.Span;
        // The items came, went, opened and closed as they were: the widths measured so far hold.
        const bool sameItems = old.ItemCount == span.ItemCount && old.RowCount == span.RowCount;
        if (!sameItems) frame.Widths.clear();
        auto width = [&](TClTreeItem* Item) {
            auto [at, added] = frame.Widths.try_emplace(Item, 0);
            if (added) at->second = Item->GetWidth();
            return at->second;
        };
        auto reached = [&](TClTreeItem* Item) {
            // Only rows the view can show: the children of collapsed items are not under the frame.
            return Item && Item->IsVisible() &&
                   ((options.Columns.ShowColumns && span.Left < columns) || span.Left < width(Item));
        };
        auto visit = [&](int32_t From, int32_t To) { // the indexes From..To, each once
            for (int32_t i = std::max(From, 0); i <= To && i < span.ItemCount; ++i) {
                TClTreeItem* item = items->GetItem(i);
                bool in = i >= span.First && i <= span.Last && reached(item);
                bool was = frame.Items.count(item) > 0;
                if (in && !was) entering.push_back(item);
                if (!in && was) leaving.push_back(item);
            }
        };
        // The old span still holds its items at its ends and is measured the same way (no item came or went,
        // no row opened or closed, the left edge stayed): only the indexes that entered or left it change.
        bool same = old.First <= old.Last && span.First <= span.Last && old.Left == span.Left && sameItems &&
                    items->GetItem(old.First) == old.FirstItem && items->GetItem(old.Last) == old.LastItem;
        if (same) {
            visit(std::min(old.First, span.First), std::max(old.First, span.First) - 1);
            visit(std::min(old.Last, span.Last) + 1, std::max(old.Last, span.Last));
        } else {
            visit(span.First, span.Last);
            // Whatever else the frame held leaves it; they leave in the tree's order.
            for (TClTreeItem* item : frame.Items) {
                int32_t i = item->GetAbsIndex();
                if (i < span.First || i > span.Last) leaving.push_back(item);
            }
            std::sort(leaving.begin(), leaving.end(),
                      [](TClTreeItem* A, TClTreeItem* B) { return A->GetAbsIndex() < B->GetAbsIndex(); });
        }
        frame.Span = span;
        for (TClTreeItem* item : entering)
            frame.Items.insert(item);
        for (TClTreeItem* item : leaving)
            frame.Items.erase(item);
    });
    {
        TUpdateBracket bracket(tree);
        TRowHolds holds;
        for (TClTreeItem* item : entering)
            holds.Hold(item);
        for (TClTreeItem* item : leaving)
            holds.Hold(item);
        for (auto* list : {&entering, &leaving})
            for (TClTreeItem* item : *list)
                if (item->GetEnabled() || options.Selection.IgnoreEnabled)
                    item->SetSelected(!item->GetSelected());
        holds.Release();
    }
    if (HandleAllocated()) Update();
}

void TClTreeView::CancelMouseSel() {
    FParts.Set(KELVOR_PART(State.Mouse.FrameSelecting), false, "CancelMouseSel", pcNone);
    PlaceMouseSelectFrame();
    FParts.Set(KELVOR_PART(State.Frame), TClViewFrameState{}, "CancelMouseSel", pcNone);
    if (GetMouseCapture()) SetMouseCapture(false);
}

void TClTreeView::WMCancelMode(TMessage& Message) {
    if (FParts.State().Mouse.FrameSelecting) CancelMouseSel();
    InheritedMessage(Message);
}
