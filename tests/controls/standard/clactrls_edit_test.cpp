// The advanced edit: keys that would break the single line, paste without line breaks (the
// clipboard left as it was), the refused password character, the dialog keys, border sides, backgrounds
// behind the text, and that painting changes nothing.
#include "controls/standard/clactrls_edit.h"

#include "platform/gui/clipbrd.h"
#include "platform/gui/gdi.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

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

// Everything the edit keeps, as text: its options, its state, its text and selection.
std::string EditSnapshot(TCustomClAdvancedEdit* E) {
    std::ostringstream s;
    const TClAdvancedEditState& st = E->GetEditState();
    s << "options " << (E->GetOptions() == TClAdvancedEditOptions(E->GetOptions())) << " flat "
      << E->GetOptions().Border.Flat << " mouse " << st.MouseOver << " painting " << st.Painting
      << " copying " << st.Copying << " swallow " << st.SwallowNext << " text " << E->GetText() << " sel "
      << E->GetSelStart() << "+" << E->GetSelLength();
    return s.str();
}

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

TEST_F(AdvancedEditTest, PaintingChangesNothing) {
    auto* e = Add<TClAdvancedEdit>(10, 10, 120, 21);
    e->SetText("text");
    Show();
    const auto snapshot = [e] { return EditSnapshot(e); };
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(e, snapshot)) << "plain";
    e->SetFlat(true);
    e->SetFocus();
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(e, snapshot)) << "flat and active";
    e->SetTransparent(true);
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(e, snapshot)) << "over the parent";
}

} // namespace
} // namespace clactrls_edit_test
