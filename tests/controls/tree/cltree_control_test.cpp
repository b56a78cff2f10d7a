// The tree control as a whole: its defaults, the update bracket, the line height, copying, the
// strings stream, and the cases every control meets (empty, one item, no room, handlers that delete).
#include "cltree_control_fixture.h"

#include "controls/foundation/clhook.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/imglist.h"
#include "platform/rtl/typinfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace cltree_control_test {

using namespace ClTreeTest;

namespace {

// A set property is read through the type information as a number with one bit for each member, so
// the expected sets are brought to the same form.
int64_t Bits(TFontStyles S) {
    return static_cast<int64_t>(S.ToBits());
}

// Every ordinal property with the value a new tree has.
const std::vector<std::pair<const char*, int64_t>>& OrdinalDefaults() {
    // Booleans, enumerations, colours, sets and a character all stand here as one integer type,
    // because GetOrdProp returns them so. The table is static and is built at the first call.
    static const std::vector<std::pair<const char*, int64_t>> table = {
        {"ActiveBorderType", fbtSunken},
        {"InactiveBorderType", fbtSunkenOuter},
        {"AdjustMultilineHeight", 1},
        {"AlwaysKeepFocus", 0},
        {"AlwaysKeepSelection", 1},
        {"AutoCollapse", 0},
        {"AutoExpand", 0},
        {"AutoLookup", 0},
        {"AutoLineHeight", 1},
        {"AutoResizeColumns", 1},
        {"BackgroundType", bgtColorFill},
        {"BarStyle", 0},
        {"BarStyleVerticalLines", 0},
        {"BkColor", clWindow},
        {"TextColor", clWindowText},
        {"BorderSides", static_cast<int64_t>(TClBorderSides{ebsLeft, ebsRight, ebsTop, ebsBottom}.ToBits())},
        {"BorderStyle", bsSingle},
        {"ChangeDelay", 500},
        {"ChangeStateImage", 0},
        {"CheckBoxSize", 15},
        {"CustomCheckboxes", 0},
        {"CustomPlusMinus", 0},
        {"Cursor", crDefault},
        {"DragCursor", crDrag},
        {"DblClickMode", dcmExpand},
        {"DefaultSectionWidth", 120},
        {"DeselectChildrenOnCollapse", 0},
        {"DoInplaceEdit", 1},
        {"DoubleBuffered", 1},
        {"DoubleBufferedOnResize", 1},
        {"DragAllowed", 0},
        {"DragExpandDelay", 500},
        {"DragImageMode", dimNever},
        {"DragRectAcceptColor", clGreen},
        {"DragRectDenyColor", clRed},
        {"DragScrollInterval", 100},
        {"DragTrgDrawMode", SelColorRect},
        {"DragType", dtDelphi},
        {"DrawFocusRect", 1},
        {"ExpandOnDblClick", 1},
        {"ExpandOnDragOver", 0},
        {"ExplorerEditMode", 0},
        {"FilteredVisibility", 0},
        {"Flat", 0},
        {"FlatFocusedScrollbars", 1},
        {"FocusedSelectColor", clHighlight},
        {"FocusedSelectTextColor", clHighlightText},
        {"HideSelectColor", clBtnFace},
        {"HideSelectTextColor", clBtnShadow},
        {"ForcedScrollBars", ssNone},
        {"FullRowSelect", 1},
        {"GradientStartColor", clBlack},
        {"GradientEndColor", clBlack},
        {"GradientSteps", 64},
        {"HeaderHotTrack", 1},
        {"HeaderUseTreeFont", 1},
        {"HeaderActiveFilterColor", 0},
        {"HeaderColor", clBtnFace},
        {"HeaderFilterColor", clBtnText},
        {"HeaderFlat", 0},
        {"HeaderInvertSortArrows", 0},
        {"HeaderWrapCaptions", 0},
        {"DraggableSections", 0},
        {"LockHeaderHeight", 0},
        {"MoveColumnOnDrag", 0},
        {"StickyHeaderSections", 0},
        {"HideFocusRect", 0},
        {"HideSelection", 0},
        {"HideHintOnMove", 1},
        {"HideHintOnTimer", 0},
        {"HideHorzScrollBar", 0},
        {"HideVertScrollBar", 0},
        {"HintType", shtHintOrText},
        {"HorizontalLines", 0},
        {"VerticalLines", 0},
        {"VerticalLinesLong", 1},
        {"HorzDivLinesColor", clBtnFace},
        {"VertDivLinesColor", clBtnFace},
        {"IgnoreEnabled", 0},
        {"IncrementalSearch", 0},
        {"IncrementalSearchTimeout", 500},
        {"InplaceEditorDelay", 500},
        {"ItemIndent", 17},
        {"KeepSelectionWithinLevel", 0},
        {"LeftPosition", 0},
        {"LineBorderActiveColor", clBlack},
        {"LineBorderInactiveColor", clBlack},
        {"LineHintColor", clWindow},
        {"LineHintMode", shmLong},
        {"LineHintTimeout", 3000},
        {"LineHintType", lhtSmart},
        {"LinesColor", clBtnFace},
        {"LinesStyle", psDot},
        {"LinkColor", clBlue},
        {"LinkCursor", crHandPoint},
        {"LinkStyle", Bits(TFontStyles{fsUnderline})},
        {"MainTextType", sftText},
        {"MainTreeColumn", 0},
        {"MouseFrameSelect", 1},
        {"MouseFrameVisible", 1},
        {"MoveFocusOnCollapse", 0},
        {"MultiSelect", 1},
        {"MultiSelectLevel", -1},
        {"NoBlendSelected", 0},
        {"OwnerDrawByColumn", 1},
        {"PathSeparator", '\\'},
        {"PlusMinusTransparent", 0},
        {"QuickEditMode", 0},
        {"RightAlignedText", 0},
        {"RightAlignedTree", 0},
        {"RightClickSelect", 1},
        {"RowHotTrack", 0},
        {"RowSelect", 1},
        {"ScrollBackground", 0},
        {"ScrollbarOpposite", 0},
        {"ScrollTracking", 0},
        {"SelectColumn", -1},
        {"SelectionMode", smUsual},
        {"ShowButtons", 1},
        {"ShowLines", 1},
        {"ShowImages", 1},
        {"ShowRoot", 0},
        {"ShowRootButtons", 1},
        {"ShowCheckboxes", 0},
        {"ShowColumns", 0},
        {"ShowEmptyImages", 0},
        {"ShowEmptyImages2", 0},
        {"ShowLeafButton", 0},
        {"SortDir", sdAscend},
        {"SortMode", smNone},
        {"SortSection", 0},
        {"SortType", stText},
        {"SortUseCase", 1},
        {"StripedItems", 0},
        {"StripedEvenColor", clBtnHighlight},
        {"StripedOddColor", clBtnShadow},
        {"TabStop", 1},
        {"TrackColor", clHighlight},
        {"Tracking", 1},
        {"UnderlineTracked", 1},
        {"UseCustomScrollBars", 1},
        {"UseSystemHintColors", 0},
        {"UseXPThemes", 1},
        {"VirtualityLevel", vlNone},
    };
    return table;
}

// The defaults are checked from two sides: against the table above, and against the default each
// published property declares. A changed constructor value has to change in both places, or a
// property would be left out of a stream while holding another value.
TEST_F(ClTreeBare, EveryPropertyStartsAtItsDefault) {
    for (const auto& [name, value] : OrdinalDefaults()) {
        SCOPED_TRACE(name);
        // ASSERT ends the test at a name that is not published, before GetOrdProp is asked for it.
        ASSERT_TRUE(TypInfo::IsPublishedProp(Tree.get(), name));
        EXPECT_EQ(TypInfo::GetOrdProp(Tree.get(), name), value);
    }
    // The published defaults, which streaming leaves out, are the constructor's values.
    for (const TPropInfo* prop : TypInfo::GetPropList(Tree.get())) {
        // Properties without a declared default, and those that are not ordinal, have nothing to
        // compare here.
        if (prop->Default == NoDefault || !prop->GetOrd) continue;
        SCOPED_TRACE(prop->Name);
        EXPECT_EQ(TypInfo::GetOrdProp(Tree.get(), prop), prop->Default);
    }
    EXPECT_EQ(TypInfo::GetStrProp(Tree.get(), "StoragePath"), "\\Tree");
    EXPECT_EQ(Tree->GetOwnerDrawMask(), u"~~@~~");
    EXPECT_EQ(Tree->GetWidth(), 200);
    EXPECT_EQ(Tree->GetHeight(), 100);
    // AutoLineHeight starts on, so the stored height must already equal the one worked out from
    // the font and the indent.
    EXPECT_EQ(Tree->GetLineHeight(), Tree->DefineLineHeight());
    EXPECT_NE(Tree->GetSelectionList(), nullptr);
    EXPECT_EQ(Tree->GetImages(), nullptr);
    EXPECT_EQ(Tree->GetImages2(), nullptr);
    EXPECT_TRUE(Tree->GetBackground()->GetEmpty());
    EXPECT_NE(Tree->GetHeaderFont(), nullptr);
    EXPECT_EQ(Tree->GetHeaderSections()->GetCount(), 0);
    // The header is hidden, takes no drags and sorts by several columns.
    EXPECT_FALSE(Tree->GetHeader()->GetVisible());
    EXPECT_FALSE(Tree->GetHeader()->GetAllowDrag());
    EXPECT_TRUE(Tree->GetHeader()->GetMultiSort());
    EXPECT_TRUE(Tree->GetVScrollBar()->GetShowTrackHint());
    EXPECT_FALSE(Tree->GetHScrollBar()->GetVisible());
    EXPECT_EQ(Tree->GetFocused(), nullptr);
    EXPECT_EQ(Tree->GetSelected(), nullptr);
    EXPECT_EQ(Tree->GetSelCount(), 0);
}

// Each of the four is held back from the stream by a condition: the header font while the tree's
// font is used, the two stripe colours while stripes are off, the mask while it has its default
// value. The second half turns each condition round.
TEST_F(ClTreeBare, StreamingLeavesOutWhatOnlyMattersWithOtherOptions) {
    auto stored = [this](const char* Name) {
        return TypInfo::IsStoredProp(Tree.get(), TypInfo::GetPropInfo(Tree.get(), Name));
    };
    EXPECT_FALSE(stored("HeaderFont"));
    EXPECT_FALSE(stored("StripedOddColor"));
    EXPECT_FALSE(stored("StripedEvenColor"));
    EXPECT_FALSE(stored("OwnerDrawMask"));
    Tree->SetHeaderUseTreeFont(false);
    Tree->SetStripedItems(true);
    Tree->SetOwnerDrawMask(u"*");
    EXPECT_TRUE(stored("HeaderFont"));
    EXPECT_TRUE(stored("StripedOddColor"));
    EXPECT_TRUE(stored("StripedEvenColor"));
    EXPECT_TRUE(stored("OwnerDrawMask"));
}

// ----- Line height -----------------------------------------------------------------------------------

TEST_F(ClTreeBare, LineHeightFollowsFontImagesIndentAndLines) {
    // These pictures are 16 high, below the indent of 17, so they decide none of the cases.
    TCustomImageList images(nullptr, 16, 16);
    Tree->SetImages(&images);
    struct Case {
        int FontHeight;
        bool BarStyle, HorizontalLines;
        int32_t Expected;
    };
    // The height is the largest of text, pictures and indent, with the extra for bars or dividers
    // added afterwards. For a font height of -11 that is the largest of 15, 16 and 17, so 17, and
    // bars make it 19.
    const Case cases[] = {
        {-11, false, false, 17}, // the receiver's tree: the indent decides
        {-20, false, false, 24}, // a character height: |f| + 4
        {20, false, false, 22},  // a cell height: f + 2
        {-11, true, false, 19},  // bars add 2
        {-11, false, true, 18},  // a divider adds 1
        {-11, true, true, 19},   // ... but not beside the bars
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.FontHeight);
        // The cases share one tree, so each sets all three values and leaves nothing over from the
        // case before.
        Tree->GetFont()->SetHeight(c.FontHeight);
        Tree->SetBarStyle(c.BarStyle);
        Tree->SetHorizontalLines(c.HorizontalLines);
        // DefineLineHeight works the height out anew and GetLineHeight returns the stored one.
        // Comparing both shows that the setters have already brought the stored one up to date.
        EXPECT_EQ(Tree->DefineLineHeight(), c.Expected);
        EXPECT_EQ(Tree->GetLineHeight(), c.Expected);
    }
    // The list is a local that ends before the fixture's tree does, so it is taken off the tree
    // first.
    Tree->SetImages(nullptr);
}

