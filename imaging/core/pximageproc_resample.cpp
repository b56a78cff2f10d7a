// Filtered resampling: eight reconstruction kernels and the separable two-pass resampler with integer
// weights, for 24-bit images, 1-bit images (into 24-bit grey) and 8-bit alpha masks.
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"
#include "imaging/core/pxutils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Pximageproc::Internal {

TRowRead ReadBitsAsBytes(TPxBaseBitmap* R, int32_t Width) {
    return [R, Width](int32_t Y, uint8_t* Out) {
        const auto* s = static_cast<const uint8_t*>(R->GetScanLine(Y));
        for (int32_t x = 0; x < Width; ++x)
            Out[x] = _GetPixelbw(s, x) != 0 ? 255 : 0;
    };
}

TRowWrite WriteGreyAs24(TPxBaseBitmap* R, int32_t Width) {
    return [R, Width](int32_t Y, const uint8_t* In) {
        auto* d = static_cast<uint8_t*>(R->GetScanLine(Y));
        for (int32_t x = 0; x < Width; ++x)
            std::memset(d + 3 * int64_t(x), In[x], 3);
    };
}

namespace {

long double Sinc(long double X) {
    if (X == 0) return 1;
    X *= std::numbers::pi_v<long double>;
    return std::sin(X) / X;
}

// The nearest integer, halves to even, as nearbyintl gives it in the default rounding mode, for values
// as small as weights are (far below 2^62): without the library call, whose saving and restoring of the
// rounding state cost more than the kernel itself.
int32_t RoundHalfEven(long double W) {
    const auto t = int64_t(W);
    const long double rest = W - static_cast<long double>(t); // exact
    if (rest > 0.5L || (rest == 0.5L && (t & 1) != 0)) return int32_t(t + 1);
    if (rest < -0.5L || (rest == -0.5L && (t & 1) != 0)) return int32_t(t - 1);
    return int32_t(t);
}

} // namespace

long double FilterKernel(TResampleFilter Filter, long double X) {
    const long double a = std::fabs(X);
    switch (Filter) {
    case rfTriangle:
        return a < 1 ? 1 - a : 0;
    case rfHermite:
        return a < 1 ? (2 * a - 3) * a * a + 1 : 0;
    case rfBell:
        if (a < 0.5L) return 0.75L - a * a;
        if (a < 1.5L) return 0.5L * (a - 1.5L) * (a - 1.5L);
        return 0;
    case rfBSpline:
        if (a < 1) return 0.5L * a * a * a - a * a + 2.0L / 3.0L;
        if (a < 2) return (2 - a) * (2 - a) * (2 - a) / 6;
        return 0;
    case rfLanczos3:
        return a < 3 ? Sinc(X) * Sinc(X / 3) : 0;
    case rfMitchell:
        if (a < 1) return (7 * a * a * a - 12 * a * a + 16.0L / 3.0L) / 6;
        if (a < 2) return (-7.0L / 3.0L * a * a * a + 12 * a * a - 20 * a + 32.0L / 3.0L) / 6;
        return 0;
    case rfNearest:
        return X > -0.5L && X <= 0.5L ? 1 : 0;
    case rfLinear:
        if (X >= -1 && X < 0) return 1 + X;
        if (X >= 0 && X < 1) return 1 - X;
        return 0;
    default:
        return 0;
    }
}

long double FilterSupport(TResampleFilter Filter) {
    switch (Filter) {
    case rfBell:
        return 1.5L;
    case rfBSpline:
    case rfMitchell:
        return 2;
    case rfLanczos3:
        return 3;
    default:
        return 1;
    }
}

