// The standard controls together on a form, as the layer composes them: the same bytes on every run
// (the golden image is tests/data/gui/stdctrls_form.png; KELVOR_UPDATE_GOLDEN=1 rewrites it).
#include "stdctrls_testutil.h"
#include "tests/support/goldentest.h"

namespace stdctrls_golden_test {

using namespace CtlTest;

using GoldenTest::ImageOf;

using StdCtrlsGoldenTest = CtlFormTest;

// Builds the form with controls in states that paint differently, such as default, disabled,
// grayed and selected, then compares the picture with the stored one. A change to any bounds,
// caption or state here changes the picture, so the golden image has to be rewritten with it.
TEST_F(StdCtrlsGoldenTest, StandardControlsMatchTheGoldenImage) {
    Form->SetBounds(60, 40, 380, 250);
    auto* label = Add<TLabel>(10, 12, 60, 13);
    label->SetCaption("&Name:");
    auto* edit = Add<TEdit>(70, 8, 140, 21);
    edit->SetText("Kelvor receiver");
    label->SetFocusControl(edit);
    auto* combo = Add<TComboBox>(220, 8, 150, 21);
    combo->SetStyle(csDropDownList);
    combo->GetItems()->Add("NAVTEX");
    combo->GetItems()->Add("RTTY");
    combo->SetItemIndex(1);
    auto* group = Add<TGroupBox>(10, 40, 170, 90);
    group->SetCaption("Mode");
    // The controls added with the group as parent are placed relative to the group, not to the
    // form.
    auto* r1 = Add<TRadioButton>(10, 18, 150, 17, group);
    r1->SetCaption("&Upper sideband");
    r1->SetChecked(true);
    auto* r2 = Add<TRadioButton>(10, 40, 150, 17, group);
    r2->SetCaption("&Lower sideband");
    r2->SetEnabled(false);
    auto* check = Add<TCheckBox>(10, 64, 150, 17, group);
    check->SetCaption("&AFC");
    check->SetAllowGrayed(true);
    check->SetState(cbGrayed);
    auto* list = Add<TListBox>(190, 40, 180, 90);
    for (const char* s : {"518 kHz", "490 kHz", "4209.5 kHz", "8416.5 kHz"})
        list->GetItems()->Add(s);
    list->SetItemIndex(2);
    auto* memo = Add<TMemo>(10, 140, 250, 70);
    memo->GetLines()->Add("ZCZC OA01");
    memo->GetLines()->Add("NAVAREA I 123/26");
    memo->SetScrollBars(ssVertical);
    auto* ok = Add<TButton>(270, 140, 100, 25);
    ok->SetCaption("OK");
    ok->SetDefault(true);
    auto* cancel = Add<TButton>(270, 172, 100, 25);
    cancel->SetCaption("Cancel");
    auto* off = Add<TButton>(270, 204, 100, 25);
    off->SetCaption("Disabled");
    off->SetEnabled(false);
    Show();
    // The focus on a check box (a dotted frame, no caret).
    check->SetFocus();
    // Pending paint messages have to run before the picture is taken, or it could miss the focus
    // frame.
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels px = Screen();
    EXPECT_TRUE(GoldenTest::MatchesGolden(ImageOf(px), "stdctrls_form"));
    // Painting again gives the same bytes.
    Windows::RedrawWindow(Top(), nullptr, nullptr,
                          RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME | RDW_UPDATENOW);
    // The redraw covers the children and their frames as well, so borders and scroll bars are
    // painted anew too.
    GuiTest::PumpUntilIdle();
    // This compares with the first picture in memory and not with the golden file, so it needs no
    // stored image.
    EXPECT_TRUE(Screen().Data == px.Data);
}

} // namespace stdctrls_golden_test
