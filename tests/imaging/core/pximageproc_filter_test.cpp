// 3x3 filters: the convolution worked out by hand for every preset, clamping, the rectangle and its
// unfiltered neighbours, the grey worker, the component operation (undo, progress, formats) and the
// filter file (round trip, exact bytes, damaged files refused).
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_filter.h"
#include "imaging/core/pximageproc_routines.h"

#include "pxcore_fixtures.h"

#include "platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace pximageproc_filter_test {

using namespace Pximageproc;

namespace {

TRGB Pattern(int32_t X, int32_t Y) {
    return TRGB{uint8_t(X * 37 + Y * 11), uint8_t(200 - X * 13 + Y * 29), uint8_t((X * Y * 17) & 0xFF)};
}

void FillPattern24(TPxBitmap& B, int32_t W, int32_t H) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            B.SetPixels_ie24RGB(x, y, Pattern(x, y));
}

// The filtered value of channel C at (X, Y), straight from the definition: neighbours clamped into the
// picture, weights row by row from above-left, the sum divided (truncating) and clamped.
uint8_t Expected(TPxBitmap& Source, const TGraphFilter& F, int32_t X, int32_t Y, int C) {
    int32_t sum = 0;
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
            const int32_t sx = std::clamp(X + dx, 0, Source.GetWidth() - 1);
            const int32_t sy = std::clamp(Y + dy, 0, Source.GetHeight() - 1);
            const TRGB p = Source.GetPixels_ie24RGB(sx, sy);
            const uint8_t v = C == 0 ? p.b : (C == 1 ? p.g : p.r);
            sum += F.Values[size_t((dy + 1) * 3 + dx + 1)] * v;
        }
    const int32_t d = F.Divisor == 0 ? 1 : F.Divisor;
    return uint8_t(std::clamp(sum / d, 0, 255));
}

TGraphFilter Sample() {
    return TGraphFilter{{-7, 120000, 3, -2147483647 - 1, 0, 5, 2147483647, -1, 9}, -12345};
}

} // namespace

TEST(PxFilter, EveryPresetMatchesTheDefinitionInsideARectangle) {
    // The whole picture, an inner rectangle and one reaching past the picture (clipped).
    struct Rect {
        int32_t x1, y1, x2, y2;
    };
    for (int p = fpNone; p <= LowPass2; ++p)
        for (Rect r : {Rect{0, 0, 9, 6}, Rect{2, 1, 6, 5}, Rect{7, 4, 40, 40}}) {
            SCOPED_TRACE(testing::Message() << "preset " << p << " rect " << r.x1 << "," << r.y1);
            TPxBitmap source, b;
            FillPattern24(source, 9, 6);
            FillPattern24(b, 9, 6);
            TProgressRec progress;
            _ApplyFilter(&b, PxFiltPres[size_t(p)], r.x1, r.y1, r.x2, r.y2, progress);
            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < 9; ++x) {
                    const bool inside = x >= r.x1 && x < r.x2 && y >= r.y1 && y < r.y2;
                    const TRGB got = b.GetPixels_ie24RGB(x, y);
                    if (!inside) {
                        ASSERT_EQ(got, Pattern(x, y)) << x << "," << y;
                        continue;
                    }
                    // Every output comes from unfiltered neighbours, also those outside the rectangle.
                    ASSERT_EQ(got.b, Expected(source, PxFiltPres[size_t(p)], x, y, 0)) << x << "," << y;
                    ASSERT_EQ(got.g, Expected(source, PxFiltPres[size_t(p)], x, y, 1)) << x << "," << y;
                    ASSERT_EQ(got.r, Expected(source, PxFiltPres[size_t(p)], x, y, 2)) << x << "," << y;
                }
        }
}

