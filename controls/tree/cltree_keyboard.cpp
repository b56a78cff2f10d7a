// The view's keyboard: moving the focus, changing the selection and expanding or collapsing items by
// key, through the same members a program calls, and scrolling the new focused row into sight.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "platform/rtl/messages.h"

#include <algorithm>
#include <vector>

using namespace Cltree;

namespace {

// An item with forced buttons counts as openable even when it has no visible children yet.
bool CanOpen(const TClTreeItem* Item) {
    return Item->GetHasVisibleChildren() || Item->GetForceButtons();
}

// The selected items, in address order, to tell a selection that was taken down and put back.
std::vector<void*> SelectedSet(TClList* List) {
    std::vector<void*> items;
    if (!List) return items;
    items.reserve(static_cast<size_t>(List->GetCount()));
    for (int32_t i = 0; i < List->GetCount(); ++i)
        items.push_back(List->FastGet(i));
    // Sorting makes two snapshots comparable with ==, whatever order the items were selected in.
    std::sort(items.begin(), items.end());
    return items;
}

} // namespace

// Null counts as unusable, so callers can pass the focused item or a parent without checking it
// first.
bool TClTreeView::Usable(const TClTreeItem* Item) const {
    return Item && !Disabled(Item);
}

// Walks the visible rows from From, or from the first or last row when From is null, and returns a
// row that is not disabled. A negative Budget stops at the first such row. Otherwise the walk
// stops once Budget + 1 usable rows are counted: with 2 the counter goes 1, 0, -1 and the third
// row is taken. If the rows run out earlier, the last usable one passed is returned, so a page key
// near an end still lands on a row. Index is -1 when nothing is found.
TClTreeItem* TClTreeView::WalkUsable(TClTreeItem* From, bool Forward, bool IncludeFrom, int32_t Budget,
                                     int32_t& Index, bool& Selected) {
    TCustomClTree* tree = FOwner;
    int32_t total = tree->GetTotalVisCount();
    int32_t at = From ? From->GetVisIndex() : (Forward ? 0 : total - 1);
    TClTreeItem* found = nullptr;
    Index = -1;
    Selected = false;
    auto visit = [&](TClTreeItem* Item, int32_t, bool& Continue, void*, TClTreeItemsOwner*) {
        int32_t here = at;
        // Moves on before the skips below, so that From and disabled rows are counted too and
        // Index stays a row position. Going down from row 5 with row 6 disabled gives 7.
        at += Forward ? 1 : -1;
        if (Item == From && !IncludeFrom) return;
        if (Budget >= 0) Selected = Item->GetSelected();
        if (!Usable(Item)) return;
        found = Item;
        Index = here;
        // A page walk takes the Budget-th usable item; any other walk stops at the first.
        Continue = Budget >= 0 && --Budget >= 0;
    };
    if (Forward)
        FOwner->GetItems()->IterateFrom(true, false, visit, nullptr, From);
    else if (From)
        FOwner->GetItems()->IterateBackFrom(true, false, visit, nullptr, From);
    else
        FOwner->GetItems()->IterateBack(true, false, visit, nullptr);
    // Budget is also below zero once a page walk has used it up, so the state is then read from
    // the row found.
    if (found && Budget < 0) Selected = found->GetSelected();
    return found;
}

