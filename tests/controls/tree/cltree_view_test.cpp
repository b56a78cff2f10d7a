// The tree's view: its rows and positions, paging, the mouse wheel, hit testing of rows and columns,
// and the line hints.
#include "cltree_control_fixture.h"

#include "controls/foundation/clhintwnd.h"
#include "platform/gui/extctrls.h"
#include "platform/gui/gdi.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace cltree_view_test {

using namespace ClTreeTest;

namespace {

// A wheel message to the view, as the window system sends it: keys and delta in WParam, the pointer's
// screen position in LParam.
void Wheel(TClTreeView* View, int Delta, TPoint Client = {5, 5}) {
    TPoint screen = View->ClientToScreen(Client);
    Windows::SendMessage(View->GetHandle(), WM_MOUSEWHEEL,
                         MAKEWPARAM(0, static_cast<uint16_t>(int16_t(Delta))),
                         MAKELPARAM(static_cast<uint16_t>(screen.X), static_cast<uint16_t>(screen.Y)));
}

// Sets the wheel's lines per notch for the life of the object.
class TWheelLines {
public:
    explicit TWheelLines(UINT Lines) : FOld(static_cast<UINT>(GuiTest::DesktopWheelScrollLines())) {
        Windows::SystemParametersInfo(SPI_SETWHEELSCROLLLINES, Lines, nullptr, 0);
    }
    ~TWheelLines() { Windows::SystemParametersInfo(SPI_SETWHEELSCROLLLINES, FOld, nullptr, 0); }

private:
    UINT FOld;
};

std::vector<TClTreeItem*> Rows(TClTreeView* View) {
    std::vector<TClTreeItem*> rows;
    for (int32_t i = 0; i < View->GetVisibleList().GetCount(); ++i)
        rows.push_back(static_cast<TClTreeItem*>(View->GetVisibleList().Get(i)));
    return rows;
}

} // namespace

// ----- Rows and positions ----------------------------------------------------------------------------

TEST_F(ClTreeShown, TenRowsOf17PixelsInAHundredPixelView) {
    std::vector<TClTreeItem*> made = Fill(Tree, 10, 0);
    GuiTest::PumpUntilIdle();
    TClTreeView* view = Tree->GetView();
    ASSERT_EQ(Tree->GetLineHeight(), 17);
    ASSERT_EQ(view->GetHeight(), 100);
    EXPECT_EQ(view->GetVisCount(), 6);
    EXPECT_EQ(view->GetVisCount2(), 5);
    Tree->SetVPosition(99);
    EXPECT_EQ(Tree->GetTopIndex(), 5);
    EXPECT_EQ(Rows(view), std::vector<TClTreeItem*>(made.begin() + 5, made.end()));
    EXPECT_EQ(Tree->GetBottomIndex(), 9);
    EXPECT_EQ(view->GetItemRect(4), (TRect{0, 68, view->GetWidth(), 85}));
    EXPECT_EQ(view->GetItemRect(5), TRect{});
    EXPECT_EQ(view->GetItemAtY(84), made[9]);
    EXPECT_EQ(view->GetItemAtY(85), nullptr);
    EXPECT_EQ(view->GetItemAtY(-1), nullptr);
    Tree->SetVPosition(-3);
    EXPECT_EQ(Tree->GetTopIndex(), 0);
}

TEST_F(ClTreeShown, RowsEndingAtTheBottomEdgeTakeOneMoreRow) {
    Fill(Tree, 20, 0);
    Tree->SetHeight(6 * 17);
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(Tree->GetView()->GetHeight(), 102);
    EXPECT_EQ(Tree->GetView()->GetVisibleList().GetCount(), 7);
    EXPECT_EQ(Tree->GetBottomIndex(), 6);
}

