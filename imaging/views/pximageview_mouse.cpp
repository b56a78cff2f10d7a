// The single-image display control: the mouse tools (zoom clicks, dragging the picture, rectangle,
// ellipse, polygon, lasso and magic-wand selections, grips that resize and drag that moves a selection),
// scrolling while the pointer is outside the picture, the keys that change the cursor and the cursors.
#include "imaging/views/pximageview.h"

#include "platform/gui/forms.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <cstdlib>

using namespace Pximageview;

namespace {

// The zoom steps a click goes through below 100 %.
constexpr double ZoomSteps[] = {2, 5, 10, 25, 33, 50, 75, 100};

} // namespace

// ---------------------------------------------------------------------------------------------------
// Which tools are on

void TPxImageView::SetMouseInteract(TPxMouseInteract Value) {
    FParts.Mutate("SetMouseInteract", pcNone, [&](auto& parts) {
        if (Value == parts.State.Mouse.MouseInteract) return;
        // Leaving the polygon tool in the middle of a drawing closes the shape first; otherwise
        // DrawingPolygon would stay set under a tool that never ends it.
        if (parts.State.Mouse.DrawingPolygon && parts.State.Mouse.MouseInteract.Contains(miSelectPolygon)) {
            // A polygon left half-drawn ends where it was before the last click.
            AnimPolygonRemoveLastPoint(&parts.State.Selection.Polygon);
            FSelectionMask.Empty();
            EndSelect();
            parts.State.Mouse.DrawingPolygon = false;
            SelectionChanged();
        }
        // The tool switched on last decides what may stay on with it.
        const TPxMouseInteract added = Value - parts.State.Mouse.MouseInteract;
        // A rule names a newly added tool and the tools that may stay on beside it.
        struct TRule {
            TPxMouseInteractItem Added;
            TPxMouseInteract Keep;
        };
        static const TRule rules[] = {
            {miScroll, {miZoom, miScroll}},
            {miSelect, {miZoom, miSelect}},
            {miSelectPolygon, {miSelectPolygon}},
            {miSelectCircle, {miZoom, miSelectCircle}},
            {miSelectLasso, {miZoom, miSelectLasso}},
            {miSelectZoom, {miZoom, miSelectZoom}},
            {miZoom, {miZoom, miScroll, miSelect, miSelectCircle, miSelectZoom, miSelectLasso}},
            {miSelectMagicWand, {miSelectMagicWand}},
        };
        // The first rule in table order that matches decides, even if several tools were added
        // together. If tools were only switched off, no rule applies and Value is stored as given.
        for (const TRule& r : rules)
            if (added.Contains(r.Added)) {
                // Set intersection. With miZoom and miSelect on, adding miScroll keeps only miZoom
                // and miScroll, and miSelect drops out.
                Value *= r.Keep;
                break;
            }
        parts.State.Mouse.MouseInteract = Value;
    });
}

// ---------------------------------------------------------------------------------------------------
// Helpers

TPoint TPxImageView::ClampToPicture(int X, int Y) const {
    // The far bound is one past the last visible pixel: an offset of 50 and a width of 300 allow
    // 50 to 350. The maximum keeps the bounds in order, as std::clamp requires, should a visible
    // size be negative.
    const TPxViewLayout& l = GetLayout();
    return TPoint{std::clamp(X, l.OffsetX, std::max(l.OffsetX, l.OffsetX + l.VisibleWidth)),
                  std::clamp(Y, l.OffsetY, std::max(l.OffsetY, l.OffsetY + l.VisibleHeight))};
}

// Used while Alt is held: adjusts the pointer position relative to the last point of the polygon.
// A break as last entry means that a new sub-polygon has no point yet, so the position is returned
// unchanged.
TPoint TPxImageView::CastToLastPoint(int X, int Y) {
    const TPxAnimPolygon& p = FParts.State().Selection.Polygon;
    if (p.Points.empty() || p.IsBreak(p.Count() - 1)) return TPoint{X, Y};
    const TPoint& last = p.Points.back();
    int32_t x = X, y = Y;
    // Polygon points are kept in picture pixels and the pointer in client pixels, so the last
    // point is converted before the two are compared.
    Pxutils::_CastPolySelCC(XBmp2Scr(last.X), YBmp2Scr(last.Y), x, y);
    return TPoint{x, y};
}

void TPxImageView::DoSelectionChanging() {
    FParts.Fire(FParts.Events().OnSelectionChanging, "OnSelectionChanging", this);
}

void TPxImageView::DoSelectionChange() {
    FParts.Fire(FParts.Events().OnSelectionChange, "OnSelectionChange", this);
}

void TPxImageView::DoBeforeSelectionChange() {
    FParts.Fire(FParts.Events().OnBeforeSelectionChange, "OnBeforeSelectionChange", this);
}

