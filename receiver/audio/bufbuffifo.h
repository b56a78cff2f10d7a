// Queue of 32768-byte input buffers between the sound thread (Put) and the window thread (Get).
//
// Buffers are kept in nodes of 16 slots; the queue grows by one node per 16 waiting buffers and
// keeps one emptied node for reuse. One lock (a binary semaphore) serialises Put and Get; it is held
// only for one 32768-byte copy.
#pragma once

#include "platform/rtl/system.h"

#include <atomic>
#include <semaphore>

class TBufBufFifo {
public:
    static constexpr int32_t BufferSize = 32768;
    static constexpr int32_t SlotsPerNode = 16;
    // How long Put and Get wait for the lock before they give up with -2.
    static constexpr int32_t LockTimeoutMs = 10000;

    TBufBufFifo();
    ~TBufBufFifo();
    TBufBufFifo(const TBufBufFifo&) = delete;
    TBufBufFifo& operator=(const TBufBufFifo&) = delete;

    // Copies BufferSize bytes in. 0 stored; -1 no node could be allocated (the buffer is lost);
    // -2 the queue has no node or its lock could not be taken.
    int32_t Put(const uint8_t* buffer);
    // Copies the oldest buffer out (BufferSize bytes). 0 taken; -1 empty; -2 the queue has no node,
    // the next node is not ready, or the lock could not be taken.
    int32_t Get(uint8_t* buffer);

    // Drops every queued buffer: the queue is left as a new one is, with the emptied nodes freed
    // except one kept for reuse. 0; -2 when the queue has no node or its lock could not be taken.
    int32_t Clear();

    // Buffers queued and not yet taken. Read without the lock by the window thread, which only
    // uses it to decide when to drain.
    int32_t GetItemCount() const { return ItemCount.load(std::memory_order_relaxed); }
    int32_t GetNodeCount() const { return NodeCount; }
    bool HasSpare() const { return Spare != nullptr; }

private:
    struct TSlot {
        int32_t Flag;
        uint8_t Data[BufferSize];
    };
    struct TNode {
        int32_t ReadIndex;
        int32_t WriteIndex;
        TNode* Next;
        TSlot Slots[SlotsPerNode];
    };

    static TNode* NewNode();
    bool Acquire();

    TNode* Tail = nullptr;
    TNode* Head = nullptr;
    TNode* Spare = nullptr;
    std::binary_semaphore Lock{1};
    int32_t NodeCount = 0;
    std::atomic<int32_t> ItemCount{0};
};
