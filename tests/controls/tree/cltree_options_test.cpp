// What the tree's option setters redo: the work each asks of the end of the update bracket (rows,
// whole client, recount, the horizontal range), which ones only repaint the view and when, and the
// options that change others (bar style colours, the background kind, double-click modes, glyphs).
#include "cltree_control_fixture.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/clstrutils.h"
#include "platform/gui/graphics.h"
#include "platform/gui/imglist.h"
#include "platform/gui/winuser.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace cltree_options_test {

using namespace ClTreeTest;

namespace {

// A tree that records every change asked of its update bracket.
class TRecordingTree : public TCountingTree {
public:
    using TCountingTree::TCountingTree;
    void RequestChanges(TClTreeChanges Changes) override {
        Requested += Changes;
        TCountingTree::RequestChanges(Changes);
    }
    TClTreeChanges Requested;
};

constexpr TClTreeChanges Rows{tchInvalidateRows, tchUpdatePending};
constexpr TClTreeChanges Client{tchInvalidateClient, tchUpdatePending};
constexpr TClTreeChanges Colours{tchUpdatePending, tchRecount, tchRebuildVisibleList, tchInvalidateClient};
constexpr TClTreeChanges Nothing{};

using TTreeStep = std::function<void(TCustomClTree*)>;

std::string Names(TClTreeChanges Changes) {
    static const char* const names[] = {"UpdatePending", "InvalidateRows",  "InvalidateClient",
                                        "Recount",       "RebuildVisible",  "StaleHRange",
                                        "SortPending",   "AutoSizePending", "SelectionChanged"};
    std::string s;
    for (int i = 0; i <= tchSelectionChanged; ++i)
        if (Changes.Contains(static_cast<TClTreeChange>(i)))
            s += std::string(s.empty() ? "" : " ") + names[i];
    return s;
}

} // namespace

