// Scaling and rotation: the filter kernels and their weights, the filtered, linear and quality
// resamplers, the 1-bit area reduction, the nearest-pixel stretch and the quality rotation.
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxutils.h"
#include "pxcore_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace pximageproc_resample_test {

using namespace Pximageproc;
using Pximageproc::Internal::FilterContributors;
using Pximageproc::Internal::TContributor;
using Pximageproc::Internal::TContributors;

namespace {

// A one-row (or one-column) grey image as 24-bit colour.
void MakeRow(TPxBitmap& B, const std::vector<uint8_t>& V, bool Column = false) {
    const int32_t n = int32_t(V.size());
    B.Allocate(Column ? 1 : n, Column ? n : 1, px24RGB);
    for (int32_t i = 0; i < n; ++i)
        B.SetPixels_ie24RGB(Column ? 0 : i, Column ? i : 0, TRGB{V[size_t(i)], V[size_t(i)], V[size_t(i)]});
}

std::vector<uint8_t> RowOf(TPxBitmap& B, int32_t Y = 0) {
    std::vector<uint8_t> r;
    for (int32_t x = 0; x < B.GetWidth(); ++x)
        r.push_back(B.GetPixels_ie24RGB(x, Y).r);
    return r;
}

std::vector<uint8_t> ColumnOf(TPxBitmap& B, int32_t X = 0) {
    std::vector<uint8_t> r;
    for (int32_t y = 0; y < B.GetHeight(); ++y)
        r.push_back(B.GetPixels_ie24RGB(X, y).r);
    return r;
}

TEST(PxResample, WeightsAtScaleOne) {
    struct Case {
        TResampleFilter Filter;
        std::vector<TContributor> Middle;
    };
    const std::vector<TContributor> copy{{5, 256}};
    for (const Case& c :
         {Case{rfTriangle, copy}, Case{rfHermite, copy}, Case{rfLanczos3, copy}, Case{rfNearest, copy},
          Case{rfLinear, copy}, Case{rfBell, {{4, 32}, {5, 192}, {6, 32}}},
          Case{rfMitchell, {{4, 14}, {5, 228}, {6, 14}}}, Case{rfBSpline, {{4, 43}, {5, 171}, {6, 43}}}}) {
        auto lists = FilterContributors(10, 10, c.Filter);
        EXPECT_EQ(lists.ListOf(5), c.Middle) << int(c.Filter);
    }
    // At the edge the B-spline's outer weight mirrors back onto the image.
    EXPECT_EQ(FilterContributors(10, 10, rfBSpline).ListOf(0),
              (std::vector<TContributor>{{1, 43}, {0, 171}, {1, 43}}));
}

TEST(PxResample, ShrinkingWidensTheSupport) {
    // 100 to 50 with the B-spline: a scale of 49/99, so just over 4 source pixels on each side.
    auto lists = FilterContributors(100, 50, rfBSpline);
    const auto l = lists.ListOf(25);
    ASSERT_FALSE(l.empty());
    const double centre = 25 / (49.0 / 99.0);
    double farthest = 0;
    for (const TContributor& c : l) {
        EXPECT_LT(std::abs(c.Pixel - centre), 2 / (49.0 / 99.0) + 1e-9);
        EXPECT_GT(c.Weight, 0);
        farthest = std::max(farthest, std::abs(c.Pixel - centre));
    }
    EXPECT_GT(farthest, 2.0) << "beyond the kernel's own support of 2";
    // A source narrower than the support mirrors and then clamps, never leaving the row.
    auto narrow = FilterContributors(3, 9, rfLanczos3);
    for (int32_t i = 0; i < 9; ++i)
        for (const TContributor& c : narrow.ListOf(i)) {
            EXPECT_GE(c.Pixel, 0);
            EXPECT_LE(c.Pixel, 2);
        }
}

TEST(PxResample, FilteredEnlargementMapsTheEndsExactly) {
    // 2 x 2 to 3 x 3 with the triangle: outputs 0 and 2 are the source pixels, output 1 the average.
    TPxBitmap src;
    src.Allocate(2, 2, px24RGB);
    src.SetPixels_ie24RGB(0, 0, TRGB{10, 20, 30});
    src.SetPixels_ie24RGB(1, 0, TRGB{110, 120, 130});
    src.SetPixels_ie24RGB(0, 1, TRGB{50, 60, 70});
    src.SetPixels_ie24RGB(1, 1, TRGB{250, 240, 230});
    TPxBitmap dst;
    dst.Allocate(3, 3, px24RGB);
    int32_t last = -1;
    _ResampleEx(&src, &dst, rfTriangle, [&](TObject*, int32_t per) {
        EXPECT_GE(per, last);
        last = per;
    });
    EXPECT_EQ(dst.GetPixels_ie24RGB(0, 0), (TRGB{10, 20, 30}));
    EXPECT_EQ(dst.GetPixels_ie24RGB(2, 2), (TRGB{250, 240, 230}));
    EXPECT_EQ(dst.GetPixels_ie24RGB(1, 0), (TRGB{60, 70, 80}));
    EXPECT_EQ(dst.GetPixels_ie24RGB(0, 1), (TRGB{30, 40, 50}));
    EXPECT_EQ(dst.GetPixels_ie24RGB(1, 1), (TRGB{105, 110, 115}));
    EXPECT_EQ(last, 90) << "both passes reported: (source rows + output columns) of 5.5";
    // A one-pixel-wide source spreads its column over every output column.
    TPxBitmap col;
    MakeRow(col, {0, 100, 200}, true);
    TPxBitmap wide;
    wide.Allocate(4, 3, px24RGB);
    _ResampleEx(&col, &wide, rfTriangle);
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(ColumnOf(wide, x), (std::vector<uint8_t>{0, 100, 200})) << x;
}

TEST(PxResample, SofteningKernelsAndClampedOvershoot) {
    // B-spline at scale 1 softens: a lone white pixel spreads 43/257 to each side.
    TPxBitmap src, dst;
    MakeRow(src, {0, 0, 255, 0, 0});
    dst.Allocate(5, 1, px24RGB);
    _ResampleEx(&src, &dst, rfBSpline);
    EXPECT_EQ(RowOf(dst), (std::vector<uint8_t>{0, 42, 169, 42, 0}));
    // Lanczos overshoots at a hard edge; results stay within 0 .. 255.
    MakeRow(src, {0, 0, 0, 255, 255, 255});
    dst.Allocate(17, 1, px24RGB);
    _ResampleEx(&src, &dst, rfLanczos3);
    std::vector<uint8_t> r = RowOf(dst);
    EXPECT_EQ(r.front(), 0);
    EXPECT_EQ(r.back(), 255);
}

// The bytes of a px24RGB picture, row after row.
std::vector<uint8_t> BytesOf(TPxBitmap& B) {
    std::vector<uint8_t> r;
    for (int32_t y = 0; y < B.GetHeight(); ++y) {
        const auto* row = static_cast<const uint8_t*>(B.GetScanLine(y));
        r.insert(r.end(), row, row + 3 * B.GetWidth());
    }
    return r;
}

// A px24RGB picture of random pixels, or (Noise false) of gentle slopes.
void Fill(TPxBitmap& B, int32_t W, int32_t H, bool Noise, std::mt19937& Rng) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            B.SetPixels_ie24RGB(
                x, y,
                Noise ? TRGB{uint8_t(Rng()), uint8_t(Rng()), uint8_t(Rng())}
                      : TRGB{uint8_t(x * 3 + y / 7), uint8_t(200 - x / 2), uint8_t(y / 9 + 20)});
}