TEST_F(ClTreeBare, ImagesTallerThanTheTextSetTheLineHeight) {
    TCustomImageList images(nullptr, 16, 24);
    TCustomImageList images2(nullptr, 16, 30);
    Tree->SetImages(&images);
    EXPECT_EQ(Tree->GetLineHeight(), 24);
    Tree->SetImages2(&images2);
    // With two lists the taller one decides: 30 against 24.
    EXPECT_EQ(Tree->GetLineHeight(), 30);
    // Hidden images leave both lists out, although they stay assigned, and the indent of 17
    // decides again.
    Tree->SetShowImages(false);
    EXPECT_EQ(Tree->GetLineHeight(), 17);
    Tree->SetShowImages(true);
    Tree->SetImages(nullptr);
    Tree->SetImages2(nullptr);
    EXPECT_EQ(Tree->GetLineHeight(), 17);
}

TEST_F(ClTreeBare, AnImageListThatGoesIsForgotten) {
    // Made with new so that it can be deleted while the tree still uses it.
    auto* images = new TCustomImageList(nullptr, 16, 40);
    Tree->SetImages(images);
    EXPECT_EQ(Tree->GetLineHeight(), 40);
    // No setter of the tree is called here: the destruction itself must clear the pointer and have
    // the line height worked out again, from 40 back to 17.
    delete images;
    EXPECT_EQ(Tree->GetImages(), nullptr);
    EXPECT_EQ(Tree->GetLineHeight(), 17);
}

