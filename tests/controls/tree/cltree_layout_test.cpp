// The tree's layout, frame and keyboard: the custom bars and the border's room, when the horizontal
// bar shows, the hit test of the frame, the view's keys as one table, and the tree's relays of the
// view's mouse positions.
#include "cltree_control_fixture.h"

#include "platform/gui/winuser.h"

#include <algorithm>

namespace cltree_layout_test {

using namespace ClTreeTest;

namespace {

// A tree with its default border (bsSingle) and custom bars on a shown form.
class ClTreeFramed : public ControlTest::ControlOnFormTest<TClTree> {
protected:
    ClTreeFramed() : ControlOnFormTest(Types::Bounds(10, 10, 200, 150), Types::Bounds(40, 40, 300, 240)) {}
    // The base SetUp comes first because Tree is copied from Control after it. Tests that set
    // properties later therefore do so on a visible tree and pump the messages before they
    // measure.
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Tree = Control;
        Show();
    }
    TClTree* Tree = nullptr;
};

TEST_F(ClTreeFramed, AThousandRowsShowTheVerticalBarAndTheBorderTakesTheEdgeSize) {
    // EdgeX and EdgeY are the border's thickness on one side, so the client area is expected to
    // lose twice each of them.
    struct Case {
        bool Ctl3D;
        int EdgeX, EdgeY;
    };
    const Case cases[] = {
        {true, Windows::GetSystemMetrics(SM_CXEDGE), Windows::GetSystemMetrics(SM_CYEDGE)},
        {false, Windows::GetSystemMetrics(SM_CXBORDER), Windows::GetSystemMetrics(SM_CYBORDER)},
    };
    // The tree is filled once and both cases use the same rows, so the second case also checks
    // that switching Ctl3D off on a filled tree gives the width of the edge back.
    Fill(Tree, 1000, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ctl3D ? "Ctl3D" : "no Ctl3D");
        Tree->SetCtl3D(c.Ctl3D);
        GuiTest::PumpUntilIdle();
        ASSERT_TRUE(Tree->GetUseCustomScrollBars());
        EXPECT_EQ(Tree->GetClientWidth(), Tree->GetWidth() - 2 * c.EdgeX);
        EXPECT_EQ(Tree->GetClientHeight(), Tree->GetHeight() - 2 * c.EdgeY);
        EXPECT_TRUE(Tree->GetVertScrollBarShown());
        EXPECT_FALSE(Tree->GetHorzScrollBarShown());
        TClScrollBar* bar = Tree->GetVScrollBar();
        ASSERT_TRUE(bar->GetVisible());
        // The bar runs down the right of the client area; the view has the rest.
        EXPECT_EQ(bar->GetBoundsRect().Right, Tree->GetClientWidth());
        EXPECT_EQ(bar->GetBoundsRect().Bottom, Tree->GetClientHeight());
        EXPECT_EQ(Tree->GetView()->GetBoundsRect().Right, bar->GetLeft());
        // Max is the index of the last row, not the number of rows: 1000 rows give 999.
        EXPECT_EQ(bar->GetMax(), 999);
        // A page is one row less than the view shows, the same step the Page Up and Page Down
        // cases below count with.
        EXPECT_EQ(bar->GetPage(), Tree->GetView()->GetVisCount() - 1);
        // Where the window's own bar would lie there is only border.
        TRect window;
        Windows::GetWindowRect(Tree->GetHandle(), window);
        // The hit test takes screen coordinates. Right is exclusive, so Right - 1 is the window's
        // last pixel column, and 40 pixels down is clear of the top corner. A window with its own
        // vertical bar would answer HTVSCROLL near this edge; HTBORDER shows that the custom bar
        // is a control inside the client area.
        LRESULT hit = Windows::SendMessage(
            Tree->GetHandle(), WM_NCHITTEST, 0,
            MAKELPARAM(static_cast<uint16_t>(window.Right - 1), static_cast<uint16_t>(window.Top + 40)));
        EXPECT_EQ(hit, HTBORDER);
    }
}

