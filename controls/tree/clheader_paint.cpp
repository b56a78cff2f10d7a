// The header's painting: double-buffered, the sections the layout placed (by Index, the locked one
// last), each section's face in its normal, hot or pressed look (themed, over the shared background
// picture, or with the classic edges), its expand, lookup and filter signs, its sort mark, picture and
// caption, the empty area right of the last section, and over them the picture that follows the mouse
// while a section is dragged and the tracking line of a resize. The sections are laid out before every
// paint (EnsureLayout, run by the platform's layout step before the paint begins, as the tree's view lays
// out its rows); the paint then only reads the layout and writes pixels: it asks the program for nothing
// but the drawing of owner-drawn sections.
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

void TCustomClHeader::LayOutUpdateArea(const TRect&) {
    EnsureLayout();
}

void TCustomClHeader::Paint() {
    TFlagScope painting(FPainting, true);
    RedrawSections();
    // Over the sections: the picture of a dragged section, the tracking line of a resize.
    DrawDraggedPicture(GetCanvas());
    DrawTrackingLine(GetCanvas(), TrackingLineIn(this));
}

// The picture stands where the mouse's work put it, its face left out (the face colour is transparent).
void TCustomClHeader::DrawDraggedPicture(TCanvas* Canvas) {
    const TClHeaderSection* s = FParts.State().Mouse.DragSection;
    if (!FDragImage || !s) return;
    const TRect& r = FParts.State().Mouse.DragRect;
    const TColor face = s->GetParentColor() ? GetColor() : s->GetColor();
    Clvclutils::DrawTransparentBitmapEx(Canvas->GetHandle(), FDragImage->GetHandle(), r.Left, r.Top,
                                        TRect{0, 0, r.Width(), r.Height()}, DarkenedFace(face));
}

