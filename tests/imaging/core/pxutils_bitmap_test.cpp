// The pixel store: where it keeps its rows, row access, palette, alpha channel and fills.
#include "pxcore_fixtures.h"

#include <cstring>

namespace pxutils_bitmap_test {

namespace {

// Exercises the pixel store in its three homes for rows: plain memory, a file, and a framework
// bitmap. Each test builds small images through Allocate, then checks that pixels, palette, alpha
// channel and the full flag survive moves, fills and releases. Tests that need the file location
// first lower the memory limit, because Allocate weighs the image size against it. CheckIntegrity
// runs after many state changes, including failed and empty allocations, so that a bitmap left
// inconsistent is caught near its cause.
constexpr uint64_t Limit = 4000;

// A px8g image 4 pixels wide (row length 4) of Height rows: Height x 4 bytes.
TPxLocation LocationAfterAllocate(uint64_t MemoryLimit, TPxLocation Start, int32_t Height) {
    // The limit has to be in place before Allocate, which is where the size is compared with it.
    // The start location is set on a still empty bitmap, so no pixels move and only the choice
    // made by Allocate is measured.
    TMemoryLimitOverride limit(MemoryLimit);
    TPxBitmap b;
    b.SetLocation(Start);
    b.Allocate(4, Height, px8g);
    b.CheckIntegrity();
    return b.GetLocation();
}

} // namespace

TEST(PxBitmapLocation, SizeAgainstTheMemoryLimitPicksMemoryOrFile) {
    TTempFolder folder;
    struct Case {
        uint64_t MemoryLimit; // the image is always 4000 bytes
        TPxLocation Start, Expected;
    } cases[] = {
        // L + 1 > size: memory from either
        {Limit + 1, pxFile, pxMemory},
        {Limit + 1, pxMemory, pxMemory},
        // size = L: the location stays
        {Limit, pxFile, pxFile},
        {Limit, pxMemory, pxMemory},
        // L - 1 < size: a file from either
        {Limit - 1, pxFile, pxFile},
        {Limit - 1, pxMemory, pxFile},
    };
    // 1000 rows of 4 bytes make 4000 bytes, exactly Limit, so a change of one byte in the memory
    // limit tips the choice. Only on the exact tie does the start location decide.
    for (const Case& c : cases)
        EXPECT_EQ(LocationAfterAllocate(c.MemoryLimit, c.Start, 1000), c.Expected)
            << "limit " << c.MemoryLimit << " start " << int(c.Start);
}

TEST(PxBitmapLocation, FileImageKeepsPixelsAndItsFileGoesWithFreeImage) {
    TTempFolder folder;
    TMemoryLimitOverride limit(1000);
    TPxBitmap b;
    b.Allocate(300, 700, px8g); // 210000 bytes, several views of rows
    ASSERT_EQ(b.GetLocation(), pxFile);
    EXPECT_EQ(folder.OpenPxImageFiles().size(), 1u);
    EXPECT_TRUE(folder.PxImageFiles().empty()); // no name to leave behind after a crash
    EXPECT_EQ(b.GetPixels_ie8(5, 5), 0);        // new rows read as zero
    FillPattern8(b);
    size_t bad = 0;
    // Reads from the last row upwards, so the views of rows must also follow a descending order.
    // Every seventh column is sampled, and mismatches are counted so that a failure gives one
    // report rather than thousands.
    for (int32_t y = b.GetHeight() - 1; y >= 0; --y)
        for (int32_t x = 0; x < b.GetWidth(); x += 7)
            bad += b.GetPixels_ie8(x, y) != PatternGrey(x, y);
    EXPECT_EQ(bad, 0u);
    b.CheckIntegrity();
    // Freed explicitly while the bitmap is still in scope, so the checks below prove that
    // FreeImage itself closes the file, not the destructor.
    b.FreeImage();
    b.CheckIntegrity();
    EXPECT_TRUE(folder.OpenPxImageFiles().empty());
    EXPECT_TRUE(folder.PxImageFiles().empty());
}

TEST(PxBitmapLocation, TwoRowViewsStayValidTogether) {
    TTempFolder folder;
    TMemoryLimitOverride limit(1000);
    TPxBitmap b;
    b.Allocate(100000, 8, px8g); // rows of 100000 bytes: rows 3 and 4 lie in different 64 KB blocks
    ASSERT_EQ(b.GetLocation(), pxFile);
    // GetRow lends a row that stays mapped until FreeRow is called with the same index. The two
    // rows start at byte offsets 300000 and 400000, which fall in 64 KB blocks 4 and 6, so one
    // view of a single block could not serve both.
    auto* r3 = static_cast<uint8_t*>(b.GetRow(3));
    auto* r4 = static_cast<uint8_t*>(b.GetRow(4));
    ASSERT_NE(r3, nullptr);
    ASSERT_NE(r4, nullptr);
    std::memset(r3, 33, 100000);
    std::memset(r4, 44, 100000);
    // Other row access in between does not disturb them.
    b.GetScanLine(0);
    b.GetScanLine(7);
    EXPECT_EQ(r3[99999], 33);
    EXPECT_EQ(r4[0], 44);
    b.CheckIntegrity();
    // Ends the loan of row 3 only: r3 must not be used from here on, while r4 stays readable until
    // its own FreeRow.
    b.FreeRow(3);
    EXPECT_EQ(r4[500], 44);
    b.FreeRow(4);
    b.CheckIntegrity();
    // The pixel accessors now map the rows afresh and must see what was written through the lent
    // pointers. Row 5 still reading zero shows that the writes to row 4 did not spill over.
    EXPECT_EQ(b.GetPixels_ie8(99999, 3), 33);
    EXPECT_EQ(b.GetPixels_ie8(0, 4), 44);
    EXPECT_EQ(b.GetPixels_ie8(0, 5), 0);
}

TEST(PxBitmapLocation, MemoryRowsAreBottomUpButRowZeroIsTheTop) {
    TPxBitmap b;
    b.Allocate(4, 3, px8g);
    ASSERT_EQ(b.GetLocation(), pxMemory);
    auto* top = static_cast<uint8_t*>(b.GetScanLine(0));
    auto* bottom = static_cast<uint8_t*>(b.GetScanLine(2));
    // With rows of 4 bytes stored bottom-up, row 0 lies two rows above row 2 in memory: 2 x 4 = 8.
    // Code that steps a pointer from row to row must therefore go backwards.
    EXPECT_EQ(top - bottom, 8);
    EXPECT_EQ(b.GetRow(1), b.GetScanLine(1));
    b.FreeRow(1); // nothing outside the file location
}

TEST(PxBitmapLocation, SetLocationMovesPixelsPaletteAndAlpha) {
    TPxBitmap b;
    b.Allocate(100, 100, px8p);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 100; ++x)
            b.SetPixels_ie8(x, y, PatternGrey(x, y));
    b.SetPalette(7, TRGB{1, 2, 3});
    b.SetAlpha(5, 6, 77);
    // Far below the limit: asking for a file still keeps it in memory.
    b.SetLocation(pxFile);
    EXPECT_EQ(b.GetLocation(), pxMemory);
    b.CheckIntegrity();
    // Asking for a canvas is enough to move the image into a framework bitmap; no SetLocation call
    // is needed. Pointers to rows taken earlier should not be relied on after it.
    TCanvas* canvas = b.GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(b.GetLocation(), pxTBitmap);
    ASSERT_NE(b.GetTBitmap(), nullptr);
    EXPECT_EQ(b.GetTBitmap()->GetPixelFormat(), pf8bit);
    b.CheckIntegrity();
    EXPECT_EQ(b.GetPixels_ie8(37, 61), PatternGrey(37, 61));
    EXPECT_TRUE(b.GetPalette(7) == (TRGB{1, 2, 3}));
    EXPECT_EQ(b.GetAlpha(5, 6), 77);
    // The framework bitmap got the palette.
    PALETTEENTRY e[8];
    ASSERT_EQ(Windows::GetPaletteEntries(b.GetTBitmap()->GetPalette(), 0, 8, e), 8u);
    // TRGB lists blue first, so {1, 2, 3} means blue 1 and red 3. The palette entry names its
    // channels, which exposes a swap of red and blue.
    EXPECT_EQ(e[7].peRed, 3);
    EXPECT_EQ(e[7].peBlue, 1);
    b.SetLocation(pxMemory);
    EXPECT_EQ(b.GetLocation(), pxMemory);
    EXPECT_EQ(b.GetPixels_ie8(99, 99), PatternGrey(99, 99));
    b.CheckIntegrity();
}

