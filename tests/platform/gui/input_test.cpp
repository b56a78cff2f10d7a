// Input from the window system turned into messages: mouse routing and capture, double clicks, the
// wheel, keys and the key state, dialog keys, mouse enter and leave.
#include "win_testutil.h"

#include "platform/gui/imm.h"

namespace input_test {

using namespace WinTest;

namespace {

// Shared fixture for tests that follow one path: add probes to Form, call Show, feed window system
// input at a point of Top(), run the queue with PumpUntilIdle, then read what the probes recorded
// or what the handlers saw. Input is only queued until the pump runs, so checks placed before it
// see the state ahead of message handling.
class InputTest : public FormTest {};

TEST_F(InputTest, MouseMessagesGoToTheWindowUnderTheMouseInClientCoordinates) {
    TProbe* a = AddProbe(10, 10, 50, 50);
    TProbe* b = AddProbe(100, 10, 50, 50);
    Show();
    // Recording starts after Show, so messages from creating and showing the windows stay out of
    // the counts below.
    a->RecordMessages = b->RecordMessages = true;
    GuiTest::QtMouseMove(Top(), 120, 30);
    GuiTest::PumpUntilIdle();
    auto moves = b->Only(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    // The position in LParam is relative to the probe: b starts at (100, 10), so a mouse at (120,
    // 30) arrives as (20, 20).
    EXPECT_EQ(LParamToPoint(moves[0].LParam), (TPoint{20, 20}));
    EXPECT_EQ(a->Count(WM_MOUSEMOVE), 0);
    TPoint cur;
    Windows::GetCursorPos(cur);
    // The cursor position is in screen coordinates. The expected value adds (40, 30), the place of
    // the window's origin on the screen, which gives (160, 60).
    EXPECT_EQ(cur, (TPoint{40 + 120, 30 + 30}));
}

// Presses inside a, drags to a point over b and releases there. This covers who receives the
// messages, how their coordinates are given, and when the press counts as a click.
TEST_F(InputTest, CaptureRoutesTheMouseToTheCapturingControl) {
    TProbe* a = AddProbe(10, 10, 50, 50);
    TProbe* b = AddProbe(100, 10, 50, 50);
    int clicks = 0;
    a->SetOnClick([&](TObject*) { ++clicks; });
    Show();
    a->RecordMessages = b->RecordMessages = true;
    // csCaptureMouse: the press captures, moves and the release over b still go to a.
    GuiTest::QtMousePress(Top(), 20, 20, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Windows::GetCapture(), a->GetHandle());
    EXPECT_TRUE(a->GetMouseCapture());
    GuiTest::QtMouseMove(Top(), 110, 20, GuiTest::LeftButton);
    GuiTest::QtMouseRelease(Top(), 110, 20, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(b->Count(WM_MOUSEMOVE) + b->Count(WM_LBUTTONUP), 0);
    auto ups = a->Only(WM_LBUTTONUP);
    ASSERT_EQ(ups.size(), 1u);
    // The coordinates stay relative to a even outside it: (110, 20) less a's origin (10, 10) is
    // (100, 10), beyond a's width of 50.
    EXPECT_EQ(LParamToPoint(ups[0].LParam), (TPoint{100, 10}));
    EXPECT_EQ(Windows::GetCapture(), nullptr);
    EXPECT_EQ(clicks, 0) << "released outside: no click";
    // A release inside clicks.
    GuiTest::QtMouseClick(Top(), 20, 20, GuiTest::LeftButton, 1000);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(clicks, 1);
}

// Here the capture is taken by the program, with no button pressed, so WM_CANCELMODE alone has to
// end it and no release can do so instead.
TEST_F(InputTest, CancelModeEndsTheCapture) {
    TProbe* a = AddProbe(10, 10, 50, 50);
    Show();
    a->SetMouseCapture(true);
    EXPECT_EQ(Windows::GetCapture(), a->GetHandle());
    a->Perform(WM_CANCELMODE, 0, 0);
    EXPECT_EQ(Windows::GetCapture(), nullptr);
}

TEST_F(InputTest, DoubleClicksOnlyForClassesThatAskForThem) {
    // A probe whose window class lacks CS_DBLCLKS, the class style a window needs to be sent
    // double-click messages.
    class TNoDbl : public TProbe {
    public:
        using TProbe::TProbe;
        // The base call goes first because it fills in P. The bit is then cleared from the
        // finished style, leaving its other flags alone.
        void CreateParams(TCreateParams& P) override {
            TProbe::CreateParams(P);
            P.WindowClass.style &= ~CS_DBLCLKS;
        }
    };
    TProbe* a = AddProbe(10, 10, 50, 50);
    auto* b = new TNoDbl(Form);
    b->SetBounds(100, 10, 50, 50);
    b->SetParent(Form);
    Show();
    a->RecordMessages = b->RecordMessages = true;
    // Both probes get the same three clicks. The second comes 200 ms after the first and one pixel
    // away, near enough to pair with it; the third comes 3800 ms after the second.
    for (TProbe* p : {a, static_cast<TProbe*>(b)}) {
        int x = p->GetLeft() + 5;
        GuiTest::QtMouseClick(Top(), x, 20, GuiTest::LeftButton, 5000);
        GuiTest::QtMouseClick(Top(), x + 1, 21, GuiTest::LeftButton, 5200);
        // A third click long after is a plain press again.
        GuiTest::QtMouseClick(Top(), x, 20, GuiTest::LeftButton, 9000);
        GuiTest::PumpUntilIdle();
    }
    // For a, the second press is reported as the double click instead of as a plain press, so
    // three clicks give two WM_LBUTTONDOWN and one WM_LBUTTONDBLCLK. For b, all three remain plain
    // presses.
    EXPECT_EQ(a->Count(WM_LBUTTONDBLCLK), 1);
    EXPECT_EQ(a->Count(WM_LBUTTONDOWN), 2);
    EXPECT_EQ(b->Count(WM_LBUTTONDBLCLK), 0);
    EXPECT_EQ(b->Count(WM_LBUTTONDOWN), 3);
}

// Three handlers write their names into one list, so the test sees both who was asked and in what
// order. The handler of the focused probe can be switched between handling the wheel and declining
// it.
TEST_F(InputTest, WheelGoesToTheFocusedControlFirstThenUpItsParents) {
    TProbe* under = AddProbe(10, 10, 50, 50);
    TProbe* focused = AddProbe(100, 10, 50, 50);
    std::vector<std::string> order;
    int delta = 0;
    TPoint where;
    bool focusedHandles = true;
    focused->SetOnMouseWheel([&](TObject*, TShiftState, int D, TPoint P, bool& Handled) {
        order.push_back("focused");
        delta = D;
        where = P;
        Handled = focusedHandles;
    });
    under->SetOnMouseWheel([&](TObject*, TShiftState, int, TPoint, bool& Handled) {
        order.push_back("under");
        Handled = true;
    });
    Form->SetOnMouseWheel([&](TObject*, TShiftState, int, TPoint, bool& Handled) {
        order.push_back("form");
        Handled = true;
    });
    Show();
    focused->SetFocus();
    ASSERT_TRUE(focused->Focused());
    // The point (20, 20) lies over the probe called under, while the focus is on the other one.
    // Routing by mouse position would therefore put "under" in the list.
    GuiTest::QtWheel(Top(), 20, 20, -120);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"focused"}));
    EXPECT_EQ(delta, -120);
    EXPECT_EQ(where, (TPoint{40 + 20, 30 + 20})) << "the screen point";
    order.clear();
    focusedHandles = false;
    GuiTest::QtWheel(Top(), 20, 20, 240);
    GuiTest::PumpUntilIdle();
    // Once the focused probe declines, its parent is asked next. The probe beneath the mouse is
    // not on that path and is still left out.
    EXPECT_EQ(order, (std::vector<std::string>{"focused", "form"}));
}

TEST_F(InputTest, WheelLinesFollowTheDesktopSetting) {
    // The setting outlives this test, so its old value is kept and put back at the end. The checks
    // in between are EXPECTs, which do not leave the test, so a failed one does not skip the
    // restore.
    const int saved = GuiTest::DesktopWheelScrollLines();
    auto wheelLines = [] {
        UINT lines = 0;
        EXPECT_TRUE(Windows::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
        return lines;
    };
    // Seven differs from the fallback of three, so an answer that ignores the setting cannot pass.
    GuiTest::SetDesktopWheelScrollLines(7);
    EXPECT_EQ(wheelLines(), 7u);
    EXPECT_EQ(Controls::Mouse.GetWheelScrollLines(), 7);
    // A desktop without a usable setting scrolls three lines a notch.
    GuiTest::SetDesktopWheelScrollLines(0);
    EXPECT_EQ(wheelLines(), 3u);
    GuiTest::SetDesktopWheelScrollLines(saved);
    // The saved value may itself be unusable, in which case the fallback of three is expected
    // again.
    EXPECT_EQ(wheelLines(), static_cast<UINT>(saved > 0 ? saved : 3));
}

// One row of the key table: the first fields are what the window system reports, the later ones
// are the messages the focused probe should get for it.
struct TKeyCase {
    const char* Name;
    int QtKey;
    // Modifiers also tell keys apart that share a Qt code: Key5 alone is the digit, while Key5
    // with KeypadModifier is VK_NUMPAD5.
    uint32_t Modifiers;
    const char16_t* Text;
    // This also selects the rest of the sequence: a row with WM_SYSKEYDOWN expects WM_SYSCHAR and
    // WM_SYSKEYUP in place of WM_CHAR and WM_KEYUP.
    UINT DownMsg;
    // Zero marks text that belongs to no virtual key; the test then checks only the WM_CHAR.
    uint16_t Vk;
    // The extended-key flag separates keys with the same virtual key: Home has it and keypad Home
    // does not, and the same goes for keypad Enter against Return.
    bool Extended;
    int Char; // -1: none
};

// Shifted signs are expected under the key that carries them on a US keyboard: "!" gives '1' and
// ":" gives VK_OEM_1. Text from the window system does not always lead to a character, since
// Delete brings \x7f but expects none. F10 is a system key even without Alt, and Backtab is VK_TAB
// with no character.
const TKeyCase KeyCases[] = {
    {"A", GuiTest::QtKeys::A, 0, u"a", WM_KEYDOWN, 'A', false, 'a'},
    {"Shift+A", GuiTest::QtKeys::A, GuiTest::ShiftModifier, u"A", WM_KEYDOWN, 'A', false, 'A'},
    {"Ctrl+C", GuiTest::QtKeys::C, GuiTest::ControlModifier, u"\x03", WM_KEYDOWN, 'C', false, 3},
    {"Alt+A", GuiTest::QtKeys::A, GuiTest::AltModifier, u"a", WM_SYSKEYDOWN, 'A', false, 'a'},
    {"digit 5", GuiTest::QtKeys::Key5, 0, u"5", WM_KEYDOWN, '5', false, '5'},
    {"!", GuiTest::QtKeys::Exclam, GuiTest::ShiftModifier, u"!", WM_KEYDOWN, '1', false, '!'},
    {"keypad 5", GuiTest::QtKeys::Key5, GuiTest::KeypadModifier, u"5", WM_KEYDOWN, VK_NUMPAD5, false, '5'},
    {"keypad *", GuiTest::QtKeys::Asterisk, GuiTest::KeypadModifier, u"*", WM_KEYDOWN, VK_MULTIPLY, false,
     '*'},
    {"keypad +", GuiTest::QtKeys::Plus, GuiTest::KeypadModifier, u"+", WM_KEYDOWN, VK_ADD, false, '+'},
    {"keypad -", GuiTest::QtKeys::Minus, GuiTest::KeypadModifier, u"-", WM_KEYDOWN, VK_SUBTRACT, false, '-'},
    {"keypad /", GuiTest::QtKeys::Slash, GuiTest::KeypadModifier, u"/", WM_KEYDOWN, VK_DIVIDE, true, '/'},
    {"keypad .", GuiTest::QtKeys::Period, GuiTest::KeypadModifier, u".", WM_KEYDOWN, VK_DECIMAL, false, '.'},
    {"keypad Enter", GuiTest::QtKeys::Enter, GuiTest::KeypadModifier, u"\r", WM_KEYDOWN, VK_RETURN, true,
     '\r'},
    {"keypad Home", GuiTest::QtKeys::Home, GuiTest::KeypadModifier, u"", WM_KEYDOWN, VK_HOME, false, -1},
    {"Home", GuiTest::QtKeys::Home, 0, u"", WM_KEYDOWN, VK_HOME, true, -1},
    {"Left", GuiTest::QtKeys::Left, 0, u"", WM_KEYDOWN, VK_LEFT, true, -1},
    {"PageDown", GuiTest::QtKeys::PageDown, 0, u"", WM_KEYDOWN, VK_NEXT, true, -1},
    {"Delete", GuiTest::QtKeys::Delete, 0, u"\x7f", WM_KEYDOWN, VK_DELETE, true, -1},
    {"Return", GuiTest::QtKeys::Return, 0, u"\r", WM_KEYDOWN, VK_RETURN, false, '\r'},
    {"Escape", GuiTest::QtKeys::Escape, 0, u"\x1b", WM_KEYDOWN, VK_ESCAPE, false, 27},
    {"Tab", GuiTest::QtKeys::Tab, 0, u"\t", WM_KEYDOWN, VK_TAB, false, '\t'},
    {"Backtab", GuiTest::QtKeys::Backtab, GuiTest::ShiftModifier, u"", WM_KEYDOWN, VK_TAB, false, -1},
    {"Backspace", GuiTest::QtKeys::Backspace, 0, u"\b", WM_KEYDOWN, VK_BACK, false, 8},
    {"F1", GuiTest::QtKeys::F1, 0, u"", WM_KEYDOWN, VK_F1, false, -1},
    {"F10", GuiTest::QtKeys::F10, 0, u"", WM_SYSKEYDOWN, VK_F10, false, -1},
    {";", GuiTest::QtKeys::Semicolon, 0, u";", WM_KEYDOWN, VK_OEM_1, false, ';'},
    {":", GuiTest::QtKeys::Colon, GuiTest::ShiftModifier, u":", WM_KEYDOWN, VK_OEM_1, false, ':'},
    {"[", GuiTest::QtKeys::BracketLeft, 0, u"[", WM_KEYDOWN, VK_OEM_4, false, '['},
    {"'", GuiTest::QtKeys::Apostrophe, 0, u"'", WM_KEYDOWN, VK_OEM_7, false, '\''},
    {"e acute", 0xc9, 0, u"\u00e9", WM_KEYDOWN, 0, false, 0xE9},
    {"Menu", GuiTest::QtKeys::Menu, 0, u"", WM_KEYDOWN, VK_APPS, true, -1},
};

TEST_F(InputTest, KeyMessagesForATableOfKeys) {
    TProbe* p = AddProbe(10, 10, 50, 50);
    // The probe claims all keys, so that Tab, the arrows, Return and Escape reach it as key
    // messages and are not used up as dialog keys.
    p->DlgCode = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
    Show();
    p->SetFocus();
    for (const TKeyCase& c : KeyCases) {
        SCOPED_TRACE(c.Name);
        p->RecordMessages = true;
        p->Log.clear();
        // Log holds whole messages and Messages only their numbers. Both are cleared for each row,
        // or the counts and positions would include earlier keys.
        p->Messages.clear();
        GuiTest::QtKeyPress(Top(), c.QtKey, c.Modifiers, c.Text);
        GuiTest::QtKeyRelease(Top(), c.QtKey, c.Modifiers);
        GuiTest::PumpUntilIdle();
        p->RecordMessages = false;
        if (c.Vk == 0) {
            // A character without a key of its own arrives as WM_CHAR alone.
            auto chars = p->Only(WM_CHAR);
            ASSERT_EQ(chars.size(), 1u);
            EXPECT_EQ(chars[0].WParam, static_cast<WPARAM>(c.Char));
            continue;
        }
        auto downs = p->Only(c.DownMsg);
        ASSERT_EQ(downs.size(), 1u);
        EXPECT_EQ(downs[0].WParam, c.Vk);
        // Bit 24 of LParam is the extended-key flag.
        EXPECT_EQ(((downs[0].LParam >> 24) & 1) != 0, c.Extended);
        // Bit 31 is the transition state, 0 for a press and 1 for a release. The low 16 bits
        // checked next are the repeat count.
        EXPECT_EQ((downs[0].LParam >> 31) & 1, 0);
        EXPECT_EQ(downs[0].LParam & 0xFFFF, 1);
        UINT up = c.DownMsg == WM_SYSKEYDOWN ? WM_SYSKEYUP : WM_KEYUP;
        auto ups = p->Only(up);
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(ups[0].WParam, c.Vk);
        // Shifting by 30 brings down two bits: bit 30, the key was down before, and bit 31, it is
        // now being released. Both set gives 3.
        EXPECT_EQ((static_cast<uint32_t>(ups[0].LParam) >> 30) & 3, 3u) << "previous state down, released";
        auto chars = p->Only(c.DownMsg == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR);
        if (c.Char < 0) {
            EXPECT_TRUE(chars.empty());
        } else {
            ASSERT_EQ(chars.size(), 1u);
            EXPECT_EQ(chars[0].WParam, static_cast<WPARAM>(c.Char));
        }
        // The character comes right after its key-down, before the key-up.
        if (!chars.empty()) {
            // Gives the index of the first message with this number. Both messages it is asked for
            // were found by the checks above, so it does not run to the end of the list.
            auto pos = [&](UINT m) {
                return std::find(p->Messages.begin(), p->Messages.end(), m) - p->Messages.begin();
            };
            EXPECT_LT(pos(chars[0].Msg), pos(up));
        }
    }
}

// A key held down: the window system repeats it as a release and a press, both marked as repeats (or, on
// some window systems, as presses alone). The window hears the first press, a WM_KEYDOWN for each repeat
// with the previous-state bit set and a repeat count of 1, the character of each, and one WM_KEYUP when
// the key is let go; the key stays down in between.
TEST_F(InputTest, AHeldKeyRepeatsItsKeyDownAndIsLetGoOnce) {
    TProbe* p = AddProbe(10, 10, 50, 50);
    p->DlgCode = DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    Show();
    p->SetFocus();
    // The same key-downs, characters and single key-up are expected from either style of repeat,
    // so the checks are shared and only the extra release differs.
    for (const bool releases : {true, false}) {
        SCOPED_TRACE(releases ? "repeats as release and press" : "repeats as presses");
        p->RecordMessages = true;
        p->Messages.clear();
        p->Log.clear();
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::A, 0, u"a");
        GuiTest::PumpUntilIdle();
        for (int i = 0; i < 3; ++i) {
            if (releases) GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::A, 0, true);
            // This runs before the pump on purpose. The asynchronous state changes as soon as
            // input arrives, so a repeat's release mistaken for a real one would already show
            // here.
            EXPECT_LT(Windows::GetAsyncKeyState('A'), 0) << "still held";
            GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::A, 0, u"a", true);
            GuiTest::PumpUntilIdle();
        }
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::A);
        GuiTest::PumpUntilIdle();
        p->RecordMessages = false;
        EXPECT_GE(Windows::GetAsyncKeyState('A'), 0);
        const auto downs = p->Only(WM_KEYDOWN);
        // One first press and three repeats.
        ASSERT_EQ(downs.size(), 4u);
        for (size_t i = 0; i < downs.size(); ++i) {
            SCOPED_TRACE("press " + std::to_string(i));
            EXPECT_EQ(downs[i].WParam, WPARAM('A'));
            // Bit 30 says whether the key was already down, and bit 31 is clear on a press. The
            // first press thus gives 0 and each repeat gives 1.
            EXPECT_EQ((static_cast<uint32_t>(downs[i].LParam) >> 30) & 3, i == 0 ? 0u : 1u);
            EXPECT_EQ(downs[i].LParam & 0xFFFF, 1);
        }
        EXPECT_EQ(p->Only(WM_CHAR).size(), 4u);
        const auto ups = p->Only(WM_KEYUP);
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ((static_cast<uint32_t>(ups[0].LParam) >> 30) & 3, 3u);
        // Searches backwards for the last key-down or key-up. The size checks above are ASSERTs,
        // so there is a match and the iterator can be dereferenced.
        const auto last = std::find_if(p->Log.rbegin(), p->Log.rend(), [](const TMessage& M) {
            return M.Msg == WM_KEYDOWN || M.Msg == WM_KEYUP;
        });
        EXPECT_EQ(last->Msg, UINT(WM_KEYUP)) << "the key-up comes last";
    }
}

