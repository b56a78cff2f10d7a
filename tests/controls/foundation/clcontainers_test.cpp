/*
 * Checks three containers of untyped pointers, a list, an array and a stack, with tables of edge
 * cases, exact capacity sequences and a long random run against plain vectors. Small numbers cast
 * to pointers serve as items, so contents can be written and compared as short texts such as
 * "abc", with a dash for nil. The list and the array share many operations but differ in how they
 * treat nil entries, indexes past the end and an unchanged Put, and separate tests pin those
 * differences. A shared invariant check follows many of the operations, so damage to count,
 * capacity or storage shows up near its cause.
 */
#include "controls/foundation/clarray.h"
#include "controls/foundation/cllist.h"
#include "controls/foundation/clstack.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace clcontainers_test {

namespace {

// The result is only a number in pointer form and must never be dereferenced. Lists filled this
// way must therefore not own their items, since freeing one would touch an invalid address.
void* P(uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

// Items a, b, c ... as the pointers 1, 2, 3 ...; the list read back as such a text.
template <typename L> void Fill(L& list, const std::string& items) {
    // Numbering starts at 1 because 0 would be nil: 'a' becomes 1 and 'c' becomes 3.
    for (char c : items)
        list.Add(P(static_cast<uintptr_t>(c - 'a' + 1)));
}
// Reads the raw storage instead of calling Get, so it sees the slots without any index handling of
// the container. An empty container may have null storage, which is fine because the loop then
// never runs. The mapping back gives letters only for the values 1 to 26.
template <typename L> std::string Text(const L& list) {
    std::string s;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        auto v = reinterpret_cast<uintptr_t>(list.GetList()[i]);
        s += v == 0 ? '-' : static_cast<char>('a' + v - 1);
    }
    return s;
}

// What every pointer container must satisfy after any operation.
template <typename L> void ExpectInvariants(const L& list) {
    // The ASSERT macros return from the enclosing function, which must be void. A failure here
    // leaves only this helper: it is recorded, but the calling test carries on.
    ASSERT_GE(list.GetCount(), 0);
    ASSERT_LE(list.GetCount(), list.GetCapacity());
    ASSERT_LE(list.GetCapacity(), ClMaxListSize);
    // Storage exists exactly when the capacity is not zero, so a container shrunk to capacity 0
    // must also give up its block and reset the pointer.
    ASSERT_EQ(list.GetList() == nullptr, list.GetCapacity() == 0);
}

// E is named by the caller and F is deduced. An exception of another type is not caught here and
// fails the test, so the comparison checks the error's class as well as its text. The fallback
// text differs from the real messages, so an operation that wrongly succeeds is noticed too.
template <typename E, typename F> std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Message();
    }
    return "<no exception>";
}

TEST(ClList, GrowthPassesThroughTheDocumentedCapacities) {
    TClList list;
    std::vector<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        list.Add(P(i + 1));
        // Records a capacity only when it differs from the last one seen, which reduces 2000 adds
        // to the list of growth steps.
        if (seen.empty() || seen.back() != list.GetCapacity()) seen.push_back(list.GetCapacity());
    }
    // Up to 1093 each capacity is three times the previous one plus one, as in 3 * 364 + 1 = 1093.
    // The last step adds 1280 instead: 1093 + 1280 = 2373.
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 4, 13, 40, 121, 364, 1093, 2373}));
    ExpectInvariants(list);
}

TEST(ClArray, GrowthStepsByQuarterSixteenOrFour) {
    TClArray arr;
    std::vector<int32_t> seen;
    for (int i = 0; i < 200; ++i) {
        arr.Add(P(i + 1));
        if (seen.empty() || seen.back() != arr.GetCapacity()) seen.push_back(arr.GetCapacity());
    }
    // The step depends on the old capacity: 4 up to 8, then 16 from 12 to 60, then a quarter
    // rounded down. So 60 grows to 76, 76 to 76 + 19 = 95, and 95 to 95 + 23 = 118.
    EXPECT_EQ(seen, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183, 228}));
}