// Returns the grip under the pointer: 0 to 3 for the corners in point order, 4 left, 5 right, 6
// top, 7 bottom, or -1 for none. MouseMoveFree picks its cursors by these numbers and
// SelectResizeEx receives them.
int32_t TPxImageView::GetResizingGrip(int32_t X, int32_t Y, TShiftState Shift) {
    const TPxAnimPolygon& p = FParts.State().Selection.Polygon;
    // Shift means adding to the selection, so no grip is offered then. IsRectangle also has to
    // hold because the code below reads four points.
    if (Shift.Contains(ssShift) || !p.Visible || !p.Sizeable || !p.IsRectangle() ||
        FParts.State().Mouse.DraggingRect)
        return -1;
    EnsureLayout();
    const int32_t s = FParts.State().Selection.Grips.HalfSize;
    // Corners are tested before the edges. A corner lies on two edges, and in the other order it
    // would be reported as one of them. A half size of 3 gives a square of 7 by 7 pixels.
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t px = XBmp2Scr(p.Points[size_t(i)].X), py = YBmp2Scr(p.Points[size_t(i)].Y);
        if (std::abs(X - px) <= s && std::abs(Y - py) <= s) return i;
    }
    const int32_t l = XBmp2Scr(p.Box.Left), r = XBmp2Scr(p.Box.Right);
    const int32_t t = YBmp2Scr(p.Box.Top), b = YBmp2Scr(p.Box.Bottom);
    // An edge is hit at a distance of less than 3 screen pixels. As the ends are converted to
    // screen positions first, the reach is the same at any zoom.
    if (Pxutils::_DistPoint2Seg(X, Y, l, t, l, b) < 3) return 4;
    if (Pxutils::_DistPoint2Seg(X, Y, r, t, r, b) < 3) return 5;
    if (Pxutils::_DistPoint2Seg(X, Y, l, t, r, t) < 3) return 6;
    if (Pxutils::_DistPoint2Seg(X, Y, l, b, r, b) < 3) return 7;
    return -1;
}

