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

#include <cstdint>
#include <limits>
#include <string>

namespace Gdi {

struct TDrawWork {
    // Pixels visited by the drawing layer's loops: a pixel read, converted, combined with a pattern or
    // written counts one step each time a loop passes over it, in the target or in a scratch mask.
    // Other work is counted in the same steps by what it costs beside a pixel filled: a rectangle of a
    // region handled counts RectWork.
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

// The steps a rectangle of a region costs when a region is built, combined, moved, copied or walked:
// about what filling this many pixels costs.
constexpr uint64_t RectWork = 16;
// The steps a span costs where it is made, beside its pixels: what making, clipping and painting one
// costs about equals filling this many pixels (a shape of one-pixel spans costs several times its
// pixels).
constexpr uint64_t SpanWork = 8;
// The steps a line of a shape being filled costs when it is made an edge, an edge in a row it crosses
// (stepped and kept in order), and each step of a sort of the edges: about what filling this many
// pixels costs, as the edges are visited out of memory order.
constexpr uint64_t EdgeWork = 4;
// The steps a point of a shape costs each time the drawing layer reads it from where its caller keeps it
// (see gdifigures.h: read, mapped to pixels and made a line): about what filling this many pixels costs.
constexpr uint64_t PointWork = 20;
// The steps a one-pixel line costs beside its pixels and the spans they make (its stepping set up and
// cut to the target, the spans painted a few at a time): about what filling this many pixels costs.
constexpr uint64_t LineWork = 64;
// The steps a character of a text costs where it is laid out and placed (decoded, measured, put in
// visual order and its glyph looked up or passed over, in lists of a few bytes a character that a long
// text has fresh from the system), beside its glyph's pixels: about what filling this many pixels costs.
constexpr uint64_t CharWork = 256;
// The steps a pixel of a glyph's image costs when the glyph is rendered from its outline (an image
// cleared, the outline filled into it, searched for the ink's box and read back): about what filling
// this many pixels costs.
constexpr uint64_t GlyphWork = 4;

// Counts Steps of work; true while the drawing may go on.
inline bool Charge(uint64_t Steps) {
    TDrawWork& w = DrawWork();
    w.PixelSteps += Steps;
    return w.PixelSteps <= w.StopAt;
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

} // namespace Gdi
