// Rotation by any angle: the shears, the nearest-pixel rotations of 1-bit and 8-bit pictures, and the
// component's choice between them and the interpolating rotation.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_geometry.h"
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pximageproc_routines.h"

#include "pxcore_fixtures.h"
#include "pxrgb_fixtures.h"
#include "pxselection_testview.h"

#include "platform/gui/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace pximageproc_rotate_test {

using namespace Pximageproc;

namespace {

struct TRotated {
    std::unique_ptr<TPxBitmap> Bitmap = std::make_unique<TPxBitmap>();
    std::unique_ptr<TPxImageProc> Proc = std::make_unique<TPxImageProc>(nullptr);
};

// A component working on a copy of Source.
TRotated Working(TPxBitmap& Source) {
    TRotated r;
    r.Bitmap->Assign(&Source);
    r.Proc->SetAttachedPxBitmap(r.Bitmap.get());
    return r;
}

// Counts of each colour other than Background.
std::map<uint32_t, int> ColourCounts(TPxBitmap& B, TRGB Background) {
    std::map<uint32_t, int> r;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        for (int32_t x = 0; x < B.GetWidth(); ++x) {
            TRGB c = B.GetPixels_ie24RGB(x, y);
            if (!(c == Background)) ++r[uint32_t(TRGB2TColor(c))];
        }
    return r;
}

} // namespace

TEST(PxRotate, ZeroRecordsNothingAndWholeTurnsAreExactQuarterTurns) {
    TPxBitmap src;
    FillRGB(src, 9, 5);
    TRotated zero = Working(src);
    zero.Proc->Rotate(0, true, pxrBicubic);
    EXPECT_EQ(zero.Proc->GetUndoCount(), 0);
    EXPECT_TRUE(SamePixels(*zero.Bitmap, src));

    TPxBitmap ccw, cw;
    _Rot90Ex(&src, &ccw);
    _Rot90oEx(&src, &cw);
    struct TCase {
        double Angle;
        bool AntiAlias;
        TPxAntialiasMode Mode;
        TPxBitmap* Expected;
        const char* Caption;
    };
    const TCase cases[] = {
        {90, false, pxrFast, &ccw, "Rotate 90"},
        {450, false, pxrFast, &ccw, "Rotate 450"},
        {-90, false, pxrFast, &cw, "Rotate -90"},
        {270, true, pxrFast, &cw, "Rotate 270"},
        // A whole multiple of 90 takes the shears even when interpolation is asked for.
        {90, true, pxrBicubic, &ccw, "Rotate 90"},
        {-450, true, pxrBilinear, &cw, "Rotate -450"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Caption);
        TRotated r = Working(src);
        r.Proc->Rotate(c.Angle, c.AntiAlias, c.Mode, clWhite);
        EXPECT_TRUE(SamePixels(*r.Bitmap, *c.Expected));
        ASSERT_EQ(r.Proc->GetUndoCount(), 1);
        EXPECT_EQ(r.Proc->GetUndoCaptions(0), c.Caption);
    }
    // Below a thousandth of a degree nothing turns: a copy.
    TRotated tiny = Working(src);
    tiny.Proc->Rotate(0.0004, true, pxrFast, clWhite);
    EXPECT_TRUE(SamePixels(*tiny.Bitmap, src));
    // Angles that are no number turn nothing and record nothing, on every path.
    for (double angle : {std::nan(""), HUGE_VAL, -HUGE_VAL})
        for (TPxAntialiasMode mode : {pxrFast, pxrBicubic}) {
            TRotated r = Working(src);
            r.Proc->Rotate(angle, true, mode, clWhite);
            EXPECT_EQ(r.Proc->GetUndoCount(), 0) << angle;
            EXPECT_TRUE(SamePixels(*r.Bitmap, src)) << angle;
        }
    // A huge angle is told from the quarter turns in floating point, never through an integer too small.
    TRotated huge = Working(src);
    huge.Proc->Rotate(1.0e30, false, pxrFast, clWhite);
    EXPECT_EQ(huge.Proc->GetUndoCount(), 1);
    EXPECT_GT(huge.Bitmap->GetWidth(), 0);
}

