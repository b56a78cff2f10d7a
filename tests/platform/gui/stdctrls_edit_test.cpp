// Edits and memos: typing, selection with keys and mouse, limits, read-only and password edits, undo,
// the clipboard commands, the edit messages, memo lines with word wrap, and painted text.
#include "stdctrls_testutil.h"

#include "platform/gui/clipbrd.h"
#include "platform/rtl/winbase.h"

#include <cstring>

namespace stdctrls_edit_test {

using namespace CtlTest;

namespace {

// An empty subclass that gives these tests a suite name; the helpers come from the shared test
// utility. A typical test adds its controls, calls Show, gives one of them the focus and then
// sends input with Type and Key, which act on the focused control. Text and selection are then
// read back through the control's properties or its window messages, and for painting through a
// picture of the screen.
class EditTest : public CtlFormTest {};

// Returns the start and hands the length back through the reference, so Length holds a value for
// the caller once the call is done.
int Sel(TCustomEdit* E, int& Length) {
    Length = E->GetSelLength();
    return E->GetSelStart();
}

TEST_F(EditTest, TypingEntersTextAndRaisesOnChange) {
    auto* e = Add<TEdit>(10, 10, 150, 21);
    int changes = 0;
    e->SetOnChange([&](TObject*) { ++changes; });
    Show();
    e->SetFocus();
    Type(u"hello");
    EXPECT_EQ(e->GetText(), "hello");
    // One change per typed character: five letters, five calls. The SetText further down brings
    // the count to 6.
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(e->GetSelStart(), 5);
    EXPECT_TRUE(e->GetModified());
    // Setting the text in code reports a change too, and starts unmodified.
    e->SetText("abc");
    EXPECT_EQ(changes, 6);
    EXPECT_FALSE(e->GetModified());
}

TEST_F(EditTest, EditingKeysMoveSelectAndDelete) {
    auto* e = Add<TEdit>(10, 10, 200, 21);
    Show();
    e->SetFocus();
    e->SetText("one two three");
    // The rows run in order and each starts from the selection the row before left, so they can't
    // be reordered alone. In "one two three" the words start at 0, 4 and 8 and the end is 13.
    // Shift+End from anchor 4 therefore selects 9, a plain Left then collapses to the start at 4,
    // and Ctrl+Shift+Left from 13 selects 5 back to 8.
    struct TCase {
        int Key;
        uint32_t Modifiers;
        int Start, Length;
    } cases[] = {
        {GuiTest::QtKeys::Home, 0, 0, 0},
        {GuiTest::QtKeys::Right, GuiTest::ControlModifier, 4, 0},
        {GuiTest::QtKeys::Right, GuiTest::ShiftModifier, 4, 1},
        {GuiTest::QtKeys::End, GuiTest::ShiftModifier, 4, 9},
        {GuiTest::QtKeys::Left, 0, 4, 0},
        {GuiTest::QtKeys::End, 0, 13, 0},
        {GuiTest::QtKeys::Left, GuiTest::ControlModifier | GuiTest::ShiftModifier, 8, 5},
    };
    for (const TCase& c : cases) {
        Key(c.Key, u"", c.Modifiers);
        int len = 0;
        EXPECT_EQ(Sel(e, len), c.Start) << "key " << std::hex << c.Key;
        EXPECT_EQ(len, c.Length) << "key " << std::hex << c.Key;
    }
    // The last row left "three" selected, so Delete takes all five characters and not just one.
    // The blank before the word stays, with the caret behind it.
    Key(GuiTest::QtKeys::Delete);
    EXPECT_EQ(e->GetText(), "one two ");
    // Backspace is sent with its character as well as its key code. Nothing is selected now, so it
    // removes the one blank before the caret.
    Key(GuiTest::QtKeys::Backspace, u"\b");
    EXPECT_EQ(e->GetText(), "one two");
    Key(GuiTest::QtKeys::Home);
    Key(GuiTest::QtKeys::Delete);
    EXPECT_EQ(e->GetText(), "ne two");
}

// Three edits carry one restriction each. Typing goes to whichever has the focus, so every Type
// needs the SetFocus before it.
TEST_F(EditTest, MaxLengthReadOnlyAndCharCaseLimitWhatIsTyped) {
    auto* e = Add<TEdit>(10, 10, 150, 21);
    e->SetMaxLength(3);
    auto* ro = Add<TEdit>(10, 40, 150, 21);
    ro->SetText("fixed");
    ro->SetReadOnly(true);
    auto* up = Add<TEdit>(10, 70, 150, 21);
    up->SetCharCase(ecUpperCase);
    Show();
    e->SetFocus();
    Type(u"abcd");
    EXPECT_EQ(e->GetText(), "abc");
    e->SetText("longer than three");
    EXPECT_EQ(e->GetText(), "longer than three") << "the limit is for typing, not for code";
    ro->SetFocus();
    Type(u"x");
    // A character and a Backspace are both tried, as a read-only edit has to refuse deleting as
    // well as inserting.
    Key(GuiTest::QtKeys::Backspace, u"\b");
    EXPECT_EQ(ro->GetText(), "fixed");
    up->SetFocus();
    Type(u"mixed");
    EXPECT_EQ(up->GetText(), "MIXED");
}

TEST_F(EditTest, SelectionPropertiesAndUndo) {
    auto* e = Add<TEdit>(10, 10, 200, 21);
    Show();
    e->SetText("alpha beta");
    e->SetSelStart(6);
    // The length counts from the start, so the start is set first: 6 and 4 cover "beta" in "alpha
    // beta".
    e->SetSelLength(4);
    EXPECT_EQ(e->GetSelText(), "beta");
    e->SetSelText("gamma");
    EXPECT_EQ(e->GetText(), "alpha gamma");
    EXPECT_FALSE(e->GetCanUndo()) << "SelText replaces without undo (EM_REPLACESEL with FALSE)";
    e->SetSelStart(0);
    // Six characters from 0 take "alpha " with its blank, which leaves "gamma". Unlike SetSelText
    // above, ClearSelection leaves something to undo.
    e->SetSelLength(6);
    e->ClearSelection();
    EXPECT_EQ(e->GetText(), "gamma");
    EXPECT_TRUE(e->GetCanUndo());
    e->Undo();
    EXPECT_EQ(e->GetText(), "alpha gamma");
    // There is one undo level and undoing swaps the text with it, so the second call brings back
    // the state after the deletion.
    e->Undo();
    EXPECT_EQ(e->GetText(), "gamma") << "undoing twice redoes, as the platform's edit does";
    e->SelectAll();
    EXPECT_EQ(e->GetSelLength(), 5);
    e->ClearSelection();
    EXPECT_EQ(e->GetText(), "");
}

TEST_F(EditTest, TypedCharactersUndoAsOneStep) {
    auto* e = Add<TEdit>(10, 10, 200, 21);
    Show();
    e->SetFocus();
    e->SetText("x");
    // SetText leaves the text the undo has to return to. End then puts the caret behind the "x",
    // so the letters follow it.
    Key(GuiTest::QtKeys::End);
    Type(u"abc");
    EXPECT_EQ(e->GetText(), "xabc");
    // Ctrl+Z goes in as the key 'Z' together with 0x1a, the control character that combination
    // produces. One undo takes back all three letters.
    Key('Z', u"\x1a", GuiTest::ControlModifier);
    EXPECT_EQ(e->GetText(), "x");
}

TEST_F(EditTest, CopyCutAndPasteGoThroughTheClipboard) {
    auto* a = Add<TEdit>(10, 10, 200, 21);
    auto* b = Add<TEdit>(10, 40, 200, 21);
    Show();
    a->SetText("copy me");
    a->SetSelStart(0);
    a->SetSelLength(4);
    // The copy works from the selection alone; the focus is given to the other edit and not to
    // this one.
    a->CopyToClipboard();
    b->SetFocus();
    Key('V', u"\x16", GuiTest::ControlModifier);
    EXPECT_EQ(b->GetText(), "copy");
    a->SetSelStart(4);
    // Characters 4 to 6 are " me" with the blank in front. The caret of the other edit stands
    // behind its "copy", so pasting there completes "copy me".
    a->SetSelLength(3);
    a->CutToClipboard();
    EXPECT_EQ(a->GetText(), "copy");
    b->PasteFromClipboard();
    EXPECT_EQ(b->GetText(), "copy me");
    // The edits use the program's clipboard: what they put is the clipboard object's text, owned by the
    // edit's window, and text another program put as Unicode pastes in the ANSI code page.
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(), " me");
    // The cut was the last write to the clipboard, so its edit's window is the owner, although the
    // other edit has the focus and has pasted since.
    EXPECT_EQ(Windows::GetClipboardOwner(), a->GetHandle());
    // Opening with no window plays the part of another program. Emptying comes before
    // SetClipboardData so that none of the edit's own formats remain.
    ASSERT_TRUE(Windows::OpenClipboard(nullptr));
    Windows::EmptyClipboard();
    const char16_t text[] = u"caf\u00e9 \u20ac5";
    // The size includes the closing null that CF_UNICODETEXT needs: seven characters and the null
    // make 16 bytes. Once SetClipboardData has taken the handle the system owns the memory, so it
    // isn't freed here.
    HGLOBAL h = Windows::GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    std::memcpy(Windows::GlobalLock(h), text, sizeof text);
    Windows::GlobalUnlock(h);
    Windows::SetClipboardData(CF_UNICODETEXT, h);
    Windows::CloseClipboard();
    b->SetText("");
    b->PasteFromClipboard();
    // In the Windows-1252 code page é is E9 and the euro sign is 80. The literal is split before
    // the 5 because a hex escape takes every hex digit that follows and would read \x805.
    EXPECT_EQ(b->GetText(), "caf\xe9 \x80"
                            "5");
}

TEST_F(EditTest, MouseClickPlacesTheCaretAndDoubleClickSelectsAWord) {
    auto* e = Add<TEdit>(10, 10, 250, 21);
    Show();
    e->SetText("first second third");
    // Where "second" starts on the screen.
    LRESULT pos = Windows::SendMessage(e->GetHandle(), EM_POSFROMCHAR, 6, 0);
    // The message packs x into the low word and y into the high word. Index 6 is the "s" of
    // "second", since "first " has six characters.
    int x = LOWORD(static_cast<uintptr_t>(pos)), y = HIWORD(static_cast<uintptr_t>(pos));
    // One pixel in from the left edge of the letter is nearer to its front than its back, so the
    // caret lands before it.
    Click(e, x + 1, y + 4);
    EXPECT_EQ(e->GetSelStart(), 6);
    EXPECT_EQ(e->GetSelLength(), 0);
    DoubleClick(e, x + 8, y + 4);
    // The double click takes the blank after the word along with it.
    EXPECT_EQ(e->GetSelText(), "second ");
}

TEST_F(EditTest, PasswordEditShowsTheMaskCharacter) {
    auto* plain = Add<TEdit>(10, 10, 150, 21);
    auto* secret = Add<TEdit>(10, 40, 150, 21);
    secret->SetPasswordChar('*');
    auto* other = Add<TButton>(10, 80, 75, 25);
    Show();
    // The button takes the focus so that neither edit shows a caret, which would make the two
    // pictures differ.
    other->SetFocus();
    plain->SetText("ab");
    secret->SetText("ab");
    EXPECT_EQ(secret->GetText(), "ab");
    EXPECT_EQ(Windows::SendMessage(secret->GetHandle(), EM_GETPASSWORDCHAR, 0, 0), LRESULT('*'));
    plain->SetText("**");
    GuiTest::PumpUntilIdle();
    // The password edit shows exactly what a plain edit shows for "**".
    GuiTest::TPixels px = Screen();
    TPoint p = At(plain, 0, 0), s = At(secret, 0, 0);
    int diff = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 40; ++x)
            diff += px.At(p.X + x, p.Y + y) != px.At(s.X + x, s.Y + y);
    // The same 40 by 15 pixels from the client corner of each edit are compared, so one pixel of
    // difference among the 600 fails the test.
    EXPECT_EQ(diff, 0);
}

