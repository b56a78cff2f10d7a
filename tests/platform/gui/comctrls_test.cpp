// The ComCtrls controls: up-down buttons with an associate, the track bar, the page control with its
// sheets and the status bar with its panels, driven by input through the window system.
#include "platform/gui/comctrls.h"
#include "platform/rtl/testclock.h"

#include "stdctrls_testutil.h"
#include "tests/support/controltest.h"

#include <string>
#include <vector>

namespace comctrls_test {

using namespace CtlTest;
namespace QK = GuiTest::QtKeys;

// ---------------------------------------------------------------------------------------------------
// TUpDown

using UpDownTest = CtlFormTest;

TEST_F(UpDownTest, StepsClampAndWrap) {
    auto* ud = Add<TUpDown>(10, 10, 17, 30);
    ud->SetMin(0);
    ud->SetMax(3);
    std::vector<TUDBtnType> clicks;
    ud->SetOnClick([&](TObject*, TUDBtnType B) { clicks.push_back(B); });
    for (int i = 0; i < 5; ++i)
        ud->Step(btNext);
    EXPECT_EQ(ud->GetPosition(), 3);
    EXPECT_EQ(clicks.size(), 5u) << "every press clicks, also at the end of the range";
    ud->SetWrap(true);
    ud->Step(btNext);
    EXPECT_EQ(ud->GetPosition(), 0);
    ud->Step(btPrev);
    EXPECT_EQ(ud->GetPosition(), 3);
    ud->SetIncrement(2);
    ud->SetWrap(false);
    ud->Step(btPrev);
    EXPECT_EQ(ud->GetPosition(), 1);
    ud->Step(btPrev);
    EXPECT_EQ(ud->GetPosition(), 0);
    ud->SetPosition(99);
    EXPECT_EQ(ud->GetPosition(), 3) << "SetPosition keeps to the range";
}

TEST_F(UpDownTest, ClickingTheButtonsSteps) {
    auto* ud = Add<TUpDown>(10, 10, 17, 40);
    std::vector<TUDBtnType> clicks;
    ud->SetOnClick([&](TObject*, TUDBtnType B) { clicks.push_back(B); });
    Show();
    Click(ud, 8, 5);
    Click(ud, 8, 5);
    EXPECT_EQ(ud->GetPosition(), 2);
    Click(ud, 8, 35);
    EXPECT_EQ(ud->GetPosition(), 1);
    EXPECT_EQ(clicks, (std::vector<TUDBtnType>{btNext, btNext, btPrev}));
}

TEST_F(UpDownTest, OnChangingCanRefuse) {
    auto* ud = Add<TUpDown>(10, 10, 17, 40);
    bool allow = false;
    int changing = 0, clicks = 0;
    ud->SetOnChanging([&](TObject*, bool& Allow) {
        ++changing;
        Allow = allow;
    });
    ud->SetOnClick([&](TObject*, TUDBtnType) { ++clicks; });
    Show();
    Click(ud, 8, 5);
    EXPECT_EQ(ud->GetPosition(), 0);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(clicks, 0);
    allow = true;
    Click(ud, 8, 5);
    EXPECT_EQ(ud->GetPosition(), 1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UpDownTest, AssociateShowsThePositionAndTakesArrowKeys) {
    auto* edit = Add<TEdit>(20, 20, 100, 22);
    auto* ud = Add<TUpDown>(0, 0, 16, 22);
    ud->SetMax(5000);
    ud->SetAssociate(edit);
    EXPECT_EQ(ud->GetLeft(), edit->GetLeft() + edit->GetWidth()) << "the buttons sit right of the edit";
    EXPECT_EQ(edit->GetWidth(), 84);
    EXPECT_EQ(ud->GetTop(), 20);
    EXPECT_EQ(ud->GetHeight(), 22);
    EXPECT_EQ(edit->GetText(), "0");
    ud->SetPosition(1234);
    AnsiString sep(1, Sysutils::FormatSettings.ThousandSeparator);
    EXPECT_EQ(edit->GetText(), "1" + sep + "234");
    ud->SetThousands(false);
    EXPECT_EQ(edit->GetText(), "1234");
    Show();
    edit->SetFocus();
    Key(QK::Up);
    EXPECT_EQ(ud->GetPosition(), 1235);
    EXPECT_EQ(edit->GetText(), "1235");
    // A number typed into the edit is where the next step starts.
    edit->SelectAll();
    Type(u"40");
    Key(QK::Down);
    EXPECT_EQ(ud->GetPosition(), 39);
    EXPECT_EQ(edit->GetText(), "39");
    // Pressing a button focuses the associate.
    Form->SetActiveControl(nullptr);
    Click(ud, 8, 4);
    EXPECT_EQ(ud->GetPosition(), 40);
    EXPECT_TRUE(edit->Focused());
    // Freeing the associate forgets it.
    delete edit;
    ud->Step(btNext);
    EXPECT_EQ(ud->GetAssociate(), nullptr);
    EXPECT_EQ(ud->GetPosition(), 41);
}

// The associate's text as typed is taken back only when it is a number in the range; setting the
// position shows it again even when it did not change.
TEST_F(UpDownTest, TypedTextIsReadBackAndSettingThePositionShowsIt) {
    auto* edit = Add<TEdit>(20, 20, 100, 22);
    auto* ud = Add<TUpDown>(0, 0, 16, 22);
    ud->SetMin(1);
    ud->SetMax(25);
    ud->SetPosition(5);
    ud->SetAssociate(edit);
    const std::pair<const char*, int> cases[] = {{"9", 9}, {"26", 9}, {"abc", 9},
                                                 {"", 9},  {"1", 1},  {"25", 25}};
    for (const auto& [text, position] : cases) {
        edit->SetText(text);
        EXPECT_EQ(ud->ReadAssociate(), position) << text;
        EXPECT_EQ(ud->GetPosition(), position) << text;
        EXPECT_EQ(edit->GetText(), text);
    }
    edit->SetText("17");
    ud->SetPosition(25);
    EXPECT_EQ(edit->GetText(), "25");
}

TEST_F(UpDownTest, PaintsTwoArrowButtons) {
    auto* ud = Add<TUpDown>(10, 10, 17, 40);
    Show();
    // Raised buttons: a light top-left edge and a dark bottom-right edge on each half, an arrow in each.
    uint32_t corner = PixelAt(ud, 0, 0);
    EXPECT_TRUE(corner == Rgb(cl3DLight) || corner == Rgb(clBtnHighlight)) << "light edge of a raised button";
    EXPECT_EQ(PixelAt(ud, 16, 19), Rgb(cl3DDkShadow));
    EXPECT_EQ(PixelAt(ud, 16, 39), Rgb(cl3DDkShadow));
    EXPECT_TRUE(HasDarkPixel(ud, {3, 3, 14, 17}));
    EXPECT_TRUE(HasDarkPixel(ud, {3, 23, 14, 37}));
}

// ---------------------------------------------------------------------------------------------------
// TTrackBar

using TrackBarTest = CtlFormTest;

TEST_F(TrackBarTest, KeysMoveThePosition) {
    auto* tb = Add<TTrackBar>(10, 10, 200, 45);
    tb->SetMax(20);
    tb->SetPageSize(5);
    int changes = 0;
    tb->SetOnChange([&](TObject*) { ++changes; });
    Show();
    tb->SetFocus();
    Key(QK::Right);
    EXPECT_EQ(tb->GetPosition(), 1);
    Key(QK::PageDown);
    EXPECT_EQ(tb->GetPosition(), 6);
    Key(QK::End);
    EXPECT_EQ(tb->GetPosition(), 20);
    Key(QK::Right);
    EXPECT_EQ(tb->GetPosition(), 20);
    Key(QK::Home);
    EXPECT_EQ(tb->GetPosition(), 0);
    Key(QK::Left);
    EXPECT_EQ(tb->GetPosition(), 0);
    EXPECT_EQ(changes, 4) << "OnChange only for real changes";
    tb->SetPosition(7);
    EXPECT_EQ(changes, 5);
}

TEST_F(TrackBarTest, DraggingTheThumb) {
    auto* tb = Add<TTrackBar>(10, 10, 200, 45);
    tb->SetMax(10);
    std::vector<int> seen;
    tb->SetOnChange([&](TObject*) { seen.push_back(tb->GetPosition()); });
    Show();
    TRect th = tb->ThumbRect();
    TRect ch = tb->ChannelRect();
    int a0 = ch.Left + 2, a1 = ch.Right - 2;
    TPoint from = At(tb, (th.Left + th.Right) / 2, (th.Top + th.Bottom) / 2);
    GuiTest::QtMousePress(Top(), from.X, from.Y, GuiTest::LeftButton, 0, NextTime());
    GuiTest::PumpUntilIdle();
    int dx = (a1 - a0) * 7 / 10;
    GuiTest::QtMouseMove(Top(), from.X + dx / 2, from.Y, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    GuiTest::QtMouseMove(Top(), from.X + dx, from.Y + 30, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    GuiTest::QtMouseRelease(Top(), from.X + dx, from.Y + 30, GuiTest::LeftButton, 0, NextTime());
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(tb->GetPosition(), 7);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 7);
    EXPECT_TRUE(tb->Focused());
    // The thumb is drawn where the position is: its dark bottom-right corner moved.
    TRect moved = tb->ThumbRect();
    EXPECT_GT(moved.Left, th.Left + dx - 3);
    EXPECT_EQ(PixelAt(tb, moved.Right - 1, moved.Bottom - 1), Rgb(cl3DDkShadow));
    EXPECT_NE(PixelAt(tb, th.Right - 1, th.Bottom - 1), Rgb(cl3DDkShadow));
}

TEST_F(TrackBarTest, ClickOnTheChannelPages) {
    auto* tb = Add<TTrackBar>(10, 10, 200, 45);
    tb->SetMax(10);
    tb->SetPageSize(3);
    Show();
    TRect ch = tb->ChannelRect();
    Click(tb, ch.Right - 4, (ch.Top + ch.Bottom) / 2);
    EXPECT_EQ(tb->GetPosition(), 3);
    Click(tb, ch.Right - 4, (ch.Top + ch.Bottom) / 2);
    EXPECT_EQ(tb->GetPosition(), 6);
    Click(tb, ch.Left + 4, (ch.Top + ch.Bottom) / 2);
    EXPECT_EQ(tb->GetPosition(), 3);
}

TEST_F(TrackBarTest, TickMarksEveryFrequency) {
    auto* tb = Add<TTrackBar>(10, 10, 210, 45);
    tb->SetMax(10);
    tb->SetFrequency(5);
    Show();
    TRect th = tb->ThumbRect();
    TRect ch = tb->ChannelRect();
    int a0 = ch.Left + 2, a1 = ch.Right - 2;
    int y = th.Bottom + 3;
    EXPECT_EQ(PixelAt(tb, a0, y), Rgb(clBtnText));
    EXPECT_EQ(PixelAt(tb, (a0 + a1) / 2, y), Rgb(clBtnText));
    EXPECT_EQ(PixelAt(tb, a1, y), Rgb(clBtnText));
    EXPECT_EQ(PixelAt(tb, a0 + (a1 - a0) / 5, y), Rgb(clBtnFace)) << "no tick between the frequency steps";
}

// ---------------------------------------------------------------------------------------------------
// TPageControl

class PageControlTest : public CtlFormTest {
protected:
    void Build(int N = 3) {
        Pages = Add<TPageControl>(10, 10, 300, 200);
        for (int i = 0; i < N; ++i) {
            auto* s = new TTabSheet(Form);
            s->SetPageControl(Pages);
            s->SetCaption(AnsiString("Page ") + std::to_string(i + 1));
            Sheets.push_back(s);
        }
    }
    TPoint TabCentre(int I) {
        TRect r = Pages->TabRect(I);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    TPageControl* Pages = nullptr;
    std::vector<TTabSheet*> Sheets;
};

TEST_F(PageControlTest, PagesAndTheActivePage) {
    Build();
    EXPECT_EQ(Pages->GetPageCount(), 3);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[0]) << "the first page shows";
    EXPECT_EQ(Pages->GetActivePageIndex(), 0);
    EXPECT_EQ(Pages->GetPages(2), Sheets[2]);
    EXPECT_EQ(Sheets[1]->GetPageIndex(), 1);
    EXPECT_TRUE(Sheets[0]->GetVisible());
    EXPECT_FALSE(Sheets[1]->GetVisible());
    Pages->SetActivePageIndex(2);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[2]);
    EXPECT_FALSE(Sheets[0]->GetVisible());
    EXPECT_TRUE(Sheets[2]->GetVisible());
    // The sheet fills the display area below the tabs.
    TRect d = Pages->DisplayRect();
    EXPECT_EQ(Sheets[2]->GetBoundsRect(), d);
    EXPECT_GT(d.Top, Pages->TabRect(0).Bottom - 1);
    // Moving a page moves its tab; hiding a tab renumbers the tabs but not the pages.
    Sheets[2]->SetPageIndex(0);
    EXPECT_EQ(Pages->GetPages(0), Sheets[2]);
    EXPECT_EQ(Pages->GetActivePageIndex(), 0);
    Sheets[0]->SetTabVisible(false);
    EXPECT_EQ(Sheets[0]->GetTabIndex(), -1);
    EXPECT_EQ(Sheets[1]->GetTabIndex(), 1);
    EXPECT_EQ(Sheets[1]->GetPageIndex(), 2);
    // Hiding the active page's tab shows the next page.
    Sheets[2]->SetTabVisible(false);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[1]);
    EXPECT_EQ(Pages->GetTabIndex(), 0);
    EXPECT_THROW(Pages->GetPages(3), EListError);
    // A freed sheet leaves the control.
    delete Sheets[1];
    EXPECT_EQ(Pages->GetPageCount(), 2);
    EXPECT_EQ(Pages->GetActivePage(), nullptr) << "no page with a visible tab is left";
}

TEST_F(PageControlTest, ClickingATabChangesPages) {
    Build();
    std::vector<std::string> events;
    Pages->SetOnChanging([&](TObject*, bool& Allow) {
        events.push_back("changing " + std::to_string(Pages->GetActivePageIndex()));
        Allow = true;
    });
    Pages->SetOnChange(
        [&](TObject*) { events.push_back("change " + std::to_string(Pages->GetActivePageIndex())); });
    Show();
    TPoint c = TabCentre(1);
    Click(Pages, c.X, c.Y);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[1]);
    EXPECT_EQ(events, (std::vector<std::string>{"changing 0", "change 1"}));
    EXPECT_TRUE(Pages->Focused());
    // Clicking the active tab changes nothing; the arrow keys move between tabs.
    Click(Pages, c.X, c.Y);
    EXPECT_EQ(events.size(), 2u);
    Key(QK::Right);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[2]);
    Key(QK::Right);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[0]) << "the arrow keys wrap";
    Key(QK::Left);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[2]);
}

