// The tiled large-picture bitmap: tile geometry, pixels, lent rectangles across tile edges, copies
// from the pixel store, the callback walk, drawing, and the row copies between buffers and bitmaps.
#include "imaging/core/pxtiles.h"
#include "pxcore_fixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace pxtiles_test {

using namespace Pxtiles;

namespace {

// The pattern value of picture pixel (X, Y) for a depth: a bit, a byte, or three bytes (as a TRGB).
TRGB Pattern(int32_t X, int32_t Y, int32_t Bits) {
    if (Bits == 1) {
        const uint8_t v = ((X * 3 + Y * 5) % 7) < 3 ? 1 : 0;
        return TRGB{v, 0, 0};
    }
    if (Bits == 8) return TRGB{uint8_t(X * 7 + Y * 13), 0, 0};
    return TRGB{uint8_t(X), uint8_t(Y), uint8_t(X ^ Y)};
}

// The pixel of a pf1bit, pf8bit or pf24bit framework bitmap in the same form.
TRGB BitmapPixel(TBitmap& B, int32_t X, int32_t Y) {
    auto* row = static_cast<uint8_t*>(B.ScanLine(Y));
    switch (B.GetPixelFormat()) {
    case pf1bit:
        return TRGB{uint8_t((row[X >> 3] & Pxutils::pxbitmask1[X & 7]) != 0 ? 1 : 0), 0, 0};
    case pf8bit:
        return TRGB{row[X], 0, 0};
    default:
        return reinterpret_cast<TRGB*>(row)[X];
    }
}

void SetBitmapPixel(TBitmap& B, int32_t X, int32_t Y, TRGB V) {
    auto* row = static_cast<uint8_t*>(B.ScanLine(Y));
    switch (B.GetPixelFormat()) {
    case pf1bit:
        if (V.b != 0)
            row[X >> 3] |= Pxutils::pxbitmask1[X & 7];
        else
            row[X >> 3] &= uint8_t(~Pxutils::pxbitmask1[X & 7]);
        break;
    case pf8bit:
        row[X] = V.b;
        break;
    default:
        reinterpret_cast<TRGB*>(row)[X] = V;
    }
}

TRGB Get(TPxVirtualBitmap& V, int32_t X, int32_t Y) {
    TRGB p{};
    EXPECT_TRUE(V.GetPixel(X, Y, &p)) << X << "," << Y;
    if (V.GetBitCount() != 24) p.g = p.r = 0;
    return p;
}

void Put(TPxVirtualBitmap& V, int32_t X, int32_t Y, TRGB P) {
    EXPECT_TRUE(V.SetPixel(X, Y, &P));
}

} // namespace

TEST(PxVirtualBitmap, TileGeometryAndFileSizeFollowTheBitCount) {
    TTempFolder folder;
    struct Case {
        int32_t W, H, Bits, TileW, TileH, Across, Down, RowLen;
        uint64_t FileSize;
    };
    const Case cases[] = {
        {1000, 600, 24, 512, 512, 2, 2, 1536, 3145728},
        {3000, 100, 1, 1024, 512, 3, 1, 128, 3 * 128 * 512},
        {300, 256, 8, 256, 256, 2, 1, 256, 2 * 65536},
        {512, 512, 24, 512, 512, 1, 1, 1536, 786432},
    };
    TPxVirtualBitmap v;
    EXPECT_EQ(v.GetTileWidth(), 512); // before any allocation
    for (const Case& c : cases) {
        SCOPED_TRACE(c.W);
        ASSERT_TRUE(v.AllocateBits(c.W, c.H, c.Bits));
        EXPECT_EQ(v.GetTileWidth(), c.TileW);
        EXPECT_EQ(v.GetTileHeight(), c.TileH);
        EXPECT_EQ(v.GetTilesAcross(), c.Across);
        EXPECT_EQ(v.GetTilesDown(), c.Down);
        EXPECT_EQ(v.GetTileRowLength(), c.RowLen);
        EXPECT_EQ(v.GetFileSize(), c.FileSize);
    }
}