TEST_F(EditTest, PaintsTextOnTheWindowColourInsideASunkenEdge) {
    auto* e = Add<TEdit>(10, 10, 150, 21);
    Show();
    e->SetText("Text");
    GuiTest::PumpUntilIdle();
    TPoint o = At(e, 0, 0);
    GuiTest::TPixels px = Screen();
    TRect wr;
    Windows::GetWindowRect(e->GetHandle(), wr);
    // The edge lies outside the client area, where At has its origin. It is found from the window
    // rectangle, moved from screen coordinates to the form's.
    int edgeX = wr.Left - Form->GetLeft(), edgeY = wr.Top - Form->GetTop();
    EXPECT_EQ(px.At(edgeX, edgeY), Rgb(clBtnShadow)) << "sunken client edge";
    EXPECT_EQ(px.At(o.X + 100, o.Y + 5), Rgb(clWindow));
    int ink = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 30; ++x)
            ink += px.At(o.X + x, o.Y + y) == Rgb(clWindowText);
    // Pixels of exactly the text colour are counted against a low bound, which shows that text was
    // drawn without fixing its glyph shapes.
    EXPECT_GT(ink, 10);
    // Selected text shows in the selection colours while the edit has the focus.
    e->SetFocus();
    e->SelectAll();
    GuiTest::PumpUntilIdle();
    // The first picture is a snapshot, so a new one is taken after the repaint.
    px = Screen();
    int sel = 0;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 30; ++x)
            sel += px.At(o.X + x, o.Y + y) == Rgb(clHighlight);
    EXPECT_GT(sel, 50);
}

