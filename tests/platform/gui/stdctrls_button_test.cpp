// Push buttons, check boxes, radio buttons and group boxes: clicks by mouse, keyboard and code, the
// form's default and cancel buttons, radio groups, and what they paint.
#include "stdctrls_testutil.h"

#include "platform/gui/winctrls.h"

namespace stdctrls_button_test {

using namespace CtlTest;

namespace {

class ButtonTest : public CtlFormTest {};

// The second half splits the click into press, move and release, so that the pushed state can be
// read while the mouse button is still down.
TEST_F(ButtonTest, MouseClickRaisesOnClickOnlyWhenReleasedInside) {
    auto* b = Add<TButton>(10, 10, 80, 25);
    b->SetCaption("&Go");
    int clicks = 0;
    b->SetOnClick([&](TObject*) { ++clicks; });
    Show();
    Click(b, 40, 12);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b->Focused()) << "a press focuses the button";
    // Pressed inside, released outside: no click.
    TPoint in = At(b, 40, 12), out = At(b, 150, 150);
    GuiTest::QtMousePress(Top(), in.X, in.Y, GuiTest::LeftButton, NextTime());
    GuiTest::PumpUntilIdle();
    EXPECT_NE(Windows::SendMessage(b->GetHandle(), BM_GETSTATE, 0, 0) & BST_PUSHED, 0u);
    GuiTest::QtMouseMove(Top(), out.X, out.Y, GuiTest::LeftButton);
    GuiTest::QtMouseRelease(Top(), out.X, out.Y, GuiTest::LeftButton, NextTime());
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(clicks, 1);
    // The release outside must also let the button up, not merely suppress the click.
    EXPECT_EQ(Windows::SendMessage(b->GetHandle(), BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
}

// Tab moves the focus through a button, a check box and an edit, and each shows that it has the focus
// (the dotted rectangle, the caret) while it has it and no longer once Tab moved on.
TEST_F(ButtonTest, TabShowsTheFocusOnEachControlItReaches) {
    auto* button = Add<TButton>(10, 10, 80, 25);
    button->SetCaption("One");
    auto* check = Add<TCheckBox>(10, 50, 120, 20);
    check->SetCaption("Two");
    auto* edit = Add<TEdit>(10, 90, 120, 22);
    Show();
    // Tab follows the order in which the controls were added, so this list has to match it.
    const std::vector<TWinControl*> order{button, check, edit};
    // Flattens the whole window into one vector, row by row, so that two pictures compare with a
    // single check. It pumps first, because a focus change shows only after the pending paints
    // have run.
    auto pixels = [](TWinControl* C) {
        GuiTest::PumpUntilIdle();
        GuiTest::TPixels px = GuiTest::ReadWindow(C->GetHandle(), true);
        std::vector<uint32_t> v;
        for (int y = 0; y < px.Height; ++y)
            for (int x = 0; x < px.Width; ++x)
                v.push_back(px.At(x, y));
        return v;
    };
    button->SetFocus();
    for (size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]->ClassName());
        ASSERT_TRUE(order[i]->Focused());
        // Taken before the key is sent: afterwards the control has lost the focus and there would
        // be nothing to compare with.
        const std::vector<uint32_t> focused = pixels(order[i]);
        Key(GuiTest::QtKeys::Tab);
        // The index wraps: from the edit, i = 2, (2 + 1) % 3 = 0 expects the focus back on the
        // button.
        ASSERT_TRUE(order[(i + 1) % order.size()]->Focused()) << "Tab moved the focus on";
        EXPECT_NE(pixels(order[i]), focused) << "the control looks the same with and without the focus";
    }
}

TEST_F(ButtonTest, SpaceAndAcceleratorClick) {
    auto* b = Add<TButton>(10, 10, 80, 25);
    b->SetCaption("&Go");
    auto* other = Add<TButton>(10, 50, 80, 25);
    int clicks = 0;
    b->SetOnClick([&](TObject*) { ++clicks; });
    Show();
    b->SetFocus();
    Key(GuiTest::QtKeys::Space, u" ");
    EXPECT_EQ(clicks, 1);
    // The focus moves away first, so the second click can come only from the accelerator and not
    // from the focused button.
    other->SetFocus();
    Key('G', u"g", GuiTest::AltModifier);
    EXPECT_EQ(clicks, 2) << "Alt+G is the accelerator of &Go";
}

// The focus starts in an edit, so Enter and Escape have to find their buttons through the form.
// Each click stores its button's modal result in the form, the later one replacing the earlier.
TEST_F(ButtonTest, DefaultAndCancelButtonsAnswerEnterAndEscapeAndSetModalResult) {
    auto* edit = Add<TEdit>(10, 10, 120, 21);
    auto* ok = Add<TButton>(10, 50, 75, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = Add<TButton>(100, 50, 75, 25);
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    std::vector<std::string> log;
    ok->SetOnClick([&](TObject*) { log.push_back("ok"); });
    cancel->SetOnClick([&](TObject*) { log.push_back("cancel"); });
    Show();
    edit->SetFocus();
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(ok->GetActive());
    Key(GuiTest::QtKeys::Return, u"\r");
    EXPECT_EQ(log, (std::vector<std::string>{"ok"}));
    EXPECT_EQ(Form->GetModalResult(), mrOk);
    Key(GuiTest::QtKeys::Escape, u"\x1b");
    // The log keeps growing over both keys, so this also shows that Escape did not click OK a
    // second time.
    EXPECT_EQ(log, (std::vector<std::string>{"ok", "cancel"}));
    EXPECT_EQ(Form->GetModalResult(), mrCancel);
    // A focused button is the default while it has the focus; the default style follows.
    cancel->SetFocus();
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(ok->GetActive());
    EXPECT_TRUE(cancel->GetActive());
    // The button type is a number in the low style bits and not a set of flags, so it is masked
    // out and compared whole.
    EXPECT_EQ(Windows::GetWindowLong(cancel->GetHandle(), GWL_STYLE) & BS_TYPEMASK,
              LONG_PTR(BS_DEFPUSHBUTTON));
    EXPECT_EQ(Windows::GetWindowLong(ok->GetHandle(), GWL_STYLE) & BS_TYPEMASK, LONG_PTR(BS_PUSHBUTTON));
}

// The captions are empty so that the pixel in the middle of the face cannot fall on text.
TEST_F(ButtonTest, PaintsTheClassicFaceAndTheDefaultFrame) {
    auto* b = Add<TButton>(10, 10, 80, 26);
    b->SetCaption("");
    auto* d = Add<TButton>(110, 10, 80, 26);
    d->SetCaption("");
    d->SetDefault(true);
    auto* edit = Add<TEdit>(10, 60, 80, 21);
    Show();
    // A focused button would become the default one and draw the frame itself, so the focus is
    // parked in the edit.
    edit->SetFocus();
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(PixelAt(b, 40, 13), Rgb(clBtnFace));
    EXPECT_EQ(PixelAt(b, 0, 0), Rgb(clBtnHighlight)) << "raised edge, light top-left";
    EXPECT_EQ(PixelAt(b, 79, 25), Rgb(cl3DDkShadow)) << "raised edge, dark bottom-right";
    EXPECT_EQ(PixelAt(d, 0, 0), Rgb(clWindowFrame)) << "the default button's frame";
    // The frame pushes the raised edge of the default button inwards by one pixel, from (0, 0) to
    // (1, 1).
    EXPECT_EQ(PixelAt(d, 1, 1), Rgb(clBtnHighlight));
}

// Without the grayed state a click toggles between checked and unchecked. With it, the cycle from
// unchecked is grayed, checked, unchecked.
TEST_F(ButtonTest, CheckBoxCyclesItsStatesAndRaisesOnClick) {
    auto* c = Add<TCheckBox>(10, 10, 120, 17);
    c->SetCaption("Check");
    int clicks = 0;
    c->SetOnClick([&](TObject*) { ++clicks; });
    Show();
    Click(c, 5, 8);
    EXPECT_TRUE(c->GetChecked());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Windows::SendMessage(c->GetHandle(), BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
    Click(c, 5, 8);
    EXPECT_EQ(c->GetState(), cbUnchecked);
    c->SetAllowGrayed(true);
    struct TCase {
        TCheckBoxState Expected;
    } cases[] = {{cbGrayed}, {cbChecked}, {cbUnchecked}};
    // The loop relies on the box being unchecked when it starts and leaves it unchecked, so that
    // SetChecked(true) further down is a real change.
    for (const TCase& k : cases) {
        Click(c, 5, 8);
        EXPECT_EQ(c->GetState(), k.Expected);
    }
    // Setting the state in code clicks too, as the framework does; the window follows.
    clicks = 0;
    c->SetChecked(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(Windows::SendMessage(c->GetHandle(), BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
    // The check shows: dark pixels inside the white box.
    GuiTest::TPixels px = Screen();
    TPoint box = At(c, 0, 2);
    int dark = 0;
    // Samples an 8 by 8 square starting 3 pixels inside the box, which keeps the dark lines of its
    // border out of the count.
    for (int y = box.Y + 3; y < box.Y + 11; ++y)
        for (int x = box.X + 3; x < box.X + 11; ++x)
            dark += px.At(x, y) == 0;
    EXPECT_GT(dark, 5);
}

TEST_F(ButtonTest, RadioButtonsOfOneParentFormAGroup) {
    auto* group = Add<TGroupBox>(10, 10, 200, 120);
    group->SetCaption("Mode");
    auto* a = Add<TRadioButton>(10, 20, 150, 17, group);
    auto* b = Add<TRadioButton>(10, 45, 150, 17, group);
    auto* c = Add<TRadioButton>(10, 70, 150, 17, group);
    auto* outside = Add<TRadioButton>(230, 20, 100, 17);
    a->SetCaption("A");
    b->SetCaption("B");
    c->SetCaption("C");
    // Checked before the group is touched, so that a group reaching beyond its parent would be
    // seen to clear it.
    outside->SetChecked(true);
    std::vector<std::string> clicks;
    // The handler copies r, since the loop variable is gone by the time a click arrives; the log
    // is shared by reference.
    for (auto* r : {a, b, c})
        r->SetOnClick([&, r](TObject*) { clicks.push_back(r->GetCaption()); });
    Show();
    a->SetChecked(true);
    EXPECT_TRUE(a->GetChecked());
    Click(b, 5, 8);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_TRUE(b->GetChecked());
    EXPECT_FALSE(c->GetChecked());
    EXPECT_TRUE(outside->GetChecked()) << "a radio button of another parent keeps its state";
    EXPECT_EQ(Windows::SendMessage(a->GetHandle(), BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
    EXPECT_TRUE(b->GetTabStop()) << "the checked button is the group's tab stop";
    EXPECT_FALSE(a->GetTabStop());
    // The arrow keys move through the group and check the button they reach.
    Key(GuiTest::QtKeys::Down);
    EXPECT_TRUE(c->Focused());
    EXPECT_TRUE(c->GetChecked());
    EXPECT_FALSE(b->GetChecked());
    // A comes from SetChecked in code, B from the mouse and C from the arrow key. The buttons that
    // lost their check added no entry.
    EXPECT_EQ(clicks, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(ButtonTest, GroupBoxPaintsItsFrameAndCaptionAndPlacesChildrenInside) {
    auto* g = Add<TGroupBox>(10, 10, 160, 100);
    g->SetCaption("Group");
    auto* child = Add<TCheckBox>(0, 0, 10, 10, g);
    child->SetAlign(alClient);
    Show();
    int th = g->GetCanvas()->TextHeight("0");
    // The child asked for 10 by 10, but alClient stretches it to the client area: 2 pixels in from
    // the sides and the bottom of the 160 by 100 box, and below the caption's text height plus 2.
    EXPECT_EQ(child->GetBoundsRect(), (TRect{2, th + 2, 158, 98}));
    EXPECT_EQ(PixelAt(g, 0, 60), Rgb(clBtnShadow)) << "etched frame, dark line";
    EXPECT_EQ(PixelAt(g, 1, 60), Rgb(clBtnHighlight)) << "etched frame, light line";
    // The caption interrupts the top line: dark text pixels right of x = 8.
    GuiTest::TPixels px = Screen();
    TPoint o = At(g, 8, 0);
    int text = 0;
    for (int y = o.Y; y < o.Y + th; ++y)
        for (int x = o.X; x < o.X + 30; ++x)
            text += px.At(x, y) == Rgb(clBtnText);
    // Only pixels of exactly the text colour count, so the limit is far below the area searched
    // and does not depend on the shapes of the letters.
    EXPECT_GT(text, 10);
}

} // namespace
} // namespace stdctrls_button_test
