// Lines, shapes, binary raster operations, clipping, coordinate mapping, SaveDC/RestoreDC, regions.
#include "platform/gui/gdi.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/goldentest.h"

#include <gtest/gtest.h>

namespace gdi_shapes_test {

using namespace Windows;
using GdiTest::TMemSurface;

// Each case expects max(|dx|, |dy|) black pixels, one for each step along the longer axis: (0,0)
// to (10,3) gives 10, and (5,5) to (5,5) gives none. A fresh surface for each case keeps the
// counts apart.
TEST(GdiShapes, LineToLeavesOutTheEndPoint) {
    struct {
        int X0, Y0, X1, Y1, Pixels;
    } cases[] = {{0, 0, 10, 0, 10}, {0, 0, 0, 7, 7},   {2, 2, 9, 9, 7},
                 {9, 3, 1, 3, 8},   {0, 0, 10, 3, 10}, {5, 5, 5, 5, 0}};
    for (auto& c : cases) {
        TMemSurface s(16, 16);
        s.Fill(0xFFFFFF);
        MoveToEx(s.DC, c.X0, c.Y0, nullptr);
        LineTo(s.DC, c.X1, c.Y1);
        EXPECT_EQ(s.Count(0), c.Pixels) << c.X0 << "," << c.Y0 << " -> " << c.X1 << "," << c.Y1;
        EXPECT_EQ(s.At(c.X1, c.Y1), 0xFFFFFFu);
        if (c.Pixels > 0) {
            EXPECT_EQ(s.At(c.X0, c.Y0), 0u);
        }
        // The current position moves to the end point although that pixel stays unpainted, so a
        // following LineTo would start on it and leave neither a gap nor a doubled pixel.
        POINT p;
        GetCurrentPositionEx(s.DC, &p);
        EXPECT_EQ(p, (POINT{c.X1, c.Y1}));
    }
}

TEST(GdiShapes, XorPenTwiceRestoresAndDashesAlternate) {
    TMemSurface s(64, 8);
    s.Fill(0x336699);
    std::vector<uint8_t> before = s.Bytes();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    SelectObject(s.DC, pen);
    // XOR with white flips every colour bit, so 0x336699 turns into 0xCC9966 and the second pass
    // flips it back. The comparison takes whole bytes, so the unused high byte of each pixel has
    // to come back as well.
    SetROP2(s.DC, R2_XORPEN);
    POINT pts[4] = {{1, 1}, {60, 1}, {60, 6}, {1, 6}};
    Polyline(s.DC, pts, 4);
    EXPECT_NE(s.Bytes(), before);
    Polyline(s.DC, pts, 4);
    EXPECT_EQ(s.Bytes(), before);
    SetROP2(s.DC, R2_COPYPEN);
    // The stock pen goes back in first, because GDI does not delete a pen that is still selected
    // into a DC.
    SelectObject(s.DC, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    // A dotted pen in transparent mode: 3 on, 3 off.
    HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    SelectObject(s.DC, dot);
    SetBkMode(s.DC, TRANSPARENT);
    s.Fill(0xFFFFFF);
    MoveToEx(s.DC, 0, 0, nullptr);
    LineTo(s.DC, 12, 0);
    // Of x 0 to 11, the pixels 0-2 and 6-8 are drawn and 3-5 and 9-11 are gaps, hence 6 black
    // ones; x = 3 is the first gap pixel.
    EXPECT_EQ(s.Count(0, 0, 0, 12, 1), 6);
    EXPECT_EQ(s.At(3, 0), 0xFFFFFFu);
    // Opaque mode fills the gaps with the background colour.
    SetBkMode(s.DC, OPAQUE);
    SetBkColor(s.DC, RGB(255, 0, 0));
    // Row 2 is still white, so the red at x = 3 can only come from this line. RGB(255, 0, 0) reads
    // back as 0xFF0000 because the DIB keeps red in the higher byte.
    MoveToEx(s.DC, 0, 2, nullptr);
    LineTo(s.DC, 12, 2);
    EXPECT_EQ(s.At(3, 2), 0xFF0000u);
    SelectObject(s.DC, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}

TEST(GdiShapes, RectangleCoversLeftTopButNotRightBottom) {
    TMemSurface s(20, 20);
    s.Fill(0x00FF00);
    HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(s.DC, b);
    Rectangle(s.DC, 2, 3, 12, 10);
    EXPECT_EQ(s.At(2, 3), 0u);  // pen
    EXPECT_EQ(s.At(11, 9), 0u); // pen at right-1, bottom-1
    EXPECT_EQ(s.At(12, 9), 0x00FF00u);
    EXPECT_EQ(s.At(3, 4), 0xFF0000u); // brush
    // The outline is 10 wide and 7 high: two full rows of 10, and two columns of the 5 rows
    // between them. That leaves 8 by 5 pixels for the brush.
    EXPECT_EQ(s.Count(0), 2 * 10 + 2 * 5);
    EXPECT_EQ(s.Count(0xFF0000), 8 * 5);
    // Without a pen the right and bottom edges of the rectangle are left out.
    s.Fill(0x00FF00);
    SelectObject(s.DC, GetStockObject(NULL_PEN));
    Rectangle(s.DC, 2, 3, 12, 10);
    // The fill spans x 2 to 10 and y 3 to 8, one column and one row fewer than the 10 by 7 covered
    // with a pen.
    EXPECT_EQ(s.Count(0xFF0000), 9 * 6);
    SelectObject(s.DC, GetStockObject(BLACK_PEN));
    SelectObject(s.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
}

TEST(GdiShapes, EllipseAndPolygonStayInsideTheirBounds) {
    TMemSurface s(40, 40);
    s.Fill(0xFFFFFF);
    Ellipse(s.DC, 5, 5, 25, 15);
    // The whole surface is scanned, so a stray pixel anywhere fails the test, not just one beside
    // the ellipse.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (s.At(x, y) != 0xFFFFFF) {
                EXPECT_TRUE(x >= 5 && x < 25 && y >= 5 && y < 15) << x << "," << y;
            }
    EXPECT_EQ(s.At(15, 5), 0u); // top of the outline
    EXPECT_EQ(s.At(5, 10), 0u); // left of the outline
    s.Fill(0xFFFFFF);
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(s.DC, b);
    POINT tri[3] = {{10, 10}, {30, 10}, {10, 30}};
    Polygon(s.DC, tri, 3);
    EXPECT_EQ(s.At(12, 12), 0x0000FFu);
    EXPECT_EQ(s.At(10, 10), 0u);
    // The slanted side runs along x + y = 40, so (29,29) lies inside the triangle's bounding box
    // but outside the triangle itself.
    EXPECT_EQ(s.At(29, 29), 0xFFFFFFu);
    SelectObject(s.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
}

TEST(GdiShapes, ClipRectanglesRegionsAndClipBox) {
    TMemSurface s(30, 30);
    s.Fill(0);
    IntersectClipRect(s.DC, 5, 5, 20, 20);
    ExcludeClipRect(s.DC, 10, 10, 15, 15);
    RECT box;
    // The hole makes the clip complex, yet the box still reports the outer rectangle. The fill
    // below therefore reaches 225 - 25 = 200 pixels.
    EXPECT_EQ(GetClipBox(s.DC, &box), COMPLEXREGION);
    EXPECT_EQ(box, (RECT{5, 5, 20, 20}));
    RECT all{0, 0, 30, 30};
    FillRect(s.DC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(s.Count(0xFFFFFF), 15 * 15 - 25);
    EXPECT_EQ(s.At(12, 12), 0u);
    // GetClipRgn writes into a region that must already exist; the rectangle given here is only a
    // placeholder. It returns 1 when a clip is set and 0 when there is none.
    HRGN r = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(GetClipRgn(s.DC, r), 1);
    EXPECT_TRUE(PtInRegion(r, 6, 6));
    EXPECT_FALSE(PtInRegion(r, 12, 12));
    SelectClipRgn(s.DC, nullptr);
    EXPECT_EQ(GetClipRgn(s.DC, r), 0);
    EXPECT_EQ(GetClipBox(s.DC, &box), SIMPLEREGION);
    EXPECT_EQ(box, (RECT{0, 0, 30, 30}));
    DeleteObject(r);
}

TEST(GdiShapes, ViewportAndWindowOriginsMoveDrawingAndClips) {
    TMemSurface s(20, 20);
    s.Fill(0);
    SetViewportOrgEx(s.DC, 5, 5, nullptr);
    SetPixel(s.DC, 0, 0, RGB(255, 255, 255));
    EXPECT_EQ(s.At(5, 5), 0xFFFFFFu);
    OffsetViewportOrgEx(s.DC, 2, 0, nullptr);
    // Device = logical - window origin + viewport origin. With the viewport now at (7,5), logical
    // (1,1) lands on device (7,5), so the white pixel at (5,5) is not what GetPixel reads.
    SetWindowOrgEx(s.DC, 1, 1, nullptr);
    EXPECT_EQ(GetPixel(s.DC, 1, 1), RGB(0, 0, 0));
    SetPixel(s.DC, 1, 1, RGB(255, 0, 0));
    EXPECT_EQ(s.At(7, 5), 0xFF0000u);
    // Clip rectangles are given in logical coordinates and kept in device coordinates.
    IntersectClipRect(s.DC, 1, 1, 3, 3);
    RECT box;
    GetClipBox(s.DC, &box);
    EXPECT_EQ(box, (RECT{1, 1, 3, 3}));
    // The clip stays at device (7,5)-(9,7). With the viewport back at (0,0) and the window origin
    // still (1,1), each edge reads one higher in logical units: (8,6)-(10,8).
    SetViewportOrgEx(s.DC, 0, 0, nullptr);
    GetClipBox(s.DC, &box);
    EXPECT_EQ(box, (RECT{8, 6, 10, 8}));
    POINT p{1, 1};
    LPtoDP(s.DC, &p, 1);
    EXPECT_EQ(p, (POINT{0, 0}));
}

TEST(GdiShapes, SaveDCRestoresObjectsAttributesAndClip) {
    TMemSurface s(10, 10);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    int level = SaveDC(s.DC);
    EXPECT_EQ(level, 1);
    SelectObject(s.DC, red);
    SetTextColor(s.DC, RGB(1, 2, 3));
    SetROP2(s.DC, R2_XORPEN);
    IntersectClipRect(s.DC, 0, 0, 2, 2);
    EXPECT_EQ(SaveDC(s.DC), 2);
    SetTextColor(s.DC, RGB(9, 9, 9));
    // A negative level counts back from the newest save, so -1 undoes just the second SaveDC. The
    // positive level below names the first save and brings back the state before any change.
    EXPECT_TRUE(RestoreDC(s.DC, -1));
    EXPECT_EQ(GetTextColor(s.DC), RGB(1, 2, 3));
    EXPECT_TRUE(RestoreDC(s.DC, level));
    EXPECT_EQ(GetTextColor(s.DC), RGB(0, 0, 0));
    EXPECT_EQ(GetROP2(s.DC), R2_COPYPEN);
    EXPECT_EQ(GetCurrentObject(s.DC, OBJ_PEN), GetStockObject(BLACK_PEN));
    RECT box;
    GetClipBox(s.DC, &box);
    EXPECT_EQ(box, (RECT{0, 0, 10, 10}));
    // Restoring level 1 also removed it from the stack, so a second restore fails. The restore put
    // the black pen back too, which lets the red one be deleted.
    EXPECT_FALSE(RestoreDC(s.DC, 1));
    EXPECT_TRUE(DeleteObject(red));
}

TEST(GdiShapes, RegionCombinationsAndQueries) {
    // The destination d must exist before CombineRgn can fill it. Of the probe points, (7,7) lies
    // in both squares, (2,2) only in a and (12,12) only in b, so together they tell the modes
    // apart.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
    struct {
        int Mode, Kind;
        RECT Box;
        bool In77, In22, In1212;
    } cases[] = {{RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, true, false, false},
                 {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, true, true, true},
                 {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, false, true, true},
                 {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, false, true, false},
                 {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, true, true, false}};
    for (auto& c : cases) {
        EXPECT_EQ(CombineRgn(d, a, b, c.Mode), c.Kind) << c.Mode;
        RECT box;
        GetRgnBox(d, &box);
        EXPECT_EQ(box, c.Box) << c.Mode;
        EXPECT_EQ(bool(PtInRegion(d, 7, 7)), c.In77) << c.Mode;
        EXPECT_EQ(bool(PtInRegion(d, 2, 2)), c.In22) << c.Mode;
        EXPECT_EQ(bool(PtInRegion(d, 12, 12)), c.In1212) << c.Mode;
    }
    CombineRgn(d, a, nullptr, RGN_COPY);
    EXPECT_TRUE(EqualRgn(a, d));
    EXPECT_EQ(OffsetRgn(d, 3, 4), SIMPLEREGION);
    // Right and bottom edges are exclusive, so the probe shares just the pixel (12,13) with the
    // moved region (3,4)-(13,14); one pixel is enough for RectInRegion.
    RECT box, probe{12, 13, 14, 14};
    GetRgnBox(d, &box);
    EXPECT_EQ(box, (RECT{3, 4, 13, 14}));
    EXPECT_TRUE(RectInRegion(d, &probe));
    HRGN e = CreateEllipticRgn(0, 0, 20, 10);
    EXPECT_TRUE(PtInRegion(e, 10, 5));
    EXPECT_FALSE(PtInRegion(e, 0, 0));
    POINT tri[3] = {{0, 0}, {10, 0}, {0, 10}};
    HRGN p = CreatePolygonRgn(tri, 3, ALTERNATE);
    EXPECT_TRUE(PtInRegion(p, 2, 2));
    EXPECT_FALSE(PtInRegion(p, 8, 8));
    HRGN rr = CreateRoundRectRgn(0, 0, 20, 20, 10, 10);
    EXPECT_FALSE(PtInRegion(rr, 0, 0));
    // The corner ellipse is 10 by 10, so rounding takes 5 pixels at each end of the top edge;
    // (10,0) lies on the straight part between.
    EXPECT_TRUE(PtInRegion(rr, 10, 0));
    for (HRGN h : {a, b, d, e, p, rr})
        DeleteObject(h);
}

TEST(GdiShapes, RegionDataRoundTrip) {
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(20, 0, 30, 5), u = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(u, a, b, RGN_OR);
    // Called without a buffer, GetRegionData returns the size needed.
    DWORD need = GetRegionData(u, 0, nullptr);
    std::vector<uint8_t> buf(need);
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    EXPECT_EQ(GetRegionData(u, need, data), need);
    // Two rectangles become three because regions are kept in bands of rows: rows 0-4 hold a piece
    // of each, and rows 5-9 only the rest of a.
    EXPECT_EQ(data->rdh.nCount, 3u);
    EXPECT_EQ(data->rdh.rcBound, (RECT{0, 0, 30, 10}));
    HRGN back = ExtCreateRegion(nullptr, need, data);
    EXPECT_TRUE(EqualRgn(back, u));
    // A count larger than the bytes given is cut to them.
    data->rdh.nCount = 1000;
    HRGN cut = ExtCreateRegion(nullptr, need, data);
    EXPECT_TRUE(EqualRgn(cut, u));
    for (HRGN h : {a, b, u, back, cut})
        DeleteObject(h);
}

TEST(GdiShapes, FillAndFrameRegions) {
    TMemSurface s(20, 20);
    s.Fill(0);
    HRGN r = CreateRectRgn(2, 2, 12, 8);
    HBRUSH w = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    FrameRgn(s.DC, r, w, 1, 1);
    // The region is 10 by 6, so a frame one pixel thick takes two rows of 10 and two columns of
    // the 4 rows between; the fill then covers all 60.
    EXPECT_EQ(s.Count(0xFFFFFF), 2 * 10 + 2 * 4);
    FillRgn(s.DC, r, w);
    EXPECT_EQ(s.Count(0xFFFFFF), 60);
    InvertRgn(s.DC, r);
    EXPECT_EQ(s.Count(0xFFFFFF), 0);
    DeleteObject(r);
}

TEST(GdiShapes, FloodFillBorderAndSurface) {
    TMemSurface s(20, 20);
    s.Fill(0xFFFFFF);
    // Without a brush the rectangle leaves its inside white, giving the fills below an outline to
    // stop at. It encloses x and y 3 to 8, which is 36 pixels.
    SelectObject(s.DC, GetStockObject(NULL_BRUSH));
    Rectangle(s.DC, 2, 2, 10, 10);
    HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(s.DC, b);
    FloodFill(s.DC, 5, 5, RGB(0, 0, 0));
    EXPECT_EQ(s.Count(0xFF0000), 36);
    // This mode spreads over the colour given instead of stopping at it. The white outside is one
    // connected area around the outline and the inside is already red, so no white remains.
    ExtFloodFill(s.DC, 0, 0, RGB(255, 255, 255), FLOODFILLSURFACE);
    EXPECT_EQ(s.Count(0xFFFFFF), 0);
    SelectObject(s.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
}

TEST(GdiShapes, ShapesGoldenImage) {
    TMemSurface s(96, 64);
    s.Fill(0xC0C0C0);
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    HPEN wide = CreatePen(PS_SOLID, 3, RGB(0, 0, 128));
    SelectObject(s.DC, yellow);
    Rectangle(s.DC, 4, 4, 30, 20);
    RoundRect(s.DC, 34, 4, 62, 20, 8, 8);
    Ellipse(s.DC, 66, 4, 92, 24);
    SelectObject(s.DC, wide);
    POINT star[5] = {{16, 28}, {26, 58}, {2, 40}, {30, 40}, {6, 58}};
    // The star's lines cross, and its middle is wound twice: WINDING fills it, where ALTERNATE
    // would leave a hole.
    SetPolyFillMode(s.DC, WINDING);
    Polygon(s.DC, star, 5);
    SelectObject(s.DC, GetStockObject(BLACK_PEN));
    // The last two points give the directions from the centre where the curve starts and ends, run
    // counterclockwise by default. Around (50,43) the pie goes from the right to the top, a
    // quarter; the chord and the arc go from left to right through the bottom, a lower half each.
    Pie(s.DC, 36, 28, 64, 58, 64, 43, 50, 28);
    Chord(s.DC, 66, 28, 94, 58, 66, 43, 94, 43);
    Arc(s.DC, 38, 30, 62, 56, 38, 43, 62, 43);
    EXPECT_TRUE(
        GoldenTest::MatchesGolden(Goldenimage::FromDC(s.DC, Types::Rect(0, 0, 96, 64)), "gdi_shapes"));
    SelectObject(s.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(yellow);
    DeleteObject(wide);
}

} // namespace gdi_shapes_test
