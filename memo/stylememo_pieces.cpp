// Kelvor styled-text memo: the pieces of a display line (see stylememo_pieces.h).
#include "memo/stylememo_pieces.h"

#include <algorithm>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// The font-relevant bits of an extended style: the font styles and the alternate font.
constexpr int FontBits = 0x2F;

} // namespace

// Area equals Right - Left and does not depend on scrolling. With EditWidth 400, margins 10 and 20
// and DisplayLeft 50, Left is -40, Right 330 and Area 370.
TpmLineFrame Stylememo::WindowFrame(const TpmFormatSettings& Format, const TpmViewport& View) {
    TpmLineFrame f;
    f.Left = Format.LeftMargin - View.DisplayLeft;
    f.Right = View.EditWidth - Format.RightMargin - View.DisplayLeft;
    f.Area = View.EditWidth - Format.LeftMargin - Format.RightMargin;
    return f;
}

bool Stylememo::LinesFit(const ParInfo* P) {
    const int32_t len = P->ParText != nullptr ? GetParLength(P) : 0;
    const int32_t runs = static_cast<int32_t>(GetDynArray(P).size());
    const int32_t lines = GetLineCount(P);
    for (int32_t k = 0; k < lines; ++k) {
        const LineInfo l = GetLineInfo(P, k);
        // An empty line (Start == Stop) passes, and so does StartDyn == runs, a line that begins
        // after the last run. Only the last line must reach the text's end exactly.
        if (l.Start < 0 || l.Start > l.Stop || l.Stop > len || (k == lines - 1 && l.Stop != len) ||
            l.StartDyn > runs)
            return false;
    }
    return true;
}

TpmLinePieces::TpmLinePieces(const TpmFormatSettings& Format, const TpmMetrics& Metrics, bool StaticFormat,
                             const ParInfo* P, int32_t K, const TpmLineFrame& Frame, TpmTextCanvas* Canvas)
    : FPar(P), FText(P->ParText), FLen(P->ParText != nullptr ? GetParLength(P) : 0), FDyns(GetDynArray(P)),
      FStaticFormat(StaticFormat), FCanvas(Canvas), FFontStyle(Canvas != nullptr ? Canvas->FontStyle() : 0),
      FTabUnit(TabUnit(Format, Metrics)) {
    const int32_t lines = GetLineCount(P);
    // The paragraph needs at least one line here, since std::clamp requires its upper bound not to
    // be below 0.
    K = std::clamp(K, 0, lines - 1);
    FLine = GetLineInfo(P, K);
    FLastLine = K == lines - 1;
    // A record made before the text changed (the paragraph is formatted again before it is used) is
    // clamped to the text and its runs.
    FFits = FLine.Start >= 0 && FLine.Start <= FLine.Stop && FLine.Stop <= FLen &&
            (!FLastLine || FLine.Stop == FLen) && FLine.StartDyn <= static_cast<int32_t>(FDyns.size());
    // FFits is taken before this clamping, so Fits() reports on the record as stored. Stop is
    // clamped against the new Start, which keeps 0 <= Start <= Stop <= FLen for every later read
    // of FText.
    FLine.Start = std::clamp(FLine.Start, 0, FLen);
    FLine.Stop = std::clamp(FLine.Stop, FLine.Start, FLen);
    if (FLastLine) FLine.Stop = FLen;
    FEnd = FLine.Stop;

    // Alignment, unless the line is justified; a justified line's blanks share the free pixels.
    const bool justified = Format.Justified && FLine.JustifyFrom < FLine.Stop && FLine.Blanks > 0;
    FOrigin = Frame.Left;
    if (!justified) {
        // With Left 10, Right 210 and TextWidth 80, right alignment starts at 130 and centring at
        // 70.
        if (Format.Alignment == taRightJustify)
            FOrigin = Frame.Right - FLine.TextWidth;
        else if (Format.Alignment == taCenter)
            FOrigin = (Frame.Left + Frame.Right - FLine.TextWidth) / 2;
    }
    const int32_t extra = Frame.Area - FLine.TextWidth;
    // Without free pixels FStretchFrom stays INT32_MAX, so no blank qualifies for stretching in
    // Next.
    if (justified && extra > 0) {
        FStretch = TBlankStretch(extra, FLine.Blanks);
        FStretchFrom = FLine.JustifyFrom;
    }
}

void TpmLinePieces::BreakAt(int32_t Offset) {
    FBreaks.push_back(Offset);
}

void TpmLinePieces::ExtendTo(int32_t End) {
    FEnd = std::clamp(End, FEnd, FLen);
}

void TpmLinePieces::SetUpFont(uint8_t Ext) {
    // FFont starts at -1, so the first piece sets the font up. Later pieces that differ only in
    // highlight or wavy underline keep it.
    if ((Ext & FontBits) == FFont) return;
    FFont = Ext & FontBits;
    if (FCanvas == nullptr) return;
    FCanvas->SetupFont(Ext);
    FFontTouched = true;
}

int32_t TpmLinePieces::Measure(int32_t Start, int32_t End) {
    if (FCanvas == nullptr || End <= Start) return 0;
    int32_t w = 0;
    return FCanvas->TextExtent(FText + Start, End - Start, w) ? w : 0;
}