// Only looks up the target row and changes neither focus nor selection. Up and Down stay on the
// focused row when no usable row lies beyond it; without a focus both go to the first usable row,
// while the page, Home and End keys give null.
TClTreeItem* TClTreeView::FindNewFocused(uint16_t Key, int32_t* IndexOut, bool& Selected) {
    TCustomClTree* tree = FOwner;
    TClTreeItem* focused = FParts.State().Marks.Focused;
    TClTreeItem* result = nullptr;
    int32_t index = -1;
    Selected = false;
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
        if (focused) {
            result = WalkUsable(focused, Key == VK_DOWN, false, -1, index, Selected);
            if (!result) {
                result = focused;
                index = focused->GetVisIndex();
                Selected = focused->GetSelected();
            }
        } else if (tree->GetTotalVisCount() > 0) {
            result = WalkUsable(nullptr, true, true, -1, index, Selected);
        }
        break;
    case VK_NEXT:
    case VK_PRIOR: {
        if (!focused) break;
        bool down = Key == VK_NEXT;
        // The walk includes the focused row, so with a count of 10 the budget is 9 and the target
        // lies nine usable rows further on.
        int32_t n = GetVisCount() - 1;
        // With individual heights the number of rows in a page depends on where it starts: Page
        // Down measures it from the top row, Page Up from the focused row.
        if (IndividualHeights()) {
            int32_t top = FParts.State().Rows.TopIndex;
            int32_t v = focused->GetVisIndex();
            n = down ? CalcPageDownPos(top) - top : v - CalcPageUpPos(v);
        }
        result = WalkUsable(focused, down, true, n, index, Selected);
        if (!result) result = focused;
        break;
    }
    case VK_HOME:
    case VK_END:
        if (!focused) break;
        result = WalkUsable(nullptr, Key == VK_HOME, true, -1, index, Selected);
        if (!result) {
            result = focused;
            Selected = focused->GetSelected();
        }
        break;
    default:
        break;
    }
    if (IndexOut) *IndexOut = result ? (index >= 0 ? index : result->GetVisIndex()) : -1;
    return result;
}

void TClTreeView::KeyDown(uint16_t& Key, TShiftState Shift) {
    const TClTreeOptions& options = FOwner->GetOptions();
    // The base handler gets Key by reference and runs first; a key it sets to 0 is not handled any
    // further.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0 || GetControlStyle().Contains(csNoStdEvents) || FParts.State().Mouse.FrameSelecting) return;
    TCustomClTree* tree = FOwner;
    // Cleared here so that, at the end, the flag speaks only for what this key changed.
    tree->SetSelectionChanged(false);
    bool multi = options.Selection.MultiSelect;
    TUpdateBracket bracket(multi ? tree : nullptr);
    // Ctrl+Shift is treated as Shift alone, so selecting a range wins over moving the focus
    // without selecting.
    if (Shift.Contains(ssCtrl) && Shift.Contains(ssShift)) Shift.Exclude(ssCtrl);
    bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
    TClTreeItem* focused = FParts.State().Marks.Focused;
    // Handlers of the events below may delete the focused item: that waits until the key is handled.
    TClTreeItemHold hold(focused);
    bool usable = Usable(focused);
    // The virtual key codes from VK_PRIOR to VK_DOWN are contiguous: the page keys, End, Home and
    // the four arrows.
    bool navigation = Key >= VK_PRIOR && Key <= VK_DOWN;
    std::vector<void*> before =
        multi && navigation ? SelectedSet(tree->GetSelectionList()) : std::vector<void*>{};

    if (shift && Key == '8') {
        if (usable && CanOpen(focused)) focused->Expand(true);
    } else {
        switch (Key) {
        case VK_MULTIPLY:
            if (usable && CanOpen(focused)) {
                focused->Expand(true);
                FitMostChildren(focused);
            }
            break;
        case VK_BACK:
            if (focused && Usable(focused->GetParent())) {
                tree->DoSetFocusedEx(focused->GetParent(), false, true);
                if (FParts.State().Marks.Focused) tree->EnsureVisible(FParts.State().Marks.Focused);
            }
            break;
        case VK_SPACE:
            if (multi && usable) {
                // Only a plain Space clears the other items first; with Ctrl or Shift it just
                // toggles the focused item and leaves the rest selected.
                if (options.Selection.SelectionMode == smUsual && !ctrl && !shift) {
                    tree->DeselectAll();
                    SetSelectedItem(focused);
                } else if (options.Selection.SelectionMode == smSimple) {
                    SetSelectedItem(focused);
                }
                focused->SetSelected(!focused->GetSelected());
                tree->DoAfterSelectionChange();
            }
            break;
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if (!NavigationKey(Key, ctrl, shift)) {
                // Closed by hand while the hold still stands. Locals are destroyed in reverse
                // order, so otherwise the hold would end first and carry out put-off deletions
                // inside the open bracket.
                bracket.Close();
                return;
            }
            break;
        case VK_ADD:
            if (ctrl) {
                tree->AutoSizeAllColumns();
            } else if (usable && CanOpen(focused) && !focused->IsExpanded()) {
                focused->SetExpanded(true);
                FitMostChildren(focused);
            }
            break;
        case VK_SUBTRACT:
            if (usable && focused->IsExpanded()) focused->SetExpanded(false);
            break;
        case VK_DIVIDE:
            if (usable) focused->Collapse(true);
            break;
        default:
            break;
        }
    }
    bracket.Close();
    // A selection cleared and made again as it was (a plain arrow on the last row) is no change.
    if (tree->GetSelectionChanged() && multi && navigation && SelectedSet(tree->GetSelectionList()) == before)
        tree->SetSelectionChanged(false);
    if (tree->GetSelectionChanged()) {
        // Reset before the handler is called, so that it does not see the flag left over from this
        // key.
        tree->SetSelectionChanged(false);
        tree->DoAfterSelectionChange();
    }
}

