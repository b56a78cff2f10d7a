// Mouse input of the tree's view, through the platform's own dispatch of posted mouse messages: hit
// testing of every part of a row, clicks on the text (focus, selection and the order of the events),
// on the expand button and on check boxes, double clicks, multi-selection with Ctrl, Shift and pending
// clicks, scrolling to the children of an expanded item, disabled items, hot tracking, links of HTML
// texts, item hints, and handlers that delete the item the mouse is acting on.
#include "cltree_control_fixture.h"

#include "controls/foundation/clstrutils.h"
#include "platform/gui/extctrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cltree_input_test {

using namespace ClTreeTest;

namespace {

// Every event of the tree that a click can raise, in the order they come.
struct TInputLog {
    explicit TInputLog(TCustomClTree* Tree) : FTree(Tree) {
        Tree->SetOnChanging([this](TObject*, TClTreeItem* Item, bool& AllowChange) {
            AllowChange = true;
            Add("changing " + Name(Item));
        });
        Tree->SetOnItemSelectedChange([this](TObject*, TClTreeItem* Item) {
            Add((Item->GetState(Cltree::StateSelected) ? "selected " : "deselected ") + Name(Item));
        });
        Tree->SetOnItemFocused([this, Tree](TObject*) { Add("focused " + Name(Tree->GetFocused())); });
        Tree->SetOnAfterSelectionChange([this](TObject*) { Add("after"); });
        Tree->SetOnItemExpanding(
            [this](TObject*, TClTreeItem* Item, bool&) { Add("expanding " + Name(Item)); });
        Tree->SetOnItemExpand([this](TObject*, TClTreeItem* Item) { Add("expand " + Name(Item)); });
        Tree->SetOnItemCollapse([this](TObject*, TClTreeItem* Item) { Add("collapse " + Name(Item)); });
        Tree->SetOnItemChecked([this](TObject*, TClTreeItem* Item) { Add("checked " + Name(Item)); });
        Tree->SetOnMouseDown([this](TObject*, TMouseButton, TShiftState, int, int) { Add("mousedown"); });
        Tree->SetOnMouseUp([this](TObject*, TMouseButton, TShiftState, int, int) { Add("mouseup"); });
        Tree->SetOnClick([this](TObject*) { Add("click"); });
        Tree->SetOnDblClick([this](TObject*) { Add("dblclick"); });
        Tree->SetOnHotTrack([this](TObject*, TClTreeItem* Old, TClTreeItem* New) {
            Add("hot " + Name(Old) + " " + Name(New));
        });
    }
    // The tree keeps no handler that would outlive the log.
    ~TInputLog() {
        FTree->SetOnChanging(nullptr);
        FTree->SetOnItemSelectedChange(nullptr);
        FTree->SetOnItemFocused(nullptr);
        FTree->SetOnAfterSelectionChange(nullptr);
        FTree->SetOnItemExpanding(nullptr);
        FTree->SetOnItemExpand(nullptr);
        FTree->SetOnItemCollapse(nullptr);
        FTree->SetOnItemChecked(nullptr);
        FTree->SetOnMouseDown(nullptr);
        FTree->SetOnMouseUp(nullptr);
        FTree->SetOnClick(nullptr);
        FTree->SetOnDblClick(nullptr);
        FTree->SetOnHotTrack(nullptr);
    }
    TInputLog(const TInputLog&) = delete;
    TInputLog& operator=(const TInputLog&) = delete;
    void Add(const std::string& Line) { Lines.push_back(Line); }
    std::string Take() {
        std::string s;
        for (const std::string& line : Lines)
            s += (s.empty() ? "" : ", ") + line;
        Lines.clear();
        return s;
    }
    std::vector<std::string> Lines;
    TCustomClTree* FTree;
};

// A receiver-like tree on a shown form (days with three messages each; the first day open), and the
// mouse as posted messages to its view.
class ClTreeInput : public ControlTest::ControlOnFormTest<TClTree> {
protected:
    ClTreeInput() : ControlOnFormTest(Types::Bounds(10, 10, 200, 120), Types::Bounds(40, 40, 320, 220)) {}
    void SetUp() override {
        ControlOnFormTest::SetUp();
        Tree = Control;
        Tree->SetBorderStyle(bsNone);
        Tree->SetHideHorzScrollBar(true);
        Tree->SetHideVertScrollBar(true);
        Tree->SetImages(Images.get());
        Made = FillDays(Tree, 3, 3, 3);
        Made[0]->Expand(false);
        Show();
        Log = std::make_unique<TInputLog>(Tree);
    }
    void TearDown() override {
        Log.reset();
        ControlOnFormTest::TearDown();
    }

public:
    HWND View() { return Tree->GetView()->GetHandle(); }
    void Post(UINT Msg, int X, int Y, WPARAM Keys = 0) {
        GuiTest::PostMouse(View(), Msg, X, Y, Keys);
        GuiTest::PumpUntilIdle();
    }
    void Click(int X, int Y, WPARAM Keys = 0) {
        Post(WM_LBUTTONDOWN, X, Y, Keys | MK_LBUTTON);
        Post(WM_LBUTTONUP, X, Y, Keys);
    }
    void DoubleClick(int X, int Y) {
        Click(X, Y);
        Post(WM_LBUTTONDBLCLK, X, Y, MK_LBUTTON);
        Post(WM_LBUTTONUP, X, Y);
    }
    // The middle of row Row's text (a day's or a message's) and of its expand button.
    static int TextX(const TClTreeItem* Item) { return Item->GetLevel() == 0 ? 45 : 62; }
    static int RowY(int Row) { return Row * 17 + 8; }

