// Support of the control tests: a control on a borderless form shown headless, pumping the loop, input
// as the window system delivers it, the pixels a control shows, colour helpers, a check that painting
// leaves a control's state alone, changes made while a window paints and the paint check's reports of
// them, and the golden comparisons of goldentest.h (their diff images go under the build tree). Time in
// these tests comes from the test clock (TTestClock, AdvanceTime).
#pragma once

#include "platform/gui/forms.h"
#include "platform/gui/testsupport.h"
#include "platform/rtl/testclock.h"
#include "tests/support/goldentest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ControlTest {

// --- Colours ---

// 0x00RRGGBB of a framework colour (COLORREF or system colour), as retained images and golden pictures
// hold their pixels.
uint32_t SystemRgb(TColor Color);
constexpr uint32_t Rgb(TColor Color) {
    if ((static_cast<uint32_t>(Color) & 0xFF000000u) != 0) return SystemRgb(Color);
    const uint32_t c = static_cast<uint32_t>(Color);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
// The framework colour (COLORREF, 0x00BBGGRR) of a 0x00RRGGBB pixel.
constexpr TColor ColorOf(uint32_t Rgb) {
    return static_cast<TColor>(((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF));
}

// --- Pixels ---

Goldenimage::TImageData ImageOf(const GuiTest::TPixels& Pixels);
GuiTest::TPixels PixelsOf(const Goldenimage::TImageData& Image);
// Every pixel of the rectangle (clipped to the picture) has the colour; the first that has not is named.
::testing::AssertionResult Filled(const GuiTest::TPixels& Pixels, const TRect& Area, uint32_t Colour);
// Every pixel equals Expected(x, y); the first that does not is named.
::testing::AssertionResult PixelsAre(const GuiTest::TPixels& Pixels,
                                     const std::function<uint32_t(int X, int Y)>& Expected);
// What a window shows now (the loop pumped first): its client area, or its whole window.
GuiTest::TPixels Client(TWinControl* Control);
GuiTest::TPixels Window(TWinControl* Control);
// The window scroll bars the control's window has now: "H", "V", "HV" or "" (none).
std::string ScrollBarsShown(TWinControl* Control);

// --- Painting ---

// Paints the control's whole window and its children's once more through the platform's dispatch
// (WM_NCPAINT, WM_ERASEBKGND, WM_PAINT), handling no other message.
void PaintNow(TWinControl* Control);
// Whether a paint of the whole control leaves alone the state that Snapshot reads (Snapshot writes the
// state as text, so that a difference reads in the failure).
::testing::AssertionResult PaintIsReadOnly(TWinControl* Control,
                                           const std::function<std::string()>& Snapshot);
// Whether a change only schedules the window's frame (a WM_NCPAINT): none drawn inside its call, at
// least one drawn by the loop after it.
::testing::AssertionResult SchedulesFrame(TWinControl* Control, const std::function<void()>& Change);

// --- The parts of a control (platform/gui/controlparts.h) ---

// Lays the whole control out as the platform does before it paints all of it: the control, and for a
// windowed control its graphic controls.
void LayOutWhole(TControl* Control);
// Paints the whole control through the platform: its window's paint (its parent's, for a graphic
// control) with the layout step before it, and for a windowed control a copy of it (PaintTo) as well.
void PaintWhole(TControl* Control);
// The paints of PaintWhole one by one: paint 0 is the window's (the parent's), paint 1 the copy (none for
// a graphic control).
constexpr int WholePaints = 2;
void PaintWhole(TControl* Control, int Paint);

// Whether a paint of the whole control leaves every one of its parts as it was: the control is laid
// out first (the platform's layout step before a paint), its parts are copied (Parts.Snapshot()), the
// control is painted (PaintWhole) and the copy is compared with the parts after each of its paints with
// == (so that a paint which changes a part and the next which changes it back are caught too). A
// failure names the parts that changed. Run it in each visual state that matters:
//
//     for (const auto& state : states) {
//         state();
//         EXPECT_TRUE(ControlTest::PaintKeepsParts(Control, Control->GetParts()));
//     }
template <typename TParts>::testing::AssertionResult PaintKeepsParts(TControl* Control, const TParts& Parts) {
    LayOutWhole(Control);
    const auto before = Parts.Snapshot();
    for (int paint = 0; paint < WholePaints; ++paint) {
        PaintWhole(Control, paint);
        const auto after = Parts.Snapshot();
        if (after != before)
            return ::testing::AssertionFailure()
                   << (paint == 0 ? "painting " : "painting a copy of ") << Control->ClassName()
                   << " changed its " << before.Difference(after);
    }
    return ::testing::AssertionSuccess();
}

// The pixels that Call draws at once: those of the retained image of the control's window (of its
// parent's window, for a graphic control) that differ after the call, the loop not pumped. A setter
// only schedules (0); what it changes is drawn by the loop's next paint.
int PixelsDrawnBy(TControl* Control, const std::function<void()>& Call);
// Whether Change draws nothing inside its call (the loop pumped first) and the loop's next paint shows
// it: what a setter must do.
::testing::AssertionResult DrawnByTheLoopOnly(TControl* Control, const std::function<void()>& Change);

// A control whose next paint makes a change, once: put on the form, it changes another control while a
// window paints (as a program's paint handler might), for the paint check to report.
class TChangeInPaint : public TCustomControl {
public:
    explicit TChangeInPaint(TComponent* AOwner) : TCustomControl(AOwner) {}
    AnsiString ClassName() const override { return "TChangeInPaint"; }
    std::function<void()> Change;

protected:
    void Paint() override;
};

// The paint check's reports (the EPaintPhaseError messages) of what Change does in the next paint of
// Painter (invalidated, and the loop pumped): taken for the test to read instead of failing it.
std::vector<std::string> ReportsOfChangeInPaint(TChangeInPaint* Painter, const std::function<void()>& Change);
// The paint check's reports made while Run runs (paints it causes included), taken in the same way.
std::vector<std::string> ReportsDuring(const std::function<void()>& Run);
// Whether one of the reports begins with Text ("SetFlat of TClScrollBox").
::testing::AssertionResult Reported(const std::vector<std::string>& Reports, const std::string& Text);
// Whether a report begins with Change ("SetFlat of TClScrollBox") and every window call reported with it
// names the change it is made for: each report of a window function (an invalidation, a scroll bar's, a
// window's, a timer's, the caret's or a menu's change) has its author ("InvalidateRect of TClScrollBox
// (by SetFlat of TClScrollBox) ..."), none is unnamed.
::testing::AssertionResult WindowCallsNamed(const std::vector<std::string>& Reports,
                                            const std::string& Change);

// --- Forms ---

// A borderless form at the given place, not shown yet (for tests without the fixture).
std::unique_ptr<TForm> NewBorderlessForm(const TRect& Bounds, std::optional<TColor> Color = std::nullopt);

// A borderless form at a fixed place, freed at the end of the test, which also checks that the test
// released every key and button it pressed. Controls are added with Add, the form is shown with Show.
class FormTest : public ::testing::Test {
protected:
    explicit FormTest(TRect Bounds = Types::Bounds(40, 40, 300, 200),
                      std::optional<TColor> Color = std::nullopt)
        : FBounds(Bounds), FColor(Color) {}
    void SetUp() override;
    void TearDown() override;

    template <typename T> T* Add(int Left, int Top, int Width, int Height, TWinControl* Parent = nullptr) {
        auto* c = new T(Form);
        c->SetParent(Parent != nullptr ? Parent : Form);
        c->SetBounds(Left, Top, Width, Height);
        return c;
    }
    // Shows the form, makes it the active window and paints everything.
    void Show();
    static int Pump() { return GuiTest::PumpUntilIdle(); }
    HWND Top() { return Form->GetHandle(); }

    // The point of a control's client coordinates in the form's window coordinates.
    TPoint At(TControl* Control, int X, int Y);
    // What the form shows (its children composed), in the form's window coordinates.
    GuiTest::TPixels Screen();
    uint32_t PixelAt(TControl* Control, int X, int Y);

    // Input through the window system, at a control's client coordinates. Clicks are far apart in time
    // (no two make a double click) unless DoubleClick makes one.
    void Click(TControl* Control, int X, int Y, uint32_t Button = GuiTest::LeftButton);
    void DoubleClick(TControl* Control, int X, int Y);
    // A key pressed and released on the focused window, with the text it types; the modifier keys are
    // pressed before it and released after it, as on a keyboard.
    void Key(int QtKey, const std::u16string& Text = u"", uint32_t Modifiers = 0);
    void Type(const std::u16string& Text);
    // A time stamp for window-system input, far from the previous one.
    uint64_t NextTime();

    TForm* Form = nullptr;

private:
    TRect FBounds;
    std::optional<TColor> FColor;
    uint64_t FTime = 100000;
};

// A control of class T at the given place of the form (before it is shown); Control is that control.
template <typename T> class ControlOnFormTest : public FormTest {
protected:
    explicit ControlOnFormTest(TRect Place = Types::Bounds(10, 10, 200, 100),
                               TRect FormBounds = Types::Bounds(40, 40, 300, 200),
                               std::optional<TColor> FormColor = std::nullopt)
        : FormTest(FormBounds, FormColor), FPlace(Place) {}
    void SetUp() override {
        FormTest::SetUp();
        Control = Add<T>(FPlace.Left, FPlace.Top, FPlace.Width(), FPlace.Height());
    }
    T* Control = nullptr;

private:
    TRect FPlace;
};

} // namespace ControlTest