TEST_F(ClTreeBare, LineHeightIsSetOnlyWithoutAutoLineHeight) {
    // With AutoLineHeight on the value is dropped without an error, and the height stays at 17.
    Tree->SetLineHeight(5);
    EXPECT_EQ(Tree->GetLineHeight(), 17);
    Tree->SetAutoLineHeight(false);
    Tree->SetLineHeight(5);
    EXPECT_EQ(Tree->GetLineHeight(), 5);
    // Zero asks for the height the tree works out itself, without switching AutoLineHeight on.
    Tree->SetLineHeight(0);
    EXPECT_EQ(Tree->GetLineHeight(), 17);
    // Moves the height away from 17, so that the return to 17 below can be seen.
    Tree->SetLineHeight(40);
    // The rows are divided by the line height: a negative one stands for the defined height as 0 does.
    Tree->SetLineHeight(-3);
    EXPECT_EQ(Tree->GetLineHeight(), 17);
    Tree->SetLineHeight(40);
    // Switching back on works the height out at once and replaces the 40.
    Tree->SetAutoLineHeight(true);
    EXPECT_EQ(Tree->GetLineHeight(), 17);
}

// ----- The update bracket ----------------------------------------------------------------------------

TEST_F(ClTreeBare, NestedBracketsRunTheEndWorkOnce) {
    // LineHeightAsked stands for the runs of the end work. It is zeroed because building the tree
    // may already have asked for the height.
    Tree->LineHeightAsked = 0;
    Tree->SetUpdating(true);
    Tree->SetUpdating(true);
    // BeginUpdate of the items counts in the same bracket as SetUpdating, so the depth is 3 here.
    // Fill opens and closes a further level inside it.
    Tree->GetItems()->BeginUpdate();
    Fill(Tree.get(), 3, 2);
    Tree->SetShowLines(false);
    Tree->GetItems()->EndUpdate();
    Tree->SetUpdating(false);
    // Two of the three levels are closed, so nothing has run yet and the tree still counts as
    // updating.
    EXPECT_EQ(Tree->LineHeightAsked, 0);
    EXPECT_TRUE(Tree->GetUpdating());
    Tree->SetUpdating(false);
    EXPECT_FALSE(Tree->GetUpdating());
    EXPECT_EQ(Tree->LineHeightAsked, 1);
    // The recount of the end of the bracket: three collapsed roots show.
    EXPECT_EQ(Tree->GetItems()->GetVisCount(), 3);
}

