#include "receiver/audio/bufbuffifo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <thread>
#include <vector>

namespace bufbuffifo_test {

namespace {

std::vector<uint8_t> Buffer(uint32_t tag) {
    std::vector<uint8_t> b(TBufBufFifo::BufferSize);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(tag * 31 + i * 7);
    std::memcpy(b.data(), &tag, sizeof(tag));
    return b;
}

uint32_t Tag(const std::vector<uint8_t>& b) {
    uint32_t tag;
    std::memcpy(&tag, b.data(), sizeof(tag));
    return tag;
}

// The queue's bookkeeping against what a test put in and took out.
void CheckInvariant(const TBufBufFifo& q, size_t expectedItems) {
    EXPECT_EQ(q.GetItemCount(), int32_t(expectedItems));
    // Nodes hold 16 slots each; there is always the node being written.
    EXPECT_GE(q.GetNodeCount(), 1);
    EXPECT_LE(q.GetNodeCount(), int32_t(expectedItems / TBufBufFifo::SlotsPerNode) + 2);
}

} // namespace

TEST(BufBufFifo, GetOnEmptyQueueReturnsMinusOne) {
    TBufBufFifo q;
    std::vector<uint8_t> out(TBufBufFifo::BufferSize, 0xAA);
    EXPECT_EQ(q.Get(out.data()), -1);
    EXPECT_EQ(q.GetItemCount(), 0);
    EXPECT_EQ(out[0], 0xAA);
    EXPECT_EQ(q.GetNodeCount(), 1);
}

TEST(BufBufFifo, GrowsByNodesAndReusesTheSpare) {
    TBufBufFifo q;
    for (uint32_t i = 0; i < 17; ++i)
        ASSERT_EQ(q.Put(Buffer(i).data()), 0);
    EXPECT_EQ(q.GetNodeCount(), 2);
    EXPECT_EQ(q.GetItemCount(), 17);
    std::vector<uint8_t> out(TBufBufFifo::BufferSize);
    for (uint32_t i = 0; i < 17; ++i) {
        ASSERT_EQ(q.Get(out.data()), 0);
        EXPECT_EQ(out, Buffer(i));
    }
    EXPECT_EQ(q.GetNodeCount(), 1);
    EXPECT_TRUE(q.HasSpare());
    for (uint32_t i = 0; i < 32; ++i)
        ASSERT_EQ(q.Put(Buffer(100 + i).data()), 0);
    // The second node fills up, the spare becomes the third.
    EXPECT_FALSE(q.HasSpare());
    EXPECT_EQ(q.GetNodeCount(), 3);
    for (uint32_t i = 0; i < 32; ++i) {
        ASSERT_EQ(q.Get(out.data()), 0);
        EXPECT_EQ(Tag(out), 100 + i);
    }
    EXPECT_EQ(q.Get(out.data()), -1);
}

// Random puts and gets against a plain queue of tags.
TEST(BufBufFifo, RandomOperationsMatchAReferenceQueue) {
    const uint32_t seed = 424242;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    TBufBufFifo q;
    std::deque<uint32_t> model;
    uint32_t next = 0;
    std::vector<uint8_t> out(TBufBufFifo::BufferSize);
    for (int step = 0; step < 3000; ++step) {
        // Phases that favour putting, then taking, so the queue grows over several nodes and shrinks.
        bool putting = (step / 300) % 2 == 0 ? rng() % 4 != 0 : rng() % 4 == 0;
        if (putting) {
            ASSERT_EQ(q.Put(Buffer(next).data()), 0);
            // A full queue drops its oldest buffer.
            if (model.size() == size_t(TBufBufFifo::MaxItems)) model.pop_front();
            model.push_back(next++);
        } else {
            int32_t r = q.Get(out.data());
            if (model.empty()) {
                ASSERT_EQ(r, -1);
            } else {
                ASSERT_EQ(r, 0);
                ASSERT_EQ(out, Buffer(model.front()));
                model.pop_front();
            }
        }
        CheckInvariant(q, model.size());
    }
}

// One producer thread and the consumer on this thread: every buffer arrives once, in order.
TEST(BufBufFifo, CarriesBuffersBetweenThreadsInOrder) {
    TBufBufFifo q;
    const uint32_t count = 2000;
    std::thread producer([&q] {
        for (uint32_t i = 0; i < count; ++i) {
            std::vector<uint8_t> b = Buffer(i);
            // Not into a full queue, which would drop the oldest buffer.
            while (q.GetItemCount() >= TBufBufFifo::MaxItems)
                std::this_thread::yield();
            while (q.Put(b.data()) != 0)
                std::this_thread::yield();
        }
    });
    std::vector<uint8_t> out(TBufBufFifo::BufferSize);
    uint32_t expected = 0;
    while (expected < count) {
        if (q.Get(out.data()) == 0) {
            ASSERT_EQ(out, Buffer(expected));
            ++expected;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_EQ(q.GetItemCount(), 0);
}

// A restart in another format drops what was queued: the queue is then as a new one, and keeps
// carrying buffers.
TEST(BufBufFifo, ClearDropsEverythingQueued) {
    TBufBufFifo q;
    for (uint32_t i = 0; i < 40; ++i)
        ASSERT_EQ(q.Put(Buffer(i).data()), 0);
    std::vector<uint8_t> out(TBufBufFifo::BufferSize);
    ASSERT_EQ(q.Get(out.data()), 0);
    EXPECT_EQ(q.GetNodeCount(), 3);
    EXPECT_EQ(q.Clear(), 0);
    EXPECT_EQ(q.GetItemCount(), 0);
    EXPECT_EQ(q.GetNodeCount(), 1);
    EXPECT_TRUE(q.HasSpare());
    EXPECT_EQ(q.Get(out.data()), -1);
    for (uint32_t i = 0; i < 20; ++i)
        ASSERT_EQ(q.Put(Buffer(500 + i).data()), 0);
    for (uint32_t i = 0; i < 20; ++i) {
        ASSERT_EQ(q.Get(out.data()), 0);
        EXPECT_EQ(Tag(out), 500 + i);
    }
    EXPECT_EQ(q.Get(out.data()), -1);
    CheckInvariant(q, 0);
}

// A window thread that takes nothing for a long time: the queue keeps the newest MaxItems buffers,
// counts the ones it dropped, and grows no further.
TEST(BufBufFifo, AFullQueueDropsItsOldestBuffers) {
    TBufBufFifo q;
    const uint32_t total = 10 * TBufBufFifo::MaxItems + 7;
    for (uint32_t i = 0; i < total; ++i) {
        ASSERT_EQ(q.Put(Buffer(i).data()), 0);
        ASSERT_LE(q.GetItemCount(), TBufBufFifo::MaxItems);
        ASSERT_LE(q.GetNodeCount(), TBufBufFifo::MaxItems / TBufBufFifo::SlotsPerNode + 2);
    }
    EXPECT_EQ(q.GetItemCount(), TBufBufFifo::MaxItems);
    EXPECT_EQ(q.GetLostCount(), int64_t(total - TBufBufFifo::MaxItems));
    std::vector<uint8_t> out(TBufBufFifo::BufferSize);
    for (uint32_t i = total - TBufBufFifo::MaxItems; i < total; ++i) {
        ASSERT_EQ(q.Get(out.data()), 0);
        ASSERT_EQ(out, Buffer(i));
    }
    EXPECT_EQ(q.Get(out.data()), -1);
    CheckInvariant(q, 0);
}

} // namespace bufbuffifo_test
