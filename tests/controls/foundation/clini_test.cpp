// The settings store in memory: key paths, reads of every stored type, writes, the structure
// operations and the flat variant; registry mode on a hive folder of the test's own.
#include "controls/foundation/clini.h"
#include "platform/rtl/registry.h"
#include "tests/controls/foundation/clini_craftednames.h"
#include "tests/controls/foundation/clini_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace clini_test {

using namespace ClIniTest;

namespace {

// Stores one value of each type in \T under the name of its type.
void WriteOneOfEach(TClIniFile& Ini) {
    const uint8_t bytes[] = {1, 2, 255};
    TStringList lines;
    lines.Add("a");
    lines.Add("b");
    Ini.WriteBool("\\T", "Bool", true);
    Ini.WriteInteger("\\T", "Int", 42);
    Ini.WriteInteger("\\T", "Five", 5);
    Ini.WriteString("\\T", "Text", "42");
    Ini.WriteString("\\T", "Word", "abc");
    Ini.WriteMultiString("\\T", "Lines", &lines);
    Ini.WriteBinary("\\T", "Bytes", bytes, 3);
    Ini.WriteDouble("\\T", "Double", 2.5);
}

TEST(ClIni, ReadsOfEveryStoredType) {
    TClIniFile ini(nullptr);
    WriteOneOfEach(ini);
    struct Case {
        const char* name;
        bool boolFound;
        bool boolValue;
        bool intFound;
        int32_t intValue;
        bool strFound;
        const char* strValue;
    };
    // Defaults: false, -1, "dflt".
    const Case cases[] = {
        {"Bool", true, true, false, -1, true, "true"},
        {"Int", true, true, true, 42, true, "42"},
        {"Five", true, true, true, 5, true, "5"},
        {"Text", false, false, false, 42, true, "42"}, // a number kept as text parses, but is no integer
        {"Word", false, false, false, -1, true, "abc"},
        {"Lines", false, false, false, -1, true, "a\r\nb\r\n"},
        {"Bytes", false, false, false, -1, true, "454C 3 01 02 FF "},
        {"Double", false, false, false, -1, true, "0.1074003968"}, // the text the file holds
        {"Missing", false, false, false, -1, false, "dflt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool b = true;
        int32_t i = 0;
        AnsiString s;
        EXPECT_EQ(ini.ReadBool("\\T", c.name, false, b), c.boolFound);
        EXPECT_EQ(b, c.boolValue);
        EXPECT_EQ(ini.ReadInteger("\\T", c.name, -1, i), c.intFound);
        EXPECT_EQ(i, c.intValue);
        EXPECT_EQ(ini.ReadString("\\T", c.name, "dflt", s), c.strFound);
        EXPECT_EQ(s, c.strValue);
    }
    double d = 0;
    EXPECT_TRUE(ini.ReadDouble("\\T", "Double", 1, d));
    EXPECT_EQ(d, 2.5);
    EXPECT_FALSE(ini.ReadDouble("\\T", "Int", 1, d));
    EXPECT_EQ(d, 1);

    TStringList lines;
    EXPECT_TRUE(ini.ReadMultiString("\\T", "Lines", &lines));
    EXPECT_EQ(lines.GetTextStr(), "a\r\nb\r\n");
    EXPECT_FALSE(ini.ReadMultiString("\\T", "Word", &lines));
    EXPECT_EQ(lines.GetCount(), 2); // untouched when the read fails

    uint8_t buffer[8] = {};
    int32_t size = 2;
    EXPECT_FALSE(ini.ReadBinary("\\T", "Bytes", buffer, size)); // too small: nothing copied
    EXPECT_EQ(size, 3);
    EXPECT_EQ(buffer[0], 0);
    size = sizeof buffer;
    EXPECT_TRUE(ini.ReadBinary("\\T", "Bytes", buffer, size));
    EXPECT_EQ(size, 3);
    EXPECT_EQ(buffer[2], 255);

    EXPECT_EQ(ini.GetValueType("\\T", "Lines"), evtMultiString);
    EXPECT_EQ(ini.GetValueType("\\T", "Missing"), evtUnknown);
}

TEST(ClIni, DoubleTextReads) {
    TClIniFile ini(nullptr);
    ini.WriteString("", "Split", "0.1072693248");
    ini.WriteString("", "Dot", ".5");
    ini.WriteString("", "Plain", "7");
    const struct {
        const char* name;
        double expected;
    } cases[] = {{"Split", 1.0}, {"Dot", -1.0}, {"Plain", 99.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double d = 99;
        EXPECT_FALSE(ini.ReadDouble("", c.name, -1, d)); // text is never a double value
        EXPECT_EQ(d, c.expected);
    }
}

TEST(ClIni, RectAndColor) {
    TClIniFile ini(nullptr);
    EXPECT_TRUE(ini.WriteRect("\\W", "R", TRect{1, 2, 30, 40}));
    TRect r{};
    EXPECT_TRUE(ini.ReadRect("\\W", "R", TRect{}, r));
    EXPECT_EQ(r, (TRect{1, 2, 30, 40}));
    EXPECT_FALSE(ini.ReadRect("\\W", "None", TRect{5, 6, 7, 8}, r));
    EXPECT_EQ(r, (TRect{5, 6, 7, 8}));

    ini.WriteString("\\W", "Dotted", "1.2.259");
    ini.WriteString("\\W", "Bad", "1.x.3");
    TColor c = 0;
    EXPECT_TRUE(ini.ReadColor("\\W", "Dotted", 0, c));
    EXPECT_EQ(c, 1 + 2 * 256 + 3 * 65536);
    EXPECT_FALSE(ini.ReadColor("\\W", "Bad", 0x123456, c));
    EXPECT_EQ(c, 0x123456);
    EXPECT_TRUE(ini.WriteColor("\\W", "Hex", 0x00FF8040));
    EXPECT_TRUE(ini.ReadColor("\\W", "Hex", 0, c));
    EXPECT_EQ(c, 0x00FF8040);
}

TEST(ClIni, KeyPaths) {
    TClIniFile ini(nullptr);
    ASSERT_TRUE(ini.OpenKey("\\A", true));
    EXPECT_EQ(ini.GetCurrentKey(), "\\A");
    EXPECT_TRUE(ini.OpenKey("", false));
    EXPECT_TRUE(ini.OpenKey("\\a", false)); // the current path in other letters
    EXPECT_EQ(ini.GetCurrentKey(), "\\A");

    // A read below a missing key gives the default and leaves the current key where it was.
    int32_t v = 0;
    EXPECT_FALSE(ini.ReadInteger("\\A\\B", "X", 7, v));
    EXPECT_EQ(v, 7);
    EXPECT_EQ(ini.GetCurrentKey(), "\\A");
    EXPECT_FALSE(ini.KeyExists("\\A\\B"));
    EXPECT_TRUE(ini.KeyExists("\\A"));

    // Relative paths, and the full, own and parent forms of a path.
    EXPECT_TRUE(ini.WriteInteger("B\\C", "X", 1));
    EXPECT_TRUE(ini.KeyExists("\\A\\B\\C"));
    EXPECT_EQ(ini.FullKey("B\\C\\"), "\\A\\B\\C");
    EXPECT_EQ(ini.OwnKey("B\\C"), "C");
    EXPECT_EQ(ini.ParentKey("B\\C"), "\\A\\B");
    EXPECT_EQ(ini.ParentKey("\\Top"), "");

    // Two delimiters in a row: the parts before the empty one are created, then the call fails.
    EXPECT_FALSE(ini.OpenKey("\\P\\\\Q", true));
    EXPECT_TRUE(ini.KeyExists("\\P"));
    EXPECT_FALSE(ini.KeyExists("\\P\\Q"));

    // Names are found in any letter case with blanks around them.
    ini.WriteInteger("\\A", "Width", 300);
    EXPECT_TRUE(ini.ReadInteger("\\A", "  WIDTH ", 0, v));
    EXPECT_EQ(v, 300);
}

TEST(ClIni, KeyAndValueShareOneEntry) {
    TClIniFile ini(nullptr);
    ASSERT_TRUE(ini.OpenKey("\\Sub", true));
    EXPECT_TRUE(ini.WriteInteger("", "", 9)); // the key's own value
    ini.OpenKey("\\", false);
    TClIniEntry* entry = ini.GetValueEntry("\\", "Sub");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->GetIsKey());
    EXPECT_EQ(entry->GetValueType(), evtInt);
    EXPECT_EQ(entry->GetIntValue(), 9);
    EXPECT_FALSE(ini.WriteInteger("\\", "", 1)); // the root holds no value
}

TEST(ClIni, StructureOperations) {
    TClIniFile ini(nullptr);
    ini.WriteInteger("\\A\\B", "V", 1);
    ini.WriteInteger("\\A", "W", 2);
    ini.OpenKey("\\A\\B", false);

    TStringList names;
    EXPECT_TRUE(ini.EnumSubKeys("\\A", &names));
    EXPECT_EQ(names.GetCommaText(), "B");
    EXPECT_EQ(ini.ValuesCount("\\A"), 1);
    EXPECT_EQ(ini.SubKeysCount("\\New"), 0); // enumerating makes the key
    EXPECT_TRUE(ini.KeyExists("\\New"));

    // Renames refuse a taken name and a name holding the delimiter.
    EXPECT_FALSE(ini.RenameKey("\\A\\B", "X\\Y"));
    ini.WriteInteger("\\A\\C", "V", 3);
    EXPECT_FALSE(ini.RenameKey("\\A\\B", "c"));
    EXPECT_FALSE(ini.RenameValue("\\A", "W", "b"));
    // Nor may a key take the name of a value beside it: the two would be one entry's name.
    EXPECT_FALSE(ini.RenameKey("\\A\\B", " w "));
    int32_t w = 0;
    EXPECT_TRUE(ini.ReadInteger("\\A", "W", 0, w));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(ini.ReadInteger("\\A\\B", "V", 0, w) ? w : -1, 1);
    EXPECT_TRUE(ini.RenameKey("\\A\\B", "D"));
    EXPECT_EQ(ini.GetCurrentKey(), "\\A\\D"); // the current key follows its new name
    EXPECT_TRUE(ini.RenameValue("\\A", "W", "W2"));

    // Deleting the current key makes its parent current.
    EXPECT_TRUE(ini.Delete("\\A\\D", ""));
    EXPECT_EQ(ini.GetCurrentKey(), "\\A");
    EXPECT_FALSE(ini.Delete("\\", ""));

    EXPECT_FALSE(ini.ClearKey("\\"));
    EXPECT_TRUE(ini.ClearKey("\\A"));
    EXPECT_EQ(ini.GetRoot()->GetValue("A")->GetSubCount(), 0);
    EXPECT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot()));
    EXPECT_TRUE(ini.Clear());
    EXPECT_EQ(ini.GetRoot()->GetSubCount(), 0);
    EXPECT_EQ(ini.GetCurrentKey(), "\\");
}

