// The advanced list box: a standard box drawn with the selection colour, the horizontal extent that
// follows the widest row, line hints (their window freed only after its own message), painting that
// changes nothing, and the flat frame repainted when FlatFocusedScrollBars changes while it is active.
#include "controls/standard/clactrls_list.h"

#include "platform/gui/gdi.h"
#include "platform/rtl/testclock.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sstream>
#include <string>

namespace clactrls_list_test {

namespace {

using ControlTest::Rgb;

class AdvancedListTest : public ControlTest::FormTest {
protected:
    // Rows go in one by one in the order given, so a row's index in a test is its place in Items.
    TClAdvancedListBox* MakeList(std::initializer_list<const char*> Items, int Width = 120,
                                 int Height = 100) {
        auto* l = Add<TClAdvancedListBox>(10, 10, Width, Height);
        for (const char* s : Items)
            l->GetItems()->Add(s);
        return l;
    }
    // The focus moves to the top window after Show, so the box starts out unfocused whatever Show
    // or an earlier round of the test left focused.
    void ShowInactive() {
        Show();
        Windows::SetFocus(Top());
        Pump();
    }
    // Asks the window itself, so the tests compare the extent the window was really given with the
    // widths the box reports.
    int32_t Extent(TClAdvancedListBox* L) {
        return static_cast<int32_t>(Windows::SendMessage(L->GetHandle(), LB_GETHORIZONTALEXTENT, 0, 0));
    }
    int HPos(TClAdvancedListBox* L) { return Windows::GetScrollPos(L->GetHandle(), SB_HORZ); }
};

// What the box's window and line hint keep (the box's own parts are compared by PaintKeepsParts).
std::string ListSnapshot(TClAdvancedListBox* L) {
    std::ostringstream s;
    // The hint window goes in as present or absent, not as an address, so a snapshot stays
    // readable when two of them differ.
    s << "hint row " << L->GetLineHint().Row << " window " << (L->GetLineHint().Window != nullptr)
      << " index " << L->GetItemIndex() << " top " << L->GetTopIndex() << " count "
      << L->GetItems()->GetCount() << " extent "
      << Windows::SendMessage(L->GetHandle(), LB_GETHORIZONTALEXTENT, 0, 0);
    return s.str();
}

TEST_F(AdvancedListTest, AStandardBoxIsOwnerDrawnWithTheSelectedColour) {
    TClAdvancedListBox* l = MakeList({"one", "two", "three"});
    l->SetSelectedColor(clRed);
    ShowInactive();
    EXPECT_EQ(l->GetStyle(), lbStandard);
    // The published style stays lbStandard while the window carries the owner-draw bit, so both
    // are checked.
    EXPECT_NE(Windows::GetWindowLong(l->GetHandle(), GWL_STYLE) & LBS_OWNERDRAWFIXED, 0);
    // Row 1 becomes the selected sample and row 2 stays the unselected one for the pixel checks
    // below.
    l->SetItemIndex(1);
    const GuiTest::TPixels c = ControlTest::Client(l);
    // Past the text, a selected row shows the selected colour and the others the box's colour.
    const TRect selected = l->ItemRect(1), other = l->ItemRect(2);
    // The last 20 pixels of the row lie past the short captions, so the strip must be one plain
    // colour.
    EXPECT_TRUE(ControlTest::Filled(
        c, TRect{selected.Right - 20, selected.Top, selected.Right, selected.Bottom}, Rgb(clRed)));
    EXPECT_TRUE(
        ControlTest::Filled(c, TRect{other.Right - 20, other.Top, other.Right, other.Bottom}, Rgb(clWindow)));
    // Rows are as high as the font's text.
    SIZE size{};
    {
        // Measures with the box's own font on a screen DC. The old font has to be selected back
        // before the DC is released. The text "0" will do, because the height comes from the font
        // and not from the characters.
        HDC dc = Windows::GetDC(nullptr);
        HGDIOBJ old = Windows::SelectObject(dc, l->GetFont()->GetHandle());
        Windows::GetTextExtentPoint32(dc, "0", 1, &size);
        Windows::SelectObject(dc, old);
        Windows::ReleaseDC(nullptr, dc);
    }
    EXPECT_EQ(selected.Height(), size.cy);
}

TEST_F(AdvancedListTest, DeletingTheWidestRowScrollsLeftAndShrinksTheExtent) {
    // The box starts empty and gets its rows after Show, so the extent has to grow with rows added
    // to a live window.
    TClAdvancedListBox* l = MakeList({});
    l->SetHorizontalScroll(true);
    Show();
    l->GetItems()->Add("short");
    l->GetItems()->Add("a row far wider than the box that holds it, so that it scrolls");
    l->GetItems()->Add("a row wider than the box, not the widest");
    // Both widths are read before the first deletion, because deleting shifts the indexes.
    const int32_t widest = l->GetItemWidth(1), next = l->GetItemWidth(2);
    ASSERT_GT(widest, next);
    EXPECT_EQ(Extent(l), widest);
    // Scrolls the view off the left edge. The assertion that it moved matters: without it the
    // later check for position 0 would pass for a box that never scrolled.
    l->Perform(WM_HSCROLL, SB_PAGERIGHT, 0);
    const int scrolled = HPos(l);
    ASSERT_GT(scrolled, 0);
    // Takes out "short". The widest row slides from index 1 to 0, so the next Delete(0) removes
    // that one.
    l->GetItems()->Delete(0);
    EXPECT_EQ(Extent(l), widest) << "a narrower row leaves the extent";
    EXPECT_EQ(HPos(l), scrolled) << "and the view";
    l->GetItems()->Delete(0);
    EXPECT_EQ(Extent(l), next) << "the widest going shrinks the extent to the next widest";
    EXPECT_EQ(HPos(l), 0) << "and takes the view back to the left";
    l->GetItems()->Clear();
    EXPECT_EQ(Extent(l), 0);
}

// Frees of the hint window are recorded, with whether the window was handling a message then.
class TFreeWatch : public TComponent {
public:
    using TComponent::TComponent;
    bool Freed = false;
    bool FreedInsideItsMessage = false;
    // Set and restored by the window procedure the test installs; Notification merely reads it.
    bool Inside = false;

protected:
    // A component that was given this watch through FreeNotification announces its destruction
    // here with opRemove. The watch's own removal is left out so that it cannot count as a free of
    // the hint.
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == opRemove && AComponent != this) {
            Freed = true;
            FreedInsideItsMessage = Inside;
        }
    }
};

