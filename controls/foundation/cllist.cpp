/*
 * Keeps a growing and shrinking array of untyped pointers, with searching, moving and sorting. The
 * Cllist functions work on a bare slot array and check no ranges, so the TClList methods that take
 * an index test it and keep FCount and FCapacity in step with the array. Room is made before an
 * entry goes in, and a removal may halve the array afterwards. In Put, Delete and Clear, FOnDelete
 * hears of an item before an owning list frees it as a TObject.
 */
#include "controls/foundation/cllist.h"

#include <algorithm>
#include <cstring>

namespace Cllist {

AnsiString FormatIndexMessage(const AnsiString& Msg, int32_t Data) {
    return Sysutils::Format(Msg, Data);
}

// Keeps the first Keep entries and sets the rest to null. The new array is made before the old one
// goes, so a failed allocation leaves the slots as they were.
void ReallocSlots(std::unique_ptr<void*[]>& Slots, int32_t Keep, int32_t NewCapacity) {
    if (NewCapacity <= 0) {
        Slots.reset();
        return;
    }
    std::unique_ptr<void*[]> fresh(new void*[static_cast<size_t>(NewCapacity)]);
    int32_t n = std::min(Keep, NewCapacity);
    if (n > 0) std::memcpy(fresh.get(), Slots.get(), static_cast<size_t>(n) * sizeof(void*));
    std::fill(fresh.get() + std::max(n, 0), fresh.get() + NewCapacity, nullptr);
    Slots = std::move(fresh);
}

int32_t GrownCapacity(int32_t Capacity, int32_t Delta) {
    // Added in 64 bits, so the sum cannot overflow. A result past the limit becomes ClMaxListSize
    // + 1, which SetCapacity refuses with an error.
    return static_cast<int32_t>(std::min<int64_t>(int64_t(Capacity) + Delta, int64_t(ClMaxListSize) + 1));
}

void ShrinkSlots(std::unique_ptr<void*[]>& Slots, int32_t Count, int32_t& Capacity) {
    // Halves once per call, and only when less than half is in use: of 10 slots, 5 entries keep
    // them all, while 4 cut the array to 5 and still leave one free.
    if (Count < Capacity / 2) {
        int32_t half = Capacity / 2;
        ReallocSlots(Slots, Count, half);
        Capacity = half;
    }
}

void InsertSlot(void** Slots, int32_t Count, int32_t Index, void* Item) {
    if (Index < Count)
        std::memmove(&Slots[Index + 1], &Slots[Index], static_cast<size_t>(Count - Index) * sizeof(void*));
    Slots[Index] = Item;
}

// The last slot keeps its old pointer, so the caller has to lower its count.
void RemoveSlot(void** Slots, int32_t Count, int32_t Index) {
    if (Index < Count - 1)
        std::memmove(&Slots[Index], &Slots[Index + 1],
                     static_cast<size_t>(Count - 1 - Index) * sizeof(void*));
}

// NewIndex is the place in the finished order: moving 0 to 2 in A B C D gives B C A D.
void MoveSlot(void** Slots, int32_t CurIndex, int32_t NewIndex) {
    void* item = Slots[CurIndex];
    if (CurIndex < NewIndex)
        std::memmove(&Slots[CurIndex], &Slots[CurIndex + 1],
                     static_cast<size_t>(NewIndex - CurIndex) * sizeof(void*));
    else
        std::memmove(&Slots[NewIndex + 1], &Slots[NewIndex],
                     static_cast<size_t>(CurIndex - NewIndex) * sizeof(void*));
    Slots[NewIndex] = item;
}

// NewStart counts in the order before the move, so a block moved forward ends in front of the
// entry that stood there. In A B C D E, moving slots 0 to 1 with NewStart 3 shifts C to slot 0 and
// puts the block at 3 - 2 = 1: C A B D E.
void MoveSlotRange(void** Slots, int32_t CurStart, int32_t CurEnd, int32_t NewStart) {
    int32_t len = CurEnd - CurStart + 1;
    std::unique_ptr<void*[]> block(new void*[static_cast<size_t>(len)]);
    std::memcpy(block.get(), &Slots[CurStart], static_cast<size_t>(len) * sizeof(void*));
    if (NewStart < CurStart) {
        std::memmove(&Slots[NewStart + len], &Slots[NewStart],
                     static_cast<size_t>(CurStart - NewStart) * sizeof(void*));
        std::memcpy(&Slots[NewStart], block.get(), static_cast<size_t>(len) * sizeof(void*));
    } else {
        std::memmove(&Slots[CurStart], &Slots[CurEnd + 1],
                     static_cast<size_t>(NewStart - CurEnd - 1) * sizeof(void*));
        std::memcpy(&Slots[NewStart - len], block.get(), static_cast<size_t>(len) * sizeof(void*));
    }
}

int32_t FindSlot(void* const* Slots, int32_t From, int32_t Count, void* Item) {
    for (int32_t i = From; i < Count; ++i)
        if (Slots[i] == Item) return i;
    return -1;
}

int32_t FindSlotBack(void* const* Slots, int32_t From, void* Item) {
    for (int32_t i = From; i >= 0; --i)
        if (Slots[i] == Item) return i;
    return -1;
}

// The cast is unchecked: an owned item must have been stored as a TObject pointer.
void FreeItemQuietly(void* Item) {
    if (!Item) return;
    try {
        delete static_cast<TObject*>(Item);
    } catch (...) {
        // A failing destructor must not stop the container from releasing the other entries.
    }
}

} // namespace Cllist

