// The control library's sparse pointer array: reads past the end give nil, writes past the end extend
// it with nil elements. It raises EClArrayError on negative indexes.
#pragma once

#include "controls/foundation/cllist.h"

KELVOR_DECLARE_EXCEPTION(EClArrayError, Exception);

using TClArrayDeleteEvent = TClListDeleteEvent;

// The array stores plain pointers and does not own them by default. Once SetOwnsItems(true) is
// called, each non-nil item must be a TObject pointer, because items are then deleted through a
// cast from void* to TObject*.
class TClArray : public TObject {
public:
    TClArray() = default;
    ~TClArray() override;
    TClArray(const TClArray&) = delete;
    TClArray& operator=(const TClArray&) = delete;
    AnsiString ClassName() const override { return "TClArray"; }

    void Assign(const TClArray& Source);

    int32_t Add(void* Item);
    void Insert(int32_t Index, void* Item);
    void Clear();
    // Remove and Pack go through this method, so an override sees their deletions too; Clear does
    // not call it.
    virtual void Delete(int32_t Index);
    void Exchange(int32_t Index1, int32_t Index2);
    // Makes room for at least one more item without changing the count, and returns the array
    // itself.
    TClArray* Expand();
    void* First() const { return Get(0); }
    // On an empty array this asks for index -1 and raises EClArrayError, whereas First returns
    // nil.
    void* Last() const { return Get(FCount - 1); }
    int32_t IndexOf(void* Item) const;
    int32_t IndexOfFrom(int32_t StartIndex, void* Item) const;
    int32_t IndexOfBack(int32_t StartIndex, void* Item) const;
    void Move(int32_t CurIndex, int32_t NewIndex);
    void MoveRange(int32_t CurStart, int32_t CurEnd, int32_t NewStart);
    int32_t Remove(void* Item);
    void Pack();
    void Sort(TClListSortCompare Compare, void* Cargo);

    virtual void* Get(int32_t Index) const;
    virtual void Put(int32_t Index, void* Item);

    int32_t GetCapacity() const { return FCapacity; }
    void SetCapacity(int32_t NewCapacity);
    int32_t GetCount() const { return FCount; }
    void SetCount(int32_t NewCount);
    // The pointer is good only until the capacity next changes, as the slots may then move.
    PClPointerList GetList() const { return FList.get(); }
    bool GetOwnsItems() const { return FOwnsItems; }
    void SetOwnsItems(bool Value) { FOwnsItems = Value; }
    const TClArrayDeleteEvent& GetOnDelete() const { return FOnDelete; }
    void SetOnDelete(TClArrayDeleteEvent Value) { FOnDelete = std::move(Value); }

    // Raises EClArrayError with Msg (a format holding one %d) formatted with Data.
    [[noreturn]] static void Error(const AnsiString& Msg, int32_t Data);

protected:
    virtual void Grow();
    virtual void TriggerDeleteEvent(void* Item);

private:
    void CheckIndex(int32_t Index) const;
    void QuickSort(int32_t L, int32_t R, TClListSortCompare Compare, void* Cargo);

    // Only the first FCount slots are meaningful; 0 <= FCount <= FCapacity holds between calls.
    std::unique_ptr<void*[]> FList;
    int32_t FCount = 0;
    int32_t FCapacity = 0;
    bool FOwnsItems = false;
    TClArrayDeleteEvent FOnDelete;
};
