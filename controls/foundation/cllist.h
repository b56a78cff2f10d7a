// The control library's growable pointer list: a delete event for every entry that leaves it,
// optional ownership of the entries (freed as objects), sorting with a cargo pointer and its own
// exception class. The tree, header, edit, HTML and persistence code keep their collections in it.
#pragma once

#include "platform/rtl/classes.h"

#include <functional>
#include <memory>

KELVOR_DECLARE_EXCEPTION(EClListError, Exception);

// The slot block of the pointer containers and a pointer to it.
using TClPointerList = void*[];
using PClPointerList = void**;

// Largest capacity or count any of the pointer containers accepts.
constexpr int32_t ClMaxListSize = 0x7FFFFFF;

using TClListDeleteEvent = std::function<void(TObject* Sender, void* Item)>;
// Order of two items: negative when Item1 sorts first, 0 when equal, positive when Item2 sorts first.
// Cargo is handed through unchanged.
using TClListSortCompare = int32_t (*)(void* Item1, void* Item2, void* Cargo);
using TClListSortCompareEx = std::function<int32_t(void* Item1, void* Item2, void* Cargo)>;

class TClList : public TPersistent {
public:
    TClList() = default;
    ~TClList() override;
    TClList(const TClList&) = delete;
    TClList& operator=(const TClList&) = delete;
    AnsiString ClassName() const override { return "TClList"; }

    void Assign(TPersistent* Source) override;

    int32_t Add(void* Item);
    void Insert(int32_t Index, void* Item);
    virtual void Clear();
    virtual void Delete(int32_t Index);
    virtual void DeleteRange(int32_t StartIndex, int32_t EndIndex);
    void Exchange(int32_t Index1, int32_t Index2);
    TClList* Expand();
    void* First() const { return FList[0]; }
    void* Last() const { return FCount > 0 ? FList[FCount - 1] : nullptr; }
    int32_t IndexOf(void* Item) const;
    int32_t IndexOfFrom(int32_t StartIndex, void* Item) const;
    int32_t IndexOfBack(int32_t StartIndex, void* Item) const;
    void Move(int32_t CurIndex, int32_t NewIndex);
    void MoveRange(int32_t CurStart, int32_t CurEnd, int32_t NewStart);
    int32_t Remove(void* Item);
    void Pack();
    void Sort(TClListSortCompare Compare, void* Cargo);
    void SortC(const TClListSortCompareEx& Compare, void* Cargo);

    virtual void* Get(int32_t Index) const;
    virtual void Put(int32_t Index, void* Item);
    void* FastGet(int32_t Index) const { return FList[Index]; }

    int32_t GetCapacity() const { return FCapacity; }
    void SetCapacity(int32_t NewCapacity);
    int32_t GetCount() const { return FCount; }
    void SetCount(int32_t NewCount);
    PClPointerList GetList() const { return FList.get(); }
    bool GetOwnsItems() const { return FOwnsItems; }
    void SetOwnsItems(bool Value) { FOwnsItems = Value; }
    const TClListDeleteEvent& GetOnDelete() const { return FOnDelete; }
    void SetOnDelete(TClListDeleteEvent Value) { FOnDelete = std::move(Value); }

    // Raises EClListError with Msg (a format holding one %d) formatted with Data.
    [[noreturn]] static void Error(const AnsiString& Msg, int32_t Data);

protected:
    virtual void Grow();
    virtual void TriggerDeleteEvent(void* Item);

private:
    void CheckIndex(int32_t Index) const;
    void QuickSort(int32_t L, int32_t R, const TClListSortCompareEx& Compare, void* Cargo);

    bool FOwnsItems = false;
    int32_t FCapacity = 0;
    int32_t FCount = 0;
    std::unique_ptr<void*[]> FList;
    TClListDeleteEvent FOnDelete;
};

namespace Cllist {

// Message of every index, count and capacity error of the pointer containers.
inline constexpr const char* SListIndexError = "List index [%d] out of bounds...";

// Formats Msg, a format with one %d, with Data.
AnsiString FormatIndexMessage(const AnsiString& Msg, int32_t Data);

// Reallocates a slot block to NewCapacity slots keeping the first Keep slots (nil storage for 0).
void ReallocSlots(std::unique_ptr<void*[]>& Slots, int32_t Keep, int32_t NewCapacity);

// The capacity after one growth step of Delta; one above ClMaxListSize at most, so that the container's
// SetCapacity refuses a step past the limit.
int32_t GrownCapacity(int32_t Capacity, int32_t Delta);

// Halves the capacity of a slot block holding Count entries when fewer than half its slots are used.
void ShrinkSlots(std::unique_ptr<void*[]>& Slots, int32_t Count, int32_t& Capacity);

// Slot moves of a block holding Count entries (indexes already checked): Item goes in at Index with
// the entries from there on moving up; the entry at Index goes out with the entries after it moving
// down; one entry, or the block CurStart..CurEnd, moves so that it ends up at NewIndex / right before
// the entry that was at NewStart.
void InsertSlot(void** Slots, int32_t Count, int32_t Index, void* Item);
void RemoveSlot(void** Slots, int32_t Count, int32_t Index);
void MoveSlot(void** Slots, int32_t CurIndex, int32_t NewIndex);
void MoveSlotRange(void** Slots, int32_t CurStart, int32_t CurEnd, int32_t NewStart);

// First index from From up to Count - 1 (or from From down to 0) that holds Item; -1 when none.
int32_t FindSlot(void* const* Slots, int32_t From, int32_t Count, void* Item);
int32_t FindSlotBack(void* const* Slots, int32_t From, void* Item);

// Frees an item of an owning container as an object; an exception of its destructor is swallowed.
void FreeItemQuietly(void* Item);

// Empties a container that is being destroyed. A delete handler that raises cannot be reported
// there: it is dropped and the entries are released without it.
template <typename TContainer> void ClearForDestroy(TContainer& Container) noexcept {
    try {
        Container.Clear();
    } catch (...) {
        Container.SetOnDelete(nullptr);
        try {
            Container.Clear();
        } catch (...) {
        }
    }
}

} // namespace Cllist