TEST(ClIni, MoveEntryRefusesWhatWouldLoseOrLoopAndMarksTheStore) {
    TClIniFile ini(nullptr);
    ini.WriteInteger("\\A\\B", "V", 1);
    ini.WriteInteger("\\C", "V", 2);
    ini.WriteInteger("\\A", "V", 3);
    LoadBytes(ini, Saved(ini)); // the same tree, unmodified
    ASSERT_FALSE(ini.GetModified());

    const struct {
        const char* key;
        const char* name;
        const char* newKey;
    } refused[] = {
        {"\\A", "B", "\\Missing"}, // the entry would leave the tree
        {"\\", "A", "\\A\\B"},     // into its own subtree
        {"\\", "A", "\\A"},        // onto itself
        {"\\A", "V", "\\C"},       // \C already has a V
        {"\\A", "Missing", "\\C"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.name) + " to " + r.newKey);
        EXPECT_FALSE(ini.MoveEntry(r.key, r.name, r.newKey));
    }
    EXPECT_TRUE(ini.KeyExists("\\A\\B"));
    EXPECT_FALSE(ini.GetModified());

    EXPECT_TRUE(ini.MoveEntry("\\A", "B", "\\C"));
    EXPECT_TRUE(ini.GetModified());
    EXPECT_TRUE(ini.KeyExists("\\C\\B"));
    EXPECT_FALSE(ini.KeyExists("\\A\\B"));
    EXPECT_TRUE(ini.MoveEntry("\\C", "B", "\\")); // the root takes entries too
    EXPECT_TRUE(ini.KeyExists("\\B"));
    ini.OpenKey("\\A", false);
    EXPECT_TRUE(ini.MoveEntry("\\", "B", "")); // relative to Key: the root itself
    EXPECT_EQ(ini.GetCurrentKey(), "\\A");
    EXPECT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot()));
}

