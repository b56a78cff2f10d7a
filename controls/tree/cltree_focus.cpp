// Focus and selection of the tree: moving the focus (with its changing, selection and focused events,
// at once or after a delay), the selection operations, the multi-select options, bringing an item into
// view, and moving focus and selection off items that the filter hides.
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"
#include "controls/tree/cltree_view.h"

#include "platform/gui/extctrls.h"

#include <algorithm>
#include <unordered_set>

using namespace Cltree;

// ----- The focus -------------------------------------------------------------------------------------

TClTreeItem* TCustomClTree::GetFocused() const {
    return FView ? FView->GetFocusedItem() : nullptr;
}

bool TCustomClTree::DoSetFocusedEx(TClTreeItem* Item, bool Forced, bool Delayed) {
    TClTreeItem* old = GetFocused();
    if (Item == old) return false;
    // A handler may delete either item; their deletion waits until the focus has moved.
    TClTreeItemHold holdItem(Item);
    TClTreeItemHold holdOld(old);
    bool allowChange = Forced;
    DoChanging(Item, allowChange);
    old = GetFocused();
    if (!Forced && !allowChange) {
        if (FParts.Options().Selection.MultiSelect && FView) FView->DoSetSelected(old);
        return false;
    }
    if (Item == old) return false;
    {
        TUpdateBracket bracket(this);
        if (old) {
            old->SetFocusedState(false);
            old->RedrawItem(true);
            FView->SetFocusedItem(nullptr);
            if (FParts.Options().Selection.AutoExpand && Item) {
                if (FParts.Options().Selection.AutoCollapse)
                    for (TClTreeItem* p = old; p && !Item->IsUnder(p); p = p->GetParent())
                        p->Collapse(false);
                RequestChanges({tchUpdatePending});
            }
        }
        FView->SetFocusedItem(Item);
        FView->DoSetSelected(Item);
        if (Item && FView->GetFocusedItem() == Item) {
            Item->SetFocusedState(true);
            Item->RedrawItem(true);
            if (FParts.Options().Selection.AutoExpand) Item->Expand(false);
            if (!FParts.State().Update.Destroying) {
                // The last row, cut off at the bottom, moves up into full view.
                const TClList& rows = FView->GetVisibleList();
                if (rows.GetCount() > 1 && rows.Last() == Item &&
                    FView->GetVisiblesHeight() > FView->GetClientHeight())
                    FView->SetVPosition(FView->GetTopIndex() + 1);
            }
        }
        if (FParts.Options().Selection.ChangeDelay != 0 && Delayed) {
            StopDelayedFocus();
            StartDelayedFocus(GetFocused());
        } else {
            DoItemFocused();
        }
        RequestChanges({tchUpdatePending});
    }
    return true;
}

void TCustomClTree::DoChanging(TClTreeItem* Item, bool& AllowChange) {
    // While items are cleared, or while focus events are muted, every change is allowed unasked.
    if (FParts.Events().OnChanging && GetFireFocusEvents() && FParts.State().Update.ClearingCount == 0) {
        FParts.Fire(FParts.Events().OnChanging, "OnChanging", this, Item, AllowChange);
    } else {
        // Allowed unasked, as the event it stands for.
        FParts.Raise("OnChanging", [&] { AllowChange = true; });
    }
}

void TCustomClTree::DoItemFocused() {
    if (GetFireFocusEvents())
        FParts.Fire(FParts.Events().OnItemFocused, "OnItemFocused", this);
    else
        FParts.Raise("OnItemFocused", [] {});
}

void TCustomClTree::DoAfterSelectionChange() {
    FParts.Fire(FParts.Events().OnAfterSelectionChange, "OnAfterSelectionChange", this);
}

void TCustomClTree::TriggerItemSelectedChangeEvent(TClTreeItem* Item) {
    if (!FParts.State().Update.Destroying)
        FParts.Fire(FParts.Events().OnItemSelectedChange, "OnItemSelectedChange", this, Item);
    else
        FParts.Raise("OnItemSelectedChange", [] {});
}

void TCustomClTree::SetFireFocusEvents(bool Value) {
    FParts.Set(KELVOR_PART(State.Focus.EventsMuted), FParts.State().Focus.EventsMuted + (Value ? -1 : 1),
               "SetFireFocusEvents", pcNone);
}

void TCustomClTree::StartDelayedFocus(TClTreeItem* Item) {
    if (!FDelayTimer) return;
    FDelayTimer->SetEnabled(false);
    FParts.Set(KELVOR_PART(State.Focus.DelayedItem), Item, "StartDelayedFocus", pcNone);
    FDelayTimer->SetInterval(static_cast<uint32_t>(std::max(FParts.Options().Selection.ChangeDelay, 1)));
    FDelayTimer->SetEnabled(true);
}

