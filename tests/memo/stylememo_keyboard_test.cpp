// The memo's keys, pressed through the window system on a shown memo: caret moves and selection, column
// blocks, deleting, typing with auto-indent, the Ctrl shortcuts, the clipboard characters, a DisplayOnly
// viewer and a read-only memo.
#include "tests/memo/memo_control_fixture.h"

#include "platform/gui/clipbrd.h"

#include <functional>

namespace stylememo_keyboard_test {

namespace {

using namespace GuiTest;

// One key as a keyboard gives it: the window system's key code, the text it types (Ctrl with a letter
// types its control character), the modifiers held.
struct TStroke {
    // The constructor is left implicit so that a case can write a stroke as a bare brace list,
    // {QtKeys::Right} or {QtKeys::Delete, u"", Shift}. Text stays empty for keys that type
    // nothing.
    TStroke(int AKey, std::u16string AText = u"", uint32_t AModifiers = 0)
        : Key(AKey), Text(std::move(AText)), Modifiers(AModifiers) {}
    int Key;
    std::u16string Text;
    uint32_t Modifiers;
};

// A lower-case letter is given the key code of its capital, because key codes name the key and not
// the character: 'x' is 120, so the key is 120 - 32 = 88 and the text stays "x". Other characters,
// such as '1', use their own code as the key. No modifier is set.
TStroke Ch(char16_t C) {
    return {C >= u'a' && C <= u'z' ? C - 32 : C, std::u16string(1, C)};
}

const uint32_t Shift = ShiftModifier;
const uint32_t Ctrl = ControlModifier;
const uint32_t Alt = AltModifier;

class MemoKeyTest : public MemoFormTest {
protected:
    // The order matters: the form must be shown and active before the memo takes the focus, since
    // Press sends its keys to the form's window and relies on the focus to bring them to the memo.
    // Courier New gives the characters one width, so a column lies at the same x on different
    // lines.
    void SetUp() override {
        MemoFormTest::SetUp();
        PlainLook();
        Memo->GetFont()->SetName("Courier New");
        Show();
        Windows::SetActiveWindow(Form->GetHandle());
        Memo->SetFocus();
        PumpUntilIdle();
    }
    // Checked after the base class has torn the form down. A test that presses modifiers by hand
    // must release them itself, or it fails here.
    void TearDown() override {
        MemoFormTest::TearDown();
        EXPECT_EQ(KeysDown(), std::vector<int>()) << "a key the test pressed is still down";
    }
    HWND Top() { return Form->GetHandle(); }
    // A key pressed and released; the modifier keys are pressed before it and released after it.
    void Press(const TStroke& S) {
        // Modifiers go down in this order, before the key, and come up in the same order after it.
        const std::pair<uint32_t, int> mods[] = {
            {ShiftModifier, QtKeys::Shift}, {ControlModifier, QtKeys::Control}, {AltModifier, QtKeys::Alt}};
        uint32_t held = 0;
        for (auto [flag, key] : mods)
            if ((S.Modifiers & flag) != 0) {
                // The flag is added before the press is sent, so a modifier's own press already
                // reports it as held. For Shift | Alt the presses carry Shift, then Shift | Alt.
                held |= flag;
                QtKeyPress(Top(), key, held);
            }
        // The text travels with the press; the release carries just the key and the modifiers.
        QtKeyPress(Top(), S.Key, S.Modifiers, S.Text);
        QtKeyRelease(Top(), S.Key, S.Modifiers);
        for (auto [flag, key] : mods)
            if ((S.Modifiers & flag) != 0) {
                // Here the flag is taken away first, so a modifier's release reports what is still
                // held after it: for Shift | Alt, Shift's release carries Alt and Alt's release
                // carries 0.
                held &= ~flag;
                QtKeyRelease(Top(), key, held);
            }
        // Lets the memo handle the stroke completely before the next stroke or a check reads its
        // state.
        PumpUntilIdle();
    }
    // Back to a new memo's settings with the text Text.
    void Reset(const std::string& Text) {
        // The table's cases share one memo, so whatever a case's Setup changes has to be put back
        // here. A new case that touches another setting needs a line for it in this method. The
        // text is loaded last, under the restored settings.
        Memo->SetOptions(TStyleMemoOptions{pmoPutExtraSpaces, pmoWrapCaret, pmoInsertKeyActive,
                                           pmoWideOverwriteCaret, pmoAutoScrollBars});
        Memo->SetWordWrap(true);
        Memo->SetStaticFormat(false);
        Memo->SetEnableHotKeys(true);
        Memo->SetReadOnly(false);
        Memo->SetOverwrite(false);
        Memo->SetDisplayOnly(false);
        Load(Text);
    }
};

// Marks an expectation that is not checked. It can't be -1 or 0, because selection lengths are
// signed and the cases expect values such as -1 and -2.
constexpr int32_t Any = INT32_MIN;

} // namespace

TEST_F(MemoKeyTest, KeysMoveSelectAndEdit) {
    struct TCase {
        const char* What;
        std::string Text;
        // Runs after Reset has loaded Text, so it may place the caret or select in it. It may be
        // null, as in the undo case.
        std::function<void(TStyleMemo*)> Setup;
        std::vector<TStroke> Keys;
        std::string Expected;
        int32_t SelStart = Any;
        int32_t SelLength = Any;
        std::function<void(TStyleMemo*)> Check = nullptr;
    };
    // Pos is captured by value, because the returned function runs later, when the case is
    // reached.
    auto caretAt = [](int32_t Pos) { return [Pos](TStyleMemo* M) { M->setSelStart(Pos); }; };
    // The first paragraph has 16 characters and a two-character break, so "xy" starts at 18 and
    // ends at 20, and the third paragraph starts at 22. From column 10, one Down is cut short at
    // 20; a second one gets back to column 10, at 22 + 10 = 32.
    const std::string lines = "0123456789abcdef\r\nxy\r\n0123456789abcdef";
    const TCase cases[] = {
        {"Right at a line's end goes into virtual space with pmoKeepColumnPos",
         "ab",
         [](TStyleMemo* M) {
             // The caret has to be able to stand past the text: pmoKeepColumnPos is added and
             // pmoWrapCaret, which Reset turns on, is taken out. After Right the position in the
             // text is still 2 while the column is 3, and the difference is the single pad space.
             M->SetWordWrap(false);
             M->SetOptions(M->GetOptions() + pmoKeepColumnPos - pmoWrapCaret);
             M->setSelStart(2);
         },
         {{QtKeys::Right}},
         "ab",
         2,
         0,
         [](TStyleMemo* M) {
             EXPECT_EQ(M->getSelCol(), 3);
             EXPECT_EQ(M->GetPadSpaces(), " ");
         }},
        {"typing there puts the blank in with pmoPutExtraSpaces",
         "ab",
         [](TStyleMemo* M) {
             // The same virtual column as in the case above, but now a character is typed: the pad
             // blank goes in at 2 and x at 3, which leaves the caret at 4.
             M->SetWordWrap(false);
             M->SetOptions(M->GetOptions() + pmoKeepColumnPos - pmoWrapCaret);
             M->setSelStart(2);
         },
         {{QtKeys::Right}, Ch('x')},
         "ab x",
         4},
        {"and without it the character goes at the line's end",
         "ab",
         [](TStyleMemo* M) {
             // With pmoPutExtraSpaces removed the pad blank is dropped, so x lands at 2 and the
             // caret ends at 3.
             M->SetWordWrap(false);
             M->SetOptions(M->GetOptions() + pmoKeepColumnPos - pmoWrapCaret - pmoPutExtraSpaces);
             M->setSelStart(2);
         },
         {{QtKeys::Right}, Ch('x')},
         "abx",
         3},
        {"Down, Down returns to the column of a long line",
         lines,
         caretAt(10),
         {{QtKeys::Down}, {QtKeys::Down}},
         lines,
         22 + 10,
         0},
        {"Down onto a short line stops at its end", lines, caretAt(10), {{QtKeys::Down}}, lines, 20, 0},
        {"Backspace at a paragraph's start joins it to the one before",
         "ab\r\ncd",
         caretAt(4),
         {{QtKeys::Backspace}},
         "abcd",
         2,
         0},
        {"Backspace after a character and a style code takes both",
         "x\x02"
         "a\x02"
         "b",
         [](TStyleMemo* M) {
             // Offsets count the style codes, so 4 lies between the second code and the b. The
             // literal is written in pieces because "\x02a" would be read as one longer hex
             // escape.
             M->SetStaticFormat(true);
             M->setSelStart(4);
         },
         {{QtKeys::Backspace}},
         "xb"}, // the code after the a ended the bold: its pair goes, b stays plain
        {"Enter keeps the indentation with pmoAutoIndent",
         "  ab",
         [](TStyleMemo* M) {
             // The caret ends at 8: four characters, two for the break and the two blanks copied
             // from the line above.
             M->SetOptions(M->GetOptions() + pmoAutoIndent);
             M->setSelStart(4);
         },
         {{QtKeys::Return, u"\r"}},
         "  ab\r\n  ",
         8},
        {"Shift+Delete without a selection selects the character before the caret",
         "abc",
         caretAt(2),
         {{QtKeys::Delete, u"", Shift}},
         "abc",
         2,
         -1},
        {"Ctrl+Delete deletes to the end of the display line",
         "abc def\r\nnext",
         caretAt(2),
         {{QtKeys::Delete, u"", Ctrl}},
         "ab\r\nnext",
         2,
         0},
        {"Shift+Alt+Right starts a column block and widens it",
         "abcd\r\nefgh",
         [](TStyleMemo* M) {
             // From column 1 the two Rights widen the block to column 3, and Down takes in the
             // second line.
             M->SetWordWrap(false);
             M->SetOptions(M->GetOptions() + pmoBlockSelection);
             M->setSelStart(1);
         },
         {{QtKeys::Right, u"", Shift | Alt},
          {QtKeys::Right, u"", Shift | Alt},
          {QtKeys::Down, u"", Shift | Alt}},
         "abcd\r\nefgh",
         Any,
         Any,
         [](TStyleMemo* M) {
             EXPECT_TRUE(M->GetColumnBlock());
             EXPECT_EQ(M->GetColumnBlockXY(), (TRect{1, 0, 3, 1}));
             EXPECT_EQ(M->getSelText(), "bc\r\nfg\r\n");
         }},
        {"with hot keys off Ctrl+B does nothing",
         "ab",
         [](TStyleMemo* M) {
             // SelectAll leaves the start at 2 with length -2, so the selection runs backwards
             // from the end. The case expects the same values after the key, which shows that the
             // selection survived too.
             M->SetStaticFormat(true);
             M->SetEnableHotKeys(false);
             M->SelectAll();
         },
         {{QtKeys::A + 1, u"\x02", Ctrl}},
         "ab",
         2,
         -2},
        {"with hot keys on Ctrl+B makes the selection bold",
         "ab",
         [](TStyleMemo* M) {
             M->SetStaticFormat(true);
             M->SelectAll();
         },
         {{QtKeys::A + 1, u"\x02", Ctrl}},
         "\x02"
         "ab\x02"},
        {"Home, End and their Ctrl forms",
         "one\r\ntwo three",
         caretAt(7),
         {{QtKeys::End},
          Ch('e'),
          {QtKeys::Home},
          Ch('h'),
          {QtKeys::Home, u"", Ctrl},
          Ch('s'),
          {QtKeys::End, u"", Ctrl},
          Ch('z')},
         "sone\r\nhtwo threeez"},
        {"Shift with the arrows selects; a plain arrow collapses",
         "abcdef",
         caretAt(1),
         {{QtKeys::Right, u"", Shift}, {QtKeys::Right, u"", Shift}, {QtKeys::Left, u"", Shift}},
         "abcdef",
         2,
         -1},
        {"Left and Right cross paragraph breaks",
         "ab\r\ncd",
         caretAt(4),
         {{QtKeys::Left}, Ch('1'), {QtKeys::Right}, Ch('2')},
         "ab1\r\n2cd"},
        {"Ctrl with the arrows goes by words",
         "one two three",
         caretAt(0),
         {{QtKeys::Right, u"", Ctrl},
          {QtKeys::Right, u"", Ctrl},
          Ch('p'),
          {QtKeys::Left, u"", Ctrl},
          {QtKeys::Left, u"", Ctrl},
          Ch('q')},
         "one qtwo pthree"},
        {"Delete takes the character after the caret, or the break",
         "ab\r\ncd",
         caretAt(1),
         {{QtKeys::Delete}, {QtKeys::Delete}},
         "acd",
         1,
         0},
        {"Ctrl+Backspace takes the word before the caret",
         "one two",
         caretAt(7),
         {{QtKeys::Backspace, u"", Ctrl}},
         "one "},
        {"Insert switches to overwriting",
         "abc",
         caretAt(0),
         {{QtKeys::Insert}, Ch('x'), Ch('y'), {QtKeys::Insert}, Ch('z')},
         "xyzc",
         Any,
         Any,
         [](TStyleMemo* M) { EXPECT_FALSE(M->GetOverwrite()); }},
        {"Tab types a tab", "ab", caretAt(1), {{QtKeys::Tab, u"\t"}}, "a\tb"},
        {"Ctrl+Z takes the typing back, Ctrl+Shift+Z puts it again",
         "",
         nullptr,
         {Ch('a'), Ch('b'), {QtKeys::Z, u"\x1A", Ctrl}, {QtKeys::Z, u"", Ctrl | Shift}, Ch('c')},
         "abc"},
        {"Ctrl+X and Ctrl+V move text through the clipboard",
         "abcd",
         [](TStyleMemo* M) {
             // Selects "bc". Cutting leaves "ad", End moves behind the d, and pasting there gives
             // "adbc" with the caret at 4. The control characters follow the alphabet: X is the
             // 24th letter, hence 0x18, and V the 22nd, hence 0x16.
             M->setSelStart(1);
             M->setSelLength(2);
         },
         {{QtKeys::A + 23, u"\x18", Ctrl}, {QtKeys::End}, {QtKeys::A + 21, u"\x16", Ctrl}},
         "adbc",
         4,
         0},
        {"Page Down moves a screen of lines",
         MemoTest::NumberedLines(100),
         caretAt(0),
         {{QtKeys::PageDown}},
         MemoTest::NumberedLines(100),
         Any,
         0,
         [](TStyleMemo* M) {
             EXPECT_EQ(M->getSelLine(), M->GetScreenLines() - 1);
             EXPECT_GT(M->getTopLine(), 0);
         }},
        {"Up on the first line and Left at the start do nothing",
         "ab",
         caretAt(0),
         {{QtKeys::Up}, {QtKeys::Left}},
         "ab",
         0,
         0},
    };
    for (const TCase& c : cases) {
        // Names the case in a failure message, as the checks below are shared by the whole table.
        SCOPED_TRACE(c.What);
        Reset(c.Text);
        if (c.Setup) c.Setup(Memo);
        PumpUntilIdle();
        for (const TStroke& s : c.Keys)
            Press(s);
        EXPECT_EQ(Memo->GetTextContent(), c.Expected);
        if (c.SelStart != Any) {
            EXPECT_EQ(Memo->getSelStart(), c.SelStart);
        }
        if (c.SelLength != Any) {
            EXPECT_EQ(Memo->getSelLength(), c.SelLength);
        }
        if (c.Check) c.Check(Memo);
        Memo->CheckIntegrity();
    }
}

TEST_F(MemoKeyTest, ACharacterTypedWithAltAndShiftIsIgnored) {
    Reset("ab");
    Memo->setSelStart(2);
    // Alt and Shift down (a keyboard-layout switch), then a character arrives: it is not text.
    QtKeyPress(Top(), QtKeys::Alt, Alt);
    // Press can't be used here, since it would release the modifiers before the character arrives.
    QtKeyPress(Top(), QtKeys::Shift, Alt | Shift);
    PumpUntilIdle();
    // Posted straight to the memo's window as a character message with repeat count 1, without a
    // key press of its own.
    Windows::PostMessage(Memo->GetHandle(), WM_CHAR, 'x', 1);
    PumpUntilIdle();
    // Each release reports the modifiers still held: Alt after Shift is up, then none. TearDown
    // expects both keys to be up.
    QtKeyRelease(Top(), QtKeys::Shift, Alt);
    QtKeyRelease(Top(), QtKeys::Alt, 0);
    PumpUntilIdle();
    EXPECT_EQ(Memo->GetTextContent(), "ab");
    // The next key without Alt types again.
    Press(Ch('y'));
    EXPECT_EQ(Memo->GetTextContent(), "aby");
}

TEST_F(MemoKeyTest, ReadOnlyMemosMoveAndCopyOnly) {
    Reset("abc def");
    Memo->SetReadOnly(true);
    Memo->setSelStart(0);
    // Two steps with Shift select "ab", so caret movement has to work although the memo is
    // read-only. The selection is checked again after the refused edits.
    Press({QtKeys::Right, u"", Shift});
    Press({QtKeys::Right, u"", Shift});
    Press(Ch('x'));
    Press({QtKeys::Delete});
    Press({QtKeys::Backspace});
    Press({QtKeys::Return, u"\r"});
    EXPECT_EQ(Memo->GetTextContent(), "abc def");
    EXPECT_EQ(Memo->getSelText(), "ab");
    Clipbrd::Clipboard()->Clear();
    Press({QtKeys::C, u"\x03", Ctrl});
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(), "ab");
    // Cleared again, because the "ab" left by Ctrl+C would otherwise satisfy the check on
    // Ctrl+Insert.
    Clipbrd::Clipboard()->Clear();
    Press({QtKeys::Insert, u"", Ctrl});
    EXPECT_EQ(Clipbrd::Clipboard()->GetAsText(), "ab");
    Press({QtKeys::A + 21, u"\x16", Ctrl});
    EXPECT_EQ(Memo->GetTextContent(), "abc def");
}

