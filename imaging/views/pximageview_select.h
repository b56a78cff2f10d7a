// Kelvor image library: the types of the image view's selection and mouse tools.
//
// The selection is a polygon of picture points (sub-polygons separated by break points) kept beside a
// bit mask of the picture's size: the polygon is what the user draws and drags, the mask is what the
// processing component reads. Its outline (dashes that move with the view's 210 ms timer) and grips
// are drawn over the view's cached picture; the records below hold what that drawing reads.
#pragma once

#include "imaging/core/pxdefs.h"
#include "imaging/core/pximageproc_wand.h"
#include "imaging/core/pxutils.h"
#include "imaging/core/pxview.h"
#include "platform/gui/controls.h"

#include <cstdint>
#include <functional>
#include <vector>

// What the mouse does in the view (several tools may be on together; SetMouseInteract keeps the
// combinations that make sense).
enum TPxMouseInteractItem : uint8_t {
    miZoom,
    miScroll,
    miSelect,
    miSelectPolygon,
    miSelectCircle,
    miSelectZoom,
    miSelectMagicWand,
    miSelectLasso
};
using TPxMouseInteract = Set<TPxMouseInteractItem>;
const TTypeInfo* TypeInfo(const TPxMouseInteractItem*);

enum TPxSelectionOptionsItem : uint8_t {
    pxsoAnimated,
    pxsoSizeable,
    pxsoMoveable,
    pxsoFilled,
    pxsoCutBorders,
    pxsoMarkOuter,
    pxsoCanScroll
};
using TPxSelectionOptions = Set<TPxSelectionOptionsItem>;
const TTypeInfo* TypeInfo(const TPxSelectionOptionsItem*);

// Whether a new selection replaces the old one or is added to it.
enum TPxSelOp : uint8_t { pxspReplace, pxspAdd };
const TTypeInfo* TypeInfo(const TPxSelOp*);

using TPxMouseInResizingGripEvent = std::function<void(TObject* Sender, int32_t Grip)>;

namespace Pximageview {

// The point that ends one closed sub-polygon and starts the next (both coordinates).
constexpr int32_t SelBreak = TPxMask::PolygonBreak;

// The view's cursors, registered in the screen's cursor table under these numbers.
constexpr TCursor crPxZoomOut = 1778, crPxZoomIn = 1779, crPxCross = 1780, crPxEraser = 1781, crPxHand = 1782,
                  crPxPen = 1783, crPxCross1 = 1784, crPxCross3 = 1785, crPxMoveNWSE = 1786,
                  crPxMoveNS = 1787, crPxMoveNESW = 1788, crPxMoveWE = 1789, crPxMove = 1790,
                  crPxCross3Plus = 1791, crPxCross3Minus = 1792, crPxCross2 = 1793, crPxCross2Plus = 1794,
                  crPxCross2Minus = 1795;

// The selection options a view starts with, and their bits as the property table stores them.
constexpr TPxSelectionOptions DefaultSelectionOptions{pxsoAnimated, pxsoSizeable, pxsoMoveable,
                                                      pxsoCanScroll};
constexpr int32_t DefSelOptions = int32_t(DefaultSelectionOptions.ToBits());

// Makes the view's cursors from their pictures and registers them (once; later calls do nothing).
void RegisterCursors();

} // namespace Pximageview

// One outline the view draws over the picture: a polygon in picture coordinates, its dash colours and
// animation phase (0..9), the box of its points (Right and Bottom the largest x and y), whether it is
// drawn and whether a rectangle gets grips.
struct TPxAnimPolygon {
    std::vector<TPoint> Points;
    TColor Color1 = clBlack;
    TColor Color2 = clWhite;
    bool Animated = false;
    int32_t Phase = 0;
    TRect Box;
    bool Visible = false;
    bool Sizeable = false;
    int32_t Count() const { return int32_t(Points.size()); }
    bool IsBreak(int32_t I) const {
        return Points[size_t(I)].X == Pximageview::SelBreak && Points[size_t(I)].Y == Pximageview::SelBreak;
    }
    // Exactly four points whose edges, the closing one included, are alternately vertical and
    // horizontal, none of zero length.
    bool IsRectangle() const;
    bool operator==(const TPxAnimPolygon&) const = default;
};

// The look of the grips of a rectangular selection.
struct TPxGripStyle {
    TColor PenColor = clBlack;
    TColor FillColor = clWhite;
    TBrushStyle BrushStyle = bsSolid;
    int32_t HalfSize = 5;
    bool Extended = true;
    bool operator==(const TPxGripStyle&) const = default;
};

// The selection: whether one exists, its polygon (picture coordinates; the mask itself is the view's
// selection mask), how point positions handed to the view are measured, the options, colours and
// grips of its outline, the magic wand's settings, the animation counter of the mask outline and the
// saved selections (each a selection stream).
struct TPxViewSelection {
    bool Selected = false;
    // Created animated and sizeable, black and white, hidden.
    TPxAnimPolygon Polygon{{}, clBlack, clWhite, true, 0, {}, false, true};
    TPxSelectionBase SelectionBase = pxsbClientArea;
    TPxSelectionOptions Options = Pximageview::DefaultSelectionOptions;
    TColor SelColor1 = clBlack;
    TColor SelColor2 = clWhite;
    TPxGripStyle Grips;
    TPxMagicWandMode MagicWandMode = pxwInclusive;
    int32_t MagicWandTolerance = 15;
    bool MagicWandMaxFilter = false;
    int32_t AnimCounter = 0;
    std::vector<std::vector<uint8_t>> Saved;
    bool operator==(const TPxViewSelection&) const = default;
};

// The mouse tools and what a press started: the drags in progress, the grip being dragged (-1: none),
// the positions the drag measures from (control coordinates), the zoom filter put aside for the drag,
// the cursors, and whether the view is scrolling under the mouse.
struct TPxViewMouse {
    TPxMouseInteract MouseInteract;
    bool DrawingPolygon = false;
    bool DrawingLasso = false;
    bool DraggingRect = false;
    bool DraggingEllipse = false;
    bool MovingRect = false;
    int32_t ResizingGrip = -1;
    int32_t MovingGrip = -1;
    TPoint Press;
    TPoint PrevMove;
    TPoint RubberEnd;
    int32_t PressViewX = 0;
    int32_t PressViewY = 0;
    int32_t PressPolyCount = 0;
    TRect PressBox;
    TResampleFilter SavedZoomFilter = rfNone;
    bool ZoomFilterSaved = false;
    TCursor Cursor = Pximageview::crPxCross3;
    TCursor TempCursor = Pximageview::crPxCross3;
    TCursor SavedCursor = crDefault;
    bool ScrollingUnderMouse = false;
    bool InProgress() const {
        return DrawingPolygon || DrawingLasso || DraggingRect || DraggingEllipse || MovingRect ||
               ResizingGrip >= 0 || MovingGrip >= 0;
    }
    bool operator==(const TPxViewMouse&) const = default;
};
