// The pointer list TList.
#include "platform/rtl/classes.h"

#include <algorithm>

// Holds an ordered array of untyped pointers in FList, of which only the first FCount slots are
// live and the rest is spare capacity. Add and Insert make room through Grow and SetCapacity,
// while SetCount shrinks the list through Delete, so these changes reach Notify, the hook for a
// descendant. Null items may be stored but cause no added or deleted notification. Bad indexes,
// counts and capacities end in Error, which throws EListError with the number placed in the
// message.
void TList::Error(const char* Msg, int Data) {
    AnsiString s = Msg;
    size_t at = s.find("%d");
    if (at != AnsiString::npos) s.replace(at, 2, std::to_string(Data));
    throw EListError(s);
}

TList::~TList() {
    // Only this class's part is left here, so the items are dropped without notifications to a
    // descendant.
    FCount = 0;
}

void TList::Notify(void*, TListNotification) {}

void TList::Grow() {
    int cap = GetCapacity();
    // The sum is formed in 64 bits so it cannot overflow, then cut to MaxListSize. At that limit
    // the capacity stays as it was, which Add and Insert detect with their second test.
    SetCapacity(static_cast<int>(std::min<int64_t>(int64_t(cap) + Classes::GrowDelta(cap), MaxListSize)));
}

int TList::Add(void* Item) {
    int result = FCount;
    if (result == GetCapacity()) Grow();
    if (result == GetCapacity()) Error("List count out of bounds (%d)", result + 1);
    FList[static_cast<size_t>(result)] = Item;
    ++FCount;
    if (Item != nullptr) Notify(Item, lnAdded);
    return result;
}

void TList::Insert(int Index, void* Item) {
    if (Index < 0 || Index > FCount) Error("List index out of bounds (%d)", Index);
    if (FCount == GetCapacity()) Grow();
    if (FCount == GetCapacity()) Error("List count out of bounds (%d)", FCount + 1);
    auto first = FList.begin() + Index;
    // The ranges overlap, so the copy runs from the back; a forward copy would overwrite items
    // before they were moved.
    std::copy_backward(first, FList.begin() + FCount, FList.begin() + FCount + 1);
    *first = Item;
    ++FCount;
    if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
    if (Index < 0 || Index >= FCount) Error("List index out of bounds (%d)", Index);
    void* temp = FList[static_cast<size_t>(Index)];
    std::copy(FList.begin() + Index + 1, FList.begin() + FCount, FList.begin() + Index);
    --FCount;
    if (temp != nullptr) Notify(temp, lnDeleted);
}

int TList::Remove(void* Item) {
    int result = IndexOf(Item);
    if (result >= 0) Delete(result);
    return result;
}

void* TList::Extract(void* Item) {
    int i = IndexOf(Item);
    if (i < 0) return nullptr;
    // Clearing the slot first keeps Delete from sending lnDeleted, so the item is reported as
    // extracted only.
    FList[static_cast<size_t>(i)] = nullptr;
    Delete(i);
    Notify(Item, lnExtracted);
    return Item;
}

int TList::IndexOf(void* Item) const {
    auto end = FList.begin() + FCount;
    auto it = std::find(FList.begin(), end, Item);
    return it == end ? -1 : static_cast<int>(it - FList.begin());
}

void TList::Exchange(int Index1, int Index2) {
    if (Index1 < 0 || Index1 >= FCount) Error("List index out of bounds (%d)", Index1);
    if (Index2 < 0 || Index2 >= FCount) Error("List index out of bounds (%d)", Index2);
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    if (NewIndex < 0 || NewIndex >= FCount) Error("List index out of bounds (%d)", NewIndex);
    void* item = Get(CurIndex);
    // The item moves without counting as deleted and added.
    FList[static_cast<size_t>(CurIndex)] = nullptr;
    Delete(CurIndex);
    // NewIndex is the position after the removal: for A B C D, Move(0, 2) gives B C D and then B C
    // A D.
    Insert(NewIndex, nullptr);
    FList[static_cast<size_t>(NewIndex)] = item;
}

void TList::Pack() {
    // Runs backward so that each deletion shifts only slots already visited.
    for (int i = FCount - 1; i >= 0; --i)
        if (FList[static_cast<size_t>(i)] == nullptr) Delete(i);
}

TList* TList::Expand() {
    if (FCount == GetCapacity()) Grow();
    return this;
}

void TList::Clear() {
    // Deletes the items one by one from the end, with their notifications; the count must be 0
    // before SetCapacity accepts 0.
    SetCount(0);
    SetCapacity(0);
}

void* TList::Get(int Index) const {
    if (Index < 0 || Index >= FCount) Error("List index out of bounds (%d)", Index);
    return FList[static_cast<size_t>(Index)];
}

void TList::Put(int Index, void* Item) {
    if (Index < 0 || Index >= FCount) Error("List index out of bounds (%d)", Index);
    void* temp = FList[static_cast<size_t>(Index)];
    if (Item == temp) return;
    // The new item is in place before either notification, so a handler that reads the list sees
    // the final state.
    FList[static_cast<size_t>(Index)] = Item;
    if (temp != nullptr) Notify(temp, lnDeleted);
    if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::SetCount(int NewCount) {
    if (NewCount < 0 || NewCount > MaxListSize) Error("List count out of bounds (%d)", NewCount);
    if (NewCount > GetCapacity()) SetCapacity(NewCount);
    if (NewCount > FCount) {
        // Delete leaves old pointers in the slots past FCount, so slots that become live again
        // must be set to null.
        std::fill(FList.begin() + FCount, FList.begin() + NewCount, nullptr);
        FCount = NewCount;
    } else {
        for (int i = FCount - 1; i >= NewCount; --i)
            Delete(i);
    }
}

void TList::SetCapacity(int NewCapacity) {
    if (NewCapacity < FCount || NewCapacity > MaxListSize)
        Error("List capacity out of bounds (%d)", NewCapacity);
    if (NewCapacity == GetCapacity()) return;
    FList.resize(static_cast<size_t>(NewCapacity));
    if (NewCapacity == 0) FList.shrink_to_fit();
}

// The framework's quicksort (middle pivot, Hoare partition), so that lists of equal keys come out in
// the same order as there. The bounds checks only matter for a compare function that is not a
// consistent order; they keep the scan inside the range.
static void QuickSortPointers(void** List, int L, int R, const TListSortCompare& Compare) {
    int I;
    do {
        I = L;
        int J = R;
        // The pivot is held by value, so swaps cannot change it. For 3 1 2 the pivot is 1; the
        // first pass gives 1 3 2 and the second sorts the right part.
        void* P = List[(L + R) >> 1];
        do {
            while (I < R && Compare(List[I], P) < 0)
                ++I;
            while (J > L && Compare(List[J], P) > 0)
                --J;
            if (I <= J) {
                std::swap(List[I], List[J]);
                ++I;
                --J;
            }
        } while (I <= J);
        // The two parts are independent; sorting the smaller one by recursion keeps the stack
        // shallow without changing the result.
        if (J - L < R - I) {
            if (L < J) QuickSortPointers(List, L, J, Compare);
            L = I;
        } else {
            if (I < R) QuickSortPointers(List, I, R, Compare);
            R = J;
            I = L;
        }
    } while (I < R);
}

void TList::Sort(const TListSortCompare& Compare) {
    if (FCount > 1 && Compare) QuickSortPointers(FList.data(), 0, FCount - 1, Compare);
}