// Returns 0 when a press here would move the selection and -1 otherwise. While a shape is being
// drawn, or with Shift, the answer is -1, so the press goes to the drawing tool.
int32_t TPxImageView::GetMovingGrip(int32_t X, int32_t Y, TShiftState Shift) {
    if (Shift.Contains(ssShift) || FSelectionMask.IsEmpty() || FParts.State().Mouse.DraggingRect ||
        FParts.State().Mouse.DrawingPolygon || FParts.State().Mouse.DraggingEllipse)
        return -1;
    EnsureLayout();
    // The mask is asked and not the bounding box, so a gap inside an irregular selection does not
    // count as part of it.
    if (FSelectionMask.GetPixel(XScr2Bmp(X), YScr2Bmp(Y)) == 0) return -1;
    return FParts.State().Selection.Options.Contains(pxsoMoveable) ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------------
// Scrolling under the mouse

bool TPxImageView::MouseMoveScroll() {
    bool moved = false;
    // The flag is held for the length of the loop and released on each way out.
    const auto scrolling = FParts.Hold(KELVOR_PART(State.Mouse.ScrollingUnderMouse), true, "MouseMoveScroll");
    // Keeps scrolling for as long as the pointer is outside the picture and the view still moves.
    // The pointer is read from the system in each round, as the position of the original message
    // would soon be out of date.
    for (;;) {
        EnsureLayout();
        TPoint pointer;
        Windows::GetCursorPos(pointer);
        pointer = ScreenToClient(pointer);
        const TPxViewLayout& l = GetLayout();
        int32_t dx = 0, dy = 0;
        // The distance from the visible edge is the step, so the picture scrolls faster the
        // further out the pointer is. With 400 visible pixels and no offset, a pointer at 420
        // gives 420 - 399 = 21.
        if (pointer.X < l.OffsetX)
            dx = pointer.X - l.OffsetX;
        else if (pointer.X > l.OffsetX + l.VisibleWidth - 1)
            dx = pointer.X - (l.OffsetX + l.VisibleWidth - 1);
        if (pointer.Y < l.OffsetY)
            dy = pointer.Y - l.OffsetY;
        else if (pointer.Y > l.OffsetY + l.VisibleHeight - 1)
            dy = pointer.Y - (l.OffsetY + l.VisibleHeight - 1);
        if (dx == 0 && dy == 0) break;
        const int32_t oldX = GetViewX(), oldY = GetViewY();
        SetViewXY(oldX + dx, oldY + dy);
        // The real movement is measured, because SetViewXY limits the position and moves it to the
        // start of a picture pixel.
        const int32_t mx = GetViewX() - oldX, my = GetViewY() - oldY;
        // Without this exit a pointer resting outside the picture would keep the loop running for
        // ever at the scroll limit. A step too small for the zoom ends it too: at 400 %, 8 + 2
        // goes back to 8.
        if (mx == 0 && my == 0) break;
        moved = true;
        // What the drag measures from stays on the same picture point.
        FParts.Mutate("MouseMoveScroll", pcNone, [&](auto& p) {
            p.State.Mouse.Press.X -= mx;
            p.State.Mouse.Press.Y -= my;
        });
        SubMouseMoveScroll(mx, my);
    }
    return moved;
}

// Moves the remembered client positions along with the picture: when the view goes DX to the
// right, the picture point under them goes DX to the left.
void TPxImageView::SubMouseMoveScroll(int32_t DX, int32_t DY) {
    FParts.Mutate("SubMouseMoveScroll", pcNone, [&](auto& p) {
        p.State.Mouse.RubberEnd.X -= DX;
        p.State.Mouse.RubberEnd.Y -= DY;
        p.State.Mouse.PrevMove.X -= DX;
        p.State.Mouse.PrevMove.Y -= DY;
    });
}

// ---------------------------------------------------------------------------------------------------
// Press

void TPxImageView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TPxView::MouseDown(Button, Shift, X, Y);
    if (GetParent() != nullptr && CanFocus()) SetFocus();
    const TPxMouseInteract mi = FParts.State().Mouse.MouseInteract;
    // Buttons other than the left one matter only to the zoom tool, where a right click zooms out.
    if (Button != mbLeft && !mi.Contains(miZoom)) return;
    // For the length of this call the selection code takes its coordinates as client pixels; the
    // former setting returns when the scope ends.
    const auto base = FParts.Hold(KELVOR_PART(State.Selection.SelectionBase), pxsbClientArea, "MouseDown");
    // ClampToPicture and the grip tests below read the offsets and tables, so the layout must be
    // current.
    EnsureLayout();
    // The filter is saved before it may be switched off below. MouseUp puts it back when it finds
    // ZoomFilterSaved set.
    FParts.Set(KELVOR_PART(State.Mouse.SavedZoomFilter), FParts.Options().ZoomFilter, "MouseDown", pcNone);
    FParts.Set(KELVOR_PART(State.Mouse.ZoomFilterSaved), true, "MouseDown", pcNone);
    // The picture is drawn unfiltered (fast) while the button is down.
    if (!mi.Contains(miScroll) && FParts.Options().DelayZoomFilter)
        FParts.Set(KELVOR_PART(Options.ZoomFilter), rfNone, "MouseDown", pcNone);
    const TPoint p = ClampToPicture(X, Y);
    FParts.Mutate("MouseDown", pcNone, [&](auto& parts) {
        // All three points start at the press. MouseUp compares the release with Press to tell a
        // click from a drag.
        parts.State.Mouse.Press = parts.State.Mouse.PrevMove = parts.State.Mouse.RubberEnd = p;
    });
    // Dragging the picture is worked out from the view position at the press, so it is recorded
    // here.
    FParts.Set(KELVOR_PART(State.Mouse.PressViewX), GetViewX(), "MouseDown", pcNone);
    FParts.Set(KELVOR_PART(State.Mouse.PressViewY), GetViewY(), "MouseDown", pcNone);
    // The point count before the drag lets a Shift drag tell its own rectangle from the shapes
    // that were already there.
    FParts.Set(KELVOR_PART(State.Mouse.PressPolyCount), FParts.State().Selection.Polygon.Count(), "MouseDown",
               pcNone);
    if (Button == mbLeft) MouseDownSelect(Shift, p.X, p.Y);
    // The hand is shown only if there is something to scroll. MouseUp restores the cursor under
    // the same condition, so the two must be changed together.
    if (Button == mbLeft && mi.Contains(miScroll) && RequiresScrollBars()) SaveCursor(crPxHand);
}

