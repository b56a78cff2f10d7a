// Application hints: the pauses, CM_HINTSHOW and OnShowHint, cancelling, and the hint window.
#include "win_testutil.h"

#include "platform/rtl/codepages.h"

namespace hints_test {

using namespace WinTest;

namespace {

// Gives each test a form with two controls: Tip has a hint and shows it, Plain has neither. Tests
// move the mouse over one of them, advance the clock and ask HintShowing.
class HintsTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        App = Forms::Application;
        // Short pauses with round values, so the tests can step to the millisecond before each
        // limit and then onto it.
        App->SetHintPause(150);
        App->SetHintHidePause(400);
        App->SetHintShortPause(30);
        Tip = AddProbe(10, 10, 80, 40);
        // The bar divides the hint: the part before it goes into the hint window, the part after
        // it to the application's own hint.
        Tip->SetHint("Tuning|Tunes the receiver to the signal");
        Tip->SetShowHint(true);
        Plain = AddProbe(150, 10, 80, 40);
    }
    void TearDown() override {
        // The application object outlives the test. The hint is ended while its control still
        // exists, the handler is removed because it may refer to variables of the finished test,
        // and the pauses are put back for the tests that follow.
        App->CancelHint();
        App->SetOnShowHint(nullptr);
        App->SetHintPause(500);
        App->SetHintHidePause(2500);
        App->SetHintShortPause(50);
        FormTest::TearDown();
    }
    // The hint window may be missing, have no handle yet or be hidden, and each of these counts as
    // no hint. The order matters, as each check relies on the one before it.
    bool HintShowing() {
        THintWindow* w = App->GetHintWindow();
        return w != nullptr && w->HandleAllocated() && Windows::IsWindowVisible(w->GetHandle());
    }
    // The pauses run on the test clock.
    TTestClock Clock;
    TApplication* App = nullptr;
    TProbe* Tip = nullptr;
    TProbe* Plain = nullptr;
};

