// The image library's small containers: value lists, the record list, the integer hash set, the
// growable byte buffer and the counting stream.
#include "pxcore_fixtures.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>

namespace pxutils_lists_test {

namespace {

TEST(PxValueLists, AddInsertDeleteAndChanges) {
    TPxIntegerList l;
    EXPECT_EQ(l.GetItemSize(), 4);
    EXPECT_EQ(l.GetData(), nullptr);
    EXPECT_TRUE(l.GetChanged().Empty());
    EXPECT_EQ(l.Add(10), 0);
    EXPECT_EQ(l.Add(30), 1);
    l.Insert(1, 20);
    l.Insert(3, 40); // at Count: appends
    l.Insert(-5, 0); // before the first
    l.CheckIntegrity();
    ASSERT_EQ(l.GetCount(), 5);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(l.GetItem(i), i * 10);
    EXPECT_EQ(l.IndexOf(30), 3);
    EXPECT_EQ(l.IndexOf(31), -1);
    EXPECT_TRUE(l.GetChanged().Contains(pxlItems));
    EXPECT_FALSE(l.GetChanged().Contains(pxlRange));

    l.Delete(0);
    l.Delete(3);
    l.CheckIntegrity();
    ASSERT_EQ(l.GetCount(), 3);
    EXPECT_EQ(l.GetItem(0), 10);
    EXPECT_EQ(l.GetItem(2), 30);

    // Indexes outside the list change nothing, not even Changed.
    l.Clear();
    l.Add(1);
    l.Clear();
    EXPECT_TRUE(l.GetChanged().Empty());
    l.Delete(-1);
    l.Delete(0);
    l.SetItem(0, 5);
    EXPECT_TRUE(l.GetChanged().Empty());
    EXPECT_EQ(l.GetCount(), 0);

    l.SetRangeMin(1);
    l.SetRangeMax(9);
    l.SetRangeStep(2);
    EXPECT_EQ(l.GetChanged(), TPxListChanges{pxlRange});
    l.SetCurrentValue(5);
    EXPECT_TRUE(l.GetChanged().Contains(pxlCurrentValue));
    l.SetCount(0);
    EXPECT_TRUE(l.GetChanged().Contains(pxlItems));
    EXPECT_EQ(l.GetData(), nullptr);
    l.Clear();
    EXPECT_EQ(l.GetRangeMax(), 0);
    EXPECT_EQ(l.GetCurrentValue(), 0);
}

TEST(PxValueLists, SetCountKeepsTheHeadAndRefusesImpossibleCounts) {
    TPxIntegerList l;
    for (int32_t i = 0; i < 4; ++i)
        l.Add(i + 1);
    l.SetCount(2);
    l.SetCount(3);
    l.CheckIntegrity();
    EXPECT_EQ(l.GetItem(0), 1);
    EXPECT_EQ(l.GetItem(1), 2);
    for (int32_t n : {-1, std::numeric_limits<int32_t>::max()}) {
        EXPECT_THROW(l.SetCount(n), EOutOfMemory) << n;
        EXPECT_EQ(l.GetCount(), 3) << n;
        l.CheckIntegrity();
    }
}

TEST(PxValueLists, DoublesCompareByTheirBytes) {
    TPxDoubleList l;
    EXPECT_EQ(l.GetItemSize(), 8);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    l.Add(0.0);
    l.Add(nan);
    EXPECT_EQ(l.IndexOf(-0.0), -1) << "-0.0 has other bytes than 0.0";
    EXPECT_EQ(l.IndexOf(0.0), 0);
    EXPECT_EQ(l.IndexOf(nan), 1) << "the same NaN bits are found";
    EXPECT_TRUE(std::isnan(l.GetItem(1)));
}

TEST(PxValueLists, AssignCopiesItemsAndRangesAndRefusesAnotherClass) {
    TPxDoubleList a;
    a.Add(1.5);
    a.Add(2.5);
    a.SetRangeMin(1);
    a.SetRangeMax(3);
    a.SetRangeStep(0.5);
    a.SetCurrentValue(2);
    TPxDoubleList b;
    b.Assign(&a);
    b.CheckIntegrity();
    EXPECT_EQ(b.GetCount(), 2);
    EXPECT_EQ(b.GetItem(1), 2.5);
    EXPECT_EQ(b.GetRangeStep(), 0.5);
    EXPECT_EQ(b.GetCurrentValue(), 2);
    EXPECT_EQ(b.GetChanged(), a.GetChanged());
    b.Assign(nullptr);
    EXPECT_EQ(b.GetCount(), 2);

    // Another class is refused and the list stays as it was: items of another size taken over would be
    // read past their end by the typed accessors.
    TPxIntegerList i;
    i.Add(7);
    i.Add(8);
    i.Add(9);
    EXPECT_THROW(b.Assign(&i), EInvalidCast);
    EXPECT_EQ(b.GetCount(), 2);
    EXPECT_EQ(b.GetItemSize(), 8);
    EXPECT_EQ(b.GetItem(1), 2.5);
    EXPECT_EQ(b.GetRangeMax(), 3);
    b.CheckIntegrity();
}

TEST(PxValueLists, RecordListStoresRecordsOfItsSize) {
    struct TRec {
        int32_t A;
        int16_t B;
        int16_t C;
    };
    TPxRecordList l(sizeof(TRec));
    TRec r1{1, 2, 3}, r2{4, 5, 6};
    EXPECT_EQ(l.Add(&r1), 0);
    l.Insert(0, &r2);
    EXPECT_EQ(l.IndexOf(&r1), 1);
    EXPECT_EQ(static_cast<TRec*>(l.GetItem(0))->A, 4);
    l.SetItem(0, &r1);
    EXPECT_EQ(l.IndexOf(&r1), 0);
    l.CheckIntegrity();
}

// A record taken from the list itself is copied before the list's block is replaced (duplicating a
// record with Add(GetItem(i)) or Insert(i, GetItem(j))).
TEST(PxValueLists, RecordsOfTheListItselfAreCopiedWhole) {
    struct TRec {
        int64_t A;
        int64_t B;
        int64_t C;
    };
    TPxRecordList l(sizeof(TRec));
    const TRec r{0x1122334455667788, -2, 3};
    l.Add(&r);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(l.Add(l.GetItem(i)), 2 * i + 1);
        l.Insert(0, l.GetItem(i + 1));
    }
    ASSERT_EQ(l.GetCount(), 7);
    for (int32_t i = 0; i < l.GetCount(); ++i) {
        const auto* got = static_cast<const TRec*>(l.GetItem(i));
        EXPECT_EQ(got->A, r.A) << i;
        EXPECT_EQ(got->B, r.B) << i;
        EXPECT_EQ(got->C, r.C) << i;
    }
    l.CheckIntegrity();
}

// Random operations against a std::vector as the reference.
TEST(PxValueLists, RandomOperationsMatchAReferenceModel) {
    const unsigned seed = 4901;
    std::mt19937 rng(seed);
    TPxIntegerList l;
    std::vector<int32_t> ref;
    for (int step = 0; step < 2000; ++step) {
        const int32_t v = int32_t(rng() % 50);
        const int32_t i = int32_t(rng() % (ref.size() + 2)) - 1;
        switch (rng() % 4) {
        case 0:
            l.Add(v);
            ref.push_back(v);
            break;
        case 1:
            l.Insert(i, v);
            ref.insert(ref.begin() + std::clamp<int32_t>(i, 0, int32_t(ref.size())), v);
            break;
        case 2:
            l.Delete(i);
            if (i >= 0 && i < int32_t(ref.size())) ref.erase(ref.begin() + i);
            break;
        default:
            if (i >= 0 && i < int32_t(ref.size())) {
                l.SetItem(i, v);
                ref[size_t(i)] = v;
            }
        }
        l.CheckIntegrity();
        ASSERT_EQ(l.GetCount(), int32_t(ref.size())) << "seed " << seed << " step " << step;
    }
    for (size_t k = 0; k < ref.size(); ++k)
        ASSERT_EQ(l.GetItem(int32_t(k)), ref[k]);
    if (!ref.empty()) {
        const auto first = std::find(ref.begin(), ref.end(), ref.back());
        EXPECT_EQ(l.IndexOf(ref.back()), int32_t(first - ref.begin()));
    }
}

TEST(PxHash, KeysSharingASlotChainInOrder) {
    THash1 h(13);
    EXPECT_EQ(h.GetSize(), 8192);
    int32_t slot = -1;
    THash1Item* node = nullptr;
    ASSERT_TRUE(h.Insert2(5, slot, node));
    EXPECT_EQ(slot, 5);
    EXPECT_EQ(node, nullptr);
    h.SetValue(slot, node, 10);
    ASSERT_TRUE(h.Insert2(8197, slot, node));
    EXPECT_EQ(slot, 5);
    ASSERT_NE(node, nullptr);
    h.SetValue(slot, node, 20);
    h.CheckIntegrity();
    EXPECT_EQ(h.GetCount(), 2);

    std::vector<int32_t> seen;
    for (bool more = h.IterateBegin(); more; more = h.IterateNext())
        seen.push_back(h.IterateGetValue());
    EXPECT_EQ(seen, (std::vector<int32_t>{10, 20}));

    THash1Item* again = nullptr;
    EXPECT_FALSE(h.Insert2(8197, slot, again));
    EXPECT_EQ(again, node);
    EXPECT_EQ(h.GetValue(slot, again), 20);
    // Key 5 moved into the slot's chain with its value.
    EXPECT_FALSE(h.Insert2(5, slot, again));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(h.GetValue(slot, again), 10);
    EXPECT_TRUE(h.KeyPresent(8197));
    EXPECT_FALSE(h.KeyPresent(16389));
    EXPECT_EQ(h.GetCount(), 2);

    // A negative key hashes by its low bits: -1 goes to the last slot.
    EXPECT_EQ(h.HashFunc(-1), 8191);
    EXPECT_TRUE(h.Insert(-1));
    EXPECT_TRUE(h.KeyPresent(-1));
    h.CheckIntegrity();
}

// The slots hold the addresses of their chains: long chains of heap nodes in every slot, walked,
// read back and freed. Cells narrower than a pointer lose the addresses' high bits here.
TEST(PxHash, ChainsInEverySlotKeepTheirNodes) {
    const unsigned seed = 4902;
    std::mt19937 rng(seed);
    THash1 h(4);
    std::map<int32_t, int32_t> ref;
    for (int i = 0; i < 3000; ++i) {
        const int32_t key = int32_t(rng());
        int32_t slot;
        THash1Item* node;
        const bool added = h.Insert2(key, slot, node);
        ASSERT_EQ(added, ref.count(key) == 0) << "seed " << seed;
        if (added) {
            h.SetValue(slot, node, i);
            ref[key] = i;
        }
    }
    h.CheckIntegrity();
    EXPECT_EQ(h.GetCount(), int32_t(ref.size()));
    for (const auto& [key, value] : ref) {
        int32_t slot;
        THash1Item* node;
        ASSERT_FALSE(h.Insert2(key, slot, node));
        ASSERT_EQ(h.GetValue(slot, node), value);
    }
    size_t n = 0;
    for (bool more = h.IterateBegin(); more; more = h.IterateNext())
        ++n;
    EXPECT_EQ(n, ref.size());
}

TEST(PxByteArray, GrowsAndShrinksInBlocks) {
    TPxByteArray a;
    EXPECT_EQ(a.GetCapacity(), 8192);
    EXPECT_EQ(a.GetBlockSize(), 8192);
    a.SetSize(20000);
    EXPECT_EQ(a.GetCapacity(), 28192);
    for (int32_t i = 0; i < 20000; ++i)
        a.GetData()[i] = uint8_t(i * 7);
    a.SetSize(10);
    EXPECT_EQ(a.GetCapacity(), 8202);
    EXPECT_EQ(a.GetSize(), 10);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(a.GetData()[i], uint8_t(i * 7));

    // Byte by byte: one reallocation per block.
    a.Clear();
    int reallocations = 0;
    for (int32_t i = 0; i < 20000; ++i) {
        const int32_t before = a.GetCapacity();
        a.AddByte(uint8_t(i));
        reallocations += a.GetCapacity() != before;
    }
    EXPECT_EQ(reallocations, 2);
    EXPECT_EQ(a.GetData()[19999], uint8_t(19999));
}

TEST(PxByteArray, AppendFromStreamKeepsOnlyWhatArrived) {
    TMemoryStream s;
    s.WriteBuffer("abcdef", 6);
    s.SetPosition(0);
    TPxByteArray a;
    a.AddByte('>');
    EXPECT_EQ(a.AppendFromStream(&s, 4), 4);
    EXPECT_EQ(a.AppendFromStream(&s, 100), 2);
    ASSERT_EQ(a.GetSize(), 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(a.GetData()), 7), ">abcdef");
    EXPECT_EQ(a.AppendFromStream(&s, 5), 0);
    EXPECT_EQ(a.GetSize(), 7);

