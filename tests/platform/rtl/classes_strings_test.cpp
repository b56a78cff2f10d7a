/*
 * Exercises TStringList and the TStrings behaviour it inherits: positional and sorted editing,
 * delimited text, name and value pairs, line splitting, files and streams, change events and
 * assignment. Fill loads a list, Items reads it back as a vector for a single comparison, and
 * ExpectError checks the class and exact text of an exception. Many tests run a table of cases
 * through a new list each, while a fixture supplies a temporary folder to the file test. A random
 * test keeps a multiset beside a sorted list to choose deletions and check the count.
 */
#include "platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

namespace classes_strings_test {

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<AnsiString>;

Strings Items(const TStrings& L) {
    Strings r;
    for (int i = 0; i < L.GetCount(); ++i)
        r.push_back(L.Get(i));
    return r;
}

// Strings go in through Add, so the list's own sorting and duplicates rule apply if they are
// switched on. Clear removes strings but leaves settings such as the delimiter.
void Fill(TStrings& L, const Strings& Values) {
    L.Clear();
    for (const AnsiString& s : Values)
        L.Add(s);
}

// E picks the exception class that is accepted; an exception of an unrelated class passes through
// to the caller. A call that throws nothing is recorded as a failure and the test goes on.
template <typename E> void ExpectError(const std::function<void()>& F, const std::string& Message) {
    try {
        F();
        ADD_FAILURE() << "no exception, expected: " << Message;
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), Message);
    }
}

// A plain object to hang on list items.
struct TTagged : TObject {
    explicit TTagged(int V) : Value(V) {}
    int Value;
};

TEST(TStringList, UnsortedKeepsOrderAndObjects) {
    TStringList l;
    // These objects live on the stack and go away before the list does, so the list must neither
    // free them nor use them in its destructor.
    TTagged one(1), two(2);
    EXPECT_EQ(l.Add("b"), 0);
    EXPECT_EQ(l.AddObject("a", &one), 1);
    l.Insert(0, "c");
    l.InsertObject(3, "d", &two);
    EXPECT_EQ(Items(l), (Strings{"c", "b", "a", "d"}));
    EXPECT_EQ(l.GetObject(2), &one);
    EXPECT_EQ(l.IndexOfObject(&two), 3);
    EXPECT_EQ(l.IndexOf("B"), 1); // without regard to case
    EXPECT_EQ(l.IndexOf("x"), -1);
    l.Exchange(2, 3);
    EXPECT_EQ(Items(l), (Strings{"c", "b", "d", "a"}));
    EXPECT_EQ(l.GetObject(3), &one);
    // An object has to travel with its string: a, at index 3 after the exchange, goes to the front
    // and takes the pointer to one along.
    l.Move(3, 0);
    EXPECT_EQ(Items(l), (Strings{"a", "c", "b", "d"}));
    EXPECT_EQ(l.GetObject(0), &one);
    l.Put(0, "A");
    EXPECT_EQ(l.GetObject(0), &one); // Put keeps the object
    l.PutObject(1, &two);
    // The list is A, c, b, d at this point, so index 2 is b.
    l.Delete(2);
    EXPECT_EQ(Items(l), (Strings{"A", "c", "d"}));
    EXPECT_EQ(l.Count(), 3);
}

TEST(TStringList, BadIndicesRaiseWithTheIndex) {
    TStringList l;
    Fill(l, {"a", "b"});
    ExpectError<EStringListError>([&] { l.Get(2); }, "List index out of bounds (2)");
    ExpectError<EStringListError>([&] { l.Get(-1); }, "List index out of bounds (-1)");
    ExpectError<EStringListError>([&] { l.Delete(5); }, "List index out of bounds (5)");
    ExpectError<EStringListError>([&] { l.Insert(3, "x"); }, "List index out of bounds (3)");
    ExpectError<EStringListError>([&] { l.Put(2, "x"); }, "List index out of bounds (2)");
    ExpectError<EStringListError>([&] { l.GetObject(9); }, "List index out of bounds (9)");
    ExpectError<EStringListError>([&] { l.Exchange(0, 2); }, "List index out of bounds (2)");
    ExpectError<EStringListError>([&] { l.Move(0, 2); }, "List index out of bounds (2)");
    ExpectError<EStringListError>([&] { l.SetCapacity(1); }, "List capacity out of bounds (1)");
    EXPECT_EQ(Items(l), (Strings{"a", "b"}));
}

