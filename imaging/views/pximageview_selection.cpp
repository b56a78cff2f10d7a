// The single-image display control: the selection. Its polygon and the outline records it is drawn
// with, the programmatic selection operations (rectangle, ellipse, polygon, magic wand, move, resize,
// invert, copies) and the selection stream, which the processing component saves with its undo entries
// and the view keeps on its saved-selection stack.
#include "imaging/views/pximageview.h"

#include "imaging/core/pximageproc_dib.h"
#include "platform/gui/extctrls.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/typinfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

// Keeps a selection in two forms that have to agree: a polygon in picture coordinates for drawing
// and dragging, and a mask that says which pixels are selected. An operation usually converts its
// points with SelToBmp, rebuilds the polygon and has EndSelect draw it into the mask. EndSelect
// adds to the mask as it stands, so replacing a selection requires emptying the mask first. Two
// wand modes and the inversion work on the mask alone and leave no new polygon. SelectionChanged
// then has the picture rendered again, while RedrawOutlines serves changes to the outline only.
// Saving writes both forms, and loading replaces them together after its checks.
KELVOR_ENUM_TYPEINFO(TPxMouseInteractItem, "miZoom", "miScroll", "miSelect", "miSelectPolygon",
                     "miSelectCircle", "miSelectZoom", "miSelectMagicWand", "miSelectLasso")
KELVOR_ENUM_TYPEINFO(TPxSelectionOptionsItem, "pxsoAnimated", "pxsoSizeable", "pxsoMoveable", "pxsoFilled",
                     "pxsoCutBorders", "pxsoMarkOuter", "pxsoCanScroll")
KELVOR_ENUM_TYPEINFO(TPxSelOp, "pxspReplace", "pxspAdd")

using namespace Pximageview;

namespace {

// Writes the four bytes as they lie in memory; ReadSelInt reads them back in the same way, so the
// two must change together.
void WriteSelInt(TStream* Stream, int32_t Value) {
    Stream->WriteBuffer(&Value, sizeof Value);
}

int32_t ReadSelInt(TStream* Stream) {
    int32_t v = 0;
    Stream->ReadBuffer(&v, sizeof v);
    return v;
}

// The loader asks this before each group of reads, so a stream that is too short is turned down
// instead of being read past its end.
int64_t SelBytesLeft(TStream* Stream) {
    return Stream->GetSize() - Stream->GetPosition();
}

// The box of the polygon's points (breaks left out); empty when there are none.
TRect PointsBox(const TPxAnimPolygon& P) {
    TRect box;
    // The box starts from the first real point, not from zero, which would otherwise pull in the
    // origin: (5, 7) and (2, 9) give left 2, top 7, right 5, bottom 9.
    bool first = true;
    for (int32_t i = 0; i < P.Count(); ++i) {
        if (P.IsBreak(i)) continue;
        const TPoint& p = P.Points[size_t(i)];
        if (first) {
            box = TRect{p.X, p.Y, p.X, p.Y};
            first = false;
        } else {
            box.Left = std::min(box.Left, p.X);
            box.Top = std::min(box.Top, p.Y);
            box.Right = std::max(box.Right, p.X);
            box.Bottom = std::max(box.Bottom, p.Y);
        }
    }
    return box;
}

// The number of points an ellipse of these radii is drawn with: a quarter of the smaller
// circumference, at least 3.
int32_t EllipsePoints(int32_t RX, int32_t RY) {
    // Radii of 10 give a circumference of 62.8, cut to 62, and 62 >> 2 = 15 points. Radii of 1
    // give 6 >> 2 = 1, which is raised to 3, the fewest points that can enclose an area.
    const int64_t c = int64_t(System::Trunc(std::min(RX, RY) * 2 * std::numbers::pi));
    return int32_t(std::max<int64_t>(c >> 2, 3));
}

} // namespace

