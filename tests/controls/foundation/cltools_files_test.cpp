/*
 * Checks the file-name, folder and file helpers, together with the two stream classes that sit
 * over a named file and over a caller's memory block. Name tests are plain tables or calls that
 * need no files of their own. Tests that touch the disk use a fixture which gives each test an
 * empty scratch folder and removes it afterwards, so they build their trees there and then look at
 * the disk through std::filesystem rather than through the helpers alone. The environment test
 * changes variables of the whole process, so it must finish its clean-up before other tests ask
 * for the same folders.
 */
#include "controls/foundation/cltools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace cltools_files_test {

using namespace Cltools;
namespace fs = std::filesystem;

namespace {

// Dir holds the scratch folder without a trailing slash. D() gives the same folder with one, so a
// test can append a name directly and can also try both spellings.
class ClFiles : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep test processes that run side by side out
        // of each other's folders.
        Dir = fs::temp_directory_path() / ("clfiles-" + std::to_string(getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder under a reused process id. Removing a
        // missing folder is no error, so the normal case passes too.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    // The temporary stream is closed at the end of the statement, so the text is in the file when
    // Touch returns.
    static void Touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }
    AnsiString D() const { return Dir.string() + "/"; }
    fs::path Dir;
};

// A separator already at the end is kept, whichever kind it is. Otherwise the path decides: "/tmp"
// gains a slash, while "abc" and the mixed "a/b\c" gain a backslash.
TEST(ClFileNames, TrailingSeparators) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},          {"C:\\a", "C:\\a\\"}, {"C:\\a/", "C:\\a/"},  {"C:\\a\\", "C:\\a\\"},
                 {"/tmp", "/tmp/"}, {"abc", "abc\\"},     {"a/b\\c", "a/b\\c\\"}};
    for (const auto& c : cases) {
        EXPECT_EQ(IncludeTrailingBackslash2(c.in), c.out) << c.in;
        EXPECT_EQ(AppendSlash(c.in), c.out) << c.in;
    }
}

// An empty name passes, and so does a byte above the ASCII range. Control characters, both
// separators and the wildcard characters are refused.
TEST(ClFileNames, Validity) {
    const struct {
        const char* name;
        bool valid;
    } cases[] = {{"", true},           {"a:b", false}, {"a\tb", false}, {"caf\xE9.txt", true},
                 {"x\"y", false},      {"a*b", false}, {"a/b", false},  {"a<b", false},
                 {"a>b", false},       {"a?b", false}, {"a\\b", false}, {"a|b", false},
                 {"ok name.txt", true}};
    for (const auto& c : cases)
        EXPECT_EQ(FileNameValid(c.name), c.valid) << c.name;
}

TEST(ClFileNames, UniqueTemporaryNames) {
    // 8-4-4-4-12 lower-case hexadecimal digits, version 4.
    auto isGuid = [](const AnsiString& t) {
        // The length is tested first so that index 14 exists. It is the first digit of the third
        // group: 8 digits, a dash, 4 digits and a dash come before it.
        if (t.size() != 36 || t[14] != '4') return false;
        for (size_t i = 0; i < t.size(); ++i) {
            bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? t[i] != '-' : !((t[i] >= '0' && t[i] <= '9') || (t[i] >= 'a' && t[i] <= 'f')))
                return false;
        }
        return true;
    };
    std::set<AnsiString> seen;
    for (int i = 0; i < 2000; ++i) {
        AnsiString name = GetTempFile("");
        // The folder must be an exact prefix, because the next line cuts off that many characters
        // and takes the rest as the unique part.
        ASSERT_EQ(name.compare(0, GetTempDir().size(), GetTempDir()), 0) << name;
        AnsiString tail = name.substr(GetTempDir().size());
        ASSERT_TRUE(isGuid(tail)) << tail;
        ASSERT_TRUE(seen.insert(name).second) << "repeated " << name;
        ASSERT_FALSE(fs::exists(name)); // no file is made
    }
    // A given folder is used as it stands, its case kept.
    EXPECT_EQ(GetTempFile("/Some/Folder/").compare(0, 13, "/Some/Folder/"), 0);
}

