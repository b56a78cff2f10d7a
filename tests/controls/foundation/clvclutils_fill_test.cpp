// Gradients with their exact band colours, transparent and tiled bitmaps, and typed text.
#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils.h"
#include "tests/controls/foundation/cldraw_fixtures.h"

#include <string>
#include <vector>

namespace clvclutils_fill_test {

using namespace ClDraw;
using namespace Clvclutils;
using GoldenTest::MatchesArt;

namespace {

class ClFill : public TSysColorsTest {};

TColor Rgb(int R, int G, int B) {
    return Clvclutils::RGB(uint8_t(R), uint8_t(G), uint8_t(B));
}

uint32_t Px(int R, int G, int B) {
    return uint32_t(R) << 16 | uint32_t(G) << 8 | uint32_t(B);
}

// The colour of each column (or row) along a line through the surface.
std::vector<uint32_t> Along(const TSurface& S, bool Vertical, int At) {
    std::vector<uint32_t> v;
    for (int i = 0; i < (Vertical ? S.Height() : S.Width()); ++i)
        v.push_back(Vertical ? S.At(At, i) : S.At(i, At));
    return v;
}

} // namespace

TEST_F(ClFill, GradientBandsAndTheirColours) {
    // 4 bands over 10 columns end at 3 (2.5 rounds up), 5, 8 (7.5 rounds up) and 10; band i has the
    // start colour plus i / 3 of the difference, rounded half away from zero.
    const uint32_t b0 = Px(0, 100, 200), b1 = Px(30, 100, 133), b2 = Px(60, 100, 67), b3 = Px(90, 100, 0);
    const std::vector<uint32_t> expected{b0, b0, b0, b1, b1, b2, b2, b2, b3, b3};
    for (bool vertical : {false, true}) {
        TSurface s(vertical ? 3 : 10, vertical ? 10 : 3);
        GradientFill(s.DC, {0, 0, s.Width(), s.Height()}, Rgb(0, 100, 200), Rgb(90, 100, 0), 4, vertical);
        for (int across = 0; across < 3; ++across)
            EXPECT_EQ(Along(s, vertical, across), expected) << vertical;
    }
    // Two steps: exactly the start colour and the end colour, half each.
    TSurface two(8, 1);
    GradientFill(two.DC, {0, 0, 8, 1}, clBlack, clWhite, 2, false);
    EXPECT_EQ(Along(two, false, 0),
              (std::vector<uint32_t>{0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
    // One step: the start colour over the whole rectangle.
    TSurface one(5, 1);
    GradientFill(one.DC, {0, 0, 5, 1}, clBlack, clWhite, 1, false);
    EXPECT_EQ(one.Count(0x000000), 5);
}

TEST_F(ClFill, GradientWithEqualColoursOrNoSteps) {
    TSurface same(6, 4), none(6, 4);
    // Equal colours fill in one go, whatever the step count.
    GradientFill(same.DC, {1, 1, 5, 3}, ColorOf(Red), ColorOf(Red), 0, false);
    EXPECT_TRUE(
        MatchesArt(same.Image(), {"......", ".aaaa.", ".aaaa.", "......"}, Legend(), "gradient_same"));
    // Different colours and no step: nothing.
    GradientFill(none.DC, {1, 1, 5, 3}, ColorOf(Red), ColorOf(Blue), 0, true);
    EXPECT_EQ(none.Count(Background), 24);
    // A system colour is resolved.
    GradientFill(none.DC, {0, 0, 6, 4}, clBtnFace, clBtnFace, 3, true);
    EXPECT_EQ(none.Count(Face), 24);
}

TEST_F(ClFill, GradientShareOfAParentGradient) {
    // A parent gradient of 100 columns in 10 bands of 10 (colour 10 * i in red); the child sits at
    // parent x 40 and is 20 columns wide, so its columns show bands 4 and 5.
    TSurface child(20, 2);
    GradientFillEx(child.DC, {0, 0, 20, 2}, {0, 0, 100, 2}, {40, 0}, Rgb(0, 0, 0), Rgb(90, 0, 0), 10, false);
    std::vector<uint32_t> expected(10, Px(40, 0, 0));
    expected.insert(expected.end(), 10, Px(50, 0, 0));
    EXPECT_EQ(Along(child, false, 1), expected);
    // With equal colours too only the share of the gradient shows: a child at parent x 20 of a
    // 30-column gradient paints its first 10 columns.
    TSurface edge(20, 1);
    GradientFillEx(edge.DC, {0, 0, 20, 1}, {0, 0, 30, 1}, {20, 0}, ColorOf(Red), ColorOf(Red), 5, false);
    EXPECT_TRUE(MatchesArt(edge.Image(), {"aaaaaaaaaa.........."}, Legend(), "gradient_share_same"));
}

TEST_F(ClFill, TransparentBitmap) {
    const uint32_t magenta = 0xFF00FF;
    GoldenTest::TArtLegend legend = Legend();
    legend['m'] = magenta;
    const std::vector<std::string> picture{"ammb", "mabm", "bbmm"};
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            bmp.GetCanvas()->SetPixel(x, y, ColorOf(legend[picture[size_t(y)][size_t(x)]]));
    TSurface s(8, 7);
    DrawTransparentBitmapEx(s.DC, bmp.GetHandle(), 2, 1, {0, 0, 4, 3}, ColorOf(magenta));
    DrawTransparentBitmapEx(s.DC, bmp.GetHandle(), 5, 4, {1, 1, 3, 3}, ColorOf(magenta));
    EXPECT_TRUE(MatchesArt(
        s.Image(), {"........", "..a..b..", "...ab...", "..bb....", ".....ab.", ".....b..", "........"},
        legend, "transparent"));
    // The bitmap is as it was.
    EXPECT_TRUE(MatchesArt(Goldenimage::FromBitmap(&bmp), picture, legend, "transparent_source"));
    // An empty source rectangle draws nothing.
    TSurface empty(4, 4);
    DrawTransparentBitmapEx(empty.DC, bmp.GetHandle(), 0, 0, {2, 2, 2, 3}, ColorOf(magenta));
    EXPECT_EQ(empty.Count(Background), 16);
}

TEST_F(ClFill, TiledBitmap) {
    const std::vector<std::string> tile{"abc", "cab"};
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bmp.GetCanvas()->SetPixel(x, y, ColorOf(Legend().at(tile[size_t(y)][size_t(x)])));
    TSurface s(9, 6);
    TCanvas canvas;
    canvas.SetHandle(s.DC);
    canvas.GetBrush()->SetColor(clYellow);
    // The tiles line up with the canvas's brush origin, not with the rectangle.
    TiledPaint(&canvas, &bmp, {1, 1, 8, 5});
    EXPECT_EQ(canvas.GetBrush()->GetBitmap(), nullptr);
    EXPECT_EQ(canvas.GetBrush()->GetStyle(), bsSolid);
    EXPECT_EQ(canvas.GetBrush()->GetColor(), clYellow);
    canvas.SetHandle(nullptr);
    EXPECT_TRUE(MatchesArt(s.Image(),
                           {".........", ".abcabca.", ".bcabcab.", ".abcabca.", ".bcabcab.", "........."},
                           Legend(), "tiled"));

    // Before the NT family: tiles copied from the rectangle's corner on, cut at its edges; the brush is
    // not touched.
    TFlagScope older(Cltools::IsWinNT, false);
    TSurface copied(9, 6);
    canvas.SetHandle(copied.DC);
    TiledPaint(&canvas, &bmp, {1, 1, 8, 5});
    EXPECT_EQ(canvas.GetBrush()->GetBitmap(), nullptr);
    EXPECT_EQ(canvas.GetBrush()->GetColor(), clYellow);
    canvas.SetHandle(nullptr);
    EXPECT_TRUE(MatchesArt(copied.Image(),
                           {".........", ".abcabca.", ".cabcabc.", ".abcabca.", ".cabcabc.", "........."},
                           Legend(), "tiled_copies"));
    // No bitmap or an empty one: nothing.
    TBitmap empty;
    canvas.SetHandle(copied.DC);
    TiledPaint(&canvas, &empty, {0, 0, 9, 6});
    TiledPaint(&canvas, nullptr, {0, 0, 9, 6});
    canvas.SetHandle(nullptr);
    EXPECT_EQ(copied.Count(Background), 9 * 6 - 7 * 4);
}

TEST_F(ClFill, ShadowedAndRaisedText) {
    auto draw = [](TSurface& S, TClTextDrawType Type, bool Wide) {
        TCanvas canvas;
        canvas.SetHandle(S.DC);
        canvas.GetFont()->SetName("Courier New");
        canvas.GetFont()->SetHeight(-13);
        canvas.GetFont()->SetColor(ColorOf(Red));
        canvas.GetBrush()->SetStyle(bsClear);
        const TRect r{4, 4, 60, 20};
        if (Wide)
            DrawTypedTextW(&canvas, r, u"Kel&vor", DT_SINGLELINE, Type);
        else
            DrawTypedText(&canvas, r, "Kel&vor", DT_SINGLELINE, Type);
        EXPECT_EQ(canvas.GetFont()->GetColor(), ColorOf(Red));
        canvas.SetHandle(nullptr);
    };
    for (bool wide : {true, false}) {
        TSurface normal(64, 24);
        draw(normal, tdtNormal, wide);
        auto ink = [&](int X, int Y) {
            return X >= 0 && Y >= 0 && X < 64 && Y < 24 && normal.At(X, Y) == Red;
        };
        ASSERT_GT(normal.Count(Red), 20);
        struct {
            TClTextDrawType Type;
            int D;
            uint32_t Copy;
        } looks[] = {{tdtShadowed, 2, Shadow}, {tdtRaised, -1, Highlight}};
        for (const auto& look : looks) {
            TSurface actual(64, 24), expected(64, 24);
            draw(actual, look.Type, wide);
            // The copy moved by D in its colour, under the text in place.
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 64; ++x)
                    if (ink(x, y))
                        expected.Set(x, y, Red);
                    else if (ink(x - look.D, y - look.D))
                        expected.Set(x, y, look.Copy);
            EXPECT_TRUE(MatchesArt(actual.Image(), GoldenTest::ToArt(expected.Image(), Legend()), Legend(),
                                   "typed_text"))
                << wide;
        }
    }
}

} // namespace clvclutils_fill_test