// Tells two key states apart: GetAsyncKeyState follows the input as it arrives, GetKeyState
// follows the messages as they are taken from the queue. In both, a negative result means the key
// is down, because the high bit is set.
TEST_F(InputTest, KeyStateFollowsTheMessagesTaken) {
    TProbe* p = AddProbe(10, 10, 50, 50);
    Show();
    p->SetFocus();
    int16_t during = 0;
    p->SetOnKeyDown([&](TObject*, uint16_t& Key, TShiftState Shift) {
        if (Key == 'A') {
            during = Windows::GetKeyState(VK_SHIFT);
            EXPECT_TRUE(Shift.Contains(ssShift));
        }
    });
    // Both presses are queued with no pump in between, which leaves a moment where the two states
    // disagree.
    GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Shift, GuiTest::ShiftModifier);
    GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::A, GuiTest::ShiftModifier, u"A");
    EXPECT_LT(Windows::GetAsyncKeyState(VK_SHIFT), 0) << "the physical state changes at once";
    EXPECT_GE(Windows::GetKeyState(VK_SHIFT), 0) << "the message state only when the message is taken";
    GuiTest::PumpUntilIdle();
    // By the time the handler for A ran, the earlier Shift message had been taken, so the message
    // state shows Shift down.
    EXPECT_LT(during, 0);
    GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::A, GuiTest::ShiftModifier);
    GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Shift, 0);
    GuiTest::PumpUntilIdle();
    EXPECT_GE(Windows::GetKeyState(VK_SHIFT), 0);
}