void TCustomClHeader::RedrawSections() {
    TCanvas* canvas = GetCanvas();
    TRect clip = canvas->GetClipRect();
    for (const TClSectionLayout& section : FParts.Layout().Sections)
        if (Clvclutils::RectsIntersect(section.Rect, clip)) DrawSection(canvas, section);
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
    TRect area = FParts.Layout().EmptyArea;
    if (Types::IsRectEmpty(area)) return;
    HDC dc = Canvas->GetHandle();
    if (FParts.Layout().Inputs.Themed) {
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
    TCustomClImageForm* form = FParts.Options().Look.ImageForm;
    if (!form || form->ComponentState().Contains(csDesigning))
        Canvas->FillRect(R);
    else if (form->GetControl() != this)
        form->PaintBkgnd(Canvas->GetHandle(), R, BackgroundOrigin(this, form), false);
}

void TCustomClHeader::DrawSection(TCanvas* Canvas, const TClSectionLayout& L) {
    TBrush* brush = Canvas->GetBrush();
    brush->SetColor(L.Face);
    brush->SetStyle(bsSolid);
    HDC dc = Canvas->GetHandle();
    const bool themed = FParts.Layout().Inputs.Themed;
    TCustomClImageForm* form = FParts.Options().Look.ImageForm;
    const bool transparent = themed || (form && !form->ComponentState().Contains(csDesigning));
    if (themed) {
        TRect r = L.Rect;
        Cluxtheme::DrawThemeBackground(GetTheme(), dc, Cltmschema::HP_HEADERITEM,
                                       HeaderItemState(L.Pressed, L.Hot), &r, &r);
    } else {
        FillBackground(Canvas, L.Rect);
        FaceRoom(L.Rect, L.Pressed, FParts.Options().Look.Flat, [dc](const TRect& R, UINT Edge, UINT Sides) {
            TRect r = R;
            Windows::DrawEdge(dc, &r, Edge, Sides);
        });
    }
    DrawSigns(Canvas, L, transparent);
    if (!L.ContentShown) return;
    DrawContent(Canvas, L);
}

void TCustomClHeader::DrawSigns(TCanvas* Canvas, const TClSectionLayout& L, bool Transparent) {
    HDC dc = Canvas->GetHandle();
    // A picture with its transparent colour left out.
    auto copyTransparent = [&](TBitmap* Bitmap, const TRect& Dest, TColor Colour) {
        if (!Bitmap || Types::IsRectEmpty(Dest)) return;
        TRect source{0, 0, Dest.Width(), Dest.Height()};
        if (Transparent)
            Clvclutils::DrawTransparentBitmapEx(dc, Bitmap->GetHandle(), Dest.Left, Dest.Top, source, Colour);
        else
            Canvas->BrushCopy(Dest, Bitmap, source, Colour);
    };
    if (!Types::IsRectEmpty(L.ExpandSign))
        Clvclutils::DrawArrow(Canvas, L.ExpandDir, L.ExpandSign, clBtnText, true);
    if (TBitmap* point = Clheader::ClHeaderPointBmp; !Types::IsRectEmpty(L.LookupSign))
        copyTransparent(point, L.LookupSign, point->GetTransparentColor());
    if (!Types::IsRectEmpty(L.FilterSign)) {
        TBrush* brush = Canvas->GetBrush();
        TPen* pen = Canvas->GetPen();
        TColor oldBrush = brush->GetColor(), oldPen = pen->GetColor();
        brush->SetColor(L.FilterColor);
        pen->SetColor(L.FilterColor);
        Canvas->Polygon(L.FilterCorners.data(), int(L.FilterCorners.size()));
        brush->SetColor(oldBrush);
        pen->SetColor(oldPen);
    }
    if (!Types::IsRectEmpty(L.SortMark)) {
        Canvas->GetBrush()->SetColor(L.Face);
        TBitmap* mark = L.DescendingMark ? Clheader::ClHeaderDescBmp : Clheader::ClHeaderAscBmp;
        if (mark) copyTransparent(mark, L.SortMark, mark->GetCanvas()->GetPixel(0, 5));
    }
}

void TCustomClHeader::DrawContent(TCanvas* Canvas, const TClSectionLayout& L) {
    switch (L.Section->GetStyle()) {
    case ElhsOwnerDraw:
        DoSectionDraw(Canvas, L.Section, L.Content, L.ButtonDown);
        break;
    case ElhsPictureOnly:
        break;
    case ElhsText:
        if (L.Caption.Shown) DrawCaption(Canvas, L);
        break;
    }
    DrawSectionImage(Canvas, L);
}

// The section's picture in its box, as much of it as the room shows. The canvas under the picture is
// copied into a bitmap first, so the picture keeps its own transparency.
void TCustomClHeader::DrawSectionImage(TCanvas* Canvas, const TClSectionLayout& L) {
    TCustomImageList* images = FParts.Options().Look.Images;
    if (!images || Types::IsRectEmpty(L.Image) || L.ImageShown <= 0) return;
    const TRect& box = L.Image;
    int32_t w = box.Width(), h = box.Height();
    TBitmap picture;
    picture.SetWidth(w);
    picture.SetHeight(h);
    picture.GetCanvas()->CopyRect(TRect{0, 0, w, h}, Canvas, box);
    images->Draw(picture.GetCanvas(), 0, 0, L.ImageIndex, true);
    Canvas->CopyRect(TRect{box.Left, box.Top, box.Left + L.ImageShown, box.Bottom}, picture.GetCanvas(),
                     TRect{0, 0, L.ImageShown, h});
}

void TCustomClHeader::DrawCaption(TCanvas* Canvas, const TClSectionLayout& L) {
    const TClCellText& caption = L.Caption;
    TFont* font = Canvas->GetFont();
    font->Assign(GetFont());
    if (L.Underlined) {
        TFontStyles style = font->GetStyle();
        style.Include(fsUnderline);
        font->SetStyle(style);
    }
    font->SetColor(L.TextColor);
    TScopeExit restore([&] { font->Assign(GetFont()); });
    if (caption.HTML) {
        if (TClHTMLData* data = caption.Data) {
            FRender->SetData(data);
            TScopeExit own([this] { FRender->SetData(nullptr); });
            TRect place = caption.Place;
            FRender->DrawTextEx(Canvas, TPoint{0, 0}, place, true, L.TextColor, L.Face, data->HighlightColor,
                                data->HighlightBgColor, clNone);
        }
        return;
    }
    const WideString& text = caption.Text;
    Canvas->GetBrush()->SetStyle(bsClear);
    TRect place = caption.Place;
    if (FParts.Layout().Inputs.Themed)
        Cluxtheme::DrawThemeText(GetTheme(), Canvas->GetHandle(), Cltmschema::HP_HEADERITEM,
                                 HeaderItemState(L.Pressed, L.Hot), text.c_str(), int(text.size()),
                                 caption.Format, 0, &place);
    else
        Clvclutils::DrawTextW(Canvas->GetHandle(), text.c_str(), int(text.size()), place, caption.Format);
    Canvas->GetBrush()->SetStyle(bsSolid);
}

void TCustomClHeader::GetDragImage(int32_t X) {
    TClHeaderSection* s = GetSectionAt(X, 0);
    if (!s) return;
    EnsureLayout();
    TRect r = GetSectionRect(s->GetIndex());
    FParts.Set(KELVOR_PART(State.Mouse.DragRect), r, "GetDragImage", pcNone);
    FDragImage = std::make_unique<TBitmap>();
    FDragImage->SetWidth(r.Width() + 1);
    FDragImage->SetHeight(r.Height() + 1);
    TCanvas* canvas = FDragImage->GetCanvas();
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(TRect{0, 0, r.Width() + 1, r.Height() + 1});
    canvas->GetFont()->Assign(GetFont());
    // The picture is laid out for its own rectangle (the section's less one pixel) and drawn there.
    DrawSection(canvas, LayoutSection(s, TRect{0, 0, r.Width() - 1, r.Height() - 1}, true));
}