TEST(PxBitmapLocation, FrameworkBitmapMakesSixteenBitGreyEightBit) {
    TPxBitmap b;
    b.Allocate(5, 5, px16g);
    b.SetPixels_ie16g(2, 3, 0x1234);
    b.SetLocation(pxTBitmap);
    EXPECT_EQ(b.GetPixelFormat(), px8g);
    EXPECT_EQ(b.GetBitCount(), 8);
    // The high byte of the 16-bit grey is kept: 0x1234 becomes 0x12.
    EXPECT_EQ(b.GetPixels_ie8(2, 3), 0x12);
    b.CheckIntegrity();
    TPxBitmap c;
    c.SetLocation(pxTBitmap);
    // Here the location is chosen before the allocation, so the format is reduced at once. The row
    // length proves it: 6 bytes round up to 8, whereas 16-bit pixels would need 12.
    c.Allocate(6, 4, px16g);
    EXPECT_EQ(c.GetPixelFormat(), px8g);
    EXPECT_EQ(c.GetRowLen(), 8);
    c.CheckIntegrity();
}

TEST(PxBitmapStorage, AllocateGeometry) {
    TPxBitmap b;
    b.Allocate(1, 1, px1g);
    EXPECT_EQ(b.GetRowLen(), 4);
    b.Allocate(33, 2, px1g);
    // Rows are padded to a multiple of 4 bytes: 33 bits need 5 bytes and get 8. Likewise 3 pixels
    // of 24 bits need 9 bytes and get 12.
    EXPECT_EQ(b.GetRowLen(), 8);
    b.Allocate(3, 2, px24RGB);
    EXPECT_EQ(b.GetRowLen(), 12);
    // A zero width is accepted without an exception. The sizes are recorded as given, but there
    // are no rows, so the bit count is 0 and the scan line is null.
    b.Allocate(0, 10, px24RGB);
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetHeight(), 10);
    EXPECT_EQ(b.GetBitCount(), 0);
    EXPECT_EQ(b.GetScanLine(0), nullptr);
    b.CheckIntegrity();
    b.Allocate(2, 2, px8p);
    EXPECT_EQ(b.GetPaletteCount(), 256);
    EXPECT_TRUE(b.GetPalette(200) == TRGB{}); // palettes start black
    b.CheckIntegrity();
    b.FreeImage();
    EXPECT_EQ(b.GetPixelFormat(), px8p); // format and location stay
    EXPECT_EQ(b.GetPaletteCount(), 0);
    b.CheckIntegrity();
}

