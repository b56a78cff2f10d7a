// Colour spaces and colour shifts: the HSV and HSL conversions on known colours, the shifts through the
// processing component, and the extraction of single channels.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_colour.h"

#include "pxrgb_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

namespace pximageproc_colour_test {

using namespace Pximageproc;

namespace {

// One conversion case: a colour and the integer triple expected for it, hue in whole degrees and S
// and V on a scale of 0 to 99.
struct THsvCase {
    TRGB Colour;
    int32_t H, S, V;
};

// Values worked out by hand from the integer rules: channels scaled to 0 .. 99 and rounded, saturation
// and hue by truncating division.
const THsvCase HsvCases[] = {
    {Rgb(255, 0, 0), 0, 99, 99},     {Rgb(0, 255, 0), 120, 99, 99},   {Rgb(0, 0, 255), 240, 99, 99},
    {Rgb(255, 255, 0), 60, 99, 99},  {Rgb(0, 255, 255), 180, 99, 99}, {Rgb(255, 0, 255), 300, 99, 99},
    {Rgb(0, 0, 0), 0, 0, 0},         {Rgb(255, 255, 255), 0, 0, 99},  {Rgb(128, 64, 0), 30, 99, 50},
    {Rgb(200, 100, 100), 0, 49, 78},
};

// The half-strength orange shows the rules at work: 128 and 64 scale to 50 and 25, so V is 50, S
// is 50 x 99 div 50 = 99 and the hue is 60 x 25 div 50 = 30.
TEST(PxColourSpaces, RGB2HSVOfKnownColours) {
    for (const THsvCase& c : HsvCases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.Colour.r) << "," << int(c.Colour.g) << "," << int(c.Colour.b));
        // Several cases expect 0, so the outputs start at -1: a result that was never written
        // cannot pass as a correct one.
        int32_t h = -1, s = -1, v = -1;
        RGB2HSV(c.Colour, h, s, v);
        EXPECT_EQ(h, c.H);
        EXPECT_EQ(s, c.S);
        EXPECT_EQ(v, c.V);
        // The pure colours come back exactly, one from each sector of the turn.
        if (c.S == 99 && c.V == 99) {
            TRGB back;
            HSV2RGB(back, h, s, v);
            EXPECT_EQ(back, c.Colour);
        }
    }
}

TEST(PxColourSpaces, HSV2RGBSectorsAndClamping) {
    struct {
        int32_t H, S, V;
        TRGB Expected;
    } cases[] = {
        {0, 99, 99, Rgb(255, 0, 0)},
        {240, 99, 99, Rgb(0, 0, 255)},
        // Sector 0 halfway: rising = 50 - 99 x 50 x 30 div 5940 = 25.
        {30, 99, 50, Rgb(129, 64, 0)},
        {0, 0, 50, Rgb(129, 129, 129)},
        // Hue held at 359 (sector 5, f 59: falling = 99 - 97 = 2), saturation at 99.
        {400, 150, 99, Rgb(255, 0, 5)},
        {-10, -5, 120, Rgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.H << "," << c.S << "," << c.V);
        // No case expects this starting colour, so a call that writes nothing fails on every row.
        TRGB out{1, 2, 3};
        HSV2RGB(out, c.H, c.S, c.V);
        EXPECT_EQ(out, c.Expected);
    }
}