// Starts the action of the one selection tool that matches first. It only sets flags and grips;
// the moves and the release act on them.
void TPxImageView::MouseDownSelect(TShiftState Shift, int X, int Y) {
    const TPxMouseInteract mi = FParts.State().Mouse.MouseInteract;
    if (mi.Contains(miSelectPolygon) || mi.Contains(miSelectLasso)) {
        DoBeforeSelectionChange();
        FParts.Set(KELVOR_PART(State.Mouse.MovingGrip), GetMovingGrip(X, Y, Shift), "MouseDownSelect",
                   pcNone);
        // A press on the existing selection starts to move it, so no point is added.
        if (FParts.State().Mouse.MovingGrip >= 0) return;
        TPoint p{X, Y};
        if (Shift.Contains(ssAlt)) p = CastToLastPoint(X, Y);
        // The first press of a new shape either opens a further sub-polygon after a break (Shift)
        // or drops the old selection. Later presses just add points, as DrawingPolygon is already
        // set.
        if (!FParts.State().Mouse.DrawingPolygon) {
            if (Shift.Contains(ssShift))
                AddSelBreakEx();
            else
                DeSelect();
        }
        AddSelPointEx(p.X, p.Y);
        FParts.Set(KELVOR_PART(State.Mouse.RubberEnd), p, "MouseDownSelect", pcNone);
        FParts.Set(KELVOR_PART(State.Mouse.DrawingPolygon), true, "MouseDownSelect", pcNone);
        // The lasso also sets DrawingPolygon. This flag tells the two apart, as a lasso ends with
        // the release of the button and a polygon with a double click.
        FParts.Set(KELVOR_PART(State.Mouse.DrawingLasso), mi.Contains(miSelectLasso), "MouseDownSelect",
                   pcNone);
        DoSelectionChanging();
    } else if (mi.Contains(miSelect)) {
        DoBeforeSelectionChange();
        FParts.Set(KELVOR_PART(State.Mouse.ResizingGrip), GetResizingGrip(X, Y, Shift), "MouseDownSelect",
                   pcNone);
        // The resizing grip has priority. The inner side of a rectangle's edge also lies on the
        // mask, so a moving test made first would take those presses away.
        if (FParts.State().Mouse.ResizingGrip < 0)
            FParts.Set(KELVOR_PART(State.Mouse.MovingGrip), GetMovingGrip(X, Y, Shift), "MouseDownSelect",
                       pcNone);
        if (FParts.State().Mouse.ResizingGrip < 0 && FParts.State().Mouse.MovingGrip < 0) {
            FParts.Set(KELVOR_PART(State.Mouse.DraggingRect), true, "MouseDownSelect", pcNone);
            DoSelectionChanging();
        }
        if (FParts.State().Mouse.ResizingGrip >= 0) {
            // The box at the press, inclusive, from which a drag with Alt keeps the proportions.
            const TRect& b = FParts.State().Selection.Polygon.Box;
            // Right and bottom of Box lie one past the last pixel: a box from 10 to 20 is kept as
            // 10 to 19.
            FParts.Set(KELVOR_PART(State.Mouse.PressBox), TRect{b.Left, b.Top, b.Right - 1, b.Bottom - 1},
                       "MouseDownSelect", pcNone);
        }
    } else if (mi.Contains(miSelectZoom)) {
        FParts.Set(KELVOR_PART(State.Mouse.DraggingRect), true, "MouseDownSelect", pcNone);
        DoSelectionChanging();
        // The zoom rectangle is drawn as a selection, so the real one is put aside here and
        // brought back by MouseUpSelect.
        SaveSelection();
    } else if (mi.Contains(miSelectCircle)) {
        DoBeforeSelectionChange();
        FParts.Set(KELVOR_PART(State.Mouse.MovingGrip), GetMovingGrip(X, Y, Shift), "MouseDownSelect",
                   pcNone);
        if (FParts.State().Mouse.MovingGrip < 0) {
            FParts.Set(KELVOR_PART(State.Mouse.DraggingEllipse), true, "MouseDownSelect", pcNone);
            // The outline is switched on at the press, before the first move has given the ellipse
            // any shape.
            FParts.Set(KELVOR_PART(State.Selection.Polygon.Visible), true, "MouseDownSelect", pcNone);
            DoSelectionChanging();
        }
    } else if (mi.Contains(miSelectMagicWand)) {
        DoBeforeSelectionChange();
        // Only the choice between moving and selecting is made here; the wand itself runs on
        // release.
        FParts.Set(KELVOR_PART(State.Mouse.MovingGrip), GetMovingGrip(X, Y, Shift), "MouseDownSelect",
                   pcNone);
    }
}

// ---------------------------------------------------------------------------------------------------
// Move

