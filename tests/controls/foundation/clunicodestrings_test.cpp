/*
 * Exercises TClWideStringList through its public calls: ordering and duplicates, index and
 * capacity errors, the comma, line and name=value text forms, events, objects, and the stream
 * formats. Most tests build a small list, apply one group of calls and compare the whole content,
 * so a refused call that lost or moved a string shows up too. The stream tests feed literal bytes
 * to the reader and compare what the writer produces, which ties them to the exact formats. A
 * seeded random run against a plain vector closes the file.
 */
#include "controls/foundation/clunicodestrings.h"
#include "tests/controls/foundation/clfoundation_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace clunicodestrings_test {

using namespace ClFoundationTest;

namespace {

// Runs f and returns the message of the EStringListError it raises, so that text and index can be
// compared in one line. Without an exception a marker text comes back that matches no expected
// message; an exception of another class passes through and fails the test.
template <typename F> std::string ListError(F&& f) {
    try {
        f();
    } catch (const EStringListError& e) {
        return e.Message();
    }
    return "<no exception>";
}

// What a wide string list must satisfy after any change.
void ExpectInvariants(const TClWideStringList& l) {
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
    // statement.
    ASSERT_GE(l.GetCount(), 0);
    ASSERT_LE(l.GetCount(), l.GetCapacity());
    // Order is promised only while the list is sorted, and equal neighbours are allowed because
    // duplicates may have been accepted.
    if (!l.GetSorted()) return;
    for (int32_t i = 1; i < l.GetCount(); ++i)
        ASSERT_LE(l.Get(i - 1), l.Get(i)) << "order at " << i;
}

TEST(ClWideStringList, SortedAddAndDuplicates) {
    TClWideStringList l;
    l.SetSorted(true);
    for (const char16_t* s : {u"b", u"a", u"B", u"c", u"A"})
        l.Add(s);
    EXPECT_EQ(Items(l), (std::vector<WideString>{u"A", u"B", u"a", u"b", u"c"})); // ordinal: upper case first
    EXPECT_EQ(l.Add(u"b"), 3);                                                    // dupIgnore: the same index
    EXPECT_EQ(l.GetCount(), 5);

    l.SetDuplicates(dupAccept);
    l.Add(u"b");
    l.Add(u"b");
    EXPECT_EQ(Items(l), (std::vector<WideString>{u"A", u"B", u"a", u"b", u"b", u"b", u"c"}));
    int32_t at;
    EXPECT_TRUE(l.Find(u"b", at));
    EXPECT_EQ(at, 3); // the first of the equal strings
    // On a miss, at is the place where the string would be inserted: "bb" belongs after the last
    // "b" at 5 and before "c", which stands at 6.
    EXPECT_FALSE(l.Find(u"bb", at));
    EXPECT_EQ(at, 6);
    EXPECT_EQ(l.IndexOf(u"c"), 6);
    EXPECT_EQ(l.IndexOf(u"C"), -1);

    // The stricter setting applies to later additions only: the three "b" already in the list
    // stay, as the count of 7 below shows.
    l.SetDuplicates(dupError);
    EXPECT_EQ(ListError([&] { l.Add(u"a"); }), "String list does not allow duplicates");
    EXPECT_EQ(ListError([&] { l.Insert(0, u"x"); }), "Operation not allowed on sorted string list");
    EXPECT_EQ(ListError([&] { l.Put(0, u"x"); }), "Operation not allowed on sorted string list");
    EXPECT_EQ(ListError([&] { l.Move(0, 2); }), "Operation not allowed on sorted string list");
    EXPECT_EQ(l.GetCount(), 7); // nothing was lost by the refused move
    ExpectInvariants(l);
}

TEST(ClWideStringList, SortingAnUnsortedListAndCustomOrder) {
    TClWideStringList l;
    for (const char16_t* s : {u"pear", u"Apple", u"fig", u"apple", u"fig"})
        l.Add(s);
    l.Sort();
    EXPECT_EQ(Items(l), (std::vector<WideString>{u"Apple", u"apple", u"fig", u"fig", u"pear"}));
    // The comparison receives two indexes, not strings, and looks the texts up itself. Its sign
    // gives the order, here by length.
    l.CustomSort([](TClWideStringList* list, int32_t a, int32_t b) {
        return static_cast<int32_t>(list->Get(a).size()) - static_cast<int32_t>(list->Get(b).size());
    });
    // Only lengths are compared, because "Apple" and "apple" tie at 5 and the test leaves their
    // relative order open.
    for (int32_t i = 1; i < l.GetCount(); ++i)
        EXPECT_LE(l.Get(i - 1).size(), l.Get(i).size());
    // After the sort by length a three-letter "fig" stood first, so "Apple" at index 0 proves that
    // setting the flag sorted the list again.
    l.SetSorted(true); // sorts on the way in
    EXPECT_EQ(l.Get(0), u"Apple");
    ExpectInvariants(l);
}

TEST(ClWideStringList, IndexErrorsAndCapacity) {
    TClWideStringList l;
    l.Add(u"a");
    l.Insert(1, u"b"); // at the count: appends
    EXPECT_EQ(Items(l), (std::vector<WideString>{u"a", u"b"}));
    EXPECT_EQ(ListError([&] { l.Insert(3, u"x"); }), "List index out of bounds (3)");
    EXPECT_EQ(ListError([&] { l.Get(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(ListError([&] { l.GetObject(2); }), "List index out of bounds (2)");
    EXPECT_EQ(ListError([&] { l.Delete(2); }), "List index out of bounds (2)");
    // The message names the index that is out of range, 5, and not the valid first one.
    EXPECT_EQ(ListError([&] { l.Exchange(0, 5); }), "List index out of bounds (5)");
    EXPECT_EQ(ListError([&] { l.PutObject(9, nullptr); }), "List index out of bounds (9)");
    // A target equal to the count is refused here, although Insert accepts it: a move does not
    // lengthen the list.
    EXPECT_EQ(ListError([&] { l.Move(0, 2); }), "List index out of bounds (2)");
    EXPECT_EQ(Items(l), (std::vector<WideString>{u"a", u"b"}));

    // A capacity below the count would drop strings: refused, nothing lost.
    EXPECT_EQ(ListError([&] { l.SetCapacity(1); }), "List capacity out of bounds (1)");
    EXPECT_EQ(Items(l), (std::vector<WideString>{u"a", u"b"}));
    l.SetCapacity(50);
    EXPECT_EQ(l.GetCapacity(), 50);

    TClWideStringList g;
    std::vector<int32_t> caps;
    for (int i = 0; i < 100; ++i) {
        g.Add(u"x");
        // Notes a capacity only when it changes. The expected steps are +4 up to 12, +16 up to 76,
        // then a quarter of the current capacity: 76 + 19 = 95 and 95 + 23 = 118.
        if (caps.empty() || caps.back() != g.GetCapacity()) caps.push_back(g.GetCapacity());
    }
    EXPECT_EQ(caps, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(ClWideStringList, CommaText) {
    // Items with a space, comma, quote or tab are quoted and inner quotes doubled. A single empty
    // string is written as a pair of quotes, since an empty text already means an empty list.
    const struct {
        std::vector<WideString> items;
        WideString text;
        bool roundTrip; // a last empty string after a comma is not read back
    } cases[] = {
        {{u"a", u"b c", u"d\"e"}, u"a,\"b c\",\"d\"\"e\"", true},
        {{u""}, u"\"\"", true},
        {{u"", u""}, u",", false},
        {{}, u"", true},
        {{u"x,y", u"tab\there"}, u"\"x,y\",\"tab\there\"", true},
    };
    for (const auto& c : cases) {
        TClWideStringList l;
        for (auto& s : c.items)
            l.Add(s);
        EXPECT_EQ(l.GetCommaText(), c.text);
        TClWideStringList back;
        back.SetCommaText(c.text);
        if (c.roundTrip) {
            EXPECT_EQ(Items(back), c.items);
        }
    }
    // Blanks separate items just as commas do, and a blank after a comma adds no item, while two
    // commas in a row enclose an empty one.
    const struct {
        WideString text;
        std::vector<WideString> items;
    } reads[] = {
        {u"a, b", {u"a", u"b"}},
        {u"a,,b", {u"a", u"", u"b"}},
        {u"a,", {u"a"}},
        {u"x y", {u"x", u"y"}},
        {u"  ", {}},
        {u"\"q\"\"x\"", {u"q\"x"}},
        {u"\"open", {u"ope"}},
        {u"\"\"", {u""}},
    };
    for (const auto& r : reads) {
        TClWideStringList l;
        // An item from before must disappear, which shows that SetCommaText replaces the content
        // instead of appending.
        l.Add(u"old");
        l.SetCommaText(r.text);
        EXPECT_EQ(Items(l), r.items);
    }
}

TEST(ClWideStringList, TextAndLineBreaks) {
    // CR LF, LF and CR each end one line, so LF followed by CR counts as two breaks with an empty
    // line between them. A break at the very end adds no further item.
    const struct {
        WideString text;
        std::vector<WideString> items;
    } cases[] = {
        {u"a\r\nb\nc\r", {u"a", u"b", u"c"}},
        {u"a\n\rb", {u"a", u"", u"b"}},
        {u"", {}},
        {u"x", {u"x"}},
        {u"\r\n\r\n", {u"", u""}},
    };
    for (const auto& c : cases) {
        TClWideStringList l;
        l.SetTextStr(c.text);
        EXPECT_EQ(Items(l), c.items);
    }
    TClWideStringList l;
    l.Add(u"a");
    l.Add(u"b");
    // Writing puts CR LF after each string, the last included, whatever breaks the text was read
    // with.
    EXPECT_EQ(l.GetTextStr(), u"a\r\nb\r\n");
    // The caller owns the returned buffer and has to release it with free.
    WideChar* text = l.GetText();
    EXPECT_EQ(WideString(text), u"a\r\nb\r\n");
    std::free(text);
    l.SetText(u"p\nq");
    EXPECT_EQ(Items(l), (std::vector<WideString>{u"p", u"q"}));
    TClWideStringList empty;
    EXPECT_EQ(empty.GetTextStr(), u"");
}

TEST(ClWideStringList, NamesAndValues) {
    TClWideStringList l;
    l.Add(u"Key=1");
    l.Add(u"plain");
    l.Add(u"Other=a=b");
    EXPECT_EQ(l.GetValue(u"Key"), u"1");
    EXPECT_EQ(l.IndexOfName(u"key"), -1); // case counts
    // The first equals sign separates name and value; later ones belong to the value.
    EXPECT_EQ(l.GetValue(u"Other"), u"a=b");
    // A string without an equals sign has an empty name.
    EXPECT_EQ(l.GetName(1), u"");
    EXPECT_EQ(l.GetName(2), u"Other");
    // An unknown name is appended as a new string, a known one is rewritten in place at its index.
    l.SetValue(u"New", u"v");
    EXPECT_EQ(l.Get(3), u"New=v");
    l.SetValue(u"Key", u"2");
    EXPECT_EQ(l.Get(0), u"Key=2");
    // An empty value removes the whole string, taking the count from 4 to 3; for a name that is
    // absent it does nothing.
    l.SetValue(u"Key", u"");
    EXPECT_EQ(l.IndexOfName(u"Key"), -1);
    EXPECT_EQ(l.GetCount(), 3);
    l.SetValue(u"Absent", u"");
    EXPECT_EQ(l.GetCount(), 3);
}

TEST(ClWideStringList, ChangeEvents) {
    TClWideStringList l;
    std::string log;
    l.SetOnChanging([&](TObject* s) {
        // The sender passed to the handler is the list itself.
        EXPECT_EQ(s, &l);
        log += '<';
    });
    l.SetOnChange([&](TObject*) { log += '>'; });
    l.Add(u"a");
    EXPECT_EQ(log, "<>");
    log.clear();
    TClWideStringList src;
    for (const char16_t* s : {u"x", u"y", u"z"})
        src.Add(s);
    l.AddStrings(&src);
    EXPECT_EQ(log, "<>"); // one pair for the group
    log.clear();
    EXPECT_THROW(l.Delete(10), EStringListError);
    EXPECT_EQ(log, ""); // a refused operation fires nothing
    // Inside an update block the two changes are reported as one pair.
    l.BeginUpdate();
    l.Delete(0);
    l.Exchange(0, 1);
    l.EndUpdate();
    EXPECT_EQ(log, "<>");
    log.clear();
    l.Clear();
    EXPECT_EQ(log, "<>");
    log.clear();
    l.Clear(); // empty: nothing happens
    EXPECT_EQ(log, "");
}

TEST(ClWideStringList, ObjectsMoveWithTheirStrings) {
    TClWideStringList l;
    // These objects live on the stack, so the list may only refer to them and must not free them.
    TObject a, b, c;
    l.AddObject(u"a", &a);
    l.AddObject(u"b", &b);
    l.InsertObject(0, u"c", &c);
    // Moving takes "c" out of c, a, b and puts it back at index 2, giving a, b, c with each object
    // still beside its string.
    l.Move(0, 2);
    EXPECT_EQ(Items(l), (std::vector<WideString>{u"a", u"b", u"c"}));
    EXPECT_EQ(l.GetObject(2), &c);
    EXPECT_EQ(l.IndexOfObject(&b), 1);
    l.Exchange(0, 1);
    EXPECT_EQ(l.GetObject(0), &b);
    // Put replaces the text only; the object stays.
    l.Put(0, u"B");
    EXPECT_EQ(l.GetObject(0), &b);
    TClWideStringList copy;
    copy.Assign(&l);
    EXPECT_TRUE(copy.Equals(&l));
    EXPECT_EQ(copy.GetObject(1), &a);
}

TEST(ClWideStringList, AssignToAndFromTheAnsiList) {
    TObject o;
    TStringList ansi;
    // The byte E9 must become U+00E9, so the conversion goes by a code page and not by UTF-8,
    // where that byte alone would be malformed.
    ansi.AddObject("caf\xE9", &o);
    ansi.Add("two");
    TClWideStringList wide;
    wide.Assign(&ansi);
    EXPECT_EQ(Items(wide), (std::vector<WideString>{u"caf\u00E9", u"two"}));
    EXPECT_EQ(wide.GetObject(0), &o);

    // Going back to ANSI, the euro sign has the one-byte code 80, while U+4E2D has none and turns
    // into a question mark.
    wide.Put(1, u"\u20AC and \u4E2D");
    TStringList back;
    back.Assign(&wide);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.Get(1), "\x80 and ?");
    EXPECT_EQ(back.GetObject(0), &o);
    // An object that is neither kind of string list cannot be converted, and Assign raises an
    // error.
    TPersistent other;
    EXPECT_THROW(wide.Assign(&other), EConvertError);
}

TEST(ClWideStringList, TextStreamsWithAndWithoutBom) {
    // Explicit lengths are needed because the bytes contain NULs. The literals are split after FE
    // because a hex escape swallows following hex digits: joined, the "a" would become part of the
    // escape.
    const struct {
        std::string bytes;
        bool unicode;
        std::vector<WideString> items;
    } cases[] = {
        {"caf\xE9\r\n\x80", false, {u"caf\u00E9", u"\u20AC"}},
        {std::string("\xFF\xFE"
                     "a\0\r\0\n\0\xAC\x20",
                     10),
         true,
         {u"a", u"\u20AC"}},
        {std::string("\xFE\xFF\0a\0\r\0\n\x20\xAC", 10), true, {u"a", u"\u20AC"}},
        {std::string("\xFF\xFE"
                     "b\0c",
                     5),
         true,
         {u"b"}}, // an odd last byte belongs to no unit
        {"", false, {}},
        {"\xFF", false, {u"\u00FF"}},
    };
    for (const auto& c : cases) {
        TClWideStringList l;
        // Starts with the opposite flag, so the check below passes only if loading sets it from
        // the leading bytes. A lone FF is no complete mark and is read as ANSI text.
        l.SetUnicode(!c.unicode);
        l.Add(u"old");
        TMemoryStream m;
        Load(m, c.bytes);
        l.LoadFromStream(&m);
        EXPECT_EQ(l.GetUnicode(), c.unicode);
        EXPECT_EQ(Items(l), c.items);
        // Loading consumes the stream to its end, including an odd last byte that yields no
        // character.
        EXPECT_EQ(m.GetPosition(), m.GetSize());
    }
    // Saving after a big-endian load writes little-endian with FF FE.
    TClWideStringList l;
    TMemoryStream m;
    Load(m, std::string("\xFE\xFF\0x", 4));
    l.LoadFromStream(&m);
    TMemoryStream out;
    l.SaveToStream(&out);
    EXPECT_EQ(Contents(out), std::string("\xFF\xFEx\0\r\0\n\0", 8));
    // With the flag off the same list is written without a mark, one byte per character, and what
    // the code page lacks becomes a question mark.
    l.SetUnicode(false);
    l.Put(0, u"\u00E9\u4E2D");
    TMemoryStream ansi;
    l.SaveToStream(&ansi);
    EXPECT_EQ(Contents(ansi), "\xE9?\r\n");
}

TEST(ClWideStringList, TextFiles) {
    // The process id in the name keeps test runs going on at the same time from using one file.
    auto path = std::filesystem::temp_directory_path() / ("clwide-" + std::to_string(getpid()) + ".txt");
    TClWideStringList l;
    // Cyrillic text survives only in the Unicode form; LoadFromFile then recognises that form by
    // itself, as back never sets the flag.
    l.SetUnicode(true);
    l.Add(u"\u0416\u0443\u043A");
    l.Add(u"line two");
    l.SaveToFile(path.string());
    TClWideStringList back;
    back.LoadFromFile(path.string());
    EXPECT_TRUE(back.GetUnicode());
    EXPECT_TRUE(back.Equals(&l));
    std::filesystem::remove(path);
    EXPECT_THROW(back.LoadFromFile(path.string()), EFOpenError);
}

TEST(ClWideStringList, FormPropertyData) {
    TClWideStringList l;
    for (const char16_t* s : {u"one", u"", u"\u20AC"})
        l.Add(s);
    TMemoryStream m;
    l.WriteData(&m);
    // The first ten bytes: 01 opens the list, 12 marks a wide string, 03 00 00 00 counts its
    // units, and "o" and "n" follow with two bytes each.
    EXPECT_EQ(Contents(m).substr(0, 10), std::string("\x01\x12\x03\0\0\0o\0n\0", 10));
    m.SetPosition(0);
    TClWideStringList back;
    back.Add(u"replaced");
    back.ReadData(&m);
    EXPECT_TRUE(back.Equals(&l));

    // ANSI values are read too.
    Load(m, std::string("\x01\x06\x02hi\x0C\x01\0\0\0\xE9\0", 13));
    back.ReadData(&m);
    EXPECT_EQ(Items(back), (std::vector<WideString>{u"hi", u"\u00E9"}));

    const std::string damaged[] = {
        std::string("\x01\x12\xFF\xFF\xFF\xFF", 6), // negative unit count
        std::string("\x01\x12\xFF\xFF\xFF\x7F"
                    "ab\0",
                    9),                             // a count the stream cannot hold
        std::string("\x01\x0C\x10\0\0\0abc\0", 10), // ANSI count too large
        std::string("\x01\x06\x09"
                    "abc\0",
                    7),               // short string count too large
        std::string("\x01\x02\0", 3), // a value type that is no string
        std::string("\x12\0", 2),     // no list marker
    };
    // Whatever the damage, the caller sees one exception class with one message.
    for (const auto& d : damaged) {
        Load(m, d);
        TClWideStringList t;
        try {
            t.ReadData(&m);
            ADD_FAILURE() << "accepted";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), "Error while reading wide strings list");
        }
    }
    Load(m, std::string("\x01\x12\x01\0\0\0a", 7)); // the end marker is missing
    EXPECT_THROW(back.ReadData(&m), EReadError);
}

// Seeded random operations against a vector of strings.
TEST(ClWideStringList, RandomOperationsMatchAModel) {
    const uint32_t seed = 424242;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    TClWideStringList l;
    std::vector<WideString> model;
    // One to three copies of a letter from a to d: only twelve different words, so searches often
    // hit and duplicates are common.
    auto word = [&] { return WideString(1 + rng() % 3, static_cast<char16_t>(u'a' + rng() % 4)); };
    for (int step = 0; step < 5000; ++step) {
        auto n = static_cast<int32_t>(model.size());
        int32_t i = n ? static_cast<int32_t>(rng() % n) : 0;
        int32_t j = n ? static_cast<int32_t>(rng() % n) : 0;
        switch (rng() % 8) {
        case 0:
        case 1: {
            auto w = word();
            l.Add(w);
            model.push_back(w);
            break;
        }
        case 2: {
            auto w = word();
            // The count itself is a valid position, so appending through Insert is covered.
            int32_t at = static_cast<int32_t>(rng() % (n + 1));
            l.Insert(at, w);
            model.insert(model.begin() + at, w);
            break;
        }
        case 3:
            if (n) {
                l.Delete(i);
                model.erase(model.begin() + i);
            }
            break;
        case 4:
            if (n) {
                l.Move(i, j);
                // The value is copied before erase. The target index counts in the shortened list:
                // moving 0 to 2 in p, q, r gives q, r, p.
                auto v = model[i];
                model.erase(model.begin() + i);
                model.insert(model.begin() + j, v);
            }
            break;
        case 5:
            if (n) {
                l.Exchange(i, j);
                std::swap(model[i], model[j]);
            }
            break;
        case 6: {
            auto w = word();
            auto it = std::find(model.begin(), model.end(), w);
            // The list is never switched to sorted here, so IndexOf must return the first match
            // just as std::find does.
            ASSERT_EQ(l.IndexOf(w), it == model.end() ? -1 : static_cast<int32_t>(it - model.begin()));
            break;
        }
        default:
            // One in eight steps gets here and one in fifty of those sorts, about a dozen times in
            // 5000 steps; sorting more often would leave little disorder to test.
            if (rng() % 50 == 0) {
                l.Sort();
                std::sort(model.begin(), model.end());
            }
        }
        ASSERT_EQ(Items(l), model) << "step " << step;
        ExpectInvariants(l);
    }
}

} // namespace
} // namespace clunicodestrings_test
