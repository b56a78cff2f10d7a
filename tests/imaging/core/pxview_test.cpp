// The view base: defaults and published properties, the border as window styles, painting (golden
// images of each look), the mouse enter and leave events, resolution, the operations views must
// supply, and the bitmap-change callbacks.
#include "imaging/core/pxview.h"

#include "tests/support/controltest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pxview_test {

namespace {

using ControlTest::Rgb;

// A borderless form holding one view.
class PxViewForm : public ControlTest::ControlOnFormTest<TPxView> {
protected:
    // The view covers x 10 to 69 and y 10 to 49 of the form, and the pixel checks below count from
    // the form's corner. The white form makes the view's edges stand out.
    PxViewForm()
        : ControlOnFormTest(Types::Bounds(10, 10, 60, 40), Types::Bounds(50, 50, 120, 90), clWhite) {}
    void SetUp() override {
        // The base creates Control here, so View can be set only afterwards.
        ControlOnFormTest::SetUp();
        View = Control;
    }
    Goldenimage::TImageData Image() { return ControlTest::ImageOf(Screen()); }
    // Both style readers ask for the handle on every call, because a border change can replace the
    // window.
    DWORD Style() { return DWORD(Windows::GetWindowLong(View->GetHandle(), GWL_STYLE)); }
    DWORD ExStyle() { return DWORD(Windows::GetWindowLong(View->GetHandle(), GWL_EXSTYLE)); }
    TPxView* View = nullptr;
};

TEST(PxView, Defaults) {
    TPxView v(nullptr);
    EXPECT_EQ(v.GetBackground(), clBtnFace);
    EXPECT_EQ(v.GetBorderStyle(), bsSingle);
    EXPECT_TRUE(v.GetCtl3D());
    EXPECT_TRUE(v.GetParentCtl3D());
    EXPECT_EQ(v.GetDpiX(), 0);
    EXPECT_EQ(v.GetDpiY(), 0);
    EXPECT_EQ(v.GetFBitmap(), nullptr);
    EXPECT_EQ(v.GetPxBitmap(), nullptr);
    EXPECT_FALSE(v.GetOnMouseEnter());
    for (TControlStyleItem s : {csAcceptsControls, csOpaque, csReplicatable})
        EXPECT_TRUE(v.GetControlStyle().Contains(s));
    // Published for forms and persistence, with their defaults.
    for (const char* name : {"Background", "BorderStyle", "Ctl3D", "ParentCtl3D", "Width", "Hint"})
        EXPECT_TRUE(TypInfo::IsPublishedProp(&v, name)) << name;
    // Writing by name must reach the same state as the typed getters, since persistence works with
    // property names.
    TypInfo::SetEnumProp(&v, "BorderStyle", "bsNone");
    EXPECT_EQ(v.GetBorderStyle(), bsNone);
    TypInfo::SetOrdProp(&v, "Background", clRed);
    EXPECT_EQ(v.GetBackground(), clRed);
}

// The base class can be created, but these operations throw until a derived view overrides them.
// Code holding a plain TPxView must not call them.
TEST(PxView, OperationsTheViewsSupplyAreAbstractHere) {
    TPxView v(nullptr);
    EXPECT_THROW(v.GetAlphaChannel(), EAbstractError);
    EXPECT_THROW(v.GetHasAlphaChannel(), EAbstractError);
    EXPECT_THROW(v.RemoveAlphaChannel(true), EAbstractError);
    EXPECT_THROW(v.LockPaint(), EAbstractError);
    EXPECT_THROW(v.UnLockPaint(), EAbstractError);
    // Caught by hand rather than with EXPECT_THROW so that the message can be checked too.
    try {
        v.NPUnLockPaint();
        FAIL() << "no error";
    } catch (const EAbstractError& e) {
        EXPECT_EQ(e.Message(), "Abstract Error");
    }
}

TEST(PxView, ResolutionIgnoresZero) {
    TPxView v(nullptr);
    // A zero leaves that axis as it is, so each axis can be set alone: after (0, 150) and (96, 0)
    // the result is 96 by 150.
    v.SetDPI(0, 150);
    EXPECT_EQ(v.GetDpiX(), 0);
    EXPECT_EQ(v.GetDpiY(), 150);
    v.SetDPI(96, 0);
    EXPECT_EQ(v.GetDpiX(), 96);
    EXPECT_EQ(v.GetDpiY(), 150);
}

TEST(PxView, CallbacksInRegistrationOrderAndOnDestruction) {
    std::vector<std::string> calls;
    auto v = std::make_unique<TPxView>(nullptr);
    // A plain pointer is kept because reset() empties the unique_ptr before it deletes the view.
    // In the last round v.get() would be null while Sender is still the view.
    TPxView* self = v.get();
    auto record = [&](const char* Name) {
        // Name and self are copied because the callback outlives the call to record that made it.
        // The list of calls is shared by reference.
        return [&, Name, self](TObject* Sender, bool Destroying) {
            EXPECT_EQ(Sender, self);
            calls.push_back(std::string(Name) + (Destroying ? " going" : " changed"));
        };
    };
    PIEBitmapChangeEvent a = v->RegisterBitmapChangeEvent(record("a"));
    PIEBitmapChangeEvent b = v->RegisterBitmapChangeEvent(record("b"));
    EXPECT_NE(a, b);
    // Identifiers are never negative here, which leaves -1 free to mean no registration.
    EXPECT_GE(a, 0);
    v->CallBitmapChangeEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"a changed", "b changed"}));
    calls.clear();
    v->RemoveBitmapChangeEvent(a);
    v->RemoveBitmapChangeEvent(a); // already removed: nothing
    v->RemoveBitmapChangeEvent(-1);
    // A callback registered after a removal runs last and does not take over the removed one's
    // turn.
    v->RegisterBitmapChangeEvent(record("c"));
    v->CallBitmapChangeEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"b changed", "c changed"}));
    calls.clear();
    v.reset();
    // Destroying the view calls the remaining callbacks once more, with Destroying set, so
    // whatever they refer to must still exist then.
    EXPECT_EQ(calls, (std::vector<std::string>{"b going", "c going"}));
}

