// Gradients, transparent and tiled bitmaps, and text with a shadowed or raised look.
#include "controls/foundation/clvclutils.h"

#include "controls/foundation/cltools.h"
#include "controls/foundation/clvclutils_internal.h"

#include <memory>

namespace Clvclutils {

using Internal::Resolve;

namespace {

// The bands of a gradient laid out over Gradient. With a clip rectangle each band is cut to Clip moved
// by Offset and painted moved back by -Offset; without one the bands are painted where they lie.
void PaintGradient(HDC DC, const TRect& Gradient, const TRect* Clip, const TPoint& Offset, TColor StartColor,
                   TColor EndColor, int Steps, bool Vertical) {
    auto paint = [&](TRect Band, COLORREF Color) {
        if (Clip != nullptr) {
            TRect visible = *Clip;
            Types::OffsetRect(visible, Offset.X, Offset.Y);
            if (!Types::IntersectRect(Band, Band, visible)) return;
            Types::OffsetRect(Band, -Offset.X, -Offset.Y);
        }
        HBRUSH brush = Windows::CreateSolidBrush(Color);
        HGDIOBJ old = Windows::SelectObject(DC, brush);
        Windows::PatBlt(DC, Band.Left, Band.Top, Band.Width(), Band.Height(), PATCOPY);
        Windows::SelectObject(DC, old);
        Windows::DeleteObject(brush);
    };
    COLORREF start = Resolve(StartColor), end = Resolve(EndColor);
    if (start == end) {
        paint(Gradient, start);
        return;
    }
    if (Steps < 1) return;
    const int s[3] = {int(start & 0xFF), int((start >> 8) & 0xFF), int((start >> 16) & 0xFF)};
    const int d[3] = {int(end & 0xFF) - s[0], int((end >> 8) & 0xFF) - s[1], int((end >> 16) & 0xFF) - s[2]};
    const int origin = Vertical ? Gradient.Top : Gradient.Left;
    const int extent = Vertical ? Gradient.Height() : Gradient.Width();
    for (int i = 0; i < Steps; ++i) {
        int from = origin + Windows::MulDiv(i, extent, Steps),
            to = origin + Windows::MulDiv(i + 1, extent, Steps);
        TRect band = Vertical ? TRect{Gradient.Left, from, Gradient.Right, to}
                              : TRect{from, Gradient.Top, to, Gradient.Bottom};
        int c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = s[k] + (Steps > 1 ? Windows::MulDiv(i, d[k], Steps - 1) : 0);
        paint(band, RGB(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])));
    }
}

// A memory DC with a bitmap selected, both freed with the scope.
class TMemoryDC {
public:
    TMemoryDC(HDC Compatible, HBITMAP Bitmap, bool OwnsBitmap)
        : FDC(Windows::CreateCompatibleDC(Compatible)), FBitmap(Bitmap), FOwns(OwnsBitmap),
          FOld(Windows::SelectObject(FDC, Bitmap)) {}
    ~TMemoryDC() {
        Windows::SelectObject(FDC, FOld);
        if (FOwns) Windows::DeleteObject(FBitmap);
        Windows::DeleteDC(FDC);
    }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;
    HDC Get() const { return FDC; }

private:
    HDC FDC;
    HBITMAP FBitmap;
    bool FOwns;
    HGDIOBJ FOld;
};

} // namespace

void GradientFill(HDC DC, const TRect& R, TColor StartColor, TColor EndColor, int Steps, bool Vertical) {
    PaintGradient(DC, R, nullptr, TPoint{0, 0}, StartColor, EndColor, Steps, Vertical);
}

void GradientFillEx(HDC DC, const TRect& DrawRect, const TRect& GradientRect, const TPoint& Offset,
                    TColor StartColor, TColor EndColor, int Steps, bool Vertical) {
    // Equal colours are clipped like the bands: a plain fill of GradientRect would paint outside the
    // share that shows through DrawRect.
    PaintGradient(DC, GradientRect, &DrawRect, Offset, StartColor, EndColor, Steps, Vertical);
}

