// Painting a parent under a control: what the parent shows there is laid out first, as before any paint
// of it, so that a control of the parent whose layout is due paints what it holds now.
#include "controls/foundation/clvclutils.h"
#include "platform/gui/testsupport.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

namespace clvclutils_controls_test {

namespace {

// A graphic control whose paint fills it with the colour its layout step took from its option.
class TSwatch : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    AnsiString ClassName() const override { return "TSwatch"; }
    TColor Colour = clRed;   // the option
    TColor LaidOut = clNone; // what the last layout step took
    int LayoutSteps = 0;

protected:
    void LayOutUpdateArea(const TRect&) override {
        if (LaidOut == Colour) return;
        LaidOut = Colour;
        ++LayoutSteps;
    }
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(LaidOut);
        GetCanvas()->FillRect(GetClientRect());
    }
};

// A window that paints nothing of its own.
class TPane : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    AnsiString ClassName() const override { return "TPane"; }
};

class ClParentUnderTest : public ControlTest::FormTest {};

} // namespace

// The swatch lies under the pane's top-left quarter. Its colour changes without a paint of the form
// (its layout is due): painting the form under the pane shows the new colour.
TEST_F(ClParentUnderTest, TheParentIsLaidOutBeforeItIsPaintedUnderAControl) {
    auto* swatch = Add<TSwatch>(10, 10, 40, 40);
    auto* pane = Add<TPane>(30, 30, 40, 40);
    Show();
    ASSERT_EQ(swatch->LaidOut, clRed);
    swatch->Colour = clBlue;
    const int steps = swatch->LayoutSteps;

    TBitmap under;
    under.SetPixelFormat(pf32bit);
    under.SetSize(40, 40);
    Clvclutils::PaintParentUnder(pane, under.GetCanvas()->GetHandle());
    EXPECT_EQ(swatch->LayoutSteps, steps + 1);
    EXPECT_EQ(ControlTest::Rgb(under.GetCanvas()->GetPixel(5, 5)), ControlTest::Rgb(clBlue))
        << "the swatch as it holds its colour now";
    EXPECT_EQ(ControlTest::Rgb(under.GetCanvas()->GetPixel(35, 35)), ControlTest::Rgb(Form->GetColor()))
        << "the form beside it";

    // The control's own layout step lays the parent out, so that its paint finds nothing to lay out.
    swatch->Colour = clLime;
    Clvclutils::LayOutParentUnder(pane);
    EXPECT_EQ(swatch->LaidOut, clLime);
    Clvclutils::PaintParentUnder(pane, under.GetCanvas()->GetHandle());
    EXPECT_EQ(swatch->LayoutSteps, steps + 2);
    EXPECT_EQ(ControlTest::Rgb(under.GetCanvas()->GetPixel(5, 5)), ControlTest::Rgb(clLime));
}

} // namespace clvclutils_controls_test