// The depth must not fall below zero. At -1 the next opening would only bring it back to 0, and
// the tree would not be updating inside that bracket.
TEST_F(ClTreeBare, AnUnbalancedCloseIsIgnored) {
    Tree->LineHeightAsked = 0;
    Tree->SetUpdating(false);
    EXPECT_FALSE(Tree->GetUpdating());
    EXPECT_EQ(Tree->LineHeightAsked, 0);
    // The next bracket opens and closes as usual, with its end work once.
    Tree->SetUpdating(true);
    EXPECT_TRUE(Tree->GetUpdating());
    EXPECT_EQ(Tree->LineHeightAsked, 0);
    Tree->SetUpdating(false);
    EXPECT_FALSE(Tree->GetUpdating());
    EXPECT_EQ(Tree->LineHeightAsked, 1);
}

TEST_F(ClTreeBare, BracketsOpenedByTheEndWorkCountForNothing) {
    // With smAdd an added item is sorted in, which brings the end work to the OnSortBegin handler
    // below.
    Tree->SetSortMode(smAdd);
    int sortBegins = 0;
    Tree->SetOnSortBegin([&](TObject*) {
        ++sortBegins;
        // Inside the end work an opening leaves GetUpdating false, and the closes are ignored as
        // well. The second close is one too many on purpose, to show that the depth does not move.
        Tree->SetUpdating(true);
        EXPECT_FALSE(Tree->GetUpdating());
        Tree->SetUpdating(false);
        Tree->SetUpdating(false);
    });
    Tree->GetItems()->AddChild(nullptr, u"x");
    // At least one call proves that the handler ran. How often the tree sorts is left open.
    EXPECT_GE(sortBegins, 1);
    EXPECT_FALSE(Tree->GetUpdating());
    // An ordinary bracket must still open afterwards, which it would not do if the handler's calls
    // had left the depth changed.
    Tree->SetUpdating(true);
    EXPECT_TRUE(Tree->GetUpdating());
    Tree->SetUpdating(false);
}

TEST_F(ClTreeBare, SettersInsideABracketWaitForItsClose) {
    Tree->SetUpdating(true);
    Fill(Tree.get(), 4, 0);
    // Zeroed inside the bracket, so that filling the tree stays out of the count.
    Tree->LineHeightAsked = 0;
    Tree->SetHorizontalLines(true);
    Tree->SetBkColor(clYellow);
    Tree->SetShowButtons(false);
    EXPECT_EQ(Tree->LineHeightAsked, 1); // the horizontal lines' own re-measure, no end work
    Tree->SetUpdating(false);
    // One call from the setter and one from the end work make 2. The colour and the buttons add
    // none of their own.
    EXPECT_EQ(Tree->LineHeightAsked, 2);
    // The indent's 17 and 1 for the divider line.
    EXPECT_EQ(Tree->GetLineHeight(), 18);
}

// ----- Copying and the strings stream ----------------------------------------------------------------

TEST_F(ClTreeBare, AssignCopiesTheItemsAndTheListedOptionsOnly) {
    // The source's options fall into two groups: those Assign copies, down to the plus picture,
    // and three it leaves alone, namely the selection colour, the event handler and the font.
    ClTreeTest::TCountingTree source(nullptr);
    Fill(&source, 2, 2);
    source.SetAutoExpand(true);
    source.SetBarStyle(true);
    source.SetShowRoot(true);
    source.SetHideVertScrollBar(true);
    source.SetOwnerDrawMask(u"#");
    source.GetPlusPicture()->SetSize(9, 9);
    // From here on come the values that must not arrive. Each differs from the default, so a copy
    // would show.
    source.SetFocusedSelectColor(clRed);
    source.SetOnItemFocused([](TObject*) {});
    source.GetFont()->SetHeight(-20);
    Tree->Assign(&source);
    // Two roots with two children each. In tree order index 4 is R1.0, after R0, R0.0, R0.1 and
    // R1.
    EXPECT_EQ(Tree->GetItems()->GetCount(), 6);
    EXPECT_EQ(Name(Tree->GetItems()->GetItem(4)), "R1.0");
    EXPECT_TRUE(Tree->GetAutoExpand());
    EXPECT_TRUE(Tree->GetBarStyle());
    // No background colour was set on either tree. The default is clWindow, so clBtnFace comes
    // with the bar style.
    EXPECT_EQ(Tree->GetBkColor(), clBtnFace);
    EXPECT_TRUE(Tree->GetShowRoot());
    EXPECT_TRUE(Tree->GetHideVertScrollBar());
    EXPECT_EQ(Tree->GetOwnerDrawMask(), u"#");
    EXPECT_EQ(Tree->GetPlusPicture()->GetWidth(), 9);
    EXPECT_EQ(Tree->GetFocusedSelectColor(), clHighlight);
    EXPECT_FALSE(Tree->GetOnItemFocused());
    EXPECT_EQ(Tree->GetFont()->GetHeight(), -11);
    EXPECT_EQ(Tree->GetFocused(), nullptr);
}