    std::unique_ptr<TImageList> Images = SolidImages({clRed, clBlue, clLime, clYellow});
    TClTree* Tree = nullptr;
    std::vector<TClTreeItem*> Made; // D0 D0.0 D0.1 D0.2 D1 D1.0 ... D2 ...
    std::unique_ptr<TInputLog> Log;
};

const char* PartName(TSTItemPart Part) {
    static const char* names[] = {"ipButton",  "ipMainText", "ipColumn",   "ipInside",
                                  "ipPicture", "ipPicture2", "ipCheckBox", "ipOutside"};
    return names[Part];
}

} // namespace

// ----- Hit testing -----------------------------------------------------------------------------------

// Every part of a row at the edges the painting rules give it: with check boxes and a second picture
// a day's row is the button's slot 0..16, the check box 17..31, a gap of 5, the second picture 37..52,
// a gap, the first picture 58..73 and the text from 74 to the right end of its rectangle.
TEST_F(ClTreeInput, HitTestTableOfEveryPart) {
    auto second = SolidImages({clFuchsia});
    Tree->SetImages2(second.get());
    Tree->SetShowCheckboxes(true);
    for (TClTreeItem* item : Made) {
        item->SetShowCheckBox(true);
        item->SetImageIndex2(0);
    }
    // A message with an answer under it that hides its button.
    TClTreeItem* answer = Tree->GetItems()->AddChild(Made[1], u"answer");
    Made[1]->SetSuppressButtons(true);
    GuiTest::PumpUntilIdle();
    TClTreeView* view = Tree->GetView();
    int textEnd = Made[0]->GetTextRect().Right;
    ASSERT_GT(textEnd, 80);
    struct TCase {
        int X, Y;
        TClTreeItem* Item;
        TSTItemPart Part;
    };
    const TCase cases[] = {
        {0, 8, Made[0], ipButton},
        {16, 8, Made[0], ipButton},
        {17, 8, Made[0], ipCheckBox},
        {31, 8, Made[0], ipCheckBox},
        {32, 8, Made[0], ipOutside},
        {36, 8, Made[0], ipOutside},
        {37, 8, Made[0], ipPicture2},
        {52, 8, Made[0], ipPicture2},
        {53, 8, Made[0], ipOutside},
        {58, 8, Made[0], ipPicture},
        {73, 8, Made[0], ipPicture},
        {74, 8, Made[0], ipMainText},
        {textEnd, 8, Made[0], ipMainText},
        {textEnd + 1, 8, Made[0], ipOutside},
        // A message one step in: its slot holds no button (no children).
        {20, 25, Made[1], ipInside},
        {33, 25, Made[1], ipInside},
        {34, 25, Made[1], ipCheckBox},
        {54, 25, Made[1], ipPicture2},
        {75, 25, Made[1], ipPicture},
        {91, 25, Made[1], ipMainText},
        {16, 25, Made[1], ipOutside},
        // Below the rows.
        {40, 119, nullptr, ipOutside},
    };
    // The message D0.2 has no children: its slot is nothing.
    for (const TCase& c : cases) {
        TSTItemPart part;
        int32_t column;
        EXPECT_EQ(view->GetItemAt(c.X, c.Y, part, column), c.Item) << c.X << "," << c.Y;
        EXPECT_STREQ(PartName(part), PartName(c.Part)) << c.X << "," << c.Y;
        EXPECT_EQ(column, c.Part == ipOutside ? -1 : 0) << c.X << "," << c.Y;
    }
    EXPECT_NE(answer, nullptr);

    // With columns: the other columns' cells, and the main column's empty places.
    TClHeaderSections* sections = Tree->GetHeaderSections();
    sections->AddSection()->SetWidth(150);
    sections->AddSection()->SetWidth(40);
    Tree->SetShowColumns(true);
    GuiTest::PumpUntilIdle();
    TSTItemPart part;
    int32_t column;
    EXPECT_EQ(view->GetItemAt(160, 8, part, column), Made[0]);
    EXPECT_STREQ(PartName(part), "ipColumn");
    EXPECT_EQ(column, 1);
    EXPECT_EQ(view->GetItemAt(34, 8, part, column), Made[0]);
    EXPECT_STREQ(PartName(part), "ipInside");
    EXPECT_EQ(column, 0);
    EXPECT_EQ(view->GetItemAt(60, 8, part, column), Made[0]);
    EXPECT_STREQ(PartName(part), "ipPicture");
    second.reset();
}