using namespace Cllist;

TClList::~TClList() {
    ClearForDestroy(*this);
}

void TClList::Error(const AnsiString& Msg, int32_t Data) {
    throw EClListError(FormatIndexMessage(Msg, Data));
}

void TClList::CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= FCount) Error(SListIndexError, Index);
}

void TClList::Grow() {
    // From an empty list the capacity runs 1, 4, 13, 40; the step stops rising at 1280.
    SetCapacity(GrownCapacity(FCapacity, std::min(2 * FCount + 1, 1280)));
}

TClList* TClList::Expand() {
    if (FCount == FCapacity) Grow();
    return this;
}

void TClList::SetCapacity(int32_t NewCapacity) {
    if (NewCapacity < FCount || NewCapacity > ClMaxListSize) Error(SListIndexError, NewCapacity);
    if (NewCapacity == FCapacity) return;
    ReallocSlots(FList, FCount, NewCapacity);
    FCapacity = NewCapacity;
}

void TClList::SetCount(int32_t NewCount) {
    if (NewCount < 0 || NewCount > ClMaxListSize) Error(SListIndexError, NewCount);
    if (NewCount > FCapacity) SetCapacity(NewCount);
    // Slots past FCount can still hold the pointers of removed entries, so they are cleared before
    // they count again.
    if (NewCount > FCount) std::fill(FList.get() + FCount, FList.get() + NewCount, nullptr);
    FCount = NewCount;
}

int32_t TClList::Add(void* Item) {
    if (FCount == FCapacity) Grow();
    FList[FCount] = Item;
    return FCount++;
}

void TClList::Insert(int32_t Index, void* Item) {
    if (Index < 0 || Index > FCount) Error(SListIndexError, Index);
    if (FCount == FCapacity) Grow();
    InsertSlot(FList.get(), FCount, Index, Item);
    ++FCount;
}

void* TClList::Get(int32_t Index) const {
    CheckIndex(Index);
    return FList[Index];
}

void TClList::Put(int32_t Index, void* Item) {
    CheckIndex(Index);
    void* old = FList[Index];
    // The handler runs while the old item is still alive and in its slot. A null is not reported
    // here, though Delete and Clear do report one.
    if (old && FOnDelete) FOnDelete(this, old);
    // An owning list frees the item it replaces, as Delete and Clear do: nobody else holds it. The same
    // item put back stays.
    if (FOwnsItems && old != Item) FreeItemQuietly(old);
    FList[Index] = Item;
}

int32_t TClList::IndexOf(void* Item) const {
    return FindSlot(FList.get(), 0, FCount, Item);
}

int32_t TClList::IndexOfFrom(int32_t StartIndex, void* Item) const {
    CheckIndex(StartIndex);
    return FindSlot(FList.get(), StartIndex, FCount, Item);
}

int32_t TClList::IndexOfBack(int32_t StartIndex, void* Item) const {
    CheckIndex(StartIndex);
    return FindSlotBack(FList.get(), StartIndex, Item);
}

void TClList::TriggerDeleteEvent(void* Item) {
    if (FOnDelete) FOnDelete(this, Item);
}

// Takes out the first match without freeing it, even in an owning list.
int32_t TClList::Remove(void* Item) {
    int32_t index = IndexOf(Item);
    if (index < 0) return -1;
    TriggerDeleteEvent(Item);
    RemoveSlot(FList.get(), FCount, index);
    --FCount;
    ShrinkSlots(FList, FCount, FCapacity);
    return index;
}