TEST(PxVirtualBitmap, OtherBitCountsGiveNoPictureAndNoBitmap) {
    TTempFolder folder;
    TPxVirtualBitmap v;
    EXPECT_FALSE(v.AllocateBits(100, 100, 16));
    EXPECT_EQ(v.GetBitmap(0, 0, 10, 10), nullptr);
    TRGB p{};
    EXPECT_FALSE(v.GetPixel(0, 0, &p));
    // The setters allocate once all three are known.
    v.SetWidth(40);
    v.SetHeight(30);
    EXPECT_EQ(v.GetFileSize(), 0u);
    v.SetBitCount(8);
    EXPECT_EQ(v.GetFileSize(), 65536u);
    EXPECT_TRUE(v.GetPixel(39, 29, &p));
    EXPECT_FALSE(v.GetPixel(40, 0, &p));
    Put(v, 39, 29, TRGB{77, 0, 0});
    v.SetWidth(40); // unchanged: the picture stays
    EXPECT_EQ(Get(v, 39, 29).b, 77);
}

TEST(PxVirtualBitmap, TemporaryFileGoesWithThePicture) {
    TTempFolder folder;
    {
        TPxVirtualBitmap v;
        ASSERT_TRUE(v.AllocateBits(600, 600, 24));
        EXPECT_TRUE(folder.PxImageFiles().empty()); // no name left in the folder at any time
        EXPECT_EQ(folder.OpenPxImageFiles().size(), 1u);
        v.FreeBits();
        EXPECT_TRUE(folder.OpenPxImageFiles().empty());
        ASSERT_TRUE(v.AllocateBits(600, 600, 1));
        ASSERT_NE(v.GetBitmap(500, 500, 100, 100), nullptr); // lent and never released
    }
    EXPECT_TRUE(folder.OpenPxImageFiles().empty());
}

TEST(PxVirtualBitmap, PixelAccessMapsATileOnlyWhenItChanges) {
    TTempFolder folder;
    TPxVirtualBitmap v;
    ASSERT_TRUE(v.AllocateBits(1000, 600, 24));
    for (int32_t x = 0; x < 512; ++x)
        Put(v, x, 7, TRGB{uint8_t(x), 1, 2});
    EXPECT_EQ(v.GetTileMapCount(), 1u);
    Put(v, 512, 7, TRGB{9, 9, 9}); // the next tile across
    EXPECT_EQ(v.GetTileMapCount(), 2u);
    EXPECT_EQ(Get(v, 511, 7), (TRGB{255, 1, 2}));
    EXPECT_EQ(v.GetTileMapCount(), 3u);
    EXPECT_EQ(v.GetMappedViewCount(), 1u);
}

// Pixels set one by one across the corner where four tiles meet are what a lent bitmap shows, and what
// is drawn into the lent bitmap is what the pixels read after its release; for every depth.
TEST(PxVirtualBitmap, LentRectanglesAgreeWithPixelsAcrossTileEdges) {
    TTempFolder folder;
    for (int32_t bits : {1, 8, 24}) {
        SCOPED_TRACE(bits);
        TPxVirtualBitmap v;
        ASSERT_TRUE(v.AllocateBits(bits == 1 ? 1100 : 600, bits == 8 ? 300 : 540, bits));
        const int32_t tw = v.GetTileWidth(), th = v.GetTileHeight();
        // Around the corner, and a rectangle whose last row is the first of a new tile row.
        struct Rect {
            int32_t X, Y, W, H;
        };
        for (Rect r : {Rect{tw - 21, th - 13, 40, 25}, Rect{tw - 3, th - 5, 9, 6}}) {
            for (int32_t y = r.Y; y < r.Y + r.H; ++y)
                for (int32_t x = r.X; x < r.X + r.W; ++x)
                    Put(v, x, y, Pattern(x, y, bits));
            TBitmap* b = v.GetBitmap(r.X, r.Y, r.W, r.H);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->GetWidth(), r.W);
            EXPECT_EQ(b->GetHeight(), r.H);
            for (int32_t y = 0; y < r.H; ++y)
                for (int32_t x = 0; x < r.W; ++x)
                    ASSERT_EQ(BitmapPixel(*b, x, y), Pattern(r.X + x, r.Y + y, bits)) << x << "," << y;
            // Written back: the pattern of the mirrored point.
            for (int32_t y = 0; y < r.H; ++y)
                for (int32_t x = 0; x < r.W; ++x)
                    SetBitmapPixel(*b, x, y, Pattern(r.W - x, r.H - y, bits));
            v.ReleaseBitmap(b);
            for (int32_t y = 0; y < r.H; ++y)
                for (int32_t x = 0; x < r.W; ++x)
                    ASSERT_EQ(Get(v, r.X + x, r.Y + y), Pattern(r.W - x, r.H - y, bits)) << x << "," << y;
        }
        EXPECT_EQ(v.GetMappedViewCount(), 1u); // only the pixel accessors' tile
    }
}

