// The memo control: construction, properties, text access and the selection model.
#include "tests/memo/memo_control_fixture.h"

#include "platform/gui/clipbrd.h"
#include "platform/gui/menus.h"

namespace stylememo_control_test {

using namespace MemoTest;

TEST_F(MemoFormTest, ANewMemoHoldsOneEmptyParagraph) {
    EXPECT_EQ(Memo->getCharCount(), 0);
    EXPECT_EQ(Memo->GetParCount(), 1);
    EXPECT_EQ(Memo->GetTextContent(), "");
    EXPECT_EQ(Memo->getSelStart(), 0);
    EXPECT_EQ(Memo->getSelLength(), 0);
    EXPECT_EQ(Memo->GetWidth(), 300);
    EXPECT_EQ(Memo->GetCursor(), crIBeam);
    EXPECT_EQ(Memo->GetFont()->GetName(), "Arial");
    EXPECT_EQ(Memo->GetUpdateMode(), umBackground);
    EXPECT_EQ(Memo->GetUndoMaxLevel(), 65536);
    EXPECT_EQ(Memo->GetScrollBars(), ssVertical);
    EXPECT_EQ(Memo->GetVersion(), TStyleMemoModel::Version());
    // The assigned string is dropped: the property still reads back the model's own version.
    Memo->SetVersion("something else");
    EXPECT_EQ(Memo->GetVersion(), TStyleMemoModel::Version());
    Memo->CheckIntegrity();
    // Published properties are reachable by name.
    EXPECT_EQ(TypInfo::GetOrdProp(Memo, "TabStops"), 8);
    TypInfo::SetOrdProp(Memo, "LeftMargin", 2);
    EXPECT_EQ(Memo->GetLeftMargin(), 2);
}

// The length is signed and counted from the caret: positive when the selected text follows it,
// negative when it precedes it. A paragraph break counts as two characters, so "ab\r\ncd" is 6
// long, and SelectAll leaves the caret at 6 with length -6.
TEST_F(MemoFormTest, SelectionIsMeasuredFromTheCaret) {
    Load("ab\r\ncd");
    Memo->SelectAll();
    EXPECT_EQ(Memo->getSelStart(), 6);
    EXPECT_EQ(Memo->getSelLength(), -6);
    EXPECT_EQ(Memo->getSelText(), "ab\r\ncd");
    char buf[4];
    // The buffer size includes the closing NUL, so 4 bytes take 3 characters, and the cut may fall
    // inside a CR LF pair.
    EXPECT_EQ(Memo->GetSelTextBuf(buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "ab\r");
    // Positions are clamped; setting the start collapses the selection.
    Memo->setSelStart(-5);
    EXPECT_EQ(Memo->getSelStart(), 0);
    EXPECT_EQ(Memo->getSelLength(), 0);
    Memo->setSelStart(Memo->getCharCount() + 10);
    EXPECT_EQ(Memo->getSelStart(), 6);
    Load("0123456789");
    Memo->setSelStart(2);
    // Only 8 characters lie between the caret at 2 and the end at 10, so 100 is cut to 8.
    // Backwards there are 2, so -100 becomes -2; the caret stays at 2 both times.
    Memo->setSelLength(100);
    EXPECT_EQ(Memo->getSelLength(), 8);
    EXPECT_EQ(Memo->GetSelEndNav()->GetPos(), 10);
    EXPECT_EQ(Memo->getSelStart(), 2);
    Memo->setSelLength(-100);
    EXPECT_EQ(Memo->getSelLength(), -2);
    EXPECT_EQ(Memo->getSelStart(), 2);
    EXPECT_EQ(Memo->getSelText(), "01");
}

TEST_F(MemoFormTest, TextAccess) {
    Load("first line\r\nsecond\r\n\r\nlast");
    EXPECT_EQ(Memo->GetParCount(), 4);
    // Each break between paragraphs adds two characters and the last paragraph has none after it,
    // which makes 26 here.
    EXPECT_EQ(Memo->getCharCount(), 10 + 2 + 6 + 2 + 0 + 2 + 4);
    // The end position is exclusive: 6 to 14 takes "line" (6 to 9), CR at 10, LF at 11 and "se" at
    // 12 and 13. A negative start counts as 0.
    EXPECT_EQ(Memo->GetTextPart(6, 14), "line\r\nse");
    EXPECT_EQ(Memo->GetTextPart(-3, 5), "first");
    EXPECT_EQ(Memo->GetTextPart(5, 5), "");
    // A reversed range gives a null pointer here, so a caller has to test the result before using
    // it as a string.
    EXPECT_EQ(Memo->GetTextPartBuf(5, 4), nullptr);
    EXPECT_STREQ(Memo->GetTextPartBuf(0, 3).get(), "fir");
    EXPECT_EQ(Memo->getChar(10), '\r');
    EXPECT_EQ(Memo->getChar(11), '\n');
    EXPECT_EQ(Memo->getParString(1), "second");
    EXPECT_EQ(Memo->getParsOffset(1), 12);
    // Paragraph 1 starts at 12, after ten characters and a break, so offset 13 is the "e" of
    // "second".
    EXPECT_EQ(Memo->GetParFromOffset(13), 1);
    char buf[8];
    EXPECT_EQ(Memo->GetTextBuf(buf, sizeof buf), 7);
    EXPECT_STREQ(buf, "first l");
    Memo->setSelStart(3);
    EXPECT_EQ(Memo->getCurrentWord(), "first");
    // Without a window a display line is a paragraph; out of range gives nothing.
    Memo->SetWordWrap(false);
    EXPECT_EQ(Memo->getLineString(1), "second");
    EXPECT_EQ(Memo->getLineString(9), "");
    EXPECT_EQ(Memo->getLinesBuf(-1), nullptr);
    Memo->setTextContent("x");
    EXPECT_EQ(Memo->GetTextContent(), "x");
    Memo->Clear();
    EXPECT_EQ(Memo->getCharCount(), 0);
}

TEST_F(MemoFormTest, LineAccessFormatsOnDemand) {
    // In this mode setting the text leaves most paragraphs unformatted until something asks for
    // their lines, which the percentages below measure.
    Memo->setUpdateMode(umOnNeed);
    Show();
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "paragraph " + std::to_string(i) + " long enough to wrap in a narrow memo window\r\n";
    Load(text);
    // The count grows as paragraphs that wrap are formatted, so the value from before the read is
    // kept for comparison.
    const int32_t lines = Memo->getTotalLineCount();
    EXPECT_LT(Memo->getFormatCompleted(), 10); // only the caret's paragraph is formatted
    // Asking for a line far down formats the paragraphs up to it, not the whole text.
    const AnsiString s = Memo->getLineString(20);
    EXPECT_FALSE(s.empty());
    EXPECT_GT(Memo->getTotalLineCount(), lines);
    EXPECT_LT(Memo->getFormatCompleted(), 100);
    // The lines read back make the text.
    Memo->setUpdateMode(umImmediate);
    std::string joined;
    // VisibleLines is read again on each pass, so the loop would follow the count even if reading
    // a line changed it.
    for (int32_t l = 0; l < Memo->GetParagraphs()->VisibleLines; ++l)
        joined += Memo->getLineString(l);
    std::string plain;
    // Display lines carry no break characters, so CR and LF are taken out of the source text
    // before comparing. The blanks at wrap points stay in the lines and must match.
    for (char c : text)
        if (c != '\r' && c != '\n') plain += c;
    EXPECT_EQ(joined, plain);
    Memo->setSelLine(3);
    EXPECT_EQ(Memo->getSelLine(), 3);
    Memo->CheckIntegrity();
}

TEST_F(MemoFormTest, ParagraphReplacement) {
    Load("ab\r\ncd");
    Memo->setSelStart(1);
    // Index 5 lies past the two paragraphs, so the list grows to six to make room for it. The
    // caret in paragraph 0 does not move.
    Memo->setParsBuf(5, "x");
    EXPECT_EQ(Memo->GetParCount(), 6);
    EXPECT_EQ(Memo->getParString(5), "x");
    EXPECT_EQ(Memo->getParString(1), "cd");
    EXPECT_EQ(Memo->getSelStart(), 1);
    // Replacing a paragraph before the caret's keeps the caret on its character.
    Memo->setSelStart(Memo->getParsOffset(1) + 1);
    Memo->setParString(0, "longer");
    EXPECT_EQ(Memo->getParString(0), "longer");
    EXPECT_EQ(Memo->getChar(Memo->getSelStart()), 'd');
    // Setting the caret's paragraph clamps 99 to the last index, 5, whereas reading a paragraph
    // past the end throws.
    Memo->setSelPar(99);
    EXPECT_EQ(Memo->getSelPar(), 5);
    EXPECT_THROW(Memo->getParString(6), ERangeError);
    Memo->CheckIntegrity();
}

TEST_F(MemoFormTest, SeparatorsAndDelimiters) {
    EXPECT_EQ(Memo->GetSeparators(), std::string("\t\n\r $%&,./:;<=>"));
    // LF and CR stay separators whatever is assigned: an empty string reads back as these two, and
    // "-" as the two followed by "-".
    Memo->SetSeparators("");
    EXPECT_EQ(Memo->GetSeparators(), std::string("\n\r"));
    Memo->SetSeparators("-");
    EXPECT_EQ(Memo->GetSeparators(), std::string("\n\r-"));
}

TEST_F(MemoFormTest, LineHeightIsBoundedAndCanFollowTheFont) {
    Show();
    Memo->setLineHeight(70000);
    EXPECT_EQ(Memo->getLineHeight(), 65535);
    EXPECT_EQ(Memo->GetLineHeightProp(), 65535);
    // Zero makes the height follow the font. The property keeps reading 0, while getLineHeight
    // gives the height in use: the font's height plus one pixel.
    Memo->setLineHeight(0);
    EXPECT_EQ(Memo->GetLineHeightProp(), 0);
    TEXTMETRICA tm{};
    // Text metrics describe the font selected into the canvas, so the memo's font has to be
    // assigned before they are read.
    Memo->GetCanvas()->GetFont()->Assign(Memo->GetFont());
    Windows::GetTextMetrics(Memo->GetCanvas()->GetHandle(), &tm);
    EXPECT_EQ(Memo->getLineHeight(), tm.tmHeight + 1);
    Memo->GetFont()->SetSize(20);
    GuiTest::PumpUntilIdle();
    // tm still holds the metrics of the smaller font, so this compares the new height with the old
    // one.
    EXPECT_GT(Memo->getLineHeight(), tm.tmHeight + 1);
}

TEST_F(MemoFormTest, DiscardingTrailingSpacesReloadsTheText) {
    Load("ab  \r\ncd\t \r\nef");
    // Cleared first, so that the check below shows that stripping blanks by an option does not
    // count as a modification.
    Memo->Modified = false;
    Memo->SetOptions(Memo->GetOptions() + pmoDiscardTrailingSpaces);
    EXPECT_EQ(Memo->GetTextContent(), "ab\r\ncd\r\nef");
    EXPECT_FALSE(Memo->Modified);
    // Turning the option off does not bring the blanks back: they were removed from the stored
    // text, not just hidden.
    Memo->SetOptions(Memo->GetOptions() - pmoDiscardTrailingSpaces);
    EXPECT_EQ(Memo->GetTextContent(), "ab\r\ncd\r\nef");
}

TEST_F(MemoFormTest, StaticFormatTakesEffectOnTheText) {
    Show();
    Memo->setUpdateMode(umImmediate);
    Load(std::string("ab\2cd\r\nef"));
    // Without static format the \2 is an ordinary character, so paragraph 1 starts with no style.
    EXPECT_EQ(Stylememo::GetStartAttrib(Memo->GetParagraphs()->getParPointers(1)), 0);
    Memo->SetStaticFormat(true);
    // The bold code now carries over into the next paragraph.
    EXPECT_EQ(Stylememo::GetStartAttrib(Memo->GetParagraphs()->getParPointers(1)), Pmsupport::Bit(pmfsBold));
    EXPECT_EQ(Memo->GetTextContent(), std::string("ab\2cd\r\nef"));
    Memo->CheckIntegrity();
}

TEST_F(MemoFormTest, PropertySettersReformatAndRepaintOnlyWhatTheyMust) {
    Memo->setUpdateMode(umImmediate);
    Show();
    Load(NumberedLines(3, "a fairly long paragraph that wraps in the window, number "));
    const int32_t wrapped = Memo->getTotalLineCount();
    EXPECT_GT(wrapped, 3);
    Memo->SetWordWrap(false);
    EXPECT_EQ(Memo->getTotalLineCount(), 3);
    // Centred text wraps even without word wrap.
    Memo->SetAlignment(taCenter);
    EXPECT_EQ(Memo->getTotalLineCount(), wrapped);
    Memo->SetAlignment(taLeftJustify);
    Memo->SetWordWrap(true);
    // Ten columns are narrower than the window, so lines break sooner; 0 lifts the limit and the
    // window's width decides again.
    Memo->SetColumnWrap(10);
    EXPECT_GT(Memo->getTotalLineCount(), wrapped);
    Memo->SetColumnWrap(0);
    EXPECT_EQ(Memo->getTotalLineCount(), wrapped);
    Memo->SetLeftMargin(180);
    EXPECT_GT(Memo->getTotalLineCount(), wrapped);
    // A colour setter repaints; a selection colour only the selected lines.
    GuiTest::PumpUntilIdle();
    Memo->setSelStart(0);
    Memo->setSelLength(3);
    GuiTest::PumpUntilIdle();
    Memo->setSelBackColor(clRed);
    TRect r;
    ASSERT_TRUE(Windows::GetUpdateRect(Memo->GetHandle(), &r, false));
    EXPECT_EQ(r.Top, 0);
    // The three selected characters are on the first display line, so the rectangle ends at 16 and
    // not at the bottom of the window.
    EXPECT_EQ(r.Bottom, 16);
    Memo->CheckIntegrity();
}

TEST_F(MemoFormTest, InternalPopupMenu) {
    Load("some text");
    TPopupMenu* menu = Memo->getInternalPopup();
    ASSERT_NE(menu, nullptr);
    TMenuItem* items = menu->GetItems();
    ASSERT_EQ(items->GetCount(), 8);
    EXPECT_EQ(items->GetItem(0)->GetCaption(), "&Undo");
    EXPECT_EQ(items->GetItem(7)->GetCaption(), "&Select all");
    EXPECT_EQ(items->GetItem(7)->Tag(), 105);
    // With text on the clipboard, only the read-only state can be what disables Paste below.
    Clipbrd::Clipboard()->SetAsText("clip");
    Memo->SetReadOnly(true);
    Memo->setSelStart(0);
    Memo->setSelLength(4);
    // The handler sets the items' enabled states from the memo's state at the time of the call, so
    // it has to run again after ReadOnly changes.
    menu->GetOnPopup()(menu);
    EXPECT_FALSE(items->GetItem(5)->GetEnabled()); // Paste on a read-only memo
    EXPECT_TRUE(items->GetItem(4)->GetEnabled());  // Copy with a selection
    EXPECT_FALSE(items->GetItem(3)->GetEnabled()); // Cut
    Memo->SetReadOnly(false);
    menu->GetOnPopup()(menu);
    EXPECT_TRUE(items->GetItem(5)->GetEnabled());
    EXPECT_TRUE(items->GetItem(3)->GetEnabled());
    // Items act on the memo.
    items->GetItem(4)->Click();
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(), "some");
    items->GetItem(7)->Click();
    EXPECT_EQ(Memo->getSelLength(), -Memo->getCharCount());
    EXPECT_TRUE(Memo->CanPaste());
    Memo->SetReadOnly(true);
    EXPECT_FALSE(Memo->CanPaste());
    // Cutting by program works on a read-only memo.
    Memo->CutToClipboard();
    EXPECT_EQ(Memo->getCharCount(), 0);
}

TEST_F(MemoFormTest, TheMemosCursorsAreKnownByName) {
    HCURSOR line = Windows::LoadCursor(HInstance, "PMRIGHTARROW");
    HCURSOR copy = Windows::LoadCursor(HInstance, "pmemodragcopy");
    ASSERT_NE(line, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(line, copy);
    EXPECT_EQ(Stylememo::LineSelectCursor(), line);
    // A second call has to give the same handle.
    EXPECT_EQ(Stylememo::LineSelectCursor(), line);
    // The line cursor points right: its hot spot is at the tip, on the right.
    ICONINFO info{};
    ASSERT_TRUE(Windows::GetIconInfo(line, &info));
    EXPECT_EQ(info.xHotspot, 15u);
    EXPECT_EQ(info.yHotspot, 0u);
    // GetIconInfo creates these bitmaps for the caller, who must delete them. The colour bitmap is
    // null for a black and white cursor.
    if (info.hbmMask != nullptr) Windows::DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) Windows::DeleteObject(info.hbmColor);
}

TEST_F(MemoFormTest, BlocksCollapseAndExpandThroughTheControl) {
    // Without wrapping each paragraph is one display line, so VisibleLines counts the paragraphs
    // that are not hidden.
    Memo->SetWordWrap(false);
    Memo->setUpdateMode(umImmediate);
    Show();
    Load("head\r\none\r\ntwo\r\nafter\r\nlast");
    // The block runs from paragraph 0 to 2. Collapsed, it keeps "head" visible and hides "one" and
    // "two", so 5 lines become 3.
    Memo->MakeCollapsibleBlock(0, 2);
    // The result has one flag for a block that covers the paragraph, true when it is collapsed;
    // after the block is removed the list is empty.
    EXPECT_EQ(Memo->GetBlocksStates(0), std::vector<bool>{false});
    Memo->CollapseAll(true, true, false);
    EXPECT_EQ(Memo->GetBlocksStates(1), std::vector<bool>{true});
    EXPECT_EQ(Memo->GetParagraphs()->VisibleLines, 3);
    Memo->CheckIntegrity();
    // Bringing a caret inside the collapsed block into view opens it.
    Memo->setSelStart(Memo->getParsOffset(2));
    Memo->ScrollInView();
    EXPECT_EQ(Memo->GetParagraphs()->VisibleLines, 5);
    Memo->CollapseBlock(0, 1);
    EXPECT_EQ(Memo->GetParagraphs()->VisibleLines, 3);
    Memo->ExpandAll(true, true, false);
    EXPECT_EQ(Memo->GetParagraphs()->VisibleLines, 5);
    // The caret is put in a paragraph of the block, because RemoveSelCollapsible works from the
    // selection.
    Memo->setSelStart(Memo->getParsOffset(1));
    Memo->RemoveSelCollapsible();
    EXPECT_TRUE(Memo->GetBlocksStates(1).empty());
    Memo->CheckIntegrity();
}

TEST_F(MemoFormTest, DynamicStyleRunsTravelWithTheirText) {
    Load("plain styled plain");
    // The run covers 6 up to but not including 12, the word "styled", and carries context 5.
    // GetSelContext reads the context at the caret: 5 at position 8, 0 at 14.
    Memo->SetDynStyle(6, 12, Pmsupport::Bit(pmfsBold), clRed, clNone, 5, crHandPoint, -1);
    Memo->setSelStart(8);
    EXPECT_EQ(Memo->GetSelContext(), 5);
    Memo->setSelStart(14);
    EXPECT_EQ(Memo->GetSelContext(), 0);
    // The styled word with its run, packed and put in again at the end.
    const AnsiString packed = Memo->DynText(6, 12);
    ASSERT_FALSE(packed.empty());
    // The packed string holds the run's data first and the plain characters last.
    EXPECT_EQ(packed.substr(packed.size() - 6), "styled");
    // Equal start and end insert without replacing anything. The text was 18 long, so the copy
    // lies at 18 to 24 and position 21 is inside its run.
    Memo->SetDynText(Memo->getCharCount(), Memo->getCharCount(), &packed);
    EXPECT_EQ(Memo->GetTextContent(), "plain styled plainstyled");
    Memo->setSelStart(21);
    EXPECT_EQ(Memo->GetSelContext(), 5);
    Memo->CheckIntegrity();
    // Clearing the run at a position ends it there.
    Memo->ClearStyle(8);
    Memo->setSelStart(8);
    EXPECT_EQ(Memo->GetSelContext(), 0);
    // The copied run is separate from the one cleared at 8, so it needs clearing too before
    // position 21 reads 0.
    Memo->ClearStyleRange(0, Memo->getCharCount());
    Memo->setSelStart(21);
    EXPECT_EQ(Memo->GetSelContext(), 0);
    EXPECT_EQ(Memo->DynText(3, 3), "");
    Memo->CheckIntegrity();
}

TEST_F(MemoFormTest, PastingNextToAKeptBlockLeavesTheBlock) {
    Load("abcdef");
    Clipbrd::Clipboard()->SetAsText("XY");
    // Without persistent blocks the paste goes in at the caret and the selection is dropped, not replaced.
    Memo->SetOptions(Memo->GetOptions() + pmoNoOverwriteBlocks);
    Memo->setSelStart(1);
    Memo->setSelLength(2);
    Memo->PasteFromClipboard();
    EXPECT_EQ(Memo->GetTextContent(), "aXYbcdef");
    // With persistent blocks the block stays selected where its text went.
    Load("abcdef");
    Memo->SetOptions(Memo->GetOptions() + pmoPersistentBlocks);
    Memo->setSelStart(3);
    Memo->setSelLength(-2); // "bc", the caret after it
    // MoveCp takes the caret to 5 and leaves the block at 1 to 3 selected, so caret and block are
    // apart when the paste comes.
    Memo->MoveCp(5);
    Memo->PasteFromClipboard();
    EXPECT_EQ(Memo->GetTextContent(), "abcdeXYf");
    // The two characters go in at 5, after the block, so its ends stay at 1 and 3 while the caret
    // moves on to 7.
    EXPECT_EQ(Memo->GetSelStartNav()->GetPos(), 1);
    EXPECT_EQ(Memo->GetSelEndNav()->GetPos(), 3);
    EXPECT_EQ(Memo->getSelStart(), 7);
    Memo->CheckIntegrity();
}

} // namespace stylememo_control_test