// A null Result marks a call that must be refused; only then is ErrorIndex read.
struct MoveRangeCase {
    int32_t First, Last, Dest;
    const char* Result; // the items afterwards, or the index the error names
    int32_t ErrorIndex;
};

TEST(ClList, MoveRangeTable) {
    // Dest is an index before the move, and the block lands in front of the item that stood there:
    // moving 0..1 to 4 puts "ab" before 'e', giving "cdabef". Dest equal to First changes nothing,
    // but a Dest further inside the block is an error. Dest 6, the count, is refused as well, so a
    // block cannot be moved behind the last item this way. With both ends out of range, as in
    // 7..8, the error names First.
    const MoveRangeCase cases[] = {
        {0, 1, 4, "cdabef", 0},  {3, 4, 1, "adebcf", 0}, {2, 2, 0, "cabdef", 0}, {0, 0, 5, "bcdeaf", 0},
        {1, 3, 1, "abcdef", 0},  {0, 5, 0, "abcdef", 0}, {4, 5, 0, "efabcd", 0}, {1, 2, 5, "adebcf", 0},
        {1, 3, 2, nullptr, 2},   {1, 3, 3, nullptr, 3},  {0, 1, 6, nullptr, 6},  {0, 1, -1, nullptr, -1},
        {-1, 1, 4, nullptr, -1}, {2, 6, 0, nullptr, 6},  {7, 8, 2, nullptr, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << ".." << c.Last << " -> " << c.Dest);
        TClList list;
        TClArray arr;
        Fill(list, "abcdef");
        Fill(arr, "abcdef");
        if (c.Result) {
            list.MoveRange(c.First, c.Last, c.Dest);
            arr.MoveRange(c.First, c.Last, c.Dest);
            EXPECT_EQ(Text(list), c.Result);
            EXPECT_EQ(Text(arr), c.Result);
        } else {
            std::string expected = "List index [" + std::to_string(c.ErrorIndex) + "] out of bounds...";
            EXPECT_EQ(MessageOf<EClListError>([&] { list.MoveRange(c.First, c.Last, c.Dest); }), expected);
            EXPECT_EQ(MessageOf<EClArrayError>([&] { arr.MoveRange(c.First, c.Last, c.Dest); }), expected);
            EXPECT_EQ(Text(list), "abcdef");
        }
        ExpectInvariants(list);
    }
}

TEST(ClList, IndexErrorsNameTheOffendingValue) {
    TClList list;
    Fill(list, "abc");
    // The operations capture one shared list by reference and run in turn, so each case relies on
    // the earlier ones having left "abc" untouched. A reversed range names its end, so
    // DeleteRange(2, 1) reports 1, and a capacity below the count of 3 is refused with that
    // capacity as the index.
    struct {
        std::function<void()> op;
        int32_t index;
    } cases[] = {
        {[&] { list.Get(3); }, 3},
        {[&] { list.Get(-1); }, -1},
        {[&] { list.Put(5, nullptr); }, 5},
        {[&] { list.Insert(4, nullptr); }, 4},
        {[&] { list.Delete(3); }, 3},
        {[&] { list.Exchange(-2, 0); }, -2},
        {[&] { list.Exchange(0, 9); }, 9},
        {[&] { list.Move(0, 3); }, 3},
        {[&] { list.IndexOfFrom(3, nullptr); }, 3},
        {[&] { list.IndexOfBack(-1, nullptr); }, -1},
        {[&] { list.DeleteRange(3, 3); }, 3},
        {[&] { list.DeleteRange(1, 3); }, 3},
        {[&] { list.DeleteRange(2, 1); }, 1},
        {[&] { list.SetCount(-1); }, -1},
        {[&] { list.SetCount(ClMaxListSize + 1); }, ClMaxListSize + 1},
        {[&] { list.SetCapacity(2); }, 2},
        {[&] { list.SetCapacity(ClMaxListSize + 1); }, ClMaxListSize + 1},
    };
    for (auto& c : cases) {
        EXPECT_EQ(MessageOf<EClListError>(c.op),
                  "List index [" + std::to_string(c.index) + "] out of bounds...");
        EXPECT_EQ(Text(list), "abc"); // a refused operation changes nothing
        ExpectInvariants(list);
    }
    TClList empty;
    EXPECT_EQ(MessageOf<EClListError>([&] { empty.IndexOfFrom(0, nullptr); }),
              "List index [0] out of bounds...");
    // Last on an empty list gives nil, whereas the array raises an error for the same call.
    EXPECT_EQ(empty.Last(), nullptr);
}

