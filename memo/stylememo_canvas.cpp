// Kelvor styled-text memo: measuring on a framework canvas.
#include "memo/stylememo_model.h"

#include "platform/gui/gdi.h"
#include "platform/gui/graphics.h"

#include <algorithm>

TStyleMemoCanvas::TStyleMemoCanvas(TCanvas* ACanvas, TFont* AFont, TFont* AAltFont)
    : FCanvas(ACanvas), FFont(AFont), FAltFont(AAltFont) {}

// Changes the canvas's font, not the source fonts. The style is set after Assign, which copies the
// source's style too; the result therefore follows ExtStyle alone: 0x21 gives the alternative font
// in bold, or FFont if there is none.
void TStyleMemoCanvas::SetupFont(uint8_t ExtStyle) {
    TFont* source = (ExtStyle & 0x20) && FAltFont != nullptr ? FAltFont : FFont;
    TFont* font = FCanvas->GetFont();
    if (source != nullptr) font->Assign(source);
    TFontStyles style;
    if (ExtStyle & 1) style.Include(fsBold);
    if (ExtStyle & 2) style.Include(fsItalic);
    if (ExtStyle & 4) style.Include(fsUnderline);
    if (ExtStyle & 8) style.Include(fsStrikeOut);
    font->SetStyle(style);
}

// Measures in pieces of at most FChunk characters and adds their widths in 64 bits, capping the
// sum at INT32_MAX. If a piece fails, Width stays 0.
bool TStyleMemoCanvas::TextExtent(const char* Text, int32_t Len, int32_t& Width) {
    Width = 0;
    if (Len <= 0) return true;
    HDC dc = FCanvas->GetHandle();
    int64_t total = 0;
    for (int32_t i = 0; i < Len; i += FChunk) {
        SIZE sz{};
        if (!Windows::GetTextExtentPoint32(dc, Text + i, std::min(FChunk, Len - i), &sz)) return false;
        total += sz.cx;
    }
    Width = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
    return true;
}

// Uses the bit values SetupFont reads: bold and underline give 5.
uint8_t TStyleMemoCanvas::FontStyle() const {
    if (FFont == nullptr) return 0;
    TFontStyles s = FFont->GetStyle();
    return static_cast<uint8_t>((s.Contains(fsBold) ? 1 : 0) | (s.Contains(fsItalic) ? 2 : 0) |
                                (s.Contains(fsUnderline) ? 4 : 0) | (s.Contains(fsStrikeOut) ? 8 : 0));
}
