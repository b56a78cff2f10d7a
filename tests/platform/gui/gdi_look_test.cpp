// The classic 3D look, system colours, metrics and parameters, and the dormant visual styles.
#include "platform/gui/gdi.h"
#include "platform/gui/uxtheme.h"
#include "tests/platform/gui/gdi_testutil.h"
#include "tests/support/goldentest.h"

#include <gtest/gtest.h>

namespace gdi_look_test {

using namespace Windows;
using GdiTest::Rgb;
using GdiTest::TMemSurface;

// Brush and colour are checked together because they must agree. GetSysColor returns a COLORREF,
// with red in the low byte, so the greys read the same in either byte order while the navy
// highlight and the pale info colour are written through RGB.
TEST(GdiLook, ClassicSystemColoursAndBrushes) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC0C0C0u);
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), 0x808080u);
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), 0xFFFFFFu);
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), 0u);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0xFFFFFFu);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 0, 128));
    EXPECT_EQ(GetSysColor(COLOR_INFOBK), RGB(255, 255, 225));
    HBRUSH b = GetSysColorBrush(COLOR_BTNFACE);
    EXPECT_EQ(b, GetSysColorBrush(COLOR_BTNFACE));
    // DeleteObject reports success on a system brush but must not destroy it: the GetObject call
    // after it still has to find the button face colour. Callers may therefore delete what
    // GetSysColorBrush gave them without harming later users of the same handle.
    EXPECT_TRUE(DeleteObject(b));
    LOGBRUSH lb;
    GetObject(b, sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, 0xC0C0C0u);
    // FillRect accepts a colour index plus one in place of a brush.
    TMemSurface s(4, 4);
    RECT r{0, 0, 4, 4};
    // The plus one keeps colour index 0 distinct from a null brush handle. FillRect has to
    // recognise such small values before it treats the argument as a handle.
    FillRect(s.DC, &r, reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNSHADOW + 1)));
    EXPECT_EQ(s.At(2, 2), 0x808080u);
}

TEST(GdiLook, SetSysColorsCallsTheHookAndResets) {
    int calls = 0;
    // The hook captures a local counter by reference, so it has to be cleared before this test
    // returns; a later colour change would otherwise write to a dead stack variable.
    Gdi::SetSysColorChangeHook([&] { ++calls; });
    int e = COLOR_BTNFACE;
    COLORREF v = RGB(1, 2, 3);
    EXPECT_TRUE(SetSysColors(1, &e, &v));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), v);
    LOGBRUSH lb;
    // The brush is fetched again after the change and must carry the new colour, so the system
    // brushes have to follow the colour table and not keep the colour they were first made with.
    GetObject(GetSysColorBrush(COLOR_BTNFACE), sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, v);
    Gdi::SetSysColorChangeHook(nullptr);
    // The colour table outlives the test. Without the reset the tests that expect the classic
    // greys would depend on the order in which they run.
    Gdi::ResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC0C0C0u);
}

// The wheel's lines per notch can be set, also to a page per notch; a number of lines again ends the
// page setting.
TEST(GdiLook, TheWheelSettingCanScrollByPages) {
    // The setting is shared by the whole process, so its old value is kept here and put back at
    // the end; the metrics test expects the default of 3 lines.
    UINT old = 0, lines = 0;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &old, 0);
    EXPECT_TRUE(SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 5, nullptr, 0));
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    EXPECT_EQ(lines, 5u);
    EXPECT_TRUE(SystemParametersInfo(SPI_SETWHEELSCROLLLINES, WHEEL_PAGESCROLL, nullptr, 0));
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    EXPECT_EQ(lines, WHEEL_PAGESCROLL);
    // The characters per notch still read 5 after the page setting. The page setting must
    // therefore not overwrite the last number of lines, which is what this query reports here.
    SystemParametersInfo(SPI_GETWHEELSCROLLCHARS, 0, &lines, 0);
    EXPECT_EQ(lines, 5u);
    // Restoring by a plain number also proves that page mode ends: had it stuck, the last query
    // would still give WHEEL_PAGESCROLL instead of the old count.
    SystemParametersInfo(SPI_SETWHEELSCROLLLINES, old, nullptr, 0);
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    EXPECT_EQ(lines, old);
}