// Sorted lists: what Add returns and keeps for each Duplicates rule.
TEST(TStringList, SortedAddFollowsTheDuplicatesRule) {
    struct Case {
        TDuplicates Rule;
        bool CaseSensitive;
        Strings Added;
        Strings Expected;
        std::vector<int> Returned;
    };
    // Returned holds the index at the time of each Add, not the final one. In the first case b
    // gets 0, a goes before it at 0 and c gets 2; the second a is dropped and returns 0, and B
    // matches b at 1. When duplicates are accepted, a new equal string goes before the existing
    // one, so B lands at 2, ahead of b.
    const Case cases[] = {
        {dupIgnore, false, {"b", "a", "c", "a", "B"}, {"a", "b", "c"}, {0, 0, 2, 0, 1}},
        {dupAccept, false, {"b", "a", "c", "a", "B"}, {"a", "a", "B", "b", "c"}, {0, 0, 2, 0, 2}},
        {dupIgnore, true, {"b", "a", "c", "a", "B"}, {"a", "b", "B", "c"}, {0, 0, 2, 0, 2}},
        {dupAccept, true, {"B", "b", "A", "a"}, {"a", "A", "b", "B"}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetDuplicates(c.Rule);
        l.SetCaseSensitive(c.CaseSensitive);
        l.SetSorted(true);
        std::vector<int> returned;
        for (const AnsiString& s : c.Added)
            returned.push_back(l.Add(s));
        EXPECT_EQ(Items(l), c.Expected) << "rule " << int(c.Rule) << " case " << c.CaseSensitive;
        EXPECT_EQ(returned, c.Returned) << "rule " << int(c.Rule) << " case " << c.CaseSensitive;
    }
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(dupError);
    l.Add("x");
    l.Add("y");
    // Case is ignored by default, so X collides with x. The exception must leave the list as it
    // was.
    ExpectError<EStringListError>([&] { l.Add("X"); }, "String list does not allow duplicates");
    EXPECT_EQ(Items(l), (Strings{"x", "y"}));
}

TEST(TStringList, SortedListsRefusePositionalChangesAndLoseNothing) {
    TStringList l;
    Fill(l, {"c", "a", "b"});
    // Switching sorting on puts the strings already present in order; it does not only affect
    // later additions.
    l.SetSorted(true);
    EXPECT_EQ(Items(l), (Strings{"a", "b", "c"}));
    ExpectError<EStringListError>([&] { l.Insert(0, "z"); }, "Operation not allowed on sorted list");
    ExpectError<EStringListError>([&] { l.Put(0, "z"); }, "Operation not allowed on sorted list");
    ExpectError<EStringListError>([&] { l.Move(0, 2); }, "Operation not allowed on sorted list");
    EXPECT_EQ(Items(l), (Strings{"a", "b", "c"}));
    int index = -1;
    EXPECT_TRUE(l.Find("B", index));
    EXPECT_EQ(index, 1);
    // On a miss, Find still sets the index: bb belongs after b at 1 and before c at 2, so it gives
    // 2.
    EXPECT_FALSE(l.Find("bb", index));
    EXPECT_EQ(index, 2); // where it would go
    EXPECT_EQ(l.IndexOf("C"), 2);
    EXPECT_EQ(l.IndexOf("d"), -1);
}

TEST(TStringList, CaseSensitivityChangeResortsASortedList) {
    TStringList l;
    l.SetDuplicates(dupAccept);
    l.SetSorted(true);
    for (const char* s : {"B", "a", "b", "A"})
        l.Add(s);
    // The new comparison puts a small letter before its capital. An order made without regard to
    // case need not meet that, so the list has to be sorted again for Find to agree with it.
    l.SetCaseSensitive(true);
    EXPECT_EQ(Items(l), (Strings{"a", "A", "b", "B"}));
    int index;
    EXPECT_TRUE(l.Find("B", index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(l.IndexOf("A"), 1);
}

TEST(TStringList, SortAndCustomSort) {
    TStringList l;
    Fill(l, {"pear", "Apple", "fig", "banana", "apple"});
    l.Sort();
    // Apple and apple compare equal here and either may come first, so only the length is checked.
    EXPECT_EQ(l.Get(0).size(), 5u);
    EXPECT_EQ(Items(l)[2], "banana");
    EXPECT_EQ(Items(l)[3], "fig");
    // The callback receives positions in the list, not strings, and reads the strings through Get.
    // Lengths 3, 4, 5, 5, 6 fix places 0, 1 and 4; the two of length 5 tie and are left unchecked.
    l.CustomSort([](TStringList* List, int a, int b) {
        return static_cast<int>(List->Get(a).size()) - static_cast<int>(List->Get(b).size());
    });
    EXPECT_EQ(l.Get(0), "fig");
    EXPECT_EQ(l.Get(1), "pear");
    EXPECT_EQ(l.Get(4), "banana");
    // A sorted list is in order already: CustomSort leaves it.
    l.SetSorted(true);
    Strings before = Items(l);
    l.CustomSort([](TStringList*, int a, int b) { return b - a; });
    EXPECT_EQ(Items(l), before);
}

// Random adds and deletes on a sorted list keep it in order with Find consistent.
TEST(TStringList, SortedRandomOperationsKeepTheOrder) {
    std::mt19937 rng(4242);
    std::printf("seed 4242\n");
    TStringList l;
    l.SetSorted(true);
    l.SetDuplicates(dupAccept);
    std::multiset<AnsiString> model;
    for (int step = 0; step < 3000; ++step) {
        // One to three characters from a set of five make at most 5 + 25 + 125 = 155 different
        // strings, so equal strings meet often in 3000 steps.
        AnsiString s(1 + rng() % 3, 'a');
        for (char& ch : s)
            ch = static_cast<char>("aBcD-"[rng() % 5]);
        // About two steps in three add, and an empty list forces an add, which keeps the remainder
        // below from dividing by zero.
        if (rng() % 3 != 0 || l.GetCount() == 0) {
            l.Add(s);
            model.insert(s);
        } else {
            int i = static_cast<int>(rng() % l.GetCount());
            // Erasing through the iterator takes out one copy, where erasing by value would remove
            // all equal ones. It must come before Delete, because Get(i) names another string
            // afterwards.
            model.erase(model.find(l.Get(i)));
            l.Delete(i);
        }
        ASSERT_EQ(l.GetCount(), static_cast<int>(model.size()));
        for (int i = 1; i < l.GetCount(); ++i)
            ASSERT_LE(l.CompareStrings(l.Get(i - 1), l.Get(i)), 0);
        int at;
        // The string may have just been deleted or never added, so a miss is accepted; a hit must
        // point at a string that compares equal.
        if (l.Find(s, at)) {
            ASSERT_EQ(l.CompareStrings(l.Get(at), s), 0);
        }
    }
}

TEST(TStrings, CommaTextQuoting) {
    struct Case {
        Strings List;
        AnsiString Text;
    };
    // An empty list and a list of one empty string need different texts, hence the pair of quotes
    // for the latter. Two empty strings need none, since the comma already shows them.
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"", ""}, ","},
        {{"a", "b c", "d\"e"}, "a,\"b c\",\"d\"\"e\""},
        {{"a,b"}, "\"a,b\""},
        {{"tab\there"}, "\"tab\there\""},
        {{"\xE9t\xE9"}, "\xE9t\xE9"}, // characters above 127 need no quotes
        {{"x", ""}, "x,"},
    };
    for (const Case& c : cases) {
        TStringList l;
        Fill(l, c.List);
        EXPECT_EQ(l.GetCommaText(), c.Text);
        TStringList back;
        // Reading the text back must give the same strings, so each case checks writing and
        // parsing.
        back.SetCommaText(c.Text);
        EXPECT_EQ(Items(back), c.List) << c.Text;
    }
}

