// Incremental search of the tree's view: typed characters find the first item (in tree order, inside
// collapsed branches too) whose text begins with them in either case; the search text is forgotten a
// whole time-out after the last character (time from the test clock); Escape clears the text and the
// selection; control characters are ignored; every character still reaches OnKeyPress; a tree
// destroyed while the time-out runs leaves nothing behind.
#include "cltree_control_fixture.h"

#include "platform/gui/extctrls.h"
#include "platform/rtl/testclock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace cltree_search_test {

using namespace ClTreeTest;

namespace {

// A tree with items whose texts share beginnings: "Alpha" and "Beta" at the top, "bravo" and "ABLE"
// inside collapsed branches, "Abacus" after them.
class ClTreeSearch : public ClTreeShown {
protected:
    void SetUp() override {
        ClTreeShown::SetUp();
        TClTreeItems* items = Tree->GetItems();
        items->BeginUpdate();
        Alpha = items->AddChild(nullptr, u"Alpha");
        Beta = items->AddChild(nullptr, u"Beta");
        Bravo = items->AddChild(Beta, u"bravo");
        Able = items->AddChild(Bravo, u"ABLE");
        Abacus = items->AddChild(nullptr, u"Abacus");
        items->EndUpdate();
        Tree->SetIncrementalSearch(true);
        Tree->GetView()->SetFocus();
        Tree->SetOnAfterSelectionChange([this](TObject*) { ++AfterSelection; });
        Tree->SetOnKeyPress([this](TObject*, char& Key) { Pressed += Key; });
        Pump();
    }
    void TearDown() override {
        if (Tree) {
            Tree->SetOnAfterSelectionChange(nullptr);
            Tree->SetOnKeyPress(nullptr);
        }
        ClTreeShown::TearDown();
    }
    // Characters as the view receives them from the keyboard.
    void Type(const std::string& Text) {
        for (char c : Text)
            GuiTest::PostKey(Tree->GetView()->GetHandle(), WM_CHAR, static_cast<unsigned char>(c));
        Pump();
    }
    const AnsiString& SearchText() { return Tree->GetView()->GetSearchState().Text; }

    TTestClock Clock;
    TClTreeItem *Alpha = nullptr, *Beta = nullptr, *Bravo = nullptr, *Able = nullptr, *Abacus = nullptr;
    int AfterSelection = 0;
    std::string Pressed;
};

} // namespace

// "a" finds the first item beginning with a; "ab" then finds the first beginning with "ab" in either
// case, which lies in a collapsed branch: its branch opens, it becomes the focused item on screen, and
// it is not selected. Each step raises OnAfterSelectionChange, and the characters reach
// OnKeyPress.
TEST_F(ClTreeSearch, TypedLettersFocusTheFirstItemThatBeginsWithThemCollapsedOnesIncluded) {
    Alpha->SetSelected(true);
    Type("a");
    EXPECT_EQ(Tree->GetFocused(), Alpha);
    Type("b");
    EXPECT_EQ(SearchText(), "ab");
    EXPECT_EQ(Tree->GetFocused(), Able);
    EXPECT_FALSE(Able->GetSelected());
    EXPECT_TRUE(Beta->IsExpanded());
    EXPECT_TRUE(Bravo->IsExpanded());
    EXPECT_GE(Tree->GetView()->GetVisibleList().IndexOf(Able), 0);
    EXPECT_EQ(AfterSelection, 2);
    EXPECT_EQ(Pressed, "ab");

    // A text that matches nothing leaves the focus where it was.
    Type("x");
    EXPECT_EQ(SearchText(), "abx");
    EXPECT_EQ(Tree->GetFocused(), Able);
    EXPECT_EQ(AfterSelection, 2);
}

// The search text lives between one and two time-outs after the last character: a character within
// a time-out extends it, a pause of more than two time-outs starts a new search.
TEST_F(ClTreeSearch, TheTextIsForgottenAWholeTimeOutAfterTheLastCharacter) {
    Tree->SetIncrementalSearchTimeout(300);
    Type("a");
    Clock.Advance(250);
    Type("b");
    EXPECT_EQ(SearchText(), "ab");
    // The first period ends with a character in it: one more runs.
    Clock.Advance(100);
    EXPECT_EQ(SearchText(), "ab");
    // That period ends without one.
    Clock.Advance(300);
    EXPECT_EQ(SearchText(), "");
    EXPECT_FALSE(Tree->GetView()->GetSearchTimer()->GetEnabled());

    Type("a");
    Clock.Advance(2 * 300 + 1);
    Type("b");
    EXPECT_EQ(SearchText(), "b");
    EXPECT_EQ(Tree->GetFocused(), Beta);
}

// Escape clears the text and the whole selection and raises OnAfterSelectionChange, even with nothing
// selected; Backspace takes the last character back; space, Tab and other control characters neither
// extend nor reset the text, but all of them reach OnKeyPress.
TEST_F(ClTreeSearch, EscapeBackspaceAndControlCharacters) {
    Type("be");
    Beta->SetSelected(true);
    Alpha->SetSelected(true);
    AfterSelection = 0;
    Type("\x1b");
    EXPECT_EQ(SearchText(), "");
    EXPECT_EQ(Tree->GetSelCount(), 0);
    EXPECT_EQ(AfterSelection, 1);
    Type("\x1b");
    EXPECT_EQ(AfterSelection, 2);

    Type("ab");
    Type(" \t\r");
    EXPECT_EQ(SearchText(), "ab");
    Type("\b");
    EXPECT_EQ(SearchText(), "a");
    Type("\b\b");
    EXPECT_EQ(SearchText(), "");
    EXPECT_EQ(Pressed, "be\x1b\x1b"
                       "ab \t\r\b\b\b");
}

// With IncrementalSearch off (the default) typing searches nothing.
TEST_F(ClTreeSearch, OffByDefault) {
    Tree->SetIncrementalSearch(false);
    Type("ab");
    EXPECT_EQ(SearchText(), "");
    EXPECT_EQ(Tree->GetFocused(), nullptr);
    EXPECT_EQ(Pressed, "ab");
}

// A tree destroyed while the time-out runs leaves no timer behind to clear anything.
TEST_F(ClTreeSearch, DestroyingTheTreeWhileTheTimeOutRuns) {
    Type("a");
    ASSERT_TRUE(Tree->GetView()->GetSearchTimer()->GetEnabled());
    Tree->SetOnAfterSelectionChange(nullptr);
    Tree->SetOnKeyPress(nullptr);
    delete Tree;
    Tree = nullptr;
    Control = nullptr;
    Clock.Advance(2000);
    Pump();
}

} // namespace cltree_search_test