TEST_F(ClTreeBare, SaveStringsToStreamIndentsByLevel) {
    TStringStream empty("");
    // A tree without items writes nothing at all, not even a line break.
    Tree->SaveStringsToStream(&empty);
    EXPECT_EQ(empty.GetDataString(), "");
    TClTreeItems* items = Tree->GetItems();
    TClTreeItem* a = items->AddChild(nullptr, u"a");
    TClTreeItem* b = items->AddChild(a, u"b");
    items->AddChild(b, u"c");
    items->AddChild(nullptr, u"d");
    TStringStream out("");
    Tree->SaveStringsToStream(&out);
    // The roots a and d and the child b start at the margin, and c at level 2 has one space in
    // front. Each line ends in a carriage return and a line feed, the last one too.
    EXPECT_EQ(out.GetDataString(), "a\r\nb\r\n c\r\nd\r\n");
}

TEST_F(ClTreeBare, FullExpandAndCollapseReachEveryLevel) {
    // Fill makes 9 items, and made[1] is R0.0. The item put under it adds a third level, which
    // makes the 10 rows below.
    std::vector<TClTreeItem*> made = Fill(Tree.get(), 3, 2);
    Tree->GetItems()->AddChild(made[1], u"deep");
    Tree->FullExpand();
    EXPECT_EQ(Tree->GetItems()->GetVisCount(), 10);
    Tree->FullCollapse();
    EXPECT_EQ(Tree->GetItems()->GetVisCount(), 3);
    // Three visible rows would also result from closing the roots alone, so an inner item is
    // looked at to see that it was closed too.
    EXPECT_FALSE(made[1]->IsExpanded());
}

// ----- The view's construction -----------------------------------------------------------------------

TEST(ClTreeView, AViewBelongsToATree) {
    // The view's constructor needs a tree as its owner, and a plain component makes it throw.
    TComponent other(nullptr);
    EXPECT_THROW(TClTreeView view(&other), EInvalidCast);
    // A constructor that throws must leave nothing behind with the owner, which would otherwise
    // hold a pointer to a view that does not exist.
    EXPECT_EQ(other.ComponentCount(), 0);
}

// ----- The cases every control meets -----------------------------------------------------------------

TEST_F(ClTreeShown, AnEmptyTreeShowsNoRowsAndNoBars) {
    EXPECT_EQ(Tree->GetView()->GetVisibleList().GetCount(), 0);
    EXPECT_EQ(Tree->GetTopIndex(), 0);
    // The bottom index is 0 for an empty tree as well as for one with a single row, so it does not
    // tell whether there is a row.
    EXPECT_EQ(Tree->GetBottomIndex(), 0);
    EXPECT_FALSE(Tree->GetVertScrollBarShown());
    EXPECT_FALSE(Tree->GetHorzScrollBarShown());
    // With no items, and null where an item is expected, these calls must do nothing and raise
    // nothing.
    Tree->SelectAll();
    Tree->InvertSelection();
    Tree->DeselectAll();
    Tree->SelectRange(nullptr, nullptr);
    Tree->EnsureVisible(nullptr);
    Tree->SetFocused(nullptr);
    EXPECT_EQ(Tree->GetSelCount(), 0);
    // The view fills its client with the tree's colour.
    GuiTest::TPixels pixels = GuiTest::ReadWindow(Tree->GetView()->GetHandle(), true);
    // Stops the test before a pixel is read from an empty picture.
    ASSERT_GT(pixels.Width, 0);
    EXPECT_EQ(pixels.At(5, 5), 0xFFFFFFu);
}

TEST_F(ClTreeShown, OneItem) {
    TClTreeItem* item = Tree->GetItems()->AddChild(nullptr, u"only");
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Tree->GetView()->GetVisibleList().GetCount(), 1);
    EXPECT_EQ(Tree->GetBottomIndex(), 0);
    // Focusing an item selects it as well, as the check of GetSelected shows.
    Tree->SetFocused(item);
    EXPECT_EQ(Tree->GetFocused(), item);
    EXPECT_TRUE(item->GetSelected());
    // The row reaches across the whole view, however short its text, and is one line height tall.
    EXPECT_EQ(Tree->GetView()->GetItemRect(0), (TRect{0, 0, Tree->GetView()->GetWidth(), 17}));
    // There is no neighbour to take over, so the focus becomes null and the selection empty.
    item->Delete();
    EXPECT_EQ(Tree->GetFocused(), nullptr);
    EXPECT_EQ(Tree->GetSelCount(), 0);
    // The model changes at once, but the view's list of rows is looked at after the pending
    // messages have been handled.
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Tree->GetView()->GetVisibleList().GetCount(), 0);
}

