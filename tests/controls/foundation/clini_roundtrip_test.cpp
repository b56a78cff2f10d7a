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

// Random names and values of every type, written through the public API into a few keys of each form,
// saved, loaded into a fresh store and compared value by value. Names are made of letters in both
// cases, brackets, digits, the divider, quotes, the comment mark, blanks and control bytes; values of
// every type, strings of the same bytes and line breaks, lists of every length from none. The seed is
// printed: a failure replays with it.
TEST_F(ClIniRoundTrip, RandomNamesAndValuesReadBackInEveryForm) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto below = [&random](size_t N) { return static_cast<size_t>(random() % N); };
    const char* const pieces[] = {"A",  "a",    "File",    "x",    "[", "]",  "0",    "1",
                                  "12", "[0]",  "[]",      "[x]",  "=", "\"", ";",    " ",
                                  "\t", "\x01", "\x1B[0m", "\x7F", "#", "\\", "\xE9", "."};
    auto makeName = [&] {
        AnsiString name;
        const size_t n = 1 + below(4);
        for (size_t i = 0; i < n; ++i)
            name += pieces[below(std::size(pieces))];
        // A name that begins with "#" is a line without a name in the text form, one with a NUL none
        // a file can hold (both are tested apart).
        if (name[0] == '#') name.insert(name.begin(), 'N');
        return name;
    };
    const char* const texts[] = {"",       "v",        "42",         "1.5",        "TRUE",
                                 "[S]",    "a=b",      "x;y",        "\"q",        "\r\n",
                                 "l1\nl2", "\x01\x02", "5354 1 41 ", "454C 1 41 ", " blank "};
    auto makeText = [&](bool Nul) {
        AnsiString text;
        const size_t n = below(3);
        for (size_t i = 0; i < n; ++i)
            text += texts[below(std::size(texts))];
        if (Nul && below(8) == 0) text += std::string("\0z", 2);
        return text;
    };
    auto makeValue = [&](TForm Form) {
        TValue v;
        // The flat variant keeps strings, integers and doubles only.
        const TClValueType types[] = {evtString, evtInt, evtDouble, evtBoolean, evtBinary, evtMultiString};
        v.Type = types[below(Form == fmFlat ? 3 : 6)];
        v.Text = makeText(Form != fmRegistry);
        v.Int = static_cast<int32_t>(random());
        v.Bool = below(2) == 0;
        const uint64_t bits = (uint64_t(random()) << 32) | random();
        std::memcpy(&v.Double, &bits, sizeof bits);
        if (std::isnan(v.Double)) v.Double = 0.25;
        for (size_t i = below(5); i > 0; --i)
            v.Bytes.push_back(static_cast<uint8_t>(random()));
        for (size_t i = below(5); i > 0; --i)
            v.Lines.push_back(below(4) == 0 ? AnsiString() : makeText(Form != fmRegistry));
        return v;
    };
    const char* const keys[] = {"\\K", "\\K\\Sub", "\\Other"};
    for (int round = 0; round < 60; ++round) {
        for (TForm form : {fmText, fmFlat, fmBinary, fmRegistry}) {
            // Every write to the registry replaces its hive file: it takes a round in four.
            if (form == fmRegistry && round % 4 != 0) continue;
            SCOPED_TRACE(std::string(FormName(form)) + ", round " + std::to_string(round));
            if (form == fmRegistry) ClearRegistry();
            auto ini = MakeStore(form);
            // The last value written under each name, as the store itself reads it back.
            std::vector<std::pair<AnsiString, AnsiString>> names;
            std::vector<TValue> values;
            for (int op = 0; op < 24; ++op) {
                const AnsiString key = keys[below(std::size(keys))];
                const AnsiString name = op % 3 == 0 ? AnsiString("Plain" + std::to_string(op)) : makeName();
                const TValue value = makeValue(form);
                ASSERT_TRUE(Write(*ini, key, name, value)) << name;
                ASSERT_EQ(Mismatch(*ini, key, name, value), "") << name;
                names.emplace_back(key, name);
                values.push_back(value);
            }
            std::string saved;
            auto copy = Reloaded(*ini, form, saved);
            // Every name reads back in the fresh store as in the one that wrote it (a later write of a
            // name that compares equal replaced the earlier value in both).
            for (const auto& [key, name] : names) {
                // What the writing store holds under the name: the last value written under a name that
                // compares equal to it.
                const TValue* now = nullptr;
                for (size_t j = names.size(); j-- > 0 && now == nullptr;)
                    if (names[j].first == key && Mismatch(*ini, key, name, values[j]).empty())
                        now = &values[j];
                ASSERT_NE(now, nullptr) << name;
                EXPECT_EQ(Mismatch(*copy, key, name, *now), "") << "\"" << name << "\" in " << key << " of\n"
                                                                << saved;
            }
            for (const char* key : keys)
                EXPECT_EQ(ValueNames(*copy, key), ValueNames(*ini, key)) << key << " of\n" << saved;
        }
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