// The filtered resampler's two passes written out plainly on a px24RGB picture: along the rows into
// output width by source height, then down the columns; or (ColumnsFirst) down the columns into source
// width by output height, then along the rows. The bytes of the result.
std::vector<uint8_t> PlainFiltered(TPxBitmap& S, int32_t DW, int32_t DH, TResampleFilter Filter,
                                   bool ColumnsFirst) {
    const int32_t sw = S.GetWidth(), sh = S.GetHeight();
    const std::vector<uint8_t> src = BytesOf(S);
    const auto cols = FilterContributors(sw, DW, Filter), rows = FilterContributors(sh, DH, Filter);
    const auto normalise = [](int32_t Sum, int32_t Total) {
        return uint8_t(std::clamp(Total != 0 ? Sum / Total : int32_t(uint32_t(Sum) >> 8), 0, 255));
    };
    // One pass from a raster InW wide into one OutW x OutH, the lists running down the columns (Down)
    // or along the rows.
    const auto pass = [&](const std::vector<uint8_t>& In, int32_t InW, const TContributors& L, bool Down,
                          int32_t OutW, int32_t OutH) {
        std::vector<uint8_t> out(size_t(OutW) * size_t(OutH) * 3);
        for (int32_t y = 0; y < OutH; ++y)
            for (int32_t x = 0; x < OutW; ++x)
                for (int32_t c = 0; c < 3; ++c) {
                    int32_t sum = 0, total = 0;
                    for (const TContributor& p : L.ListOf(Down ? y : x)) {
                        total += p.Weight;
                        const int32_t sx = Down ? x : p.Pixel, sy = Down ? p.Pixel : y;
                        sum += p.Weight * In[(size_t(sy) * size_t(InW) + size_t(sx)) * 3 + size_t(c)];
                    }
                    out[(size_t(y) * size_t(OutW) + size_t(x)) * 3 + size_t(c)] = normalise(sum, total);
                }
        return out;
    };
    if (ColumnsFirst) return pass(pass(src, sw, rows, true, sw, DH), sw, cols, false, DW, DH);
    return pass(pass(src, sw, cols, false, DW, sh), DW, rows, true, DW, DH);
}

// The filtered resampler works along the rows first, but where the width grows a long way and the
// height shrinks (or the other way round) it takes the order that costs the fewer steps, by far: the
// result is then that of the passes down the columns first, which differ from the other order only by
// the rounding of their intermediate values. Either way exactly the plain passes' result, for every
// kernel; and the work of a strip turned across stays in proportion to its pixels.
TEST(PxResample, TheFilteredPassesRunInTheCheaperOrder) {
    std::mt19937 rng(2024); // fixed seed
    const struct {
        int32_t SrcW, SrcH, DstW, DstH;
        bool ColumnsFirst;
    } shapes[] = {
        {4, 500, 300, 5, true},
        {500, 4, 5, 300, false},
        {20, 30, 40, 25, false},
        {30, 12, 17, 40, false},
    };
    for (TResampleFilter filter :
         {rfTriangle, rfHermite, rfBell, rfBSpline, rfLanczos3, rfMitchell, rfNearest, rfLinear})
        for (bool noise : {true, false})
            for (const auto& sh : shapes) {
                SCOPED_TRACE(::testing::Message()
                             << int(filter) << (noise ? " noise " : " slopes ") << sh.SrcW << "x" << sh.SrcH
                             << " to " << sh.DstW << "x" << sh.DstH);
                TPxBitmap src, dst;
                Fill(src, sh.SrcW, sh.SrcH, noise, rng);
                dst.Allocate(sh.DstW, sh.DstH, px24RGB);
                _ResampleEx(&src, &dst, filter);
                const std::vector<uint8_t> got = BytesOf(dst);
                EXPECT_EQ(got, PlainFiltered(src, sh.DstW, sh.DstH, filter, sh.ColumnsFirst));
                if (noise || !sh.ColumnsFirst) continue;
                // Where nothing overshoots, the orders differ by the rounding of the first pass only.
                const std::vector<uint8_t> other = PlainFiltered(src, sh.DstW, sh.DstH, filter, false);
                for (size_t m = 0; m < got.size(); ++m)
                    ASSERT_LE(std::abs(int32_t(got[m]) - int32_t(other[m])), 1) << m;
            }
    TPxBitmap src, dst;
    Fill(src, 2, 6000, true, rng);
    dst.Allocate(6000, 20, px24RGB);
    Internal::ResampleWork = 0;
    _ResampleEx(&src, &dst, rfLanczos3);
    EXPECT_LT(Internal::ResampleWork, 64 * 3 * (2 * 6000 + 6000 * 20)) << Internal::ResampleWork;
}

