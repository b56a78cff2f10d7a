// The image library's small containers: value lists, the integer hash set, the growable byte buffer
// and the counting stream.
#include "imaging/core/pxutils.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

// ---------------------------------------------------------------------------------------------------
// TPxList

std::unique_ptr<uint8_t[]> TPxList::NewBlock(int64_t N) const {
    // Worked out in 64 bits, so a large count times the item size can't wrap before the limit is
    // tested.
    int64_t bytes = N * int64_t(FItemSize);
    if (N < 0 || FItemSize < 0 || bytes > std::numeric_limits<int32_t>::max())
        throw EOutOfMemory("Out of memory");
    // No bytes means no block. CheckIntegrity holds the list to this: FData is null exactly when
    // count x item size is 0.
    if (bytes == 0) return nullptr;
    // The trailing parentheses zero the block, so items added by SetCount start as zero bytes.
    auto* p = new (std::nothrow) uint8_t[size_t(bytes)]();
    if (p == nullptr) throw EOutOfMemory("Out of memory");
    return std::unique_ptr<uint8_t[]>(p);
}

// Each call moves the items to a block of the exact size, so pointers from BaseGetItem go stale.
// The new block is made before any field changes, so a negative count or lack of memory throws
// with the list intact. Growing from 3 to 5 items of 4 bytes copies 12 bytes and leaves 8 zero.
void TPxList::SetCount(int32_t N) {
    std::unique_ptr<uint8_t[]> block = NewBlock(N);
    int64_t keep = int64_t(std::min(FCount, N)) * FItemSize;
    if (keep > 0) std::memcpy(block.get(), FData.get(), size_t(keep));
    FData = std::move(block);
    FCount = N;
    AddChange(pxlItems);
}

int32_t TPxList::AddItem(const void* Item) {
    // An item of the list itself (Add(GetItem(i))) would be read from the released block: SetCount
    // copies it to the same offset of the new block, so it is read there.
    const auto* src = static_cast<const uint8_t*>(Item);
    const uint8_t* old = FData.get();
    // std::less orders unrelated pointers reliably, which the plain operator doesn't promise.
    const std::less<const uint8_t*> before;
    const bool own =
        old != nullptr && !before(src, old) && before(src, old + size_t(FCount) * size_t(FItemSize));
    const size_t offset = own ? size_t(src - old) : 0;
    SetCount(FCount + 1);
    if (own) src = FData.get() + offset;
    int32_t index = FCount - 1;
    if (FItemSize > 0) std::memcpy(BaseGetItem(index), src, size_t(FItemSize));
    AddChange(pxlItems);
    return index;
}

void TPxList::InsertItem(int32_t Index, const void* Item) {
    // A negative index inserts at 0; into an empty list that is an append (no copy from a null block).
    Index = std::max(Index, 0);
    if (Index >= FCount) {
        AddItem(Item);
        return;
    }
    // The old block lives until the move below, so Item may point into this list. Inserting at 1
    // in a list of 3 copies one item, then the new one, then the remaining two.
    std::unique_ptr<uint8_t[]> block = NewBlock(int64_t(FCount) + 1);
    size_t size = size_t(FItemSize);
    if (size > 0) {
        std::memcpy(block.get(), FData.get(), size * size_t(Index));
        std::memcpy(block.get() + size * size_t(Index), Item, size);
        std::memcpy(block.get() + size * size_t(Index + 1), FData.get() + size * size_t(Index),
                    size * size_t(FCount - Index));
    }
    FData = std::move(block);
    ++FCount;
    AddChange(pxlItems);
}

void TPxList::Delete(int32_t Index) {
    if (Index < 0 || Index >= FCount) return;
    std::unique_ptr<uint8_t[]> block = NewBlock(int64_t(FCount) - 1);
    size_t size = size_t(FItemSize);
    // When the last remaining item goes, the new block is null and there is nothing to copy.
    if (size > 0 && FCount > 1) {
        std::memcpy(block.get(), FData.get(), size * size_t(Index));
        std::memcpy(block.get() + size * size_t(Index), FData.get() + size * size_t(Index + 1),
                    size * size_t(FCount - Index - 1));
    }
    FData = std::move(block);
    --FCount;
    AddChange(pxlItems);
}