TContributors FilterContributors(int32_t SrcN, int32_t DstN, TResampleFilter Filter, int32_t First,
                                 int32_t Count) {
    TContributors r;
    const int32_t end = Count < 0 ? DstN : std::min(DstN, First + Count);
    r.Start.reserve(size_t(std::max(end - First, 0)) + 1);
    const long double support = FilterSupport(Filter);
    // The minus-one form maps the first and last source pixel exactly onto the first and last output
    // pixel.
    const double scale = SrcN == 1 || DstN == 1 ? double(DstN) / SrcN : double(DstN - 1) / (SrcN - 1);
    for (int32_t i = First; i < end; ++i) {
        r.Start.push_back(int32_t(r.Pairs.size()));
        const double centre = i / scale;
        const bool enlarging = scale >= 1;
        const double width = enlarging ? double(support) : double(support) / scale;
        const double fscale = enlarging ? 1 : 1 / scale;
        // No kernel exceeds 1: shrunk by more than 512, every weight (at most 256 / fscale) rounds to 0,
        // and the window of candidates, as wide as the source, need not be walked.
        if (!enlarging && 256.0L / fscale < 0.5L) continue;
        const int32_t left = ifloor(centre - width), right = PxCeil(centre + width);
        for (int32_t j = left; j <= right; ++j) {
            const long double w = enlarging ? FilterKernel(Filter, centre - j) * 256
                                            : FilterKernel(Filter, (centre - j) / fscale) * 256 / fscale;
            const int32_t weight = RoundHalfEven(w);
            if (weight == 0) continue;
            int32_t n = j < 0 ? -j : (j >= SrcN ? 2 * SrcN - 1 - j : j);
            // Mirroring can still leave a source narrower than the support.
            n = ilimit(n, 0, SrcN - 1);
            r.Pairs.push_back(TContributor{n, weight});
        }
    }
    r.Start.push_back(int32_t(r.Pairs.size()));
    return r;
}

} // namespace Pximageproc::Internal

