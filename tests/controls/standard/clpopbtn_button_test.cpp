// The library's push button and label as dialogs use them: a click by the mouse (taken back by a release
// outside), by Space, as the form's default (Enter) or cancel (Escape) button and by its accelerator,
// each copying ModalResult to the form; the face sinks while pressed; painting changes no state; the
// label's accelerator focuses its control.
#include "controls/standard/cllabel.h"
#include "controls/standard/cllistbox.h"
#include "controls/standard/clpopbtn_button.h"
#include "tests/controls/standard/clpopbtn_snapshot.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace clpopbtn_button_test {

namespace {

class ClPopupButtonTest : public ControlTest::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        Ok = Add<TClPopupButton>(10, 10, 75, 23);
        Ok->SetCaption("OK");
        Ok->SetDefault(true);
        Ok->SetModalResult(mrOk);
        Cancel = Add<TClPopupButton>(10, 40, 75, 23);
        Cancel->SetCaption("Cancel");
        Cancel->SetCancel(true);
        Cancel->SetModalResult(mrCancel);
        Add1 = Add<TClPopupButton>(10, 70, 75, 23);
        Add1->SetCaption("&Add ->");
        Add1->SetOnClick([this](TObject*) { ++AddClicks; });
        List = Add<TClListBox>(120, 10, 100, 80);
        Show();
    }
    void TearDown() override {
        // The pointer leaves the form, so that no later form finds it over a control.
        GuiTest::QtMouseLeave(Top());
        Pump();
        FormTest::TearDown();
    }
    std::string Snapshot(TClPopupButton* B) { return ClPopupButtonSnapshot::Text(B); }
    TClPopupButton* Ok = nullptr;
    TClPopupButton* Cancel = nullptr;
    TClPopupButton* Add1 = nullptr;
    TClListBox* List = nullptr;
    int AddClicks = 0;
};

} // namespace

// Enter reaches the default button and Escape the cancel button when the focused control does not
// want them; each copies its ModalResult to the form.
TEST_F(ClPopupButtonTest, EnterAndEscapeClickTheDefaultAndCancelButtons) {
    List->SetFocus();
    Pump();
    Key(GuiTest::QtKeys::Return);
    EXPECT_EQ(Form->GetModalResult(), mrOk);
    Form->SetModalResult(mrNone);
    Key(GuiTest::QtKeys::Escape);
    EXPECT_EQ(Form->GetModalResult(), mrCancel);
    Form->SetModalResult(mrNone);
    // A button with the focus is the default one: Enter clicks it.
    Add1->SetFocus();
    Pump();
    EXPECT_TRUE(Add1->GetActive());
    EXPECT_FALSE(Ok->GetActive());
    Key(GuiTest::QtKeys::Return);
    EXPECT_EQ(AddClicks, 1);
    EXPECT_EQ(Form->GetModalResult(), mrNone);
}

// The mouse clicks on a release over the button; a release outside takes the press back. The face shows
// pressed while the button is held over it. Space clicks; so does the caption's accelerator.
TEST_F(ClPopupButtonTest, MouseSpaceAndAcceleratorClick) {
    TPoint in = At(Add1, 20, 10);
    GuiTest::QtMousePress(Top(), in.X, in.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    EXPECT_EQ(Add1->GetCore().State().State, ebsDown);
    EXPECT_TRUE(Add1->Focused()) << "a tab stop takes the focus on a press";
    TPoint out = At(Add1, 120, 10);
    GuiTest::QtMouseMove(Top(), out.X, out.Y, GuiTest::LeftButton);
    Pump();
    EXPECT_EQ(Add1->GetCore().State().State, ebsUp);
    GuiTest::QtMouseRelease(Top(), out.X, out.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    EXPECT_EQ(AddClicks, 0);
    Click(Add1, 20, 10);
    EXPECT_EQ(AddClicks, 1);
    Key(GuiTest::QtKeys::Space, u" ");
    EXPECT_EQ(AddClicks, 2);
    List->SetFocus();
    Pump();
    Key(GuiTest::QtKeys::A, u"a", GuiTest::AltModifier);
    EXPECT_EQ(AddClicks, 3);
    Add1->SetEnabled(false);
    Click(Add1, 20, 10);
    EXPECT_EQ(AddClicks, 3) << "a disabled button does not click";
}

// Painting changes no state of the button, pressed or not, focused or not.
TEST_F(ClPopupButtonTest, PaintingChangesNoState) {
    Ok->SetDrawDefaultFrame(true);
    for (TClPopupButton* b : {Ok, Cancel, Add1})
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(b, [&] { return Snapshot(b); }));
    TPoint in = At(Cancel, 20, 10);
    GuiTest::QtMousePress(Top(), in.X, in.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(Cancel, [&] { return Snapshot(Cancel); }));
    GuiTest::QtMouseRelease(Top(), in.X, in.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
}

// The label's accelerator gives the focus to its FocusControl.
TEST_F(ClPopupButtonTest, TheLabelsAcceleratorFocusesItsControl) {
    auto* label = Add<TClLabel>(120, 100, 80, 13);
    label->SetCaption("&Current Columns:");
    label->SetFocusControl(List);
    Ok->SetFocus();
    Pump();
    Key(GuiTest::QtKeys::C, u"c", GuiTest::AltModifier);
    EXPECT_TRUE(List->Focused());
}

} // namespace clpopbtn_button_test
