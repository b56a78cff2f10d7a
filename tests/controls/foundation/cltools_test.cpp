/*
 * Checks the general helpers: number and rectangle arithmetic, byte order, system version flags,
 * text conversions, command lines, starting a program and facts about the system. Most are pure
 * functions tested by tables, where each row holds the input and the exact result and the failure
 * message names the row. Version flags and command-line splitting are reached through the internal
 * header, so they can be fed values that the running system would not produce. The program test
 * starts a real shell and waits for the file it writes.
 */
#include "controls/foundation/cltools.h"
#include "controls/foundation/cltools_internal.h"
#include "tests/support/waitfor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace cltools_test {

using namespace Cltools;

namespace {

TEST(ClTools, IntegerAndRangeRoutines) {
    EXPECT_EQ(Min(3, 3), 3);
    EXPECT_EQ(Min(-2, 5), -2);
    EXPECT_EQ(Max(-2, 5), 5);
    EXPECT_EQ(Sign(-7), -1);
    EXPECT_EQ(Sign(0), 0);
    EXPECT_EQ(Sign(9), 1);
    // Both bounds belong to the range.
    EXPECT_TRUE(InRange(1, 1, 1));
    EXPECT_FALSE(InRange(5, 1, 3));
    EXPECT_TRUE(InRangeF(0.5, 1.5, 1.5));
    // The ends of a range may come in either order: 5,1 means 1 to 5. That misses 6 to 9 but
    // touches 5 to 9, because a shared end counts.
    EXPECT_FALSE(RangesIntersect(5, 1, 6, 9));
    EXPECT_TRUE(RangesIntersect(5, 1, 5, 9));
    EXPECT_TRUE(RangesIntersect(9, 6, 1, 7));
    // Bits are numbered from 1, so index 3 tests the value 4 and index 8 tests 128. Indexes 0 and
    // 9 give false even when the byte has each bit set.
    const struct {
        int32_t index;
        uint8_t byte;
        bool set;
    } bits[] = {{1, 1, true}, {8, 128, true}, {2, 1, false}, {3, 4, true}, {0, 255, false}, {9, 255, false}};
    for (const auto& b : bits)
        EXPECT_EQ(IsBIn(b.index, b.byte), b.set) << b.index << " " << int(b.byte);
}

// Right and bottom are the last pixels inside. Width 10 in 30 starts at 15 - 5 = 10 and ends at
// 19. Each width is halved and rounded down separately, so 11 in 30 also starts at 10, not at 19 /
// 2 = 9. A part that is too wide is cut to the outer size (50 in 30 gives 0 to 29), and width 0
// gives a right edge one below the left.
TEST(ClTools, CenterRectsTable) {
    const struct {
        int32_t w1, w2, h1, h2;
        TRect r;
    } cases[] = {
        {10, 30, 4, 20, {10, 8, 19, 11}}, {50, 30, 4, 20, {0, 8, 29, 11}}, {30, 30, 20, 20, {0, 0, 29, 19}},
        {11, 30, 5, 21, {10, 8, 20, 12}}, {0, 10, 0, 10, {5, 5, 4, 4}},
    };
    for (const auto& c : cases) {
        TRect r;
        CenterRects(c.w1, c.w2, c.h1, r, c.h2);
        EXPECT_EQ(r, c.r) << c.w1 << "x" << c.h1 << " in " << c.w2 << "x" << c.h2;
    }
}

TEST(ClTools, ByteOrder) {
    EXPECT_EQ(swapInt16(0x1234), 0x3412);
    uint8_t in[4] = {0x11, 0x22, 0x33, 0x44}, out[4];
    int32_t v;
    // Copying the bytes instead of comparing numbers makes the check independent of the machine's
    // own byte order.
    std::memcpy(&v, in, 4);
    v = swapInt32(v);
    std::memcpy(out, &v, 4);
    EXPECT_EQ(out[0], 0x44);
    EXPECT_EQ(out[3], 0x11);
    EXPECT_EQ(SwapDouble(SwapDouble(3.25)), 3.25);
    double d = 1.0;
    uint8_t db[8], sb[8];
    std::memcpy(db, &d, 8);
    double s = SwapDouble(d);
    std::memcpy(sb, &s, 8);
    // Swapping twice would also succeed if nothing were swapped at all, so the single swap is
    // checked byte by byte.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(sb[i], db[7 - i]);
}

TEST(ClTools, VersionFlagsTable) {
    using Internal::VersionFlagsFor;
    // The flags overlap. With id 1 the win95 flag stays set in later versions, and each newer one
    // adds a flag. With id 2 the xp flag means exactly 5.1, while xpUp means 5.1 or later, so 5.2
    // sets only the second. The build number separates the first two rows.
    const struct {
        uint32_t id, major, minor, build;
        bool win95, osr2, win98, me, nt, w2000, xp, xpUp, w2000Up;
    } cases[] = {
        {1, 4, 0, 950, true, false, false, false, false, false, false, false, false},
        {1, 4, 0, 1111, true, true, false, false, false, false, false, false, false},
        {1, 4, 10, 1998, true, true, true, false, false, false, false, false, false},
        {1, 4, 90, 3000, true, true, true, true, false, false, false, false, false},
        {2, 4, 0, 1381, false, false, false, false, true, false, false, false, false},
        {2, 5, 0, 2195, false, false, false, false, true, true, false, false, true},
        {2, 5, 1, 2600, false, false, false, false, true, true, true, true, true},
        {2, 5, 2, 3790, false, false, false, false, true, true, false, true, true},
        // Version 6.0 and later count as 5.1 or later.
        {2, 6, 0, 6000, false, false, false, false, true, true, false, true, true},
        {2, 10, 0, 19045, false, false, false, false, true, true, false, true, true},
    };
    for (const auto& c : cases) {
        auto f = VersionFlagsFor(c.id, c.major, c.minor, c.build);
        SCOPED_TRACE(testing::Message() << c.id << " " << c.major << "." << c.minor);
        EXPECT_EQ(f.Win95, c.win95);
        EXPECT_EQ(f.Win95OSR2, c.osr2);
        EXPECT_EQ(f.Win98, c.win98);
        EXPECT_EQ(f.WinME, c.me);
        EXPECT_EQ(f.WinNT, c.nt);
        EXPECT_EQ(f.Win2000, c.w2000);
        EXPECT_EQ(f.WinXP, c.xp);
        EXPECT_EQ(f.WinXPUp, c.xpUp);
        EXPECT_EQ(f.Win2000Up, c.w2000Up);
    }
    // This system reports the NT family with visual styles.
    EXPECT_TRUE(IsWinNT && IsWinNTUp && IsWin2000Up && IsWinXPUp);
    EXPECT_FALSE(IsWin95 || IsWin98 || IsWinME);
}

TEST(ClTools, SplitDoublesAsText) {
    // The text is the low 32 bits, a dot, then the high 32 bits, both as decimal integers. For 1.0
    // the low half is 0 and the high half is 0x3FF00000, which is 1072693248.
    EXPECT_EQ(StrFloat(1.0), "0.1072693248");
    EXPECT_EQ(StrFloat(1.5), "0.1073217536");
    for (double v : {0.0, 1.5, -2.75, 1e300, 3.141592653589793, -0.0}) {
        double back = 42;
        int32_t code = 99;
        ValFloat(StrFloat(v), back, code);
        EXPECT_EQ(code, 0);
        // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
        EXPECT_EQ(std::memcmp(&back, &v, 8), 0) << v;
    }
    // Code -1 means there is no dot. In "1x.5" and "1.5x" the code is the place of the x, counted
    // from 1 in the whole text. In the long number it is 10, since the tenth digit takes the value
    // past 32 bits.
    const struct {
        const char* text;
        int32_t code;
    } bad[] = {{"12", -1}, {".5", 1}, {"5.", 2}, {"1x.5", 2}, {"1.5x", 4}, {"", -1}, {"99999999999.1", 10}};
    for (const auto& b : bad) {
        double v = 7.0;
        int32_t code = 0;
        ValFloat(b.text, v, code);
        EXPECT_EQ(code, b.code) << b.text;
        EXPECT_EQ(v, 7.0) << b.text; // unchanged on failure
    }
}

TEST(ClTools, RectanglesAsText) {
    EXPECT_EQ(RectToString({0, 0, 100, 20}), "0,0,100,20");
    EXPECT_EQ(RectToString({-1, 2, -3, 4}), "-1,2,-3,4");
    // A number is stored only when a comma follows it, except the fourth, which takes the rest of
    // the text. So "1,2" sets just the first field and leaves the others. An empty part stops the
    // reading, and a part that is not a number clears the whole rectangle, as does the rest "4,5"
    // in the last row.
    const struct {
        const char* text;
        TRect result;
    } cases[] = {
        {"1,2,3,4", {1, 2, 3, 4}}, {"1,a,3,4", {0, 0, 0, 0}}, {"1,2", {1, 6, 7, 8}},
        {"", {5, 6, 7, 8}},        {"1,,3,4", {1, 6, 7, 8}},  {"-5,6,7,x", {0, 0, 0, 0}},
        {"9", {5, 6, 7, 8}},       {"1,2,3", {1, 2, 7, 8}},   {"1,2,3,4,5", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        TRect r{5, 6, 7, 8};
        StringToRect(c.text, r);
        EXPECT_EQ(r, c.result) << c.text;
    }
    // The form that returns a rectangle starts from zeros, so the fields not reached are 0.
    EXPECT_EQ(StringToRect("1,2"), (TRect{1, 0, 0, 0}));
}

TEST(ClTools, EncodeLine) {
    AnsiString line;
    encode_line("Cat", 3, line);
    // Every 3 bytes become four 6-bit values, each with 32 added: "Cat" gives 16, 54, 5, 52 and so
    // "0V%T". The literal is split so that the '0' is not read as part of the octal escape, and
    // the length is given because the first character is a zero byte.
    EXPECT_EQ(line, AnsiString("\0"
                               "0V%T",
                               5));
    // The value 0 is written as a backquote instead of a space. One byte has 8 bits and needs two
    // characters.
    encode_line("\0", 1, line);
    EXPECT_EQ(line, AnsiString("\0``", 3));
    encode_line("ab", 2, line);
    EXPECT_EQ(line.size(), 1u + 3u); // ceil(16 / 6)
    std::vector<uint8_t> big(300, 0xFF);
    encode_line(big.data(), 300, line);
    // 255 bytes are 2040 bits, which make 340 characters. The remaining 45 bytes are not encoded.
    EXPECT_EQ(line.size(), 1u + 340u); // at most 255 bytes
}

TEST(ClTools, CommandLineSplitting) {
    using Internal::SplitCommandLine;
    EXPECT_EQ(SplitCommandLine("a b  c"), (std::vector<AnsiString>{"a", "b", "c"}));
    EXPECT_EQ(SplitCommandLine("\"a b\" c"), (std::vector<AnsiString>{"a b", "c"}));
    // Inside quotes a doubled quote stands for one quote character and does not end the argument.
    EXPECT_EQ(SplitCommandLine("\"say \"\"hi\"\"\""), (std::vector<AnsiString>{"say \"hi\""}));
    EXPECT_TRUE(SplitCommandLine("   ").empty());
}

TEST(ClTools, RunProgramStartsAProcessInTheFolder) {
    auto dir = std::filesystem::temp_directory_path() / ("clrun" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The file name is relative, so it lands in dir only if the program really starts in that
    // folder.
    AnsiString params = "-c \"echo started > out.txt\"";
    // The trailing spaces bring the parameter text to 327 characters, so a long one is covered
    // too.
    HANDLE h = RunProgram("/bin/sh", params + AnsiString(300, ' '), dir.string());
    ASSERT_NE(h, nullptr);
    auto file = dir / "out.txt";
    std::error_code ec;
    // The program's own process: waited for until it has written its line.
    EXPECT_TRUE(TestWait::UntilFolderChanges(dir.string(), [&] {
        // The shell creates the file before echo writes to it, so its existence is not enough and
        // the size is awaited. The error code keeps a file that is not there yet from raising.
        auto size = std::filesystem::file_size(file, ec);
        return !ec && size >= 8;
    }));
    EXPECT_EQ(std::filesystem::file_size(file, ec), 8u); // "started\n"
    // A program that cannot be started gives a null handle.
    EXPECT_EQ(RunProgram("/no/such/program", "", ""), nullptr);
    std::filesystem::remove_all(dir);
}

TEST(ClTools, SystemFacts) {
    EXPECT_FALSE(SetPrivilege("SeNoSuchThing", true));
    // A known privilege is granted only to the superuser, so the expected answer depends on who
    // runs the test.
    EXPECT_EQ(SetPrivilege("SeShutdownPrivilege", true), geteuid() == 0);
    char host[256] = {};
    // One byte of the zeroed buffer is held back, so the name is terminated even if it was cut
    // short.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(GetComputerName(), AnsiString(host));
}

} // namespace
} // namespace cltools_test