TEST_F(EditTest, EditMessagesAnswerAsThePlatformsEdit) {
    auto* m = Add<TMemo>(10, 10, 300, 120);
    Show();
    // With each line break counted as two characters the lines start at 0, 5 and 11; the numbers
    // below follow from that.
    m->SetText("abc\r\ndefg\r\nhi");
    HWND h = m->GetHandle();
    EXPECT_EQ(Windows::SendMessage(h, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(Windows::SendMessage(h, EM_LINEINDEX, 1, 0), 5);
    EXPECT_EQ(Windows::SendMessage(h, EM_LINEINDEX, 5, 0), -1);
    // EM_LINELENGTH takes a character index and not a line number: 6 lies in "defg", whose length
    // leaves out the line break.
    EXPECT_EQ(Windows::SendMessage(h, EM_LINELENGTH, 6, 0), 4);
    EXPECT_EQ(Windows::SendMessage(h, EM_LINEFROMCHAR, 11, 0), 2);
    char buf[16] = {};
    uint16_t max = sizeof buf;
    // EM_GETLINE reads the buffer's size from its first word before it overwrites it. It adds no
    // closing null, so the string below is built with an explicit length.
    std::memcpy(buf, &max, sizeof max);
    EXPECT_EQ(Windows::SendMessage(h, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 4);
    EXPECT_EQ(std::string(buf, 4), "defg");
    // The ends are given in reverse; EM_GETSEL reports them in order, 5 and then 7.
    Windows::SendMessage(h, EM_SETSEL, 7, 5);
    DWORD a = 0, b = 0;
    Windows::SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 5u);
    EXPECT_EQ(b, 7u);
    LRESULT p = Windows::SendMessage(h, EM_POSFROMCHAR, 5, 0);
    // The position of character 5 is turned back into a character. The answer has the index in the
    // low word and the line, here 1, in the high word.
    LRESULT c = Windows::SendMessage(h, EM_CHARFROMPOS, 0, static_cast<LPARAM>(p));
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(c)), 5);
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(c)), 1);
}