class AdvancedListHintTest : public AdvancedListTest {
protected:
    // The tests advance the clock by these values: 199 + 1 ms reaches the hint pause of 200, and
    // 900 more reaches the hide pause.
    void SetUp() override {
        AdvancedListTest::SetUp();
        Forms::Application->SetHintPause(200);
        Forms::Application->SetHintHidePause(900);
    }
    // The mouse leaves and the messages are pumped before the pauses change. Both pauses belong to
    // the shared Application object, so they are set back here or later tests would run with the
    // short ones.
    void TearDown() override {
        GuiTest::QtMouseLeave(Top());
        Pump();
        Forms::Application->SetHintPause(500);
        Forms::Application->SetHintHidePause(2500);
        AdvancedListTest::TearDown();
    }
    // Sends the move through the top window as Qt input, so the box receives it along the normal
    // mouse path and not as a message performed on it directly.
    void MoveTo(TControl* C, int X, int Y) {
        const TPoint p = At(C, X, Y);
        GuiTest::QtMouseMove(Top(), p.X, p.Y);
        Pump();
    }
    // As a member it exists before SetUp runs and lasts until after TearDown, so it covers the
    // whole life of the hint.
    TTestClock Clock;
};

TEST_F(AdvancedListHintTest, ARowTooWideGetsItsHintAfterTheHintPause) {
    TClAdvancedListBox* l = MakeList({"fits", "a row much too wide for the little box it is in"}, 100, 100);
    l->SetShowLineHint(true);
    Show();
    const TRect row = l->ItemRect(1);
    MoveTo(l, 10, row.Top + 2);
    // The row is noted as soon as the mouse moves; the window follows when the pause has run out.
    EXPECT_EQ(l->GetLineHint().Row, 1);
    Clock.Advance(199);
    EXPECT_EQ(l->GetLineHint().Window, nullptr) << "not before the pause";
    Clock.Advance(1);
    // The cast gives null for a missing window and for one of another class, so the assertion
    // covers both.
    auto* hint = dynamic_cast<TListBoxHintWindow*>(l->GetLineHint().Window);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->GetText(), l->GetItems()->Get(1));
    TRect r;
    Windows::GetWindowRect(hint->GetHandle(), r);
    const TPoint at = l->ClientToScreen(row.TopLeft());
    // The hint's corner lies 3 pixels left of and above the row's corner, in screen coordinates.
    EXPECT_EQ(r.Left, at.X - 3);
    EXPECT_EQ(r.Top, at.Y - 3);
    Clock.Advance(900);
    Pump();
    EXPECT_EQ(l->GetLineHint().Window, nullptr) << "gone after HintHidePause";
    MoveTo(l, 10, l->ItemRect(0).Top + 2);
    // Twice the hint pause, so a hint for the fitting row would have appeared by now.
    Clock.Advance(400);
    EXPECT_EQ(l->GetLineHint().Window, nullptr) << "a row that fits gets none";
    EXPECT_EQ(l->GetLineHint().Row, -1);
}