// The visible list walks the tree from its start; at the end of 100,000 expanded items it still holds
// exactly the rows on screen (how fast the jump is, bench/controls/tree measures).
TEST_F(ClTreeShown, JumpToTheEndOfAHundredThousandExpandedItems) {
    TClTreeItems* items = Tree->GetItems();
    items->BeginUpdate();
    for (int r = 0; r < 1000; ++r) {
        TClTreeItem* root = items->AddChild(nullptr, u"day");
        for (int c = 0; c < 99; ++c)
            items->AddChild(root, u"file");
        root->Expand(false);
    }
    items->EndUpdate();
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(items->GetCount(), 100000);
    TClTreeView* view = Tree->GetView();

    Tree->SetVPosition(INT_MAX);

    int32_t top = 100000 - view->GetVisCount() + 1;
    EXPECT_EQ(Tree->GetTopIndex(), top);
    std::vector<TClTreeItem*> expected;
    for (int32_t i = top; i < 100000; ++i)
        expected.push_back(items->GetItem(i));
    EXPECT_EQ(Rows(view), expected);
    EXPECT_EQ(Tree->GetBottomIndex(), 99999);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(view->GetItemAtY(int32_t(i) * 17 + 8), expected[i]);
}

TEST_F(ClTreeShown, PagingOverARowTallerThanTheView) {
    std::vector<TClTreeItem*> made = Fill(Tree, 6, 0);
    made[2]->SetOwnerHeight(false);
    made[2]->SetHeight(150);
    GuiTest::PumpUntilIdle();
    ASSERT_GT(Tree->GetOwnHeightCount(), 0);
    TClTreeView* view = Tree->GetView();
    // From the tall row the page up stays at it; the page down moves on by one row.
    EXPECT_EQ(view->CalcPageUpPos(2), 2);
    Tree->SetVPosition(2);
    ASSERT_EQ(view->GetVisibleList().GetCount(), 1);
    int32_t pos = 0;
    bool change = true;
    view->OnVScroll(Tree->GetVScrollBar(), escPageDown, pos, change);
    EXPECT_EQ(Tree->GetTopIndex(), 3);
    EXPECT_FALSE(change);
    // Short rows: a page up from row 5 reaches back over the rows that fit.
    EXPECT_EQ(view->CalcPageUpPos(5), 3);
    EXPECT_EQ(view->CalcPageDownPos(3), 5);
}

TEST_F(ClTreeShown, AHorizontalRangeNarrowerThanTheViewKeepsLeftPositionAtZero) {
    Fill(Tree, 3, 0);
    GuiTest::PumpUntilIdle();
    ASSERT_LT(Tree->GetView()->GetHRange(), Tree->GetView()->GetWidth());
    Tree->SetLeftPosition(40);
    EXPECT_EQ(Tree->GetLeftPosition(), 0);
}

// ----- The wheel -------------------------------------------------------------------------------------

// A notch of 120 scrolls the setting's lines; parts of a notch scroll what they make up; a setting
// above 120 lines scrolls a row per unit of the delta; the page setting a page per notch, in the
// wheel's direction. Each scroll is followed by one mouse move at the pointer.
TEST_F(ClTreeShown, TheWheelScrollsByTheDesktopsSetting) {
    Fill(Tree, 400, 0);
    GuiTest::PumpUntilIdle();
    TClTreeView* view = Tree->GetView();
    int page = view->GetVisCount() - 1;
    int moves = 0;
    Tree->SetOnMouseMove([&](TObject*, TShiftState, int, int) { ++moves; });
    struct TCase {
        UINT Lines;
        int Delta;
        int Moved; // rows towards the end
    };
    const TCase cases[] = {
        {3, 120, -3},
        {3, -120, 3},
        {3, 40, -1},
        {3, 30, 0},
        {1, -240, 2},
        {121, -120, 120},
        {1000, 2, -2},
        {WHEEL_PAGESCROLL, -120, page},
        {WHEEL_PAGESCROLL, 120, -page},
        {WHEEL_PAGESCROLL, -240, 2 * page},
        {WHEEL_PAGESCROLL, 60, 0},
    };
    for (const TCase& c : cases) {
        TWheelLines lines(c.Lines);
        Tree->SetVPosition(200);
        moves = 0;
        Wheel(view, c.Delta);
        EXPECT_EQ(Tree->GetTopIndex(), 200 + c.Moved) << c.Lines << " lines, delta " << c.Delta;
        EXPECT_EQ(moves, c.Moved != 0 ? 1 : 0) << c.Lines << " lines, delta " << c.Delta;
    }
}