TEST(PxBitmapStorage, SizesThatCannotBeHeldAreRefused) {
    TTempFolder folder;
    TPxBitmap b;
    // A row of 2147483647 pixels of 24 bits needs 6 GB: more than a row length can say.
    EXPECT_THROW(b.Allocate(2147483647, 1, px24RGB), EOutOfMemory);
    // A refused Allocate leaves an empty bitmap, not one that carries the requested sizes without
    // storage behind them.
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetRowLen(), 0);
    b.CheckIntegrity();
    // 2^31 x 2^31 bytes: neither a file nor the heap can hold it.
    EXPECT_THROW(b.Allocate(2147483647, 2147483647, px8g), EOutOfMemory);
    b.CheckIntegrity();
    // The bitmap is still usable.
    b.Allocate(3, 3, px8g);
    b.SetPixels_ie8(2, 2, 9);
    EXPECT_EQ(b.GetPixels_ie8(2, 2), 9);
}

TEST(PxBitmapStorage, SwitchToMovesTheImageAndKeepsLocationAndDither) {
    TPxBitmap a, t;
    a.SetDefaultDitherMethod(pxOrdered);
    a.Allocate(10, 4, px24RGB);
    a.SetPixels_ie24RGB(9, 3, TRGB{1, 2, 3});
    // Called for its side effect: it creates the alpha channel, so that there is one to move.
    a.GetAlphaChannel();
    // The image and its alpha channel are handed over, leaving the source empty. The dither method
    // is different: the target receives it and the source keeps it too.
    a.SwitchTo(&t);
    EXPECT_EQ(a.GetWidth(), 0);
    EXPECT_EQ(a.GetPixelFormat(), pxnull);
    EXPECT_FALSE(a.GetHasAlphaChannel());
    EXPECT_EQ(a.GetDefaultDitherMethod(), pxOrdered);
    EXPECT_EQ(a.GetLocation(), pxMemory);
    EXPECT_EQ(t.GetWidth(), 10);
    EXPECT_TRUE(t.GetPixels_ie24RGB(9, 3) == (TRGB{1, 2, 3}));
    EXPECT_TRUE(t.GetHasAlphaChannel());
    EXPECT_EQ(t.GetDefaultDitherMethod(), pxOrdered);
    a.CheckIntegrity();
    t.CheckIntegrity();
}