TEST_F(PageControlTest, OnChangingCanRefuse) {
    Build();
    int changes = 0;
    Pages->SetOnChanging([&](TObject*, bool& Allow) { Allow = false; });
    Pages->SetOnChange([&](TObject*) { ++changes; });
    Show();
    TPoint c = TabCentre(2);
    Click(Pages, c.X, c.Y);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[0]);
    EXPECT_EQ(changes, 0);
    // Setting the page in code does not ask.
    Pages->SetActivePage(Sheets[2]);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[2]);
    EXPECT_EQ(changes, 0);
}

TEST_F(PageControlTest, CtrlTabFromAControlOnAPage) {
    Build();
    auto* e1 = Add<TEdit>(10, 10, 100, 22, Sheets[0]);
    auto* e2 = Add<TEdit>(10, 10, 100, 22, Sheets[1]);
    Show();
    e1->SetFocus();
    Key(QK::Tab, u"", GuiTest::ControlModifier);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[1]);
    EXPECT_TRUE(e2->Focused()) << "the focus goes to the new page's first control";
    Key(QK::Tab, u"", GuiTest::ControlModifier | GuiTest::ShiftModifier);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[0]);
    EXPECT_TRUE(e1->Focused());
}

TEST_F(PageControlTest, TabsShowTheirCaptions) {
    Build(2);
    Sheets[1]->SetCaption("A much longer caption");
    Show();
    TRect t0 = Pages->TabRect(0), t1 = Pages->TabRect(1);
    EXPECT_GT(t1.Width(), t0.Width());
    EXPECT_EQ(t1.Left, t0.Right);
    EXPECT_TRUE(HasDarkPixel(Pages, {t1.Left + 4, t1.Top + 2, t1.Right - 4, t1.Bottom - 2}));
    // The page area has a raised frame: its left edge is light.
    TRect d = Pages->DisplayRect();
    EXPECT_EQ(PixelAt(Pages, 0, d.Top + 20), Rgb(clBtnHighlight));
    EXPECT_EQ(Pages->IndexOfTabAt((t1.Left + t1.Right) / 2, t1.Top + 3), 1);
    EXPECT_EQ(Pages->IndexOfTabAt(t1.Right + 10, t1.Top + 3), -1);
}