namespace Pximageproc {

using namespace Internal;

namespace {

// A weighted sum divided by the total weight, or shifted down when the weights cancel out.
inline uint8_t Normalise(int32_t Sum, int32_t Total) {
    int32_t v = Total != 0 ? Sum / Total : int32_t(uint32_t(Sum) >> 8);
    return uint8_t(blimit(v));
}

// Along the rows first, unless that costs this many times more than down the columns first.
constexpr int64_t ColumnsFirstFrom = 4;

// The first and last source index the contributor lists use (0 and 0 when they use none).
std::pair<int32_t, int32_t> Span(const TContributors& List) {
    if (List.Pairs.empty()) return {0, 0};
    const auto [lo, hi] =
        std::minmax_element(List.Pairs.begin(), List.Pairs.end(),
                            [](const TContributor& A, const TContributor& B) { return A.Pixel < B.Pixel; });
    return {lo->Pixel, hi->Pixel};
}

// The two passes the other way round: every output row is first summed down the columns from the source
// rows it is made of (the columns FirstCol .. LastCol that count), then along that row into the
// destination. Progress counts the output rows.
void ColumnsThenRows(int32_t SrcW, int32_t DstW, int32_t DstH, int32_t C, const TContributors& Rows,
                     const TContributors& Cols, int32_t FirstCol, int32_t LastCol, const TRowRead& Read,
                     const TRowWrite& Write, const TPxProgressEvent& OnProgress, TObject* Sender) {
    const size_t width = size_t(LastCol - FirstCol + 1) * size_t(C);
    std::vector<uint8_t> src(size_t(SrcW) * size_t(C)), work(width), out(size_t(DstW) * size_t(C));
    std::vector<int32_t> acc(width);
    for (int32_t j = 0; j < DstH; ++j) {
        std::fill(acc.begin(), acc.end(), 0);
        const TContributor* p = Rows.List(j);
        int32_t total = 0;
        for (int32_t e = 0; e < Rows.Count(j); ++e) {
            total += p[e].Weight;
            Read(p[e].Pixel, src.data());
            const uint8_t* r = src.data() + size_t(FirstCol) * size_t(C);
            const int32_t wt = p[e].Weight;
            for (size_t m = 0; m < width; ++m)
                acc[m] += wt * r[m];
        }
        for (size_t m = 0; m < width; ++m)
            work[m] = Normalise(acc[m], total);
        for (int32_t i = 0; i < DstW; ++i) {
            const TContributor* q = Cols.List(i);
            int32_t colTotal = 0, sum[3] = {0, 0, 0};
            for (int32_t e = 0; e < Cols.Count(i); ++e) {
                colTotal += q[e].Weight;
                const uint8_t* v = work.data() + size_t(q[e].Pixel - FirstCol) * size_t(C);
                for (int32_t c = 0; c < C; ++c)
                    sum[c] += q[e].Weight * v[c];
            }
            for (int32_t c = 0; c < C; ++c)
                out[size_t(i) * size_t(C) + size_t(c)] = Normalise(sum[c], colTotal);
        }
        ResampleWork += int64_t(Rows.Count(j)) * int64_t(width) + int64_t(Cols.Pairs.size()) * C;
        Write(j, out.data());
        Progress(OnProgress, Sender, (j + 1) * 100.0 / DstH);
    }
}

// The two passes for rasters of Channels bytes per pixel: along the rows into a work raster
// DstW x SrcH, then down the columns into the destination.
// With a window, the destination is that window of the source resampled to the window's whole size.
void FilteredResample(int32_t SrcW, int32_t SrcH, int32_t DstW, int32_t DstH, int32_t Channels,
                      TResampleFilter Filter, const TRowRead& Read, const TRowWrite& Write,
                      const TPxProgressEvent& OnProgress, TObject* Sender,
                      const TPxResampleWindow& Window = {}) {
    if (SrcW <= 0 || SrcH <= 0 || DstW <= 0 || DstH <= 0) return;
    const std::optional<TPxResampleWindow> win = ResolveWindow(Window, DstW, DstH);
    if (!win) return;
    const int32_t fw = win->Width, fh = win->Height, x0 = win->X, y0 = win->Y;
    const int32_t C = Channels;
    std::vector<uint8_t> src(size_t(SrcW) * size_t(C));
    std::vector<uint8_t> out(size_t(DstW) * size_t(C));
    if (SrcW < 2 && SrcH < 2) {
        // A single pixel has nothing to interpolate: every output pixel takes its colour.
        Read(0, src.data());
        for (int32_t x = 0; x < DstW; ++x)
            std::memcpy(out.data() + size_t(x) * size_t(C), src.data(), size_t(C));
        for (int32_t y = 0; y < DstH; ++y)
            Write(y, out.data());
        return;
    }
    if (Filter == rfNone) Filter = rfNearest;
    const double k = 100.0 / (SrcH + DstW + 0.5);
    // Only the window's outputs are worked out, and only from the source rows and columns they are made
    // of.
    const TContributors rows = FilterContributors(SrcH, fh, Filter, y0, DstH);
    const TContributors cols = FilterContributors(SrcW, fw, Filter, x0, DstW);
    const auto [firstRow, lastRow] = Span(rows);
    const auto [firstCol, lastCol] = Span(cols);
    // Along the rows first, every source row that counts is made output width wide; down the columns
    // first, every output row is made as wide as the source columns that count. Where the width grows a
    // long way and the height shrinks (or the other way round) one order costs many times the other:
    // then the cheaper one runs, which rounds its intermediate values the other way.
    const int64_t rowsFirst =
        int64_t(lastRow - firstRow + 1) * int64_t(cols.Pairs.size()) + int64_t(rows.Pairs.size()) * DstW;
    const int64_t columnsFirst =
        int64_t(rows.Pairs.size()) * (lastCol - firstCol + 1) + int64_t(DstH) * int64_t(cols.Pairs.size());
    if (rowsFirst > ColumnsFirstFrom * columnsFirst) {
        ColumnsThenRows(SrcW, DstW, DstH, C, rows, cols, firstCol, lastCol, Read, Write, OnProgress, Sender);
        return;
    }
    TPxWorkBitmap work(DstW, lastRow - firstRow + 1, 8 * C);
    {
        for (int32_t y = firstRow; y <= lastRow; ++y) {
            Read(y, src.data());
            uint8_t* w = work.GetScanline(y - firstRow);
            for (int32_t i = 0; i < DstW; ++i) {
                const TContributor* p = cols.List(i);
                const int32_t n = cols.Count(i);
                int32_t total = 0, sum[3] = {0, 0, 0};
                for (int32_t e = 0; e < n; ++e) {
                    total += p[e].Weight;
                    const uint8_t* v = src.data() + size_t(p[e].Pixel) * size_t(C);
                    for (int32_t c = 0; c < C; ++c)
                        sum[c] += p[e].Weight * v[c];
                }
                for (int32_t c = 0; c < C; ++c)
                    w[size_t(i) * size_t(C) + size_t(c)] = Normalise(sum[c], total);
            }
            ResampleWork += int64_t(cols.Pairs.size()) * C;
            Progress(OnProgress, Sender, (y + 1) * k);
        }
    }
    // The second pass goes row by row over the destination (the same sums as column by column, with
    // the destination written in storage order); progress counts the columns it stands for.
    const size_t n = size_t(DstW) * size_t(C);
    std::vector<int32_t> acc(n);
    for (int32_t j = 0; j < DstH; ++j) {
        std::fill(acc.begin(), acc.end(), 0);
        const TContributor* p = rows.List(j);
        int32_t total = 0;
        for (int32_t e = 0; e < rows.Count(j); ++e) {
            total += p[e].Weight;
            const uint8_t* r = work.GetScanline(p[e].Pixel - firstRow);
            const int32_t wt = p[e].Weight;
            for (size_t m = 0; m < n; ++m)
                acc[m] += wt * r[m];
        }
        for (size_t m = 0; m < n; ++m)
            out[m] = Normalise(acc[m], total);
        ResampleWork += int64_t(rows.Count(j)) * int64_t(n);
        Write(j, out.data());
        Progress(OnProgress, Sender, (SrcH + int64_t(j + 1) * DstW / DstH) * k);
    }
}

} // namespace

void _ResampleEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, TResampleFilter Filter,
                 const TPxProgressEvent& OnProgress, TObject* Sender) {
    if (Source == nullptr || Dest == nullptr || Source == Dest) return;
    if (Source->GetPixelFormat() != px24RGB || Dest->GetBitCount() != 24) return;
    switch (Filter) {
    case rfFastLinear:
        _ResampleLinearEx(Source, Dest, OnProgress, Sender);
        return;
    case rfBilinear:
        _PxQResample(Source, Dest, 0, OnProgress, Sender);
        return;
    case rfBicubic:
        _PxQResample(Source, Dest, 1, OnProgress, Sender);
        return;
    default:
        break;
    }
    FilteredResample(Source->GetWidth(), Source->GetHeight(), Dest->GetWidth(), Dest->GetHeight(), 3, Filter,
                     ReadBytes(Source, 3 * Source->GetWidth()), WriteBytes(Dest, 3 * Dest->GetWidth()),
                     OnProgress, Sender);
}

