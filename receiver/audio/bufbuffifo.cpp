/*
 * Stores sound buffers in a linked list of nodes: Put fills slots at Tail, while Get, through
 * TakeLocked, empties them from Head. Within a node both indices only grow, so a node is used once
 * from slot 0 to 15 and is then left behind. An emptied node goes to Spare, from where Put takes
 * it before allocating a new one. Put, Get and Clear take the lock themselves; TakeLocked needs
 * its caller to hold it.
 */
#include "receiver/audio/bufbuffifo.h"

#include <chrono>
#include <cstring>
#include <new>

TBufBufFifo::TNode* TBufBufFifo::NewNode() {
    TNode* node = new (std::nothrow) TNode;
    if (!node) return nullptr;
    node->ReadIndex = 0;
    node->WriteIndex = 0;
    node->Next = nullptr;
    return node;
}

TBufBufFifo::TBufBufFifo() {
    Head = Tail = NewNode();
    NodeCount = Head ? 1 : 0;
}

// Takes no lock, so no other thread may still be using the queue.
TBufBufFifo::~TBufBufFifo() {
    ItemCount = 0;
    NodeCount = 0;
    while (Head) {
        TNode* next = Head->Next;
        delete Head;
        Head = next;
    }
    delete Spare;
}

bool TBufBufFifo::Acquire() {
    return Lock.try_acquire_for(std::chrono::milliseconds(LockTimeoutMs));
}

int32_t TBufBufFifo::Put(const uint8_t* buffer) {
    if (!Tail) return -2;
    // A lock that cannot be had leaves the queue untouched rather than risking a torn update.
    if (!Acquire()) return -2;
    if (!Tail) {
        Lock.release();
        return -2;
    }
    // A full queue gives up its oldest buffer for the new one.
    if (ItemCount.load(std::memory_order_relaxed) >= MaxItems && TakeLocked(nullptr) == 0)
        LostCount.fetch_add(1, std::memory_order_relaxed);
    if (Tail->WriteIndex > SlotsPerNode - 1) {
        TNode* node = Spare;
        Spare = nullptr;
        if (!node) node = NewNode();
        if (!node) {
            Lock.release();
            return -1;
        }
        // A spare node still has the indices and link of its last use, so they are reset before it
        // is linked in.
        node->Next = nullptr;
        node->ReadIndex = 0;
        node->WriteIndex = 0;
        Tail->Next = node;
        Tail = node;
        ++NodeCount;
    }
    TSlot& slot = Tail->Slots[Tail->WriteIndex];
    slot.Flag = 0;
    Tail->WriteIndex += 1;
    std::memcpy(slot.Data, buffer, BufferSize);
    ItemCount.fetch_add(1, std::memory_order_relaxed);
    Lock.release();
    return 0;
}

int32_t TBufBufFifo::Get(uint8_t* buffer) {
    if (!Head) return -2;
    if (!Acquire()) return -2;
    const int32_t result = TakeLocked(buffer);
    Lock.release();
    return result;
}

int32_t TBufBufFifo::TakeLocked(uint8_t* Buffer) {
    if (ItemCount.load(std::memory_order_relaxed) <= 0) return -1;
    if (!Head) return -2;
    // A node that was read to the end (ReadIndex 16) is left only on the following take, once a
    // next node exists; Head and Tail therefore always have a node to point to.
    if (Head->ReadIndex > SlotsPerNode - 1) {
        TNode* r = Head->Next;
        if (!r) return -1;
        if (r->ReadIndex != 0) return -2;
        // Keep one emptied node for reuse; free it when one is already kept.
        if (Spare)
            delete Head;
        else
            Spare = Head;
        Head = r;
        --NodeCount;
    }
    if (Head->ReadIndex >= Head->WriteIndex) return -1;
    if (Buffer) std::memcpy(Buffer, Head->Slots[Head->ReadIndex].Data, BufferSize);
    Head->ReadIndex += 1;
    ItemCount.fetch_sub(1, std::memory_order_relaxed);
    return 0;
}

int32_t TBufBufFifo::Clear() {
    if (!Head) return -2;
    if (!Acquire()) return -2;
    // Every node after the first goes; the first is emptied and stays as Head and Tail.
    TNode* node = Head->Next;
    while (node) {
        TNode* next = node->Next;
        if (Spare)
            delete node;
        else
            Spare = node;
        node = next;
    }
    Head->Next = nullptr;
    Head->ReadIndex = 0;
    Head->WriteIndex = 0;
    // Tail may have pointed to a node freed above, so it must return to the first one.
    Tail = Head;
    NodeCount = 1;
    ItemCount.store(0, std::memory_order_relaxed);
    Lock.release();
    return 0;
}
