// The header's painting: double-buffered, the sections in key order with the locked one last, each
// section's face in its normal, hot or pressed look (themed, over the shared background picture, or
// with the classic edges), its expand, lookup and filter signs, its sort mark, image and caption, the
// empty area right of the last section, and the picture that follows the mouse while a section is
// dragged. Painting reads the sections and the mouse state and writes pixels, nothing else.
#include "controls/tree/clheader.h"
#include "controls/tree/cltree_internal.h"

#include "controls/foundation/climgfrm.h"
#include "controls/foundation/cltmschema.h"
#include "controls/foundation/cluxtheme.h"
#include "controls/foundation/clvclutils.h"
#include "controls/foundation/htmlrender.h"
#include "platform/gui/gdi.h"
#include "platform/gui/gdiguards.h"
#include "platform/rtl/scopeguard.h"

#include <algorithm>
#include <optional>

namespace {

// The theme's state of a header item: pressed, hot or normal.
int HeaderItemState(bool Pressed, bool Hot) {
    return Pressed ? 3 : Hot ? 2 : 1;
}

} // namespace

TColor TCustomClHeader::DarkenedFace(TColor Face, int32_t Cap) {
    int32_t hls = Clvclutils::RGBtoHLS(TColor(Graphics::ColorToRGB(Face)));
    int32_t hue = hls & 0xFF, light = (hls >> 8) & 0xFF, saturation = (hls >> 16) & 0xFF;
    light = std::min(light - light / 4, Cap);
    return Clvclutils::HLStoRGB(hue | (light << 8) | (saturation << 16));
}

void TCustomClHeader::WMPaint(TWMPaint& Message) {
    if (Message.DC()) {
        InheritedMessage(Message.Message);
        return;
    }
    PaintBuffered(true);
}

void TCustomClHeader::Paint() {
    EnsureLayout();
    FPainting = true;
    TScopeExit done([this] { FPainting = false; });
    RedrawSections();
}

void TCustomClHeader::RedrawSections() {
    TCanvas* canvas = GetCanvas();
    TRect clip = canvas->GetClipRect();
    auto paint = [&](TClHeaderSection* Section) {
        TRect r = GetSectionRect(Section->GetIndex());
        Types::OffsetRect(r, -FLeftPos, 0);
        if (Clvclutils::RectsIntersect(r, clip)) RedrawSection(canvas, Section, r, false);
    };
    for (int32_t i = 0; i < FSections->GetCount(); ++i) {
        TClHeaderSection* s = FSections->GetSection(i);
        if (s && s->GetVisible() && s != FLockedSection) paint(s);
    }
    // The locked section does not scroll: it is painted over the sections that scrolled under it.
    if (FLockedSection && FLockedSection->GetVisible()) paint(FLockedSection);
    PaintEmptyArea(canvas);
}

// The header's top-left corner in the client coordinates of the control that shows the shared
// background picture.
static TPoint BackgroundOrigin(TCustomClHeader* Header, TCustomClImageForm* Form) {
    TWinControl* real = Form->GetRealControl();
    if (!real) return {0, 0};
    return real->ScreenToClient(Header->ClientToScreen(TPoint{0, 0}));
}

void TCustomClHeader::PaintEmptyArea(TCanvas* Canvas) {
    TRect area = GetClientRect();
    area.Left = GetColumnsWidth() - FLeftPos;
    if (Types::IsRectEmpty(area)) return;
    HDC dc = Canvas->GetHandle();
    if (IsThemeApplied()) {
        TRect clip = Canvas->GetClipRect();
        Cluxtheme::DrawThemeBackground(GetTheme(), dc, 0, 0, &area, &clip);
        return;
    }
    Canvas->GetBrush()->SetColor(GetColor());
    Canvas->GetBrush()->SetStyle(bsSolid);
    FillBackground(Canvas, area);
    Windows::DrawEdge(dc, &area, BDR_RAISEDINNER, BF_RECT);
}