TEST(PxFilter, IdentityUniformEdgeSinglePixelAndSaturation) {
    TProgressRec progress;
    // fpNone (divisor 0 acting as 1) leaves the picture as it was.
    TPxBitmap a, pattern;
    FillPattern24(a, 5, 4);
    FillPattern24(pattern, 5, 4);
    _ApplyFilter(&a, PxFiltPres[fpNone], 0, 0, 5, 4, progress);
    EXPECT_TRUE(SamePixels(a, pattern));

    // The edge kernel sums to 0: a uniform picture turns black.
    TPxBitmap u;
    u.Allocate(6, 3, px24RGB);
    u.Fill(RGB2TColor(90, 160, 230));
    _ApplyFilter(&u, PxFiltPres[fpEdge], 0, 0, 6, 3, progress);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(u.GetPixels_ie24RGB(x, y), TRGB{}) << x << "," << y;

    // A 1 x 1 picture blurs to itself: all nine taps read the clamped centre.
    TPxBitmap one;
    one.Allocate(1, 1, px24RGB);
    one.SetPixels_ie24RGB(0, 0, TRGB{7, 130, 251});
    _ApplyFilter(&one, PxFiltPres[fpBlur], 0, 0, 1, 1, progress);
    EXPECT_EQ(one.GetPixels_ie24RGB(0, 0), (TRGB{7, 130, 251}));

    // Sums above 255 saturate, negative sums clamp to 0.
    TPxBitmap s;
    s.Allocate(2, 2, px24RGB);
    s.Fill(RGB2TColor(100, 0, 30));
    _ApplyFilter(&s, TGraphFilter{{0, 0, 0, 0, 3, 0, 0, 0, 0}, 1}, 0, 0, 2, 2, progress);
    EXPECT_EQ(s.GetPixels_ie24RGB(1, 1), (TRGB{90, 0, 255}));
    _ApplyFilter(&s, TGraphFilter{{0, 0, 0, 0, -1, 0, 0, 0, 0}, 0}, 0, 0, 2, 2, progress);
    EXPECT_EQ(s.GetPixels_ie24RGB(0, 0), TRGB{});

    // Weights and divisors near the 32-bit limits do not overflow: INT32_MAX x v / INT32_MAX is v.
    TPxBitmap big, bigPattern;
    FillPattern24(big, 4, 3);
    FillPattern24(bigPattern, 4, 3);
    _ApplyFilter(&big, TGraphFilter{{0, 0, 0, 0, INT32_MAX, 0, 0, 0, 0}, INT32_MAX}, 0, 0, 4, 3, progress);
    EXPECT_TRUE(SamePixels(big, bigPattern));
    _ApplyFilter(&big, TGraphFilter{{INT32_MIN, 0, 0, 0, 0, 0, 0, 0, INT32_MIN}, -1}, 0, 0, 4, 3, progress);
    EXPECT_EQ(big.GetPixels_ie24RGB(2, 1), (TRGB{255, 255, 255}));

    // Other formats are left alone.
    TPxBitmap g;
    g.Allocate(3, 3, px8g);
    g.Fill(40);
    _ApplyFilter(&g, PxFiltPres[fpEdge], 0, 0, 3, 3, progress);
    EXPECT_EQ(g.GetPixels_ie8(1, 1), 40);
}

// The grey worker: the same convolution on one byte per pixel, px8g only.
TEST(PxFilter, GreyWorkerBlursAnAlphaChannel) {
    TPxBitmap g;
    g.Allocate(3, 3, px8g);
    g.Fill(0);
    g.SetPixels_ie8(1, 1, 90);
    _ApplyFilterGray(&g, PxFiltPres[fpBlur], 0, 0, 3, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(g.GetPixels_ie8(x, y), 10) << x << "," << y;
    // Corner (0, 0) of a 2 x 2 with 90 at (1, 1): the clamped taps read (1, 1) once.
    g.Allocate(2, 2, px8g);
    g.Fill(0);
    g.SetPixels_ie8(1, 1, 90);
    _ApplyFilterGray(&g, PxFiltPres[fpBlur], 0, 0, 1, 1);
    EXPECT_EQ(g.GetPixels_ie8(0, 0), 10);
    EXPECT_EQ(g.GetPixels_ie8(1, 1), 90);

    TPxBitmap c;
    FillPattern24(c, 3, 3);
    _ApplyFilterGray(&c, PxFiltPres[fpEdge], 0, 0, 3, 3);
    EXPECT_EQ(c.GetPixels_ie24RGB(1, 1), Pattern(1, 1));
}

// Rows kept in a memory-mapped file are fetched one at a time; the result is the same as in memory.
TEST(PxFilter, WorksOnFileBackedRows) {
    TTempFolder folder;
    TPxBitmap memory;
    FillPattern24(memory, 64, 40);
    TMemoryLimitOverride limit(1024);
    TPxBitmap file;
    FillPattern24(file, 64, 40);
    ASSERT_EQ(file.GetLocation(), pxFile);
    TProgressRec progress;
    _ApplyFilter(&memory, PxFiltPres[fpHighPass3], 3, 2, 60, 39, progress);
    _ApplyFilter(&file, PxFiltPres[fpHighPass3], 3, 2, 60, 39, progress);
    EXPECT_TRUE(SamePixels(memory, file));
}

TEST(PxFilter, ComponentOperationUndoProgressAndFormats) {
    TPxImageProc p(nullptr);
    TPxBitmap* b = p.GetPxBitmap();
    FillPattern24(*b, 4, 7);
    std::vector<int32_t> reports;
    p.SetOnProgress([&](TObject* Sender, int32_t Per) {
        EXPECT_EQ(Sender, &p);
        reports.push_back(Per);
    });
    p.ApplyFilterPreset(fpEdge);
    EXPECT_EQ(p.GetUndoCount(), 1);
    EXPECT_EQ(p.GetUndoCaptions(0), "ApplyFilter");
    // Seven rows: Trunc(row x 100 / 6.5), the last held at 100.
    EXPECT_EQ(reports, (std::vector<int32_t>{15, 30, 46, 61, 76, 92, 100}));
    p.Undo();
    TPxBitmap pattern;
    FillPattern24(pattern, 4, 7);
    EXPECT_TRUE(SamePixels(*b, pattern));

    // A single row reports 100, not 200.
    reports.clear();
    FillPattern24(*b, 4, 1);
    p.ApplyFilter(PxFiltPres[fpBlur]);
    EXPECT_EQ(reports, (std::vector<int32_t>{100}));

    // Another pixel format: no change and no undo entry.
    p.ClearAllUndo();
    b->Allocate(3, 3, px8g);
    b->Fill(77);
    p.ApplyFilterPreset(fpEdge);
    EXPECT_EQ(p.GetUndoCount(), 0);
    EXPECT_EQ(b->GetPixels_ie8(1, 1), 77);
}

// ---------------------------------------------------------------------------------------------------
// The filter file

TEST(PxFilterFile, RoundTripsItsFortyThreeBytes) {
    TTempFolder folder;
    const AnsiString name = folder.Path() + "/user.flt";
    SaveFilterToFile(name, Sample());
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 43u);
    // 1, 3, 3; then the weights and the divisor as signed 32-bit little-endian numbers.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 7)),
              (std::vector<uint8_t>{1, 3, 3, 0xF9, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 7, bytes.begin() + 11)),
              (std::vector<uint8_t>{0xC0, 0xD4, 0x01, 0x00}));
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 39, bytes.end())),
              (std::vector<uint8_t>{0xC7, 0xCF, 0xFF, 0xFF}));
    TGraphFilter back;
    EXPECT_TRUE(LoadFilterFromFile(name, back));
    EXPECT_EQ(back, Sample());
    // Saving again replaces the file and leaves no temporary file beside it.
    SaveFilterToFile(name, PxFiltPres[LowPass2]);
    EXPECT_TRUE(LoadFilterFromFile(name, back));
    EXPECT_EQ(back, PxFiltPres[LowPass2]);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// A damaged or missing file is refused and the caller's filter stays as it was (a filter of zeros
