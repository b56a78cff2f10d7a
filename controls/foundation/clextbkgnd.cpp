// Background painting of a rectangle with its piece of a larger background.
#include "controls/foundation/clextbkgnd.h"

#include "controls/foundation/cltools.h"

#include <memory>

using Types::IntersectRect;

namespace {

bool IsBitmapKind(TClBkGndType Kind) {
    return Kind == bgtTileBitmap || Kind == bgtStretchBitmap || Kind == bgtCenterBitmap ||
           Kind == bgtTopLeftBitmap;
}

bool EmptyBitmap(TBitmap* Bitmap) {
    return Bitmap == nullptr || Bitmap->GetEmpty() || Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0;
}

void Fill(HDC DC, const TRect& R, TColor Color) {
    Clvclutils::FillSolidRect2(DC, R, TColor(Graphics::ColorToRGB(Color)));
}

TRect Moved(TRect R, int32_t DX, int32_t DY) {
    Types::OffsetRect(R, DX, DY);
    return R;
}

bool Inside(const TRect& Inner, const TRect& Outer) {
    return Inner.Left >= Outer.Left && Inner.Top >= Outer.Top && Inner.Right <= Outer.Right &&
           Inner.Bottom <= Outer.Bottom;
}

// The bitmap stretched over W x H.
std::unique_ptr<TBitmap> Stretched(TBitmap* Bitmap, int32_t W, int32_t H) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf32bit);
    b->SetSize(W, H);
    b->GetCanvas()->StretchDraw(TRect{0, 0, W, H}, Bitmap);
    return b;
}

// Where the first tile of a grid starting at 0 with tiles Size long lies that reaches past Edge.
int32_t FirstTile(int32_t Edge, int32_t Size) {
    return Edge > 0 ? ((Edge - 1) / Size) * Size : 0;
}

// One block of the source at (SX, SY) to DC at Dest's place, with the raster operation; with Blend the
// pattern pixels of the block (by their device position) take BlendColor first.
struct TBlockCopy {
    HDC DC;
    DWORD Rop = SRCCOPY;
    bool Blend = false;
    COLORREF BlendColor = 0;
    bool Checker = false; // tiles: every second pixel; the other kinds: every fourth

    void operator()(const TRect& Dest, HDC Source, int32_t SX, int32_t SY) const {
        const int32_t w = Dest.Width(), h = Dest.Height();
        if (w <= 0 || h <= 0) return;
        if (!Blend) {
            Windows::BitBlt(DC, Dest.Left, Dest.Top, w, h, Source, SX, SY, Rop);
            return;
        }
        HDC temp = Windows::CreateCompatibleDC(DC);
        HBITMAP bits = Windows::CreateCompatibleBitmap(DC, w, h);
        HGDIOBJ old = Windows::SelectObject(temp, bits);
        Windows::BitBlt(temp, 0, 0, w, h, Source, SX, SY, SRCCOPY);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                int32_t dx = Dest.Left + x, dy = Dest.Top + y;
                bool set = Checker ? ((dx + dy) & 1) != 0 : (dx & 1) != 0 && (dy & 1) != 0;
                if (set) Windows::SetPixelV(temp, x, y, BlendColor);
            }
        Windows::BitBlt(DC, Dest.Left, Dest.Top, w, h, temp, 0, 0, Rop);
        Windows::SelectObject(temp, old);
        Windows::DeleteObject(bits);
        Windows::DeleteDC(temp);
    }
};

// The place of a centred or top-left bitmap inside a background at (0, 0) of the given size.
TRect BitmapPlace(TBitmap* Bitmap, TClBkGndType Kind, const TRect& Background) {
    const int32_t bw = Bitmap->GetWidth(), bh = Bitmap->GetHeight();
    TRect p{0, 0, bw, bh};
    // The centred place ends one pixel short of the bitmap's size (right and bottom are inclusive there).
    if (Kind == bgtCenterBitmap) Cltools::CenterRects(bw, Background.Width(), bh, p, Background.Height());
    return p;
}

} // namespace

