// The check list box (check states by item, clicks in the box column toggle them and report, program
// changes do not) and the progress bar (position clamped to its range, the filled part in proportion).
#include "platform/gui/checklst.h"
#include "platform/gui/comctrls_progress.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

namespace checklst_progress_test {

using namespace ControlTest;

TEST_F(FormTest, CheckListBoxTogglesByTheBoxColumn) {
    auto* list = Add<TCheckListBox>(10, 10, 120, 80);
    for (const char* s : {"Red", "Green", "Blue"})
        list->GetItems()->Add(s);
    int clicks = 0;
    list->SetOnClickCheck([&](TObject*) { ++clicks; });
    Show();
    EXPECT_FALSE(list->GetChecked(1));
    list->SetChecked(1, true);
    EXPECT_TRUE(list->GetChecked(1));
    EXPECT_EQ(clicks, 0) << "program changes raise nothing";
    list->SetChecked(7, true);
    EXPECT_FALSE(list->GetChecked(7)) << "outside the items";

    const TRect row = list->ItemRect(2);
    Click(list, 5, row.Top + row.Height() / 2);
    EXPECT_TRUE(list->GetChecked(2));
    EXPECT_EQ(clicks, 1);
    Click(list, 60, row.Top + row.Height() / 2);
    EXPECT_TRUE(list->GetChecked(2)) << "a click on the text only selects";
    EXPECT_EQ(list->GetItemIndex(), 2);
    EXPECT_EQ(clicks, 1);
}

TEST_F(FormTest, ProgressBarFillsInProportion) {
    auto* bar = Add<TProgressBar>(10, 10, 104, 14);
    Show();
    EXPECT_EQ(bar->FilledRect().Width(), 0);
    bar->SetPosition(50);
    EXPECT_EQ(bar->FilledRect().Width(), 50) << "half of the 100 pixels inside the edge";
    bar->SetPosition(250);
    EXPECT_EQ(bar->GetPosition(), 100);
    EXPECT_EQ(bar->FilledRect().Width(), 100);
    Pump();
    EXPECT_EQ(PixelAt(bar, 60, 7), Rgb(clHighlight));
    bar->SetMax(200);
    EXPECT_EQ(bar->FilledRect().Width(), 50);
    bar->SetPosition(-5);
    EXPECT_EQ(bar->GetPosition(), 0);
    // The widest range an int can hold: half way fills half.
    bar->SetMin(INT32_MIN);
    bar->SetMax(INT32_MAX);
    bar->SetPosition(0);
    EXPECT_EQ(bar->FilledRect().Width(), 50);
}

} // namespace checklst_progress_test
