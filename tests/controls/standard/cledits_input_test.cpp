// The library's edit taking input: keys (navigation, selection, editing, shortcuts, typed and translated
// characters), the clipboard, input-method text, the mouse, the menus and handlers that free the edit.
#include "controls/standard/cledits.h"

#include "platform/gui/clipbrd.h"
#include "platform/gui/menus.h"
#include "platform/gui/winmenu.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>

namespace cledits_input_test {

using namespace ControlTest;
namespace K = GuiTest::QtKeys;

namespace {

constexpr uint32_t Shift = GuiTest::ShiftModifier, Ctrl = GuiTest::ControlModifier,
                   Alt = GuiTest::AltModifier;

class ClEditInputTest : public FormTest {
protected:
    TClEdit* Edit = nullptr;
    int Changes = 0;

    // A focused multi-line edit holding Text with the caret at the start.
    void MakeEdit(const std::u16string& Text, bool Multiline = true) {
        Edit = Add<TClEdit>(10, 10, 250, 120);
        Edit->SetMultiline(Multiline);
        Show();
        Edit->SetFocus();
        Pump();
        Edit->GetLines()->SetTextStr(Text);
        Edit->GetUndoList()->Clear();
        Edit->SetModified(false);
        Edit->SetOnChange([this](TObject*) { ++Changes; });
        Changes = 0;
    }
    // The mouse leaves the form, so that no later test finds it over its controls.
    void TearDown() override {
        GuiTest::QtMouseLeave(Top());
        Pump();
        FormTest::TearDown();
    }
    TPoint Caret() const { return Edit->GetCaretXY(); }
    void CloseMenu() {
        GuiTest::QtKeyPress(Top(), K::Escape, 0, u"\x1b");
        GuiTest::QtKeyRelease(Top(), K::Escape);
    }
    void PutOnClipboard(const std::u16string& Text) {
        ASSERT_TRUE(Windows::OpenClipboard(nullptr));
        Windows::EmptyClipboard();
        size_t bytes = (Text.size() + 1) * sizeof(char16_t);
        HGLOBAL h = Windows::GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(Windows::GlobalLock(h), Text.c_str(), bytes);
        Windows::GlobalUnlock(h);
        Windows::SetClipboardData(CF_UNICODETEXT, h);
        Windows::CloseClipboard();
    }
    std::u16string ClipboardText() {
        std::u16string text;
        if (!Windows::OpenClipboard(nullptr)) return text;
        if (HANDLE h = Windows::GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const char16_t*>(Windows::GlobalLock(h));
            Windows::GlobalUnlock(h);
        }
        Windows::CloseClipboard();
        return text;
    }
};

// Which keys the dialog manager leaves to the edit.
TEST_F(ClEditInputTest, DialogCodesFollowTheOptions) {
    MakeEdit(u"");
    struct TCase {
        bool Multiline, WantReturns, WantTabs, HandleDialogKeys;
        LRESULT Extra;
    } cases[] = {
        {false, true, false, false, 0},
        {true, true, false, false, DLGC_WANTALLKEYS},
        {true, false, false, false, 0},
        {false, false, true, false, DLGC_WANTTAB},
        {false, false, false, true, DLGC_WANTALLKEYS},
    };
    for (const TCase& c : cases) {
        Edit->SetMultiline(c.Multiline);
        Edit->SetWantReturns(c.WantReturns);
        Edit->SetWantTabs(c.WantTabs);
        Edit->SetHandleDialogKeys(c.HandleDialogKeys);
        LRESULT code = Edit->Perform(WM_GETDLGCODE, 0, 0);
        EXPECT_EQ(code, DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTCHARS | c.Extra)
            << c.Multiline << c.WantReturns << c.WantTabs << c.HandleDialogKeys;
    }
}

TEST_F(ClEditInputTest, ShiftRightThreeTimesSelectsFromTheCaret) {
    MakeEdit(u"abcdefg");
    Edit->MoveCaretTo(TPoint{2, 0});
    for (int i = 0; i < 3; ++i)
        Key(K::Right, u"", Shift);
    EXPECT_EQ(Caret(), (TPoint{5, 0}));
    EXPECT_TRUE(Edit->GetCaret().HasSelection);
    EXPECT_EQ(Edit->GetCaret().SelAnchor, (TPoint{2, 0}));
    EXPECT_EQ(Edit->GetCaret().SelFirst, (TPoint{2, 0}));
    EXPECT_EQ(Edit->GetCaret().SelLast, (TPoint{5, 0}));
    EXPECT_EQ(Edit->GetSelectedText(), u"cde");
    // A plain move ends the selection.
    Key(K::Left);
    EXPECT_FALSE(Edit->GetCaret().HasSelection);
    EXPECT_EQ(Caret(), (TPoint{4, 0}));
}

TEST_F(ClEditInputTest, BackspaceJoinsParagraphsAndOneUndoSplitsThem) {
    MakeEdit(u"ab\r\ncd");
    Edit->MoveCaretTo(TPoint{0, 1});
    Key(K::Backspace, u"\b");
    EXPECT_EQ(Edit->GetText(), u"abcd");
    EXPECT_EQ(Caret(), (TPoint{2, 0}));
    EXPECT_TRUE(Edit->GetModified());
    EXPECT_EQ(Changes, 1);
    Key(K::Z, u"\x1a", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"ab\r\ncd");
    EXPECT_EQ(Caret(), (TPoint{0, 1}));
    EXPECT_EQ(Changes, 2) << "a keyboard undo raises OnChange once";
}

TEST_F(ClEditInputTest, ReadOnlyRefusesEveryEditingKeyAndInputMethodText) {
    MakeEdit(u"one two");
    Edit->SetReadOnly(true);
    Edit->MoveCaretTo(TPoint{3, 0});
    PutOnClipboard(u"pasted");
    struct TCase {
        const char* Name;
        int Key;
        std::u16string Text;
        uint32_t Modifiers;
    } cases[] = {
        {"typing", 'X', u"x", 0},
        {"Backspace", K::Backspace, u"\b", 0},
        {"Delete", K::Delete, u"", 0},
        {"Enter", K::Return, u"\r", 0},
        {"Tab", K::Tab, u"\t", 0},
        {"Ctrl+X", 'X', u"\x18", Ctrl},
        {"Ctrl+V", 'V', u"\x16", Ctrl},
        {"Ctrl+Z", K::Z, u"\x1a", Ctrl},
        {"Ctrl+Backspace", K::Backspace, u"", Ctrl},
        {"Ctrl+Delete", K::Delete, u"", Ctrl},
    };
    Edit->SetWantTabs(true);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Key(c.Key, c.Text, c.Modifiers);
        EXPECT_EQ(Edit->GetText(), u"one two");
    }
    GuiTest::QtImeCommit(Top(), u"\u65E5");
    Pump();
    EXPECT_EQ(Edit->GetText(), u"one two");
    EXPECT_EQ(Changes, 0);
    EXPECT_FALSE(Edit->GetModified());
    // Moving and copying still work.
    Key(K::Right, u"", Shift);
    EXPECT_EQ(Caret(), (TPoint{4, 0}));
    Key('C', u"\x03", Ctrl);
    EXPECT_EQ(ClipboardText(), u" ");
}

TEST_F(ClEditInputTest, MaxLengthRefusesTheCharacterBeyondItAndEnterOneEarlier) {
    MakeEdit(u"abc");
    Edit->SetMaxLength(5);
    Edit->MoveCaretTo(TPoint{3, 0});
    Type(u"d");
    EXPECT_EQ(Edit->GetText(), u"abcd");
    Key(K::Return, u"\r");
    EXPECT_EQ(Edit->GetText(), u"abcd") << "Enter needs room for its two characters and one more";
    Type(u"ef");
    EXPECT_EQ(Edit->GetText(), u"abcde");
    // Over a selection typing still goes in.
    Key(K::Left, u"", Shift);
    Type(u"z");
    EXPECT_EQ(Edit->GetText(), u"abcdz");
}

TEST_F(ClEditInputTest, CtrlBackspaceAndCtrlDeleteCountAsEdits) {
    MakeEdit(u"one two three");
    Edit->MoveCaretTo(TPoint{13, 0});
    Key(K::Backspace, u"", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"one two ");
    EXPECT_TRUE(Edit->GetModified());
    EXPECT_EQ(Changes, 1);
    Edit->SetModified(false);
    Edit->MoveCaretTo(TPoint{0, 0});
    Key(K::Delete, u"", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"two ");
    EXPECT_TRUE(Edit->GetModified());
    EXPECT_EQ(Changes, 2);
}

TEST_F(ClEditInputTest, PasteKeepsToMaxLength) {
    MakeEdit(u"abc");
    Edit->SetMaxLength(5);
    Edit->MoveCaretTo(TPoint{3, 0});
    PutOnClipboard(u"uvwxyz");
    Key('V', u"\x16", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"abcuv");
    EXPECT_EQ(Caret(), (TPoint{5, 0}));
    EXPECT_EQ(Changes, 1);
    // Text already at MaxLength takes nothing, and the selection stays.
    Key(K::Left, u"", Shift);
    Key('V', u"\x16", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"abcuv");
    EXPECT_EQ(Edit->GetSelectedText(), u"v");
    EXPECT_EQ(Changes, 1);
    // Breaks count as they are stored (a lone LF as CR LF), and the cut never parts CR from LF.
    Edit->SetText(u"abc");
    Edit->SetMaxLength(8);
    Edit->MoveCaretTo(TPoint{3, 0});
    PutOnClipboard(u"d\ne\nfgh");
    Key('V', u"\x16", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"abcd\r\ne");
}

// Pasted text that makes its paragraph wrap anew is undone exactly: the undo step holds positions in
// the text as wrapped after the paste.
TEST_F(ClEditInputTest, PasteThatRewrapsIsUndoneExactly) {
    MakeEdit(u"");
    Edit->GetStrings()->SetTextFit([](const WideString&) { return 5; });
    Edit->SetWordWrap(true);
    Edit->GetLines()->SetTextStr(u"second \xD83D\xDE00 two");
    Edit->GetUndoList()->Clear();
    Edit->SetSelStart(9);
    PutOnClipboard(u"XYZ");
    Key('V', u"\x16", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"second \xD83D\xDE00XYZ two");
    Key('Z', u"\x1a", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"second \xD83D\xDE00 two");
    // Typed text the same way.
    Type(u"Q");
    Key('Z', u"\x1a", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"second \xD83D\xDE00 two");
}

// Characters outside the ANSI code page and beyond the basic plane go in as typed; Backspace takes a
// surrogate pair as one character.
TEST_F(ClEditInputTest, CyrillicAndASurrogatePairAreTyped) {
    MakeEdit(u"");
    Key('A', u"\u0436");
    Key('B', u"\U0001F600");
    EXPECT_EQ(Edit->GetText(), u"\u0436\U0001F600");
    EXPECT_EQ(Caret(), (TPoint{3, 0}));
    Key(K::Left);
    EXPECT_EQ(Caret(), (TPoint{1, 0}));
    Key(K::Right);
    Key(K::Backspace, u"\b");
    EXPECT_EQ(Edit->GetText(), u"\u0436");
    // Upper case applies to what is typed.
    Edit->SetCharCase(eecUpperCase);
    Key('A', u"\u0436");
    EXPECT_EQ(Edit->GetText(), u"\u0416\u0416");
}

// A key typing two units keeps to MaxLength: a surrogate pair needs room for both, a dead key's pair
// goes in as far as it fits.
TEST_F(ClEditInputTest, AKeyTypingTwoUnitsKeepsToMaxLength) {
    MakeEdit(u"abcd");
    Edit->SetMaxLength(5);
    Edit->MoveCaretTo(TPoint{4, 0});
    Key('B', u"\U0001F600");
    EXPECT_EQ(Edit->GetText(), u"abcd");
    Edit->Perform(WM_DEADCHAR, 180, 0);
    Key('Q', u"q");
    EXPECT_EQ(Edit->GetText(), u"abcd\u00B4");
    // Over a selection the pair replaces it.
    Edit->SetSelStart(0);
    Edit->SetSelLength(2);
    Key('B', u"\U0001F600");
    EXPECT_EQ(Edit->GetText(), u"\U0001F600cd\u00B4");
}

// A dead key followed by a character it does not combine with types both.
TEST_F(ClEditInputTest, ADeadCharacterBeforeAPlainLetterIsTypedWithIt) {
    MakeEdit(u"");
    Edit->Perform(WM_DEADCHAR, 180, 0);
    EXPECT_EQ(Edit->GetInput().PendingDeadChar, 180);
    Key('Q', u"q");
    EXPECT_EQ(Edit->GetText(), u"\u00B4q");
    Edit->Perform(WM_DEADCHAR, 180, 0);
    Key('E', u"e");
    EXPECT_EQ(Edit->GetText(), u"\u00B4qe") << "a pair the key composes itself is the key's character";
}

TEST_F(ClEditInputTest, AltLeftRaisesOnKeyDownTwiceAndMovesNothing) {
    MakeEdit(u"abc");
    Edit->MoveCaretTo(TPoint{2, 0});
    int downs = 0;
    Edit->SetOnKeyDown([&](TObject*, uint16_t& Key, TShiftState) {
        if (Key == VK_LEFT) ++downs;
    });
    Key(K::Left, u"", Alt);
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(Caret(), (TPoint{2, 0}));
}

TEST_F(ClEditInputTest, InputMethodTextGoesInAtOnceWithoutAnUndoStep) {
    MakeEdit(u"ab");
    Edit->MoveCaretTo(TPoint{1, 0});
    GuiTest::QtImeCommit(Top(), u"\u65E5\u672C");
    Pump();
    EXPECT_EQ(Edit->GetText(), u"a\u65E5\u672Cb");
    EXPECT_EQ(Caret(), (TPoint{3, 0}));
    EXPECT_FALSE(Edit->GetCanUndo());
    EXPECT_EQ(Changes, 0);
    // MaxLength bounds it as it bounds typing.
    Edit->SetMaxLength(5);
    GuiTest::QtImeCommit(Top(), u"xyz");
    Pump();
    EXPECT_EQ(Edit->GetText(), u"a\u65E5\u672Cxb");
    // The steps recorded before it are gone: their positions would name other characters now.
    Edit->SetMaxLength(0);
    Edit->MoveCaretTo(TPoint{5, 0});
    Type(u"!");
    Edit->MoveCaretTo(TPoint{0, 0});
    GuiTest::QtImeCommit(Top(), u"YZ");
    Pump();
    Edit->Undo();
    EXPECT_EQ(Edit->GetText(), u"YZa\u65E5\u672Cxb!");
}

TEST_F(ClEditInputTest, EnterSplitsAndTabInsertsATab) {
    MakeEdit(u"abcd");
    Edit->SetWantTabs(true);
    Edit->MoveCaretTo(TPoint{2, 0});
    Key(K::Return, u"\r");
    EXPECT_EQ(Edit->GetText(), u"ab\r\ncd");
    EXPECT_EQ(Caret(), (TPoint{0, 1}));
    Key(K::Tab, u"\t");
    EXPECT_EQ(Edit->GetText(), u"ab\r\n\tcd");
    EXPECT_EQ(Caret(), (TPoint{1, 1}));
    Key(K::Z, u"\x1a", Ctrl);
    Key(K::Z, u"\x1a", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"abcd");
    // A single-line edit ignores Enter.
    auto* single = Add<TClEdit>(10, 140, 100, 21);
    single->SetFocus();
    Pump();
    Key(K::Return, u"\r");
    EXPECT_EQ(single->GetText(), u"");
}

TEST_F(ClEditInputTest, ClipboardCarriesUtf16AndPasswordEditsKeepTheirText) {
    MakeEdit(u"\u0436x");
    Key('A', u"\x01", Ctrl);
    Key('C', u"\x03", Ctrl);
    EXPECT_EQ(ClipboardText(), u"\u0436x");
    Key('X', u"\x18", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"");
    EXPECT_EQ(Changes, 1);
    Key('V', u"\x16", Ctrl);
    Key('V', u"\x16", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"\u0436x\u0436x");
    PutOnClipboard(u"kept");
    Edit->SetPasswordChar(u"*");
    Key('A', u"\x01", Ctrl);
    Key('C', u"\x03", Ctrl);
    Key('X', u"\x18", Ctrl);
    EXPECT_EQ(ClipboardText(), u"kept");
    EXPECT_EQ(Edit->GetText(), u"\u0436x\u0436x");
}

TEST_F(ClEditInputTest, HandlersMayFreeTheEdit) {
    MakeEdit(u"abc");
    // Each handler lives in the edit it frees: it reads nothing of itself after the delete.
    Edit->SetOnKeyDown([this](TObject*, uint16_t&, TShiftState) { delete std::exchange(Edit, nullptr); });
    Key(K::Right);
    EXPECT_EQ(Edit, nullptr);
    MakeEdit(u"abc");
    auto* other = Add<TClEdit>(10, 140, 100, 21);
    Edit->SetOnExit([this](TObject*) { delete std::exchange(Edit, nullptr); });
    other->SetFocus();
    Pump();
    EXPECT_EQ(Edit, nullptr);
    EXPECT_TRUE(other->Focused());
    Edit = other;
    Edit->SetOnChange([this](TObject*) { delete std::exchange(Edit, nullptr); });
    Type(u"x");
    EXPECT_EQ(Edit, nullptr);
}

// Every edit that replaces a selection ends it first, which raises OnSelectionChange: a handler that
// frees the edit there stops the edit, which touches nothing more.
TEST_F(ClEditInputTest, ASelectionHandlerMayFreeTheEditThatReplacesTheSelection) {
    struct TCase {
        const char* What;
        std::function<void()> Act;
    };
    const TCase cases[] = {
        {"typing", [this] { Type(u"x"); }},
        {"Backspace", [this] { Key(K::Backspace, u"\b"); }},
        {"Delete", [this] { Key(K::Delete); }},
        {"Enter", [this] { Key(K::Return, u"\r"); }},
        {"Ctrl+Backspace", [this] { Key(K::Backspace, u"", Ctrl); }},
        {"Ctrl+X", [this] { Key('X', u"\x18", Ctrl); }},
        {"Ctrl+V", [this] { Key('V', u"\x16", Ctrl); }},
        {"input method", [this] { GuiTest::QtImeCommit(Top(), u"\u65E5"); }},
        {"EM_REPLACESEL", [this] { Edit->Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>("y")); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        MakeEdit(u"one two");
        PutOnClipboard(u"pasted");
        Edit->SelectAll();
        // The handler lives in the edit: it reads nothing of itself after the delete.
        Edit->SetOnSelectionChange([this](TObject*) { delete std::exchange(Edit, nullptr); });
        c.Act();
        Pump();
        EXPECT_EQ(Edit, nullptr);
        delete std::exchange(Edit, nullptr);
    }
}

// A handler that changes the text while typed or pasted text is announced makes undo steps of its own:
// the first undo takes the handler's change back, the next one the typing or the paste.
TEST_F(ClEditInputTest, AHandlersEditIsUndoneBeforeTheEditThatRaisedIt) {
    struct TCase {
        const char* What;
        bool OnSelection;
        std::function<void()> Act;
    };
    const TCase cases[] = {
        {"typing", false, [this] { Type(u"x"); }},
        {"paste", true, [this] { Edit->Perform(WM_PASTE, 0, 0); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        MakeEdit(u"ab");
        PutOnClipboard(u"x");
        Edit->MoveCaretTo(TPoint{2, 0});
        bool once = false;
        const TNotifyEvent shout = [this, &once](TObject*) {
            if (std::exchange(once, true)) return;
            Edit->SetText(u"ABX");
        };
        if (c.OnSelection)
            Edit->SetOnSelectionChange(shout);
        else
            Edit->SetOnChange(shout);
        c.Act();
        EXPECT_EQ(Edit->GetText(), u"ABX");
        Edit->Undo();
        EXPECT_EQ(Edit->GetText(), u"abx");
        Edit->Undo();
        EXPECT_EQ(Edit->GetText(), u"ab");
    }
}

// The system's edit menu on a right click: greyed by the edit's state; its commands act on the edit.
TEST_F(ClEditInputTest, TheSystemMenuActsOnTheEdit) {
    MakeEdit(u"one two");
    Edit->SetUseSystemMenu(true);
    PutOnClipboard(u"x");
    std::vector<UINT> greyed;
    int shown = 0;
    Winmenu::SetPopupShownHook([&](HWND, HMENU M) {
        ++shown;
        for (int i = 0; i < Windows::GetMenuItemCount(M); ++i) {
            UINT id = Windows::GetMenuItemID(M, i);
            if (id != 0 && (Windows::GetMenuState(M, id, MF_BYCOMMAND) & MF_GRAYED) != 0)
                greyed.push_back(id);
        }
        Windows::EndMenu();
    });
    Click(Edit, 20, 8, GuiTest::RightButton);
    Winmenu::SetPopupShownHook(nullptr);
    EXPECT_EQ(shown, 1) << "the menu shows once";
    std::sort(greyed.begin(), greyed.end());
    EXPECT_EQ(greyed, (std::vector<UINT>{768, 769, 771, 772})) << "nothing selected, nothing to undo";
    // Read-only: no paste.
    Edit->SetReadOnly(true);
    greyed.clear();
    Winmenu::SetPopupShownHook([&](HWND, HMENU M) {
        greyed.push_back(Windows::GetMenuState(M, 770, MF_BYCOMMAND) & MF_GRAYED);
        CloseMenu();
    });
    Click(Edit, 20, 8, GuiTest::RightButton);
    Winmenu::SetPopupShownHook(nullptr);
    EXPECT_EQ(greyed, (std::vector<UINT>{MF_GRAYED}));
    Edit->Perform(WM_COMMAND, 771, 0);
    EXPECT_EQ(Edit->GetText(), u"one two") << "Delete does nothing in a read-only edit";
    Edit->SetReadOnly(false);
    Edit->Perform(WM_COMMAND, 177, 0);
    EXPECT_EQ(Edit->GetSelectedText(), u"one two");
    Edit->Perform(WM_COMMAND, 771, 0);
    EXPECT_EQ(Edit->GetText(), u"");
    Edit->Perform(WM_COMMAND, 772, 0);
    EXPECT_EQ(Edit->GetText(), u"one two");
}

TEST_F(ClEditInputTest, APopupMenuShowsOnceOnARightClick) {
    MakeEdit(u"abc");
    auto* popup = new TPopupMenu(Form);
    popup->GetItems()->Add(Menus::NewItem("Item", 0, false, true, nullptr, 0, ""));
    Edit->SetPopupMenu(popup);
    int shown = 0;
    Winmenu::SetPopupShownHook([&](HWND, HMENU) {
        ++shown;
        CloseMenu();
    });
    Click(Edit, 20, 8, GuiTest::RightButton);
    Winmenu::SetPopupShownHook(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(popup->GetPopupComponent(), Edit);
}

TEST_F(ClEditInputTest, TheHintIsKeptPacked) {
    MakeEdit(u"");
    Edit->SetHint(u"\u0416 short|long");
    EXPECT_EQ(Edit->GetHint(), u"\u0416 short|long");
    EXPECT_EQ(Edit->TControl::GetHint(), Clstrutils::CreateUnicodeHintString(u"\u0416 short|long"));
}

// A click puts the caret where the text is hit: on a tab's second blank before the tab, on its fourth
// after it; Shift+click extends the selection from the anchor, a plain click collapses it.
TEST_F(ClEditInputTest, ClicksPlaceTheCaretAndShiftClicksExtend) {
    MakeEdit(u"a\tb cd");
    const int x1 = Edit->PosFromCaret(1, 0).X, blank = (Edit->PosFromCaret(2, 0).X - x1) / 4;
    const int y = Edit->PosFromCaret(0, 0).Y + Edit->GetLineHeight() / 2;
    Click(Edit, x1 + blank + blank / 2, y);
    EXPECT_EQ(Caret(), (TPoint{1, 0}));
    Click(Edit, x1 + 3 * blank + blank / 2, y);
    EXPECT_EQ(Caret(), (TPoint{2, 0}));
    // Shift+click past the end of the text extends from the anchor; a plain click collapses.
    const TPoint p = At(Edit, Edit->PosFromCaret(6, 0).X + 2, y);
    GuiTest::QtKeyPress(Top(), K::Shift, Shift);
    GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::LeftButton, Shift, NextTime());
    GuiTest::QtMouseRelease(Top(), p.X, p.Y, GuiTest::LeftButton, Shift, NextTime());
    GuiTest::QtKeyRelease(Top(), K::Shift, 0);
    Pump();
    EXPECT_EQ(Edit->GetSelectedText(), u"b cd");
    EXPECT_EQ(Caret(), (TPoint{6, 0}));
    Click(Edit, x1 + blank / 4, y);
    EXPECT_FALSE(Edit->GetCaret().HasSelection);
    EXPECT_EQ(Caret(), (TPoint{1, 0}));
}

// A double click selects the word under the mouse and the blanks after it, the caret before the next word.
TEST_F(ClEditInputTest, DoubleClickSelectsTheWordAndItsBlank) {
    MakeEdit(u"first second");
    const TPoint at = Edit->PosFromCaret(2, 0);
    DoubleClick(Edit, at.X + 1, at.Y + Edit->GetLineHeight() / 2);
    EXPECT_EQ(Edit->GetSelectedText(), u"first ");
    EXPECT_EQ(Caret(), (TPoint{6, 0}));
    EXPECT_FALSE(Edit->GetInput().MouseSelecting) << "the release ends mouse selection";
}

// Right steps over the end of a wrapped line as one text position: from the end of the line to column 1
// of the next, from the last character to column 0; Enter there makes one break, undone in one step.
TEST_F(ClEditInputTest, RightAndEnterOnAWrappedParagraph) {
    MakeEdit(u"");
    Edit->SetWordWrap(true);
    Edit->SetText(u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron");
    ASSERT_GT(Edit->GetLinesCount(), 1);
    const int len = static_cast<int>(Edit->GetStrings()->GetParaString(0).size());
    Edit->MoveCaretTo(TPoint{0, 0});
    Key(K::End);
    EXPECT_EQ(Caret(), (TPoint{len, 0}));
    Key(K::Right);
    EXPECT_EQ(Caret(), (TPoint{1, 1}));
    Edit->MoveCaretTo(TPoint{len - 1, 0});
    Key(K::Right);
    EXPECT_EQ(Caret(), (TPoint{0, 1}));
    const std::u16string before = Edit->GetText();
    Edit->GetUndoList()->Clear();
    Key(K::Return, u"\r");
    EXPECT_EQ(Edit->GetStrings()->GetCount(), 2);
    EXPECT_EQ(Edit->GetText(), before.substr(0, len) + u"\r\n" + before.substr(len));
    EXPECT_EQ(Edit->GetUndoList()->GetCount(), 1) << "one break, no line-break record";
    Key(K::Z, u"\x1a", Ctrl);
    EXPECT_EQ(Edit->GetText(), before);
}

// Ctrl+A with the last line below the view selects everything without scrolling and without an error
// reaching the reporting point; the caret stands at the text's end, out of view.
TEST_F(ClEditInputTest, SelectAllWithTheLastLineOutOfViewRaisesNothing) {
    std::u16string text;
    for (int i = 0; i < 30; ++i)
        text += u"line\r\n";
    MakeEdit(text + u"end");
    std::vector<std::string> reported;
    const auto saved = Controls::HandleExceptionHook;
    Controls::HandleExceptionHook = [&reported](TObject*) { reported.push_back("reported"); };
    Key('A', u"\x01", Ctrl);
    Controls::HandleExceptionHook = saved;
    EXPECT_EQ(reported, std::vector<std::string>());
    EXPECT_EQ(Edit->GetSelectedText(), Edit->GetText());
    EXPECT_EQ(Edit->GetTopLine(), 0);
    EXPECT_EQ(Caret(), (TPoint{3, 30}));
}

// A character typed into a right-to-left line goes in at the mirrored column and one undo step takes
// it out again.
TEST_F(ClEditInputTest, TypingIntoRightToLeftTextIsUndone) {
    MakeEdit(u"\u05E9\u05DC\u05D5\u05DD");
    Edit->SetRTLContent(true);
    Edit->MoveCaretTo(TPoint{1, 0});
    Type(u"x");
    EXPECT_EQ(Edit->GetText(), u"\u05E9\u05DC\u05D5x\u05DD");
    Key(K::Z, u"\x1a", Ctrl);
    EXPECT_EQ(Edit->GetText(), u"\u05E9\u05DC\u05D5\u05DD");
}

} // namespace
} // namespace cledits_input_test
