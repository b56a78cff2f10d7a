// The thumbnail view: painting. The cells come first, each excluded from the clipping region once it is
// drawn, and the background (plain or a wallpaper) last, so that nothing is painted twice. Painting reads
// the layout and the stored pictures and writes pixels; the pictures were asked for by the layout step
// before the paint began.
#include "imaging/views/pxmview.h"

#include "imaging/core/pximageproc_resample.h"
#include "platform/gui/gdiguards.h"
#include "platform/gui/graphics.h"
#include "platform/rtl/syncobjs.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr TColor Grey = TColor(0x808080);

// Sets only the pen's colour; width and style stay as the caller left them, so Frame3D sets both
// first.
void Line(TCanvas* Canvas, TColor Color, int X1, int Y1, int X2, int Y2) {
    Canvas->GetPen()->SetColor(Color);
    Canvas->MoveTo(X1, Y1);
    Canvas->LineTo(X2, Y2);
}

// A 3-D frame on the outermost pixels of (L, T)-(R, B), both corners inclusive: TopLeft along the top and
// left edges, BottomRight along the bottom and right ones.
void Frame3D(TCanvas* Canvas, int L, int T, int R, int B, TColor TopLeft, TColor BottomRight) {
    Canvas->GetPen()->SetWidth(1);
    Canvas->GetPen()->SetStyle(psSolid);
    // LineTo leaves out its end pixel, hence the R + 1 and B + 1. For corners (0, 0) and (9, 9)
    // the right edge covers rows 1 to 9 and the top edge columns 0 to 9. The corner at (L, B) is
    // drawn twice and ends in BottomRight.
    Line(Canvas, TopLeft, L, B, L, T);
    Line(Canvas, TopLeft, L, T, R + 1, T);
    Line(Canvas, BottomRight, R, T + 1, R, B + 1);
    Line(Canvas, BottomRight, L, B, R, B);
}

void Fill(TCanvas* Canvas, const TRect& R, TColor Color) {
    // Callers pass strips that shrink to nothing when a picture fills its cell; those are skipped
    // here.
    if (R.Right <= R.Left || R.Bottom <= R.Top) return;
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(Color);
    Canvas->FillRect(R);
}

} // namespace

void TPxImageMView::Paint() {
    if (FParts.State().LockPaint == 0) DrawTo(GetCanvas());
}

// Unlike Paint, this ignores LockPaint and brings the layout up to date itself before it draws.
void TPxImageMView::PaintTo(TCanvas* Canvas) {
    EnsureLayout(true);
    DrawTo(Canvas);
}

void TPxImageMView::DrawTo(TCanvas* Canvas) {
    // Drawing the cells cuts them out of the clipping region. The saved state is restored at the
    // end of the scope, so the cuts do not outlast this paint.
    TSaveDC saved(Canvas->GetHandle());
    DrawCells(Canvas);
    DrawBackground(Canvas);
}

void TPxImageMView::DrawCells(TCanvas* Canvas) {
    const int32_t n = GetImageCount();
    const TCellOrder order = CellOrder();
    int32_t p = order.First;
    // Walks the cells cyclically from order.First: with n = 5, First = 3 and Count = 4 it visits
    // 3, 4, 0, 1.
    for (int32_t k = 0; k < order.Count; ++k, p = (p + 1) % n) {
        if (!IsVisible(p)) continue;
        const bool selected =
            p == FParts.State().SelectedItem || (FParts.Options().EnableMultiSelect && IsSelected(p));
        DrawImage(Canvas, *FImages[size_t(p)], p,
                  selected && FParts.Options().VisibleSelection && FParts.Options().DisplayMode == mdGrid);
    }
}

