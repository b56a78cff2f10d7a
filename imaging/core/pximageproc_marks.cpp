// Painting on 24-bit pictures: the dot grid and the highlighter pen; the alpha values of a colour range
// and the most frequent colour of a picture.
#include "imaging/core/pximageproc_marks.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"
#include "imaging/core/pximageproc_stats.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

using namespace Pximageproc::Internal;

namespace Pximageproc {

void _PaintMark(TPxBitmap* Bitmap, int32_t Dist, const TRGB& Color, int32_t x1, int32_t y1, int32_t x2,
                int32_t y2, const TPxProgressEvent& OnProgress, TObject* Sender) {
    // A negative distance names no grid.
    if (Dist < 0) return;
    // In 64 bits: the largest distance has a period one beyond the 32-bit range.
    const int64_t period = int64_t(Dist) + 1;
    const int32_t top = std::max(y1, 0);
    const TRGB c = Color;
    ForEachRow24(Bitmap, x1, y1, x2, y2, OnProgress, Sender, [&](TRGB* p, int32_t n, int32_t y) {
        if ((y - top) % period != 0) return;
        for (int64_t i = 0; i < n; i += period)
            p[i] = c;
    });
}

void _SetTransparentColors(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha,
                           const TPxProgressEvent& OnProgress, TObject* Sender) {
    if (Bitmap == nullptr) return;
    const TPxPixelFormat format = Bitmap->GetPixelFormat();
    if (format != px24RGB && format != px1g) return;
    const TWorkRect r = ClipWorkRect(Bitmap, x1, y1, x2, y2);
    if (r.Empty()) return;
    TPxBitmap* alpha = Bitmap->GetAlphaChannel();
    if (alpha == nullptr) return;
    const auto value = uint8_t(Alpha);
    auto within = [](uint8_t v, uint8_t lo, uint8_t hi) { return lo <= v && v <= hi; };
    // A 1-bit picture: MinColor's red chooses the white (set) or the black pixels.
    const bool white = MinColor.r != 0;
    for (int32_t y = r.y1; y < r.y2; ++y) {
        auto* a = static_cast<uint8_t*>(alpha->GetScanLine(y));
        if (format == px24RGB) {
            const auto* p = static_cast<const TRGB*>(Bitmap->GetScanLine(y));
            for (int32_t x = r.x1; x < r.x2; ++x)
                if (within(p[x].r, MinColor.r, MaxColor.r) && within(p[x].g, MinColor.g, MaxColor.g) &&
                    within(p[x].b, MinColor.b, MaxColor.b))
                    a[x] = value;
        } else {
            const auto* row = static_cast<const uint8_t*>(Bitmap->GetScanLine(y));
            for (int32_t x = r.x1; x < r.x2; ++x)
                if ((_GetPixelbw(row, x) != 0) == white) a[x] = value;
        }
        if (OnProgress) OnProgress(Sender, RowProgress(y, r.y1, r.y2 - 1));
    }
    alpha->SyncFull();
}

int32_t _GetDominantColor(TPxBitmap* Bitmap, TRGB& Color) {
    if (Bitmap == nullptr || Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0) return -1;
    const int64_t total = int64_t(Bitmap->GetWidth()) * Bitmap->GetHeight();
    // The share in whole percent, truncated, without the rounding error of a floating division.
    auto share = [total](int64_t Count) { return int32_t(Count * 100 / total); };
    if (Bitmap->GetPixelFormat() == px1g) {
        std::array<int64_t, 256> counts{};
        _CalcGrayHistogram(Bitmap, counts);
        const bool black = counts[0] > counts[1];
        Color = black ? TRGB{0, 0, 0} : TRGB{255, 255, 255};
        return share(black ? counts[0] : counts[1]);
    }
    if (Bitmap->GetPixelFormat() != px24RGB) return -1;
    // Each new colour gets the next index of the parallel lists as its hash value.
    THash1 hash(13);
    std::vector<int64_t> counts;
    std::vector<TColor> colours;
    for (int32_t y = 0; y < Bitmap->GetHeight(); ++y) {
        const auto* p = static_cast<const TRGB*>(Bitmap->GetScanLine(y));
        for (int32_t x = 0; x < Bitmap->GetWidth(); ++x) {
            const TColor c = TRGB2TColor(p[x]);
            int32_t slot = 0;
            THash1Item* node = nullptr;
            if (hash.Insert2(int32_t(c), slot, node)) {
                hash.SetValue(slot, node, int32_t(counts.size()));
                counts.push_back(1);
                colours.push_back(c);
            } else {
                ++counts[size_t(hash.GetValue(slot, node))];
            }
        }
    }
    // The first colour met in the hash's order wins a tie.
    int32_t best = -1;
    for (bool more = hash.IterateBegin(); more; more = hash.IterateNext()) {
        const int32_t i = hash.IterateGetValue();
        if (best < 0 || counts[size_t(i)] > counts[size_t(best)]) best = i;
    }
    Color = TColor2TRGB(colours[size_t(best)]);
    return share(counts[size_t(best)]);
}

} // namespace Pximageproc

using namespace Pximageproc;