// A row of tabs wider than the control scrolls: an arrow pair at the right end of the row moves the
// first shown tab by one, and selecting a page brings its tab into view.
class PageControlScrollTest : public PageControlTest {
protected:
    // Twelve tabs of 60 pixels in a 300-pixel control: about four fit.
    void BuildWide() {
        Build(12);
        Pages->SetTabWidth(60);
    }
    TRect Arrow(bool Right) {
        TRect a = Pages->ScrollArrowsRect();
        int mid = (a.Left + a.Right) / 2;
        return Right ? TRect{mid, a.Top, a.Right, a.Bottom} : TRect{a.Left, a.Top, mid, a.Bottom};
    }
    void ClickArrow(bool Right) {
        TRect a = Arrow(Right);
        Click(Pages, (a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2);
    }
    // Counts the pixels of a colour inside an arrow button's face (its frame left out), read from one
    // picture of the form.
    int GlyphPixels(bool Right, TColor Color) {
        TRect a = Arrow(Right);
        const GuiTest::TPixels screen = Screen();
        int n = 0;
        for (int y = a.Top + 3; y < a.Bottom - 3; ++y)
            for (int x = a.Left + 3; x < a.Right - 3; ++x) {
                const TPoint p = At(Pages, x, y);
                n += screen.At(p.X, p.Y) == Rgb(Color) ? 1 : 0;
            }
        return n;
    }
    bool ArrowEnabled(bool Right) { return GlyphPixels(Right, clBtnText) > 0; }
    bool ArrowDisabled(bool Right) {
        return GlyphPixels(Right, clBtnText) == 0 && GlyphPixels(Right, clBtnShadow) > 0;
    }
    // The first tab not wholly left of the arrows.
    int FirstCutTab() {
        TRect a = Pages->ScrollArrowsRect();
        for (int i = 0; i < 12; ++i)
            if (Pages->TabRect(i).Right > a.Left) return i;
        return -1;
    }
};

TEST_F(PageControlScrollTest, TheArrowsScrollTheRowAndMakeHiddenTabsReachable) {
    BuildWide();
    int changes = 0;
    Pages->SetOnChange([&](TObject*) { ++changes; });
    Show();
    TRect a = Pages->ScrollArrowsRect();
    TRect c = Pages->GetClientRect();
    TRect row = Pages->TabRect(0);
    ASSERT_FALSE(Types::IsRectEmpty(a)) << "the tabs overflow, so the arrows show";
    EXPECT_EQ(a.Right, c.Right - 2) << "at the right end of the row";
    EXPECT_GE(a.Top, 0);
    EXPECT_LE(a.Bottom, Pages->DisplayRect().Top);
    EXPECT_GT(a.Bottom, row.Top);
    EXPECT_TRUE(ArrowDisabled(false)) << "nothing to scroll back to";
    EXPECT_TRUE(ArrowEnabled(true));
    // The tab cut by the arrows cannot be clicked where the arrows are, nor can the tabs beyond them.
    int k = FirstCutTab();
    ASSERT_GT(k, 0);
    TRect cut = Pages->TabRect(k);
    EXPECT_EQ(Pages->IndexOfTabAt(a.Left + 1, (a.Top + a.Bottom) / 2), -1);
    EXPECT_EQ(Pages->IndexOfTabAt(Pages->TabRect(11).Left + 5, row.Top + 5), -1);
    EXPECT_LT(cut.Left, a.Left);

    // The right arrow scrolls by one tab: the page does not change, the cut tab comes into reach.
    ClickArrow(true);
    EXPECT_EQ(Pages->GetFirstVisibleTab(), 1);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[0]);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Pages->TabRect(1).Left, 2) << "the second tab starts the row";
    EXPECT_EQ(Pages->IndexOfTabAt(Pages->TabRect(0).Right - 5, row.Top + 5), -1)
        << "the tab scrolled out is not hit";
    EXPECT_TRUE(ArrowEnabled(false));
    EXPECT_TRUE(HasDarkPixel(Pages, {2, row.Top + 2, Pages->TabRect(1).Right, row.Bottom - 2}));
    cut = Pages->TabRect(k);
    EXPECT_LE(cut.Right, a.Left);
    TPoint tc = TabCentre(k);
    Click(Pages, tc.X, tc.Y);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[static_cast<size_t>(k)]);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Pages->GetFirstVisibleTab(), 1) << "a tab in view does not scroll the row";

    // The right arrow stops when the last tab is in view, and is then disabled; the left one goes back.
    for (int i = 0; i < 20; ++i)
        ClickArrow(true);
    int last = Pages->GetFirstVisibleTab();
    EXPECT_LE(Pages->TabRect(11).Right, a.Left);
    EXPECT_GT(Pages->TabRect(11).Right + 60, a.Left - 2) << "no more scrolling than the last tab needs";
    EXPECT_TRUE(ArrowDisabled(true));
    EXPECT_TRUE(ArrowEnabled(false));
    EXPECT_EQ(Pages->IndexOfTabAt(TabCentre(11).X, TabCentre(11).Y), 11);
    for (int i = 0; i < last; ++i)
        ClickArrow(false);
    EXPECT_EQ(Pages->GetFirstVisibleTab(), 0);
    EXPECT_TRUE(ArrowDisabled(false));
    ClickArrow(false);
    EXPECT_EQ(Pages->GetFirstVisibleTab(), 0);
    EXPECT_EQ(changes, 1);
}

