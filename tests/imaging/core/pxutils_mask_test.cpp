// The selection and transparency mask.
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_routines.h"
#include "pxcore_fixtures.h"

#include <vector>

namespace pxutils_mask_test {

using namespace Pximageproc;

namespace {

// Any nonzero value counts as one pixel, so the result is an area for 1-bit and 8-bit masks alike:
// 77 or 255 adds 1, not its value. It reads through GetPixel within the width and height, so
// padding bits at the end of a row don't enter the count.
int32_t CountSet(const TPxMask& M) {
    int32_t n = 0;
    for (int32_t y = 0; y < M.GetHeight(); ++y)
        for (int32_t x = 0; x < M.GetWidth(); ++x)
            n += M.GetPixel(x, y) != 0;
    return n;
}

// The box corners are inclusive: a single pixel at (3, 4) has the box 3, 4, 3, 4. A polygon from
// 10 to 20 therefore ends at 19.
void ExpectBox(const TPxMask& M, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    EXPECT_EQ(M.x1, X1);
    EXPECT_EQ(M.y1, Y1);
    EXPECT_EQ(M.x2, X2);
    EXPECT_EQ(M.y2, Y2);
}

} // namespace

TEST(PxMask, NewMaskIsEmptyAndSetPixelWidensTheBox) {
    TPxMask m;
    EXPECT_TRUE(m.IsEmpty());
    m.CheckIntegrity();
    m.AllocateBits(10, 10, 1);
    EXPECT_TRUE(m.IsEmpty());
    // Ten 1-bit pixels need two bytes, but the row takes four, so there are padding bits behind
    // the last column.
    EXPECT_EQ(m.GetRowLen(), 4);
    m.SetPixel(3, 4, 1);
    ExpectBox(m, 3, 4, 3, 4);
    EXPECT_TRUE(m.IsPointInside(3, 4));
    // The new pixel moves only the sides it lies beyond: x2 goes from 3 to 7 and y1 from 4 to 1,
    // while x1 and y2 stay.
    m.SetPixel(7, 1, 1);
    ExpectBox(m, 3, 1, 7, 4);
    m.SetPixel(20, 20, 1); // outside: ignored
    EXPECT_EQ(m.GetPixel(20, 20), 0);
    EXPECT_EQ(m.GetPixel(-1, 0), 0);
    m.CheckIntegrity();
    m.SetPixel(3, 4, 0); // clearing leaves the box
    EXPECT_EQ(m.GetPixel(3, 4), 0);
    ExpectBox(m, 3, 1, 7, 4);
    // The pixel (7, 1) is still set here, so the zero count below shows that Empty clears the
    // pixels as well as the box.
    m.Empty();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(CountSet(m), 0);
}

// A polygon covers its left and top edges but not its right and bottom ones. Corners 10 and 20
// give columns and rows 10 to 19, that is 10 x 10 = 100 pixels. Polygons that share an edge thus
// don't overlap.
TEST(PxMask, RectanglePolygonSetsExactlyItsPixels) {
    TPxMask m;
    m.AllocateBits(40, 30, 1);
    const TPoint rect[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    m.DrawPolygon(1, rect, 4);
    m.CheckIntegrity();
    EXPECT_EQ(CountSet(m), 100);
    ExpectBox(m, 10, 10, 19, 19);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x)
            EXPECT_EQ(m.GetPixel(x, y), x >= 10 && x < 20 && y >= 10 && y < 20 ? 1 : 0) << x << "," << y;
    // The same on an 8-bit mask writes the value.
    TPxMask g;
    g.AllocateBits(40, 30, 8);
    g.DrawPolygon(77, rect, 4);
    EXPECT_EQ(g.GetPixel(15, 15), 77);
    EXPECT_EQ(CountSet(g), 100);
    g.CheckIntegrity();
}

// The three points lie on one diagonal and enclose nothing. Neither pixels nor box may change, or
// an empty selection would stop being reported as empty.
TEST(PxMask, PolygonOfZeroAreaSetsNothing) {
    TPxMask m;
    m.AllocateBits(20, 20, 1);
    const TPoint line[] = {{1, 1}, {5, 5}, {9, 9}};
    m.DrawPolygon(1, line, 3);
    EXPECT_EQ(CountSet(m), 0);
    EXPECT_TRUE(m.IsEmpty());
    // On a mask with a selection, the box stays as it was.
    m.SetPixel(2, 3, 1);
    m.DrawPolygon(1, line, 3);
    ExpectBox(m, 2, 3, 2, 3);
    m.CheckIntegrity();
}

TEST(PxMask, PolygonsSeparatedByTheBreakPointAreFilledIndependently) {
    TPxMask m;
    m.AllocateBits(40, 40, 1);
    const TPoint pts[] = {
        {0, 0},   {4, 0},   {4, 4},   {0, 4},  {TPxMask::PolygonBreak, TPxMask::PolygonBreak},
        {20, 20}, {30, 20}, {30, 25}, {20, 25}};
    // The count of 9 includes the break point itself. The areas are 4 x 4 = 16 and 10 x 5 = 50,
    // and the box spans both polygons.
    m.DrawPolygon(1, pts, 9);
    EXPECT_EQ(CountSet(m), 16 + 50);
    EXPECT_EQ(m.GetPixel(10, 10), 0); // nothing between the two
    ExpectBox(m, 0, 0, 29, 24);
    m.CheckIntegrity();
}

TEST(PxMask, PolygonWithValueZeroClears) {
    for (int32_t bits : {1, 8}) {
        TPxMask m;
        m.AllocateBits(30, 30, bits);
        m.Fill(255);
        // The box is set by hand to match the filled pixels, since the later check needs a known
        // box to compare with.
        m.x1 = 0;
        m.y1 = 0;
        m.x2 = 29;
        m.y2 = 29;
        const TPoint rect[] = {{5, 5}, {15, 5}, {15, 10}, {5, 10}};
        m.DrawPolygon(0, rect, 4);
        EXPECT_EQ(CountSet(m), 900 - 50) << bits;
        EXPECT_EQ(m.GetPixel(5, 5), 0);
        // Column 15 is the excluded right edge and keeps its fill. The test asks for nonzero
        // because a set pixel reads as 1 in a 1-bit mask and as 255 in this 8-bit one.
        EXPECT_NE(m.GetPixel(15, 5), 0);
        ExpectBox(m, 0, 0, 29, 29); // clearing never shrinks the box
        m.CheckIntegrity();
    }
}

TEST(PxMask, TrianglesAndPolygonsPartlyOutside) {
    TPxMask m;
    m.AllocateBits(20, 20, 1);
    // A polygon reaching above and left of the mask sets only the part inside, never the edge rows.
    const TPoint big[] = {{-10, -10}, {5, -10}, {5, 5}, {-10, 5}};
    m.DrawPolygon(1, big, 4);
    // Columns and rows 0 to 4 remain of the polygon, 5 x 5 = 25 pixels.
    EXPECT_EQ(CountSet(m), 25);
    EXPECT_EQ(m.GetPixel(5, 0), 0);
    ExpectBox(m, 0, 0, 4, 4);
    m.CheckIntegrity();
    // A right triangle: every row is filled from the left edge up to the diagonal.
    TPxMask t;
    t.AllocateBits(20, 20, 1);
    const TPoint tri[] = {{0, 0}, {10, 10}, {0, 10}};
    t.DrawPolygon(1, tri, 3);
    t.CheckIntegrity();
    for (int32_t y = 0; y < 10; ++y) {
        int32_t n = 0;
        for (int32_t x = 0; x < 20; ++x)
            n += t.GetPixel(x, y);
        // Row 0 touches just the tip and gets no pixel, row 9 gets nine. Summing GetPixel works as
        // a count because set pixels of a 1-bit mask read as 1.
        EXPECT_EQ(n, y) << y;
    }
}

// The arguments are value, first column, last column and row, with both columns included. The
// result is the number of pixels covered after clipping: -5 to 30 becomes 0 to 11, so 12, and 3 to
// 8 gives 6. A first column beyond the last gives 0.
TEST(PxMask, DrawHorizontalLineClipsAndCounts) {
    TPxMask m;
    m.AllocateBits(12, 3, 1);
    EXPECT_EQ(m.DrawHorizontalLine(1, -5, 30, 1), 12);
    EXPECT_EQ(m.DrawHorizontalLine(1, 5, 4, 1), 0);
    EXPECT_EQ(m.DrawHorizontalLine(1, 0, 3, 7), 0); // a row outside the mask writes nothing
    EXPECT_EQ(m.DrawHorizontalLine(0, 3, 8, 1), 6);
    EXPECT_EQ(m.GetPixel(2, 1), 1);
    EXPECT_EQ(m.GetPixel(3, 1), 0);
    EXPECT_EQ(m.GetPixel(9, 1), 1);
    // Row 1 still has set pixels, so IsEmpty goes by the box and not by the bits. Code that draws
    // lines directly has to update the box itself.
    EXPECT_TRUE(m.IsEmpty()); // the box is the caller's business
}

TEST(PxMask, TranslateShortensOrClips) {
    TPxMask m;
    m.AllocateBits(20, 10, 1);
    const TPoint rect[] = {{10, 2}, {18, 2}, {18, 5}, {10, 5}}; // x 10..17, box ends at width - 3
    m.DrawPolygon(1, rect, 4);
    int32_t dx = 5, dy = 0;
    // Without clipping the selection must stay whole. Its box ends at column 17 and the last
    // column is 19, so the offset 5 is cut to 2 and written back through dx. All 8 x 3 = 24 pixels
    // survive.
    m.TranslateBitmap(dx, dy, false);
    EXPECT_EQ(dx, 2);
    EXPECT_EQ(dy, 0);
    ExpectBox(m, 12, 2, 19, 4);
    EXPECT_EQ(CountSet(m), 24);
    EXPECT_EQ(m.GetPixel(11, 3), 0);
    EXPECT_EQ(m.GetPixel(19, 3), 1);
    m.CheckIntegrity();
    // With clipping the part that leaves is dropped and the offsets stay.
    dx = 4;
    dy = -3;
    m.TranslateBitmap(dx, dy, true);
    EXPECT_EQ(dx, 4);
    EXPECT_EQ(dy, -3);
    EXPECT_EQ(CountSet(m), 4 * 2); // columns 12..15 -> 16..19, rows 3..4 -> 0..1
    EXPECT_EQ(m.GetPixel(16, 0), 1);
    EXPECT_EQ(m.GetPixel(19, 1), 1);
    m.CheckIntegrity();
    TPxMask g;
    g.AllocateBits(10, 10, 8);
    g.SetPixel(1, 1, 50);
    g.SetPixel(2, 1, 60);
    dx = 3;
    dy = 4;
    g.TranslateBitmap(dx, dy, false);
    EXPECT_EQ(g.GetPixel(4, 5), 50);
    EXPECT_EQ(g.GetPixel(5, 5), 60);
    EXPECT_EQ(g.GetPixel(1, 1), 0);
    ExpectBox(g, 4, 5, 5, 5);
    g.CheckIntegrity();
}

// The selection held columns 0 to 5, so the inverse is columns 6 to 12 in five rows. The box has
// to be found anew and must end at 12, although the row has padding bits beyond that column.
TEST(PxMask, NegativeSelectsTheOtherPart) {
    TPxMask m;
    m.AllocateBits(13, 5, 1);
    const TPoint left[] = {{0, 0}, {6, 0}, {6, 5}, {0, 5}};
    m.DrawPolygon(1, left, 4);
    m.Negative();
    ExpectBox(m, 6, 0, 12, 4);
    EXPECT_EQ(CountSet(m), 7 * 5);
    EXPECT_EQ(m.GetPixel(5, 2), 0);
    EXPECT_EQ(m.GetPixel(6, 2), 1);
    m.CheckIntegrity();
}

TEST(PxMask, FullFlagOfEightBitMasks) {
    TPxMask m;
    m.AllocateBits(4, 4, 8);
    m.Fill(255);
    EXPECT_TRUE(m.Full);
    // A single value below 255 drops the flag at once. After the pixel is restored, SyncFull is
    // called before the flag is read again.
    m.SetPixel(1, 1, 254);
    EXPECT_FALSE(m.Full);
    m.SetPixel(1, 1, 255);
    m.SyncFull();
    EXPECT_TRUE(m.Full);
}

TEST(PxMask, AssignAndResize) {
    TPxMask m;
    m.AllocateBits(10, 10, 1);
    m.Fill(1); // the padding bits are set too
    m.x1 = m.y1 = 0;
    m.x2 = m.y2 = 9;
    TPxMask c;
    c.Assign(&m);
    EXPECT_EQ(CountSet(c), 100);
    ExpectBox(c, 0, 0, 9, 9);
    // The new columns 10 to 13 fall on bits that were padding before, and Fill set those. Resize
    // must clear them, or the count would be 14 x 6 instead of 10 x 6.
    c.Resize(14, 6);
    c.CheckIntegrity();
    EXPECT_EQ(CountSet(c), 10 * 6); // new columns are not selected
    ExpectBox(c, 0, 0, 9, 5);
    c.Resize(5, 5);
    ExpectBox(c, 0, 0, 4, 4);
    c.CheckIntegrity();
}

TEST(PxMask, MaskedCopyBlendsWithEightBitValues) {
    TPxBitmap src, dst;
    src.Allocate(4, 1, px24RGB);
    dst.Allocate(4, 1, px24RGB);
    src.SetPixels_ie24RGB(0, 0, CreateRGB(200, 200, 200));
    dst.SetPixels_ie24RGB(0, 0, CreateRGB(100, 100, 100));
    src.SetPixels_ie24RGB(1, 0, CreateRGB(255, 255, 255));
    dst.SetPixels_ie24RGB(1, 0, CreateRGB(0, 0, 0));
    src.SetPixels_ie24RGB(2, 0, CreateRGB(9, 9, 9));
    TPxMask m;
    m.AllocateBits(4, 1, 8);
    m.SetPixel(0, 0, 128);
    m.SetPixel(1, 0, 255);
    m.SetPixel(2, 0, 0);
    m.x1 = 0; // the box covers the unselected pixel as well
    m.x2 = 2;
    m.CopyPxBitmap(&dst, &src, false, false, false);
    // The mask value acts as a weight out of 256: 100 + (200 - 100) * 128 / 256 = 150. With 255
    // the source doesn't quite reach full weight: 255 * 255 / 256 gives 254.
    EXPECT_EQ(dst.GetPixels_ie24RGB(0, 0).r, 150);
    EXPECT_EQ(dst.GetPixels_ie24RGB(1, 0).r, 254);
    EXPECT_EQ(dst.GetPixels_ie24RGB(2, 0).r, 0);
}

TEST(PxMask, MaskedCopyInAndOutOfTheBoxWithAlpha) {
    TPxBitmap src, dst;
    src.Allocate(3, 3, px24RGB);
    src.Fill(0x0000FF); // red
    src.SetAlpha(0, 0, 40);
    dst.Allocate(10, 10, px24RGB);
    TPxMask m;
    m.AllocateBits(10, 10, 1);
    const TPoint rect[] = {{4, 5}, {7, 5}, {7, 8}, {4, 8}};
    m.DrawPolygon(1, rect, 4);
    // Clearing leaves the box at columns 4 to 6 and rows 5 to 7, so it still matches the 3 x 3
    // source. Source pixel (0, 0) lands on (4, 5) and (2, 2) on (6, 7).
    m.SetPixel(5, 6, 0); // a hole
    m.CopyPxBitmap(&dst, &src, false, true, true);
    EXPECT_TRUE(dst.GetPixels_ie24RGB(4, 5) == CreateRGB(255, 0, 0));
    EXPECT_TRUE(dst.GetPixels_ie24RGB(5, 6) == TRGB{});
    EXPECT_TRUE(dst.GetPixels_ie24RGB(3, 5) == TRGB{});
    // The target had no alpha set up by this test; the copy creates the channel. Unselected pixels
    // get 0 there, which is why the channel can't be full.
    ASSERT_TRUE(dst.GetHasAlphaChannel());
    EXPECT_EQ(dst.GetAlpha(4, 5), 40);  // from the source's alpha
    EXPECT_EQ(dst.GetAlpha(6, 7), 255); // source alpha 255
    EXPECT_EQ(dst.GetAlpha(5, 6), 0);   // not selected
    EXPECT_FALSE(dst.GetAlphaChannel()->GetFull());
    dst.CheckIntegrity();
}

TEST(PxMask, MaskedCopyOfFrameworkBitmaps) {
    TBitmap src, dst;
    src.SetPixelFormat(pf24bit);
    src.SetSize(4, 4);
    dst.SetPixelFormat(pf24bit);
    dst.SetSize(4, 4);
    src.GetCanvas()->GetBrush()->SetColor(clRed);
    src.GetCanvas()->FillRect(Types::Rect(0, 0, 4, 4));
    dst.GetCanvas()->GetBrush()->SetColor(clBlack);
    dst.GetCanvas()->FillRect(Types::Rect(0, 0, 4, 4));
    TPxMask m;
    m.AllocateBits(4, 4, 1);
    // Setting the pixel also makes the box one pixel large, so nothing else of the red source may
    // reach the black target.
    m.SetPixel(1, 2, 1);
    m.CopyBitmap(&dst, &src, false, false);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(1, 2), clRed);
    EXPECT_EQ(dst.GetCanvas()->GetPixel(2, 2), clBlack);
}

