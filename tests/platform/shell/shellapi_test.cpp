// Opening documents and addresses with the desktop's opener: the requests it refuses, and what the
// opener receives (a stand-in opener on the search path records its argument).
#include "platform/shell/shellapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace Shellapi;

namespace {

std::string ReadAll(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ShellExecuteTest : public testing::Test {
protected:
    void SetUp() override {
        FOldFolder = fs::current_path();
        const char* path = std::getenv("PATH");
        FOldPath = path ? path : "";
        Root = fs::temp_directory_path() / ("kelvor-shell-" + std::to_string(::getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root / "bin");
        fs::create_directories(Root / "cwd" / "Messages");
        fs::current_path(Root / "cwd");
        std::ofstream(Root / "cwd" / "Messages" / "260101-120000.TXT") << "text";
        // The stand-in opener appends each argument it receives to a file.
        const fs::path opener = Root / "bin" / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (Root / "opened").string()
                              << "'\n";
        fs::permissions(opener, fs::perms::owner_all);
        ::setenv("PATH", ((Root / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", FOldPath.c_str(), 1);
        fs::current_path(FOldFolder);
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    // What the opener received, once it wrote Lines lines (it runs in the background).
    std::string Opened(size_t Lines) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::string text;
        while (std::chrono::steady_clock::now() < end) {
            text = ReadAll(Root / "opened");
            if (size_t(std::count(text.begin(), text.end(), '\n')) >= Lines) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return text;
    }

    fs::path Root;

private:
    fs::path FOldFolder;
    std::string FOldPath;
};

} // namespace

TEST_F(ShellExecuteTest, FilesAndAddressesGoToTheOpener) {
    EXPECT_GT(ShellExecuteA(nullptr, "open", "Messages\\260101-120000.TXT", nullptr, nullptr, 1), 32);
    EXPECT_GT(ShellExecuteA(nullptr, nullptr, "https://kelvor.tolven.example/support", nullptr, ".\\", 1),
              32);
    EXPECT_GT(ShellExecuteA(nullptr, "open", "260101-120000.TXT", nullptr, "Messages", 1), 32);
    // The openers run side by side: their lines come in any order.
    const std::string file = (Root / "cwd" / "Messages" / "260101-120000.TXT").string();
    std::vector<std::string> lines;
    std::string text = Opened(3);
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{file, file, "https://kelvor.tolven.example/support"}));
}

TEST_F(ShellExecuteTest, RefusedRequestsStartNothing) {
    EXPECT_EQ(ShellExecuteA(nullptr, "open", "Messages\\missing.TXT", nullptr, nullptr, 1), SE_ERR_FNF);
    EXPECT_EQ(ShellExecuteA(nullptr, "open", "x.TXT", nullptr, "no-such-folder", 1), SE_ERR_PNF);
    EXPECT_EQ(ShellExecuteA(nullptr, "print", "Messages\\260101-120000.TXT", nullptr, nullptr, 1),
              SE_ERR_NOASSOC);
    EXPECT_EQ(ShellExecuteA(nullptr, "open", nullptr, nullptr, nullptr, 1), SE_ERR_FNF);
    // No opener installed.
    ::setenv("PATH", (Root / "nothing").c_str(), 1);
    EXPECT_EQ(ShellExecuteA(nullptr, "open", "Messages\\260101-120000.TXT", nullptr, nullptr, 1),
              SE_ERR_NOASSOC);
    EXPECT_FALSE(fs::exists(Root / "opened"));
}

TEST_F(ShellExecuteTest, TheHookAnswersInsteadOfTheOpener) {
    TShellExecuteRequest seen;
    ShellExecuteHook = [&](const TShellExecuteRequest& Request) {
        seen = Request;
        return intptr_t(42);
    };
    EXPECT_EQ(ShellExecuteA(nullptr, "open", "Messages\\missing.TXT", "p", "d", 3), 42);
    ShellExecuteHook = nullptr;
    EXPECT_EQ(seen.Operation, "open");
    EXPECT_EQ(seen.File, "Messages\\missing.TXT");
    EXPECT_EQ(seen.Parameters, "p");
    EXPECT_EQ(seen.Directory, "d");
    EXPECT_EQ(seen.ShowCmd, 3);
    EXPECT_FALSE(fs::exists(Root / "opened"));
}