TEST(ClIni, SimpleVariantKeepsOneLevel) {
    TClIniFile ini(nullptr);
    ini.WriteInteger("\\A", "X", 1);
    ini.WriteInteger("\\A\\B", "Y", 2);
    ini.SetSimple(true);
    TStringList keys;
    ini.EnumSubKeys("\\", &keys);
    EXPECT_EQ(keys.GetCommaText(), "A,A\\B");
    EXPECT_FALSE(ini.WriteBool("\\A", "Flag", true));
    EXPECT_FALSE(ini.ValueExists("\\A", "Flag"));
    EXPECT_TRUE(ini.OpenKey("\\P\\Q", true));
    EXPECT_EQ(ini.GetCurrentKey(), "\\P\\Q");
    EXPECT_EQ(ini.GetRoot()->GetValue("P\\Q")->GetParent(), ini.GetRoot());
    int32_t y = 0;
    EXPECT_TRUE(ini.ReadInteger("\\A\\B", "Y", 0, y));
    EXPECT_EQ(y, 2);

    // A header naming a value makes that value a key as well, as in the nested variant.
    LoadBytes(ini, "M[0]=x\r\n[M]\r\nV=1\r\n");
    EXPECT_TRUE(ini.GetRoot()->GetValue("M")->GetIsKey());
    EXPECT_TRUE(ini.ValueExists("\\M", "V"));
    EXPECT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot()));
    ini.WriteInteger("\\A\\B", "Y", 2);

    ini.SetSimple(false);
    keys.Clear();
    ini.EnumSubKeys("\\A", &keys);
    EXPECT_EQ(keys.GetCommaText(), "B");
    EXPECT_TRUE(ini.ReadInteger("\\A\\B", "Y", 0, y));
}

