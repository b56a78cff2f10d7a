// Every value the settings store is given through its public API comes back from what it saved, under
// the name it was written with, in every form the store keeps: the text file (nested and flat), the
// binary file and the registry. Names the text form could take for something else (a list's line, a
// header, a comment, a second divider) stand beside lists and ordinary values; a seeded random round
// writes such names and values of every type, and a table writes the pairs of names that collide.
#include "controls/foundation/clini.h"
#include "platform/rtl/registry.h"
#include "tests/controls/foundation/clini_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <vector>

namespace clini_roundtrip_test {

using namespace ClIniTest;

namespace {

enum TForm { fmText, fmFlat, fmBinary, fmRegistry };

const char* FormName(TForm Form) {
    switch (Form) {
    case fmText:
        return "text";
    case fmFlat:
        return "flat text";
    case fmBinary:
        return "binary";
    default:
        return "registry";
    }
}

// One value as a program writes it: its type and what it holds.
struct TValue {
    TClValueType Type = evtUnknown;
    AnsiString Text;               // a string
    int32_t Int = 0;               // an integer
    bool Bool = false;             // a Boolean
    double Double = 0;             // a double
    std::vector<uint8_t> Bytes;    // a binary block
    std::vector<AnsiString> Lines; // a list
};

TValue String(const AnsiString& Text) {
    TValue v;
    v.Type = evtString;
    v.Text = Text;
    return v;
}
TValue Integer(int32_t N) {
    TValue v;
    v.Type = evtInt;
    v.Int = N;
    return v;
}
TValue List(std::vector<AnsiString> Lines) {
    TValue v;
    v.Type = evtMultiString;
    v.Lines = std::move(Lines);
    return v;
}

bool Write(TClIniFile& Ini, const AnsiString& Key, const AnsiString& Name, const TValue& V) {
    switch (V.Type) {
    case evtString:
        return Ini.WriteString(Key, Name, V.Text);
    case evtInt:
        return Ini.WriteInteger(Key, Name, V.Int);
    case evtBoolean:
        return Ini.WriteBool(Key, Name, V.Bool);
    case evtDouble:
        return Ini.WriteDouble(Key, Name, V.Double);
    case evtBinary:
        return Ini.WriteBinary(Key, Name, V.Bytes.data(), static_cast<int32_t>(V.Bytes.size()));
    case evtMultiString: {
        TStringList lines;
        for (const AnsiString& line : V.Lines)
            lines.Add(line);
        return Ini.WriteMultiString(Key, Name, &lines);
    }
    default:
        return false;
    }
}

// What Ini gives back for the value V was written as; empty when it gives it back exactly.
std::string Mismatch(TClIniFile& Ini, const AnsiString& Key, const AnsiString& Name, const TValue& V) {
    switch (V.Type) {
    case evtString: {
        AnsiString s;
        if (!Ini.ReadString(Key, Name, "<missing>", s)) return "missing";
        return s == V.Text ? "" : "string \"" + s + "\"";
    }
    case evtInt: {
        int32_t n = 0;
        if (!Ini.ReadInteger(Key, Name, 0, n)) return "missing";
        return n == V.Int ? "" : "integer " + std::to_string(n);
    }
    case evtBoolean: {
        bool b = false;
        if (!Ini.ReadBool(Key, Name, !V.Bool, b)) return "missing";
        return b == V.Bool ? "" : "another Boolean";
    }
    case evtDouble: {
        double d = 0;
        if (!Ini.ReadDouble(Key, Name, 0, d)) return "missing";
        return std::memcmp(&d, &V.Double, sizeof d) == 0 ? "" : "double " + std::to_string(d);
    }
    case evtBinary: {
        std::vector<uint8_t> block(V.Bytes.size() + 1);
        int32_t size = static_cast<int32_t>(block.size());
        if (!Ini.ReadBinary(Key, Name, block.data(), size)) return "missing";
        block.resize(static_cast<size_t>(size));
        return block == V.Bytes ? "" : "another block";
    }
    case evtMultiString: {
        TStringList lines;
        if (!Ini.ReadMultiString(Key, Name, &lines)) return "missing";
        std::vector<AnsiString> got;
        for (int i = 0; i < lines.GetCount(); ++i)
            got.push_back(lines.Get(i));
        return got == V.Lines ? "" : "a list of " + std::to_string(got.size()) + " lines";
    }
    default:
        return "";
    }
}

// A store of the form, the registry's below a base key of the test's.
std::unique_ptr<TClIniFile> MakeStore(TForm Form) {
    auto ini = std::make_unique<TClIniFile>(nullptr);
    if (Form == fmRegistry) {
        ini->SetPath("\\Software\\KelvorRoundTrip");
        ini->SetUseRegistry(true);
    } else {
        ini->SetBinaryMode(Form == fmBinary);
        ini->SetSimple(Form == fmFlat);
    }
    return ini;
}

// A fresh store of the form holding what Ini saved (the registry holds it already); the load must
// report nothing.
std::unique_ptr<TClIniFile> Reloaded(TClIniFile& Ini, TForm Form, std::string& Saved) {
    auto copy = MakeStore(Form);
    if (Form == fmRegistry) return copy;
    Saved = ClIniTest::Saved(Ini);
    try {
        LoadBytes(*copy, Saved);
    } catch (const EReadError& e) {
        ADD_FAILURE() << "the load reported: " << e.Message();
    }
    // What the load built takes no more memory than the save counted, so that whatever a save writes
    // loads whole.
    const bool binary = Form == fmBinary;
    EXPECT_LE(Clini::SettingsMemory(*copy->GetRoot(), binary), Clini::SettingsMemory(*Ini.GetRoot(), binary));
    return copy;
}

// The names of the values of Key, sorted.
std::vector<std::string> ValueNames(TClIniFile& Ini, const AnsiString& Key) {
    TStringList names;
    Ini.EnumValues(Key, &names);
    std::vector<std::string> r;
    for (int i = 0; i < names.GetCount(); ++i)
        r.push_back(names.Get(i));
    std::sort(r.begin(), r.end());
    return r;
}

class ClIniRoundTrip : public HiveFolderTest {
protected:
    // Empties the registry's base key between rounds.
    static void ClearRegistry() {
        TClIniFile ini(nullptr);
        ini.SetPath("\\Software\\KelvorRoundTrip");
        ini.SetUseRegistry(true);
        ini.ClearKey("\\");
    }
};

// Pairs of names that the text form could confuse, each written in one key between ordinary values:
// a value named like a line of a list before or after the list, another index, another case, an empty
// or non-numeric index, a name holding the divider, a name that begins like a header or a comment.
// Every value comes back under its name, and the ordinary values after the pair too; the load reports
// nothing. Before, a fresh store read the file as damaged and lost the values after the pair.
TEST_F(ClIniRoundTrip, NamesThatLookLikeListLinesReadBackBesideTheList) {
    const TValue xy = List({"x", "y"});
    const struct {
        const char* First;
        TValue FirstValue;
        const char* Second;
        TValue SecondValue;
    } pairs[] = {
        {"A", xy, "A[0]", String("v")},
        {"A[0]", String("v"), "A", xy},
        {"File[0]", String("a"), "File", Integer(3)},
        {"File", Integer(3), "File[0]", String("a")},
        {"A", xy, "A[1]", String("v")},
        {"A", xy, "A[2]", String("v")},
        {"A", xy, "a[0]", String("v")},
        {"a[1]", String("v"), "A", xy},
        {"A", xy, "A[]", String("v")},
        {"A[]", String("v"), "A", xy},
        {"A", xy, "A[x]", String("v")},
        {"A[x]", String("v"), "A", xy},
        {"A", String("w"), "A[x]", String("v")},
        {"A[0]", xy, "A", List({"z"})},
        {"A=B", String("v"), "A", String("w")},
        {"A", String("w"), "A=B", Integer(7)},
        {"[x", String("v"), "x", String("w")},
        {"[A]", String("v"), "A", xy},
        {";A", String("v"), "A", String("w")},
        {"A\"B", String("v"), "A", List({})},
        {"A", List({""}), "A[0]", List({"v"})},
    };
    int lost = 0, total = 0;
    for (TForm form : {fmText, fmBinary, fmRegistry}) {
        for (const auto& p : pairs) {
            SCOPED_TRACE(std::string(FormName(form)) + ": " + p.First + ", then " + p.Second);
            if (form == fmRegistry) ClearRegistry();
            auto ini = MakeStore(form);
            const std::vector<std::pair<AnsiString, TValue>> written = {{"Before", Integer(1)},
                                                                        {p.First, p.FirstValue},
                                                                        {p.Second, p.SecondValue},
                                                                        {"Z", String("z")},
                                                                        {"Y", Integer(2)}};
            for (const auto& [name, value] : written)
                ASSERT_TRUE(Write(*ini, "\\Key", name, value)) << name;
            std::string saved;
            auto copy = Reloaded(*ini, form, saved);
            for (const auto& [name, value] : written) {
                const std::string wrong = Mismatch(*copy, "\\Key", name, value);
                EXPECT_EQ(wrong, "") << name << " in\n" << saved;
                lost += !wrong.empty();
                ++total;
            }
            EXPECT_EQ(ValueNames(*copy, "\\Key"), ValueNames(*ini, "\\Key")) << saved;
            // A second round writes the same.
            if (form != fmRegistry) {
                std::string again;
                Reloaded(*copy, form, again);
                EXPECT_EQ(again, saved);
            }
        }
    }
    EXPECT_EQ(lost, 0) << "of " << total;
}

// Random names and values of every type, as a seeded round writes them. Names are made of letters in
// both cases, brackets, digits, the divider, quotes, the comment mark, "#", blanks and control bytes
// (and of Marks, the divider and comment mark a store is given); values of every type, strings of the
// same bytes and line breaks, lists of every length from none.
class TRandomSettings {
public:
    // Marks: bytes names and texts hold besides the usual ones (but those no name can hold).
    TRandomSettings(unsigned Seed, std::string Marks) : FRandom(Seed), FMarks(std::move(Marks)) {
        FMarks.erase(
            std::remove_if(FMarks.begin(), FMarks.end(), [](char C) { return Clini::CannotBeInLine(C); }),
            FMarks.end());
    }