TEST(ClList, DeleteEventsRemoveAndOwnership) {
    // Counts living instances through a reference, so the test can tell an item that was merely
    // taken out from one that was freed.
    struct Tracked : TObject {
        explicit Tracked(int& alive) : Alive(alive) { ++Alive; }
        ~Tracked() override { --Alive; }
        int& Alive;
    };
    int alive = 0;
    std::vector<void*> deleted;
    TClList list;
    list.SetOwnsItems(true);
    list.SetOnDelete([&](TObject* sender, void* item) {
        EXPECT_EQ(sender, &list);
        deleted.push_back(item);
    });
    auto* a = new Tracked(alive);
    auto* b = new Tracked(alive);
    auto* c = new Tracked(alive);
    list.Add(a);
    list.Add(b);
    list.Add(c);
    // A failed search returns -1 and must not call the delete handler.
    EXPECT_EQ(list.Remove(P(999)), -1);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(list.Remove(b), 1); // removed, announced, but not freed
    EXPECT_EQ(deleted, std::vector<void*>{b});
    EXPECT_EQ(alive, 3);
    list.Delete(0); // freed
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(deleted.back(), static_cast<void*>(a));
    // Put frees the item it replaces (after announcing it), but keeps the same item put back.
    list.Put(0, b);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(deleted.back(), static_cast<void*>(c));
    list.Put(0, b);
    EXPECT_EQ(alive, 1);
    list.Add(nullptr);
    list.Clear(); // announces nil entries too, frees the owned ones
    EXPECT_EQ(alive, 0);
    // The announcements are b, a, c, then b for the repeated Put, and finally b and nil from
    // Clear. The sixth entry is what proves that putting the same item back is still announced.
    EXPECT_EQ(deleted.size(), 6u);
    EXPECT_EQ(deleted[4], static_cast<void*>(b));
    EXPECT_EQ(deleted[5], nullptr);
    EXPECT_EQ(list.GetCapacity(), 0);
    ExpectInvariants(list);
}

TEST(ClList, DeleteRangeAnnouncesInOrderAndShrinksOnce) {
    // Declared before the list: the list announces its remaining entries when it goes.
    std::string order;
    TClList list;
    Fill(list, "abcdef");
    list.SetOnDelete([&](TObject*, void* item) {
        order += static_cast<char>('a' + reinterpret_cast<uintptr_t>(item) - 1);
    });
    list.DeleteRange(2, 3);
    EXPECT_EQ(Text(list), "abef");
    EXPECT_EQ(order, "cd");
    // Capacity 13 after six adds; 4 is below 13 div 2, so it halves once to 6.
    EXPECT_EQ(list.GetCapacity(), 6);
}

TEST(ClList, PutAnnouncesOnlyNonNilOldEntries) {
    // Declared before the list: the list announces its remaining entries when it goes.
    int events = 0;
    TClList list;
    Fill(list, "ab");
    list.Add(nullptr);
    // Installed after the filling, so only the calls below can raise the count.
    list.SetOnDelete([&](TObject*, void*) { ++events; });
    list.Put(2, P(3));
    EXPECT_EQ(events, 0);
    list.Put(0, P(1)); // same pointer: still announced
    EXPECT_EQ(events, 1);
    list.Pack(); // nothing nil left
    EXPECT_EQ(events, 1);
}

