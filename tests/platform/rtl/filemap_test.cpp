// Files mapped view by view, and the memory status with its test override.
#include "platform/rtl/filemap.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/mappedpages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace filemap_test {

namespace {

class FileMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() / ("filemap_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }
    size_t Entries() const {
        return size_t(
            std::distance(std::filesystem::directory_iterator(FDir), std::filesystem::directory_iterator()));
    }
    std::filesystem::path FDir;
};

} // namespace

TEST_F(FileMapTest, TemporaryFileHasNoNameButHoldsData) {
    TFileMapping f;
    ASSERT_TRUE(f.CreateTemporary(FDir.string(), "pximage", 3 * 65536));
    EXPECT_TRUE(f.IsOpen());
    EXPECT_TRUE(f.IsUnlinked());
    EXPECT_EQ(f.GetSize(), 3u * 65536);
    EXPECT_EQ(f.GetFileName().rfind((FDir / "pximage").string(), 0), 0u);
    EXPECT_EQ(Entries(), 0u);
    auto* a = static_cast<uint8_t*>(f.MapView(65536, 65536));
    auto* b = static_cast<uint8_t*>(f.MapView(0, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a[7], 0);
    a[7] = 99;
    EXPECT_EQ(b[65536 + 7], 99); // two views of one file see the same bytes
    EXPECT_EQ(f.GetViewCount(), 2u);
    f.UnmapView(a);
    f.UnmapView(a); // an unknown address is ignored
    EXPECT_EQ(f.GetViewCount(), 1u);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.GetViewCount(), 0u);
}

TEST_F(FileMapTest, ViewsOutsideTheFileOrOffTheGranularityFail) {
    TFileMapping f;
    EXPECT_EQ(f.MapView(0, 10), nullptr); // not open
    ASSERT_TRUE(f.CreateTemporary(FDir.string(), "t", 65536));
    EXPECT_EQ(f.MapView(4096, 10), nullptr);
    EXPECT_EQ(f.MapView(0, 65537), nullptr);
    EXPECT_EQ(f.MapView(65536, 0), nullptr); // nothing left to map
    EXPECT_EQ(Windows::GetLastError(), ERROR_INVALID_PARAMETER);
}

// A file that grows keeps its views, which go on reading and writing the same bytes (before, every
// growth unmapped them, and an owner of many views had to map them all again); a file that shrinks
// unmaps them. The bytes added read as zero and are reserved on disk.
TEST_F(FileMapTest, SetSizeKeepsDataAndZeroesTheGrowth) {
    const std::string name = (FDir / "grown.bin").string();
    TFileMapping f;
    ASSERT_TRUE(f.CreateNamed(name, 65536));
    auto* old = static_cast<uint8_t*>(f.MapView(0, 0));
    ASSERT_NE(old, nullptr);
    old[100] = 5;
    ASSERT_TRUE(f.SetSize(2 * 65536));
    EXPECT_EQ(f.GetViewCount(), 1u); // the view stays
    old[200] = 6;
    auto* p = static_cast<uint8_t*>(f.MapView(0, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[100], 5);
    EXPECT_EQ(p[200], 6);
    EXPECT_EQ(p[65536 + 100], 0);
    p[65536 + 100] = 7;
    ASSERT_TRUE(f.SetSize(5 * 65536));
    EXPECT_EQ(f.GetViewCount(), 2u);
    EXPECT_EQ(p[65536 + 100], 7);
    struct stat st {};
    ASSERT_EQ(::stat(name.c_str(), &st), 0);
    EXPECT_GE(uint64_t(st.st_blocks) * 512, 5u * 65536); // the whole file is reserved
    ASSERT_TRUE(f.SetSize(1000));
    EXPECT_EQ(f.GetSize(), 1000u);
    EXPECT_EQ(f.GetViewCount(), 0u); // a smaller file unmaps its views first
    ASSERT_TRUE(f.SetSize(3 * 65536));
    p = static_cast<uint8_t*>(f.MapView(0, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[100], 5);
    EXPECT_EQ(p[1000], 0);
    EXPECT_EQ(p[65536 + 100], 0); // cut off by the shrink, zero again
}

TEST_F(FileMapTest, NamedFileStaysUntilClose) {
    std::string name = (FDir / "named.bin").string();
    TFileMapping f;
    ASSERT_TRUE(f.CreateNamed(name, 5000));
    EXPECT_FALSE(f.IsUnlinked());
    EXPECT_TRUE(Sysutils::FileExists(name));
    EXPECT_EQ(std::filesystem::file_size(name), 5000u);
    f.Close();
    EXPECT_FALSE(Sysutils::FileExists(name));
}

// Without read-around, a view of a file whose pages were never touched maps only the pages it reads or
// writes, in a file made before the setting and in one made after it, after a growth too. With it, a
// read brought in the pages around (zeros) and a view of them mapped them all: 16 pages for one read in
// a 64 KB view, which its unmapping had to clear.
TEST_F(FileMapTest, WithoutReadAroundAViewMapsOnlyThePagesItTouches) {
    const long page = ::sysconf(_SC_PAGESIZE);
    ASSERT_GT(page, 0);
    TFileMapping f;
    ASSERT_TRUE(f.CreateTemporary(FDir.string(), "t", 16 * 65536));
    EXPECT_TRUE(f.GetReadAround());
    f.SetReadAround(false);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the file the setting came to" : "a file made after it, grown");
        if (round == 1) {
            ASSERT_TRUE(f.CreateTemporary(FDir.string(), "t", 4 * 65536));
            ASSERT_TRUE(f.SetSize(16 * 65536));
        }
        for (uint64_t slot : {7u, 8u, 3u}) {
            auto* v = static_cast<volatile uint8_t*>(f.MapView(slot * 65536, 65536));
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(v[0], 0);
            v[5 * page + 1] = 7;
            const int64_t mapped = Mappedpages::Present(const_cast<uint8_t*>(v), 65536);
            EXPECT_GE(mapped, 1) << slot;
            EXPECT_LE(mapped, 2) << slot;
            f.UnmapView(const_cast<uint8_t*>(v));
        }
        // A later view of a slot maps again only the pages touched before, not its neighbours'.
        auto* v = static_cast<volatile uint8_t*>(f.MapView(7 * 65536, 2 * 65536));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v[5 * page + 1], 7);
        EXPECT_EQ(v[65536 + 5 * page + 1], 7);
        const int64_t mapped = Mappedpages::Present(const_cast<uint8_t*>(v), 2 * 65536);
        EXPECT_GE(mapped, 2);
        EXPECT_LE(mapped, 4);
        f.UnmapView(const_cast<uint8_t*>(v));
    }
    EXPECT_FALSE(f.GetReadAround());
}