void TCustomClTree::StopDelayedFocus() {
    if (FDelayTimer) FDelayTimer->SetEnabled(false);
    FParts.Set(KELVOR_PART(State.Focus.DelayedItem), nullptr, "StopDelayedFocus", pcNone);
}

void TCustomClTree::OnDelayTimer(TObject*) {
    FDelayTimer->SetEnabled(false);
    TClTreeItem* armed = FParts.State().Focus.DelayedItem;
    FParts.Set(KELVOR_PART(State.Focus.DelayedItem), nullptr, "OnDelayTimer", pcNone);
    // A deleted item is forgotten as it goes, so a match is the same item still focused.
    if (armed && armed == GetFocused()) DoItemFocused();
}

// ----- The selected item and the selection list ------------------------------------------------------

TClTreeItem* TCustomClTree::GetSelected() const {
    return FView ? FView->GetSelectedItem() : nullptr;
}

void TCustomClTree::SetSelected(TClTreeItem* Item) {
    FParts.Mutate("SetSelected", pcNone, [&] {
        if (!FParts.Options().Selection.MultiSelect)
            SetFocused(Item);
        else if (FView)
            FView->SetSelectedItem(Item);
    });
}

void TCustomClTree::ForgetSelected(TClTreeItem* Item) {
    if (FView && FView->GetSelectedItem() == Item) FView->SetSelectedItem(nullptr);
}

int32_t TCustomClTree::GetSelCount() const {
    if (FParts.Options().Selection.MultiSelect) return FSelectedList ? FSelectedList->GetCount() : 0;
    return GetFocused() ? 1 : 0;
}

TClTreeItem* TCustomClTree::GetNextSelected(TClTreeItem* Prev) const {
    if (!FParts.Options().Selection.MultiSelect) return Prev ? nullptr : GetFocused();
    if (!FSelectedList || FSelectedList->GetCount() == 0) return nullptr;
    if (!Prev) return static_cast<TClTreeItem*>(FSelectedList->First());
    int32_t i = FSelectedList->IndexOf(Prev);
    if (i < 0 || i + 1 >= FSelectedList->GetCount()) return nullptr;
    return static_cast<TClTreeItem*>(FSelectedList->FastGet(i + 1));
}

void TCustomClTree::AllSelected(TClList* List) const {
    if (!List) return;
    if (FParts.Options().Selection.MultiSelect && FSelectedList) {
        List->Assign(FSelectedList.get());
        return;
    }
    List->Clear();
    if (TClTreeItem* focused = GetFocused()) List->Add(focused);
}

void TCustomClTree::AllSelectedEx(TClList* List, bool Order) const {
    if (!List || !FSelectedList) return;
    if (!Order) {
        AllSelected(List);
        return;
    }
    List->SetCapacity(std::max(List->GetCapacity(), FSelectedList->GetCapacity()));
    for (int32_t i = 0; i < FItems->GetCount(); ++i) {
        TClTreeItem* item = FItems->GetItem(i);
        if (item->GetSelected()) List->Add(item);
    }
}

void TCustomClTree::DeselectOne(TClTreeItem* Item) {
    FParts.Set(KELVOR_PART(State.Focus.SelectionChanged), true, "DeselectOne", pcNone);
    Item->SetSelectedState(false);
    ForgetSelected(Item);
    TriggerItemSelectedChangeEvent(Item);
    Item->RedrawItem(true);
}

void TCustomClTree::DeselectAll() {
    DeselectAllEx(false);
}

void TCustomClTree::DeselectAllEx(bool IncludeHidden) {
    if (!FParts.Options().Selection.MultiSelect || !FSelectedList) return;
    TUpdateBracket bracket(this);
    if (IncludeHidden || !FParts.Options().Content.FilteredVisibility) {
        // Every item is deselected while the list still holds them all, then the list is emptied.
        std::vector<TClTreeItem*> selected;
        selected.reserve(static_cast<size_t>(FSelectedList->GetCount()));
        for (int32_t i = 0; i < FSelectedList->GetCount(); ++i)
            selected.push_back(static_cast<TClTreeItem*>(FSelectedList->FastGet(i)));
        for (TClTreeItem* item : selected) {
            // A handler may have deleted an item already: only what is still listed is deselected.
            if (!item->GetSelected()) continue;
            TClTreeItemHold hold(item);
            DeselectOne(item);
        }
        FSelectedList->Clear();
        return;
    }
    // The last selected first, so that each removal is at the end of the list; items the filter hides
    // stay selected.
    for (int32_t i = FSelectedList->GetCount() - 1; i >= 0;
         i = std::min(i - 1, FSelectedList->GetCount() - 1)) {
        auto* item = static_cast<TClTreeItem*>(FSelectedList->FastGet(i));
        if (HiddenByFilter(item)) continue;
        TClTreeItemHold hold(item);
        FSelectedList->Delete(i);
        DeselectOne(item);
    }
}

