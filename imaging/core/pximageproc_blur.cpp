// Gaussian blur with 16-bit fixed-point weights, and the drop shadow made by blurring a picture's alpha
// channel.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_effects.h"
#include "imaging/core/pximageproc_filter.h"
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Pximageproc {

TPxGaussKernel PxGaussKernel(double Radius) {
    constexpr int32_t Span = 100;
    std::vector<double> q(2 * Span + 1);
    double sum = 0;
    for (int32_t d = -Span; d <= Span; ++d) {
        const double t = d / Radius;
        q[size_t(d + Span)] = std::exp(-t * t / 2);
        sum += q[size_t(d + Span)];
    }
    std::vector<int32_t> w(q.size());
    for (size_t i = 0; i < q.size(); ++i)
        w[i] = int32_t(System::Round(q[i] * 65536 / sum));
    int32_t reach = Span;
    while (reach > 1 && w[size_t(Span + reach)] == 0 && w[size_t(Span - reach)] == 0)
        --reach;
    TPxGaussKernel k;
    k.Reach = reach;
    k.Weights.assign(w.begin() + (Span - reach), w.begin() + (Span + reach + 1));
    return k;
}

namespace {

// Blurs the inclusive rectangle of packed pixels (Bytes channels each) in place: every row span, then
// every column span, the ends of a span repeating outward. Column progress is reported per column,
// after the strip of columns that holds it.
struct TBlurProgress {
    std::function<void(int32_t Y)> AfterRow;
    std::function<void(int32_t X)> AfterColumn;
};

// Acc[i] += the sum over the taps of w(d) x Source(d)[i]. The kernel is symmetric (q(d) = q(-d) before
// rounding, so w(d) = w(-d) after), so the taps go in pairs with one multiplication each.
template <typename TSource>
void TapPairs(int32_t* Acc, int32_t N, const TPxGaussKernel& K, const TSource& Source) {
    const uint8_t* centre = Source(0);
    const int32_t w0 = K.Weight(0);
    for (int32_t i = 0; i < N; ++i)
        Acc[i] += w0 * centre[i];
    for (int32_t d = 1; d <= K.Reach; ++d) {
        const int32_t wd = K.Weight(d);
        const uint8_t* a = Source(-d);
        const uint8_t* b = Source(d);
        for (int32_t i = 0; i < N; ++i)
            Acc[i] += wd * (a[i] + b[i]);
    }
}

void BlurPacked(Internal::TPackedPixels& P, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                const TPxGaussKernel& K, const TBlurProgress& Progress) {
    const int32_t ch = P.Bytes, R = K.Reach;
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    // Rows: a span padded by its end pixels, then for each tap one run over the whole span, which the
    // compiler can vectorise (the tap's source is the output index shifted by the tap).
    std::vector<uint8_t> pad(size_t(w + 2 * R) * size_t(ch));
    std::vector<int32_t> acc(size_t(std::max(w, 1)) * size_t(ch));
    for (int32_t y = y1; y <= y2; ++y) {
        uint8_t* row = P.Row(y) + size_t(x1) * size_t(ch);
        for (int32_t i = 0; i < w + 2 * R; ++i) {
            const int32_t x = std::clamp(i - R, 0, w - 1);
            std::copy_n(row + size_t(x) * size_t(ch), ch, pad.begin() + ptrdiff_t(i) * ch);
        }
        std::fill(acc.begin(), acc.begin() + ptrdiff_t(w) * ch, 32768);
        TapPairs(acc.data(), w * ch, K, [&](int32_t d) { return pad.data() + size_t(d + R) * size_t(ch); });
        for (int32_t i = 0; i < w * ch; ++i)
            row[i] = uint8_t(std::clamp(acc[size_t(i)] >> 16, 0, 255));
        if (Progress.AfterRow) Progress.AfterRow(y);
    }
    // Columns, in strips so that the rows a strip reads stay in the cache; each output row of the strip
    // sums the tap rows above and below it.
    constexpr int32_t Strip = 256;
    std::vector<uint8_t> column(size_t(h) * size_t(Strip) * size_t(ch));
    for (int32_t sx = 0; sx < w; sx += Strip) {
        const int32_t sw = std::min(Strip, w - sx), n = sw * ch;
        for (int32_t y = 0; y < h; ++y)
            std::copy_n(P.Row(y1 + y) + size_t(x1 + sx) * size_t(ch), n, column.begin() + ptrdiff_t(y) * n);
        for (int32_t y = 0; y < h; ++y) {
            std::fill(acc.begin(), acc.begin() + n, 32768);
            TapPairs(acc.data(), n, K, [&](int32_t d) {
                return column.data() + size_t(std::clamp(y + d, 0, h - 1)) * size_t(n);
            });
            uint8_t* out = P.Row(y1 + y) + size_t(x1 + sx) * size_t(ch);
            for (int32_t i = 0; i < n; ++i)
                out[i] = uint8_t(std::clamp(acc[size_t(i)] >> 16, 0, 255));
        }
        if (Progress.AfterColumn)
            for (int32_t x = sx; x < sx + sw; ++x)
                Progress.AfterColumn(x1 + x);
    }
}

// The border a shadow needs: twice the larger offset plus five radii, at least 1. Worked out in 64 bits
// and held to 2^24, so that huge offsets or radii (or a radius that is not a number) cannot overflow.
int32_t ShadowMargin(double Radius, int32_t OffsetX, int32_t OffsetY) {
    constexpr int64_t Largest = int64_t(1) << 24;
    const int64_t offset = std::max(std::llabs(int64_t(OffsetX)), std::llabs(int64_t(OffsetY)));
    const double reach =
        std::isfinite(Radius) ? std::clamp(Radius * 5, -double(Largest), double(Largest)) : 0;
    return int32_t(std::clamp<int64_t>(2 * offset + int64_t(System::Trunc(reach)), 1, Largest));
}

// A picture that the shadow's margin would grow beyond what the pixel store holds is refused
// (EOutOfMemory) before anything changes.
void CheckShadowSize(TPxBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize) {
    if (!AdaptSize) return;
    const int64_t f = ShadowMargin(Radius, OffsetX, OffsetY);
    Pxutils::PxCheckImageSize(Bitmap->GetWidth() + f, Bitmap->GetHeight() + f);
}

// Only a positive, finite radius blurs.
bool BlurRadius(double Radius) {
    return Radius > 0 && std::isfinite(Radius);
}

// Where the picture was transparent (A0 = 0) and the blurred alpha differs, the pixel takes the shadow:
// ShadowColor in px24RGB, black in px1g, with the blurred alpha; elsewhere the alpha returns to A0. The
// inclusive rectangle is clipped to the picture. Other formats keep their pixels and the blurred alpha.
void ApplyShadow(TPxBitmap* B, const Internal::TPackedPixels& A0, const TRGB& ShadowColor, int32_t x1,
                 int32_t y1, int32_t x2, int32_t y2) {
    const TPxPixelFormat f = B->GetPixelFormat();
    if (f != px24RGB && f != px1g) return;
    TPxBitmap* alpha = B->GetAlphaChannel();
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, B->GetWidth() - 1);
    y2 = std::min(y2, B->GetHeight() - 1);
    for (int32_t y = y1; y <= y2; ++y) {
        auto* a = static_cast<uint8_t*>(alpha->GetScanLine(y));
        auto* p = static_cast<uint8_t*>(B->GetScanLine(y));
        const uint8_t* a0 = A0.Row(y);
        for (int32_t x = x1; x <= x2; ++x) {
            if (a0[x] != 0 || a0[x] == a[x]) {
                a[x] = a0[x];
            } else if (f == px24RGB) {
                reinterpret_cast<TRGB*>(p)[x] = ShadowColor;
            } else {
                _SetPixelbw(p, x, 0);
            }
        }
    }
}

} // namespace