TEST_F(ClTreeFramed, WithoutFlatTheCustomBarsTreeDrawsASunkenBorderWhateverTheTypesSay) {
    // Pumping first lets a pending repaint reach the window before it is read. The whole window is
    // read, not just its client area, and the crop keeps the top two pixel rows, where the edge's
    // two lines lie.
    auto border = [&] {
        GuiTest::PumpUntilIdle();
        GuiTest::TPixels all = GuiTest::ReadWindow(Tree->GetHandle());
        return all.Crop(TRect{0, 0, all.Width, 2});
    };
    ASSERT_FALSE(Tree->GetFlat());
    GuiTest::TPixels sunken = border();
    // The two lines of the sunken edge differ.
    EXPECT_NE(sunken.At(5, 0), sunken.At(5, 1));
    // Both types are set, so the outcome does not depend on whether the tree counts as active
    // while its pixels are read.
    Tree->SetActiveBorderType(fbtRaised);
    Tree->SetInactiveBorderType(fbtRaised);
    EXPECT_EQ(border(), sunken);
    // The counterpart of the check above: with the same types set, Flat changes the pixels, so the
    // equality before it did not come from a comparison blind to the border.
    Tree->SetFlat(true);
    EXPECT_NE(border(), sunken);
}

TEST_F(ClTreeFramed, WithoutTheCustomBarsTheWindowsOwnBarsScroll) {
    Fill(Tree, 1000, 0);
    Tree->SetUseCustomScrollBars(false);
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(Tree->GetVScrollBar()->GetVisible());
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    // This asks the window itself for its bar, not the custom control, which the line above found
    // hidden.
    ASSERT_TRUE(Windows::GetScrollInfo(Tree->GetHandle(), SB_VERT, info));
    EXPECT_EQ(info.nMax, 999);
    int edge = Windows::GetSystemMetrics(SM_CXEDGE);
    // The window's own bar lies outside the client area, so its width comes off along with both
    // edges. With the custom bars only the edges come off, as the bar then lies inside.
    EXPECT_EQ(Tree->GetClientWidth(), Tree->GetWidth() - 2 * edge - Windows::GetSystemMetrics(SM_CXVSCROLL));
    // One line down from the top takes the top row from 0 to 1.
    Windows::SendMessage(Tree->GetHandle(), WM_VSCROLL, SB_LINEDOWN, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Tree->GetTopIndex(), 1);
}

TEST_F(ClTreeFramed, BorderSidesLeftOutGiveTheirRoomBack) {
    // With only left and top kept, one edge comes off in each direction instead of two.
    Tree->SetBorderSides(TClBorderSides{ebsLeft, ebsTop});
    GuiTest::PumpUntilIdle();
    int cx = Windows::GetSystemMetrics(SM_CXEDGE), cy = Windows::GetSystemMetrics(SM_CYEDGE);
    EXPECT_EQ(Tree->GetClientWidth(), Tree->GetWidth() - cx);
    EXPECT_EQ(Tree->GetClientHeight(), Tree->GetHeight() - cy);
    // The sides still name left and top here, but without a border style they take no room.
    Tree->SetBorderStyle(bsNone);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Tree->GetClientWidth(), Tree->GetWidth());
}

TEST_F(ClTreeFramed, TheHorizontalBarShowsForContentTwoPixelsWider) {
    Fill(Tree, 3, 0);
    TClHeaderSection* section = Tree->GetHeader()->GetSections()->AddSection();
    Tree->SetShowColumns(true);
    GuiTest::PumpUntilIdle();
    // A vertical bar would take width from the view, and the width measured next serves all the
    // cases.
    ASSERT_FALSE(Tree->GetVertScrollBarShown());
    int32_t width = Tree->GetView()->GetWidth();
    struct Case {
        int32_t Extra;
        bool Shown;
    };
    // The order goes hidden, shown, hidden, so the last case also checks that a bar already
    // showing goes away again. One pixel too wide is let pass, two are not.
    for (Case c : {Case{1, false}, Case{2, true}, Case{0, false}}) {
        SCOPED_TRACE(c.Extra);
        section->SetWidth(width + c.Extra);
        Tree->UpdateScrollBars();
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(Tree->GetHorzScrollBarShown(), c.Shown);
        EXPECT_EQ(Tree->GetHScrollBar()->GetVisible(), c.Shown);
    }
}

