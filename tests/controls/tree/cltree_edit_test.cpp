// In-place editing of the tree's cells with a test editor for text cells: the edit timer that a second
// click arms (InplaceEditorDelay) and a double click in dcmEdit (1 ms), what a double click does to
// the click memory, the value and the place handed to the editor, what an accepted edit writes back
// (main text, column texts grown to the edited column), the events that refuse or redirect an edit,
// the default value, an after-operation handler that cancels, what ends an edit accepted (the header,
// the wheel, rows opening or closing above the edited one, the edited cell moving sideways), and the edited
// item or the tree going while the editor shows. Time comes from the test clock.
#include "cltree_control_fixture.h"

#include "platform/rtl/testclock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cltree_edit_test {

using namespace ClTreeTest;

namespace {

// An editor of text cells written as the editor unit's usage comment shows one: it records what it is
// asked to show, keeps what the user types in its box, and hands the box's text over whenever the edit
// ends accepted, by the user's Enter or by the tree.
class TTestEditor : public TClTreeInplaceEditor {
public:
    using TClTreeInplaceEditor::TClTreeInplaceEditor;
    bool GetVisible() override { return Shown; }
    WideString CurrentValueAsText() override { return Box; }
    // The user types Text into the box.
    void Type(const WideString& Text) { Box = Text; }
    // The user ends the edit with Text in the box: Enter (Accept) or Escape.
    void Finish(bool Accept, const WideString& Text) {
        Box = Text;
        CompleteOperation(Accept);
    }
    WideString Box;
    bool Shown = false;
    int Starts = 0;
    WideString StartValue;
    TRect StartRect;

protected:
    void DoStartOperation() override {
        Shown = true;
        ++Starts;
        StartValue = GetValueAsText();
        Box = StartValue;
        StartRect = GetCellRect();
    }
    void DoStopOperation(bool Focus) override {
        Shown = false;
        TClTreeInplaceEditor::DoStopOperation(Focus);
    }
};

// Three roots "R0".."R2" with two children each, the first root open; a text editor registered.
class ClTreeEdit : public ClTreeShown {
protected:
    void SetUp() override {
        ClTreeShown::SetUp();
        Made = Fill(Tree, 3, 2);
        Made[0]->Expand(false);
        Editor = std::make_unique<TTestEditor>(nullptr);
        Editor->SetTypes(TClFieldTypes{sftText});
        Editor->SetTree(Tree);
        Pump();
    }
    void TearDown() override {
        Editor.reset();
        ClTreeShown::TearDown();
    }
    HWND View() { return Tree->GetView()->GetHandle(); }
    void Post(UINT Msg, int X, int Y, WPARAM Keys = 0) {
        GuiTest::PostMouse(View(), Msg, X, Y, Keys);
        Pump();
    }
    void Click(TPoint P) {
        Post(WM_LBUTTONDOWN, P.X, P.Y, MK_LBUTTON);
        Post(WM_LBUTTONUP, P.X, P.Y);
    }
    // The middle of Item's main text on screen.
    TPoint TextOf(TClTreeItem* Item) {
        Tree->GetView()->EnsureLayout();
        const TRect& r = Item->GetTextRect();
        return TPoint{(r.Left + r.Right) / 2 - Tree->GetLeftPosition(), (r.Top + r.Bottom) / 2};
    }
    // Four columns 50 pixels wide, every one editable.
    void AddColumns() {
        TClHeaderSections* sections = Tree->GetHeaderSections();
        for (int i = 0; i < 4; ++i) {
            TClHeaderSection* section = sections->AddSection();
            section->SetWidth(50);
            section->SetEditable(true);
        }
        Tree->SetAutoResizeColumns(false);
        Tree->SetShowColumns(true);
        Pump();
    }

    TTestClock Clock;
    std::vector<TClTreeItem*> Made; // R0 R0.0 R0.1 R1 R1.0 R1.1 R2 ...
    std::unique_ptr<TTestEditor> Editor;
};

} // namespace