void _PxGBlur(TPxBitmap* Bitmap, double Radius, const TPxProgressEvent& OnProgress, TObject* Sender) {
    if (Bitmap == nullptr || !BlurRadius(Radius)) return;
    const TPxPixelFormat f = Bitmap->GetPixelFormat();
    if (f != px8g && f != px24RGB) return;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return;
    Internal::TPackedPixels p = Internal::ReadPacked(Bitmap, f == px8g ? 1 : 3);
    const double k = 100.0 / (h + w);
    TBlurProgress progress;
    if (OnProgress) {
        progress.AfterRow = [&](int32_t y) { OnProgress(Sender, int32_t(System::Trunc(y * k))); };
        progress.AfterColumn = [&](int32_t x) { OnProgress(Sender, int32_t(System::Trunc((h + x) * k))); };
    }
    BlurPacked(p, 0, 0, w - 1, h - 1, PxGaussKernel(Radius), progress);
    Internal::WritePacked(p, Bitmap);
}

void _PxGBlurRect8(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double Radius) {
    if (Bitmap == nullptr || !BlurRadius(Radius) || Bitmap->GetPixelFormat() != px8g) return;
    OrdCor(x1, y1, x2, y2);
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, Bitmap->GetWidth() - 1);
    y2 = std::min(y2, Bitmap->GetHeight() - 1);
    if (x2 < x1 || y2 < y1) return;
    Internal::TPackedPixels p = Internal::ReadPacked(Bitmap, 1);
    BlurPacked(p, x1, y1, x2, y2, PxGaussKernel(Radius), TBlurProgress{});
    Internal::WritePacked(p, Bitmap);
}