void TClList::Delete(int32_t Index) {
    CheckIndex(Index);
    void* item = FList[Index];
    TriggerDeleteEvent(item);
    // Freed before the slot goes: a destructor that throws leaves the entry in the list.
    if (FOwnsItems && item) delete static_cast<TObject*>(item);
    RemoveSlot(FList.get(), FCount, Index);
    --FCount;
    ShrinkSlots(FList, FCount, FCapacity);
}

void TClList::DeleteRange(int32_t StartIndex, int32_t EndIndex) {
    CheckIndex(StartIndex);
    if (EndIndex < StartIndex || EndIndex >= FCount) Error(SListIndexError, EndIndex);
    // EndIndex is included: 2 to 4 takes out three entries. All are reported before a slot moves.
    for (int32_t i = StartIndex; i <= EndIndex; ++i)
        TriggerDeleteEvent(FList[i]);
    int32_t removed = EndIndex - StartIndex + 1;
    std::memmove(&FList[StartIndex], &FList[EndIndex + 1],
                 static_cast<size_t>(FCount - EndIndex - 1) * sizeof(void*));
    FCount -= removed;
    ShrinkSlots(FList, FCount, FCapacity);
}

void TClList::Clear() {
    for (int32_t i = 0; i < FCount; ++i)
        TriggerDeleteEvent(FList[i]);
    // Freed only after every entry has been reported. FCount is reset later, because Get checks
    // against it.
    if (FOwnsItems)
        for (int32_t i = 0; i < FCount; ++i)
            FreeItemQuietly(Get(i));
    FCount = 0;
    FCapacity = 0;
    FList.reset();
}

void TClList::Exchange(int32_t Index1, int32_t Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FList[Index1], FList[Index2]);
}

void TClList::Move(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckIndex(NewIndex);
    CheckIndex(CurIndex);
    MoveSlot(FList.get(), CurIndex, NewIndex);
}

void TClList::MoveRange(int32_t CurStart, int32_t CurEnd, int32_t NewStart) {
    if (CurStart == NewStart) return;
    // A target inside the block would give MoveSlotRange a negative number of slots to shift.
    if (NewStart < 0 || NewStart >= FCount || (NewStart >= CurStart && NewStart <= CurEnd))
        Error(SListIndexError, NewStart);
    CheckIndex(CurStart);
    // A block that ends before it starts is refused like an out-of-range end.
    if (CurEnd < CurStart || CurEnd >= FCount) Error(SListIndexError, CurEnd);
    MoveSlotRange(FList.get(), CurStart, CurEnd, NewStart);
}

// Runs from the end, since Delete moves the later entries down and a forward loop would skip one.
void TClList::Pack() {
    for (int32_t i = FCount - 1; i >= 0; --i)
        if (FList[i] == nullptr) Delete(i);
}

void TClList::Assign(TPersistent* Source) {
    if (auto* src = dynamic_cast<TClList*>(Source)) {
        // Assigned to itself, the list would be emptied by Clear before the copy. Only pointers
        // are copied, so both lists then hold the same items.
        if (src == this) return;
        Clear();
        SetCapacity(src->FCapacity);
        SetCount(src->FCount);
        if (FCount > 0)
            std::memcpy(FList.get(), src->FList.get(), static_cast<size_t>(FCount) * sizeof(void*));
        return;
    }
    TPersistent::Assign(Source);
}

void TClList::QuickSort(int32_t L, int32_t R, const TClListSortCompareEx& Compare, void* Cargo) {
    int32_t I;
    do {
        I = L;
        int32_t J = R;
        void* P = FList[(L + R) / 2];
        do {
            while (Compare(FList[I], P, Cargo) < 0)
                ++I;
            while (Compare(FList[J], P, Cargo) > 0)
                --J;
            if (I <= J) {
                if (I != J) std::swap(FList[I], FList[J]);
                ++I;
                --J;
            }
        } while (I <= J);
        if (L < J) QuickSort(L, J, Compare, Cargo);
        L = I;
    } while (I < R);
}

void TClList::Sort(TClListSortCompare Compare, void* Cargo) {
    if (!FList || FCount == 0) return;
    QuickSort(0, FCount - 1, TClListSortCompareEx(Compare), Cargo);
}

void TClList::SortC(const TClListSortCompareEx& Compare, void* Cargo) {
    if (!FList || FCount == 0) return;
    QuickSort(0, FCount - 1, Compare, Cargo);
}