TEST_F(HintsTest, AHintShowsAfterHintPauseAndHidesAfterHintHidePause) {
    Show();
    // Positions are relative to the form: (30, 20) lies inside Tip, which spans 10 to 90 across
    // and 10 to 50 down. Later tests use (170, 20) for Plain.
    GuiTest::QtMouseMove(Top(), 30, 20);
    GuiTest::PumpUntilIdle();
    Clock.Advance(149);
    EXPECT_FALSE(HintShowing()) << "not before the pause";
    Clock.Advance(1);
    ASSERT_TRUE(HintShowing()) << "the hint shows after HintPause";
    EXPECT_EQ(App->GetHintControl(), Tip);
    THintWindow* w = App->GetHintWindow();
    EXPECT_EQ(w->GetCaption(), "Tuning") << "the short part of the hint";
    // Below the cursor, top-most, not active.
    TRect r;
    Windows::GetWindowRect(w->GetHandle(), r);
    // The form stands at (40, 30) on the screen and the mouse at (30, 20) within it. The hint
    // starts at the mouse's column, 70, and 20 pixels below it, at 70.
    EXPECT_EQ(r.Left, 40 + 30);
    EXPECT_EQ(r.Top, 30 + 20 + 20);
    EXPECT_NE(Windows::GetWindowLong(w->GetHandle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_EQ(Windows::GetActiveWindow(), Top());
    Clock.Advance(399);
    EXPECT_TRUE(HintShowing()) << "the hint stays for HintHidePause";
    Clock.Advance(1);
    EXPECT_FALSE(HintShowing());
}

// The hint is read in the character set of the control it describes, as the control reads its own text:
// a Greek hint of a control in a Greek font shows Greek letters.
TEST_F(HintsTest, AHintIsReadInTheCharacterSetOfItsControl) {
    Tip->GetFont()->SetCharset(GREEK_CHARSET);
    // Five bytes that stand for five letters only in the Greek code page, so the comparison below
    // fails if the hint window's font has another character set.
    Tip->SetHint("\xA2\xEA\xF5\xF1\xEF");
    Show();
    GuiTest::QtMouseMove(Top(), 30, 20);
    GuiTest::PumpUntilIdle();
    Clock.Advance(150);
    ASSERT_TRUE(HintShowing());
    THintWindow* w = App->GetHintWindow();
    const uint8_t charset = w->GetCanvas()->GetFont()->GetCharset();
    EXPECT_EQ(Codepages::AnsiToWide(w->GetCaption(), Gdi::CharsetCodePage(charset)),
              u"\u0386\u03BA\u03C5\u03C1\u03BF");
    // The next control's hint in the system's code page again.
    App->CancelHint();
    // Here 0xE9 is an accented e in the Western code page but a Greek letter in the other. The
    // hint window must not keep the character set of the hint before.
    Plain->SetHint("R\xE9sultat");
    Plain->SetShowHint(true);
    GuiTest::QtMouseMove(Top(), 170, 20);
    GuiTest::PumpUntilIdle();
    Clock.Advance(150);
    ASSERT_TRUE(HintShowing());
    EXPECT_EQ(w->GetCanvas()->GetFont()->GetCharset(), DEFAULT_CHARSET);
}

TEST_F(HintsTest, ControlsWithoutShowHintAndAPressCancel) {
    Show();
    GuiTest::QtMouseMove(Top(), 170, 20);
    GuiTest::PumpUntilIdle();
    // Twice the pause, so a hint that was merely late would be seen as well.
    Clock.Advance(300);
    EXPECT_FALSE(HintShowing()) << "no ShowHint, no hint";
    GuiTest::QtMouseMove(Top(), 30, 20);
    GuiTest::PumpUntilIdle();
    Clock.Advance(150);
    ASSERT_TRUE(HintShowing());
    GuiTest::QtMousePress(Top(), 30, 20, GuiTest::LeftButton);
    GuiTest::QtMouseRelease(Top(), 30, 20, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(HintShowing()) << "a press ends the hint";
    EXPECT_EQ(App->GetHintControl(), nullptr);
}

TEST_F(HintsTest, HintShowAndOnShowHintMayChangeOrRefuseTheHint) {
    int asked = 0;
    // The lambda keeps the former window procedure and passes every message on to it. The starting
    // values are checked at the first question only, because they are overwritten on each one.
    Tip->SetWindowProc([this, &asked, old = Tip->GetWindowProc()](TMessage& M) {
        if (M.Msg == CM_HINTSHOW && ++asked == 1) {
            TCMHintShow msg(M);
            EXPECT_EQ(msg.HintInfo()->HintControl, Tip);
            // The position is relative to the control: (30, 20) less Tip's corner at (10, 10). The
            // rectangle is the whole control, 80 x 40.
            EXPECT_EQ(msg.HintInfo()->CursorPos, (TPoint{20, 10}));
            EXPECT_EQ(msg.HintInfo()->CursorRect, (TRect{0, 0, 80, 40}));
        }
        if (M.Msg == CM_HINTSHOW) {
            TCMHintShow msg(M);
            msg.HintInfo()->HintStr = "Changed";
            msg.HintInfo()->HintColor = clLime;
        }
        old(M);
    });
    std::string seen;
    App->SetOnShowHint([&](AnsiString& HintStr, bool&, THintInfo&) { seen = HintStr; });
    Show();
    GuiTest::QtMouseMove(Top(), 30, 20);
    GuiTest::PumpUntilIdle();
    Clock.Advance(150);
    ASSERT_TRUE(HintShowing());
    // The application's handler sees the text the control has already changed, which shows that
    // CM_HINTSHOW is answered before OnShowHint is called.
    EXPECT_EQ(seen, "Changed");
    EXPECT_EQ(App->GetHintWindow()->GetCaption(), "Changed");
    EXPECT_EQ(App->GetHintWindow()->GetColor(), clLime);
    App->CancelHint();
    EXPECT_FALSE(HintShowing());

    App->SetOnShowHint([](AnsiString&, bool& CanShow, THintInfo&) { CanShow = false; });
    GuiTest::QtMouseMove(Top(), 31, 21);
    GuiTest::QtMouseMove(Top(), 32, 21);
    GuiTest::PumpUntilIdle();
    // Well past the pause of 150, so the hint is refused and not just still waiting.
    Clock.Advance(400);
    EXPECT_FALSE(HintShowing());
}

TEST_F(HintsTest, TheApplicationsHintIsTheLongPart) {
    std::vector<std::string> hints;
    App->SetOnHint([&](TObject*) { hints.push_back(App->GetHint()); });
    Show();
    GuiTest::QtMouseMove(Top(), 30, 20);
    // The clock is not advanced in this test: the long hint is reported as soon as the mouse
    // enters a control, without the pause. Moving on to Plain, which has no hint, reports an empty
    // one.
    GuiTest::PumpUntilIdle();
    GuiTest::QtMouseMove(Top(), 170, 20);
    GuiTest::PumpUntilIdle();
    // The handler refers to the local list and TearDown does not remove it, so it has to be
    // cleared before the test ends.
    App->SetOnHint(nullptr);
    EXPECT_EQ(hints, (std::vector<std::string>{"Tunes the receiver to the signal", ""}));
    // Only the first bar divides, so later ones stay in the long part. Without a bar the whole
    // text serves as the long hint.
    EXPECT_EQ(Controls::GetShortHint("a|b|c"), "a");
    EXPECT_EQ(Controls::GetLongHint("a|b|c"), "b|c");
    EXPECT_EQ(Controls::GetLongHint("plain"), "plain");
}

TEST(HintWindow, MeasuresItsTextAndStaysOnTheScreen) {
    THintWindow w(nullptr);
    TRect r = w.CalcHintRect(1000, "Hint", nullptr);
    int tw = w.GetCanvas()->TextWidth("Hint"), th = w.GetCanvas()->TextHeight("Hint");
    // The text fits in 1000 pixels and stays on one line; the rectangle adds 6 pixels to its width
    // and 2 to its height.
    EXPECT_EQ(r, (TRect{0, 0, tw + 6, th + 2}));
    // The limit leaves room for one word and 2 pixels, so the second word has to go on a new line.
    TRect wrapped = w.CalcHintRect(tw + 2, "Hint Hint", nullptr);
    EXPECT_GT(wrapped.Height(), r.Height()) << "wrapped at the maximum width";
    int sw = Forms::Screen->GetWidth(), sh = Forms::Screen->GetHeight();
    // Only 10 pixels across and 5 down are left at this corner. The window must be moved back
    // until its edges meet the screen's, and it is 4 pixels taller than the measured rectangle.
    w.ActivateHint(Types::Bounds(sw - 10, sh - 5, r.Width(), r.Height()), "Hint");
    TRect placed;
    Windows::GetWindowRect(w.GetHandle(), placed);
    EXPECT_EQ(placed.Right, sw);
    EXPECT_EQ(placed.Bottom, sh);
    EXPECT_EQ(placed.Height(), r.Height() + 4);
    EXPECT_TRUE(Windows::IsWindowVisible(w.GetHandle()));
    // HTTRANSPARENT passes the mouse on to the window below, so the hint does not get in the way
    // of the control it describes.
    EXPECT_EQ(Windows::SendMessage(w.GetHandle(), WM_NCHITTEST, 0,
                                   PointToLParam(TPoint{placed.Left + 2, placed.Top + 2})),
              HTTRANSPARENT);
    MSG key{};
    key.message = WM_KEYDOWN;
    MSG move{};
    move.message = WM_MOUSEMOVE;
    // A key press counts as a message that concerns the hint, a mouse move does not. Only the
    // message number is filled in, the rest is zero.
    EXPECT_TRUE(w.IsHintMsg(key));
    EXPECT_FALSE(w.IsHintMsg(move));
    // The handle can go before the object does: the window object lives on to the end of the test
    // without one.
    w.ReleaseHandle();
    EXPECT_FALSE(w.HandleAllocated());
}

} // namespace
} // namespace hints_test
