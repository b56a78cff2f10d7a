// The advanced combo box: completion from the items (never on Backspace), the drop-down width, the
// subclassed edit and list and their message events, the transparent button, and painting that changes
// nothing.
#include "controls/standard/clactrls_combo.h"

#include "controls/foundation/clvclutils.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sstream>
#include <string>

namespace clactrls_combo_test {

namespace {

using ControlTest::Rgb;
using GuiTest::QtKeys::Backspace;

class AdvancedComboTest : public ControlTest::FormTest {
protected:
    // The items go in before the tests call Show, in the order given, which decides the
    // completion. The 120 by 21 size is repeated as plain numbers in the tests for the drop-down
    // width and the button rectangle, so change them together.
    TClAdvancedComboBox* MakeCombo(std::initializer_list<const char*> Items) {
        auto* c = Add<TClAdvancedComboBox>(10, 10, 120, 21);
        for (const char* s : Items)
            c->GetItems()->Add(s);
        return c;
    }
    // Measures the list's outer window, frame included. The handle is fetched on each call because
    // the list belongs to the combo's current window.
    int ListWidth(TClAdvancedComboBox* C) {
        TRect r;
        Windows::GetWindowRect(C->GetListHandle(), r);
        return r.Width();
    }
};

// What the combo's window keeps (the combo's own parts are compared by PaintKeepsParts).
std::string ComboSnapshot(TClAdvancedComboBox* C) {
    std::ostringstream s;
    s << "text " << C->GetText() << " index " << C->GetItemIndex() << " dropped " << C->GetDroppedDown();
    return s.str();
}

TEST_F(AdvancedComboTest, TypedTextIsCompletedFromTheFirstItemThatBeginsWithIt) {
    // The order and letter case matter: "Apple" fails to match "ap" by its capital, "apricot"
    // matches, and "Apricot" would match only if case were ignored.
    TClAdvancedComboBox* c = MakeCombo({"Apple", "apricot", "Apricot"});
    c->SetAutoCompletion(true);
    Show();
    c->SetFocus();
    Type(u"ap");
    EXPECT_EQ(c->GetText(), "apricot") << "the first item that begins with ap, letter case counted";
    EXPECT_EQ(c->GetSelStart(), 2);
    EXPECT_EQ(c->GetSelLength(), 5) << "ricot selected";
    // The first Backspace deletes just the selected "ricot" and leaves "ap"; the second has no
    // selection and deletes the "p". If Backspace completed as well, "ap" would turn back into
    // "apricot" and the text could not be shortened.
    Key(Backspace, u"\b");
    EXPECT_EQ(c->GetText(), "ap") << "Backspace takes the completion away and completes nothing";
    Key(Backspace, u"\b");
    EXPECT_EQ(c->GetText(), "a");
    Type(u"P");
    EXPECT_EQ(c->GetText(), "aP") << "no item begins with aP";
    c->SetAutoCompletion(false);
    // Emptied first, so that "ap" is typed from the same start as above and only the switched-off
    // completion differs.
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
    // Opened twice, because a width applied only to the first drop-down would pass a single check.
    for (int i = 0; i < 2; ++i) {
        c->SetDroppedDown(true);
        EXPECT_EQ(ListWidth(c), 200) << "drop-down " << i;
        c->SetDroppedDown(false);
    }
}

TEST_F(AdvancedComboTest, TheEditAndListAreSubclassedWhileTheyExist) {
    TClAdvancedComboBox* c = MakeCombo({"one"});
    int editMessages = 0, listAdds = 0;
    // Both handlers capture the local counters by reference and count one message each, so other
    // traffic to the edit and list does not disturb the totals.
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
    // Three counted so far plus "three" makes 4. A handler called twice for one message would give
    // a higher count.
    EXPECT_EQ(listAdds, 4);
}

TEST_F(AdvancedComboTest, ATransparentButtonShowsTheColourAndTheArrowOnly) {
    TClAdvancedComboBox* c = MakeCombo({"one"});
    c->SetColor(clYellow);
    c->SetBtnTransparent(true);
    Show();
    // Takes the focus off the combo, so the pixels read below show it unfocused.
    Windows::SetFocus(Top());
    Pump();
    const int bar = Windows::GetSystemMetrics(SM_CXVSCROLL);
    // The button is one scroll bar wide and lies inside a border of 2 pixels. With a bar of 17,
    // for example, it spans x 101 to 117 and y 2 to 18, as Right and Bottom are exclusive.
    const TRect button{120 - 2 - bar, 2, 120 - 2, 21 - 2};
    const TRect arrow = Clvclutils::ArrowGlyphRect(eadDown, button);
    ASSERT_FALSE(Types::IsRectEmpty(arrow));
    const GuiTest::TPixels w = ControlTest::Window(c);
    int arrowPixels = 0;
    for (int y = button.Top; y < button.Bottom; ++y)
        for (int x = button.Left; x < button.Right; ++x) {
            // Inside the arrow's rectangle only black pixels are counted and the rest are passed
            // over; outside it a single pixel that is not yellow ends the test.
            if (Types::PtInRect(arrow, TPoint{x, y})) {
                if (w.At(x, y) == Rgb(clBlack)) ++arrowPixels;
                continue;
            }
            ASSERT_EQ(w.At(x, y), Rgb(clYellow)) << x << "," << y;
        }
    // The arrow points down in rows of 7, 5, 3 and 1 pixels, 16 in all.
    EXPECT_EQ(arrowPixels, 7 + 5 + 3 + 1) << "the arrow in the font's colour";
}

TEST_F(AdvancedComboTest, PaintingChangesNothing) {
    TClAdvancedComboBox* c = MakeCombo({"one", "two"});
    c->SetHorizontalScroll(true);
    Show();
    // The states build on one another, since nothing is reset between them: the last one paints a
    // flat, transparent combo with its list down. Reordering them changes which combinations are
    // covered.
    const std::function<void()> states[] = {
        [] {},
        [c] {
            c->SetFlat(true);
            c->SetFocus();
        },
        [c] {
            c->SetBtnFlat(true);
            c->SetInactiveBorderType(fbtColorLineBorder);
            c->Perform(CM_MOUSEENTER, 0, 0);
        },
        [c] { c->SetBtnTransparent(true); },
        [c] { c->SetDroppedDown(true); },
    };
    const auto snapshot = [c] { return ComboSnapshot(c); };
    for (size_t i = 0; i < std::size(states); ++i) {
        SCOPED_TRACE(i);
        states[i]();
        // Lets the paint scheduled by the state change finish, so the checks start from a settled
        // window.
        Pump();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(c, c->GetParts()));
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(c, snapshot));
    }
    c->SetDroppedDown(false);
}