TEST(PxRotate, ShearSizesAndDirection) {
    for (double angle : {10.0, -10.0})
        for (bool aa : {false, true}) {
            SCOPED_TRACE(angle);
            TPxBitmap b;
            Solid24(b, 100, 50, Rgb(1, 2, 3));
            _RotateEx(&b, angle, aa, Rgb(255, 255, 255));
            EXPECT_EQ(b.GetWidth(), 108);
            EXPECT_EQ(b.GetHeight(), 67);
            // The middle keeps its colour, blended or not; the corners take the background.
            EXPECT_EQ(b.GetPixels_ie24RGB(54, 33), Rgb(1, 2, 3));
            EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), Rgb(255, 255, 255));
            EXPECT_EQ(b.GetPixels_ie24RGB(107, 66), Rgb(255, 255, 255));
        }
    // Positive angles turn counter-clockwise on the screen: a mark right of the centre moves up.
    TPxBitmap b;
    Solid24(b, 41, 41, Rgb(0, 0, 0));
    b.SetPixels_ie24RGB(20, 20, Rgb(0, 255, 0));
    for (int32_t y = 19; y <= 21; ++y)
        for (int32_t x = 33; x <= 35; ++x)
            b.SetPixels_ie24RGB(x, y, Rgb(255, 0, 0));
    _RotateEx(&b, 30, false, Rgb(0, 0, 0));
    auto centreOf = [&b](TRGB C) {
        double sx = 0, sy = 0, n = 0;
        for (int32_t y = 0; y < b.GetHeight(); ++y)
            for (int32_t x = 0; x < b.GetWidth(); ++x)
                if (b.GetPixels_ie24RGB(x, y) == C) sx += x, sy += y, ++n;
        return std::tuple{sx / n, sy / n, n};
    };
    const auto [gx, gy, gn] = centreOf(Rgb(0, 255, 0));
    const auto [rx, ry, rn] = centreOf(Rgb(255, 0, 0));
    ASSERT_EQ(gn, 1);
    ASSERT_EQ(rn, 9);
    // 14 pixels from the centre at 30 degrees: about 12 to the right and 7 up.
    EXPECT_NEAR(rx - gx, 12.1, 1.0);
    EXPECT_NEAR(gy - ry, 7.0, 1.0);
}

TEST(PxRotate, ShearsWithoutBlendingMoveEveryPixelOnce) {
    // Three shears by whole pixels only move pixels: every colour of the picture is still there, once.
    TPxBitmap b;
    Paint24(b, 23, 17, [](int32_t x, int32_t y) { return Rgb(x * 10 + 1, y * 10 + 1, 7); });
    for (double angle : {20.0, -33.0, 137.5}) {
        SCOPED_TRACE(angle);
        TPxBitmap r;
        r.Assign(&b);
        _RotateEx(&r, angle, false, Rgb(0, 0, 0));
        auto counts = ColourCounts(r, Rgb(0, 0, 0));
        EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](auto& e) { return e.second == 1; }));
        // The output's size leaves no room for a corner pixel now and then.
        EXPECT_GE(counts.size(), size_t(23 * 17 - 2));
        for (int32_t y = 1; y < 16; ++y)
            for (int32_t x = 1; x < 22; ++x)
                ASSERT_EQ(counts.count(uint32_t(TRGB2TColor(Rgb(x * 10 + 1, y * 10 + 1, 7)))), 1u)
                    << x << "," << y;
    }
}

TEST(PxRotate, BlendedShearsReportProgressAndKeepFlatAreas) {
    TPxBitmap b;
    Solid24(b, 60, 30, Rgb(90, 120, 150));
    std::vector<int32_t> seen;
    _RotateEx(&b, 17.3, true, Rgb(0, 0, 0), [&](TObject*, int32_t per) { seen.push_back(per); });
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), 100);
    EXPECT_GE(seen.back(), 95);
    EXPECT_EQ(b.GetPixels_ie24RGB(b.GetWidth() / 2, b.GetHeight() / 2), Rgb(90, 120, 150));
    // Edge pixels are blends between the colour and the background.
    bool between = false;
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
        TRGB c = b.GetPixels_ie24RGB(x, b.GetHeight() / 2);
        between = between || (c.r > 0 && c.r < 90);
    }
    EXPECT_TRUE(between);
}

