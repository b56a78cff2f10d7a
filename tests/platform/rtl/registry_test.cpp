#include "platform/rtl/registry.h"
#include "platform/rtl/registry_internal.h"

#include "tests/support/alloccount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace registry_test {

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every test works in a hive folder of its own.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvor-registry-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FFolder = pattern;
        Registry::SetHiveFolder(FFolder.string());
    }
    void TearDown() override {
        Registry::SetHiveFolder("");
        std::error_code ec;
        fs::remove_all(FFolder, ec);
    }
    fs::path HiveFile(const char* Root = "HKEY_CURRENT_USER") const {
        return FFolder / (std::string(Root) + ".hive");
    }

    // Looks at the hive as it is on disk: a copy of the folder is a hive this process never read.
    void UseCopyOfHives(const char* Name = "copy") {
        fs::path copy = FFolder / Name;
        fs::create_directory(copy);
        for (const auto& e : fs::directory_iterator(FFolder))
            if (e.path().extension() == ".hive") fs::copy_file(e.path(), copy / e.path().filename());
        Registry::SetHiveFolder(copy.string());
    }

    fs::path FFolder;
};

// The framework's exception text, checked with the exception class.
template <class F> std::string RegistryError(F&& Call) {
    try {
        Call();
    } catch (const ERegistryException& e) {
        return e.Message();
    }
    return "no exception";
}

TEST_F(RegistryTest, EveryValueTypeSurvivesTheFile) {
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);
    const std::string oddText = "C:\\Path\\%20 \"quoted\" [x] = \t\r\n\x80\xff caf\xe9";
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("\\Software\\Tolven\\Kelvor", true));
        r.WriteString("Text", oddText);
        r.WriteString("Empty", "");
        r.WriteExpandString("Expand", "%HOME%\\x");
        r.WriteInteger("Negative", -123456789);
        r.WriteBool("Flag", true);
        r.WriteFloat("Float", -1.0e-300);
        r.WriteDateTime("When", 45000.75);
        r.WriteBinaryData("Bytes", allBytes.data(), static_cast<int32_t>(allBytes.size()));
        r.WriteBinaryData("NoBytes", nullptr, 0);
        r.WriteString("", "default value");
        r.WriteString("odd \"name\" %=", "x");
        HKEY k = r.CurrentKey();
        const char multi[] = "one\0two\0\0";
        ASSERT_EQ(Windows::RegSetValueEx(k, "Multi", 0, REG_MULTI_SZ, reinterpret_cast<const uint8_t*>(multi),
                                         sizeof multi),
                  0);
        uint64_t q = 0x8000000000000001ull;
        ASSERT_EQ(Windows::RegSetValueEx(k, "Quad", 0, REG_QWORD, reinterpret_cast<const uint8_t*>(&q), 8),
                  0);
        ASSERT_EQ(Windows::RegSetValueEx(k, "None", 0, REG_NONE, reinterpret_cast<const uint8_t*>("ab"), 2),
                  0);
        ASSERT_EQ(
            Windows::RegSetValueEx(k, "ShortDword", 0, REG_DWORD, reinterpret_cast<const uint8_t*>("ab"), 2),
            0);
        ASSERT_EQ(
            Windows::RegSetValueEx(k, "Unterminated", 0, REG_SZ, reinterpret_cast<const uint8_t*>("ab"), 2),
            0);
    }
    EXPECT_TRUE(Registry::IsValidHive(ReadFile(HiveFile())));
    UseCopyOfHives();

    TRegistry r;
    ASSERT_TRUE(r.OpenKeyReadOnly("\\software\\tolven\\kelvor"));
    EXPECT_EQ(r.ReadString("Text"), oddText);
    EXPECT_EQ(r.ReadString("Empty"), "");
    EXPECT_EQ(r.GetDataSize("Empty"), 1);
    EXPECT_EQ(r.ReadString("Expand"), "%HOME%\\x");
    EXPECT_EQ(r.GetDataType("Expand"), rdExpandString);
    EXPECT_EQ(r.ReadInteger("Negative"), -123456789);
    EXPECT_EQ(r.GetDataType("Negative"), rdInteger);
    EXPECT_TRUE(r.ReadBool("Flag"));
    EXPECT_EQ(r.ReadFloat("Float"), -1.0e-300);
    EXPECT_EQ(r.ReadDateTime("When"), 45000.75);
    EXPECT_EQ(r.GetDataType("When"), rdBinary);
    std::string bytes(256, '\0');
    EXPECT_EQ(r.ReadBinaryData("Bytes", bytes.data(), 256), 256);
    EXPECT_EQ(bytes, allBytes);
    EXPECT_EQ(r.ReadBinaryData("NoBytes", bytes.data(), 256), 0);
    EXPECT_TRUE(r.ValueExists("NoBytes"));
    EXPECT_EQ(r.ReadString(""), "default value");
    EXPECT_EQ(r.ReadString("ODD \"NAME\" %="), "x");

    struct {
        const char* Name;
        DWORD Type;
        std::string Data;
    } raw[] = {
        {"Multi", REG_MULTI_SZ, std::string("one\0two\0\0", 10)},
        {"Quad", REG_QWORD, std::string("\x01\0\0\0\0\0\0\x80", 8)},
        {"None", REG_NONE, "ab"},
        {"ShortDword", REG_DWORD, "ab"},
        {"Unterminated", REG_SZ, "ab"},
    };
    for (const auto& c : raw) {
        DWORD type = 99, size = 64;
        uint8_t buf[64];
        ASSERT_EQ(Windows::RegQueryValueEx(r.CurrentKey(), c.Name, nullptr, &type, buf, &size), 0) << c.Name;
        EXPECT_EQ(type, c.Type) << c.Name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), c.Data) << c.Name;
    }
    EXPECT_EQ(r.GetDataType("Multi"), rdUnknown);
}

