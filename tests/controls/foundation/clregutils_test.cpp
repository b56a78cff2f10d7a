/*
 * Runs the registry helpers of Clregutils against hive files in a temporary folder, from the plain
 * lookup tables to writing, reading, renaming, deleting and copying keys and values. The fixture
 * points the registry at a fresh folder before a test and removes it afterwards, while its static
 * helpers turn values, name lists and keys into text that a test can compare in one line. Failing
 * calls append their message to one shared text, which GetLastRegError returns and empties. A test
 * that provokes a failure must therefore fetch that text before it ends, or TearDown fails it.
 * Dump reads through the platform calls instead of the helpers under test, so it judges their work
 * independently.
 */
#include "controls/foundation/clregutils.h"

#include "controls/foundation/cltools.h"
#include "platform/rtl/registry_internal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>

namespace clregutils_test {

using namespace Clregutils;

namespace {

namespace fs = std::filesystem;

constexpr TRegRootType HKCU = rrtHKEY_CURRENT_USER;

// Every test works on hive files of its own, never on the user's registry.
class ClRegUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/kelvor-clregutils-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FFolder = pattern;
        Registry::SetHiveFolder(FFolder.string());
        // Drops any text left from before, which TearDown would otherwise blame on this test.
        GetLastRegError();
    }
    void TearDown() override {
        EXPECT_EQ(GetLastRegError(), "") << "errors nobody looked at";
        // The registry is turned away from the folder before the folder is deleted.
        Registry::SetHiveFolder("");
        // The overload taking an error code does not throw, so a failed clean-up does not fail the
        // test.
        std::error_code ec;
        fs::remove_all(FFolder, ec);
    }

    // Stores the bytes exactly as given, whatever the type: a terminating zero is in the value
    // only if the caller put it into Bytes. A failed ASSERT here returns from this helper alone,
    // and the calling test goes on.
    static void SetString(const AnsiString& Key, const AnsiString& Name, const std::string& Bytes,
                          uint32_t Type = REG_SZ) {
        // Values go only into keys that exist.
        HKEY k = 0;
        // Creates the missing keys along the path too, so "Top\\A\\B\\C" makes up to four keys,
        // and merely opens a key that is already there.
        ASSERT_EQ(Windows::RegCreateKeyEx(HKEY_CURRENT_USER, Key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                          &k, nullptr),
                  0);
        Windows::RegCloseKey(k);
        ASSERT_TRUE(KeySetValue("", HKCU, Key, Name, Type, Bytes.data(), static_cast<int32_t>(Bytes.size())))
            << GetLastRegError();
    }
    // Gives a failure back as text, so that it shows up in the caller's comparison. Building that
    // text also empties the shared errors.
    static std::string Info(const AnsiString& Key, const AnsiString& Name, uint32_t* Type = nullptr) {
        uint32_t type = 0;
        AnsiString text;
        // An arbitrary non-zero start value: the check below proves that the call leaves this
        // argument alone.
        int32_t reserved = 7;
        if (!KeyGetValueInfo("", HKCU, Key, Name, type, text, reserved))
            return "failed: " + GetLastRegError();
        EXPECT_EQ(reserved, 7);
        if (Type) *Type = type;
        return text;
    }
    // Joins the names with commas in the order they are listed. The default value has an empty
    // name, so when it comes last the text ends in a comma.
    static std::string Names(bool SubKeys, const AnsiString& Key) {
        TStringList list;
        bool ok = SubKeys ? KeyEnumSubKeys("", HKCU, Key, &list) : KeyEnumValues("", HKCU, Key, &list);
        std::string s = ok ? "" : "failed: " + GetLastRegError();
        for (int32_t i = 0; i < list.GetCount(); ++i)
            s += (i ? "," : "") + list.Get(i);
        return s;
    }
    // A key with its class, values and sub-keys as text, read with the platform's own calls.
    static std::string Dump(HKEY Key, const std::string& Indent = "") {
        char name[300], cls[300];
        uint8_t data[300];
        DWORD clsLen = sizeof cls;
        std::string s;
        if (Windows::RegQueryInfoKey(Key, cls, &clsLen, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr) == 0 &&
            clsLen > 0)
            s += Indent + "class " + std::string(cls, clsLen) + "\n";
        for (DWORD i = 0;; ++i) {
            // Both lengths go in as buffer sizes and come back as the lengths read, so they must
            // be set again on every pass.
            DWORD nameLen = sizeof name, dataLen = sizeof data, type = 0;
            if (Windows::RegEnumValue(Key, i, name, &nameLen, nullptr, &type, data, &dataLen) != 0) break;
            // One line per value in the form name=type:bytes. A REG_BINARY value Old holding "one"
            // reads "Old=3:one".
            s += Indent + std::string(name, nameLen) + "=" + std::to_string(type) + ":" +
                 std::string(reinterpret_cast<char*>(data), dataLen) + "\n";
        }
        for (DWORD i = 0;; ++i) {
            DWORD nameLen = sizeof name;
            if (Windows::RegEnumKeyEx(Key, i, name, &nameLen, nullptr, nullptr, nullptr, nullptr) != 0) break;
            HKEY sub = 0;
            Windows::RegOpenKeyEx(Key, name, 0, KEY_READ, &sub);
            // Sub-keys follow the values of their parent and are indented by two more spaces per
            // level. The handle stays open until the recursion is done.
            s += Indent + "[" + std::string(name, nameLen) + "]\n" + Dump(sub, Indent + "  ");
            Windows::RegCloseKey(sub);
        }
        return s;
    }
    static std::string Dump(const AnsiString& Key) {
        HKEY k = 0;
        // A key that cannot be opened gives a word instead of a failed assertion, so tests can
        // compare against it.
        if (Windows::RegOpenKeyEx(HKEY_CURRENT_USER, Key.c_str(), 0, KEY_READ, &k) != 0) return "missing";
        std::string s = Dump(k);
        Windows::RegCloseKey(k);
        return s;
    }