// The wheel's message stops at the view: the tree's wheel events come once per message.
TEST_F(ClTreeShown, TheTreesWheelEventComesOncePerMessage) {
    Fill(Tree, 40, 0);
    GuiTest::PumpUntilIdle();
    Tree->GetView()->SetFocus();
    GuiTest::PumpUntilIdle();
    int events = 0;
    Tree->SetOnMouseWheel([&](TObject* Sender, TShiftState, int Delta, TPoint, bool&) {
        EXPECT_EQ(Sender, Tree);
        EXPECT_EQ(Delta, -120);
        ++events;
    });
    TWheelLines lines(3);
    Wheel(Tree->GetView(), -120);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(Tree->GetTopIndex(), 3);
}

// ----- Hit testing -----------------------------------------------------------------------------------

TEST_F(ClTreeShown, HitTestingFindsRowsColumnsAndTheMainText) {
    std::vector<TClTreeItem*> made = Fill(Tree, 3, 0);
    GuiTest::PumpUntilIdle();
    TClTreeView* view = Tree->GetView();
    // The main text runs from the end of the (empty) button slot to the right end of the text.
    made[1]->SetTextRect(TRect{20, 17, 50, 34});
    TSTItemPart part;
    int32_t column;
    EXPECT_EQ(view->GetItemAt(30, 20, part, column), made[1]);
    EXPECT_EQ(part, ipMainText);
    EXPECT_EQ(view->GetItemAt(17, 20, part, column), made[1]);
    EXPECT_EQ(part, ipMainText);
    EXPECT_EQ(view->GetItemAt(50, 20, part, column), made[1]);
    EXPECT_EQ(part, ipMainText);
    EXPECT_EQ(view->GetItemAt(16, 20, part, column), made[1]);
    EXPECT_EQ(part, ipOutside);
    EXPECT_EQ(view->GetItemAt(51, 20, part, column), made[1]);
    EXPECT_EQ(part, ipOutside);
    EXPECT_EQ(view->GetItemAt(30, 90, part, column), nullptr);
    EXPECT_EQ(part, ipOutside);

    TClHeaderSections* sections = Tree->GetHeaderSections();
    sections->AddSection()->SetWidth(80);
    sections->AddSection()->SetWidth(60);
    Tree->SetShowColumns(true);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(view->GetItemAt(100, 20, part, column), made[1]);
    EXPECT_EQ(part, ipColumn);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(view->GetItemAt(70, 20, part, column), made[1]);
    EXPECT_EQ(part, ipInside);
    EXPECT_EQ(column, 0);
}

// ----- Line hints ------------------------------------------------------------------------------------

class ClTreeHints : public ClTreeShown {
protected:
    void SetUp() override {
        ClTreeShown::SetUp();
        Made = Fill(Tree, 4, 0);
        GuiTest::PumpUntilIdle();
        // Where the main cell put the texts: row 0's runs past the right edge, the others fit.
        int32_t width = Tree->GetView()->GetClientWidth();
        Made[0]->SetTextRect(TRect{20, 0, width + 40, 17});
        for (int i = 1; i < 4; ++i)
            Made[i]->SetTextRect(TRect{20, 17 * i, 40, 17 * i + 17});
        Made[0]->SetText(u"a text far too long for the narrow window of this tree, cut off at its edge");
    }
    TClHintWindow* Hint() { return Tree->GetView()->GetHintWindow(); }
    bool Shown() {
        return Hint() && Hint()->HandleAllocated() && Windows::IsWindowVisible(Hint()->GetHandle());
    }
    std::vector<TClTreeItem*> Made;
};