TEST_F(InputTest, DialogKeysMoveTheFocusUnlessTheControlWantsThem) {
    TProbe* a = AddProbe(10, 10, 50, 50);
    TProbe* b = AddProbe(100, 10, 50, 50);
    a->SetTabStop(true);
    b->SetTabStop(true);
    std::vector<std::string> events;
    // Both handlers write to one list, so the order is checked too: the old control is left before
    // the new one is entered.
    a->SetOnExit([&](TObject*) { events.push_back("a exit"); });
    b->SetOnEnter([&](TObject*) { events.push_back("b enter"); });
    Show();
    a->SetFocus();
    a->RecordMessages = true;
    GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Tab, 0, u"\t");
    GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Tab);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(b->Focused());
    EXPECT_EQ(Form->GetActiveControl(), b);
    EXPECT_EQ(events, (std::vector<std::string>{"a exit", "b enter"}));
    EXPECT_EQ(a->Count(WM_KEYDOWN), 0) << "the form took the Tab";
    // The form has to ask a which keys it wants before it may use the Tab, so the question must
    // appear even though the key itself does not.
    EXPECT_GE(a->Count(WM_GETDLGCODE), 1);
    // A control that asks for Tab keeps it.
    b->DlgCode = DLGC_WANTTAB;
    b->RecordMessages = true;
    GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Tab, 0, u"\t");
    GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Tab);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(b->Focused());
    EXPECT_EQ(b->Count(WM_KEYDOWN), 1);
    EXPECT_EQ(b->Count(WM_CHAR), 1);
}

