// The button glyph engine: picture sizes, the layout of picture and caption, and the width a button
// needs.
#include "controls/standard/clpopbtn.h"

#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/htmlrender.h"
#include "platform/rtl/winbase.h"

#include <algorithm>
#include <climits>

using namespace Clpopbtn;

namespace {

constexpr uint32_t DtCalcRect = DT_CALCRECT, DtSingleLine = DT_SINGLELINE;
// The box a caption is measured in when its button has no width yet.
constexpr int32_t MeasureBox = 10000;

} // namespace

namespace Clpopbtn {

// Fits Size into the area, height first and then width, and returns true when it had to change it.
// A side exactly as long as the area is left alone. A 32x16 picture in an area 100 wide and 12
// high gets h = 10 and becomes 20x10.
bool ShrinkGlyph(TPoint& Size, int32_t AvailWidth, int32_t AvailHeight) {
    if (Size.X <= 0 || Size.Y <= 0) return false;
    bool scaled = false;
    // Each step keeps the picture's own proportions (scaling the other side by the same factor) and
    // leaves a pixel free on both sides; an area of 2 pixels or less has no room for a picture.
    if (Size.Y > AvailHeight) {
        scaled = true;
        int32_t h = AvailHeight - 2;
        Size = h > 0 ? TPoint{Windows::MulDiv(Size.X, h, Size.Y), h} : TPoint{};
    }
    // This tests the width the height step left, so both limits hold: 64x32 in a 30x18 area first
    // becomes 32x16, then 28x14.
    if (Size.X > AvailWidth) {
        scaled = true;
        int32_t w = AvailWidth - 2;
        Size = w > 0 ? TPoint{w, Windows::MulDiv(Size.Y, w, Size.X)} : TPoint{};
    }
    // Rounding can take a thin picture's short side to 0 (100x1 fitted to width 12 gives 10x0).
    // The whole size is then cleared, and the result still reports scaling.
    if (Size.X <= 0 || Size.Y <= 0) Size = TPoint{};
    return scaled;
}

} // namespace Clpopbtn

// The image list comes before the icon, and the icon before the bitmap. A list in use with index
// -1 gives an empty size and does not fall back to the other two.
TPoint TClButtonGlyph::NaturalGlyphSize() {
    if (FUseImageList && FImageList != nullptr)
        return FImageIndex != -1 ? TPoint{FImageList->GetWidth(), FImageList->GetHeight()} : TPoint{};
    if (FUseIcon) return TPoint{FIcon->GetWidth(), FIcon->GetHeight()};
    if (FGlyph->GetEmpty()) return TPoint{};
    // The bitmap holds its pictures side by side, so a 64 pixel wide bitmap with 4 pictures gives
    // a width of 16.
    return TPoint{FGlyph->GetWidth() / FNumGlyphs, FGlyph->GetHeight()};
}

TRect TClButtonGlyph::GetGlyphSize() {
    TPoint size = NaturalGlyphSize();
    return TRect{0, 0, size.X, size.Y};
}

// Records a shrink but never clears FScaled when the picture fits, which is why CalcButtonLayout
// resets the flag before calling it.
void TClButtonGlyph::ShrinkToFit(TPoint& Size, int32_t AvailWidth, int32_t AvailHeight) {
    if (!ShrinkGlyph(Size, AvailWidth, AvailHeight)) return;
    FScaled = true;
    FScaledWidth = Size.X;
    FScaledHeight = Size.Y;
}

void TClButtonGlyph::GetPaintGlyphSize(const TRect& R, TPoint& Size) {
    Size = NaturalGlyphSize();
    ShrinkToFit(Size, R.Width(), R.Height());
}

// Returns the caption's size and sets TextBounds to the same size at the origin; CalcButtonLayout
// later moves it into place. An empty or hidden caption measures zero, which makes both callers
// drop the spacing.
TPoint TClButtonGlyph::MeasureCaption(TCanvas* Canvas, const TClButtonFace& Face, int32_t Width, bool Bounded,
                                      TRect& TextBounds) {
    TextBounds = TRect{};
    if (Face.Caption.empty() || !Face.ShowText) return TPoint{};
    if (Face.IsHTML && Face.Render != nullptr) {
        // The HTML size comes from the renderer alone; Width and Bounded play no part in it.
        Face.Render->PrepareText(Face.Caption, 0, false);
        TSize s = Face.Render->GetTextSize();
        TextBounds = TRect{0, 0, s.cx, s.cy};
        return TPoint{s.cx, s.cy};
    }
    // The layout measures in a box as wide as the face; the width measurement in a large one.
    TRect box = Bounded ? TRect{0, 0, Width, 0} : TRect{0, 0, MeasureBox, MeasureBox};
    if (Face.UseThemes && Face.Theme != nullptr && Cluxtheme::GetThemeTextExtent != nullptr) {
        uint32_t flags = Face.MultiLine ? 0 : DtSingleLine;
        if (Bounded) flags |= DtCalcRect;
        TRect bounding = Bounded ? Face.Client : box;
        TRect extent = box;
        Cluxtheme::GetThemeTextExtent(Face.Theme, Canvas->GetHandle(), Face.PartId, Face.StateId,
                                      Face.Caption.c_str(), int(Face.Caption.size()), flags, &bounding,
                                      &extent);
        TextBounds = TRect{0, 0, extent.Width(), extent.Height()};
    } else {
        // TextBounds goes in as the box to measure in and comes back as the measured rectangle;
        // DT_CALCRECT draws nothing.
        TextBounds = box;
        Clvclutils::DrawTextW(Canvas->GetHandle(), Face.Caption.c_str(), int(Face.Caption.size()), TextBounds,
                              Face.MultiLine ? DtCalcRect : DtCalcRect | DtSingleLine);
        TextBounds = TRect{0, 0, TextBounds.Width(), TextBounds.Height()};
    }
    return TPoint{TextBounds.Width(), TextBounds.Height()};
}