void TPxList::Clear() {
    FCount = 0;
    FData.reset();
    // Clearing also forgets the recorded changes and doesn't note one of its own.
    FChanged = TPxListChanges();
}

void TPxList::Assign(TPxList* Source) {
    if (Source == nullptr || Source == this) return;
    // NewBlock multiplies by FItemSize, so the source's item size must be in place before the
    // block is made.
    FItemSize = Source->FItemSize;
    std::unique_ptr<uint8_t[]> block = NewBlock(Source->FCount);
    if (block) std::memcpy(block.get(), Source->FData.get(), size_t(Source->FCount) * size_t(FItemSize));
    FData = std::move(block);
    FCount = Source->FCount;
    // The recorded changes come along too, replacing those of this list.
    FChanged = Source->FChanged;
}

// Compares raw bytes and returns the first match. For doubles this means that 0.0 doesn't find
// -0.0, while a NaN finds one with the same bits.
int32_t TPxList::IndexOfItem(const void* Item) const {
    for (int32_t i = 0; i < FCount; ++i)
        if (std::memcmp(BaseGetItem(i), Item, size_t(FItemSize)) == 0) return i;
    return -1;
}

// Index isn't checked here. The pointer lasts until the next change of the count.
void* TPxList::BaseGetItem(int32_t Index) const {
    return FData.get() + size_t(Index) * size_t(FItemSize);
}

void TPxList::BaseSetItem(int32_t Index, const void* Item) {
    if (Index < 0 || Index >= FCount) return;
    if (FItemSize > 0) std::memcpy(BaseGetItem(Index), Item, size_t(FItemSize));
    AddChange(pxlItems);
}

void TPxList::CheckIntegrity() const {
    if (FCount < 0 || FItemSize < 0) throw Exception("TPxList: negative count or item size");
    bool hasBlock = FData != nullptr;
    if (hasBlock != (int64_t(FCount) * FItemSize > 0))
        throw Exception("TPxList: block does not match the count");
}

// ---------------------------------------------------------------------------------------------------
// TPxValueList

template <typename T> void TPxValueList<T>::Clear() {
    TPxList::Clear();
    // The item size is set while the list holds nothing, so no stored item is read at another
    // width.
    SetItemSize(int32_t(sizeof(T)));
    FRangeMin = FRangeMax = FRangeStep = FCurrentValue = T{};
}

template <typename T> void TPxValueList<T>::Assign(TPxList* Source) {
    if (Source == nullptr) return;
    // A list of another value type is refused before anything is taken: its items have another size,
    // and a list holding them would read and write past them through its typed accessors.
    auto* s = dynamic_cast<TPxValueList<T>*>(Source);
    if (s == nullptr) throw EInvalidCast("Invalid class typecast");
    TPxList::Assign(Source);
    // Copied directly and not through the setters: the base Assign has already taken over the
    // source's change flags, and the setters would add more.
    FRangeMin = s->FRangeMin;
    FRangeMax = s->FRangeMax;
    FRangeStep = s->FRangeStep;
    FCurrentValue = s->FCurrentValue;
}

template <typename T> T TPxValueList<T>::GetItem(int32_t Index) const {
    T v;
    // The items are stored as raw bytes, so the value is copied out and not read through a typed
    // pointer. Index must be valid.
    std::memcpy(&v, BaseGetItem(Index), sizeof(T));
    return v;
}

template <typename T> void TPxValueList<T>::SetRangeField(T& Field, T Value) {
    Field = Value;
    AddChange(pxlRange);
}

template <typename T> void TPxValueList<T>::SetCurrentValue(T Value) {
    FCurrentValue = Value;
    AddChange(pxlCurrentValue);
}

// The member bodies live in this source file, so a further value type needs its own line here to
// link.
template class TPxValueList<double>;
template class TPxValueList<int32_t>;

// ---------------------------------------------------------------------------------------------------
// THash1

THash1::THash1(int32_t Bits) : FBits(std::clamp(Bits, 0, 30)), FSize(int32_t(1) << FBits) {
    FKeys.reset(new TCell[size_t(FSize)]());
    FStates.reset(new uint8_t[size_t(FSize)]());
    FValues.reset(new int32_t[size_t(FSize)]());
}

