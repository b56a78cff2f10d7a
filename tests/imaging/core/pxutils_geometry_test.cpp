// Rectangle tests, the polygon snap, directories, file sizes, the window lookup and colour counts.
#include "pxcore_fixtures.h"

#include "platform/gui/forms.h"

#include <fcntl.h>
#include <unistd.h>

namespace pxutils_geometry_test {

using namespace Pxutils;

namespace {

TEST(PxGeometry, PointsInRectangles) {
    EXPECT_TRUE(_InRect(5, 5, 0, 0, 5, 5));
    EXPECT_TRUE(_InRect(0, 0, 0, 0, 5, 5));
    EXPECT_FALSE(_InRect(6, 5, 0, 0, 5, 5));
    EXPECT_FALSE(_InRect(5, 5, 5, 5, 0, 0)) << "unordered corners hold nothing";
    EXPECT_TRUE(_InRectO(5, 5, 5, 5, 0, 0));
    EXPECT_TRUE(_InRectO(2, 3, 5, 0, 0, 5));
    EXPECT_FALSE(_InRectO(6, 3, 5, 0, 0, 5));
}

TEST(PxGeometry, RectangleAgainstRectangle) {
    EXPECT_TRUE(_RectXRect(0, 0, 10, 10, 10, 10, 20, 20)) << "touching corners";
    EXPECT_TRUE(_RectXRect(10, 10, 0, 0, 5, 5, 20, 20)) << "the first in any order";
    EXPECT_FALSE(_RectXRect(0, 0, 10, 10, 11, 0, 20, 20));
    struct Case {
        int32_t X3, Y3, X4, Y4, Result;
    } cases[] = {
        {10, 10, 20, 20, 2},     // inside
        {90, 10, 120, 20, 1},    // across the right edge
        {10, -5, 20, 20, 1},     // across the top edge
        {200, 200, 300, 300, 0}, // apart
        {-10, -10, 110, 110, 0}, // around the first
        {-10, 10, 110, 20, 0},   // a band through it: no corner inside
    };
    for (const Case& c : cases)
        EXPECT_EQ(_RectPRect(0, 0, 100, 100, c.X3, c.Y3, c.X4, c.Y4), c.Result)
            << c.X3 << "," << c.Y3 << "," << c.X4 << "," << c.Y4;
}

TEST(PxGeometry, PolygonSnapFromOrigin) {
    struct Case {
        int32_t X, Y, SnapX, SnapY;
    } cases[] = {
        {10, 50, 0, 50},      // steep: vertical
        {50, 10, 50, 0},      // flat: horizontal
        {40, 30, 40, 40},     // right and below, wider
        {30, 40, 40, 40},     // right and below, taller
        {-40, -30, -30, -30}, // left and above, wider
        {-30, -40, -30, -30}, // left and above, taller
        {-40, 30, -40, 40},   // left, not above, wider
        {-30, 40, -40, 40},   // left, not above, taller
        {40, -30, 40, -40},   // above, not left, wider
        {30, -40, 40, -40},   // above, not left, taller
        {0, 20, 0, 20},       // straight below within the zone: not moved
        {20, 0, 20, 0},       // straight right within the zone: not moved
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t x = c.X, y = c.Y;
        _CastPolySelCC(0, 0, x, y);
        EXPECT_EQ(x, c.SnapX) << c.X << "," << c.Y;
        EXPECT_EQ(y, c.SnapY) << c.X << "," << c.Y;
    }
    // From another point the same rules hold relative to it.
    int32_t x = 140, y = 230;
    _CastPolySelCC(100, 200, x, y);
    EXPECT_EQ(x, 140);
    EXPECT_EQ(y, 240);
}

TEST(PxGeometry, ForcingDirectories) {
    TTempFolder tmp;
    const AnsiString upper = tmp.Path() + "/a", lower = upper + "/b";
    EXPECT_FALSE(PxDirectoryExists(upper));
    PxForceDirectories(lower + "/");
    EXPECT_TRUE(PxDirectoryExists(upper));
    EXPECT_TRUE(PxDirectoryExists(lower));
    PxForceDirectories(lower); // there already
    PxForceDirectories("/");
    EXPECT_THROW(PxForceDirectories(""), Exception);
    try {
        PxForceDirectories("kelvor_no_such_relative_folder");
        ADD_FAILURE() << "a relative name without a parent";
    } catch (const Exception& e) {
        EXPECT_EQ(AnsiString(e.Message()), "Cannot Create Directory");
    }
    EXPECT_FALSE(PxDirectoryExists("kelvor_no_such_relative_folder"));
    EXPECT_FALSE(PxDirectoryExists(""));
    // A file in the way: creation fails without a report.
    const AnsiString file = tmp.Path() + "/f";
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_FALSE(PxDirectoryExists(file));
    EXPECT_NO_THROW(PxForceDirectories(file + "/sub"));
    EXPECT_FALSE(PxDirectoryExists(file + "/sub"));
}

TEST(PxGeometry, FileSizesBeyond32Bits) {
    TTempFolder tmp;
    const AnsiString empty = tmp.Path() + "/empty", big = tmp.Path() + "/big";
    EXPECT_EQ(_getfilesize(tmp.Path() + "/missing"), -1);
    EXPECT_EQ(_getfilesize(tmp.Path()), -1) << "a folder is no file";
    int fd = ::open(empty.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(_getfilesize(empty), 0);
    // A sparse file of 5 GB: no disk space used.
    constexpr int64_t FiveGB = int64_t(5) << 30;
    fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const bool sized = ::ftruncate(fd, FiveGB) == 0;
    ::close(fd);
    if (!sized) GTEST_SKIP() << "the temporary folder takes no 5 GB sparse file";
    EXPECT_EQ(_getfilesize(big), FiveGB);
}

TEST(PxGeometry, FindingTheWindowOfAComponent) {
    TForm form(nullptr);
    auto* plain = new TComponent(&form);
    EXPECT_EQ(PxFindHandle(plain), nullptr) << "no window is created for the lookup";
    EXPECT_FALSE(form.HandleAllocated());
    const HWND h = form.GetHandle();
    EXPECT_EQ(PxFindHandle(plain), h);
    EXPECT_EQ(PxFindHandle(&form), h);
    TComponent orphan(nullptr);
    EXPECT_EQ(PxFindHandle(&orphan), nullptr);
    EXPECT_EQ(PxFindHandle(nullptr), nullptr);
}

TEST(PxGeometry, ColourCountsOfSampleLayouts) {
    struct Case {
        int32_t Bits, Samples, Colours;
    } cases[] = {{8, 3, 16777216}, {1, 1, 2},         {4, 1, 16},         {8, 0, 1},    {16, 2, 0},
                 {8, 4, 0},        {16, 1, 65536},    {31, 1, INT32_MIN}, {0, 1000, 1}, {-1, 2, 0},
                 {40, 1, 0},       {8, INT32_MAX, 0}, {1, -3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(_GetNumCol(c.Bits, c.Samples), c.Colours) << c.Bits << " x " << c.Samples;
}

} // namespace
} // namespace pxutils_geometry_test
