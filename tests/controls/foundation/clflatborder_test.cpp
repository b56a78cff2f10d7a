// The flat-border part: the look in force for the options and the activity, when the focus and the
// mouse matter, and scheduling the frame (the non-client area only, or also the client area's ring)
// without drawing anything. How every control shows its border is tested over all of them in
// tests/controls/flatborder.
#include "controls/foundation/clflatborder.h"

#include "platform/gui/extctrls.h"
#include "platform/gui/gdiguards.h"
#include "platform/gui/testsupport.h"
#include "tests/support/controltest.h"

#include <gtest/gtest.h>

namespace clflatborder_test {

namespace {

TEST(ClFlatBorder, TheLookFollowsTheActivity) {
    TPanel panel(nullptr);
    panel.SetColor(clYellow);
    TClFlatBorderOptions o;
    o.ActiveBorderType = fbtColorLineBorder;
    o.InactiveBorderType = fbtEtched;
    o.LineBorderActiveColor = clRed;
    o.LineBorderInactiveColor = clBlue;
    o.BorderSides = TClBorderSides{ebsLeft, ebsTop};
    struct TCase {
        bool Active, FlatFocusedScrollBars;
        TClFlatBorderType Kind;
        TColor Line;
        bool Bars;
    } cases[] = {
        {false, false, fbtEtched, clBlue, true},
        {true, false, fbtColorLineBorder, clRed, false},
        {false, true, fbtEtched, clBlue, true},
        {true, true, fbtColorLineBorder, clRed, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "active " << c.Active << " flat focused bars " << c.FlatFocusedScrollBars);
        o.FlatFocusedScrollBars = c.FlatFocusedScrollBars;
        const TClFlatBorderLook look = Clflatborder::LookOf(&panel, o, c.Active);
        EXPECT_EQ(look.Kind, c.Kind);
        EXPECT_EQ(look.LineColor, c.Line);
        EXPECT_EQ(look.Active, c.Active);
        EXPECT_EQ(look.Bars, c.Bars);
        EXPECT_EQ(look.Sides, o.BorderSides);
        EXPECT_EQ(look.BackColor, TColor(clYellow));
    }
    // The focus and the mouse matter only to a flat border whose two kinds differ.
    o.Flat = false;
    EXPECT_FALSE(Clflatborder::FollowsActivity(o));
    o.Flat = true;
    EXPECT_TRUE(Clflatborder::FollowsActivity(o));
    o.ActiveBorderType = o.InactiveBorderType;
    EXPECT_FALSE(Clflatborder::FollowsActivity(o));
}

// The focus and the mouse matter to a flat border whenever what it draws differs between the two looks:
// the kind, the line colour of a coloured line (the only kind drawn in its line colour), or the bars,
// drawn flat while active only with FlatFocusedScrollBars.
TEST(ClFlatBorder, ActivityMattersWhereverTheTwoLooksDiffer) {
    struct TCase {
        const char* Name;
        TClFlatBorderType Active, Inactive;
        TColor ActiveLine, InactiveLine;
        bool FlatFocusedScrollBars;
        bool Follows;
    } cases[] = {
        {"two kinds", fbtSunken, fbtEtched, clBlack, clBlack, true, true},
        {"one kind", fbtEtched, fbtEtched, clBlack, clBlack, true, false},
        {"a coloured line in two colours", fbtColorLineBorder, fbtColorLineBorder, clRed, clBlue, true, true},
        {"a coloured line in one colour", fbtColorLineBorder, fbtColorLineBorder, clRed, clRed, true, false},
        {"a plain line in two colours", fbtLineBorder, fbtLineBorder, clRed, clBlue, true, false},
        {"one kind, bars flat only while inactive", fbtEtched, fbtEtched, clBlack, clBlack, false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TClFlatBorderOptions o;
        o.Flat = true;
        o.ActiveBorderType = c.Active;
        o.InactiveBorderType = c.Inactive;
        o.LineBorderActiveColor = c.ActiveLine;
        o.LineBorderInactiveColor = c.InactiveLine;
        o.FlatFocusedScrollBars = c.FlatFocusedScrollBars;
        EXPECT_EQ(Clflatborder::FollowsActivity(o), c.Follows);
        // Without the flat border nothing is drawn in either look.
        o.Flat = false;
        EXPECT_FALSE(Clflatborder::FollowsActivity(o));
    }
}

class ClFlatBorderFrame : public ControlTest::ControlOnFormTest<TPanel> {
protected:
    ClFlatBorderFrame() : ControlOnFormTest(Types::Bounds(10, 10, 60, 40)) {}
};

// Scheduling the frame draws nothing and leaves the client area alone, unless the border lies inside it:
// then just the ring as wide as the 3-D edge is to be painted. The next paint brings WM_NCPAINT.
TEST_F(ClFlatBorderFrame, InvalidateFrameSchedulesTheFrameOrTheClientRing) {
    Control->SetBevelOuter(bvNone);
    Show();
    int frames = 0;
    TWndMethod old = Control->GetWindowProc();
    Control->SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_NCPAINT) ++frames;
        old(M);
    });
    HWND wnd = Control->GetHandle();
    const GuiTest::TPixels before = GuiTest::ReadWindow(wnd);
    Clflatborder::InvalidateFrame(Control);
    EXPECT_EQ(GuiTest::ReadWindow(wnd), before);
    TRect update;
    EXPECT_FALSE(Windows::GetUpdateRect(wnd, &update, false)) << "the client area was invalidated";
    EXPECT_EQ(frames, 0);
    Pump();
    EXPECT_EQ(frames, 1);

    Clflatborder::InvalidateFrame(Control, true);
    const TGdiObject<HRGN> rgn(Windows::CreateRectRgn(0, 0, 0, 0));
    Windows::GetUpdateRgn(wnd, rgn.Get(), false);
    const int ex = Windows::GetSystemMetrics(SM_CXEDGE), ey = Windows::GetSystemMetrics(SM_CYEDGE);
    const int w = Control->GetClientWidth(), h = Control->GetClientHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool ring = x < ex || y < ey || x >= w - ex || y >= h - ey;
            ASSERT_EQ(Windows::PtInRegion(rgn.Get(), x, y) != 0, ring) << "pixel (" << x << ", " << y << ")";
        }
    Pump();
    EXPECT_EQ(frames, 2);
    Control->SetWindowProc(old);
}

} // namespace
} // namespace clflatborder_test