TEST_F(InputTest, MouseEnterAndLeaveFollowTheMouse) {
    TProbe* a = AddProbe(10, 10, 50, 50);
    TProbe* b = AddProbe(100, 10, 50, 50);
    // Parks the mouse outside the form, whose client area starts at (40, 30) on the screen, so
    // that the first enter comes from the move below.
    Windows::SetCursorPos(0, 0);
    Show();
    a->RecordMessages = b->RecordMessages = true;
    GuiTest::QtMouseMove(Top(), 20, 20);
    GuiTest::PumpUntilIdle();
    GuiTest::QtMouseMove(Top(), 120, 20);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(a->Count(CM_MOUSEENTER), 1);
    EXPECT_EQ(a->Count(CM_MOUSELEAVE), 1);
    EXPECT_EQ(b->Count(CM_MOUSEENTER), 1);
    // Leaving the window reports the leave, and TrackMouseEvent's WM_MOUSELEAVE too.
    TRACKMOUSEEVENT t;
    t.dwFlags = TME_LEAVE;
    t.hwndTrack = b->GetHandle();
    // WM_MOUSELEAVE is sent only on request, and the request is made while the mouse is over b.
    // CM_MOUSELEAVE needs none, as the leave of a shows.
    Windows::TrackMouseEvent(t);
    GuiTest::QtMouseLeave(Top());
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(b->Count(CM_MOUSELEAVE), 1);
    EXPECT_EQ(b->Count(WM_MOUSELEAVE), 1);
}