// Switching the text variant keeps every value or changes nothing. Flat keys of deep paths
// ("k0\a\a...", 100 parts) become nested keys whose file is far larger than the flat one (a header for
// every parent, with its whole path): the switch takes them. Flat keys of 1,002 parts, deeper than a key
// may lie, have no place in the nested variant: the switch refuses, and the store keeps its values, its
// variant, its current key and what it saves. Before, the first stopped at the bound its load sets a
// file from elsewhere (an EReadError naming a temporary file) with 464 of the 1,000 values, which a later
// save wrote, and the second lost every value without a word.
TEST(ClIni, SwitchingTheVariantKeepsEveryValueOrChangesNothing) {
    const struct {
        int Keys;
        int Parts;
        bool Switches;
    } cases[] = {{1000, 100, true}, {10, 1002, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Keys) + " keys of " + std::to_string(c.Parts) + " parts");
        auto path = [&c](int K) {
            std::string p = "\\k" + std::to_string(K);
            for (int i = 1; i < c.Parts; ++i)
                p += "\\a";
            return p;
        };
        TClIniFile ini(nullptr);
        ini.SetSimple(true);
        for (int k = 0; k < c.Keys; ++k)
            ASSERT_TRUE(ini.WriteInteger(path(k), "V", k));
        ASSERT_TRUE(ini.OpenKey(path(3), false));
        const std::string before = Saved(ini);
        if (c.Switches) {
            ASSERT_NO_THROW(ini.SetSimple(false));
            EXPECT_FALSE(ini.GetSimple());
            EXPECT_EQ(ini.GetCurrentKey(), "\\");
            EXPECT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot()));
        } else {
            try {
                ini.SetSimple(false);
                ADD_FAILURE() << "switched";
            } catch (const EClIniError& e) {
                EXPECT_EQ(e.Message(),
                          "The settings cannot be switched to the nested text variant, and are "
                          "kept as they were: 10 of their 10 values have no place in it (under a "
                          "key path with an empty part, or deeper than 1000 levels)");
            }
            EXPECT_TRUE(ini.GetSimple());
            EXPECT_EQ(ini.GetCurrentKey(), path(3));
            EXPECT_EQ(Saved(ini), before);
        }
        for (int k = 0; k < c.Keys; ++k) {
            int32_t v = -1;
            EXPECT_TRUE(ini.ReadInteger(path(k), "V", -1, v)) << k;
            EXPECT_EQ(v, k);
        }
    }
}

TEST(ClIni, FailedSimpleSwitchRestoresPath) {
    TClIniFile ini(nullptr);
    ini.SetPath("/tmp/kelvor-clini-unused.ini");
    ini.SetOnBeforeSave([](TObject*) { throw EAbort("refused"); });
    EXPECT_THROW(ini.SetSimple(true), EAbort);
    EXPECT_EQ(ini.GetPath(), "/tmp/kelvor-clini-unused.ini");
    EXPECT_FALSE(ini.GetSimple());
    ini.SetLazyWrite(false); // nothing to save at destruction either way
    ini.SetOnBeforeSave(nullptr);
}

TEST(ClIni, SlashDelimiter) {
    TClIniFile ini(nullptr);
    ini.SetDelimiter('/');
    EXPECT_EQ(ini.GetCurrentKey(), "/");
    EXPECT_TRUE(ini.WriteInteger("/A/B", "X", 1));
    ini.OpenKey("/A", false);
    int32_t x = 0;
    EXPECT_TRUE(ini.ReadInteger("B", "X", 0, x));
    EXPECT_EQ(x, 1);
}

