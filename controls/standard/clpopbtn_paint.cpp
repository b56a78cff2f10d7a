// The button glyph engine: the state images built from the glyph bitmap, and painting the picture and
// the caption.
#include "controls/standard/clpopbtn.h"

#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/htmlrender.h"

using namespace Clpopbtn;
using namespace Windows;

namespace {

// Paints the brush through a monochrome source: D = D xor (S and (P xor D)).
constexpr DWORD DSPDxax = 0x00E20746;

// A monochrome mask of the W x H pixels of Source from (SrcX, 0) in which the pixels of Color are set.
void MaskOfColor(TBitmap& Mask, HDC Source, int SrcX, int W, int H, COLORREF Color) {
    Mask.SetMonochrome(true);
    Mask.SetSize(W, H);
    COLORREF old = SetBkColor(Source, Color);
    BitBlt(Mask.GetCanvas()->GetHandle(), 0, 0, W, H, Source, SrcX, 0, SRCCOPY);
    SetBkColor(Source, old);
}

// Paints Color into R of Dest where Mask (read from its top-left corner) has its bits set, or where they
// are clear.
void PaintThroughMask(TBitmap& Dest, TBitmap& Mask, const TRect& R, TColor Color, bool ThroughSetBits) {
    TCanvas* c = Dest.GetCanvas();
    c->GetBrush()->SetColor(Color);
    HDC dc = c->GetHandle();
    COLORREF text = SetTextColor(dc, ThroughSetBits ? 0x000000 : 0xFFFFFF);
    COLORREF back = SetBkColor(dc, ThroughSetBits ? 0xFFFFFF : 0x000000);
    BitBlt(dc, R.Left, R.Top, R.Width(), R.Height(), Mask.GetCanvas()->GetHandle(), 0, 0, DSPDxax);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
}

void FillBitmap(TBitmap& B, TColor Color) {
    B.GetCanvas()->GetBrush()->SetColor(Color);
    B.GetCanvas()->FillRect(TRect{0, 0, B.GetWidth(), B.GetHeight()});
}

// Draws entry Index of List at (X, Y): through its mask, or opaque over Back.
void DrawEntry(HIMAGELIST List, int Index, HDC DC, int X, int Y, bool Transparent, TColor Back) {
    ImageList_DrawEx(List, Index, DC, X, Y, 0, 0, Transparent ? CLR_NONE : Graphics::ColorToRGB(Back),
                     CLR_NONE, Transparent ? ILD_TRANSPARENT : ILD_NORMAL);
}

// An entry of an image list and how it is drawn.
struct TEntry {
    HIMAGELIST List = nullptr;
    int Index = -1;
    int Width = 0;
    int Height = 0;
};

// The entry on a temporary bitmap of its size: drawn through its mask over the bitmap's white, or
// opaque over Back; with WithAlpha a 32-bit bitmap that keeps the entry's alpha for blending.
void EntryOnBitmap(TBitmap& Tmp, const TEntry& E, bool Transparent, TColor Back, bool WithAlpha) {
    Tmp.SetPixelFormat(WithAlpha ? pf32bit : pf24bit);
    Tmp.SetSize(E.Width, E.Height);
    HDC dc = Tmp.GetCanvas()->GetHandle();
    if (WithAlpha)
        ImageList_DrawEx(E.List, E.Index, dc, 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_NORMAL | ILD_PRESERVEALPHA);
    else
        DrawEntry(E.List, E.Index, dc, 0, 0, Transparent, Back);
}

// Paints Tmp into Dest (stretched when the sizes differ): blended by its alpha, or with its key colour
// (the bottom-left pixel) left out.
void PaintTemporary(TCanvas* Canvas, TBitmap& Tmp, const TRect& Dest, bool AlphaBlended) {
    const TRect src{0, 0, Tmp.GetWidth(), Tmp.GetHeight()};
    if (AlphaBlended) {
        Clvclutils::AlphaCopyRect(Canvas, Dest, Tmp.GetCanvas(), src, 255, false);
        return;
    }
    const TColor key = TColor(Graphics::ColorToRGB(Tmp.GetCanvas()->GetPixel(0, src.Bottom - 1)) & 0xFFFFFF);
    TBrush* brush = Canvas->GetBrush();
    const TColor savedColor = brush->GetColor();
    const TBrushStyle savedStyle = brush->GetStyle();
    brush->SetColor(key);
    brush->SetStyle(bsClear);
    if (Dest.Width() == src.Width() && Dest.Height() == src.Height()) {
        Tmp.Dormant();
        Clvclutils::DrawTransparentBitmapEx(Canvas->GetHandle(), Tmp.GetHandle(), Dest.Left, Dest.Top, src,
                                            key);
    } else {
        Canvas->BrushCopy(Dest, &Tmp, src, key);
    }
    brush->SetColor(savedColor);
    brush->SetStyle(savedStyle);
}

// The disabled look of an image-list picture: its non-white pixels engraved in clBtnHighlight (one
// pixel down and right) and clBtnShadow over a cl3DDkShadow background, which drops out as the key.
void Emboss(TBitmap& Tmp) {
    const int w = Tmp.GetWidth(), h = Tmp.GetHeight();
    TBitmap white;
    MaskOfColor(white, Tmp.GetCanvas()->GetHandle(), 0, w, h, 0xFFFFFF);
    FillBitmap(Tmp, cl3DDkShadow);
    PaintThroughMask(Tmp, white, TRect{1, 1, w, h}, clBtnHighlight, false);
    PaintThroughMask(Tmp, white, TRect{0, 0, w, h}, clBtnShadow, false);
}

} // namespace

