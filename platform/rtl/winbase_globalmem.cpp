// Global memory blocks.
#include "platform/rtl/winbase.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// Keeps each global memory block as a record whose address serves as the handle, while its bytes
// sit in a separate buffer, so a resize can swap the buffer and keep the handle. One process-wide
// heap indexes the records by handle and by data pointer, and both maps change together under its
// mutex. Operations on an existing handle go through WithBlock, which looks the handle up before
// using it as a record.
struct TGlobalBlock {
    std::unique_ptr<uint8_t[]> Data;
    size_t Size = 0;
    UINT Flags = 0;
    int LockCount = 0;
};

// Live blocks by handle (the block's address) and by data pointer, guarded for use from any thread.
struct TGlobalHeap {
    std::mutex Lock;
    std::unordered_map<const void*, std::unique_ptr<TGlobalBlock>> Blocks;
    // Does not own: the records belong to Blocks, so an entry here must go no later than its
    // record.
    std::unordered_map<const void*, TGlobalBlock*> ByData;
};

TGlobalHeap& Heap() {
    static TGlobalHeap h;
    return h;
}

TGlobalBlock* Find(TGlobalHeap& H, HGLOBAL Mem) {
    auto it = H.Blocks.find(Mem);
    return it == H.Blocks.end() ? nullptr : it->second.get();
}

// Runs Body (heap, block) on the block of Mem under the heap's lock; an unknown handle sets
// ERROR_INVALID_HANDLE and gives Failed.
template <typename R, typename TBody> R WithBlock(HGLOBAL Mem, R Failed, TBody&& Body) {
    // The mutex is not recursive and stays held while Body runs, so Body must not call another
    // function that locks the heap.
    TGlobalHeap& h = Heap();
    std::lock_guard<std::mutex> guard(h.Lock);
    TGlobalBlock* b = Find(h, Mem);
    if (b == nullptr) {
        Windows::SetLastError(ERROR_INVALID_HANDLE);
        return Failed;
    }
    return Body(h, *b);
}

// Gives null instead of throwing when the buffer cannot be had; callers turn that into
// ERROR_NOT_ENOUGH_MEMORY.
std::unique_ptr<uint8_t[]> NewBytes(size_t Bytes, bool Zero) {
    // At least one byte, so that every block has a distinct data pointer.
    std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[Bytes > 0 ? Bytes : 1]);
    if (p && Zero) std::memset(p.get(), 0, Bytes > 0 ? Bytes : 1);
    return p;
}

} // namespace

namespace Windows {

HGLOBAL GlobalAlloc(UINT Flags, size_t Bytes) {
    if (Bytes > MaxGlobalBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto block = std::make_unique<TGlobalBlock>();
    block->Data = NewBytes(Bytes, (Flags & GMEM_ZEROINIT) != 0);
    if (!block->Data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    block->Size = Bytes;
    block->Flags = Flags;
    TGlobalHeap& h = Heap();
    std::lock_guard<std::mutex> guard(h.Lock);
    // Taken before the move below, which leaves block empty.
    TGlobalBlock* b = block.get();
    h.ByData[b->Data.get()] = b;
    h.Blocks[b] = std::move(block);
    return b;
}

HGLOBAL GlobalReAlloc(HGLOBAL Mem, size_t Bytes, UINT Flags) {
    return WithBlock<HGLOBAL>(Mem, nullptr, [&](TGlobalHeap& h, TGlobalBlock& b) -> HGLOBAL {
        // Only the moveable bit changes here; Bytes is ignored and the buffer stays.
        if ((Flags & GMEM_MODIFY) != 0) {
            b.Flags = (b.Flags & ~GMEM_MOVEABLE) | (Flags & GMEM_MOVEABLE);
            return Mem;
        }
        if (Bytes > MaxGlobalBlock || (b.LockCount > 0 && Bytes != b.Size)) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        auto data = NewBytes(Bytes, (Flags & GMEM_ZEROINIT) != 0);
        if (!data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // Copies over the zeroed buffer: growing from 10 to 16 bytes keeps 10 and leaves 6 zero
        // with GMEM_ZEROINIT.
        std::memcpy(data.get(), b.Data.get(), std::min(Bytes, b.Size));
        // The key is the old buffer's address, so it goes before the assignment frees that buffer.
        h.ByData.erase(b.Data.get());
        b.Data = std::move(data);
        b.Size = Bytes;
        h.ByData[b.Data.get()] = &b;
        return Mem;
    });
}

void* GlobalLock(HGLOBAL Mem) {
    return WithBlock<void*>(Mem, nullptr, [](TGlobalHeap&, TGlobalBlock& b) -> void* {
        ++b.LockCount;
        return b.Data.get();
    });
}

BOOL GlobalUnlock(HGLOBAL Mem) {
    return WithBlock<BOOL>(Mem, 0, [](TGlobalHeap&, TGlobalBlock& b) -> BOOL {
        if (b.LockCount > 0) --b.LockCount;
        // An unknown handle also returns 0; the last error tells the two apart.
        if (b.LockCount == 0) SetLastError(ERROR_SUCCESS);
        return b.LockCount > 0 ? 1 : 0;
    });
}

size_t GlobalSize(HGLOBAL Mem) {
    return WithBlock<size_t>(Mem, 0, [](TGlobalHeap&, TGlobalBlock& b) { return b.Size; });
}

HGLOBAL GlobalFree(HGLOBAL Mem) {
    return WithBlock<HGLOBAL>(Mem, Mem, [&](TGlobalHeap& h, TGlobalBlock& b) -> HGLOBAL {
        // Must come first, since erasing from Blocks destroys b.
        h.ByData.erase(b.Data.get());
        h.Blocks.erase(Mem);
        return nullptr;
    });
}

HGLOBAL GlobalHandle(const void* Mem) {
    TGlobalHeap& h = Heap();
    std::lock_guard<std::mutex> guard(h.Lock);
    // Finds only the exact start of a buffer, not a pointer into its middle.
    auto it = h.ByData.find(Mem);
    if (it == h.ByData.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

} // namespace Windows