void TPxImageView::MouseMove(TShiftState Shift, int X, int Y) {
    TPxView::MouseMove(Shift, X, Y);
    const auto base = FParts.Hold(KELVOR_PART(State.Selection.SelectionBase), pxsbClientArea, "MouseMove");
    EnsureLayout();
    TPoint p = ClampToPicture(X, Y);
    const TPxMouseInteract mi = FParts.State().Mouse.MouseInteract;
    // With the mouse captured a button is down and the move belongs to a drag. It gets the
    // unclamped position, because dragging the picture needs it.
    if (GetMouseCapture()) {
        MouseMoveCaptured(Shift, X, Y);
    } else if ((!FParts.State().Mouse.DrawingPolygon || FParts.State().Mouse.DrawingLasso) &&
               !(mi * TPxMouseInteract{miSelect, miSelectPolygon, miSelectCircle, miSelectMagicWand,
                                       miSelectLasso})
                    .Empty()) {
        MouseMoveFree(Shift, p.X, p.Y);
    } else if (FParts.State().Mouse.DrawingPolygon) {
        // The rubber band follows the pointer (painting inverts it from its new end).
        if (Shift.Contains(ssAlt)) p = CastToLastPoint(p.X, p.Y);
        FParts.Set(KELVOR_PART(State.Mouse.RubberEnd), p, "MouseMove", pcNone);
        RedrawOutlines();
        DoSelectionChanging();
    }
    // The event is raised on each move over a selected pixel, not just on entering the selection.
    if (FSelectionMask.GetPixel(XScr2Bmp(p.X), YScr2Bmp(p.Y)) != 0)
        FParts.Fire(FParts.Events().OnMouseInSel, "OnMouseInSel", this);
    // Has to come last: MouseMoveCaptured measures the step of a moved selection from PrevMove,
    // which must still hold the previous position there.
    FParts.Mutate("MouseMove", pcNone,
                  [&](auto& parts) { parts.State.Mouse.RubberEnd = parts.State.Mouse.PrevMove = p; });
}

void TPxImageView::MouseMoveFree(TShiftState Shift, int X, int Y) {
    const int32_t g = GetResizingGrip(X, Y, Shift);
    // The event also reports -1, so a listener learns when the pointer is on no grip.
    FParts.Fire(FParts.Events().OnMouseInResizingGrip, "OnMouseInResizingGrip", this, g);
    switch (g) {
    case -1:
        // Inside a movable selection the move cursor is shown. Elsewhere the view's own cursor
        // comes back, which also ends a resize cursor set earlier.
        SetTempCursor(GetMovingGrip(X, Y, Shift) >= 0 ? crPxMove : FParts.State().Mouse.Cursor);
        break;
    // Corners 0 and 2 face each other, as do 1 and 3, so each pair shares one diagonal cursor.
    case 0:
    case 2:
        SetTempCursor(crPxMoveNWSE);
        break;
    case 1:
    case 3:
        SetTempCursor(crPxMoveNESW);
        break;
    case 4:
    case 5:
        SetTempCursor(crPxMoveWE);
        break;
    default:
        SetTempCursor(crPxMoveNS);
        break;
    }
}

// Carries on the drag begun by the press. The order of the tests matters, since the first state
// that applies takes the move.
void TPxImageView::MouseMoveCaptured(TShiftState Shift, int X, int Y) {
    const TPoint p = ClampToPicture(X, Y);
    const bool alt = Shift.Contains(ssAlt);
    if (FParts.State().Mouse.MouseInteract.Contains(miScroll)) {
        // Dragging the picture uses the pointer as it is, inside the picture or not.
        SetViewXY(FParts.State().Mouse.PressViewX + FParts.State().Mouse.Press.X - X,
                  FParts.State().Mouse.PressViewY + FParts.State().Mouse.Press.Y - Y);
    } else if (FParts.State().Mouse.ResizingGrip >= 0) {
        // Scrolling comes first, so that the shape below is formed with the view position the
        // picture finally has.
        MouseMoveScroll();
        // The returned grip is stored, so the next move goes on with whatever grip SelectResizeEx
        // reports.
        FParts.Set(KELVOR_PART(State.Mouse.ResizingGrip),
                   SelectResizeEx(FParts.State().Mouse.ResizingGrip, p.X, p.Y, alt), "MouseMoveCaptured",
                   pcNone);
        DoSelectionChanging();
    } else if (FParts.State().Mouse.MovingGrip >= 0) {
        if (FParts.State().Selection.Options.Contains(pxsoCanScroll)) MouseMoveScroll();
        // Scrolling may have moved the view, and the conversions below need the matching tables.
        EnsureLayout();
        // Both ends are converted and then subtracted. At 400 % a move from 7 to 9 crosses from
        // picture pixel 1 to 2 and counts as 1; converting the distance 2 would give 0, and slow
        // drags would never move anything.
        FParts.Set(KELVOR_PART(State.Mouse.MovingGrip),
                   SelectMoveEx(FParts.State().Mouse.MovingGrip,
                                XScr2Bmp(p.X) - XScr2Bmp(FParts.State().Mouse.PrevMove.X),
                                YScr2Bmp(p.Y) - YScr2Bmp(FParts.State().Mouse.PrevMove.Y)),
                   "MouseMove", pcNone);
        DoSelectionChanging();
    } else if (FParts.State().Mouse.DraggingRect) {
        MouseMoveScroll();
        if (Shift.Contains(ssShift)) {
            // Added to what was selected before the press: the rectangle replaces only its own
            // sub-polygon.
            if (FParts.State().Selection.Polygon.Count() > FParts.State().Mouse.PressPolyCount)
                FParts.Mutate("MouseMoveCaptured", pcNone,
                              [&](auto& parts) { AnimPolygonRemoveLast(&parts.State.Selection.Polygon); });
            // Example: with 5 points at the press, the first move appends a rectangle. Later moves
            // find more than 5, remove that rectangle and append the new one, so the first 5 stay.
            SelectEx(FParts.State().Mouse.Press.X, FParts.State().Mouse.Press.Y, p.X, p.Y, pxspAdd, alt);
        } else {
            SelectEx(FParts.State().Mouse.Press.X, FParts.State().Mouse.Press.Y, p.X, p.Y, pxspReplace, alt);
        }
        DoSelectionChanging();
    } else if (FParts.State().Mouse.DrawingPolygon) {
        MouseMoveScroll();
        EnsureLayout();
        FParts.Mutate("MouseMoveCaptured", pcNone, [&](auto& parts) {
            // Each move with the button down appends a point, which makes the freehand line.
            AnimPolygonAddPtEx(&parts.State.Selection.Polygon, XScr2Bmp(p.X), YScr2Bmp(p.Y));
        });
        RedrawOutlines();
        DoSelectionChanging();
    } else if (FParts.State().Mouse.DraggingEllipse) {
        DragEllipse(Shift, p.X, p.Y);
        DoSelectionChanging();
    }
}