TEST_F(RegistryTest, KeysAreFoundWithoutRegardToCaseAndKeepTheirCase) {
    TRegistry r;
    EXPECT_TRUE(r.CreateKey("\\Software\\Kelvor"));
    EXPECT_TRUE(r.KeyExists("\\SOFTWARE\\kelvor"));
    EXPECT_TRUE(r.KeyExists("software"));
    EXPECT_FALSE(r.KeyExists("\\Software\\Other"));
    ASSERT_TRUE(r.OpenKey("\\SOFTWARE", false));
    EXPECT_EQ(r.CurrentPath(), "SOFTWARE");
    TStringList names;
    r.GetKeyNames(&names);
    ASSERT_EQ(names.Count(), 1);
    EXPECT_EQ(names.Get(0), "Kelvor");

    ASSERT_TRUE(r.OpenKey("KELVOR", true)); // exists: opened, not created again
    EXPECT_EQ(r.CurrentPath(), "SOFTWARE\\KELVOR");
    r.WriteString("Name", "a");
    r.WriteString("NAME", "b"); // the same value
    r.GetValueNames(&names);
    ASSERT_EQ(names.Count(), 1);
    EXPECT_EQ(names.Get(0), "Name");
    EXPECT_EQ(r.ReadString("name"), "b");
    r.CloseKey();
    EXPECT_EQ(r.CurrentKey(), 0u);
    EXPECT_EQ(r.CurrentPath(), "");
}

TEST_F(RegistryTest, SubKeysListInNameOrderValuesInCreationOrder) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\List", true));
    for (const char* k : {"b", "A", "c", "_x", "B2"})
        r.CreateKey(k);
    for (const char* v : {"z", "a", "m"})
        r.WriteInteger(v, 1);
    EXPECT_TRUE(r.HasSubKeys());
    TStringList names;
    names.Add("stale");
    r.GetKeyNames(&names);
    EXPECT_EQ(names.GetCommaText(), "A,b,B2,c,_x");
    r.GetValueNames(&names);
    EXPECT_EQ(names.GetCommaText(), "z,a,m");
    TRegKeyInfo info;
    ASSERT_TRUE(r.GetKeyInfo(info));
    EXPECT_EQ(info.NumSubKeys, 5);
    EXPECT_EQ(info.MaxSubKeyLen, 2);
    EXPECT_EQ(info.NumValues, 3);
    EXPECT_EQ(info.MaxDataLen, 4);

    ASSERT_TRUE(r.OpenKey("A", false));
    EXPECT_FALSE(r.HasSubKeys());
    r.GetKeyNames(&names);
    EXPECT_EQ(names.Count(), 0);
}

TEST_F(RegistryTest, ReadAndWriteErrorsUseTheFrameworkTexts) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Errors", true));
    r.WriteString("Text", "12");
    r.WriteInteger("Number", 12);
    EXPECT_EQ(RegistryError([&] { r.ReadInteger("Missing"); }), "Failed to get data for 'Missing'");
    EXPECT_EQ(RegistryError([&] { r.ReadInteger("Text"); }), "Invalid data type for 'Text'");
    r.WriteString("Long", "12345"); // six bytes do not fit an integer's four
    EXPECT_EQ(RegistryError([&] { r.ReadInteger("Long"); }), "Failed to get data for 'Long'");
    EXPECT_EQ(RegistryError([&] { r.ReadString("Number"); }), "Invalid data type for 'Number'");
    EXPECT_EQ(RegistryError([&] { r.ReadFloat("Number"); }), "Invalid data type for 'Number'");
    char small[2];
    EXPECT_EQ(RegistryError([&] { r.ReadBinaryData("Number", small, 2); }), "Invalid data type for 'Number'");
    EXPECT_EQ(r.ReadBinaryData("Missing", small, 2), 0);
    EXPECT_EQ(r.ReadString("Missing"), "");
    EXPECT_EQ(r.GetDataSize("Missing"), -1);
    EXPECT_EQ(r.GetDataType("Missing"), rdUnknown);
    EXPECT_EQ(RegistryError([&] { r.CreateKey("a\\\\b"); }), "Failed to create key a\\\\b");

    ASSERT_TRUE(r.OpenKeyReadOnly("\\Errors"));
    EXPECT_EQ(r.Access(), KEY_READ);
    EXPECT_EQ(RegistryError([&] { r.WriteString("Text", "x"); }), "Failed to set data for 'Text'");
    EXPECT_FALSE(r.DeleteValue("Text"));
    EXPECT_EQ(r.ReadString("Text"), "12");

    TRegistry closed; // no key open: nothing can be read or written
    EXPECT_EQ(RegistryError([&] { closed.WriteInteger("X", 1); }), "Failed to set data for 'X'");
    EXPECT_FALSE(closed.ValueExists("X"));
}

TEST_F(RegistryTest, DeleteKeyRemovesTheWholeTree) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Top\\A\\Deep\\Deeper", true));
    r.WriteString("v", "1");
    ASSERT_TRUE(r.OpenKey("\\Top\\B", true));
    r.WriteInteger("w", 2);
    ASSERT_TRUE(r.OpenKey("\\Keep", true));

    // The low-level call deletes only keys without sub-keys.
    HKEY top = 0;
    ASSERT_EQ(Windows::RegOpenKeyEx(HKEY_CURRENT_USER, "Top", 0, KEY_READ, &top), 0);
    EXPECT_EQ(Windows::RegDeleteKey(HKEY_CURRENT_USER, "Top"), static_cast<LONG>(ERROR_ACCESS_DENIED));

    EXPECT_TRUE(r.DeleteKey("\\Top"));
    EXPECT_FALSE(r.KeyExists("\\Top"));
    EXPECT_TRUE(r.KeyExists("\\Keep"));
    EXPECT_FALSE(r.DeleteKey("\\Top"));
    // A handle to a deleted key fails.
    DWORD count = 0;
    EXPECT_EQ(Windows::RegQueryInfoKey(top, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr),
              1018);
    EXPECT_EQ(Windows::RegCloseKey(top), 0);
    EXPECT_EQ(Windows::RegCloseKey(top), static_cast<LONG>(ERROR_INVALID_HANDLE));

    // Relative to the current key.
    ASSERT_TRUE(r.OpenKey("\\Keep", false));
    r.CreateKey("Child\\Grandchild");
    EXPECT_TRUE(r.DeleteKey("child"));
    EXPECT_FALSE(r.HasSubKeys());
}