TEST_F(MemoKeyTest, ADisplayOnlyViewerScrollsWithTheKeys) {
    Reset(MemoTest::NumberedLines(200));
    Memo->SetWordWrap(false);
    Memo->SetDisplayOnly(true);
    PumpUntilIdle();
    // Read after the pump, with the viewer's settings in force; the page steps below are computed
    // from it.
    const int32_t n = Memo->GetScreenLines();
    Press({QtKeys::Down});
    EXPECT_EQ(Memo->getTopLine(), 1);
    Press({QtKeys::PageDown});
    EXPECT_EQ(Memo->getTopLine(), 1 + n - 1);
    Press({QtKeys::PageUp});
    EXPECT_EQ(Memo->getTopLine(), 1);
    Press({QtKeys::PageDown, u"", Ctrl});
    // Ctrl+Page Down goes to the last top line, wherever the view was; with n = 10 that is 191.
    EXPECT_EQ(Memo->getTopLine(), 200 - n + 1);
    Press({QtKeys::PageUp, u"", Ctrl});
    EXPECT_EQ(Memo->getTopLine(), 0);
    Press(Ch('x'));
    EXPECT_EQ(Memo->getCharCount(), static_cast<int32_t>(MemoTest::NumberedLines(200).size()));
    EXPECT_EQ(Memo->getSelStart(), 0) << "no caret moves";
}