void DrawTransparentBitmapEx(HDC DC, HBITMAP Bitmap, int X, int Y, const TRect& SrcRect,
                             TColor TransparentColor) {
    const int w = SrcRect.Width(), h = SrcRect.Height();
    if (w <= 0 || h <= 0 || Bitmap == nullptr) return;
    const int sx = SrcRect.Left, sy = SrcRect.Top;
    TMemoryDC source(DC, Bitmap, false);
    Windows::SetMapMode(source.Get(), Windows::GetMapMode(DC));
    // The part of the bitmap that the masking below blackens, to put back at the end.
    TMemoryDC saved(DC, Windows::CreateCompatibleBitmap(DC, w, h), true);
    Windows::BitBlt(saved.Get(), 0, 0, w, h, source.Get(), sx, sy, SRCCOPY);
    // Mask: 1 where the source has the transparent colour; the inverse mask 1 elsewhere.
    TMemoryDC mask(DC, Windows::CreateBitmap(w, h, 1, 1, nullptr), true);
    COLORREF oldBk = Windows::SetBkColor(source.Get(), Resolve(TransparentColor));
    Windows::BitBlt(mask.Get(), 0, 0, w, h, source.Get(), sx, sy, SRCCOPY);
    Windows::SetBkColor(source.Get(), oldBk);
    TMemoryDC inverse(DC, Windows::CreateBitmap(w, h, 1, 1, nullptr), true);
    Windows::BitBlt(inverse.Get(), 0, 0, w, h, mask.Get(), 0, 0, NOTSRCCOPY);
    // The background keeps its pixels where the source is transparent; the source fills the rest.
    TMemoryDC work(DC, Windows::CreateCompatibleBitmap(DC, w, h), true);
    Windows::BitBlt(work.Get(), 0, 0, w, h, DC, X, Y, SRCCOPY);
    Windows::BitBlt(work.Get(), 0, 0, w, h, mask.Get(), 0, 0, SRCAND);
    Windows::BitBlt(source.Get(), sx, sy, w, h, inverse.Get(), 0, 0, SRCAND);
    Windows::BitBlt(work.Get(), 0, 0, w, h, source.Get(), sx, sy, SRCPAINT);
    Windows::BitBlt(DC, X, Y, w, h, work.Get(), 0, 0, SRCCOPY);
    Windows::BitBlt(source.Get(), sx, sy, w, h, saved.Get(), 0, 0, SRCCOPY);
}

void TiledPaint(TCanvas* Canvas, TBitmap* Bitmap, const TRect& R) {
    const int w = Bitmap != nullptr ? Bitmap->GetWidth() : 0, h = Bitmap != nullptr ? Bitmap->GetHeight() : 0;
    if (w <= 0 || h <= 0) return;
    if (Cltools::IsWinNT) {
        // A copy becomes the brush's pattern: the tiles line up with the brush origin of the canvas.
        auto pattern = std::make_unique<TBitmap>();
        pattern->Assign(Bitmap);
        TBrush* brush = Canvas->GetBrush();
        brush->SetBitmap(pattern.get());
        Canvas->FillRect(R);
        brush->SetBitmap(nullptr);
        return;
    }
    // The older systems' brushes take only small patterns: tiles are copied from R's top-left corner
    // on, those of the last row and column cut at R's edges.
    for (int y = R.Top; y < R.Bottom; y += h)
        for (int x = R.Left; x < R.Right; x += w) {
            const TRect tile{x, y, Cltools::Min(x + w, R.Right), Cltools::Min(y + h, R.Bottom)};
            Canvas->CopyRect(tile, Bitmap->GetCanvas(), TRect{0, 0, tile.Width(), tile.Height()});
        }
}

namespace {

// Draws the text once per look with the canvas's font colour changed for the shifted copy.
template <typename Draw>
void DrawTyped(TCanvas* Canvas, const TRect& R, TClTextDrawType DrawType, Draw&& DrawAt) {
    TFont* font = Canvas->GetFont();
    auto shifted = [&](int D, TColor Color) {
        TColor saved = font->GetColor();
        font->SetColor(Color);
        TRect r = R;
        Types::OffsetRect(r, D, D);
        DrawAt(r);
        font->SetColor(saved);
    };
    if (DrawType == tdtShadowed) shifted(2, clBtnShadow);
    if (DrawType == tdtRaised) shifted(-1, clBtnHighlight);
    DrawAt(R);
}

} // namespace

void DrawTypedTextW(TCanvas* Canvas, const TRect& R, const WideString& Text, uint32_t Flags,
                    TClTextDrawType DrawType) {
    DrawTyped(Canvas, R, DrawType,
              [&](TRect r) { DrawTextW(Canvas->GetHandle(), Text.c_str(), int(Text.size()), r, Flags); });
}

void DrawTypedText(TCanvas* Canvas, const TRect& R, const AnsiString& Text, uint32_t Flags,
                   TClTextDrawType DrawType) {
    DrawTyped(Canvas, R, DrawType, [&](TRect r) {
        Windows::DrawText(Canvas->GetHandle(), Text.c_str(), int(Text.size()), &r, Flags);
    });
}

} // namespace Clvclutils