TEST(PxBitmapStorage, EncapsulatedFrameworkBitmapStaysTheCallers) {
    TBitmap fb;
    fb.SetPixelFormat(pf24bit);
    fb.SetSize(7, 5);
    // Byte 3 of a 24-bit row is the blue of pixel 1, as each pixel takes 3 bytes with blue first.
    static_cast<uint8_t*>(fb.ScanLine(2))[3] = 0x5A;
    {
        TPxBitmap b;
        b.EncapsulateTBitmap(&fb, true);
        EXPECT_EQ(b.GetPixelFormat(), px24RGB);
        EXPECT_EQ(b.GetWidth(), 7);
        EXPECT_EQ(b.GetHeight(), 5);
        EXPECT_EQ(b.GetRowLen(), 24);
        EXPECT_EQ(b.GetLocation(), pxTBitmap);
        EXPECT_EQ(b.GetPixels_ie24RGB(1, 2).b, 0x5A);
        b.SetPixels_ie24RGB(6, 4, TRGB{9, 8, 7});
        b.CheckIntegrity();
        b.FreeImage();
        b.CheckIntegrity();
    }
    EXPECT_EQ(fb.GetWidth(), 7);
    // Read after the wrapper has been freed and destroyed, so the caller's bitmap must have kept
    // both its size and the pixel written through the wrapper. Pixel 6 starts at byte 6 x 3 = 18,
    // with its blue value 9.
    EXPECT_EQ(static_cast<uint8_t*>(fb.ScanLine(4))[18], 9);
    TBitmap mono;
    mono.SetPixelFormat(pf1bit);
    mono.SetSize(9, 2);
    TPxBitmap b;
    b.EncapsulateTBitmap(&mono, true);
    EXPECT_EQ(b.GetPixelFormat(), px1g);
    EXPECT_EQ(b.GetRowLen(), 4);
    // Other formats are not wrapped.
    TBitmap eight;
    eight.SetPixelFormat(pf8bit);
    eight.SetSize(3, 3);
    TPxBitmap c;
    c.EncapsulateTBitmap(&eight, true);
    EXPECT_EQ(c.GetLocation(), pxFile);
    EXPECT_EQ(c.GetWidth(), 0);
    // Wrapping null detaches the previous bitmap and leaves the wrapper empty.
    b.EncapsulateTBitmap(nullptr, true);
    EXPECT_EQ(b.GetWidth(), 0);
}

TEST(PxBitmapStorage, AllocateOnAWrappedBitmapReshapesIt) {
    TBitmap fb;
    fb.SetPixelFormat(pf24bit);
    fb.SetSize(4, 4);
    TPxBitmap b;
    b.EncapsulateTBitmap(&fb, true);
    // The new shape is applied to the caller's own bitmap, so anyone else holding fb sees its
    // format and size change.
    b.Allocate(10, 3, px1g);
    EXPECT_EQ(fb.GetPixelFormat(), pf1bit);
    EXPECT_EQ(fb.GetWidth(), 10);
    EXPECT_EQ(fb.GetHeight(), 3);
    b.CheckIntegrity();
}

TEST(PxBitmapAlpha, NewAlphaChannelIsOpaqueAndHasNoAlphaOfItsOwn) {
    TPxBitmap b;
    b.Allocate(10, 10, px24RGB);
    EXPECT_FALSE(b.GetHasAlphaChannel());
    // GetAlphaChannel creates the channel on first use, so GetHasAlphaChannel has to be asked
    // before it to learn whether one existed.
    TPxBitmap* a = b.GetAlphaChannel();
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(b.GetHasAlphaChannel());
    EXPECT_EQ(a->GetWidth(), 10);
    EXPECT_EQ(a->GetPixelFormat(), px8g);
    EXPECT_TRUE(a->GetFull());
    EXPECT_EQ(a->GetPixels_ie8(9, 9), 255);
    // An alpha channel answers null instead of creating another, which keeps the nesting to one
    // level.
    EXPECT_EQ(a->GetAlphaChannel(), nullptr);
    a->RemoveAlphaChannel(); // nothing on an alpha channel
    b.CheckIntegrity();
    b.SetAlpha(1, 1, 10);
    EXPECT_EQ(b.GetAlpha(1, 1), 10);
    b.RemoveAlphaChannel();
    EXPECT_FALSE(b.GetHasAlphaChannel());
    b.GetAlphaChannel();
    b.Allocate(3, 3, px8g); // Allocate drops the alpha channel
    EXPECT_FALSE(b.GetHasAlphaChannel());
}

