/*
 * Runs the Sysutils file routines against the real file system, and the path functions on plain
 * strings. Tests built on FilesTest work with relative names inside a folder of their own, which
 * MakeFile fills and Find searches. Where a call fails, its result is checked first and
 * GetLastError straight after, before another call can replace the code. Sysutils takes names with
 * either separator, while the direct calls to chmod and stat bypass it and are given forward
 * slashes only. The mask matcher test uses no fixture: it makes its own folder and addresses it by
 * full path.
 */
#include "platform/rtl/sysutils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace files_test {

using namespace Sysutils;

namespace {

// Each test works in a fresh folder that is also the current folder, as the receiver works relative to
// its working folder; the previous current folder comes back afterwards.
class FilesTest : public ::testing::Test {
protected:
    // The current folder belongs to the whole process, so it is saved before anything else, and
    // these tests cannot run side by side in one process.
    void SetUp() override {
        FOldDir = GetCurrentDir();
        static int counter = 0;
        // The process id separates test runs going on at the same time, and the counter separates
        // the tests within one run, so no test meets files left by another.
        FDir = GetTempPath() + "kelvor-files-" + IntToStr(getpid()) + "-" + IntToStr(++counter);
        ASSERT_TRUE(ForceDirectories(FDir));
        ASSERT_TRUE(SetCurrentDir(FDir));
        FDir = GetCurrentDir(); // the real path, should the temporary folder be reached through a link
    }
    // Leaves the folder before removing it. The overload with an error code does not throw, so a
    // failed cleanup does not fail the test.
    void TearDown() override {
        SetCurrentDir(FOldDir);
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }

    // Creates a file with the given content (names may use backslashes).
    static void MakeFile(const AnsiString& Name, const AnsiString& Content = "x") {
        // A failing ASSERT returns from this helper only. The calling test goes on and then fails
        // on whatever needed the file.
        int h = FileCreate(Name);
        ASSERT_GE(h, 0) << Name;
        ASSERT_EQ(FileWrite(h, Content.data(), static_cast<int32_t>(Content.size())),
                  static_cast<int32_t>(Content.size()));
        FileClose(h);
    }

    // The names FindFirst/FindNext give for a mask and attributes, in the order given.
    static std::vector<AnsiString> Find(const AnsiString& Mask, int32_t Attr) {
        std::vector<AnsiString> names;
        TSearchRec f;
        // FindFirst returns 0 together with the first match already filled in, hence the loop that
        // stores a name before it asks for the next one.
        if (FindFirst(Mask, Attr, f) == 0) {
            do
                names.push_back(f.Name);
            while (FindNext(f) == 0);
        }
        FindClose(f);
        return names;
    }

    AnsiString FOldDir, FDir;
};

using Names = std::vector<AnsiString>;

} // namespace