void _ResampleWindowEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, TResampleFilter Filter,
                       const TPxResampleWindow& Window) {
    if (Source == nullptr || Dest == nullptr || Source == Dest) return;
    if (Source->GetPixelFormat() != px24RGB || Dest->GetBitCount() != 24) return;
    switch (Filter) {
    case rfFastLinear:
        ResampleLinearWindow(Source, Dest, Window);
        return;
    case rfBilinear:
    case rfBicubic:
        _PxQResampleWindow(Source, Dest, Filter == rfBicubic ? 1 : 0, Window);
        return;
    default:
        break;
    }
    FilteredResample(Source->GetWidth(), Source->GetHeight(), Dest->GetWidth(), Dest->GetHeight(), 3, Filter,
                     ReadBytes(Source, 3 * Source->GetWidth()), WriteBytes(Dest, 3 * Dest->GetWidth()),
                     nullptr, nullptr, Window);
}

void _Resample(TBitmap* Source, TBitmap* Dest, TResampleFilter Filter, const TPxProgressEvent& OnProgress,
               TObject* Sender) {
    if (Source == nullptr || Dest == nullptr || Source == Dest || Source->GetPixelFormat() != pf24bit) return;
    Dest->SetPixelFormat(pf24bit);
    if (Filter == rfFastLinear || Filter == rfBilinear || Filter == rfBicubic) {
        _ResampleLinear(Source, Dest, OnProgress, Sender);
        return;
    }
    TWrappedBitmap s(Source), d(Dest);
    FilteredResample(s->GetWidth(), s->GetHeight(), d->GetWidth(), d->GetHeight(), 3, Filter,
                     ReadBytes(s.Get(), 3 * s->GetWidth()), WriteBytes(d.Get(), 3 * d->GetWidth()),
                     OnProgress, Sender);
}

