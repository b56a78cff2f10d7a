/*
 * Pins down how TClWideStringArray behaves: its exact binary form, its treatment of indexes past
 * the end, ordinal sorting, change events and agreement with a plain model. The stream tests save
 * into a memory stream, rewind it and load into a second array, so writer and reader are checked
 * against each other as well as against literal bytes. Numbers cast to object pointers serve as
 * the associated data. Put and Exchange may grow the array to reach an index, while PutObject,
 * Delete and Insert refuse one too far out.
 */
#include "controls/foundation/clunicodestrings.h"
#include "tests/controls/foundation/clfoundation_fixtures.h"

#include <gtest/gtest.h>

#include <random>

namespace clunicodestrings_array_test {

using namespace ClFoundationTest;

namespace {

// Packs a number into the pointer slot of an entry; the tests only compare the result and never
// dereference it.
TObject* V(intptr_t v) {
    return reinterpret_cast<TObject*>(v);
}

TEST(ClWideStringArray, BinaryFormBytes) {
    TClWideStringArray a;
    TMemoryStream m;
    a.SaveToBinaryStream(&m);
    EXPECT_EQ(Contents(m), Bytes({0, 0, 0, 0, 0}));
    a.SetStoreAssociatedData(true);
    TMemoryStream m2;
    a.SaveToBinaryStream(&m2);
    EXPECT_EQ(Contents(m2), Bytes({1, 0, 0, 0, 0}));

    a.AddStringEntry(u"ab", V(7));
    TMemoryStream m3;
    a.SaveToBinaryStream(&m3);
    // Flag 1, count 1, then the entry: 2 units as a four-byte count, 'a' and 'b' as two bytes each
    // with the low byte first, and the value 7 in four bytes.
    EXPECT_EQ(Contents(m3), Bytes({1, 1, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 'b', 0, 7, 0, 0, 0}));

    // Loading appends to what the array holds.
    TClWideStringArray b;
    b.Add(u"x");
    b.Add(u"y");
    m3.SetPosition(0);
    // b never turned associated data on, yet the value 7 arrives: the flag byte in the stream
    // decides whether values follow the texts.
    b.LoadFromBinaryStream(&m3);
    EXPECT_EQ(Items(b), (std::vector<WideString>{u"x", u"y", u"ab"}));
    EXPECT_EQ(b.GetObject(2), V(7));
}

TEST(ClWideStringArray, BinaryRoundTrip) {
    TClWideStringArray a;
    a.SetStoreAssociatedData(true);
    const WideString texts[] = {u"", u"plain", WideString(u"nul\0inside", 10), u"\u20AC\U0001F600",
                                WideString(3000, u'z')};
    // The values run from -5 to -1, so with 64-bit pointers the four stored bytes must be
    // sign-extended on loading to compare equal.
    intptr_t value = -5;
    for (const auto& t : texts)
        a.AddStringEntry(t, V(value++));
    TMemoryStream m;
    a.SaveToBinaryStream(&m);
    m.SetPosition(0);
    TClWideStringArray b;
    // The saved texts are out of order, "plain" before "nul", so the loop below would fail if a
    // sorted array rearranged entries while loading.
    b.SetSorted(true);
    int changes = 0;
    b.SetOnChange([&](TObject*) { ++changes; });
    b.LoadFromBinaryStream(&m);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(b.GetSorted()); // switched back on without sorting
    ASSERT_EQ(b.GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        // The text is kept up to a NUL unit: entries are NUL-terminated copies.
        EXPECT_EQ(b.Get(i), WideString(texts[i].c_str())) << i;
        EXPECT_EQ(b.GetObject(i), V(-5 + i)) << i;
    }
}

TEST(ClWideStringArray, TruncatedOrDamagedInputIsRefused) {
    TClWideStringArray a;
    a.SetStoreAssociatedData(true);
    a.AddStringEntry(u"one", V(1));
    a.AddStringEntry(u"two", V(2));
    TMemoryStream m;
    a.SaveToBinaryStream(&m);
    std::string full = Contents(m);
    // Every cut short of the whole form is refused; the entries read before the cut are kept.
    for (size_t len = 0; len < full.size(); ++len) {
        TMemoryStream t;
        Load(t, full.substr(0, len));
        TClWideStringArray b;
        int changes = 0;
        b.SetOnChange([&](TObject*) { ++changes; });
        EXPECT_THROW(b.LoadFromBinaryStream(&t), EReadError) << "length " << len;
        EXPECT_LE(b.GetCount(), 1) << "length " << len;
        // A failed load must not announce a change, even when an entry was kept.
        EXPECT_EQ(changes, 0);
    }
    // Counts are signed and stored low byte first: FF FF FF FF is -1 and FF FF FF 7F is
    // 2147483647, so a count has to be held against the bytes left in the stream.
    const std::string damaged[] = {
        Bytes({0, 0xFF, 0xFF, 0xFF, 0xFF}),                         // negative count
        Bytes({0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}),             // a count the stream cannot hold
        Bytes({1, 1, 0, 0, 0, 0, 0, 0, 0}),                         // no room for the value
        Bytes({0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}),     // a string count past the end
        Bytes({0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), // a negative string count
    };
    for (const auto& d : damaged) {
        TMemoryStream t;
        Load(t, d);
        TClWideStringArray b;
        EXPECT_THROW(b.LoadFromBinaryStream(&t), EReadError);
    }
}

TEST(ClWideStringArray, SparseAccess) {
    TClWideStringArray a;
    a.Add(u"a");
    a.Add(u"b");
    // Reading past the end yields an empty text or a null object, but a negative index is an
    // error.
    EXPECT_EQ(a.Get(5), u"");
    EXPECT_EQ(a.GetObject(5), nullptr);
    try {
        a.Get(-1);
        ADD_FAILURE();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (-1)");
    }
    // Put at index 4 of a two-entry array first fills 2 and 3 with null entries.
    a.Put(4, u"x");
    EXPECT_EQ(Items(a), (std::vector<WideString>{u"a", u"b", u"", u"", u"x"}));
    EXPECT_EQ(a.GetObject(3), nullptr);
    a.PutObject(3, V(9)); // on a null slot
    EXPECT_EQ(a.GetObject(3), V(9));
    a.Put(0, u"");
    EXPECT_EQ(a.GetCount(), 5);
    EXPECT_EQ(a.Get(0), u"");
    a.PutStringEntry(1, u"bb", V(4));
    EXPECT_EQ(a.GetObject(1), V(4));
    a.Put(1, u"b2"); // keeps the value
    EXPECT_EQ(a.GetObject(1), V(4));
    // Unlike Put, PutObject does not extend: index 5 equals the count and is refused.
    EXPECT_THROW(a.PutObject(5, V(1)), EStringListError);
    EXPECT_THROW(a.PutObject(-1, V(1)), EStringListError);
    a.Exchange(0, 7); // extends with null entries
    EXPECT_EQ(a.GetCount(), 8);
    EXPECT_EQ(a.Get(0), u"");
    // Delete and Insert report a bad index with EClArrayError, where Get and PutObject use
    // EStringListError.
    EXPECT_THROW(a.Delete(8), EClArrayError);
    EXPECT_THROW(a.Insert(10, u"z"), EClArrayError);
    EXPECT_EQ(a.GetCount(), 8);
    a.Move(4, 0);
    EXPECT_EQ(a.Get(0), u"x");
    a.Clear();
    EXPECT_EQ(a.GetCount(), 0);
}

TEST(ClWideStringArray, SortedOrderIsOrdinal) {
    TClWideStringArray a;
    a.SetSorted(true);
    for (const char16_t* s : {u"a", u"B", u"c", u"A", u"b"})
        a.Add(s);
    EXPECT_EQ(Items(a), (std::vector<WideString>{u"A", u"B", u"a", u"b", u"c"}));
    EXPECT_EQ(a.Add(u"a"), 2); // dupIgnore
    EXPECT_EQ(a.GetCount(), 5);
    a.SetDuplicates(dupError);
    EXPECT_THROW(a.Add(u"c"), EStringListError);
    // While sorted, calls that would place an entry at a chosen index are refused, even for a text
    // not yet present.
    EXPECT_THROW(a.Insert(0, u"x"), EStringListError);
    EXPECT_THROW(a.Put(0, u"x"), EStringListError);
    EXPECT_THROW(a.Move(0, 1), EStringListError);
    EXPECT_EQ(a.IndexOf(u"b"), 3);
    EXPECT_EQ(a.IndexOf(u"zz"), -1);
    a.AddStringEntry(u"0", nullptr); // appended whatever the order says
    EXPECT_EQ(a.Get(5), u"0");
    // "0" sits last although its code is below that of "A"; switching the flag off and on again
    // sorts the array and brings it to the front.
    a.SetSorted(false);
    a.SetSorted(true);
    EXPECT_EQ(a.Get(0), u"0");
}

TEST(ClWideStringArray, Events) {
    TClWideStringArray a;
    std::string log;
    a.SetOnChanging([&](TObject*) { log += '<'; });
    a.SetOnChange([&](TObject*) { log += '>'; });
    a.Add(u"x");
    a.Delete(0);
    EXPECT_EQ(log, "<><>");
    log.clear();
    a.BeginUpdate();
    a.Add(u"y");
    a.Add(u"z");
    a.EndUpdate();
    EXPECT_EQ(log, "<>");
    log.clear();
    // Unlike Add, AddStringEntry fires neither event, even outside an update block.
    a.AddStringEntry(u"q", nullptr);
    EXPECT_EQ(log, "");
}

TEST(ClWideStringArray, RandomOperationsMatchAModel) {
    // The fixed seed repeats the same operations on each run, and printing it puts it in the log
    // of a failure.
    const uint32_t seed = 99991;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    TClWideStringArray a;
    std::vector<std::pair<WideString, intptr_t>> model;
    for (int step = 0; step < 4000; ++step) {
        auto n = static_cast<int32_t>(model.size());
        // One or two copies of a letter from a to e: only ten different texts, so duplicates are
        // frequent.
        WideString w(1 + rng() % 2, static_cast<char16_t>(u'a' + rng() % 5));
        int32_t i = n ? static_cast<int32_t>(rng() % n) : 0;
        switch (rng() % 6) {
        case 0:
        case 1:
            a.Add(w);
            model.push_back({w, 0});
            break;
        case 2: {
            auto v = static_cast<intptr_t>(rng() % 100);
            a.AddStringEntry(w, V(v));
            model.push_back({w, v});
            break;
        }
        case 3:
            if (n) {
                a.Delete(i);
                model.erase(model.begin() + i);
            }
            break;
        case 4: {
            // Reaches up to two places past the end. With n = 5 and at = 7 the array must grow to
            // 8: entries 5 and 6 empty with value 0, entry 7 the new text.
            int32_t at = static_cast<int32_t>(rng() % (n + 3));
            a.Put(at, w);
            if (at >= n) {
                model.resize(static_cast<size_t>(at) + 1, {u"", 0});
                model[static_cast<size_t>(at)] = {w, 0};
            } else {
                // Overwriting replaces the text but leaves the associated value.
                model[static_cast<size_t>(at)].first = w;
            }
            break;
        }
        default:
            if (n) {
                int32_t j = static_cast<int32_t>(rng() % n);
                a.Exchange(i, j);
                std::swap(model[i], model[j]);
            }
        }
        ASSERT_EQ(a.GetCount(), static_cast<int32_t>(model.size()));
        // Comparing all entries after each step makes the reported step the one that broke the
        // match.
        for (size_t k = 0; k < model.size(); ++k) {
            ASSERT_EQ(a.Get(static_cast<int32_t>(k)), model[k].first) << "step " << step;
            ASSERT_EQ(a.GetObject(static_cast<int32_t>(k)), V(model[k].second)) << "step " << step;
        }
    }
}

} // namespace
} // namespace clunicodestrings_array_test
