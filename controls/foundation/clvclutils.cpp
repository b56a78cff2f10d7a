// Outlines, button frames, bevels, flat borders, focus dots and arrows.
#include "controls/foundation/clvclutils.h"

#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils_internal.h"
#include "platform/rtl/typinfo.h"

// Paints control outlines directly on a device context or canvas, with two primitives underneath:
// FillSolidRect, from which Draw3dRectEx builds the button frames, and DrawBevel, whose pen lines
// make the flat frames. The ring routines work from the outside in, and later strokes deliberately
// cover earlier ones, so the order of calls decides the picture. DrawFlatFrameEx2 combines the
// bevels with the platform's own edges and system brushes. DrawArrow takes its position from
// ArrowGlyphRect, so measuring and drawing agree. No state is kept between calls; what a routine
// needs comes in its arguments.
KELVOR_ENUM_TYPEINFO(TClFlatBorderType, "fbtFlat", "fbtSunken", "fbtSunkenInner", "fbtSunkenOuter",
                     "fbtRaised", "fbtRaisedInner", "fbtRaisedOuter", "fbtBump", "fbtBigBump", "fbtEtched",
                     "fbtFramed", "fbtLine", "fbtLineBorder", "fbtNone", "fbtColorLineBorder")
KELVOR_ENUM_TYPEINFO(TClBorderSide, "ebsLeft", "ebsRight", "ebsTop", "ebsBottom")
KELVOR_ENUM_TYPEINFO(TClArrowDir, "eadLeft", "eadUp", "eadRight", "eadDown")
KELVOR_ENUM_TYPEINFO(TClTextDrawType, "tdtNormal", "tdtShadowed", "tdtRaised")
KELVOR_ENUM_TYPEINFO(TClBkGndType, "bgtTileBitmap", "bgtStretchBitmap", "bgtColorFill", "bgtCenterBitmap",
                     "bgtHorzGradient", "bgtVertGradient", "bgtTopLeftBitmap")
KELVOR_ENUM_TYPEINFO(TClTextCase, "etcNoChange", "etcUppercase", "etcLowercase")