TEST_F(ClTreeFramed, ForcedBarsShowWithNothingToScrollAndTheTreePaintsTheirCorner) {
    Fill(Tree, 2, 0);
    Tree->SetForcedScrollBars(ssBoth);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(Tree->GetVertScrollBarShown());
    EXPECT_TRUE(Tree->GetHorzScrollBarShown());
    TClScrollBar* v = Tree->GetVScrollBar();
    TClScrollBar* h = Tree->GetHScrollBar();
    // The positions compared below say something about the layout only while both bars are
    // visible.
    ASSERT_TRUE(v->GetVisible() && h->GetVisible());
    // The range is empty although the tree has two rows: both fit, so Max is 0 rather than the
    // last index, 1.
    EXPECT_EQ(v->GetMax(), 0);
    EXPECT_EQ(v->GetPage(), 1);
    EXPECT_EQ(h->GetMax(), 0);
    // The square between the bars is the tree's own, filled with the vertical bar's colour.
    EXPECT_EQ(h->GetBoundsRect().Right, v->GetLeft());
    EXPECT_EQ(v->GetBoundsRect().Bottom, h->GetTop());
    GuiTest::TPixels client = GuiTest::ReadWindow(Tree->GetHandle(), true);
    // Two pixels in from the square's corner, so the sample does not sit on the edge of either
    // bar.
    EXPECT_EQ(client.At(v->GetLeft() + 2, h->GetTop() + 2), ControlTest::Rgb(v->GetColor()));
}

TEST_F(ClTreeFramed, TheVerticalBarSidesWithTheTextUnlessOpposite) {
    Fill(Tree, 100, 0);
    struct Case {
        bool RightAligned, Opposite, Left;
    };
    // The bar is on the left just when the two flags differ: right-aligned text alone moves it
    // there, and Opposite on top of that brings it back to the right. Both flags are set in each
    // case, so the order does not matter.
    for (Case c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false},
                   Case{false, true, true}}) {
        SCOPED_TRACE(std::to_string(c.RightAligned) + std::to_string(c.Opposite));
        Tree->SetRightAlignedText(c.RightAligned);
        Tree->SetScrollbarOpposite(c.Opposite);
        GuiTest::PumpUntilIdle();
        TClScrollBar* v = Tree->GetVScrollBar();
        ASSERT_TRUE(v->GetVisible());
        if (c.Left) {
            EXPECT_EQ(v->GetLeft(), 0);
            // With the bar on the left the view starts after it; otherwise the view starts at 0
            // and the bar takes the right end.
            EXPECT_EQ(Tree->GetView()->GetLeft(), v->GetWidth());
        } else {
            EXPECT_EQ(v->GetBoundsRect().Right, Tree->GetClientWidth());
            EXPECT_EQ(Tree->GetView()->GetLeft(), 0);
        }
    }
}

// ----- Keyboard ----------------------------------------------------------------------------------------