TEST(PxResample, SourcesTheResamplerCannotTakeLeaveTheDestination) {
    TPxBitmap grey, dst;
    grey.Allocate(4, 4, px8g);
    dst.Allocate(8, 8, px24RGB);
    dst.Fill(RGB(1, 2, 3));
    _ResampleEx(&grey, &dst, rfTriangle);
    EXPECT_EQ(dst.GetPixels_ie24RGB(3, 3), (TRGB{3, 2, 1}));
    TPxBitmap empty;
    _ResampleEx(&empty, &dst, rfTriangle);
    EXPECT_EQ(dst.GetPixels_ie24RGB(3, 3), (TRGB{3, 2, 1}));
    // A single pixel fills the destination with its colour.
    TPxBitmap one;
    one.Allocate(1, 1, px24RGB);
    one.SetPixels_ie24RGB(0, 0, TRGB{40, 50, 60});
    _ResampleEx(&one, &dst, rfMitchell);
    EXPECT_EQ(dst.GetPixels_ie24RGB(0, 0), (TRGB{40, 50, 60}));
    EXPECT_EQ(dst.GetPixels_ie24RGB(7, 7), (TRGB{40, 50, 60}));
}

TEST(PxResample, OneBitAndAlphaMembers) {
    TPxBitmap bw;
    bw.Allocate(2, 1, px1g);
    bw.SetPixels_ie1g(1, 0, true);
    TPxBitmap grey;
    grey.Allocate(3, 1, px24RGB);
    _Resample1bitEx(&bw, &grey, rfTriangle);
    EXPECT_EQ(RowOf(grey), (std::vector<uint8_t>{0, 127, 255}));
    EXPECT_EQ(grey.GetPixels_ie24RGB(1, 0), (TRGB{127, 127, 127}));

    TPxMask a, b;
    a.AllocateBits(2, 1, 8);
    a.GetScanLine(0)[1] = 200;
    b.AllocateBits(3, 1, 8);
    _ResampleAlpha(&a, &b, rfTriangle);
    EXPECT_EQ(b.GetScanLine(0)[1], 100);
    // The alpha-channel member goes through masks.
    TPxBitmap alpha(2, 1, pxMemory), out(3, 2, pxMemory);
    alpha.SetPixels_ie8(0, 0, 0);
    _ResampleAlphaEx(&alpha, &out, rfTriangle);
    EXPECT_EQ(out.GetPixels_ie8(0, 1), 0);
    EXPECT_EQ(out.GetPixels_ie8(1, 0), 127);
    EXPECT_EQ(out.GetPixels_ie8(2, 1), 255);
}

TEST(PxResample, FrameworkBitmapMembers) {
    TBitmap src, dst;
    src.SetPixelFormat(pf24bit);
    src.SetSize(2, 1);
    static_cast<TRGB*>(src.ScanLine(0))[0] = TRGB{0, 0, 0};
    static_cast<TRGB*>(src.ScanLine(0))[1] = TRGB{200, 200, 200};
    dst.SetSize(3, 1);
    _Resample(&src, &dst, rfTriangle);
    EXPECT_EQ(dst.GetPixelFormat(), pf24bit);
    EXPECT_EQ(static_cast<TRGB*>(dst.ScanLine(0))[1], (TRGB{100, 100, 100}));
    _Resample(&src, &dst, rfFastLinear);
    EXPECT_EQ(static_cast<TRGB*>(dst.ScanLine(0))[1], (TRGB{133, 133, 133}));
}

TEST(PxResampleLinear, InterpolatesWithSeventeenBitFractions) {
    // (0, 255) to four: positions 0, 0.5, 1, 1.5 give 0, 127, 255, 255.
    TPxBitmap src, dst;
    MakeRow(src, {0, 255});
    dst.Allocate(4, 1, px24RGB);
    _ResampleLinearEx(&src, &dst);
    EXPECT_EQ(RowOf(dst), (std::vector<uint8_t>{0, 127, 255, 255}));
    // From 200 down to 0 at a tiny fraction gives 199: the shift rounds towards minus infinity.
    MakeRow(src, {200, 0});
    dst.Allocate(100000, 1, px24RGB);
    _ResampleLinearEx(&src, &dst);
    EXPECT_EQ(dst.GetPixels_ie24RGB(1, 0).r, 199);
    EXPECT_EQ(dst.GetPixels_ie24RGB(0, 0).r, 200);
}

TEST(PxResampleLinear, AveragesWhenShrinkingAndCopiesAtOneToOne) {
    TPxBitmap src, dst;
    MakeRow(src, {10, 20, 30, 40, 50, 60});
    dst.Allocate(3, 1, px24RGB);
    _ResampleLinearEx(&src, &dst);
    // Windows 0..2, 2..4 and 4 alone (neighbours share their boundary pixel).
    EXPECT_EQ(RowOf(dst), (std::vector<uint8_t>{20, 40, 50}));
    // Only the height changes: the rows are still softened by windows of two columns.
    TPxBitmap tall;
    tall.Allocate(6, 2, px24RGB);
    _ResampleLinearEx(&src, &tall);
    EXPECT_EQ(RowOf(tall, 1), (std::vector<uint8_t>{15, 25, 35, 45, 55, 60}));
    // The same size is a copy.
    TPxBitmap same;
    same.Allocate(6, 1, px24RGB);
    _ResampleLinearEx(&src, &same);
    EXPECT_EQ(RowOf(same), RowOf(src));
    // One channel for masks.
    TPxMask a, b;
    a.AllocateBits(4, 1, 8);
    for (int32_t x = 0; x < 4; ++x)
        a.GetScanLine(0)[x] = uint8_t(x * 80);
    b.AllocateBits(2, 1, 8);
    _ResampleLinearAlpha(&a, &b);
    EXPECT_EQ(b.GetScanLine(0)[0], 80);
    EXPECT_EQ(b.GetScanLine(0)[1], 160);
}