TEST_F(ClTreeShown, RowsFillTheViewAndOneMoreReachesPastIt) {
    Fill(Tree, 30, 0);
    GuiTest::PumpUntilIdle();
    // 100 pixels of 17-pixel rows: five whole rows and a sixth cut off.
    EXPECT_EQ(Tree->GetView()->GetHeight(), 100);
    // 100 / 17 is 5 with 15 pixels left over, and the row that is partly seen there is in the list
    // too.
    EXPECT_EQ(Tree->GetView()->GetVisibleList().GetCount(), 6);
    EXPECT_EQ(Tree->GetBottomIndex(), 5);
    EXPECT_TRUE(Tree->GetVertScrollBarShown());
    EXPECT_TRUE(Tree->GetVScrollBar()->GetVisible());
    // The bar runs over row indexes, so 30 rows end at 29.
    EXPECT_EQ(Tree->GetVScrollBar()->GetMax(), 29);
    Tree->SetVPosition(99);
    // Position 99 is held at a limit taken from the view's own row count. With a count of 6 that
    // is 30 - 6 + 1 = 25, so rows 25 to 29 fill the five whole places.
    EXPECT_EQ(Tree->GetTopIndex(), 30 - Tree->GetView()->GetVisCount() + 1);
    Tree->SetVPosition(-3);
    EXPECT_EQ(Tree->GetTopIndex(), 0);
}

// Focus, scrolling and selection must also work where no row fits. The items and the focus live in
// the model and do not depend on the size, and the rows come back when the tree gets its size
// again.
TEST_F(ClTreeShown, ZeroSizeClient) {
    Tree->SetBounds(10, 10, 0, 0);
    std::vector<TClTreeItem*> made = Fill(Tree, 5, 3);
    GuiTest::PumpUntilIdle();
    Tree->SetFocused(made[4]);
    // made[6] is R1.1 under a collapsed root, so the call meets hidden ancestors and a view
    // without height at once.
    Tree->EnsureVisible(made[6]);
    Tree->SelectAll();
    Tree->SetVPosition(3);
    EXPECT_EQ(Tree->GetFocused(), made[4]);
    // One row is allowed, since the tree may keep a cut-off row even with no height.
    EXPECT_LE(Tree->GetView()->GetVisibleList().GetCount(), 1);
    EXPECT_EQ(Tree->GetView()->GetWidth(), 0);
    Tree->SetBounds(10, 10, 200, 100);
    GuiTest::PumpUntilIdle();
    EXPECT_GT(Tree->GetView()->GetVisibleList().GetCount(), 1);
}

TEST_F(ClTreeShown, TheLastCutOffRowScrollsIntoViewWhenFocused) {
    // Row 5 begins at 85 and shows 15 of its 17 pixels.
    std::vector<TClTreeItem*> made = Fill(Tree, 30, 0);
    GuiTest::PumpUntilIdle();
    // Makes sure that made[5] really is the cut-off row before the scrolling is checked.
    ASSERT_EQ(Tree->GetView()->GetVisibleList().Last(), made[5]);
    Tree->SetFocused(made[5]);
    // The tree moves by one row and no further: rows 1 to 5 then fit as a whole.
    EXPECT_EQ(Tree->GetTopIndex(), 1);
}

TEST_F(ClTreeShown, EnsureVisibleMakesTheItemTheTopOrTheLastRow) {
    std::vector<TClTreeItem*> made = Fill(Tree, 10, 4);
    GuiTest::PumpUntilIdle();
    // Each root takes five places in the list, itself and four children. So 7 * 5 = 35 is R7, and
    // 2 further on is its second child.
    TClTreeItem* target = made[7 * 5 + 2]; // R7.1, under a collapsed root
    Tree->EnsureVisible(target);
    // An item under a closed root has no row, so EnsureVisible opens the ancestors before it
    // scrolls.
    EXPECT_TRUE(made[35]->IsExpanded());
    EXPECT_EQ(Tree->GetTopItem(), target);
    Tree->SetVPosition(0);
    Tree->EnsureVisibleBottom(made[45]); // R9
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Tree->IsInView(made[45]));
    // Five whole rows fit, so the top is four above the target. With R7 open, R9 is at visible
    // index 9 + 4 = 13, and the top at 9.
    EXPECT_EQ(Tree->GetTopIndex(), made[45]->GetVisIndex() - 5 + 1);
    // Null is an error here, while EnsureVisible takes null and does nothing.
    EXPECT_THROW(Tree->SetTopItem(nullptr), EClTreeError);
}