TEST_F(MemoKeyTest, SmartTabsGoToTheNextWordOfTheLineAbove) {
    // "value" starts at column 5 and "=" at column 11. The first paragraph takes 15 characters and
    // a break of two, so the x is at offset 17.
    Reset("int  value = 1;\r\nx");
    Memo->SetWordWrap(false);
    Memo->SetOptions(Memo->GetOptions() + pmoSmartTabs);
    Memo->setSelStart(0);
    EXPECT_EQ(Memo->SmartTabText(), "") << "nothing above the first paragraph";
    Memo->setSelStart(17);
    EXPECT_EQ(Memo->SmartTabText(), "     ") << "from column 0 to the start of value";
    Memo->setSelStart(18);
    EXPECT_EQ(Memo->SmartTabText(), "    ") << "from column 1 to the start of value";
    // The key inserts what SmartTabText just returned: four blanks bring the caret from column 1
    // to 5. The next Tab adds six more, up to the "=" at column 11, ten blanks in total.
    Press({QtKeys::Tab, u"\t"});
    EXPECT_EQ(Memo->GetTextContent(), "int  value = 1;\r\nx    ");
    Press({QtKeys::Tab, u"\t"});
    EXPECT_EQ(Memo->GetTextContent(), "int  value = 1;\r\nx          ") << "then past value and its blanks";
    // With word wrap on, the option has no effect and the text for Tab is a plain tab character.
    Memo->SetWordWrap(true);
    EXPECT_EQ(Memo->SmartTabText(), "\t");
}

} // namespace stylememo_keyboard_test