// ---- State images ----------------------------------------------------------------------------------

std::string TClButtonGlyph::ImageKey(TClButtonState State) {
    // The picture's pixels as 32-bit colours, with what else goes into the image: the state, the
    // number of images in the strip, the transparent colour and the system colours of the looks.
    const int w = FGlyph->GetWidth(), h = FGlyph->GetHeight();
    const bool fixed = FGlyph->GetTransparentMode() == tmFixed;
    const int32_t head[] = {w,
                            h,
                            int32_t(State),
                            int32_t(FNumGlyphs),
                            fixed ? 1 : 0,
                            int32_t(Graphics::ColorToRGB(FTransparentColor)),
                            int32_t(Graphics::ColorToRGB(clBtnHighlight)),
                            int32_t(Graphics::ColorToRGB(clBtnShadow)),
                            int32_t(Graphics::ColorToRGB(clBtnFace)),
                            int32_t(Graphics::ColorToRGB(cl3DDkShadow))};
    std::string key(reinterpret_cast<const char*>(head), sizeof head);
    TBitmap pixels;
    pixels.SetPixelFormat(pf32bit);
    pixels.SetSize(w, h);
    pixels.GetCanvas()->CopyRect(TRect{0, 0, w, h}, FGlyph->GetCanvas(), TRect{0, 0, w, h});
    for (int y = 0; y < h; ++y)
        key.append(static_cast<const char*>(pixels.ScanLine(y)), size_t(w) * 4);
    FGlyph->Dormant();
    return key;
}

std::unique_ptr<TClGlyphImage> TClButtonGlyph::BuildImage(TClButtonState State) {
    const int w = FGlyph->GetWidth() / FNumGlyphs, h = FGlyph->GetHeight();
    TBitmap tmp;
    tmp.SetSize(w, h);
    tmp.GetCanvas()->GetBrush()->SetColor(clBtnFace);
    const int source = State < FNumGlyphs ? int(State) : 0;
    const TRect image{source * w, 0, (source + 1) * w, h};
    const TRect whole{0, 0, w, h};
    HDC glyphDC = FGlyph->GetCanvas()->GetHandle();
    std::unique_ptr<TClGlyphImage> made;
    if (State != ebsDisabled) {
        tmp.GetCanvas()->CopyRect(whole, FGlyph->GetCanvas(), image);
        made = std::make_unique<TClGlyphImage>(
            &tmp, FGlyph->GetTransparentMode() == tmFixed ? FTransparentColor : clDefault);
    } else if (FNumGlyphs > 1) {
        // The bitmap's own disabled image, recoloured to the system's button colours.
        tmp.GetCanvas()->CopyRect(whole, FGlyph->GetCanvas(), image);
        const std::pair<TColor, TColor> recolour[] = {
            {clWhite, clBtnHighlight}, {clGray, clBtnShadow}, {FTransparentColor, clBtnFace}};
        for (const auto& [from, to] : recolour) {
            TBitmap mask;
            MaskOfColor(mask, glyphDC, image.Left, w, h, Graphics::ColorToRGB(from) & 0xFFFFFF);
            PaintThroughMask(tmp, mask, whole, to, true);
        }
        made = std::make_unique<TClGlyphImage>(&tmp, clDefault);
    } else {
        // Made from the up image: its black pixels engraved, the cl3DDkShadow background left out.
        TBitmap black;
        MaskOfColor(black, glyphDC, 0, w, h, 0x000000);
        FillBitmap(tmp, cl3DDkShadow);
        PaintThroughMask(tmp, black, TRect{1, 1, w + 1, h + 1}, clBtnHighlight, true);
        PaintThroughMask(tmp, black, whole, clBtnShadow, true);
        made = std::make_unique<TClGlyphImage>(&tmp, clDefault);
    }
    FGlyph->Dormant();
    return made;
}

