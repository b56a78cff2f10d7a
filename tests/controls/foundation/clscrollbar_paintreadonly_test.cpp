// Painting the scroll bar only draws: in every look it can take (either kind, secondary buttons,
// hot, pressed and disabled parts, a dragged thumb, owner-drawn parts, fixed thumbs, themed parts), a
// paint leaves its published properties and every one of its parts (options, range, press, layout,
// events) as they were.
#include "controls/foundation/clscrollbar.h"
#include "controls/foundation/cltmschema.h"
#include "platform/gui/winuser.h"
#include "platform/rtl/typinfo.h"
#include "tests/controls/foundation/clthemes_fixtures.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace clscrollbar_paintreadonly_test {

namespace {

// Writes the published properties as "Name=value " in list order, so two snapshots can be compared
// as plain strings. A property that is neither an object nor a string and has no ordinal getter
// adds just its name.
std::string Snapshot(TClScrollBar* Bar) {
    std::ostringstream out;
    for (const TPropInfo* prop : TypInfo::GetPropList(Bar)) {
        out << prop->Name << '=';
        // An object property is noted as present or nil, without its address or contents. The
        // state of the bar's parts is compared separately by PaintKeepsParts.
        if (prop->Kind() == tkClass)
            out << (prop->GetObj(Bar) ? "object" : "nil");
        else if (prop->Kind() == tkLString || prop->Kind() == tkString)
            out << prop->GetStr(Bar);
        else if (prop->GetOrd)
            out << prop->GetOrd(Bar);
        out << ' ';
    }
    return out.str();
}

// Mouse, Pump and Bar are public because the functions in the table of looks are not members and
// reach them through a pointer to the test.
class ClScrollBarPaintReadOnly : public ControlTest::FormTest {
protected:
    void SetUp() override {
        ControlTest::FormTest::SetUp();
        Show();
    }
    // A fresh bar 121 by 17 pixels, range 0..100 with a page of 14, at position 30.
    TClScrollBar* NewBar() {
        // Removes the bar of the previous look, so that settings do not add up from one look to
        // the next. On the first call the pointer is null and the delete does nothing.
        delete Bar;
        Bar = Add<TClScrollBar>(10, 10, 121, 17);
        Bar->SetUseSystemMetrics(false);
        // Two arrows of 17 pixels leave 121 - 34 = 87 pixels between them. The mouse points used
        // below follow from this: x 5 lies in the first arrow (0 to 16) and x 116 in the last (104
        // to 120).
        Bar->SetButtonSize(17);
        Bar->SetMax(100);
        Bar->SetPage(14);
        Bar->SetPosition(30);
        Pump();
        return Bar;
    }

public:
    using FormTest::Pump;
    // Posts the message and pumps it through, so the bar has reacted before the caller goes on to
    // the paint check.
    void Mouse(UINT Msg, int X, int Y, WPARAM Keys) {
        GuiTest::PostMouse(Bar->GetHandle(), Msg, X, Y, Keys);
        Pump();
    }
    TClScrollBar* Bar = nullptr;
};

// One row of the table: how to bring a fresh bar into a look and, where a button stays held, how
// to release it. Undo is null when there is nothing to release.
struct TLook {
    const char* Name;
    std::function<void(TClScrollBar* Bar, ClScrollBarPaintReadOnly* Test)> Apply;
    // Undone after the check (a held button is let go).
    std::function<void(ClScrollBarPaintReadOnly* Test)> Undo;
};

} // namespace