// There and back through HSL moves a channel by at most one level (truncation), and a grey not at all.
TEST(PxColourSpaces, HSLRoundTripLosesAtMostOneLevel) {
    // A step of 17 divides 255 exactly, so the 16 values per channel include both 0 and 255.
    for (int32_t r = 0; r < 256; r += 17)
        for (int32_t g = 0; g < 256; g += 17)
            for (int32_t b = 0; b < 256; b += 17) {
                const TRGB c = Rgb(r, g, b);
                double h, s, l;
                RGB2HSL(c, h, s, l);
                ASSERT_TRUE(h >= 0 && h <= 1 && s >= 0 && s <= 1 && l >= 0 && l <= 1);
                TRGB back;
                HSL2RGB(back, h, s, l);
                ASSERT_LE(std::abs(back.r - c.r), 1) << r << "," << g << "," << b;
                ASSERT_LE(std::abs(back.g - c.g), 1) << r << "," << g << "," << b;
                ASSERT_LE(std::abs(back.b - c.b), 1) << r << "," << g << "," << b;
                // Full lightness is white whatever the hue and saturation.
                HSL2RGB(back, h, s, l + 1);
                ASSERT_EQ(back, Rgb(255, 255, 255)) << r << "," << g << "," << b;
                // The white check has overwritten the result, so the colour is converted again
                // before the grey comparison.
                HSL2RGB(back, h, s, l);
                if (r == g && g == b) {
                    ASSERT_EQ(back, c);
                }
            }
    // Every grey comes back exactly.
    for (int32_t v = 0; v < 256; ++v) {
        double h, s, l;
        RGB2HSL(Rgb(v, v, v), h, s, l);
        TRGB back;
        HSL2RGB(back, h, s, l);
        ASSERT_EQ(back, Rgb(v, v, v)) << v;
    }
    double h, s, l;
    RGB2HSL(Rgb(255, 0, 0), h, s, l);
    // Hue is a fraction of the full turn here, not degrees as in HSV: blue at 240 degrees is 4/6.
    // The lightness of a pure colour is half of max + min, hence 0.5.
    EXPECT_DOUBLE_EQ(h, 0);
    EXPECT_DOUBLE_EQ(s, 1);
    EXPECT_DOUBLE_EQ(l, 0.5);
    RGB2HSL(Rgb(0, 0, 255), h, s, l);
    EXPECT_DOUBLE_EQ(h, 4.0 / 6);
}

// Every test starts with a new component whose own bitmap holds the 9 x 7 pattern. Expected values
// are computed from PatternPixel, so a test that changes the picture must paint it again before
// comparing with the pattern.
class PxColourShift : public testing::Test {
protected:
    void SetUp() override { Paint24(*P.GetPxBitmap(), 9, 7, PatternPixel); }
    TPxBitmap& B() { return *P.GetPxBitmap(); }
    TPxImageProc P{nullptr};
};

TEST_F(PxColourShift, HSLShiftsSaturateAtTheEnds) {
    P.HSLvar(0, 0, 100);
    EXPECT_EQ(P.GetUndoCaptions(0), "HSLvar 0,0,100");
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x)
            ASSERT_EQ(B().GetPixels_ie24RGB(x, y), Rgb(255, 255, 255));

    // The picture is all white by now, so three pixels with known lightness are set for the next
    // shift.
    B().SetPixels_ie24RGB(0, 0, Rgb(255, 0, 0));
    B().SetPixels_ie24RGB(1, 0, Rgb(12, 250, 9));
    B().SetPixels_ie24RGB(2, 0, Rgb(0, 0, 0));
    // The hue shift of 10 leaves no trace, since a colour without saturation has no visible hue.
    // For the second pixel, (250 + 9) / 2 = 129.5 gives 129.
    P.HSLvar(10, -100, 0);
    EXPECT_EQ(P.GetUndoCaptions(0), "HSLvar 10,-100,0");
    // No saturation left: grey at the lightness, (max + min) / 2 truncated.
    EXPECT_EQ(B().GetPixels_ie24RGB(0, 0), Rgb(127, 127, 127));
    EXPECT_EQ(B().GetPixels_ie24RGB(1, 0), Rgb(129, 129, 129));
    EXPECT_EQ(B().GetPixels_ie24RGB(2, 0), Rgb(0, 0, 0));
}