// A right-aligned tree is the mirror image: the button's slot at the right edge, the picture next to
// it, the text to the left of the picture.
TEST_F(ClTreeInput, HitTestingARightAlignedTree) {
    Tree->SetRightAlignedTree(true);
    GuiTest::PumpUntilIdle();
    TClTreeView* view = Tree->GetView();
    int right = view->GetClientWidth();
    TSTItemPart part;
    int32_t column;
    const std::pair<int, TSTItemPart> cases[] = {{right - 1, ipButton},
                                                 {right - 17, ipButton},
                                                 {right - 18, ipPicture},
                                                 {right - 33, ipPicture},
                                                 {right - 34, ipMainText},
                                                 {Made[0]->GetTextRect().Left, ipMainText},
                                                 {Made[0]->GetTextRect().Left - 1, ipOutside}};
    for (const auto& [x, expected] : cases) {
        view->GetItemAt(x, 8, part, column);
        EXPECT_STREQ(PartName(part), PartName(expected)) << x;
    }
}

// ----- Clicks ----------------------------------------------------------------------------------------

// A click on a message's text deselects the old selection, focuses and selects the message, and closes
// with one OnAfterSelectionChange before OnMouseDown; the release clicks.
TEST_F(ClTreeInput, AClickOnTheTextRaisesOneAfterSelectionChangeInOrder) {
    Tree->SetFocused(Made[1]);
    Log->Take();
    Click(TextX(Made[3]), RowY(3));
    EXPECT_EQ(
        Log->Take(),
        "deselected D0.0, changing D0.2, selected D0.2, focused D0.2, after, mousedown, click, mouseup");
    EXPECT_EQ(Tree->GetFocused(), Made[3]);
    EXPECT_EQ(SelectionOf(Tree), "D0.2");
    EXPECT_TRUE(Tree->GetView()->GetHasFocus());
    // Clicking it again presses a selected item of a multi-selection: its selection is done again at
    // the release, which closes with OnAfterSelectionChange.
    Click(TextX(Made[3]), RowY(3));
    EXPECT_EQ(Log->Take(), "mousedown, click, mouseup, deselected D0.2, selected D0.2, after");
    // A click on the picture or beside the text counts too (RowSelect).
    Click(38, RowY(2));
    EXPECT_EQ(Tree->GetFocused(), Made[2]);
    Click(180, RowY(1));
    EXPECT_EQ(Tree->GetFocused(), Made[1]);
    EXPECT_EQ(SelectionOf(Tree), "D0.0");
}