// A click focuses the item; a second click at the same point on its text starts an edit once
// InplaceEditorDelay (500 ms) has passed, with the item's text, over the row from the text to the
// client's right edge. Accepting writes the main text back.
TEST_F(ClTreeEdit, ASecondClickOnTheTextEditsAfterTheDelay) {
    TPoint at = TextOf(Made[1]);
    Click(at);
    Click(at);
    Clock.Advance(499);
    EXPECT_EQ(Editor->Starts, 0);
    Clock.Advance(1);
    ASSERT_EQ(Editor->Starts, 1);
    EXPECT_TRUE(Tree->IsEditing());
    EXPECT_EQ(Editor->StartValue, u"R0.0");
    EXPECT_EQ(Editor->GetItem(), Made[1]);
    EXPECT_EQ(Editor->GetSectionIndex(), -1);
    EXPECT_EQ(Editor->GetFieldType(), sftText);
    TRect row = Tree->GetView()->GetItemRect(1);
    EXPECT_EQ(Editor->StartRect, (TRect{Made[1]->GetTextRect().Left, row.Top,
                                        Tree->GetView()->GetClientWidth() - 1, row.Bottom}));

    Editor->Finish(true, u"renamed");
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Made[1]->GetText(), u"renamed");
    EXPECT_EQ(Tree->GetView()->GetEditState(), TClViewEditState{});
}

// A double click between the clicks wipes the click memory: the next click edits nothing; the one
// after it does. A press before the delay has passed stops the timer.
TEST_F(ClTreeEdit, ADoubleClickOrAPressInBetweenStartsNoEdit) {
    TPoint at = TextOf(Made[1]);
    Click(at);
    Post(WM_LBUTTONDBLCLK, at.X, at.Y, MK_LBUTTON);
    Post(WM_LBUTTONUP, at.X, at.Y);
    Click(at);
    Clock.Advance(1000);
    EXPECT_EQ(Editor->Starts, 0);

    Click(at);
    Clock.Advance(200);
    Post(WM_LBUTTONDOWN, at.X, at.Y, MK_LBUTTON);
    Clock.Advance(1000);
    EXPECT_EQ(Editor->Starts, 0);
    Post(WM_LBUTTONUP, at.X, at.Y);
    Clock.Advance(500);
    EXPECT_EQ(Editor->Starts, 1);
}

// With DblClickMode dcmEdit a double click on the text of the item clicked before edits after 1 ms (the
// platform's shortest timer, 10 ms, which pass before the button comes up), once: the release of the double
// click arms no delayed edit, and the item does not expand.
TEST_F(ClTreeEdit, ADoubleClickInEditModeEditsAfterOneMillisecondOnce) {
    Tree->SetDblClickMode(dcmEdit);
    TPoint at = TextOf(Made[3]);
    ASSERT_FALSE(Made[3]->IsExpanded());
    Click(at);
    Post(WM_LBUTTONDBLCLK, at.X, at.Y, MK_LBUTTON);
    EXPECT_EQ(Editor->Starts, 0);
    // The platform's window timers run at 10 ms at the shortest.
    Clock.Advance(10);
    EXPECT_EQ(Editor->Starts, 1);
    EXPECT_EQ(Editor->StartValue, u"R1");
    Post(WM_LBUTTONUP, at.X, at.Y);
    Editor->Finish(false, u"dropped");
    Clock.Advance(2000);
    EXPECT_EQ(Editor->Starts, 1);
    EXPECT_EQ(Made[3]->GetText(), u"R1");
    EXPECT_FALSE(Made[3]->IsExpanded());
}