    // A count that would take the size past the 32-bit range (a length read from a file) is refused
    // before anything is grown or read.
    s.SetPosition(0);
    EXPECT_THROW(a.AppendFromStream(&s, INT32_MAX), EOutOfMemory);
    EXPECT_THROW(a.AppendFromStream(&s, INT32_MAX - 8192), EOutOfMemory);
    EXPECT_EQ(a.GetSize(), 7);
    EXPECT_EQ(a.GetCapacity(), 8192);
    EXPECT_EQ(s.GetPosition(), 0);
}

TEST(PxNulStream, CountsWithoutStoring) {
    TNulStream s;
    std::vector<uint8_t> bytes(100, 1);
    s.WriteBuffer(bytes.data(), 100);
    EXPECT_EQ(s.Seek(0, soFromEnd), 100);
    EXPECT_EQ(s.Seek(10, soFromBeginning), 10);
    EXPECT_EQ(s.GetSize(), 100);
    s.WriteBuffer(bytes.data(), 5);
    EXPECT_EQ(s.GetSize(), 100);
    EXPECT_EQ(s.GetPosition(), 15);
    // From the end the offset counts backwards; reads move like writes and touch nothing.
    EXPECT_EQ(s.Seek(30, soFromEnd), 70);
    EXPECT_EQ(s.Read(nullptr, 50), 50);
    EXPECT_EQ(s.GetSize(), 120);
    EXPECT_EQ(s.Seek(5, soFromCurrent), 125);
    EXPECT_EQ(s.GetSize(), 125);

    // A writer measures its output in it.
    TNulStream m;
    TStringList l;
    l.Add("abc");
    l.Add("");
    Pxutils::SaveStringListToStream(&m, &l);
    EXPECT_EQ(m.GetSize(), 4 + 4 + 3 + 4);
}

} // namespace
} // namespace pxutils_lists_test