TEST_F(RegistryTest, RenameValueKeepsTypeAndData) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Rename", true));
    const char multi[] = "a\0b\0\0";
    ASSERT_EQ(Windows::RegSetValueEx(r.CurrentKey(), "Old", 0, REG_MULTI_SZ,
                                     reinterpret_cast<const uint8_t*>(multi), sizeof multi),
              0);
    r.WriteInteger("Other", 5);
    r.RenameValue("Old", "New");
    EXPECT_FALSE(r.ValueExists("Old"));
    DWORD type = 0, size = 16;
    uint8_t buf[16];
    ASSERT_EQ(Windows::RegQueryValueEx(r.CurrentKey(), "New", nullptr, &type, buf, &size), 0);
    EXPECT_EQ(type, REG_MULTI_SZ);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), std::string(multi, sizeof multi));

    r.RenameValue("New", "Other"); // the new name is taken: nothing happens
    EXPECT_TRUE(r.ValueExists("New"));
    EXPECT_EQ(r.ReadInteger("Other"), 5);
    r.RenameValue("Missing", "Another");
    EXPECT_FALSE(r.ValueExists("Another"));
}

TEST_F(RegistryTest, MoveKeyCopiesValuesSubKeysAndClasses) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Src\\Sub", true));
    r.WriteString("s", "deep");
    ASSERT_TRUE(r.OpenKey("\\Src", false));
    r.WriteInteger("i", 7);
    HKEY cls = 0;
    ASSERT_EQ(Windows::RegCreateKeyEx(r.CurrentKey(), "Classy", 0, "MyClass", 0, KEY_ALL_ACCESS, nullptr,
                                      &cls, nullptr),
              0);
    Windows::RegCloseKey(cls);
    r.CloseKey();

    r.MoveKey("\\Src", "\\Copy", false);
    EXPECT_TRUE(r.KeyExists("\\Src"));
    ASSERT_TRUE(r.OpenKey("\\Copy", false));
    EXPECT_EQ(r.ReadInteger("i"), 7);
    ASSERT_TRUE(r.OpenKey("Sub", false));
    EXPECT_EQ(r.ReadString("s"), "deep");
    HKEY copy = 0;
    ASSERT_EQ(Windows::RegOpenKeyEx(HKEY_CURRENT_USER, "Copy\\Classy", 0, KEY_READ, &copy), 0);
    char name[32];
    DWORD len = sizeof name;
    ASSERT_EQ(Windows::RegQueryInfoKey(copy, name, &len, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(std::string(name, len), "MyClass");
    Windows::RegCloseKey(copy);
    r.CloseKey();

    r.MoveKey("\\Src", "\\Moved", true);
    EXPECT_FALSE(r.KeyExists("\\Src"));
    EXPECT_TRUE(r.KeyExists("\\Moved\\Sub"));

    // An existing target or a target inside the key itself: nothing happens.
    r.MoveKey("\\Moved", "\\Copy", true);
    EXPECT_TRUE(r.KeyExists("\\Moved"));
    r.MoveKey("\\Moved", "\\Moved\\Sub\\Inside", true);
    EXPECT_TRUE(r.KeyExists("\\Moved"));
    EXPECT_FALSE(r.KeyExists("\\Moved\\Sub\\Inside"));
}

TEST_F(RegistryTest, AnotherComputersRegistryIsRefused) {
    TRegistry r;
    r.SetRootKey(HKEY_LOCAL_MACHINE);
    Windows::SetLastError(0);
    EXPECT_FALSE(r.RegistryConnect("\\\\FARAWAY-PC"));
    EXPECT_EQ(Windows::GetLastError(), ERROR_BAD_NETPATH);
    EXPECT_EQ(Windows::FormatSystemMessage(Windows::GetLastError()), "The network path was not found.\r\n");
    EXPECT_EQ(r.RootKey(), HKEY_LOCAL_MACHINE);

    HKEY remote = 123;
    EXPECT_EQ(Windows::RegConnectRegistry("\\\\FARAWAY-PC", HKEY_USERS, &remote),
              static_cast<LONG>(ERROR_BAD_NETPATH));
    EXPECT_EQ(remote, 0u);

    // This computer, named or not, is connected.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    for (std::string name : {std::string(), std::string("\\\\") + host, std::string(host)}) {
        HKEY local = 0;
        ASSERT_EQ(Windows::RegConnectRegistry(name.c_str(), HKEY_LOCAL_MACHINE, &local), 0) << name;
        EXPECT_NE(local, HKEY_LOCAL_MACHINE);
        EXPECT_EQ(Windows::RegCloseKey(local), 0);
    }
    EXPECT_TRUE(r.RegistryConnect(""));
    EXPECT_NE(r.RootKey(), HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(r.OpenKey("\\Software\\Tolven\\Kelvor", true));
    r.WriteString("DefaultDir", "/srv/kelvor");
    r.CloseKey();
    TRegistry plain;
    plain.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(plain.OpenKey("\\software\\tolven\\kelvor", false));
    EXPECT_EQ(plain.ReadString("DefaultDir"), "/srv/kelvor");
    EXPECT_TRUE(fs::exists(HiveFile("HKEY_LOCAL_MACHINE")));
}

TEST_F(RegistryTest, LowLevelBuffersAndEnumerationEnds) {
    HKEY k = 0;
    DWORD disposition = 0;
    ASSERT_EQ(Windows::RegCreateKeyEx(HKEY_CURRENT_USER, "Low\\Level", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                      &k, &disposition),
              0);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const char text[] = "hello";
    ASSERT_EQ(Windows::RegSetValueEx(k, "v", 0, REG_SZ, reinterpret_cast<const uint8_t*>(text), sizeof text),
              0);

    uint8_t buf[4];
    DWORD size = sizeof buf, type = 0;
    EXPECT_EQ(Windows::RegQueryValueEx(k, "v", nullptr, &type, buf, &size),
              static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(size, 6u);
    size = 0;
    EXPECT_EQ(Windows::RegQueryValueEx(k, "v", nullptr, nullptr, nullptr, &size), 0);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(Windows::RegQueryValueEx(k, "w", nullptr, nullptr, nullptr, &size),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));

    char name[2];
    DWORD nameLen = sizeof name;
    EXPECT_EQ(Windows::RegEnumValue(k, 0, name, &nameLen, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Windows::RegEnumValue(k, 1, name, &nameLen, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    HKEY parent = 0;
    ASSERT_EQ(Windows::RegOpenKeyEx(HKEY_CURRENT_USER, "LOW", 0, KEY_READ, &parent), 0);
    nameLen = sizeof name;
    EXPECT_EQ(Windows::RegEnumKeyEx(parent, 0, name, &nameLen, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_MORE_DATA));
    EXPECT_EQ(Windows::RegEnumKeyEx(parent, 1, name, &nameLen, nullptr, nullptr, nullptr, nullptr),
              static_cast<LONG>(ERROR_NO_MORE_ITEMS));
    // A read-only handle may not change anything.
    EXPECT_EQ(Windows::RegSetValueEx(parent, "x", 0, REG_SZ, nullptr, 0),
              static_cast<LONG>(ERROR_ACCESS_DENIED));
    HKEY sub = 0;
    EXPECT_EQ(Windows::RegCreateKeyEx(parent, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
              static_cast<LONG>(ERROR_ACCESS_DENIED));

    // Paths with an empty name are refused; one trailing separator is allowed.
    EXPECT_EQ(Windows::RegOpenKeyEx(HKEY_CURRENT_USER, "\\Low", 0, KEY_READ, &sub),
              static_cast<LONG>(ERROR_BAD_PATHNAME));
    EXPECT_EQ(Windows::RegOpenKeyEx(HKEY_CURRENT_USER, "Low\\\\Level", 0, KEY_READ, &sub),
              static_cast<LONG>(ERROR_BAD_PATHNAME));
    ASSERT_EQ(Windows::RegOpenKeyEx(HKEY_CURRENT_USER, "Low\\Level\\", 0, KEY_READ, &sub), 0);
    Windows::RegCloseKey(sub);
    EXPECT_EQ(Windows::RegOpenKeyEx(HKEY_CURRENT_USER, "Low\\Missing", 0, KEY_READ, &sub),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(Windows::GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Windows::RegOpenKeyEx(0x4242, "x", 0, KEY_READ, &sub), static_cast<LONG>(ERROR_INVALID_HANDLE));
    Windows::RegCloseKey(parent);
    Windows::RegCloseKey(k);
}

TEST_F(RegistryTest, HiveFolderFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", FFolder.c_str(), 1);
    Registry::SetHiveFolder("");
    EXPECT_EQ(Registry::HiveFolder(), (FFolder / "kelvor" / "registry").string());
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("\\X", true));
        r.WriteInteger("n", 1);
    }
    EXPECT_TRUE(fs::exists(FFolder / "kelvor" / "registry" / "HKEY_CURRENT_USER.hive"));
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");

    Registry::SetHiveFolder(FFolder.string() + "\\sub\\");
    EXPECT_EQ(Registry::HiveFolder(), FFolder.string() + "/sub");
}

TEST_F(RegistryTest, ADamagedHiveReadsEmptyAndIsSetAsideOnTheNextChange) {
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("\\K", true));
        r.WriteInteger("n", 1);
    }
    {
        std::ofstream out(HiveFile(), std::ios::binary | std::ios::trunc);
        out << "KELVOR REGISTRY HIVE 1\n[]\n\"n\"=4:dword:1";
    }
    TRegistry r;
    EXPECT_FALSE(r.KeyExists("\\K"));
    ASSERT_TRUE(r.OpenKey("\\Fresh", true));
    r.WriteInteger("m", 2);
    EXPECT_TRUE(fs::exists(FFolder / "HKEY_CURRENT_USER.hive.corrupt"));
    EXPECT_TRUE(Registry::IsValidHive(ReadFile(HiveFile())));
    EXPECT_EQ(r.ReadInteger("m"), 2);
}

// Lowers the most bytes of a hive file, for the reader and the writer, while it lives.
class THiveLimit {
public:
    explicit THiveLimit(int64_t Bytes) { Registry::Internal::SetHiveLimit(Bytes); }
    ~THiveLimit() { Registry::Internal::SetHiveLimit(0); }
    THiveLimit(const THiveLimit&) = delete;
    THiveLimit& operator=(const THiveLimit&) = delete;
};

// A change that would make the hive's file larger than its reader takes is refused before anything is
// written: the call fails with ERROR_NOT_ENOUGH_MEMORY (TRegistry raises its error), the file stays byte
// for byte, and neither this process nor a fresh one sees the change; a hive of exactly the limit is
// written and reads back. Before, the change was written and reported done, and the next process read
// every key of the hive as missing and set the hive aside at its first change.
TEST_F(RegistryTest, AChangeThatWouldPassTheHiveLimitIsRefusedAndChangesNothing) {
    const int64_t limit = 4096;
    THiveLimit lowered(limit);
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\K", true));
    r.WriteString("v", "");
    // Each plain character of a string is one byte of the file.
    const std::string fits(size_t(limit - int64_t(fs::file_size(HiveFile()))), 'x');
    r.WriteString("v", fits);
    ASSERT_EQ(int64_t(fs::file_size(HiveFile())), limit);
    const std::string atLimit = ReadFile(HiveFile());
    // Compared whole, reported short: the texts are long.
    const auto unchanged = [&] { return ReadFile(HiveFile()) == atLimit; };
    const auto kept = [&](TRegistry& R) { return R.ReadString("v") == fits; };

    const std::string longer = fits + "y";
    const uint8_t dword[4] = {1, 0, 0, 0};
    const struct {
        const char* What;
        std::function<LONG()> Change;
    } cases[] = {
        {"the value one byte longer",
         [&] {
             return Windows::RegSetValueEx(r.CurrentKey(), "v", 0, REG_SZ,
                                           reinterpret_cast<const uint8_t*>(longer.c_str()),
                                           DWORD(longer.size() + 1));
         }},
        {"a new value", [&] { return Windows::RegSetValueEx(r.CurrentKey(), "n", 0, REG_DWORD, dword, 4); }},
        {"a new key",
         [&] {
             HKEY key = 0;
             const LONG code = Windows::RegCreateKeyEx(HKEY_CURRENT_USER, "New", 0, nullptr, 0,
                                                       KEY_ALL_ACCESS, nullptr, &key, nullptr);
             EXPECT_EQ(key, HKEY(0));
             return code;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Windows::SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.Change(), LONG(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_EQ(Windows::GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        EXPECT_TRUE(unchanged());
        EXPECT_TRUE(kept(r));
        EXPECT_FALSE(r.ValueExists("n"));
        EXPECT_FALSE(r.KeyExists("\\New"));
    }
    EXPECT_EQ(RegistryError([&] { r.WriteString("v", longer); }), "Failed to set data for 'v'");
    EXPECT_EQ(RegistryError([&] { r.CreateKey("\\New"); }), "Failed to create key \\New");
    EXPECT_FALSE(r.OpenKey("\\K\\Sub", true));
    EXPECT_EQ(r.CurrentPath(), "K");
    EXPECT_TRUE(unchanged());
    EXPECT_TRUE(kept(r));

    // A process that never read the hive reads it whole, and nothing was set aside.
    UseCopyOfHives("fresh");
    {
        TRegistry fresh;
        ASSERT_TRUE(fresh.OpenKey("\\K", false));
        EXPECT_TRUE(kept(fresh));
        EXPECT_FALSE(fresh.ValueExists("n"));
        EXPECT_FALSE(fresh.KeyExists("\\New"));
    }
    EXPECT_FALSE(fs::exists(FFolder / "HKEY_CURRENT_USER.hive.corrupt"));

    // The reader takes no byte more: the same hive with one empty line added reads as damaged.
    Registry::SetHiveFolder(FFolder.string());
    const std::string overLimit =
        atLimit.substr(0, atLimit.find('\n') + 1) + "\n" + atLimit.substr(atLimit.find('\n') + 1);
    ASSERT_TRUE(Registry::IsValidHive(overLimit));
    fs::create_directory(FFolder / "over");
    std::ofstream(FFolder / "over" / "HKEY_CURRENT_USER.hive", std::ios::binary) << overLimit;
    Registry::SetHiveFolder((FFolder / "over").string());
    EXPECT_FALSE(TRegistry().KeyExists("\\K"));

    // Changes within the limit are written as ever.
    Registry::SetHiveFolder(FFolder.string());
    r.WriteString("v", "short");
    r.WriteInteger("n", 1);
    EXPECT_TRUE(Registry::IsValidHive(ReadFile(HiveFile())));
    UseCopyOfHives("after");
    TRegistry after;
    ASSERT_TRUE(after.OpenKey("\\K", false));
    EXPECT_EQ(after.ReadString("v"), "short");
    EXPECT_EQ(after.ReadInteger("n"), 1);
}

// A key whose copy the hive cannot hold is not moved: the move fails with the key where it was, whole,
// and no part of the copy, where the key was deleted after a copy that stopped at the first value that
// did not fit.
TEST_F(RegistryTest, AMoveTheHiveCannotHoldFailsAndKeepsTheKey) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Src\\Sub", true));
    r.WriteString("deep", std::string(600, 'd'));
    ASSERT_TRUE(r.OpenKey("\\Src", false));
    for (int i = 0; i < 4; ++i)
        r.WriteString("v" + std::to_string(i), std::string(300, char('a' + i)));
    r.CloseKey();
    const std::string before = ReadFile(HiveFile());
    // Room for a part of a copy, not for all of it; the values come before the sub-key.
    THiveLimit lowered(int64_t(before.size()) + 1200);

    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "moved" : "copied");
        EXPECT_EQ(RegistryError([&] { r.MoveKey("\\Src", "\\Dst", remove); }),
                  "Failed to move key \\Src to \\Dst");
        EXPECT_FALSE(r.KeyExists("\\Dst"));
        ASSERT_TRUE(r.OpenKey("\\Src", false));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(r.ReadString("v" + std::to_string(i)), std::string(300, char('a' + i)));
        ASSERT_TRUE(r.OpenKey("Sub", false));
        EXPECT_EQ(r.ReadString("deep"), std::string(600, 'd'));
        r.CloseKey();
        EXPECT_TRUE(ReadFile(HiveFile()) == before);
    }
    // A move the hive can hold is done as ever.
    ASSERT_TRUE(r.OpenKey("\\Src", false));
    r.DeleteValue("v0");
    r.DeleteValue("v1");
    r.CloseKey();
    r.MoveKey("\\Src", "\\Dst", true);
    EXPECT_FALSE(r.KeyExists("\\Src"));
    ASSERT_TRUE(r.OpenKey("\\Dst\\Sub", false));
    EXPECT_EQ(r.ReadString("deep"), std::string(600, 'd'));
}

// Writers of the hive that were killed left temporary files: those of the one file writer and those
// of the form "<hive file>.XXXXXX". The next change removes them.
TEST_F(RegistryTest, TemporariesOfKilledWritersAreRemoved) {
    {
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("\\K", true));
        r.WriteInteger("n", 1);
    }
    for (const char* name : {"HKEY_CURRENT_USER.hive.Ab12Cd", "HKEY_CURRENT_USER.hive.zz99ZZ",
                             ".HKEY_CURRENT_USER.hive.123.0.456.tmp"}) {
        std::ofstream out(FFolder / name, std::ios::binary);
        out << "KELVOR REGISTRY HIVE 1\n[]\n";
    }
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\K", true));
    r.WriteInteger("n", 2);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(FFolder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"HKEY_CURRENT_USER.hive", "HKEY_CURRENT_USER.lock"}));
    EXPECT_EQ(r.ReadInteger("n"), 2);
}

