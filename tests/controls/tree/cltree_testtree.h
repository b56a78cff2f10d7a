// A window-less tree for the item model's tests: it keeps the update bracket, focus, selection and a
// visible list as plainly as possible, records what the model asks of it and raises the events
// through assignable handlers.
#pragma once

#include "controls/foundation/htmlrender.h"
#include "controls/tree/cltree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Stands in for a tree control so that the item collection can run without a window. The
// collection calls back through the overridden owner methods, which answer from public fields that
// a test sets beforehand and store what happened in counters, pointers and a text log that the
// test reads afterwards. Calls that change state meet in the update bracket: requests pile up
// while it is open and are cleared when the outermost close has run its handler. Focus changes
// open that bracket through the collection, so the collection and the tree call each other in both
// directions. A test normally builds items with Add, acts on them, compares Shape, Flat or Log,
// and ends with ExpectSound outside any bracket.
class TTestTree : public TClTreeItemsOwner {
public:
    // Items is the last member, so every other field already has its initial value when the
    // collection receives this pointer.
    TTestTree() : Items(this) {}

    // ----- update bracket
    void SetUpdating(bool Value) override {
        // Brackets nest by counting. Two opens followed by two closes leave Opened 2, Closed 2 and
        // Finished 1, because only the close that brings UpdateCount back to 0 finishes.
        if (Value) {
            ++UpdateCount;
            ++Opened;
            return;
        }
        --UpdateCount;
        ++Closed;
        // While Destroying is set, the last close is still counted in Closed but runs no handler
        // and leaves Requested as it is.
        if (UpdateCount == 0 && !Destroying) {
            ++Finished;
            // The handler runs before Requested is cleared, so it can still read what this bracket
            // collected. UpdateCount is already 0 here, so a bracket opened and closed inside the
            // handler finishes too and calls the handler again.
            if (OnFinish) OnFinish();
            Requested = {};
        }
    }
    bool GetUpdating() const override { return UpdateCount > 0; }
    bool IsDestroying() const override { return Destroying; }
    void RequestChanges(TClTreeChanges Changes) override {
        Requested += Changes;
        // Requested lasts until the bracket finishes; AllRequested is not cleared here, so a test
        // can check it after the bracket has closed.
        AllRequested += Changes;
    }
    void DefineHRange() override { ++HRangeDefined; }
    void AutoSizeColumn(int32_t) override { ++AutoSized; }
    void UpdateView() override { ++ViewUpdates; }
    void AdjustOwnHeightCount(int32_t Delta) override { OwnHeightCount += Delta; }
    // Returns the count after the change. While it is not zero, DoSetFocused skips OnChanging.
    int32_t ChangeClearingCount(int32_t Delta) override { return Clearing += Delta; }
    // Counted afresh on each call, so there is no cached total that could go stale.
    int32_t GetTotalVisCount() override { return Items.CountVisibleItems(); }

    // ----- options
    TVirtualityLevel GetVirtualityLevel() const override { return Virtuality; }
    bool GetFilteredVisibility() const override { return FilteredVisibility; }
    bool GetShowRootButtons() const override { return ShowRootButtons; }
    bool GetAdjustMultilineHeight() const override { return AdjustMultilineHeight; }
    bool GetShowColumns() const override { return ShowColumns; }
    bool GetMultiSelect() const override { return MultiSelect; }
    bool GetKeepSelectionWithinLevel() const override { return KeepSelectionWithinLevel; }
    bool GetMoveFocusOnCollapse() const override { return MoveFocusOnCollapse; }
    bool GetDeselectChildrenOnCollapse() const override { return DeselectChildrenOnCollapse; }
    bool GetAutoExpand() const override { return AutoExpand; }
    void SetAutoExpand(bool Value) override { AutoExpand = Value; }
    int32_t GetMainTreeColumn() const override { return MainTreeColumn; }
    TSortModes GetSortMode() const override { return SortMode; }
    int32_t GetSortSection() const override { return SortSection; }
    bool IsSorting() const override { return false; }

