/*
 * Keeps a growable array of untyped pointers in which the count and the allocated capacity are
 * separate. Put, Exchange and Move reach past the end by raising the count through SetCount, which
 * fills the new slots with nil, while Add and Insert make room through Grow. Items that Put
 * replaces or that Delete and Clear take out are first reported to the delete event and then, if
 * the array owns its items, freed. Index checks come before a change, so a refused call leaves the
 * array as it was.
 */
#include "controls/foundation/clarray.h"

#include <algorithm>
#include <cstring>

using namespace Cllist;

TClArray::~TClArray() {
    ClearForDestroy(*this);
}

void TClArray::Error(const AnsiString& Msg, int32_t Data) {
    throw EClArrayError(FormatIndexMessage(Msg, Data));
}

void TClArray::CheckIndex(int32_t Index) const {
    if (Index < 0 || Index >= FCount) Error(SListIndexError, Index);
}

void TClArray::Grow() {
    SetCapacity(GrownCapacity(FCapacity, Classes::GrowDelta(FCapacity)));
}

TClArray* TClArray::Expand() {
    if (FCount == FCapacity) Grow();
    return this;
}

void TClArray::SetCapacity(int32_t NewCapacity) {
    // A capacity below the count is refused rather than cutting items off, so a caller that wants
    // to empty the array must lower the count first, as Clear does.
    if (NewCapacity < FCount || NewCapacity > ClMaxListSize) Error(SListIndexError, NewCapacity);
    if (NewCapacity == FCapacity) return;
    ReallocSlots(FList, FCount, NewCapacity);
    FCapacity = NewCapacity;
}

void TClArray::SetCount(int32_t NewCount) {
    if (NewCount < 0 || NewCount > ClMaxListSize) Error(SListIndexError, NewCount);
    // The capacity is raised to exactly NewCount here, without the spare room that Grow adds.
    if (NewCount > FCapacity) SetCapacity(NewCount);
    // Slots above the old count may still hold pointers of items that have left, so they must be
    // set to nil before they become readable. Lowering the count drops items with neither a delete
    // event nor a free.
    if (NewCount > FCount) std::fill(FList.get() + FCount, FList.get() + NewCount, nullptr);
    FCount = NewCount;
}

int32_t TClArray::Add(void* Item) {
    if (FCount == FCapacity) Grow();
    FList[FCount] = Item;
    return FCount++;
}

void TClArray::Insert(int32_t Index, void* Item) {
    // Index equal to FCount is allowed and appends; unlike Put, a larger index raises an error
    // instead of extending the array.
    if (Index < 0 || Index > FCount) Error(SListIndexError, Index);
    if (FCount == FCapacity) Grow();
    InsertSlot(FList.get(), FCount, Index, Item);
    ++FCount;
}

void* TClArray::Get(int32_t Index) const {
    if (Index < 0) Error(SListIndexError, Index);
    return Index < FCount ? FList[Index] : nullptr;
}

void TClArray::Put(int32_t Index, void* Item) {
    if (Index < 0) Error(SListIndexError, Index);
    // Writing at index 5 of an array of 2 makes the count 6, with nil in slots 2 to 4.
    if (Index >= FCount) SetCount(Index + 1);
    void* old = FList[Index];
    // Storing the same pointer again must stop here, or an owning array would free the item and
    // keep a dangling pointer to it.
    if (old == Item) return;
    TriggerDeleteEvent(old);
    if (FOwnsItems) FreeItemQuietly(old);
    FList[Index] = Item;
}

void TClArray::TriggerDeleteEvent(void* Item) {
    if (FOnDelete) FOnDelete(this, Item);
}

void TClArray::Delete(int32_t Index) {
    CheckIndex(Index);
    void* item = FList[Index];
    // The event runs before the free, so the handler still gets a live object.
    TriggerDeleteEvent(item);
    if (FOwnsItems && item) delete static_cast<TObject*>(item);
    RemoveSlot(FList.get(), FCount, Index);
    --FCount;
    ShrinkSlots(FList, FCount, FCapacity);
}

int32_t TClArray::Remove(void* Item) {
    int32_t index = IndexOf(Item);
    if (index >= 0) Delete(index);
    return index;
}

void TClArray::Clear() {
    // All events run before the first item is freed, so a handler can still look at the other
    // items.
    if (FOnDelete)
        for (int32_t i = 0; i < FCount; ++i)
            if (FList[i]) TriggerDeleteEvent(FList[i]);
    if (FOwnsItems)
        for (int32_t i = 0; i < FCount; ++i)
            FreeItemQuietly(Get(i));
    SetCount(0);
    SetCapacity(0);
}