TEST(GdiLook, FixedMetricsAndParameters) {
    struct {
        int Index, Value;
    } metrics[] = {{SM_CXVSCROLL, 17},  {SM_CYHSCROLL, 17}, {SM_CXHTHUMB, 17},   {SM_CYVTHUMB, 17},
                   {SM_CXBORDER, 1},    {SM_CYBORDER, 1},   {SM_CXEDGE, 2},      {SM_CYEDGE, 2},
                   {SM_CXDOUBLECLK, 4}, {SM_CXDRAG, 4},     {SM_CXSCREEN, 1280}, {SM_CYSCREEN, 1024},
                   {SM_CXICON, 32},     {SM_CXSMICON, 16},  {SM_CXCURSOR, 32},   {SM_CYCAPTION, 18},
                   {SM_CYMENU, 19},     {SM_CXFRAME, 4},    {SM_CXMENUCHECK, 13}};
    // The index is printed on failure because the loop gives the same source line for each metric.
    for (auto& m : metrics)
        EXPECT_EQ(GetSystemMetrics(m.Index), m.Value) << m.Index;
    UINT lines = 0;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(lines, 3u);
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_EQ(work, (RECT{0, 0, 1280, 1024}));
    // 340 bytes is the layout with narrow font names and no padded border field: ten 4-byte
    // integers plus five LOGFONT records of 60 bytes, 40 + 300. A wide-character face name or an
    // added field would change the size and break callers that pass it.
    NONCLIENTMETRICS ncm;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
    EXPECT_EQ(sizeof ncm, 340u);
    EXPECT_STREQ(ncm.lfMenuFont.lfFaceName, "MS Sans Serif");
    // It starts as true so that the check fails if the call returns without writing to it.
    BOOL flat = 1;
    SystemParametersInfo(SPI_GETFLATMENU, 0, &flat, 0);
    EXPECT_FALSE(flat);
    // The screen size is process state like the colours. It goes back to 1280 x 1024 at the end
    // because the screen metrics and the work area above are checked against that size.
    Gdi::SetScreenSize(800, 600);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    Gdi::SetScreenSize(1280, 1024);
}

// With themes off, OpenThemeData gives no handle and the drawing and measuring calls return
// failure codes, even for a null theme and device. Controls can rely on this to take their classic
// drawing path.
TEST(GdiLook, ThemesAreDormant) {
    EXPECT_FALSE(IsThemeActive());
    EXPECT_FALSE(IsAppThemed());
    EXPECT_EQ(OpenThemeData(nullptr, u"BUTTON"), nullptr);
    RECT r{};
    EXPECT_TRUE(FAILED(DrawThemeBackground(nullptr, nullptr, 1, 1, &r, nullptr)));
    SIZE sz;
    EXPECT_TRUE(FAILED(GetThemePartSize(nullptr, nullptr, 1, 1, nullptr, TS_TRUE, &sz)));
}

