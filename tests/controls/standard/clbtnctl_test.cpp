// The windowed button base, through a plain descendant: the caption sends CM_TEXTCHANGED once per
// change, the hint is kept in the packed Unicode form (and an empty wide hint shows nothing even when an
// ANSI hint was set), money-flat colours repaint only while MoneyFlat is on, Transparent recreates the
// window with WS_EX_TRANSPARENT, and a transparent button repaints its share of a rectangle a sibling
// reports repainted, under a registered message number (never 0).
#include "controls/standard/clbtnctl.h"
#include "platform/rtl/codepages.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

namespace clbtnctl_test {

namespace {

// A button of the base alone: a checked flag and nothing painted but its colour.
class TTestButton : public TClButtonControl {
public:
    using TClButtonControl::TClButtonControl;
    AnsiString ClassName() const override { return "TTestButton"; }
    bool GetChecked() override { return Checked; }
    void SetChecked(bool Value) override { Checked = Value; }
    bool Checked = false;

protected:
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(GetColor());
        GetCanvas()->FillRect(GetClientRect());
    }
};

class ClButtonControlTest : public ControlTest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Button = Add<TTestButton>(10, 10, 75, 25);
        Show();
    }
    // Counts the messages Msg the button's window method receives from now on.
    int* Count(UINT Msg) {
        auto counter = std::make_shared<int>(0);
        FCounters.push_back(counter);
        Button->SetWindowProc([old = Button->GetWindowProc(), Msg, counter](TMessage& M) {
            if (M.Msg == Msg) ++*counter;
            old(M);
        });
        return counter.get();
    }
    bool UpdatePending() { return Windows::GetUpdateRect(Button->GetHandle(), nullptr, false); }
    TTestButton* Button = nullptr;

private:
    std::vector<std::shared_ptr<int>> FCounters;
};

} // namespace

TEST_F(ClButtonControlTest, TheSameCaptionTwiceSendsOneTextChanged) {
    int* changes = Count(CM_TEXTCHANGED);
    Button->SetCaption(u"\u03A9 Gale");
    Button->SetCaption(u"\u03A9 Gale");
    EXPECT_EQ(*changes, 1);
    EXPECT_EQ(Button->GetCaption(), u"\u03A9 Gale");
    Button->SetCaption("Gale");
    EXPECT_EQ(*changes, 2) << "an ANSI caption is widened";
    EXPECT_EQ(Button->GetCaption(), u"Gale");
}

// The packed hint: the ANSI text, a NUL, the UTF-16 text (low byte first), then 00 00 FE FF.
TEST_F(ClButtonControlTest, TheHintIsKeptPacked) {
    const WideString hint = u"\u03A9 wind|Storm";
    Button->SetHint(hint);
    EXPECT_EQ(Button->GetHint(), hint);
    AnsiString expected = Codepages::WideToAnsi(hint);
    expected += '\0';
    for (char16_t c : hint) {
        expected += char(c & 0xFF);
        expected += char(c >> 8);
    }
    expected += AnsiString("\0\0\xFE\xFF", 4);
    EXPECT_EQ(Button->TControl::GetHint(), expected);
    EXPECT_EQ(expected.size(), Codepages::WideToAnsi(hint).size() + 2 * hint.size() + 5);
}

TEST_F(ClButtonControlTest, AnEmptyWideHintShowsNoHintEvenWithAnAnsiHint) {
    // An action hands the framework its ANSI hint.
    Button->TControl::SetHint("Action hint");
    THintInfo info;
    info.HintControl = Button;
    info.HintStr = "Action hint";
    Button->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.HintStr, "");
    // With a wide hint the framework's choice of the short part shows the wide short part.
    Button->SetHint(u"\u03A9 wind|Storm");
    info.HintStr = Controls::GetShortHint(Button->TControl::GetHint());
    Button->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
    AnsiString expected = info.HintStr.substr(0, info.HintStr.find('\0'));
    EXPECT_EQ(expected, Codepages::WideToAnsi(u"\u03A9 wind"));
    EXPECT_EQ(info.HintStr.size(), expected.size() + 2 * 6 + 5);
}

TEST_F(ClButtonControlTest, MoneyFlatColoursRepaintOnlyWhileMoneyFlat) {
    Pump();
    ASSERT_FALSE(UpdatePending());
    Button->SetMoneyFlatActiveColor(clRed);
    Button->SetMoneyFlatInactiveColor(clBlue);
    Button->SetMoneyFlatDownColor(clGreen);
    EXPECT_FALSE(UpdatePending());
    Button->SetMoneyFlat(true);
    EXPECT_TRUE(UpdatePending());
    Pump();
    Button->SetMoneyFlatDownColor(clLime);
    EXPECT_TRUE(UpdatePending());
}

TEST_F(ClButtonControlTest, TransparentRecreatesTheWindowWithItsStyle) {
    auto exStyle = [this] { return Windows::GetWindowLong(Button->GetHandle(), GWL_EXSTYLE); };
    EXPECT_EQ(exStyle() & WS_EX_TRANSPARENT, 0);
    int* creates = Count(WM_CREATE);
    Button->SetTransparent(true);
    Pump();
    EXPECT_NE(exStyle() & WS_EX_TRANSPARENT, 0);
    EXPECT_FALSE(Button->GetControlStyle().Contains(csOpaque));
    Button->SetTransparent(false);
    Pump();
    EXPECT_EQ(exStyle() & WS_EX_TRANSPARENT, 0);
    EXPECT_TRUE(Button->GetControlStyle().Contains(csOpaque)) << "an opaque button paints all of itself";
    EXPECT_EQ(*creates, 2);
}

// A sibling reports a rectangle of the parent repainted: a transparent button over it repaints its
// share at once; an opaque one, the sender itself and message number 0 do nothing.
TEST_F(ClButtonControlTest, ATransparentButtonRepaintsWhatASiblingRepaintedUnderIt) {
    const UINT message = Clbtnctl::ParentControlRepaintedMessage();
    EXPECT_NE(message, 0u);
    EXPECT_EQ(message, Clbtnctl::ParentControlRepaintedMessage());
    auto* sibling = Add<TTestButton>(100, 10, 75, 25);
    Pump();
    int* paints = Count(WM_PAINT);
    TRect over = Types::Rect(0, 0, 30, 30); // parent coordinates: the button's top-left corner
    auto send = [&](UINT Msg, TControl* From) {
        Button->Perform(Msg, reinterpret_cast<WPARAM>(&over), reinterpret_cast<LPARAM>(From));
        Pump();
    };
    send(message, sibling);
    EXPECT_EQ(*paints, 0) << "an opaque button draws its own background";
    Button->SetTransparent(true);
    Pump();
    paints = Count(WM_PAINT);
    send(0, sibling);
    EXPECT_EQ(*paints, 0) << "message 0 is no notice";
    send(message, Button);
    EXPECT_EQ(*paints, 0) << "the button's own notice";
    over = Types::Rect(200, 100, 230, 130);
    send(message, sibling);
    EXPECT_EQ(*paints, 0) << "a rectangle beside the button";
    over = Types::Rect(0, 0, 30, 30);
    Clbtnctl::NotifyParentRepainted(sibling, over);
    Pump();
    EXPECT_EQ(*paints, 1);
}

} // namespace clbtnctl_test