// Returns false when the key was spent on expanding or collapsing, or when there is no row to go
// to; KeyDown then skips its selection report. Otherwise it notes the selection states, clears the
// selection if the mode asks for it, finds the target, restores or extends the selection, moves
// the focus and scrolls. That order matters, since the clearing would wipe the states noted before
// it.
bool TClTreeView::NavigationKey(uint16_t& Key, bool Ctrl, bool Shift) {
    TCustomClTree* tree = FOwner;
    const TClTreeOptions& options = tree->GetOptions();
    // Mirrored before any use, so that below VK_LEFT means towards the parent and VK_RIGHT towards
    // the children. Key is a reference, so the caller sees the swapped key as well.
    if (options.Look.RightAlignedTree) {
        if (Key == VK_LEFT)
            Key = VK_RIGHT;
        else if (Key == VK_RIGHT)
            Key = VK_LEFT;
    }
    TClTreeItem* focused = FParts.State().Marks.Focused;
    if (Key == VK_LEFT && Usable(focused) && focused->IsExpanded()) {
        focused->SetExpanded(false);
        return false;
    }
    if (Key == VK_RIGHT && Usable(focused) && !focused->IsExpanded() && CanOpen(focused)) {
        focused->SetExpanded(true);
        FitMostChildren(focused);
        return false;
    }

    bool multi = options.Selection.MultiSelect;
    bool usual = options.Selection.SelectionMode == smUsual;
    // Ctrl in the usual mode, and every key in the simple mode, move the focus without selecting.
    bool keepPrevious = multi && ((usual && Ctrl) || options.Selection.SelectionMode == smSimple);
    TClTreeItem* previous = nullptr;
    bool previousSelected = false;
    TClTreeItem* anchor = nullptr;
    bool anchorSelected = false;
    TClTreeItem* savedAnchor = nullptr;
    if (multi) {
        if (keepPrevious && focused) {
            previous = focused;
            previousSelected = focused->GetSelected();
        }
        if (Shift) {
            anchor = FParts.State().Marks.Anchor;
            // Read before DeselectAll, because selecting the range changes the anchor's state and
            // it is put back afterwards.
            anchorSelected = anchor && anchor->GetSelected();
        }
        savedAnchor = FParts.State().Marks.Anchor;
        if (usual && !Ctrl) tree->DeselectAll();
    }
    // These items are used again after calls that can run event handlers, so a deletion asked for
    // there has to wait.
    TClTreeItemHold holdPrevious(previous);
    TClTreeItemHold holdAnchor(anchor);
    TClTreeItemHold holdSaved(savedAnchor);

    TClTreeItem* next = nullptr;
    int32_t index = -1;
    bool nextSelected = false;
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
        next = FindNewFocused(Key, &index, nextSelected);
        if (!focused && !next) return false;
        break;
    case VK_LEFT:
        if (focused) next = focused->GetParent();
        if (next) nextSelected = next->GetSelected();
        break;
    case VK_RIGHT:
        if (TClTreeItem* child = focused ? focused->GetFirstVisibleChild() : nullptr) {
            TUpdateBracket inner(tree);
            next = child;
            nextSelected = child->GetSelected();
            tree->RequestChanges({tchUpdatePending, tchInvalidateRows});
        }
        break;
    default:
        // No index is fetched for the page, Home and End keys; ScrollToFocused works out their
        // position without it.
        next = FindNewFocused(Key, nullptr, nextSelected);
        break;
    }
    TClTreeItemHold holdNext(next);

    if (multi) {
        if (keepPrevious && previous) previous->SetSelected(previousSelected);
        if (Shift) {
            tree->SelectRangeEx2(anchor, next, true, false, false);
            if (anchor) anchor->SetSelected(anchorSelected);
        }
    }
    if (next) {
        if (multi) {
            if (keepPrevious && next != previous) next->SetSelected(!nextSelected);
            if (Shift && next != FParts.State().Marks.Focused) next->SetSelected(false);
        }
        // The focus did not move, as with Down on the last row. DeselectAll may have taken this
        // row's selection, so it is selected again, and KeyDown then finds the same set as before.
        if (next == FParts.State().Marks.Focused) {
            if (multi && !FParts.State().Marks.Anchor) SetSelectedItem(savedAnchor);
            next->SetSelected(true);
        } else {
            tree->DoSetFocusedEx(next, false, true);
            if (multi) SetSelectedItem(savedAnchor);
        }
    }
    // In single selection, or without Ctrl and Shift, the focused item replaces the saved anchor
    // passed to SetSelectedItem above; with either key held in multi-select the saved one stands.
    if ((!Ctrl && !Shift) || !multi) {
        if (FParts.State().Marks.Focused) {
            SetSelectedItem(FParts.State().Marks.Focused);
            if (multi && usual) FParts.State().Marks.Focused->SetSelected(true);
        }
    }
    // A focus that moves within the rows on show leaves the top row where it is.
    if (FParts.State().Marks.Focused && FParts.State().Rows.Visible.IndexOf(FParts.State().Marks.Focused) < 0)
        ScrollToFocused(Key, index);
    return true;
}