// Reading without a view gives the bytes views wrote (the pages are shared), within the file only.
TEST_F(FileMapTest, ReadGivesWhatViewsWroteWithinTheFile) {
    TFileMapping f;
    uint8_t buffer[16] = {};
    EXPECT_FALSE(f.Read(0, buffer, 1)); // no file
    ASSERT_TRUE(f.CreateTemporary(FDir.string(), "t", 2 * 65536));
    auto* v = static_cast<uint8_t*>(f.MapView(65536, 65536));
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 16; ++i)
        v[65536 - 8 + i % 8] = uint8_t(i + 1);
    ASSERT_TRUE(f.Read(2 * 65536 - 8, buffer, 8));
    EXPECT_EQ(buffer[0], 9);
    EXPECT_EQ(buffer[7], 16);
    ASSERT_TRUE(f.Read(0, buffer, 16));
    EXPECT_EQ(buffer[15], 0);
    EXPECT_TRUE(f.Read(2 * 65536, buffer, 0));
    EXPECT_FALSE(f.Read(2 * 65536 - 8, buffer, 9));
    EXPECT_FALSE(f.Read(2 * 65536 + 1, buffer, 0));
    EXPECT_FALSE(f.Read(UINT64_MAX, buffer, 2));
}

TEST_F(FileMapTest, FailuresLeaveNothingBehind) {
    TFileMapping f;
    EXPECT_FALSE(f.CreateTemporary((FDir / "missing").string(), "t", 100));
    EXPECT_FALSE(f.IsOpen());
    // More than any file system here can reserve.
    EXPECT_FALSE(f.CreateTemporary(FDir.string(), "t", uint64_t(1) << 62));
    EXPECT_FALSE(f.CreateNamed((FDir / "huge.bin").string(), uint64_t(1) << 62));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(Entries(), 0u);
}

TEST(MemoryStatus, ReportsTheMachineOrTheOverride) {
    MEMORYSTATUS ms;
    Windows::GlobalMemoryStatus(ms);
    EXPECT_GT(ms.dwTotalPhys, 0u);
    EXPECT_GT(ms.dwAvailPhys, 0u);
    EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
    EXPECT_LE(ms.dwMemoryLoad, 100u);
    Windows::SetAvailPhysOverride(123456);
    EXPECT_EQ(Windows::GetAvailPhysOverride(), std::optional<uint64_t>(123456));
    Windows::GlobalMemoryStatus(ms);
    EXPECT_EQ(ms.dwAvailPhys, 123456u);
    Windows::SetAvailPhysOverride(std::nullopt);
    Windows::GlobalMemoryStatus(ms);
    EXPECT_NE(ms.dwAvailPhys, 123456u);
}

} // namespace filemap_test