TEST(TStrings, CommaTextParsing) {
    struct Case {
        AnsiString Text;
        Strings List;
    };
    // These texts are only parsed, as several of them are not what the list would write. A comma
    // at the very end adds an empty string, but a comma followed by a blank does not; a closing
    // quote ends its item, so cd becomes an item of its own.
    const Case cases[] = {
        {"a b,c", {"a", "b", "c"}}, // blanks separate too
        {"  a  ", {"a"}},
        {"\"a b\" , c", {"a b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}},
        {",", {"", ""}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"ab\"cd", {"ab", "cd"}},
        {"\"unclosed, text", {"unclosed, text"}},
        {AnsiString("a,b\0c", 5), {"a", "b"}}, // the text ends at a NUL
    };
    for (const Case& c : cases) {
        TStringList l;
        // The old string shows that setting the text replaces the contents instead of adding to
        // them.
        l.Add("old");
        l.SetCommaText(c.Text);
        EXPECT_EQ(Items(l), c.List) << c.Text;
    }
}

TEST(TStrings, DelimitedTextWithOtherDelimiterAndQuote) {
    TStringList l;
    l.SetDelimiter(';');
    l.SetQuoteChar('\'');
    Fill(l, {"a b", "c;d", "e'f", "g,h", "plain"});
    // Quotes appear only where the current settings call for them: a blank, the delimiter ; or the
    // quote character, which is doubled. The comma in g,h is ordinary here.
    EXPECT_EQ(l.GetDelimitedText(), "'a b';'c;d';'e''f';g,h;plain");
    // CommaText works with the comma and the double quote whatever the list's own settings are, so
    // now g,h is quoted while c;d and e'f are not.
    EXPECT_EQ(l.GetCommaText(), "\"a b\",c;d,e'f,\"g,h\",plain");
    TStringList back;
    back.SetDelimiter(';');
    back.SetQuoteChar('\'');
    back.SetDelimitedText(l.GetDelimitedText());
    EXPECT_EQ(Items(back), Items(l));
    EXPECT_EQ(back.GetDelimiter(), ';'); // CommaText does not change them
}

TEST(TStrings, NamesAndValues) {
    TStringList l;
    Fill(l, {"a=1", "Bee=two=2", "novalue", "=empty name"});
    EXPECT_EQ(l.GetName(0), "a");
    // The first separator splits the string, so everything after it, including a second =, belongs
    // to the value.
    EXPECT_EQ(l.GetName(1), "Bee");
    EXPECT_EQ(l.GetName(2), "");
    EXPECT_EQ(l.GetValue("BEE"), "two=2");
    EXPECT_EQ(l.GetValue("missing"), "");
    EXPECT_EQ(l.IndexOfName("bee"), 1);
    // A string without a separator has no name and cannot be found by its text.
    EXPECT_EQ(l.IndexOfName("novalue"), -1);
    EXPECT_EQ(l.GetValueFromIndex(1), "two=2");
    EXPECT_EQ(l.GetValueFromIndex(2), "");
    EXPECT_EQ(l.GetValueFromIndex(-1), "");
    // Setting a value rewrites the whole string with the name as passed in, so Bee becomes bee. A
    // name that is not found is added at the end, as c is below.
    l.SetValue("bee", "3");
    EXPECT_EQ(l.Get(1), "bee=3");
    l.SetValue("c", "4");
    EXPECT_EQ(l.Get(4), "c=4");
    l.SetValue("a", ""); // an empty value deletes
    EXPECT_EQ(Items(l), (Strings{"bee=3", "novalue", "=empty name", "c=4"}));
    l.SetValueFromIndex(3, "5");
    EXPECT_EQ(l.Get(3), "c=5");
    // Index -1 with a value adds a new string whose name is empty.
    l.SetValueFromIndex(-1, "new");
    EXPECT_EQ(l.Get(4), "=new");
    l.SetNameValueSeparator(':');
    Fill(l, {"key:val"});
    EXPECT_EQ(l.GetValue("KEY"), "val");
}

TEST(TStrings, TextSplitsOnAnyLineBreakAndJoinsWithCrLf) {
    struct Case {
        AnsiString Text;
        Strings List;
    };
    // CR LF counts as one break, but LF CR counts as two and leaves an empty string between them.
    // A break at the end adds no further string, and the text stops at a NUL.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\n", {""}},
        {AnsiString("a\nb\0c\n", 6), {"a", "b"}},
    };
    for (const Case& c : cases) {
        TStringList l;
        l.SetText(c.Text);
        EXPECT_EQ(Items(l), c.List) << c.Text;
    }
    TStringList l;
    Fill(l, {"a", "", "b"});
    EXPECT_EQ(l.GetText(), "a\r\n\r\nb\r\n");
    // Each string is written with its own line break, the last one included, which keeps a list of
    // one empty string apart from an empty list.
    Fill(l, {""});
    EXPECT_EQ(l.GetTextStr(), "\r\n");
    l.Clear();
    EXPECT_EQ(l.GetText(), "");
}

class StringFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array and not a pointer to a literal.
        char tmpl[] = "/tmp/kelvor-strings-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
    }
    void TearDown() override { fs::remove_all(Dir); }
    AnsiString Dir;
};