TEST_F(EditTest, MemoLinesAddInsertDeleteAndWrap) {
    auto* m = Add<TMemo>(10, 10, 120, 100);
    Show();
    TStrings* lines = m->GetLines();
    EXPECT_EQ(lines->GetCount(), 0);
    lines->Add("one");
    lines->Add("three");
    lines->Insert(1, "two");
    EXPECT_EQ(lines->GetCount(), 3);
    EXPECT_EQ(lines->Get(1), "two");
    // Each added line ends with a break, the last one too, and the list doesn't count the empty
    // rest behind it as a line.
    EXPECT_EQ(m->GetText(), "one\r\ntwo\r\nthree\r\n");
    lines->Delete(0);
    EXPECT_EQ(lines->Get(0), "two");
    lines->Put(0, "2");
    EXPECT_EQ(m->GetText(), "2\r\nthree\r\n");
    lines->SetText("a\nb\rc");
    // A lone LF and a lone CR each end a line and are stored as CR LF.
    EXPECT_EQ(m->GetText(), "a\r\nb\r\nc");
    // A line wider than the memo wraps at a blank; without word wrap it stays one line.
    lines->SetText("word word word word word word word word");
    int wrapped = lines->GetCount();
    // Lines counts the rows as wrapped. Their number depends on the font, so the check asks just
    // for more than one.
    EXPECT_GT(wrapped, 1);
    m->SetWordWrap(false);
    EXPECT_EQ(lines->GetCount(), 1);
    EXPECT_EQ(lines->Get(0), "word word word word word word word word");
}