// ---------------------------------------------------------------------------------------------------
// Release

void TPxImageView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TPxView::MouseUp(Button, Shift, X, Y);
    const auto base = FParts.Hold(KELVOR_PART(State.Selection.SelectionBase), pxsbClientArea, "MouseUp");
    EnsureLayout();
    const TPoint p = ClampToPicture(X, Y);
    const TPxMouseInteract mi = FParts.State().Mouse.MouseInteract;
    // Press and release at the same clamped point count as a click. With a selection tool also on,
    // the click only zooms and MouseUpSelect does not run.
    if (mi.Contains(miZoom) && p == FParts.State().Mouse.Press) {
        MouseUpZoom(Button, X, Y);
        // A lasso press has already set this flag, and a click that zooms must not leave a
        // half-begun shape behind.
        FParts.Set(KELVOR_PART(State.Mouse.DrawingPolygon), false, "MouseUp", pcNone);
    } else if (Button == mbLeft && mi.Contains(miScroll) && RequiresScrollBars()) {
        // The release applies its own position once more, as the pointer may have moved since the
        // last move message.
        SetViewXY(FParts.State().Mouse.PressViewX + FParts.State().Mouse.Press.X - X,
                  FParts.State().Mouse.PressViewY + FParts.State().Mouse.Press.Y - Y);
        RestoreCursor();
    } else if (Button == mbLeft) {
        MouseUpSelect(Shift, p.X, p.Y);
    }
    if (FParts.State().Mouse.MovingRect) {
        // The mask follows the moved rectangle.
        FSelectionMask.Empty();
        FParts.Set(KELVOR_PART(State.Mouse.MovingRect), false, "MouseUp", pcNone);
        EndSelect();
        SelectionChanged();
    }
    // The flag guards against a release without a recorded press, which would otherwise overwrite
    // the filter with an old value.
    if (FParts.State().Mouse.ZoomFilterSaved) {
        FParts.Set(KELVOR_PART(Options.ZoomFilter), FParts.State().Mouse.SavedZoomFilter, "MouseUp", pcNone);
        FParts.Set(KELVOR_PART(State.Mouse.ZoomFilterSaved), false, "MouseUp", pcNone);
    }
    FParts.Mutate("MouseUp", pcNone, [](auto& parts) {
        TPxViewMouse& mouse = parts.State.Mouse;
        // The drag ends here whichever branch ran. DrawingPolygon is left out on purpose: a
        // polygon goes on over many clicks until the double click.
        mouse.ResizingGrip = mouse.MovingGrip = -1;
        mouse.DraggingRect = mouse.DraggingEllipse = mouse.DrawingLasso = false;
    });
    RedrawOutlines();
}