// Works in coordinates that start at the client's corner, with the arrow part left out of the
// width, and shifts both results to the real position at the end.
TClButtonPlacement TClButtonGlyph::CalcButtonLayout(TCanvas* Canvas, const TClButtonFace& Face) {
    const int32_t availW = Face.Client.Width() - Face.ArrowWidth, availH = Face.Client.Height();
    FScaled = false;
    // The picture's image is built here, before the face paints.
    if (Face.ShowGlyph && !(FUseImageList && FImageList != nullptr) && !FUseIcon && !FGlyph->GetEmpty())
        CreateButtonGlyph(Face.GlyphState);
    TPoint glyph = Face.ShowGlyph ? NaturalGlyphSize() : TPoint{};
    ShrinkToFit(glyph, availW, availH);
    TClButtonPlacement p;
    TPoint text = MeasureCaption(Canvas, Face, availW, true, p.TextBounds);

    // Across the layout direction both are centred; along it they follow margin and spacing.
    const bool horizontal = Face.Layout == blGlyphLeft || Face.Layout == blGlyphRight;
    const int32_t avail = horizontal ? availW : availH;
    const int32_t glyphLen = horizontal ? glyph.X : glyph.Y, textLen = horizontal ? text.X : text.Y;
    TPoint textPos;
    if (horizontal) {
        p.GlyphPos.Y = (availH - glyph.Y) / 2;
        textPos.Y = (availH - text.Y) / 2;
    } else {
        p.GlyphPos.X = (availW - glyph.X) / 2;
        textPos.X = (availW - text.X) / 2;
    }
    int32_t margin = Face.Margin, spacing = Face.Spacing;
    // With only one item there is no gap to share. Clearing a spacing of -1 also sends a margin of
    // -1 to the centring branch: a lone 16 pixel picture in 100 gets margin 42, not 28.
    if (textLen == 0 || glyphLen == 0) spacing = 0;
    // Free space is split into three equal parts: before, between and after. With avail 100,
    // picture 16 and text 40, margin and spacing are both 14.
    if (margin == -1 && spacing == -1) {
        margin = (avail - (glyphLen + textLen)) / 3;
        spacing = margin;
    } else if (margin == -1) {
        // A fixed spacing centres the pair as a block. Content longer than the face gives a
        // negative margin, so it overhangs both ends.
        margin = (avail - (glyphLen + spacing + textLen)) / 2;
    } else if (spacing == -1) {
        // With a fixed margin, the space left after the picture is halved around the caption:
        // avail 100, margin 4, picture 16 and text 40 give 20.
        spacing = ((avail - (margin + glyphLen)) - textLen) / 2;
    }
    // The picture is placed first because the caption's position is counted from it. Right and
    // bottom layouts measure from the far edge: availW 100, margin 20, picture 16, spacing 4 and
    // text 40 put the picture at 64 and the caption at 20.
    switch (Face.Layout) {
    case blGlyphLeft:
        p.GlyphPos.X = margin;
        textPos.X = p.GlyphPos.X + glyph.X + spacing;
        break;
    case blGlyphRight:
        p.GlyphPos.X = availW - margin - glyph.X;
        textPos.X = p.GlyphPos.X - spacing - text.X;
        break;
    case blGlyphTop:
        p.GlyphPos.Y = margin;
        textPos.Y = p.GlyphPos.Y + glyph.Y + spacing;
        break;
    case blGlyphBottom:
        p.GlyphPos.Y = availH - margin - glyph.Y;
        textPos.Y = p.GlyphPos.Y - spacing - text.Y;
        break;
    }
    const int32_t dx = Face.Client.Left + Face.Offset.X, dy = Face.Client.Top + Face.Offset.Y;
    p.GlyphPos = TPoint{p.GlyphPos.X + dx, p.GlyphPos.Y + dy};
    Types::OffsetRect(p.TextBounds, dx + textPos.X, dy + textPos.Y);
    return p;
}

// Height works both ways: 0 asks for the needed height, any other value is kept and limits the
// picture. The client rectangle is not read, so a button without a size can be measured.
int32_t TClButtonGlyph::CalcButtonWidth(TCanvas* Canvas, int32_t& Height, const TClButtonFace& Face) {
    TPoint glyph = Face.ShowGlyph ? NaturalGlyphSize() : TPoint{};
    // A given height shrinks a taller picture; the width is not limited.
    if (Height != 0) ShrinkToFit(glyph, INT_MAX, Height);
    TRect bounds;
    TPoint text = MeasureCaption(Canvas, Face, 0, false, bounds);
    int32_t spacing = Face.Spacing, margin = Face.Margin;
    if (text.X == 0 || glyph.X == 0)
        spacing = 0;
    else if (spacing == -1)
        spacing = 2;
    // There is no free space to share out here, so an automatic margin becomes 2 pixels, like the
    // spacing. A 16x16 picture left of a 40x13 caption then needs 62 by 20, before the arrow part.
    if (margin == -1) margin = 2;
    int32_t width;
    if (Face.Layout == blGlyphLeft || Face.Layout == blGlyphRight) {
        width = text.X + glyph.X + 2 * margin + spacing;
        if (Height == 0) Height = std::max(text.Y, glyph.Y) + 2 * margin;
    } else {
        width = std::max(text.X, glyph.X) + 2 * margin;
        if (Height == 0) Height = text.Y + glyph.Y + 2 * margin + spacing;
    }
    return width + Face.ArrowWidth;
}