TEST_F(AdvancedListHintTest, AHiddenHintWindowIsFreedAfterItsOwnMessage) {
    TClAdvancedListBox* l = MakeList({"a row much too wide for the little box it is in"}, 100, 100);
    l->SetShowLineHint(true);
    Show();
    MoveTo(l, 10, 4);
    Clock.Advance(200);
    auto* hint = dynamic_cast<TListBoxHintWindow*>(l->GetLineHint().Window);
    ASSERT_NE(hint, nullptr);
    TFreeWatch watch(nullptr);
    hint->FreeNotification(&watch);
    // Listen around the box's own listening: Inside is set while the window handles a message.
    TWndMethod boxProc = hint->GetWindowProc();
    // The earlier value of Inside is saved and put back, because hiding a window can send one
    // message from within another. Simply clearing the flag after an inner message would hide a
    // free that happens while the outer one is still running.
    hint->SetWindowProc([&watch, boxProc](TMessage& M) {
        const bool outer = watch.Inside;
        watch.Inside = true;
        boxProc(M);
        watch.Inside = outer;
    });
    // The box reacts while this call runs. From the Pump below on, the hint pointer must not be
    // used.
    Windows::ShowWindow(hint->GetHandle(), SW_HIDE);
    EXPECT_FALSE(watch.FreedInsideItsMessage);
    EXPECT_EQ(l->GetLineHint().Window, nullptr) << "the box let go of the hidden hint";
    Pump();
    // Without this check the next one would also pass for a window that was never freed.
    EXPECT_TRUE(watch.Freed) << "freed once its message returned";
    EXPECT_FALSE(watch.FreedInsideItsMessage);
}

TEST_F(AdvancedListTest, PaintingChangesNothing) {
    TClAdvancedListBox* l = MakeList({"one", "two", "three", "a much wider row than the others are"});
    Show();
    // The states build on one another: the third, for example, scrolls a box that is already flat
    // and focused with row 2 selected. The last empties the box, so painting without rows is
    // covered too.
    const std::function<void()> states[] = {
        [] {},
        [l] {
            l->SetItemIndex(2);
            l->SetFlat(true);
            l->SetFocus();
        },
        [l] {
            l->SetHorizontalScroll(true);
            l->SetInvertSelection(true);
            l->Perform(WM_HSCROLL, SB_LINERIGHT, 0);
        },
        [l] {
            l->SetTransparent(true);
            l->Perform(CM_MOUSEENTER, 0, 0);
        },
        [l] { l->GetItems()->Clear(); },
    };
    const auto snapshot = [l] { return ListSnapshot(l); };
    for (size_t i = 0; i < std::size(states); ++i) {
        SCOPED_TRACE(i);
        states[i]();
        // Lets the loop finish what the change scheduled, so the comparisons below see the effect
        // of painting and not of the change.
        Pump();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(l, l->GetParts()));
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(l, snapshot));
    }
}