TEST_F(PxColourShift, HSVShiftKeepsOneHundredLevels) {
    // A zero shift still sends each pixel through the integer HSV scale, so channels are rounded
    // to one of 100 levels and the picture may change.
    P.HSVvar(0, 0, 0);
    EXPECT_EQ(P.GetUndoCaptions(0), "HSVvar 0,0,0");
    std::set<int32_t> levels;
    for (int32_t k = 0; k <= 99; ++k)
        levels.insert(int32_t(std::nearbyint(k / 99.0 * 255)));
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            const TRGB c = B().GetPixels_ie24RGB(x, y);
            ASSERT_TRUE(levels.count(c.r) && levels.count(c.g) && levels.count(c.b)) << x << "," << y;
        }
    // A hue pushed past the end of the turn stays at 359.
    Solid24(B(), 2, 2, Rgb(255, 0, 0));
    // Red has hue 0, so the sum is 400. Wrapping would give 40, an orange; holding at 359 gives
    // red with a trace of blue.
    P.HSVvar(400, 0, 0);
    EXPECT_EQ(B().GetPixels_ie24RGB(1, 1), Rgb(255, 0, 5));
    Solid24(B(), 2, 2, Rgb(0, 0, 255));
    P.HSVvar(0, 0, 0);
    EXPECT_EQ(B().GetPixels_ie24RGB(1, 1), Rgb(0, 0, 255));
}

TEST_F(PxColourShift, IntensityOffsetsClampEachChannel) {
    // The offsets are in the order red, green, blue: red is pushed up to 255, green is unchanged
    // and blue is pushed down to 0.
    P.IntensityRGBall(300, 0, -300);
    EXPECT_EQ(P.GetUndoCaptions(0), "IntensityRGBall 300,0,-300");
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            const TRGB c = B().GetPixels_ie24RGB(x, y);
            ASSERT_EQ(c, Rgb(255, PatternPixel(x, y).g, 0));
        }
    // The worker stays inside its rectangle.
    Paint24(B(), 9, 7, PatternPixel);
    // The three offsets come first, then x1, y1, x2, y2. The right and lower bounds are exclusive,
    // so only columns 2 to 3 and rows 3 to 4 change.
    _IntensityRGBall(&B(), 1, 1, 1, 2, 3, 4, 5);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            const bool inside = x >= 2 && x < 4 && y >= 3 && y < 5;
            const TRGB p = PatternPixel(x, y);
            ASSERT_EQ(B().GetPixels_ie24RGB(x, y),
                      inside ? Rgb(std::min(p.r + 1, 255), std::min(p.g + 1, 255), std::min(p.b + 1, 255))
                             : p);
        }
}

// Shifts need a 24-bit picture: anything else is left alone, without an undo entry.
TEST_F(PxColourShift, OtherFormatsAreLeftAlone) {
    B().Allocate(4, 4, px8g);
    P.HSLvar(30, 0, 0);
    P.HSVvar(30, 0, 0);
    P.IntensityRGBall(5, 5, 5);
    EXPECT_EQ(P.GetUndoCount(), 0);
    EXPECT_EQ(B().GetPixels_ie8(3, 3), 0);
}

// ---------------------------------------------------------------------------------------------------
// Channel extraction

void ExpectGreyPicture(TPxBitmap* Out, int32_t W, int32_t H, const std::function<int32_t(TRGB)>& Level) {
    // A failed ASSERT leaves only this helper, not the calling test. The null check must stay
    // first because the lines below use the pointer.
    ASSERT_NE(Out, nullptr);
    ASSERT_EQ(Out->GetPixelFormat(), px24RGB);
    ASSERT_EQ(Out->GetWidth(), W);
    ASSERT_EQ(Out->GetHeight(), H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint8_t v = uint8_t(Level(PatternPixel(x, y)));
            ASSERT_EQ(Out->GetPixels_ie24RGB(x, y), Rgb(v, v, v)) << x << "," << y;
        }
}