TEST_F(FilesTest, ExistenceAndFolders) {
    EXPECT_FALSE(FileExists("Messages\\a.TXT"));
    EXPECT_TRUE(CreateDir("Messages"));
    EXPECT_FALSE(CreateDir("Messages"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    MakeFile("Messages\\a.TXT");
    EXPECT_TRUE(FileExists("Messages\\a.TXT"));
    EXPECT_TRUE(FileExists("Messages/a.TXT"));
    EXPECT_TRUE(FileExists(".\\Messages\\a.TXT"));
    EXPECT_FALSE(FileExists("Messages\\A.TXT")); // names keep their case
    EXPECT_FALSE(FileExists("Messages"));
    EXPECT_TRUE(DirectoryExists("Messages"));
    EXPECT_TRUE(DirectoryExists("Messages\\"));
    EXPECT_FALSE(DirectoryExists("Messages\\a.TXT"));
    EXPECT_FALSE(FileExists(""));

    // The order matters from here on: the folder can go only after the file inside it has been
    // deleted, and DeleteFile does not remove folders.
    EXPECT_FALSE(RemoveDir("Messages")); // not empty
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(DeleteFile("Messages"));
    EXPECT_TRUE(DeleteFile("Messages\\a.TXT"));
    EXPECT_FALSE(DeleteFile("Messages\\a.TXT"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(RemoveDir("Messages"));
    EXPECT_FALSE(DirectoryExists("Messages"));

    // Creates the missing levels in one call. Folders that already exist, with or without a
    // trailing separator, count as success.
    EXPECT_TRUE(ForceDirectories("a\\b\\c"));
    EXPECT_TRUE(DirectoryExists("a/b/c"));
    EXPECT_TRUE(ForceDirectories("a\\b\\c\\"));
    EXPECT_TRUE(ForceDirectories(FDir + "/x/y"));
    MakeFile("plain");
    // A plain file stands where a parent folder would be needed, which gives false. An empty name
    // is treated as a misuse and throws instead.
    EXPECT_FALSE(ForceDirectories("plain\\sub"));
    EXPECT_THROW(ForceDirectories(""), EInOutError);
}

// POSIX rename would silently replace the target. Here an existing target makes the call fail, and
// the source keeps its name, as the second, successful rename shows.
TEST_F(FilesTest, RenameRefusesToReplace) {
    MakeFile("old.txt", "1");
    MakeFile("taken.txt", "2");
    EXPECT_FALSE(RenameFile("old.txt", "taken.txt"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(FileSize("taken.txt"), 1);
    EXPECT_TRUE(RenameFile("old.txt", "new.txt"));
    EXPECT_FALSE(FileExists("old.txt"));
    EXPECT_TRUE(FileExists("new.txt"));
    EXPECT_FALSE(RenameFile("missing", "other"));
}

// A file written beside another to replace it takes the old one's permissions; with nothing to
// replace it keeps its own.
TEST_F(FilesTest, KeepFileModeAndOwnerTakesTheOldFilesPermissions) {
    // None of these modes is 0644, the mode new.txt is given before each call, so a call that did
    // nothing would be noticed. The mask 07777 strips the file type bits from st_mode.
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755)}) {
        MakeFile("old.txt", "1");
        MakeFile("new.txt", "2");
        ASSERT_EQ(::chmod("old.txt", mode), 0);
        ASSERT_EQ(::chmod("new.txt", 0644), 0);
        EXPECT_TRUE(KeepFileModeAndOwner("old.txt", "new.txt"));
        struct stat st {};
        ASSERT_EQ(::stat("new.txt", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    // The last round left new.txt at 0755, so it is set back to a known mode before checking that
    // a missing old file changes nothing.
    ASSERT_EQ(::chmod("new.txt", 0644), 0);
    EXPECT_TRUE(KeepFileModeAndOwner("missing.txt", "new.txt"));
    EXPECT_TRUE(KeepFileModeAndOwner("missing\\deeper.txt", "new.txt"));
    struct stat st {};
    ASSERT_EQ(::stat("new.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // A missing old file is fine, but a missing new file is a failure, as there is nothing to
    // apply the permissions to.
    EXPECT_FALSE(KeepFileModeAndOwner("old.txt", "missing.txt"));
}

TEST_F(FilesTest, FindFirstMasksAndAttributes) {
    ASSERT_TRUE(CreateDir("Messages"));
    for (const char* n : {"260101-120000.TXT", "251231-235959-AB_C.TXT", "260101-080000.PNG",
                          "260101-080000.txt", "notes.doc", "README", ".hidden", "a.b.txt", "x.tx"})
        MakeFile(AnsiString("Messages\\") + n, "12345");
    ASSERT_TRUE(CreateDir("Messages\\Sub"));
    const int32_t files = faReadOnly | faHidden | faSysFile | faArchive;

    // The mask is split into adjacent literals because two question marks followed by a dash form
    // a trigraph in older C++ standards. Results come sorted by name without regard to case, so
    // .PNG stands before .txt.
    EXPECT_EQ(Find("Messages\\??????"
                   "-??????.???",
                   files),
              (Names{"260101-080000.PNG", "260101-080000.txt", "260101-120000.TXT"}));
    EXPECT_EQ(Find("Messages\\??????"
                   "-??????"
                   "-????.TXT",
                   files),
              (Names{"251231-235959-AB_C.TXT"}));
    EXPECT_EQ(Find("Messages\\*.TXT", 0), Find("Messages\\*.txt", 0)); // letters match without case
    EXPECT_EQ(Find("Messages\\*.txt", 0),
              (Names{"251231-235959-AB_C.TXT", "260101-080000.txt", "260101-120000.TXT", "a.b.txt"}));
    // "?" may match nothing at the end, and a name without extension has an empty one.
    EXPECT_EQ(Find("Messages\\*.???", 0).size(), 8u);
    EXPECT_EQ(Find("Messages\\*.", 0), (Names{"README"}));
    // "*.*" also takes README, which has no dot. The hidden file is missing because faHidden was
    // not asked for.
    EXPECT_EQ(Find("Messages\\*.*", 0),
              (Names{"251231-235959-AB_C.TXT", "260101-080000.PNG", "260101-080000.txt", "260101-120000.TXT",
                     "a.b.txt", "notes.doc", "README", "x.tx"}));
    Names all = Find("Messages\\*", faAnyFile);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], ".");
    EXPECT_EQ(all[1], "..");
    EXPECT_NE(std::find(all.begin(), all.end(), ".hidden"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "Sub"), all.end());
    // The two dot entries, nine files and Sub: 2 + 9 + 1 = 12. With faDirectory alone, .hidden
    // drops out and 11 remain.
    EXPECT_EQ(all.size(), 12u);
    Names dirsAndFiles = Find("Messages\\*", faDirectory);
    EXPECT_EQ(dirsAndFiles,
              (Names{".", "..", "251231-235959-AB_C.TXT", "260101-080000.PNG", "260101-080000.txt",
                     "260101-120000.TXT", "a.b.txt", "notes.doc", "README", "Sub", "x.tx"}));

    // Literal names are looked up exactly.
    EXPECT_EQ(Find("Messages\\README", faAnyFile), (Names{"README"}));
    EXPECT_EQ(Find("Messages", faDirectory), (Names{"Messages"}));
    EXPECT_EQ(Find("Messages", 0), Names{}); // a folder needs faDirectory

    TSearchRec f;
    // A name without wildcards must match in case, so "readme" does not find README although a
    // mask would. A missing folder and a folder without a match give different codes.
    EXPECT_EQ(FindFirst("Messages\\readme", faAnyFile, f), static_cast<int>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirst("Nope\\*.*", faAnyFile, f), static_cast<int>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(FindFirst("Messages\\*.zzz", faAnyFile, f), static_cast<int>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirst("Messages\\", faAnyFile, f), static_cast<int>(ERROR_FILE_NOT_FOUND));

    ASSERT_EQ(FindFirst("Messages\\260101-120000.TXT", files, f), 0);
    EXPECT_EQ(f.Size, 5);
    EXPECT_EQ(f.Attr, faArchive);
    EXPECT_EQ(f.Time, FileAge("Messages\\260101-120000.TXT"));
    // A literal name has just one match. Asking again after the end keeps giving the same code.
    EXPECT_EQ(FindNext(f), static_cast<int>(ERROR_NO_MORE_FILES));
    EXPECT_EQ(FindNext(f), static_cast<int>(ERROR_NO_MORE_FILES));
    FindClose(f);

    ASSERT_EQ(FindFirst("Messages\\Sub", faDirectory, f), 0);
    EXPECT_EQ(f.Attr & faDirectory, faDirectory);
    FindClose(f);
    ASSERT_EQ(FindFirst("Messages\\.hidden", faHidden, f), 0);
    EXPECT_EQ(f.Attr & faHidden, faHidden);
    FindClose(f);

    ASSERT_EQ(chmod("Messages/README", 0444), 0);
    // Attributes of 0 still find a read-only file. Of the kinds tried here, only hidden files and
    // folders have to be asked for.
    ASSERT_EQ(FindFirst("Messages\\READ*", 0, f), 0);
    EXPECT_EQ(f.Attr, faReadOnly | faArchive);
    FindClose(f);
    EXPECT_EQ(FileGetAttr("Messages\\README"), faReadOnly | faArchive);
    // Setting no attributes gives back the write permission that the chmod took away, so only
    // faArchive is reported afterwards.
    EXPECT_EQ(FileSetAttr("Messages\\README", 0), 0);
    EXPECT_EQ(FileGetAttr("Messages\\README"), faArchive);
    EXPECT_EQ(FileGetAttr("Messages\\"), faDirectory);
    EXPECT_EQ(FileGetAttr("missing"), -1);
}

TEST_F(FilesTest, AgeSizeAndDates) {
    EXPECT_EQ(FileAge("missing"), -1);
    EXPECT_EQ(FileSize("missing"), -1);
    ASSERT_TRUE(CreateDir("dir"));
    EXPECT_EQ(FileAge("dir"), -1);
    EXPECT_EQ(FileSize("dir"), -1);
    MakeFile("f.bin", "0123456789");
    EXPECT_EQ(FileSize("f.bin"), 10);

    // A whole second, with no milliseconds, so the time read back can be compared for equality.
    const int32_t age = DateTimeToFileDate(EncodeDate(2004, 3, 5) + EncodeTime(14, 7, 8, 0));
    EXPECT_EQ(FileSetDate("f.bin", age), 0);
    EXPECT_EQ(FileAge("f.bin"), age);
    TDateTime when;
    ASSERT_TRUE(FileAge("f.bin", when));
    EXPECT_EQ(when, EncodeDate(2004, 3, 5) + EncodeTime(14, 7, 8, 0));
    EXPECT_FALSE(FileAge("missing", when));
    // Returns the error code itself, unlike FileAge and FileSize, which give -1 for a missing
    // file.
    EXPECT_EQ(FileSetDate("missing", age), static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
    int h = FileOpen("f.bin", fmOpenRead);
    ASSERT_GE(h, 0);
    EXPECT_EQ(FileGetDate(h), age);
    FileClose(h);

    // A new file is dated now.
    MakeFile("now.txt");
    TDateTime t;
    ASSERT_TRUE(FileAge("now.txt", t));
    // The difference of two TDateTime values is in days, so it is scaled to seconds. A minute of
    // tolerance allows for a slow machine.
    EXPECT_LT(std::abs(t - Now()) * SecsPerDay, 60);
}

TEST_F(FilesTest, LowLevelHandles) {
    int h = FileCreate("data.bin");
    ASSERT_GE(h, 0);
    EXPECT_EQ(FileWrite(h, "abcdefghij", 10), 10);
    // The last argument is the origin: 0 for the start, 1 for the current position, 2 for the end.
    // From position 2, reading three bytes leads to 5, and -1 from there gives 4. A target before
    // the start, or an unknown origin, gives -1.
    EXPECT_EQ(FileSeek(h, 0, 2), 10);
    EXPECT_EQ(FileSeek(h, 2, 0), 2);
    char buf[8] = {};
    EXPECT_EQ(FileRead(h, buf, 3), 3);
    EXPECT_EQ(AnsiString(buf, 3), "cde");
    EXPECT_EQ(FileSeek(h, -1, 1), 4);
    EXPECT_EQ(FileSeek(h, -100, 1), -1);
    EXPECT_EQ(FileSeek(h, 0, 7), -1);
    FileClose(h);

    h = FileOpen("data.bin", fmOpenRead | fmShareDenyNone);
    ASSERT_GE(h, 0);
    EXPECT_EQ(FileRead(h, buf, 8), 8);
    // Of ten bytes, eight are gone, so only two come back. At the end of the file a read gives 0,
    // which is not an error.
    EXPECT_EQ(FileRead(h, buf, 8), 2);
    EXPECT_EQ(FileRead(h, buf, 8), 0);
    EXPECT_EQ(FileWrite(h, "x", 1), -1); // opened for reading only
    FileClose(h);

    // Opening for writing does not cut the file off, so XY replaces only the first two bytes and
    // cd is still behind them.
    h = FileOpen("data.bin", fmOpenReadWrite | fmShareExclusive);
    ASSERT_GE(h, 0);
    EXPECT_EQ(FileWrite(h, "XY", 2), 2);
    FileClose(h);
    h = FileOpen("data.bin", fmOpenRead);
    EXPECT_EQ(FileRead(h, buf, 4), 4);
    EXPECT_EQ(AnsiString(buf, 4), "XYcd");
    FileClose(h);

    EXPECT_EQ(FileOpen("missing.bin", fmOpenRead), -1);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(CreateDir("folder"));
    // A folder cannot be opened as a file and is reported as access denied. Creating a file in a
    // missing folder gives "file not found", not the path code that FindFirst uses.
    EXPECT_EQ(FileOpen("folder", fmOpenRead), -1);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(FileCreate("nofolder\\x.bin"), -1);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Paths, PartsKeepTheCallersSeparators) {
    struct Case {
        const char* Name;
        const char* Path;
        const char* Dir;
        const char* File;
        const char* Ext;
    };
    // Only the last dot of the file name starts an extension, so file.tar.gz gives .gz, and the
    // dot in the folder a.b does not count. ExtractFileDir drops the final separator except for
    // the root, where "/" stays. A name like .bashrc is all extension.
    const Case cases[] = {
        {"Messages\\a.TXT", "Messages\\", "Messages", "a.TXT", ".TXT"},
        {".\\KELVOR.INI", ".\\", ".", "KELVOR.INI", ".INI"},
        {"/tmp/x/file.tar.gz", "/tmp/x/", "/tmp/x", "file.tar.gz", ".gz"},
        {"a.b\\c", "a.b\\", "a.b", "c", ""},
        {"/a", "/", "/", "a", ""},
        {"noext", "", "", "noext", ""},
        {"dir/", "dir/", "dir", "", ""},
        {".bashrc", "", "", ".bashrc", ".bashrc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.Name), c.Path) << c.Name;
        EXPECT_EQ(ExtractFileDir(c.Name), c.Dir) << c.Name;
        EXPECT_EQ(ExtractFileName(c.Name), c.File) << c.Name;
        EXPECT_EQ(ExtractFileExt(c.Name), c.Ext) << c.Name;
    }
    EXPECT_EQ(ChangeFileExt("x\\a.TXT", ".PNG"), "x\\a.PNG");
    EXPECT_EQ(ChangeFileExt("a", ".x"), "a.x");
    EXPECT_EQ(ChangeFileExt("a.b\\c", ".x"), "a.b\\c.x");
    EXPECT_EQ(ChangeFileExt("a.txt", ""), "a");

    // The separator added follows the style already used in the path: "C:\\a" gets a backslash,
    // and a path with no separator gets a slash. One that is already there, of either kind, is not
    // doubled.
    EXPECT_EQ(IncludeTrailingPathDelimiter("Messages"), "Messages/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\a"), "C:\\a\\");
    EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\a/"), "C:\\a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a\\"), "a");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a/"), "a");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("a"), "a");
    // The index counts from 1, so 2 is the backslash.
    EXPECT_TRUE(IsPathDelimiter("a\\b", 2));
    EXPECT_FALSE(IsPathDelimiter("a\\b", 1));

    EXPECT_EQ(NativePath(".\\KELVOR.INI"), "./KELVOR.INI");
    EXPECT_EQ(NativePath("Raw_Logs\\26-12-09.TXT"), "Raw_Logs/26-12-09.TXT");
    // Works on the text alone, so the folders need not exist. ".." removes the part before it but
    // cannot climb above the root, which makes "/a/../../b" into "/b". Doubled separators
    // collapse, a trailing one stays, and relative names are put behind the current folder.
    EXPECT_EQ(ExpandFileName("/a/b/../c/./d"), "/a/c/d");
    EXPECT_EQ(ExpandFileName("/a/../../b"), "/b");
    EXPECT_EQ(ExpandFileName("/a//b/"), "/a/b/");
    EXPECT_EQ(ExpandFileName(".\\KELVOR.INI"), GetCurrentDir() + "/KELVOR.INI");
    EXPECT_EQ(ExpandFileName("Messages\\..\\x"), GetCurrentDir() + "/x");
    EXPECT_EQ(ExpandFileName(""), "");
}

TEST_F(FilesTest, CurrentAndTemporaryFolders) {
    ASSERT_TRUE(CreateDir("inner"));
    ASSERT_TRUE(SetCurrentDir("inner"));
    EXPECT_EQ(GetCurrentDir(), FDir + "/inner");
    ASSERT_TRUE(SetCurrentDir(".."));
    EXPECT_EQ(GetCurrentDir(), FDir);
    EXPECT_FALSE(SetCurrentDir("missing"));

    const char* saved = getenv("TMPDIR");
    // Copied before the environment is changed, because setenv and unsetenv may invalidate the
    // pointer that getenv returned.
    AnsiString savedValue = saved != nullptr ? saved : "";
    setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ(GetTempPath(), "/var/tmp/");
    unsetenv("TMPDIR");
    EXPECT_EQ(GetTempPath(), "/tmp/");
    // If the variable was not set at first, the unsetenv above has already restored that state.
    if (saved != nullptr) setenv("TMPDIR", savedValue.c_str(), 1);

    std::set<AnsiString> names;
    // Each call creates an empty file, so later calls have to avoid names already taken. A name
    // has 3 letters of the prefix, 4 characters for the number and 4 for ".tmp", 11 in all, so
    // "kelvor" is cut to "kel".
    for (int i = 0; i < 300; ++i) {
        AnsiString n = GetTempFileName(FDir, "kelvor");
        ASSERT_FALSE(n.empty());
        EXPECT_TRUE(FileExists(n)) << n;
        EXPECT_EQ(FileSize(n), 0);
        EXPECT_EQ(ExtractFileName(n).substr(0, 3), "kel");
        EXPECT_EQ(ExtractFileExt(n), ".tmp");
        EXPECT_EQ(ExtractFileName(n).size(), 3u + 4u + 4u);
        EXPECT_TRUE(names.insert(n).second) << n;
    }
    // A number given by the caller is used as it is, 0x1F becoming 001F, and no file is created.
    // The two-letter prefix is not padded, and the separator at the end of the folder is not
    // doubled.
    AnsiString fixed = GetTempFileName(FDir + "/", "ab", 0x1F);
    EXPECT_EQ(fixed, FDir + "/ab001F.tmp");
    EXPECT_FALSE(FileExists(fixed));
    EXPECT_EQ(GetTempFileName("Nope", "x"), "");
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Search, WildcardEdgeCasesOfTheMaskMatcher) {
    // FindFirst's matching is easiest to see on a folder made for it.
    AnsiString dir = GetTempPath() + "kelvor-mask-" + IntToStr(getpid());
    ASSERT_TRUE(ForceDirectories(dir));
    for (const char* n : {"abc", "abc.", "ABC.def", "abcd.x", "ab.c.d"}) {
        int h = FileCreate(dir + "/" + n);
        ASSERT_GE(h, 0);
        FileClose(h);
    }
    auto find = [&](const char* mask) {
        Names names;
        TSearchRec f;
        if (FindFirst(dir + "\\" + mask, 0, f) == 0) {
            do
                names.push_back(f.Name);
            while (FindNext(f) == 0);
        }
        FindClose(f);
        return names;
    };
    // "abc.*" also takes abc, which has no extension, but not abcd.x. In "abc?" the question mark
    // matches nothing, which finds abc, but the name "abc." is not matched.
    EXPECT_EQ(find("abc.*"), (Names{"abc", "abc.", "ABC.def"}));
    EXPECT_EQ(find("ab?"), (Names{"abc"}));
    EXPECT_EQ(find("abc?"), (Names{"abc"}));
    EXPECT_EQ(find("*.d"), (Names{"ab.c.d"}));
    EXPECT_EQ(find("*.c.*"), (Names{"ab.c.d"}));
    EXPECT_EQ(find("a*d*"), (Names{"ab.c.d", "ABC.def", "abcd.x"}));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

} // namespace files_test