    // ----- focus and selection
    TClTreeItem* GetFocused() const override { return Focused; }
    void SetFocused(TClTreeItem* Item) override { DoSetFocused(Item, false); }
    bool DoSetFocused(TClTreeItem* Item, bool Forced) override {
        // Focusing the item that already has the focus does nothing: no OnChanging, no bracket and
        // no focus event, even when Forced.
        if (Item == Focused) return false;
        // As the tree does: a handler starts from Forced; without one (or while clearing) the change is
        // allowed.
        bool allowChange = Forced;
        // An unforced change starts as refused, so a handler that leaves its flag alone blocks it.
        if (Clearing == 0 && OnChanging)
            OnChanging(Item, allowChange);
        else
            allowChange = true;
        // Forced outranks the handler: its answer matters only for an unforced change. A refusal
        // returns before the bracket opens, so nothing has changed by then.
        if (!Forced && !allowChange) return false;
        Items.BeginUpdate();
        // Closes the bracket on every way out, also when a focus handler throws. The destructor is
        // noexcept(false) because EndUpdate can run handlers that throw; with the implicit
        // noexcept such an exception would end the test program.
        struct Close {
            TClTreeItems& Items;
            ~Close() noexcept(false) { Items.EndUpdate(); }
        } close{Items};
        // The old item loses its state before Focused moves on, and the new one gets its state
        // after, so the two items are not both marked by this method.
        if (Focused) Focused->SetFocusedState(false);
        Focused = Item;
        if (Item) Item->SetFocusedState(true);
        // Raised inside the bracket, so OnItemFocused sees the new Focused while the update is
        // still open.
        DoItemFocused();
        return true;
    }
    TClTreeItem* GetSelected() const override { return Selected; }
    void SetSelected(TClTreeItem* Item) override {
        // With single selection, selecting means focusing, so OnChanging can refuse it. With
        // multiple selection only the pointer changes: neither the focus nor SelectionList
        // follows.
        if (!MultiSelect)
            SetFocused(Item);
        else
            Selected = Item;
    }
    void ForgetSelected(TClTreeItem* Item) override {
        // Clears the pointer only if it is this item, so forgetting another item keeps the
        // selection.
        if (Selected == Item) Selected = nullptr;
    }
    // In single selection the focused item is the whole selection, so the count is 1 or 0 and
    // SelectionList is not consulted.
    int32_t GetSelCount() const override { return MultiSelect ? SelectionList.GetCount() : Focused ? 1 : 0; }
    // Null in single selection, so callers must test the result before using it.
    TClList* GetSelectionList() override { return MultiSelect ? &SelectionList : nullptr; }
    TClTreeItem* GetDropTarget() const override { return DropTarget; }
    void UpdateDiffItems() override { ++DiffUpdates; }
    void EnsureVisible(TClTreeItem* Item) override { EnsuredVisible = Item; }

    // ----- view
    void InvalidateItem(TClTreeItem*, bool) override { ++Invalidated; }
    // Keeps the address as a record. The item may be destroyed later, so compare these pointers
    // but do not follow them.
    void ForgetItem(TClTreeItem* Item) override { Forgotten.push_back(Item); }
    // Removes each occurrence; an item that is not listed changes nothing.
    void RemoveFromVisibleList(TClTreeItem* Item) override { std::erase(VisibleList, Item); }
    void ClearVisibleList() override { VisibleList.clear(); }
    bool IsInView(TClTreeItem* Item) override { return InView == Item; }
    TRect GetItemRect(TClTreeItem*) override { return ItemRect; }
    void EditItem(TClTreeItem* Item, int32_t Section) override {
        Edited = Item;
        EditedSection = Section;
    }
    // 0 means no call yet, 1 an accepted edit and 2 a cancelled one.
    void EndEditItem(bool Cancel) override { EditEnded = Cancel ? 2 : 1; }