THash1::~THash1() {
    for (int32_t i = 0; i < FSize; ++i) {
        // The state says which part of a cell counts: Key when inline, Head when chained. Only
        // chained slots own nodes.
        if (FStates[i] != hsChain) continue;
        for (THash1Item* n = FKeys[i].Head; n != nullptr;) {
            THash1Item* next = n->Next;
            delete n;
            n = next;
        }
    }
}

// Finds Key or adds it with the value 0; true means it was added. Slot and Node tell SetValue and
// GetValue where the value lives: in FValues[Slot] when Node is null, otherwise in the node.
bool THash1::Insert2(int32_t Key, int32_t& Slot, THash1Item*& Node) {
    Slot = HashFunc(Key);
    Node = nullptr;
    TCell& cell = FKeys[Slot];
    switch (FStates[Slot]) {
    case hsEmpty:
        cell.Key = Key;
        FValues[Slot] = 0;
        FStates[Slot] = hsInline;
        ++FCount;
        return true;
    case hsInline: {
        if (cell.Key == Key) return false;
        // A second key in a slot turns it into a chain, and the first key moves to a node with its
        // value. If 5 (value 7) and 21 share a slot, the chain becomes 5 (7), 21 (0). A Slot and
        // null Node obtained earlier for 5 no longer lead to its value. The slot is changed only
        // once both nodes exist, so a failed allocation leaves it inline.
        auto first = std::make_unique<THash1Item>(THash1Item{cell.Key, nullptr, FValues[Slot]});
        first->Next = new THash1Item{Key, nullptr, 0};
        Node = first->Next;
        cell.Head = first.release();
        FStates[Slot] = hsChain;
        ++FCount;
        return true;
    }
    default: {
        THash1Item* last = nullptr;
        for (THash1Item* n = cell.Head; n != nullptr; n = n->Next) {
            if (n->Key == Key) {
                Node = n;
                return false;
            }
            last = n;
        }
        // A chain holds at least two nodes, so last is set by now. Appending keeps the keys of a
        // slot in order of insertion.
        last->Next = new THash1Item{Key, nullptr, 0};
        Node = last->Next;
        ++FCount;
        return true;
    }
    }
}

bool THash1::Insert(int32_t Key) {
    int32_t slot;
    THash1Item* node;
    return Insert2(Key, slot, node);
}

bool THash1::KeyPresent(int32_t Key) const {
    int32_t slot = HashFunc(Key);
    switch (FStates[slot]) {
    case hsInline:
        return FKeys[slot].Key == Key;
    case hsChain:
        for (const THash1Item* n = FKeys[slot].Head; n != nullptr; n = n->Next)
            if (n->Key == Key) return true;
        return false;
    default:
        return false;
    }
}

void THash1::SetValue(int32_t Slot, THash1Item* Node, int32_t Value) {
    if (Node != nullptr)
        Node->Value = Value;
    else
        FValues[Slot] = Value;
}

int32_t THash1::GetValue(int32_t Slot, THash1Item* Node) const {
    return Node != nullptr ? Node->Value : FValues[Slot];
}

// Starts before the first slot so that IterateNext finds the first key; false means that the table
// is empty.
bool THash1::IterateBegin() {
    FIterSlot = -1;
    FIterNode = nullptr;
    return IterateNext();
}

// Finishes the current chain before moving to the next slot. An inline key leaves FIterNode null,
// which is how IterateGetValue knows to read FValues. Keys come in slot order, not in order of
// insertion.
bool THash1::IterateNext() {
    if (FIterNode != nullptr) {
        FIterNode = FIterNode->Next;
        if (FIterNode != nullptr) return true;
    }
    while (++FIterSlot < FSize) {
        if (FStates[FIterSlot] == hsInline) return true;
        if (FStates[FIterSlot] == hsChain) {
            FIterNode = FKeys[FIterSlot].Head;
            return true;
        }
    }
    // Parks the position at the end, so further calls keep returning false. IterateGetValue may be
    // used only after a true result.
    FIterSlot = FSize;
    return false;
}

int32_t THash1::IterateGetValue() const {
    return FIterNode != nullptr ? FIterNode->Value : FValues[FIterSlot];
}