void TCustomClTree::ReserveSelection(int32_t More) {
    // The list grows by at most 1280 entries at a time: a bulk selection makes its room at once
    // rather than copying the list again every 1280 items.
    if (!FSelectedList) return;
    int64_t wanted = static_cast<int64_t>(FSelectedList->GetCount()) + More;
    if (wanted > FSelectedList->GetCapacity() && wanted <= FItems->GetCount())
        FSelectedList->SetCapacity(static_cast<int32_t>(wanted));
}

bool TCustomClTree::HiddenByFilter(const TClTreeItem* Item) const {
    return FParts.Options().Content.FilteredVisibility && !Item->GetFullyVisible();
}

namespace {

// Walks the all-items list in tree order, passing over hidden items (SkipHidden) and the sub-trees of
// collapsed items (SkipCollapsed) with everything below them. Fn may run handlers that change the
// tree: the walk goes on from where the next item then is.
template <typename F> void WalkItems(TClTreeItems* Items, bool SkipHidden, bool SkipCollapsed, F Fn) {
    for (int32_t i = 0; i < Items->GetCount();) {
        TClTreeItem* item = Items->GetItem(i);
        if (SkipHidden && item->GetHidden()) {
            i = Items->GetAbsIndex(item->GetLastSubItem()) + 1;
            continue;
        }
        int32_t next =
            SkipCollapsed && !item->IsExpanded() ? Items->GetAbsIndex(item->GetLastSubItem()) + 1 : i + 1;
        Fn(item);
        i = std::max(next, i + 1);
    }
}

} // namespace

void TCustomClTree::WalkSelection(bool Invert, bool SkipHidden, bool SkipCollapsed) {
    if (!FParts.Options().Selection.MultiSelect) return;
    TUpdateBracket bracket(this);
    ReserveSelection(FItems->GetCount());
    bool skipHidden = SkipHidden && FParts.Options().Content.FilteredVisibility;
    if (!Invert) {
        WalkItems(FItems.get(), skipHidden, SkipCollapsed, [](TClTreeItem* Item) {
            if (!Item->GetSelected()) Item->SetSelected(true);
        });
        return;
    }
    // The selected items that the walk reaches leave the selection first, the last selected first, so
    // that each leaves from the end of the list (which is in selection order: taking items from its
    // front one by one would cost its length each time); then the others that the walk reaches are
    // selected in tree order. Every event sees the list as it stands.
    std::unordered_set<TClTreeItem*> wasSelected;
    WalkItems(FItems.get(), skipHidden, SkipCollapsed, [&](TClTreeItem* Item) {
        if (Item->GetSelected()) wasSelected.insert(Item);
    });
    if (!wasSelected.empty())
        for (int32_t i = FSelectedList->GetCount() - 1; i >= 0 && FSelectedList;
             i = std::min(i - 1, FSelectedList ? FSelectedList->GetCount() - 1 : -1)) {
            auto* item = static_cast<TClTreeItem*>(FSelectedList->FastGet(i));
            if (!wasSelected.count(item)) continue;
            TClTreeItemHold hold(item);
            FSelectedList->Delete(i);
            DeselectOne(item);
        }
    if (!FSelectedList) return;
    WalkItems(FItems.get(), skipHidden, SkipCollapsed, [&](TClTreeItem* Item) {
        if (!Item->GetSelected() && !wasSelected.count(Item)) Item->SetSelected(true);
    });
}

void TCustomClTree::SelectAll() {
    WalkSelection(false, true, FParts.Options().Content.FilteredVisibility);
}

void TCustomClTree::SelectAllEx(bool IncludeHidden) {
    WalkSelection(false, !IncludeHidden, !IncludeHidden);
}

void TCustomClTree::InvertSelection() {
    WalkSelection(true, true, FParts.Options().Content.FilteredVisibility);
}

void TCustomClTree::InvertSelectionEx(bool IncludeHidden) {
    WalkSelection(true, !IncludeHidden, !IncludeHidden);
}