// Accepting an edit of column 3 of an item with one column text (main column 0) leaves three column
// texts, the last the new value; the editor showed over the column's cell with an empty value.
TEST_F(ClTreeEdit, AcceptingAColumnPastTheTextsGrowsThem) {
    AddColumns();
    Made[1]->GetColText()->Add(u"first");
    Tree->EditItem(Made[1], 3);
    ASSERT_TRUE(Tree->IsEditing());
    EXPECT_EQ(Editor->StartValue, u"");
    TClHeaderSection* section = Tree->GetHeaderSections()->GetSection(3);
    EXPECT_EQ(Editor->StartRect.Left, section->GetLeft());
    EXPECT_EQ(Editor->StartRect.Right, std::min(section->GetRight(), Tree->GetView()->GetClientWidth() - 1));
    Editor->Finish(true, u"fourth");
    TClWideStringList* texts = Made[1]->GetColText();
    ASSERT_EQ(texts->GetCount(), 3);
    EXPECT_EQ(texts->Get(0), u"first");
    EXPECT_EQ(texts->Get(1), u"");
    EXPECT_EQ(texts->Get(2), u"fourth");

    // Column 1 shows the first column text; the main column edits the item's text.
    Tree->EditItem(Made[1], 1);
    EXPECT_EQ(Editor->StartValue, u"first");
    Tree->EditItem(Made[1], 0);
    EXPECT_EQ(Editor->StartValue, u"R0.0");
    // A hidden column is not edited.
    Editor->Finish(false, u"");
    Tree->GetHeaderSections()->GetSection(2)->SetVisible(false);
    Tree->EditItem(Made[1], 2);
    EXPECT_FALSE(Tree->IsEditing());
}

// OnTryEdit is raised even when no editor takes the cell; it may refuse the edit or change the cell's
// type, which OnInplaceEditorNeeded receives with the registered editor for it.
TEST_F(ClTreeEdit, TheEventsRefuseOrRedirectAnEdit) {
    std::vector<std::string> log;
    bool allow = true;
    TClFieldType asType = sftText;
    Tree->SetOnTryEdit([&](TObject*, TClTreeItem* Item, int32_t Section, TClFieldType& Type, bool& CanEdit) {
        log.push_back("try " + Name(Item) + " " + std::to_string(Section) + " " + std::to_string(Type));
        Type = asType;
        CanEdit = allow;
    });
    Tree->SetOnInplaceEditorNeeded(
        [&](TObject*, TClTreeItem*, int32_t, TClFieldType Type, TClTreeInplaceEditor*& Editor) {
            log.push_back("needed " + std::to_string(Type) + (Editor ? " editor" : " none"));
        });
    allow = false;
    Tree->EditItem(Made[0], -1);
    allow = true;
    asType = sftNumber;
    Tree->EditItem(Made[0], -1);
    EXPECT_FALSE(Tree->IsEditing());
    Editor->SetTree(nullptr);
    asType = sftText;
    Tree->EditItem(Made[0], -1);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(log, (std::vector<std::string>{"try R0 -1 1", "try R0 -1 1", "needed 2 none", "try R0 -1 1",
                                             "needed 1 none"}));
    EXPECT_EQ(Tree->GetInplaceManager()->GetCount(), 0);
    Tree->SetOnTryEdit(nullptr);
    Tree->SetOnInplaceEditorNeeded(nullptr);
}

// An empty cell gives the editor DefaultValueAsText while the before-operation handler keeps the
// default conversion; an after-operation handler that clears Accepted turns an accepted edit into a
// cancelled one.
TEST_F(ClTreeEdit, DefaultValueAndAnAfterOperationHandlerThatCancels) {
    AddColumns();
    Editor->SetDefaultValueAsText(u"0");
    Tree->EditItem(Made[1], 2);
    EXPECT_EQ(Editor->StartValue, u"0");
    Editor->Finish(false, u"");
    Editor->SetOnBeforeOperation([](TObject*, bool& DefaultConversion) { DefaultConversion = false; });
    Tree->EditItem(Made[1], 2);
    EXPECT_EQ(Editor->StartValue, u"");

    Editor->SetOnAfterOperation([](TObject*, bool& Accepted, bool&) { Accepted = false; });
    Editor->Finish(true, u"kept out");
    EXPECT_EQ(Made[1]->GetColText()->GetCount(), 0);
}