TEST(PxRotate, BlendedShearsKeepTheLevelOfFlatAreas) {
    // A blend of two equal pixels is that pixel: the inside of a flat picture keeps its level exactly,
    // odd levels included, in 24-bit and in 8-bit grey, for either direction and after quarter turns.
    const TRGB colours[] = {Rgb(1, 2, 3), Rgb(127, 128, 255), Rgb(201, 99, 7)};
    for (double angle : {10.0, -17.3, 33.0, 137.5})
        for (const TRGB& c : colours) {
            SCOPED_TRACE(testing::Message()
                         << angle << " " << int(c.r) << "," << int(c.g) << "," << int(c.b));
            TPxBitmap b;
            Solid24(b, 48, 40, c);
            _RotateEx(&b, angle, true, Rgb(0, 0, 0));
            TPxBitmap g;
            g.Allocate(48, 40, px8g);
            g.Fill(c.g);
            _RotateEx8(&g, angle, true, 0);
            for (int32_t y = -6; y <= 6; ++y)
                for (int32_t x = -6; x <= 6; ++x) {
                    ASSERT_EQ(b.GetPixels_ie24RGB(b.GetWidth() / 2 + x, b.GetHeight() / 2 + y), c)
                        << x << "," << y;
                    ASSERT_EQ(g.GetPixels_ie8(g.GetWidth() / 2 + x, g.GetHeight() / 2 + y), c.g)
                        << x << "," << y;
                }
        }
}

TEST(PxRotate, OneBitPicturesTakeTheBackgroundBitFromTheColour) {
    struct TCase {
        TColor Background;
        bool CornerSet;
    };
    for (const TCase& c : {TCase{clWhite, true}, TCase{TColor(0x000080), false}}) {
        TPxBitmap b;
        b.Allocate(20, 12, px1g);
        b.Fill(c.CornerSet ? 0 : 1);
        TRotated r = Working(b);
        r.Proc->Rotate(30, false, pxrFast, c.Background);
        TPxBitmap& out = *r.Bitmap;
        ASSERT_EQ(out.GetPixelFormat(), px1g);
        EXPECT_GT(out.GetWidth(), 20);
        const int32_t w = out.GetWidth() - 1, h = out.GetHeight() - 1;
        for (auto [x, y] : {std::pair{0, 0}, std::pair{w, 0}, std::pair{0, h}, std::pair{w, h}})
            EXPECT_EQ(out.GetPixels_ie1g(x, y), c.CornerSet) << x << "," << y;
        EXPECT_EQ(out.GetPixels_ie1g(w / 2, h / 2), !c.CornerSet);
    }
    // Exact half turn: rows reversed, each row mirrored within its 11 pixels.
    TPxBitmap b;
    b.Allocate(11, 3, px1g);
    b.SetPixels_ie1g(0, 0, true);
    TProgressRec none;
    _rotate1bitEx(&b, 180, 0, none);
    ASSERT_EQ(b.GetWidth(), 11);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 11; ++x)
            EXPECT_EQ(b.GetPixels_ie1g(x, y), x == 10 && y == 2);
}