    // ----- events
    void DoItemDelete(TClTreeItem* Item) override {
        // The name is read before the handler runs, so the entry does not depend on what the
        // handler does to the item.
        Log.push_back("delete " + Name(Item));
        if (OnItemDeletion) OnItemDeletion(Item);
    }
    void DoItemChange(TClTreeItem* Item, TItemChangeMode Mode) override {
        Log.push_back("change " + Name(Item) + " " + std::to_string(Mode));
        if (OnItemChange) OnItemChange(Item, Mode);
    }
    void DoItemExpanding(TClTreeItem* Item, bool& CanProcess) override {
        // Logged before the handler is asked, so an attempt that the handler refuses through
        // CanProcess still leaves its "expanding" entry.
        Log.push_back("expanding " + Name(Item));
        if (OnItemExpanding) OnItemExpanding(Item, CanProcess);
    }
    void DoItemExpand(TClTreeItem* Item) override { Log.push_back("expand " + Name(Item)); }
    void DoItemCollapsing(TClTreeItem* Item, bool& CanProcess) override {
        Log.push_back("collapsing " + Name(Item));
        if (OnItemCollapsing) OnItemCollapsing(Item, CanProcess);
    }
    void DoItemCollapse(TClTreeItem* Item) override { Log.push_back("collapse " + Name(Item)); }
    void DoItemFocused() override {
        // Focus changes are only counted and do not appear in Log, so expected logs need no entry
        // for them.
        ++FocusedEvents;
        if (OnItemFocused) OnItemFocused();
    }
    void TriggerItemSelectedChangeEvent(TClTreeItem* Item) override {
        Log.push_back("selchange " + Name(Item));
    }
    void TriggerVirtualTextNeeded(TClTreeItem* Item, int32_t Section, WideString& Text) override {
        // Built from tag and section so that a test can tell which cell was asked for: tag 7 and
        // section 0 give "virtual 7/0".
        Text = u"virtual " + Utf16(std::to_string(Item->GetTag()) + "/" + std::to_string(Section));
    }
    void TriggerVirtualHintNeeded(TClTreeItem*, WideString& Hint) override { Hint = u"virtual hint"; }

    // ----- content and appearance
    bool IsLoading() const override { return Loading; }
    bool GetShowImages() const override { return ShowImages; }
    bool GetShowEmptyImages() const override { return false; }
    bool GetShowEmptyImages2() const override { return false; }
    bool GetShowButtons() const override { return true; }
    bool GetShowLines() const override { return true; }
    bool GetShowCheckboxes() const override { return ShowCheckboxes; }
    int32_t GetLineHeight() const override { return LineHeight; }
    int32_t GetSectionCount() const override { return 0; }
    bool GetSectionBounds(int32_t, int32_t&, int32_t&) override { return false; }
    void MeasureCell(TClTreeItem*, int32_t, TPoint& Size) override {
        ++Measured;
        // The same size for each cell, whatever its text, so expected heights and widths do not
        // depend on fonts.
        Size = MeasuredSize;
    }
    void AutoSizeAllColumns() override { ++AutoSized; }
    void SortChildren(TClTreeItem*) override { ++SortedChildren; }
    void InvalidateItemPart(TClTreeItem*, bool, int32_t, int32_t) override { ++Invalidated; }
    TFont* GetTreeFont() override { return nullptr; }
    TClHTMLData* CreateHTMLData() override { return nullptr; }
    void PrepareHTMLData(TClHTMLData*, const WideString&) override {}
    // CreateHTMLData hands out null, and deleting null does nothing.
    void DestroyHTMLData(TClHTMLData* Data) override { delete Data; }

    // The log's name of an item: its text, or "#tag" for a virtual item.
    static std::string Name(const TClTreeItem* Item) {
        if (!Item) return "nil";
        if (!Item->GetStaticData()) return "#" + std::to_string(Item->GetTag());
        std::string s;
        for (char16_t c : Item->GetStaticData()->Text)
            s += static_cast<char>(c);
        return s;
    }
    // Widens byte by byte without decoding, so it suits ASCII only.
    static WideString Utf16(const std::string& S) { return WideString(S.begin(), S.end()); }

    // Adds a child (nil: root level) with a text, through the collection.
    TClTreeItem* Add(TClTreeItem* Parent, const std::string& Text) {
        return Items.AddChild(Parent, Utf16(Text));
    }