TEST_F(ClTreeHints, ACutOffTextGetsAHintAFittingOneNone) {
    TClTreeView* view = Tree->GetView();
    view->TryStartHint(30, 25);
    EXPECT_EQ(view->GetHintItem(), nullptr);
    view->TryStartHint(30, 5);
    EXPECT_EQ(view->GetHintItem(), Made[0]);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(Hint()->GetWideCaption(), Made[0]->GetText());
    // Placed over the row, at the text's left edge.
    TPoint origin = view->ClientToScreen(TPoint{20, 0});
    EXPECT_EQ(Hint()->GetLeft(), origin.X);
    EXPECT_EQ(Hint()->GetTop(), origin.Y);
    view->DoHideLineHint();
    EXPECT_EQ(view->GetHintItem(), nullptr);
    EXPECT_FALSE(Shown());
}

TEST_F(ClTreeHints, AnItemsOwnHintShowsItsShortPartEvenWhenItsTextFits) {
    TClTreeView* view = Tree->GetView();
    Made[2]->SetHint(u"short|the long part");
    view->TryStartHint(30, 40);
    EXPECT_EQ(view->GetHintItem(), Made[2]);
    EXPECT_EQ(Hint()->GetWideCaption(), u"short");
    view->DoHideLineHint();
    Tree->SetHintType(shtHintOnly);
    view->TryStartHint(30, 40);
    EXPECT_EQ(Hint()->GetWideCaption(), u"short");
    view->DoHideLineHint();
    // With shmAll every row gets its hint; with shmNone none is armed.
    Tree->SetHintType(shtHintOrText);
    Tree->SetLineHintMode(shmAll);
    view->TryStartHint(30, 25);
    EXPECT_EQ(view->GetHintItem(), Made[1]);
    view->DoHideLineHint();
    Tree->SetLineHintMode(shmNone);
    view->ArmLineHint(30, 25);
    EXPECT_TRUE(!view->GetHintTimer() || !view->GetHintTimer()->GetEnabled());
}

TEST_F(ClTreeHints, TheHandlerMayChangeTheTextOrKeepTheHintBack) {
    TClTreeView* view = Tree->GetView();
    Tree->SetOnShowLineHint([&](TObject*, TClTreeItem* Item, TClHeaderSection* Section, WideString& Text,
                                THintWindow* Window, TPoint MousePos, bool& Show) {
        EXPECT_EQ(Item, Made[0]);
        EXPECT_EQ(Section, nullptr);
        EXPECT_EQ(Window, Hint());
        EXPECT_EQ(MousePos, (TPoint{30, 5}));
        Text = u"other";
        Show = true;
    });
    view->ArmLineHint(30, 5);
    view->TryStartHint(30, 5);
    EXPECT_EQ(Hint()->GetWideCaption(), u"other");
    view->DoHideLineHint();
    Tree->SetOnShowLineHint([&](TObject*, TClTreeItem*, TClHeaderSection*, WideString&, THintWindow*, TPoint,
                                bool& Show) { Show = false; });
    view->TryStartHint(30, 5);
    EXPECT_EQ(view->GetHintItem(), nullptr);
    // A handler that deletes the item: no hint, and the item goes.
    Tree->SetOnShowLineHint([&](TObject*, TClTreeItem* Item, TClHeaderSection*, WideString&, THintWindow*,
                                TPoint, bool&) { Item->Delete(); });
    view->TryStartHint(30, 5);
    EXPECT_EQ(view->GetHintItem(), nullptr);
    EXPECT_EQ(Tree->GetItems()->GetCount(), 3);
    EXPECT_EQ(Tree->GetItems()->CheckIntegrity(), "");
}