TEST(GdiLook, DrawEdgeColoursAndAdjust) {
    // An edge is two rings one pixel wide. The expected colours are listed as outer top-left,
    // outer bottom-right, inner top-left and inner bottom-right. Raised, for example, has light
    // grey over black outside and white over dark grey inside.
    struct {
        UINT Edge, Flags;
        uint32_t OuterTL, OuterBR, InnerTL, InnerBR;
    } cases[] = {
        {EDGE_RAISED, BF_RECT, 0xC0C0C0, 0x000000, 0xFFFFFF, 0x808080},
        {EDGE_SUNKEN, BF_RECT, 0x808080, 0xFFFFFF, 0x000000, 0xC0C0C0},
        {EDGE_ETCHED, BF_RECT, 0x808080, 0xFFFFFF, 0xFFFFFF, 0x808080},
        {EDGE_BUMP, BF_RECT, 0xC0C0C0, 0x000000, 0x000000, 0xC0C0C0},
        {EDGE_RAISED, BF_RECT | BF_SOFT, 0xFFFFFF, 0x000000, 0xC0C0C0, 0x808080},
        {EDGE_SUNKEN, BF_RECT | BF_FLAT, 0x808080, 0x808080, 0xC0C0C0, 0xC0C0C0},
        {EDGE_SUNKEN, BF_RECT | BF_MONO, 0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF},
    };
    for (auto& c : cases) {
        TMemSurface s(10, 10);
        // This colour is in none of the cases, so finding it at (4, 4) afterwards shows that an
        // edge without BF_MIDDLE leaves the interior alone.
        s.Fill(0x123456);
        RECT r{0, 0, 10, 10};
        // BF_ADJUST makes DrawEdge shrink the caller's rectangle by the edges drawn: two rings on
        // each side turn 0..10 into 2..8. The rectangle is made afresh for each case for that
        // reason.
        DrawEdge(s.DC, &r, c.Edge, c.Flags | BF_ADJUST);
        EXPECT_EQ(s.At(0, 0), c.OuterTL) << c.Edge << "/" << c.Flags;
        EXPECT_EQ(s.At(9, 9), c.OuterBR) << c.Edge << "/" << c.Flags;
        EXPECT_EQ(s.At(9, 0), c.OuterBR) << "top-right corner belongs to the right side";
        // The inner ring lies one pixel in, from (1, 1) to (8, 8), so these two points sample its
        // top-left and bottom-right colours.
        EXPECT_EQ(s.At(1, 1), c.InnerTL) << c.Edge << "/" << c.Flags;
        EXPECT_EQ(s.At(8, 8), c.InnerBR) << c.Edge << "/" << c.Flags;
        EXPECT_EQ(s.At(4, 4), 0x123456u);
        EXPECT_EQ(r, (RECT{2, 2, 8, 8}));
    }
    TMemSurface s(10, 10);
    s.Fill(0x123456);
    RECT r{0, 0, 10, 10};
    // A single inner edge on two sides, with the middle filled. The sides left out get the face
    // colour right up to the border, and without BF_ADJUST the rectangle must come back unchanged.
    DrawEdge(s.DC, &r, BDR_RAISEDINNER, BF_TOP | BF_LEFT | BF_MIDDLE);
    EXPECT_EQ(s.At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(s.At(9, 9), 0xC0C0C0u); // middle, no bottom-right side
    EXPECT_EQ(r, (RECT{0, 0, 10, 10}));
}

TEST(GdiLook, FrameControlsGoldenImage) {
    TMemSurface s(120, 80);
    s.Fill(0xC0C0C0);
    // The rectangles do not overlap, so one surface and one golden image serve for the whole set.
    // Moving or adding an item changes the image, and the golden file has to change with it.
    struct {
        RECT R;
        UINT Type, State;
    } items[] = {
        {{2, 2, 15, 15}, DFC_BUTTON, DFCS_BUTTONCHECK},
        {{18, 2, 31, 15}, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED},
        {{34, 2, 47, 15}, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE},
        {{50, 2, 63, 15}, DFC_BUTTON, DFCS_BUTTON3STATE | DFCS_CHECKED},
        {{66, 2, 79, 15}, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_FLAT},
        {{82, 2, 95, 15}, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_MONO},
        {{2, 18, 14, 30}, DFC_BUTTON, DFCS_BUTTONRADIO},
        {{18, 18, 30, 30}, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED},
        {{34, 18, 46, 30}, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED | DFCS_INACTIVE},
        {{50, 18, 80, 34}, DFC_BUTTON, DFCS_BUTTONPUSH},
        {{84, 18, 114, 34}, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED},
        {{2, 40, 19, 57}, DFC_SCROLL, DFCS_SCROLLUP},
        {{21, 40, 38, 57}, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_PUSHED},
        {{40, 40, 57, 57}, DFC_SCROLL, DFCS_SCROLLLEFT | DFCS_INACTIVE},
        {{59, 40, 76, 57}, DFC_SCROLL, DFCS_SCROLLRIGHT},
        {{78, 40, 95, 57}, DFC_SCROLL, DFCS_SCROLLSIZEGRIP},
        {{2, 60, 18, 74}, DFC_CAPTION, DFCS_CAPTIONCLOSE},
        {{20, 60, 36, 74}, DFC_CAPTION, DFCS_CAPTIONMIN},
        {{38, 60, 54, 74}, DFC_CAPTION, DFCS_CAPTIONMAX},
        {{56, 60, 72, 74}, DFC_CAPTION, DFCS_CAPTIONRESTORE},
        {{76, 60, 89, 73}, DFC_MENU, DFCS_MENUCHECK},
        {{92, 60, 105, 73}, DFC_MENU, DFCS_MENUARROW},
    };
    for (auto& i : items) {
        // DrawFrameControl gets a copy, so the table does not depend on whether the call changes
        // the rectangle.
        RECT r = i.R;
        EXPECT_TRUE(DrawFrameControl(s.DC, &r, i.Type, i.State));
    }
    // The check mark of a checked box is in the window text colour on the window colour.
    EXPECT_EQ(s.Count(0x000000, 20, 4, 29, 13) > 10, true);
    // The first box starts at (2, 2) and its sunken edge is two pixels thick, so (4, 4) is the
    // first interior pixel and must be window white, not the grey of the background.
    EXPECT_EQ(s.At(4, 4), 0xFFFFFFu);
    EXPECT_TRUE(GoldenTest::MatchesGolden(Goldenimage::FromDC(s.DC, Types::Rect(0, 0, 120, 80)),
                                          "gdi_framecontrols"));
}

// The caption buttons of the classic look at their standard size (16 x 14), pixel by pixel: the raised
// soft edge (highlight and light on the top and left, shadow and dark shadow on the right and bottom),
// the face, and the glyphs as the classic caption shows them: a cross 8 x 7 with strokes two pixels
// wide, a minimise bar 6 x 2, a maximise box 9 x 9 with a top band of 2, two restore boxes 6 x 6 and a
// question mark 6 x 9. A disabled glyph is embossed (highlight one pixel down and right under the
// shadow); a pressed button is sunken flat with the glyph one pixel down and right.
TEST(GdiLook, CaptionButtonsHaveTheClassicGlyphs) {
    // Each case holds 14 strings of 16 letters, one letter a pixel, top row first. W is highlight,
    // L light, F face, S shadow, K dark shadow and X the glyph.
    struct {
        UINT State;
        const char* Rows[14];
    } cases[] = {
        {DFCS_CAPTIONCLOSE,
         {"WWWWWWWWWWWWWWWK", "WLLLLLLLLLLLLLSK", "WLFFFFFFFFFFFFSK", "WLFFXXFFFFXXFFSK", "WLFFFXXFFXXFFFSK",
          "WLFFFFXXXXFFFFSK", "WLFFFFFXXFFFFFSK", "WLFFFFXXXXFFFFSK", "WLFFFXXFFXXFFFSK", "WLFFXXFFFFXXFFSK",
          "WLFFFFFFFFFFFFSK", "WLFFFFFFFFFFFFSK", "WSSSSSSSSSSSSSSK", "KKKKKKKKKKKKKKKK"}},
        {DFCS_CAPTIONMIN,
         {"WWWWWWWWWWWWWWWK", "WLLLLLLLLLLLLLSK", "WLFFFFFFFFFFFFSK", "WLFFFFFFFFFFFFSK", "WLFFFFFFFFFFFFSK",
          "WLFFFFFFFFFFFFSK", "WLFFFFFFFFFFFFSK", "WLFFFFFFFFFFFFSK", "WLFFFFFFFFFFFFSK", "WLFFXXXXXXFFFFSK",
          "WLFFXXXXXXFFFFSK", "WLFFFFFFFFFFFFSK", "WSSSSSSSSSSSSSSK", "KKKKKKKKKKKKKKKK"}},
        {DFCS_CAPTIONMAX,
         {"WWWWWWWWWWWWWWWK", "WLLLLLLLLLLLLLSK", "WLFXXXXXXXXXFFSK", "WLFXXXXXXXXXFFSK", "WLFXFFFFFFFXFFSK",
          "WLFXFFFFFFFXFFSK", "WLFXFFFFFFFXFFSK", "WLFXFFFFFFFXFFSK", "WLFXFFFFFFFXFFSK", "WLFXFFFFFFFXFFSK",
          "WLFXXXXXXXXXFFSK", "WLFFFFFFFFFFFFSK", "WSSSSSSSSSSSSSSK", "KKKKKKKKKKKKKKKK"}},
        {DFCS_CAPTIONRESTORE,
         {"WWWWWWWWWWWWWWWK", "WLLLLLLLLLLLLLSK", "WLFFFXXXXXXFFFSK", "WLFFFXXXXXXFFFSK", "WLFFFXFFFFXFFFSK",
          "WLFXXXXXXFXFFFSK", "WLFXXXXXXFXFFFSK", "WLFXFFFFXXXFFFSK", "WLFXFFFFXFFFFFSK", "WLFXFFFFXFFFFFSK",
          "WLFXXXXXXFFFFFSK", "WLFFFFFFFFFFFFSK", "WSSSSSSSSSSSSSSK", "KKKKKKKKKKKKKKKK"}},
        {DFCS_CAPTIONHELP,
         {"WWWWWWWWWWWWWWWK", "WLLLLLLLLLLLLLSK", "WLFFFFXXXXFFFFSK", "WLFFFXXFFXXFFFSK", "WLFFFFFFFXXFFFSK",
          "WLFFFFFFXXFFFFSK", "WLFFFFFXXFFFFFSK", "WLFFFFFXXFFFFFSK", "WLFFFFFFFFFFFFSK", "WLFFFFFXXFFFFFSK",
          "WLFFFFFXXFFFFFSK", "WLFFFFFFFFFFFFSK", "WSSSSSSSSSSSSSSK", "KKKKKKKKKKKKKKKK"}},
        {DFCS_CAPTIONMAX | DFCS_INACTIVE,
         {"WWWWWWWWWWWWWWWK", "WLLLLLLLLLLLLLSK", "WLFSSSSSSSSSFFSK", "WLFSSSSSSSSSWFSK", "WLFSWWWWWWWSWFSK",
          "WLFSWFFFFFFSWFSK", "WLFSWFFFFFFSWFSK", "WLFSWFFFFFFSWFSK", "WLFSWFFFFFFSWFSK", "WLFSWFFFFFFSWFSK",
          "WLFSSSSSSSSSWFSK", "WLFFWWWWWWWWWFSK", "WSSSSSSSSSSSSSSK", "KKKKKKKKKKKKKKKK"}},
        {DFCS_CAPTIONCLOSE | DFCS_PUSHED,
         {"SSSSSSSSSSSSSSSS", "SFFFFFFFFFFFFFFS", "SFFFFFFFFFFFFFFS", "SFFFFFFFFFFFFFFS", "SFFFFXXFFFFXXFFS",
          "SFFFFFXXFFXXFFFS", "SFFFFFFXXXXFFFFS", "SFFFFFFFXXFFFFFS", "SFFFFFFXXXXFFFFS", "SFFFFFXXFFXXFFFS",
          "SFFFFXXFFFFXXFFS", "SFFFFFFFFFFFFFFS", "SFFFFFFFFFFFFFFS", "SSSSSSSSSSSSSSSS"}},
    };
    // The letters are looked up in the current system colours, not fixed values, so the table
    // describes roles. Rgb stands between the COLORREF that GetSysColor returns, with red in the
    // low byte, and the surface's 0xRRGGBB pixels.
    auto colour = [](char C) -> uint32_t {
        switch (C) {
        case 'W':
            return Rgb(GetSysColor(COLOR_BTNHIGHLIGHT));
        case 'L':
            return Rgb(GetSysColor(COLOR_3DLIGHT));
        case 'F':
            return Rgb(GetSysColor(COLOR_BTNFACE));
        case 'S':
            return Rgb(GetSysColor(COLOR_BTNSHADOW));
        case 'K':
            return Rgb(GetSysColor(COLOR_3DDKSHADOW));
        // X arrives here, but so does any letter not listed above, so a mistyped letter in a row
        // is compared as button text.
        default:
            return Rgb(GetSysColor(COLOR_BTNTEXT));
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state 0x" << std::hex << c.State);
        TMemSurface s(16, 14);
        // The fill is none of the classic colours, so a pixel the control fails to paint shows up
        // as a mismatch.
        s.Fill(0x123456);
        RECT r{0, 0, 16, 14};
        ASSERT_TRUE(DrawFrameControl(s.DC, &r, DFC_CAPTION, c.State));
        // The row index comes first: Rows[3][4] of the close button is the pixel at x 4, y 3, the
        // top left of the cross. In the pressed case the same stroke starts at Rows[4][5], one
        // right and one down.
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 16; ++x)
                EXPECT_EQ(s.At(x, y), colour(c.Rows[y][x])) << "at " << x << ", " << y;
    }
}

// At other sizes the glyphs keep their proportions: they stay on the face, centred, and grow with it.
TEST(GdiLook, CaptionGlyphsFollowTheButtonSize) {
    for (UINT kind : {DFCS_CAPTIONCLOSE, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE, DFCS_CAPTIONHELP}) {
        // The width is compared between sizes of one kind only, so it starts again for each glyph,
        // and the sizes below must stay in ascending order.
        int lastWidth = 0;
        for (int size : {11, 13, 16, 20, 26, 34}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", size " << size);
            // The glyph is what differs from a plain button.
            TMemSurface s(size, size), plain(size, size);
            RECT r{0, 0, size, size};
            DrawFrameControl(s.DC, &r, DFC_CAPTION, kind);
            // The same raised soft edge with its middle filled is a caption button without a
            // glyph. BF_ADJUST is absent, so the rectangle keeps its size.
            DrawEdge(plain.DC, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
            // The bounds start inside out, so the first differing pixel sets all four of them.
            int l = size, t = size, rt = -1, b = -1;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (s.At(x, y) != plain.At(x, y)) {
                        l = std::min(l, x), t = std::min(t, y), rt = std::max(rt, x), b = std::max(b, y);
                    }
            // If no pixel differed, rt is still -1 and l still equals the size, so a missing glyph
            // stops the test here before the margins are judged.
            ASSERT_GE(rt, l);
            // The edge takes two pixels on each side, so the face runs from 2 to size - 3. On a
            // 16-pixel button that is 2 to 13, and the glyph may touch those limits but not cross
            // them.
            EXPECT_GE(l, 2);
            EXPECT_GE(t, 2);
            EXPECT_LE(rt, size - 3);
            EXPECT_LE(b, size - 3);
            // Centred within a pixel: the margins left and right differ by at most one (two for the
            // restore glyph, which leans left like the maximise box it replaces).
            EXPECT_LE(std::abs(l - (size - 1 - rt)), kind == DFCS_CAPTIONRESTORE ? 2 : 1);
            // About two thirds of the face or more, and growing with the button.
            EXPECT_GE(rt - l + 1, (size - 4) * 3 / 5);
            // Equal widths pass, since a small step in button size may round to the same glyph; a
            // larger button must just never get a narrower one.
            EXPECT_GE(rt - l + 1, lastWidth);
            lastWidth = rt - l + 1;
        }
    }
}

TEST(GdiLook, IconsDrawThroughTheirMasks) {
    // 2x2 icon: mask 1 (transparent) on the left column; colour red.
    uint8_t andBits[4] = {0x80, 0, 0x80, 0};
    // CreateBitmap takes rows padded to 16 bits, so two rows need four bytes. The top bit is the
    // leftmost pixel: 0x80 marks the left column as transparent.
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, andBits);
    // Without initial bits the contents are undefined, so both columns are painted below before
    // the icon is made.
    HBITMAP color = CreateBitmap(2, 2, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, color);
    RECT all{0, 0, 2, 2};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    // Black under the transparent column matters: an icon is drawn by ANDing with the mask and
    // then XORing the colour, and a colour other than black would alter the background there.
    RECT left{0, 0, 1, 2};
    FillRect(dc, &left, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // The bitmap is taken out of the device context before it goes into an icon, since a bitmap
    // can be selected into one context at a time.
    SelectObject(dc, old);
    ICONINFO ii;
    ii.hbmMask = mask;
    ii.hbmColor = color;
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    TMemSurface s(4, 2);
    s.Fill(0x00FF00);
    // Zero width and height without DI_DEFAULTSIZE mean the icon's own size, here 2 x 2: the left
    // column keeps the green and the right one turns red.
    EXPECT_TRUE(DrawIconEx(s.DC, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(s.At(0, 0), 0x00FF00u);
    EXPECT_EQ(s.At(1, 0), 0xFF0000u);
    // Stretched to 4x2.
    s.Fill(0x00FF00);
    // Doubled in width, each icon column covers two pixels: 0 and 1 stay green, 2 and 3 turn red.
    // The mask has to be stretched along with the colour.
    DrawIconEx(s.DC, 0, 0, icon, 4, 2, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(s.At(1, 1), 0x00FF00u);
    EXPECT_EQ(s.At(3, 1), 0xFF0000u);
    ICONINFO back;
    // GetIconInfo hands out new bitmaps that belong to the caller, so both are deleted here, apart
    // from the originals further down.
    EXPECT_TRUE(GetIconInfo(icon, &back));
    BITMAP bm;
    GetObject(back.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    DeleteObject(back.hbmColor);
    DeleteObject(back.hbmMask);
    EXPECT_TRUE(DestroyIcon(icon));
    // The second call must fail because the handle went stale with the first.
    EXPECT_FALSE(DestroyIcon(icon));
    // CreateIconIndirect copies its bitmaps, so the mask and colour made here remain the test's to
    // delete.
    DeleteObject(red);
    DeleteObject(mask);
    DeleteObject(color);
    DeleteDC(dc);
}

} // namespace gdi_look_test
