// Kelvor GUI layer: the work the drawing layer does, counted per thread in steps that are the same on
// every machine and every run: the metafile player keeps a budget of it per picture, and tests bound
// what a drawing costs by it instead of by time.
//
// A drawing that must not run away (a metafile's, whose records come from a file) sets a TDrawLimit
// for its thread: the drawing layer's loops charge the steps they take where they take them, and test
// DrawStopped() as they go (once a row, a span, a rectangle or a glyph); once the limit's steps are
// spent, or something the drawing built would pass a bound the limit sets (a region's rectangles),
// the loops stop where they are, keeping what they drew, and every later call of the drawing draws
// nothing until the limit ends. The one who set the limit reads whether and why it stopped.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace Gdi {

struct TDrawWork {
    // The steps the drawing layer's loops have taken: the pixels they visited and the rest of their work
    // counted by what it costs beside a pixel filled (the costs below), all charged through Charge.
    uint64_t PixelSteps = 0;
    // Pixels of glyph images rendered (each glyph drawn from a font's outline into an image).
    uint64_t GlyphPixels = 0;
    // The count of PixelSteps past which the drawing under way stops (see TDrawLimit); the largest
    // count when there is no limit, 0 once a stop was called for.
    uint64_t StopAt = std::numeric_limits<uint64_t>::max();
};

// This thread's counts since it started; callers take differences.
inline TDrawWork& DrawWork() {
    thread_local TDrawWork work;
    return work;
}

// ---- What the work costs -----------------------------------------------------------------------------
// Every cost the drawing layer charges, in steps: a pixel filled is one step, and other work counts
// what it costs beside a pixel filled. The loops charge these and nothing else, through Charge.

// Pixels: a pixel read, converted, combined with a pattern or written counts one step each time a loop
// passes over it, in the target or in a scratch buffer (a pattern's rows laid out, a glyph's image).
// A 64-bit word of scratch memory cleared, set or read as a whole (a one-bit mask, a band's counts): a
// step, as a pixel is.
constexpr uint64_t WordWork = 1;
// The words of Bytes bytes.
constexpr uint64_t WordsOf(uint64_t Bytes) {
    return (Bytes + 7) / 8;
}

// Regions. A rectangle written into a region being made (built of rectangles or polygons, combined, cut
// or moved into a new place): its memory written, and the region handed over when made.
constexpr uint64_t RectWork = 16;
// A rectangle of a region read in order where a region is walked, combined or cut, and a rectangle of
// the band written last compared with the next band (which it is merged with when they are alike). A
// copy of a region shares its rectangles and costs nothing.
constexpr uint64_t RectReadWork = 1;
// A band of rectangles stepped over where a region is walked or made, beside its rectangles.
constexpr uint64_t BandWork = 1;
// A step of a binary search (a region's band or rectangle found from a row or a column): each reads a
// rectangle out of the order of memory.
constexpr uint64_t SearchStepWork = 4;
// A search among N things: a step for each halving.
constexpr uint64_t SearchWork(uint64_t N) {
    return SearchStepWork * uint64_t(std::bit_width(N));
}
// A sort of N things: a search's steps for each, without the out-of-order factor (they are compared
// and moved in runs).
constexpr uint64_t SortWork(uint64_t N) {
    return N * uint64_t(std::bit_width(N));
}

// Spans. A span where it is made, beside its pixels: what making, clipping and painting one costs about
// equals filling this many pixels (a shape of one-pixel spans costs several times its pixels).
constexpr uint64_t SpanWork = 8;
// A part of a span cut by a clip of many rectangles, beside its pixels.
constexpr uint64_t SpanPartWork = 4;

// Shapes. A line of a shape being filled when it is made an edge, an edge in a row it crosses (stepped
// and kept in order), and each step of a sort of the edges: about what filling this many pixels costs,
// as the edges are visited out of memory order.
constexpr uint64_t EdgeWork = 4;
// A count added where an edge crosses a row of a band filled by counts, out of the order of memory.
constexpr uint64_t CountWork = 2 * EdgeWork;
// An edge of polygons made a region, in a row it crosses: stepped and kept in order as a fill's edge is,
// but with its place kept exact, as a fraction, in twice the memory.
constexpr uint64_t RegionEdgeWork = 2 * EdgeWork;
// A point of a shape each time the drawing layer reads it from where its caller keeps it (see
// gdifigures.h: read, mapped to pixels and made a line): about what filling this many pixels costs.
constexpr uint64_t PointWork = 20;
// A Bézier curve flattened into lines, beside the points it gives.
constexpr uint64_t CurveWork = 256;
// A one-pixel line beside its pixels and the spans they make (its stepping set up and cut to the
// target, the spans painted a few at a time).
constexpr uint64_t LineWork = 64;
// An element of a path Qt's stroker outlines (its sides, joins and caps made as a path of their own,
// its round joins flattened, and the stroke filled: many short edges, each costing more than its steps
// count).
constexpr uint64_t StrokeWork = 512;
// A run a flood fill searches, beside its pixels and the search of the clip's bands.
constexpr uint64_t SeedWork = 32;