// A click on a plus box opens the day (with no selection events); on the minus box closes it.
TEST_F(ClTreeInput, AClickOnThePlusBoxExpands) {
    Tree->SetHeight(200); // the opened day's messages fit without scrolling
    Tree->SetFocused(Made[0]);
    Log->Take();
    Click(7, RowY(4));
    EXPECT_TRUE(Made[4]->IsExpanded());
    EXPECT_EQ(Log->Take(), "expanding D1, expand D1, mousedown, click, mouseup");
    EXPECT_EQ(Tree->GetFocused(), Made[0]);
    Click(7, RowY(4));
    EXPECT_FALSE(Made[4]->IsExpanded());
    EXPECT_EQ(Log->Take(), "collapse D1, mousedown, click, mouseup");
    // The right button selects the day instead.
    Post(WM_RBUTTONDOWN, 7, RowY(4), MK_RBUTTON);
    Post(WM_RBUTTONUP, 7, RowY(4));
    EXPECT_FALSE(Made[4]->IsExpanded());
    EXPECT_EQ(Tree->GetFocused(), Made[4]);
    EXPECT_EQ(SelectionOf(Tree), "D1");
}

// The second press of a double click on the text opens (or closes) the day before OnDblClick.
TEST_F(ClTreeInput, ADoubleClickOnTheTextTogglesThenRaisesOnDblClick) {
    Tree->SetHeight(200);
    GuiTest::PumpUntilIdle();
    DoubleClick(TextX(Made[4]), RowY(4));
    EXPECT_EQ(Log->Take(), "changing D1, selected D1, focused D1, after, mousedown, click, mouseup, "
                           "expanding D1, expand D1, dblclick, mousedown, mouseup");
    EXPECT_TRUE(Made[4]->IsExpanded());
    DoubleClick(TextX(Made[4]), RowY(4));
    EXPECT_FALSE(Made[4]->IsExpanded());
    EXPECT_EQ(Log->Take(),
              "mousedown, click, mouseup, deselected D1, selected D1, after, collapse D1, dblclick, "
              "mousedown, mouseup");

    // On the button the press toggles, the double click toggles back, and no OnDblClick comes.
    DoubleClick(7, RowY(4));
    EXPECT_FALSE(Made[4]->IsExpanded());
    EXPECT_EQ(Log->Take(), "expanding D1, expand D1, mousedown, click, mouseup, collapse D1, mouseup");
}

TEST_F(ClTreeInput, ClickingBelowTheRowsDropsTheFocus) {
    Tree->SetFocused(Made[2]);
    Click(60, 118);
    EXPECT_EQ(Tree->GetFocused(), nullptr);
    EXPECT_EQ(SelectionOf(Tree), "D0.1"); // AlwaysKeepSelection
    Tree->SetAlwaysKeepSelection(false);
    Tree->SetFocused(Made[3]);
    EXPECT_EQ(SelectionOf(Tree), "D0.1 D0.2");
    Click(60, 118);
    EXPECT_EQ(SelectionOf(Tree), "");
    Tree->SetAlwaysKeepFocus(true);
    Tree->SetFocused(Made[2]);
    Click(60, 118);
    EXPECT_EQ(Tree->GetFocused(), Made[2]);
}

// Ctrl adds and removes single items, Shift selects from the anchor; a plain press on an item of the
// selection keeps the selection until the release, which leaves only that item.
TEST_F(ClTreeInput, MultiSelectionWithCtrlShiftAndPendingClicks) {
    Click(TextX(Made[1]), RowY(1));
    Click(TextX(Made[3]), RowY(3), MK_CONTROL);
    EXPECT_EQ(SelectionOf(Tree), "D0.0 D0.2");
    Click(TextX(Made[3]), RowY(3), MK_CONTROL);
    EXPECT_EQ(SelectionOf(Tree), "D0.0");
    Click(TextX(Made[4]), RowY(4), MK_SHIFT);
    EXPECT_EQ(SelectionOf(Tree), "D0.0 D0.1 D0.2 D1");
    EXPECT_EQ(Tree->GetFocused(), Made[4]);

    Log->Take();
    Post(WM_LBUTTONDOWN, TextX(Made[2]), RowY(2), MK_LBUTTON);
    EXPECT_TRUE(Tree->GetView()->GetPendingClick());
    EXPECT_EQ(Tree->GetFocused(), Made[2]);
    EXPECT_EQ(Tree->GetSelCount(), 4);
    // A move of less than 5 pixels starts nothing.
    Post(WM_MOUSEMOVE, TextX(Made[2]) + 3, RowY(2), MK_LBUTTON);
    EXPECT_TRUE(Tree->GetView()->GetPendingClick());
    Post(WM_LBUTTONUP, TextX(Made[2]) + 3, RowY(2));
    EXPECT_FALSE(Tree->GetView()->GetPendingClick());
    EXPECT_EQ(SelectionOf(Tree), "D0.1");
    EXPECT_EQ(Tree->GetView()->GetSelectedItem(), Made[2]);
    EXPECT_EQ(Log->Lines.back(), "after");
}