// would turn the picture black).
TEST(PxFilterFile, BadFilesAreRefusedAndKeepTheOldFilter) {
    TTempFolder folder;
    TMemoryStream good;
    SaveFilterToStream(&good, Sample());
    const auto* g = static_cast<const uint8_t*>(good.GetMemory());
    const std::vector<uint8_t> valid(g, g + good.GetSize());
    struct Case {
        const char* What;
        std::vector<uint8_t> Bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"header only", {1, 3, 3}},
        {"one byte short", std::vector<uint8_t>(valid.begin(), valid.end() - 1)},
        {"wrong first byte", valid},
        {"wrong size bytes", valid},
    };
    cases[3].Bytes[0] = 2;
    cases[4].Bytes[2] = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const AnsiString name = folder.Path() + "/bad.flt";
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.Bytes.data()), std::streamsize(c.Bytes.size()));
        TGraphFilter f = PxFiltPres[fpBlur];
        EXPECT_FALSE(LoadFilterFromFile(name, f));
        EXPECT_EQ(f, PxFiltPres[fpBlur]);
    }
    TGraphFilter f = PxFiltPres[fpEmboss];
    EXPECT_FALSE(LoadFilterFromFile(folder.Path() + "/missing.flt", f));
    EXPECT_EQ(f, PxFiltPres[fpEmboss]);

    // Bytes after the filter are not part of it and do not spoil it.
    TMemoryStream longer;
    SaveFilterToStream(&longer, Sample());
    longer.WriteBuffer("tail", 4);
    longer.SetPosition(0);
    EXPECT_TRUE(LoadFilterFromStream(&longer, f));
    EXPECT_EQ(f, Sample());
    EXPECT_EQ(longer.GetPosition(), 43);
}

// The fuzz corpus of the filter file reader holds what our writer writes for every preset.
TEST(PxFilterFile, FuzzSeedsAreOurWritersFiles) {
    const std::filesystem::path dir =
        std::filesystem::path(KELVOR_SOURCE_DIR) / "tests/data/fuzz/pximageproc_loadfilterfromstream_fuzz";
    for (int p = fpNone; p <= LowPass2; ++p) {
        TMemoryStream m;
        SaveFilterToStream(&m, PxFiltPres[size_t(p)]);
        std::ifstream in(dir / ("preset" + std::to_string(p) + ".flt"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(int64_t(bytes.size()), m.GetSize()) << p;
        EXPECT_EQ(std::memcmp(bytes.data(), m.GetMemory(), bytes.size()), 0) << p;
    }
}

} // namespace pximageproc_filter_test