TEST_F(PxColourShift, RGBChannelsInMemoryOrder) {
    // 0 is blue (the first byte of a pixel), 2 red; numbers beyond the ends take the nearest end.
    const struct {
        int32_t Ch;
        // A pointer to member lets one loop compare each channel number with the matching byte of
        // the pattern pixel.
        uint8_t TRGB::*Byte;
    } cases[] = {{0, &TRGB::b}, {1, &TRGB::g}, {2, &TRGB::r}, {3, &TRGB::r}, {9, &TRGB::r}, {-1, &TRGB::b}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ch);
        std::unique_ptr<TPxBitmap> out = P.GetRGBChannel(c.Ch);
        ExpectGreyPicture(out.get(), 9, 7, [&](TRGB p) { return p.*c.Byte; });
    }
    TPxBitmap r, g, b;
    P.GetRGBChannelAll(&r, &g, &b);
    ExpectGreyPicture(&r, 9, 7, [](TRGB p) { return p.r; });
    ExpectGreyPicture(&g, 9, 7, [](TRGB p) { return p.g; });
    ExpectGreyPicture(&b, 9, 7, [](TRGB p) { return p.b; });
    // Extraction writes to separate bitmaps and leaves the source as it was, so no snapshot is
    // taken.
    EXPECT_EQ(P.GetUndoCount(), 0);
}

TEST_F(PxColourShift, HSVChannelsScaledToBytes) {
    // The expected byte is computed with truncating integer division: a saturation of 49 gives 49
    // x 255 div 99 = 126.
    auto scaled = [](TRGB p, int32_t Ch) {
        int32_t h, s, v;
        RGB2HSV(p, h, s, v);
        return Ch == 0 ? h * 255 / 359 : (Ch == 1 ? s : v) * 255 / 99;
    };
    // Channel 5 is expected to give hue, unlike the RGB extraction, where a number that is too
    // high takes the last channel.
    for (int32_t ch : {0, 1, 2, 5}) {
        SCOPED_TRACE(ch);
        std::unique_ptr<TPxBitmap> out = P.GetHSVChannel(ch);
        ExpectGreyPicture(out.get(), 9, 7, [&](TRGB p) { return scaled(p, ch == 5 ? 0 : ch); });
    }
    TPxBitmap h, s, v;
    P.GetHSVChannelAll(&h, &s, &v);
    ExpectGreyPicture(&h, 9, 7, [&](TRGB p) { return scaled(p, 0); });
    ExpectGreyPicture(&s, 9, 7, [&](TRGB p) { return scaled(p, 1); });
    ExpectGreyPicture(&v, 9, 7, [&](TRGB p) { return scaled(p, 2); });
    // Blue: hue 240 -> Trunc(240 / 359 x 255) = 170, full saturation and value.
    Solid24(B(), 1, 1, Rgb(0, 0, 255));
    EXPECT_EQ(P.GetHSVChannel(0)->GetPixels_ie24RGB(0, 0), Rgb(170, 170, 170));
    EXPECT_EQ(P.GetHSVChannel(1)->GetPixels_ie24RGB(0, 0), Rgb(255, 255, 255));
}

TEST_F(PxColourShift, ExtractionReportsRowsFromZeroAndNeedsAColourPicture) {
    Solid24(B(), 3, 4, Rgb(1, 2, 3));
    TProgressLog log;
    P.SetOnProgress(log.Handler());
    ASSERT_NE(P.GetRGBChannel(1), nullptr);
    // Each report is the share done before its row: with four rows, row 3 gives 3 x 100 / 4 = 75,
    // and 100 is not reported.
    EXPECT_EQ(log.Reports, (std::vector<int32_t>{0, 25, 50, 75}));

    B().Allocate(3, 4, px8g);
    EXPECT_EQ(P.GetRGBChannel(0), nullptr);
    EXPECT_EQ(P.GetHSVChannel(0), nullptr);
    TPxBitmap r, g, b;
    P.GetRGBChannelAll(&r, &g, &b);
    // With the wrong format the output bitmaps are not even allocated.
    EXPECT_EQ(r.GetWidth(), 0);
    // This must stay the last step: the component now has no bitmap, and B() would dereference a
    // null pointer.
    P.SetAttachedPxBitmap(nullptr);
    EXPECT_EQ(P.GetRGBChannel(0), nullptr);
}

} // namespace
} // namespace pximageproc_colour_test
