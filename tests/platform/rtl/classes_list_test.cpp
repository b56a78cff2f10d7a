/*
 * Exercises TList with made-up pointer values, comparing whole lists, returned indices, capacities
 * and error texts with fixed expectations. P turns a small number into an item, Items reads a list
 * back through Get so that one comparison covers count and order, and ExpectListError checks both
 * that a call throws and what it says. A TList subclass counts notifications. The later tests sort
 * random items and run random operations beside a std::vector, using fixed seeds so that a failing
 * run can be repeated.
 */
#include "platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace classes_list_test {

namespace {

// Distinct fake pointers for list items (never dereferenced).
void* P(uintptr_t n) {
    // P(0) is the null pointer, so passing it also puts a nil item in the list; P(3) is address
    // 48.
    return reinterpret_cast<void*>(n * 16);
}

std::vector<void*> Items(const TList& L) {
    std::vector<void*> r;
    for (int i = 0; i < L.GetCount(); ++i)
        r.push_back(L.Get(i));
    return r;
}

// Reaching the line after F() means nothing was thrown, which is recorded as a failure without
// ending the calling test. An exception of another type is not caught here and goes on to the
// caller.
void ExpectListError(const std::function<void()>& F, const std::string& Message) {
    try {
        F();
        ADD_FAILURE() << "no EListError, expected: " << Message;
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), Message);
    }
}

class TCountingList : public TList {
public:
    int Added = 0, Deleted = 0, Extracted = 0;

protected:
    void Notify(void* Ptr, TListNotification Action) override {
        // Nil items must not reach Notify. The ASSERT returns from this function on failure, so
        // such a call would leave the counters alone.
        ASSERT_NE(Ptr, nullptr);
        if (Action == lnAdded) ++Added;
        if (Action == lnDeleted) ++Deleted;
        if (Action == lnExtracted) ++Extracted;
    }
};