// The name of value I of Count in the key "Many": in no sorted order, half of them in lower case.
std::string ManyName(int I, int Count) {
    return (I % 2 ? "value" : "VALUE") + std::to_string((int64_t(I) * 7919) % Count);
}

// A hive as the registry writes it, with Count values in the key "Many", in the order of ManyName.
std::string HiveOfManyValues(int Count) {
    std::string text = "KELVOR REGISTRY HIVE 1\n[]\n[Many]\n";
    for (int i = 0; i < Count; ++i)
        text += "\"" + ManyName(i, Count) + "\"=4:dword:" + std::to_string(i) + "\n";
    return text + "END\n";
}

// A key of many values costs a few value-name tests for each value read from its file, and finding,
// adding or deleting one value costs a few more, however many the key holds: each value read was
// tested against every value before it (20,000 values took 1.45 s to load, 200,000 over two minutes).
// The values keep their order, in memory and in the file written after a change.
TEST_F(RegistryTest, AKeyOfManyValuesCostsAFewNameTestsForEachValue) {
    uint64_t loadTests[2];
    for (int round = 0; round < 2; ++round) {
        const int count = 5000 << round;
        const fs::path folder = FFolder / std::to_string(count);
        fs::create_directory(folder);
        std::ofstream(folder / "HKEY_CURRENT_USER.hive", std::ios::binary) << HiveOfManyValues(count);
        Registry::SetHiveFolder(folder.string());

        TRegistry r;
        uint64_t before = Registry::ValueNameTests();
        ASSERT_TRUE(r.OpenKey("\\Many", false)); // reads the hive
        loadTests[round] = Registry::ValueNameTests() - before;
        EXPECT_LE(loadTests[round], uint64_t(2 * count)) << count << " values";

        before = Registry::ValueNameTests();
        const std::string middle = ManyName(count / 2, count);
        EXPECT_EQ(r.ReadInteger(Sysutils::AnsiLowerCase(middle)), count / 2);
        EXPECT_FALSE(r.ValueExists("missing"));
        r.WriteInteger("Added", -1);
        EXPECT_TRUE(r.DeleteValue(Sysutils::AnsiUpperCase(middle)));
        r.WriteInteger(ManyName(0, count), 42); // replaced where it is
        EXPECT_LE(Registry::ValueNameTests() - before, 12u) << count << " values";

        std::vector<std::string> expected;
        for (int i = 0; i < count; ++i)
            if (i != count / 2) expected.push_back(ManyName(i, count));
        expected.push_back("Added");
        TStringList names;
        r.GetValueNames(&names);
        ASSERT_EQ(names.Count(), int32_t(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(names.Get(int32_t(i)), expected[i]) << i;
        // The file written after the changes holds them in that order.
        fs::create_directory(folder / "copy");
        fs::copy_file(folder / "HKEY_CURRENT_USER.hive", folder / "copy" / "HKEY_CURRENT_USER.hive");
        Registry::SetHiveFolder((folder / "copy").string());
        TRegistry copy;
        ASSERT_TRUE(copy.OpenKey("\\Many", false));
        copy.GetValueNames(&names);
        ASSERT_EQ(names.Count(), int32_t(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(names.Get(int32_t(i)), expected[i]) << i;
        EXPECT_EQ(copy.ReadInteger(ManyName(0, count)), 42);
        EXPECT_EQ(copy.ReadInteger("ADDED"), -1);
        Registry::SetHiveFolder(FFolder.string());
    }
    // Twice the values, at most about twice the tests.
    EXPECT_LE(loadTests[1], loadTests[0] * 2 + 16);
}

// Values set, replaced and deleted in random order under names in any case follow a plain list kept
// beside them: the same names (as first written), order and data, in memory and read back from the
// file, while the key grows past and shrinks below the size from which its values are indexed.
TEST_F(RegistryTest, ValuesFollowAPlainListThroughRandomChanges) {
    const uint32_t seed = 20261216;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    struct TPlain {
        std::string Name;
        int32_t Data;
    };
    std::vector<TPlain> plain;
    auto find = [&](const std::string& Name) {
        return std::find_if(plain.begin(), plain.end(),
                            [&](const TPlain& v) { return Sysutils::SameText(v.Name, Name); });
    };
    auto matches = [&](TRegistry& R) {
        TStringList names;
        R.GetValueNames(&names);
        if (names.Count() != int32_t(plain.size())) return false;
        for (size_t i = 0; i < plain.size(); ++i)
            if (names.Get(int32_t(i)) != plain[i].Name || R.ReadInteger(plain[i].Name) != plain[i].Data)
                return false;
        return true;
    };
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Random", true));
    for (int step = 0; step < 900; ++step) {
        // Mostly adding for a while, then mostly deleting, then either.
        const int phase = step / 300, dice = int(random() % 10);
        const bool add = phase == 0 ? dice < 8 : phase == 1 ? dice < 2 : dice < 5;
        std::string name = "n" + std::to_string(random() % 30);
        if (random() % 2) name = Sysutils::AnsiUpperCase(name);
        const auto it = find(name);
        if (add) {
            const int32_t data = int32_t(random() % 1000);
            r.WriteInteger(name, data);
            if (it == plain.end())
                plain.push_back({name, data});
            else
                it->Data = data;
        } else {
            EXPECT_EQ(r.DeleteValue(name), it != plain.end()) << step;
            if (it != plain.end()) plain.erase(it);
        }
        ASSERT_TRUE(matches(r)) << "step " << step;
        if (step % 100 == 99) {
            const fs::path folder = FFolder / ("read" + std::to_string(step));
            fs::create_directory(folder);
            fs::copy_file(HiveFile(), folder / HiveFile().filename());
            Registry::SetHiveFolder(folder.string());
            TRegistry copy;
            ASSERT_TRUE(copy.OpenKey("\\Random", false));
            EXPECT_TRUE(matches(copy)) << "read back at step " << step;
            Registry::SetHiveFolder(FFolder.string());
        }
    }
}

// Names in the order the registry lists sub-keys: by their names in capitals.
void SortAsSubKeys(std::vector<std::string>& Names) {
    std::sort(Names.begin(), Names.end(), [](const std::string& A, const std::string& B) {
        return Sysutils::AnsiUpperCase(A) < Sysutils::AnsiUpperCase(B);
    });
}

// The name of the sub-key that RegEnumKeyEx gives at Index of Key ("" when it gives none).
std::string SubKeyAt(HKEY Key, DWORD Index) {
    char name[256];
    DWORD length = sizeof name;
    if (Windows::RegEnumKeyEx(Key, Index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return "";
    return std::string(name, length);
}

// Listing a key of many sub-keys steps over at most one sub-key for each, in name order forward
// (GetKeyNames) and back (RegEnumKeyEx from the last, as a caller deleting them does), and reaching
// one far from the last reached costs no more than from the nearer end. Before, reaching the sub-key
// number N walked over the N before it: listing 50,000 sub-keys took 18 s.
TEST_F(RegistryTest, AKeyOfManySubKeysListsInAStepASubKey) {
    constexpr int Count = 10000;
    std::vector<std::string> expected;
    std::string text = "KELVOR REGISTRY HIVE 1\n[]\n[Many]\n";
    for (int i = 0; i < Count; ++i) {
        expected.push_back(ManyName(i, Count));
        text += "[Many\\" + expected.back() + "]\n\"v\"=4:dword:" + std::to_string(i) + "\n";
        if (i % 10 == 0) text += "[Many\\" + expected.back() + "\\Below]\n";
    }
    std::ofstream(HiveFile(), std::ios::binary) << text << "END\n";
    SortAsSubKeys(expected);

    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Many", false));
    uint64_t before = Registry::SubKeySteps();
    TStringList names;
    r.GetKeyNames(&names);
    EXPECT_LE(Registry::SubKeySteps() - before, uint64_t(Count));
    ASSERT_EQ(names.Count(), Count);
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(names.Get(i), expected[size_t(i)]) << i;

    before = Registry::SubKeySteps();
    for (int i = Count - 1; i >= 0; --i)
        ASSERT_EQ(SubKeyAt(r.CurrentKey(), DWORD(i)), expected[size_t(i)]) << i;
    EXPECT_LE(Registry::SubKeySteps() - before, uint64_t(Count));

    // Jumps: to the first, the last, the middle and next to it.
    before = Registry::SubKeySteps();
    for (const int i : {0, Count - 1, Count / 2, Count / 2 + 1, Count / 2 - 1, 1})
        EXPECT_EQ(SubKeyAt(r.CurrentKey(), DWORD(i)), expected[size_t(i)]) << i;
    EXPECT_LE(Registry::SubKeySteps() - before, uint64_t(Count / 2 + 8));
    EXPECT_EQ(SubKeyAt(r.CurrentKey(), DWORD(Count)), "");
}

// Sub-keys created and deleted in random order under names in any case, while the key is enumerated
// at random places and in runs forward and back, list as a plain sorted list kept beside them: the
// place the enumeration last reached is never used once the sub-keys have changed.
TEST_F(RegistryTest, SubKeysEnumerateAsAPlainListThroughRandomChanges) {
    const uint32_t seed = 20261216;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::vector<std::string> plain; // the names as first created, in the registry's order
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Random", true));
    const HKEY key = r.CurrentKey();
    for (int step = 0; step < 600; ++step) {
        std::string name = "k" + std::to_string(random() % 40);
        if (random() % 2) name = Sysutils::AnsiUpperCase(name);
        const auto it = std::find_if(plain.begin(), plain.end(),
                                     [&](const std::string& n) { return Sysutils::SameText(n, name); });
        const int dice = int(random() % 10);
        if (dice < 3) {
            r.CreateKey(name);
            if (it == plain.end()) plain.push_back(name);
            SortAsSubKeys(plain);
        } else if (dice < 5) {
            EXPECT_EQ(r.DeleteKey(name), it != plain.end()) << step;
            if (it != plain.end()) plain.erase(it);
        } else {
            // A run of a few in either direction from a random place.
            const int size = int(plain.size()), from = int(random() % uint32_t(size + 2)) - 1;
            const int direction = random() % 2 ? 1 : -1;
            for (int i = from, n = 0; n < 4; i += direction, ++n) {
                if (i < 0) continue;
                ASSERT_EQ(SubKeyAt(key, DWORD(i)), i < size ? plain[size_t(i)] : "")
                    << "step " << step << ", index " << i;
            }
        }
    }
    TStringList names;
    r.GetKeyNames(&names);
    ASSERT_EQ(names.Count(), int32_t(plain.size()));
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(names.Get(int32_t(i)), plain[i]) << i;
}

// Deleting a key of many sub-keys, with values and sub-keys of their own, changes the hive once: it
// allocates what one change of a small hive does (some 64 KiB, most of it the folder's listings for
// what killed writers left), where each sub-key deleted wrote the whole hive again (2,000 sub-keys:
// 2,000 writes of the file, 395 MB allocated). What else the hive holds stays, on disk too; with an
// access that cannot list sub-keys, only a key without sub-keys is deleted, as before.
TEST_F(RegistryTest, DeletingAKeyOfManySubKeysChangesTheHiveOnce) {
    constexpr int Count = 2000;
    std::string text = "KELVOR REGISTRY HIVE 1\n[]\n[Keep]\n\"k\"=4:dword:7\n[Keep\\Child]\n[Many]\n";
    for (int i = 0; i < Count; ++i) {
        const std::string path = "[Many\\" + ManyName(i, Count);
        text += path + "]\n\"v\"=4:dword:" + std::to_string(i) + "\n";
        if (i % 10 == 0) text += path + "\\Below]\n\"w\"=1:\"x\"\n";
    }
    text += "END\n";
    std::ofstream(HiveFile(), std::ios::binary) << text;

    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Keep", false)); // reads the hive
    {
        const Alloccount::TAllocCount bytes;
        EXPECT_TRUE(r.DeleteKey("\\Many"));
        EXPECT_LE(bytes.Total(), uint64_t(256 * 1024));
    }
    EXPECT_FALSE(r.KeyExists("\\Many"));
    EXPECT_FALSE(r.DeleteKey("\\Many"));
    UseCopyOfHives();
    TRegistry copy;
    EXPECT_FALSE(copy.KeyExists("\\Many"));
    ASSERT_TRUE(copy.OpenKey("\\Keep", false));
    EXPECT_EQ(copy.ReadInteger("k"), 7);
    copy.SetAccess(KEY_WRITE);
    EXPECT_FALSE(copy.DeleteKey("\\Keep"));
    EXPECT_TRUE(copy.KeyExists("\\Keep\\Child"));
    EXPECT_TRUE(copy.DeleteKey("\\Keep\\Child"));
    EXPECT_TRUE(copy.DeleteKey("\\Keep"));
    EXPECT_FALSE(copy.KeyExists("\\Keep"));
}

TEST(RegistryHive, MalformedTextsAreRejected) {
    const std::string head = "KELVOR REGISTRY HIVE 1\n";
    EXPECT_TRUE(Registry::IsValidHive(head + "[]\nEND\n"));
    EXPECT_TRUE(
        Registry::IsValidHive(head + "[]\n\"a\"=1:\"x%41\"\n[K\\L]\nclass=\"c\"\n\"b\"=3:hex:00ff\nEND\n"));
    const char* bad[] = {
        "",
        "[]\nEND\n",                                                       // no header
        "KELVOR REGISTRY HIVE 1\n[]\n",                                    // no end: cut short
        "KELVOR REGISTRY HIVE 1\n[]\nEND",                                 // last line without its line feed
        "KELVOR REGISTRY HIVE 1\n\"a\"=1:\"x\"\nEND\n",                    // value before any key
        "KELVOR REGISTRY HIVE 1\n[]\n\"a\"=1:\"x%4\"\nEND\n",              // short escape
        "KELVOR REGISTRY HIVE 1\n[]\n\"a\"=1:\"x%G0\"\nEND\n",             // bad escape
        "KELVOR REGISTRY HIVE 1\n[]\n\"a\"=3:hex:0\nEND\n",                // odd hex digits
        "KELVOR REGISTRY HIVE 1\n[]\n\"a\"=4:dword:4294967296\nEND\n",     // number too large
        "KELVOR REGISTRY HIVE 1\n[]\n\"a\"=99999999999:hex:\nEND\n",       // type too large
        "KELVOR REGISTRY HIVE 1\n[]\n\"a\"=1:\"x\"\n\"A\"=1:\"y\"\nEND\n", // the same value twice
        "KELVOR REGISTRY HIVE 1\n[]\n[a\\\\b]\nEND\n",                     // empty key name
        "KELVOR REGISTRY HIVE 1\n[K]\n[k]\nEND\n",                         // the same key twice
        "KELVOR REGISTRY HIVE 1\n[]\nclass=\"x\"\nclass=\"y\"\nEND\n",     // two classes
        "KELVOR REGISTRY HIVE 1\n[]\ngarbage\nEND\n",                      // unknown line
        "KELVOR REGISTRY HIVE 1\n[]\n\"a\"=1:plain\nEND\n",                // unknown data form
    };
    for (const char* text : bad)
        EXPECT_FALSE(Registry::IsValidHive(text)) << text;
    // The same value twice in a key of many, far apart and in another case.
    std::string many = head + "[]\n";
    for (int i = 0; i < 40; ++i)
        many += "\"Name" + std::to_string(i) + "\"=4:dword:1\n";
    EXPECT_TRUE(Registry::IsValidHive(many + "END\n"));
    EXPECT_FALSE(Registry::IsValidHive(many + "\"NAME3\"=1:\"x\"\nEND\n"));

    std::string deep = head + "[";
    for (int i = 0; i < 600; ++i)
        deep += i ? "\\k" : "k";
    EXPECT_FALSE(Registry::IsValidHive(deep + "]\nEND\n"));
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing) {
    constexpr int kThreads = 4, kValues = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            TRegistry r;
            r.OpenKey("\\Shared", true);
            for (int i = 0; i < kValues; ++i)
                r.WriteInteger("t" + std::to_string(t) + "_" + std::to_string(i), i);
        });
    for (auto& th : threads)
        th.join();
    UseCopyOfHives();
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Shared", false));
    TRegKeyInfo info;
    ASSERT_TRUE(r.GetKeyInfo(info));
    EXPECT_EQ(info.NumValues, kThreads * kValues);
}

// Two processes write different values into one hive at the same time; a third reads the hive file
// all the while. No write may be lost and the file must always be complete.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNoUpdate) {
    constexpr int kWrites = 150;
    {
        // This process has the hive in memory before the children change it.
        TRegistry r;
        ASSERT_TRUE(r.OpenKey("\\Shared\\Values", true));
        r.WriteInteger("Start", 1);
    }
    auto writer = [&](const char* Prefix) {
        TRegistry r;
        if (!r.OpenKey("\\Shared\\Values", true)) _exit(2);
        for (int i = 0; i < kWrites; ++i) {
            r.WriteInteger(std::string(Prefix) + std::to_string(i), i);
            r.WriteString("Last" + std::string(Prefix), std::to_string(i));
            // Each process sees its own writes and the hive stays readable for it.
            if (r.ReadInteger(std::string(Prefix) + std::to_string(i)) != i) _exit(3);
        }
        _exit(0);
    };
    pid_t a = ::fork();
    ASSERT_GE(a, 0);
    if (a == 0) writer("A");
    pid_t b = ::fork();
    ASSERT_GE(b, 0);
    if (b == 0) writer("B");

    // Meanwhile: every look at the file finds a complete hive.
    int looks = 0, badLooks = 0;
    int status = 0;
    bool aDone = false, bDone = false;
    int statusA = -1, statusB = -1;
    while (!aDone || !bDone) {
        if (fs::exists(HiveFile())) {
            ++looks;
            if (!Registry::IsValidHive(ReadFile(HiveFile()))) ++badLooks;
        }
        if (!aDone && ::waitpid(a, &status, WNOHANG) == a) {
            aDone = true;
            statusA = status;
        }
        if (!bDone && ::waitpid(b, &status, WNOHANG) == b) {
            bDone = true;
            statusB = status;
        }
    }
    ASSERT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0) << statusA;
    ASSERT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0) << statusB;
    EXPECT_GT(looks, 0);
    EXPECT_EQ(badLooks, 0);

    // The hive this process holds in memory is out of date: the children's changes must be seen.
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Shared\\Values", false));
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(r.ReadInteger("A" + std::to_string(i)), i);
        EXPECT_EQ(r.ReadInteger("B" + std::to_string(i)), i);
    }
    EXPECT_EQ(r.ReadString("LastA"), std::to_string(kWrites - 1));
    EXPECT_EQ(r.ReadString("LastB"), std::to_string(kWrites - 1));
    TRegKeyInfo info;
    ASSERT_TRUE(r.GetKeyInfo(info));
    EXPECT_EQ(info.NumValues, 2 * kWrites + 3);
    EXPECT_TRUE(Registry::IsValidHive(ReadFile(HiveFile())));
}

} // namespace
} // namespace registry_test
