// What an item shows and how its changes reach the tree: images, check boxes, colours, styles,
// heights and HTML texts, against the plain test tree (which counts repaints and measures) and against
// the tree control (which measures texts).
#include "cltree_control_fixture.h"
#include "cltree_testtree.h"

#include "controls/foundation/clvclutils.h"
#include "platform/gui/gdi.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace cltree_content_test {

namespace {

using namespace Cltree;

// Every simple setter: a new value stores and repaints the row once; the same value again does
// nothing.
TEST(ClTreeItemContent, SimpleSettersStoreAndRepaintOnce) {
    struct Case {
        const char* Name;
        std::function<void(TClTreeItem*)> Change;
        std::function<bool(TClTreeItem*)> Changed;
    };
    // Each new value has to differ from what a fresh item holds, or the first call would repaint
    // nothing. So flags that start on (UseBkColor, ParentColors, Enabled, DrawHLine) are switched
    // off, and StrikedOutLine, which starts off, is switched on. SetColor serves two colours: 1
    // sets the one GetColor returns, 2 the one GetBkColor returns.
    const std::vector<Case> cases = {
        {"Color", [](TClTreeItem* I) { I->SetColor(1, clRed); },
         [](TClTreeItem* I) { return I->GetColor() == clRed; }},
        {"BkColor", [](TClTreeItem* I) { I->SetColor(2, clRed); },
         [](TClTreeItem* I) { return I->GetBkColor() == clRed; }},
        {"UseBkColor", [](TClTreeItem* I) { I->SetUseBkColor(false); },
         [](TClTreeItem* I) { return !I->GetUseBkColor(); }},
        {"ParentColors", [](TClTreeItem* I) { I->SetParentColors(false); },
         [](TClTreeItem* I) { return !I->GetParentColors(); }},
        {"Enabled", [](TClTreeItem* I) { I->SetEnabled(false); },
         [](TClTreeItem* I) { return !I->GetEnabled(); }},
        {"StrikedOutLine", [](TClTreeItem* I) { I->SetStrikedOutLine(true); },
         [](TClTreeItem* I) { return I->GetStrikedOutLine(); }},
        {"DrawHLine", [](TClTreeItem* I) { I->SetDrawHLine(false); },
         [](TClTreeItem* I) { return !I->GetDrawHLine(); }},
        {"BorderStyle", [](TClTreeItem* I) { I->SetBorderStyle(ibsRaised); },
         [](TClTreeItem* I) { return I->GetBorderStyle() == ibsRaised; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh tree for each case keeps one setter's effect from changing what the next one
        // repaints.
        TTestTree t;
        TClTreeItem* item = t.Add(nullptr, "a");
        // Zeroed after Add, so whatever adding the item contributes stays out of the count.
        t.Invalidated = 0;
        c.Change(item);
        EXPECT_TRUE(c.Changed(item));
        EXPECT_EQ(t.Invalidated, 1);
        // The count is not reset in between, so it must stay at 1 rather than go back to 0.
        c.Change(item);
        EXPECT_EQ(t.Invalidated, 1);
        t.ExpectSound();
    }
}

// Both colours are stored at any time, but they are drawn only with a struck line and with the
// ibsSpace border, so setting them earlier costs no repaint.
TEST(ClTreeItemContent, LineAndSpaceColoursRepaintOnlyWhenShown) {
    TTestTree t;
    TClTreeItem* item = t.Add(nullptr, "a");
    t.Invalidated = 0;
    item->SetStrikedLineColor(clRed);
    item->SetBorderSpaceColor(clRed);
    EXPECT_EQ(t.Invalidated, 0);
    item->SetStrikedOutLine(true);
    item->SetBorderStyle(ibsSpace);
    // Switching on the line and the border each repaints the row, so the count starts again before
    // the colours change.
    t.Invalidated = 0;
    // Blue differs from the red stored above. Red again would be no change and would leave the
    // count at 0 even with both features shown.
    item->SetStrikedLineColor(clBlue);
    item->SetBorderSpaceColor(clBlue);
    EXPECT_EQ(t.Invalidated, 2);
    EXPECT_EQ(item->GetStrikedLineColor(), clBlue);
    EXPECT_EQ(item->GetBorderSpaceColor(), clBlue);
}

// The row colour is painted while the item has its own colours and paints its background, so that is
// when a new one repaints the row.
TEST(ClTreeItemContent, RowColourRepaintsWhenItIsPainted) {
    struct Case {
        bool ParentColors, UseBkColor;
        int Repaints;
    };
    // Of the four combinations just one repaints: own colours together with a painted background.
    // The other three still store the colour.
    for (Case c : {Case{false, true, 1}, Case{true, true, 0}, Case{false, false, 0}, Case{true, false, 0}}) {
        // A bool prints as 0 or 1, so the combination that repaints is traced as "01".
        SCOPED_TRACE(std::to_string(c.ParentColors) + std::to_string(c.UseBkColor));
        TTestTree t;
        TClTreeItem* item = t.Add(nullptr, "a");
        item->SetParentColors(c.ParentColors);
        item->SetUseBkColor(c.UseBkColor);
        // The two flag setters above repaint when they change something, so their repaints are
        // dropped here.
        t.Invalidated = 0;
        item->SetRowBkColor(clYellow);
        EXPECT_EQ(item->GetRowBkColor(), clYellow);
        EXPECT_EQ(t.Invalidated, c.Repaints);
    }
}

// With images hidden a new index changes neither the picture nor the width, so it is stored
// without a repaint and without any request to the tree. The requests come with the first change
// made while images show.
TEST(ClTreeItemContent, ImageIndexIsStoredAlsoWithoutImagesShown) {
    TTestTree t;
    TClTreeItem* item = t.Add(nullptr, "a");
    t.ShowImages = false;
    t.Invalidated = 0;
    t.AllRequested = {};
    item->SetImageIndex(3);
    EXPECT_EQ(item->GetImageIndex(), 3);
    EXPECT_EQ(t.Invalidated, 0);
    EXPECT_TRUE(t.AllRequested.Empty());
    t.ShowImages = true;
    // The index 3 was stored while images were hidden, so setting it again is no change, although
    // images show now.
    item->SetImageIndex(3);
    EXPECT_EQ(t.Invalidated, 0);
    item->SetImageIndex(4);
    EXPECT_EQ(t.Invalidated, 1);
    // Without columns the main column is sized at the end of the bracket and the range goes stale.
    EXPECT_TRUE(t.AllRequested.Contains(tchAutoSizePending));
    EXPECT_TRUE(t.AllRequested.Contains(tchStaleHRange));
}

// A refused index leaves the former value in place and is not clamped to the nearest limit: 4 and
// -2 both leave 2, and -5 leaves 3. The value -1 lies inside the range and replaces the 3.
TEST(ClTreeItemContent, OverlaysOutsideTheirRangeAreIgnored) {
    TTestTree t;
    TClTreeItem* item = t.Add(nullptr, "a");
    item->SetOverlayIndex(2);
    item->SetOverlayIndex(4);
    EXPECT_EQ(item->GetOverlayIndex(), 2);
    item->SetOverlayIndex(-2);
    EXPECT_EQ(item->GetOverlayIndex(), 2);
    item->SetOverlayIndex2(3);
    item->SetOverlayIndex2(-5);
    EXPECT_EQ(item->GetOverlayIndex2(), 3);
    item->SetOverlayIndex2(-1);
    EXPECT_EQ(item->GetOverlayIndex2(), -1);
}

TEST(ClTreeItemContent, TickingARadioButtonClearsItsRadioSiblings) {
    TTestTree t;
    TClTreeItem* parent = t.Add(nullptr, "p");
    TClTreeItem* a = t.Add(parent, "a");
    TClTreeItem* b = t.Add(parent, "b");
    TClTreeItem* c = t.Add(parent, "c");
    TClTreeItem* box = t.Add(parent, "box");
    // The item "box" keeps the type it was made with, so the group is mixed: three radio buttons
    // and one check box under the same parent.
    for (TClTreeItem* r : {a, b, c})
        r->SetCheckBoxType(ectRadioButton);
    // Ticked before the radio buttons, so that ticking a and b has a chance to clear it wrongly.
    box->SetChecked(true);
    a->SetChecked(true);
    b->SetChecked(true);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_TRUE(b->GetChecked());
    EXPECT_TRUE(box->GetChecked()); // a check box among radio buttons is left alone
    // Unticking hands the tick to no sibling, so a group may stand with no button ticked.
    b->SetChecked(false);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_FALSE(c->GetChecked());
    // Root-level radio buttons are siblings too.
    TClTreeItem* r1 = t.Add(nullptr, "r1");
    TClTreeItem* r2 = t.Add(nullptr, "r2");
    r1->SetCheckBoxType(ectRadioButton);
    r2->SetCheckBoxType(ectRadioButton);
    r1->SetChecked(true);
    r2->SetChecked(true);
    EXPECT_FALSE(r1->GetChecked());
}

// SetChecked and SetCheckBoxState write the same state. GetChecked is true for cbChecked and false
// for cbGrayed, so a grayed box that is then ticked counts as a change.
TEST(ClTreeItemContent, CheckStatesAndTheirRepaint) {
    TTestTree t;
    TClTreeItem* item = t.Add(nullptr, "a");
    item->SetCheckBoxState(cbChecked);
    EXPECT_TRUE(item->GetChecked());
    t.Invalidated = 0;
    // The state is already cbChecked, so this is no change, whichever setter made it so.
    item->SetChecked(true);
    EXPECT_EQ(t.Invalidated, 0);
    item->SetCheckBoxState(cbGrayed);
    EXPECT_FALSE(item->GetChecked());
    // Repainted only while the item and the tree both show check boxes.
    EXPECT_EQ(t.Invalidated, 0);
    t.ShowCheckboxes = true;
    item->SetShowCheckBox(true);
    // Showing the check box may repaint by itself, so the count starts again before the tick.
    t.Invalidated = 0;
    item->SetChecked(true);
    EXPECT_EQ(t.Invalidated, 1);
    // ViewUpdates is not reset in this test, so the check says no more than that at least one
    // update has been asked for by now.
    EXPECT_EQ(t.ViewUpdates > 0, true);
}

// GetHeight chooses between three sources: the tree's line height while OwnerHeight is on, the
// explicit height when it is off, and the measured height when the explicit one is 0. The test
// walks through them in that order.
TEST(ClTreeItemContent, OwnerHeightExplicitAndMeasuredHeights) {
    TTestTree t;
    TClTreeItem* item = t.Add(nullptr, "a");
    t.MeasuredSize = {40, 33};
    // The explicit height is stored now but takes effect only once OwnerHeight is switched off
    // below, where the 25 appears without being set again.
    item->SetHeight(25);
    EXPECT_EQ(item->GetHeight(), 17); // the tree's line height while OwnerHeight is on
    item->SetOwnerHeight(false);
    EXPECT_EQ(item->GetHeight(), 25);
    EXPECT_EQ(t.OwnHeightCount, 1);
    // An explicit height of 0 means "measure": the 33 is the Y of MeasuredSize.
    item->SetHeight(0);
    EXPECT_EQ(item->GetHeight(), 33);
    EXPECT_EQ(t.Measured, 1);
    EXPECT_EQ(item->GetHeight(), 33);
    EXPECT_EQ(t.Measured, 1); // cached
    // Drops the cached 33. The new measure is taken at the next GetHeight, so a MeasuredSize
    // changed after this call still counts.
    item->RecalcHeight();
    t.MeasuredSize = {40, 35};
    EXPECT_EQ(item->GetHeight(), 35);
    item->SetOwnerHeight(true);
    // A multi-line item is measured even with OwnerHeight on.
    item->SetMultiline(true);
    // OwnerHeight was switched on just before, yet it reads false once the item is multi-line. The
    // 35 below is therefore the measured height and not the line height of 17.
    EXPECT_FALSE(item->GetOwnerHeight());
    EXPECT_EQ(item->GetHeight(), 35);
    t.ExpectSound();
}

// Heights are kept in 16 bits, where 0xFFFF marks a height that was never measured.
TEST(ClTreeItemContent, HeightsKeepTo16Bits) {
    TTestTree t;
    TClTreeItem* item = t.Add(nullptr, "a");
    item->SetOwnerHeight(false);
    // 70000 is held at 0xFFFE (65534). Cut to 16 bits it would become 4464, and 0xFFFF is taken by
    // the mark for "not measured".
    item->SetHeight(70000);
    EXPECT_EQ(item->GetExplicitHeight(), 0xFFFE);
    EXPECT_EQ(item->GetHeight(), 0xFFFE);
    // A negative height becomes 0, which hands the height over to measuring.
    item->SetHeight(-5);
    EXPECT_EQ(item->GetExplicitHeight(), 0);
    // 0x10000 cut to 16 bits would be 0. Held at 0xFFFE it also stays clear of the mark, so the
    // second GetHeight finds a cached value and Measured stays at 1.
    t.MeasuredSize = {10, 0x10000};
    EXPECT_EQ(item->GetHeight(), 0xFFFE);
    EXPECT_EQ(item->GetHeight(), 0xFFFE);
    EXPECT_EQ(t.Measured, 1);
    t.ExpectSound();
}

// The sum leaves out the item's own height and goes down through expanded items. With rows of 17,
// a collapsed "a" gives 0, an expanded one counts b and d (34), and expanding b adds c (51).
TEST(ClTreeItemContent, SubItemsHeightCountsTheShownDescendants) {
    TTestTree t;
    TClTreeItem* a = t.Add(nullptr, "a");
    TClTreeItem* b = t.Add(a, "b");
    t.Add(b, "c");
    t.Add(a, "d");
    EXPECT_EQ(a->CalcSubItemsHeight(), 0);
    // Expanding with false opens this one item: b stays closed, so c is not in the 34.
    a->Expand(false);
    EXPECT_EQ(a->CalcSubItemsHeight(), 34);
    b->Expand(false);
    EXPECT_EQ(a->CalcSubItemsHeight(), 51);
}

TEST(ClTreeItemContent, OwnHeightCountFollowsTheFlags) {
    TTestTree t;
    TClTreeItem* a = t.Add(nullptr, "a");
    TClTreeItem* b = t.Add(a, "b");
    a->SetMultiline(true);
    b->SetOwnerHeight(false);
    b->SetIsHTML(true);
    // The count is of flags and not of items: Multiline on a, then OwnerHeight off and IsHTML on
    // b, make 3 with two items.
    EXPECT_EQ(t.OwnHeightCount, 3);
    t.ExpectSound();
    TClTreeItem* copy = t.Add(nullptr, "copy");
    // Assign brings the children along with their flags, so the tree's count has to grow for the
    // whole copied subtree.
    copy->Assign(a);
    t.ExpectSound();
    EXPECT_TRUE(copy->GetMultiline());
    EXPECT_TRUE(copy->GetItems(0)->GetIsHTML());
    b->SetIsHTML(false);
    // Deleting a takes b with it while b still has OwnerHeight off, so the count must also give
    // back what descendants put in.
    a->Delete();
    t.ExpectSound();
}

// The link runs one way: switching IsHTML on switches HintIsHTML on, and switching it off leaves
// the hint's flag as it is.
TEST(ClTreeItemContent, IsHTMLTurnsTheHintToHTMLAndLeavesItSo) {
    TTestTree t;
    TClTreeItem* item = t.Add(nullptr, "a");
    item->SetIsHTML(true);
    EXPECT_TRUE(item->GetHintIsHTML());
    item->SetIsHTML(false);
    EXPECT_TRUE(item->GetHintIsHTML());
}

TEST(ClTreeItemContent, AStyleForAFurtherColumnCopiesTheMainStyle) {
    TTestTree t;
    TClTreeItem* item = t.Add(nullptr, "a");
    TClCellStyle* main = item->GetMainStyle();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->GetOwnerColors());
    // The main style is given values of its own before AddStyle, because the copy is taken at that
    // call and default values could not be told from a copy.
    main->SetOwnerColors(false);
    main->SetTextColor(clRed);
    main->SetStyle(ElhsPictureOnly);
    TClCellStyle* added = item->AddStyle();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetOwner(), item);
    EXPECT_EQ(added->GetTextColor(), clRed);
    EXPECT_EQ(added->GetStyle(), ElhsPictureOnly);
    EXPECT_FALSE(added->GetOwnerColors());
    // The list leaves out the main style: it holds the added ones, so index 0 is the first added
    // and index 1 is already out of range.
    EXPECT_EQ(item->GetStylesCount(), 1);
    EXPECT_EQ(item->GetStyles(0), added);
    EXPECT_THROW(item->GetStyles(1), EClListError);
    item->RemoveStyle(added);
    EXPECT_EQ(item->GetStylesCount(), 0);
    item->SetUseStyles(true);
    item->AddStyle();
    item->AddStyle();
    // Switching UseStyles off discards the added styles at once.
    item->SetUseStyles(false);
    EXPECT_EQ(item->GetStylesCount(), 0);
    // A virtual tree keeps no styles.
    TTestTree v;
    v.Virtuality = vlTextAndStyles;
    TClTreeItem* virtualItem = v.Add(nullptr, "v");
    // AddStyle and GetMainStyle both return null at this virtuality level, so a caller must check
    // before using the result.
    EXPECT_EQ(virtualItem->AddStyle(), nullptr);
    EXPECT_EQ(virtualItem->GetMainStyle(), nullptr);
}

// A changed line flag alters how the neighbouring rows are joined, so a child repaints from its
// parent's row downwards. An item at root level has no parent to start from.
TEST(ClTreeItemContent, SuppressLinesRepaintsTheRowsFromTheParentOn) {
    TTestTree t;
    TClTreeItem* a = t.Add(nullptr, "a");
    TClTreeItem* b = t.Add(a, "b");
    t.Add(nullptr, "c");
    // Without this b would be hidden and the shown rows would be a and c alone.
    a->Expand(false);
    t.Invalidated = 0;
    b->SetSuppressLines(true);
    EXPECT_EQ(t.Invalidated, 3 + 1); // a, b, c, then b's own row
    t.Invalidated = 0;
    a->SetSuppressLines(true); // root level: its own row only
    EXPECT_EQ(t.Invalidated, 1);
}

TEST(ClTreeItemContent, WidthIsTheTreesMeasureOfTheMainCell) {
    TTestTree t;
    TClTreeItem* item = t.Add(nullptr, "a");
    t.MeasuredSize = {123, 17};
    // The width is the X of the measured size.
    EXPECT_EQ(item->GetWidth(), 123);
}

// ----- Against the tree control ----------------------------------------------------------------------

TEST_F(ClTreeBare, MainCellMeasuresIndentTextAndGap) {
    TClTreeItem* item = Tree->GetItems()->AddChild(nullptr, u"Tuesday");
    TPoint size;
    Tree->MeasureCell(item, -1, size);
    // The text as the library's text drawing measures it in the tree's font.
    TBitmap probe;
    // One pixel is enough: the bitmap only lends a canvas whose font can be set to the tree's.
    probe.SetSize(1, 1);
    probe.GetCanvas()->GetFont()->Assign(Tree->GetFont());
    WideString text = u"Tuesday";
    TRect r;
    // DT_CALCRECT writes the size of the text into r and draws nothing.
    Clvclutils::DrawTextW(probe.GetCanvas()->GetHandle(), text, r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    ASSERT_GT(r.Width(), 0);
    // One indent of 17, the text, then a gap of 17 * 3 / 5 = 10. The order matters in whole
    // numbers: 51 / 5 is 10, while 17 * (3 / 5) would be 0.
    EXPECT_EQ(size.X, 17 + r.Width() + 17 * 3 / 5);
    EXPECT_EQ(size.Y, 17);
    EXPECT_EQ(item->GetWidth(), size.X);
    // A child is one indent further.
    TClTreeItem* child = Tree->GetItems()->AddChild(item, u"Tuesday");
    EXPECT_EQ(child->GetWidth(), size.X + 17);
}

TEST_F(ClTreeBare, OnlyTextsThatBeginWithTheLowerCaseTagAreHTML) {
    TClTreeItem* html = Tree->GetItems()->AddChild(nullptr, u"<html><b>x</b>");
    TClTreeItem* upper = Tree->GetItems()->AddChild(nullptr, u"<HTML><b>x</b>");
    // The flag is set on both items. It asks for HTML, but the text decides whether any data is
    // prepared.
    html->SetIsHTML(true);
    upper->SetIsHTML(true);
    EXPECT_NE(html->GetMainHTMLData(), nullptr);
    EXPECT_EQ(upper->GetMainHTMLData(), nullptr);
    EXPECT_EQ(html->GetMainHTMLData()->LinkColor, clBlue);
    // A new text is prepared again; a plain one drops the prepared data.
    html->SetText(u"plain");
    EXPECT_EQ(html->GetMainHTMLData(), nullptr);
    // IsHTML is still on for this item, so the new text alone is enough to have the data prepared.
    upper->SetText(u"<html>now");
    EXPECT_NE(upper->GetMainHTMLData(), nullptr);
    // Column texts too.
    upper->GetColText()->Add(u"<html>c0");
    upper->GetColText()->Add(u"c1");
    EXPECT_NE(upper->GetColumnHTMLData(0), nullptr);
    EXPECT_EQ(upper->GetColumnHTMLData(1), nullptr);
    upper->SetIsHTML(false);
    EXPECT_EQ(upper->GetMainHTMLData(), nullptr);
    EXPECT_EQ(upper->GetColumnHTMLData(0), nullptr);
    // The tree's running count is held against a fresh walk over the items, after the flag went on
    // for two items and off for one.
    EXPECT_EQ(Tree->GetOwnHeightCount(), Tree->GetItems()->CountOwnHeightItems());
}

TEST_F(ClTreeBare, NewStylesTakeTheTreesFont) {
    // The tree's font is changed before the item is made, so its main style must start from this
    // font.
    Tree->GetFont()->SetName("Courier New");
    Tree->GetFont()->SetStyle(TFontStyles{fsBold});
    TClTreeItem* item = Tree->GetItems()->AddChild(nullptr, u"a");
    EXPECT_EQ(item->GetMainStyle()->GetFontName(), "Courier New");
    EXPECT_EQ(item->GetMainStyle()->GetFontStyles(), TFontStyles{fsBold});
    EXPECT_EQ(item->GetMainStyle()->GetFontSize(), Tree->GetFont()->GetSize());
}

} // namespace
} // namespace cltree_content_test
