/*
 * Keeps the pointers in one array with the bottom entry at index 0; each resize goes through
 * SetCapacity, which refuses a capacity below the count or above ClMaxListSize.
 */
#include "controls/foundation/clstack.h"

#include <algorithm>
#include <cstring>

using namespace Cllist;
using namespace Clstack;

void TClStack::SetCapacity(int32_t NewCapacity) {
    if (NewCapacity < FCount || NewCapacity > ClMaxListSize) throw EClStackError(SInvalidCapacity);
    if (NewCapacity == FCapacity) return;
    ReallocSlots(FList, FCount, NewCapacity);
    FCapacity = NewCapacity;
}

void TClStack::Push(void* Item) {
    if (FCount == FCapacity) SetCapacity(GrownCapacity(FCapacity, Classes::GrowDelta(FCapacity)));
    FList[FCount++] = Item;
}

void* TClStack::Pop() {
    if (FCount == 0) throw EClStackError(SStackEmpty);
    void* item = FList[--FCount];
    // With capacity 16, the pop that leaves 7 entries shrinks the array to 8.
    if (FCount < FCapacity / 2) SetCapacity(FCapacity / 2);
    return item;
}

void* TClStack::GetLast() const {
    if (FCount == 0) throw EClStackError(SStackEmpty);
    return FList[FCount - 1];
}

void TClStack::Clear() {
    // The count must drop first, because SetCapacity refuses a capacity below it.
    FCount = 0;
    SetCapacity(0);
}

void TClStack::ShiftUp(int32_t N) {
    if (N > FCount) throw EClStackError(SCannotShift);
    if (FCount == 0) throw EClStackError(SStackEmpty);
    // A negative count would move entries from before the block; it is refused like a too large one.
    if (N < 0) throw EClStackError(SCannotShift);
    // The ranges can overlap, hence memmove: dropping 2 of 5 entries moves 3 down.
    std::memmove(FList.get(), FList.get() + N, static_cast<size_t>(FCount - N) * sizeof(void*));
    FCount -= N;
    SetCapacity(FCount);
}