// A setter only schedules what it changes, and one that a paint reaches is reported, naming the combo.
TEST_F(AdvancedComboTest, SettersDrawNothingAndAreReportedInsideAPaint) {
    TClAdvancedComboBox* c = MakeCombo({"one"});
    // Starts at x 150, clear of the combo that ends at 130. The changes are later run from inside
    // this control's paint.
    auto* painting = Add<ControlTest::TChangeInPaint>(150, 10, 40, 40);
    Show();
    struct TCase {
        const char* Call;
        std::function<void(bool)> Change;
    };
    // Call must match the name in the report, so the last case names the handler and not the
    // message. SetBtnThinFrame takes the reverse of On.
    const TCase cases[] = {
        {"SetFlat", [c](bool On) { c->SetFlat(On); }},
        {"SetBtnFlat", [c](bool On) { c->SetBtnFlat(On); }},
        {"SetBtnThinFrame", [c](bool On) { c->SetBtnThinFrame(!On); }},
        {"SetBtnTransparent", [c](bool On) { c->SetBtnTransparent(On); }},
        {"SetLineBorderInactiveColor", [c](bool On) { c->SetLineBorderInactiveColor(On ? clRed : clBlack); }},
        {"SetAutoCompletion", [c](bool On) { c->SetAutoCompletion(On); }},
        {"CMMouseEnter", [c](bool On) { c->Perform(On ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0); }},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Call);
        EXPECT_EQ(ControlTest::PixelsDrawnBy(c, [&] { k.Change(true); }), 0);
        Pump();
        // Put back before the paint check, so that the second Change(true) is a real change again
        // and not a repeat of the value already set.
        k.Change(false);
        Pump();
        // Decided at compile time: without the paint check there are no reports to look for, and
        // only the drawing half of each case runs.
        if constexpr (Paintcheck::Enabled) {
            EXPECT_TRUE(
                ControlTest::Reported(ControlTest::ReportsOfChangeInPaint(painting, [&] { k.Change(true); }),
                                      std::string(k.Call) + " of TClAdvancedComboBox"));
        }
    }
}

// Rows added while the list is down give it its bar: the list draws nothing inside the call, the loop
// draws the bar with the list's frame.
TEST_F(AdvancedComboTest, RowsAddedToTheDroppedListDrawItsBarWithTheLoop) {
    TClAdvancedComboBox* c = MakeCombo({"one"});
    Show();
    c->SetDroppedDown(true);
    Pump();
    const HWND list = c->GetListHandle();
    // One item needs no bar, so the style bit found after the loop comes from the added rows.
    ASSERT_EQ(Windows::GetWindowLong(list, GWL_STYLE) & WS_VSCROLL, 0);
    const GuiTest::TPixels before = GuiTest::ReadWindow(list);
    for (int i = 0; i < 20; ++i)
        c->GetItems()->Add("row");
    // The style changes at once, within the calls, while the pixels compared next must still be
    // the old ones.
    EXPECT_NE(Windows::GetWindowLong(list, GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_TRUE(GuiTest::ReadWindow(list) == before) << "drawn inside the call";
    Pump();
    EXPECT_FALSE(GuiTest::ReadWindow(list) == before) << "the loop shows the bar";
    c->SetDroppedDown(false);
}

} // namespace
} // namespace clactrls_combo_test
