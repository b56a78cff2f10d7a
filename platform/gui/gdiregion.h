// Kelvor GUI layer, internal: regions built, combined and walked in one pass over their bands, their
// work counted in the drawing layer's steps and their size held to the bound of the drawing under way
// (gdiwork.h). Only platform/gui includes this header.
//
// A region keeps its rectangles as Qt keeps them: in bands (rows of rectangles of one top and bottom),
// the bands from the top down, neither overlapping nor touching where their rectangles would merge,
// each band's rectangles from the left, apart from one another. Building a region of any rectangles
// sweeps them once from the top, combining two regions walks the bands of both once, and finding the
// rectangles that meet a row or a rectangle searches the bands: no step costs the region's size for
// each rectangle or pixel it is used on.
#pragma once

#include "platform/gui/gdi.h"
#include "platform/gui/gdiwork.h"

#include <QPolygon>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace Gdi {

// The rectangles of a region, in their bands.
inline std::span<const QRect> RectsOf(const QRegion& R) {
    return std::span<const QRect>(R.begin(), R.end());
}

// The region of any rectangles (overlapping, in any order, empty ones left out). False, with Out
// empty, when it would have more rectangles than the drawing under way allows (the drawing is stopped,
// saying so) or the drawing had stopped.
bool RegionOfRects(std::span<const QRect> Rects, QRegion& Out);
// A and B combined by Mode (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF; RGN_COPY gives A). False as above,
// and for another mode.
bool CombineRegion(const QRegion& A, const QRegion& B, int Mode, QRegion& Out);
// The part of A, moved by By, inside R, made in one pass: A itself, shared, when it lies inside and is
// not moved.
bool IntersectRegion(const QRegion& A, const QRect& R, QRegion& Out, QPoint By = QPoint());
// R moved by By (shared when By is nothing); its work counted.
QRegion MovedRegion(const QRegion& R, QPoint By);
// The frame of R Width pixels wide across and Height down, as FrameRgn fills it: the pixels of R that
// R moved by Width to the left or the right, or by Height up or down, does not hold. Made by combining R
// with itself read in its four moved places (no moved copy is made). False as above.
bool FrameRegion(const QRegion& R, int Width, int Height, QRegion& Out);
// The region of polygons filled together under Rule (their edges in one list, as a path's figures
// fill), cut to Box: the pixels Qt's QRegion of a polygon takes (a pixel whose centre lies on a left
// edge or a top edge is in, on a right or a bottom edge out). A row costs the edges that cross it and
// their crossings: the rows all the edges cross are charged before the first edge is made, so that a
// shape the drawing cannot afford stops it without being begun. False as above.
bool PolygonsRegion(const std::vector<QPolygon>& Polygons, Qt::FillRule Rule, const QRect& Box, QRegion& Out);
// A handle of a region object holding R (shared).
HRGN RegionHandle(const QRegion& R);

// The rectangles of the band that holds row Y (empty when none does).
std::span<const QRect> BandAt(std::span<const QRect> Rects, int Y);
// Whether the point lies in the region of Rects.
bool RegionContains(std::span<const QRect> Rects, QPoint P);

// Calls Visit with each part of a rectangle of Rects that lies inside R (in band order), finding the
// bands and the rectangles in them that meet R by search.
template <typename TVisit> void ForEachRectIn(std::span<const QRect> Rects, const QRect& R, TVisit&& Visit);

// Calls Visit with the part of each span (image coordinates, in any order) inside each rectangle of
// Rects it meets, span by span, finding them by search.
template <typename TSpans, typename TVisit>
void ForEachSpanPartIn(std::span<const QRect> Rects, const TSpans& Spans, TVisit&& Visit);
// Keeps of each span the parts inside the region of Rects.
struct TSpan;
void ClipSpansTo(std::span<const QRect> Rects, std::vector<TSpan>& Spans);

// ---- Inline parts --------------------------------------------------------------------------------

namespace Gdiregion {
// The first rectangle of the bands whose bottom is at or below Y.
const QRect* FirstBandFrom(std::span<const QRect> Rects, int Y);
// The first rectangle of Band (one band's rectangles) whose right side is at or right of X.
const QRect* FirstInBandFrom(std::span<const QRect> Band, int X);
// The end of the band that begins at Begin.
const QRect* BandEnd(const QRect* Begin, const QRect* End);
// Lets go of the memory kept for writing the thread's next region.
void ReleaseScratch();
} // namespace Gdiregion

template <typename TVisit> void ForEachRectIn(std::span<const QRect> Rects, const QRect& R, TVisit&& Visit) {
    if (R.isEmpty() || Rects.empty()) return;
    const QRect* end = Rects.data() + Rects.size();
    // The first band is found by search, then the bands and their rectangles read in order.
    uint64_t steps = SearchWork(Rects.size());
    for (const QRect* b = Gdiregion::FirstBandFrom(Rects, R.top()); b != end && b->top() <= R.bottom();) {
        const QRect* e = Gdiregion::BandEnd(b, end);
        // Its end and its first rectangle found by search.
        steps += BandWork + SearchWork(uint64_t(end - b)) + SearchWork(uint64_t(e - b));
        for (const QRect* q = Gdiregion::FirstInBandFrom(std::span<const QRect>(b, e), R.left());
             q != e && q->left() <= R.right(); ++q, steps += RectReadWork)
            Visit(q->intersected(R));
        b = e;
    }
    Charge(steps);
}

template <typename TSpans, typename TVisit>
void ForEachSpanPartIn(std::span<const QRect> Rects, const TSpans& Spans, TVisit&& Visit) {
    uint64_t steps = 0;
    // Spans come row by row mostly: the band of one row serves the spans of that row that follow.
    int bandRow = 0;
    bool banded = false;
    std::span<const QRect> band;
    for (const auto& s : Spans) {
        if (s.N <= 0) continue;
        if (!banded || s.Y != bandRow) {
            band = BandAt(Rects, s.Y);
            bandRow = s.Y;
            banded = true;
            steps += SearchWork(Rects.size());
        }
        const QRect* end = band.data() + band.size();
        // The span's first rectangle is searched for in the band, which lies together in memory.
        steps += RectReadWork;
        for (const QRect* q = Gdiregion::FirstInBandFrom(band, s.X); q != end && q->left() < s.X + s.N; ++q) {
            const int a = std::max(s.X, q->left()), b = std::min(s.X + s.N, q->right() + 1);
            auto part = s;
            part.X = a;
            part.N = b - a;
            Visit(part);
            steps += SpanPartWork;
        }
    }
    Charge(steps);
}

} // namespace Gdi