namespace Clextbkgnd {

void ExtDrawBkgnd2(HDC DC, HWND, const TRect& R, const TRect& BkgndRect, const TPoint& Origin,
                   TColor FillColor, TBitmap* Bitmap, TClBkGndType BkType) {
    if (BkType == bgtColorFill || (IsBitmapKind(BkType) && EmptyBitmap(Bitmap))) {
        Fill(DC, R, FillColor);
        return;
    }
    if (!IsBitmapKind(BkType)) return;
    const TRect d = Moved(R, Origin.X, Origin.Y);
    if (!Inside(d, BkgndRect)) Fill(DC, R, FillColor);
    TBlockCopy copy{DC};
    HDC source = Bitmap->GetCanvas()->GetHandle();
    TRect b;
    switch (BkType) {
    case bgtTileBitmap: {
        const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
        for (int32_t top = FirstTile(d.Top, h); top < d.Bottom; top += h)
            for (int32_t left = FirstTile(d.Left, w); left < d.Right; left += w)
                if (IntersectRect(b, TRect{left, top, left + w, top + h}, d))
                    copy(Moved(b, -Origin.X, -Origin.Y), source, b.Left % w, b.Top % h);
        break;
    }
    case bgtStretchBitmap: {
        if (BkgndRect.Width() <= 0 || BkgndRect.Height() <= 0) break;
        auto stretched = Stretched(Bitmap, BkgndRect.Width(), BkgndRect.Height());
        if (IntersectRect(b, BkgndRect, d))
            copy(Moved(b, -Origin.X, -Origin.Y), stretched->GetCanvas()->GetHandle(), b.Left - BkgndRect.Left,
                 b.Top - BkgndRect.Top);
        break;
    }
    default: {
        Fill(DC, R, FillColor);
        TRect p = Moved(BitmapPlace(Bitmap, BkType, BkgndRect), BkgndRect.Left, BkgndRect.Top);
        if (IntersectRect(b, p, d))
            copy(Moved(b, -Origin.X, -Origin.Y), source, b.Left - p.Left, b.Top - p.Top);
    }
    }
}

void ExtDrawBkgnd(HDC DC, HWND, const TRect& PhaseRect, const TRect& BkgndRect, const TRect& ShiftRect,
                  const TRect& PaintRect, bool InvertCopy, TColor FillColor, TColor BlendColor, bool Blend,
                  TBitmap* Bitmap, TClBkGndType BkType) {
    if (BkType == bgtColorFill || (IsBitmapKind(BkType) && EmptyBitmap(Bitmap))) {
        Fill(DC, PaintRect, FillColor);
        return;
    }
    if (!IsBitmapKind(BkType)) return;
    const int32_t sx = ShiftRect.Left, sy = ShiftRect.Top;
    const TRect a = Moved(PaintRect, -sx, -sy);
    TBlockCopy copy{DC, InvertCopy ? SRCINVERT : SRCCOPY, Blend, Graphics::ColorToRGB(BlendColor),
                    BkType == bgtTileBitmap};
    HDC source = Bitmap->GetCanvas()->GetHandle();
    TRect b;
    switch (BkType) {
    case bgtTileBitmap: {
        const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
        const TPoint o{BkgndRect.Left + PhaseRect.Left, BkgndRect.Top + PhaseRect.Top};
        // Rows above the area are skipped; the first row painted is the first whose bottom, less the
        // phase, passes the area's top.
        int32_t top = o.Y;
        int64_t t = int64_t(a.Top) - o.Y - h + PhaseRect.Top;
        if (t >= 0) top = int32_t(o.Y + (t / h + 1) * h);
        for (; top < a.Bottom; top += h)
            // Columns wholly left of the area would copy nothing: the first one taken reaches into it.
            for (int32_t left = a.Left > o.X ? o.X + ((a.Left - o.X) / w) * w : o.X; left < a.Right;
                 left += w) {
                if (IntersectRect(b, a, TRect{left, top, left + w, top + h}))
                    copy(Moved(b, -sx, -sy), source, b.Left - left, b.Top - top);
            }
        break;
    }
    case bgtStretchBitmap: {
        if (BkgndRect.Width() <= 0 || BkgndRect.Height() <= 0) break;
        auto stretched = Stretched(Bitmap, BkgndRect.Width(), BkgndRect.Height());
        if (IntersectRect(b, a, BkgndRect))
            copy(Moved(b, -sx, -sy), stretched->GetCanvas()->GetHandle(), b.Left - BkgndRect.Left,
                 b.Top - BkgndRect.Top);
        break;
    }
    default: {
        Fill(DC, PaintRect, FillColor);
        TRect p = Moved(BitmapPlace(Bitmap, BkType, BkgndRect), BkgndRect.Left, BkgndRect.Top);
        if (IntersectRect(b, a, p)) copy(Moved(b, -sx, -sy), source, b.Left - p.Left, b.Top - p.Top);
    }
    }
}

} // namespace Clextbkgnd