TEST(PxBitmapFill, FullFollowsTheFills) {
    TPxBitmap b;
    b.Allocate(5, 4, px8g);
    b.Fill(0);
    EXPECT_FALSE(b.GetFull());
    b.Fill(255);
    EXPECT_TRUE(b.GetFull());
    b.SetPixels_ie8(0, 0, 254);
    EXPECT_FALSE(b.GetFull());
    b.SetPixels_ie8(0, 0, 255);
    // SyncFull brings the flag back in line with the pixels after single-pixel writes; here 255
    // has been restored everywhere, so the image counts as full again.
    b.SyncFull();
    EXPECT_TRUE(b.GetFull());
    b.FillRect(1, 1, 2, 2, 0);
    EXPECT_FALSE(b.GetFull());
    EXPECT_EQ(b.GetPixels_ie8(2, 2), 0);
    EXPECT_EQ(b.GetPixels_ie8(3, 2), 255);
}

TEST(PxBitmapFill, FillAndFillRectPerFormat) {
    TPxBitmap b;
    b.Allocate(20, 3, px1g);
    b.Fill(1);
    EXPECT_TRUE(b.GetFull());
    // The third and fourth arguments are the right and bottom coordinates, both inclusive, not a
    // width and height: columns 3 to 12 are cleared and 13 stays set.
    b.FillRect(3, 1, 12, 1, 0);
    EXPECT_TRUE(b.GetPixels_ie1g(2, 1));
    EXPECT_FALSE(b.GetPixels_ie1g(3, 1));
    EXPECT_FALSE(b.GetPixels_ie1g(12, 1));
    EXPECT_TRUE(b.GetPixels_ie1g(13, 1));
    EXPECT_FALSE(b.GetFull());
    b.Allocate(4, 2, px16g);
    b.Fill(65535);
    EXPECT_TRUE(b.GetFull());
    // Because the corners are inclusive, four zeros fill exactly one pixel rather than an empty
    // rectangle.
    b.FillRect(0, 0, 0, 0, 0x1234);
    EXPECT_EQ(b.GetPixels_ie16g(0, 0), 0x1234);
    EXPECT_EQ(b.GetPixels_ie16g(1, 0), 65535);
    EXPECT_FALSE(b.GetFull());
    b.Allocate(4, 2, px24RGB);
    b.Fill(0x00FF8040); // TColor: red in the low byte
    EXPECT_TRUE(b.GetPixels_ie24RGB(3, 1) == (TRGB{0xFF, 0x80, 0x40}));
    EXPECT_TRUE(b.GetPixels(3, 1) == (TRGB{0xFF, 0x80, 0x40}));
    // The rectangle is clipped to the image.
    b.FillRect(-5, -5, 100, 0, 0xFFFFFF);
    EXPECT_TRUE(b.GetPixels_ie24RGB(3, 0) == (TRGB{255, 255, 255}));
    EXPECT_TRUE(b.GetPixels_ie24RGB(3, 1) == (TRGB{0xFF, 0x80, 0x40}));
    b.CheckIntegrity();
}

TEST(PxBitmapPixels, GetPixelsOfEveryFormat) {
    TPxBitmap b;
    b.Allocate(2, 1, px16g);
    b.SetPixels_ie16g(1, 0, 0xAB00);
    // GetPixels returns a colour whatever the format: 16-bit grey gives its high byte in all three
    // channels, px8p looks up the palette, and a px1g bit becomes black or white.
    EXPECT_TRUE(b.GetPixels(1, 0) == (TRGB{0xAB, 0xAB, 0xAB}));
    b.Allocate(2, 1, px8p);
    b.SetPalette(3, TRGB{10, 20, 30});
    b.SetPixels_ie8(0, 0, 3);
    EXPECT_TRUE(b.GetPixels(0, 0) == (TRGB{10, 20, 30}));
    // Palette indexes run from 0 to 255. Writing outside that range does nothing, and reading
    // outside it gives black.
    b.SetPalette(300, TRGB{1, 1, 1}); // ignored
    EXPECT_TRUE(b.GetPalette(-1) == TRGB{});
    b.Allocate(2, 1, px1g);
    b.SetPixels_ie1g(1, 0, true);
    EXPECT_TRUE(b.GetPixels(1, 0) == (TRGB{255, 255, 255}));
    EXPECT_TRUE(b.GetPixels(0, 0) == TRGB{});
}

} // namespace pxutils_bitmap_test