TEST_F(EditTest, MemoReturnsTabsAndScrollBars) {
    auto* m = Add<TMemo>(10, 10, 200, 60);
    m->SetScrollBars(ssVertical);
    auto* ok = Add<TButton>(220, 10, 75, 25);
    ok->SetDefault(true);
    int okClicks = 0;
    ok->SetOnClick([&](TObject*) { ++okClicks; });
    Show();
    m->SetFocus();
    Type(u"a");
    Key(GuiTest::QtKeys::Return, u"\r");
    Type(u"b");
    EXPECT_EQ(m->GetText(), "a\r\nb");
    EXPECT_EQ(okClicks, 0) << "the memo wants Enter";
    m->SetWantReturns(false);
    Key(GuiTest::QtKeys::Return, u"\r");
    EXPECT_EQ(m->GetText(), "a\r\nb");
    EXPECT_EQ(okClicks, 1) << "without WantReturns Enter reaches the default button";
    // Enter has gone to the default button, so the focus is put on the memo again before the Tab.
    // With WantTabs the Tab enters a character where the caret stood, behind the "b".
    m->SetFocus();
    m->SetWantTabs(true);
    Key(GuiTest::QtKeys::Tab, u"\t");
    EXPECT_EQ(m->GetText(), "a\r\nb\t");
    // Twenty lines in a memo of a few: the vertical bar scrolls them.
    AnsiString many;
    for (int i = 0; i < 20; ++i)
        many += "line " + std::to_string(i) + "\r\n";
    m->SetText(many);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    Windows::GetScrollInfo(m->GetHandle(), SB_VERT, si);
    // Twenty lines that each end with a break leave an empty line after the last. That makes 21
    // rows, numbered 0 to 20.
    EXPECT_EQ(si.nMax, 20);
    EXPECT_GT(si.nPage, 0u);
    // A page down from the top moves by a full page, so the first visible line becomes nPage.
    Windows::SendMessage(m->GetHandle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(Windows::SendMessage(m->GetHandle(), EM_GETFIRSTVISIBLELINE, 0, 0),
              static_cast<LRESULT>(si.nPage));
}

} // namespace
} // namespace stdctrls_edit_test