TEST_F(StringFiles, LoadAndSaveFilesAndStreams) {
    AnsiString name = Dir + "/list.txt";
    TStringList l;
    Fill(l, {"first", "", "third \xE4"});
    l.SaveToFile(name);
    // Binary mode keeps the line breaks as stored, so the comparison covers the exact bytes.
    std::ifstream f(name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    EXPECT_EQ(ss.str(), "first\r\n\r\nthird \xE4\r\n");
    {
        std::ofstream out(name, std::ios::binary);
        out << "one\ntwo\r\nthree";
    }
    TStringList m;
    m.LoadFromFile(Dir + "\\list.txt");
    EXPECT_EQ(Items(m), (Strings{"one", "two", "three"}));
    // A stream is read from its position.
    TStringStream s("skip\r\nrest\r\n");
    // The first line with its CR LF takes six bytes, so reading starts at rest.
    s.SetPosition(6);
    m.LoadFromStream(&s);
    EXPECT_EQ(Items(m), (Strings{"rest"}));
    TStringStream out;
    m.SaveToStream(&out);
    EXPECT_EQ(out.GetDataString(), "rest\r\n");
    EXPECT_THROW(m.LoadFromFile(Dir + "/missing.txt"), EFOpenError);
    // A file that cannot be opened must leave the previous strings in place.
    EXPECT_EQ(Items(m), (Strings{"rest"}));
}

TEST(TStringList, ChangeEventsOncePerChangeOrPerBracket) {
    TStringList l;
    int changing = 0, changed = 0;
    std::vector<int> countsSeenByChanging;
    l.SetOnChanging([&](TObject* Sender) {
        EXPECT_EQ(Sender, &l);
        ++changing;
        // The count is noted inside the event to prove that it fires before the change: it is
        // still 0 when a is added.
        countsSeenByChanging.push_back(l.GetCount());
    });
    l.SetOnChange([&](TObject* Sender) {
        EXPECT_EQ(Sender, &l);
        ++changed;
    });
    l.Add("a");
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(countsSeenByChanging, std::vector<int>{0}); // before the change
    l.BeginUpdate();
    l.Add("b");
    l.BeginUpdate();
    l.Delete(0);
    l.Add("c");
    l.EndUpdate();
    // Closing the inner bracket raises nothing; OnChange waits for the outer one and then fires
    // once for all three edits.
    EXPECT_EQ(changed, 1);
    l.EndUpdate();
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changed, 2);
    // Operations that bracket themselves count once.
    l.SetText("x\r\ny\r\nz");
    EXPECT_EQ(changing, 3);
    EXPECT_EQ(changed, 3);
    l.SetCommaText("p,q,r");
    l.Move(0, 2);
    // Three strings set at once count as one change and the move as another, taking the total from
    // 3 to 5.
    EXPECT_EQ(changed, 5);
    l.Sort();
    EXPECT_EQ(changed, 6);
    l.Clear();
    l.Clear(); // nothing to clear: no event
    EXPECT_EQ(changed, 7);
    EXPECT_EQ(changing, 7);
    // A refused change raises no event.
    EXPECT_THROW(l.Delete(0), EStringListError);
    EXPECT_EQ(changing, 7);
}