TEST_F(InputTest, SyntheticMessagesActLikeInput) {
    TProbe* p = AddProbe(10, 10, 50, 50);
    std::vector<std::string> events;
    p->SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); });
    p->SetOnClick([&](TObject*) { events.push_back("click"); });
    int16_t buttonDuring = 0, shiftDuring = 0;
    p->SetOnMouseDown([&](TObject*, TMouseButton B, TShiftState S, int X, int Y) {
        events.push_back("down " + std::to_string(B) + " " + std::to_string(X) + "," + std::to_string(Y) +
                         (S.Contains(ssShift) ? " shift" : ""));
        buttonDuring = Windows::GetKeyState(VK_LBUTTON);
        shiftDuring = Windows::GetKeyState(VK_SHIFT);
    });
    Show();
    // Posted messages carry client coordinates of the probe itself, so (5, 6) arrives unchanged.
    // The held keys travel in the flags of wParam.
    GuiTest::PostMouse(p->GetHandle(), WM_LBUTTONDOWN, 5, 6, MK_LBUTTON | MK_SHIFT);
    GuiTest::PostMouse(p->GetHandle(), WM_LBUTTONUP, 5, 6, MK_SHIFT);
    GuiTest::PumpUntilIdle();
    // The click is reported before the mouse-up event. The handler's shift state does contain
    // Shift, because it is built from the message's flags, while the key state checked below does
    // not.
    EXPECT_EQ(events, (std::vector<std::string>{"down 0 5,6 shift", "click", "up"}));
    EXPECT_LT(buttonDuring, 0) << "the press holds the button down";
    EXPECT_GE(Windows::GetKeyState(VK_LBUTTON), 0) << "and the release lets it go";
    // The flags of a message the program posts report no key: the key state keeps no Shift that
    // nothing would ever release.
    EXPECT_GE(shiftDuring, 0);
    EXPECT_GE(Windows::GetKeyState(VK_SHIFT), 0);
}