TEST(PxVirtualBitmap, ReleaseIgnoresForeignBitmapsAndFreeBitsDropsLentOnes) {
    TTempFolder folder;
    TPxVirtualBitmap v;
    ASSERT_TRUE(v.AllocateBits(600, 600, 24));
    TBitmap* b = v.GetBitmap(500, 500, 20, 20);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(v.GetMappedViewCount(), 4u); // one view per tile part
    TBitmap foreign;
    v.ReleaseBitmap(&foreign);
    v.ReleaseBitmap(nullptr);
    EXPECT_EQ(v.GetMappedViewCount(), 4u);
    v.FreeBits(); // without writing back
    EXPECT_EQ(v.GetMappedViewCount(), 0u);
}

TEST(PxVirtualBitmap, CopyFromPixelStoreLandsAtThePointAcrossTiles) {
    TTempFolder folder;
    TPxVirtualBitmap v;
    ASSERT_TRUE(v.AllocateBits(1000, 600, 24));
    TPxBitmap src;
    Paint(src, 300, 40, [](int32_t x, int32_t y) { return Pattern(x, y, 24); });
    // Starting left of the tile edge at x 512 and above the one at y 512; clipped at the right.
    v.CopyFromPxBitmap(&src, 400, 490, 300, 40);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 300; ++x)
            ASSERT_EQ(Get(v, 400 + x, 490 + y), Pattern(x, y, 24)) << x << "," << y;
    EXPECT_EQ(Get(v, 399, 490), (TRGB{}));
    EXPECT_EQ(Get(v, 400, 530), (TRGB{}));
    v.CopyFromPxBitmap(&src, 900, 0, 300, 40); // clipped to the picture's right edge
    EXPECT_EQ(Get(v, 999, 39), Pattern(99, 39, 24));
    // A 1-bit pixel store into the 24-bit picture: each bit becomes black or white.
    TPxBitmap page;
    page.Allocate(16, 2, px1g);
    page.SetPixels_ie1g(3, 1, true);
    v.CopyFromPxBitmap(&page, 505, 509, 16, 2);
    EXPECT_EQ(Get(v, 508, 510), (TRGB{255, 255, 255}));
    EXPECT_EQ(Get(v, 509, 510), (TRGB{}));
    EXPECT_EQ(Get(v, 508, 509), (TRGB{}));
}