// Fills R with the canvas's brush, or with the shared background picture where the header shows one.
void TCustomClHeader::FillBackground(TCanvas* Canvas, const TRect& R) {
    if (!FImageForm || FImageForm->ComponentState().Contains(csDesigning))
        Canvas->FillRect(R);
    else if (FImageForm->GetControl() != this)
        FImageForm->PaintBkgnd(Canvas->GetHandle(), R, BackgroundOrigin(this, FImageForm), false);
}

// The background and the edges of a section; returns the room inside the edges.
TRect TCustomClHeader::DrawFace(TCanvas* Canvas, TRect R, bool Pressed, bool Hot, bool Themed) {
    HDC dc = Canvas->GetHandle();
    if (Themed) {
        Cluxtheme::DrawThemeBackground(GetTheme(), dc, Cltmschema::HP_HEADERITEM,
                                       HeaderItemState(Pressed, Hot), &R, &R);
        return R;
    }
    FillBackground(Canvas, R);
    if (Pressed) {
        R.Right -= 1;
        R.Bottom -= 1;
        if (FFlat) {
            Windows::DrawEdge(dc, &R, BDR_SUNKENOUTER, BF_RECT);
        } else {
            Windows::DrawEdge(dc, &R, BDR_SUNKENINNER, BF_TOPLEFT);
            Windows::DrawEdge(dc, &R, BDR_SUNKENOUTER, BF_BOTTOMRIGHT);
        }
        Types::InflateRect(R, -1, -1);
        Types::OffsetRect(R, 1, 1);
    } else if (FFlat) {
        Windows::DrawEdge(dc, &R, BDR_RAISEDINNER, BF_RECT);
    } else {
        Windows::DrawEdge(dc, &R, BDR_RAISEDOUTER, BF_BOTTOMRIGHT);
        R.Right -= 1;
        R.Bottom -= 1;
        Windows::DrawEdge(dc, &R, BDR_RAISEDINNER, BF_TOPLEFT);
        R.Left += 1;
        R.Top += 1;
        Windows::DrawEdge(dc, &R, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
        R.Right -= 1;
        R.Bottom -= 1;
    }
    R.Left += 1;
    R.Top += 1;
    R.Bottom -= 1;
    return R;
}

void TCustomClHeader::RedrawSection(TCanvas* Canvas, TClHeaderSection* S, TRect R, bool ForDragImage) {
    const TClHeaderMouseState& m = FMouse;
    TColor face = S->GetParentColor() ? GetColor() : S->GetColor();
    if (ForDragImage) face = DarkenedFace(face, 252);
    TBrush* brush = Canvas->GetBrush();
    brush->SetColor(face);
    brush->SetStyle(bsSolid);
    bool pressed = (S == m.PressedSection && m.Pressed) || (S == m.DragSection && !ForDragImage);
    bool hot = !pressed && (S == m.HotSection || (S == m.DragSection && ForDragImage));
    bool themed = IsThemeApplied();
    bool transparent = themed || (FImageForm && !FImageForm->ComponentState().Contains(csDesigning));
    R = DrawFace(Canvas, R, pressed, hot, themed);
    HDC dc = Canvas->GetHandle();

    // A picture with its transparent colour left out.
    auto copyTransparent = [&](TBitmap* Bitmap, const TRect& Dest, TColor Transparent) {
        if (!Bitmap || Types::IsRectEmpty(Dest)) return;
        TRect source{0, 0, Dest.Width(), Dest.Height()};
        if (transparent)
            Clvclutils::DrawTransparentBitmapEx(dc, Bitmap->GetHandle(), Dest.Left, Dest.Top, source,
                                                Transparent);
        else
            Canvas->BrushCopy(Dest, Bitmap, source, Transparent);
    };

    R.Right -= 4;
    if ((S->GetExpandable() || S->GetLookupEnabled()) && R.Left + 5 < R.Right - 2) {
        if (S->GetExpandable())
            Clvclutils::DrawArrow(Canvas, S->GetExpanded() ? eadLeft : eadRight,
                                  TRect{R.Right - 5, R.Top, R.Right, R.Top + 7}, clBtnText, true);
        if (S->GetLookupEnabled() && Clheader::ClHeaderPointBmp) {
            TBitmap* point = Clheader::ClHeaderPointBmp;
            copyTransparent(point, TRect{R.Right - 5, R.Top + 10, R.Right, std::min(R.Top + 14, R.Bottom)},
                            point->GetTransparentColor());
        }
        R.Right -= 8;
    }
    TRect t = R;
    bool sortMark = S->GetSortMode() != hsmNone && S->GetShowSortMark();
    if (S->GetFilterEnabled() && R.Left + 5 < R.Right - 4) {
        TColor colour = S->GetFilterIsActive() ? FActiveFilterColor : FFilterColor;
        TColor oldBrush = brush->GetColor(), oldPen = Canvas->GetPen()->GetColor();
        brush->SetColor(colour);
        Canvas->GetPen()->SetColor(colour);
        const TPoint corners[3] = {
            {R.Right - 4, R.Top + 10}, {R.Right, R.Top + 10}, {R.Right - 2, std::min(R.Top + 14, R.Bottom)}};
        Canvas->Polygon(corners, 3);
        brush->SetColor(oldBrush);
        Canvas->GetPen()->SetColor(oldPen);
        if (!sortMark) t.Right -= 6;
    }
    if (sortMark) {
        if (t.Right - 8 < t.Left + 5) {
            t.Right = t.Left + 5;
        } else {
            t.Right -= 9;
            int32_t middle = (t.Bottom - R.Top) / 2 + R.Top;
            brush->SetColor(face);
            TBitmap* mark = (S->GetSortMode() == hsmAscend) == FInvertSortArrows ? Clheader::ClHeaderDescBmp
                                                                                 : Clheader::ClHeaderAscBmp;
            if (mark)
                copyTransparent(mark, TRect{t.Right, middle - 3, t.Right + 9, middle + 3},
                                mark->GetCanvas()->GetPixel(0, 5));
            t.Right -= 3;
        }
    }
    t.Left += 5;
    if (t.Right < t.Left) return;

    switch (S->GetStyle()) {
    case ElhsOwnerDraw:
        DoSectionDraw(Canvas, S, t, S == m.PressedSection && m.Pressed);
        break;
    case ElhsPictureOnly:
        if (FImages) DrawSectionImage(Canvas, SectionImage(S), t, true);
        return;
    case ElhsText:
        if (FImages && S->GetPictureAlign() == hsaLeft) DrawSectionImage(Canvas, SectionImage(S), t, false);
        if (t.Right < t.Left) return;
        DrawCaption(Canvas, S, t, face, pressed, hot);
        if (t.Right < t.Left) return;
        break;
    }
    if (FImages && S->GetPictureAlign() == hsaRight) DrawSectionImage(Canvas, SectionImage(S), t, false);
}

// An image of the header's list at T's left (vertically centred) or centred in T, clipped to T's right;
// T's left moves past it. The canvas under the image is copied into a bitmap first, so the image keeps
// its own transparency.
void TCustomClHeader::DrawSectionImage(TCanvas* Canvas, int32_t ImageIndex, TRect& T, bool Centred) {
    if (!FImages || ImageIndex < 0 || ImageIndex >= FImages->GetCount()) return;
    int32_t w = FImages->GetWidth(), h = FImages->GetHeight();
    int32_t x = T.Left, y = (T.Bottom + T.Top + 1) / 2 - h / 2;
    if (Centred) {
        x = std::max((T.Right - T.Left + 1) / 2 + T.Left - w / 2, T.Left);
        y = (T.Bottom - T.Top + 1) / 2 + T.Top - h / 2;
    }
    int32_t shown = std::min(w, T.Right - x);
    if (shown > 0) {
        TBitmap picture;
        picture.SetWidth(w);
        picture.SetHeight(h);
        TRect whole{0, 0, w, h};
        picture.GetCanvas()->CopyRect(whole, Canvas, TRect{x, y, x + w, y + h});
        FImages->Draw(picture.GetCanvas(), 0, 0, ImageIndex, true);
        Canvas->CopyRect(TRect{x, y, x + shown, y + h}, picture.GetCanvas(), TRect{0, 0, shown, h});
    }
    T.Left += w;
}

void TCustomClHeader::DrawCaption(TCanvas* Canvas, TClHeaderSection* S, TRect& T, TColor Face, bool Pressed,
                                  bool Hot) {
    const WideString& text = S->GetText();
    TFont* font = Canvas->GetFont();
    font->Assign(GetFont());
    TColor colour = S->GetParentColor() ? GetFont()->GetColor() : S->GetFontColor();
    bool themed = IsThemeApplied();
    if (Hot && !themed) {
        colour = clHighlight;
        TFontStyles style = font->GetStyle();
        style.Include(fsUnderline);
        font->SetStyle(style);
    }
    font->SetColor(colour);
    TScopeExit restore([&] { font->Assign(GetFont()); });
    auto caption = FCaptions.find(S->GetIntTag());
    const TClHeaderCaption* layout = caption != FCaptions.end() ? &caption->second : nullptr;
    if (Cltree::IsHTMLText(text)) {
        if (layout && layout->HTML) {
            FRender->SetData(layout->HTML.get());
            TScopeExit own([this] { FRender->SetData(nullptr); });
            TClHTMLData* data = layout->HTML.get();
            FRender->DrawTextEx(Canvas, TPoint{0, 0}, T, true, colour, Face, data->HighlightColor,
                                data->HighlightBgColor, clNone);
        }
    } else {
        TClSAlignment align = S->GetAlignment();
        if (FRightAlignedText && align != hsaCenter) align = align == hsaLeft ? hsaRight : hsaLeft;
        uint32_t flags = DT_NOPREFIX;
        flags |= align == hsaCenter ? DT_CENTER : align == hsaRight ? DT_RIGHT : DT_LEFT;
        flags |= S->GetTextLayout() == tlCenter   ? DT_VCENTER
                 : S->GetTextLayout() == tlBottom ? DT_BOTTOM
                                                  : DT_TOP;
        if (FRightAlignedText) flags |= DT_RTLREADING;
        if (FWrapCaptions)
            flags |= DT_WORDBREAK;
        else if (text.find(u"\r\n") == WideString::npos)
            flags |= DT_SINGLELINE | DT_END_ELLIPSIS;
        Canvas->GetBrush()->SetStyle(bsClear);
        TRect place = T;
        if (themed)
            Cluxtheme::DrawThemeText(GetTheme(), Canvas->GetHandle(), Cltmschema::HP_HEADERITEM,
                                     HeaderItemState(Pressed, Hot), text.c_str(), int(text.size()), flags, 0,
                                     &place);
        else
            Clvclutils::DrawTextW(Canvas->GetHandle(), text.c_str(), int(text.size()), place, flags);
        Canvas->GetBrush()->SetStyle(bsSolid);
    }
    T.Left += (layout ? layout->Width : 0) + 3;
}

void TCustomClHeader::GetDragImage(int32_t X) {
    TClHeaderSection* s = GetSectionAt(X, 0);
    if (!s) return;
    EnsureLayout();
    TRect r = GetSectionRect(s->GetIndex());
    FMouse.DragRect = r;
    FDragImage = std::make_unique<TBitmap>();
    FDragImage->SetWidth(r.Width() + 1);
    FDragImage->SetHeight(r.Height() + 1);
    TCanvas* canvas = FDragImage->GetCanvas();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(TRect{0, 0, r.Width() + 1, r.Height() + 1});
    canvas->GetFont()->Assign(GetFont());
    RedrawSection(canvas, s, TRect{0, 0, r.Width() - 1, r.Height() - 1}, true);
}