TEST_F(InputTest, ModifiersOfWindowSystemMouseInputAreKeyStateUntilTheNextInput) {
    TProbe* p = AddProbe(10, 10, 50, 50);
    std::vector<std::pair<int16_t, int16_t>> during; // Shift and Ctrl as each press is handled
    p->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, int, int) {
        during.emplace_back(Windows::GetKeyState(VK_SHIFT), Windows::GetKeyState(VK_CONTROL));
    });
    Show();
    // Modifiers held while another window had the keyboard reach the program only with the mouse.
    GuiTest::QtMouseClick(Top(), 20, 20, GuiTest::LeftButton, 1000);
    // The presses are two seconds apart, too far to pair up as double clicks.
    GuiTest::QtMousePress(Top(), 20, 20, GuiTest::LeftButton, GuiTest::ShiftModifier, 3000);
    GuiTest::QtMouseRelease(Top(), 20, 20, GuiTest::LeftButton, GuiTest::ShiftModifier, 3010);
    GuiTest::QtMousePress(Top(), 20, 20, GuiTest::LeftButton, GuiTest::ControlModifier, 5000);
    GuiTest::QtMouseRelease(Top(), 20, 20, GuiTest::LeftButton, GuiTest::ControlModifier, 5010);
    GuiTest::PumpUntilIdle();
    ASSERT_EQ(during.size(), 3u);
    EXPECT_TRUE(during[0].first >= 0 && during[0].second >= 0);
    // Each press brings exactly its own modifiers: Shift shows only in the second press, and Ctrl
    // has replaced it in the third.
    EXPECT_TRUE(during[1].first < 0 && during[1].second >= 0);
    EXPECT_TRUE(during[2].first >= 0 && during[2].second < 0);
    EXPECT_LT(Windows::GetKeyState(VK_CONTROL), 0) << "still held: the window system said nothing else";
    // The next input without it releases it.
    GuiTest::QtMouseMove(Top(), 21, 20);
    GuiTest::PumpUntilIdle();
    EXPECT_GE(Windows::GetKeyState(VK_CONTROL), 0);
    EXPECT_GE(Windows::GetAsyncKeyState(VK_CONTROL), 0);
}