// A left click goes up and a right click goes down one step. From 100 % up the step is 100, below
// it the table applies: 60 goes up to 75 and 40 goes down to 33.
void TPxImageView::MouseUpZoom(TMouseButton Button, int X, int Y) {
    const double zoom = GetZoom();
    double z = zoom;
    if (Button == mbLeft) {
        if (zoom >= 100) {
            z = zoom + 100;
        } else {
            // The search always succeeds, because the zoom is below 100 here and the table ends
            // with 100.
            z = *std::find_if(std::begin(ZoomSteps), std::end(ZoomSteps),
                              [zoom](double S) { return S > zoom; });
        }
        // The press may have set the hand cursor, and this branch runs in place of the one in
        // MouseUp that takes it back.
        if (FParts.State().Mouse.MouseInteract.Contains(miScroll)) RestoreCursor();
        if (GetOnZoomIn()) GetOnZoomIn()(this, z);
    } else if (Button == mbRight) {
        if (zoom >= 200) {
            z = zoom - 100;
        } else {
            // The table rises, so the last step below the zoom is the one that stays; 150 gives
            // 100. The start value 2 serves when no step is smaller.
            z = 2;
            for (double s : ZoomSteps)
                if (s < zoom) z = s;
        }
        if (GetOnZoomOut()) GetOnZoomOut()(this, z);
    }
    // At the lowest step, 2 %, nothing changes and the zoom is skipped, though the event above has
    // been raised.
    if (z != zoom) ZoomAt(X, Y, z);
}

void TPxImageView::MouseUpSelect(TShiftState Shift, int X, int Y) {
    const TPxMouseInteract mi = FParts.State().Mouse.MouseInteract;
    // Position and grips are read now, before the branches below clear the state they depend on.
    const bool atPress = TPoint{X, Y} == FParts.State().Mouse.Press;
    const bool noGrip = FParts.State().Mouse.ResizingGrip < 0 && FParts.State().Mouse.MovingGrip < 0;
    // A drag that made a shape fills it into the mask (added to the old one with Shift); a click
    // without a drag drops the selection.
    const auto finish = [&](bool Dragged) {
        if (atPress && noGrip) {
            DeSelect();
        } else if (Dragged) {
            if (!Shift.Contains(ssShift)) FSelectionMask.Empty();
            EndSelect();
        }
        // The grips are cleared before the notifications, so a handler no longer sees a drag in
        // progress.
        FParts.Mutate("MouseUpSelect", pcNone, [](auto& parts) {
            parts.State.Mouse.ResizingGrip = parts.State.Mouse.MovingGrip = -1;
        });
        SelectionChanged();
        DoSelectionChange();
        Update();
    };
    if (mi.Contains(miSelectZoom)) {
        // ZoomSelection needs the dragged rectangle, so it runs before the earlier selection is
        // restored.
        ZoomSelection();
        FParts.Set(KELVOR_PART(State.Mouse.DraggingRect), false, "MouseUpSelect", pcNone);
        RestoreSelection();
    } else if (mi.Contains(miSelect)) {
        // Taken before the flag is cleared. A selection that was only moved gives false and is not
        // filled into the mask again here.
        const bool dragged = FParts.State().Mouse.DraggingRect || FParts.State().Mouse.ResizingGrip >= 0;
        FParts.Set(KELVOR_PART(State.Mouse.DraggingRect), false, "MouseUpSelect", pcNone);
        finish(dragged);
    } else if (mi.Contains(miSelectCircle)) {
        const bool dragged = FParts.State().Mouse.DraggingEllipse;
        FParts.Set(KELVOR_PART(State.Mouse.DraggingEllipse), false, "MouseUpSelect", pcNone);
        finish(dragged);
    } else if (mi.Contains(miSelectLasso)) {
        const bool dragged = FParts.State().Mouse.DrawingLasso;
        // The lasso closes with the button, so both drawing flags end here, unlike those of the
        // polygon tool.
        FParts.Mutate("MouseUpSelect", pcNone, [](auto& parts) {
            parts.State.Mouse.DrawingLasso = parts.State.Mouse.DrawingPolygon = false;
        });
        finish(dragged);
    } else if (mi.Contains(miSelectPolygon)) {
        // The polygon itself is finished by a double click.
        if (FParts.State().Mouse.MovingGrip >= 0) {
            FParts.Set(KELVOR_PART(State.Mouse.MovingGrip), -1, "MouseUpSelect", pcNone);
            DoSelectionChange();
        }
        Update();
    } else if (mi.Contains(miSelectMagicWand)) {
        // A wand press on the existing selection was a move, so it must not select anew on
        // release.
        if (FParts.State().Mouse.MovingGrip < 0) {
            // The selection may take a while on a large picture, so the hourglass is shown until
            // it is done.
            SetTempCursor(crHourGlass);
            SelectMagicWand(X, Y, Shift.Contains(ssShift) ? pxspAdd : pxspReplace);
            SetTempCursor(FParts.State().Mouse.Cursor);
        } else {
            FParts.Set(KELVOR_PART(State.Mouse.MovingGrip), -1, "MouseUpSelect", pcNone);
        }
        DoSelectionChange();
        Update();
    }
}