// Each setter asks at least for the work its option needs (a change of the line height may add a
// rebuild), makes the horizontal range stale where the rows' widths change, and asks for nothing when
// the option does not show; set again to the same value it asks for nothing at all.
TEST(ClTreeOptions, SettersAskTheBracketForWhatTheirOptionNeeds) {
    TCustomImageList images(nullptr, 16, 16);
    struct Case {
        const char* Name;
        TTreeStep Prepare;
        TTreeStep Change;
        TClTreeChanges Expected;
        bool StaleRange;
    };
    const TTreeStep none = [](TCustomClTree*) {};
    const std::vector<Case> cases = {
        {"ShowLines", none, [](TCustomClTree* T) { T->SetShowLines(false); }, Rows, true},
        {"ShowButtons", none, [](TCustomClTree* T) { T->SetShowButtons(false); }, Rows, true},
        {"ShowRoot", none, [](TCustomClTree* T) { T->SetShowRoot(true); }, Rows, true},
        {"ShowRootButtons", none, [](TCustomClTree* T) { T->SetShowRootButtons(false); }, Rows, true},
        {"ShowLeafButton", none, [](TCustomClTree* T) { T->SetShowLeafButton(true); }, Rows, true},
        {"ShowEmptyImages without images", none, [](TCustomClTree* T) { T->SetShowEmptyImages(true); },
         Nothing, false},
        {"ShowEmptyImages with images", [&](TCustomClTree* T) { T->SetImages(&images); },
         [](TCustomClTree* T) { T->SetShowEmptyImages(true); }, Rows, true},
        {"ShowImages", none, [](TCustomClTree* T) { T->SetShowImages(false); }, Rows, true},
        {"ShowCheckboxes", none, [](TCustomClTree* T) { T->SetShowCheckboxes(true); }, Client, true},
        {"CheckBoxSize without check boxes", none, [](TCustomClTree* T) { T->SetCheckBoxSize(20); },
         TClTreeChanges{tchUpdatePending}, false},
        {"CheckBoxSize with check boxes", [](TCustomClTree* T) { T->SetShowCheckboxes(true); },
         [](TCustomClTree* T) { T->SetCheckBoxSize(20); }, Client, true},
        {"CustomPlusMinus", none, [](TCustomClTree* T) { T->SetCustomPlusMinus(true); }, Client, true},
        {"PlusMinusTransparent", none, [](TCustomClTree* T) { T->SetPlusMinusTransparent(true); }, Rows,
         false},
        {"PlusMinusTransparent without buttons", [](TCustomClTree* T) { T->SetShowButtons(false); },
         [](TCustomClTree* T) { T->SetPlusMinusTransparent(true); }, Nothing, false},
        {"ChangeStateImage", none, [](TCustomClTree* T) { T->SetChangeStateImage(true); }, Rows, false},
        {"HorizontalLines", none, [](TCustomClTree* T) { T->SetHorizontalLines(true); }, Rows, false},
        {"VerticalLines", none, [](TCustomClTree* T) { T->SetVerticalLines(true); }, Client, false},
        {"HorzDivLinesColor without lines", none, [](TCustomClTree* T) { T->SetHorzDivLinesColor(clRed); },
         Nothing, false},
        {"HorzDivLinesColor with lines", [](TCustomClTree* T) { T->SetHorizontalLines(true); },
         [](TCustomClTree* T) { T->SetHorzDivLinesColor(clRed); }, Client, false},
        {"VertDivLinesColor with lines", [](TCustomClTree* T) { T->SetVerticalLines(true); },
         [](TCustomClTree* T) { T->SetVertDivLinesColor(clRed); }, Client, false},
        {"LinesColor", none, [](TCustomClTree* T) { T->SetLinesColor(clRed); }, Client, false},
        {"LinesStyle without lines", [](TCustomClTree* T) { T->SetShowLines(false); },
         [](TCustomClTree* T) { T->SetLinesStyle(psSolid); }, Nothing, false},
        {"BarStyle", none, [](TCustomClTree* T) { T->SetBarStyle(true); }, Client, true},
        {"BarStyleVerticalLines without bars", none,
         [](TCustomClTree* T) { T->SetBarStyleVerticalLines(true); }, Nothing, false},
        {"BarStyleVerticalLines with bars", [](TCustomClTree* T) { T->SetBarStyle(true); },
         [](TCustomClTree* T) { T->SetBarStyleVerticalLines(true); }, Client, false},
        {"BkColor", none, [](TCustomClTree* T) { T->SetBkColor(clRed); }, Colours, false},
        {"TextColor", none, [](TCustomClTree* T) { T->SetTextColor(clRed); }, Colours, false},
        {"FilteredVisibility", none, [](TCustomClTree* T) { T->SetFilteredVisibility(true); },
         Colours + TClTreeChanges{tchInvalidateRows}, true},
        {"AdjustMultilineHeight", none, [](TCustomClTree* T) { T->SetAdjustMultilineHeight(false); },
         Colours + TClTreeChanges{tchInvalidateRows}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingTree tree(nullptr);
        Fill(&tree, 2, 2);
        c.Prepare(&tree);
        // Inside an outer bracket the work waits, so what was asked for can be seen.
        tree.SetUpdating(true);
        tree.GetView()->SetHRange(100);
        tree.Requested = {};
        c.Change(&tree);
        if (c.Expected.Empty())
            EXPECT_EQ(Names(tree.Requested), "");
        else
            EXPECT_EQ(Names(tree.Requested * c.Expected), Names(c.Expected)) << Names(tree.Requested);
        EXPECT_EQ(tree.GetView()->GetHRange() == -1, c.StaleRange);
        tree.Requested = {};
        c.Change(&tree);
        EXPECT_EQ(Names(tree.Requested), "");
        tree.SetUpdating(false);
        tree.SetImages(nullptr);
    }
}

// RowSelect stores and repaints even when set to the value it has; turning it off turns FullRowSelect
// off with it.
TEST(ClTreeOptions, RowSelectRepaintsAlwaysAndTakesFullRowSelectAlong) {
    TRecordingTree tree(nullptr);
    tree.Requested = {};
    tree.SetRowSelect(true);
    EXPECT_TRUE(tree.Requested.Contains(tchInvalidateClient));
    EXPECT_TRUE(tree.GetFullRowSelect());
    tree.SetRowSelect(false);
    EXPECT_FALSE(tree.GetFullRowSelect());
}

TEST_F(ClTreeBare, BarStyleOnSetsTheButtonColoursAndOffKeepsThem) {
    Tree->SetBkColor(clYellow);
    Tree->SetTextColor(clRed);
    Tree->SetLinesColor(clGreen);
    Tree->SetBarStyle(true);
    EXPECT_EQ(Tree->GetBkColor(), clBtnFace);
    EXPECT_EQ(Tree->GetTextColor(), clBtnText);
    EXPECT_EQ(Tree->GetLinesColor(), clBtnShadow);
    EXPECT_EQ(Tree->GetLineHeight(), 19); // the bars add two pixels
    Tree->SetBarStyle(false);
    EXPECT_EQ(Tree->GetBkColor(), clBtnFace);
    EXPECT_EQ(Tree->GetTextColor(), clBtnText);
    EXPECT_EQ(Tree->GetLinesColor(), clBtnShadow);
    EXPECT_EQ(Tree->GetLineHeight(), 17);
}

// Without a picture the kinds that draw one fill with the colour; the gradients and the colour fill are
// stored as they are. A picture that becomes empty turns the kind into the colour fill.
TEST_F(ClTreeBare, AnEmptyBackgroundTurnsPictureKindsIntoTheColourFill) {
    struct Case {
        TClBkGndType Set, Stored;
    };
    for (Case c : {Case{bgtTileBitmap, bgtColorFill}, Case{bgtStretchBitmap, bgtColorFill},
                   Case{bgtCenterBitmap, bgtColorFill}, Case{bgtHorzGradient, bgtHorzGradient},
                   Case{bgtVertGradient, bgtVertGradient}, Case{bgtTopLeftBitmap, bgtTopLeftBitmap}}) {
        SCOPED_TRACE(c.Set);
        Tree->SetBackgroundType(bgtColorFill);
        Tree->SetBackgroundType(c.Set);
        EXPECT_EQ(Tree->GetBackgroundType(), c.Stored);
    }
    TBitmap picture;
    picture.SetSize(8, 8);
    Tree->SetBackground(&picture);
    Tree->SetBackgroundType(bgtTileBitmap);
    EXPECT_EQ(Tree->GetBackgroundType(), bgtTileBitmap);
    TBitmap empty;
    Tree->SetBackground(&empty);
    EXPECT_EQ(Tree->GetBackgroundType(), bgtColorFill);
}

TEST_F(ClTreeBare, OptionsThatChangeOthers) {
    // Steps below 1 are ignored.
    Tree->SetGradientSteps(0);
    EXPECT_EQ(Tree->GetGradientSteps(), 64);
    // Double clicks: only a mode other than expanding turns expanding off, and expanding on selects it.
    Tree->SetExpandOnDblClick(false);
    EXPECT_EQ(Tree->GetDblClickMode(), dcmExpand);
    Tree->SetDblClickMode(dcmEdit);
    EXPECT_FALSE(Tree->GetExpandOnDblClick());
    Tree->SetExpandOnDblClick(true);
    EXPECT_EQ(Tree->GetDblClickMode(), dcmExpand);
    // Custom check boxes make both glyphs; a glyph set to nil turns them off.
    Tree->SetCustomCheckboxes(true);
    EXPECT_TRUE(Tree->GetCustomCheckboxes());
    Tree->SetCheckBoxGlyph(nullptr);
    EXPECT_FALSE(Tree->GetCustomCheckboxes());
}

// ----- Options that only repaint the view --------------------------------------------------------------

namespace {

class ClTreeRepaints : public ClTreeShown {
protected:
    // Whether Change leaves the view with something to paint (after Prepare's own repaint is done).
    bool Repaints(const TTreeStep& Prepare, const TTreeStep& Change) {
        Prepare(Tree);
        Pump();
        HWND view = Tree->GetView()->GetHandle();
        EXPECT_FALSE(Windows::GetUpdateRect(view, nullptr, false));
        Change(Tree);
        bool repaints = Windows::GetUpdateRect(view, nullptr, false);
        Pump();
        return repaints;
    }
};

} // namespace

TEST_F(ClTreeRepaints, ColourAndLookOptionsRepaintOnlyWhatShowsThem) {
    Fill(Tree, 3, 0);
    struct Case {
        const char* Name;
        TTreeStep Prepare;
        TTreeStep Change;
        bool Repaints;
    };
    const TTreeStep none = [](TCustomClTree*) {};
    const std::vector<Case> cases = {
        {"StripedItems", none, [](TCustomClTree* T) { T->SetStripedItems(true); }, true},
        {"StripedOddColor, stripes on", none, [](TCustomClTree* T) { T->SetStripedOddColor(clRed); }, true},
        {"StripedOddColor, stripes off", [](TCustomClTree* T) { T->SetStripedItems(false); },
         [](TCustomClTree* T) { T->SetStripedOddColor(clBlue); }, false},
        {"VerticalLinesLong without lines", none, [](TCustomClTree* T) { T->SetVerticalLinesLong(false); },
         false},
        {"VerticalLinesLong with lines", [](TCustomClTree* T) { T->SetVerticalLines(true); },
         [](TCustomClTree* T) { T->SetVerticalLinesLong(true); }, true},
        {"NoBlendSelected on a colour fill", none, [](TCustomClTree* T) { T->SetNoBlendSelected(true); },
         false},
        {"GradientStartColor on a colour fill", none,
         [](TCustomClTree* T) { T->SetGradientStartColor(clRed); }, false},
        {"GradientStartColor on a gradient", [](TCustomClTree* T) { T->SetBackgroundType(bgtHorzGradient); },
         [](TCustomClTree* T) { T->SetGradientStartColor(clBlue); }, true},
        {"NoBlendSelected on a gradient", none, [](TCustomClTree* T) { T->SetNoBlendSelected(false); }, true},
        {"GradientSteps 0", none, [](TCustomClTree* T) { T->SetGradientSteps(0); }, false},
        {"FocusedSelectColor", none, [](TCustomClTree* T) { T->SetFocusedSelectColor(clRed); }, true},
        {"HideSelectColor, not focused", none, [](TCustomClTree* T) { T->SetHideSelectColor(clRed); }, false},
        {"LinkColor", none, [](TCustomClTree* T) { T->SetLinkColor(clRed); }, true},
        {"StripedItems again", none, [](TCustomClTree* T) { T->SetStripedItems(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Repaints(c.Prepare, c.Change), c.Repaints);
    }
}

// With an image form the view shows the form's picture behind the rows and below them, placed as it
// stands behind the view; a change of the picture repaints the tree, and a form that goes is forgotten.
TEST_F(ClTreeRepaints, AnImageFormPaintsBehindTheRows) {
    std::vector<TClTreeItem*> made = Fill(Tree, 2, 0);
    for (TClTreeItem* item : made)
        item->SetText(u"");
    auto* imageForm = new TClImageForm(Form);
    TBitmap tile;
    tile.SetSize(4, 4);
    tile.GetCanvas()->GetBrush()->SetColor(clLime);
    tile.GetCanvas()->FillRect(TRect{0, 0, 4, 4});
    imageForm->SetBackground(&tile);
    imageForm->SetBackgroundType(bgtTileBitmap);
    EXPECT_TRUE(Repaints([](TCustomClTree*) {}, [&](TCustomClTree* T) { T->SetImageForm(imageForm); }));
    GuiTest::TPixels pixels = GuiTest::ReadWindow(Tree->GetView()->GetHandle(), true);
    EXPECT_EQ(pixels.At(150, 8), 0x00FF00u);  // a row without a background of its own
    EXPECT_EQ(pixels.At(100, 80), 0x00FF00u); // below the rows
    EXPECT_TRUE(Repaints([](TCustomClTree*) {},
                         [&](TCustomClTree*) { imageForm->SetBackgroundType(bgtCenterBitmap); }));
    delete imageForm;
    EXPECT_EQ(Tree->GetImageForm(), nullptr);
    Pump();
    EXPECT_EQ(GuiTest::ReadWindow(Tree->GetView()->GetHandle(), true).At(100, 80), 0xFFFFFFu);
}

TEST_F(ClTreeBare, TheWideHintGoesToTheTreeAndItsViewPacked) {
    const AnsiString packed = Clstrutils::CreateUnicodeHintString(u"\u03A9 rows");
    Tree->SetWideHint(u"\u03A9 rows");
    EXPECT_EQ(Tree->GetWideHint(), u"\u03A9 rows");
    EXPECT_EQ(Tree->GetHint(), packed);
    EXPECT_EQ(Tree->GetView()->GetHint(), packed);
    // Set again, the view's copy is written again (the view changes its own while item hints show).
    Tree->GetView()->SetHint("item");
    Tree->SetWideHint(u"\u03A9 rows");
    EXPECT_EQ(Tree->GetView()->GetHint(), packed);
}

} // namespace cltree_options_test