// Draws one cell in layers: picture and surround, captions, 3-D frames, the program's OnImageDraw,
// then selection frame and border. The last step takes the cell out of the clipping region, which
// is what keeps DrawBackground off it.
void TPxImageMView::DrawImage(TCanvas* Canvas, TPxImageInfo& Info, int32_t Index, bool Selected) {
    const TPxMViewOptions& o = FParts.Options();
    const int32_t tw = FParts.Options().Store.ThumbWidth, th = FParts.Options().Store.ThumbHeight;
    const int32_t L = Info.X - FParts.State().ViewX, T = Info.Y - FParts.State().ViewY;
    HDC dc = Canvas->GetHandle();
    // The program's drawing runs outside the loaders' lock, so that a handler that waits for a load
    // cannot stop it.
    // The draw events belong to the paint: the program draws with the cell, and is called directly.
    if (const auto& before = FParts.Events().OnBeforeImageDraw) before.Get()(this, Index, L, T, Canvas);
    const int32_t i = InfoHeight(Info, Canvas);
    // The height left for the picture between the gaps and above the info caption; it can reach
    // zero or less when those fill the cell.
    const int32_t a = th - o.BottomGap - o.UpperGap - i;
    // Under pxssACD a selection shows as highlight colours inside the cell; the other styles get a
    // frame around it further down.
    const bool highlight = Selected && o.SelectionStyle == pxssACD;
    bool picture = false;
    TRect at;
    {
        // Held while the picture pointers are tested and their pixels drawn, and released before
        // the captions and the OnImageDraw handler.
        Pxdefs::TThreadLock lock;
        if (Info.CacheImage != nullptr) {
            // The reduced copy the layout step made is drawn 1:1.
            const int32_t w = FRenderCache->GetImageWidth(Info.CacheImage);
            const int32_t h = FRenderCache->GetImageHeight(Info.CacheImage);
            at = Types::Bounds(L + std::abs(tw - w) / 2, T + o.UpperGap + std::abs(a - h) / 2, w, h);
            picture = w > 0 && h > 0;
            if (picture) DrawStored(*FRenderCache, Info.CacheImage, dc, at);
        } else if (Info.Image != nullptr) {
            const int32_t W = FImageStore->GetImageWidth(Info.Image),
                          H = FImageStore->GetImageHeight(Info.Image);
            picture = W > 0 && H > 0;
            if (picture) {
                // CachePicture sizes its copy with the same function, so a picture keeps its place
                // whether or not it is cached.
                at = PictureRect(W, H, i, L, T);
                DrawStored(*FImageStore, Info.Image, dc, at);
            }
        }
        const int32_t left = at.Left, top = at.Top, w = at.Width(), h = at.Height();
        // The cell around the picture, or all of it without one.
        const TColor back = highlight                          ? clHighlight
                            : picture && o.DrawImageBackground ? Info.Background
                                                               : o.ThumbnailsBackground;
        if (picture) {
            // Four strips surround the picture without touching it: left and right at full cell
            // height, top and bottom only as wide as the picture. An 80 x 60 picture centred in a
            // 100 x 100 cell gets two 10 x 100 and two 80 x 20 strips.
            Fill(Canvas, TRect{L, T, left, T + th}, back);
            Fill(Canvas, TRect{left + w, T, L + tw, T + th}, back);
            Fill(Canvas, TRect{left, T, left + w, top}, back);
            Fill(Canvas, TRect{left, top + h, left + w, T + th}, back);
        } else {
            Fill(Canvas, TRect{L, T, L + tw, T + th}, back);
        }
    }
    // Captions, each on its own background (the highlight when selected so).
    auto caption = [&](TPxMText& Text, int32_t X, int32_t Y) {
        Canvas->SetFont(Text.GetFont());
        Canvas->GetBrush()->SetStyle(bsSolid);
        Canvas->GetBrush()->SetColor(highlight ? clHighlight : Text.GetBackground());
        // Must follow SetFont, which would bring back the caption's own text colour.
        if (highlight) Canvas->GetFont()->SetColor(clHighlightText);
        Windows::SetBkMode(dc, OPAQUE);
        Canvas->TextOut(X, Y, Text.GetCaption());
    };
    if (!Info.TopText->GetCaption().empty()) {
        // The width is measured before caption() runs, so the font has to be selected here
        // already.
        Canvas->SetFont(Info.TopText->GetFont());
        caption(*Info.TopText, L + (tw - Canvas->TextWidth(Info.TopText->GetCaption())) / 2, T);
    }
    if (i > 0) {
        Canvas->SetFont(Info.InfoText->GetFont());
        caption(*Info.InfoText, L + (tw - Canvas->TextWidth(Info.InfoText->GetCaption())) / 2,
                T + th - o.BottomGap - i);
    }
    int32_t hb = 0;
    if (!Info.BottomText->GetCaption().empty()) {
        Canvas->SetFont(Info.BottomText->GetFont());
        const TSize size = Canvas->TextExtent(Info.BottomText->GetCaption());
        hb = size.cy;
        Fill(Canvas, TRect{L, T + th - hb - 1, L + tw, T + th},
             highlight ? clHighlight : Info.BottomText->GetBackground());
        caption(*Info.BottomText, L + (tw - size.cx - 2) / 2 + 1, T + th - hb - 1);
        // The extra 3 separates the two frames below. With th = 100 and a text height of 13, hb
        // becomes 16: the cell frame ends on row 83 and the caption frame spans rows 86 to 99.
        hb += 3;
    }
    if (o.Style == pxmsACD) {
        // Frame3D takes inclusive corners while at is half-open, hence the - 1.
        if (picture) Frame3D(Canvas, at.Left, at.Top, at.Right - 1, at.Bottom - 1, Grey, clWhite);
        if (o.BottomGap + o.UpperGap > 0 || i > 0)
            Frame3D(Canvas, L, T, L + tw - 1, T + th - 1 - hb, clWhite, clBlack);
        if (hb > 0) Frame3D(Canvas, L, T + th - hb + 2, L + tw - 1, T + th - 1, Grey, clWhite);
    }
    if (const auto& after = FParts.Events().OnImageDraw) after.Get()(this, Index, L, T, Canvas);
    // The selection frame, then the border; each keeps what it drew from the background.
    auto frames = [&](TColor Color, int32_t N) {
        Canvas->GetPen()->SetWidth(1);
        Canvas->GetPen()->SetStyle(psSolid);
        Canvas->GetPen()->SetColor(Color);
        Canvas->GetBrush()->SetStyle(bsClear);
        // Rectangle leaves out its right and bottom edges, so ring k lies k pixels outside the
        // cell on every side. For L = 10 and tw = 100, ring 1 uses columns 9 and 110.
        for (int32_t k = 1; k <= N; ++k)
            Canvas->Rectangle(L - k, T - k, L + tw + k, T + th + k);
        Windows::ExcludeClipRect(dc, L - N, T - N, L + tw + N, T + th + N);
    };
    if (Selected && o.SelectionStyle != pxssACD) frames(o.SelectionColor, Focused() ? o.SelectionWidth : 1);
    // Rings already drawn by the selection are clipped away here, so a border of 3 around a
    // selection of 2 shows only its third ring. The lower bound of 0 matters even without a
    // border: the call still excludes the cell itself from the background.
    frames(o.ThumbnailsBorderColor, std::max(o.ThumbnailsBorderWidth, 0));
}