TEST(PxVirtualBitmap, ApplyFunctionVisitsEveryPixelOnceAndWritesBitsBack) {
    TTempFolder folder;
    TPxVirtualBitmap v;
    ASSERT_TRUE(v.AllocateBits(1100, 530, 1));
    struct Visit {
        std::map<std::pair<int32_t, int32_t>, int> Count;
    } visit;
    // A rectangle over four tiles, partly outside the picture.
    v.ApplyFunction(
        1020, 500, 200, 40,
        [](int32_t X, int32_t Y, void* Pixel, void* Data) {
            ++static_cast<Visit*>(Data)->Count[{X, Y}];
            auto* bit = static_cast<uint8_t*>(Pixel);
            EXPECT_EQ(*bit, 0);
            *bit = uint8_t((X + Y) % 2);
        },
        &visit);
    EXPECT_EQ(visit.Count.size(), size_t(80 * 30));
    for (const auto& [p, n] : visit.Count) {
        EXPECT_EQ(n, 1);
        EXPECT_TRUE(p.first >= 1020 && p.first < 1100 && p.second >= 500 && p.second < 530);
    }
    for (int32_t x : {1020, 1023, 1024, 1099})
        for (int32_t y : {500, 511, 512, 529})
            EXPECT_EQ(Get(v, x, y).b, (x + y) % 2) << x << "," << y;
    // 24 bits: the callback gets the TRGB itself.
    ASSERT_TRUE(v.AllocateBits(600, 600, 24));
    v.ApplyFunction(
        510, 510, 4, 4,
        [](int32_t X, int32_t Y, void* P, void*) { *static_cast<TRGB*>(P) = Pattern(X, Y, 24); }, nullptr);
    EXPECT_EQ(Get(v, 512, 513), Pattern(512, 513, 24));
}

// Drawn 1:1 the canvas shows the pixels exactly, also where tile parts meet; drawn at half size every
// destination pixel is covered; a thin 1-bit line survives a reduction with subsampling.
TEST(PxVirtualBitmap, RenderToDrawsTilePartsWithoutSeams) {
    TTempFolder folder;
    TPxVirtualBitmap v;
    ASSERT_TRUE(v.AllocateBits(700, 600, 24));
    v.ApplyFunction(
        0, 0, 700, 600,
        [](int32_t X, int32_t Y, void* P, void*) { *static_cast<TRGB*>(P) = Pattern(X, Y, 24); }, nullptr);
    TBitmap t;
    t.SetPixelFormat(pf24bit);
    t.SetSize(60, 50);
    v.RenderTo(t.GetCanvas(), 0, 0, 60, 50, 480, 490, 60, 50, false);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 60; ++x)
            ASSERT_EQ(BitmapPixel(t, x, y), Pattern(480 + x, 490 + y, 24)) << x << "," << y;

    TPxVirtualBitmap white;
    ASSERT_TRUE(white.AllocateBits(700, 600, 24));
    white.ApplyFunction(
        0, 0, 700, 600,
        [](int32_t, int32_t, void* P, void*) {
            *static_cast<TRGB*>(P) = {200, 200, 200};
        },
        nullptr);
    t.SetSize(1, 1);
    t.SetSize(30, 25);
    for (int32_t y = 0; y < 25; ++y)
        std::memset(t.ScanLine(y), 0, 90);
    white.RenderTo(t.GetCanvas(), 0, 0, 30, 25, 480, 490, 60, 50, false);
    for (int32_t y = 0; y < 25; ++y)
        for (int32_t x = 0; x < 30; ++x)
            ASSERT_EQ(BitmapPixel(t, x, y), (TRGB{200, 200, 200})) << x << "," << y;

    // A white 1-bit page with one black column at x 1030 (past the first tile), reduced 4:1.
    TPxVirtualBitmap page;
    ASSERT_TRUE(page.AllocateBits(1100, 40, 1));
    page.ApplyFunction(
        0, 0, 1100, 40, [](int32_t X, int32_t, void* P, void*) { *static_cast<uint8_t*>(P) = X != 1030; },
        nullptr);
    t.SetSize(25, 10);
    page.RenderTo(t.GetCanvas(), 0, 0, 25, 10, 1000, 0, 100, 40, true);
    EXPECT_EQ(BitmapPixel(t, 0, 5), (TRGB{255, 255, 255}));
    EXPECT_LT(BitmapPixel(t, 7, 5).r, 255); // the column 1028 .. 1031
    EXPECT_GT(BitmapPixel(t, 7, 5).r, 0);
}