const TClGlyphImage* TClButtonGlyph::CreateButtonGlyph(TClButtonState State) {
    State = ShownState(State);
    if (FImages[State]) return FImages[State].get();
    if (FGlyph->GetWidth() / FNumGlyphs <= 0 || FGlyph->GetHeight() <= 0) return nullptr;
    FImages[State] = GlyphImages().Find(ImageKey(State), [&] { return BuildImage(State); });
    return FImages[State].get();
}

// ---- The picture -----------------------------------------------------------------------------------

void TClButtonGlyph::DrawButtonGlyph(TCanvas* Canvas, const TPoint& Position, TClButtonState State,
                                     bool Transparent, TColor BackColor, bool AlphaBlended,
                                     TCustomImageList* List) {
    // A picture shrunk to nothing (a face of 2 pixels or less) is not drawn.
    if (FScaled && (FScaledWidth <= 0 || FScaledHeight <= 0)) return;
    TCustomImageList* list = List != nullptr ? List : FImageList;
    if (FUseImageList && list != nullptr) {
        DrawImageListGlyph(list, Canvas, Position, State, Transparent, BackColor, AlphaBlended);
    } else if (FUseIcon) {
        if (FIcon->GetEmpty()) return;
        DrawIconEx(Canvas->GetHandle(), Position.X, Position.Y, FIcon->GetHandle(),
                   FScaled ? FScaledWidth : 0, FScaled ? FScaledHeight : 0, 0, nullptr, DI_NORMAL);
    } else {
        DrawBitmapGlyph(Canvas, Position, State, Transparent, BackColor, AlphaBlended);
    }
}

void TClButtonGlyph::DrawImageListGlyph(TCustomImageList* List, TCanvas* Canvas, const TPoint& Position,
                                        TClButtonState State, bool Transparent, TColor BackColor,
                                        bool AlphaBlended) {
    if (FImageIndex == -1) return;
    const TEntry e{List->GetHandle(), FImageIndex, List->GetWidth(), List->GetHeight()};
    const bool throughMask = Transparent || State == ebsExclusive || BackColor == clNone;
    if (!FScaled && State != ebsDisabled && !AlphaBlended) {
        DrawEntry(e.List, e.Index, Canvas->GetHandle(), Position.X, Position.Y, throughMask, BackColor);
        return;
    }
    TBitmap tmp;
    if (FScaled) {
        EntryOnBitmap(tmp, e, throughMask, clBtnFace, AlphaBlended);
        PaintTemporary(Canvas, tmp, Types::Bounds(Position.X, Position.Y, FScaledWidth, FScaledHeight),
                       AlphaBlended);
    } else if (State == ebsDisabled) {
        EntryOnBitmap(tmp, e, throughMask, clBtnFace, false);
        Emboss(tmp);
        PaintTemporary(Canvas, tmp, Types::Bounds(Position.X, Position.Y, e.Width, e.Height), false);
    } else {
        EntryOnBitmap(tmp, e, false, clNone, true);
        PaintTemporary(Canvas, tmp, Types::Bounds(Position.X, Position.Y, e.Width, e.Height), true);
    }
}