// The fast linear resampler written out plainly, as two whole passes: the first for every source row
// (output width by source height), then the second.
std::vector<TRGB> PlainTwoPasses(TPxBitmap& S, int32_t DW, int32_t DH) {
    const int32_t sw = S.GetWidth(), sh = S.GetHeight();
    const double xs = double(DW) / sw, ys = double(DH) / sh;
    auto lerp = [](int32_t A, int32_t B, int32_t F) { return A + (((B - A) * F) >> 17); };
    std::vector<TRGB> pixels;
    for (int32_t y = 0; y < sh; ++y)
        for (int32_t x = 0; x < sw; ++x)
            pixels.push_back(S.GetPixels_ie24RGB(x, y));
    // First pass: DW x sh, three channels.
    std::vector<int32_t> work(size_t(DW) * size_t(sh) * 3);
    for (int32_t y = 0; y < sh; ++y)
        for (int32_t i = 0; i < DW; ++i) {
            const double c = i / xs;
            const int32_t a = std::min(int32_t(c), sw - 1), f = int32_t((c - int32_t(c)) * 131072);
            for (int32_t ch = 0; ch < 3; ++ch) {
                auto at = [&](int32_t x) {
                    const TRGB p = pixels[size_t(y) * size_t(sw) + size_t(x)];
                    return int32_t(ch == 0 ? p.b : ch == 1 ? p.g : p.r);
                };
                int32_t v;
                if (xs > 1) {
                    v = lerp(at(a), at(std::min(a + 1, sw - 1)), f);
                } else {
                    const int32_t b = std::clamp(int32_t(std::min(i + 1, DW - 1) / xs + 1e-10), a, sw - 1);
                    int32_t sum = 0;
                    for (int32_t x = a; x <= b; ++x)
                        sum += at(x);
                    v = sum / (b - a + 1);
                }
                work[(size_t(y) * size_t(DW) + size_t(i)) * 3 + size_t(ch)] = v;
            }
        }
    TPxBitmap r;
    r.Allocate(DW, DH, px24RGB);
    for (int32_t j = 0; j < DH; ++j)
        for (int32_t i = 0; i < DW; ++i) {
            int32_t v[3];
            const double c = j / ys;
            const int32_t r0 = std::min(int32_t(c), sh - 1);
            for (int32_t ch = 0; ch < 3; ++ch) {
                auto w = [&](int32_t y) {
                    return work[(size_t(y) * size_t(DW) + size_t(i)) * 3 + size_t(ch)];
                };
                if (ys > 1) {
                    v[ch] = lerp(w(r0), w(std::min(r0 + 1, sh - 1)), int32_t((c - int32_t(c)) * 131072));
                } else {
                    const int32_t r1 = std::clamp(int32_t(std::min(j + 1, DH - 1) / ys), r0, sh - 1);
                    int32_t sum = 0;
                    for (int32_t y = r0; y <= r1; ++y)
                        sum += w(y);
                    v[ch] = sum / (r1 - r0 + 1);
                }
            }
            r.SetPixels_ie24RGB(i, j, TRGB{uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])});
        }
    std::vector<TRGB> px;
    for (int32_t y = 0; y < DH; ++y)
        for (int32_t x = 0; x < DW; ++x)
            px.push_back(r.GetPixels_ie24RGB(x, y));
    return px;
}

