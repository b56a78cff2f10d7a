// Queue of 32768-byte input buffers between the sound thread (Put) and the window thread (Get).
//
// Buffers are kept in nodes of 16 slots; the queue grows by one node per 16 waiting buffers and
// keeps one emptied node for reuse. One lock (a binary semaphore) serialises Put and Get; it is held
// only for one 32768-byte copy.
//
// The queue holds at most MaxItems buffers (about 30 s of sound): a window thread that cannot take
// them (held up for minutes) must not make the program grow without end. A buffer put into a full
// queue pushes the oldest one out, and the buffers lost so are counted.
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
    // The most buffers queued: 160 of 2048 frames per 11025 Hz step are 29.7 s of sound.
    static constexpr int32_t MaxItems = 160;

    TBufBufFifo();
    ~TBufBufFifo();
    TBufBufFifo(const TBufBufFifo&) = delete;
    TBufBufFifo& operator=(const TBufBufFifo&) = delete;

    // Copies BufferSize bytes in; with MaxItems queued the oldest buffer is dropped first (and
    // counted as lost). 0 stored; -1 no node could be allocated (the buffer is lost); -2 the queue
    // has no node or its lock could not be taken.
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
    // Buffers dropped because the queue was full, since it was made.
    int64_t GetLostCount() const { return LostCount.load(std::memory_order_relaxed); }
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
    // Takes the oldest buffer (copied to Buffer unless it is null), with the lock held: 0 taken, -1
    // empty, -2 the next node is not ready.
    int32_t TakeLocked(uint8_t* Buffer);

    TNode* Tail = nullptr;
    TNode* Head = nullptr;
    TNode* Spare = nullptr;
    std::binary_semaphore Lock{1};
    int32_t NodeCount = 0;
    std::atomic<int32_t> ItemCount{0};
    std::atomic<int64_t> LostCount{0};
};
