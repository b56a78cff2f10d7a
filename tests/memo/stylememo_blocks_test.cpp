// Collapsible paragraph blocks and collapsible style runs.
#include "memo/stylememo_model.h"
#include "tests/memo/memo_fixtures.h"

#include <gtest/gtest.h>

namespace stylememo_blocks_test {

using namespace Stylememo;
using namespace MemoTest;

namespace {

// Builds small models, groups their paragraphs into blocks and checks what collapsing, expanding,
// removing and editing do to them. The effects are read from VisibleLines, FirstLine, the hidden
// state and the block level, which is 0 outside any block and grows by one per nesting.
// CheckIntegrity follows most changes, because these values must stay in step across the whole
// store. One test hand-builds a collapsible style run instead of a block and folds it through a
// navigator.
int32_t Level(TStyleMemoModel& M, int32_t Par) {
    return pmsGetParBlockLevel(M.GetParagraphs()->getParPointers(Par));
}

} // namespace

TEST(StyleMemoBlocks, MakeWithFirstEqualLastDoesNothing) {
    TStyleMemoModel m;
    SetText(m, "a\r\nb\r\nc");
    m.GetParagraphs()->MakeCollapsibleBlock(1, 1);
    m.GetParagraphs()->MakeCollapsibleBlock(2, 1);
    // A range reaching outside the text is refused as a whole, not cut down to the existing
    // paragraphs.
    m.GetParagraphs()->MakeCollapsibleBlock(-3, 99);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(Level(m, i), 0);
    m.CheckIntegrity();
}

TEST(StyleMemoBlocks, CollapsingThreeParagraphsKeepsTheFirstLine) {
    TStyleMemoModel m;
    SetText(m, "head\r\none\r\ntwo\r\nafter");
    TParagraphsList* s = m.GetParagraphs();
    s->MakeCollapsibleBlock(0, 2);
    m.CheckIntegrity();
    EXPECT_EQ(Level(m, 0), 1);
    EXPECT_EQ(Level(m, 2), 1);
    EXPECT_EQ(Level(m, 3), 0);
    EXPECT_EQ(s->VisibleLines, 4);
    EXPECT_TRUE(s->CollapseExpandBlock(0, 1, true));
    m.CheckIntegrity();
    EXPECT_EQ(s->VisibleLines, 2);
    EXPECT_FALSE(Pmsupport::HasState(s->getParPointers(0), pmpHidden));
    EXPECT_TRUE(Pmsupport::HasState(s->getParPointers(1), pmpHidden));
    EXPECT_EQ(s->getParPointers(3)->FirstLine, 1);
    EXPECT_TRUE(pmsGetParCollapsed(s->getParPointers(2), 1));
    // A navigator on a hidden paragraph reports the line of the next visible text.
    TStyleNavigator n(&m);
    n.setParNb(2);
    EXPECT_EQ(n.getVisibleLineNumber(), 1);
    EXPECT_FALSE(n.getIsVisible());
    // The call starts from a hidden paragraph inside the block, and its level range 1 to 5 may go
    // beyond the one level that exists.
    EXPECT_TRUE(s->CollapseExpandPar(1, 1, 5, false));
    m.CheckIntegrity();
    EXPECT_EQ(s->VisibleLines, 4);
}

TEST(StyleMemoBlocks, NestedBlocksAndRemoval) {
    TStyleMemoModel m;
    SetText(m, "0\r\n1\r\n2\r\n3\r\n4\r\n5");
    TParagraphsList* s = m.GetParagraphs();
    s->MakeCollapsibleBlock(0, 4);
    s->MakeCollapsibleBlock(1, 3);
    m.CheckIntegrity();
    EXPECT_EQ(Level(m, 2), 2);
    EXPECT_EQ(pmsGetParBlockStartLevel(s->getParPointers(1)), 1);
    // Level 2 alone is the inner block: paragraphs 2 and 3 vanish and 6 lines become 4. Collapsing
    // level 1 next hides 1 to 4, leaving only 0 and 5.
    s->CollapseExpandPar(2, 2, 2, true);
    m.CheckIntegrity();
    EXPECT_EQ(s->VisibleLines, 4);
    s->CollapseExpandPar(2, 1, 1, true);
    m.CheckIntegrity();
    EXPECT_EQ(s->VisibleLines, 2);
    // Expanding the outer block leaves the inner one collapsed.
    s->CollapseExpandPar(2, 1, 1, false);
    m.CheckIntegrity();
    EXPECT_EQ(s->VisibleLines, 4);
    // The innermost block around paragraph 2 is removed, not the outer one. It was still
    // collapsed, so its lines return, and the level drops from 2 to 1.
    s->RemoveCollapsibleBlock(2);
    m.CheckIntegrity();
    EXPECT_EQ(s->VisibleLines, 6);
    EXPECT_EQ(Level(m, 2), 1);
    s->RemoveCollapsibleBlock(0);
    m.CheckIntegrity();
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(Level(m, i), 0);
}

TEST(StyleMemoBlocks, EditsKeepBlockLevelsConsistent) {
    TStyleMemoModel m;
    SetText(m, "a\r\nb\r\nc\r\nd\r\ne");
    TParagraphsList* s = m.GetParagraphs();
    s->MakeCollapsibleBlock(1, 3);
    // Delete across the block's end, insert breaks inside it, join the head with the line above.
    Replace(m, 5, 9, "x\r\ny");
    m.CheckIntegrity();
    // A break takes two positions, so 1 to 3 is just the CR LF after "a"; removing it joins the
    // block's head to a paragraph outside the block.
    Replace(m, 1, 3, "");
    m.CheckIntegrity();
    Replace(m, 0, m.getCharCount(), "new");
    m.CheckIntegrity();
    EXPECT_EQ(WholeText(m), "new");
}

TEST(StyleMemoBlocks, EditingTheHeadOfACollapsedBlockExpandsIt) {
    TStyleMemoModel m;
    SetText(m, "head\r\none\r\ntwo");
    TParagraphsList* s = m.GetParagraphs();
    s->MakeCollapsibleBlock(0, 2);
    s->CollapseExpandBlock(0, 1, true);
    EXPECT_EQ(s->VisibleLines, 1);
    // Position 2 is inside "head", the one line still shown. Even an edit that touches no hidden
    // text opens the block.
    Replace(m, 2, 2, "X");
    m.CheckIntegrity();
    EXPECT_EQ(s->VisibleLines, 3);
}

TEST(StyleMemoBlocks, CollapsibleRuns) {
    TStyleMemoModel m;
    m.SetWordWrap(false);
    SetText(m, "{\r\nin\r\n}\r\nout");
    TParagraphsList* s = m.GetParagraphs();
    DynInfoRec open;
    open.Attr = pmDynActive | 1;
    open.CollapseLevel = 1;
    open.CollapseState = Pmsupport::Bit(pmdCollapsible);
    open.RunPos = 0;
    SetParDyns(s->getParPointers(0), TDynInfoArray{open});
    // The run opens at "{" and closes after "}". The paragraphs it runs into need its attributes
    // as their start attributes, without the collapsible bit, which belongs only to the place
    // where the run opens.
    DynInfoRec inside = open;
    inside.CollapseState = 0;
    SetStartDynAttrib(s->getParPointers(1), &inside, true);
    SetStartDynAttrib(s->getParPointers(2), &inside, true);
    DynInfoRec close;
    close.Attr = pmDynActive;
    close.RunPos = 1;
    SetParDyns(s->getParPointers(2), TDynInfoArray{close});
    TStyleNavigator n(&m);
    n.SetPos(1);
    // With word wrap on nothing collapses.
    m.SetWordWrap(true);
    EXPECT_FALSE(n.Collapse());
    m.SetWordWrap(false);
    EXPECT_TRUE(n.Collapse());
    m.CheckIntegrity();
    EXPECT_EQ(s->VisibleLines, 2);
    EXPECT_TRUE(Pmsupport::HasState(s->getParPointers(1), pmpHidden));
    // An edit inside the collapsed range expands it first.
    Replace(m, 4, 4, "z");
    m.CheckIntegrity();
    EXPECT_EQ(s->VisibleLines, 4);
    EXPECT_EQ(WholeText(m), "{\r\nizn\r\n}\r\nout");
}

TEST(StyleMemoBlocks, CollapsingABlockWhoseHeadWrapsHidesItsOtherLines) {
    TStyleMemoModel m;
    TFixedCanvas canvas(10);
    m.SetCanvas(&canvas);
    m.SetEditWidth(16 + 100);
    SetText(m, "aaaa bbbb cccc dddd\r\none\r\ntwo\r\nafter");
    m.FormatNow(0, 3, false, true);
    TParagraphsList* s = m.GetParagraphs();
    // The width leaves 100 pixels, 10 characters of 10, so the head breaks into "aaaa bbbb" and
    // "cccc dddd": 2 lines plus 3 single ones. Without FormatNow the head would not be wrapped
    // yet.
    ASSERT_EQ(s->VisibleLines, 5);
    s->MakeCollapsibleBlock(0, 2);
    m.CheckIntegrity();
    EXPECT_TRUE(s->CollapseExpandBlock(0, 1, true));
    m.CheckIntegrity();
    // The head keeps only its first line, so three lines go: its second one, "one" and "two".
    EXPECT_EQ(s->VisibleLines, 2);
    EXPECT_EQ(s->getParPointers(3)->FirstLine, 1);
    EXPECT_TRUE(s->CollapseExpandBlock(0, 1, false));
    m.CheckIntegrity();
    EXPECT_EQ(s->VisibleLines, 5);
    EXPECT_EQ(s->getParPointers(3)->FirstLine, 4);
    // Removing a collapsed block shows every line again.
    s->CollapseExpandBlock(0, 1, true);
    s->RemoveCollapsibleBlock(1);
    m.CheckIntegrity();
    EXPECT_EQ(s->VisibleLines, 5);
    // Editing after a collapse keeps the store consistent.
    s->MakeCollapsibleBlock(0, 2);
    s->CollapseExpandBlock(0, 1, true);
    // The text is added after the last paragraph, outside the collapsed block.
    Replace(m, m.getCharCount(), m.getCharCount(), "\r\nmore");
    m.CheckIntegrity();
}

} // namespace stylememo_blocks_test
