// The image view's mouse tools: rectangle drags (alone and added with Shift), zoom clicks, which tools
// may be on together, grips that resize, the ellipse with Alt, polygons finished by a double click, and
// scrolling while the pointer is outside the picture.
#include "pximageview_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pximageview_mouse_test {

using namespace PxViewTest;

namespace {

constexpr int32_t Brk = Pximageview::SelBreak;

uint32_t Grey(int, int) {
    return 0x204060;
}

// A 100 x 100 view showing a larger picture at 100 % (no centring offset), mouse input as window
// messages.
class PxImageViewMouse : public PxImageViewShown {
protected:
    void SetUp() override {
        PxImageViewShown::SetUp();
        SetPicture(View, 300, 300, Grey);
        // Scrolling under the mouse reads the pointer: it rests inside the view unless a test moves it.
        const TPoint inside = View->ClientToScreen(TPoint{50, 50});
        Windows::SetCursorPos(inside.X, inside.Y);
        Pump();
    }
    void Post(UINT Msg, int X, int Y, WPARAM Keys = 0) {
        GuiTest::PostMouse(View->GetHandle(), Msg, X, Y, Keys);
        Pump();
    }
    void Drag(TPoint From, TPoint To, WPARAM Keys = 0) {
        Post(WM_LBUTTONDOWN, From.X, From.Y, MK_LBUTTON | Keys);
        Post(WM_MOUSEMOVE, To.X, To.Y, MK_LBUTTON | Keys);
        Post(WM_LBUTTONUP, To.X, To.Y, Keys);
    }
    void ClickAt(int X, int Y, bool Right = false) {
        Post(Right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, X, Y, Right ? MK_RBUTTON : MK_LBUTTON);
        Post(Right ? WM_RBUTTONUP : WM_LBUTTONUP, X, Y);
    }
    std::vector<TPoint> Points() {
        return std::vector<TPoint>(View->GetPolySelArray(),
                                   View->GetPolySelArray() + View->GetPolySelCount());
    }
    const TPxMask& Mask() { return *View->GetSelectionMask(); }
};

TEST_F(PxImageViewMouse, ARectangleDragAndAShiftDragAddedToIt) {
    View->SetMouseInteract({miSelect});
    int changes = 0;
    View->SetOnSelectionChange([&](TObject*) { ++changes; });
    Drag({10, 10}, {20, 20});
    EXPECT_EQ(Points(), (std::vector<TPoint>{{10, 10}, {21, 10}, {21, 21}, {10, 21}}));
    EXPECT_EQ(Mask().GetPixel(20, 20), 1);
    EXPECT_EQ(Mask().GetPixel(21, 20), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(View->GetMouseState().InProgress());

    Drag({40, 40}, {50, 45}, MK_SHIFT);
    EXPECT_EQ(
        Points(),
        (std::vector<TPoint>{
            {10, 10}, {21, 10}, {21, 21}, {10, 21}, {Brk, Brk}, {40, 40}, {51, 40}, {51, 46}, {40, 46}}));
    EXPECT_EQ(Mask().GetPixel(15, 15), 1) << "the old mask kept";
    EXPECT_EQ(Mask().GetPixel(50, 45), 1);

    // A click without a drag drops the selection.
    ClickAt(70, 70);
    EXPECT_FALSE(View->GetSelected());
    EXPECT_TRUE(Mask().IsEmpty());
}

TEST_F(PxImageViewMouse, ZoomClicksStepThroughTheZoomsAndAskTheHandlers) {
    View->SetMouseInteract({miZoom});
    std::vector<double> asked;
    View->SetOnZoomOut([&](TObject*, double& Z) { asked.push_back(Z); });
    struct TCase {
        double From;
        bool Right;
        double To;
    };
    const TCase cases[] = {{30, false, 33}, {100, false, 200}, {250, false, 350}, {75, false, 100},
                           {3, true, 2},    {200, true, 100},  {33, true, 25},    {2, true, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.From);
        View->SetZoom(c.From);
        Pump();
        asked.clear();
        ClickAt(50, 50, c.Right);
        EXPECT_DOUBLE_EQ(View->GetZoom(), c.To);
        if (c.Right) {
            EXPECT_EQ(asked, std::vector<double>{c.To}) << "OnZoomOut fires, also when nothing changes";
        }
    }
    // The handler may change the new zoom.
    View->SetOnZoomIn([](TObject*, double& Z) { Z = 400; });
    View->SetZoom(100);
    ClickAt(50, 50);
    EXPECT_DOUBLE_EQ(View->GetZoom(), 400);
}

// The tool added last decides which others stay on: one row per rule, each adding its member (with
// members of later rules, which it must take precedence over).
TEST_F(PxImageViewMouse, MouseInteractKeepsWhatGoesWithTheToolAdded) {
    using S = TPxMouseInteract;
    struct TRow {
        S Current;
        S New;
        S Result;
    };
    const TRow rows[] = {
        {{}, {miScroll, miSelect, miZoom}, {miZoom, miScroll}},
        {{}, {miSelect, miSelectCircle, miZoom}, {miZoom, miSelect}},
        {{miZoom}, {miZoom, miSelectPolygon, miSelectCircle}, {miSelectPolygon}},
        {{}, {miSelectCircle, miSelectLasso, miZoom, miSelectMagicWand}, {miZoom, miSelectCircle}},
        {{}, {miSelectLasso, miSelectZoom, miZoom}, {miZoom, miSelectLasso}},
        {{}, {miSelectZoom, miZoom, miSelectMagicWand}, {miZoom, miSelectZoom}},
        {{miScroll}, {miScroll, miZoom, miSelectMagicWand}, {miScroll, miZoom}},
        {{miZoom}, {miZoom, miSelectMagicWand}, {miSelectMagicWand}},
        // Nothing added: the set is taken as it is.
        {{miZoom, miSelect}, {miSelect}, {miSelect}},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.New.ToBits());
        View->SetMouseInteract({});
        View->SetMouseInteract(r.Current);
        ASSERT_EQ(View->GetMouseInteract(), r.Current);
        View->SetMouseInteract(r.New);
        EXPECT_EQ(View->GetMouseInteract(), r.Result);
    }
}

TEST_F(PxImageViewMouse, GripZeroDraggedPastTheRightEdgeBecomesGripOne) {
    View->SetMouseInteract({miSelect});
    Drag({10, 10}, {20, 20});
    ASSERT_EQ(View->GetResizingGrip(10, 10, {}), 0);
    EXPECT_EQ(View->GetResizingGrip(21, 15, {}), 1) << "the corners' squares come before the sides";
    EXPECT_EQ(View->GetResizingGrip(15, 26, {}), 3);
    EXPECT_EQ(View->GetResizingGrip(10, 10, {ssShift}), -1);
    Post(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    EXPECT_EQ(View->GetMouseState().ResizingGrip, 0);
    Post(WM_MOUSEMOVE, 15, 12, MK_LBUTTON);
    EXPECT_EQ(Points(), (std::vector<TPoint>{{15, 12}, {21, 12}, {21, 21}, {15, 21}}));
    Post(WM_MOUSEMOVE, 30, 12, MK_LBUTTON);
    EXPECT_EQ(View->GetMouseState().ResizingGrip, 1);
    EXPECT_EQ(Points(), (std::vector<TPoint>{{21, 12}, {30, 12}, {30, 21}, {21, 21}}));
    // It keeps dragging as grip 1: the right side follows the pointer (one past the pixel under it).
    Post(WM_MOUSEMOVE, 40, 14, MK_LBUTTON);
    EXPECT_EQ(Points(), (std::vector<TPoint>{{21, 14}, {41, 14}, {41, 21}, {21, 21}}));
    Post(WM_LBUTTONUP, 40, 14);
    EXPECT_EQ(Mask().x1, 21);
    EXPECT_EQ(Mask().x2, 40);
    EXPECT_EQ(Mask().GetPixel(15, 15), 0);
    EXPECT_EQ(View->GetMouseState().ResizingGrip, -1);
}

// Inside a movable selection the drag moves it; the mask follows a rectangle at the release.
TEST_F(PxImageViewMouse, DraggingInsideTheSelectionMovesIt) {
    View->SetMouseInteract({miSelect});
    Drag({10, 10}, {40, 40});
    EXPECT_EQ(View->GetMovingGrip(25, 25, {}), 0);
    EXPECT_EQ(View->GetMovingGrip(50, 50, {}), -1);
    Drag({25, 25}, {35, 28});
    EXPECT_EQ(Points(), (std::vector<TPoint>{{20, 13}, {51, 13}, {51, 44}, {20, 44}}));
    EXPECT_EQ(Mask().x1, 20);
    EXPECT_EQ(Mask().y2, 43);
    EXPECT_EQ(Mask().GetPixel(12, 12), 0);
    View->SetSelectionOptions({pxsoAnimated, pxsoSizeable});
    EXPECT_EQ(View->GetMovingGrip(25, 18, {}), -1) << "without pxsoMoveable";
}

// Alt makes the ellipse a circle of the larger radius.
TEST_F(PxImageViewMouse, AltMakesTheEllipseACircle) {
    View->SetMouseInteract({miSelectCircle});
    const TPoint press = At(View, 50, 50), to = At(View, 70, 60);
    GuiTest::QtMousePress(Top(), press.X, press.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    GuiTest::QtKeyPress(Top(), GuiTest::QtKeys::Alt, GuiTest::AltModifier);
    GuiTest::QtMouseMove(Top(), to.X, to.Y, GuiTest::LeftButton, GuiTest::AltModifier);
    Pump();
    const std::vector<TPoint> circle = Points();
    GuiTest::QtKeyRelease(Top(), GuiTest::QtKeys::Alt, 0);
    GuiTest::QtMouseMove(Top(), to.X + 1, to.Y, GuiTest::LeftButton, 0);
    GuiTest::QtMouseMove(Top(), to.X, to.Y, GuiTest::LeftButton, 0);
    Pump();
    const std::vector<TPoint> ellipse = Points();
    GuiTest::QtMouseRelease(Top(), to.X, to.Y, GuiTest::LeftButton, 0, NextTime());
    Pump();
    // Radius 20 either way with Alt; 20 across and 10 down without it.
    ASSERT_EQ(circle.size(), size_t(31)); // Trunc(20 x 2 pi) >> 2
    for (const TPoint& p : circle)
        EXPECT_NEAR(std::hypot(p.X - 50, p.Y - 50), 20, 1.5) << p.X << ',' << p.Y;
    ASSERT_EQ(ellipse.size(), size_t(15));
    EXPECT_EQ(ellipse[0], (TPoint{70, 50}));
    int32_t top = 50;
    for (const TPoint& p : ellipse)
        top = std::min(top, p.Y);
    EXPECT_EQ(top, 40);
    EXPECT_EQ(Mask().GetPixel(50, 50), 1);
}

// Clicks add polygon points, a double click ends the polygon (its own press does not count); a change
// of tool ends a polygon in drawing before its last point.
TEST_F(PxImageViewMouse, PolygonsEndWithADoubleClick) {
    View->SetMouseInteract({miSelectPolygon});
    ClickAt(10, 10);
    ClickAt(40, 10);
    EXPECT_TRUE(View->GetMouseState().DrawingPolygon);
    Post(WM_LBUTTONDOWN, 25, 40, MK_LBUTTON);
    Post(WM_LBUTTONUP, 25, 40);
    Post(WM_LBUTTONDBLCLK, 25, 40, MK_LBUTTON);
    Post(WM_LBUTTONUP, 25, 40);
    EXPECT_FALSE(View->GetMouseState().DrawingPolygon);
    EXPECT_EQ(Points(), (std::vector<TPoint>{{10, 10}, {40, 10}, {25, 40}}));
    EXPECT_EQ(Mask().GetPixel(25, 20), 1);
    EXPECT_EQ(Mask().GetPixel(5, 30), 0);

    ClickAt(60, 60);
    ClickAt(80, 60);
    ClickAt(70, 80);
    View->SetMouseInteract({miSelect});
    EXPECT_FALSE(View->GetMouseState().DrawingPolygon);
    EXPECT_EQ(View->GetMouseInteract(), TPxMouseInteract{miSelect});
    for (const TPoint& p : Points())
        EXPECT_NE(p, (TPoint{70, 80})) << "the last point goes";
}

// A drag that leaves the picture scrolls it while the pointer (as the window layer reports it) stays
// outside, and the drag keeps measuring from the picture point pressed.
TEST_F(PxImageViewMouse, DragsOutsideThePictureScrollIt) {
    View->SetMouseInteract({miSelect});
    Post(WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    const TPoint outside = View->ClientToScreen(TPoint{120, 70});
    Windows::SetCursorPos(outside.X, outside.Y);
    Post(WM_MOUSEMOVE, 120, 70, MK_LBUTTON);
    int32_t maxX = 0, maxY = 0;
    View->GetMaxViewXY(maxX, maxY);
    EXPECT_EQ(View->GetViewX(), maxX) << "one move scrolls until the view reaches its end";
    EXPECT_EQ(View->GetViewY(), 0);
    ASSERT_EQ(View->GetPolySelCount(), 4);
    EXPECT_EQ(View->GetPolySel(0), (TPoint{50, 50})) << "the pressed picture point stays the corner";
    EXPECT_EQ(View->GetPolySel(1).X, 300);
    const TPoint inside = View->ClientToScreen(TPoint{50, 50});
    Windows::SetCursorPos(inside.X, inside.Y);
    Post(WM_LBUTTONUP, 99, 70);
}

// The scroll tool drags the picture with the hand cursor; released, the view's own cursor returns.
TEST_F(PxImageViewMouse, TheScrollToolDragsThePicture) {
    View->SetMouseInteract({miScroll});
    Post(WM_LBUTTONDOWN, 50, 50, MK_LBUTTON);
    EXPECT_EQ(static_cast<TControl*>(View)->GetCursor(), Pximageview::crPxHand);
    Post(WM_MOUSEMOVE, 30, 40, MK_LBUTTON);
    EXPECT_EQ(View->GetViewX(), 20);
    EXPECT_EQ(View->GetViewY(), 10);
    Post(WM_LBUTTONUP, 20, 45);
    EXPECT_EQ(View->GetViewX(), 30);
    EXPECT_EQ(View->GetViewY(), 5);
    EXPECT_EQ(static_cast<TControl*>(View)->GetCursor(), Pximageview::crPxCross3);
    EXPECT_EQ(View->GetCursor(), Pximageview::crPxCross3);
}

// Zoom to a dragged rectangle: the rectangle fills the view, and the selection from before the drag
// comes back.
TEST_F(PxImageViewMouse, SelectZoomZoomsToTheRectangleAndKeepsTheOldSelection) {
    View->SetSelectionBase(pxsbBitmap);
    View->Select(5, 5, 8, 8);
    View->SetSelectionBase(pxsbClientArea);
    View->SetMouseInteract({miSelectZoom});
    Drag({10, 10}, {59, 29});
    // 50 x 20 picture pixels into 100 x 100: min(100 / 0.2, 100 / 0.5) = 200 %.
    EXPECT_DOUBLE_EQ(View->GetZoom(), 200);
    EXPECT_EQ(View->GetViewX(), 20);
    EXPECT_EQ(View->GetViewY(), 0);
    EXPECT_EQ(Points(), (std::vector<TPoint>{{5, 5}, {9, 5}, {9, 9}, {5, 9}}));
    EXPECT_EQ(Mask().GetPixel(8, 8), 1);
    EXPECT_EQ(Mask().GetPixel(20, 20), 0);
}

// The lasso follows the held button; the release fills it in.
TEST_F(PxImageViewMouse, TheLassoFollowsTheButton) {
    View->SetMouseInteract({miSelectLasso});
    Post(WM_LBUTTONDOWN, 10, 10, MK_LBUTTON);
    Post(WM_MOUSEMOVE, 40, 10, MK_LBUTTON);
    Post(WM_MOUSEMOVE, 25, 40, MK_LBUTTON);
    EXPECT_TRUE(View->GetMouseState().DrawingLasso);
    Post(WM_LBUTTONUP, 25, 40);
    EXPECT_FALSE(View->GetMouseState().DrawingPolygon);
    EXPECT_EQ(Points(), (std::vector<TPoint>{{10, 10}, {40, 10}, {25, 40}}));
    EXPECT_EQ(Mask().GetPixel(25, 20), 1);
    EXPECT_EQ(Mask().GetPixel(10, 30), 0);
}

// The magic wand by mouse: a click selects the similar area under it, Shift adds another.
TEST_F(PxImageViewMouse, TheMagicWandClicks) {
    SetPicture(View, 300, 300, [](int X, int) {
        return X < 30 ? 0xFF0000u : X < 60 ? 0x00FF00u : 0x0000FFu;
    });
    View->SetMouseInteract({miSelectMagicWand});
    ClickAt(10, 10);
    EXPECT_EQ(Mask().x1, 0);
    EXPECT_EQ(Mask().x2, 29);
    Post(WM_LBUTTONDOWN, 70, 10, MK_LBUTTON | MK_SHIFT);
    Post(WM_LBUTTONUP, 70, 10, MK_SHIFT);
    EXPECT_EQ(Mask().GetPixel(10, 10), 1);
    EXPECT_EQ(Mask().GetPixel(70, 10), 1);
    EXPECT_EQ(Mask().GetPixel(40, 10), 0);
    EXPECT_EQ(static_cast<TControl*>(View)->GetCursor(), Pximageview::crPxCross3);
}

// A handler that drops the selection in the middle of a drag, or switches the tools, leaves the view
// working: the drag ends quietly and the next one starts afresh.
TEST_F(PxImageViewMouse, HandlersThatDropTheSelectionMidDrag) {
    View->SetMouseInteract({miSelect});
    int calls = 0;
    View->SetOnSelectionChanging([&](TObject*) {
        if (++calls == 2) View->DeSelect();
    });
    Drag({10, 10}, {20, 20});
    Post(WM_LBUTTONDOWN, 30, 30, MK_LBUTTON);
    Post(WM_MOUSEMOVE, 40, 40, MK_LBUTTON);
    Post(WM_MOUSEMOVE, 45, 45, MK_LBUTTON);
    Post(WM_LBUTTONUP, 45, 45);
    EXPECT_FALSE(View->GetMouseState().InProgress());
    View->SetOnSelectionChanging(nullptr);
    View->SetOnSelectionChange([&](TObject*) { View->SetMouseInteract({miSelectPolygon}); });
    Drag({50, 50}, {60, 60});
    EXPECT_EQ(View->GetMouseInteract(), TPxMouseInteract{miSelectPolygon});
    View->SetOnSelectionChange(nullptr);
    ClickAt(10, 10);
    ClickAt(40, 10);
    EXPECT_EQ(View->GetPolySelCount(), 2);
}

} // namespace
} // namespace pximageview_mouse_test