namespace Clvclutils {

using Internal::Resolve;
using Internal::TSelectedObject;

namespace Internal {

// System colours such as clBtnFace are markers rather than RGB values, so a colour has to pass
// through here before GDI gets it.
COLORREF Resolve(TColor Color) {
    return Graphics::ColorToRGB(Color);
}

} // namespace Internal

namespace {

// The four colours of a button frame.
struct TFrameColors {
    // Both ButtonColors and DrawButtonFrameEx2 fill these by position. All four have the same
    // type, so a changed order would compile and silently swap colours.
    TColor Highlight, DarkShadow, Face, Shadow;
};

// Derives the shades from the lightness of ButtonColor, in integer arithmetic. A lightness of 120
// gives 160 for the highlight, 60 for the dark shadow and 80 for the shadow; 200 would give 266
// for the highlight and is held at 239.
TFrameColors ButtonColors(TColor ButtonColor) {
    // Compares the unresolved value: an RGB colour that merely equals the current button face
    // still gets computed shades.
    if (ButtonColor == clBtnFace) return {clBtnHighlight, cl3DDkShadow, clBtnFace, clBtnShadow};
    int32_t hls = RGBtoHLS(TColor(Resolve(ButtonColor)));
    // Lightness is the second byte of the packed value, which is why withLightness clears and
    // refills just that byte.
    int32_t l = (hls >> 8) & 0xFF;
    // Fractions of a zero lightness are all zero, so black would give four identical rings; the
    // system colours keep the frame visible.
    if (l == 0) return {clBtnHighlight, cl3DDkShadow, ButtonColor, clBtnShadow};
    // Shades of the same hue and saturation: only the lightness changes.
    auto withLightness = [hls](int32_t L) { return HLStoRGB((hls & ~0xFF00) | (Cltools::Min(239, L) << 8)); };
    return {withLightness(l + l / 3), withLightness(l - l / 2), ButtonColor, withLightness(l - l / 3)};
}

// Outer ring on R and, unless Thin, inner ring on R shrunk by 1: the colours of a button by its state.
void DrawButtonRings(HDC DC, const TRect& R, bool Focused, bool Pushed, const TFrameColors& C, bool Thin,
                     TClBorderSides Sides) {
    TColor outerTL, outerBR, innerTL, innerBR;
    // Pushing swaps the light and dark sides. Focused deepens only the dark side: its outer line
    // goes from Shadow to DarkShadow and its inner line from Face to Shadow.
    if (!Pushed) {
        outerTL = C.Highlight;
        outerBR = Focused ? C.DarkShadow : C.Shadow;
        innerTL = C.Face;
        innerBR = Focused ? C.Shadow : C.Face;
    } else {
        outerTL = Focused ? C.DarkShadow : C.Shadow;
        outerBR = C.Highlight;
        innerTL = Focused ? C.Shadow : C.Face;
        innerBR = C.Face;
    }
    Draw3dRectEx(DC, R.Left, R.Top, R.Width(), R.Height(), outerTL, outerBR, Sides);
    if (!Thin)
        Draw3dRectEx(DC, R.Left + 1, R.Top + 1, R.Width() - 2, R.Height() - 2, innerTL, innerBR, Sides);
}

// Translates the set into DrawEdge's flags one by one, because the bits of the set and the BF_
// values are unrelated numberings.
UINT EdgeFlags(TClBorderSides Sides) {
    UINT f = 0;
    if (Sides.Contains(ebsLeft)) f |= BF_LEFT;
    if (Sides.Contains(ebsTop)) f |= BF_TOP;
    if (Sides.Contains(ebsRight)) f |= BF_RIGHT;
    if (Sides.Contains(ebsBottom)) f |= BF_BOTTOM;
    return f;
}

// Two rings of one colour, each inside the previous.
void TwoRings(HDC DC, const TRect& R, TColor Color, TClBorderSides Sides) {
    // The inner call runs first and returns R without the ring it drew, which becomes the
    // rectangle of the second ring. A side left out of Sides is not shrunk.
    DrawBevel(DC, DrawBevel(DC, R, Color, Color, Sides), Color, Color, Sides);
}

} // namespace

// ETO_OPAQUE makes the text output paint the rectangle in the background colour although there is
// no text, so no brush has to be created and deleted. The old background colour is put back
// because the caller's own text may rely on it.
void FillSolidRect(HDC DC, int X, int Y, int Width, int Height, TColor Color) {
    TRect r{X, Y, X + Width, Y + Height};
    COLORREF old = Windows::SetBkColor(DC, Resolve(Color));
    Windows::ExtTextOut(DC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    Windows::SetBkColor(DC, old);
}

void FillSolidRect2(HDC DC, const TRect& R, TColor Color) {
    FillSolidRect(DC, R.Left, R.Top, R.Width(), R.Height(), Color);
}

void Draw3dRectEx(HDC DC, int X, int Y, int Width, int Height, TColor TopLeftColor, TColor BottomRightColor,
                  TClBorderSides Sides) {
    // The top and left lines stop one pixel short to leave the shared corners to the other colour.
    // For 10 by 5 at (0, 0), the top covers x 0 to 8 and the right side covers x 9 from y 0 to 4.
    if (Sides.Contains(ebsTop)) FillSolidRect(DC, X, Y, Width - 1, 1, TopLeftColor);
    if (Sides.Contains(ebsLeft)) FillSolidRect(DC, X, Y, 1, Height - 1, TopLeftColor);
    if (Sides.Contains(ebsRight)) FillSolidRect(DC, X + Width - 1, Y, 1, Height, BottomRightColor);
    if (Sides.Contains(ebsBottom)) FillSolidRect(DC, X, Y + Height - 1, Width, 1, BottomRightColor);
}

void Draw3dBorder(HDC DC, const TRect& R, int OuterTopLeft, int OuterBottomRight, int InnerTopLeft,
                  int InnerBottomRight) {
    // The COLOR_ numbers become plain RGB values here, since the drawing routines expect colours
    // and not indexes.
    auto sys = [](int Index) { return TColor(Windows::GetSysColor(Index)); };
    Draw3dRectEx(DC, R.Left, R.Top, R.Width(), R.Height(), sys(OuterTopLeft), sys(OuterBottomRight),
                 AllBorderSides);
    Draw3dRectEx(DC, R.Left + 1, R.Top + 1, R.Width() - 2, R.Height() - 2, sys(InnerTopLeft),
                 sys(InnerBottomRight), AllBorderSides);
}

void DrawButtonFrame(HDC DC, const TRect& R, bool Focused, bool Pushed) {
    // Pushed takes precedence: Focused has no influence on a pushed frame here, whereas
    // DrawButtonFrameEx and DrawButtonFrameEx3 still distinguish the two.
    if (Pushed)
        Draw3dBorder(DC, R, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_BTNFACE);
    else
        Draw3dBorder(DC, R, COLOR_BTNHIGHLIGHT, Focused ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNFACE,
                     Focused ? COLOR_BTNSHADOW : COLOR_BTNFACE);
}

void DrawButtonFrameEx(HDC DC, const TRect& R, bool Focused, bool Pushed, TColor ButtonColor, bool Thin) {
    DrawButtonRings(DC, R, Focused, Pushed, ButtonColors(ButtonColor), Thin, AllBorderSides);
}

void DrawButtonFrameEx2(HDC DC, const TRect& R, bool Focused, bool Pushed, TColor, bool Thin,
                        TColor Highlight, TColor DarkShadow, TColor Face, TColor Shadow) {
    // A pushed button always shows the deep (focused) look.
    DrawButtonRings(DC, R, Focused || Pushed, Pushed, {Highlight, DarkShadow, Face, Shadow}, Thin,
                    AllBorderSides);
}

void DrawButtonFrameEx3(HDC DC, const TRect& R, bool Focused, bool Pushed, TColor ButtonColor, bool Thin,
                        TClBorderSides Sides) {
    DrawButtonRings(DC, R, Focused, Pushed, ButtonColors(ButtonColor), Thin, Sides);
}

// LineTo leaves out its end point, so a line to R.Bottom ends on the last row inside R. The right
// and bottom lines come second and therefore take the corners they share with the top and left;
// without them the top and left lines run the full length.
TRect DrawBevel(HDC DC, const TRect& R, TColor TopLeftColor, TColor BottomRightColor, TClBorderSides Sides) {
    POINT oldPos;
    // The lines below move the DC's current position, which the caller may be using; it is
    // restored before returning.
    Windows::GetCurrentPositionEx(DC, &oldPos);
    if (Sides.Contains(ebsLeft) || Sides.Contains(ebsTop)) {
        // The guard lives only in this block, so its lifetime ends before the second pen is
        // selected.
        TSelectedObject pen(DC, GetSysColorPen(TopLeftColor));
        if (Sides.Contains(ebsLeft)) {
            Windows::MoveToEx(DC, R.Left, R.Top, nullptr);
            Windows::LineTo(DC, R.Left, R.Bottom);
        }
        if (Sides.Contains(ebsTop)) {
            Windows::MoveToEx(DC, R.Left, R.Top, nullptr);
            Windows::LineTo(DC, R.Right, R.Top);
        }
    }
    if (Sides.Contains(ebsRight) || Sides.Contains(ebsBottom)) {
        TSelectedObject pen(DC, GetSysColorPen(BottomRightColor));
        if (Sides.Contains(ebsRight)) {
            Windows::MoveToEx(DC, R.Right - 1, R.Top, nullptr);
            Windows::LineTo(DC, R.Right - 1, R.Bottom);
        }
        if (Sides.Contains(ebsBottom)) {
            Windows::MoveToEx(DC, R.Left, R.Bottom - 1, nullptr);
            Windows::LineTo(DC, R.Right, R.Bottom - 1);
        }
    }
    Windows::MoveToEx(DC, oldPos.X, oldPos.Y, nullptr);
    TRect result = R;
    // Only drawn sides move, which lets callers nest rings by passing the result on. Nothing is
    // clamped: a rectangle one pixel wide comes back with Right below Left.
    if (Sides.Contains(ebsLeft)) ++result.Left;
    if (Sides.Contains(ebsTop)) ++result.Top;
    if (Sides.Contains(ebsRight)) --result.Right;
    if (Sides.Contains(ebsBottom)) --result.Bottom;
    return result;
}

void DrawFlatFrame(HDC DC, const TRect& R, TColor Color, bool Focused) {
    DrawFlatFrame2(DC, R, Color, Focused, AllBorderSides);
}

void DrawFlatFrame2(HDC DC, const TRect& R, TColor Color, bool Focused, TClBorderSides Sides) {
    TwoRings(DC, R, Color, Sides);
    // This goes over the outer of the two rings just drawn, so Color stays visible on the inner
    // one only, and Focused covers that as well.
    TRect inner = DrawBevel(DC, R, clBtnShadow, clBtnHighlight, Sides);
    if (Focused) DrawBevel(DC, inner, clBtnText, cl3DLight, Sides);
}

void DrawFlatFrameEx(HDC DC, const TRect& R, TColor, bool First, bool Second) {
    // First wins when both flags are set. The outer ring is the same in all three branches; the
    // flags select only the inner one.
    if (First)
        Draw3dBorder(DC, R, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    else if (Second)
        Draw3dBorder(DC, R, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT, COLOR_3DLIGHT);
    else
        Draw3dBorder(DC, R, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNFACE);
}

// LineColor matters only for fbtColorLineBorder. The other types use BackColor, system colours or
// both.
void DrawFlatFrameEx2(HDC DC, const TRect& R, TColor LineColor, TColor BackColor, bool, bool,
                      TClBorderSides Sides, TClFlatBorderType BorderType) {
    if (BorderType == fbtFlat) {
        DrawFlatFrame2(DC, R, BackColor, false, Sides);
        return;
    }
    // These brushes belong to the system, so they are not deleted here.
    HBRUSH face = Windows::GetSysColorBrush(COLOR_BTNFACE);
    HBRUSH window = Windows::GetSysColorBrush(COLOR_WINDOW);
    HBRUSH shadow = Windows::GetSysColorBrush(COLOR_BTNSHADOW);

    // The platform's edge first, for the kinds that have one; W is then the inside of the edge.
    static constexpr UINT Edges[] = {0,           EDGE_SUNKEN,     BDR_SUNKENINNER, BDR_SUNKENOUTER,
                                     EDGE_RAISED, BDR_RAISEDINNER, BDR_RAISEDOUTER, EDGE_BUMP,
                                     EDGE_BUMP,   EDGE_ETCHED,     EDGE_BUMP};
    TRect w = R;
    // Edges is indexed by the enum value, so its entries must follow the order of
    // TClFlatBorderType, and this test keeps the later types from reading past its end. BF_ADJUST
    // shrinks w on the drawn sides: with all sides, R = (0, 0, 100, 20) becomes (2, 2, 98, 18) for
    // a two-line edge such as EDGE_BUMP and (1, 1, 99, 19) for a single BDR_ line.
    if (BorderType <= fbtFramed) Windows::DrawEdge(DC, &w, Edges[BorderType], BF_ADJUST | EdgeFlags(Sides));
    const int L = w.Left, T = w.Top, Rt = w.Right, B = w.Bottom;
    auto fill = [&](TClBorderSide Side, int X1, int Y1, int X2, int Y2, HBRUSH Brush) {
        if (!Sides.Contains(Side)) return;
        TRect r{X1, Y1, X2, Y2};
        Windows::FillRect(DC, &r, Brush);
    };
    // On the one-pixel strips passed here, FrameRect paints the whole strip, just as FillRect
    // would.
    auto frame = [&](TClBorderSide Side, int X1, int Y1, int X2, int Y2, HBRUSH Brush) {
        if (!Sides.Contains(Side)) return;
        TRect r{X1, Y1, X2, Y2};
        Windows::FrameRect(DC, &r, Brush);
    };

    // Coordinates such as L - 1 or Rt + 1 lie on the edge that DrawEdge has just painted, so these
    // strokes recolour parts of it and must come after it.
    switch (BorderType) {
    case fbtSunkenInner:
    case fbtRaisedInner:
        // The face inside the inner edge; a sunken one also covers the ring outside it.
        frame(ebsLeft, L, T, L + 1, B, face);
        frame(ebsTop, L, T, Rt, T + 1, face);
        fill(ebsRight, Rt - 1, T, Rt, B, face);
        fill(ebsBottom, L, B - 1, Rt, B, face);
        if (BorderType == fbtSunkenInner) {
            // With w = (1, 1, 99, 19) this is column 99, the last one of R, and the next call does
            // the same for row 19.
            fill(ebsRight, Rt, T - 1, Rt + 1, B + 1, face);
            fill(ebsBottom, L - 1, B, Rt + 1, B + 1, face);
        }
        break;
    case fbtSunkenOuter:
        frame(ebsLeft, L, T, L + 1, B - 1, face);
        frame(ebsTop, L, T, Rt - 1, T + 1, face);
        fill(ebsRight, Rt - 1, T, Rt, B, face);
        fill(ebsBottom, L, B - 1, Rt, B, face);
        // Recolours the right and bottom lines of the platform's edge in the window colour; the
        // strips above lie just inside it.
        fill(ebsRight, Rt, T - 1, Rt + 1, B + 1, window);
        fill(ebsBottom, L - 1, B, Rt + 1, B + 1, window);
        break;
    case fbtRaised:
        // Works inside the two-pixel raised edge. The bevel then covers the outer BackColor ring,
        // so from outside in there are four lines: two of the edge, one shadow and highlight, one
        // BackColor.
        TwoRings(DC, w, BackColor, Sides);
        DrawBevel(DC, w, clBtnShadow, clBtnHighlight, Sides);
        break;
    case fbtRaisedOuter:
        fill(ebsLeft, L, T, L + 1, B, face);
        fill(ebsTop, L, T, Rt, T + 1, face);
        fill(ebsRight, Rt - 1, T, Rt, B, face);
        fill(ebsBottom, L, B - 1, Rt, B, face);
        fill(ebsRight, Rt, T - 1, Rt + 1, B + 1, shadow);
        fill(ebsBottom, L - 1, B, Rt + 1, B + 1, shadow);
        break;
    case fbtBump:
    case fbtBigBump:
        // With w = (2, 2, 98, 18) the shadow falls on the inner line at the left and top (x 1, y
        // 1) and on the outer line at the right and bottom (x 99, y 19).
        fill(ebsLeft, L - 1, T - 1, L, B, shadow);
        fill(ebsTop, L, T - 1, Rt, T, shadow);
        fill(ebsRight, Rt + 1, T - 2, Rt + 2, B + 2, shadow);
        fill(ebsBottom, L - 2, B + 1, Rt + 2, B + 2, shadow);
        // Adds the window colour on the lines the shadow left free: the outer ones at the left and
        // top, the inner ones at the right and bottom.
        if (BorderType == fbtBigBump) {
            fill(ebsLeft, L - 2, T - 2, L - 1, B + 1, window);
            fill(ebsTop, L - 2, T - 2, Rt + 1, T - 1, window);
            fill(ebsRight, Rt, T - 2, Rt + 1, B + 1, window);
            fill(ebsBottom, L - 2, B, Rt + 1, B + 1, window);
        }
        break;
    case fbtEtched:
        // Covers the inner top line of the etched edge. Without a left side w.Left was not moved
        // in, so starting at L - 1 would paint outside R.
        if (Sides.Contains(ebsLeft))
            fill(ebsTop, L - 1, T - 1, Rt, T, face);
        else
            fill(ebsTop, L, T - 1, Rt, T, face);
        break;
    case fbtFramed:
        frame(ebsLeft, L - 1, T, L, B, face);
        frame(ebsTop, L - 2, T - 1, Rt + 1, T, face);
        frame(ebsRight, Rt + 1, T - 2, Rt + 2, B + 2, shadow);
        frame(ebsBottom, L - 2, B + 1, Rt + 2, B + 2, shadow);
        break;
    case fbtLine:
        TwoRings(DC, R, BackColor, Sides);
        // The product of two sets is their intersection: the line appears only if the caller asked
        // for the bottom side.
        DrawBevel(DC, R, clWindowFrame, clWindowFrame, Sides * TClBorderSides{ebsBottom});
        break;
    case fbtLineBorder:
        TwoRings(DC, R, BackColor, Sides);
        DrawBevel(DC, R, clWindowFrame, clWindowFrame, Sides);
        break;
    // Still paints: the two-pixel border area is filled with BackColor, so nothing drawn there
    // earlier shows through.
    case fbtNone:
        TwoRings(DC, R, BackColor, Sides);
        break;
    case fbtColorLineBorder:
        // The inner call draws the line in LineColor and returns the rectangle for the BackColor
        // ring inside it.
        DrawBevel(DC, DrawBevel(DC, R, LineColor, LineColor, Sides), BackColor, BackColor, Sides);
        break;
    // fbtFlat has already returned above, and fbtSunken is complete with the platform's edge.
    case fbtFlat:
    case fbtSunken:
        break;
    }
}

void DrawFocus(TCanvas* Canvas, const TRect& R) {
    // Every dot has an even x + y, so that the four sides share one checkerboard.
    auto start = [](int Along, int X, int Y) { return Along + ((X & 1) ^ (Y & 1)); };
    // LineTo excludes its end point, so this sets a single pixel with a pen of width 1.
    auto dot = [Canvas](int X, int Y) {
        Canvas->MoveTo(X, Y);
        Canvas->LineTo(X + 1, Y);
    };
    for (int y = start(R.Top, R.Left, R.Top); y < R.Bottom - 1; y += 2)
        dot(R.Left, y);
    for (int x = start(R.Left, R.Left, R.Top); x < R.Right - 1; x += 2)
        dot(x, R.Top);
    // Runs to the last row, while the other sides stop one pixel early; the bottom-right corner
    // therefore belongs to this side.
    for (int y = start(R.Top, R.Right - 1, R.Top); y < R.Bottom; y += 2)
        dot(R.Right - 1, y);
    for (int x = start(R.Left, R.Left, R.Bottom - 1); x < R.Right - 1; x += 2)
        dot(x, R.Bottom - 1);
}

TRect ArrowGlyphRect(TClArrowDir Dir, const TRect& R) {
    bool horizontal = Dir == eadLeft || Dir == eadRight;
    int width = R.Width(), height = R.Height();
    bool fits = horizontal ? width >= 3 && height >= 6 : width >= 6 && height >= 3;
    if (!fits) return TRect{};
    // The glyph box: 4 x 7 for a horizontal arrow, 7 x 4 for a vertical one.
    int boxW = horizontal ? 4 : 7, boxH = horizontal ? 7 : 4;
    // Centres with integer halves: a down arrow in a 20 by 20 rectangle at (0, 0) gets x = 10 - 3
    // = 7 and y = 10 - 2 = 8. Max matters at the smallest accepted width: 3 / 2 - 4 / 2 is -1,
    // which would start the box left of R.
    int x = R.Left + Cltools::Max(0, width / 2 - boxW / 2);
    int y = R.Top + Cltools::Max(0, height / 2 - boxH / 2);
    return TRect{x, y, x + boxW, y + boxH};
}

// Changes only the colour of the canvas's pen; width and style stay the caller's, and the pixel
// counts below assume a width of 1.
void DrawArrow(TCanvas* Canvas, TClArrowDir Dir, const TRect& R, TColor Color, bool Enabled) {
    TPen* pen = Canvas->GetPen();
    TColor saved = pen->GetColor();
    const TRect box = ArrowGlyphRect(Dir, R);
    // Nothing has been changed up to here, so there is no colour to restore.
    if (Types::IsRectEmpty(box)) return;
    int x = box.Left, y = box.Top;
    // Four lines of 7, 5, 3 and 1 pixels from the base to the tip.
    auto glyph = [&](int X, int Y) {
        // Each step moves one pixel towards the tip and trims both ends by one. For eadRight, k =
        // 0 draws Y to Y + 6 in column X, and k = 3 draws the single pixel Y + 3 in column X + 3.
        for (int k = 0; k < 4; ++k) {
            switch (Dir) {
            case eadRight:
                Canvas->MoveTo(X + k, Y + k);
                Canvas->LineTo(X + k, Y + 7 - k);
                break;
            case eadLeft:
                Canvas->MoveTo(X + 3 - k, Y + k);
                Canvas->LineTo(X + 3 - k, Y + 7 - k);
                break;
            case eadUp:
                Canvas->MoveTo(X + k, Y + 3 - k);
                Canvas->LineTo(X + 7 - k, Y + 3 - k);
                break;
            case eadDown:
                Canvas->MoveTo(X + k, Y + k);
                Canvas->LineTo(X + 7 - k, Y + k);
                break;
            }
        }
    };
    if (Enabled) {
        pen->SetColor(Color);
        glyph(x, y);
    } else {
        // Embossed: a highlight copy one pixel down and right under a shadow copy in place.
        pen->SetColor(clBtnHighlight);
        // Has to be drawn first: the two copies overlap, and the shadow copy must end up on top.
        glyph(x + 1, y + 1);
        pen->SetColor(clBtnShadow);
        glyph(x, y);
    }
    pen->SetColor(saved);
}

HPEN GetSysColorPen(TColor Color) {
    // The colour is resolved at creation, so a pen that is kept does not follow a later change of
    // the system colours.
    return Windows::CreatePen(PS_SOLID, 1, Resolve(Color));
}

} // namespace Clvclutils