void TClArray::Exchange(int32_t Index1, int32_t Index2) {
    if (Index1 < 0) Error(SListIndexError, Index1);
    if (Index2 < 0) Error(SListIndexError, Index2);
    // The larger index decides the size: exchanging 1 and 7 in an array of 3 first extends it to 8
    // slots, and slot 1 then receives nil.
    int32_t needed = std::max(Index1, Index2) + 1;
    if (needed > FCount) SetCount(needed);
    std::swap(FList[Index1], FList[Index2]);
}

void TClArray::Move(int32_t CurIndex, int32_t NewIndex) {
    if (CurIndex == NewIndex) return;
    if (NewIndex < 0) Error(SListIndexError, NewIndex);
    if (CurIndex < 0) Error(SListIndexError, CurIndex);
    int32_t needed = std::max(CurIndex, NewIndex) + 1;
    if (needed > FCount) SetCount(needed);
    MoveSlot(FList.get(), CurIndex, NewIndex);
}

void TClArray::MoveRange(int32_t CurStart, int32_t CurEnd, int32_t NewStart) {
    if (CurStart == NewStart) return;
    // The target must be an existing slot outside the moved range, since a range cannot be moved
    // into itself.
    if (NewStart < 0 || NewStart >= FCount || (NewStart >= CurStart && NewStart <= CurEnd))
        Error(SListIndexError, NewStart);
    CheckIndex(CurStart);
    if (CurEnd < CurStart || CurEnd >= FCount) Error(SListIndexError, CurEnd);
    MoveSlotRange(FList.get(), CurStart, CurEnd, NewStart);
}

int32_t TClArray::IndexOf(void* Item) const {
    return FindSlot(FList.get(), 0, FCount, Item);
}

int32_t TClArray::IndexOfFrom(int32_t StartIndex, void* Item) const {
    if (StartIndex < 0) Error(SListIndexError, StartIndex);
    return FindSlot(FList.get(), StartIndex, FCount, Item);
}

int32_t TClArray::IndexOfBack(int32_t StartIndex, void* Item) const {
    if (StartIndex < 0) Error(SListIndexError, StartIndex);
    return FindSlotBack(FList.get(), std::min(StartIndex, FCount - 1), Item);
}

void TClArray::Pack() {
    // Runs from the end because Delete closes the gap: going upwards, the item after a deleted one
    // would be skipped.
    for (int32_t i = FCount - 1; i >= 0; --i)
        if (FList[i] == nullptr) Delete(i);
}

void TClArray::Assign(const TClArray& Source) {
    if (&Source == this) return;
    Clear();
    // Copies the pointers, not the objects, and leaves this array's ownership flag and delete
    // event as they were. Reserving the source's capacity first spares SetCount a second
    // allocation.
    SetCapacity(Source.FCapacity);
    SetCount(Source.FCount);
    if (FCount > 0) std::memcpy(FList.get(), Source.FList.get(), static_cast<size_t>(FCount) * sizeof(void*));
}

// The list's partition, except that two items that both compare equal to the pivot are not swapped.
void TClArray::QuickSort(int32_t L, int32_t R, TClListSortCompare Compare, void* Cargo) {
    int32_t I;
    do {
        I = L;
        int32_t J = R;
        // The pivot is kept as a pointer value, so swaps that move its slot do not change it. For
        // 3, 1, 2 the pivot is 1: the first pass swaps to 1, 3, 2, and the next pass over slots 1
        // and 2, with pivot 3, gives 1, 2, 3.
        void* P = FList[(L + R) / 2];
        do {
            int32_t c1 = Compare(FList[I], P, Cargo);
            int32_t c2 = Compare(FList[J], P, Cargo);
            while (c1 < 0)
                c1 = Compare(FList[++I], P, Cargo);
            while (c2 > 0)
                c2 = Compare(FList[--J], P, Cargo);
            if (I <= J) {
                if (I < J && (c1 != 0 || c2 != 0)) std::swap(FList[I], FList[J]);
                ++I;
                --J;
            }
        } while (I <= J);
        // Recurses into the left part and loops on the right one.
        if (L < J) QuickSort(L, J, Compare, Cargo);
        L = I;
    } while (I < R);
}

void TClArray::Sort(TClListSortCompare Compare, void* Cargo) {
    // With a count of 0 the right bound would be -1 and the partition would still read slot 0.
    if (!FList || FCount == 0) return;
    QuickSort(0, FCount - 1, Compare, Cargo);
}