    size_t Below(size_t N) { return static_cast<size_t>(FRandom() % N); }

    AnsiString Name() {
        static const char* const pieces[] = {"A",  "a",    "File",    "x",    "[", "]",  "0",    "1",
                                             "12", "[0]",  "[]",      "[x]",  "=", "\"", ";",    " ",
                                             "\t", "\x01", "\x1B[0m", "\x7F", "#", "\\", "\xE9", "."};
        AnsiString name;
        const size_t n = 1 + Below(4);
        for (size_t i = 0; i < n; ++i)
            name += !FMarks.empty() && Below(6) == 0 ? AnsiString(1, FMarks[Below(FMarks.size())])
                                                     : AnsiString(pieces[Below(std::size(pieces))]);
        return name;
    }

    AnsiString Text(bool Nul) {
        static const char* const texts[] = {"",       "v",        "42",         "1.5",        "TRUE",
                                            "[S]",    "a=b",      "x;y",        "\"q",        "\r\n",
                                            "l1\nl2", "\x01\x02", "5354 1 41 ", "454C 1 41 ", " blank "};
        AnsiString text;
        const size_t n = Below(3);
        for (size_t i = 0; i < n; ++i)
            text += !FMarks.empty() && Below(6) == 0 ? AnsiString(1, FMarks[Below(FMarks.size())])
                                                     : AnsiString(texts[Below(std::size(texts))]);
        if (Nul && Below(8) == 0) text += std::string("\0z", 2);
        return text;
    }

