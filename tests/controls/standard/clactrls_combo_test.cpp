// The advanced combo box: completion from the items (never on Backspace), the drop-down width, the
// subclassed edit and list and their message events, the transparent button, and painting that changes
// nothing.
#include "controls/standard/clactrls_combo.h"

#include "controls/foundation/clvclutils.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace clactrls_combo_test {

namespace {

using ControlTest::Rgb;
using GuiTest::QtKeys::Backspace;

class AdvancedComboTest : public ControlTest::FormTest {
protected:
    TClAdvancedComboBox* MakeCombo(std::initializer_list<const char*> Items) {
        auto* c = Add<TClAdvancedComboBox>(10, 10, 120, 21);
        for (const char* s : Items)
            c->GetItems()->Add(s);
        return c;
    }
    int ListWidth(TClAdvancedComboBox* C) {
        TRect r;
        Windows::GetWindowRect(C->GetListHandle(), r);
        return r.Width();
    }
};

std::string ComboSnapshot(TClAdvancedComboBox* C) {
    std::ostringstream s;
    const TClAdvancedComboState& st = C->GetComboState();
    s << "mouse " << st.MouseOver << " list " << st.ListWnd << " edit " << st.EditWnd << " tracking "
      << st.ListHTracking << st.ListVTracking << " widest " << st.WidestItem << " text " << C->GetText()
      << " index " << C->GetItemIndex();
    return s.str();
}

TEST_F(AdvancedComboTest, TypedTextIsCompletedFromTheFirstItemThatBeginsWithIt) {
    TClAdvancedComboBox* c = MakeCombo({"Apple", "apricot", "Apricot"});
    c->SetAutoCompletion(true);
    Show();
    c->SetFocus();
    Type(u"ap");
    EXPECT_EQ(c->GetText(), "apricot") << "the first item that begins with ap, letter case counted";
    EXPECT_EQ(c->GetSelStart(), 2);
    EXPECT_EQ(c->GetSelLength(), 5) << "ricot selected";
    Key(Backspace, u"\b");
    EXPECT_EQ(c->GetText(), "ap") << "Backspace takes the completion away and completes nothing";
    Key(Backspace, u"\b");
    EXPECT_EQ(c->GetText(), "a");
    Type(u"P");
    EXPECT_EQ(c->GetText(), "aP") << "no item begins with aP";
    c->SetAutoCompletion(false);
    c->SetText("");
    Type(u"ap");
    EXPECT_EQ(c->GetText(), "ap") << "no completion when it is off";
}

TEST_F(AdvancedComboTest, ADropDownWidthAboveTheWidthWidensEachDropDown) {
    TClAdvancedComboBox* c = MakeCombo({"one", "two"});
    Show();
    c->SetDropDownWidth(90);
    c->SetDroppedDown(true);
    EXPECT_EQ(ListWidth(c), 120) << "a width below the control's changes nothing";
    c->SetDroppedDown(false);
    c->SetDropDownWidth(200);
    for (int i = 0; i < 2; ++i) {
        c->SetDroppedDown(true);
        EXPECT_EQ(ListWidth(c), 200) << "drop-down " << i;
        c->SetDroppedDown(false);
    }
}

TEST_F(AdvancedComboTest, TheEditAndListAreSubclassedWhileTheyExist) {
    TClAdvancedComboBox* c = MakeCombo({"one"});
    int editMessages = 0, listAdds = 0;
    c->SetOnEditMessage([&](TMessage& M) {
        if (M.Msg == WM_SETTEXT) ++editMessages;
    });
    c->SetOnListMessage([&](TMessage& M) {
        if (M.Msg == LB_ADDSTRING) ++listAdds;
    });
    Show();
    EXPECT_EQ(c->GetComboState().EditWnd, c->GetEditHandle());
    EXPECT_EQ(c->GetComboState().ListWnd, c->GetListHandle());
    c->GetItems()->Add("two");
    EXPECT_EQ(listAdds, 1);
    c->SetText("x");
    EXPECT_EQ(editMessages, 1);
    // A new window: the old parts are let go, the new ones taken.
    c->SetStyle(csDropDownList);
    EXPECT_EQ(c->GetComboState().EditWnd, nullptr) << "a drop-down list has no edit";
    EXPECT_EQ(c->GetComboState().ListWnd, c->GetListHandle());
    EXPECT_EQ(listAdds, 1 + 2) << "the new list takes the items back through the subclass";
    c->GetItems()->Add("three");
    EXPECT_EQ(listAdds, 4);
}

TEST_F(AdvancedComboTest, ATransparentButtonShowsTheColourAndTheArrowOnly) {
    TClAdvancedComboBox* c = MakeCombo({"one"});
    c->SetColor(clYellow);
    c->SetBtnTransparent(true);
    Show();
    Windows::SetFocus(Top());
    Pump();
    const int bar = Windows::GetSystemMetrics(SM_CXVSCROLL);
    const TRect button{120 - 2 - bar, 2, 120 - 2, 21 - 2};
    const TRect arrow = Clvclutils::ArrowGlyphRect(eadDown, button);
    ASSERT_FALSE(Types::IsRectEmpty(arrow));
    const GuiTest::TPixels w = ControlTest::Window(c);
    int arrowPixels = 0;
    for (int y = button.Top; y < button.Bottom; ++y)
        for (int x = button.Left; x < button.Right; ++x) {
            if (Types::PtInRect(arrow, TPoint{x, y})) {
                if (w.At(x, y) == Rgb(clBlack)) ++arrowPixels;
                continue;
            }
            ASSERT_EQ(w.At(x, y), Rgb(clYellow)) << x << "," << y;
        }
    EXPECT_EQ(arrowPixels, 7 + 5 + 3 + 1) << "the arrow in the font's colour";
}

TEST_F(AdvancedComboTest, PaintingChangesNothing) {
    TClAdvancedComboBox* c = MakeCombo({"one", "two"});
    c->SetHorizontalScroll(true);
    Show();
    const auto snapshot = [c] { return ComboSnapshot(c); };
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(c, snapshot)) << "plain";
    c->SetFlat(true);
    c->SetFocus();
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(c, snapshot)) << "flat and focused";
    c->SetBtnFlat(true);
    c->SetDroppedDown(true);
    EXPECT_TRUE(ControlTest::PaintIsReadOnly(c, snapshot)) << "dropped down";
    c->SetDroppedDown(false);
}

} // namespace
} // namespace clactrls_combo_test