TEST_F(ClScrollBarPaintReadOnly, EveryLookPaintsWithoutChangingTheBar) {
    const TLook looks[] = {
        {"a plain bar", [](TClScrollBar*, auto*) {}, nullptr},
        {"a vertical bar with page buttons",
         [](TClScrollBar* Bar, auto*) {
             Bar->SetKind(sbVertical);
             Bar->SetSecondaryButtons(true);
             Bar->SetSecondBtnKind(sbkPage);
         },
         nullptr},
        {"raised parts without frames",
         [](TClScrollBar* Bar, auto*) {
             Bar->SetFlat(false);
             Bar->SetThinFrames(true);
             Bar->SetDrawArrowFrames(false);
             Bar->SetBlendBackground(false);
             Bar->SetSystemBkColor(false);
         },
         nullptr},
        {"a fixed thumb at the end",
         [](TClScrollBar* Bar, auto*) {
             Bar->SetThumbMode(etmFixed);
             Bar->SetThumbSize(30);
             // Position 100 is the maximum that NewBar set.
             Bar->SetPosition(100);
             Bar->SetAltDisablingArrows(true);
         },
         nullptr},
        {"a disabled bar", [](TClScrollBar* Bar, auto*) { Bar->SetEnabled(false); }, nullptr},
        {"a hot arrow", [](TClScrollBar*, auto* Test) { Test->Mouse(WM_MOUSEMOVE, 5, 8, 0); }, nullptr},
        {"an arrow held down",
         [](TClScrollBar*, auto* Test) { Test->Mouse(WM_LBUTTONDOWN, 116, 8, MK_LBUTTON); },
         [](auto* Test) { Test->Mouse(WM_LBUTTONUP, 116, 8, 0); }},
        {"a vertical thumb dragged with page buttons at the ends",
         [](TClScrollBar* Bar, auto* Test) {
             Bar->SetKind(sbVertical);
             Bar->SetSecondaryButtons(true);
             // The new orientation and buttons are settled first, because the thumb's rectangle is
             // read next and the mouse points are taken from it.
             Test->Pump();
             TRect thumb = Bar->PartRect(sbpThumb);
             Test->Mouse(WM_LBUTTONDOWN, 8, thumb.Top + 2, MK_LBUTTON);
             // Seven pixels down from the point of the press, with the button still held, so the
             // paint check meets a drag in progress.
             Test->Mouse(WM_MOUSEMOVE, 8, thumb.Top + 9, MK_LBUTTON);
         },
         [](auto* Test) { Test->Mouse(WM_LBUTTONUP, 8, 60, 0); }},
        {"no themes, not flat",
         [](TClScrollBar* Bar, auto*) {
             Bar->SetUseXPThemes(false);
             Bar->SetFlat(false);
         },
         nullptr},
        {"a thumb held down",
         [](TClScrollBar* Bar, auto* Test) {
             TRect thumb = Bar->PartRect(sbpThumb);
             Test->Mouse(WM_LBUTTONDOWN, thumb.Left + 2, 8, MK_LBUTTON);
             // Moves ten pixels to the right of the press and keeps the button down during the
             // check.
             Test->Mouse(WM_MOUSEMOVE, thumb.Left + 12, 8, MK_LBUTTON);
         },
         [](auto* Test) { Test->Mouse(WM_LBUTTONUP, 60, 8, 0); }},
        {"owner-drawn parts",
         [](TClScrollBar* Bar, auto*) {
             Bar->SetOwnerDraw(true);
             Bar->SetOnDrawPart([](TObject*, TCanvas* Canvas, TRect R, TClScrollBarPart Part, bool, bool,
                                   bool, bool& DefaultDraw) {
                 // Covers both answers a handler can give: the thumb is filled red and its default
                 // drawing is switched off, while other parts are filled yellow and then drawn by
                 // default as well.
                 Canvas->GetBrush()->SetColor(Part == sbpThumb ? clRed : clYellow);
                 Canvas->FillRect(R);
                 DefaultDraw = Part != sbpThumb;
             });
         },
         nullptr},
    };
    for (const TLook& look : looks) {
        SCOPED_TRACE(look.Name);
        TClScrollBar* bar = NewBar();
        look.Apply(bar, this);
        // Lets the messages caused by the new settings run out first, so that their effects are
        // not taken for changes made by the paint.
        Pump();
        // The snapshot is taken through a callback, so the check can call it whenever it needs the
        // current properties.
        EXPECT_TRUE(ControlTest::PaintIsReadOnly(bar, [bar] { return Snapshot(bar); }));
        EXPECT_TRUE(ControlTest::PaintKeepsParts(bar, bar->GetParts()));
        // Must run before the next NewBar deletes this bar, because the release is posted to its
        // window.
        if (look.Undo) look.Undo(this);
    }
}

} // namespace clscrollbar_paintreadonly_test