    TValue Value(TForm Form) {
        TValue v;
        // The flat variant keeps strings, integers and doubles only.
        const TClValueType types[] = {evtString, evtInt, evtDouble, evtBoolean, evtBinary, evtMultiString};
        v.Type = types[Below(Form == fmFlat ? 3 : 6)];
        v.Text = Text(Form != fmRegistry);
        v.Int = static_cast<int32_t>(FRandom());
        v.Bool = Below(2) == 0;
        const uint64_t bits = (uint64_t(FRandom()) << 32) | FRandom();
        std::memcpy(&v.Double, &bits, sizeof bits);
        if (std::isnan(v.Double)) v.Double = 0.25;
        for (size_t i = Below(5); i > 0; --i)
            v.Bytes.push_back(static_cast<uint8_t>(FRandom()));
        for (size_t i = Below(5); i > 0; --i)
            v.Lines.push_back(Below(4) == 0 ? AnsiString() : Text(Form != fmRegistry));
        return v;
    }

private:
    std::mt19937 FRandom;
    std::string FMarks;
};

// What a round wrote: each value's key and name, and the value, in the order written.
struct TWritten {
    std::vector<std::pair<AnsiString, AnsiString>> Names;
    std::vector<TValue> Values;
};

const char* const RandomKeys[] = {"\\K", "\\K\\Sub", "\\Other"};

// Writes Ops random values into the keys above, a third of them of plain names, and in the files some as
// the own values of keys whose names begin with "#" (a key's own value is its line in the key above it;
// the registry keeps keys and values apart).
void WriteRandom(TClIniFile& Ini, TForm Form, TRandomSettings& Random, int Ops, TWritten& Written) {
    for (int op = 0; op < Ops; ++op) {
        AnsiString key = RandomKeys[Random.Below(std::size(RandomKeys))];
        AnsiString name = op % 3 == 0 ? AnsiString("Plain" + std::to_string(op)) : Random.Name();
        if (op % 5 == 1 && Form != fmRegistry) {
            // A key's name holding the key delimiter would name another key.
            name.erase(std::remove(name.begin(), name.end(), '\\'), name.end());
            key += "\\#" + name;
            name.clear();
        }
        const TValue value = Random.Value(Form);
        ASSERT_TRUE(Write(Ini, key, name, value)) << key << ", " << name;
        ASSERT_EQ(Mismatch(Ini, key, name, value), "") << name;
        Written.Names.emplace_back(key, name);
        Written.Values.push_back(value);
    }
}

// The key whose entry holds the value Name of Key: Key itself, or for a key's own value (Name ""), the
// key above it (in the flat variant, the root), where it shares its name with the values of that key.
AnsiString Holder(TForm Form, const AnsiString& Key, const AnsiString& Name) {
    if (!Name.empty()) return Key;
    return Form == fmFlat ? AnsiString("\\") : Key.substr(0, Key.rfind('\\'));
}

// Every name Ini was written reads back in Copy as in Ini (a later write of a name that compares equal
// replaced the earlier value in both), and the keys list the same values.
void ExpectSameValues(TClIniFile& Ini, TClIniFile& Copy, TForm Form, const TWritten& Written,
                      const std::string& Saved) {
    for (const auto& [key, name] : Written.Names) {
        // What the writing store holds under the name: the last value written under a name that compares
        // equal to it.
        const TValue* now = nullptr;
        const AnsiString holder = Holder(Form, key, name);
        for (size_t j = Written.Names.size(); j-- > 0 && now == nullptr;)
            if (Holder(Form, Written.Names[j].first, Written.Names[j].second) == holder &&
                Mismatch(Ini, key, name, Written.Values[j]).empty())
                now = &Written.Values[j];
        ASSERT_NE(now, nullptr) << "\"" << name << "\" in " << key;
        EXPECT_EQ(Mismatch(Copy, key, name, *now), "") << "\"" << name << "\" in " << key << " of\n" << Saved;
    }
    std::set<AnsiString> keys;
    for (const auto& [key, name] : Written.Names)
        keys.insert(key);
    for (const AnsiString& key : keys)
        EXPECT_EQ(ValueNames(Copy, key), ValueNames(Ini, key)) << key << " of\n" << Saved;
}

// Random names and values of every type, written through the public API into a few keys of each form,
// saved, loaded into a fresh store and compared value by value; names beginning with "#" among them, of
// values and of keys holding values of their own. The seed is printed: a failure replays with it.
// Before, such a value was written as a line without a name and came back as "#<its line>", or not at
// all.
TEST_F(ClIniRoundTrip, RandomNamesAndValuesReadBackInEveryForm) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    TRandomSettings random(seed, "");
    for (int round = 0; round < 60; ++round) {
        for (TForm form : {fmText, fmFlat, fmBinary, fmRegistry}) {
            // Every write to the registry replaces its hive file: it takes a round in four.
            if (form == fmRegistry && round % 4 != 0) continue;
            SCOPED_TRACE(std::string(FormName(form)) + ", round " + std::to_string(round));
            if (form == fmRegistry) ClearRegistry();
            auto ini = MakeStore(form);
            TWritten written;
            WriteRandom(*ini, form, random, 24, written);
            if (HasFatalFailure()) return;
            std::string saved;
            auto copy = Reloaded(*ini, form, saved);
            ExpectSameValues(*ini, *copy, form, written, saved);
        }
    }
}

// Values whose names begin with "#", and keys of such names holding values of their own, come back
// under their names from the text forms, and a save and a load of them count the same memory. Before,
// each was written as a line without a name and came back as "#<its line>": a key's value as one entry
// more than the save counted.
TEST_F(ClIniRoundTrip, NamesBeginningWithAHashReadBack) {
    for (TForm form : {fmText, fmFlat}) {
        SCOPED_TRACE(FormName(form));
        auto ini = MakeStore(form);
        const std::vector<std::pair<AnsiString, TValue>> written = {{"#x", String("v")},
                                                                    {"#1", Integer(5)},
                                                                    {"#", String("")},
                                                                    {"##", String("a\r\nb")},
                                                                    {"#2", Integer(6)}};
        for (const auto& [name, value] : written)
            ASSERT_TRUE(Write(*ini, "\\S", name, value));
        ASSERT_TRUE(ini->WriteString("\\S\\#k", "", "own"));
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(ini->WriteInteger("\\Keys\\#k" + std::to_string(i), "", i));
        std::string saved;
        auto copy = Reloaded(*ini, form, saved);
        for (const auto& [name, value] : written)
            EXPECT_EQ(Mismatch(*copy, "\\S", name, value), "") << name << " in\n" << saved;
        EXPECT_EQ(Mismatch(*copy, "\\S\\#k", "", String("own")), "") << saved;
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(Mismatch(*copy, "\\Keys\\#k" + std::to_string(i), "", Integer(i)), "") << i;
        EXPECT_EQ(ValueNames(*copy, "\\S"), ValueNames(*ini, "\\S"));
        EXPECT_EQ(Clini::SettingsMemory(*copy->GetRoot(), false),
                  Clini::SettingsMemory(*ini->GetRoot(), false));
        // A second round writes what the first did (a key holding a value of its own is made where its
        // value's line stands, so that the keys of the flat variant may come in another order once).
        std::string again, third;
        auto second = Reloaded(*copy, form, again);
        Reloaded(*second, form, third);
        EXPECT_EQ(third, again);
    }
}

// A divider and a comment mark of a store, as a program may set them. Every character may be the
// divider; the comment marks below include those that the escaped forms and the typed values hold
// ("5", "3", "A", " ") and those that begin a header or a quote. Expect: what a save of random values
// does under a divider that leaves names their line (no quote, line end or "[", none the comment holds).
enum TExpect { exMayRefuse, exWrites };
const struct {
    const char* Comment;
    bool Warning;
    TExpect Expect;
} CommentMarks[] = {
    {";", true, exWrites},    {"#", true, exWrites},       {"//", true, exWrites},
    {"", false, exWrites},    {"", true, exWrites},        {"5", true, exMayRefuse},
    {"3", true, exMayRefuse}, {"[", true, exMayRefuse},    {"=", true, exMayRefuse},
    {" ", true, exMayRefuse}, {"A", true, exMayRefuse},    {"\"", true, exMayRefuse},
    {"]", true, exMayRefuse}, {"5354", true, exMayRefuse}, {"\x01", true, exMayRefuse},
};

// Random names and values of every type, written in the text forms under every divider and comment mark
// that the setters take: every value a write reported done comes back under its name from a fresh store
// of the same marks, or the save refuses the settings (EWriteError) before it writes anything. A divider
// and comment that leave names their lines never refuse, no comment mark at all included (the warning
// line, which would load as a value, is left out), and the load takes no value the store did not hold.
// Before, some 1,200 of the 3,840 pairs lost values
// (with the divider " ", a value that needed escaping in a line without a name came back named "5354").
TEST_F(ClIniRoundTrip, RandomValuesReadBackUnderEveryDividerAndCommentMark) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int divider = 0; divider < 256; ++divider) {
        const char d = static_cast<char>(divider);
        for (const auto& mark : CommentMarks) {
            const std::string comment = mark.Comment;
            const bool sane =
                d != '"' && d != '[' && !Clini::CannotBeInLine(d) && comment.find(d) == std::string::npos;
            TRandomSettings random(seed + unsigned(divider), std::string(1, d) + comment);
            for (TForm form : {fmText, fmFlat}) {
                SCOPED_TRACE(std::string(FormName(form)) + ", divider " + std::to_string(divider) +
                             ", comment \"" + comment + "\"" + (mark.Warning ? "" : " without the warning"));
                auto marked = [&] {
                    auto ini = MakeStore(form);
                    ini->SetDivChar(d);
                    ini->SetComment(comment);
                    if (!mark.Warning) ini->SetWarningMessage("");
                    return ini;
                };
                auto ini = marked();
                TWritten written;
                WriteRandom(*ini, form, random, 16, written);
                if (HasFatalFailure()) return;
                // What the stream held before stays all it holds when the save refuses.
                TMemoryStream out;
                out.WriteBuffer("kept", 4);
                try {
                    ini->SaveToStream(&out);
                } catch (const EWriteError& e) {
                    EXPECT_EQ(out.GetSize(), 4);
                    EXPECT_EQ(e.Message().substr(0, 27), "Cannot write the settings. ");
                    EXPECT_TRUE(mark.Expect != exWrites || !sane) << e.Message();
                    continue;
                }
                const std::string saved(static_cast<const char*>(out.GetMemory()) + 4,
                                        size_t(out.GetSize() - 4));
                auto copy = marked();
                try {
                    LoadBytes(*copy, saved);
                } catch (const EReadError& e) {
                    ADD_FAILURE() << "the load reported: " << e.Message();
                }
                EXPECT_LE(Clini::SettingsMemory(*copy->GetRoot(), false),
                          Clini::SettingsMemory(*ini->GetRoot(), false));
                ExpectSameValues(*ini, *copy, form, written, saved);
                if (HasFailure()) return;
            }
        }
    }
}