void THash1::CheckIntegrity() const {
    int32_t count = 0;
    for (int32_t i = 0; i < FSize; ++i) {
        switch (FStates[i]) {
        case hsEmpty:
            break;
        case hsInline:
            if (HashFunc(FKeys[i].Key) != i) throw Exception("THash1: inline key in the wrong slot");
            ++count;
            break;
        case hsChain: {
            int32_t len = 0;
            for (const THash1Item* n = FKeys[i].Head; n != nullptr; n = n->Next, ++len) {
                if (HashFunc(n->Key) != i) throw Exception("THash1: chained key in the wrong slot");
                for (const THash1Item* m = n->Next; m != nullptr; m = m->Next)
                    if (m->Key == n->Key) throw Exception("THash1: a key twice in a chain");
            }
            // A chain is created with two keys, so a shorter one means damage.
            if (len < 2) throw Exception("THash1: a chain of fewer than two keys");
            count += len;
            break;
        }
        default:
            throw Exception("THash1: bad slot state");
        }
    }
    if (count != FCount) throw Exception("THash1: count does not match the keys held");
}

// ---------------------------------------------------------------------------------------------------
// TPxByteArray

TPxByteArray::TPxByteArray() {
    Clear();
}

// The old bytes are copied before reset releases them. Keep must fit both the old and the new
// block; the bytes behind it are zero.
void TPxByteArray::Reallocate(int32_t NewCapacity, int32_t Keep) {
    auto* p = new (std::nothrow) uint8_t[size_t(NewCapacity)]();
    if (p == nullptr) throw EOutOfMemory("Out of memory");
    if (Keep > 0) std::memcpy(p, FData.get(), size_t(Keep));
    FData.reset(p);
    FCapacity = NewCapacity;
}

void TPxByteArray::Clear() {
    FData.reset();
    FSize = 0;
    // Even an empty array owns one block, so the first bytes added need no allocation.
    Reallocate(FBlockSize, 0);
}

void TPxByteArray::SetSize(int32_t N) {
    N = std::max(N, 0);
    // Spare room avoids a reallocation for each byte. With a block size of 1000 and a capacity of
    // 1000, a size of 1001 allocates 2001 bytes, and sizes from 1001 to 2001 then stay in that
    // block. Within a block nothing is cleared, so shrinking and growing again brings back the old
    // bytes.
    if (N > FCapacity || N < FCapacity - FBlockSize) {
        if (int64_t(N) + FBlockSize > std::numeric_limits<int32_t>::max())
            throw EOutOfMemory("Out of memory");
        Reallocate(N + FBlockSize, std::min(FSize, N));
    }
    FSize = N;
}

void TPxByteArray::AddByte(uint8_t B) {
    SetSize(FSize + 1);
    FData[size_t(FSize - 1)] = B;
}

int32_t TPxByteArray::AppendFromStream(TStream* Stream, int32_t N) {
    if (N <= 0) return 0;
    // Size + N is worked out in 64 bits: N may be a length read from a file.
    if (int64_t(FSize) + N > std::numeric_limits<int32_t>::max()) throw EOutOfMemory("Out of memory");
    int32_t start = FSize;
    // Makes room for all N bytes first so that the stream can read straight into the buffer. This
    // may move the buffer, so its address is taken afterwards.
    SetSize(start + N);
    int32_t got = std::max(Stream->Read(FData.get() + start, N), 0);
    // A short read isn't an error: the size is cut to what arrived. With 10 bytes held and 30 of
    // 100 delivered, the size ends at 40.
    if (got < N) SetSize(start + got);
    return got;
}

// ---------------------------------------------------------------------------------------------------
// TNulStream

void TNulStream::Advance(int64_t NewPosition) {
    // Passing the end moves the end along, so FSize records the furthest position reached this
    // way.
    FPosition = NewPosition;
    if (FPosition >= FSize) FSize = FPosition;
}

// Reports the full count and advances like a write, but leaves the caller's buffer untouched.
int32_t TNulStream::Read(void*, int32_t Count) {
    Advance(FPosition + Count);
    return Count;
}

int32_t TNulStream::Write(const void*, int32_t Count) {
    Advance(FPosition + Count);
    return Count;
}

int64_t TNulStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    switch (Origin) {
    case soBeginning:
        // Goes through Advance, so seeking beyond the end enlarges the stream even if nothing is
        // written there.
        Advance(Offset);
        break;
    case soCurrent:
        Advance(FPosition + Offset);
        break;
    case soEnd:
        FPosition = FSize - Offset;
        break;
    }
    return FPosition;
}