TEST_F(PageControlScrollTest, SelectingAPageBringsItsTabIntoView) {
    BuildWide();
    Show();
    TRect a = Pages->ScrollArrowsRect();
    auto inView = [&](int I) {
        TRect r = Pages->TabRect(I);
        return r.Left >= 2 && r.Right <= a.Left && Pages->IndexOfTabAt(TabCentre(I).X, TabCentre(I).Y) == I;
    };
    // By program: the last tab scrolls in at the right end, an earlier one at the left.
    Pages->SetActivePage(Sheets[11]);
    Pump();
    EXPECT_TRUE(inView(11));
    EXPECT_TRUE(ArrowDisabled(true));
    TRect t = Pages->TabRect(11);
    EXPECT_TRUE(HasDarkPixel(Pages, {t.Left + 4, t.Top + 2, t.Right - 4, t.Bottom - 2}))
        << "its caption shows";
    Pages->SetTabIndex(1);
    Pump();
    EXPECT_EQ(Pages->GetFirstVisibleTab(), 1);
    EXPECT_TRUE(inView(1));
    // Scrolled away by the arrows, the active tab comes back when the program selects it again.
    for (int i = 0; i < 20; ++i)
        ClickArrow(true);
    EXPECT_FALSE(inView(1));
    EXPECT_EQ(Pages->GetActivePage(), Sheets[1]);
    Pages->SetActivePage(Sheets[1]);
    EXPECT_TRUE(inView(1));
    // By key: the arrow keys and Ctrl+Tab wrap to the far end and bring that tab into view.
    Pages->SetActivePage(Sheets[0]);
    Pages->SetFocus();
    Key(QK::Left);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[11]);
    EXPECT_TRUE(inView(11));
    Key(QK::Tab, u"", GuiTest::ControlModifier);
    EXPECT_EQ(Pages->GetActivePage(), Sheets[0]);
    EXPECT_TRUE(inView(0));
    EXPECT_EQ(Pages->GetFirstVisibleTab(), 0);
    // A narrower control keeps the active tab in view.
    Pages->SetActivePage(Sheets[5]);
    Pages->SetWidth(200);
    Pump();
    a = Pages->ScrollArrowsRect();
    EXPECT_TRUE(inView(5));
}