TEST_F(ClTreeInput, CheckBoxesToggleOnRelease) {
    Tree->SetShowCheckboxes(true);
    for (TClTreeItem* item : Made)
        item->SetShowCheckBox(true);
    Made[2]->SetCheckBoxType(ect3SCheckBox);
    Made[3]->SetCheckBoxType(ectRadioButton);
    GuiTest::PumpUntilIdle();
    Log->Take();
    // The message's box is at 34..48.
    Click(40, RowY(1));
    EXPECT_TRUE(Made[1]->GetChecked());
    EXPECT_EQ(Log->Take(), "mousedown, click, mouseup, checked D0.0");
    EXPECT_EQ(Tree->GetFocused(), nullptr);
    std::vector<TCheckBoxState> states;
    for (int i = 0; i < 3; ++i) {
        Click(40, RowY(2));
        states.push_back(Made[2]->GetCheckBoxState());
    }
    EXPECT_EQ(states, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
    Click(40, RowY(3));
    Click(40, RowY(3));
    EXPECT_TRUE(Made[3]->GetChecked());
    // A double click toggles twice and raises no OnDblClick; the right button toggles too.
    Log->Take();
    DoubleClick(40, RowY(1));
    EXPECT_TRUE(Made[1]->GetChecked());
    EXPECT_EQ(Log->Take().find("dblclick"), std::string::npos);
    Post(WM_RBUTTONDOWN, 40, RowY(1), MK_RBUTTON);
    Post(WM_RBUTTONUP, 40, RowY(1));
    EXPECT_FALSE(Made[1]->GetChecked());
    // A box whose item's CheckBoxEnabled is off stays as it is.
    Made[1]->SetCheckBoxEnabled(false);
    Click(40, RowY(1));
    EXPECT_FALSE(Made[1]->GetChecked());
}

// In a view of exactly 10 rows of 17 pixels, opening the day in the last row with 3 messages scrolls
// 4 rows (the children would end exactly at the bottom after 3); the first row does not scroll.
TEST_F(ClTreeInput, ExpandingScrollsTheChildrenIntoView) {
    Tree->GetItems()->Clear();
    Made = FillDays(Tree, 10, 3, 3);
    Tree->SetHeight(170);
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(Tree->GetView()->GetClientHeight(), 170);
    Click(7, RowY(9));
    EXPECT_TRUE(Made[36]->IsExpanded());
    EXPECT_EQ(Tree->GetTopIndex(), 4);
    Tree->SetVPosition(0);
    GuiTest::PumpUntilIdle();
    Click(7, RowY(0));
    EXPECT_TRUE(Made[0]->IsExpanded());
    EXPECT_EQ(Tree->GetTopIndex(), 0);
}

// A disabled item takes no press: only OnMouseDown comes, the release raises nothing and lets the
// mouse go. IgnoreEnabled gives it the mouse back.
TEST_F(ClTreeInput, DisabledItemsIgnoreTheMouse) {
    Made[2]->SetEnabled(false);
    Log->Take();
    Click(TextX(Made[2]), RowY(2));
    EXPECT_EQ(Log->Take(), "mousedown");
    EXPECT_EQ(Tree->GetFocused(), nullptr);
    EXPECT_FALSE(Tree->GetView()->GetMouseCapture());
    Post(WM_MOUSEMOVE, TextX(Made[2]), RowY(2));
    EXPECT_EQ(Tree->GetView()->GetHotItem(), nullptr);
    Log->Take();
    Click(TextX(Made[2]), RowY(2));
    EXPECT_EQ(Log->Take(), "mousedown");
    Tree->SetIgnoreEnabled(true);
    Click(TextX(Made[2]), RowY(2));
    EXPECT_EQ(Tree->GetFocused(), Made[2]);
}

// ----- Moves -----------------------------------------------------------------------------------------

TEST_F(ClTreeInput, HotTrackingAndLineHintsFollowTheMouse) {
    Post(WM_MOUSEMOVE, 60, RowY(1));
    EXPECT_EQ(Tree->GetView()->GetHotItem(), Made[1]);
    Post(WM_MOUSEMOVE, 80, RowY(1));
    Post(WM_MOUSEMOVE, 60, RowY(2));
    EXPECT_EQ(Log->Take(), "hot nil D0.0, hot D0.0 D0.1");
    ASSERT_NE(Tree->GetView()->GetHintTimer(), nullptr);
    EXPECT_TRUE(Tree->GetView()->GetHintTimer()->GetEnabled());
    Tree->GetView()->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Tree->GetView()->GetHotItem(), nullptr);
    Tree->SetTracking(false);
    Post(WM_MOUSEMOVE, 60, RowY(3));
    EXPECT_EQ(Tree->GetView()->GetHotItem(), nullptr);
    EXPECT_EQ(Log->Take(), "");
}

