// The tree unit's shared pictures (expand, collapse and leaf buttons in the system's colours) and its
// drag cursors.
#include "cltree_control_fixture.h"

#include "platform/gui/gdi.h"
#include "tests/support/goldentest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace cltree_resources_test {

using namespace ClTreeTest;

namespace {

// The legend gives colours as red, green, blue and stands for the pictures before any system
// colour is applied.
const GoldenTest::TArtLegend Stock{{'g', 0x808080}, {'w', 0xFFFFFF}, {'b', 0x000000}};

// Nine rows of nine pixels: a grey frame, white inside, and a black plus five pixels long each
// way.
const std::vector<std::string> PlusArt = {"ggggggggg", "gwwwwwwwg", "gwwwbwwwg", "gwwwbwwwg", "gwbbbbbwg",
                                          "gwwwbwwwg", "gwwwbwwwg", "gwwwwwwwg", "ggggggggg"};
const std::vector<std::string> MinusArt = {"ggggggggg", "gwwwwwwwg", "gwwwwwwwg", "gwwwwwwwg", "gwbbbbbwg",
                                           "gwwwwwwwg", "gwwwwwwwg", "gwwwwwwwg", "ggggggggg"};
// A leaf has no frame, just one black pixel in the middle, at row 4 and column 4 counted from 0.
const std::vector<std::string> LeafArt = {"wwwwwwwww", "wwwwwwwww", "wwwwwwwww", "wwwwwwwww", "wwwwbwwww",
                                          "wwwwwwwww", "wwwwwwwww", "wwwwwwwww", "wwwwwwwww"};

// Colours of a system colour change, restored (and the pictures loaded afresh) at the end.
class ClTreeSysColors : public ClTreeShown {
protected:
    // The colours go back first, so the pictures are loaded under the normal ones. FinalizeUnit is
    // needed in between, because InitializeUnit keeps pictures that exist already.
    void TearDown() override {
        Gdi::ResetSysColors();
        Cltree::FinalizeUnit();
        Cltree::InitializeUnit();
        ClTreeShown::TearDown();
    }
    static void Change(COLORREF Window, COLORREF Text, COLORREF Shadow) {
        const int elements[] = {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNSHADOW};
        const COLORREF values[] = {Window, Text, Shadow};
        Windows::SetSysColors(3, elements, values);
        // The pictures are compared right after this call, so the messages set off by the colour
        // change must have been handled by then.
        GuiTest::PumpUntilIdle();
    }
};

} // namespace

TEST(ClTreeResources, TheButtonPicturesHaveThePixelsOfTheResources) {
    Cltree::InitializeUnit();
    ASSERT_NE(Cltree::PlusBmp, nullptr);
    EXPECT_TRUE(
        GoldenTest::MatchesArt(Goldenimage::FromBitmap(Cltree::PlusBmp), PlusArt, Stock, "cltree_plus"));
    EXPECT_TRUE(
        GoldenTest::MatchesArt(Goldenimage::FromBitmap(Cltree::MinusBmp), MinusArt, Stock, "cltree_minus"));
    EXPECT_TRUE(
        GoldenTest::MatchesArt(Goldenimage::FromBitmap(Cltree::LeafBmp), LeafArt, Stock, "cltree_leaf"));
    // The resources are the program's, by name.
    TBitmap loaded;
    // Loaded into a bitmap of its own, so this checks the resource itself and not the unit's
    // shared picture.
    loaded.LoadFromResourceName(HInstance, "MinusBmp");
    EXPECT_TRUE(
        GoldenTest::MatchesArt(Goldenimage::FromBitmap(&loaded), MinusArt, Stock, "cltree_minus_resource"));
    // A second initialisation changes nothing.
    TBitmap* plus = Cltree::PlusBmp;
    Cltree::InitializeUnit();
    EXPECT_EQ(Cltree::PlusBmp, plus);
}

TEST(ClTreeResources, OnlyTheStockColoursAreReplaced) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(4, 1);
    TCanvas* canvas = bitmap.GetCanvas();
    // Two stock colours, then plain red and a grey that is off by one in a single channel. The
    // last one shows that only an exact match is replaced.
    const TColor before[] = {TColor(0x000000), TColor(0x808080), TColor(0x0000FF), TColor(0x818080)};
    for (int x = 0; x < 4; ++x)
        canvas->SetPixel(x, 0, before[x]);
    const int elements[] = {COLOR_WINDOWTEXT, COLOR_BTNSHADOW};
    const COLORREF values[] = {0x112233, 0x445566};
    Windows::SetSysColors(2, elements, values);
    Cltree::AdjustBitmapColors(&bitmap);
    // The colours are restored before the checks, as this test has no fixture to do it.
    Gdi::ResetSysColors();
    EXPECT_EQ(canvas->GetPixel(0, 0), TColor(0x112233));
    EXPECT_EQ(canvas->GetPixel(1, 0), TColor(0x445566));
    EXPECT_EQ(canvas->GetPixel(2, 0), TColor(0x0000FF));
    EXPECT_EQ(canvas->GetPixel(3, 0), TColor(0x818080));
}

// With a dark window colour the boxes take it inside and the window-text colour for the sign; a second
// change finds no stock colour left and changes nothing.
TEST_F(ClTreeSysColors, ThePicturesFollowTheSystemColours) {
    Change(0x202020, 0x00FFFF, 0x404040);
    // A COLORREF keeps red in its lowest byte, the legend in its highest. The text colour 0x00FFFF
    // passed above is therefore yellow and appears here as 0xFFFF00; the two greys read the same
    // either way.
    const GoldenTest::TArtLegend dark{{'g', 0x404040}, {'w', 0x202020}, {'b', 0xFFFF00}};
    EXPECT_TRUE(
        GoldenTest::MatchesArt(Goldenimage::FromBitmap(Cltree::PlusBmp), PlusArt, dark, "cltree_plus_dark"));
    EXPECT_TRUE(
        GoldenTest::MatchesArt(Goldenimage::FromBitmap(Cltree::LeafBmp), LeafArt, dark, "cltree_leaf_dark"));
    // These are the stock colours again, yet the minus picture is compared with the dark legend:
    // its pixels are now 0x404040, 0x202020 and yellow, and none of them is a colour that gets
    // replaced.
    Change(0xFFFFFF, 0x000000, 0x808080);
    EXPECT_TRUE(GoldenTest::MatchesArt(Goldenimage::FromBitmap(Cltree::MinusBmp), MinusArt, dark,
                                       "cltree_minus_dark"));
}

TEST(ClTreeResources, TheDragCursorsAreScreenCursors) {
    ASSERT_NE(Forms::Screen, nullptr);
    std::set<HCURSOR> cursors;
    for (TCursor c : {Cltree::crDragRefused, Cltree::crDragMove, Cltree::crDragCopy}) {
        HCURSOR h = Forms::Screen->GetCursors(c);
        EXPECT_NE(h, nullptr) << c;
        cursors.insert(h);
    }
    // The set drops equal handles. Four remain only if the three drag cursors differ from each
    // other and from the default cursor, so one that merely resolved to the default would be
    // noticed.
    cursors.insert(Forms::Screen->GetCursors(crDefault));
    EXPECT_EQ(cursors.size(), 4u);
}

} // namespace cltree_resources_test