// Picks the new top row for a focused row that is out of sight. Index is filled in only for Up and
// Down; it is -1 for the other keys, which must not use it.
void TClTreeView::ScrollToFocused(uint16_t Key, int32_t Index) {
    TCustomClTree* tree = FOwner;
    bool own = IndividualHeights();
    int32_t top = FParts.State().Rows.TopIndex;
    int32_t to = top;
    switch (Key) {
    case VK_UP:
        to = Index;
        break;
    case VK_DOWN:
        // With equal heights, row 20 and a count of 10 give a top of 12, which leaves one counted
        // row below the focused one.
        to = own ? CalcPageUpPos(Index) : Index - (GetVisCount() - 2);
        break;
    case VK_LEFT:
        to = FParts.State().Marks.Focused->GetVisIndex();
        break;
    case VK_RIGHT:
        tree->EnsureVisibleBottom(FParts.State().Marks.Focused);
        break;
    case VK_PRIOR:
        // Paging keeps one row in common: from top 30 with a count of 10, Page Up goes to 21 and
        // Page Down to 39.
        to = own ? CalcPageUpPos(top) : top - (GetVisCount() - 1);
        break;
    case VK_NEXT:
        to = own ? CalcPageDownPos(top) : top + GetVisCount() - 1;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = tree->GetTotalVisCount() - 1;
        break;
    default:
        break;
    }
    // EnsureVisibleBottom has already scrolled for VK_RIGHT, and setting the old top again would
    // undo that. Targets are not clamped here: Page Up from top 3 with ten equal rows asks for -6.
    if (Key != VK_RIGHT) SetVPosition(to);
    tree->Change({tchRebuildVisibleList, tchInvalidateClient});
}