TEST(ClFileNames, SystemFolders) {
    AnsiString temp = GetTempDir();
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), '/');
    // Together with the line before, this asks for exactly one slash at the end.
    EXPECT_NE(temp.substr(0, temp.size() - 1).back(), '/');
    for (const AnsiString& f : {GetWindowsDir(), GetSystemDir(), GetModulePath()}) {
        ASSERT_FALSE(f.empty());
        EXPECT_EQ(f.back(), '/');
        EXPECT_TRUE(DirExists(f)) << f;
    }
    // A path that exists comes back unchanged, and one that does not gives an empty string. An
    // unknown folder number also gives an empty string instead of raising.
    EXPECT_EQ(GetShortPath(GetTempDir()), GetTempDir());
    EXPECT_EQ(GetShortPath("/no/such/path/here"), "");
    EXPECT_EQ(GetSpecialFolder(0x7777), "");
}

TEST(ClFileNames, XdgFoldersStandInForTheShellFolders) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because the setenv calls below may invalidate the pointer from getenv.
    // After that the pointer is only compared with null, which tells an unset variable from an
    // empty one.
    std::string keep = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg-home", 1);
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), "/tmp/cfg-home");
    // The general lookup returns the value as set, while the named helper adds the trailing slash.
    EXPECT_EQ(GetUserAppDataFolder(), "/tmp/cfg-home/");
    // A relative value does not count, so the lookup falls back to .config below the profile
    // folder.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(GetSpecialFolder(CSIDL_APPDATA), GetSpecialFolder(CSIDL_PROFILE) + "/.config");
    // The list is split at the colons and the first absolute entry wins: "rel" is passed over and
    // "/usr/share/x" is taken before "/usr/share".
    setenv("XDG_DATA_DIRS", "rel:/usr/share/x:/usr/share", 1);
    EXPECT_EQ(GetCommonAppDataFolder(), "/usr/share/x/");
    if (saved)
        setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_DIRS");
    EXPECT_EQ(GetUserLocalAppDataFolder().back(), '/');
}

TEST_F(ClFiles, SizesDatesAndCreation) {
    Touch(Dir / "f.txt", "12345");
    EXPECT_EQ(GetFileSize(D() + "f.txt"), 5);
    // A folder gives -1 just as a missing file does, which leaves 0 free to mean an empty file.
    EXPECT_EQ(GetFileSize(D()), -1);
    EXPECT_EQ(GetFileSize(D() + "missing"), -1);
    EXPECT_EQ(FileDateTime(D() + "missing"), 0);
    // Times are counted in days, so 2.0 / 86400 is two seconds. The small extra term absorbs
    // rounding.
    EXPECT_NEAR(FileDateTime(D() + "f.txt"), Sysutils::Now(), 2.0 / 86400 + 1e-6);

    EXPECT_TRUE(CreateFile(D() + "f.txt"));
    EXPECT_EQ(GetFileSize(D() + "f.txt"), 5); // an existing file is kept as it is
    EXPECT_TRUE(CreateFile(D() + "new.txt"));
    EXPECT_EQ(GetFileSize(D() + "new.txt"), 0);
    // Missing parent folders are not made; the call reports failure instead.
    EXPECT_FALSE(CreateFile(D() + "no/such/folder/x.txt"));
}

TEST_F(ClFiles, FolderTests) {
    EXPECT_TRUE(DirExists(D()));
    EXPECT_EQ(DirExists(Dir.string()), DirExists(D()));
    // A backslash is understood as a separator here too, although the file system itself would
    // take it as part of a name.
    EXPECT_TRUE(DirExists(Dir.string() + "\\"));
    EXPECT_FALSE(DirExists(D() + "nope"));
    Touch(Dir / "file");
    EXPECT_FALSE(DirExists(D() + "file"));

    // The whole missing chain is made, with the second argument as its last folder. The backslash
    // form below must give real nested folders, not one folder with backslashes in its name.
    EnsureDirExists(D() + "a/b/c", "d");
    EXPECT_TRUE(fs::is_directory(Dir / "a/b/c/d"));
    EnsureDirExists(Dir.string() + "\\x\\y\\", "z");
    EXPECT_TRUE(fs::is_directory(Dir / "x/y/z"));
}

TEST_F(ClFiles, EnsureValidFileName) {
    AnsiString result;
    EnsureValidFileName(Dir.string(), "good.txt", result);
    EXPECT_EQ(result, D() + "good.txt");
    EXPECT_TRUE(fs::exists(result)); // made while testing that it can be made

    // Linux file systems commonly stop at 255 bytes for a name, so 300 makes the trial creation
    // fail. The result is then a 36-character replacement name in the same folder, and unlike the
    // accepted name it is not created.
    AnsiString refused(300, 'n'); // longer than any name the file system takes
    EnsureValidFileName(Dir.string(), refused, result);
    EXPECT_EQ(result.compare(0, D().size(), D()), 0);
    EXPECT_EQ(result.size(), D().size() + 36);
    EXPECT_FALSE(fs::exists(result));
}

