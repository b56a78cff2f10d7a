// The library's edit: construction, published defaults, the text through the control and its messages.
#include "controls/standard/cledits.h"

#include "tests/platform/gui/win_testutil.h"

#include <gtest/gtest.h>

class ClEditTest : public WinTest::FormTest {
protected:
    TClEdit* MakeEdit(bool Multiline = true) {
        auto* e = new TClEdit(Form);
        e->SetParent(Form);
        e->SetMultiline(Multiline);
        return e;
    }
};

TEST_F(ClEditTest, NewEditIsEmptyWithTheCaretAtTheStart) {
    TClEdit* e = MakeEdit(false);
    EXPECT_EQ(e->GetText(), u"");
    EXPECT_EQ(e->GetCaretXY(), (TPoint{0, 0}));
    EXPECT_FALSE(e->GetCaret().HasSelection);
    EXPECT_EQ(e->GetTabString(), u"    ");
    EXPECT_EQ(e->GetInput().DeadKeyCount, 1);
    EXPECT_EQ(e->GetCursor(), crIBeam);
}
