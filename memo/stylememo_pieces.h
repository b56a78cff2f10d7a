// Kelvor styled-text memo: the pieces of a display line.
//
// A display line is drawn, hit and measured in pieces: characters of one look (code style and run in
// force), ended at run starts, tabs, style codes (with StaticFormat), after each blank that
// justification stretches, and at any extra break a caller asks for (the selection's ends, the blanks
// painting leaves undrawn). TpmLinePieces walks them once, in order, with each piece's x and width; the
// painter draws them, the caret takes the x before a character, the hit test the character under an x.
// Nothing else measures a display line, so what is drawn is what is hit.
#pragma once

#include "memo/stylememo_model.h"

#include <vector>

// Where a display line stands: the left and right edge of its text area in the coordinates the pieces
// are wanted in (the window's, or a foreign canvas's), and the width whose free pixels the blanks of a
// justified line share.
struct TpmLineFrame {
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t Area = 0;
};

// One piece of a display line: characters Start..Stop of the paragraph from X on, Width pixels wide (a
// stretched blank at its end included). Style codes (with StaticFormat) take no room and belong to no
// piece: those before this piece begin at Lead (Lead = Start when there are none). A tab is a piece of
// its own reaching to the next tab stop.
struct TpmLinePiece {
    int32_t Lead = 0;
    int32_t Start = 0;
    int32_t Stop = 0;
    int32_t X = 0;
    int32_t Width = 0;
    bool Tab = false;
    // The look: the code style and the run in force, and the extended style they give (font styles in
    // bits 0 to 3, highlight 4, alternate font 5, wavy underline 7).
    TStyleFontStyles CodeStyle = 0;
    const DynInfoRec* Run = nullptr;
    uint8_t Ext = 0;
};

class TpmLinePieces {
public:
    // Line K of paragraph P (clamped to its lines, and the line to the paragraph's text) placed in Frame
    // by the alignment, justification, tab stops and code rules of Format, Metrics and StaticFormat;
    // widths measured on Canvas in each piece's font (no canvas: every piece is 0 wide).
    TpmLinePieces(const TpmFormatSettings& Format, const TpmMetrics& Metrics, bool StaticFormat,
                  const ParInfo* P, int32_t K, const TpmLineFrame& Frame, TpmTextCanvas* Canvas);

    // The line as walked (its record clamped to the paragraph), and whether the record fitted.
    const LineInfo& Line() const { return FLine; }
    bool Fits() const { return FFits; }
    bool IsLastLine() const { return FLastLine; }
    // Where the line starts (its alignment) and whether its blanks are stretched.
    int32_t Origin() const { return FOrigin; }
    bool Stretched() const { return FStretchFrom != INT32_MAX; }
    // Pieces also end at Offset (any number of breaks, before the walk begins).
    void BreakAt(int32_t Offset);
    // The walk goes on past the line's end up to End (at most the paragraph's end): the width of the
    // character at a wrap point is measured on the line before it.
    void ExtendTo(int32_t End);

    // The next piece; false at the end of the line. Before a piece is returned, the canvas has the
    // piece's font set up.
    bool Next(TpmLinePiece& Piece);
    // The x reached by the walk (after the last piece returned), and where the style codes after that
    // piece begin.
    int32_t X() const { return FX; }
    int32_t Offset() const { return FI; }
    // Whether the walk set the canvas font up (whoever caches the canvas font must forget it).
    bool FontTouched() const { return FFontTouched; }

    // Measures from the line's start (each walks from the start; one per line object):
    // the x before character Offset (the line's end for an Offset at or after it);
    int32_t XAt(int32_t Offset);
    // the character whose middle lies right of X: its offset, the line's end when none does;
    int32_t OffsetAt(int32_t X);
    // the width of the character at Offset (0 for a style code or beyond the walk's end).
    int32_t WidthAt(int32_t Offset);

private:
    // Width of characters Start..End of a text piece, on the canvas font the walk set up.
    int32_t Measure(int32_t Start, int32_t End);
    // The x of character K of a text piece (X of the piece + the width of its characters before K).
    int32_t XIn(const TpmLinePiece& Piece, int32_t K);
    void SetUpFont(uint8_t Ext);

    const ParInfo* FPar;
    const char* FText;
    int32_t FLen;
    const TDynInfoArray& FDyns;
    bool FStaticFormat;
    TpmTextCanvas* FCanvas;
    uint8_t FFontStyle;
    LineInfo FLine;
    bool FFits = true;
    bool FLastLine = false;
    int32_t FEnd;
    int64_t FTabUnit;
    int32_t FOrigin = 0;
    Stylememo::TBlankStretch FStretch;
    int32_t FStretchFrom = INT32_MAX;
    std::vector<int32_t> FBreaks;
    // The walk.
    bool FStarted = false;
    int32_t FI = 0;
    int32_t FX = 0;
    int32_t FRun = 0;
    TStyleFontStyles FStyle = 0;
    int FFont = -1;
    bool FFontTouched = false;
};

namespace Stylememo {

// The frame of the memo's display lines in its window (or on the foreign canvas it formats for): the
// text area between the margins of the edit width, moved left by the horizontal origin.
TpmLineFrame WindowFrame(const TpmFormatSettings& Format, const TpmViewport& View);

// Whether every line record of P fits the paragraph's text and runs (a record made before the text
// changed does not; the paragraph is formatted again before its lines are used).
bool LinesFit(const ParInfo* P);

} // namespace Stylememo