void _Resample1bitEx(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter) {
    if (Source == nullptr || Dest == nullptr || Source == Dest) return;
    if (Source->GetPixelFormat() != px1g || Dest->GetPixelFormat() != px24RGB) return;
    if (Filter == rfFastLinear || Filter == rfBilinear || Filter == rfBicubic) {
        _ResampleLinear1BitEx(Source, Dest);
        return;
    }
    FilteredResample(Source->GetWidth(), Source->GetHeight(), Dest->GetWidth(), Dest->GetHeight(), 1, Filter,
                     ReadBitsAsBytes(Source, Source->GetWidth()), WriteGreyAs24(Dest, Dest->GetWidth()),
                     nullptr, nullptr);
}

void _Resample1bitWindowEx(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter,
                           const TPxResampleWindow& Window) {
    if (Source == nullptr || Dest == nullptr || Source == Dest) return;
    if (Source->GetPixelFormat() != px1g || Dest->GetPixelFormat() != px24RGB) return;
    if (Filter == rfFastLinear || Filter == rfBilinear || Filter == rfBicubic) {
        ResampleLinear1BitWindow(Source, Dest, Window);
        return;
    }
    FilteredResample(Source->GetWidth(), Source->GetHeight(), Dest->GetWidth(), Dest->GetHeight(), 1, Filter,
                     ReadBitsAsBytes(Source, Source->GetWidth()), WriteGreyAs24(Dest, Dest->GetWidth()),
                     nullptr, nullptr, Window);
}

void _ResampleAlphaWindowEx(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter,
                            const TPxResampleWindow& Window) {
    if (Source == nullptr || Dest == nullptr || Source == Dest || Source->GetPixelFormat() != px8g) return;
    // The channel's rows are read where they are: a window needs only a few of them.
    TPxMask dst;
    dst.AllocateBits(Dest->GetWidth(), Dest->GetHeight(), 8);
    if (Filter == rfFastLinear || Filter == rfBilinear || Filter == rfBicubic)
        ResampleLinearAlphaWindow(Source, &dst, Window);
    else
        FilteredResample(Source->GetWidth(), Source->GetHeight(), dst.GetWidth(), dst.GetHeight(), 1, Filter,
                         ReadBytes(Source, Source->GetWidth()), WriteBytes(&dst, dst.GetWidth()), nullptr,
                         nullptr, Window);
    Dest->CopyFromTPxMask(&dst);
}

void _Resample1bit(TBitmap* Source, TBitmap* Dest, TResampleFilter Filter) {
    if (Source == nullptr || Dest == nullptr || Source == Dest || Source->GetPixelFormat() != pf1bit) return;
    Dest->SetPixelFormat(pf24bit);
    if (Filter == rfFastLinear || Filter == rfBilinear || Filter == rfBicubic) {
        _ResampleLinear1Bit(Source, Dest);
        return;
    }
    TWrappedBitmap s(Source), d(Dest);
    _Resample1bitEx(s.Get(), d.Get(), Filter);
}

void _ResampleAlpha(TPxMask* Source, TPxMask* Dest, TResampleFilter Filter) {
    if (Source == nullptr || Dest == nullptr || Source == Dest) return;
    if (Source->GetBitsPerPixel() != 8 || Dest->GetBitsPerPixel() != 8) return;
    if (Filter == rfFastLinear || Filter == rfBilinear || Filter == rfBicubic) {
        _ResampleLinearAlpha(Source, Dest);
        return;
    }
    FilteredResample(Source->GetWidth(), Source->GetHeight(), Dest->GetWidth(), Dest->GetHeight(), 1, Filter,
                     ReadBytes(Source, Source->GetWidth()), WriteBytes(Dest, Dest->GetWidth()), nullptr,
                     nullptr);
}

void _ResampleAlphaEx(TPxBitmap* Source, TPxBitmap* Dest, TResampleFilter Filter, const TPxProgressEvent&,
                      TObject*) {
    if (Source == nullptr || Dest == nullptr || Source == Dest) return;
    TPxMask src, dst;
    Source->CopyToTPxMask(&src);
    dst.AllocateBits(Dest->GetWidth(), Dest->GetHeight(), 8);
    _ResampleAlpha(&src, &dst, Filter);
    Dest->CopyFromTPxMask(&dst);
}

} // namespace Pximageproc