TEST(PxMask, SelectionDisplayPaintsTheOutlineAndTheOuterGrid) {
    TPxMask m;
    m.AllocateBits(20, 20, 1);
    const TPoint rect[] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    m.DrawPolygon(1, rect, 4);
    TBitmap view;
    view.SetPixelFormat(pf24bit);
    view.SetSize(20, 20);
    TCanvas* c = view.GetCanvas();
    c->GetBrush()->SetColor(clBlack);
    c->FillRect(Types::Rect(0, 0, 20, 20));
    // 1:1, phase 0: colour 1 where (x + y) and 4 is set, colour 2 elsewhere.
    m.DrawOutline(c, 0, 0, 20, 20, 0, 0, 20, 20, 0, clRed, clLime, 100);
    // Either outline colour counts, as neither is black. The selection covers 5 to 14, so column
    // 14 and row 14 are its last ones and belong to the outline.
    auto outline = [&](int x, int y) { return c->GetPixel(x, y) != clBlack; };
    EXPECT_TRUE(outline(5, 5));
    EXPECT_TRUE(outline(14, 10));
    EXPECT_TRUE(outline(10, 14));
    EXPECT_FALSE(outline(10, 10)); // inside
    EXPECT_FALSE(outline(4, 10));  // outside
    // The sums here and below are 12 and 13. Both have the bit of value 4 set, so both points
    // expect clRed.
    EXPECT_EQ(c->GetPixel(5, 7), ((5 + 7) & 4) != 0 ? clRed : clLime);
    EXPECT_EQ(c->GetPixel(5, 8), ((5 + 8) & 4) != 0 ? clRed : clLime);
    // The outer grid whitens every other pixel outside the selection only.
    c->FillRect(Types::Rect(0, 0, 20, 20));
    // The view was painted black again, so white can come only from the grid. It falls where x + y
    // is even: (0, 0) and (2, 2) turn white, (1, 0) doesn't. (6, 6) has an even sum too but is
    // selected.
    m.DrawOuter(&view, 0, 0, 20, 20, 0, 0, 20, 20);
    EXPECT_EQ(c->GetPixel(0, 0), clWhite);
    EXPECT_EQ(c->GetPixel(1, 0), clBlack);
    EXPECT_EQ(c->GetPixel(2, 2), clWhite);
    EXPECT_EQ(c->GetPixel(6, 6), clBlack); // selected
    // Inverting flips exactly the selected pixels.
    m.InvertCanvas(c, 0, 0, 20, 20, 0, 0, 20, 20);
    // The selected pixel was black and turns white. One white and one black pixel outside the
    // selection are checked as well, so a change in either direction would show.
    EXPECT_EQ(c->GetPixel(6, 6), clWhite);
    EXPECT_EQ(c->GetPixel(0, 0), clWhite);
    EXPECT_EQ(c->GetPixel(1, 0), clBlack);
}

} // namespace pxutils_mask_test