TEST(TList, CapacityGrowsInTheFrameworkSteps) {
    TList list;
    std::vector<int> seen;
    for (int i = 0; i < 100; ++i) {
        list.Add(P(i + 1));
        // A capacity is noted just when it differs from the last one, which turns 100 additions
        // into the list of growth steps.
        if (seen.empty() || seen.back() != list.GetCapacity()) seen.push_back(list.GetCapacity());
    }
    // By 4 up to 8, by 16 from 12 to 64, then by a quarter.
    EXPECT_EQ(seen, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(TList, AddInsertDeleteRemoveIndexOf) {
    TList list;
    EXPECT_EQ(list.Add(P(1)), 0);
    EXPECT_EQ(list.Add(P(3)), 1);
    list.Insert(1, P(2));
    list.Insert(3, P(4)); // at the end
    list.Insert(0, P(0));
    EXPECT_EQ(Items(list), (std::vector<void*>{P(0), P(1), P(2), P(3), P(4)}));
    EXPECT_EQ(list.IndexOf(P(3)), 3);
    EXPECT_EQ(list.IndexOf(P(9)), -1);
    list.Delete(0);
    // Remove returns the index the item had. With P(0) gone the list is 1, 2, 3, 4, so P(3) was at
    // 2.
    EXPECT_EQ(list.Remove(P(3)), 2);
    EXPECT_EQ(list.Remove(P(3)), -1);
    EXPECT_EQ(Items(list), (std::vector<void*>{P(1), P(2), P(4)}));
    EXPECT_EQ(list.First(), P(1));
    EXPECT_EQ(list.Last(), P(4));
    list.Put(1, P(7));
    EXPECT_EQ(list.Items(1), P(7));
}

TEST(TList, ExchangeMovePackExtract) {
    TList list;
    for (uintptr_t i = 1; i <= 5; ++i)
        list.Add(P(i));
    list.Exchange(0, 4);
    EXPECT_EQ(Items(list), (std::vector<void*>{P(5), P(2), P(3), P(4), P(1)}));
    // The target index counts in the list after the item has been taken out: 5 leaves the front of
    // 5, 2, 3, 4, 1 and lands at index 3 of the result.
    list.Move(0, 3);
    EXPECT_EQ(Items(list), (std::vector<void*>{P(2), P(3), P(4), P(5), P(1)}));
    list.Move(4, 0);
    EXPECT_EQ(Items(list), (std::vector<void*>{P(1), P(2), P(3), P(4), P(5)}));
    list.Put(1, nullptr);
    list.Put(3, nullptr);
    list.Add(nullptr);
    // Before packing the list is 1, nil, 3, nil, 5, nil. Pack closes the gaps, drops the nil at
    // the end as well and keeps the order of the rest.
    list.Pack();
    EXPECT_EQ(Items(list), (std::vector<void*>{P(1), P(3), P(5)}));
    EXPECT_EQ(list.Extract(P(3)), P(3));
    EXPECT_EQ(list.Extract(P(3)), nullptr);
    EXPECT_EQ(Items(list), (std::vector<void*>{P(1), P(5)}));
}

TEST(TList, CountAndCapacity) {
    TList list;
    list.SetCount(3);
    EXPECT_EQ(Items(list), (std::vector<void*>{nullptr, nullptr, nullptr}));
    list.Put(2, P(1));
    list.SetCount(1);
    EXPECT_EQ(list.GetCount(), 1);
    list.SetCapacity(10);
    EXPECT_EQ(list.GetCapacity(), 10);
    // Clear gives up the storage too, so the Expand below starts from capacity 0 and takes the
    // first growth step, to 4.
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCapacity(), 0);
    EXPECT_EQ(list.Expand()->GetCapacity(), 4);
}

TEST(TList, BadIndicesRaiseWithTheIndex) {
    TList list;
    list.Add(P(1));
    list.Add(P(2));
    ExpectListError([&] { list.Get(2); }, "List index out of bounds (2)");
    ExpectListError([&] { list.Get(-1); }, "List index out of bounds (-1)");
    ExpectListError([&] { list.Put(5, nullptr); }, "List index out of bounds (5)");
    ExpectListError([&] { list.Delete(2); }, "List index out of bounds (2)");
    // Insert accepts an index equal to the count, meaning the end, so with two items 3 is the
    // first index it refuses; for Get and Delete it is 2.
    ExpectListError([&] { list.Insert(3, nullptr); }, "List index out of bounds (3)");
    ExpectListError([&] { list.Exchange(0, 7); }, "List index out of bounds (7)");
    ExpectListError([&] { list.Move(0, 2); }, "List index out of bounds (2)");
    ExpectListError([&] { list.Move(-3, 1); }, "List index out of bounds (-3)");
    ExpectListError([&] { list.SetCapacity(1); }, "List capacity out of bounds (1)");
    ExpectListError([&] { list.SetCount(-1); }, "List count out of bounds (-1)");
    TList empty;
    ExpectListError([&] { empty.First(); }, "List index out of bounds (0)");
    // Last looks at index count - 1, which is why an empty list reports -1 while First reports 0.
    ExpectListError([&] { empty.Last(); }, "List index out of bounds (-1)");
    EXPECT_EQ(Items(list), (std::vector<void*>{P(1), P(2)}));
}

TEST(TList, NotificationsForAddedDeletedAndExtractedItems) {
    TCountingList list;
    list.Add(P(1));
    list.Add(nullptr); // nil items are not announced
    list.Insert(0, P(2));
    list.Put(1, P(3)); // P(1) deleted, P(3) added
    list.Move(0, 2);   // a move is neither: [P(3), nil, P(2)]
    list.Extract(P(3));
    // Extract left nil and P(2), so index 1 is P(2) and its removal counts as a deletion.
    list.Delete(1);
    EXPECT_EQ(list.Added, 3);
    EXPECT_EQ(list.Deleted, 2); // P(1) by Put, P(2) by Delete
    EXPECT_EQ(list.Extracted, 1);
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(TList, SortOrdersByTheCompareFunction) {
    std::mt19937 rng(20240611);
    std::printf("seed 20240611\n");
    TList list;
    std::vector<uintptr_t> model;
    for (int i = 0; i < 1000; ++i) {
        // With 1000 items and only 300 values, repeats are certain. Equal values give identical
        // pointers, so their relative order cannot make the comparison with std::sort fail.
        uintptr_t v = rng() % 300 + 1;
        list.Add(P(v));
        model.push_back(v);
    }
    list.Sort([](void* a, void* b) {
        // Comparing instead of subtracting keeps the sign right: the difference of two unsigned
        // addresses is never negative and may not fit an int.
        auto x = reinterpret_cast<uintptr_t>(a), y = reinterpret_cast<uintptr_t>(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    });
    std::sort(model.begin(), model.end());
    for (size_t i = 0; i < model.size(); ++i)
        ASSERT_EQ(list.Get(static_cast<int>(i)), P(model[i]));
}

// Equal keys come out in the order of the framework's quicksort, which is not stable.
TEST(TList, SortOfEqualKeysFollowsTheFrameworkQuicksort) {
    struct Item {
        int Key;
        char Tag;
    };
    Item a{1, 'A'}, b{0, 'B'}, c{1, 'C'}, d{0, 'D'};
    TList list;
    for (Item* it : {&a, &b, &c, &d})
        list.Add(it);
    list.Sort([](void* x, void* y) { return static_cast<Item*>(x)->Key - static_cast<Item*>(y)->Key; });
    std::string tags;
    for (int i = 0; i < list.GetCount(); ++i)
        tags += static_cast<Item*>(list.Get(i))->Tag;
    // A stable sort would give BDAC. Callers that need equal keys in their original order cannot
    // rely on Sort.
    EXPECT_EQ(tags, "DBAC");
}

// Random operations against a vector as the reference model.
TEST(TList, RandomOperationsMatchAReferenceModel) {
    std::mt19937 rng(777);
    std::printf("seed 777\n");
    TList list;
    std::vector<void*> model;
    auto check = [&] {
        ASSERT_EQ(list.GetCount(), static_cast<int>(model.size()));
        ASSERT_GE(list.GetCapacity(), list.GetCount());
        for (size_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(list.Get(static_cast<int>(i)), model[i]);
    };
    for (int step = 0; step < 5000; ++step) {
        int n = static_cast<int>(model.size());
        // Fifty possible values make duplicates common, and P(0) brings in nil items.
        void* v = P(rng() % 50);
        switch (rng() % 7) {
        case 0:
            model.push_back(v);
            list.Add(v);
            break;
        case 1: {
            // Taking the remainder by n + 1 allows insertion at the end and keeps the divisor
            // above zero when the list is empty.
            int at = static_cast<int>(rng() % (n + 1));
            list.Insert(at, v);
            model.insert(model.begin() + at, v);
            break;
        }
        case 2:
            if (n > 0) {
                int at = static_cast<int>(rng() % n);
                list.Delete(at);
                model.erase(model.begin() + at);
            }
            break;
        case 3: {
            // Both std::find and Remove must pick the first of several equal items; a missing item
            // is expected to give -1 and leave the list as it is.
            auto it = std::find(model.begin(), model.end(), v);
            int expected = it == model.end() ? -1 : static_cast<int>(it - model.begin());
            ASSERT_EQ(list.Remove(v), expected);
            if (it != model.end()) model.erase(it);
            break;
        }
        case 4:
            if (n > 1) {
                int i = static_cast<int>(rng() % n), j = static_cast<int>(rng() % n);
                list.Exchange(i, j);
                std::swap(model[static_cast<size_t>(i)], model[static_cast<size_t>(j)]);
            }
            break;
        case 5:
            if (n > 1) {
                int i = static_cast<int>(rng() % n), j = static_cast<int>(rng() % n);
                list.Move(i, j);
                void* item = model[static_cast<size_t>(i)];
                // Erasing first and then inserting at j mirrors how Move counts its target. The
                // shortened vector has n - 1 items and j is at most n - 1, so the position is
                // valid.
                model.erase(model.begin() + i);
                model.insert(model.begin() + j, item);
            }
            break;
        case 6:
            if (n > 0 && rng() % 20 == 0) {
                list.Put(static_cast<int>(rng() % n), nullptr);
                list.Pack();
                // Pack also removes nil items added in earlier steps, so the model is reloaded
                // from the list and later steps go on from that state.
                model.clear();
                for (int i = 0; i < list.GetCount(); ++i)
                    model.push_back(list.Get(i));
            }
            break;
        }
        check();
    }
}

} // namespace
} // namespace classes_list_test