// A release over a link of an HTML text raises OnLinkClick with its target; the cursor over the link
// is LinkCursor.
TEST_F(ClTreeInput, LinksOfHTMLTexts) {
    Made[1]->SetIsHTML(true);
    Made[1]->SetText(u"<html>see <a href=navarea>the list</a>");
    GuiTest::PumpUntilIdle();
    std::vector<WideString> links;
    Tree->SetOnLinkClick([&](TObject*, const WideString& HRef) { links.push_back(HRef); });
    TRect text = Made[1]->GetTextRect();
    ASSERT_GT(text.Width(), 40);
    int onLink = text.Right - 10;
    Post(WM_MOUSEMOVE, onLink, RowY(1));
    EXPECT_EQ(Tree->GetView()->GetCursor(), Tree->GetLinkCursor());
    Post(WM_MOUSEMOVE, text.Left + 4, RowY(1));
    EXPECT_EQ(Tree->GetView()->GetCursor(), crArrow);
    Click(text.Left + 4, RowY(1));
    EXPECT_TRUE(links.empty());
    Click(onLink, RowY(1));
    EXPECT_EQ(links, std::vector<WideString>{u"navarea"});
}

// The hint of the item under the mouse replaces the tree's, as a packed Unicode hint.
TEST_F(ClTreeInput, AnItemsHintIsShownForIt) {
    Made[1]->SetHint(u"Gale warning \u00e9");
    Tree->SetHint("the tree|all of it");
    THintInfo info;
    info.CursorPos = TPoint{60, RowY(1)};
    info.HintStr = "the tree";
    Tree->GetView()->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(Tree->GetView()->GetHintedItem(), Made[1]);
    EXPECT_EQ(info.HintStr, Clstrutils::CreateUnicodeHintString(u"Gale warning \u00e9"));
    info.CursorPos = TPoint{60, RowY(2)};
    info.HintStr = "the tree";
    Tree->GetView()->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, Clstrutils::CreateUnicodeHintString(u"the tree"));
}

// ----- Handlers that delete what the mouse acts on ---------------------------------------------------

