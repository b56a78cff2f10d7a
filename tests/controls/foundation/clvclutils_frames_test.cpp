// Outlines, button frames, bevels, flat borders, focus dots and arrows, pixel for pixel.
#include "controls/foundation/clvclutils.h"
#include "tests/controls/foundation/cldraw_fixtures.h"

#include <string>
#include <vector>

namespace clvclutils_frames_test {

using namespace ClDraw;
using namespace Clvclutils;
using GoldenTest::MatchesArt;
using TArt = std::vector<std::string>;

namespace {

// Tests here draw on a small TSurface and compare it with rows of letters, one letter a pixel.
// Legend() ties letters to colours: h, d, f and s are highlight, dark shadow, face and shadow, and
// a dot is a pixel left as it was. The border tests thus depend on the system colours being
// distinct; the sample sheet at the end resets them and compares with a stored image instead.
class ClFrames : public TSysColorsTest {};

// Arguments for the draw calls; they show up as a, b and c in the expected rows. ColorOf turns a
// surface pixel value into the TColor the functions take.
const TColor A = ColorOf(Red), B = ColorOf(Blue), C = ColorOf(Green);

} // namespace

TEST_F(ClFrames, OutlineGivesTheCornersToTheBottomRightColour) {
    TSurface all(7, 6), topLeft(7, 6);
    Draw3dRectEx(all.DC, 1, 1, 5, 4, A, B, AllBorderSides);
    // With only the top and left sides, the two shared corners stay blank: the top line ends at x
    // 4 and the left line at y 3, although the 5 x 4 outline reaches x 5 and y 4. They belong to
    // the right and bottom sides, whether or not those are drawn.
    Draw3dRectEx(topLeft.DC, 1, 1, 5, 4, A, B, {ebsTop, ebsLeft});
    EXPECT_TRUE(MatchesArt(all.Image(), {".......", ".aaaab.", ".a...b.", ".a...b.", ".bbbbb.", "......."},
                           Legend(), "outline_all"));
    EXPECT_TRUE(MatchesArt(topLeft.Image(),
                           {".......", ".aaaa..", ".a.....", ".a.....", ".......", "......."}, Legend(),
                           "outline_topleft"));
}

TEST_F(ClFrames, ButtonFramesInEveryState) {
    const TArt raisedFocused = {"hhhhhd", "hfffsd", "hf..sd", "hssssd", "dddddd"};
    const TArt raised = {"hhhhhs", "hffffs", "hf..fs", "hffffs", "ssssss"};
    const TArt pushedFocused = {"dddddh", "dsssfh", "ds..fh", "dffffh", "hhhhhh"};
    const TArt pushed = {"sssssh", "sffffh", "sf..fh", "sffffh", "hhhhhh"};
    const TArt thinRaised = {"hhhhhs", "h....s", "h....s", "h....s", "ssssss"};
    // Expected refers to the local arts above, so they must outlive this table. The thin case
    // differs from the raised one by its missing inner ring of f.
    struct {
        bool Focused, Pushed, Thin;
        const TArt& Expected;
        const char* Name;
    } cases[] = {{true, false, false, raisedFocused, "button_raised_focused"},
                 {false, false, false, raised, "button_raised"},
                 {true, true, false, pushedFocused, "button_pushed_focused"},
                 {false, true, false, pushed, "button_pushed"},
                 {false, false, true, thinRaised, "button_thin"}};
    const TRect r{0, 0, 6, 5};
    for (const auto& c : cases) {
        // The face colour itself selects the system colours.
        TSurface ex(6, 5);
        DrawButtonFrameEx(ex.DC, r, c.Focused, c.Pushed, clBtnFace, c.Thin);
        EXPECT_TRUE(MatchesArt(ex.Image(), c.Expected, Legend(), c.Name));
        // The four colours given: a pushed button always shows the deep look.
        TSurface ex2(6, 5);
        DrawButtonFrameEx2(ex2.DC, r, c.Focused, c.Pushed, clNone, c.Thin, ColorOf(Highlight),
                           ColorOf(DarkShadow), ColorOf(Face), ColorOf(Shadow));
        // The choice matters only for the fourth case, pushed without focus: DrawButtonFrameEx
        // draws it as s and h around f, while this function gives d and h around s and f, as with
        // focus.
        EXPECT_TRUE(MatchesArt(ex2.Image(), c.Pushed ? pushedFocused : c.Expected, Legend(),
                               std::string(c.Name) + "_ex2"));
        // DrawButtonFrame has no thin parameter, so the thin case has nothing to compare here.
        if (c.Thin) continue;
        // The system-colour frame: a pushed frame ignores the focus.
        TSurface plain(6, 5);
        DrawButtonFrame(plain.DC, r, c.Focused, c.Pushed);
        EXPECT_TRUE(MatchesArt(plain.Image(), c.Pushed ? pushedFocused : c.Expected, Legend(),
                               std::string(c.Name) + "_plain"));
    }
    // Only the sides asked for, for both rings.
    TSurface sides(6, 5);
    // The inner ring keeps its inset of one pixel although left and top are left out: its bottom
    // line starts at x 1, while the outer one starts at x 0.
    DrawButtonFrameEx3(sides.DC, r, true, false, clBtnFace, false, {ebsRight, ebsBottom});
    EXPECT_TRUE(MatchesArt(sides.Image(), {".....d", "....sd", "....sd", ".ssssd", "dddddd"}, Legend(),
                           "button_ex3"));
}

TEST_F(ClFrames, ButtonFrameShadesOfAColour) {
    // Blue: hue 168, lightness 126, saturation 252. The shades keep hue and saturation.
    const TColor blue = ColorOf(Blue);
    // The packed value is hue + lightness * 256 + saturation * 65536. It is asserted, not just
    // expected, because the shades below are built from these three numbers.
    ASSERT_EQ(RGBtoHLS(blue), 168 + 126 * 256 + 252 * 65536);
    auto shade = [](int L) { return HLStoRGB(168 + L * 256 + 252 * 65536); };
    GoldenTest::TArtLegend legend = Legend();
    // Capital letters keep the computed shades apart from the system colours h, d and s. From
    // lightness 126 the highlight goes up by a third to 168, the dark shadow down by half to 63
    // and the shadow down by a third to 84.
    legend['H'] = Rgb(shade(126 + 42));
    legend['D'] = Rgb(shade(126 - 63));
    legend['S'] = Rgb(shade(126 - 42));
    TSurface s(6, 5);
    DrawButtonFrameEx(s.DC, {0, 0, 6, 5}, true, false, blue, false);
    EXPECT_TRUE(
        MatchesArt(s.Image(), {"HHHHHD", "HbbbSD", "Hb..SD", "HSSSSD", "DDDDDD"}, legend, "button_blue"));
    // A black face has no lightness to shade: the system colours frame it.
    TSurface black(6, 5);
    DrawButtonFrameEx(black.DC, {0, 0, 6, 5}, true, false, clBlack, false);
    // Only the edges fall back to the system colours. The inner top and left lines still take the
    // face colour that was passed, hence x for black.
    EXPECT_TRUE(MatchesArt(black.Image(), {"hhhhhd", "hxxxsd", "hx..sd", "hssssd", "dddddd"}, Legend(),
                           "button_black"));
}

TEST_F(ClFrames, BevelDrawsTheSidesAskedForAndShrinks) {
    TSurface s(7, 6);
    // The rectangle excludes its right and bottom edges, so the bevel covers x 1 to 5 and y 1 to
    // 4. The result is what remains inside, ready for a further ring.
    TRect r = DrawBevel(s.DC, {1, 1, 6, 5}, A, B, AllBorderSides);
    EXPECT_EQ(r, (TRect{2, 2, 5, 4}));
    EXPECT_TRUE(MatchesArt(s.Image(), {".......", ".aaaab.", ".a...b.", ".a...b.", ".bbbbb.", "......."},
                           Legend(), "bevel_all"));
    TSurface part(7, 6);
    r = DrawBevel(part.DC, {1, 1, 6, 5}, A, B, {ebsRight, ebsTop});
    // Only drawn sides move: top goes from 1 to 2 and right from 6 to 5, while left stays 1 and
    // bottom stays 5.
    EXPECT_EQ(r, (TRect{1, 2, 5, 5}));
    EXPECT_TRUE(MatchesArt(part.Image(), {".......", ".aaaab.", ".....b.", ".....b.", ".....b.", "......."},
                           Legend(), "bevel_part"));
}

TEST_F(ClFrames, FlatFrames) {
    TSurface plain(6, 6), focused(6, 6);
    DrawFlatFrame(plain.DC, {0, 0, 6, 6}, C, false);
    DrawFlatFrame(focused.DC, {0, 0, 6, 6}, C, true);
    EXPECT_TRUE(MatchesArt(plain.Image(), {"sssssh", "scccch", "sc..ch", "sc..ch", "scccch", "hhhhhh"},
                           Legend(), "flatframe"));
    // With focus the colour passed in does not appear at all: the inner ring turns from c into t
    // at the top and left and l at the right and bottom.
    EXPECT_TRUE(MatchesArt(focused.Image(), {"sssssh", "stttlh", "st..lh", "st..lh", "sllllh", "hhhhhh"},
                           Legend(), "flatframe_focused"));

    // The flags affect just the inner ring: First gives d at the top and left with l opposite,
    // Second gives l all round, and neither gives f. The outer ring is s and h in all three.
    struct {
        bool First, Second;
        TArt Expected;
    } ex[] = {{true, false, {"sssssh", "sdddlh", "sd..lh", "sd..lh", "sllllh", "hhhhhh"}},
              {false, true, {"sssssh", "sllllh", "sl..lh", "sl..lh", "sllllh", "hhhhhh"}},
              {false, false, {"sssssh", "sffffh", "sf..fh", "sf..fh", "sffffh", "hhhhhh"}}};
    for (const auto& c : ex) {
        TSurface s(6, 6);
        DrawFlatFrameEx(s.DC, {0, 0, 6, 6}, clNone, c.First, c.Second);
        EXPECT_TRUE(MatchesArt(s.Image(), c.Expected, Legend(), "flatframe_ex"));
    }
}

TEST_F(ClFrames, EveryBorderType) {
    const std::string edge = "............";
    // The line colour a shows only in fbtColorLineBorder. fbtRaised is the one type that also
    // paints inside its two rings; with the others the 4 x 4 middle stays untouched.
    struct {
        TClFlatBorderType Type;
        TArt Rows; // rows 2 to 9 of a 12 x 12 surface with the border on (2, 2, 10, 10)
    } cases[] = {
        {fbtFlat,
         {"..sssssssh..", "..scccccch..", "..sc....ch..", "..sc....ch..", "..sc....ch..", "..sc....ch..",
          "..scccccch..", "..hhhhhhhh.."}},
        {fbtSunken,
         {"..sssssssh..", "..sdddddlh..", "..sd....lh..", "..sd....lh..", "..sd....lh..", "..sd....lh..",
          "..sllllllh..", "..hhhhhhhh.."}},
        {fbtSunkenInner,
         {"..dddddddf..", "..dfffffff..", "..df....ff..", "..df....ff..", "..df....ff..", "..df....ff..",
          "..dfffffff..", "..ffffffff.."}},
        {fbtSunkenOuter,
         {"..sssssssw..", "..sffffffw..", "..sf....fw..", "..sf....fw..", "..sf....fw..", "..sf....fw..",
          "..sffffffw..", "..wwwwwwww.."}},
        {fbtRaised,
         {"..llllllld..", "..lhhhhhsd..", "..lhssshsd..", "..lhscchsd..", "..lhscchsd..", "..lhhhhhsd..",
          "..lssssssd..", "..dddddddd.."}},
        {fbtRaisedInner,
         {"..hhhhhhhs..", "..hffffffs..", "..hf....fs..", "..hf....fs..", "..hf....fs..", "..hf....fs..",
          "..hffffffs..", "..ssssssss.."}},
        {fbtRaisedOuter,
         {"..llllllls..", "..lffffffs..", "..lf....fs..", "..lf....fs..", "..lf....fs..", "..lf....fs..",
          "..lffffffs..", "..ssssssss.."}},
        {fbtBump,
         {"..llllllls..", "..lsssssls..", "..ls....ls..", "..ls....ls..", "..ls....ls..", "..ls....ls..",
          "..llllllls..", "..ssssssss.."}},
        {fbtBigBump,
         {"..wwwwwwws..", "..wsssssws..", "..ws....ws..", "..ws....ws..", "..ws....ws..", "..ws....ws..",
          "..wwwwwwws..", "..ssssssss.."}},
        {fbtEtched,
         {"..sssssssh..", "..sfffffsh..", "..sh....sh..", "..sh....sh..", "..sh....sh..", "..sh....sh..",
          "..sssssssh..", "..hhhhhhhh.."}},
        {fbtFramed,
         {"..llllllls..", "..fffffffs..", "..lf....ls..", "..lf....ls..", "..lf....ls..", "..lf....ls..",
          "..llllllls..", "..ssssssss.."}},
        {fbtLine,
         {"..cccccccc..", "..cccccccc..", "..cc....cc..", "..cc....cc..", "..cc....cc..", "..cc....cc..",
          "..cccccccc..", "..kkkkkkkk.."}},
        {fbtLineBorder,
         {"..kkkkkkkk..", "..kcccccck..", "..kc....ck..", "..kc....ck..", "..kc....ck..", "..kc....ck..",
          "..kcccccck..", "..kkkkkkkk.."}},
        {fbtNone,
         {"..cccccccc..", "..cccccccc..", "..cc....cc..", "..cc....cc..", "..cc....cc..", "..cc....cc..",
          "..cccccccc..", "..cccccccc.."}},
        {fbtColorLineBorder,
         {"..aaaaaaaa..", "..acccccca..", "..ac....ca..", "..ac....ca..", "..ac....ca..", "..ac....ca..",
          "..acccccca..", "..aaaaaaaa.."}},
    };
    for (const auto& c : cases) {
        // Two blank rows above and two below complete the 8 listed rows to 12, so a border that
        // spills out of its rectangle fails too.
        TArt expected{edge, edge};
        expected.insert(expected.end(), c.Rows.begin(), c.Rows.end());
        expected.push_back(edge);
        expected.push_back(edge);
        TSurface s(12, 12);
        // LineColor red, BackColor green; focus and enabled state change nothing.
        DrawFlatFrameEx2(s.DC, {2, 2, 10, 10}, A, C, c.Type % 2 == 0, c.Type % 3 == 0, AllBorderSides,
                         c.Type);
        EXPECT_TRUE(MatchesArt(
            s.Image(), expected, Legend(),
            "border_" +
                std::string(TypeInfo(static_cast<const TClFlatBorderType*>(nullptr))->NameList[c.Type])));
        // No side, nothing drawn.
        TSurface none(12, 12);
        DrawFlatFrameEx2(none.DC, {2, 2, 10, 10}, A, C, false, true, {}, c.Type);
        EXPECT_EQ(none.Count(Background), 144) << int(c.Type);
    }
}

TEST_F(ClFrames, BordersOnSomeSides) {
    TSurface raised(12, 12);
    DrawFlatFrameEx2(raised.DC, {2, 2, 10, 10}, A, C, false, true, {ebsTop, ebsLeft}, fbtRaisedOuter);
    // The outer lines stop short of the missing sides, at x 8 and y 8, but the inner ones run on
    // to x 9 and y 9, into the room the right and bottom sides would have taken.
    EXPECT_TRUE(MatchesArt(raised.Image(),
                           {"............", "............", "..lllllll...", "..lfffffff..", "..lf........",
                            "..lf........", "..lf........", "..lf........", "..lf........", "...f........",
                            "............", "............"},
                           Legend(), "border_raisedouter_topleft"));
    TSurface etched(12, 12);
    DrawFlatFrameEx2(etched.DC, {2, 2, 10, 10}, A, C, false, true, {ebsTop}, fbtEtched);
    EXPECT_TRUE(MatchesArt(etched.Image(),
                           {"............", "............", "..sssssss...", "..ffffffff..", "............",
                            "............", "............", "............", "............", "............",
                            "............", "............"},
                           Legend(), "border_etched_top"));
}

TEST_F(ClFrames, FocusDotsShareOneCheckerboard) {
    TSurface odd(8, 7), even(6, 5);
    {
        TCanvas canvas;
        canvas.SetHandle(odd.DC);
        // Set once for both surfaces: the dots on the second one are expected in black too, after
        // the canvas has moved to another handle.
        canvas.GetPen()->SetColor(clBlack);
        DrawFocus(&canvas, {1, 1, 7, 6});
        canvas.SetHandle(even.DC);
        DrawFocus(&canvas, {0, 0, 5, 4});
        canvas.SetHandle(nullptr);
    }
    // A dot falls where x + y is even on the surface, wherever the rectangle starts. In the second
    // picture the bottom line is y 3, so its dots are at x 1 and 3 and its left corner is blank.
    EXPECT_TRUE(MatchesArt(
        odd.Image(), {"........", ".x.x.x..", "......x.", ".x......", "......x.", ".x.x.x..", "........"},
        Legend(), "focus_odd"));
    EXPECT_TRUE(
        MatchesArt(even.Image(), {"x.x.x.", "......", "x...x.", ".x.x..", "......"}, Legend(), "focus_even"));
}

TEST_F(ClFrames, Arrows) {
    // The disabled arrow ignores the colour passed: it is a shadow glyph over a highlight copy
    // moved one pixel right and down. That copy reaches x 7, outside the 7 x 7 rectangle, so the
    // surface is larger than the arrow's area.
    struct {
        TClArrowDir Dir;
        bool Enabled;
        TArt Expected; // 9 x 8 surface, arrow in (0, 0, 7, 7)
    } cases[] = {
        {eadRight,
         true,
         {".a.......", ".aa......", ".aaa.....", ".aaaa....", ".aaa.....", ".aa......", ".a.......",
          "........."}},
        {eadLeft,
         true,
         {"....a....", "...aa....", "..aaa....", ".aaaa....", "..aaa....", "...aa....", "....a....",
          "........."}},
        {eadUp,
         true,
         {".........", "...a.....", "..aaa....", ".aaaaa...", "aaaaaaa..", ".........", ".........",
          "........."}},
        {eadDown,
         true,
         {".........", "aaaaaaa..", ".aaaaa...", "..aaa....", "...a.....", ".........", ".........",
          "........."}},
        {eadDown,
         false,
         {".........", "sssssss..", ".ssssshh.", "..ssshh..", "...shh...", "....h....", ".........",
          "........."}},
    };
    for (const auto& c : cases) {
        TSurface s(9, 8);
        TCanvas canvas;
        canvas.SetHandle(s.DC);
        canvas.GetPen()->SetColor(clGreen);
        DrawArrow(&canvas, c.Dir, {0, 0, 7, 7}, A, c.Enabled);
        // DrawArrow takes its colour as an argument and must leave the caller's pen as it found
        // it.
        EXPECT_EQ(canvas.GetPen()->GetColor(), clGreen);
        canvas.SetHandle(nullptr);
        EXPECT_TRUE(MatchesArt(s.Image(), c.Expected, Legend(), "arrow_" + std::to_string(int(c.Dir))));
    }
}

TEST_F(ClFrames, ArrowsThatDoNotFit) {
    TSurface s(9, 6);
    TCanvas canvas;
    canvas.SetHandle(s.DC);
    canvas.GetPen()->SetColor(clGreen);
    for (TClArrowDir dir : {eadLeft, eadUp, eadRight, eadDown})
        DrawArrow(&canvas, dir, {0, 0, 5, 5}, A, true);
    // The pen must also be unchanged when nothing was drawn.
    EXPECT_EQ(canvas.GetPen()->GetColor(), clGreen);
    EXPECT_EQ(s.Count(Background), 9 * 6);
    // 6 x 3 fits an up arrow, which starts at the corner and overhangs the right edge by one pixel
    // (nothing clips the glyph).
    DrawArrow(&canvas, eadUp, {1, 1, 7, 4}, A, true);
    canvas.SetHandle(nullptr);
    // The glyph is 7 wide and 4 high, so its last row, at y 4, lies below the rectangle as well.
    // Height 3 is accepted here, so it was the width of 5 that ruled out the up arrow above.
    EXPECT_TRUE(MatchesArt(s.Image(),
                           {".........", "....a....", "...aaa...", "..aaaaa..", ".aaaaaaa.", "........."},
                           Legend(), "arrow_small_up"));
}

TEST_F(ClFrames, SampleSheet) {
    // Every border type, the button frames, flat frames, arrows and a gradient in the classic colours,
    // kept as a golden image.
    Gdi::ResetSysColors();
    // Cells are 22 pixels square with gaps of 4, a pitch of 26: 16 columns and 3 rows plus a
    // closing margin make 420 x 82.
    TSurface s(16 * 26 + 4, 3 * 26 + 4, 0xFFFFFF);
    for (int t = 0; t <= fbtColorLineBorder; ++t) {
        TRect r{4 + (t % 16) * 26, 4, 4 + (t % 16) * 26 + 22, 26};
        DrawFlatFrameEx2(s.DC, r, clNavy, clWindow, false, true, AllBorderSides, TClFlatBorderType(t));
    }
    int x = 4;
    // Each call hands out the next cell of the second row and moves x on, so the order of the
    // calls below fixes the picture. They use 16 cells, the last from x 394 to 416; a further one
    // would start at 420, off the surface.
    auto cell = [&] {
        TRect r{x, 30, x + 22, 52};
        x += 26;
        return r;
    };
    DrawButtonFrame(s.DC, cell(), false, false);
    DrawButtonFrame(s.DC, cell(), true, false);
    DrawButtonFrame(s.DC, cell(), false, true);
    DrawButtonFrameEx(s.DC, cell(), true, false, clTeal, false);
    DrawButtonFrameEx(s.DC, cell(), false, true, clTeal, false);
    DrawButtonFrameEx(s.DC, cell(), false, false, clMaroon, true);
    DrawFlatFrame(s.DC, cell(), clBtnFace, false);
    DrawFlatFrame(s.DC, cell(), clBtnFace, true);
    DrawFlatFrameEx(s.DC, cell(), clNone, true, false);
    DrawFlatScrollbarThumb(s.DC, cell(), true);
    DrawFlatScrollbarThumb(s.DC, cell(), false);
    {
        TCanvas canvas;
        canvas.SetHandle(s.DC);
        for (TClArrowDir dir : {eadLeft, eadUp, eadRight, eadDown})
            DrawArrow(&canvas, dir, cell(), clBlack, true);
        DrawArrow(&canvas, eadDown, cell(), clBlack, false);
        // DrawFocus takes its colour from the pen, unlike DrawArrow.
        canvas.GetPen()->SetColor(clBlack);
        DrawFocus(&canvas, {4, 56, 60, 78});
        canvas.SetHandle(nullptr);
    }
    GradientFill(s.DC, {66, 56, 236, 78}, clNavy, clAqua, 16, false);
    // 22 rows do not divide evenly by 8: the band ends, multiples of 2.75, are rounded, giving
    // bands of 3 or 2 rows.
    GradientFill(s.DC, {240, 56, 416, 78}, clWhite, clBtnFace, 8, true);
    EXPECT_TRUE(GoldenTest::MatchesGolden(s.Image(), "clvclutils_frames"));
}

} // namespace clvclutils_frames_test