// A control can ask for its class to take typed text as UTF-16; controls of the same class name that
// do not keep their ANSI class.
TEST_F(InputTest, UnicodeControlsGetUtf16Characters) {
    TProbe* ansi = AddProbe(10, 10, 50, 50);
    TProbe* wide = new TProbe(Form);
    // Set before the control has a window, because the choice decides which window class that
    // window is created from.
    wide->Unicode = true;
    wide->SetBounds(70, 10, 50, 50);
    wide->SetParent(Form);
    Show();
    EXPECT_FALSE(Windows::IsWindowUnicode(ansi->GetHandle()));
    EXPECT_TRUE(Windows::IsWindowUnicode(wide->GetHandle()));
    EXPECT_NE(Windows::GetClassName(ansi->GetHandle()), Windows::GetClassName(wide->GetHandle()));
    for (TProbe* p : {ansi, wide}) {
        SCOPED_TRACE(p == wide ? "unicode" : "ansi");
        p->SetFocus();
        p->RecordMessages = true;
        p->Log.clear();
        // Cyrillic zhe (not in code page 1252) and a character beyond the basic plane.
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::A, 0, u"\u0416\U0001F600");
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::A);
        GuiTest::PumpUntilIdle();
        p->RecordMessages = false;
        std::vector<WPARAM> chars;
        for (const TMessage& m : p->Only(WM_CHAR))
            chars.push_back(m.WParam);
        // The ANSI probe gets one question mark for each character, not for each unit, so the
        // surrogate pair becomes a single '?'. The Unicode probe gets the pair as two messages,
        // 0xD83D and 0xDE00.
        std::vector<WPARAM> expected =
            p == wide ? std::vector<WPARAM>{0x416, 0xD83D, 0xDE00} : std::vector<WPARAM>{'?', '?'};
        EXPECT_EQ(chars, expected);
    }
    // The class survives a recreated window.
    wide->RecreateWnd();
    EXPECT_TRUE(Windows::IsWindowUnicode(wide->GetHandle()));
}

// While a key-down is handled, ToUnicode gives the text the window system typed with the key (any
// layout, composed text, several units); a key posted by the program gives the US layout's character.
TEST_F(InputTest, ToUnicodeGivesTheTextOfTheKeyBeingHandled) {
    TProbe* p = AddProbe(10, 10, 50, 50);
    Show();
    p->SetFocus();
    std::u16string seen;
    p->SetOnKeyDown([&](TObject*, uint16_t& Key, TShiftState) {
        uint8_t state[256];
        ASSERT_TRUE(Windows::GetKeyboardState(state));
        char16_t buf[5] = {};
        // The result is the number of units written. It can be negative for a dead key, hence the
        // clamp to 0 before the text is copied.
        int n = Windows::ToUnicode(Key, 0, state, buf, 5, 0);
        seen.assign(buf, buf + std::max(n, 0));
    });
    struct TCase {
        const char* Name;
        std::u16string Text; // typed with the key A
        std::u16string Expected;
    } cases[] = {
        {"cyrillic", u"\u0436", u"\u0436"},
        {"surrogate pair", u"\U0001F600", u"\U0001F600"},
        {"composed pair", u"`q", u"`q"},
        {"no text", u"", u"a"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A mark no case expects: if it is still there afterwards, the key-down handler never ran,
        // which an empty string could not show.
        seen = u"-";
        GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::A, 0, c.Text);
        GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::A);
        GuiTest::PumpUntilIdle();
        EXPECT_EQ(seen, c.Expected);
    }
    seen = u"-";
    GuiTest::PostKey(p->GetHandle(), WM_KEYDOWN, 'A');
    // The LParam of a genuine release: bits 31 and 30 set and a repeat count of 1.
    GuiTest::PostKey(p->GetHandle(), WM_KEYUP, 'A', static_cast<LPARAM>(0xC0000001u));
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(seen, u"a");
    // Once the key is up, the key state decides again.
    uint8_t state[256] = {};
    char16_t buf[5] = {};
    // The state array is all zero, meaning no Shift and no Caps Lock, so A gives the lower-case
    // letter.
    EXPECT_EQ(Windows::ToUnicode('A', 0, state, buf, 5, 0), 1);
    EXPECT_EQ(buf[0], u'a');
}

