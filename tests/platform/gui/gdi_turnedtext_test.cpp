// Text of a turned font (escapement 900 reads upward, -900 downward, any other angle likewise): the level
// text's pixels turned about the reference point, on an opaque background cell turned with them.
#include "platform/gui/gdi.h"
#include "tests/platform/gui/gdi_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace gdi_turnedtext_test {

using namespace Windows;
using GdiTest::TMemSurface;

namespace {

constexpr uint32_t White = 0xFFFFFF, Blue = 0x0000FF;

HFONT TurnedFont(int Escapement) {
    return CreateFont(-11, 0, Escapement, Escapement, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                      "MS Sans Serif");
}

// "Kelvor 12" drawn at (X, Y) with the font of the escapement, black on blue, on a white surface.
void Draw(TMemSurface& S, int Escapement, int X, int Y) {
    S.Fill(White);
    HFONT font = TurnedFont(Escapement);
    HGDIOBJ old = SelectObject(S.DC, font);
    SetTextColor(S.DC, 0);
    SetBkColor(S.DC, 0xFF0000); // COLORREF blue
    SetBkMode(S.DC, OPAQUE);
    TextOut(S.DC, X, Y, "Kelvor 12", 9);
    SelectObject(S.DC, old);
    DeleteObject(font);
}

TEST(GdiTurnedText, QuarterTurnsAreTheLevelTextTurnedAboutTheReferencePoint) {
    TMemSurface level(120, 120), up(120, 120), down(120, 120);
    Draw(level, 0, 10, 20);
    Draw(up, 900, 20, 100);
    Draw(down, -900, 100, 10);
    int ink = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const uint32_t c = level.At(x, y);
            if (c == White) continue;
            ink += c != Blue;
            // Offset (dx, dy) from the level reference (10, 20): upward text puts it at (20 + dy, 100 - dx),
            // downward text at (100 - dy, 10 + dx).
            const int dx = x - 10, dy = y - 20;
            ASSERT_EQ(up.At(20 + dy, 100 - dx), c) << x << ',' << y;
            ASSERT_EQ(down.At(100 - dy, 10 + dx), c) << x << ',' << y;
        }
    EXPECT_GT(ink, 20);
    // Nothing else is drawn: as many non-white pixels in each.
    auto count = [](const TMemSurface& S) {
        int n = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                n += S.At(x, y) != White;
        return n;
    };
    EXPECT_EQ(count(up), count(level));
    EXPECT_EQ(count(down), count(level));
}

// Any other escapement turns the level text by its angle about the reference point too: as much ink and
// background as level, the ink running from the reference point along the angle (counter-clockwise).
TEST(GdiTurnedText, OtherEscapementsTurnTheLevelTextByTheirAngle) {
    TMemSurface level(120, 120);
    Draw(level, 0, 60, 60);
    auto tally = [](const TMemSurface& S, int& Ink, int& Back, double& Cx, double& Cy) {
        Ink = Back = 0;
        Cx = Cy = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                const uint32_t c = S.At(x, y);
                if (c == White) continue;
                if (c == Blue) {
                    ++Back;
                    continue;
                }
                ++Ink;
                Cx += x + 0.5 - 60, Cy += 60 - (y + 0.5);
            }
        Cx /= std::max(Ink, 1), Cy /= std::max(Ink, 1);
    };
    int levelInk, levelBack;
    double lx, ly;
    tally(level, levelInk, levelBack, lx, ly);
    ASSERT_GT(levelInk, 20);
    for (const int tenths : {450, 1200, 2000, 3150}) {
        SCOPED_TRACE(tenths);
        TMemSurface turned(120, 120);
        Draw(turned, tenths, 60, 60);
        int ink, back;
        double cx, cy;
        tally(turned, ink, back, cx, cy);
        EXPECT_NEAR(ink, levelInk, levelInk / 4);
        EXPECT_NEAR(back, levelBack, levelBack / 4);
        // The level ink's centre, turned by the angle.
        const double a = tenths * M_PI / 1800;
        EXPECT_NEAR(cx, lx * std::cos(a) - ly * std::sin(a), 2.5);
        EXPECT_NEAR(cy, lx * std::sin(a) + ly * std::cos(a), 2.5);
    }
}

} // namespace

} // namespace gdi_turnedtext_test