// Each handler deletes the item the mouse acts on (or the focused one) in the middle of the action; the
// action ends without touching the freed item and the collection stays sound.
TEST_F(ClTreeInput, HandlersThatDeleteTheClickedItem) {
    struct TCase {
        const char* Name;
        std::function<void(TClTree*, std::function<void(TClTreeItem*)>)> Arm;
        std::function<void(ClTreeInput*)> Act;
    };
    auto clickText = [](ClTreeInput* T) { T->Click(TextX(T->Made[4]), RowY(4)); };
    auto deleteFocused = [](TClTree* Tree, std::function<void(TClTreeItem*)> Delete) {
        return [Tree, Delete](TObject*) { Delete(Tree->GetFocused()); };
    };
    const TCase cases[] = {
        {"OnChanging",
         [](TClTree* Tree, auto Delete) {
             Tree->SetOnChanging([Delete](TObject*, TClTreeItem* Item, bool& AllowChange) {
                 AllowChange = true;
                 Delete(Item);
             });
         },
         clickText},
        {"OnItemSelectedChange",
         [](TClTree* Tree, auto Delete) {
             Tree->SetOnItemSelectedChange([Delete](TObject*, TClTreeItem* Item) { Delete(Item); });
         },
         clickText},
        {"OnItemFocused",
         [&](TClTree* Tree, auto Delete) { Tree->SetOnItemFocused(deleteFocused(Tree, Delete)); }, clickText},
        {"OnAfterSelectionChange",
         [&](TClTree* Tree, auto Delete) { Tree->SetOnAfterSelectionChange(deleteFocused(Tree, Delete)); },
         clickText},
        {"OnMouseDown",
         [](TClTree* Tree, auto Delete) {
             Tree->SetOnMouseDown([Tree, Delete](TObject*, TMouseButton, TShiftState, int, int Y) {
                 Delete(Tree->GetView()->GetItemAtY(Y - Tree->GetView()->GetTop()));
             });
         },
         clickText},
        {"OnClick", [&](TClTree* Tree, auto Delete) { Tree->SetOnClick(deleteFocused(Tree, Delete)); },
         clickText},
        {"OnDblClick", [&](TClTree* Tree, auto Delete) { Tree->SetOnDblClick(deleteFocused(Tree, Delete)); },
         [](ClTreeInput* T) { T->DoubleClick(TextX(T->Made[4]), RowY(4)); }},
        {"OnItemExpanding",
         [](TClTree* Tree, auto Delete) {
             Tree->SetOnItemExpanding([Delete](TObject*, TClTreeItem* Item, bool&) { Delete(Item); });
         },
         [](ClTreeInput* T) { T->Click(7, RowY(4)); }},
        {"OnItemExpand",
         [](TClTree* Tree, auto Delete) {
             Tree->SetOnItemExpand([Delete](TObject*, TClTreeItem* Item) { Delete(Item); });
         },
         [](ClTreeInput* T) { T->DoubleClick(TextX(T->Made[4]), RowY(4)); }},
        {"OnItemChecked",
         [](TClTree* Tree, auto Delete) {
             Tree->SetShowCheckboxes(true);
             Tree->GetItems()->GetItem(4)->SetShowCheckBox(true);
             Tree->SetOnItemChecked([Delete](TObject*, TClTreeItem* Item) { Delete(Item); });
         },
         [](ClTreeInput* T) { T->Click(22, RowY(4)); }},
        {"OnHotTrack",
         [](TClTree* Tree, auto Delete) {
             Tree->SetOnHotTrack([Delete](TObject*, TClTreeItem*, TClTreeItem* New) { Delete(New); });
         },
         [](ClTreeInput* T) { T->Post(WM_MOUSEMOVE, 60, RowY(4)); }},
        {"OnItemPicDraw",
         [](TClTree* Tree, auto Delete) {
             Tree->GetItems()->GetItem(4)->SetImageIndex(-1);
             Tree->SetOnItemPicDraw([Delete](TObject*, TClTreeItem* Item, int32_t&) { Delete(Item); });
         },
         clickText},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh store with its event log off: the handler under test is the only one.
        Log.reset();
        Tree->SetOnHotTrack(nullptr);
        Tree->GetItems()->Clear();
        Made = FillDays(Tree, 3, 3, 3);
        Made[0]->Expand(false);
        GuiTest::PumpUntilIdle();
        int deletions = 0;
        auto deleteItem = [this, &deletions](TClTreeItem* Item) {
            if (!Item || deletions > 0) return;
            ++deletions;
            Tree->GetItems()->Delete(Item);
        };
        c.Arm(Tree, deleteItem);
        c.Act(this);
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(deletions, 1);
        EXPECT_EQ(Tree->GetItems()->CheckIntegrity(), "");
        EXPECT_LT(Tree->GetItems()->GetCount(), 12);
        // The view lets go of every item it held and goes on working.
        TClTreeView* view = Tree->GetView();
        EXPECT_FALSE(view->GetPendingClick());
        Tree->SetOnChanging(nullptr);
        Tree->SetOnItemSelectedChange(nullptr);
        Tree->SetOnItemFocused(nullptr);
        Tree->SetOnAfterSelectionChange(nullptr);
        Tree->SetOnMouseDown(nullptr);
        Tree->SetOnClick(nullptr);
        Tree->SetOnDblClick(nullptr);
        Tree->SetOnItemExpanding(nullptr);
        Tree->SetOnItemExpand(nullptr);
        Tree->SetOnItemChecked(nullptr);
        Tree->SetOnHotTrack(nullptr);
        Tree->SetOnItemPicDraw(nullptr);
        Click(TextX(Made[0]), RowY(0));
        EXPECT_EQ(Tree->GetFocused(), Made[0]);
        Post(WM_MOUSEMOVE, 60, RowY(1));
    }
}

} // namespace cltree_input_test