void TCustomClTree::WalkRange(TClTreeItem* From, TClTreeItem* To, bool IncludeCollapsed, bool SelectDisabled,
                              bool SkipHidden) {
    int32_t a = From ? FItems->GetAbsIndex(From) : 0;
    int32_t b = To ? FItems->GetAbsIndex(To) : 0;
    // An item of another tree, or one no longer in this one, stands for the first item as nil does.
    a = std::max(a, 0);
    b = std::max(b, 0);
    if (a > b) std::swap(a, b);
    ReserveSelection(b - a + 1);
    TUpdateBracket bracket(this);
    for (int32_t i = a; i <= b && i < FItems->GetCount();) {
        TClTreeItem* item = FItems->GetItem(i);
        if (SkipHidden && item->GetHidden()) {
            i = FItems->GetAbsIndex(item->GetLastSubItem()) + 1;
            continue;
        }
        int32_t next = !item->IsExpanded() && !IncludeCollapsed
                           ? FItems->GetAbsIndex(item->GetLastSubItem()) + 1
                           : i + 1;
        if (SelectDisabled || FParts.Options().Selection.IgnoreEnabled || item->GetEnabled())
            item->SetSelected(true);
        i = std::max(next, i + 1);
    }
}

void TCustomClTree::SelectRange(TClTreeItem* From, TClTreeItem* To) {
    SelectRange2(From, To, true, true);
}

void TCustomClTree::SelectRange2(TClTreeItem* From, TClTreeItem* To, bool IncludeCollapsed,
                                 bool SelectDisabled) {
    if (!FParts.Options().Selection.MultiSelect || From == To) return;
    WalkRange(From, To, IncludeCollapsed, SelectDisabled, false);
}

void TCustomClTree::SelectRangeEx(TClTreeItem* From, TClTreeItem* To, bool IncludeHidden) {
    SelectRangeEx2(From, To, true, true, IncludeHidden);
}

void TCustomClTree::SelectRangeEx2(TClTreeItem* From, TClTreeItem* To, bool IncludeCollapsed,
                                   bool SelectDisabled, bool IncludeHidden) {
    if (!FParts.Options().Selection.MultiSelect || From == To) return;
    if (IncludeHidden || !FParts.Options().Content.FilteredVisibility) {
        SelectRange2(From, To, IncludeCollapsed, SelectDisabled);
        return;
    }
    WalkRange(From, To, IncludeCollapsed, SelectDisabled, true);
}

// ----- Multi-select options --------------------------------------------------------------------------

void TCustomClTree::RefocusAndSelect() {
    TClTreeItem* focused = GetFocused();
    if (!focused) return;
    TClTreeItemHold hold(focused);
    // Focused again from nothing, so that the view selects it.
    FView->SetFocusedItem(nullptr);
    focused->SetFocusedState(false);
    SetFireFocusEvents(false);
    TScopeExit unmute([this] { SetFireFocusEvents(true); });
    DoSetFocusedEx(focused, true, false);
    if (!focused->GetState(StateSelected)) FView->SelectItem(focused, true);
}

void TCustomClTree::SetMultiSelect(bool Value) {
    if (Value == FParts.Options().Selection.MultiSelect) return;
    FParts.Mutate("SetMultiSelect", pcNone, [&] {
        TUpdateBracket bracket(this);
        RequestChanges({tchUpdatePending});
        if (Value) {
            FParts.Set(KELVOR_PART(Options.Selection.MultiSelect), true, "SetMultiSelect", pcNone);
            FSelectedList = std::make_unique<TClList>();
            if (TClTreeItem* selected = GetSelected()) {
                selected->SetSelectedState(true);
                FSelectedList->Add(selected);
            }
            return;
        }
        DeselectAllEx(true);
        FParts.Set(KELVOR_PART(Options.Selection.MultiSelect), false, "SetMultiSelect", pcNone);
        FSelectedList.reset();
        // The single-select view keeps its selected item in step with the focus.
        if (TClTreeItem* selected = GetSelected()) {
            selected->SetSelectedState(false);
            FView->SetSelectedItem(nullptr);
        }
        RefocusAndSelect();
    });
}

void TCustomClTree::SetMultiSelectLevel(int32_t Value) {
    if (Value == FParts.Options().Selection.MultiSelectLevel) return;
    FParts.Mutate("SetMultiSelectLevel", pcNone, [&] {
        TUpdateBracket bracket(this);
        RequestChanges({tchUpdatePending});
        FParts.Set(KELVOR_PART(Options.Selection.MultiSelectLevel), Value, "SetMultiSelectLevel", pcNone);
        DeselectAllEx(true);
        RefocusAndSelect();
    });
}

// ----- Bringing an item into view --------------------------------------------------------------------