// Armed by a mouse move, the hint shows when the timer ticks; moving to another row or pressing a key
// hides it; a move over the frame stops an armed timer.
TEST_F(ClTreeHints, TheTimerShowsTheHintAndMessagesHideIt) {
    TTestClock clock;
    TClTreeView* view = Tree->GetView();
    view->ArmLineHint(30, 5);
    ASSERT_NE(view->GetHintTimer(), nullptr);
    EXPECT_TRUE(view->GetHintTimer()->GetEnabled());
    const uint32_t pause = view->GetHintTimer()->GetInterval();
    clock.Advance(pause - 1);
    EXPECT_EQ(view->GetHintItem(), nullptr) << "not before the pause";
    clock.Advance(1);
    EXPECT_EQ(view->GetHintItem(), Made[0]);
    EXPECT_FALSE(view->GetHintTimer()->GetEnabled());

    // Over the same row the hint stays; over another it goes.
    view->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(60, 6));
    EXPECT_EQ(view->GetHintItem(), Made[0]);
    view->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(30, 40));
    EXPECT_EQ(view->GetHintItem(), nullptr);

    view->TryStartHint(30, 5);
    ASSERT_EQ(view->GetHintItem(), Made[0]);
    view->Perform(WM_KEYDOWN, VK_SHIFT, 0);
    view->Perform(WM_KEYUP, VK_SHIFT, 0);
    EXPECT_EQ(view->GetHintItem(), nullptr);

    view->ArmLineHint(30, 5);
    view->Perform(WM_NCMOUSEMOVE, HTBORDER, 0);
    EXPECT_FALSE(view->GetHintTimer()->GetEnabled());
}

// With HideHintOnTimer the next tick takes the hint away.
TEST_F(ClTreeHints, HideHintOnTimerHidesAfterTheTimeout) {
    TTestClock clock;
    Tree->SetHideHintOnTimer(true);
    Tree->SetLineHintTimeout(300);
    TClTreeView* view = Tree->GetView();
    view->ArmLineHint(30, 5);
    clock.Advance(view->GetHintTimer()->GetInterval());
    ASSERT_EQ(view->GetHintItem(), Made[0]);
    EXPECT_TRUE(view->GetHintTimer()->GetEnabled());
    EXPECT_EQ(view->GetHintTimer()->GetInterval(), 300u);
    clock.Advance(299);
    EXPECT_EQ(view->GetHintItem(), Made[0]) << "shown for the whole timeout";
    clock.Advance(1);
    EXPECT_EQ(view->GetHintItem(), nullptr);
}

// Which text a hint shows over the columns.
TEST_F(ClTreeHints, TheTextOfAHintOverTheColumns) {
    TClHeaderSections* sections = Tree->GetHeaderSections();
    TClHeaderSection* main = sections->AddSection();
    TClHeaderSection* size = sections->AddSection();
    TClHeaderSection* kind = sections->AddSection();
    Tree->SetShowColumns(true);
    Made[1]->GetColText()->Add(u"12 kB");
    Made[1]->GetColText()->Add(u"");
    TClTreeView* view = Tree->GetView();
    struct TCase {
        TLineHintType Type;
        TClHeaderSection* Over;
        const char16_t* Text;
        TClHeaderSection* Section;
    };
    const TCase cases[] = {
        {lhtSmart, size, u"12 kB", size},     {lhtSmart, kind, u"R1", main},
        {lhtCellTextOnly, kind, u"", kind},   {lhtSmart, main, u"R1", main},
        {lhtMainTextOnly, size, u"R1", size},
    };
    for (const TCase& c : cases) {
        Tree->SetLineHintType(c.Type);
        TClHeaderSection* section = c.Over;
        WideString text;
        view->GetHintText(Made[1], section, text);
        EXPECT_EQ(text, WideString(c.Text)) << int(c.Type) << " over " << c.Over->GetIndex();
        EXPECT_EQ(section, c.Section) << int(c.Type) << " over " << c.Over->GetIndex();
    }
}

// The item of a shown hint goes: so does the hint.
TEST_F(ClTreeHints, DeletingTheHintsItemHidesTheHint) {
    TClTreeView* view = Tree->GetView();
    view->TryStartHint(30, 5);
    ASSERT_EQ(view->GetHintItem(), Made[0]);
    Made[0]->Delete();
    EXPECT_EQ(view->GetHintItem(), nullptr);
    EXPECT_FALSE(Shown());
    view->Perform(WM_MOUSEMOVE, 0, MAKELPARAM(30, 5));
    GuiTest::PumpUntilIdle();
}

} // namespace cltree_view_test