// Roots R0..R29, each with two collapsed children, in a multi-select tree in the usual mode.
class ClTreeKeys : public ClTreeShown {
protected:
    void SetUp() override {
        ClTreeShown::SetUp();
        Items = Fill(Tree, 30, 2);
        GuiTest::PumpUntilIdle();
        // Key posts its messages to the view's window, so the focus goes to the view and not to
        // the tree around it.
        Tree->GetView()->SetFocus();
        GuiTest::PumpUntilIdle();
    }
    TClTreeItem* Item(const std::string& Text) {
        // The whole name has to match, so "R5" does not find "R5.0". A name that no item has gives
        // null, which the callers pass on or dereference unchecked, so ask for names from R0 to
        // R29 or their children.
        for (TClTreeItem* item : Items)
            if (Name(item) == Text) return item;
        return nullptr;
    }
    // R5 focused, selected alone and the anchor; everything collapsed; the top row R0.
    void Reset() {
        Tree->FullCollapse();
        Tree->DeselectAll();
        // Going through null makes the focus on R5 a change even when the case before ended there.
        Tree->SetFocused(nullptr);
        Tree->SetFocused(Item("R5"));
        Tree->SetSelected(Item("R5"));
        // This comes after the focus and the selection, so that a scroll caused by either does not
        // stay.
        Tree->SetVPosition(0);
        GuiTest::PumpUntilIdle();
    }
    void Key(uint16_t VirtualKey, bool Shift, bool Ctrl) {
        HWND view = Tree->GetView()->GetHandle();
        // The modifiers go down before the key and up after it, in reverse order. They are
        // released at the end of each call, so two keys with Shift are two separate chords, and a
        // range has to grow from an anchor that outlives the release.
        if (Shift) GuiTest::PostKey(view, WM_KEYDOWN, VK_SHIFT);
        if (Ctrl) GuiTest::PostKey(view, WM_KEYDOWN, VK_CONTROL);
        GuiTest::PostKey(view, WM_KEYDOWN, VirtualKey);
        GuiTest::PostKey(view, WM_KEYUP, VirtualKey);
        if (Ctrl) GuiTest::PostKey(view, WM_KEYUP, VK_CONTROL);
        if (Shift) GuiTest::PostKey(view, WM_KEYUP, VK_SHIFT);
        GuiTest::PumpUntilIdle();
    }
    // The selected items' names in tree order.
    std::string Selection() {
        std::string s;
        // Items holds the children as well, so selected items under a closed root are listed
        // although they show no row.
        for (TClTreeItem* item : Items)
            if (item->GetSelected()) s += (s.empty() ? "" : " ") + Name(item);
        return s;
    }
    std::vector<TClTreeItem*> Items;
};