namespace {

// Box (the mask's bounding box of Working) takes Working's alpha values, when it has any.
void CopyAlphaToBox(TPxBitmap* Working, const TPxMask& Mask, TPxBitmap* Box) {
    if (!Working->GetHasAlphaChannel()) return;
    TPxBitmap* from = Working->GetAlphaChannel();
    TPxBitmap* to = Box->GetAlphaChannel();
    from->CopyRectTo(to, Mask.x1, Mask.y1, 0, 0, Box->GetWidth(), Box->GetHeight());
    to->SyncFull();
}

// Working's alpha values of the pixels the mask selects become Box's; the others keep theirs.
void CopyAlphaFromBox(TPxBitmap* Working, const TPxMask& Mask, TPxBitmap* Box) {
    if (!Box->GetHasAlphaChannel()) return;
    TPxBitmap* from = Box->GetAlphaChannel();
    TPxBitmap* to = Working->GetAlphaChannel();
    const int32_t bottom = std::min({Mask.y2, Mask.y1 + from->GetHeight() - 1, to->GetHeight() - 1});
    const int32_t right = std::min({Mask.x2, Mask.x1 + from->GetWidth() - 1, to->GetWidth() - 1});
    for (int32_t y = std::max(Mask.y1, 0); y <= bottom; ++y) {
        const uint8_t* m = Mask.GetScanLine(y);
        const auto* s = static_cast<const uint8_t*>(from->GetScanLine(y - Mask.y1));
        auto* d = static_cast<uint8_t*>(to->GetScanLine(y));
        for (int32_t x = std::max(Mask.x1, 0); x <= right; ++x) {
            const bool selected = Mask.GetBitsPerPixel() == 1 ? _GetPixelbw(m, x) != 0 : m[x] != 0;
            if (selected) d[x] = s[x - Mask.x1];
        }
    }
    to->SyncFull();
}

} // namespace

void TPxImageProc::PaintMark(int32_t Dist, const TRGB& Color) {
    RunOperation("PaintMark", TPxOperationChecks{pxnull, false},
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     _PaintMark(B, Dist, Color, x1, y1, x2, y2, FOnProgress, this);
                 });
}

void TPxImageProc::PaintPenMarker(int32_t X, int32_t Y, int32_t Width, TColor PaintColor, TColor MatchColor,
                                  int32_t Tolerance) {
    if (FWorking == nullptr) return;
    ReWrap();
    const int32_t w = FWorking->GetWidth(), h = FWorking->GetHeight();
    if (FWorking->GetPixelFormat() != px24RGB || X < 0 || X >= w || Y < 0 || Y >= h) return;
    const TRGB paint = TColor2TRGB(PaintColor), match = TColor2TRGB(MatchColor);
    TPxBitmap* alpha = FWorking->GetHasAlphaChannel() ? FWorking->GetAlphaChannel() : nullptr;
    auto treat = [&](int32_t px, int32_t py) {
        TRGB* p = FWorking->GetPPixels_ie24RGB(px, py);
        const int32_t diff =
            std::max({std::abs(p->r - match.r), std::abs(p->g - match.g), std::abs(p->b - match.b)});
        if (diff > Tolerance) return;
        *p = paint;
        if (alpha != nullptr) alpha->SetPixels_ie8(px, py, 255);
    };
    treat(X, Y);
    // Rings further out than the picture's width and height only land on its edge again, so an
    // oversized pen stops there instead of spending minutes on points that clamp to the same pixels.
    const int32_t r = std::min(Width / 2, w + h);
    const double turn = 2 * std::numbers::pi;
    for (int32_t b = 1; b <= r; ++b) {
        const auto n = int32_t(2 * System::Round(b * turn));
        for (int32_t k = 0; k < n; ++k) {
            const double angle = k * (turn / n);
            const auto px = int32_t(std::clamp<int64_t>(System::Round(std::cos(angle) * b + X), 0, w - 1));
            const auto py = int32_t(std::clamp<int64_t>(System::Round(std::sin(angle) * b + Y), 0, h - 1));
            treat(px, py);
        }
    }
    TPxSelectionView* view = SelectionView();
    if (view == nullptr) return;
    const int32_t sx = view->XBmp2Scr(X), sy = view->YBmp2Scr(Y);
    const auto d = int32_t(System::Round((std::max(r, 0) + 1) * view->GetZoom() / 100));
    view->UpdateRect(TRect{sx - d, sy - d, sx + d + 1, sy + d + 1});
}

void TPxImageProc::SetTransparentColors(const TRGB& MinColor, const TRGB& MaxColor, int32_t Alpha) {
    TPxReSel sel;
    const bool selected = GetReSel(sel);
    TPxMask* mask = selected && sel.Mask != nullptr && !sel.Mask->IsEmpty() ? sel.Mask : nullptr;
    RunOperation("SetTransparentColors", TPxOperationChecks{pxnull, false},
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     if (mask == nullptr || B == FWorking) {
                         _SetTransparentColors(B, x1, y1, x2, y2, MinColor, MaxColor, Alpha, FOnProgress,
                                               this);
                         return;
                     }
                     // B is the mask's bounding box: it starts from the picture's own alpha values, and
                     // only those of the selected pixels go back.
                     CopyAlphaToBox(FWorking, *mask, B);
                     _SetTransparentColors(B, x1, y1, x2, y2, MinColor, MaxColor, Alpha, FOnProgress, this);
                     CopyAlphaFromBox(FWorking, *mask, B);
                 });
}

int32_t TPxImageProc::GetDominantColor(TRGB& Color) {
    if (FWorking == nullptr) return -1;
    ReWrap();
    return _GetDominantColor(FWorking, Color);
}