TEST(ClList, HandlerExceptionLeavesTheListAsItWas) {
    TClList list;
    Fill(list, "abc");
    // Item 1 passes the handler and item 2 throws, so Clear and DeleteRange fail midway through
    // their announcements. The text can still be "abc" only if no entry is removed before all of
    // them have been announced.
    list.SetOnDelete([](TObject*, void* item) {
        if (item == P(2)) throw Exception("no");
    });
    EXPECT_THROW(list.Delete(1), Exception);
    EXPECT_THROW(list.Clear(), Exception);
    EXPECT_THROW(list.DeleteRange(0, 2), Exception);
    EXPECT_EQ(Text(list), "abc");
    // The list announces its remaining entries when it is destroyed, and an exception leaving a
    // destructor would end the program. The throwing handler must be gone before that.
    list.SetOnDelete(nullptr);
}

TEST(ClList, AssignCopiesCapacityCountAndEntries) {
    TClList src, dst;
    Fill(src, "abcde");
    Fill(dst, "zz");
    dst.Assign(&src);
    EXPECT_EQ(Text(dst), "abcde");
    // Five adds bring the source to 13, while two adds leave the target at 4, so equality shows
    // the capacity was taken over and not merely kept.
    EXPECT_EQ(dst.GetCapacity(), src.GetCapacity());
    TPersistent other;
    EXPECT_THROW(dst.Assign(&other), Exception);
}