// A random sequence of writes and deletes against a map of full value paths; the store must answer as
// the map does, also after a text and a binary round trip.
TEST(ClIni, RandomOperationsMatchAModel) {
    const uint32_t seed = 20261213;
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    const char* keys[] = {"\\K1", "\\K1\\K2", "\\K3", "\\K3\\K4\\K5"};
    const char* names[] = {"a", "b", "c"};
    TClIniFile ini(nullptr);
    std::map<std::string, int32_t> model;
    for (int step = 0; step < 400; ++step) {
        const std::string key = keys[rng() % 4];
        const std::string name = names[rng() % 3];
        if (rng() % 4 == 0) {
            const bool deleted = ini.Delete(key, name);
            EXPECT_EQ(deleted, model.erase(key + "|" + name) == 1);
        } else {
            const auto value = static_cast<int32_t>(rng());
            ini.WriteInteger(key, name, value);
            model[key + "|" + name] = value;
        }
        ASSERT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot())) << "step " << step;
    }
    for (bool binary : {false, true}) {
        TClIniFile copy(nullptr);
        ini.SetBinaryMode(binary);
        copy.SetBinaryMode(binary);
        LoadBytes(copy, Saved(ini));
        ASSERT_TRUE(Clini::TreeIsConsistent(*copy.GetRoot()));
        for (const char* key : keys)
            for (const char* name : names) {
                int32_t v = 0;
                const auto it = model.find(std::string(key) + "|" + name);
                EXPECT_EQ(copy.ReadInteger(key, name, 0, v), it != model.end()) << key << " " << name;
                if (it != model.end()) {
                    EXPECT_EQ(v, it->second);
                }
            }
    }
}

// Many values in one key: lookups by name in any letter case and with blanks around find the same
// entry after renames, deletes and moves, and the tree stays consistent.
TEST(ClIni, ManyValuesInOneKeyAreFoundByName) {
    const int n = 3000;
    TClIniFile ini(nullptr);
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE(ini.WriteInteger("\\K", "Value" + std::to_string(i), i));
    ASSERT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot()));
    int32_t v = 0;
    EXPECT_TRUE(ini.ReadInteger("\\K", " VALUE2999\t", -1, v));
    EXPECT_EQ(v, 2999);
    for (int i = 0; i < n; i += 3)
        ASSERT_TRUE(ini.RenameValue("\\K", "value" + std::to_string(i), "Renamed" + std::to_string(i)));
    for (int i = 1; i < n; i += 3)
        ASSERT_TRUE(ini.Delete("\\K", "Value" + std::to_string(i)));
    ASSERT_TRUE(ini.OpenKey("\\Other", true));
    for (int i = 2; i < n; i += 30)
        ASSERT_TRUE(ini.MoveEntry("\\K", "Value" + std::to_string(i), "\\Other"));
    ASSERT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot()));
    for (int i = 0; i < n; ++i) {
        const bool moved = i % 3 == 2 && (i - 2) % 30 == 0;
        EXPECT_EQ(ini.ValueExists("\\K", "renamed" + std::to_string(i)), i % 3 == 0) << i;
        EXPECT_EQ(ini.ValueExists("\\K", "value" + std::to_string(i)), i % 3 == 2 && !moved) << i;
        EXPECT_EQ(ini.ValueExists("\\Other", "VALUE" + std::to_string(i)), moved) << i;
    }
    // The old names are free again.
    EXPECT_TRUE(ini.WriteInteger("\\K", "Value0", -5));
    EXPECT_TRUE(ini.ReadInteger("\\K", "value0", 0, v));
    EXPECT_EQ(v, -5);
    EXPECT_TRUE(ini.ClearKey("\\K"));
    EXPECT_FALSE(ini.ValueExists("\\K", "Renamed0"));
    EXPECT_TRUE(ini.WriteInteger("\\K", "Renamed0", 1));
    EXPECT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot()));
}