    // The whole tree as "a(b c(d)) e", children in brackets.
    std::string Shape() const { return ShapeOf(Items.GetRoot()); }
    static std::string ShapeOf(const TClTreeItem* Parent) {
        std::string s;
        for (int32_t i = 0; i < Parent->GetCount(); ++i) {
            if (i) s += ' ';
            TClTreeItem* child = Parent->GetItems(i);
            s += Name(child);
            // The test for children keeps a leaf from being written as "a()".
            if (child->GetHasChildren()) s += "(" + ShapeOf(child) + ")";
        }
        return s;
    }
    // The all-items list as "a b c d e".
    std::string Flat() const {
        std::string s;
        for (int32_t i = 0; i < Items.GetCount(); ++i)
            s += (i ? " " : "") + Name(Items.GetItem(i));
        return s;
    }

    // The model's invariants, the bracket balance and the own-height count.
    void ExpectSound() const {
        EXPECT_EQ(Items.CheckIntegrity(), "");
        EXPECT_EQ(UpdateCount, 0);
        EXPECT_EQ(Clearing, 0);
        // The count kept by AdjustOwnHeightCount's deltas must equal a fresh count over the items;
        // a missed or doubled adjustment shows up here.
        EXPECT_EQ(OwnHeightCount, Items.CountOwnHeightItems());
    }

    int32_t UpdateCount = 0, Opened = 0, Closed = 0, Finished = 0;
    TClTreeChanges Requested, AllRequested;
    int32_t HRangeDefined = 0, AutoSized = 0, ViewUpdates = 0, OwnHeightCount = 0, Clearing = 0;
    int32_t DiffUpdates = 0, Invalidated = 0, FocusedEvents = 0, EditedSection = 0, EditEnded = 0;
    // Set by a test to act as a tree being torn down; it silences the finish step of SetUpdating.
    bool Destroying = false;
    bool Loading = false, ShowImages = true, ShowCheckboxes = false;
    int32_t LineHeight = 17, Measured = 0, SortedChildren = 0;
    TPoint MeasuredSize{40, 17};

    TVirtualityLevel Virtuality = vlNone;
    bool FilteredVisibility = false, ShowRootButtons = true, AdjustMultilineHeight = true,
         ShowColumns = false;
    bool MultiSelect = true, KeepSelectionWithinLevel = false, MoveFocusOnCollapse = false;
    bool DeselectChildrenOnCollapse = false, AutoExpand = false;
    int32_t MainTreeColumn = 0, SortSection = 0;
    TSortModes SortMode = smNone;

    TClTreeItem* Focused = nullptr;
    TClTreeItem* Selected = nullptr;
    TClTreeItem* DropTarget = nullptr;
    TClTreeItem* EnsuredVisible = nullptr;
    TClTreeItem* InView = nullptr;
    TClTreeItem* Edited = nullptr;
    TRect ItemRect;
    TClList SelectionList;
    std::vector<TClTreeItem*> VisibleList;
    std::vector<TClTreeItem*> Forgotten;
    std::vector<std::string> Log;

    // Each handler may stay empty: it is tested before the call, since calling an empty
    // std::function throws.
    std::function<void()> OnFinish;
    std::function<void()> OnItemFocused;
    std::function<void(TClTreeItem*)> OnItemDeletion;
    std::function<void(TClTreeItem*, bool&)> OnChanging;
    std::function<void(TClTreeItem*, TItemChangeMode)> OnItemChange;
    std::function<void(TClTreeItem*, bool&)> OnItemExpanding;
    std::function<void(TClTreeItem*, bool&)> OnItemCollapsing;

    // Declared last: destroyed first, while the tree's own state is still there.
    TClTreeItems Items;
};

// Reads the message of the exception of type E that F raises.
template <typename E, typename F> std::string MessageOf(F&& Fn) {
    try {
        // An exception of a type other than E is not caught here and reaches the test. E is named
        // by the caller, F is deduced.
        Fn();
    } catch (const E& e) {
        return e.Message();
    }
    // A marker instead of an empty string, so that "nothing was raised" differs from an exception
    // with an empty message.
    return "<no exception>";
}
