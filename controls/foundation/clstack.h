// The control library's pointer stack. It never frees what its entries point to.
#pragma once

#include "controls/foundation/cllist.h"

KELVOR_DECLARE_EXCEPTION(EClStackError, Exception);

class TClStack : public TObject {
public:
    TClStack() = default;
    TClStack(const TClStack&) = delete;
    TClStack& operator=(const TClStack&) = delete;
    AnsiString ClassName() const override { return "TClStack"; }

    void Push(void* Item);
    void* Pop();
    void* GetLast() const;
    bool Empty() const { return FCount == 0; }
    void Clear();
    // Drops the N bottom entries.
    void ShiftUp(int32_t N);

    // The entry Index counted from the bottom (the top is Count - 1), without a range test.
    void* Get(int32_t Index) const { return FList[Index]; }
    void Put(int32_t Index, void* Item) { FList[Index] = Item; }

    int32_t GetCount() const { return FCount; }
    int32_t GetCapacity() const { return FCapacity; }
    void SetCapacity(int32_t NewCapacity);
    PClPointerList GetList() const { return FList.get(); }

private:
    std::unique_ptr<void*[]> FList;
    int32_t FCount = 0;
    int32_t FCapacity = 0;
};

namespace Clstack {
inline constexpr const char* SStackEmpty = "ClStack is empty.";
inline constexpr const char* SInvalidCapacity = "Invalid ClStack capacity.";
inline constexpr const char* SCannotShift = "Cannot shift ClStack";
} // namespace Clstack