// A handler that deletes the item it was handed leaves a sound tree: the deletion waits until the
// tree is done with the item, then moves focus and selection on as any deletion does.
TEST_F(ClTreeShown, HandlersThatDeleteTheItemTheyWereHanded) {
    std::vector<TClTreeItem*> made = Fill(Tree, 4, 0);
    GuiTest::PumpUntilIdle();
    bool once = true;
    Tree->SetOnItemSelectedChange([&](TObject*, TClTreeItem* Item) {
        // The exchange lets the first event alone delete. Moving the selection on to another item
        // raises the event again, and without this the next item would go as well.
        if (std::exchange(once, false)) Item->Delete();
    });
    Tree->SetFocused(made[1]);
    Tree->SetOnItemSelectedChange(nullptr);
    EXPECT_EQ(Tree->GetItems()->GetCount(), 3);
    EXPECT_EQ(Tree->GetItems()->CheckIntegrity(), "");
    // The row after the deleted one takes over both the focus and the selection.
    EXPECT_EQ(Tree->GetFocused(), made[2]);
    EXPECT_EQ(SelectionOf(Tree), "R2");

    once = true;
    // This event comes before the focus moves. The item may be null when the focus goes to
    // nothing, so that is checked first.
    Tree->SetOnChanging([&](TObject*, TClTreeItem* Item, bool&) {
        if (Item && std::exchange(once, false)) Item->Delete();
    });
    Tree->SetFocused(made[0]);
    Tree->SetOnChanging(nullptr);
    EXPECT_EQ(Tree->GetItems()->GetCount(), 2);
    EXPECT_EQ(Tree->GetItems()->CheckIntegrity(), "");
    // R0 is gone before it could take the focus, so the focus is on R2, where it was before.
    EXPECT_EQ(Tree->GetFocused(), made[2]);

    once = true;
    Tree->SetOnItemFocused([&](TObject*) {
        // This event hands over no item, so the handler asks the tree which one has the focus.
        if (TClTreeItem* focused = Tree->GetFocused(); focused && std::exchange(once, false))
            focused->Delete();
    });
    Tree->SetFocused(made[3]);
    Tree->SetOnItemFocused(nullptr);
    EXPECT_EQ(Tree->GetItems()->GetCount(), 1);
    // R3 was the last row and has none after it, so the focus goes back to the row before.
    EXPECT_EQ(Tree->GetFocused(), made[2]);
    EXPECT_EQ(Tree->GetItems()->CheckIntegrity(), "");
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Tree->GetView()->GetVisibleList().GetCount(), 1);
}

TEST_F(ClTreeShown, ClearingFromAHandlerWhileFocusing) {
    std::vector<TClTreeItem*> made = Fill(Tree, 3, 3);
    // Clear removes the focused item and its ancestors while SetFocused is still at work on it, so
    // SetFocused must not rely on the item once the handler has returned.
    Tree->SetOnItemFocused([this](TObject*) { Tree->GetItems()->Clear(); });
    Tree->SetFocused(made[5]);
    Tree->SetOnItemFocused(nullptr);
    EXPECT_EQ(Tree->GetItems()->GetCount(), 0);
    EXPECT_EQ(Tree->GetFocused(), nullptr);
    EXPECT_EQ(Tree->GetSelCount(), 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Tree->GetView()->GetVisibleList().GetCount(), 0);
}

TEST_F(ClTreeShown, ColumnsShowOnlyWithSections) {
    // Without a section the request is refused and not kept for later, so it has to be made again
    // once there is one.
    Tree->SetShowColumns(true);
    EXPECT_FALSE(Tree->GetShowColumns());
    Tree->GetHeaderSections()->AddSection()->SetText(u"Time");
    Tree->SetShowColumns(true);
    EXPECT_TRUE(Tree->GetShowColumns());
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Tree->GetHeader()->GetVisible());
    // The view moves down to begin right below the header.
    EXPECT_EQ(Tree->GetView()->GetTop(), Tree->GetHeader()->GetHeight());
    // The one section has index 0. An index past the end, and a negative one, both leave the
    // column at 0.
    Tree->SetMainTreeColumn(5);
    EXPECT_EQ(Tree->GetMainTreeColumn(), 0);
    Tree->SetMainTreeColumn(-1);
    EXPECT_EQ(Tree->GetMainTreeColumn(), 0);
}

TEST_F(ClTreeShown, DestroyingATreeWithHandlersRaisesNoFocusEvents) {
    Fill(Tree, 3, 3);
    // The focus is set before the handlers, so any event counted below can come only from the
    // destruction.
    Tree->SetFocused(Tree->GetItems()->GetItem(2));
    int focusEvents = 0, changing = 0;
    Tree->SetOnItemFocused([&](TObject*) { ++focusEvents; });
    Tree->SetOnChanging([&](TObject*, TClTreeItem*, bool&) { ++changing; });
    delete Tree;
    // TearDown deletes the form. The tree has left its owner by being deleted, and the pointer is
    // cleared so that nothing uses it again.
    Tree = nullptr;
    EXPECT_EQ(focusEvents, 0);
    EXPECT_EQ(changing, 0);
}

// On a shown tree, a chain of single children 100,000 levels deep (a call per level would overflow an
// 8 MiB stack) goes out with RemoveItem, each item reported and the focus passed on, and, put back, with
// Clear; the rows follow.
TEST_F(ClTreeShown, AChainOfAHundredThousandLevelsDeepIsRemovedAndCleared) {
    constexpr int Depth = 100000;
    TClTreeItems* items = Tree->GetItems();
    // Made apart and attached in one step: adding item by item holds every ancestor of each.
    std::vector<TClTreeItem*> chain{items->CreateItem(Tree)};
    chain.front()->NewStaticData();
    for (int i = 1; i < Depth; ++i) {
        chain.push_back(items->CreateItem(Tree));
        // The new item is already at the back of the vector, so the second to last is its parent.
        chain[chain.size() - 2]->AddChild(chain.back());
    }
    TClTreeItem* top = chain.front();
    // One call brings in the top with all that hangs below it. The item count must then cover the
    // whole chain and not just the top.
    items->AddExistingItem(top, nullptr);
    items->AddChild(nullptr, u"after");
    // The focus is put on the item about to be removed, so that the removal has to hand it on.
    Tree->SetFocused(top);
    Pump();
    ASSERT_EQ(items->GetCount(), Depth + 1);
    // The chain is closed, so it shows as one row, with "after" as the other.
    EXPECT_EQ(Tree->GetView()->GetVisibleList().GetCount(), 2);
    int reported = 0;
    Tree->SetOnItemDeletion([&](TObject*, TClTreeItem*) { ++reported; });
    // RemoveItem takes the chain out of the tree without destroying it, which is why the same
    // pointer can be added again below. Each of its items is still reported as going.
    items->RemoveItem(top);
    EXPECT_EQ(reported, Depth);
    EXPECT_EQ(items->GetCount(), 1);
    EXPECT_EQ(Name(Tree->GetFocused()), "after");
    EXPECT_EQ(items->CheckIntegrity(), "");
    Pump();
    EXPECT_EQ(Tree->GetView()->GetVisibleList().GetCount(), 1);
    items->AddExistingItem(top, nullptr);
    EXPECT_EQ(items->GetCount(), Depth + 1);
    reported = 0;
    items->Clear();
    // Clear reports the whole chain and the item "after" as well.
    EXPECT_EQ(reported, Depth + 1);
    EXPECT_EQ(items->GetCount(), 0);
    EXPECT_EQ(items->CheckIntegrity(), "");
    Pump();
    EXPECT_EQ(Tree->GetView()->GetVisibleList().GetCount(), 0);
}

