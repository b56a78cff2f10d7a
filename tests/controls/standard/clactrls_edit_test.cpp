// The advanced edit: keys that would break the single line, paste without line breaks (the
// clipboard left as it was), the refused password character, the dialog keys, border sides, backgrounds
// behind the text, setters that only schedule the paint (and are reported when a paint makes them), and
// that painting changes nothing.
#include "controls/standard/clactrls_edit.h"

#include "platform/gui/clipbrd.h"
#include "platform/gui/gdi.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace clactrls_edit_test {

namespace {

using ControlTest::Rgb;
using GuiTest::QtKeys::Escape;
using GuiTest::QtKeys::Return;
using GuiTest::QtKeys::Tab;

constexpr TColor FormColor = static_cast<TColor>(0x00336699);

class AdvancedEditTest : public ControlTest::FormTest {
protected:
    AdvancedEditTest() : ControlTest::FormTest(Types::Bounds(40, 40, 300, 200), FormColor) {}
    void SetUp() override {
        ControlTest::FormTest::SetUp();
        Windows::MessageBeepHook = [this](UINT) { ++Beeps; };
    }
    void TearDown() override {
        Windows::MessageBeepHook = nullptr;
        ControlTest::FormTest::TearDown();
    }
    // Shows the form with the focus on the form itself: the controls show their inactive look and no
    // caret.
    void ShowInactive() {
        Show();
        Windows::SetFocus(Top());
        Pump();
    }
    int Beeps = 0;
};

// What the edit's window keeps: its text and selection (the edit's own parts are compared by
// PaintKeepsParts).
std::string WindowSnapshot(TCustomClAdvancedEdit* E) {
    std::ostringstream s;
    s << "text " << E->GetText() << " sel " << E->GetSelStart() << "+" << E->GetSelLength();
    return s.str();
}

// The setters and events that change what the edit shows without a new window, each named as a report
// names it.
struct TSetter {
    const char* Call;
    std::function<void(TClAdvancedEdit*)> Change;
};
const TSetter Setters[] = {
    {"SetFlat", [](TClAdvancedEdit* E) { E->SetFlat(true); }},
    {"SetActiveBorderType", [](TClAdvancedEdit* E) { E->SetActiveBorderType(fbtEtched); }},
    {"SetInactiveBorderType", [](TClAdvancedEdit* E) { E->SetInactiveBorderType(fbtColorLineBorder); }},
    {"SetLineBorderActiveColor", [](TClAdvancedEdit* E) { E->SetLineBorderActiveColor(clLime); }},
    {"SetLineBorderInactiveColor", [](TClAdvancedEdit* E) { E->SetLineBorderInactiveColor(clBlue); }},
    {"SetUseXPThemes", [](TClAdvancedEdit* E) { E->SetUseXPThemes(false); }},
    {"SetHandleDialogKeys", [](TClAdvancedEdit* E) { E->SetHandleDialogKeys(true); }},
    {"SetHint", [](TClAdvancedEdit* E) { E->SetHint(u"hint"); }},
    {"OnMouseEnter", [](TClAdvancedEdit* E) { E->Perform(CM_MOUSEENTER, 0, 0); }},
    {"OnMouseLeave", [](TClAdvancedEdit* E) { E->Perform(CM_MOUSELEAVE, 0, 0); }},
};

TEST_F(AdvancedEditTest, EnterAndCtrlEnterInsertNothingAndBeep) {
    auto* e = Add<TClAdvancedEdit>(10, 10, 120, 21);
    Show();
    e->SetFocus();
    Type(u"ab");
    Key(Return, u"\r");
    EXPECT_EQ(Beeps, 1);
    Key(Return, u"\n", GuiTest::ControlModifier);
    Type(u"c");
    EXPECT_EQ(e->GetText(), "abc") << "no line break, and the character after Ctrl+Enter is typed";
    EXPECT_EQ(Windows::SendMessage(e->GetHandle(), EM_GETLINECOUNT, 0, 0), 1);
    // The window is multi-line (it aligns its text) but keeps one line.
    EXPECT_NE(Windows::GetWindowLong(e->GetHandle(), GWL_STYLE) & ES_MULTILINE, 0);
}

TEST_F(AdvancedEditTest, PasteInsertsTheTextWithoutLineBreaksAndLeavesTheClipboardAlone) {
    auto* e = Add<TClAdvancedEdit>(10, 10, 120, 21);
    Show();
    const UINT other = Windows::RegisterClipboardFormat("Kelvor advanced edit test");
    const std::string otherBytes = "\x01\x02\x03";
    TClipboard* clip = Clipbrd::Clipboard();
    clip->Open();
    clip->SetAsText("a\r\nb");
    clip->SetBuffer(other, otherBytes.data(), otherBytes.size());
    clip->Close();
    e->SetText("xy");
    e->SetSelStart(1);
    e->SetSelLength(0);
    Windows::SendMessage(e->GetHandle(), WM_PASTE, 0, 0);
    EXPECT_EQ(e->GetText(), "xaby");
    EXPECT_EQ(e->GetSelStart(), 3) << "the caret after the pasted letters";
    EXPECT_EQ(clip->GetAsText(), "a\r\nb") << "the clipboard keeps its text";
    ASSERT_TRUE(clip->HasFormat(other)) << "and its other formats";
    clip->Open();
    HANDLE h = clip->GetAsHandle(other);
    ASSERT_NE(h, nullptr);
    const auto* bytes = static_cast<const char*>(Windows::GlobalLock(h));
    EXPECT_EQ(std::string(bytes, otherBytes.size()), otherBytes);
    Windows::GlobalUnlock(h);
    clip->Close();
    // Undo takes the paste back; a read-only edit pastes nothing.
    Windows::SendMessage(e->GetHandle(), WM_UNDO, 0, 0);
    EXPECT_EQ(e->GetText(), "xy");
    e->SetReadOnly(true);
    Windows::SendMessage(e->GetHandle(), WM_PASTE, 0, 0);
    EXPECT_EQ(e->GetText(), "xy");
}

TEST_F(AdvancedEditTest, APasswordCharacterIsRefusedOnce) {
    auto* e = Add<TClAdvancedEdit>(10, 10, 120, 21);
    std::vector<std::string> boxes;
    Windows::MessageBoxHook = [&](const Windows::TMessageBoxRequest& R) {
        boxes.push_back(R.Text);
        EXPECT_EQ(R.Type & 0xF, static_cast<UINT>(MB_OK));
        return IDOK;
    };
    e->SetPasswordChar('*');
    Windows::MessageBoxHook = nullptr;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "PasswordChar is not supported in ClAdvancedEdit");
    EXPECT_EQ(e->GetPasswordChar(), 0);
    EXPECT_EQ(Windows::SendMessage(e->GetHandle(), EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST_F(AdvancedEditTest, HandleDialogKeysKeepsEnterAndEscButNotTab) {
    auto* e = Add<TClAdvancedEdit>(10, 10, 120, 21);
    auto* next = Add<TClAdvancedEdit>(10, 40, 120, 21);
    auto* ok = Add<TButton>(150, 10, 75, 25);
    auto* cancel = Add<TButton>(150, 40, 75, 25);
    ok->SetDefault(true);
    cancel->SetCancel(true);
    int okClicks = 0, cancelClicks = 0;
    ok->SetOnClick([&](TObject*) { ++okClicks; });
    cancel->SetOnClick([&](TObject*) { ++cancelClicks; });
    Show();
    e->SetFocus();
    Key(Return, u"\r");
    Key(Escape, u"\x1b");
    EXPECT_EQ(okClicks, 1) << "without HandleDialogKeys Enter presses the default button";
    EXPECT_EQ(cancelClicks, 1);
    e->SetHandleDialogKeys(true);
    Beeps = 0;
    Key(Return, u"\r");
    Key(Escape, u"\x1b");
    EXPECT_EQ(okClicks, 1) << "Enter reaches the edit";
    EXPECT_EQ(cancelClicks, 1) << "Esc reaches the edit";
    EXPECT_EQ(Beeps, 1) << "where Enter beeps";
    EXPECT_EQ(e->GetText(), "");
    Key(Tab, u"\t");
    EXPECT_TRUE(next->Focused()) << "Tab still moves the focus";
}

TEST_F(AdvancedEditTest, FlatWithLeftAndRightSidesLeavesNoBorderAtTopAndBottom) {
    auto* e = Add<TClAdvancedEdit>(10, 10, 120, 21);
    e->SetAutoSize(false);
    e->SetBounds(10, 10, 120, 21);
    e->SetFlat(true);
    e->SetInactiveBorderType(fbtColorLineBorder);
    e->SetLineBorderInactiveColor(clRed);
    e->SetBorderSides(TClBorderSides{ebsLeft, ebsRight});
    ShowInactive();
    const TRect client = e->GetClientRect();
    EXPECT_EQ(client.Height(), 21) << "the client area reaches the top and bottom edges";
    EXPECT_EQ(client.Width(), 120 - 4);
    // A coloured line and a ring of the edit's colour on the left and right; the edit's colour at the
    // top and bottom.
    const uint32_t red = Rgb(clRed), back = Rgb(clWindow);
    const GuiTest::TPixels w = ControlTest::Window(e);
    EXPECT_TRUE(ControlTest::PixelsAre(w, [&](int X, int Y) -> uint32_t {
        if (X == 0 || X == 119) return red;
        if (X == 1 || X == 118) return back;
        return Y == 0 || Y == 20 ? back : w.At(X, Y);
    }));
}

TEST_F(AdvancedEditTest, ATransparentEditShowsItsParentBehindItsText) {
    auto* e = Add<TClAdvancedEdit>(10, 10, 120, 21);
    e->SetTransparent(true);
    ShowInactive();
    const GuiTest::TPixels empty = ControlTest::Client(e);
    EXPECT_TRUE(ControlTest::Filled(empty, TRect{0, 0, empty.Width, empty.Height}, Rgb(FormColor)));
    // Typed text goes over the parent: no pixel of the edit's own colour anywhere.
    e->SetFocus();
    Type(u"WW");
    const GuiTest::TPixels typed = ControlTest::Client(e);
    int text = 0;
    for (uint32_t p : typed.Data) {
        EXPECT_NE(p, Rgb(clWindow));
        if (p != Rgb(FormColor)) ++text;
    }
    EXPECT_GT(text, 0) << "the text shows";
}

// A text change over the parent only schedules the paint: the loop draws the text over the parent and
// the flat border around it, once.
TEST_F(AdvancedEditTest, SetTextOnATransparentEditDrawsNothingUntilTheLoopPaints) {
    auto* e = Add<TClAdvancedEdit>(10, 10, 120, 21);
    e->SetAutoSize(false);
    e->SetBounds(10, 10, 120, 21);
    e->SetTransparent(true);
    e->SetFlat(true);
    e->SetInactiveBorderType(fbtColorLineBorder);
    e->SetLineBorderInactiveColor(clRed);
    ShowInactive();
    EXPECT_EQ(ControlTest::PixelsDrawnBy(e, [e] { e->SetText("WWW"); }), 0);
    const GuiTest::TPixels w = ControlTest::Window(e);
    const uint32_t red = Rgb(clRed);
    for (int x = 0; x < 120; ++x) {
        ASSERT_EQ(w.At(x, 0), red) << x;
        ASSERT_EQ(w.At(x, 20), red) << x;
    }
    for (int y = 0; y < 21; ++y) {
        ASSERT_EQ(w.At(0, y), red) << y;
        ASSERT_EQ(w.At(119, y), red) << y;
    }
    const GuiTest::TPixels c = ControlTest::Client(e);
    int text = 0;
    for (uint32_t p : c.Data) {
        EXPECT_NE(p, Rgb(clWindow));
        if (p != Rgb(FormColor)) ++text;
    }
    EXPECT_GT(text, 0) << "the text shows over the parent";
}

TEST_F(AdvancedEditTest, UseBackgroundTilesThePictureFromTheClientOrigin) {
    auto* e = Add<TClAdvancedEdit>(10, 10, 120, 21);
    TBitmap picture;
    picture.SetWidth(3);
    picture.SetHeight(2);
    const TColor colors[2][3] = {{clRed, clLime, clBlue}, {clYellow, clAqua, clFuchsia}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.GetCanvas()->SetPixel(x, y, colors[y][x]);
    e->SetBackground(&picture);
    e->SetUseBackground(true);
    ShowInactive();
    const GuiTest::TPixels c = ControlTest::Client(e);
    EXPECT_TRUE(ControlTest::PixelsAre(c, [&](int X, int Y) { return Rgb(colors[Y % 2][X % 3]); }));
}

// Every state the edit shows: a paint leaves every part as it was, and the window's text and selection.
TEST_F(AdvancedEditTest, PaintingChangesNothing) {
    auto* e = Add<TClAdvancedEdit>(10, 10, 120, 21);
    e->SetText("text");
    TBitmap picture;
    picture.SetWidth(3);
    picture.SetHeight(2);
    Show();
    const std::function<void()> states[] = {
        [] {},
        [e] {
            e->SetFlat(true);
            e->SetFocus();
        },
        [e, this] {
            e->SetInactiveBorderType(fbtColorLineBorder);
            e->SetBorderSides(TClBorderSides{ebsLeft, ebsRight});
            Windows::SetFocus(Top());
        },
        [e] { e->Perform(CM_MOUSEENTER, 0, 0); },
        [e] { e->SetTransparent(true); },
        [e] { e->SetAlignment(taCenter); },
        [e, &picture] {
            e->SetTransparent(false);
            e->SetBackground(&picture);
            e->SetUseBackground(true);
        },
    };
    const auto window = [e] { return WindowSnapshot(e); };
    for (size_t i = 0; i < std::size(states); ++i) {
        SCOPED_TRACE(i);
        states[i]();
        Pump();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(e, e->GetParts()));
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(e, window));
    }
}

// A setter only schedules what it changes: nothing is drawn inside the call, also on a flat edit over its
// parent, and a setter that a paint reaches is reported, naming the edit.
TEST_F(AdvancedEditTest, SettersDrawNothingAndAreReportedInsideAPaint) {
    auto* e = Add<TClAdvancedEdit>(10, 10, 120, 21);
    e->SetTransparent(true);
    auto* painting = Add<ControlTest::TChangeInPaint>(150, 10, 40, 40);
    ShowInactive();
    for (const TSetter& c : Setters) {
        SCOPED_TRACE(c.Call);
        EXPECT_EQ(ControlTest::PixelsDrawnBy(e, [&] { c.Change(e); }), 0);
        Pump();
    }
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    auto* other = Add<TClAdvancedEdit>(10, 40, 120, 21);
    Pump();
    for (const TSetter& c : Setters) {
        SCOPED_TRACE(c.Call);
        const std::vector<std::string> reports =
            ControlTest::ReportsOfChangeInPaint(painting, [&] { c.Change(other); });
        EXPECT_TRUE(ControlTest::Reported(reports, std::string(c.Call) + " of TClAdvancedEdit"));
    }
}

} // namespace
} // namespace clactrls_edit_test
