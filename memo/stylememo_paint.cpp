// Kelvor styled-text memo: painting. Each display line is drawn into a bitmap one line high and copied to
// the window with one transfer, so the window never shows a half-drawn line; only the lines of the
// invalid area are drawn, and only the paragraphs they need are formatted first. Also the measures that
// follow the font, the font of a style, and painting onto a foreign canvas (printing).
#include "memo/stylememo.h"
#include "memo/stylememo_internal.h"

#include "platform/gui/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Pmsupport;
using namespace Stylememo;

namespace {

// The characters that show tabs, paragraph ends and blanks (right guillemet, pilcrow, middle dot).
constexpr char TabMark = static_cast<char>(187);
constexpr char ParMark = static_cast<char>(182);

bool IsColor(TColor C) {
    return C != -1 && C != clNone;
}

void FillColor(HDC DC, const TRect& R, TColor Color) {
    if (R.Left >= R.Right || R.Top >= R.Bottom) return;
    HBRUSH b = Windows::CreateSolidBrush(Graphics::ColorToRGB(Color));
    Windows::FillRect(DC, &R, b);
    Windows::DeleteObject(b);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Fonts and measures

void TStyleMemo::SetupFont(TFont* Font, uint8_t Attributes) {
    if (Font == nullptr) return;
    Font->Assign((Attributes & 0x20) ? FObjects.AltFont.get() : GetFont());
    TFontStyles style;
    if (Attributes & 1) style.Include(fsBold);
    if (Attributes & 2) style.Include(fsItalic);
    if (Attributes & 4) style.Include(fsUnderline);
    if (Attributes & 8) style.Include(fsStrikeOut);
    Font->SetStyle(style);
}

uint8_t TStyleMemo::AttrToExtFontStyles(TStyleFontStyles CodeStyle, uint8_t RunAttr) {
    const TFontStyles f = GetFont()->GetStyle();
    const uint8_t fontStyle =
        static_cast<uint8_t>((f.Contains(fsBold) ? 1 : 0) | (f.Contains(fsItalic) ? 2 : 0) |
                             (f.Contains(fsUnderline) ? 4 : 0) | (f.Contains(fsStrikeOut) ? 8 : 0));
    return Pmsupport::AttrToExtFontStyles(CodeStyle, RunAttr, fontStyle);
}

void TStyleMemo::UpdateFontDependantFields() {
    TCanvas* canvas = FView.PrintCanvas != nullptr ? FView.PrintCanvas : TCustomControl::GetCanvas();
    if (canvas == nullptr) return;
    canvas->GetFont()->Assign(GetFont());
    TEXTMETRICA tm{};
    if (!Windows::GetTextMetrics(canvas->GetHandle(), &tm)) return;
    const int32_t height = tm.tmHeight;
    if (FFontMeasures.AutoLineHeight) {
        FMetrics.LineHeight = height + 1;
        const int32_t lines = FParagraphs->VisibleLines;
        if (lines > 65535) FMetrics.LineHeight = std::min(INT32_MAX / lines + 1, FMetrics.LineHeight);
    }
    FMetrics.LineHeight = std::max(FMetrics.LineHeight, 1);
    FMetrics.Baseline = FMetrics.LineHeight - tm.tmDescent - (FMetrics.LineHeight - height + 1) / 2;
    if (FMetrics.Baseline < height - tm.tmInternalLeading - tm.tmDescent) {
        FMetrics.Baseline = FMetrics.LineHeight - tm.tmInternalLeading;
        if (FMetrics.Baseline < height - tm.tmDescent - tm.tmInternalLeading)
            FMetrics.Baseline = FMetrics.LineHeight;
    }
    FFontMeasures.UnderlineRow = FMetrics.Baseline + tm.tmDescent;
    if (HasWindow()) {
        FView.VisibleLines = GetClientHeight() / FMetrics.LineHeight + 1;
        FObjects.Offscreen->SetHeight(OffscreenHeight());
    }
    FMetrics.CharWidth = std::max(canvas->TextWidth(" "), 1);
    FFontMeasures.Chunk = 16384 / std::max<int32_t>(tm.tmMaxCharWidth, 1);
    if (FObjects.ScreenCanvas) FObjects.ScreenCanvas->SetChunk(FFontMeasures.Chunk);
    if (FObjects.ForeignCanvas) FObjects.ForeignCanvas->SetChunk(FFontMeasures.Chunk);
    FFontMeasures.WavyRow = FFontMeasures.UnderlineRow;
    FFontMeasures.WavyHeight = FObjects.SpecUnderline->GetWidth() * 3 / 2 + 1;
    if (FFontMeasures.WavyRow >= FMetrics.LineHeight - FFontMeasures.WavyHeight)
        FFontMeasures.WavyRow = FMetrics.LineHeight - FFontMeasures.WavyHeight - 1;
    ForgetFontKey();
}

void TStyleMemo::CMFontChanged(TMessage& Message) {
    InheritedMessage(Message);
    FontChanged();
}

void TStyleMemo::FontChanged() {
    ForgetFontKey();
    if (FFontMeasures.AutoLineHeight) FMetrics.LineHeight = std::abs(GetFont()->GetHeight()) + 1;
    if (HasWindow()) {
        UpdateFontDependantFields();
        Invalidate();
        Reformat();
        FinishAnimation();
        FViewport.TopOrigin = 0;
        FViewport.DisplayLeft = 0;
        FNav.Top->SetPos(0);
        setVScrollParams();
        setHScrollParams();
        SetCaretWidth(FCaret.AutoWidth ? 0 : FCaret.WidthValue);
        Windows::SetScrollPos(GetHandle(), SB_VERT, 0, true);
        Windows::SetScrollPos(GetHandle(), SB_HORZ, 0, true);
        if (FEvents.OnVScroll) FEvents.OnVScroll(this);
        UpdateCaret();
    }
    DoNotify(FObservers.Changes, TpmEvents{pmeFontChanged});
}

// ---------------------------------------------------------------------------------------------------
// Background

bool TStyleMemo::BackgroundUsable(int32_t& Width, int32_t& Height) {
    auto* bmp = dynamic_cast<TBitmap*>(FObjects.BackgroundBmp->GetGraphic());
    if (bmp == nullptr || bmp->GetEmpty()) return false;
    Width = bmp->GetWidth();
    Height = bmp->GetHeight();
    return Width >= 1 && Height >= 1 && FObjects.BackgroundBmp->GetWidth() >= 1 &&
           FObjects.BackgroundBmp->GetHeight() >= 1;
}

void TStyleMemo::BackgroundFill(HDC DC, const TRect& Rect, TColor Color, int32_t PicWidth, int32_t PicHeight,
                                int32_t Y, bool Tiled) {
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
    auto mod = [](int64_t A, int64_t M) { return static_cast<int32_t>(((A % M) + M) % M); };
    // The pattern moves with the text as the window shows it.
    int32_t row = mod(static_cast<int64_t>(Y) + GetShownTopOrigin(), PicHeight);
    const int32_t col0 = mod(GetShownDisplayLeft(), PicWidth);
    for (int32_t y = Rect.Top; y < Rect.Bottom;) {
        const int32_t h = std::min(PicHeight - row, Rect.Bottom - y);
        int32_t col = col0;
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

// Draws one display line of a paragraph in pieces of one style: the selection (filled in the selection
// colours or inverted), tabs, justification, the wavy underline and the visible symbols. The same walk
// measures a line without drawing, for the x of the selection's ends before the text is drawn.
class TStyleMemo::TLinePainter {
public:
    TLinePainter(TStyleMemo* Memo, TCanvas* Canvas) : M(Memo), FCanvas(Canvas) {}

    // The paragraph whose lines come next.
    void SetParagraph(int32_t ParNb, ParInfo* P);
    // Paints line K of the paragraph in the rectangle (Left..Right the text area, Top..Bottom the line);
    // returns false when the line's record did not fit the paragraph's text (it was clamped).
    bool PaintLine(int32_t K, int32_t Left, int32_t Right, int32_t Top, int32_t ClipRight, int32_t FullWidth);
    // Puts the pen back when the wavy underline selected one.
    void RestorePen();

private:
    struct TPieceLook {
        uint8_t Ext = 0;
        TColor Text = 0;
        TColor Back = clNone;
        bool operator==(const TPieceLook&) const = default;
    };
    // Walks the line from Start to Stop, drawing when Draw; returns the x reached.
    int32_t Walk(bool Draw);
    void DrawWavy();
    bool Selected(int32_t I) const { return FSelOnLine && I >= FSelFrom && I < FSelTo; }
    const DynInfoRec* RunInForce() const {
        return FRun > 0 ? &(*FDyns)[static_cast<size_t>(FRun - 1)] : GetStartDynAttrib(FPar);
    }
    TPieceLook LookOf(TStyleFontStyles Style, bool Selected) const;
    void Apply(const TPieceLook& Look);
    int32_t BlankWidth();
    int32_t Measure(const char* Text, int32_t Len);

    TStyleMemo* M;
    TCanvas* FCanvas;
    HDC FDC = nullptr;
    // The paragraph.
    int32_t FParNb = 0;
    ParInfo* FPar = nullptr;
    const char* FText = nullptr;
    int32_t FLen = 0;
    const TDynInfoArray* FDyns = nullptr;
    int32_t FLineCount = 1;
    TColor FParFore = -1;
    TColor FParBack = -1;
    // Selection ends inside the paragraph (-1 before it, INT32_MAX after it).
    int32_t FLo = -1;
    int32_t FHi = -1;
    bool FColumn = false;
    // The line.
    LineInfo FLine;
    bool FLastLine = false;
    int32_t FDrawStop = 0;
    int32_t FLeft = 0;
    int32_t FTop = 0;
    int32_t FClipRight = 0;
    bool FSelOnLine = false;
    int32_t FSelFrom = 0;
    int32_t FSelTo = 0;
    int32_t FSelLeftX = 0;
    int32_t FSelRightX = 0;
    bool FHaveLeft = false;
    bool FHaveRight = false;
    // Justification: the blanks from FStretchFrom on are stretched (INT32_MAX: none).
    TBlankStretch FStretch;
    int32_t FStretchFrom = INT32_MAX;
    // The walk.
    TPoint FPoint{0, 0};
    int32_t FRun = 0;
    TPieceLook FLook;
    bool FLookValid = false;
    bool FWavy = false;
    int32_t FWavyX = 0;
    bool FPenSelected = false;
    int32_t FBlankWidth = -1;
};

void TStyleMemo::TLinePainter::SetParagraph(int32_t ParNb, ParInfo* P) {
    FParNb = ParNb;
    FPar = P;
    FLen = GetParLength(P);
    FText = P->ParText;
    if (FText == nullptr) FLen = 0;
    FDyns = &GetDynArray(P);
    FLineCount = GetLineCount(P);
    FParFore = pmsGetParForegnd(P);
    FParBack = pmsGetParBackgnd(P);
    FColumn = M->FSel.ColumnBlock;
    const bool shown = (M->FSel.Length != 0 || FColumn) && (!M->FLook.HideSelection || M->FCaret.Focused);
    FLo = FHi = -1;
    if (!shown) return;
    auto rel = [&](int32_t Pos) {
        if (Pos < P->StartPos) return -1;
        if (Pos > P->StartPos + FLen + 1) return INT32_MAX;
        return Pos - P->StartPos;
    };
    if (FColumn) {
        // The block covers the display lines of its two ends, between two columns.
        const int32_t line = P->FirstLine;
        if (line < M->LineOf(M->FNav.SelStart) || line > M->LineOf(M->FNav.SelEnd)) return;
        const int32_t tab = M->FFormat.TabStops > 0 ? M->FFormat.TabStops : 1;
        const bool sf = M->GetStaticFormat();
        FLo = ColToOffset(P, std::min(M->FSel.BlockCol1, M->FSel.BlockCol2), tab, sf);
        FHi = ColToOffset(P, std::max(M->FSel.BlockCol1, M->FSel.BlockCol2), tab, sf);
        if (FHi <= FLo) FHi = FLo;
        return;
    }
    FLo = rel(M->FNav.SelStart->GetPos());
    FHi = rel(M->FNav.SelEnd->GetPos());
}

int32_t TStyleMemo::TLinePainter::BlankWidth() {
    if (FBlankWidth < 0) FBlankWidth = GetTextWidth(FDC, " ", 1, M->FFontMeasures.Chunk);
    return FBlankWidth;
}

int32_t TStyleMemo::TLinePainter::Measure(const char* Text, int32_t Len) {
    if (!M->FLook.ShowNonPrintChars.Contains(pmNPSpace))
        return GetTextWidth(FDC, Text, Len, M->FFontMeasures.Chunk);
    // Blanks are shown as dots a blank wide.
    int32_t w = 0;
    for (int32_t i = 0; i < Len;) {
        if (Text[i] == ' ') {
            w += BlankWidth();
            ++i;
            continue;
        }
        int32_t j = i;
        while (j < Len && Text[j] != ' ')
            ++j;
        w += GetTextWidth(FDC, Text + i, j - i, M->FFontMeasures.Chunk);
        i = j;
    }
    return w;
}

TStyleMemo::TLinePainter::TPieceLook TStyleMemo::TLinePainter::LookOf(TStyleFontStyles Style,
                                                                      bool Selected) const {
    const DynInfoRec* run = RunInForce();
    TPieceLook look;
    look.Ext = M->AttrToExtFontStyles(Style, run->Attr);
    const TColor fore = IsColor(FParFore) ? FParFore : clNone;
    const TColor back =
        M->FSettings.Options.Contains(pmoKeepParBackgnd) && IsColor(FParBack) ? FParBack : clNone;
    if (Style & Bit(pmfsHighlight)) {
        look.Text = M->FLook.HighlightColor;
        look.Back = M->FLook.HighlightBackgnd;
    } else {
        look.Text = fore != clNone ? fore : M->GetFont()->GetColor();
    }
    if ((run->Attr & pmDynActive) && (run->Foregnd != 0 || run->Backgnd != 0)) {
        if (fore == clNone && IsColor(run->Foregnd)) look.Text = run->Foregnd;
        if (back == clNone && IsColor(run->Backgnd)) look.Back = run->Backgnd;
    }
    if (Selected && M->FSettings.Options.Contains(pmoWindowsSelColors)) {
        look.Text = M->FLook.SelTextColor;
        look.Back = clNone;
    }
    if (!IsColor(look.Back)) look.Back = clNone;
    return look;
}

void TStyleMemo::TLinePainter::Apply(const TPieceLook& Look) {
    if (FLookValid && Look == FLook) return;
    if (!FLookValid || (Look.Ext & 0x2F) != (FLook.Ext & 0x2F) || Look.Text != FLook.Text) {
        M->SetupFont(FCanvas->GetFont(), Look.Ext);
        FCanvas->GetFont()->SetColor(Look.Text);
        FBlankWidth = -1;
    }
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

void TStyleMemo::TLinePainter::RestorePen() {
    if (!FPenSelected) return;
    TPen plain;
    FCanvas->GetPen()->Assign(&plain);
    FPenSelected = false;
}

int32_t TStyleMemo::TLinePainter::Walk(bool Draw) {
    const bool sf = M->GetStaticFormat();
    const bool showBlanks = M->FLook.ShowNonPrintChars.Contains(pmNPSpace);
    const TDynInfoArray& d = *FDyns;
    const int32_t nd = static_cast<int32_t>(d.size());
    // The run in force at the line's start: the runs before it are passed.
    FRun = std::clamp(FLine.StartDyn, 0, nd);
    while (FRun < nd && d[static_cast<size_t>(FRun)].RunPos < FLine.Start)
        ++FRun;
    while (FRun > 0 && d[static_cast<size_t>(FRun - 1)].RunPos >= FLine.Start)
        --FRun;
    TStyleFontStyles style = FLine.StartStyle;
    FPoint = TPoint{FLeft, FTop + M->FMetrics.Baseline};
    FLookValid = false;
    FWavy = false;
    TBlankStretch stretch = FStretch;
    int32_t i = FLine.Start;
    auto note = [&]() {
        if (!FSelOnLine) return;
        if (!FHaveLeft && i >= FSelFrom) {
            FSelLeftX = FPoint.X;
            FHaveLeft = true;
        }
        if (!FHaveRight && i >= FSelTo) {
            FSelRightX = FPoint.X;
            FHaveRight = true;
        }
    };
    while (i < FLine.Stop) {
        note();
        // Run starts and (with StaticFormat) style codes at the position.
        for (;;) {
            while (FRun < nd && d[static_cast<size_t>(FRun)].RunPos <= i)
                ++FRun;
            if (!sf || i >= FLine.Stop || !IsStyleCode(FText[i])) break;
            XORStyleCode(style, FText[i]);
            ++i;
        }
        note();
        if (i >= FLine.Stop) break;
        const TPieceLook look = LookOf(style, Selected(i));
        if (Draw && (look.Ext & 0x80) != (FLookValid ? FLook.Ext & 0x80 : 0)) {
            if (look.Ext & 0x80) {
                FWavy = true;
                FWavyX = FPoint.X;
            } else if (FWavy) {
                DrawWavy();
            }
        }
        Apply(look);
        if (FText[i] == '\t') {
            if (Draw && M->FLook.ShowNonPrintChars.Contains(pmNPTab)) {
                TPoint at = FPoint;
                PutText(FDC, at, &TabMark, 1, M->FFontMeasures.Chunk, FClipRight, false, 0);
            }
            const int64_t unit = TabUnit(M);
            const int64_t endX = FLeft + ((static_cast<int64_t>(FPoint.X) - FLeft) / unit + 1) * unit;
            const int32_t stop = static_cast<int32_t>(std::min<int64_t>(endX, INT32_MAX / 2));
            if (Draw && look.Back != clNone) {
                // An opaque background shows over the tab's whole width.
                const int32_t to = std::min(stop, FClipRight);
                const int32_t blank = std::max(BlankWidth(), 1);
                const int32_t n = std::clamp((to - FPoint.X) / blank + 1, 0, M->FFontMeasures.Chunk);
                if (n > 0) {
                    const AnsiString blanks(static_cast<size_t>(n), ' ');
                    const TRect clip{FPoint.X, FTop, to, FTop + M->FMetrics.LineHeight};
                    Windows::MoveToEx(FDC, FPoint.X, FPoint.Y, nullptr);
                    Windows::ExtTextOut(FDC, 0, 0, ETO_CLIPPED, &clip, blanks.data(), static_cast<UINT>(n),
                                        nullptr);
                }
            }
            FPoint.X = stop;
            ++i;
            continue;
        }
        // The piece ends at the line's end, the next run, a selection end, the end of what is drawn, a tab,
        // a style code, or (while blanks are stretched) after a blank.
        int32_t end = FLine.Stop;
        if (FRun < nd) end = std::min(end, std::max(d[static_cast<size_t>(FRun)].RunPos, i + 1));
        if (FSelOnLine) {
            if (FSelFrom > i) end = std::min(end, FSelFrom);
            if (FSelTo > i) end = std::min(end, FSelTo);
        }
        if (i < FDrawStop) end = std::min(end, FDrawStop);
        end = PieceEnd(FText, i, end, sf, FStretchFrom);
        const int32_t n = end - i;
        if (Draw && i < FDrawStop)
            PutText(FDC, FPoint, FText + i, n, M->FFontMeasures.Chunk, FClipRight, showBlanks,
                    showBlanks ? BlankWidth() : 0);
        else
            FPoint.X += Measure(FText + i, n);
        if (FText[end - 1] == ' ' && end - 1 >= FStretchFrom) FPoint.X += stretch.Next();
        i = end;
    }
    note();
    if (Draw && FWavy) DrawWavy();
    return FPoint.X;
}

void TStyleMemo::TLinePainter::DrawWavy() {
    if (!FPenSelected) {
        FCanvas->GetPen()->Assign(M->FObjects.SpecUnderline.get());
        FPenSelected = true;
        FDC = FCanvas->GetHandle();
    }
    WavyLine(FDC, FWavyX, FPoint.X, FTop + M->FFontMeasures.WavyRow, M->FFontMeasures.WavyHeight);
    FWavy = false;
}

bool TStyleMemo::TLinePainter::PaintLine(int32_t K, int32_t Left, int32_t Right, int32_t Top,
                                         int32_t ClipRight, int32_t Width) {
    FDC = FCanvas->GetHandle();
    K = std::clamp(K, 0, FLineCount - 1);
    FLine = GetLineInfo(FPar, K);
    FLastLine = K == FLineCount - 1;
    // A line record that does not fit the paragraph's text (the text changed after the lines were made)
    // is clamped to it; the caller has the paragraph formatted and painted again.
    bool fits = FLine.Start >= 0 && FLine.Start <= FLine.Stop && FLine.Stop <= FLen &&
                (!FLastLine || FLine.Stop == FLen) && FLine.StartDyn <= static_cast<int32_t>(FDyns->size());
    FLine.Start = std::clamp(FLine.Start, 0, FLen);
    FLine.Stop = std::clamp(FLine.Stop, FLine.Start, FLen);
    if (FLastLine) FLine.Stop = FLen;
    const TStyleMemoOptions opts = M->FSettings.Options;
    const TpmNonPrintChars np = M->FLook.ShowNonPrintChars;
    const bool winSel = opts.Contains(pmoWindowsSelColors);
    const int32_t lh = M->FMetrics.LineHeight;

    // Alignment, or justification over the text area.
    const bool justified = M->FFormat.Justified && FLine.JustifyFrom < FLine.Stop && FLine.Blanks > 0;
    FLeft = Left;
    if (!justified) {
        if (M->FFormat.Alignment == taRightJustify)
            FLeft = Right - FLine.TextWidth;
        else if (M->FFormat.Alignment == taCenter)
            FLeft = (Left + Right - FLine.TextWidth) / 2;
    }
    const int32_t extra = Width - M->FFormat.LeftMargin - M->FFormat.RightMargin - FLine.TextWidth;
    const bool stretch = justified && extra > 0;
    FStretch = stretch ? TBlankStretch(extra, FLine.Blanks) : TBlankStretch();
    FStretchFrom = stretch ? FLine.JustifyFrom : INT32_MAX;
    FTop = Top;
    FClipRight = ClipRight;
    // Blanks that hang at the end of a wrapped line are not drawn.
    FDrawStop = FLine.Stop;
    if (!FLastLine && !np.Contains(pmNPSpace))
        while (FDrawStop > FLine.Start && FText[FDrawStop - 1] == ' ')
            --FDrawStop;

    // Where the selection lies on the line.
    FHaveLeft = FHaveRight = false;
    const bool breakSelected = !FColumn && FLastLine && FLo <= FLen && FHi > FLen;
    if (FColumn) {
        FSelOnLine = FLo >= 0 && FHi >= FLo;
        FSelFrom = FLo;
        FSelTo = FHi;
        const int32_t c1 = std::min(M->FSel.BlockCol1, M->FSel.BlockCol2);
        const int32_t c2 = std::max(M->FSel.BlockCol1, M->FSel.BlockCol2);
        const int32_t base = Left;
        FSelLeftX = static_cast<int32_t>(std::clamp<int64_t>(
            static_cast<int64_t>(M->FMetrics.CharWidth) * c1 + base, INT32_MIN / 2, INT32_MAX / 2));
        FSelRightX = static_cast<int32_t>(std::clamp<int64_t>(
            static_cast<int64_t>(M->FMetrics.CharWidth) * c2 + base, INT32_MIN / 2, INT32_MAX / 2));
        FHaveLeft = FHaveRight = true;
    } else {
        FSelOnLine = FHi > FLine.Start && (FLo < FLine.Stop || breakSelected);
        FSelFrom = FLo;
        FSelTo = FHi;
        if (FSelOnLine && FLo < FLine.Start) {
            FSelLeftX = FLeft;
            FHaveLeft = true;
        }
        if (FSelOnLine && FHi > FLine.Stop) {
            FSelRightX = opts.Contains(pmoFullLineSelect) ? INT32_MAX : FLeft + FLine.FullWidth;
            FHaveRight = true;
        }
    }
    // Filled selections need their x before the text is drawn.
    if (FSelOnLine && winSel && !(FHaveLeft && FHaveRight)) Walk(false);
    if (FSelOnLine && winSel) {
        TRect r{FSelLeftX, FTop, FSelRightX, FTop + lh};
        pmRect16(r);
        FillColor(FDC, r, M->FLook.SelBackColor);
    }
    Walk(true);

    // The paragraph's end.
    if (FLastLine && np.Contains(pmNPReturn)) {
        const int32_t x0 = FPoint.X;
        PutText(FDC, FPoint, &ParMark, 1, M->FFontMeasures.Chunk, FClipRight, false, 0);
        if (breakSelected && !opts.Contains(pmoFullLineSelect)) {
            if (winSel) {
                FillColor(FDC, TRect{x0, FTop, FPoint.X, FTop + lh}, M->FLook.SelBackColor);
                TPieceLook look = FLook;
                look.Text = M->FLook.SelTextColor;
                look.Back = clNone;
                Apply(look);
                TPoint at{x0, FPoint.Y};
                PutText(FDC, at, &ParMark, 1, M->FFontMeasures.Chunk, FClipRight, false, 0);
            } else {
                FSelRightX = FPoint.X;
            }
        }
    }
    if (FSelOnLine && !winSel) {
        TRect r{FSelLeftX, FTop, FSelRightX, FTop + lh};
        pmRect16(r);
        if (r.Left < r.Right) Windows::InvertRect(FDC, &r);
    }
    if (M->FLook.ShowEndParSelected && !opts.Contains(pmoFullLineSelect) && !FColumn &&
        !np.Contains(pmNPReturn) && breakSelected && FSelOnLine) {
        TRect box{FSelRightX, FTop + lh / 3, FSelRightX + M->FMetrics.CharWidth / 2 + 1, FTop + 2 * (lh / 3)};
        pmRect16(box);
        if (winSel)
            FillColor(FDC, box, M->FLook.SelBackColor);
        else if (box.Left < box.Right)
            Windows::InvertRect(FDC, &box);
    }
    return fits;
}

// ---------------------------------------------------------------------------------------------------
// Painting the window and foreign canvases

bool TStyleMemo::FormatForPaint(int32_t FirstLine, int32_t LastLine) {
    TParagraphsList* s = FParagraphs.get();
    const int32_t lh = FMetrics.LineHeight;
    const int32_t shownTop = GetShownTopOrigin();
    // Lines below a paragraph move when it is formatted: the walk starts at the top of the window and
    // formats every paragraph on the way to the lines asked for.
    TStyleNavigator* w = FNav.Work[2];
    w->setVisibleLineNumber(std::clamp(shownTop / lh, 0, std::max(s->VisibleLines - 1, 0)));
    int32_t par = w->GetParNb();
    ParseStartStopNow(par);
    const int32_t caretPar = FNav.Caret->GetParNb();
    const int32_t firstOffset = FirstLine * lh - shownTop;
    const int32_t lastOffset = LastLine * lh - shownTop;
    bool caret = false;
    auto ensure = [&](int32_t I) {
        const ParInfo* p = s->getParPointers(I);
        if (HasState(p, pmpFormatted) || HasState(p, pmpHidden)) return;
        if (I == caretPar) caret = true;
        FormatNow(I, I, false, true);
    };
    // The origin may move while paragraphs above the lines are formatted; the lines keep their rows.
    auto lineAt = [&](int32_t Offset) { return std::max((GetShownTopOrigin() + Offset) / lh, 0); };
    const int32_t n = GetParCount();
    for (; par < n; ++par) {
        ensure(par);
        const ParInfo* p = s->getParPointers(par);
        if (!HasState(p, pmpHidden) && p->FirstLine + GetVisibleLineCount(p) > lineAt(firstOffset)) break;
    }
    for (; par < n; ++par) {
        if (s->getParPointers(par)->FirstLine > lineAt(lastOffset)) break;
        ensure(par);
    }
    return caret;
}

void TStyleMemo::DeferPaint(const TRect& Area) {
    if (Area.Left >= Area.Right || Area.Top >= Area.Bottom) return;
    TRect& d = FView.DeferredPaint;
    if (d.Left >= d.Right || d.Top >= d.Bottom) {
        d = Area;
        return;
    }
    d = TRect{std::min(d.Left, Area.Left), std::min(d.Top, Area.Top), std::max(d.Right, Area.Right),
              std::max(d.Bottom, Area.Bottom)};
}

void TStyleMemo::FlushDeferredPaint() {
    TRect d = FView.DeferredPaint;
    if (d.Left >= d.Right || d.Top >= d.Bottom) return;
    FView.DeferredPaint = TRect{0, 0, 0, 0};
    if (HandleAllocated()) Windows::InvalidateRect(GetHandle(), &d, false);
}

void TStyleMemo::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    Message.Message.Result = 1;
}

void TStyleMemo::Paint() {
    TMessage m{WM_PAINT, 0, 0, 0};
    TWMPaint paint(m);
    WMPaint(paint);
}

void TStyleMemo::WMPaint(TWMPaint& Message) {
    Message.Message.Result = 0;
    PAINTSTRUCT ps{};
    HDC dc = Message.DC();
    const bool begun = dc == nullptr;
    TRect area;
    if (begun) {
        dc = Windows::BeginPaint(GetHandle(), ps);
        area = ps.rcPaint;
    } else {
        area = GetClientRect();
    }
    // Inside a batch or a formatting run the text is not drawn; the area is painted once that ends.
    if (FView.PaintSuppressed || FUpdateCount > 0 || !HasWindow()) {
        DeferPaint(area);
        if (begun) Windows::EndPaint(GetHandle(), ps);
        return;
    }
    bool caret = false;
    try {
        std::vector<int32_t> stale;
        caret = PaintText(dc, area, nullptr, &stale);
        if (!stale.empty()) {
            // Lines that no longer fitted their paragraph's text (it changed after they were made): the
            // paragraphs are formatted again and the area painted once more.
            TParagraphsList* s = FParagraphs.get();
            for (int32_t par : stale) {
                ExcludeState(s->getParPointers(par), pmpFormatted);
                s->UnformattedFirst = std::min(s->UnformattedFirst, par);
                s->UnformattedLast = std::max(s->UnformattedLast, par);
            }
            caret = PaintText(dc, area, nullptr, nullptr) || caret;
        }
    } catch (...) {
        if (begun) Windows::EndPaint(GetHandle(), ps);
        throw;
    }
    if (begun) Windows::EndPaint(GetHandle(), ps);
    if (caret) UpdateCaret();
}

void TStyleMemo::DrawLines(int32_t FirstLine, int32_t LastLine, TCanvas* Canvas, TPoint Origin,
                           float LineSpacing) {
    if (Canvas == nullptr) return;
    const TPaintRequest request{FirstLine, LastLine, Origin, LineSpacing};
    TCanvas* old = FView.PrintCanvas;
    FView.PrintCanvas = Canvas;
    try {
        PaintText(Canvas->GetHandle(), TRect{0, 0, 0, 0}, &request, nullptr);
    } catch (...) {
        FView.PrintCanvas = old;
        throw;
    }
    FView.PrintCanvas = old;
}

bool TStyleMemo::PaintText(HDC DC, const TRect& Area, const TPaintRequest* Request,
                           std::vector<int32_t>* Stale) {
    const bool screen = Request == nullptr;
    TCanvas* canvas = screen ? FObjects.Offscreen->GetCanvas() : FView.PrintCanvas;
    if (!screen) canvas->GetFont()->Assign(GetFont());
    const int32_t width = screen ? FViewport.EditWidth : FView.PrintWidth;
    const int32_t lh = FMetrics.LineHeight;
    TParagraphsList* s = FParagraphs.get();
    int32_t first;
    int32_t last;
    bool caret = false;
    int32_t top = 0;
    int32_t left = 0;
    if (screen) {
        top = GetShownTopOrigin();
        first = std::max((top + Area.Top) / lh, 0);
        last = std::max((Area.Bottom + top - 1) / lh, 0);
        if (FView.PrintCanvas == nullptr) caret = FormatForPaint(first, last);
        // Formatting may have kept the top line at the top by moving the origin: the whole window is
        // painted again then, and this area at the new origin now.
        if (GetShownTopOrigin() != top) {
            Invalidate();
            top = GetShownTopOrigin();
            first = std::max((top + Area.Top) / lh, 0);
            last = std::max((Area.Bottom + top - 1) / lh, 0);
        }
        left = GetShownDisplayLeft();
    } else {
        first = Request->FirstLine;
        last = Request->LastLine;
    }
    HDC lineDC = canvas->GetHandle();
    const UINT oldAlign = Windows::SetTextAlign(lineDC, TA_BASELINE | TA_UPDATECP);
    int32_t picW = 0;
    int32_t picH = 0;
    const bool tiled = screen && BackgroundUsable(picW, picH);
    const TColor color = GetColor();
    int32_t bottom = Area.Top;
    TLinePainter painter(this, canvas);
    if (first < s->VisibleLines && first <= last) {
        TStyleNavigator* w = FNav.Work[2];
        w->setVisibleLineNumber(first);
        int32_t par = w->GetParNb();
        ParInfo* p = w->GetPar();
        int32_t k = first - p->FirstLine;
        painter.SetParagraph(par, p);
        if (screen && first == 0 && top < 0)
            BackgroundFill(DC, TRect{0, Area.Top, Area.Right, std::min(-top, Area.Bottom)}, color, picW, picH,
                           Area.Top, tiled);
        for (int32_t line = first; line <= last; ++line) {
            while (k >= GetVisibleLineCount(p)) {
                // The next paragraph that is not hidden.
                do {
                    ++par;
                } while (par < GetParCount() && HasState(s->getParPointers(par), pmpHidden));
                if (par >= GetParCount()) break;
                p = s->getParPointers(par);
                k = 0;
                painter.SetParagraph(par, p);
            }
            if (par >= GetParCount()) break;
            bool fits;
            if (screen) {
                const int32_t y = line * lh - top;
                const TColor parBack = pmsGetParBackgnd(p);
                const bool ownBack = IsColor(parBack);
                BackgroundFill(lineDC, TRect{0, 0, width, lh}, ownBack ? parBack : color, picW, picH, y,
                               tiled && !ownBack);
                fits = painter.PaintLine(k, FFormat.LeftMargin - left, width - FFormat.RightMargin - left, 0,
                                         width, width);
                painter.RestorePen();
                if (FObjects.CollapseIntf != nullptr)
                    FObjects.CollapseIntf->DrawLine(this, lineDC, line, par, lh, left);
                Windows::BitBlt(DC, 0, y, width, lh, lineDC, 0, 0, SRCCOPY);
                bottom = y + lh;
            } else {
                const int32_t y = static_cast<int32_t>(System::Round(static_cast<double>(line - first) *
                                                                     Request->LineSpacing)) +
                                  Request->Origin.Y;
                const int32_t l = FFormat.LeftMargin + Request->Origin.X;
                fits = painter.PaintLine(k, l, l + width, y, width + Request->Origin.X, width);
            }
            if (!fits && Stale != nullptr && (Stale->empty() || Stale->back() != par)) Stale->push_back(par);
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
        DrawMarks(DC, Area);
    }
    return caret;
}

void TStyleMemo::DrawMarks(HDC DC, const TRect& Area) {
    const int32_t top = GetShownTopOrigin();
    const int32_t left = GetShownDisplayLeft();
    // The end of the text.
    if (FObjects.EndOfTextMark->GetColor() != -1) {
        const int32_t pw = FObjects.EndOfTextMark->GetWidth();
        const int64_t y =
            static_cast<int64_t>(FParagraphs->VisibleLines) * FMetrics.LineHeight - top + pw / 2;
        if (y >= Area.Top - pw && y < Area.Bottom + pw) {
            HGDIOBJ old = Windows::SelectObject(DC, FObjects.EndOfTextMark->GetHandle());
            Windows::MoveToEx(DC, 0, static_cast<int32_t>(y), nullptr);
            Windows::LineTo(DC, Area.Right, static_cast<int32_t>(y));
            Windows::SelectObject(DC, old);
        }
    }
    // The right margin line.
    if (FLook.RightLinePos != 0) {
        const int64_t x =
            FLook.RightLinePos > 0
                ? static_cast<int64_t>(FMetrics.CharWidth) * FLook.RightLinePos + FFormat.LeftMargin - left
                : static_cast<int64_t>(FFormat.LeftMargin) - left - FLook.RightLinePos;
        const int32_t pw = FObjects.RightLinePen->GetWidth();
        if (x >= Area.Left - pw && x < Area.Right + pw) {
            HGDIOBJ old = Windows::SelectObject(DC, FObjects.RightLinePen->GetHandle());
            Windows::MoveToEx(DC, static_cast<int32_t>(x), 0, nullptr);
            Windows::LineTo(DC, static_cast<int32_t>(x), Area.Bottom);
            Windows::SelectObject(DC, old);
        }
    }
}