// The hook that notes the parent form's sizing exists as soon as the tree has a form, before any window
// is made or painted; it watches only while DoubleBuffered is on, follows the tree to another form
// (also when a container moves it there), and goes when the tree has no form.
TEST(ClTreeFormHook, FollowsTheParentFormWithoutAPaint) {
    // Locals are destroyed in reverse order: the tree goes first, then the panel, then the two
    // forms, so a child is gone before its parent.
    std::unique_ptr<TForm> first = ControlTest::NewBorderlessForm(Types::Bounds(40, 40, 300, 200));
    std::unique_ptr<TForm> second = ControlTest::NewBorderlessForm(Types::Bounds(80, 80, 300, 200));
    auto panel = std::make_unique<TPanel>(nullptr);
    panel->SetParent(first.get());
    auto tree = std::make_unique<TClTree>(nullptr);
    EXPECT_EQ(tree->GetFormHook(), nullptr);
    // Whether a sizing of the form reaches the tree.
    auto noted = [&](TForm* Form) {
        // The messages that begin and end a sizing are sent by hand. The state is read between
        // them, and the end must clear it whether or not the beginning was noticed.
        Form->Perform(WM_ENTERSIZEMOVE, 0, 0);
        bool sizing = tree->GetFrameState().FormSizing;
        Form->Perform(WM_EXITSIZEMOVE, 0, 0);
        EXPECT_FALSE(tree->GetFrameState().FormSizing);
        return sizing;
    };
    // Null stands for a tree without a hook, so the checks below need no test of their own for
    // that.
    auto hookedTo = [&]() -> TControl* {
        return tree->GetFormHook() ? tree->GetFormHook()->GetControl() : nullptr;
    };

    tree->SetParent(panel.get());
    // The tree's parent is the panel, but the hook is on the form above it.
    EXPECT_EQ(hookedTo(), first.get());
    EXPECT_TRUE(tree->GetFormHook()->GetActive());
    EXPECT_FALSE(tree->HandleAllocated());
    EXPECT_TRUE(noted(first.get()));
    EXPECT_FALSE(noted(second.get()));

    // The hook object stays and is merely switched off, so switching double buffering on again
    // needs no new parent.
    tree->SetDoubleBuffered(false);
    EXPECT_FALSE(tree->GetFormHook()->GetActive());
    EXPECT_FALSE(noted(first.get()));
    tree->SetDoubleBuffered(true);
    EXPECT_TRUE(noted(first.get()));

    tree->SetParent(second.get());
    EXPECT_EQ(hookedTo(), second.get());
    EXPECT_TRUE(noted(second.get()));
    EXPECT_FALSE(noted(first.get()));
    // Without a parent there is no form to watch, so the hook itself is gone, not just inactive.
    tree->SetParent(nullptr);
    EXPECT_EQ(tree->GetFormHook(), nullptr);
    EXPECT_FALSE(noted(second.get()));

    // The container moves to the other form: the old form's sizing is no longer the tree's, and the
    // tree's window, when it is made, binds the hook to the new form.
    tree->SetParent(panel.get());
    EXPECT_EQ(hookedTo(), first.get());
    // The tree's own parent does not change here, it is still the panel. The old form must drop
    // out right away, while the new one is checked once the window is made.
    panel->SetParent(second.get());
    EXPECT_FALSE(noted(first.get()));
    tree->HandleNeeded();
    EXPECT_EQ(hookedTo(), second.get());
    EXPECT_TRUE(noted(second.get()));
    EXPECT_FALSE(noted(first.get()));
}

// Painting leaves the hook as the tree's place made it.
TEST_F(ClTreeShown, PaintingLeavesTheFormHookAlone) {
    TClHook* hook = Tree->GetFormHook();
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook->GetControl(), Form);
    ControlTest::PaintNow(Tree);
    // The same pointer shows that painting neither drops the hook nor replaces it with a new one.
    EXPECT_EQ(Tree->GetFormHook(), hook);
    Tree->SetDoubleBuffered(false);
    ControlTest::PaintNow(Tree);
    EXPECT_EQ(Tree->GetFormHook(), hook);
    // The hook was switched off with double buffering, and the paint after that must not switch it
    // on again.
    EXPECT_FALSE(hook->GetActive());
}

} // namespace
} // namespace cltree_control_test