// Refusals and ends: no item raises "ClTree item not specified"; a new edit cancels the running one;
// deleting the edited item cancels its edit; DoInplaceEdit off starts nothing.
TEST_F(ClTreeEdit, EndsAndRefusals) {
    try {
        Tree->GetView()->DoEditItem(nullptr, -1);
        ADD_FAILURE() << "no error";
    } catch (const EClTreeError& e) {
        EXPECT_STREQ(e.what(), "ClTree item not specified");
    }
    Tree->EditItem(Made[1], -1);
    Editor->Type(u"typed");
    Tree->EditItem(Made[2], -1);
    EXPECT_EQ(Made[1]->GetText(), u"R0.0");
    EXPECT_EQ(Editor->GetItem(), Made[2]);
    EXPECT_EQ(Editor->Starts, 2);

    Editor->Type(u"typed");
    Tree->GetItems()->Delete(Made[2]);
    EXPECT_FALSE(Tree->IsEditing());
    EXPECT_EQ(Tree->GetView()->GetEditState(), TClViewEditState{});

    Tree->SetDoInplaceEdit(false);
    Tree->EditItem(Made[1], -1);
    EXPECT_FALSE(Tree->IsEditing());
}

// A press on the header, a turn of the wheel, rows that open or close above the edited item (a click
// on its parent's button, the program closing the parent, an item above opening), items the program
// inserts or deletes above it, a sort that moves it and a scroll the program asks for (EnsureVisible)
// end the edit first, accepted, as a scroll ends it: the text typed so far (still in the editor's box)
// goes to the edited item, and the editor's Enter afterwards writes into no other item. Rows that open
// or are added below the edited item leave the edit open.
TEST_F(ClTreeEdit, WhatMovesTheEditedRowOrPressesTheHeaderEndsTheEditAccepted) {
    AddColumns();
    Tree->SetShowColumns(false);
    Pump();
    TClTreeItems* items = Tree->GetItems();
    TClTreeItem* added = nullptr;
    std::vector<TClTreeItem*> more;
    struct TCase {
        const char* Name;
        int Edited; // in Made: R0 R0.0 R0.1 R1 R1.0 R1.1 R2 R2.0 R2.1
        std::function<void()> Act;
        bool Ends = true;
        // A named function, not two empty lambdas: clang gives the lambdas of a local class's member
        // initialisers one mangled name and cannot compile both.
        std::function<void()> Prepare = Nothing;
        std::function<void()> Undo = Nothing;
        static void Nothing() {}
    };
    const auto removeAdded = [&] { items->Delete(std::exchange(added, nullptr)); };
    const TCase cases[] = {
        {"a press on the header", 1,
         [&] {
             Tree->SetShowColumns(true);
             Pump();
             HWND header = Tree->GetHeader()->GetHandle();
             GuiTest::PostMouse(header, WM_LBUTTONDOWN, 20, 5, MK_LBUTTON);
             GuiTest::PostMouse(header, WM_LBUTTONUP, 20, 5);
             Pump();
         }},
        {"a turn of the wheel", 1,
         [&] {
             TPoint screen = Tree->GetView()->ClientToScreen(TPoint{5, 5});
             Windows::SendMessage(
                 View(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-WHEEL_DELTA)),
                 MAKELPARAM(static_cast<uint16_t>(screen.X), static_cast<uint16_t>(screen.Y)));
             Pump();
         }},
        {"a click on the parent's button", 1,
         [&] {
             Click(TPoint{8, 8});
         }},
        {"the program closing the parent", 2, [&] { Made[0]->Collapse(false); }},
        {"an item above opening", 6, [&] { Made[3]->Expand(false); }},
        {"an item inserted above", 2, [&] { added = items->Insert(Made[1], u"New"); }, true, [] {},
         removeAdded},
        {"an item deleted above", 2, [&] { items->Delete(std::exchange(added, nullptr)); }, true,
         [&] { added = items->Insert(Made[1], u"Old"); }},
        {"a sort that moves it", 2, [&] { Tree->Sort(true); }, true, [&] { Made[1]->SetText(u"Z"); },
         [&] {
             Made[1]->SetText(u"R0.0");
             Tree->Sort(true);
         }},
        {"the program scrolling to another item", 1, [&] { Tree->EnsureVisible(more.back()); }, true,
         [&] {
             for (int i = 0; i < 40; ++i)
                 more.push_back(items->Add(nullptr, u"More"));
         },
         [&] {
             for (TClTreeItem* item : more)
                 items->Delete(item);
             more.clear();
             Tree->EnsureVisible(Made[0]);
         }},
        {"an item below opening", 1, [&] { Made[3]->Expand(false); }, false},
        {"an item added below", 1, [&] { added = items->AddChild(Made[0], u"R0.2"); }, false, [] {},
         removeAdded},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Tree->SetShowColumns(false);
        Made[0]->Expand(false);
        Made[3]->Collapse(false);
        Pump();
        c.Prepare();
        Pump();
        TClTreeItem* edited = Made[c.Edited];
        const WideString text = edited->GetText();
        Tree->EditItem(edited, -1);
        ASSERT_TRUE(Tree->IsEditing());
        Editor->Type(u"typed");
        c.Act();
        if (!c.Ends) {
            EXPECT_TRUE(Tree->IsEditing());
            EXPECT_EQ(edited->GetText(), text);
            Editor->Finish(false, u"typed");
            c.Undo();
            continue;
        }
        EXPECT_FALSE(Tree->IsEditing());
        EXPECT_EQ(edited->GetText(), u"typed");
        EXPECT_EQ(Tree->GetView()->GetEditState(), TClViewEditState{});
        // The editor's Enter, once the edit is over, writes nothing.
        std::vector<WideString> texts;
        for (TClTreeItem* item : Made)
            texts.push_back(item->GetText());
        Editor->Finish(true, u"entered");
        for (size_t i = 0; i < Made.size(); ++i)
            EXPECT_EQ(Made[i]->GetText(), texts[i]);
        edited->SetText(text);
        c.Undo();
    }
}