TEST(PxView, ACallbackMayUnregisterAnotherWhileChangesAreCalled) {
    // Declared before the view, which calls the callbacks once more as it goes.
    int bCalls = 0;
    // Captured by reference, so the first callback sees the real identifier, which is assigned
    // only after that callback has been registered.
    PIEBitmapChangeEvent b = -1;
    TPxView v(nullptr);
    // This runs again in the second round and at destruction, when b is already removed, and
    // relies on a repeated removal doing nothing.
    v.RegisterBitmapChangeEvent([&](TObject*, bool) { v.RemoveBitmapChangeEvent(b); });
    b = v.RegisterBitmapChangeEvent([&](TObject*, bool) { ++bCalls; });
    v.CallBitmapChangeEvents();
    v.CallBitmapChangeEvents();
    EXPECT_EQ(bCalls, 1) << "called in the round it was removed in, not afterwards";
}

// ---------------------------------------------------------------------------------------------------

TEST_F(PxViewForm, TheBorderIsAWindowStyle) {
    Show();
    // The sunken look is an extended style, and WS_BORDER stays off so that the window does not
    // get both edges.
    EXPECT_NE(ExStyle() & WS_EX_CLIENTEDGE, 0u);
    EXPECT_EQ(Style() & WS_BORDER, 0u);
    // The class does not repaint the whole window on every size change.
    const LONG_PTR cls = Windows::GetClassLong(View->GetHandle(), GCL_STYLE);
    EXPECT_EQ(cls & (CS_HREDRAW | CS_VREDRAW), 0);
    // The sunken edge takes 2 pixels on each side, leaving 56 of 60. The plain line further down
    // takes 1, leaving 58.
    EXPECT_EQ(View->GetClientWidth(), 60 - 4);
    // Setting the current style keeps the window; another one makes it again.
    HWND before = View->GetHandle();
    View->SetBorderStyle(bsSingle);
    EXPECT_EQ(View->GetHandle(), before);
    View->SetBorderStyle(bsNone);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(ExStyle() & WS_EX_CLIENTEDGE, 0u);
    EXPECT_EQ(Style() & WS_BORDER, 0u);
    EXPECT_EQ(View->GetClientWidth(), 60);
    // Without the 3-D look the single border is a line.
    View->SetBorderStyle(bsSingle);
    View->SetCtl3D(false);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(ExStyle() & WS_EX_CLIENTEDGE, 0u);
    EXPECT_NE(Style() & WS_BORDER, 0u);
    EXPECT_EQ(View->GetClientWidth(), 60 - 2);
    // The parent's 3-D look reaches a view that follows it.
    View->SetParentCtl3D(true);
    GuiTest::PumpUntilIdle();
    // The view's own setting was false just before, so this value comes from the form.
    EXPECT_TRUE(View->GetCtl3D());
    EXPECT_NE(ExStyle() & WS_EX_CLIENTEDGE, 0u);
}