namespace clscrollbar_paintreadonly_test {

namespace {

// A themed bar (the recording theme library bound) 121 by 17 pixels, arrows 17 long, range 0..100 with
// a page of 40, at position 30.
class ClScrollBarThemedPaintReadOnly : public ClThemes::TThemedFormTest {
protected:
    // The maximum is not set here, so the range of 0 to 100 comes from the bar's default.
    void SetUp() override {
        TThemedFormTest::SetUp();
        Bar = new TClScrollBar(Form);
        Bar->SetParent(Form);
        Bar->SetBounds(10, 10, 121, 17);
        Bar->SetUseSystemMetrics(false);
        Bar->SetButtonSize(17);
        Bar->SetPage(40);
        Bar->SetPosition(30);
        Form->Show();
        GuiTest::PumpUntilIdle();
    }
    void Mouse(UINT Msg, int X, int Y, WPARAM Keys) {
        GuiTest::PostMouse(Bar->GetHandle(), Msg, X, Y, Keys);
        GuiTest::PumpUntilIdle();
    }
    TClScrollBar* Bar = nullptr;
};

} // namespace

// The themed looks: the theme draws every part, the thumb with its grip (a theme library that cannot
// give the thumb's content rectangle grips the whole thumb).
TEST_F(ClScrollBarThemedPaintReadOnly, EveryThemedLookPaintsWithoutChangingTheBar) {
    // Without an applied theme the loop would check the plain drawing instead, so the test stops
    // here.
    ASSERT_TRUE(Bar->IsThemeApplied());
    // One bar goes through all the looks and nothing is undone, so each step builds on those
    // before it and the order matters: the thumb pressed in the third is released in the fourth,
    // and the secondary buttons stay on for the last two.
    const std::vector<std::pair<const char*, std::function<void()>>> looks = {
        {"plain", [] {}},
        {"a hot arrow", [this] { Mouse(WM_MOUSEMOVE, 5, 8, 0); }},
        {"a thumb held down",
         [this] {
             // Read when the step runs, not when the table is built, so it fits the layout of that
             // moment.
             const TRect thumb = Bar->PartRect(sbpThumb);
             Mouse(WM_LBUTTONDOWN, thumb.Left + 2, 8, MK_LBUTTON);
         }},
        {"opposite secondary buttons, released",
         [this] {
             // Ends the press of the step before; the secondary buttons are added to a bar that is
             // no longer held.
             Mouse(WM_LBUTTONUP, 60, 8, 0);
             Bar->SetSecondaryButtons(true);
         }},
        {"vertical", [this] { Bar->SetKind(sbVertical); }},
        {"disabled", [this] { Bar->SetEnabled(false); }},
    };
    for (const auto& [name, look] : looks) {
        SCOPED_TRACE(name);
        look();
        // Pending messages are handled before the paint is checked, as the steps that only set a
        // property do not pump by themselves.
        GuiTest::PumpUntilIdle();
        EXPECT_TRUE(ControlTest::PaintKeepsParts(Bar, Bar->GetParts()));
    }
    // The log is searched once after all the looks and must hold this exact text. The entry names
    // the horizontal gripper, so it belongs to the steps before the bar was turned vertical.
    EXPECT_NE(std::find(ClThemes::Log().Calls.begin(), ClThemes::Log().Calls.end(),
                        "background " + std::to_string(Cltmschema::SBP_GRIPPERHORZ) + " 3 clipped"),
              ClThemes::Log().Calls.end())
        << "the held thumb's grip is drawn";
}

} // namespace clscrollbar_paintreadonly_test