void _PxAddSoftShadow(TPxBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize,
                      const TRGB& ShadowColor, const TPxProgressEvent& OnProgress, TObject* Sender) {
    if (Bitmap == nullptr || Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0 ||
        Bitmap->GetIsAlphaChannel())
        return;
    CheckShadowSize(Bitmap, Radius, OffsetX, OffsetY, AdaptSize);
    TPxBitmap* alpha = Bitmap->GetAlphaChannel();
    alpha->SetFull(false);
    if (AdaptSize) {
        // The picture grows with a black border, the alpha channel transparent around the old one.
        const int32_t f = ShadowMargin(Radius, OffsetX, OffsetY);
        Bitmap->Resize(Bitmap->GetWidth() + f, Bitmap->GetHeight() + f, 0, 0, pxhCenter, pxvCenter);
        alpha = Bitmap->GetAlphaChannel();
        alpha->SetFull(false);
    }
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    const Internal::TPackedPixels a0 = Internal::ReadPacked(alpha, 1);
    _PxGBlur(alpha, Radius, OnProgress, Sender);
    if (OffsetX != 0 || OffsetY != 0) alpha->MoveRegion(0, 0, w - 1, h - 1, OffsetX, OffsetY, 0);
    ApplyShadow(Bitmap, a0, ShadowColor, 0, 0, w - 1, h - 1);
}

int32_t _PxAddSoftShadowRect(TPxBitmap* Bitmap, double Radius, int32_t OffsetX, int32_t OffsetY, int32_t x1,
                             int32_t y1, int32_t x2, int32_t y2) {
    const int32_t l = ShadowMargin(Radius, OffsetX, OffsetY), m = l / 2;
    if (Bitmap == nullptr || Bitmap->GetWidth() <= 0 || Bitmap->GetHeight() <= 0 ||
        Bitmap->GetIsAlphaChannel())
        return l;
    TPxBitmap* alpha = Bitmap->GetAlphaChannel();
    alpha->SetFull(false);
    const Internal::TPackedPixels a0 = Internal::ReadPacked(alpha, 1);
    const int32_t bx1 = std::max(x1 - m, 0), by1 = std::max(y1 - m, 0);
    const int32_t bx2 = std::min(x2 + m, Bitmap->GetWidth() - 1),
                  by2 = std::min(y2 + m, Bitmap->GetHeight() - 1);
    if (Radius != 0)
        _PxGBlurRect8(alpha, bx1, by1, bx2, by2, Radius);
    else
        _ApplyFilterGray(alpha, PxFiltPres[fpBlur], bx1, by1, bx2 + 1, by2 + 1);
    if ((OffsetX != 0 || OffsetY != 0) && bx1 <= bx2 && by1 <= by2)
        alpha->MoveRegion(bx1, by1, bx2, by2, bx1 + OffsetX, by1 + OffsetY, 0);
    ApplyShadow(Bitmap, a0, TRGB{}, x1 - l, y1 - l, x2 + l, y2 + l);
    return l;
}

} // namespace Pximageproc

void TPxImageProc::Blur(double Radius) {
    TPxReSel sel;
    GetReSel(sel);
    TPxBitmap* b = GetPxBitmap();
    if (b == nullptr || (b->GetPixelFormat() != px24RGB && b->GetPixelFormat() != px8g)) return;
    // Without a mask the whole image is blurred, whatever rectangle is selected.
    RunOperation("Blur " + Sysutils::FloatToStr(Radius), TPxOperationChecks{pxnull, false},
                 [&](TPxBitmap* B, int32_t, int32_t, int32_t, int32_t) {
                     Pximageproc::_PxGBlur(B, Radius, GetOnProgress(), this);
                 });
}

void TPxImageProc::AddSoftShadow(double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize,
                                 TColor ShadowColor) {
    TPxReSel sel;
    GetReSel(sel);
    TPxBitmap* b = GetPxBitmap();
    if (b == nullptr || b->GetWidth() <= 0 || b->GetHeight() <= 0) return;
    // Refused before the undo step, too.
    if (!b->GetIsAlphaChannel()) Pximageproc::CheckShadowSize(b, Radius, OffsetX, OffsetY, AdaptSize);
    if (GetAutoUndo()) SaveUndoCaptioned("AddSoftShadow", pxuImage);
    Pximageproc::_PxAddSoftShadow(b, Radius, OffsetX, OffsetY, AdaptSize,
                                  Pximageproc::TColor2TRGB(ShadowColor), GetOnProgress(), this);
    Update();
}