// Leaves the info font selected in Canvas, so callers must select their own font before measuring
// other text.
int32_t TPxImageMView::InfoHeight(const TPxImageInfo& Info, TCanvas* Canvas) const {
    if (Info.InfoText->GetCaption().empty()) return 0;
    Canvas->SetFont(Info.InfoText->GetFont());
    return Canvas->TextHeight(Info.InfoText->GetCaption());
}

TRect TPxImageMView::PictureRect(int32_t W, int32_t H, int32_t InfoHeight, int32_t L, int32_t T) const {
    const TPxMViewOptions& o = FParts.Options();
    const int32_t tw = FParts.Options().Store.ThumbWidth;
    const int32_t a = FParts.Options().Store.ThumbHeight - o.BottomGap - o.UpperGap - InfoHeight;
    int32_t w = W, h = H;
    // A picture that fits keeps its size when enlarging is off, as does any picture when no room
    // is left. Otherwise 400 x 200 in a 100 x 80 area gives f = min(0.4, 0.25) and 100 x 50. W and
    // H must be positive, which callers check, since both are divisors.
    if (!(W <= tw && H <= a && !FParts.Options().Store.EnableResamplingOnMinor) && a > 0 && tw > 0) {
        const double f = std::min(double(a) / H, double(tw) / W);
        // At least 1: a 1000 x 2 picture scaled by 0.1 would otherwise lose its height.
        w = std::max(int32_t(System::Trunc(W * f)), 1);
        h = std::max(int32_t(System::Trunc(H * f)), 1);
    }
    return Types::Bounds(L + std::abs(tw - w) / 2, T + o.UpperGap + std::abs(a - h) / 2, w, h);
}