void TClButtonGlyph::DrawBitmapGlyph(TCanvas* Canvas, const TPoint& Position, TClButtonState State,
                                     bool Transparent, TColor BackColor, bool AlphaBlended) {
    const TClGlyphImage* image = GetStateImage(State);
    if (image == nullptr) return;
    const TEntry e{image->GetHandle(), 0, image->GetWidth(), image->GetHeight()};
    if (FScaled) {
        TBitmap tmp;
        EntryOnBitmap(tmp, e, Transparent || State == ebsExclusive, clBtnFace, AlphaBlended);
        PaintTemporary(Canvas, tmp, Types::Bounds(Position.X, Position.Y, FScaledWidth, FScaledHeight),
                       AlphaBlended);
    } else if (AlphaBlended) {
        TBitmap tmp;
        EntryOnBitmap(tmp, e, false, clNone, true);
        PaintTemporary(Canvas, tmp, Types::Bounds(Position.X, Position.Y, e.Width, e.Height), true);
    } else {
        DrawEntry(e.List, e.Index, Canvas->GetHandle(), Position.X, Position.Y,
                  Transparent || State == ebsExclusive || BackColor == clNone, BackColor);
    }
}

// ---- The caption -----------------------------------------------------------------------------------

namespace {

constexpr uint32_t DtHidePrefix = 0x100000;

uint32_t TextFlags(const TClButtonFace& Face, bool Themed) {
    uint32_t flags;
    if (Themed && Face.MultiLine)
        flags = (Face.Alignment == taRightJustify ? DT_RIGHT
                 : Face.Alignment == taCenter     ? DT_CENTER
                                                  : DT_LEFT) |
                DT_VCENTER;
    else if (Themed)
        flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    else
        flags = DT_END_ELLIPSIS | DT_VCENTER | DT_CENTER | (Face.MultiLine ? 0 : DT_SINGLELINE);
    if (!Face.ShowAccel) flags |= DtHidePrefix;
    return flags;
}

} // namespace

void TClButtonGlyph::DrawButtonText(TCanvas* Canvas, const TClButtonFace& Face, const TRect& TextBounds) {
    if (Face.IsHTML && Face.Render != nullptr) {
        Face.Render->DrawText(Canvas, TPoint{}, TextBounds, clNone);
        return;
    }
    TBrush* brush = Canvas->GetBrush();
    if (Face.UseThemes && Face.Theme != nullptr && Cluxtheme::DrawThemeText != nullptr) {
        brush->SetStyle(bsClear);
        Cluxtheme::DrawThemeText(Face.Theme, Canvas->GetHandle(), Face.PartId, Face.StateId,
                                 Face.Caption.c_str(), int(Face.Caption.size()), TextFlags(Face, true), 0,
                                 &TextBounds);
        return;
    }
    const uint32_t flags = TextFlags(Face, false);
    if (Face.TextState == ebsDisabled && Face.EmbossDisabled) {
        brush->SetStyle(bsClear);
        TRect r = TextBounds;
        Types::OffsetRect(r, 1, 1);
        Canvas->GetFont()->SetColor(clBtnHighlight);
        Clvclutils::DrawTextW(Canvas->GetHandle(), Face.Caption.c_str(), int(Face.Caption.size()), r, flags);
        r = TextBounds;
        Canvas->GetFont()->SetColor(clBtnShadow);
        Clvclutils::DrawTextW(Canvas->GetHandle(), Face.Caption.c_str(), int(Face.Caption.size()), r, flags);
        return;
    }
    brush->SetStyle(bsClear);
    Clvclutils::DrawTypedTextW(Canvas, TextBounds, Face.Caption, flags, Face.TextDrawType);
    brush->SetStyle(bsSolid);
}

void TClButtonGlyph::Draw(TCanvas* Canvas, const TClButtonFace& Face, TRect& TextBounds) {
    const TClButtonPlacement p = CalcButtonLayout(Canvas, Face);
    if (Face.ShowGlyph)
        DrawButtonGlyph(Canvas, p.GlyphPos, Face.GlyphState, Face.Transparent, Face.BackColor,
                        Face.AlphaBlended);
    if (Face.ShowText) DrawButtonText(Canvas, Face, p.TextBounds);
    TextBounds = p.TextBounds;
}