bool TPxAnimPolygon::IsRectangle() const {
    // A break counts as a point, so a rectangle to which a second sub-polygon was added is no
    // longer a rectangle here.
    if (Points.size() != 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        const TPoint& a = Points[i];
        const TPoint& b = Points[(i + 1) % 4];
        if (a == b) return false;
        // Even edges run one way, odd edges the other.
        const bool vertical = a.X == b.X, horizontal = a.Y == b.Y;
        if (!vertical && !horizontal) return false;
        const TPoint& c = Points[(i + 2) % 4];
        // The next edge must run the other way. For (0, 0), (4, 0), (4, 3), (0, 3) the edges are
        // horizontal, vertical, horizontal, vertical; the index wraps round, so the closing edge
        // is tested too.
        if (vertical == (b.X == c.X)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Outline records

TPxAnimPolygon* TPxImageView::AnimPolygonNew(TColor Color1, TColor Color2, bool Animated, bool Sizeable) {
    // The outline is held beside the parts; the change hands back nothing of them.
    TPxAnimPolygon* made = nullptr;
    FParts.Mutate("AnimPolygonNew", pcNone, [&] {
        auto p = std::make_unique<TPxAnimPolygon>();
        p->Color1 = Color1;
        p->Color2 = Color2;
        p->Animated = Animated;
        p->Sizeable = Sizeable;
        p->Visible = true;
        // The view keeps ownership through FOutlines. The raw pointer handed out is the caller's
        // handle and stays valid until AnimPolygonDel removes the outline.
        made = p.get();
        FOutlines.push_back(std::move(p));
        UpdateOutlineTimer();
        RedrawOutlines();
    });
    return made;
}

void TPxImageView::AnimPolygonDel(TPxAnimPolygon* Polygon) {
    FParts.Mutate("AnimPolygonDel", pcNone, [&] {
        // The outline is found by its address. A pointer that is not in the list, such as one
        // already deleted, changes nothing, because it is compared and not followed.
        const auto it = std::find_if(FOutlines.begin(), FOutlines.end(),
                                     [Polygon](const auto& P) { return P.get() == Polygon; });
        if (it == FOutlines.end()) return;
        FOutlines.erase(it);
        UpdateOutlineTimer();
        RedrawOutlines();
    });
}

// Hands out copies, so a caller can keep or change them without touching the outlines the view
// draws.
std::vector<TPxAnimPolygon> TPxImageView::GetOutlines() const {
    std::vector<TPxAnimPolygon> r;
    for (const auto& p : FOutlines)
        r.push_back(*p);
    return r;
}

// Removes the points and the box but keeps colours, visibility and the other settings. For the
// selection's polygon neither the Selected flag nor the mask is changed; callers see to those.
void TPxImageView::AnimPolygonClear(TPxAnimPolygon* Polygon) {
    FParts.Mutate("AnimPolygonClear", pcNone, [&] {
        if (Polygon == nullptr) return;
        Polygon->Points.clear();
        Polygon->Box = TRect{};
        RedrawOutlines();
    });
}

// Appends one point or break and keeps the box current without a scan of all points. It does not
// redraw, so a caller adding many points redraws once at the end.
void TPxImageView::AnimPolygonAddPtEx(TPxAnimPolygon* Polygon, int32_t X, int32_t Y) {
    FParts.Mutate("AnimPolygonAddPtEx", pcNone, [&](auto& parts) {
        if (Polygon == nullptr) return;
        std::vector<TPoint>& pts = Polygon->Points;
        // Storage grows in blocks of 64 points.
        if (pts.size() % 64 == 0) pts.reserve(pts.size() + 64);
        // True for an empty polygon and for one holding breaks alone: the box then has no real
        // point yet and must start from this one. The scan ends at the first real point, so it
        // stays short for a long polygon.
        const bool firstPoint = std::all_of(
            pts.begin(), pts.end(), [](const TPoint& p) { return p.X == SelBreak && p.Y == SelBreak; });
        pts.push_back(TPoint{X, Y});
        if (X != SelBreak || Y != SelBreak) {
            TRect& b = Polygon->Box;
            if (firstPoint) {
                b = TRect{X, Y, X, Y};
            } else {
                b.Left = std::min(b.Left, X);
                b.Top = std::min(b.Top, Y);
                b.Right = std::max(b.Right, X);
                b.Bottom = std::max(b.Bottom, Y);
            }
        }
        // Adding to the selection's own polygon marks the selection as existing. The polygon is
        // recognised by its address, so other outlines do not set the flag.
        if (Polygon == &parts.State.Selection.Polygon) parts.State.Selection.Selected = true;
    });
}

void TPxImageView::AnimPolygonAddPt(TPxAnimPolygon* Polygon, int32_t X, int32_t Y) {
    AnimPolygonAddPtEx(Polygon, X, Y);
    RedrawOutlines();
}

void TPxImageView::AnimPolygonAddBreak(TPxAnimPolygon* Polygon) {
    FParts.Mutate("AnimPolygonAddBreak", pcNone, [&] {
        // A break is added only after a real point, so this method creates neither a leading break
        // nor two in a row.
        if (Polygon == nullptr || Polygon->Points.empty() || Polygon->IsBreak(Polygon->Count() - 1)) return;
        AnimPolygonAddPtEx(Polygon, SelBreak, SelBreak);
    });
}

void TPxImageView::AnimPolygonRemoveLast(TPxAnimPolygon* Polygon) {
    FParts.Mutate("AnimPolygonRemoveLast", pcNone, [&] {
        if (Polygon == nullptr) return;
        // Searches backwards for the last break and cuts there. With A B C break D E the break is
        // at index 3, so A B C remain; if the polygon ends in a break, that break alone goes.
        int32_t i = Polygon->Count() - 1;
        while (i >= 0 && !Polygon->IsBreak(i))
            --i;
        // The break before the last sub-polygon goes with it; without one the polygon is empty.
        Polygon->Points.resize(size_t(std::max(i, 0)));
        Polygon->Box = PointsBox(*Polygon);
        RedrawOutlines();
    });
}

void TPxImageView::AnimPolygonRemoveLastPoint(TPxAnimPolygon* Polygon) {
    FParts.Mutate("AnimPolygonRemoveLastPoint", pcNone, [&] {
        if (Polygon == nullptr || Polygon->Points.empty()) return;
        Polygon->Points.pop_back();
        // A sub-polygon that has lost its last point must not leave its break behind: A B break C
        // becomes A B.
        while (!Polygon->Points.empty() && Polygon->IsBreak(Polygon->Count() - 1))
            Polygon->Points.pop_back();
        Polygon->Box = PointsBox(*Polygon);
        RedrawOutlines();
    });
}

// Moves an outline within a picture of the given size. Without CutBorders the move is shortened so
// that the shape stays whole; with it the shape may be pushed over the border and loses what lies
// beyond. For x from 10 to 20 and DX = -15, the first gives 0 to 10 and the second 0 to 5.
void TPxImageView::AnimPolygonMove(TPxAnimPolygon* Polygon, int32_t DX, int32_t DY, int32_t Width,
                                   int32_t Height, bool CutBorders) {
    FParts.Mutate("AnimPolygonMove", pcNone, [&] {
        if (Polygon == nullptr || (DX == 0 && DY == 0)) return;
        const TRect b = Polygon->Box;
        const auto adjust = [&] {
            if (b.Left + DX < 0) DX = -b.Left;
            if (b.Right + DX >= Width) DX = Width - b.Right;
            if (b.Top + DY < 0) DY = -b.Top;
            if (b.Bottom + DY >= Height) DY = Height - b.Bottom;
        };
        const auto leaves = [&] {
            return b.Left + DX >= Width || b.Top + DY >= Height || b.Right + DX <= 0 || b.Bottom + DY <= 0;
        };
        if (CutBorders) {
            // With cutting, the move is shortened only if the shape would leave the picture
            // completely; a partial exit is left to the clamp below.
            if (leaves()) adjust();
        } else {
            adjust();
            if (leaves()) return;
        }
        for (TPoint& p : Polygon->Points) {
            // A break must keep its exact value, since that value is what makes it a separator.
            if (p.X == SelBreak && p.Y == SelBreak) continue;
            p.X = std::clamp(p.X + DX, 0, std::max(Width, 0));
            p.Y = std::clamp(p.Y + DY, 0, std::max(Height, 0));
        }
        // The clamp may have changed the shape's size, so shifting the old box would not be
        // enough.
        Polygon->Box = PointsBox(*Polygon);
        RedrawOutlines();
    });
}

// ---------------------------------------------------------------------------------------------------
// Selection operations

TPoint TPxImageView::SelToBmp(int32_t X, int32_t Y) {
    if (FParts.State().Selection.SelectionBase == pxsbBitmap) return TPoint{X, Y};
    EnsureLayout();
    return TPoint{XScr2Bmp(X), YScr2Bmp(Y)};
}

TPoint TPxImageView::GetPolySel(int32_t Index) const {
    // An index out of range gives (0, 0), which is also a possible point, so callers should
    // compare with the count first.
    if (Index < 0 || Index >= FParts.State().Selection.Polygon.Count()) return TPoint{0, 0};
    return FParts.State().Selection.Polygon.Points[size_t(Index)];
}

void TPxImageView::StartSelectionPolygon(TPxSelOp Op) {
    // The flag is set here because clearing a polygon or adding a break to an empty one does not
    // set it. Adding to an empty polygon is treated as a replacement, as there is nothing to
    // separate.
    FParts.Set(KELVOR_PART(State.Selection.Selected), true, "StartSelectionPolygon", pcNone);
    if (Op == pxspAdd && !FParts.State().Selection.Polygon.Points.empty())
        FParts.Mutate("StartSelectionPolygon", pcNone,
                      [&](auto& parts) { AnimPolygonAddBreak(&parts.State.Selection.Polygon); });
    else
        FParts.Mutate("StartSelectionPolygon", pcNone,
                      [&](auto& parts) { AnimPolygonClear(&parts.State.Selection.Polygon); });
}

// The limits themselves are allowed, because a polygon's far edge lies one past the last pixel: at
// a width of 100, an x of 120 becomes 100 and not 99.
void TPxImageView::AppendClamped(int32_t X, int32_t Y, int32_t MaxX, int32_t MaxY) {
    FParts.Mutate("AppendClamped", pcNone, [&](auto& p) {
        AnimPolygonAddPtEx(&p.State.Selection.Polygon, std::clamp(X, 0, std::max(MaxX, 0)),
                           std::clamp(Y, 0, std::max(MaxY, 0)));
    });
}

void TPxImageView::Select(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TPxSelOp Op) {
    FParts.Mutate("Select", pcNone, [&] {
        // SelectEx only makes the polygon. EndSelect then draws it into the mask, which for a
        // replacement must be empty or the old pixels would remain selected.
        SelectEx(X1, Y1, X2, Y2, Op, false);
        if (Op == pxspReplace) FSelectionMask.Empty();
        EndSelect();
        SelectionChanged();
    });
}

bool TPxImageView::PictureIsEmpty() {
    return GetPxBitmap()->GetWidth() <= 0 || GetPxBitmap()->GetHeight() <= 0;
}

// Makes the rectangle's polygon without drawing it into the mask, so the caller must follow with
// EndSelect once the rectangle is final. Equal x or equal y coordinates do nothing.
void TPxImageView::SelectEx(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TPxSelOp Op, bool Square) {
    FParts.Mutate("SelectEx", pcNone, [&](auto& parts) {
        // A picture without pixels has nothing to select.
        if (X1 == X2 || Y1 == Y2 || PictureIsEmpty()) return;
        const TPoint a = SelToBmp(X1, Y1), b = SelToBmp(X2, Y2);
        X1 = a.X, Y1 = a.Y, X2 = b.X, Y2 = b.Y;
        StartSelectionPolygon(Op);
        if (Op == pxspReplace) FSelectionMask.Empty();
        // The signed width is reused, so the square follows the horizontal direction: from (50,
        // 40) to x = 30 the second y is 20. This comes before the clamp, so the picture's border
        // can still cut the square.
        if (Square) Y2 = Y1 + (X2 - X1);
        const int32_t w = GetPxBitmap()->GetWidth(), h = GetPxBitmap()->GetHeight();
        // The corners are first held to real pixels, 0 to w - 1, and the far one is moved out by
        // one afterwards. In a picture 100 wide, x from 20 to 150 becomes 20 to 99 and then 20 to
        // 100.
        X1 = std::clamp(X1, 0, std::max(w - 1, 0));
        X2 = std::clamp(X2, 0, std::max(w - 1, 0));
        Y1 = std::clamp(Y1, 0, std::max(h - 1, 0));
        Y2 = std::clamp(Y2, 0, std::max(h - 1, 0));
        // Sorting must come before the far corner is moved out, otherwise a rectangle given from
        // right to left would grow on the wrong side.
        if (X2 < X1) std::swap(X1, X2);
        if (Y2 < Y1) std::swap(Y1, Y2);
        // The far corner lies past the last selected pixel.
        ++X2;
        ++Y2;
        // Going round the corners in this order gives alternating edges, which IsRectangle
        // requires; moving and resizing as a rectangle depend on it.
        for (const TPoint& p : {TPoint{X1, Y1}, TPoint{X2, Y1}, TPoint{X2, Y2}, TPoint{X1, Y2}})
            AnimPolygonAddPtEx(&parts.State.Selection.Polygon, p.X, p.Y);
        ShowSelectionEx(true);
    });
}

// CX and CY are the centre, and Width and Height the full diameters. The ellipse becomes a polygon
// of EllipsePoints corners, each cut to whole pixels and held inside the picture.
void TPxImageView::SelectEllipse(int32_t CX, int32_t CY, int32_t Width, int32_t Height, TPxSelOp Op) {
    FParts.Mutate("SelectEllipse", pcNone, [&](auto& parts) {
        if (parts.State.Selection.SelectionBase == pxsbClientArea) {
            const TPoint c = SelToBmp(CX, CY);
            CX = c.X, CY = c.Y;
            // Sizes given in control pixels are scaled to the picture: 300 at a zoom of 200
            // percent is 150. A size that comes out as 0 selects nothing.
            Width = int32_t(System::Trunc(Width * 100.0 / GetZoom()));
            Height = int32_t(System::Trunc(Height * 100.0 / GetZoom()));
        }
        if (Width <= 0 || Height <= 0 || PictureIsEmpty()) return;
        StartSelectionPolygon(Op);
        const int32_t rx = Width / 2, ry = Height / 2;
        const int32_t n = EllipsePoints(rx, ry);
        const int32_t w = GetPxBitmap()->GetWidth(), h = GetPxBitmap()->GetHeight();
        for (int32_t i = 0; i < n; ++i) {
            const double t = 2 * std::numbers::pi * i / n;
            AppendClamped(int32_t(System::Trunc(std::cos(t) * rx + CX)),
                          int32_t(System::Trunc(std::sin(t) * ry + CY)), w, h);
        }
        // Must precede EndSelect, which adds to the mask. In add mode the old pixels are kept.
        if (Op == pxspReplace) FSelectionMask.Empty();
        EndSelect();
        SelectionChanged();
        ShowSelectionEx(true);
    });
}

// Rebuilds the ellipse from the press position at each mouse move. Only the polygon changes; the
// mask is not drawn here.
void TPxImageView::DragEllipse(TShiftState Shift, int X, int Y) {
    MouseMoveScroll();
    // The scrolling above can move the picture under the mouse, so the layout is refreshed before
    // positions are converted.
    EnsureLayout();
    if (!Shift.Contains(ssShift)) {
        FParts.Mutate("DragEllipse", pcNone,
                      [&](auto& parts) { AnimPolygonClear(&parts.State.Selection.Polygon); });
    } else {
        // Added to the selection before the press: the ellipse replaces only its own sub-polygon.
        if (FParts.State().Selection.Polygon.Count() > FParts.State().Mouse.PressPolyCount)
            FParts.Mutate("DragEllipse", pcNone,
                          [&](auto& parts) { AnimPolygonRemoveLast(&parts.State.Selection.Polygon); });
        FParts.Mutate("DragEllipse", pcNone,
                      [&](auto& parts) { AnimPolygonAddBreak(&parts.State.Selection.Polygon); });
    }
    // Both radii are measured in control pixels from the press, which is the centre, so the
    // distance counts the same in either direction. They are scaled to picture pixels after the
    // Alt rule has been applied.
    int32_t rx = std::abs(FParts.State().Mouse.Press.X - X), ry = std::abs(FParts.State().Mouse.Press.Y - Y);
    // With Alt a circle of the larger radius.
    if (Shift.Contains(ssAlt)) rx = ry = std::max(rx, ry);
    rx = int32_t(System::Trunc(rx * 100.0 / GetZoom()));
    ry = int32_t(System::Trunc(ry * 100.0 / GetZoom()));
    const int32_t n = EllipsePoints(rx, ry);
    const int32_t cx = XScr2Bmp(FParts.State().Mouse.Press.X), cy = YScr2Bmp(FParts.State().Mouse.Press.Y);
    const int32_t w = GetPxBitmap()->GetWidth(), h = GetPxBitmap()->GetHeight();
    for (int32_t i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * i / n;
        AppendClamped(int32_t(System::Trunc(std::cos(t) * rx + cx)),
                      int32_t(System::Trunc(std::sin(t) * ry + cy)), w, h);
    }
    RedrawOutlines();
}

// Selects the area around a seed pixel. Inclusive mode gets a polygon back and treats it like a
// drawn one; the other two modes write straight into the mask, with no polygon of their own.
void TPxImageView::SelectMagicWand(int32_t X, int32_t Y, TPxSelOp Op) {
    FParts.Mutate("SelectMagicWand", pcNone, [&](auto& parts) {
        const TPoint p = SelToBmp(X, Y);
        TPxBitmap* image = GetPxBitmap();
        const int32_t w = image->GetWidth(), h = image->GetHeight();
        // A seed on the column x = width or the row y = height lies outside the picture: nothing is
        // selected and the selection stays as it was.
        if (p.X < 0 || p.X >= w || p.Y < 0 || p.Y >= h) return;
        const TPxViewSelection& s = parts.State.Selection;
        switch (s.MagicWandMode) {
        case pxwInclusive: {
            const std::vector<TPoint> pts = Pximageproc::_MakeMagicWandPoints(
                image, p.X, p.Y, s.MagicWandMaxFilter, s.MagicWandTolerance);
            // When no points are found the existing selection is kept, which is why this test
            // comes before anything is cleared.
            if (pts.empty()) break;
            parts.State.Selection.Selected = true;
            if (Op == pxspAdd && !s.Polygon.Points.empty()) {
                AnimPolygonAddBreak(&parts.State.Selection.Polygon);
            } else {
                AnimPolygonClear(&parts.State.Selection.Polygon);
                FSelectionMask.Empty();
            }
            for (const TPoint& q : pts)
                AppendClamped(q.X, q.Y, w, h);
            if (Op == pxspReplace) FSelectionMask.Empty();
            EndSelect();
            ShowSelectionEx(true);
            break;
        }
        case pxwExclusive:
        case pxwGlobal:
            // In add mode the mask is handed over with its present pixels; only a replacement
            // empties it first.
            if (Op == pxspReplace) {
                AnimPolygonClear(&parts.State.Selection.Polygon);
                FSelectionMask.Empty();
            }
            if (s.MagicWandMode == pxwExclusive)
                Pximageproc::_MakeMagicWandPointsEx(image, p.X, p.Y, s.MagicWandMaxFilter,
                                                    s.MagicWandTolerance, &FSelectionMask);
            else
                Pximageproc::_MakeMagicWandPointsEx2(image, p.X, p.Y, s.MagicWandTolerance, &FSelectionMask);
            // There may be no polygon to go by, so the mask alone decides whether a selection
            // exists.
            parts.State.Selection.Selected = !FSelectionMask.IsEmpty();
            ShowSelectionEx(true);
            break;
        }
        SelectionChanged();
    });
}

void TPxImageView::AddSelPoint(int32_t X, int32_t Y) {
    FParts.Mutate("AddSelPoint", pcNone, [&](auto& parts) {
        AddSelPointEx(X, Y);
        // Fewer than three points enclose no area, so the mask waits until then. From the third on
        // it is emptied and drawn again from the whole polygon, because each new point moves the
        // closing edge. Breaks count as points here.
        if (parts.State.Selection.Polygon.Count() > 2) {
            FSelectionMask.Empty();
            EndSelect();
        }
        SelectionChanged();
    });
}

// Adds the point to the polygon and shows it, but leaves the mask alone; AddSelPoint does the
// rest.
void TPxImageView::AddSelPointEx(int32_t X, int32_t Y) {
    FParts.Mutate("AddSelPointEx", pcNone, [&] {
        if (PictureIsEmpty()) return;
        const TPoint p = SelToBmp(X, Y);
        AppendClamped(p.X, p.Y, GetPxBitmap()->GetWidth(), GetPxBitmap()->GetHeight());
        ShowSelectionEx(true);
    });
}

void TPxImageView::AddSelBreak() {
    FParts.Mutate("AddSelBreak", pcNone, [&] { AddSelBreakEx(); });
}

void TPxImageView::AddSelBreakEx() {
    FParts.Mutate("AddSelBreakEx", pcNone,
                  [&](auto& parts) { AnimPolygonAddBreak(&parts.State.Selection.Polygon); });
}

// Draws all sub-polygons into the mask, on top of what it already holds. If the mask is still
// empty afterwards, the polygon covered no pixel, and both the flag and the polygon are dropped so
// that no outline stands without a selection.
void TPxImageView::EndSelect() {
    FParts.Mutate("EndSelect", pcNone, [&](auto& parts) {
        const TPxAnimPolygon& p = parts.State.Selection.Polygon;
        FSelectionMask.DrawPolygon(1, p.Points.data(), p.Count());
        if (FSelectionMask.IsEmpty()) {
            parts.State.Selection.Selected = false;
            AnimPolygonClear(&parts.State.Selection.Polygon);
        }
    });
}

// Drops the selection and also ends whatever the mouse was doing with it: every state that
// InProgress tests is reset, so the selection bounds come from the mask again and the tool's
// normal cursor returns.
void TPxImageView::DeSelect() {
    FParts.Mutate("DeSelect", pcNone, [&](auto& parts) {
        if (parts.State.Selection.Selected) {
            parts.State.Selection.Selected = false;
            HideSelectionEx(true);
        }
        AnimPolygonClear(&parts.State.Selection.Polygon);
        FSelectionMask.Empty();
        parts.State.Mouse.DrawingPolygon = parts.State.Mouse.DrawingLasso = parts.State.Mouse.DraggingRect =
            parts.State.Mouse.DraggingEllipse = false;
        parts.State.Mouse.MovingRect = false;
        parts.State.Mouse.ResizingGrip = parts.State.Mouse.MovingGrip = -1;
        SetTempCursor(parts.State.Mouse.Cursor);
        SelectionChanged();
    });
}

void TPxImageView::InvertSelection() {
    FParts.Mutate("InvertSelection", pcNone, [&](auto& parts) {
        // The polygon would still describe the old area, so it goes, and the inverted mask alone
        // says what is selected.
        AnimPolygonClear(&parts.State.Selection.Polygon);
        ShowSelectionEx(true);
        FSelectionMask.Negative();
        SelectionChanged();
    });
}

// Moves the selection by a distance in picture pixels and returns the grip unchanged.
int32_t TPxImageView::SelectMoveEx(int32_t Grip, int32_t DX, int32_t DY) {
    return FParts.Mutate("SelectMoveEx", pcNone, [&](auto& parts) {
        const bool cut = parts.State.Selection.Options.Contains(pxsoCutBorders);
        parts.State.Mouse.MovingRect = parts.State.Selection.Polygon.IsRectangle();
        // A rectangle moves as a polygon and its mask follows at the release; any other selection moves
        // its mask, which may shorten the move.
        if (!parts.State.Mouse.MovingRect) FSelectionMask.TranslateBitmap(DX, DY, cut);
        if (DX != 0 || DY != 0) {
            AnimPolygonMove(&parts.State.Selection.Polygon, DX, DY, GetPxBitmap()->GetWidth(),
                            GetPxBitmap()->GetHeight(), cut);
            RedrawOutlines();
            // A rectangle's mask has not moved yet, so the rendered picture is still right and the
            // outline alone is redrawn.
            if (!parts.State.Mouse.MovingRect) SelectionChanged();
        }
        return Grip;
    });
}

void TPxImageView::MoveSelection(int32_t DX, int32_t DY) {
    FParts.Mutate("MoveSelection", pcNone, [&] { SelectMoveEx(0, DX, DY); });
}

// Moves one grip of a rectangular selection to a point and returns the grip now being dragged,
// which can differ from the one passed in. Grips 0 to 3 are the corners from top left clockwise;
// 4, 5, 6 and 7 are the left, right, top and bottom sides. Any other shape is left as it is. Only
// the polygon is rebuilt, not the mask.
int32_t TPxImageView::SelectResizeEx(int32_t Grip, int32_t X, int32_t Y, bool KeepAspect) {
    return FParts.Mutate("SelectResizeEx", pcNone, [&](auto& parts) {
        if (!parts.State.Selection.Polygon.IsRectangle()) return Grip;
        const TPoint p = SelToBmp(X, Y);
        int32_t x = p.X, y = p.Y;
        if (KeepAspect) {
            // The side the user does not drag follows the box's proportions at the press.
            const TRect& o = parts.State.Mouse.PressBox;
            // The proportions come from the box at the press and not from the current one, so
            // rounding does not add up over a long drag.
            const double hTerm = double(o.Bottom) - o.Top + 1, wTerm = double(o.Right) - o.Left + 1;
            if (hTerm == 0 || wTerm == 0) return Grip;
            const double f = wTerm / hTerm;
            const auto round = [](double V) { return int32_t(System::Round(V)); };
            switch (Grip) {
            case 0:
            case 4:
                // A press box from (10, 10) to (29, 19) has f = 20 / 10 = 2. Dragging the left
                // side to x = 0 gives y = 19 + 1 + (0 - 29 - 1) / 2 = 5, so the top moves along
                // with the left side.
                y = round(o.Bottom + 1 + (x - o.Right - 1) / f);
                // A side grip moves one edge only. To keep the proportions two must move, so the
                // side is handled as a corner from here on.
                Grip = 0;
                break;
            case 1:
                y = round(o.Bottom + (o.Left - x - 1) / f);
                break;
            case 2:
            case 5:
                y = round(o.Top - 1 + (x - o.Left + 1) / f);
                Grip = 2;
                break;
            case 3:
                y = round(o.Top + 1 + (o.Right - x + 1) / f);
                break;
            case 6:
                x = round(o.Right + 1 + f * (y - o.Bottom - 1));
                Grip = 0;
                break;
            case 7:
                x = round(o.Left - 1 + f * (y - o.Top + 1));
                Grip = 2;
                break;
            default:
                break;
            }
        }
        // Right and bottom edges lie one past the last selected pixel: a grip dropped on pixel 39
        // puts the edge at 40.
        if (Grip == 1 || Grip == 2 || Grip == 5) ++x;
        if (Grip == 2 || Grip == 3 || Grip == 7) ++y;
        TRect b = parts.State.Selection.Polygon.Box;
        // An edge dropped exactly on the opposite one is set one pixel off, because a box of no
        // width would not pass IsRectangle and could not be resized further.
        if (Grip == 0 || Grip == 3 || Grip == 4) b.Left = x == b.Right ? x - 1 : x;
        if (Grip == 1 || Grip == 2 || Grip == 5) b.Right = x == b.Left ? x + 1 : x;
        if (Grip == 0 || Grip == 1 || Grip == 6) b.Top = y == b.Bottom ? y - 1 : y;
        if (Grip == 2 || Grip == 3 || Grip == 7) b.Bottom = y == b.Top ? y + 1 : y;
        // A grip dragged past the opposite side becomes the grip of that side.
        static constexpr int32_t mirrorX[8] = {1, 0, 3, 2, 5, 4, 6, 7};
        static constexpr int32_t mirrorY[8] = {3, 2, 1, 0, 4, 5, 7, 6};
        // If the left side of a box from 10 to 20 is dragged to 25, Right is less than Left and
        // grip 4 becomes 5, the right side; the box then runs from 20 to 25. A corner crossing
        // both ways passes through both tables, so 0 becomes 1 and then 2.
        if (Grip >= 0 && Grip < 8 && b.Right < b.Left) Grip = mirrorX[Grip];
        if (Grip >= 0 && Grip < 8 && b.Bottom < b.Top) Grip = mirrorY[Grip];
        const int32_t w = GetPxBitmap()->GetWidth(), h = GetPxBitmap()->GetHeight();
        int32_t x1 = std::clamp(std::min(b.Left, b.Right), 0, w),
                x2 = std::clamp(std::max(b.Left, b.Right), 0, w);
        int32_t y1 = std::clamp(std::min(b.Top, b.Bottom), 0, h),
                y2 = std::clamp(std::max(b.Top, b.Bottom), 0, h);
        if (x2 < x1) std::swap(x1, x2);
        if (y2 < y1) std::swap(y1, y2);
        AnimPolygonClear(&parts.State.Selection.Polygon);
        for (const TPoint& q : {TPoint{x1, y1}, TPoint{x2, y1}, TPoint{x2, y2}, TPoint{x1, y2}})
            AnimPolygonAddPtEx(&parts.State.Selection.Polygon, q.X, q.Y);
        ShowSelectionEx(true);
        return Grip;
    });
}

// Makes the outline visible without changing what is selected. The flag is set before the timer
// and the redraw, so that both go by the new state.
void TPxImageView::ShowSelectionEx(bool Redraw) {
    FParts.Mutate("ShowSelectionEx", pcNone, [&](auto& parts) {
        parts.State.Selection.Polygon.Visible = true;
        UpdateOutlineTimer();
        if (Redraw) RedrawOutlines();
    });
}

// Hides the outline only; the polygon, the mask and the Selected flag stay, so ShowSelectionEx can
// bring it back.
void TPxImageView::HideSelectionEx(bool Repaint) {
    FParts.Mutate("HideSelectionEx", pcNone, [&](auto& parts) {
        parts.State.Selection.Polygon.Visible = false;
        UpdateOutlineTimer();
        if (Repaint && GetViewState().LockPaint == 0) RedrawOutlines();
    });
}

void TPxImageView::SetVisibleSelection(bool Value) {
    FParts.Mutate("SetVisibleSelection", pcNone, [&] {
        if (Value)
            ShowSelectionEx(true);
        else
            HideSelectionEx(true);
        Update();
    });
}

void TPxImageView::SetSelectionOptions(TPxSelectionOptions Value) {
    FParts.Mutate("SetSelectionOptions", pcNone, [&](auto& parts) {
        if (parts.State.Selection.Options == Value) return;
        parts.State.Selection.Options = Value;
        // The polygon has its own copies of these two options for drawing, and they must change
        // with the set.
        parts.State.Selection.Polygon.Animated = Value.Contains(pxsoAnimated);
        parts.State.Selection.Polygon.Sizeable = Value.Contains(pxsoSizeable);
        UpdateOutlineTimer();
        Update();
    });
}

void TPxImageView::SetSelColor1(TColor Value) {
    FParts.Mutate("SetSelColor1", pcNone, [&](auto& parts) {
        if (parts.State.Selection.SelColor1 == Value) return;
        // The colour is stored with the selection and again in its polygon; both are written
        // together so that they stay equal.
        parts.State.Selection.SelColor1 = parts.State.Selection.Polygon.Color1 = Value;
        RedrawOutlines();
    });
}

void TPxImageView::SetSelColor2(TColor Value) {
    FParts.Mutate("SetSelColor2", pcNone, [&](auto& parts) {
        if (parts.State.Selection.SelColor2 == Value) return;
        parts.State.Selection.SelColor2 = parts.State.Selection.Polygon.Color2 = Value;
        RedrawOutlines();
    });
}

void TPxImageView::SetSelectionGripStyle(TColor PenColor, TColor FillColor, TBrushStyle BrushStyle,
                                         int32_t HalfSize, bool Extended) {
    FParts.Mutate("SetSelectionGripStyle", pcNone, [&](auto& parts) {
        parts.State.Selection.Grips = TPxGripStyle{PenColor, FillColor, BrushStyle, HalfSize, Extended};
        RedrawOutlines();
    });
}

// During a drag the bounds come from the polygon's box, since the mask may lag behind; otherwise
// they come from the mask, which also covers selections without a polygon.
int32_t TPxImageView::GetSelX1() {
    return FParts.State().Mouse.InProgress() ? FParts.State().Selection.Polygon.Box.Left : FSelectionMask.x1;
}

int32_t TPxImageView::GetSelY1() {
    return FParts.State().Mouse.InProgress() ? FParts.State().Selection.Polygon.Box.Top : FSelectionMask.y1;
}

int32_t TPxImageView::GetSelX2() {
    // The box's right edge lies one past the last pixel while the mask's x2 is that pixel, so one
    // is taken off: a box ending at 20 gives 19 either way.
    return FParts.State().Mouse.InProgress() ? FParts.State().Selection.Polygon.Box.Right - 1
                                             : FSelectionMask.x2;
}

int32_t TPxImageView::GetSelY2() {
    return FParts.State().Mouse.InProgress() ? FParts.State().Selection.Polygon.Box.Bottom - 1
                                             : FSelectionMask.y2;
}

bool TPxImageView::IsPointInsideSelection(int32_t X, int32_t Y) {
    const TPoint p = SelToBmp(X, Y);
    // The mask decides and not the polygon, so wand and inverted selections are answered correctly
    // too.
    return FSelectionMask.GetPixel(p.X, p.Y) != 0;
}

void TPxImageView::ZoomSelection() {
    if (!FParts.State().Selection.Selected) return;
    // The bounds are read before DeSelect empties the mask and the polygon they come from.
    const int32_t x1 = GetSelX1(), y1 = GetSelY1();
    const int32_t w = GetSelX2() - x1 + 1, h = GetSelY2() - y1 + 1;
    if (x1 < 0 || y1 < 0 || w < 2 || h < 2) return;
    DeSelect();
    // The smaller ratio lets the whole selection fit. For a control of 800 by 600 and a selection
    // of 200 by 100, the height allows 600 percent and the width 400, so 400 is asked for.
    SetZoom(std::min(GetHeight() / (h / 100.0), GetWidth() / (w / 100.0)));
    // The zoom is read back, because the view need not have taken the exact value asked for.
    const double z = GetZoom() / 100;
    EnsureLayout();
    // Scrolls so that the selection is centred. At zoom 4 with x1 = 50, w = 200 and a client width
    // of 800, the view starts at 200 - (800 - 800) / 2 = 200.
    SetViewXY(int32_t(System::Trunc(x1 * z)) - (GetClientWidth() - int32_t(System::Trunc(w * z))) / 2,
              int32_t(System::Trunc(y1 * z)) - (GetClientHeight() - int32_t(System::Trunc(h * z))) / 2);
}

// Copies the selected part into Target, sized to the mask's box and in the picture's own format.
// Without a selection Target is left untouched.
void TPxImageView::CopySelectionToPxBitmap(TPxBitmap* Target) {
    if (Target == nullptr) return;
    if (FParts.State().Mouse.DraggingRect || FParts.State().Mouse.ResizingGrip >= 0 ||
        FParts.State().Mouse.MovingRect) {
        // The mask has not caught up with the rectangle being dragged.
        FSelectionMask.Empty();
        EndSelect();
    }
    if (FSelectionMask.IsEmpty()) return;
    TPxBitmap* image = GetPxBitmap();
    // Both ends of the mask's box are selected pixels, hence the added one: 10 to 19 is ten wide.
    const int32_t w = FSelectionMask.x2 - FSelectionMask.x1 + 1,
                  h = FSelectionMask.y2 - FSelectionMask.y1 + 1;
    Target->Allocate(w, h, image->GetPixelFormat());
    FSelectionMask.CopyPxBitmap(Target, image, true, false, false);
}

void TPxImageView::CopySelectionToBitmap(TBitmap* Bitmap) {
    if (Bitmap == nullptr) return;
    const TPxPixelFormat f = GetPxBitmap()->GetPixelFormat();
    // Other pixel formats are not copied, and Bitmap then stays as it was.
    if (f != px1g && f != px24RGB) return;
    TPxBitmap part;
    CopySelectionToPxBitmap(&part);
    if (part.GetWidth() == 0) return;
    Bitmap->SetPixelFormat(f == px1g ? pf1bit : pf24bit);
    part.CopyToTBitmap(Bitmap);
}

// Copies the selection, or the whole picture if nothing is selected, into another view, an image
// control's bitmap or a plain bitmap. Any other kind of target is ignored.
void TPxImageView::AssignSelTo(TPersistent* Target) {
    TBitmap* bitmap = nullptr;
    if (auto* image = dynamic_cast<TImage*>(Target))
        bitmap = image->GetPicture()->GetBitmap();
    else
        bitmap = dynamic_cast<TBitmap*>(Target);
    if (auto* view = dynamic_cast<TPxImageView*>(Target)) {
        if (FSelectionMask.IsEmpty())
            view->GetPxBitmap()->Assign(GetPxBitmap());
        else
            CopySelectionToPxBitmap(view->GetPxBitmap());
        view->SetBackGround(GetBackground());
        view->SetDPI(GetDpiX(), GetDpiY());
        view->Update();
        view->ImageChange();
    } else if (bitmap != nullptr) {
        if (FSelectionMask.IsEmpty())
            GetPxBitmap()->CopyToTBitmap(bitmap);
        else
            CopySelectionToBitmap(bitmap);
        bitmap->SetModified(true);
    }
}

void TPxImageView::SetSelectedAreaAlpha(uint8_t Alpha) {
    FParts.Mutate("SetSelectedAreaAlpha", pcNone, [&] {
        TPxBitmap* image = GetPxBitmap();
        TPxBitmap* alpha = image->GetAlphaChannel();
        // No selection means the whole picture here, unlike in SetSelectedPixelsColor, which then
        // colours nothing.
        if (FSelectionMask.IsEmpty()) {
            alpha->Fill(Alpha);
        } else {
            // The mask's box limits the search to the rows that can hold selected pixels, and the
            // channel's own size keeps the loops inside it.
            for (int32_t y = FSelectionMask.y1; y <= FSelectionMask.y2 && y < alpha->GetHeight(); ++y)
                for (int32_t x = FSelectionMask.x1; x <= FSelectionMask.x2 && x < alpha->GetWidth(); ++x)
                    if (FSelectionMask.GetPixel(x, y) != 0) image->SetAlpha(x, y, Alpha);
        }
        Update();
    });
}

void TPxImageView::SetSelectedPixelsColor(TRGB Color) {
    FParts.Mutate("SetSelectedPixelsColor", pcNone, [&] {
        TPxBitmap* image = GetPxBitmap();
        // Only 24-bit pictures are coloured, because the pixels are written directly in that
        // format.
        if (image->GetPixelFormat() == px24RGB && !FSelectionMask.IsEmpty()) {
            for (int32_t y = FSelectionMask.y1; y <= FSelectionMask.y2 && y < image->GetHeight(); ++y)
                for (int32_t x = FSelectionMask.x1; x <= FSelectionMask.x2 && x < image->GetWidth(); ++x)
                    if (FSelectionMask.GetPixel(x, y) != 0) image->SetPixels_ie24RGB(x, y, Color);
        }
        Update();
    });
}

void TPxImageView::CopyFromPolygon(TBitmap* Bitmap, const TPoint* Points, int32_t Count,
                                   const TPoint& Position) {
    FParts.Mutate("CopyFromPolygon", pcNone, [&] {
        TBitmap* legacy = GetFBitmap();
        // A missing bitmap, missing points or a count below 1 ends the call before anything is
        // drawn or updated.
        if (Bitmap == nullptr || Points == nullptr || Count <= 0 || legacy == nullptr) return;
        Pximageproc::_CopyPolygonToPoint(Bitmap, Points, Count, Position, legacy);
        Update();
    });
}

void TPxImageView::CopyToPolygon(TBitmap* Bitmap, const TPoint* Points, int32_t Count,
                                 const TPoint& Position) {
    TBitmap* legacy = GetFBitmap();
    if (Bitmap == nullptr || Points == nullptr || Count <= 0 || legacy == nullptr) return;
    Pximageproc::_CopyPointToPolygon(legacy, Points, Count, Position, Bitmap);
}

// Keeps the mask the same size as the picture. If the size has not changed the selection survives,
// even when the pixels are different; otherwise it is dropped and an empty 1-bit mask of the new
// size is made.
void TPxImageView::SelectionFollowsPicture() {
    TPxBitmap* image = GetPxBitmap();
    if (FSelectionMask.GetWidth() == image->GetWidth() && FSelectionMask.GetHeight() == image->GetHeight())
        return;
    // A selection is made on the picture: one of a new size starts without it.
    FParts.Mutate("SelectionFollowsPicture", pcNone, [](auto& p) {
        p.State.Selection.Selected = false;
        p.State.Selection.Polygon.Points.clear();
        p.State.Selection.Polygon.Box = TRect{};
        p.State.Selection.Polygon.Visible = false;
    });
    FSelectionMask.AllocateBits(image->GetWidth(), image->GetHeight(), 1);
    UpdateOutlineTimer();
}

void TPxImageView::SelectionChanged() {
    // The mask's look (filled, outer area marked) is part of the rendered picture.
    RenderChanged();
}

// ---------------------------------------------------------------------------------------------------
// The selection stream

// Mask width and height, the polygon's point count and points, the polygon's box, the selection
// flag, the mask's bit count and box, its Full flag, then the mask rows as they lie in memory.
void TPxImageView::SaveSelectionToStream(TStream* Stream) {
    // LoadSelectionFromStream reads the fields in exactly this order, and nothing in the stream
    // names them, so a change here needs the same change there. The fixed fields take 50 bytes and
    // each point 8, so a rectangle needs 82 bytes before the mask rows.
    WriteSelInt(Stream, FSelectionMask.GetWidth());
    WriteSelInt(Stream, FSelectionMask.GetHeight());
    WriteSelInt(Stream, GetPolySelCount());
    for (const TPoint& p : FParts.State().Selection.Polygon.Points) {
        WriteSelInt(Stream, p.X);
        WriteSelInt(Stream, p.Y);
    }
    const TRect& b = FParts.State().Selection.Polygon.Box;
    for (int32_t v : {b.Left, b.Top, b.Right, b.Bottom})
        WriteSelInt(Stream, v);
    const uint8_t selected = FParts.State().Selection.Selected ? 1 : 0;
    Stream->WriteBuffer(&selected, 1);
    WriteSelInt(Stream, FSelectionMask.GetBitsPerPixel());
    for (int32_t v : {FSelectionMask.x1, FSelectionMask.y1, FSelectionMask.x2, FSelectionMask.y2})
        WriteSelInt(Stream, v);
    const uint8_t full = FSelectionMask.Full ? 1 : 0;
    Stream->WriteBuffer(&full, 1);
    const int64_t bytes = int64_t(FSelectionMask.GetRowLen()) * FSelectionMask.GetHeight();
    if (bytes > 0) Stream->WriteBuffer(FSelectionMask.GetBits(), int32_t(bytes));
}

// Only a selection of the current picture's size is taken; a record that does not hold what it
// announces leaves the selection as it was.
bool TPxImageView::LoadSelectionFromStream(TStream* Stream) {
    return FParts.Mutate("LoadSelectionFromStream", pcNone, [&](auto& parts) {
        // Each group of fields is read only after checking that enough bytes remain. On a failure
        // the stream stays where the reading stopped; it is not rewound.
        if (SelBytesLeft(Stream) < 8) return false;
        const int32_t w = ReadSelInt(Stream);
        const int32_t h = ReadSelInt(Stream);
        if (w != GetPxBitmap()->GetWidth() || h != GetPxBitmap()->GetHeight()) return false;
        if (SelBytesLeft(Stream) < 4) return false;
        const int32_t count = ReadSelInt(Stream);
        // Tested before memory is reserved for the points, and in 64 bits, because eight times a
        // large count would overflow 32.
        if (count < 0 || int64_t(count) * 8 > SelBytesLeft(Stream)) return false;
        // Everything is read into local copies first, so a record that fails halfway leaves the
        // present selection whole. Starting from the current polygon keeps its colours and
        // options, which the stream does not hold.
        TPxAnimPolygon polygon = parts.State.Selection.Polygon;
        polygon.Points.clear();
        polygon.Points.reserve(size_t(count) + 64);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t x = ReadSelInt(Stream);
            polygon.Points.push_back(TPoint{x, ReadSelInt(Stream)});
        }
        // The 38 bytes of fixed fields after the points: polygon box, selected flag, bit count,
        // mask box and Full flag.
        if (SelBytesLeft(Stream) < 16 + 1 + 4 + 16 + 1) return false;
        polygon.Box.Left = ReadSelInt(Stream);
        polygon.Box.Top = ReadSelInt(Stream);
        polygon.Box.Right = ReadSelInt(Stream);
        polygon.Box.Bottom = ReadSelInt(Stream);
        uint8_t selected = 0;
        Stream->ReadBuffer(&selected, 1);
        const int32_t bits = ReadSelInt(Stream);
        int32_t box[4];
        for (int32_t& v : box)
            v = ReadSelInt(Stream);
        uint8_t full = 0;
        Stream->ReadBuffer(&full, 1);
        if (bits != 1 && bits != 8) return false;
        // The box bounds every masked copy: it is empty or lies inside the mask.
        const bool emptyBox = box[0] == TPxMask::MaxBox;
        if (!emptyBox &&
            !(0 <= box[0] && box[0] <= box[2] && box[2] < w && 0 <= box[1] && box[1] <= box[3] && box[3] < h))
            return false;
        TPxMask mask;
        mask.AllocateBits(w, h, bits);
        const int64_t bytes = int64_t(mask.GetRowLen()) * h;
        // The row length follows from the width and bit count just read, so the size of the mask
        // data is only known once the mask has been allocated.
        if (bytes > SelBytesLeft(Stream)) return false;
        if (bytes > 0) Stream->ReadBuffer(mask.GetBits(), int32_t(bytes));
        FSelectionMask.Assign(&mask);
        // The box and the Full flag are set after Assign, because the local mask got only its
        // pixels from the stream.
        FSelectionMask.x1 = box[0];
        FSelectionMask.y1 = box[1];
        FSelectionMask.x2 = box[2];
        FSelectionMask.y2 = box[3];
        FSelectionMask.Full = full != 0;
        parts.State.Selection.Polygon = std::move(polygon);
        parts.State.Selection.Selected = selected != 0;
        ShowSelectionEx(true);
        Update();
        return true;
    });
}

// Puts the current selection on a stack as a stream of its own, so several can be saved and come
// back in reverse order.
void TPxImageView::SaveSelection() {
    FParts.Mutate("SaveSelection", pcNone, [&](auto& parts) {
        TMemoryStream s;
        SaveSelectionToStream(&s);
        const auto* bytes = static_cast<const uint8_t*>(s.GetMemory());
        parts.State.Selection.Saved.emplace_back(bytes, bytes + s.GetSize());
    });
}

bool TPxImageView::RestoreSelection() {
    return FParts.Mutate("RestoreSelection", pcNone, [&](auto& parts) {
        if (parts.State.Selection.Saved.empty()) return false;
        // The bytes are taken out before the entry is removed. The entry is gone even if loading
        // fails afterwards, so the next call goes on to the one saved before it.
        const std::vector<uint8_t> bytes = std::move(parts.State.Selection.Saved.back());
        parts.State.Selection.Saved.pop_back();
        TMemoryStream s;
        if (!bytes.empty()) s.WriteBuffer(bytes.data(), int32_t(bytes.size()));
        // Writing has left the position at the end, where the loader would find nothing to read.
        s.SetPosition(0);
        // A selection saved for a picture of another size does not come back, and the caller hears so.
        return LoadSelectionFromStream(&s);
    });
}