// The linear resampler against the two passes written out plainly (the whole first pass kept, output
// width by source height): 17-bit interpolation where a direction grows, truncated means of windows
// that share their boundary pixel where it shrinks or keeps its size, over random sizes both ways.
TEST(PxResampleLinear, MatchesThePlainTwoPasses) {
    std::mt19937 rng(4711); // fixed seed
    for (int32_t round = 0; round < 60; ++round) {
        const int32_t sw = 1 + int32_t(rng() % 40), sh = 1 + int32_t(rng() % 40);
        const int32_t dw = 1 + int32_t(rng() % 60), dh = 1 + int32_t(rng() % 60);
        if (sw == dw && sh == dh) continue; // a copy
        TPxBitmap src, dst;
        src.Allocate(sw, sh, px24RGB);
        for (int32_t y = 0; y < sh; ++y)
            for (int32_t x = 0; x < sw; ++x)
                src.SetPixels_ie24RGB(x, y, TRGB{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
        dst.Allocate(dw, dh, px24RGB);
        _ResampleLinearEx(&src, &dst);
        const std::vector<TRGB> want = PlainTwoPasses(src, dw, dh);
        for (int32_t y = 0; y < dh; ++y)
            for (int32_t x = 0; x < dw; ++x)
                ASSERT_EQ(dst.GetPixels_ie24RGB(x, y), want[size_t(y) * size_t(dw) + size_t(x)])
                    << sw << "x" << sh << " to " << dw << "x" << dh << " at " << x << "," << y;
    }
}

// Where the width grows a long way and the height shrinks (a strip turned across), every output row
// averages the interpolated rows of many source rows without their being made one by one: the result
// is that of the two plain passes, exactly, for pictures of few and of many different steps between
// neighbours, in colour and in an alpha channel; and the work stays in proportion to the source and
// output pixels (2 x 65535 to 65535 x 2 costs no more than a few dozen steps a pixel; the plain passes
// take 2^32).
TEST(PxResampleLinear, AStripTurnedAcrossAveragesWithoutMakingEveryRow) {
    std::mt19937 rng(815); // fixed seed
    const struct {
        int32_t SrcW, SrcH, DstW, DstH;
        bool Noise; // random pixels, else a gentle slope
    } cases[] = {
        {2, 1500, 12000, 2, true}, {2, 1500, 12000, 2, false}, {5, 900, 800, 3, true},
        {3, 600, 2000, 1, true},   {40, 300, 700, 7, true},    {7, 64, 300, 64, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.SrcW << "x" << c.SrcH << " to " << c.DstW << "x" << c.DstH << " " << c.Noise);
        TPxBitmap src, dst;
        src.Allocate(c.SrcW, c.SrcH, px24RGB);
        for (int32_t y = 0; y < c.SrcH; ++y)
            for (int32_t x = 0; x < c.SrcW; ++x)
                src.SetPixels_ie24RGB(x, y,
                                      c.Noise
                                          ? TRGB{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())}
                                          : TRGB{uint8_t(x * 3 + y / 7), uint8_t(200 - x), uint8_t(y / 9)});
        dst.Allocate(c.DstW, c.DstH, px24RGB);
        _ResampleLinearEx(&src, &dst);
        const std::vector<TRGB> want = PlainTwoPasses(src, c.DstW, c.DstH);
        for (int32_t y = 0; y < c.DstH; ++y)
            for (int32_t x = 0; x < c.DstW; ++x)
                ASSERT_EQ(dst.GetPixels_ie24RGB(x, y), want[size_t(y) * size_t(c.DstW) + size_t(x)])
                    << "at " << x << "," << y;
        // The alpha channel member: the blue channel alone.
        TPxMask a, b;
        a.AllocateBits(c.SrcW, c.SrcH, 8);
        for (int32_t y = 0; y < c.SrcH; ++y)
            for (int32_t x = 0; x < c.SrcW; ++x)
                a.GetScanLine(y)[x] = src.GetPixels_ie24RGB(x, y).b;
        b.AllocateBits(c.DstW, c.DstH, 8);
        _ResampleLinearAlpha(&a, &b);
        for (int32_t y = 0; y < c.DstH; ++y)
            for (int32_t x = 0; x < c.DstW; ++x)
                ASSERT_EQ(b.GetScanLine(y)[x], want[size_t(y) * size_t(c.DstW) + size_t(x)].b)
                    << "alpha at " << x << "," << y;
    }
    // The strip of the full size, noise in every channel.
    TPxBitmap src, dst;
    src.Allocate(2, 65535, px24RGB);
    for (int32_t y = 0; y < 65535; ++y)
        for (int32_t x = 0; x < 2; ++x)
            src.SetPixels_ie24RGB(x, y, TRGB{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
    dst.Allocate(65535, 2, px24RGB);
    Internal::ResampleWork = 0;
    _ResampleLinearEx(&src, &dst);
    const int64_t pixels = 2 * 65535 + 65535 * 2;
    EXPECT_LT(Internal::ResampleWork, 64 * 3 * pixels) << Internal::ResampleWork;
}

TEST(PxResampleLinear, OneBitSourcesInterpolateOrReduceByArea) {
    TPxBitmap bw;
    bw.Allocate(2, 1, px1g);
    bw.SetPixels_ie1g(1, 0, true);
    TPxBitmap dst;
    dst.Allocate(4, 1, px24RGB);
    _ResampleLinear1BitEx(&bw, &dst);
    EXPECT_EQ(RowOf(dst), (std::vector<uint8_t>{0, 127, 255, 255}));
    // Same size: a copy, 1-bit like the source.
    TPxBitmap same;
    same.Allocate(2, 1, px24RGB);
    _ResampleLinear1BitEx(&bw, &same);
    EXPECT_EQ(same.GetPixelFormat(), px1g);
    EXPECT_TRUE(same.GetPixels_ie1g(1, 0));
}

TEST(PxAreaReduction, FaxPageByFour) {
    // 1728 x 2000 to 432 x 500: windows of 5 x 5 (4i - 2 .. 4i + 2), 3 wide at the top and left edges.
    TPxBitmap page;
    page.Allocate(1728, 2000, px1g);
    // One set pixel at (6, 6) falls into the windows of outputs 1 and 2 in each direction.
    page.SetPixels_ie1g(6, 6, true);
    // A full 5 x 5 block around (40, 40) makes output (10, 10) white.
    for (int32_t y = 38; y <= 42; ++y)
        for (int32_t x = 38; x <= 42; ++x)
            page.SetPixels_ie1g(x, y, true);
    // The corner pixel counts in a 3 x 3 window.
    page.SetPixels_ie1g(0, 0, true);
    TPxBitmap out;
    out.Allocate(432, 500, px24RGB);
    _SubResample1bitFilteredEx(&page, 0, 0, 1727, 1999, &out);
    EXPECT_EQ(out.GetPixels_ie24RGB(1, 1).r, 255 / 25);
    EXPECT_EQ(out.GetPixels_ie24RGB(2, 2).r, 255 / 25);
    EXPECT_EQ(out.GetPixels_ie24RGB(1, 2).r, 255 / 25);
    EXPECT_EQ(out.GetPixels_ie24RGB(3, 3).r, 0);
    EXPECT_EQ(out.GetPixels_ie24RGB(10, 10), (TRGB{255, 255, 255}));
    EXPECT_EQ(out.GetPixels_ie24RGB(9, 10).r, 255 * 5 / 25);
    EXPECT_EQ(out.GetPixels_ie24RGB(0, 0).r, 255 / 9);
    EXPECT_EQ(out.GetPixels_ie24RGB(431, 499).r, 0);
    // The linear 1-bit member takes the same path when both sizes shrink.
    TPxBitmap viaLinear;
    viaLinear.Allocate(432, 500, px24RGB);
    _ResampleLinear1BitEx(&page, &viaLinear);
    EXPECT_EQ(viaLinear.GetPixels_ie24RGB(10, 10), (TRGB{255, 255, 255}));
    EXPECT_EQ(viaLinear.GetPixels_ie24RGB(0, 0).r, 255 / 9);
}

TEST(PxAreaReduction, DibRowsAreBottomUp) {
    // A 16 x 8 1-bit DIB whose top row (the last row in memory) is black and the rest white.
    const int32_t rowLen = 4;
    std::vector<uint8_t> bits(size_t(rowLen) * 8, 0xFF);
    std::fill(bits.end() - rowLen, bits.end(), 0);
    std::vector<uint8_t> out = _SubResample1bitFilteredDIB(bits.data(), 16, 8, 0, 0, 15, 7, 4, 2);
    const int32_t outLen = int32_t(Pxutils::_BitmapRowLen(4, 24));
    ASSERT_EQ(out.size(), size_t(outLen) * 2);
    // Output row 0 (top) is stored last: it averages the black row with white ones.
    EXPECT_LT(out[size_t(outLen)], 255);
    EXPECT_EQ(out[0], 255);
    EXPECT_TRUE(_SubResample1bitFilteredDIB(bits.data(), 16, 8, 0, 0, 15, 7, 0, 2).empty());
    EXPECT_TRUE(_SubResample1bitFilteredDIB(bits.data(), 16, 8, 0, 0, 15, 7, 4, 0).empty());
}

TEST(PxStretch, NearestPixelInEveryFormat) {
    // The stored value of a pixel, whatever the format.
    auto raw = [](TPxBitmap& B, int32_t X, int32_t Y) -> uint32_t {
        switch (B.GetPixelFormat()) {
        case px1g:
            return B.GetPixels_ie1g(X, Y);
        case px16g:
            return B.GetPixels_ie16g(X, Y);
        case px24RGB:
            return uint32_t(TRGB2TColor(B.GetPixels_ie24RGB(X, Y)));
        default:
            return B.GetPixels_ie8(X, Y);
        }
    };
    for (TPxPixelFormat f : {px1g, px8p, px8g, px16g, px24RGB}) {
        TPxBitmap src, dst;
        src.Allocate(3, 2, f);
        dst.Allocate(6, 4, f);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                const int32_t v = 1 + x + 3 * y;
                switch (f) {
                case px1g:
                    src.SetPixels_ie1g(x, y, (v & 1) != 0);
                    break;
                case px16g:
                    src.SetPixels_ie16g(x, y, uint16_t(v * 1000));
                    break;
                case px24RGB:
                    src.SetPixels_ie24RGB(x, y, TRGB{uint8_t(v), uint8_t(2 * v), uint8_t(3 * v)});
                    break;
                default:
                    src.SetPixels_ie8(x, y, uint8_t(v));
                    break;
                }
            }
        _PxBmpStretchEx(&src, &dst);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x)
                EXPECT_EQ(raw(dst, x, y), raw(src, x / 2, y / 2)) << int(f) << " " << x << "," << y;
    }
    // pxnull and mismatched formats leave the destination.
    TPxBitmap none, dst;
    dst.Allocate(2, 2, px8g);
    dst.Fill(9);
    _PxBmpStretchEx(&none, &dst);
    EXPECT_EQ(dst.GetPixels_ie8(1, 1), 9);
    TPxBitmap colour;
    colour.Allocate(2, 2, px24RGB);
    _PxBmpStretchEx(&colour, &dst);
    EXPECT_EQ(dst.GetPixels_ie8(1, 1), 9);
}

TEST(PxQuality, RotationSizes) {
    struct Case {
        int32_t W, H;
        double Angle;
        int32_t OutW, OutH;
    };
    for (Case c :
         {Case{100, 100, 45, 142, 142}, Case{200, 100, 30, 224, 187}, Case{100, 100, 0.5, 100, 100}}) {
        for (TPxAntialiasMode mode : {pxrBilinear, pxrBicubic}) {
            TPxBitmap b;
            b.Allocate(c.W, c.H, px24RGB);
            b.Fill(RGB(200, 100, 50));
            int32_t last = -1;
            _PxQRotate(&b, c.Angle, RGB(0, 0, 255), mode, [&](TObject*, int32_t per) { last = per; });
            EXPECT_EQ(b.GetWidth(), c.OutW) << c.Angle;
            EXPECT_EQ(b.GetHeight(), c.OutH) << c.Angle;
            EXPECT_GE(last, 98);
            // The middle keeps the picture's colour (the bicubic sum may fall a hair short of it before
            // it is truncated); a corner shows the background.
            const TRGB mid = b.GetPixels_ie24RGB(c.OutW / 2, c.OutH / 2);
            EXPECT_NEAR(mid.r, 200, 1);
            EXPECT_NEAR(mid.g, 100, 1);
            EXPECT_NEAR(mid.b, 50, 1);
            if (c.Angle == 45) {
                EXPECT_EQ(b.GetPixels_ie24RGB(0, 0), (TRGB{255, 0, 0}));
            }
            b.CheckIntegrity();
        }
    }
}

// An angle of many turns rotates by its remainder of a turn in degrees, exactly as that remainder does:
// 1e19 degrees is 280 (10^19 is a double exactly), in both modes and for the 8-bit member as well.
TEST(PxQuality, AnAngleOfManyTurnsRotatesByItsRemainder) {
    std::mt19937 rng(7); // fixed seed
    const struct {
        double Angle, Remainder;
    } cases[] = {{1e19, 280}, {-1e19, -280}, {720.5, 0.5}, {3600045, 45}, {-1e12 - 30, -310}};
    for (const auto& c : cases)
        for (TPxAntialiasMode mode : {pxrBilinear, pxrBicubic}) {
            SCOPED_TRACE(::testing::Message() << c.Angle << " mode " << int(mode));
            TPxBitmap a, b;
            Fill(a, 21, 13, true, rng);
            b.Assign(&a);
            _PxQRotate(&a, c.Angle, clWhite, mode);
            _PxQRotate(&b, c.Remainder, clWhite, mode);
            ASSERT_EQ(a.GetWidth(), b.GetWidth());
            ASSERT_EQ(a.GetHeight(), b.GetHeight());
            EXPECT_EQ(BytesOf(a), BytesOf(b));
            TPxBitmap a8, b8;
            a8.Allocate(9, 17, px8g);
            for (int32_t y = 0; y < 17; ++y)
                for (int32_t x = 0; x < 9; ++x)
                    static_cast<uint8_t*>(a8.GetScanLine(y))[x] = uint8_t(rng());
            b8.Assign(&a8);
            _PxQRotate8(&a8, c.Angle, 0, mode);
            _PxQRotate8(&b8, c.Remainder, 0, mode);
            ASSERT_EQ(a8.GetWidth(), b8.GetWidth());
            for (int32_t y = 0; y < a8.GetHeight(); ++y)
                for (int32_t x = 0; x < a8.GetWidth(); ++x)
                    ASSERT_EQ(static_cast<uint8_t*>(a8.GetScanLine(y))[x],
                              static_cast<uint8_t*>(b8.GetScanLine(y))[x]);
        }
}

TEST(PxQuality, RotationEdgesAreAntialiased) {
    TPxBitmap b;
    b.Allocate(40, 40, px24RGB);
    b.Fill(RGB(255, 255, 255));
    _PxQRotate(&b, 30, RGB(0, 0, 0), pxrBilinear);
    // Somewhere along the edge a pixel lies between the picture and the background.
    bool between = false;
    for (int32_t x = 0; x < b.GetWidth() && !between; ++x) {
        const uint8_t v = b.GetPixels_ie24RGB(x, b.GetHeight() / 3).r;
        between = v > 0 && v < 255;
    }
    EXPECT_TRUE(between);
    // An 8-bit image (an alpha channel) turns with it.
    TPxBitmap a(40, 40, pxMemory);
    _PxQRotate8(&a, 30, 0, pxrBilinear);
    EXPECT_EQ(a.GetWidth(), b.GetWidth());
    EXPECT_EQ(a.GetPixelFormat(), px8g);
    EXPECT_EQ(a.GetPixels_ie8(a.GetWidth() / 2, a.GetHeight() / 2), 255);
    EXPECT_EQ(a.GetPixels_ie8(0, 0), 0);
}

// A flat picture on a background of its own colour stays flat at any angle: the weights of a bicubic
// sample add up to 1, and a sum that falls a hair short of the level it stands for is not truncated
// to the level below.
TEST(PxQuality, AFlatPictureOnItsOwnColourStaysFlat) {
    for (TPxAntialiasMode mode : {pxrBicubic, pxrBilinear})
        for (double angle : {30.0, 17.0, -0.7}) {
            TPxBitmap b;
            b.Allocate(200, 150, px24RGB);
            b.Fill(RGB(255, 255, 255));
            _PxQRotate(&b, angle, RGB(255, 255, 255), mode);
            TPxBitmap a(120, 90, pxMemory);
            _PxQRotate8(&a, angle, 255, mode);
            int32_t off = 0;
            for (int32_t y = 0; y < b.GetHeight(); ++y)
                for (int32_t x = 0; x < b.GetWidth(); ++x)
                    off += b.GetPixels_ie24RGB(x, y) != TRGB{255, 255, 255};
            for (int32_t y = 0; y < a.GetHeight(); ++y)
                for (int32_t x = 0; x < a.GetWidth(); ++x)
                    off += a.GetPixels_ie8(x, y) != 255;
            EXPECT_EQ(off, 0) << "mode " << int(mode) << " angle " << angle;
        }
}

TEST(PxQuality, BicubicOvershootFoldsBack) {
    // A black stripe two pixels wide in white. The output grid sits half a pixel off the source's (the
    // output is one pixel narrower than the padded image), so output column 3 samples the stripe's
    // middle, where the samples 255, 0, 0, 255 give -63.75: folded back to 63, not cut to 0.
    for (TPxAntialiasMode mode : {pxrBicubic, pxrBilinear}) {
        TPxBitmap b;
        b.Allocate(9, 9, px8g);
        b.Fill(255);
        for (int32_t y = 0; y < 9; ++y) {
            b.SetPixels_ie8(3, y, 0);
            b.SetPixels_ie8(4, y, 0);
        }
        _PxQRotate8(&b, 0, 255, mode);
        ASSERT_EQ(b.GetWidth(), 8);
        EXPECT_EQ(b.GetPixels_ie8(3, 4), mode == pxrBicubic ? 63 : 0);
    }
}

// The quality resampler written out plainly: every piece of a source row (the part of it in an output
// row) walked along every piece of a source column, each adding its area times the source interpolated
// at its far corner. The bytes of the result.
std::vector<uint8_t> PlainQuality(TPxBitmap& S, int32_t DW, int32_t DH, int32_t Mode) {
    struct TPiece {
        int32_t Output, Source;
        double Length, Fraction;
        bool EndsOutput;
    };
    const auto pieces = [](int32_t SrcN, int32_t DstN, double Step) {
        std::vector<TPiece> r;
        double pos = 0, nextSource = 1, nextOutput = Step;
        int32_t s = 0, o = 0;
        while (o < DstN) {
            if (s >= SrcN || nextSource + 1e-4 >= nextOutput) {
                const int32_t src = std::min(s, SrcN - 1);
                r.push_back(TPiece{o, src, std::max(0.0, nextOutput - pos), nextOutput - src, true});
                pos = nextOutput;
                ++o;
                nextOutput += Step;
            } else {
                r.push_back(TPiece{o, s, nextSource - pos, 1, false});
                pos = nextSource;
                ++s;
                nextSource += 1;
            }
        }
        return r;
    };
    const auto cubic = [](const double* V, double T) {
        double sum = 0;
        for (int32_t m = -1; m <= 2; ++m) {
            const double d = std::fabs(T - m);
            sum += (d < 1 ? d * d * d - 2 * d * d + 1 : (d < 2 ? 4 - 8 * d + 5 * d * d - d * d * d : 0)) *
                   V[m + 1];
        }
        return std::clamp(sum, 0.0, 255.0);
    };
    const int32_t sw = S.GetWidth(), sh = S.GetHeight();
    const std::vector<uint8_t> src = BytesOf(S);
    const auto P = [&](int32_t X, int32_t Y, int32_t C) {
        return double(
            src[(size_t(std::clamp(Y, 0, sh - 1)) * size_t(sw) + size_t(std::clamp(X, 0, sw - 1))) * 3 +
                size_t(C)]);
    };
    const double xs = double(sw) / DW, ys = double(sh) / DH;
    const bool ix = xs < 1, iy = ys < 1, bicubic = Mode == 1;
    const std::vector<TPiece> xp = pieces(sw, DW, xs), yp = pieces(sh, DH, ys);
    std::vector<double> acc(size_t(DW) * 3, 0.0);
    std::vector<uint8_t> out;
    int32_t j = 0;
    for (const TPiece& py : yp) {
        for (const TPiece& px : xp) {
            const double a = px.Length * py.Length;
            if (a == 0) continue;
            const int32_t c0 = px.Source;
            const double fx = px.Fraction, fy = py.Fraction;
            for (int32_t c = 0; c < 3; ++c) {
                double v;
                if (!ix && !iy) {
                    v = P(c0, j, c);
                } else if (!bicubic) {
                    if (ix && iy)
                        v = (1 - fy) * ((1 - fx) * P(c0, j, c) + fx * P(c0 + 1, j, c)) +
                            fy * ((1 - fx) * P(c0, j + 1, c) + fx * P(c0 + 1, j + 1, c));
                    else if (ix)
                        v = (1 - fx) * P(c0, j, c) + fx * P(c0 + 1, j, c);
                    else
                        v = (1 - fy) * P(c0, j, c) + fy * P(c0, j + 1, c);
                } else {
                    double col[4];
                    if (ix && iy) {
                        for (int32_t r = 0; r < 4; ++r) {
                            double line[4];
                            for (int32_t m = 0; m < 4; ++m)
                                line[m] = P(c0 - 1 + m, j - 1 + r, c);
                            col[r] = std::trunc(cubic(line, fx) + 1e-7);
                        }
                        v = cubic(col, fy);
                    } else if (ix) {
                        for (int32_t m = 0; m < 4; ++m)
                            col[m] = P(c0 - 1 + m, j, c);
                        v = cubic(col, fx);
                    } else {
                        for (int32_t r = 0; r < 4; ++r)
                            col[r] = P(c0, j - 1 + r, c);
                        v = cubic(col, fy);
                    }
                }
                acc[size_t(px.Output) * 3 + size_t(c)] += a * v;
            }
        }
        if (py.EndsOutput) {
            for (double v : acc)
                out.push_back(uint8_t(std::clamp(int32_t(std::trunc(v / (xs * ys) + 1e-7)), 0, 255)));
            std::fill(acc.begin(), acc.end(), 0.0);
        } else {
            ++j;
        }
    }
    return out;
}

// Where one side grows and the other shrinks by four or more, the quality resampler sums the
// interpolations over the shrinking side before it walks the growing one, rather than walking the
// growing side once for every source row (or column): the same result as the plain walk, in both modes,
// for pictures whose cubics stay within the levels and for noise, whose cubics overshoot; and the work
// of a strip turned across, either way, stays in proportion to its pixels (the plain walk: 2^32 steps).
TEST(PxQuality, ResamplingOneSideUpAndTheOtherDownSumsBeforeItWalks) {
    std::mt19937 rng(99); // fixed seed
    const struct {
        int32_t SrcW, SrcH, DstW, DstH;
    } shapes[] = {{3, 200, 70, 6}, {5, 121, 47, 3}, {200, 3, 6, 70},
                  {121, 5, 3, 47}, {9, 40, 31, 10}, {40, 9, 10, 31}};
    for (int32_t mode : {0, 1})
        for (bool noise : {false, true})
            for (const auto& sh : shapes) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << " noise " << noise << ": " << sh.SrcW
                                                  << "x" << sh.SrcH << " to " << sh.DstW << "x" << sh.DstH);
                TPxBitmap src, dst;
                Fill(src, sh.SrcW, sh.SrcH, noise, rng);
                dst.Allocate(sh.DstW, sh.DstH, px24RGB);
                _PxQResample(&src, &dst, mode);
                EXPECT_EQ(BytesOf(dst), PlainQuality(src, sh.DstW, sh.DstH, mode));
            }
    for (int32_t mode : {0, 1})
        for (bool across : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode << (across ? " down" : " up"));
            TPxBitmap src, dst;
            Fill(src, across ? 65535 : 2, across ? 2 : 65535, true, rng);
            dst.Allocate(across ? 2 : 65535, across ? 65535 : 2, px24RGB);
            Internal::ResampleWork = 0;
            _PxQResample(&src, &dst, mode);
            EXPECT_LT(Internal::ResampleWork, 64 * 2 * (2 * 65535)) << Internal::ResampleWork;
        }
}

