// The one writer of files that must never be left half-written: refusals before anything is written,
// errors that name the file and the reason, and temporary files of dead writers swept away while those
// of live writers stay.
#include "platform/rtl/safefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace safefile_test {

namespace {

namespace fs = std::filesystem;

// Each test gets a folder of its own, which starts empty. That lets the tests compare the complete
// listing, so a temporary left behind by a writer shows up as an extra name.
class SafeFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array, and FFolder can only be taken from it after the call.
        char pattern[] = "/tmp/kelvor-safefile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FFolder = pattern;
        FTarget = (FFolder / "data.bin").string();
    }
    void TearDown() override {
        // The overload with an error code keeps a failed removal from throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(FFolder, ec);
    }
    void Put(const std::string& Bytes) const {
        std::ofstream out(FTarget, std::ios::binary | std::ios::trunc);
        out << Bytes;
    }
    std::string Get() const {
        std::ifstream in(FTarget, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Directory iteration has no defined order, hence the sort. Names that begin with a dot are
    // included, so hidden temporaries are seen too.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(FFolder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Runs Body in a child process and gives its exit code (-1 when it did not exit).
    template <typename F> static int InChild(F Body) {
        // The child leaves through _exit, so it never returns into the test framework or runs the
        // fixture's teardown on the shared folder. A body that hangs is ended by SIGALRM after 30
        // seconds, which the parent reports as -1.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(30);
            ::_exit(Body());
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path FFolder;
    AnsiString FTarget;
};

TEST_F(SafeFile, ReplacesWholeOrNotAtAll) {
    Put("old");
    {
        TSafeFileWriter w(FTarget);
        w.Stream()->WriteBuffer("new", 3);
        EXPECT_EQ(Get(), "old");
    } // never committed
    EXPECT_EQ(Get(), "old");
    // Only the target is left, so destroying the uncommitted writer also removed its temporary.
    EXPECT_EQ(Listing(), std::vector<std::string>{"data.bin"});
    Safefile::ReplaceFile(FTarget, "new", 3);
    EXPECT_EQ(Get(), "new");
    EXPECT_EQ(Listing(), std::vector<std::string>{"data.bin"});
}

TEST_F(SafeFile, RefusesReadOnlyFilesAndFolders) {
    Put("old");
    fs::permissions(FTarget, fs::perms::owner_read);
    try {
        TSafeFileWriter w(FTarget);
        FAIL() << "a read-only file was opened for replacing";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + FTarget + "\". The file is read-only");
    }
    // This form reports the refusal as an errno value instead of raising.
    EXPECT_EQ(Safefile::TryReplaceFile(FTarget, "x", 1), EACCES);
    fs::permissions(FTarget, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Get(), "old");
    fs::create_directory(FFolder / "sub");
    EXPECT_THROW(TSafeFileWriter((FFolder / "sub").string()), EFCreateError);
    // Neither refusal left a temporary next to the target or the folder.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"data.bin", "sub"}));
}

TEST_F(SafeFile, AFullDiskRaisesNamingTheFileAndKeepsTheOldOne) {
    Put("old");
    const AnsiString target = FTarget;
    // The limit holds for the whole process, so it is set in a child and the test runner keeps its
    // own. Exit codes: 0 for the right message, 1 when nothing was raised, 2 for a wrong message,
    // 3 when the limit could not be set.
    const int code = InChild([&] {
        // By default SIGXFSZ ends the process. When it is ignored, the write fails with EFBIG
        // instead, and that error can become the exception expected below.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
        try {
            // 200 bytes against a limit of 64, so the data cannot be written in full.
            const std::string bytes(200, 'x');
            Safefile::ReplaceFile(target, bytes.data(), bytes.size());
        } catch (const EWriteError& e) {
            return e.Message() == "Cannot write file \"" + target + "\". File too large" ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Get(), "old");
    EXPECT_EQ(Listing(), std::vector<std::string>{"data.bin"});
}

TEST_F(SafeFile, SweepsTheTemporariesOfDeadWritersOnly) {
    Put("old");
    const AnsiString target = FTarget;
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(InChild([&] {
                      // _exit skips the destructor of w, so each of the three children leaves one
                      // temporary behind.
                      TSafeFileWriter w(target);
                      w.Stream()->WriteBuffer("half", 4);
                      ::_exit(0); // the process ends before the rename, as under a kill
                      return 1;
                  }),
                  0);
    // Temporaries of another file and files that only look alike stay.
    std::ofstream(FFolder / ".other.bin.1.2.3.tmp") << "x";
    std::ofstream(FFolder / "data.bin.tmp") << "x";
    TSafeFileWriter live(target);
    live.Stream()->WriteBuffer("live", 4);
    // data.bin, three temporaries of dead children, the two lookalikes and the live temporary: 1 +
    // 3 + 2 + 1 = 7. The count also shows that opening the live writer swept nothing.
    EXPECT_EQ(Listing().size(), 7u);
    Safefile::RemoveStaleTemporaries(target);
    std::vector<std::string> expected{".other.bin.1.2.3.tmp", "data.bin", "data.bin.tmp",
                                      fs::path(live.TempName()).filename().string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listing(), expected);
    // The sweep must leave the live writer usable: its temporary can still take the place of the
    // target.
    live.Commit();
    EXPECT_EQ(Get(), "live");
    // A temporary has further fields between the target's name and the .tmp ending; the second
    // name has none and is refused.
    EXPECT_TRUE(Safefile::IsTemporaryOf(".data.bin.9.9.9.tmp", "data.bin"));
    EXPECT_FALSE(Safefile::IsTemporaryOf(".data.bin.tmp", "data.bin"));
}

} // namespace
} // namespace safefile_test