TEST_F(PxViewForm, PaintsTheBackgroundInsideTheBorder) {
    const TColor looks[] = {clBtnFace, clNavy};
    for (TColor c : looks) {
        View->SetBackGround(c);
        Show();
        GuiTest::TPixels s = Screen();
        // Inside the 2-pixel sunken edge the background; outside it the form.
        EXPECT_EQ(s.At(12, 12), Rgb(c));
        // The edge fills columns 68 and 69 and rows 48 and 49, so (67, 47) is the last background
        // pixel.
        EXPECT_EQ(s.At(10 + 60 - 3, 10 + 40 - 3), Rgb(c));
        EXPECT_EQ(s.At(9, 9), Rgb(clWhite));
        EXPECT_EQ(s.At(10, 10), Rgb(clBtnShadow)) << "the edge's outer line, top left";
        EXPECT_EQ(s.At(10 + 59, 10 + 39), Rgb(clBtnHighlight)) << "the edge's outer line, bottom right";
    }
    // The loop ends with navy, so all three golden images show a navy view. Reordering the colours
    // would make them fail.
    EXPECT_TRUE(GoldenTest::MatchesGolden(Image(), "pxview_sunken"));
    View->SetCtl3D(false);
    GuiTest::PumpUntilIdle();
    GuiTest::TPixels s = Screen();
    EXPECT_EQ(s.At(10, 10), Rgb(clWindowFrame));
    // The line is 1 pixel wide, so the background begins at 11 instead of 12.
    EXPECT_EQ(s.At(11, 11), Rgb(clNavy));
    EXPECT_TRUE(GoldenTest::MatchesGolden(Image(), "pxview_line"));
    View->SetBorderStyle(bsNone);
    GuiTest::PumpUntilIdle();
    // Read again, because the earlier pixels were taken before the border went away.
    s = Screen();
    EXPECT_EQ(s.At(10, 10), Rgb(clNavy));
    // With no border the background reaches the view's last pixel, (69, 49), and the form starts
    // right after it.
    EXPECT_EQ(s.At(69, 49), Rgb(clNavy));
    EXPECT_EQ(s.At(70, 50), Rgb(clWhite));
    EXPECT_TRUE(GoldenTest::MatchesGolden(Image(), "pxview_none"));
}

TEST_F(PxViewForm, ZeroSizeClient) {
    // A view no larger than its border has no client area to paint; nothing breaks.
    View->SetBounds(10, 10, 4, 4);
    Show();
    // The two 2-pixel edges use up the whole width of 4. The pixel at (11, 11) below therefore
    // belongs to the edge.
    EXPECT_EQ(View->GetClientWidth(), 0);
    EXPECT_NE(Screen().At(11, 11), Rgb(clWhite)) << "the edge is drawn";
    View->SetBounds(10, 10, 0, 0);
    GuiTest::PumpUntilIdle();
    // At size 0 not even the edge is drawn, and the form shows through where the view was.
    EXPECT_EQ(Screen().At(10, 10), Rgb(clWhite));
}

TEST_F(PxViewForm, MouseEnterAndLeaveEvents) {
    std::vector<std::string> events;
    View->SetOnMouseEnter([&](TObject* Sender) {
        EXPECT_EQ(Sender, View);
        events.push_back("enter");
    });
    View->SetOnMouseLeave([&](TObject* Sender) {
        EXPECT_EQ(Sender, View);
        events.push_back("leave");
    });
    Show();
    // Positions are relative to the form: (5, 5) misses the view, (30, 30) and (35, 32) are inside
    // it, and (100, 80) is outside again but still on the form.
    GuiTest::QtMouseMove(Form->GetHandle(), 5, 5);
    GuiTest::PumpUntilIdle();
    EXPECT_TRUE(events.empty());
    GuiTest::QtMouseMove(Form->GetHandle(), 30, 30);
    GuiTest::PumpUntilIdle();
    GuiTest::QtMouseMove(Form->GetHandle(), 35, 32);
    GuiTest::PumpUntilIdle();
    // The second move stays inside the view and must not report another enter.
    EXPECT_EQ(events, (std::vector<std::string>{"enter"}));
    GuiTest::QtMouseMove(Form->GetHandle(), 100, 80);
    GuiTest::PumpUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
    // Without handlers the messages pass quietly.
    View->SetOnMouseEnter(nullptr);
    // Sent straight to the view, so the missing handler is exercised without moving the mouse. The
    // count stays at 2.
    View->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(events.size(), 2u);
}

} // namespace
} // namespace pxview_test