// A probe that reads the committed text of its input context while the composition message is
// handled, and otherwise leaves the input method's messages to the default handling.
class TImeProbe : public TProbe {
public:
    using TProbe::TProbe;
    std::u16string Read;
    // Starts at -1 so that a composition message that never came differs from one with empty text,
    // which would give 0.
    LONG SizeAsked = -1;
    // Reads the text in two calls: the first, with no buffer, asks for the size, and the second
    // fills a buffer of that size. Sizes are in bytes, so they are halved to count UTF-16 units,
    // and negative error results are clamped to 0.
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_IME_COMPOSITION && (Message.LParam & GCS_RESULTSTR) != 0) {
            HIMC imc = Windows::ImmGetContext(GetHandle());
            SizeAsked = Windows::ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0);
            std::u16string buf(static_cast<size_t>(std::max<LONG>(SizeAsked, 0)) / 2, u'\0');
            LONG got = Windows::ImmGetCompositionStringW(imc, GCS_RESULTSTR, buf.data(),
                                                         static_cast<DWORD>(buf.size() * 2));
            Read = buf.substr(0, static_cast<size_t>(std::max<LONG>(got, 0)) / 2);
            EXPECT_TRUE(Windows::ImmReleaseContext(GetHandle(), imc));
        }
        // The message must still go on to the base class: its default handling is what turns the
        // committed text into WM_CHAR messages.
        TProbe::WndProc(Message);
    }
};

// Text an input method commits reaches the focus window as composition messages, its context holds the
// text meanwhile, and the default handling turns it into typed characters.
TEST_F(InputTest, InputMethodTextArrivesAsCompositionThenCharacters) {
    auto* p = new TImeProbe(Form);
    p->Unicode = true;
    p->SetBounds(10, 10, 50, 50);
    p->SetParent(Form);
    Show();
    p->SetFocus();
    p->RecordMessages = true;
    GuiTest::QtImeCommit(Top(), u"\u65E5\U00020000");
    GuiTest::PumpUntilIdle();
    p->RecordMessages = false;
    EXPECT_EQ(p->Read, u"\u65E5\U00020000");
    // Three UTF-16 units of two bytes each: one for the first character and a surrogate pair for
    // the second.
    EXPECT_EQ(p->SizeAsked, 6);
    std::vector<UINT> ime;
    std::vector<WPARAM> chars;
    // Sorts the log into two lists, so each sequence is checked for its own order but not for how
    // the two interleave.
    for (const TMessage& m : p->Log) {
        if (m.Msg == WM_IME_STARTCOMPOSITION || m.Msg == WM_IME_COMPOSITION || m.Msg == WM_IME_ENDCOMPOSITION)
            ime.push_back(m.Msg);
        if (m.Msg == WM_CHAR) chars.push_back(m.WParam);
    }
    EXPECT_EQ(ime, (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_ENDCOMPOSITION}));
    EXPECT_EQ(p->Only(WM_IME_COMPOSITION).at(0).LParam, static_cast<LPARAM>(GCS_RESULTSTR));
    EXPECT_EQ(chars, (std::vector<WPARAM>{0x65E5, 0xD840, 0xDC00}));
    // Outside the composition the context holds no text.
    HIMC imc = Windows::ImmGetContext(p->GetHandle());
    EXPECT_EQ(Windows::ImmGetCompositionStringW(imc, GCS_RESULTSTR, nullptr, 0), 0);
    // Where the composition is shown: the point the window gave, in the top-level window.
    COMPOSITIONFORM form;
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = {5, 7};
    EXPECT_TRUE(Windows::ImmSetCompositionWindow(imc, &form));
    LOGFONTA font{};
    font.lfHeight = -13;
    EXPECT_TRUE(Windows::ImmSetCompositionFontA(imc, &font));
    TRect r = GuiTest::QtImeCursorRect(Top());
    // The probe sits at (10, 10) in the top-level window, so its point (5, 7) becomes (15, 17).
    // The height of 13 comes from the font, whose negative lfHeight gives the character height.
    EXPECT_EQ(r.Left, 15);
    EXPECT_EQ(r.Top, 17);
    EXPECT_EQ(r.Bottom - r.Top, 13);
    EXPECT_EQ(Windows::ImmGetContext(nullptr), nullptr);
    // A missing context is an error and gives a negative result, unlike the 0 of a valid context
    // that holds no text.
    EXPECT_LT(Windows::ImmGetCompositionStringW(nullptr, GCS_RESULTSTR, nullptr, 0), 0);
}

} // namespace
} // namespace input_test