// Links are placed at two depths and point to a folder, a file and nothing. Purging must remove
// the links themselves without following them, so both files outside have to survive.
TEST_F(ClFiles, PurgeDirLeavesLinkTargetsIntact) {
    fs::path outside = Dir / "outside";
    fs::create_directories(outside / "deep");
    Touch(outside / "keep.txt");
    Touch(outside / "deep" / "keep2.txt");

    fs::path victim = Dir / "victim";
    fs::create_directories(victim / "sub" / "subsub");
    Touch(victim / "a.txt");
    Touch(victim / ".hidden");
    Touch(victim / "sub" / "b.txt");
    Touch(victim / "sub" / "subsub" / "c.txt");
    fs::create_directory_symlink(outside, victim / "dirlink");
    fs::create_directory_symlink(outside, victim / "sub" / "dirlink2");
    fs::create_symlink(outside / "keep.txt", victim / "filelink");
    fs::create_symlink(Dir / "nowhere", victim / "dangling");

    EXPECT_TRUE(PurgeDir(victim.string()));
    EXPECT_TRUE(fs::exists(victim));
    // This counts directory entries, so a dangling link left behind would be noticed, whereas
    // fs::exists follows the link and would call it missing.
    EXPECT_TRUE(fs::is_empty(victim));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "deep" / "keep2.txt"));
    // Purging an already empty folder succeeds, and so does purging one that does not exist.
    EXPECT_TRUE(PurgeDir(victim.string() + "/"));
    EXPECT_TRUE(PurgeDir(D() + "does-not-exist"));
}

TEST_F(ClFiles, PurgeDirStopsAtTheFirstFailure) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may delete in a read-only folder";
    fs::path victim = Dir / "victim";
    fs::create_directories(victim / "locked");
    Touch(victim / "locked" / "f");
    // Without write permission the folder can still be listed, but the file in it cannot be
    // deleted.
    fs::permissions(victim / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(PurgeDir(victim.string()));
    // The rights must be given back, or the fixture could not delete the scratch folder.
    fs::permissions(victim / "locked", fs::perms::owner_all);
}

TEST_F(ClFiles, NamedFileStream) {
    AnsiString name = D() + "named.bin";
    TNamedFileStream s(name, fmCreate);
    EXPECT_EQ(s.GetFileName(), name);
    EXPECT_THROW(TNamedFileStream(D() + "missing.bin", fmOpenRead), EFOpenError);
}

TEST(ClDirectMemoryStream, NeverTouchesTheCallersBlockBeyondItsEnd) {
    char block[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    char guard[8];
    std::memcpy(guard, block, 8);
    {
        TDirectMemoryStream s;
        // The stream covers 6 of the 8 bytes, so 'g' and 'h' lie just past its end and would show
        // a write that ran over.
        s.SetPointer(block, 6);
        EXPECT_EQ(s.GetPosition(), 0);
        EXPECT_EQ(s.GetSize(), 6);
        char buf[8] = {};
        EXPECT_EQ(s.Read(buf, 8), 6);
        EXPECT_EQ(std::string(buf, 6), "abcdef");
        s.SetPosition(1);
        s.WriteBuffer("XY", 2); // inside the block: written in place
        EXPECT_EQ(std::string(block, 8), "aXYdefgh");
        // Writing 3 bytes from position 5 would end at 8, past the size of 6. The write is refused
        // as a whole: even the one byte that would fit stays unchanged.
        s.SetPosition(5);
        EXPECT_THROW(s.WriteBuffer("123", 3), EStreamError); // past its end
        EXPECT_EQ(std::string(block, 8), "aXYdefgh");
        EXPECT_EQ(s.GetMemory(), static_cast<void*>(block));
        // The caller's block cannot grow, so a larger size raises while a smaller one is accepted.
        EXPECT_THROW(s.SetSize(100), EStreamError);
        s.SetSize(3); // shrinking only changes the size
        EXPECT_EQ(s.GetSize(), 3);
        EXPECT_EQ(s.GetMemory(), static_cast<void*>(block));

        s.SetPointer(nullptr, 0); // detached: an ordinary stream of its own from now on
        EXPECT_EQ(s.GetSize(), 0);
        s.WriteBuffer("0123456789", 10);
        EXPECT_NE(s.GetMemory(), static_cast<void*>(block));
        s.SetPointer(block, 8); // laid over the block again; its own memory is still freed later
    }                           // the stream goes without freeing the caller's block
    EXPECT_EQ(std::string(block, 8), "aXYdefgh");
}

} // namespace
} // namespace cltools_files_test