void TPxImageView::WMLButtonDblClk(TWMMouse& Message) {
    InheritedMessage(Message.Message);
    // Only a polygon in progress ends with a double click; a lasso has its own end in
    // MouseUpSelect.
    if (!FParts.State().Mouse.DrawingPolygon || FParts.State().Mouse.DrawingLasso) return;
    // The double click's own press added a point: the polygon ends at the click before it.
    FParts.Mutate("WMLButtonDblClk", pcNone,
                  [&](auto& parts) { AnimPolygonRemoveLastPoint(&parts.State.Selection.Polygon); });
    // Without Shift the old mask is dropped before EndSelect fills the new shape in; with Shift
    // the two are joined.
    if (!Controls::KeysToShiftState(Message.Keys()).Contains(ssShift)) FSelectionMask.Empty();
    EndSelect();
    FParts.Set(KELVOR_PART(State.Mouse.DrawingPolygon), false, "WMLButtonDblClk", pcNone);
    SelectionChanged();
    Update();
    DoSelectionChange();
}

// ---------------------------------------------------------------------------------------------------
// Keys

void TPxImageView::KeyDown(uint16_t& Key, TShiftState Shift) {
    TPxView::KeyDown(Key, Shift);
    if (!Shift.Contains(ssShift)) return;
    // Tests the view's lasting cursor and not the one on display, so the repeats of a held key
    // give the same result.
    if (FParts.State().Mouse.Cursor == crPxCross3)
        SetTempCursor(crPxCross3Plus);
    else if (FParts.State().Mouse.Cursor == crPxCross2)
        SetTempCursor(crPxCross2Plus);
}

void TPxImageView::KeyUp(uint16_t& Key, TShiftState Shift) {
    TPxView::KeyUp(Key, Shift);
    // Releasing another key while Shift is still down leaves the plus cursor in place.
    if (!Shift.Contains(ssShift)) SetTempCursor(FParts.State().Mouse.Cursor);
}

void TPxImageView::CMWantSpecialKey(TMessage& Message) {
    InheritedMessage(Message);
    // The arrows, Home, End and the page keys are the view's own, not the form's to move the focus.
    if (Message.WParam >= VK_PRIOR && Message.WParam <= VK_DOWN) {
        // A nonzero result tells the form that the control wants this key for itself.
        Message.Result = 1;
        uint16_t key = uint16_t(Message.WParam);
        KeyUp(key, Controls::KeyDataToShiftState(int32_t(Message.LParam)));
    }
}

// ---------------------------------------------------------------------------------------------------
// Cursors

void TPxImageView::SetCursor(TCursor Value) {
    FParts.Mutate("SetCursor", pcNone, [&](auto& parts) {
        // Cursor is the lasting choice and TempCursor the one on display. SetTempCursor leaves
        // Cursor alone, so the tools can come back to it.
        parts.State.Mouse.Cursor = Value;
        SetTempCursor(Value);
    });
}

bool TPxImageView::CursorOverView() {
    if (!HandleAllocated()) return false;
    // During a capture the view owns the cursor even when the pointer has left its area.
    if (Controls::GetCaptureControl() == this) return true;
    TPoint p;
    Windows::GetCursorPos(p);
    return Types::PtInRect(GetClientRect(), ScreenToClient(p));
}

void TPxImageView::SetTempCursor(TCursor Value) {
    FParts.Mutate("SetTempCursor", pcNone, [&](auto& parts) {
        // The view's own cursors must be registered before the screen is asked for their handles
        // below.
        RegisterCursors();
        parts.State.Mouse.TempCursor = Value;
        TPxView::SetCursor(Value);
        // The platform would otherwise change the cursor only at the next mouse movement. The test
        // keeps the view from changing it while the pointer is over another control.
        if (Forms::Screen != nullptr && CursorOverView())
            Windows::SetCursor(Forms::Screen->GetCursors(Value));
    });
}

// Keeps the cursor on display for RestoreCursor. There is a single slot, so a second save before
// the restore replaces the first.
void TPxImageView::SaveCursor(TCursor Value) {
    FParts.Mutate("SaveCursor", pcNone, [&](auto& parts) {
        parts.State.Mouse.SavedCursor = parts.State.Mouse.TempCursor;
        SetTempCursor(Value);
    });
}

void TPxImageView::RestoreCursor() {
    FParts.Mutate("RestoreCursor", pcNone, [&](auto& parts) {
        // A saved crDefault counts as nothing saved, and the view's lasting cursor is used. The
        // slot is not cleared, so a second restore gives the same cursor again.
        SetTempCursor(parts.State.Mouse.SavedCursor == crDefault ? parts.State.Mouse.Cursor
                                                                 : parts.State.Mouse.SavedCursor);
    });
}