TEST(TStrings, AssignAddStringsEquals) {
    TTagged one(1);
    TStringList a;
    a.SetDelimiter(';');
    a.AddObject("x", &one);
    a.Add("y");
    TStringList b;
    b.Add("old");
    // Assign replaces the old contents and takes over the strings, their objects and the
    // delimiter.
    b.Assign(&a);
    EXPECT_EQ(Items(b), (Strings{"x", "y"}));
    EXPECT_EQ(b.GetObject(0), &one);
    EXPECT_EQ(b.GetDelimiter(), ';');
    EXPECT_TRUE(b.Equals(&a));
    b.Put(1, "Y");
    // Equals sees Y and y as different, unlike IndexOf, which ignores case by default.
    EXPECT_FALSE(b.Equals(&a)); // strings compare exactly
    b.AddStrings(&a);
    EXPECT_EQ(Items(b), (Strings{"x", "Y", "x", "y"}));
    // A sorted destination sorts and applies its duplicates rule.
    TStringList sorted;
    sorted.SetSorted(true);
    sorted.AddStrings(&b);
    // Of x, Y, x, y the last two repeat earlier strings when case is ignored, and the default
    // duplicates rule drops them.
    EXPECT_EQ(Items(sorted), (Strings{"x", "Y"}));
    TComponent other(nullptr);
    // The message names the classes of both objects, source first.
    ExpectError<EConvertError>([&] { b.Assign(&other); }, "Cannot assign a TComponent to a TStringList");
}

} // namespace
} // namespace classes_strings_test