TEST_F(ClTreeKeys, TheKeysMoveTheFocusSelectExpandAndCollapse) {
    const int page = Tree->GetView()->GetVisCount() - 1;
    // With a page of one row, Page Down could not be told from Down. The table also needs 5 + page
    // to stay below 30, or the expected root would not exist.
    ASSERT_GT(page, 1);
    auto root = [](int I) { return "R" + std::to_string(I); };
    // A Shift range takes in the collapsed children between its ends.
    auto range = [&](int From, int To) {
        // range(5, 7) gives "R5 R5.0 R5.1 R6 R6.0 R6.1 R7". The last root comes without its
        // children, as they lie past the end of the range.
        std::string s;
        for (int i = From; i <= To; ++i)
            s += (s.empty() ? "" : " ") + root(i) + (i < To ? " " + root(i) + ".0 " + root(i) + ".1" : "");
        return s;
    };
    // Shift and Ctrl hold for all of a case's Keys. Selected has the form Selection returns, and
    // R5Expanded is checked in the cases that only move the focus too.
    struct Case {
        const char* Name;
        std::vector<uint16_t> Keys;
        bool Shift, Ctrl;
        std::string Focused, Selected;
        bool R5Expanded;
    };
    // A plain key takes the selection along, Shift selects from the anchor R5 to the new focus,
    // and Ctrl moves the focus and leaves R5 selected. Page Up stops at the first row: a page of 8
    // would give 5 - 8 = -3, which becomes R0. Right opens a closed item and enters an open one;
    // Left closes an open item, but from a child it goes to the parent and leaves that open.
    const Case cases[] = {
        {"down", {VK_DOWN}, false, false, "R6", "R6", false},
        {"up", {VK_UP}, false, false, "R4", "R4", false},
        {"shift down", {VK_DOWN, VK_DOWN}, true, false, "R7", range(5, 7), false},
        {"shift up", {VK_UP}, true, false, "R4", range(4, 5), false},
        {"ctrl down", {VK_DOWN, VK_DOWN}, false, true, "R7", "R5", false},
        {"ctrl up", {VK_UP}, false, true, "R4", "R5", false},
        {"home", {VK_HOME}, false, false, "R0", "R0", false},
        {"shift home", {VK_HOME}, true, false, "R0", range(0, 5), false},
        {"ctrl home", {VK_HOME}, false, true, "R0", "R5", false},
        {"end", {VK_END}, false, false, "R29", "R29", false},
        {"shift end", {VK_END}, true, false, "R29", range(5, 29), false},
        {"ctrl end", {VK_END}, false, true, "R29", "R5", false},
        {"page down", {VK_NEXT}, false, false, root(5 + page), root(5 + page), false},
        {"shift page down", {VK_NEXT}, true, false, root(5 + page), range(5, 5 + page), false},
        {"ctrl page down", {VK_NEXT}, false, true, root(5 + page), "R5", false},
        {"page up",
         {VK_PRIOR},
         false,
         false,
         root(std::max(0, 5 - page)),
         root(std::max(0, 5 - page)),
         false},
        {"shift page up",
         {VK_PRIOR},
         true,
         false,
         root(std::max(0, 5 - page)),
         range(std::max(0, 5 - page), 5),
         false},
        {"keypad plus", {VK_ADD}, false, false, "R5", "R5", true},
        {"keypad plus, minus", {VK_ADD, VK_SUBTRACT}, false, false, "R5", "R5", false},
        {"right opens", {VK_RIGHT}, false, false, "R5", "R5", true},
        {"right twice enters", {VK_RIGHT, VK_RIGHT}, false, false, "R5.0", "R5.0", true},
        {"right, left closes", {VK_RIGHT, VK_LEFT}, false, false, "R5", "R5", false},
        {"into, left to parent", {VK_RIGHT, VK_RIGHT, VK_LEFT}, false, false, "R5", "R5", true},
        {"down on an open item", {VK_ADD, VK_DOWN}, false, false, "R5.0", "R5.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the same state, so cases can be added or moved freely.
        Reset();
        for (uint16_t key : c.Keys)
            Key(key, c.Shift, c.Ctrl);
        EXPECT_EQ(Name(Tree->GetFocused()), c.Focused);
        EXPECT_EQ(Selection(), c.Selected);
        EXPECT_EQ(Item("R5")->IsExpanded(), c.R5Expanded);
        // The focused row is on screen.
        EXPECT_TRUE(Tree->IsInView(Tree->GetFocused()));
        // A modifier left down would turn the next case's plain keys into Shift or Ctrl ones.
        EXPECT_TRUE(GuiTest::KeysDown().empty());
    }
}

TEST_F(ClTreeKeys, TheEndScrollsTheLastRowIntoViewAndTheAfterSelectionEventComesOnce) {
    Reset();
    int after = 0;
    // The handler is set after Reset, whose own changes of the selection are thus not counted.
    Tree->SetOnAfterSelectionChange([&](TObject*) { ++after; });
    Key(VK_END, false, false);
    EXPECT_EQ(after, 1);
    EXPECT_GT(Tree->GetTopIndex(), 0);
    // The bar's position is the index of the top row, so the two have to move together.
    EXPECT_EQ(Tree->GetVScrollBar()->GetPosition(), Tree->GetTopIndex());
    // Down on the last row keeps the focus there and changes nothing.
    Key(VK_DOWN, false, false);
    EXPECT_EQ(Name(Tree->GetFocused()), "R29");
    EXPECT_EQ(after, 1);
}

TEST_F(ClTreeKeys, BackspaceSpaceAndTheKeypadsStarAndSlash) {
    Reset();
    // The first Right opens R5, the second enters its first child.
    Key(VK_RIGHT, false, false);
    Key(VK_RIGHT, false, false);
    ASSERT_EQ(Name(Tree->GetFocused()), "R5.0");
    // Backspace goes to the parent and leaves it open.
    Key(VK_BACK, false, false);
    EXPECT_EQ(Name(Tree->GetFocused()), "R5");
    EXPECT_TRUE(Item("R5")->IsExpanded());
    Key(VK_DIVIDE, false, false);
    EXPECT_FALSE(Item("R5")->IsExpanded());
    Key(VK_MULTIPLY, false, false);
    EXPECT_TRUE(Item("R5")->IsExpanded());
    // Space makes the focused item the one selected, Ctrl+Space turns its selection round; each tells
    // at once and again at the end.
    Reset();
    // This moves the selection off the focused R5, so that Space has something to replace. The
    // counter is set up after it and does not count it.
    Tree->SelectRange(Item("R6"), Item("R7"));
    int after = 0;
    Tree->SetOnAfterSelectionChange([&](TObject*) { ++after; });
    Key(VK_SPACE, false, false);
    EXPECT_EQ(Selection(), "R5");
    EXPECT_EQ(after, 2);
    Key(VK_SPACE, false, true);
    EXPECT_EQ(Selection(), "");
    Key(VK_SPACE, false, true);
    EXPECT_EQ(Selection(), "R5");
}

TEST_F(ClTreeKeys, InTheSimpleModeArrowsLeaveTheSelectionAndSpaceTurnsItRound) {
    // The mode is set before Reset, so the starting selection of R5 is made in the mode under
    // test.
    Tree->SetSelectionMode(smSimple);
    Reset();
    Key(VK_DOWN, false, false);
    Key(VK_DOWN, false, false);
    EXPECT_EQ(Name(Tree->GetFocused()), "R7");
    EXPECT_EQ(Selection(), "R5");
    Key(VK_SPACE, false, false);
    EXPECT_EQ(Selection(), "R5 R7");
    Key(VK_UP, false, false);
    Key(VK_SPACE, false, false);
    // R6 was added last but stands in the middle, because Selection lists by tree order and not by
    // the order of selecting.
    EXPECT_EQ(Selection(), "R5 R6 R7");
    Key(VK_SPACE, false, false);
    EXPECT_EQ(Selection(), "R5 R7");
}

TEST_F(ClTreeKeys, AKeyDownHandlerThatClearsTheKeyStopsTheNavigation) {
    Reset();
    // The key comes by reference, so the 0 written here is what the navigation sees. The parameter
    // hides the fixture's Key inside the handler. The sender is the tree, although the message
    // went to the view.
    Tree->SetOnKeyDown([&](TObject* Sender, uint16_t& Key, TShiftState) {
        EXPECT_EQ(Sender, Tree);
        Key = 0;
    });
    Key(VK_DOWN, false, false);
    EXPECT_EQ(Name(Tree->GetFocused()), "R5");
}

TEST_F(ClTreeKeys, DisabledRowsAreSteppedOver) {
    Reset();
    Item("R6")->SetEnabled(false);
    Key(VK_DOWN, false, false);
    EXPECT_EQ(Name(Tree->GetFocused()), "R7");
    // End looks back up from the last row when that is disabled. R28 is closed, so its children
    // show no rows and the next row above R29 is R28 itself.
    Item("R29")->SetEnabled(false);
    Key(VK_END, false, false);
    EXPECT_EQ(Name(Tree->GetFocused()), "R28");
}

// ----- Relays ------------------------------------------------------------------------------------------

TEST_F(ClTreeFramed, TheViewsMousePositionsArriveInTreeCoordinates) {
    Fill(Tree, 3, 0);
    Tree->GetHeader()->GetSections()->AddSection()->SetWidth(120);
    Tree->SetShowColumns(true);
    GuiTest::PumpUntilIdle();
    int32_t headerHeight = Tree->GetHeader()->GetHeight();
    // With a header of no height, tree and view coordinates would agree and the check of Y would
    // prove nothing.
    ASSERT_GT(headerHeight, 0);
    // Neither value can come from the press at 0, 0, so a handler that was not called shows up in
    // the checks.
    TPoint at{-1, -1};
    TObject* sender = nullptr;
    Tree->SetOnMouseDown([&](TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
        sender = Sender;
        at = TPoint{X, Y};
    });
    // The view's top left corner is X 0 in the tree, as the border lies outside the client area,
    // and Y is the header's height: under a header of 20 pixels, 0, 0 arrives as 0, 20.
    GuiTest::PostMouse(Tree->GetView()->GetHandle(), WM_LBUTTONDOWN, 0, 0, MK_LBUTTON);
    GuiTest::PostMouse(Tree->GetView()->GetHandle(), WM_LBUTTONUP, 0, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(sender, Tree);
    EXPECT_EQ(at.X, 0);
    EXPECT_EQ(at.Y, headerHeight);
}

} // namespace
} // namespace cltree_layout_test