// The cases measured before: values that needed escaping in a line without a name under the divider " "
// came back named "5354"; under the comment mark "5" or "3" escaped texts were cut short; under the
// divider '"' no name could be read at all. Now such a value comes back, or the save refuses before it
// writes the file, naming the value and the marks, and the file stays as it was.
TEST_F(ClIniRoundTrip, ASaveNoLineCanHoldIsRefusedBeforeItWrites) {
    const AnsiString path = (FFolder / "s.ini").string();
    const struct {
        char Divider;
        const char* Comment;
        const char* Name;
        const char* Text;
        const char* Refused; // what the error names; null: the save writes
    } cases[] = {
        {' ', ";", "#1", "a\r\nb", nullptr},
        {'#', ";", "#x", "a\r\nb", nullptr},
        {';', "#", "N;", "x#y", nullptr},
        {'=', "5", "N", "a\r\nb", "The value \"N\" of the key \"\\S\""},
        {'=', "3", "N", "a\r\nb", "The value \"N\" of the key \"\\S\""},
        {'=', "=", "N", "v", "The value \"N\" of the key \"\\S\""},
        {'"', ";", "N", "v", "The value \"N\" of the key \"\\S\""},
        {'[', ";", "A[0]", "v", "The value \"A[0]\" of the key \"\\S\""},
        {'=', "[", "N", "v", "The header of the key \"\\S\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("divider '" + std::string(1, c.Divider) + "', comment \"" + c.Comment + "\"");
        WriteWhole(FFolder / "s.ini", "before");
        auto marked = [&c, &path] {
            auto ini = std::make_unique<TClIniFile>(nullptr);
            ini->SetDivChar(c.Divider);
            ini->SetComment(c.Comment);
            ini->SetPath(path);
            ini->SetLazyWrite(true);
            return ini;
        };
        auto ini = marked();
        ASSERT_TRUE(ini->WriteString("\\S", c.Name, c.Text));
        if (c.Refused == nullptr) {
            ASSERT_TRUE(ini->Save());
            auto again = marked();
            ASSERT_NO_THROW(again->Load());
            EXPECT_EQ(Mismatch(*again, "\\S", c.Name, String(c.Text)), "") << ReadWhole(FFolder / "s.ini");
            EXPECT_EQ(again->ValuesCount("\\S"), 1);
        } else {
            try {
                ini->Save();
                ADD_FAILURE() << "saved";
            } catch (const EWriteError& e) {
                EXPECT_EQ(e.Message(),
                          "Cannot write file \"" + path + "\". " + c.Refused +
                              " cannot be written in a line that reads back as written, with the "
                              "divider \"" +
                              std::string(1, c.Divider) + "\" and the comment mark \"" + c.Comment + "\"");
            }
            EXPECT_EQ(ReadWhole(FFolder / "s.ini"), "before");
            ini->SetLazyWrite(false);
        }
    }
    // Without a comment mark the warning line would load as a value, one more at every load and save:
    // it is left out. A file an earlier version wrote with it keeps it as the line without a name it
    // loads as, once.
    TClIniFile ini(nullptr);
    ini.SetComment("");
    ini.WriteInteger("\\S", "V", 1);
    EXPECT_EQ(Saved(ini), "\r\n[S]\r\nV=1\r\n");
    const std::string earlier = "Automatically generated file. DO NOT MODIFY!!!\r\n\r\n[S]\r\nV=1\r\n";
    std::string bytes = earlier;
    for (int round = 0; round < 2; ++round) {
        TClIniFile again(nullptr);
        again.SetComment("");
        LoadBytes(again, bytes);
        EXPECT_EQ(again.ValuesCount("\\"), 1);
        bytes = Saved(again);
        EXPECT_EQ(bytes, earlier);
    }
}