TEST(PxBitmapMapXCopy, BufferRowsRunBottomUpForEveryFormat) {
    struct Case {
        TPixelFormat Format;
        int32_t BufferBits;
    };
    for (Case c : {Case{pf1bit, 1}, Case{pf8bit, 8}, Case{pf24bit, 24}}) {
        SCOPED_TRACE(c.BufferBits);
        TBitmap b;
        b.SetPixelFormat(c.Format);
        b.SetSize(40, 6);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 40; ++x)
                SetBitmapPixel(b, x, y, Pattern(x, y, c.BufferBits));
        // Read the 13 x 4 rectangle at (5, 1) into buffer column 3, row 1.
        const int32_t len = int32_t(Pxutils::_BitmapRowLen(20, c.BufferBits));
        std::vector<uint8_t> buf(size_t(len) * 6, 0);
        PxBitmapMapXCopy(buf.data(), len, c.BufferBits, &b, 3, 1, 5, 1, 13, 4, 1);
        auto bufPixel = [&](int32_t x, int32_t r) {
            const uint8_t* row = buf.data() + size_t(r) * size_t(len);
            if (c.BufferBits == 1)
                return TRGB{uint8_t((row[x >> 3] & Pxutils::pxbitmask1[x & 7]) != 0), 0, 0};
            if (c.BufferBits == 8) return TRGB{row[x], 0, 0};
            return reinterpret_cast<const TRGB*>(row)[x];
        };
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t i = 0; i < 13; ++i)
                ASSERT_EQ(bufPixel(3 + i, 1 + r), Pattern(5 + i, 4 - r, c.BufferBits)) << i << "," << r;
        EXPECT_EQ(bufPixel(2, 1), (TRGB{}));
        EXPECT_EQ(bufPixel(16, 1), (TRGB{}));
        // Back into the bitmap at (20, 2): buffer row 1 becomes bitmap row 5.
        PxBitmapMapXCopy(buf.data(), len, c.BufferBits, &b, 3, 1, 20, 2, 13, 4, 0);
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t i = 0; i < 13; ++i)
                ASSERT_EQ(BitmapPixel(b, 20 + i, 5 - r), Pattern(5 + i, 4 - r, c.BufferBits));
        EXPECT_EQ(BitmapPixel(b, 19, 2), Pattern(19, 2, c.BufferBits));
        EXPECT_EQ(BitmapPixel(b, 33, 2), Pattern(33, 2, c.BufferBits));
        // A rectangle reaching outside the bitmap copies nothing.
        std::vector<uint8_t> before = buf;
        PxBitmapMapXCopy(buf.data(), len, c.BufferBits, &b, 0, 0, 30, 0, 13, 4, 1);
        EXPECT_EQ(buf, before);
    }
}

TEST(PxBitmapMapXCopy, OneBitBitmapExpandsIntoA24BitBuffer) {
    TBitmap b;
    b.SetPixelFormat(pf1bit);
    b.SetSize(10, 2);
    std::memset(b.ScanLine(0), 0, 2);
    std::memset(b.ScanLine(1), 0, 2);
    SetBitmapPixel(b, 3, 0, TRGB{1, 0, 0});
    std::vector<uint8_t> buf(size_t(Pxutils::_BitmapRowLen(10, 24)) * 2, 7);
    PxBitmapMapXCopy(buf.data(), 32, 24, &b, 0, 0, 0, 0, 10, 2, 1);
    const auto* top = reinterpret_cast<const TRGB*>(buf.data() + 32); // buffer row 1 = bitmap row 0
    EXPECT_EQ(top[3], (TRGB{255, 255, 255}));
    EXPECT_EQ(top[2], (TRGB{}));
    // The same from a px1g pixel store.
    TPxBitmap px;
    px.Allocate(10, 2, px1g);
    px.SetPixels_ie1g(9, 1, true);
    PxBitmapMapXCopyEx(buf.data(), 32, 24, &px, 0, 0, 0, 0, 10, 2, 1);
    EXPECT_EQ(reinterpret_cast<const TRGB*>(buf.data())[9], (TRGB{255, 255, 255}));
    EXPECT_EQ(top[3], (TRGB{}));
}

} // namespace pxtiles_test
