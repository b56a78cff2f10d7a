// The display's arithmetic: rows of values, the spectrum's offset, the bin a click tunes to.
#include "receiver/app/rxdisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rxdisplay_test {

namespace {

using namespace Rxdisplay;

TEST(RxDisplayTest, ScaleValueRows) {
    struct TCase {
        double V;
        int32_t Height, Log, Row;
    };
    const TCase cases[] = {
        // Logarithmic: 1 at the top; 3.5 decades down to the bottom row.
        {1.0, 50, 1, 0},
        {0.001, 50, 1, 42}, // trunc(6.9078 x 49 x 0.1241)
        {0.00001, 50, 1, 49},
        {0.0001, 50, 1, 49}, // trunc(9.2103 x 49 x 0.1241) = 56, kept at the bottom row
        {0.00009999, 50, 1, 49},
        {10.0, 50, 1, 0},
        {0.0, 50, 1, 49},
        {-1.0, 50, 1, 49},
        {0.5, 25, 1, 2}, // trunc(0.6931 x 24 x 0.1241) = 2
        // Linear: 1 and more at the top, 0 at the bottom, negative values below it.
        {0.5, 50, 0, 25},
        {1.0, 50, 0, 0},
        {3.0, 50, 0, 0},
        {0.0, 50, 0, 49},
        {0.01, 50, 0, 49}, // 0.49 truncates to 0
        {-0.5, 50, 0, 73},
        {0.2, 50, 0, 40},
    };
    for (const TCase& t : cases)
        EXPECT_EQ(ScaleValue(t.V, t.Height, t.Log), t.Row) << t.V << " in " << t.Height << " log " << t.Log;
    // Values that are no numbers, or huge, stay within reach.
    EXPECT_EQ(ScaleValue(std::numeric_limits<double>::quiet_NaN(), 50, 1), 49);
    EXPECT_EQ(ScaleValue(std::numeric_limits<double>::quiet_NaN(), 50, 0), 49);
    EXPECT_EQ(ScaleValue(-std::numeric_limits<double>::infinity(), 50, 0), 49 + 1000000);
    EXPECT_EQ(ScaleValue(std::numeric_limits<double>::infinity(), 50, 1), 0);
}

TEST(RxDisplayTest, TheSpectrumIsCentredOrShowsTheMiddleOfTheBand) {
    // 563 pixels: bin 55 at x = 30, bin 557 at x = 532; 403 pixels: x = 0 shows bin 105, x = 402 bin 507.
    EXPECT_EQ(SpectrumOffsetOf(563), 30);
    EXPECT_EQ(30 + LastBin - FirstBin, 532);
    EXPECT_EQ(SpectrumOffsetOf(403), -50);
    EXPECT_EQ(FirstBin - SpectrumOffsetOf(403), 105);
    EXPECT_EQ(FirstBin - SpectrumOffsetOf(403) + 402, 507);
    EXPECT_EQ(SpectrumOffsetOf(503), 0);
    EXPECT_EQ(SpectrumOffsetOf(502), 0); // -1 / 2 truncates toward zero
    EXPECT_EQ(SpectrumOffsetOf(500), -1);
}

TEST(RxDisplayTest, AClickKeepsBothTonesInTheBand) {
    struct TCase {
        int32_t X, Offset, ShiftBins;
        bool Fax;
        int32_t Bin;
    };
    const TCase cases[] = {
        {300, 30, 84, false, 325},  // the bin under the pointer
        {0, 30, 84, false, 99},     // 84 / 2 + 57: the lower tone no lower than bin 57
        {-500, 30, 84, false, 99},  // a drag out of the box on the left
        {600, 30, 84, false, 513},  // 555 - 42
        {2000, 30, 84, false, 513}, // out on the right
        {0, -50, 31, false, 105},   // a narrow box starts at bin 105
        {-100, -50, 31, false, 72}, // 31 / 2 + 57
        {0, 30, 149, true, 315},    // fax: 149 / 2 + 241
        {400, 30, 149, true, 425},  {600, 30, 149, true, 481}, // 555 - 74
        {200, 30, 84, true, 283},                              // fax with a narrow shift: 42 + 241
    };
    for (const TCase& t : cases)
        EXPECT_EQ(TuneBin(t.X, t.Offset, t.ShiftBins, t.Fax), t.Bin)
            << "x " << t.X << " offset " << t.Offset << " shift " << t.ShiftBins << " fax " << t.Fax;
}

} // namespace
} // namespace rxdisplay_test