bool TpmLinePieces::Next(TpmLinePiece& Piece) {
    const int32_t nd = static_cast<int32_t>(FDyns.size());
    if (!FStarted) {
        FStarted = true;
        FI = FLine.Start;
        FX = FOrigin;
        FStyle = FLine.StartStyle;
        // The run in force at the line's start: the runs before it are passed.
        FRun = std::clamp(FLine.StartDyn, 0, nd);
        // StartDyn is only a starting guess. The two loops move it either way to the first run at
        // or after the line's start.
        while (FRun < nd && FDyns[static_cast<size_t>(FRun)].RunPos < FLine.Start)
            ++FRun;
        while (FRun > 0 && FDyns[static_cast<size_t>(FRun - 1)].RunPos >= FLine.Start)
            --FRun;
    }
    // Runs that start here are passed; style codes here toggle the code style and take no room.
    const int32_t lead = FI;
    // Both steps repeat because passing a style code can reach the start of another run, which
    // must be in force for the piece.
    for (;;) {
        while (FRun < nd && FDyns[static_cast<size_t>(FRun)].RunPos <= FI)
            ++FRun;
        if (!FStaticFormat || FI >= FEnd || !IsStyleCode(FText[FI])) break;
        XORStyleCode(FStyle, FText[FI]);
        ++FI;
    }
    // Lead still tells where trailing style codes began, which OffsetAt needs. A further call
    // returns false with Lead == Start.
    if (FI >= FEnd) {
        Piece = TpmLinePiece{};
        Piece.Lead = lead;
        Piece.Start = Piece.Stop = FI;
        Piece.X = FX;
        return false;
    }
    Piece.Lead = lead;
    Piece.Start = FI;
    Piece.X = FX;
    Piece.CodeStyle = FStyle;
    Piece.Run = FRun > 0 ? &FDyns[static_cast<size_t>(FRun - 1)] : GetStartDynAttrib(FPar);
    Piece.Ext = AttrToExtFontStyles(FStyle, Piece.Run->Attr, FFontStyle);
    // The font must be set before Measure below, and XIn relies on it until the next call.
    SetUpFont(Piece.Ext);
    // With origin 10 and a tab unit of 40, a tab at x 95 ends at 130 (width 35). One already on
    // the stop at 90 also ends at 130, a full unit on.
    if (FText[FI] == '\t') {
        // To the next tab stop counted from the line's origin.
        const int64_t endX = FOrigin + ((static_cast<int64_t>(FX) - FOrigin) / FTabUnit + 1) * FTabUnit;
        Piece.Tab = true;
        Piece.Stop = FI + 1;
        Piece.Width = static_cast<int32_t>(std::min<int64_t>(endX, INT32_MAX / 2)) - FX;
    } else {
        int32_t end = FEnd;
        // FRun is now the first run beyond FI, so this bound leaves at least one character. Breaks
        // at or before FI are ignored for the same reason, and their order does not matter.
        if (FRun < nd) end = std::min(end, FDyns[static_cast<size_t>(FRun)].RunPos);
        for (int32_t b : FBreaks)
            if (b > FI) end = std::min(end, b);
        end = PieceEnd(FText, FI, end, FStaticFormat, FStretchFrom);
        Piece.Tab = false;
        Piece.Stop = end;
        Piece.Width = Measure(FI, end);
        // Each stretched blank takes the next share in turn, so the pieces must be walked in order
        // and once.
        if (FText[end - 1] == ' ' && end - 1 >= FStretchFrom) Piece.Width += FStretch.Next();
    }
    FI = Piece.Stop;
    FX += Piece.Width;
    return true;
}

int32_t TpmLinePieces::XIn(const TpmLinePiece& Piece, int32_t K) {
    if (K <= Piece.Start) return Piece.X;
    // Using Width rather than measuring includes the stretch of a final blank, and covers tabs,
    // whose single character is never measured.
    if (K >= Piece.Stop) return Piece.X + Piece.Width;
    return Piece.X + Measure(Piece.Start, K);
}

int32_t TpmLinePieces::XAt(int32_t Offset) {
    TpmLinePiece p;
    while (Next(p)) {
        // An offset on a skipped style code lands here with the piece after it and gets that
        // piece's X.
        if (Offset < p.Stop) return XIn(p, Offset);
    }
    return FX;
}

int32_t TpmLinePieces::OffsetAt(int32_t X) {
    TpmLinePiece p;
    bool more;
    // The second condition runs the body once more after the last piece, so that style codes
    // ending the line can be hit too.
    while ((more = Next(p)) || p.Lead < p.Start) {
        // Style codes before the piece stand at its x.
        if (p.Lead < p.Start && p.X > X) return p.Lead;
        if (!more) break;
        // A character is hit left of its middle.
        auto middle = [&](int32_t K) {
            // A character at x 10 that is 8 wide has its middle at 14: X 13 hits it, X 14 goes to
            // the next one.
            const int32_t a = XIn(p, K);
            return a + (XIn(p, K + 1) - a) / 2;
        };
        // Testing the last character first rejects a whole piece cheaply and guarantees the search
        // below an answer: middle(hi) > X holds throughout, so lo ends on the first such
        // character.
        if (middle(p.Stop - 1) <= X) continue;
        int32_t lo = p.Start;
        int32_t hi = p.Stop - 1;
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (middle(mid) > X)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
    return FEnd;
}

int32_t TpmLinePieces::WidthAt(int32_t Offset) {
    TpmLinePiece p;
    while (Next(p)) {
        // Earlier pieces did not contain Offset, so it is a style code skipped before this piece.
        if (Offset < p.Start) return 0;
        if (Offset < p.Stop) return XIn(p, Offset + 1) - XIn(p, Offset);
    }
    return 0;
}
