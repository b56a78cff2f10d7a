// Kelvor GUI layer, internal: polygons and polylines handed to the drawing layer a piece at a time
// instead of as arrays of all their points. A caller that keeps a shape of millions of points in a form
// of its own (a metafile's record, a path) gives a reader over it, and the drawing layer reads the
// figures as often as it walks them (a fill may walk them once for each band of rows it makes), a
// bounded buffer of points at a time: the shape is never copied whole. Only platform/gui includes this
// header.
#pragma once

#include "platform/gui/gdi.h"

#include <cstddef>

namespace Gdi {

// The figures of a shape, read in order.
class TFigureReader {
public:
    virtual ~TFigureReader() = default;
    // Goes back to before the first figure.
    virtual void Rewind() = 0;
    // Moves on to the next figure (the first after Rewind); false when there is none.
    virtual bool NextFigure() = 0;
    // Puts up to Max of the figure's next points (logical coordinates of the DC drawn on) into Out and
    // says how many: 0 once the figure is read.
    virtual size_t Read(POINT* Out, size_t Max) = 0;
};

// Polygons of Figures filled with the DC's brush by its fill mode and outlined with its pen, as
// PolyPolygon draws them from arrays.
BOOL PolyPolygonOf(HDC DC, TFigureReader& Figures);
// Polylines of Figures drawn with the DC's pen, as PolyPolyline draws them from arrays.
BOOL PolyPolylineOf(HDC DC, TFigureReader& Figures);

} // namespace Gdi