TEST(PxQuality, ResampleCopiesHalvesAndDoubles) {
    TPxBitmap src;
    src.Allocate(4, 2, px24RGB);
    const uint8_t v[2][4] = {{0, 100, 7, 9}, {50, 150, 1, 2}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x)
            src.SetPixels_ie24RGB(x, y, TRGB{v[y][x], v[y][x], v[y][x]});
    for (int32_t mode : {0, 1}) {
        TPxBitmap same;
        same.Allocate(4, 2, px24RGB);
        _PxQResample(&src, &same, mode);
        for (int32_t y = 0; y < 2; ++y)
            EXPECT_EQ(RowOf(same, y), RowOf(src, y)) << mode;
        // Halving averages each 2 x 2 block, truncated.
        TPxBitmap half;
        half.Allocate(2, 1, px24RGB);
        _PxQResample(&src, &half, mode);
        EXPECT_EQ(RowOf(half), (std::vector<uint8_t>{75, 4})) << mode;
    }
    // Doubling a row bilinearly: output k takes the source at (k + 1) / 2, the far edge of its area.
    TPxBitmap row, twice;
    MakeRow(row, {0, 100, 200});
    twice.Allocate(6, 1, px24RGB);
    int32_t last = -1;
    _PxQResample(&row, &twice, 0, [&](TObject*, int32_t per) { last = per; });
    EXPECT_EQ(RowOf(twice), (std::vector<uint8_t>{50, 100, 150, 200, 200, 200}));
    EXPECT_EQ(last, 100);
    // The filtered resampler hands rfBilinear to it.
    TPxBitmap viaFilter;
    viaFilter.Allocate(6, 1, px24RGB);
    _ResampleEx(&row, &viaFilter, rfBilinear);
    EXPECT_EQ(RowOf(viaFilter), RowOf(twice));
    // Enlarging both ways with the bicubic mode writes every row.
    TPxBitmap big;
    big.Allocate(11, 7, px24RGB);
    big.Fill(RGB(1, 1, 1));
    _PxQResample(&src, &big, 1);
    EXPECT_GT(big.GetPixels_ie24RGB(2, 6).r, 1);
    EXPECT_EQ(big.GetPixels_ie24RGB(0, 0).r, big.GetPixels_ie24RGB(0, 0).b);
}

} // namespace
} // namespace pximageproc_resample_test