// Names the forms cannot hold are refused when they are written, never at the next load: a line break
// or a NUL in a file's name (the write returns false), a NUL in a registry name (EClIniError naming the
// value); the value that was there stays.
TEST_F(ClIniRoundTrip, NamesAFormCannotHoldAreRefusedWhenWritten) {
    for (TForm form : {fmText, fmBinary}) {
        auto ini = MakeStore(form);
        for (const std::string& name : {std::string("a\nb"), std::string("a\rb"), std::string("a\0b", 3)})
            EXPECT_FALSE(ini->WriteString("\\K", name, "v"));
        EXPECT_EQ(ini->ValuesCount("\\K"), 0);
    }
    auto ini = MakeStore(fmRegistry);
    ASSERT_TRUE(ini->WriteInteger("\\K", "a", 1));
    try {
        ini->WriteInteger("\\K", std::string("a\0b", 3), 2);
        FAIL() << "written";
    } catch (const EClIniError& e) {
        EXPECT_EQ(e.Message(), "Cannot write the value \"a\" of the registry key "
                               "\"\\Software\\KelvorRoundTrip\\K\": a registry value name cannot hold the "
                               "NUL character at position 2");
    }
    EXPECT_FALSE(ini->ValueExists("\\K", std::string("a\0b", 3)));
    int32_t n = 0;
    EXPECT_TRUE(ini->ReadInteger("\\K", "a", 0, n));
    EXPECT_EQ(n, 1);
}

} // namespace
} // namespace clini_roundtrip_test