// Text. A character where it is laid out and placed (decoded, measured, put in visual order and its
// glyph looked up or passed over, in lists of a few bytes a character that a long text has fresh from
// the system), beside its glyph's pixels.
constexpr uint64_t CharWork = 256;
// A pixel of a glyph's image when the glyph is rendered from its outline (an image cleared, the outline
// filled into it, searched for the ink's box and read back).
constexpr uint64_t GlyphWork = 4;

// Bitmaps. A code of a run-length coded bitmap each time the codes are walked to decode the part of it a
// drawing reads (read, and its run stepped over or written into a row taken); each row passed over is a
// step besides, and each pixel of a row decoded.
constexpr uint64_t RleCodeWork = 2;
// Walking Bytes bytes of the codes of a bitmap H rows tall and W pixels wide to decode Rows of its rows.
constexpr uint64_t RleWork(uint64_t Bytes, uint64_t H, uint64_t Rows, uint64_t W) {
    return Bytes / 2 * RleCodeWork + H + Rows * W;
}
// A source pixel a shrinking stretch averages into a pixel of the destination (HALFTONE: its colour
// looked up and its channels summed), beside its decoding.
constexpr uint64_t AverageWork = 3;

// Counts Steps of work; true while the drawing may go on.
inline bool Charge(uint64_t Steps) {
    TDrawWork& w = DrawWork();
    w.PixelSteps += Steps;
    return w.PixelSteps <= w.StopAt;
}

// Whether Steps more steps may be charged before the drawing under way stops: a loop that would spend
// them at once on something it can leave undone (a band of rows made before it is drawn) asks first.
inline bool CanAfford(uint64_t Steps) {
    const TDrawWork& w = DrawWork();
    return Steps <= w.StopAt - std::min(w.StopAt, w.PixelSteps);
}

// Whether the drawing under way on this thread has spent its limit or was stopped: a loop that sees it
// stops, keeping what it drew.
inline bool DrawStopped() {
    const TDrawWork& w = DrawWork();
    return w.PixelSteps > w.StopAt;
}

// Stops the drawing under way on this thread for Reason (the first reason given is kept). Without a
// limit it does nothing: the drawing layer's own callers bound their work themselves.
void StopDrawing(const std::string& Reason);

// The most rectangles a region may have in the drawing under way (no bound without a limit): a region
// that would have more is not made; the drawing stops instead, saying so.
uint64_t MaxRegionRects();
// The most edges a shape being filled may keep at once in the drawing under way (no bound without a
// limit): the bound on a region's rectangles, whose memory is about an edge's. A shape of more is
// filled without an edge list, a band of rows at a time, its points read again for each band.
inline uint64_t ShapeEdges() {
    return MaxRegionRects();
}

// A limit on the work of the drawing layer on this thread while it lives: Steps more steps from now,
// and regions of at most RegionRects rectangles. Limits nest: an inner one ends no later than the one
// around it, and the outer one's state comes back when it ends.
class TDrawLimit {
public:
    TDrawLimit(uint64_t Steps, uint64_t RegionRects);
    ~TDrawLimit();
    TDrawLimit(const TDrawLimit&) = delete;
    TDrawLimit& operator=(const TDrawLimit&) = delete;

    // Whether the drawing stopped: its steps spent or a stop called for.
    bool Stopped() const { return DrawStopped(); }
    // Why: the reason StopDrawing was given, or that the steps were spent; empty while it goes on.
    std::string Reason() const;
    // The steps taken since the limit was set.
    uint64_t Spent() const { return DrawWork().PixelSteps - FStart; }

private:
    uint64_t FStart;
    uint64_t FOuterStopAt;
    uint64_t FOuterRegionRects;
    std::string FOuterReason;
    TDrawLimit* FOuter;
};

// The steps-spent reason TDrawLimit::Reason gives.
constexpr const char* WorkSpentReason = "it asks for more work than a picture of its size may take";

// Charges Steps of work before it is done, when the drawing under way can afford them: true while it may
// go on. When it cannot, the drawing stops there, its steps spent, and they are neither done nor counted
// (a bitmap's part not decoded, a glyph's image not made).
inline bool ChargeFirst(uint64_t Steps) {
    if (!CanAfford(Steps)) {
        StopDrawing(WorkSpentReason);
        return false;
    }
    return Charge(Steps);
}

} // namespace Gdi