TEST(PxRotate, EightAndSixteenBitPicturesKeepTheirKind) {
    // Grey is sheared and blended as grey.
    TPxBitmap g;
    g.Allocate(30, 16, px8g);
    g.Fill(200);
    _RotateEx(&g, 25, true, Rgb(0, 0, 0));
    ASSERT_EQ(g.GetPixelFormat(), px8g);
    EXPECT_GT(g.GetHeight(), 16);
    EXPECT_EQ(g.GetPixels_ie8(g.GetWidth() / 2, g.GetHeight() / 2), 200);
    EXPECT_EQ(g.GetPixels_ie8(0, 0), 0);
    std::set<int> levels;
    for (int32_t x = 0; x < g.GetWidth(); ++x)
        levels.insert(g.GetPixels_ie8(x, g.GetHeight() / 2));
    EXPECT_TRUE(std::any_of(levels.begin(), levels.end(), [](int v) { return v > 0 && v < 200; }));

    // Palette pictures keep their indexes: only those of the picture and the background's appear.
    TPxBitmap p;
    p.Allocate(30, 16, px8p);
    for (int32_t i = 0; i < 256; ++i)
        p.SetPalette(i, Rgb(i, i, i));
    p.SetPalette(77, Rgb(255, 0, 0));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 30; ++x)
            p.SetPixels_ie8(x, y, x < 15 ? 10 : 250);
    _RotateEx(&p, 25, true, Rgb(250, 0, 0));
    ASSERT_EQ(p.GetPixelFormat(), px8p);
    std::set<int> indexes;
    for (int32_t y = 0; y < p.GetHeight(); ++y)
        for (int32_t x = 0; x < p.GetWidth(); ++x)
            indexes.insert(p.GetPixels_ie8(x, y));
    EXPECT_EQ(indexes, (std::set<int>{10, 77, 250}));
    EXPECT_EQ(p.GetPalette(77), Rgb(255, 0, 0));

    TPxBitmap w;
    w.Allocate(5, 4, px16g);
    w.Fill(1234);
    _RotateEx(&w, 25, true, Rgb(0, 0, 0));
    EXPECT_EQ(w.GetWidth(), 5);
    EXPECT_EQ(w.GetPixels_ie16g(4, 3), 1234);
}

TEST(PxRotate, QualityPathAndAlpha) {
    TPxBitmap src;
    FillRGB(src, 40, 30);
    // Interpolation for an angle that is not a whole multiple of 90.
    TPxBitmap expected;
    expected.Assign(&src);
    _PxQRotate(&expected, 30, clWhite, pxrBilinear);
    TRotated q = Working(src);
    q.Proc->Rotate(30, true, pxrBilinear, clWhite);
    EXPECT_TRUE(SamePixels(*q.Bitmap, expected));
    // pxrFast takes the blended shears.
    TPxBitmap sheared;
    sheared.Assign(&src);
    _RotateEx(&sheared, 30, true, Rgb(255, 255, 255));
    TRotated f = Working(src);
    f.Proc->Rotate(30, true, pxrFast, clWhite);
    EXPECT_TRUE(SamePixels(*f.Bitmap, sheared));

    // New areas of the alpha channel are transparent on every path and in every format the rotation
    // changes; the picture stays opaque inside. The alpha channel keeps the picture's new size, also
    // where the picture takes the nearest-pixel rotation (1-bit, palette).
    const std::tuple<TPxPixelFormat, TPxAntialiasMode> alphaCases[] = {
        {px24RGB, pxrFast}, {px24RGB, pxrBicubic}, {px8g, pxrFast}, {px8p, pxrFast}, {px1g, pxrFast}};
    for (const auto& [format, mode] : alphaCases) {
        SCOPED_TRACE(testing::Message() << "format " << int(format) << " mode " << int(mode));
        TPxBitmap a;
        if (format == px24RGB) {
            FillRGB(a, 40, 30);
        } else {
            a.Allocate(40, 30, format);
            a.Fill(1);
        }
        a.GetAlphaChannel()->Fill(255);
        TRotated r = Working(a);
        r.Proc->Rotate(30, true, mode, clWhite);
        TPxBitmap& out = *r.Bitmap;
        ASSERT_EQ(out.GetPixelFormat(), format);
        ASSERT_GT(out.GetHeight(), 30);
        ASSERT_TRUE(out.GetHasAlphaChannel());
        EXPECT_EQ(out.GetAlphaChannel()->GetHeight(), out.GetHeight());
        EXPECT_EQ(out.GetAlphaChannel()->GetWidth(), out.GetWidth());
        EXPECT_EQ(out.GetAlpha(0, 0), 0);
        EXPECT_EQ(out.GetAlpha(out.GetWidth() - 1, out.GetHeight() - 1), 0);
        EXPECT_GE(out.GetAlpha(out.GetWidth() / 2, out.GetHeight() / 2), 250);
    }
}

} // namespace pximageproc_rotate_test