// A setter only schedules what it changes, and one that a paint reaches is reported, naming the box.
TEST_F(AdvancedListTest, SettersDrawNothingAndAreReportedInsideAPaint) {
    TClAdvancedListBox* l = MakeList({"one", "two"});
    l->SetFlat(true);
    l->SetHorizontalScroll(true);
    // Placed at x = 150, clear of the box, which ends at 10 + 120 = 130.
    auto* painting = Add<ControlTest::TChangeInPaint>(150, 10, 40, 40);
    ShowInactive();
    // With a row selected, the changes to the selection's look have something to show.
    l->SetItemIndex(0);
    Pump();
    struct TCase {
        const char* Call;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"SetSelectedColor", [l] { l->SetSelectedColor(clRed); }},
        {"SetInvertSelection", [l] { l->SetInvertSelection(true); }},
        {"SetInactiveBorderType", [l] { l->SetInactiveBorderType(fbtColorLineBorder); }},
        {"SetLineBorderInactiveColor", [l] { l->SetLineBorderInactiveColor(clBlue); }},
        {"SetUseBackground", [l] { l->SetUseBackground(true); }},
        {"CMMouseEnter", [l] { l->Perform(CM_MOUSEENTER, 0, 0); }},
        // The window's bars come with the frame the loop draws.
        {"rows past the height show the vertical bar",
         [l] {
             for (int i = 0; i < 12; ++i)
                 l->GetItems()->Add("row");
         }},
        {"a row wider than the box shows the horizontal bar",
         [l] { l->GetItems()->Add("a row far wider than the box can show at once"); }},
    };
    // The cases run in order on one box, and the Pump after each lets its drawing finish before
    // the next is measured.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Call);
        EXPECT_EQ(ControlTest::PixelsDrawnBy(l, c.Change), 0);
        Pump();
    }
    // Holds because of the last two cases: 14 short rows overflow the height, then the long row
    // overflows the width.
    EXPECT_EQ(ControlTest::ScrollBarsShown(l), "HV");
    if constexpr (!Paintcheck::Enabled) GTEST_SKIP() << "a Release build has no paint check";
    // The colour differs from the clRed set above, so the setter again has a real change to make.
    const TCase more[] = {
        {"SetSelectedColor", [l] { l->SetSelectedColor(clLime); }},
        {"SetShowLineHint", [l] { l->SetShowLineHint(true); }},
        {"CMMouseLeave", [l] { l->Perform(CM_MOUSELEAVE, 0, 0); }},
    };
    // The expected report joins the case's name and the class, as in "SetShowLineHint of
    // TClAdvancedListBox".
    for (const TCase& c : more)
        EXPECT_TRUE(ControlTest::Reported(ControlTest::ReportsOfChangeInPaint(painting, c.Change),
                                          std::string(c.Call) + " of TClAdvancedListBox"));
}

// FlatFocusedScrollBars decides how the bars look while the flat border is active, by the focus or by
// the mouse alone: a change then schedules the frame (drawing nothing inside the call), and the loop
// repaints it.
TEST_F(AdvancedListTest, FlatFocusedBarsFollowTheFocusAndTheMouse) {
    // Each round builds a fresh box, so switching FlatFocusedScrollBars on is a real change both
    // times.
    for (bool focused : {true, false}) {
        SCOPED_TRACE(focused ? "focused" : "under the mouse");
        TClAdvancedListBox* l = MakeList({"one", "two", "three"});
        l->SetFlat(true);
        ShowInactive();
        if (focused)
            l->SetFocus();
        else
            l->Perform(CM_MOUSEENTER, 0, 0);
        Pump();
        // These two conditions keep the rounds apart: the box is active in both, but in the second
        // it must be so without the focus.
        ASSERT_TRUE(l->IsActive());
        ASSERT_EQ(l->Focused(), focused);
        EXPECT_TRUE(ControlTest::SchedulesFrame(l, [l] { l->SetFlatFocusedScrollBars(true); }));
        // The next round puts its box at the same place on the same form, so this one has to be
        // out of the way.
        l->SetVisible(false);
    }
}

} // namespace
} // namespace clactrls_list_test