    fs::path FFolder;
};

TEST(ClRegUtilsTables, RootNamesValueTypesAndKeyNames) {
    struct Root {
        TRegRootType Type;
        const char* Name;
        const char* Short;
        HKEY Handle;
    };
    // HKEY_USERS has no abbreviation, so its short name is the full one. The unknown root pairs an
    // empty name with handle -1, and the empty name maps back to it.
    for (const Root& r : {Root{rrtHKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
                          Root{rrtHKEY_CURRENT_USER, "HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
                          Root{rrtHKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
                          Root{rrtHKEY_USERS, "HKEY_USERS", "HKEY_USERS", HKEY_USERS},
                          Root{rrtHKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", "HKCC", HKEY_CURRENT_CONFIG},
                          Root{rrtUnknown, "", "", static_cast<HKEY>(-1)}}) {
        EXPECT_EQ(RootTypeName(r.Type), r.Name);
        EXPECT_EQ(RootTypeShortName(r.Type), r.Short);
        EXPECT_EQ(RootTypeToHandle(r.Type), r.Handle);
        EXPECT_EQ(NameToRootType(r.Name), r.Type);
    }
    // The lookup wants the exact full name: other case, the short form, a leading space or a path
    // behind the name all give the unknown root.
    for (const char* other : {"hkey_local_machine", "HKLM", " HKEY_USERS", "HKEY_USERS\\x"})
        EXPECT_EQ(NameToRootType(other), rrtUnknown) << other;

    const char* types[] = {"REG_NONE",   "REG_SZ",       "REG_EXPAND_SZ",
                           "REG_BINARY", "REG_DWORD",    "REG_DWORD_BIG_ENDIAN",
                           "REG_LINK",   "REG_MULTI_SZ", "REG_RESOURCE_LIST"};
    // The index in the array is the type number itself, from 0 for REG_NONE to 8 for
    // REG_RESOURCE_LIST.
    for (uint32_t t = 0; t < 9; ++t)
        EXPECT_EQ(ValueTypeToString(t), types[t]);
    // Numbers beyond the table fall back to REG_NONE, among them 11, which is REG_QWORD.
    for (uint32_t t : {9u, 11u, 0xFFFFFFFFu})
        EXPECT_EQ(ValueTypeToString(t), "REG_NONE") << t;

    struct Name {
        std::string Text;
        bool Valid;
    };
    // Backslashes pass, so a whole path counts as valid, and so do the empty name and bytes above
    // 127. Control characters and the wildcards * and ? do not. The explicit length 5 keeps the
    // embedded zero and the x behind it in the string.
    for (const Name& n :
         {Name{"", true}, Name{"Software\\Kelvor", true}, Name{"a b~!", true}, Name{"tab\there", false},
          Name{std::string("nul\0x", 5), false}, Name{"\x1f", false}, Name{"wild*", false},
          Name{"what?", false}, Name{"\xe9t\xe9", true}})
        EXPECT_EQ(IsValidKeyName(n.Text), n.Valid) << n.Text;
}

TEST_F(ClRegUtilsTest, ValuesAreWrittenTestedAndShownByType) {
    struct Case {
        const char* Name;
        uint32_t Type;
        std::string Bytes;
        std::string Text;
    };
    // Strings are cut at the first zero, so the eight bytes of "abc\0junk" show as "abc", and
    // %HOME% is not expanded. A DWORD is read as little-endian and unsigned: 2A 00 00 00 gives 42,
    // four FF bytes give 4294967295. Multi-strings are joined by line breaks. Other types,
    // REG_QWORD and made-up numbers included, appear as hex pairs with a space after each.
    const std::vector<Case> cases = {
        {"Sz", REG_SZ, std::string("abc\0junk", 8), "abc"},
        {"Expand", REG_EXPAND_SZ, std::string("%HOME%\\x\0", 9), "%HOME%\\x"},
        {"Dword", REG_DWORD, std::string("\x2a\x00\x00\x00", 4), "42"},
        {"BigDword", REG_DWORD, std::string("\xff\xff\xff\xff", 4), "4294967295"},
        {"Multi", REG_MULTI_SZ, std::string("a\0bc\0\0", 6), "a\r\nbc"},
        {"Binary", REG_BINARY, "\x01\x02\xff", "01 02 FF "},
        {"Qword", REG_QWORD, std::string("\x01\0\0\0\0\0\0\0", 8), "01 00 00 00 00 00 00 00 "},
        {"OwnType", 0x12345, "\xab", "AB "},
        {"", REG_SZ, std::string("default\0", 8), "default"},
    };
    // All values are in the key before the first is read, so one that disturbed another would be
    // noticed.
    for (const Case& c : cases)
        SetString("Software\\Kelvor", c.Name, c.Bytes, c.Type);
    for (const Case& c : cases) {
        uint32_t type = 0;
        EXPECT_EQ(Info("Software\\Kelvor", c.Name, &type), c.Text) << c.Name;
        EXPECT_EQ(type, c.Type) << c.Name;
        bool exists = false;
        EXPECT_TRUE(KeyHasValue("", HKCU, "Software\\Kelvor", c.Name, exists));
        EXPECT_TRUE(exists) << c.Name;
    }
    // Values are listed in the order they were written. The last comma stands before the empty
    // name of the default value.
    EXPECT_EQ(Names(false, "Software\\Kelvor"), "Sz,Expand,Dword,BigDword,Multi,Binary,Qword,OwnType,");

    ASSERT_TRUE(KeyDeleteValue("", HKCU, "Software\\Kelvor", "Dword"));
    // Starts as true, so the check below passes only if the call really sets it to false.
    bool exists = true;
    EXPECT_TRUE(KeyHasValue("", HKCU, "Software\\Kelvor", "Dword", exists));
    EXPECT_FALSE(exists);
    EXPECT_EQ(GetLastRegError(), "") << "a missing value is an answer, not a failure";
}

TEST_F(ClRegUtilsTest, RenamingOntoAnExistingNameFailsAndLeavesBoth) {
    SetString("K", "Old", "one", REG_BINARY);
    SetString("K", "New", "two", REG_BINARY);
    // Names are compared without regard to case, so "new" collides with the existing "New".
    EXPECT_FALSE(KeyRenameValue("", HKCU, "K", "Old", "new"));
    EXPECT_EQ(GetLastRegError(), "Value name already exists\r\n");
    // The first fetch emptied the text.
    EXPECT_EQ(GetLastRegError(), "");
    EXPECT_EQ(Dump("K"), "Old=3:one\nNew=3:two\n");

    ASSERT_TRUE(KeyRenameValue("", HKCU, "K", "Old", "Renamed")) << GetLastRegError();
    // The renamed value keeps its type and bytes but is now listed last, so a rename does not keep
    // the place in the order.
    EXPECT_EQ(Dump("K"), "New=3:two\nRenamed=3:one\n");
    EXPECT_FALSE(KeyRenameValue("", HKCU, "K", "Gone", "Other"));
    EXPECT_EQ(GetLastRegError(), "The system cannot find the file specified.\r\n");
}

TEST_F(ClRegUtilsTest, FailuresCollectTheirTextsUntilFetched) {
    bool exists = false;
    // A missing key is a failure and leaves a text, unlike a missing value in a key that exists.
    EXPECT_FALSE(KeyHasValue("", HKCU, "Missing", "x", exists));
    EXPECT_FALSE(KeyDeleteValue("", HKCU, "Missing", "x"));
    // The host is reported rather than the key, although this key is missing as well.
    EXPECT_FALSE(KeyHasValue("otherhost", HKCU, "Missing", "x", exists));
    EXPECT_FALSE(KeyHasValue("", rrtUnknown, "Missing", "x", exists));
    EXPECT_EQ(GetLastRegError(), "The system cannot find the file specified.\r\n"
                                 "The system cannot find the file specified.\r\n"
                                 "The network path was not found.\r\n"
                                 "The handle is invalid.\r\n");
    EXPECT_EQ(GetLastRegError(), "");

    // This host by its name is the local registry.
    SetString("K", "v", "1");
    EXPECT_TRUE(KeyHasValue(Cltools::GetComputerName(), HKCU, "K", "v", exists));
    EXPECT_TRUE(exists);
    // The false result alone does not tell "no sub-keys" from "could not look"; the collected text
    // does.
    EXPECT_FALSE(KeyHasSubKeys("otherhost", HKCU, "K"));
    EXPECT_EQ(GetLastRegError(), "The network path was not found.\r\n");
}

TEST_F(ClRegUtilsTest, SubKeysWithClassNamesAreCreatedListedAndTested) {
    // The name of the root, given as the parent key, stands for the root itself.
    ASSERT_TRUE(KeyCreateSubKey("", HKCU, "HKEY_CURRENT_USER", "App", ""));
    ASSERT_TRUE(KeyCreateSubKey("", HKCU, "App", "Zeta", "ZClass"));
    // A sub-key name may be a path: this makes alpha and, below it, deep.
    ASSERT_TRUE(KeyCreateSubKey("", HKCU, "App", "alpha\\deep", "Deep"));
    AnsiString cls = "stale";
    EXPECT_TRUE(KeyGetClassName("", HKCU, "App\\Zeta", cls));
    EXPECT_EQ(cls, "ZClass");
    // A key without a class empties the string, so the "ZClass" from the call before does not
    // survive.
    EXPECT_TRUE(KeyGetClassName("", HKCU, "App", cls));
    EXPECT_EQ(cls, "");
    EXPECT_FALSE(KeyGetClassName("", HKCU, "App\\None", cls));
    EXPECT_EQ(GetLastRegError(), "The system cannot find the file specified.\r\n");

    // Sorted without regard to case: alpha comes first although it was made later and a capital Z
    // has the lower character code.
    EXPECT_EQ(Names(true, "App"), "alpha,Zeta");
    EXPECT_EQ(Names(true, "App\\Zeta"), "") << "a key without sub-keys lists nothing and succeeds";
    TStringList list;
    list.Add("kept");
    EXPECT_TRUE(KeyEnumSubKeys("", HKCU, "App", &list));
    EXPECT_EQ(list.GetCount(), 3) << "names are appended";
    EXPECT_TRUE(KeyHasSubKeys("", HKCU, "App"));
    EXPECT_FALSE(KeyHasSubKeys("", HKCU, "App\\Zeta"));
    EXPECT_FALSE(KeyHasSubKeys("", HKCU, "App\\None"));
    // Discards the text left by the missing key above, so that later checks start from an empty
    // one.
    GetLastRegError();

    HKEY app = 0;
    ASSERT_TRUE(OpenRegKey("", HKCU, "App", app));
    // With an open handle, an empty or blank name means the key of the handle itself.
    for (const char* self : {"", "   "}) {
        EXPECT_TRUE(KeyHasSubKeys0(app, self));
        TStringList names;
        EXPECT_TRUE(KeyEnumSubKeys0(app, self, &names));
        EXPECT_EQ(names.GetCount(), 2);
    }
    EXPECT_TRUE(KeyHasSubKeys0(app, "alpha"));
    EXPECT_FALSE(KeyHasSubKeys0(app, "Zeta"));
    EXPECT_FALSE(KeyHasSubKeys0(app, "None"));
    TStringList deep;
    EXPECT_TRUE(KeyEnumSubKeys0(app, "alpha", &deep));
    EXPECT_EQ(deep.GetText(), "deep\r\n");
    Windows::RegCloseKey(app);
    // The empty text checked next also shows that asking KeyHasSubKeys0 for the missing "None"
    // left no message.
    EXPECT_FALSE(OpenRegKey("", HKCU, "None", app));
    EXPECT_EQ(GetLastRegError(), "") << "opening collects no text";
}

TEST_F(ClRegUtilsTest, KeysAreDeletedWithTheirSubKeys) {
    SetString("Top\\A\\B\\C", "v", "1");
    SetString("Top\\A\\D", "v", "2");
    SetString("Top\\E", "v", "3");
    SetString("Leaf", "v", "4");
    EXPECT_TRUE(KeyClear("", HKCU, "Top\\E")) << "a leaf has nothing to clear";
    // Takes B, C and D along, while the sibling E stays.
    EXPECT_TRUE(KeyDelete("", HKCU, "Top\\A"));
    EXPECT_EQ(Names(true, "Top"), "E");
    EXPECT_TRUE(KeyDelete("", HKCU, "Leaf")) << "a key without \\ lies below the root";
    EXPECT_EQ(Names(true, "HKEY_CURRENT_USER"), "Top");

    // Neither an empty path nor a root's name empties the root.
    for (const char* key : {"", "HKEY_CURRENT_USER"}) {
        EXPECT_FALSE(KeyDelete("", HKCU, key));
        EXPECT_EQ(GetLastRegError(), "Access is denied.\r\n");
    }
    EXPECT_FALSE(KeyDelete("", HKCU, "Top\\Missing"));
    EXPECT_EQ(GetLastRegError(), "The system cannot find the file specified.\r\n");
    EXPECT_EQ(Names(true, "HKEY_CURRENT_USER"), "Top");

    // Clearing, unlike deleting, is allowed on a root and removes all that lies below it.
    EXPECT_TRUE(KeyClear("", HKCU, "HKEY_CURRENT_USER"));
    EXPECT_EQ(Names(true, "HKEY_CURRENT_USER"), "");
}

TEST_F(ClRegUtilsTest, CopyKeyCopiesClassesSubKeysAndValues) {
    // The keys with classes are made first, because SetString creates keys without a class and
    // would merely open these.
    ASSERT_TRUE(KeyCreateSubKey("", HKCU, "HKEY_CURRENT_USER", "Src", "SrcClass"));
    ASSERT_TRUE(KeyCreateSubKey("", HKCU, "Src", "Sub", "SubClass"));
    SetString("Src", "", std::string("root\0", 5));
    SetString("Src", "Bin", "\x01\x02", REG_BINARY);
    SetString("Src\\Sub\\Deeper", "Odd", "z", 0x4242);
    const std::string expected = Dump("Src");
    // Makes sure the expected text holds a class line at all; otherwise the comparisons below
    // could pass without checking classes.
    ASSERT_NE(expected.find("class SubClass"), std::string::npos);

    // The parent "Copies" does not exist yet, so the copy has to make it as well.
    ASSERT_TRUE(CopyKey("", "", HKCU, HKCU, "Src", "Copies\\One")) << GetLastRegError();
    EXPECT_EQ(Dump("Copies\\One"), expected);
    ASSERT_TRUE(CopyKey("", "", HKCU, rrtHKEY_LOCAL_MACHINE, "Src", "HKEY_LOCAL_MACHINE"));
    HKEY lm = 0;
    ASSERT_EQ(Windows::RegConnectRegistry(nullptr, HKEY_LOCAL_MACHINE, &lm), 0);
    // The first line of the expected text is "class SrcClass"; cutting after the first line break
    // removes just that line.
    EXPECT_EQ(Dump(lm), expected.substr(expected.find('\n') + 1)) << "a root keeps no class";

    // Into its own sub-tree, from a missing key, to another computer: refused, nothing made.
    EXPECT_FALSE(CopyKey("", "", HKCU, HKCU, "Src", "src\\Inner"));
    EXPECT_EQ(GetLastRegError(), "The parameter is incorrect.\r\n");
    EXPECT_FALSE(CopyKey("", "", HKCU, HKCU, "None", "Copies\\Two"));
    EXPECT_EQ(GetLastRegError(), "The system cannot find the file specified.\r\n");
    EXPECT_FALSE(CopyKey("", "far", HKCU, HKCU, "Src", "Copies\\Three"));
    EXPECT_EQ(GetLastRegError(), "The network path was not found.\r\n");
    EXPECT_EQ(Dump("Src"), expected);
    // Neither Two nor Three was left behind by the refused copies.
    EXPECT_EQ(Names(true, "Copies"), "One");
}

// A copy the hive cannot hold in full is reported failed, with the registry's text, whether the value
// that does not fit is the key's own or a sub-key's: what was copied stays, as after any failure, but
// a caller is never told that the key was copied.
TEST_F(ClRegUtilsTest, ACopyTheHiveCannotHoldFails) {
    ASSERT_TRUE(KeyCreateSubKey("", HKCU, "HKEY_CURRENT_USER", "Src", ""));
    SetString("Src\\Sub", "Deep", std::string(600, 'd'));
    SetString("Src", "Own", std::string(600, 'o'));
    const std::string expected = Dump("Src");
    const auto hiveSize = [&] {
        return int64_t(std::filesystem::file_size(FFolder / "HKEY_CURRENT_USER.hive"));
    };
    // The rooms show that sub-keys are copied before the key's own values: 300 bytes do not hold
    // even Deep, 1,500 hold Deep but leave only about 270 for Own, and 3,000 exceed the roughly
    // 2,460 that both need.
    struct TCase {
        const char* What;
        int64_t Room; // bytes the hive may grow by (each value here takes about 1,230)
        bool Copied;
    } cases[] = {{"no room for the sub-key's value", 300, false},
                 {"room for the sub-key, not the key's own value", 1500, false},
                 {"room for all of it", 3000, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // On the first pass there is no copy to delete, so this fails and its text is thrown away
        // by the next line.
        KeyDelete("", HKCU, "Copy");
        GetLastRegError();
        // Measured after the old copy is deleted, so the room counts from the hive as it is now.
        Registry::Internal::SetHiveLimit(hiveSize() + c.Room);
        EXPECT_EQ(CopyKey("", "", HKCU, HKCU, "Src", "Copy"), c.Copied);
        // Set back right after the copy, so that the copy alone runs under the limit and the next
        // deletion is not affected.
        Registry::Internal::SetHiveLimit(0);
        const std::string errors = GetLastRegError();
        // A message must be there exactly when the copy is reported failed.
        EXPECT_EQ(errors.empty(), c.Copied) << errors;
        if (c.Copied) {
            EXPECT_EQ(Dump("Copy"), expected);
        }
        EXPECT_EQ(Dump("Src"), expected);
    }
}

} // namespace
} // namespace clregutils_test