// The index hashes a name with SipHash-1-3 of the name as lookups compare it, trimmed and upper-cased:
// under the key 00 01 .. 0F, the figures OpenSSL's SIPHASH (c-rounds 1, d-rounds 3) gives for the
// upper-case bytes, for no bytes, fewer bytes than a word, a whole word, a word and one byte or seven,
// and every byte a name may hold.
TEST(ClIni, NamesHashAsSipHashOfTheirUpperCaseForm) {
    const TClNameHashKey key{0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull};
    std::string bytes;
    for (int c = 0x21; c <= 0xFF; ++c)
        bytes += char(c);
    const struct {
        std::string Name;
        uint64_t Hash;
    } cases[] = {
        {"", 0xABAC0158050FC4DCull},
        {"Value1 ", 0x294FA395E3F628A5ull},
        {" \t abcdefgh\r", 0x19A58C378ABD9982ull},
        {"value1234", 0x5CC113A26211B81Cull},
        {"ABCDEfghijklmno", 0xA9AC3CA487951480ull},
        {"\x01 " + bytes + " ", 0x1A8F0AC63ADDE18Eull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Clini::NameHash(key, c.Name), c.Hash) << c.Name;
}

namespace {

// Names a writer who knows a hash function can choose offline: names whose hashes fall into the first
// CraftedRun slots of the table a load of CraftedCount values of one key ends with.
constexpr size_t CraftedCount = 2500, CraftedRun = 32;
template <typename THash> std::vector<std::string> CraftedNames(THash Hash) {
    return ClIniCrafted::Names(CraftedCount, ClIniCrafted::TableSlots(CraftedCount), CraftedRun, Hash);
}

// The work of finding the values of a file of one section "S" holding a value under each name.
TClIniEntry::TIndexProbes ProbesOfLoaded(const std::vector<std::string>& Names) {
    std::string text = "[S]\r\n";
    for (size_t i = 0; i < Names.size(); ++i)
        text += Names[i] + "=" + std::to_string(i) + "\r\n";
    TClIniFile ini(nullptr);
    LoadBytes(ini, text);
    const TClIniEntry* section = ini.GetRoot()->GetValue("S");
    EXPECT_EQ(section->GetSubCount(), int32_t(Names.size()));
    EXPECT_TRUE(Clini::TreeIsConsistent(*ini.GetRoot()));
    return section->GetIndexProbes();
}

// The key the process's indexes hash under, for the life of the object; the process's own afterwards.
class TNameHashKeyGuard {
public:
    explicit TNameHashKeyGuard(const TClNameHashKey& Key) : FOwn(Clini::SetNameHashKeyForTests(Key)) {}
    ~TNameHashKeyGuard() { Clini::SetNameHashKeyForTests(FOwn); }
    TNameHashKeyGuard(const TNameHashKeyGuard&) = delete;
    TNameHashKeyGuard& operator=(const TNameHashKeyGuard&) = delete;

private:
    TClNameHashKey FOwn;
};

// Lookups of the values of a load read some two slots each, and none more than a few dozen (the run a
// table three fifths full makes at most, by chance).
void ExpectOrdinaryProbes(const TClIniEntry::TIndexProbes& Probes) {
    EXPECT_EQ(Probes.Children, CraftedCount);
    EXPECT_EQ(Probes.Slots, ClIniCrafted::TableSlots(CraftedCount));
    EXPECT_LT(Probes.Total, 4 * CraftedCount);
    EXPECT_LT(Probes.Longest, 256u);
}

} // namespace

// Names chosen to fill one run of slots under the fixed hash an earlier index used cost what any names
// do. Under that hash the lookups of 2,500 such names read some 1,200 slots each, and a file of 60,000 of
// them took 3.2 s of processor time to load where 60,000 ordinary names take 0.16 s.
TEST(ClIni, NamesChosenAgainstAFixedHashLoadAsAnyNames) {
    ExpectOrdinaryProbes(ProbesOfLoaded(CraftedNames(ClIniCrafted::FixedHash)));
}

// Names chosen against the hash under a key their writer knows fill one run of slots under that key;
// under the process's own key, drawn from the operating system, the same names cost what any names do.
TEST(ClIni, NamesChosenAgainstAKeyFillARunOnlyUnderThatKey) {
    const TClNameHashKey known{0x0123456789ABCDEFull, 0xFEDCBA9876543210ull};
    const auto names = CraftedNames([&](const std::string& Name) { return Clini::NameHash(known, Name); });
    TClIniEntry::TIndexProbes underKnown;
    {
        const TNameHashKeyGuard guard(known);
        underKnown = ProbesOfLoaded(names);
    }
    EXPECT_GT(underKnown.Total, CraftedCount * CraftedCount / 4);
    EXPECT_GE(underKnown.Longest, CraftedCount - CraftedRun);
    ExpectOrdinaryProbes(ProbesOfLoaded(names));
}

// Registry mode on a hive folder of the test's own.
class ClIniRegistry : public HiveFolderTest {};

TEST_F(ClIniRegistry, ValuesRoundTrip) {
    TClIniFile ini(nullptr);
    ini.SetPath("\\Software\\KelvorTest");
    ini.SetUseRegistry(true);
    EXPECT_EQ(ini.GetPath(), "\\Software\\KelvorTest");
    WriteOneOfEach(ini);
    TClIniFile reader(nullptr);
    reader.SetUseRegistry(true);
    reader.SetPath("Software\\KelvorTest\\");
    EXPECT_EQ(reader.GetPath(), "\\Software\\KelvorTest");

    bool b = false;
    int32_t i = 0;
    AnsiString s;
    double d = 0;
    EXPECT_TRUE(reader.ReadBool("\\T", "Bool", false, b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(reader.ReadInteger("\\T", "Int", 0, i));
    EXPECT_EQ(i, 42);
    EXPECT_FALSE(reader.ReadInteger("\\T", "Text", -1, i)); // text is no number in the registry
    EXPECT_EQ(i, -1);
    EXPECT_TRUE(reader.ReadString("\\T", "Lines", "", s));
    EXPECT_EQ(s, "a\r\nb\r\n");
    EXPECT_TRUE(reader.ReadString("\\T", "Bytes", "", s));
    EXPECT_EQ(s, "454C 3 01 02 FF ");
    EXPECT_TRUE(reader.ReadString("\\T", "Int", "", s));
    EXPECT_EQ(s, "42");
    EXPECT_TRUE(reader.ReadDouble("\\T", "Double", 0, d));
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(reader.GetValueType("\\T", "Lines"), evtMultiString);
    EXPECT_EQ(reader.GetValueType("\\T", "Bytes"), evtBinary);

    // Names of sub-keys are not values, even where a value has the same name.
    reader.WriteInteger("\\T\\Int", "Inner", 1);
    TStringList values;
    EXPECT_TRUE(reader.EnumValues("\\T", &values));
    EXPECT_EQ(values.IndexOf("Int"), -1);
    EXPECT_NE(values.IndexOf("Word"), -1);

    EXPECT_TRUE(reader.RenameValue("\\T", "Word", "Word2"));
    EXPECT_FALSE(reader.RenameValue("\\T", "Word2", "Five")); // taken
    EXPECT_TRUE(reader.Delete("\\T", "Word2"));
    EXPECT_FALSE(reader.ValueExists("\\T", "Word2"));
    EXPECT_TRUE(reader.ClearKey("\\T"));
    EXPECT_EQ(reader.SubKeysCount("\\T"), 0);
    EXPECT_EQ(reader.ValuesCount("\\T"), 0);
}

// A registry string ends at its first NUL: a string (or a line of a list) that holds one is refused with
// an error that names the value and the key, and nothing is written; the value as it was stays.
TEST_F(ClIniRegistry, AStringHoldingANulIsRefused) {
    TClIniFile ini(nullptr);
    ini.SetPath("\\Software\\KelvorTest");
    ini.SetUseRegistry(true);
    ASSERT_TRUE(ini.WriteString("\\T", "Text", "before"));
    const AnsiString cut("ab\0cd", 5);
    try {
        ini.WriteString("\\T", "Text", cut);
        FAIL() << "written";
    } catch (const EClIniError& e) {
        EXPECT_EQ(e.Message(),
                  "Cannot write the value \"Text\" of the registry key \"\\Software\\KelvorTest\\T\": a "
                  "registry string cannot hold the NUL character at position 3");
    }
    TStringList lines;
    lines.Add("fine");
    lines.Add(cut);
    EXPECT_THROW(ini.WriteMultiString("\\T", "Lines", &lines), EClIniError);
    AnsiString s;
    EXPECT_TRUE(ini.ReadString("\\T", "Text", "", s));
    EXPECT_EQ(s, "before");
    EXPECT_FALSE(ini.ValueExists("\\T", "Lines"));
    // Strings without one are written as ever.
    EXPECT_TRUE(ini.WriteString("\\T", "Text", "abcd"));
    EXPECT_TRUE(ini.ReadString("\\T", "Text", "", s));
    EXPECT_EQ(s, "abcd");
}

// A write that would make the registry's hive larger than its reader takes fails, as any failed write of
// the store does (false), and changes nothing: the hive file stays byte for byte, the value written before
// and another program's settings read back in this process and in a fresh one, and no hive is set aside.
// Before, the block of 140 MB was written and reported done, the hive's file grew to 293.6 MB, a fresh
// process read every key as missing and its next write set the whole hive aside for a new one.
TEST_F(ClIniRegistry, AWriteTheHiveCannotHoldFailsAndKeepsEverySetting) {
    TClIniFile other(nullptr);
    other.SetPath("\\Software\\Other");
    other.SetUseRegistry(true);
    ASSERT_TRUE(other.WriteInteger("\\", "Theirs", 7));
    TClIniFile ini(nullptr);
    ini.SetPath("\\Software\\KelvorTest");
    ini.SetUseRegistry(true);
    ASSERT_TRUE(ini.WriteString("\\T", "Name", "kept"));
    const fs::path hive = FFolder / "HKEY_CURRENT_USER.hive";
    const std::string before = ReadWhole(hive);

    // Its digits alone take more than the most bytes of a hive.
    const std::vector<uint8_t> block(140000000, 0x5A);
    ASSERT_GT(int64_t(2 * block.size()), Registry::MaxHiveBytes);
    EXPECT_FALSE(ini.WriteBinary("\\T", "Block", block.data(), int32_t(block.size())));
    EXPECT_TRUE(ReadWhole(hive) == before); // compared whole, reported short
    EXPECT_FALSE(ini.ValueExists("\\T", "Block"));
    AnsiString s;
    EXPECT_TRUE(ini.ReadString("\\T", "Name", "", s));
    EXPECT_EQ(s, "kept");

    // A process that never read the hive: a copy of it in a folder of its own.
    fs::create_directory(FFolder / "fresh");
    fs::copy_file(hive, FFolder / "fresh" / hive.filename());
    Registry::SetHiveFolder((FFolder / "fresh").string());
    TClIniFile fresh(nullptr);
    fresh.SetPath("\\Software\\KelvorTest");
    fresh.SetUseRegistry(true);
    EXPECT_TRUE(fresh.ReadString("\\T", "Name", "", s));
    EXPECT_EQ(s, "kept");
    EXPECT_TRUE(fresh.WriteInteger("\\T", "Next", 1));
    int32_t theirs = 0;
    fresh.SetPath("\\Software\\Other");
    EXPECT_TRUE(fresh.ReadInteger("\\", "Theirs", 0, theirs));
    EXPECT_EQ(theirs, 7);
    for (const fs::path& folder : {FFolder, FFolder / "fresh"})
        EXPECT_FALSE(fs::exists(folder / "HKEY_CURRENT_USER.hive.corrupt")) << folder;
}

// Registry mode uses a base key and "\\"; switched off, the store has the file and the delimiter it had.
TEST_F(ClIniRegistry, SwitchingBackToFileModeRestoresPathAndDelimiter) {
    TClIniFile ini(nullptr);
    ini.SetPath(File("s.ini"));
    ini.SetDelimiter('/');
    ini.WriteInteger("/A/B", "X", 1);
    ini.SetPath(AnsiString());
    ini.SetUseRegistry(true);
    EXPECT_EQ(ini.GetPath(), "\\SOFTWARE");
    EXPECT_EQ(ini.GetDelimiter(), '\\');
    ini.SetUseRegistry(false);
    EXPECT_EQ(ini.GetPath(), "");
    EXPECT_EQ(ini.GetDelimiter(), '/');
    EXPECT_FALSE(ini.Save()); // no file named: nothing written to "/SOFTWARE"

    ini.SetPath(File("s.ini"));
    ini.SetUseRegistry(true);
    ini.SetPath("\\Software\\KelvorTest");
    ini.SetUseRegistry(false);
    EXPECT_EQ(ini.GetPath(), File("s.ini"));
    int32_t x = 0;
    EXPECT_TRUE(ini.ReadInteger("/A/B", "X", 0, x));
    EXPECT_TRUE(ini.Save());
    EXPECT_EQ(ReadWhole(FFolder / "s.ini").find("[A/B]") != std::string::npos, true);
}

TEST_F(ClIniRegistry, FileOnlyOperationsRaise) {
    TClIniFile ini(nullptr);
    ini.SetUseRegistry(true);
    EXPECT_EQ(ini.GetPath(), "\\SOFTWARE");
    EXPECT_THROW(ini.Clear(), EClIniError);
    EXPECT_THROW(ini.CreateValue("", "X"), EClIniError);
    EXPECT_THROW(ini.GetValueEntry("", "X"), EClIniError);
    EXPECT_THROW(ini.MoveEntry("", "X", "Y"), EClIniError);
    EXPECT_THROW(ini.SetValueType("", "X", evtInt), EClIniError);
    EXPECT_THROW(ini.RenameKey("X", "Y"), EClIniError);
    EXPECT_THROW(ini.SetDelimiter('/'), EClIniError);
    EXPECT_FALSE(ini.Load());
    EXPECT_FALSE(ini.Save());
}

} // namespace
} // namespace clini_test