void TCustomClTree::ScrollToRow(TClTreeItem* Item, bool AtBottom) {
    if (GetUpdating()) return;
    // The top row is brought up to date first: the rows may have changed since the last rebuild.
    if (!AtBottom) FView->FillVisFwd(FView->GetTopIndex());
    if (!Item || FView->GetVisibleList().IndexOf(Item) >= 0) return;
    TClTreeItemHold hold(Item);
    if (!Item->GetFullExpand()) Item->MakeFullyExpanded(true);
    TUpdateBracket bracket(this);
    int32_t index = Item->GetVisIndex();
    if (index < 0) return;
    FView->SetVPosition(AtBottom ? FView->CalcPageUpPos(index) : index);
    RequestChanges({tchUpdatePending, tchInvalidateRows, tchInvalidateClient});
}

void TCustomClTree::EnsureVisible(TClTreeItem* Item) {
    ScrollToRow(Item, false);
}

void TCustomClTree::EnsureVisibleBottom(TClTreeItem* Item) {
    ScrollToRow(Item, true);
}

// ----- Items hidden by the filter --------------------------------------------------------------------

namespace {

// The first item from Start towards Stop (both included, Step 1 or -1) that the filter shows, or nil.
TClTreeItem* FirstShown(TClTreeItems* Items, int32_t Start, int32_t Stop, int32_t Step) {
    for (int32_t i = Start; Step > 0 ? i <= Stop : i >= Stop; i += Step)
        if (TClTreeItem* item = Items->GetItem(i); item && item->GetFullyVisible()) return item;
    return nullptr;
}

// Searched backwards down to the first item, then forwards to the last.
TClTreeItem* NearestShown(TClTreeItems* Items, TClTreeItem* Item) {
    int32_t at = Items->GetAbsIndex(Item);
    if (TClTreeItem* found = FirstShown(Items, at, 0, -1)) return found;
    return FirstShown(Items, at, Items->GetCount() - 1, 1);
}

} // namespace

void TCustomClTree::UpdateDiffItems() {
    if (!FView || !FItems) return;
    if (FView->GetHotItem() && HiddenByFilter(FView->GetHotItem())) FView->ForgetHotItem();
    if (FView->GetDropTargetItem() && HiddenByFilter(FView->GetDropTargetItem())) FView->ForgetDropTarget();
    // Each step moves to a parent or to a shown item, so the loops end; the bound guards against
    // handlers that move the focus back.
    int32_t guard = FItems->GetCount() + 2;
    while (FView->GetSelectedItem() && HiddenByFilter(FView->GetSelectedItem()) && guard-- > 0) {
        TClTreeItem* selected = FView->GetSelectedItem();
        TClTreeItemHold hold(selected);
        if (!selected->GetParent()) {
            if (TClTreeItem* found = NearestShown(FItems.get(), selected)) SetSelected(found);
            break;
        }
        SetSelected(selected->GetParent());
        selected->SetSelected(false);
    }
    guard = FItems->GetCount() + 2;
    while (GetFocused() && HiddenByFilter(GetFocused()) && guard-- > 0) {
        TClTreeItem* focused = GetFocused();
        TClTreeItemHold hold(focused);
        if (!focused->GetParent()) {
            DoSetFocused(NearestShown(FItems.get(), focused), true);
            break;
        }
        DoSetFocused(focused->GetParent(), true);
    }
}

// ----- Focus messages --------------------------------------------------------------------------------

void TCustomClTree::WMSetFocus(TMessage& Message) {
    InheritedMessage(Message);
    auto lost = reinterpret_cast<HWND>(Message.WParam);
    if (FView && FView->HandleAllocated() && lost == FView->GetHandle()) {
        // Shift-Tab out of the view lands on the tree: the focus goes on back past it.
        if (GetParent()) GetParent()->SelectNext(this, false, true);
    } else if (FView && FView->CanFocus()) {
        FView->SetFocus();
    }
    ViewFocusChanged();
}

void TCustomClTree::WMKillFocus(TMessage& Message) {
    InheritedMessage(Message);
    ViewFocusChanged();
}

void TCustomClTree::ViewFocusChanged() {
    if (Clflatborder::FollowsActivity(FParts.Options().Frame.Border) ||
        FParts.Options().Frame.UseCustomScrollBars)
        UpdateFrame();
}

void TCustomClTree::DoEnter() {
    TClXPThemedControl::DoEnter();
    if (FView) FView->SetHasFocus(true);
}

void TCustomClTree::DoExit() {
    if (FView) FView->SetHasFocus(false);
    TClXPThemedControl::DoExit();
}

bool TCustomClTree::Focused() {
    return FView && FView->GetHasFocus();
}

bool TCustomClTree::CanFocus() {
    return TClXPThemedControl::CanFocus();
}