// An arrow held down scrolls again after the first repeat delay and then at the repeat rate, looks
// pressed while the pointer is on it, pauses while the pointer is off it, and stops when released.
TEST_F(PageControlScrollTest, AHeldArrowRepeatsUntilReleased) {
    TTestClock clock;
    BuildWide();
    Show();
    TRect a = Arrow(true);
    // Pressed, the button's frame is flat in the shadow colour; raised, its far corner is the dark shadow.
    auto pushedLook = [&] {
        Pump();
        return PixelAt(Pages, a.Right - 1, a.Bottom - 1) == Rgb(clBtnShadow);
    };
    auto raisedLook = [&] {
        Pump();
        return PixelAt(Pages, a.Right - 1, a.Bottom - 1) == Rgb(cl3DDkShadow);
    };
    ASSERT_TRUE(raisedLook());
    TPoint on = At(Pages, (a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2);
    TPoint off = At(Pages, 40, 120);
    GuiTest::QtMousePress(Top(), on.X, on.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    EXPECT_EQ(Pages->GetFirstVisibleTab(), 1) << "the press scrolls at once";
    EXPECT_TRUE(pushedLook());
    clock.Advance(THeldRepeat::FirstDelay - 1);
    EXPECT_EQ(Pages->GetFirstVisibleTab(), 1);
    clock.Advance(1);
    EXPECT_EQ(Pages->GetFirstVisibleTab(), 2) << "the first repeat";
    clock.Advance(THeldRepeat::Interval);
    EXPECT_EQ(Pages->GetFirstVisibleTab(), 3) << "then at the repeat rate";

    // Off the arrow the repeat pauses and the button comes up; back on it, the repeat goes on.
    GuiTest::QtMouseMove(Top(), off.X, off.Y, GuiTest::LeftButton);
    Pump();
    EXPECT_TRUE(raisedLook());
    clock.Advance(3 * THeldRepeat::Interval);
    EXPECT_EQ(Pages->GetFirstVisibleTab(), 3);
    GuiTest::QtMouseMove(Top(), on.X, on.Y, GuiTest::LeftButton);
    Pump();
    EXPECT_TRUE(pushedLook());
    clock.Advance(THeldRepeat::Interval);
    EXPECT_EQ(Pages->GetFirstVisibleTab(), 4);

    // Held past the end, it stops at the last scroll position; the release ends the repeat.
    clock.Advance(20 * THeldRepeat::Interval);
    int last = Pages->GetFirstVisibleTab();
    EXPECT_LE(Pages->TabRect(11).Right, Pages->ScrollArrowsRect().Left);
    GuiTest::QtMouseRelease(Top(), on.X, on.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    // The disabled right arrow shows its raised frame again.
    EXPECT_TRUE(raisedLook());
    a = Arrow(false);
    on = At(Pages, (a.Left + a.Right) / 2, (a.Top + a.Bottom) / 2);
    GuiTest::QtMousePress(Top(), on.X, on.Y, GuiTest::LeftButton, 0, NextTime());
    GuiTest::QtMouseRelease(Top(), on.X, on.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    clock.Advance(10 * THeldRepeat::Interval);
    EXPECT_EQ(Pages->GetFirstVisibleTab(), last - 1) << "a click scrolls once, released it does not repeat";
    EXPECT_TRUE(raisedLook());
    EXPECT_EQ(Pages->GetActivePage(), Sheets[0]) << "scrolling never changes the page";
}

TEST_F(PageControlScrollTest, ARowThatFitsShowsNoArrows) {
    // Tabs that fit, none at all, and a control too small for any tab.
    struct Case {
        const char* Name;
        int Tabs, Width, Height;
    };
    for (Case k : {Case{"fits", 3, 300, 200}, Case{"no tabs", 0, 300, 200}, Case{"zero size", 3, 0, 0}}) {
        SCOPED_TRACE(k.Name);
        Sheets.clear();
        Build(k.Tabs);
        Pages->SetBounds(10, 10, k.Width, k.Height);
        Show();
        if (k.Width > 0) {
            EXPECT_TRUE(Types::IsRectEmpty(Pages->ScrollArrowsRect()));
        }
        EXPECT_EQ(Pages->GetFirstVisibleTab(), 0);
        EXPECT_EQ(Pages->IndexOfTabAt(k.Width - 3, 8), -1);
        if (k.Tabs == 3 && k.Width > 0) {
            // Right of the last tab the row is the control's face up to the frame.
            int top = Pages->DisplayRect().Top - 4;
            const GuiTest::TPixels screen = Screen();
            for (int y = 0; y < top; ++y)
                for (int x = Pages->TabRect(2).Right + 1; x < k.Width; ++x) {
                    const TPoint p = At(Pages, x, y);
                    ASSERT_EQ(screen.At(p.X, p.Y), Rgb(clBtnFace)) << x << "," << y;
                }
        }
        delete Pages;
        Pages = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------
// TStatusBar

class StatusBarTest : public CtlFormTest {
protected:
    TStatusBar* Build() {
        auto* sb = new TStatusBar(Form);
        sb->SetParent(Form);
        for (int w : {80, 120, 50}) {
            TStatusPanel* p = sb->GetPanels()->Add();
            p->SetWidth(w);
        }
        return sb;
    }
};

TEST_F(StatusBarTest, SitsAtTheBottomWithPanels) {
    TStatusBar* sb = Build();
    EXPECT_EQ(sb->GetAlign(), alBottom);
    // The form's client size comes from its window, whose making aligns the bar: asked first, so
    // that the bar's place is read after it (the order in which a call's arguments are computed
    // differs between compilers).
    const int clientHeight = Form->GetClientHeight();
    EXPECT_EQ(sb->GetTop(), clientHeight - sb->GetHeight());
    EXPECT_EQ(sb->GetWidth(), Form->GetClientWidth());
    EXPECT_EQ(sb->GetPanels()->GetCount(), 3);
    TRect r0 = sb->PanelRect(0), r1 = sb->PanelRect(1), r2 = sb->PanelRect(2);
    EXPECT_EQ(r0.Left, 0);
    EXPECT_EQ(r1.Left, 80);
    EXPECT_EQ(r2.Left, 200);
    EXPECT_EQ(r2.Right, sb->GetClientWidth() - 2) << "the last panel takes the rest of the width";
    EXPECT_FALSE(sb->ShowsSizeGrip()) << "no grip on a form that cannot be sized";
    EXPECT_TRUE(Types::IsRectEmpty(sb->PanelRect(3)));
}

TEST_F(StatusBarTest, PanelTextShows) {
    TStatusBar* sb = Build();
    Show();
    TRect r0 = sb->PanelRect(0), r1 = sb->PanelRect(1);
    TRect in0{r0.Left + 2, r0.Top + 2, r0.Right - 2, r0.Bottom - 2};
    TRect in1{r1.Left + 2, r1.Top + 2, r1.Right - 2, r1.Bottom - 2};
    EXPECT_FALSE(HasDarkPixel(sb, in0));
    sb->GetPanels()->GetItem(0)->SetText("Ready");
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(HasDarkPixel(sb, in0));
    EXPECT_FALSE(HasDarkPixel(sb, in1));
    // Lowered bevel: shadow on the top-left of the panel, highlight on its bottom-right.
    EXPECT_EQ(PixelAt(sb, r1.Left, r1.Top + 3), Rgb(clBtnShadow));
    EXPECT_EQ(PixelAt(sb, r1.Right - 1, r1.Top + 3), Rgb(clBtnHighlight));
    sb->GetPanels()->GetItem(1)->SetBevel(pbNone);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(PixelAt(sb, r1.Left, r1.Top + 3), Rgb(clBtnFace));
}

TEST_F(StatusBarTest, SimplePanelShowsOneText) {
    TStatusBar* sb = Build();
    sb->GetPanels()->GetItem(1)->SetText("Second");
    Show();
    TRect r1 = sb->PanelRect(1);
    TRect in1{r1.Left + 2, r1.Top + 2, r1.Right - 2, r1.Bottom - 2};
    EXPECT_TRUE(HasDarkPixel(sb, in1));
    sb->SetSimpleText("Loading");
    sb->SetSimplePanel(true);
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(HasDarkPixel(sb, in1)) << "the panels are hidden";
    TRect r0 = sb->PanelRect(0);
    EXPECT_TRUE(HasDarkPixel(sb, {r0.Left + 2, r0.Top + 2, r0.Right - 2, r0.Bottom - 2}));
}

TEST_F(StatusBarTest, OwnerDrawnPanel) {
    TStatusBar* sb = Build();
    TStatusPanel* p = sb->GetPanels()->GetItem(1);
    p->SetStyle(psOwnerDraw);
    TRect drawn;
    int calls = 0;
    sb->SetOnDrawPanel([&](TStatusBar* S, TStatusPanel* P, const TRect& R) {
        ++calls;
        EXPECT_EQ(P, p);
        drawn = R;
        S->GetCanvas()->GetBrush()->SetColor(clRed);
        S->GetCanvas()->FillRect(R);
    });
    Show();
    EXPECT_GE(calls, 1);
    TRect r1 = sb->PanelRect(1);
    EXPECT_EQ(drawn, (TRect{r1.Left + 1, r1.Top + 1, r1.Right - 1, r1.Bottom - 1}));
    EXPECT_EQ(PixelAt(sb, (r1.Left + r1.Right) / 2, (r1.Top + r1.Bottom) / 2), 0xFF0000u);
}

TEST_F(StatusBarTest, SizeGripSizesTheForm) {
    Form->SetBorderStyle(bsSizeable);
    TStatusBar* sb = Build();
    Show();
    ASSERT_TRUE(sb->ShowsSizeGrip());
    TRect g = sb->SizeGripRect();
    EXPECT_EQ(g.Right, sb->GetClientWidth());
    EXPECT_EQ(g.Bottom, sb->GetClientHeight());
    EXPECT_LE(sb->PanelRect(2).Right, g.Left) << "the last panel stops before the grip";
    int w = Form->GetWidth(), h = Form->GetHeight();
    TPoint p = At(sb, g.Right - 4, g.Bottom - 4);
    GuiTest::QtMousePress(Top(), p.X, p.Y, GuiTest::LeftButton, 0, NextTime());
    GuiTest::PumpUntilIdle();
    GuiTest::QtMouseMove(Top(), p.X + 30, p.Y + 20, GuiTest::LeftButton);
    GuiTest::PumpUntilIdle();
    GuiTest::QtMouseRelease(Top(), p.X + 30, p.Y + 20, GuiTest::LeftButton, 0, NextTime());
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(Form->GetWidth(), w + 30);
    EXPECT_EQ(Form->GetHeight(), h + 20);
    EXPECT_EQ(sb->GetTop(), Form->GetClientHeight() - sb->GetHeight()) << "the bar stays at the bottom";
}

TEST_F(StatusBarTest, AMaximisedFormShowsNoGrip) {
    Form->SetBorderStyle(bsSizeable);
    TStatusBar* sb = Build();
    Show();
    ASSERT_TRUE(sb->ShowsSizeGrip());
    Form->SetWindowState(wsMaximized);
    GuiTest::PumpUntilIdle();
    EXPECT_FALSE(sb->ShowsSizeGrip());
    EXPECT_TRUE(Types::IsRectEmpty(sb->SizeGripRect()));
    EXPECT_EQ(sb->PanelRect(2).Right, sb->GetClientWidth() - 2) << "the last panel takes the grip's room";
    Form->SetWindowState(wsNormal);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(sb->ShowsSizeGrip());
}

TEST_F(StatusBarTest, PanelsArePublishedAndAssignable) {
    TStatusBar* sb = Build();
    sb->GetPanels()->GetItem(0)->SetText("One");
    sb->GetPanels()->GetItem(2)->SetAlignment(taRightJustify);
    auto* other = new TStatusBar(Form);
    other->GetPanels()->Assign(sb->GetPanels());
    ASSERT_EQ(other->GetPanels()->GetCount(), 3);
    EXPECT_EQ(other->GetPanels()->GetItem(0)->GetText(), "One");
    EXPECT_EQ(other->GetPanels()->GetItem(1)->GetWidth(), 120);
    EXPECT_EQ(other->GetPanels()->GetItem(2)->GetAlignment(), taRightJustify);
    EXPECT_EQ(TypInfo::GetStrProp(other->GetPanels()->GetItem(0), "Text"), "One");
    TypInfo::SetOrdProp(other, "SimplePanel", 1);
    EXPECT_TRUE(other->GetSimplePanel());
}

// ---------------------------------------------------------------------------------------------------
// The ComCtrls controls together, as the layer composes them: the same bytes on every run (the golden
// image is tests/data/gui/comctrls_form.png; KELVOR_UPDATE_GOLDEN=1 rewrites it).

using ComCtrlsGoldenTest = CtlFormTest;

TEST_F(ComCtrlsGoldenTest, ComCtrlsMatchTheGoldenImage) {
    Form->SetBounds(60, 40, 340, 230);
    auto* pages = Add<TPageControl>(8, 8, 324, 170);
    for (const char* caption : {"&General", "Receiver", "Log"}) {
        auto* s = new TTabSheet(Form);
        s->SetPageControl(pages);
        s->SetCaption(caption);
    }
    TTabSheet* sheet = pages->GetPages(1);
    pages->SetActivePage(sheet);
    auto* label = Add<TLabel>(8, 12, 80, 13, sheet);
    label->SetCaption("Shift (Hz):");
    auto* edit = Add<TEdit>(90, 8, 70, 21, sheet);
    auto* ud = Add<TUpDown>(0, 0, 16, 21, sheet);
    ud->SetMax(1000);
    ud->SetIncrement(10);
    ud->SetAssociate(edit);
    ud->SetPosition(170);
    auto* track = Add<TTrackBar>(8, 40, 290, 40, sheet);
    track->SetMax(20);
    track->SetFrequency(2);
    track->SetPosition(13);
    auto* vtrack = Add<TTrackBar>(250, 0, 45, 40, sheet);
    vtrack->SetVisible(false);
    auto* status = new TStatusBar(Form);
    status->SetParent(Form);
    for (auto [text, width] : {std::pair{"Ready", 90}, std::pair{"518 kHz", 80}, std::pair{"NAVTEX", 50}}) {
        TStatusPanel* p = status->GetPanels()->Add();
        p->SetText(text);
        p->SetWidth(width);
    }
    status->GetPanels()->GetItem(1)->SetAlignment(taCenter);
    Show();
    EXPECT_TRUE(GoldenTest::MatchesGolden(ControlTest::ImageOf(Screen()), "comctrls_form"));
}

} // namespace comctrls_test
