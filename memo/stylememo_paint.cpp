// Kelvor styled-text memo: painting. Each display line is drawn into a bitmap one line high and copied to
// the window with one transfer, so the window never shows a half-drawn line; only the lines of the
// invalid area are drawn. Painting only reads: the layout step (stylememo_layout.cpp) has formatted what
// the area shows before anything is drawn, and the lines are walked in the pieces that caret and hit
// test use (stylememo_pieces.h). Also the font of a style and painting onto a foreign canvas (printing).
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"
#include "memo/stylememo_pieces.h"

#include "platform/gui/gdi.h"
#include "platform/gui/gdiguards.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// The characters that show tabs and paragraph ends (right guillemet, pilcrow).
constexpr char TabMark = static_cast<char>(187);
constexpr char ParMark = static_cast<char>(182);

// Both -1 and clNone stand for "no colour"; 0 is a real colour (black). Paragraph and run colours
// go through this test before they are used.
bool IsColor(TColor C) {
    return C != -1 && C != clNone;
}

// An empty or inverted rectangle returns before a brush is made, so callers may pass selection
// rectangles whose right end lies left of the left one. The guard object frees the brush.
void FillColor(HDC DC, const TRect& R, TColor Color) {
    if (R.Left >= R.Right || R.Top >= R.Bottom) return;
    TGdiObject<HBRUSH> brush(Windows::CreateSolidBrush(Graphics::ColorToRGB(Color)));
    Windows::FillRect(DC, &R, brush.Get());
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Fonts

void TStyleMemo::SetupFont(TFont* Font, uint8_t Attributes) const {
    if (Font == nullptr) return;
    // Assign replaces the whole font, its colour included, so a caller that wants a text colour
    // must set it again afterwards. Bit 0x20 picks the alternate font instead of the memo's.
    Font->Assign((Attributes & 0x20) ? FObjects.AltFont.get() : GetFont());
    // The style is built from the bits alone and replaces the one just assigned: Attributes 5
    // gives bold and underlined even when the memo's font is italic. Styles of the memo's own font
    // count only if the caller put them into the bits.
    TFontStyles style;
    if (Attributes & 1) style.Include(fsBold);
    if (Attributes & 2) style.Include(fsItalic);
    if (Attributes & 4) style.Include(fsUnderline);
    if (Attributes & 8) style.Include(fsStrikeOut);
    Font->SetStyle(style);
}

// Packs the memo font's own style into the bits that SetupFont reads (1 bold, 2 italic, 4
// underline, 8 strike-out), so a bold italic font passes 3 on to the shared function.
// TPaintCanvas::FontStyle must use the same bits, or painting would pick other fonts than this.
uint8_t TStyleMemo::AttrToExtFontStyles(TStyleFontStyles CodeStyle, uint8_t RunAttr) const {
    const TFontStyles f = GetFont()->GetStyle();
    const uint8_t fontStyle =
        static_cast<uint8_t>((f.Contains(fsBold) ? 1 : 0) | (f.Contains(fsItalic) ? 2 : 0) |
                             (f.Contains(fsUnderline) ? 4 : 0) | (f.Contains(fsStrikeOut) ? 8 : 0));
    return Pmsupport::AttrToExtFontStyles(CodeStyle, RunAttr, fontStyle);
}

// ---------------------------------------------------------------------------------------------------
// Background

bool TStyleMemo::BackgroundUsable(int32_t& Width, int32_t& Height) const {
    // The cast also gives null when no graphic is loaded. Width and Height are written only past
    // this check, so the caller has to initialise them, as PaintText does with 0.
    auto* bmp = dynamic_cast<TBitmap*>(FObjects.BackgroundBmp->GetGraphic());
    if (bmp == nullptr || bmp->GetEmpty()) return false;
    Width = bmp->GetWidth();
    Height = bmp->GetHeight();
    return Width >= 1 && Height >= 1 && FObjects.BackgroundBmp->GetWidth() >= 1 &&
           FObjects.BackgroundBmp->GetHeight() >= 1;
}

// Fills Rect with the picture's pattern, or with Color when there is no usable picture. Y is the
// window row that Rect.Top stands for: a line drawn at row 0 of the bitmap passes its later place
// in the window, so the pattern joins up between neighbouring lines.
void TStyleMemo::BackgroundFill(HDC DC, const TRect& Rect, TColor Color, int32_t PicWidth, int32_t PicHeight,
                                int32_t Y, bool Tiled) const {
    if (!Tiled || PicWidth < 1 || PicHeight < 1) {
        FillColor(DC, Rect, Color);
        return;
    }
    auto* bmp = dynamic_cast<TBitmap*>(FObjects.BackgroundBmp->GetGraphic());
    if (bmp == nullptr) {
        FillColor(DC, Rect, Color);
        return;
    }
    HDC src = bmp->GetCanvas()->GetHandle();
    // The % operator keeps the sign of its left side, and the origin can be negative while there
    // is space above the first line. Adding M brings the result into 0..M-1: -3 with M 16 gives
    // 13.
    auto mod = [](int64_t A, int64_t M) { return static_cast<int32_t>(((A % M) + M) % M); };
    // The pattern moves with the text as the window shows it.
    int32_t row = mod(static_cast<int64_t>(Y) + GetShownTopOrigin(), PicHeight);
    const int32_t col0 = mod(GetShownDisplayLeft(), PicWidth);
    // Only the first band starts inside the picture; the later ones start at its row 0. With a
    // picture 16 high, row 13 and a rectangle from 0 to 20, the bands are 3, 16 and 1 high. The
    // columns work the same way.
    for (int32_t y = Rect.Top; y < Rect.Bottom;) {
        const int32_t h = std::min(PicHeight - row, Rect.Bottom - y);
        int32_t col = col0;
        // Tiles are laid from x 0, not from Rect.Left, which matches the rectangles PaintText
        // passes.
        for (int32_t x = 0; x < Rect.Right;) {
            const int32_t w = std::min(PicWidth - col, Rect.Right - x);
            Windows::BitBlt(DC, x, y, w, h, src, col, row, SRCCOPY);
            x += w;
            col = 0;
        }
        y += h;
        row = 0;
    }
}

// ---------------------------------------------------------------------------------------------------
// One display line

namespace {

// What a paint reads of the memo: its state parts by const reference, and where the selection lies.
struct TPaintState {
    // PaintText fills the reference members by position, so their order here must match its
    // initialiser. They refer to live parts of the memo, and the state must not outlive the paint.
    const TStyleMemo& Memo;
    const TParagraphsList& Store;
    const TpmFormatSettings& Format;
    const TpmMetrics& Metrics;
    const TStyleMemoFontMeasures& Measures;
    const TStyleMemoLook& Look;
    const TStyleMemoSettings& Settings;
    const TStyleMemoSelection& Selection;
    // The selection shows (it exists, and the memo is focused or does not hide it); its two ends; for a
    // column block, the display lines of its two ends.
    bool SelShown = false;
    int32_t SelLo = 0;
    int32_t SelHi = 0;
    int32_t BlockFirstLine = 0;
    int32_t BlockLastLine = -1;
};

// The canvas the line painter draws on, as the pieces measure on it: the memo's fonts of a style (its
// SetupFont), widths by the text-extent call in chunks. Setting a font up drops the text colour, which
// the painter then sets again.
class TPaintCanvas : public TpmTextCanvas {
public:
    TPaintCanvas(const TStyleMemo& Memo, TCanvas* Canvas, int32_t Chunk)
        : FMemo(Memo), FCanvas(Canvas), FChunk(Chunk) {}
    void SetupFont(uint8_t ExtStyle) override {
        FMemo.SetupFont(FCanvas->GetFont(), ExtStyle);
        ColorSet = false;
    }
    bool TextExtent(const char* Text, int32_t Len, int32_t& Width) override {
        // The width depends on the font the canvas has at this moment, so SetupFont for the
        // piece's style has to come first.
        Width = GetTextWidth(FCanvas->GetHandle(), Text, Len, FChunk);
        return true;
    }
    uint8_t FontStyle() const override {
        const TFontStyles f = FMemo.GetFont()->GetStyle();
        return static_cast<uint8_t>((f.Contains(fsBold) ? 1 : 0) | (f.Contains(fsItalic) ? 2 : 0) |
                                    (f.Contains(fsUnderline) ? 4 : 0) | (f.Contains(fsStrikeOut) ? 8 : 0));
    }
    // The canvas font has the colour the painter last gave it.
    bool ColorSet = false;

private:
    const TStyleMemo& FMemo;
    TCanvas* FCanvas;
    int32_t FChunk;
};

// Draws the display lines of a paragraph in the pieces of TpmLinePieces: the selection (filled in the
// selection colours or inverted), tabs, justification, the wavy underline and the visible symbols.
class TLinePainter {
public:
    TLinePainter(const TPaintState& State, TCanvas* Canvas)
        : S(State), FCanvas(Canvas), FMeasure(State.Memo, Canvas, State.Measures.Chunk) {}

    // The paragraph whose lines come next.
    void SetParagraph(const ParInfo* P);
    // Paints line K of the paragraph in Frame with its top at Top; ClipRight is where drawing stops.
    void PaintLine(int32_t K, const TpmLineFrame& Frame, int32_t Top, int32_t ClipRight);
    // Puts the pen back when the wavy underline selected one.
    void RestorePen();

private:
    // How a piece is drawn: the font bits, the text colour and the background, where clNone means
    // that what lies beneath shows through. The comparison lets Apply skip pieces that look like
    // the one before.
    struct TPieceLook {
        uint8_t Ext = 0;
        TColor Text = 0;
        TColor Back = clNone;
        bool operator==(const TPieceLook&) const = default;
    };
    // Walks the line's pieces, drawing them when Draw, and notes the x of the selection's ends.
    void Walk(TpmLinePieces& Pieces, bool Draw);
    void DrawPiece(const TpmLinePiece& Piece);
    void DrawWavy();
    void Note(int32_t Offset, int32_t X);
    // The range is half open. Testing a piece's first character is enough, because PaintLine
    // breaks the pieces at both selection ends and no piece is partly selected.
    bool Selected(int32_t I) const { return FSelOnLine && I >= FSelFrom && I < FSelTo; }
    TPieceLook LookOf(const TpmLinePiece& Piece, bool Selected) const;
    void Apply(const TPieceLook& Look);
    int32_t BlankWidth();
    TpmLinePieces Pieces(int32_t K, const TpmLineFrame& Frame);

    const TPaintState& S;
    TCanvas* FCanvas;
    TPaintCanvas FMeasure;
    HDC FDC = nullptr;
    // The paragraph.
    const ParInfo* FPar = nullptr;
    const char* FText = nullptr;
    int32_t FLen = 0;
    TColor FParFore = -1;
    TColor FParBack = -1;
    // Selection ends inside the paragraph (-1 before it, INT32_MAX after it).
    int32_t FLo = -1;
    int32_t FHi = -1;
    bool FColumn = false;
    // The line.
    int32_t FDrawStop = 0;
    int32_t FTop = 0;
    int32_t FBaseY = 0;
    int32_t FClipRight = 0;
    bool FSelOnLine = false;
    int32_t FSelFrom = 0;
    int32_t FSelTo = 0;
    // Window x of the selection's two ends; each holds for the current line only once its flag,
    // FHaveLeft or FHaveRight, is set.
    int32_t FSelLeftX = 0;
    int32_t FSelRightX = 0;
    bool FHaveLeft = false;
    bool FHaveRight = false;
    // The walk.
    TpmLinePiece FPiece;
    TPieceLook FLook;
    bool FLookValid = false;
    // A wavy underline is open: it began at FWavyX and is drawn when a piece without it follows or
    // the line ends.
    bool FWavy = false;
    int32_t FWavyX = 0;
    int32_t FX = 0;
    bool FPenSelected = false;
    // Width of a blank in the current font, -1 while not measured. Apply resets it whenever it
    // sets the colour, which also happens after each font change.
    int32_t FBlankWidth = -1;
};

// Stores what all lines of the paragraph share, so it has to run before PaintLine whenever the
// paragraph changes. The selection's ends become offsets within the paragraph; when both stay -1,
// PaintLine finds no selection on its lines.
void TLinePainter::SetParagraph(const ParInfo* P) {
    FPar = P;
    FLen = GetParLength(P);
    FText = P->ParText;
    if (FText == nullptr) FLen = 0;
    FParFore = pmsGetParForegnd(P);
    FParBack = pmsGetParBackgnd(P);
    FColumn = S.Selection.ColumnBlock;
    FLo = FHi = -1;
    if (!S.SelShown) return;
    // A paragraph break takes two positions, so offsets up to FLen + 1 still belong to the
    // paragraph. With StartPos 100 and length 10, position 99 gives -1, 110 gives 10, 111 gives
    // 11, and 112, the next paragraph's start, gives INT32_MAX.
    auto rel = [&](int32_t Pos) {
        if (Pos < P->StartPos) return -1;
        if (Pos > P->StartPos + FLen + 1) return INT32_MAX;
        return Pos - P->StartPos;
    };
    if (FColumn) {
        // The block covers the display lines of its two ends, between two columns.
        const int32_t line = P->FirstLine;
        if (line < S.BlockFirstLine || line > S.BlockLastLine) return;
        const int32_t tab = S.Format.TabStops > 0 ? S.Format.TabStops : 1;
        const bool sf = S.Store.StaticFormat;
        FLo = ColToOffset(P, std::min(S.Selection.BlockCol1, S.Selection.BlockCol2), tab, sf);
        FHi = ColToOffset(P, std::max(S.Selection.BlockCol1, S.Selection.BlockCol2), tab, sf);
        if (FHi <= FLo) FHi = FLo;
        return;
    }
    FLo = rel(S.SelLo);
    FHi = rel(S.SelHi);
}

int32_t TLinePainter::BlankWidth() {
    if (FBlankWidth < 0) FBlankWidth = GetTextWidth(FDC, " ", 1, S.Measures.Chunk);
    return FBlankWidth;
}

// Settles the colours by rank. Highlighting sets both; otherwise the text takes the paragraph's
// colour or the font's. An active run then replaces them unless the paragraph's own colour holds,
// and a selection in Windows colours overrides everything before it.
TLinePainter::TPieceLook TLinePainter::LookOf(const TpmLinePiece& Piece, bool Selected) const {
    const TStyleMemoLook& l = S.Look;
    TPieceLook look;
    look.Ext = Piece.Ext;
    const TColor fore = IsColor(FParFore) ? FParFore : clNone;
    // This value is only a bar against the run's background. On screen PaintText has already
    // filled the line with the paragraph's colour, so it is not copied into the look.
    const TColor back =
        S.Settings.Options.Contains(pmoKeepParBackgnd) && IsColor(FParBack) ? FParBack : clNone;
    if (Piece.CodeStyle & Bit(pmfsHighlight)) {
        look.Text = l.HighlightColor;
        look.Back = l.HighlightBackgnd;
    } else {
        look.Text = fore != clNone ? fore : S.Memo.GetFont()->GetColor();
    }
    const DynInfoRec* run = Piece.Run;
    // Two zeros mean that the run has no colours of its own. If only one of them is 0 it counts as
    // black: Foregnd 0 with a Backgnd of 0xFFFF draws black text on that background.
    if ((run->Attr & pmDynActive) && (run->Foregnd != 0 || run->Backgnd != 0)) {
        if (fore == clNone && IsColor(run->Foregnd)) look.Text = run->Foregnd;
        if (back == clNone && IsColor(run->Backgnd)) look.Back = run->Backgnd;
    }
    if (Selected && S.Settings.Options.Contains(pmoWindowsSelColors)) {
        look.Text = l.SelTextColor;
        // PaintLine has filled the selection before the text is drawn; an opaque background here
        // would paint over that fill.
        look.Back = clNone;
    }
    // Turns -1 into clNone, so that Apply and DrawPiece need to compare with one value only.
    if (!IsColor(look.Back)) look.Back = clNone;
    return look;
}

void TLinePainter::Apply(const TPieceLook& Look) {
    // The pieces set the font of a style up as they measure; the colours follow here.
    if (FLookValid && Look == FLook && FMeasure.ColorSet) return;
    // SetupFont drops the colour, so it is set again after a font change even if the new piece has
    // the same text colour as the last.
    if (!FMeasure.ColorSet || !FLookValid || Look.Text != FLook.Text) {
        FCanvas->GetFont()->SetColor(Look.Text);
        FMeasure.ColorSet = true;
        FBlankWidth = -1;
    }
    // A solid brush makes the text paint its cell background; a clear one leaves the paragraph
    // colour, picture or selection fill visible between the letters.
    TBrush* brush = FCanvas->GetBrush();
    if (Look.Back != clNone) {
        brush->SetColor(Look.Back);
        brush->SetStyle(bsSolid);
    } else {
        brush->SetStyle(bsClear);
    }
    FLook = Look;
    FLookValid = true;
    FDC = FCanvas->GetHandle();
}

// Replaces the underline's pen with a default one. PaintText calls this after each screen line,
// before the collapse drawing uses the same canvas, and once more at the end for foreign canvases,
// where the pen stays selected from line to line.
void TLinePainter::RestorePen() {
    if (!FPenSelected) return;
    TPen plain;
    FCanvas->GetPen()->Assign(&plain);
    FPenSelected = false;
}

// Records the x of a selection end at the first offset that reaches it, so calls must come in
// rising order of offset. An end that PaintLine has already placed has its flag set and is left
// alone.
void TLinePainter::Note(int32_t Offset, int32_t X) {
    if (!FSelOnLine) return;
    if (!FHaveLeft && Offset >= FSelFrom) {
        FSelLeftX = X;
        FHaveLeft = true;
    }
    if (!FHaveRight && Offset >= FSelTo) {
        FSelRightX = X;
        FHaveRight = true;
    }
}

void TLinePainter::Walk(TpmLinePieces& Pieces, bool Draw) {
    FLookValid = false;
    FWavy = false;
    TpmLinePiece& p = FPiece;
    while (Pieces.Next(p)) {
        // Style codes before the piece take no room: the selection's ends among them stand at its x.
        Note(p.Lead, p.X);
        Note(p.Start, p.X);
        if (Draw) DrawPiece(p);
    }
    // A selection end that no piece start reached, such as one at the line's end, gets the line's
    // final x here.
    FX = Pieces.X();
    Note(p.Lead, FX);
    Note(Pieces.Offset(), FX);
    // DrawPiece closes an underline only when a plain piece follows; one that runs to the end of
    // the line is closed here.
    if (Draw && FWavy) DrawWavy();
}

void TLinePainter::DrawPiece(const TpmLinePiece& Piece) {
    const TPieceLook look = LookOf(Piece, Selected(Piece.Start));
    // Set before the underline is closed, since DrawWavy ends the wave at FX, the left edge of the
    // first piece without it.
    FX = Piece.X;
    // Bit 0x80 asks for the wavy underline, and only a change of it matters. With pieces at x 0
    // plain, 40 and 70 wavy and 95 plain, one wave runs from 40 to 95. It is drawn after the
    // pieces it spans, so their backgrounds cannot cover it.
    if ((look.Ext & 0x80) != (FLookValid ? FLook.Ext & 0x80 : 0)) {
        if (look.Ext & 0x80) {
            FWavy = true;
            FWavyX = Piece.X;
        } else if (FWavy) {
            DrawWavy();
        }
    }
    Apply(look);
    TPoint at{Piece.X, FBaseY};
    const int32_t chunk = S.Measures.Chunk;
    if (Piece.Tab) {
        if (S.Look.ShowNonPrintChars.Contains(pmNPTab))
            PutText(FDC, at, &TabMark, 1, chunk, FClipRight, false, 0);
        if (look.Back != clNone) {
            // An opaque background shows over the tab's whole width.
            const int32_t to = std::min(Piece.X + Piece.Width, FClipRight);
            const int32_t blank = std::max(BlankWidth(), 1);
            // One blank more than the whole ones that fit, so the tab is covered to its end: 50
            // pixels with blanks of 8 take 7 blanks, and the clip rectangle cuts the surplus 6
            // pixels. The count never exceeds the chunk size.
            const int32_t n = std::clamp((to - Piece.X) / blank + 1, 0, chunk);
            if (n > 0) {
                const AnsiString blanks(static_cast<size_t>(n), ' ');
                const TRect clip{Piece.X, FTop, to, FTop + S.Metrics.LineHeight};
                // PaintText has switched the device context to TA_UPDATECP, so ExtTextOut ignores
                // its own coordinates and writes at the current position, which must be moved here
                // first.
                Windows::MoveToEx(FDC, Piece.X, FBaseY, nullptr);
                Windows::ExtTextOut(FDC, 0, 0, ETO_CLIPPED, &clip, blanks.data(), static_cast<UINT>(n),
                                    nullptr);
            }
        }
        return;
    }
    // Blanks that hang at the end of a wrapped line are not drawn.
    if (Piece.Start >= FDrawStop) return;
    const bool showBlanks = S.Look.ShowNonPrintChars.Contains(pmNPSpace);
    PutText(FDC, at, FText + Piece.Start, Piece.Stop - Piece.Start, chunk, FClipRight, showBlanks,
            showBlanks ? BlankWidth() : 0);
}

void TLinePainter::DrawWavy() {
    // The pen is assigned for the first wave only and kept for later ones until RestorePen.
    if (!FPenSelected) {
        FCanvas->GetPen()->Assign(S.Memo.GetSpecUnderline());
        FPenSelected = true;
        FDC = FCanvas->GetHandle();
    }
    WavyLine(FDC, FWavyX, FX, FTop + S.Measures.WavyRow, S.Measures.WavyHeight);
    FWavy = false;
}

// The pieces measure on the canvas that is painted on. The font a piece needs is therefore set up
// by the time Walk hands it to DrawPiece, and each piece has to be drawn before the next is
// fetched.
TpmLinePieces TLinePainter::Pieces(int32_t K, const TpmLineFrame& Frame) {
    return TpmLinePieces(S.Format, S.Metrics, S.Store.StaticFormat, FPar, K, Frame, &FMeasure);
}

// Keeps a fixed order: a filled selection goes under the text and needs its ends beforehand, while
// an inverted one is laid over the finished text and uses the ends noted during drawing.
void TLinePainter::PaintLine(int32_t K, const TpmLineFrame& Frame, int32_t Top, int32_t ClipRight) {
    FDC = FCanvas->GetHandle();
    TpmLinePieces pieces = Pieces(K, Frame);
    const LineInfo& line = pieces.Line();
    const bool lastLine = pieces.IsLastLine();
    const TStyleMemoOptions opts = S.Settings.Options;
    const TpmNonPrintChars np = S.Look.ShowNonPrintChars;
    const bool winSel = opts.Contains(pmoWindowsSelColors);
    const int32_t lh = S.Metrics.LineHeight;
    const int32_t left = pieces.Origin();
    FTop = Top;
    FBaseY = Top + S.Metrics.Baseline;
    FClipRight = ClipRight;
    // Blanks that hang at the end of a wrapped line are not drawn.
    FDrawStop = line.Stop;
    if (!lastLine && !np.Contains(pmNPSpace))
        while (FDrawStop > line.Start && FText[FDrawStop - 1] == ' ')
            --FDrawStop;

    // Where the selection lies on the line; pieces end at its ends and where drawing stops.
    FHaveLeft = FHaveRight = false;
    // The break counts as selected when the selection starts at or before the text's end and goes
    // past it. In a paragraph of length 10, a selection from 4 to 10 leaves it out; one from 4
    // into the next paragraph, where FHi is INT32_MAX, includes it.
    const bool breakSelected = !FColumn && lastLine && FLo <= FLen && FHi > FLen;
    if (FColumn) {
        FSelOnLine = FLo >= 0 && FHi >= FLo;
        FSelFrom = FLo;
        FSelTo = FHi;
        const int32_t c1 = std::min(S.Selection.BlockCol1, S.Selection.BlockCol2);
        const int32_t c2 = std::max(S.Selection.BlockCol1, S.Selection.BlockCol2);
        // The edges of a column block come from the column numbers, not from the text, so they
        // stay straight across lines that are too short to reach them. The clamp to half the range
        // leaves room for later additions.
        auto colX = [&](int32_t C) {
            return static_cast<int32_t>(std::clamp<int64_t>(
                static_cast<int64_t>(S.Metrics.CharWidth) * C + Frame.Left, INT32_MIN / 2, INT32_MAX / 2));
        };
        FSelLeftX = colX(c1);
        FSelRightX = colX(c2);
        FHaveLeft = FHaveRight = true;
    } else {
        // Touching the line is not enough: on a line from 20 to 35 a selection starting at 35 does
        // not show. The exception is a selected break, without which an empty paragraph, where
        // Start equals Stop, would never show as selected.
        FSelOnLine = FHi > line.Start && (FLo < line.Stop || breakSelected);
        FSelFrom = FLo;
        FSelTo = FHi;
        // An end that lies outside the line needs no measuring: the left one is the line's origin,
        // the right one the line's full width or, with full-line selection, INT32_MAX.
        if (FSelOnLine && FLo < line.Start) {
            FSelLeftX = left;
            FHaveLeft = true;
        }
        if (FSelOnLine && FHi > line.Stop) {
            FSelRightX = opts.Contains(pmoFullLineSelect) ? INT32_MAX : left + line.FullWidth;
            FHaveRight = true;
        }
    }
    // Both walks of a line must break at the same offsets, so that the measured ends match the
    // drawn text. The draw stop is a break too, because DrawPiece looks only at where a piece
    // starts.
    auto breaks = [&](TpmLinePieces& W) {
        if (FSelOnLine) {
            W.BreakAt(FSelFrom);
            W.BreakAt(FSelTo);
        }
        W.BreakAt(FDrawStop);
    };
    breaks(pieces);
    // Filled selections need their x before the text is drawn.
    if (FSelOnLine && winSel && !(FHaveLeft && FHaveRight)) {
        // A second walker measures without drawing; the first one has to stay at the line's start
        // for the drawing walk.
        TpmLinePieces measure = Pieces(K, Frame);
        breaks(measure);
        Walk(measure, false);
    }
    if (FSelOnLine && winSel) {
        TRect r{FSelLeftX, FTop, FSelRightX, FTop + lh};
        pmRect16(r);
        FillColor(FDC, r, S.Look.SelBackColor);
    }
    Walk(pieces, true);

    // The paragraph's end.
    if (lastLine && np.Contains(pmNPReturn)) {
        const int32_t x0 = FX;
        TPoint at{FX, FBaseY};
        PutText(FDC, at, &ParMark, 1, S.Measures.Chunk, FClipRight, false, 0);
        FX = at.X;
        if (breakSelected && !opts.Contains(pmoFullLineSelect)) {
            // PutText moves at.X on, so the mark's width is known only after it was drawn. Its
            // cell from x0 to FX is then filled and the mark drawn again in the selection's text
            // colour.
            if (winSel) {
                FillColor(FDC, TRect{x0, FTop, FX, FTop + lh}, S.Look.SelBackColor);
                TPieceLook look = FLook;
                look.Text = S.Look.SelTextColor;
                look.Back = clNone;
                Apply(look);
                TPoint again{x0, FBaseY};
                PutText(FDC, again, &ParMark, 1, S.Measures.Chunk, FClipRight, false, 0);
            } else {
                // Widens the selection so that the inversion below takes in the mark as well.
                FSelRightX = FX;
            }
        }
    }
    if (FSelOnLine && !winSel) {
        // Inverting an area twice restores it, so this runs once per line, after the text and the
        // mark are complete.
        TRect r{FSelLeftX, FTop, FSelRightX, FTop + lh};
        pmRect16(r);
        if (r.Left < r.Right) Windows::InvertRect(FDC, &r);
    }
    if (S.Look.ShowEndParSelected && !opts.Contains(pmoFullLineSelect) && !FColumn &&
        !np.Contains(pmNPReturn) && breakSelected && FSelOnLine) {
        // A small box after the text shows that the break is selected: the middle third of the
        // line and about half a character wide. A line height of 18 and a character width of 8
        // give rows 6 to 12 and 5 pixels.
        TRect box{FSelRightX, FTop + lh / 3, FSelRightX + S.Metrics.CharWidth / 2 + 1, FTop + 2 * (lh / 3)};
        pmRect16(box);
        if (winSel)
            FillColor(FDC, box, S.Look.SelBackColor);
        else if (box.Left < box.Right)
            Windows::InvertRect(FDC, &box);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Painting the window and foreign canvases

void TStyleMemo::DeferPaint(const TRect& Area) {
    // Empty areas are dropped, since joining one at 0,0 would stretch the stored rectangle to the
    // window's corner.
    if (Area.Left >= Area.Right || Area.Top >= Area.Bottom) return;
    TRect& d = FDeferredPaint;
    if (d.Left >= d.Right || d.Top >= d.Bottom) {
        d = Area;
        return;
    }
    // One rectangle holds all deferred areas, so it may cover more than was asked for:
    // {10,10,20,20} and {50,0,60,5} become {10,0,60,20}.
    d = TRect{std::min(d.Left, Area.Left), std::min(d.Top, Area.Top), std::max(d.Right, Area.Right),
              std::max(d.Bottom, Area.Bottom)};
}

void TStyleMemo::FlushDeferredPaint() {
    const TRect d = FDeferredPaint;
    if (d.Left >= d.Right || d.Top >= d.Bottom) return;
    // Cleared before the window is invalidated, so areas deferred from here on start a new
    // rectangle. Without a window handle the stored area is simply dropped.
    FDeferredPaint = TRect{0, 0, 0, 0};
    if (HandleAllocated()) Windows::InvalidateRect(GetHandle(), &d, false);
}

void TStyleMemo::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    // Reports the background as erased. PaintText covers the whole invalid area itself, and
    // erasing first would make the window flicker.
    Message.Message.Result = 1;
}

void TStyleMemo::Paint() {
    // A message without a device context makes WMPaint open its own for the window.
    TMessage m{WM_PAINT, 0, 0, 0};
    TWMPaint paint(m);
    WMPaint(paint);
}

void TStyleMemo::WMPaint(TWMPaint& Message) {
    Message.Message.Result = 0;
    HDC dc = Message.DC();
    TRect area = GetClientRect();
    // Inside a batch or a formatting run the text is not drawn; the area is painted once that ends.
    if (FParts.State().View.PaintSuppressed || FUpdateCount > 0 || !HasWindow()) {
        // Opening and closing a paint context validates the window's update region. Without it
        // Windows would keep sending WM_PAINT for as long as painting is held back.
        if (dc == nullptr) {
            TPaintDC paint(GetHandle());
            area = paint.Area();
        }
        DeferPaint(area);
        return;
    }
    // What the area shows was laid out before the paint (LayOutUpdateArea): the paint only draws.
    std::optional<TPaintDC> paint;
    // Kept in the outer scope so that the paint context stays open until PaintText has finished.
    if (dc == nullptr) {
        paint.emplace(GetHandle());
        dc = paint->Get();
        area = paint->Area();
    }
    PaintText(dc, area, nullptr);
}

void TStyleMemo::LayOutUpdateArea(const TRect& Area) {
    // The same conditions under which WMPaint defers its area; nothing is laid out for a paint
    // that will not draw.
    if (FParts.State().View.PaintSuppressed || FUpdateCount > 0 || !HasWindow()) return;
    EnsureLayout(TLayoutRange::Rows(Area.Top, Area.Bottom));
}

void TStyleMemo::DrawLines(int32_t FirstLine, int32_t LastLine, TCanvas* Canvas, TPoint Origin,
                           float LineSpacing) {
    if (Canvas == nullptr) return;
    const TPaintRequest request{FirstLine, LastLine, Origin, LineSpacing, Canvas};
    // The foreign canvas keeps this font afterwards. The empty area passed below is not used for
    // drawing, because the request names the lines.
    Canvas->GetFont()->Assign(GetFont());
    PaintText(Canvas->GetHandle(), TRect{0, 0, 0, 0}, &request);
}

int32_t TStyleMemo::LineOfPos(int32_t Pos) const {
    const TParagraphsList* s = FParagraphs.get();
    const int32_t par = s->ParOfPos(std::clamp(Pos, 0, s->CharCount));
    if (OneLinePerPar()) return par;
    const ParInfo* p = s->getParPointers(par);
    const int32_t visible = GetVisibleLineCount(p);
    if (visible == 0) return p->FirstLine;
    return p->FirstLine + std::min(LineOfOffset(p, Pos - p->StartPos), visible - 1);
}

void TStyleMemo::PaintText(HDC DC, const TRect& Area, const TPaintRequest* Request) const {
    const bool screen = Request == nullptr;
    TCanvas* canvas = screen ? FObjects.Offscreen->GetCanvas() : Request->Canvas;
    const int32_t width = screen ? FViewport.EditWidth : FParts.State().View.PrintWidth;
    const int32_t lh = FMetrics.LineHeight;
    const TParagraphsList* s = FParagraphs.get();
    int32_t first;
    int32_t last;
    int32_t top = 0;
    int32_t left = 0;
    if (screen) {
        // May be negative, when there is space above the first line.
        top = GetShownTopOrigin();
        first = std::max((top + Area.Top) / lh, 0);
        last = std::max((Area.Bottom + top - 1) / lh, 0);
        left = GetShownDisplayLeft();
    } else {
        first = Request->FirstLine;
        last = Request->LastLine;
    }
    TPaintState state{*this,
                      *s,
                      FFormat,
                      FMetrics,
                      FParts.Layout().FontMeasures,
                      FParts.Options().Look,
                      FParts.Options().Settings,
                      FParts.State().Sel};
    state.SelShown = (FParts.State().Sel.Length != 0 || FParts.State().Sel.ColumnBlock) &&
                     (!FParts.Options().Look.HideSelection || FParts.State().Caret.Focused);
    state.SelLo = FParts.State().Nav.SelStart->GetPos();
    state.SelHi = FParts.State().Nav.SelEnd->GetPos();
    if (FParts.State().Sel.ColumnBlock) {
        state.BlockFirstLine = LineOfPos(state.SelLo);
        state.BlockLastLine = LineOfPos(state.SelHi);
    }
    HDC lineDC = canvas->GetHandle();
    // Text is placed by its baseline at the current position, which each output moves on. The
    // drawing code relies on this mode, and the old one is put back at the end because the canvas
    // may belong to the caller.
    const UINT oldAlign = Windows::SetTextAlign(lineDC, TA_BASELINE | TA_UPDATECP);
    int32_t picW = 0;
    int32_t picH = 0;
    const bool tiled = screen && BackgroundUsable(picW, picH);
    const TColor color = GetColor();
    // The row below the last line drawn. It starts at the area's top, so that with no line to draw
    // the final fill covers the whole area.
    int32_t bottom = Area.Top;
    TLinePainter painter(state, canvas);
    const int32_t n = GetParCount();
    if (first < s->VisibleLines && first <= last) {
        int32_t par = s->ParOfLine(first, std::min(first, n - 1));
        const ParInfo* p = s->getParPointers(par);
        int32_t k = first - p->FirstLine;
        painter.SetParagraph(p);
        if (screen && first == 0 && top < 0)
            BackgroundFill(DC, TRect{0, Area.Top, Area.Right, std::min(-top, Area.Bottom)}, color, picW, picH,
                           Area.Top, tiled);
        for (int32_t line = first; line <= last; ++line) {
            while (k >= GetVisibleLineCount(p)) {
                // The next paragraph that is not hidden.
                do {
                    ++par;
                } while (par < n && HasState(s->getParPointers(par), pmpHidden));
                // Leaves only the inner loop; the same test after it ends the drawing. This is the
                // normal way out when the area reaches below the end of the text.
                if (par >= n) break;
                p = s->getParPointers(par);
                k = 0;
                painter.SetParagraph(p);
            }
            if (par >= n) break;
            if (screen) {
                // The line is drawn at row 0 of the bitmap; y serves for the pattern and the final
                // transfer. A paragraph with its own background colour gets no picture.
                const int32_t y = line * lh - top;
                const TColor parBack = pmsGetParBackgnd(p);
                const bool ownBack = IsColor(parBack);
                BackgroundFill(lineDC, TRect{0, 0, width, lh}, ownBack ? parBack : color, picW, picH, y,
                               tiled && !ownBack);
                TpmLineFrame frame{FFormat.LeftMargin - left, width - FFormat.RightMargin - left,
                                   width - FFormat.LeftMargin - FFormat.RightMargin};
                painter.PaintLine(k, frame, 0, width);
                painter.RestorePen();
                if (FObjects.CollapseIntf != nullptr)
                    FObjects.CollapseIntf->DrawLine(this, lineDC, line, par, lh, left);
                // The collapse drawing works on the bitmap too, so it has to come before this
                // transfer.
                Windows::BitBlt(DC, 0, y, width, lh, lineDC, 0, 0, SRCCOPY);
                bottom = y + lh;
            } else {
                // Each line's place is computed from the first one rather than added up, so
                // rounding errors do not grow: a spacing of 12.4 gives 0, 12, 25 and 37.
                const int32_t y = static_cast<int32_t>(System::Round(static_cast<double>(line - first) *
                                                                     Request->LineSpacing)) +
                                  Request->Origin.Y;
                const int32_t l = FFormat.LeftMargin + Request->Origin.X;
                painter.PaintLine(
                    k, TpmLineFrame{l, l + width, width - FFormat.LeftMargin - FFormat.RightMargin}, y,
                    width + Request->Origin.X);
            }
            ++k;
        }
    }
    painter.RestorePen();
    Windows::SetTextAlign(lineDC, oldAlign);
    if (screen) {
        const TRect rest{Area.Left, std::max(bottom, Area.Top), Area.Right, Area.Bottom};
        if (rest.Top < rest.Bottom)
            BackgroundFill(DC, TRect{0, rest.Top, Area.Right, rest.Bottom}, color, picW, picH, rest.Top,
                           tiled);
        // Drawn straight onto the window and therefore last, or the lines and the fill would cover
        // the marks.
        DrawMarks(DC, Area);
    }
}

void TStyleMemo::DrawMarks(HDC DC, const TRect& Area) const {
    const int32_t top = GetShownTopOrigin();
    const int32_t left = GetShownDisplayLeft();
    // The end of the text.
    if (FObjects.EndOfTextMark->GetColor() != -1) {
        const int32_t pw = FObjects.EndOfTextMark->GetWidth();
        // Computed in 64 bits, since lines times height can exceed 32. Half the pen width moves
        // the mark below the last line: 10 lines of 16 with a pen of 2 and no scrolling give row
        // 161.
        const int64_t y =
            static_cast<int64_t>(FParagraphs->VisibleLines) * FMetrics.LineHeight - top + pw / 2;
        if (y >= Area.Top - pw && y < Area.Bottom + pw) {
            TSelectObject pen(DC, FObjects.EndOfTextMark->GetHandle());
            Windows::MoveToEx(DC, 0, static_cast<int32_t>(y), nullptr);
            Windows::LineTo(DC, Area.Right, static_cast<int32_t>(y));
        }
    }
    // The right margin line.
    if (FParts.Options().Look.RightLinePos != 0) {
        // A positive position counts characters, a negative one pixels, both from the left margin.
        // With a character width of 8, a margin of 4 and no scrolling, 80 gives x 644 and -500
        // gives 504; 0 draws no line.
        const int64_t x =
            FParts.Options().Look.RightLinePos > 0
                ? static_cast<int64_t>(FMetrics.CharWidth) * FParts.Options().Look.RightLinePos +
                      FFormat.LeftMargin - left
                : static_cast<int64_t>(FFormat.LeftMargin) - left - FParts.Options().Look.RightLinePos;
        const int32_t pw = FObjects.RightLinePen->GetWidth();
        // The pen's width is allowed for on both sides, so a thick line whose centre lies just
        // outside the area still has its visible part drawn.
        if (x >= Area.Left - pw && x < Area.Right + pw) {
            TSelectObject pen(DC, FObjects.RightLinePen->GetHandle());
            Windows::MoveToEx(DC, static_cast<int32_t>(x), 0, nullptr);
            Windows::LineTo(DC, static_cast<int32_t>(x), Area.Bottom);
        }
    }
}