// Whatever moves the edited cell sideways while the editor shows over it - the program scrolling the
// view sideways, an earlier column widened, narrowed or hidden, the edited column moved - ends the edit
// first, accepted, as a move of its row does: the text typed so far goes into the edited column, and the
// editor's Enter afterwards writes into no column of any item. A change that leaves the cell where it was
// (a later column widened, the tree narrowed) leaves the edit open, the box over the edited cell, and
// Enter writes there.
TEST_F(ClTreeEdit, WhatMovesTheEditedCellSidewaysEndsTheEditAccepted) {
    AddColumns();
    TClHeaderSections* sections = Tree->GetHeaderSections();
    for (int i = 0; i < 4; ++i)
        sections->GetSection(i)->SetWidth(90);
    Pump();
    struct TCase {
        const char* Name;
        int32_t Column; // the edited column; column 0 is the main one, 1 the first column text
        std::function<void()> Act;
        bool Ends = true;
        bool ShowColumns = true;
    };
    TClTreeItem* edited = Made[1];
    edited->SetText(std::u16string(60, u'W'));
    const auto widen = [&](int32_t Index, int32_t Width) { sections->GetSection(Index)->SetWidth(Width); };
    const TCase cases[] = {
        {"the program scrolling sideways", 2, [&] { Tree->SetLeftPosition(40); }},
        {"the program scrolling sideways, the main column edited", 0, [&] { Tree->SetLeftPosition(30); }},
        {"an earlier column widened", 2, [&] { widen(0, 130); }},
        {"an earlier column narrowed", 2, [&] { widen(1, 50); }},
        {"an earlier column hidden", 2, [&] { sections->GetSection(1)->SetVisible(false); }},
        {"the edited column moved first", 2, [&] { sections->MoveSection(sections->GetSection(2), 0); }},
        {"the edited column moved last", 1, [&] { sections->MoveSection(sections->GetSection(1), 3); }},
        {"the edited column hidden", 1, [&] { sections->GetSection(1)->SetVisible(false); }},
        {"the edited column narrowed", 1, [&] { widen(1, 40); }},
        {"the program scrolling a tree without columns", 0, [&] { Tree->SetLeftPosition(50); }, true, false},
        {"a later column widened", 1, [&] { widen(2, 150); }, false},
        {"a later column moved", 1, [&] { sections->MoveSection(sections->GetSection(3), 2); }, false},
        {"the tree narrowed", 1, [&] { Tree->SetWidth(220); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Columns in their first order and widths, every one shown, the view scrolled to the left.
        for (int32_t i = 0; i < 4; ++i) {
            sections->MoveSection(sections->GetSection(i), i);
            sections->GetSection(i)->SetVisible(true);
            widen(i, 90);
        }
        Tree->SetShowColumns(c.ShowColumns);
        Tree->SetWidth(260);
        Tree->SetLeftPosition(0);
        edited->GetColText()->Clear();
        for (const char16_t* text : {u"n1", u"n2", u"n3"})
            edited->GetColText()->Add(text);
        const WideString mainText = edited->GetText();
        Pump();
        ASSERT_EQ(Tree->GetLeftPosition(), 0);

        Tree->EditItem(edited, c.ShowColumns ? c.Column : -1);
        ASSERT_TRUE(Tree->IsEditing());
        Editor->Type(u"typed");
        c.Act();
        Pump();
        // What each column of the edited item holds (main text first), and what the edit left there.
        const auto cellsNow = [&] {
            std::vector<WideString> cells{edited->GetText()};
            for (int32_t i = 0; i < edited->GetColText()->GetCount(); ++i)
                cells.push_back(edited->GetColText()->Get(i));
            return cells;
        };
        std::vector<WideString> expected{mainText, u"n1", u"n2", u"n3"};
        if (c.Ends) {
            EXPECT_FALSE(Tree->IsEditing());
            EXPECT_EQ(Tree->GetView()->GetEditState(), TClViewEditState{});
            expected[static_cast<size_t>(c.Column)] = u"typed";
            EXPECT_EQ(cellsNow(), expected);
            Editor->Finish(true, u"entered");
            EXPECT_EQ(cellsNow(), expected);
        } else {
            ASSERT_TRUE(Tree->IsEditing());
            // The box is still over the edited cell as it lies now.
            TClHeaderSection* section = sections->GetSection(c.Column);
            const int32_t left = Tree->GetLeftPosition();
            EXPECT_EQ(Editor->GetCellRect().Left, section->GetLeft() - left);
            EXPECT_EQ(Editor->GetCellRect().Right,
                      std::min(section->GetRight() - left, Tree->GetView()->GetClientWidth() - 1));
            Editor->Finish(true, u"entered");
            expected[static_cast<size_t>(c.Column)] = u"entered";
            EXPECT_EQ(cellsNow(), expected);
        }
        edited->SetText(mainText);
    }
}

// Destroying the tree while its editor shows cancels the edit and leaves the editor without a tree.
TEST_F(ClTreeEdit, TheTreeGoingWhileTheEditorShows) {
    Tree->EditItem(Made[1], -1);
    ASSERT_TRUE(Editor->Shown);
    delete Tree;
    Tree = nullptr;
    Control = nullptr;
    EXPECT_FALSE(Editor->Shown);
    EXPECT_EQ(Editor->GetTree(), nullptr);
}

} // namespace cltree_edit_test