// The cargo must point to an int, which counts the calls. Comparing instead of subtracting avoids
// squeezing a pointer-sized difference into 32 bits.
int32_t CompareByValue(void* a, void* b, void* cargo) {
    ++*static_cast<int*>(cargo);
    auto x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

TEST(ClList, SortOrdersAndPassesCargo) {
    std::mt19937 rng(20240611);
    for (int n : {0, 1, 2, 3, 17, 500}) {
        TClList list;
        std::vector<intptr_t> model;
        for (int i = 0; i < n; ++i) {
            // Only 50 different values exist, so the 500-item run is full of duplicates; adding 1
            // keeps nil out.
            intptr_t v = 1 + rng() % 50;
            list.Add(reinterpret_cast<void*>(v));
            model.push_back(v);
        }
        int calls = 0;
        list.Sort(CompareByValue, &calls);
        std::sort(model.begin(), model.end());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(reinterpret_cast<intptr_t>(list.Get(i)), model[i]);
        // This also holds for n = 1: sorting a single item still calls the comparison at least
        // once, and only an empty list makes no call.
        EXPECT_EQ(calls > 0, n > 0);
        // The method-pointer form takes any callable.
        int descending = 0;
        list.SortC([](void* a, void* b, void* cargo) { return CompareByValue(b, a, cargo); }, &descending);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(reinterpret_cast<intptr_t>(list.Get(i)), model[n - 1 - i]);
    }
}

TEST(ClArray, SparseReadsWritesAndErrors) {
    TClArray arr;
    Fill(arr, "abc");
    // Reading past the end yields nil and writing there extends the array, with the gap filled
    // with nil. Only negative indexes are errors for Get and Put.
    EXPECT_EQ(arr.Get(100), nullptr);
    arr.Put(100, P(9));
    EXPECT_EQ(arr.GetCount(), 101);
    for (int i = 3; i < 100; ++i)
        EXPECT_EQ(arr.Get(i), nullptr);
    // A forward search starting past the end finds nothing, while a backward one starts from the
    // last entry. The list raises an error for a start that is out of range.
    EXPECT_EQ(arr.IndexOfFrom(500, P(9)), -1);
    EXPECT_EQ(arr.IndexOfBack(500, P(9)), 100);
    ExpectInvariants(arr);

    TClArray empty;
    EXPECT_EQ(empty.IndexOfFrom(0, P(1)), -1);
    EXPECT_EQ(empty.First(), nullptr);
    EXPECT_EQ(MessageOf<EClArrayError>([&] { empty.Last(); }), "List index [-1] out of bounds...");
    EXPECT_EQ(MessageOf<EClArrayError>([&] { empty.Get(-3); }), "List index [-3] out of bounds...");
    EXPECT_EQ(MessageOf<EClArrayError>([&] { empty.Put(-1, nullptr); }), "List index [-1] out of bounds...");
    EXPECT_EQ(MessageOf<EClArrayError>([&] { empty.Insert(1, nullptr); }), "List index [1] out of bounds...");
    EXPECT_EQ(MessageOf<EClArrayError>([&] { empty.Delete(0); }), "List index [0] out of bounds...");

    // Exchange and Move also extend the array to the highest index they name: index 4 makes five
    // entries and index 7 makes eight.
    empty.Exchange(0, 4);
    EXPECT_EQ(empty.GetCount(), 5);
    empty.Move(1, 7);
    EXPECT_EQ(empty.GetCount(), 8);
}

TEST(ClArray, PutAnnouncesAndFreesOnlyOnChangeAndClearSkipsNil) {
    int events = 0;
    TClArray arr;
    arr.SetOnDelete([&](TObject*, void*) { ++events; });
    arr.Put(2, P(1));
    EXPECT_EQ(events, 1); // the nil that was there is announced too
    arr.Put(2, P(1));
    EXPECT_EQ(events, 1);
    // The entries are nil, nil and 1, so Clear adds a single event. The list's Clear would
    // announce the nils too.
    arr.Clear(); // only non-nil entries
    EXPECT_EQ(events, 2);
    EXPECT_EQ(arr.GetCapacity(), 0);
}

TEST(ClArray, SortLeavesEqualItemsInPlace) {
    TClArray arr;
    // Pointers that all compare equal: the array's partition never swaps two of them.
    for (int i = 1; i <= 9; ++i)
        arr.Add(P(i));
    arr.Sort([](void*, void*, void*) -> int32_t { return 0; }, nullptr);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(arr.Get(i), P(i + 1));
    std::mt19937 rng(77);
    TClArray big;
    std::vector<intptr_t> model;
    for (int i = 0; i < 300; ++i) {
        intptr_t v = 1 + rng() % 40;
        big.Add(reinterpret_cast<void*>(v));
        model.push_back(v);
    }
    int calls = 0;
    big.Sort(CompareByValue, &calls);
    std::sort(model.begin(), model.end());
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(reinterpret_cast<intptr_t>(big.Get(i)), model[i]);
}

TEST(ClStack, ErrorsAndCapacities) {
    TClStack st;
    EXPECT_EQ(MessageOf<EClStackError>([&] { st.Pop(); }), "ClStack is empty.");
    EXPECT_EQ(MessageOf<EClStackError>([&] { st.GetLast(); }), "ClStack is empty.");
    EXPECT_EQ(MessageOf<EClStackError>([&] { st.ShiftUp(0); }), "ClStack is empty.");
    st.Push(P(1));
    EXPECT_EQ(st.GetCapacity(), 4);
    EXPECT_EQ(st.Pop(), P(1));
    // The list follows the same halving rule when it shrinks, there from 13 to 6.
    EXPECT_EQ(st.GetCapacity(), 2); // 0 is below 4 div 2
    EXPECT_TRUE(st.Empty());
    EXPECT_EQ(MessageOf<EClStackError>([&] { st.Pop(); }), "ClStack is empty.");

    for (int i = 1; i <= 5; ++i)
        st.Push(P(i));
    EXPECT_EQ(MessageOf<EClStackError>([&] { st.ShiftUp(6); }), "Cannot shift ClStack");
    EXPECT_EQ(MessageOf<EClStackError>([&] { st.SetCapacity(4); }), "Invalid ClStack capacity.");
    EXPECT_EQ(st.GetCount(), 5);
    // ShiftUp drops entries from the bottom: 1 and 2 go, 3 becomes entry 0 and 5 stays on top. The
    // capacity ends equal to the remaining count.
    st.ShiftUp(2);
    EXPECT_EQ(st.GetCount(), 3);
    EXPECT_EQ(st.GetCapacity(), 3);
    EXPECT_EQ(st.Get(0), P(3));
    EXPECT_EQ(st.GetLast(), P(5));
    ExpectInvariants(st);
}

// Seeded random operations on the list and the array against a plain vector.
TEST(ClContainers, RandomOperationsMatchAModel) {
    // The fixed seed makes each run repeat the same operations, so a failing step number can be
    // reproduced.
    const uint32_t seed = 8675309;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    TClList list;
    TClArray arr;
    TClStack st;
    std::vector<void*> model, stackModel;
    for (int step = 0; step < 20000; ++step) {
        int32_t n = static_cast<int32_t>(model.size());
        // With only 64 values, duplicates soon occur, which makes Remove prove that it takes the
        // first match. Nil is never drawn.
        void* item = P(1 + rng() % 64);
        int32_t i = n ? static_cast<int32_t>(rng() % n) : 0;
        int32_t j = n ? static_cast<int32_t>(rng() % n) : 0;
        switch (rng() % 9) {
        case 0:
        case 1:
            list.Add(item);
            arr.Add(item);
            model.push_back(item);
            break;
        case 2: {
            // The modulus n + 1 includes the position behind the last item, and keeps the divisor
            // above zero when the model is empty.
            int32_t at = static_cast<int32_t>(rng() % (n + 1));
            list.Insert(at, item);
            arr.Insert(at, item);
            model.insert(model.begin() + at, item);
            break;
        }
        case 3:
            if (n) {
                list.Delete(i);
                arr.Delete(i);
                model.erase(model.begin() + i);
            }
            break;
        case 4: {
            auto it = std::find(model.begin(), model.end(), item);
            int32_t expect = it == model.end() ? -1 : static_cast<int32_t>(it - model.begin());
            EXPECT_EQ(list.Remove(item), expect);
            EXPECT_EQ(arr.Remove(item), expect);
            if (it != model.end()) model.erase(it);
            break;
        }
        case 5:
            if (n) {
                list.Move(i, j);
                arr.Move(i, j);
                // The target index counts after the removal, so the moved item ends exactly at j
                // in either direction.
                void* v = model[i];
                model.erase(model.begin() + i);
                model.insert(model.begin() + j, v);
            }
            break;
        case 6:
            if (n > 1) {
                int32_t a = std::min(i, j), b = std::max(i, j);
                int32_t dest = static_cast<int32_t>(rng() % n);
                // A destination inside the block would be refused or change nothing, so it is
                // skipped. The break leaves the switch, and the comparisons below still run.
                if (dest >= a && dest <= b) break;
                list.MoveRange(a, b, dest);
                arr.MoveRange(a, b, dest);
                std::vector<void*> block(model.begin() + a, model.begin() + b + 1);
                model.erase(model.begin() + a, model.begin() + b + 1);
                // The block ends up right before the entry that was at dest.
                int32_t pos = dest < a ? dest : dest - (b - a + 1);
                // Example: a = 1, b = 2, dest = 5 on "abcdef". Erasing leaves "adef", pos is 5 - 2
                // = 3, and the result is "adebcf", as in the MoveRange table.
                model.insert(model.begin() + pos, block.begin(), block.end());
            }
            break;
        case 7:
            if (n) {
                list.Exchange(i, j);
                arr.Exchange(i, j);
                std::swap(model[i], model[j]);
            }
            break;
        default:
            // An empty stack forces a push, since Pop would raise an error and back() on an empty
            // vector is undefined.
            if (rng() % 2 || stackModel.empty()) {
                st.Push(item);
                stackModel.push_back(item);
            } else {
                EXPECT_EQ(st.Pop(), stackModel.back());
                stackModel.pop_back();
            }
        }
        // The counts are compared first, so the loop below reads only valid indexes. That matters
        // for the array, whose Get would return nil past the end instead of failing.
        ASSERT_EQ(list.GetCount(), static_cast<int32_t>(model.size()));
        ASSERT_EQ(arr.GetCount(), static_cast<int32_t>(model.size()));
        for (size_t k = 0; k < model.size(); ++k) {
            ASSERT_EQ(list.Get(static_cast<int32_t>(k)), model[k]) << "step " << step;
            ASSERT_EQ(arr.Get(static_cast<int32_t>(k)), model[k]) << "step " << step;
        }
        ASSERT_EQ(st.GetCount(), static_cast<int32_t>(stackModel.size()));
        ExpectInvariants(list);
        ExpectInvariants(arr);
        ExpectInvariants(st);
    }
}

} // namespace
} // namespace clcontainers_test