// Both callers hold the thread lock, as the header and bits belong to the list. An entry lacking
// either draws nothing.
void TPxImageMView::DrawStored(TPxVirtualDIBList& List, PPxVirtualImageInfo Image, HDC DC, const TRect& R) {
    const int32_t W = List.GetImageWidth(Image), H = List.GetImageHeight(Image);
    const int32_t w = R.Width(), h = R.Height();
    const BITMAPINFO* header = List.GetImageInfoHeader(Image);
    const void* bits = List.GetImageBits(Image);
    if (header == nullptr || bits == nullptr || W <= 0 || H <= 0) return;
    if (header->bmiHeader.biBitCount == 1 && (w < W || h < H)) {
        // A 1-bit picture is reduced by averaging its pixels into grey, not by dropping them.
        std::vector<uint8_t> rows = Pximageproc::_SubResample1bitFilteredDIB(
            static_cast<const uint8_t*>(bits), W, H, 0, 0, W - 1, H - 1, w, h);
        // Describes the averaged rows, which already have the target size, so they are drawn 1:1.
        BITMAPINFOHEADER grey{};
        grey.biSize = sizeof grey;
        grey.biWidth = w;
        grey.biHeight = h;
        grey.biPlanes = 1;
        grey.biBitCount = 24;
        if (!rows.empty())
            Pxutils::PxDrawDibDraw(FDrawDib, DC, R.Left, R.Top, w, h, &grey, rows.data(), 0, 0, w, h, 0);
    } else {
        Pxutils::PxDrawDibDraw(FDrawDib, DC, R.Left, R.Top, w, h, &header->bmiHeader, bits, 0, 0, W, H, 0);
    }
}

void TPxImageMView::CachePicture(TPxImageInfo& Info) {
    if (!FParts.Options().Store.EnableImageCaching) return;
    TBitmap copy;
    const int32_t i = InfoHeight(Info, copy.GetCanvas());
    Pxdefs::TThreadLock lock;
    // An existing copy is kept whatever its size, so it has to be dropped before a new cell size
    // can take effect.
    if (Info.Image == nullptr || Info.CacheImage != nullptr) return;
    const int32_t W = FImageStore->GetImageWidth(Info.Image), H = FImageStore->GetImageHeight(Info.Image);
    if (W <= 0 || H <= 0) return;
    const TRect r = PictureRect(W, H, i, 0, 0);
    // A picture drawn at its own size needs no copy.
    if (r.Width() == W && r.Height() == H) return;
    copy.SetPixelFormat(pf24bit);
    copy.SetSize(r.Width(), r.Height());
    DrawStored(*FImageStore, Info.Image, copy.GetCanvas()->GetHandle(), TRect{0, 0, r.Width(), r.Height()});
    // The copy lives in FRenderCache, so its size and bits must be read from that list and not
    // from FImageStore.
    Info.CacheImage = FRenderCache->AddBitmap(&copy);
}

void TPxImageMView::DrawBackground(TCanvas* Canvas) {
    const TRect client{0, 0, GetClientWidth(), GetClientHeight()};
    TGraphic* paper = FWallPaper->GetGraphic();
    if (paper == nullptr || paper->GetWidth() <= 0 || paper->GetHeight() <= 0) {
        Fill(Canvas, client, GetBackground());
        return;
    }
    switch (FParts.Options().WallPaperStyle) {
    case pxwoNormal:
        Canvas->Draw(0, 0, paper);
        // Keeps the fill on the next line from covering the wallpaper.
        Windows::ExcludeClipRect(Canvas->GetHandle(), 0, 0, paper->GetWidth(), paper->GetHeight());
        Fill(Canvas, client, GetBackground());
        break;
    case pxwoStretch:
        Canvas->StretchDraw(client, paper);
        break;
    case pxwoTile:
        // The size check above guarantees positive steps, without which these loops would not end.
        // A 100 x 60 paper in a 250 x 100 client area is drawn six times, at x = 0, 100, 200 and y
        // = 0, 60.
        for (int32_t y = 0; y < client.Bottom; y += paper->GetHeight())
            for (int32_t x = 0; x < client.Right; x += paper->GetWidth())
                Canvas->Draw(x, y, paper);
        break;
    }
}
