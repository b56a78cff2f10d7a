// Sorting: the keys an item prepares for a sort, the comparison of two items (by key, by the further
// sort sections, by the items' serials), the partitioning of one child list, the walk over the levels
// below and the rewrite of the all-items list afterwards.
//
// A sort prepares one key per child of the list it sorts (conversions and upper-casing happen once per
// item, not per comparison), partitions the list with the middle element as pivot and releases the
// keys before it goes on to the next level, so that at most one level's keys are held at a time. Every
// count, flag, hold and bracket a sort takes is given back by a guard, so an exception from a handler
// (OnCompareItems, the virtual events) leaves the tree as sound as a sort that ran to its end; the
// exception goes on to the caller.
#include "controls/foundation/clstrutils.h"
#include "controls/tree/cltree.h"
#include "controls/tree/cltree_internal.h"

#include "platform/rtl/codepages.h"
#include "platform/rtl/system.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <vector>

using namespace Cltree;
using namespace Clstrutils;

namespace Cltree {

uint64_t NewItemSerial() {
    // Items made on any thread get distinct serials; their order is the order in which they were made.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace Cltree

namespace {

// The kinds of a prepared key.
constexpr int32_t KindNone = -1;
constexpr int32_t KindInteger = 0;
constexpr int32_t KindBoolean = 1;
constexpr int32_t KindFloat = 3;
constexpr int32_t KindText = 4;
constexpr int32_t KindCurrency = 12;

// The value type a virtual tree is asked for, by sort type.
int32_t VirtualVarType(TSortTypes ST) {
    switch (ST) {
    case stNumber:
        return 0;
    case stFloating:
    case stDateTime:
    case stDate:
    case stTime:
        return 3;
    case stBoolean:
        return 1;
    case stCurrency:
        return 12;
    default:
        return 4;
    }
}

// A key as the comparison sees it: the item's prepared one or one made on the spot.
struct TSortKey {
    int32_t Kind = KindNone;
    int64_t Value = 0;
    const WideString* Text = nullptr;
    double Float() const { return std::bit_cast<double>(Value); }
};

TSortKey KeyOf(const TClTreeItem* Item) {
    TSortKey key{Item->GetSortValueKind(), Item->GetSortInteger(), nullptr};
    if (key.Kind == KindText && Item->GetSortText()) key.Text = &Item->GetSortText()->Wide;
    return key;
}

template <typename T> int32_t Sign(T A, T B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}

int32_t CompareTexts(const WideString& A, const WideString& B) {
    int32_t r = WideStrComp(A.c_str(), B.c_str());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Keys without a value come first; keys of different kinds compare equal.
int32_t CompareKeys(const TSortKey& A, const TSortKey& B, TSortTypes ST) {
    if (A.Kind == KindNone) return B.Kind == KindNone ? 0 : -1;
    if (B.Kind == KindNone) return 1;
    if (A.Kind != B.Kind) return 0;
    switch (ST) {
    case stText:
        if (!A.Text || !B.Text) return 0;
        return CompareTexts(*A.Text, *B.Text);
    case stNumber:
    case stCurrency:
        return Sign(A.Value, B.Value);
    case stFloating:
    case stDateTime:
        return Sign(A.Float(), B.Float());
    case stDate:
        return Sign(std::trunc(A.Float()), std::trunc(B.Float()));
    case stTime: {
        double a = A.Float(), b = B.Float();
        return Sign(a - std::trunc(a), b - std::trunc(b));
    }
    case stBoolean:
        return Sign(A.Value != 0, B.Value != 0);
    default:
        return 0;
    }
}

// A key made from a text: the value the sort type reads from it, kind none when it reads none.
struct TMadeKey {
    int32_t Kind = KindNone;
    int64_t Value = 0;
    WideString Wide;
    AnsiString Ansi;
};

TMadeKey KeyFromText(const WideString& Text, TSortTypes ST, bool UseCase) {
    TMadeKey key;
    if (ST == stText) {
        key.Kind = KindText;
        key.Wide = UseCase ? Text : WideUpperCase(Text);
        return key;
    }
    AnsiString text = Codepages::WideToAnsi(Text);
    switch (ST) {
    case stNumber: {
        int32_t v = 0;
        int code = 0;
        System::Val(text, v, code);
        if (code == 0) {
            key.Kind = KindInteger;
            key.Value = v;
        }
        break;
    }
    case stFloating:
    case stDateTime:
    case stDate:
    case stTime: {
        double v = 0;
        bool ok = false;
        if (ST == stFloating) {
            ok = Sysutils::TextToFloat(text, v);
        } else {
            TDateTime d = 0;
            ok = ST == stDateTime ? Sysutils::TryStrToDateTime(text, d)
                 : ST == stDate   ? Sysutils::TryStrToDate(text, d)
                                  : Sysutils::TryStrToTime(text, d);
            v = d;
        }
        if (ok) {
            key.Kind = KindFloat;
            key.Value = std::bit_cast<int64_t>(v);
        }
        break;
    }
    case stBoolean:
        key.Kind = KindBoolean;
        key.Value = Text.empty() ? 0 : 1;
        break;
    case stCurrency:
        key.Kind = KindCurrency;
        key.Value = std::llround(PrettyStrToCurr(text) * 10000.0L);
        break;
    default:
        key.Kind = KindText;
        key.Ansi = std::move(text);
        break;
    }
    return key;
}

// A key made from a virtual tree's value; throws EVariantError when the value does not convert, and
// gives kind none when nobody answered (the text then decides).
TMadeKey KeyFromValue(const Variant& Value, TSortTypes ST, bool UseCase) {
    TMadeKey key;
    if (Value.IsEmpty()) return key;
    switch (ST) {
    case stText:
        key.Kind = KindText;
        key.Wide = Variants::VarToWideStr(Value);
        if (!UseCase) key.Wide = WideUpperCase(key.Wide);
        break;
    case stNumber:
        key.Value = Variants::VarToInt(Value);
        key.Kind = KindInteger;
        break;
    case stFloating:
    case stDateTime:
    case stDate:
    case stTime:
        key.Value = std::bit_cast<int64_t>(Variants::VarToDouble(Value));
        key.Kind = KindFloat;
        break;
    case stBoolean:
        key.Value = Variants::VarToBool(Value) ? 1 : 0;
        key.Kind = KindBoolean;
        break;
    case stCurrency:
        key.Value = Variants::VarToCurrency(Value);
        key.Kind = KindCurrency;
        break;
    default:
        key.Ansi = Variants::VarToStr(Value);
        key.Kind = KindText;
        break;
    }
    return key;
}

// The key of a virtual tree's item as the program gives it (OnVirtualTextNeeded for text sorts,
// OnVirtualValueNeeded for the others); false when nobody answered or the value does not convert, so
// that the item's text decides.
bool VirtualKey(TClTreeItemsOwner* Tree, TClTreeItem* Item, TSortTypes ST, int32_t Section, bool UseCase,
                TMadeKey& Key) {
    if (ST == stText) {
        WideString text;
        Tree->TriggerVirtualTextNeeded(Item, Section, text);
        Key = KeyFromText(text, stText, UseCase);
        return true;
    }
    Variant value;
    Tree->TriggerVirtualValueNeeded(Item, Section, VirtualVarType(ST), value);
    try {
        Key = KeyFromValue(value, ST, UseCase);
    } catch (const EVariantError&) {
        return false;
    }
    return Key.Kind != KindNone;
}

TSortKey ViewOf(const TMadeKey& Key) {
    return {Key.Kind, Key.Value, Key.Kind == KindText ? &Key.Wide : nullptr};
}

// The serials' order: distinct items never compare equal, and their order does not depend on where
// they lie in memory.
int32_t CompareSerials(const TClTreeItem* Item1, const TClTreeItem* Item2) {
    return Item1->GetSerial() > Item2->GetSerial() ? 1 : -1;
}

} // namespace

// ----- What the tree gives a sort (defaults of the model's owner interface) -------------------------

bool TClTreeItemsOwner::GetSectionSortSetup(int32_t, TClSSortMode&, TSortTypes&) {
    return false;
}

void TClTreeItemsOwner::ChangeSortNesting(int32_t) {}

int32_t TClTreeItemsOwner::CompareItems(TClTreeItem* Item1, TClTreeItem* Item2, TClSSortMode SM,
                                        TSortTypes ST, int32_t) {
    if (Item1 == Item2) return 0;
    int32_t r = CompareKeys(KeyOf(Item1), KeyOf(Item2), ST);
    if (r == 0) r = CompareSerials(Item1, Item2);
    return SM == hsmDescend ? -r : r;
}

void TClTreeItemsOwner::TriggerVirtualValueNeeded(TClTreeItem*, int32_t, int32_t, Variant& Value) {
    Value = Variant();
}

// ----- The item's key --------------------------------------------------------------------------------

double TClTreeItem::GetSortFloat() const {
    return std::bit_cast<double>(FSortValue);
}

WideString TClTreeItem::GetSortColumnText(int32_t Section) const {
    auto* self = const_cast<TClTreeItem*>(this);
    if (FOwnerItems) return FOwnerItems->ColumnText(self, Section);
    if (Section == -1 || Section == 0) return GetText();
    TClWideStringList* columns = GetColText();
    int32_t index = Section - 1;
    if (!columns || index < 0 || index >= columns->GetCount()) return {};
    return columns->Get(index);
}

void TClTreeItem::AddSortData(TSortTypes ST, int32_t SortSection) {
    if (FSortDataCount == 0) {
        FSortValueKind = KindNone;
        FSortValue = 0;
        FSortText.reset();
        TClTreeItemsOwner* tree = Tree();
        bool useCase = !tree || tree->GetSortUseCase();
        TMadeKey key;
        bool made = tree && tree->GetVirtualityLevel() != vlNone &&
                    VirtualKey(tree, this, ST, SortSection, useCase, key);
        if (!made) key = KeyFromText(GetSortColumnText(SortSection), ST, useCase);
        FSortValueKind = key.Kind;
        FSortValue = key.Value;
        if (key.Kind == KindText)
            FSortText = std::make_unique<TClSortText>(TClSortText{std::move(key.Wide), std::move(key.Ansi)});
    }
    ++FSortDataCount;
}

void TClTreeItem::ReleaseSortData() {
    if (FSortDataCount > 0) --FSortDataCount;
    if (FSortDataCount > 0) return;
    FSortText.reset();
    FSortValue = 0;
    FSortValueKind = KindNone;
}

// ----- Sorting a child list --------------------------------------------------------------------------

void TClTreeItem::Sort(bool Recursive) {
    TClTreeItemsOwner* tree = Tree();
    if (!tree) return;
    tree->ChangeSortNesting(1);
    TScopeExit lower([tree] { tree->ChangeSortNesting(-1); });
    if (!FChildren || (!Recursive && GetCount() <= 1)) return;
    TUpdateBracket bracket(tree);
    int32_t section = tree->GetSortSection();
    if (!tree->GetShowColumns() || section >= tree->GetSectionCount() || section < -1) section = -1;
    TSortTypes st = tree->GetSortType();
    TClSSortMode sm = hsmNone;
    if (tree->GetShowColumns() && section >= 0 && !tree->GetSectionSortSetup(section, sm, st)) {
        sm = hsmNone;
        st = tree->GetSortType();
        section = -1;
    }
    int32_t first = FOwnerItems ? FOwnerItems->GetAbsIndex(Child(0)) : -1;
    // Deletions that a handler asks for while the sort runs wait until the lists are in order again:
    // they are carried out when this hold ends.
    TClTreeItemHold hold(this);
    if (FOwnerItems) ++FOwnerItems->FSortDepth;
    TScopeExit sorted([this] {
        if (FOwnerItems) --FOwnerItems->FSortDepth;
    });
    TScopeExit redraw([tree] {
        tree->RequestChanges({tchInvalidateClient, tchRebuildVisibleList, tchUpdatePending});
    });
    TScopeFail stale([this] {
        if (FOwnerItems) FOwnerItems->ChildOrderChanged();
    });
    SetFlag(FlagSorting, false);
    QuickSort(Recursive, 0, GetCount() - 1, sm, st, section);
    NormalizeSorts(first);
}

void TClTreeItem::QuickSort(bool Recursive, int32_t L, int32_t R, TClSSortMode SM, TSortTypes ST,
                            int32_t SortSection) {
    TClTreeItemsOwner* tree = Tree();
    if (!tree) return;
    tree->ChangeSortNesting(1);
    TScopeExit lower([tree] { tree->ChangeSortNesting(-1); });
    bool outermost = !Flag(FlagSorting);
    int32_t n = GetCount();
    if (n > 1 && L >= 0 && R < n && L < R) {
        if (!outermost) {
            SortRange(L, R, SM, ST, SortSection);
        } else {
            // The keys of this list, prepared once and released however the sort ends.
            int32_t prepared = 0;
            TScopeExit release([this, &prepared] {
                for (int32_t i = 0; i < prepared && i < GetCount(); ++i)
                    Child(i)->ReleaseSortData();
            });
            for (; prepared < n; ++prepared)
                Child(prepared)->AddSortData(ST, SortSection);
            SetFlag(FlagSorting, true);
            TScopeExit unflag([this] { SetFlag(FlagSorting, false); });
            SortRange(L, R, SM, ST, SortSection);
        }
    }
    if (!Recursive || !outermost) return;
    // The levels below, one child list at a time (a walk, not a recursion: trees may be deep).
    std::vector<TClTreeItem*> stack;
    for (int32_t i = GetCount() - 1; i >= 0; --i)
        if (Child(i)->GetHasChildren()) stack.push_back(Child(i));
    while (!stack.empty()) {
        TClTreeItem* item = stack.back();
        stack.pop_back();
        item->QuickSort(false, 0, item->GetCount() - 1, SM, ST, SortSection);
        for (int32_t i = item->GetCount() - 1; i >= 0; --i)
            if (item->Child(i)->GetHasChildren()) stack.push_back(item->Child(i));
    }
}

void TClTreeItem::SortRange(int32_t L, int32_t R, TClSSortMode SM, TSortTypes ST, int32_t SortSection) {
    TClTreeItemsOwner* tree = Tree();
    void** slots = FChildren->GetList();
    int32_t n = GetCount();
    auto child = [slots](int32_t I) { return static_cast<TClTreeItem*>(slots[I]); };
    while (L < R) {
        int32_t i = L, j = R;
        // The pivot is the middle element itself, not a copy of its key.
        TClTreeItem* p = child(L + (R - L) / 2);
        do {
            while (i < n && child(i) != p && tree->CompareItems(child(i), p, SM, ST, SortSection) < 0)
                ++i;
            while (j >= 0 && child(j) != p && tree->CompareItems(child(j), p, SM, ST, SortSection) >= 0)
                --j;
            if (i <= j) {
                if (i != j) std::swap(slots[i], slots[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        // The smaller part is sorted by a nested call, the larger one by this loop: the nesting stays
        // logarithmic whatever the keys.
        if (j - L < R - i) {
            if (L < j) SortRange(L, j, SM, ST, SortSection);
            L = i;
        } else {
            if (i < R) SortRange(i, R, SM, ST, SortSection);
            R = j;
        }
    }
}

void TClTreeItem::NormalizeSorts(int32_t StartIndex) {
    TClTreeItems* items = FOwnerItems;
    if (!items) return;
    if (!items->FListValid || StartIndex < 0 || !IsAttached()) {
        items->InvalidateList();
        return;
    }
    int32_t pos = StartIndex;
    void** slots = items->FAllItems.GetList();
    int32_t count = items->FAllItems.GetCount();
    bool fits = true;
    TClTreeItems::WalkBelow(this, [&](TClTreeItem* Item) {
        fits = pos < count;
        if (!fits) return false;
        slots[pos] = Item;
        Item->FAbsIndex = pos++;
        return true;
    });
    // The list did not hold the sub-tree where it was said to: it is rebuilt when next read.
    if (!fits) items->InvalidateList();
}

// ----- The tree --------------------------------------------------------------------------------------

void TCustomClTree::Sort(bool Recursive) {
    TriggerSortBegin();
    {
        ChangeSortNesting(1);
        TScopeExit lower([this] { ChangeSortNesting(-1); });
        GetRoot()->Sort(Recursive);
    }
    TriggerSortEnd();
}

void TCustomClTree::SortChildren(TClTreeItem* Parent) {
    TriggerSortBegin();
    (Parent ? Parent : GetRoot())->Sort(false);
    TriggerSortEnd();
}

bool TCustomClTree::GetSectionSortSetup(int32_t SectionIndex, TClSSortMode& SM, TSortTypes& ST) {
    TClHeaderSection* section = FHeader ? FHeader->GetSections()->GetSection(SectionIndex) : nullptr;
    if (!section) return false;
    SM = section->GetSortMode();
    ST = SectionTypeToSortType(section->GetFieldType());
    return true;
}

void TCustomClTree::TriggerVirtualValueNeeded(TClTreeItem* Item, int32_t SectionIndex, int32_t VarType,
                                              Variant& Value) {
    Value = Variant();
    FParts.Fire(FParts.Events().OnVirtualValueNeeded, "OnVirtualValueNeeded", this, Item, SectionIndex,
                VarType, Value);
}

int32_t TCustomClTree::CompareItems(TClTreeItem* Item1, TClTreeItem* Item2, TClSSortMode SM, TSortTypes ST,
                                    int32_t) {
    int32_t r = 0;
    if (ST == stCustom)
        DoCompareItems(Item1, Item2, r);
    else
        r = CompareKeys(KeyOf(Item1), KeyOf(Item2), ST);
    bool descend = SM == hsmDescend || (SM == hsmNone && FParts.Options().Sorting.SortDir == sdDescend);
    if (descend) r = -r;
    if (r == 0 && FSortSections) {
        for (int32_t i = 0; i < FSortSections->GetCount() && r == 0; ++i)
            SlowCompareItems(Item1, Item2, static_cast<TClHeaderSection*>(FSortSections->Get(i)), r);
    }
    if (r == 0 && Item1 != Item2) r = descend ? -CompareSerials(Item1, Item2) : CompareSerials(Item1, Item2);
    return r;
}

void TCustomClTree::SlowCompareItems(TClTreeItem* Item1, TClTreeItem* Item2, TClHeaderSection* Section,
                                     int32_t& Result) {
    Result = 0;
    if (!Section) return;
    int32_t column = Section->GetIndex();
    TSortTypes st = SectionTypeToSortType(Section->GetFieldType());
    bool useCase = FParts.Options().Sorting.SortUseCase;
    if (st == stCustom) {
        DoCompareItems(Item1, Item2, Result);
    } else {
        bool done = false;
        if (FParts.Options().Content.VirtualityLevel != vlNone && FParts.Events().OnVirtualValueNeeded) {
            // The values as the program gives them (both are asked for); one that does not convert lets
            // the texts decide.
            TMadeKey a, b;
            const bool madeA = VirtualKey(this, Item1, st, column, useCase, a);
            const bool madeB = VirtualKey(this, Item2, st, column, useCase, b);
            done = madeA && madeB;
            if (done) Result = CompareKeys(ViewOf(a), ViewOf(b), st);
        }
        if (!done) {
            TMadeKey a = KeyFromText(Item1->GetSortColumnText(column), st, useCase);
            TMadeKey b = KeyFromText(Item2->GetSortColumnText(column), st, useCase);
            Result = CompareKeys(ViewOf(a), ViewOf(b), st);
        }
    }
    if (Section->GetSortMode() == hsmDescend) Result = -Result;
}
