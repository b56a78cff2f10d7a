// The fast scaling routines: linear resampling with 17-bit fractions (box averaging when shrinking),
// the area reduction of 1-bit images into grey, and the nearest-pixel stretch.
#include "imaging/core/pximageproc_dib.h"
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"
#include "imaging/core/pxutils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace Pximageproc {

using namespace Internal;

namespace {

constexpr int32_t FractionOne = 131072; // 17-bit fractions

// a + Floor((b - a) x f / 131072): the shift rounds towards minus infinity, so the result never
// leaves the interval between a and b.
inline uint8_t Lerp(int32_t A, int32_t B, int32_t F) {
    return uint8_t(A + (((B - A) * F) >> 17));
}

// One row of the first pass: output column i interpolates source pixels Index[i] and the next one at
// Frac[i], or (Average) takes the truncated mean of source pixels Index[i] .. Last[i].
template <int C>
void FirstPassRow(const uint8_t* Src, int32_t SrcW, uint8_t* Out, int32_t DstW,
                  const std::vector<int32_t>& Index, const std::vector<int32_t>& Frac,
                  const std::vector<int32_t>& Last, bool Average) {
    if (!Average) {
        // Runs of output columns between the same two source pixels: their values and differences
        // are taken once per run.
        for (int32_t i = 0; i < DstW;) {
            const int32_t a = Index[size_t(i)];
            int32_t end = i + 1;
            while (end < DstW && Index[size_t(end)] == a)
                ++end;
            const uint8_t* pa = Src + size_t(a) * C;
            const uint8_t* pb = Src + size_t(std::min(a + 1, SrcW - 1)) * C;
            int32_t base[C], diff[C];
            for (int32_t c = 0; c < C; ++c)
                base[c] = pa[c], diff[c] = pb[c] - pa[c];
            for (; i < end; ++i) {
                const int32_t f = Frac[size_t(i)];
                uint8_t* o = Out + size_t(i) * C;
                for (int32_t c = 0; c < C; ++c)
                    o[c] = uint8_t(base[c] + ((diff[c] * f) >> 17));
            }
        }
        return;
    }
    for (int32_t i = 0; i < DstW; ++i) {
        const int32_t a = Index[size_t(i)], b = Last[size_t(i)];
        uint8_t* o = Out + size_t(i) * C;
        for (int32_t c = 0; c < C; ++c) {
            // In 64 bits: a run can be as long as a picture is wide.
            int64_t sum = 0;
            for (int32_t x = a; x <= b; ++x)
                sum += Src[size_t(x) * C + size_t(c)];
            o[c] = uint8_t(sum / (b - a + 1));
        }
    }
}

// Out = the truncated mean of the first-pass rows R0 .. R1, summed in Sum.
template <typename TSum, typename TFirstPass>
void AverageRows(int32_t R0, int32_t R1, TFirstPass& FirstPass, std::vector<TSum>& Sum,
                 std::vector<uint8_t>& Out) {
    if (Sum.size() != Out.size()) Sum.resize(Out.size());
    std::fill(Sum.begin(), Sum.end(), TSum(0));
    for (int32_t r = R0; r <= R1; ++r) {
        const uint8_t* row = FirstPass(r);
        for (size_t m = 0; m < Sum.size(); ++m)
            Sum[m] += row[m];
    }
    const TSum count = TSum(R1 - R0 + 1);
    for (size_t m = 0; m < Sum.size(); ++m)
        Out[m] = uint8_t(Sum[m] / count);
}

// A run of output columns between the same two source columns K and K + 1 (the last column twice).
struct TLerpRun {
    int32_t K, First, Count;
};

// Runs from this many columns on are summed through the histogram of their differences, for output
// rows made of at least HistogramRows source rows (a histogram costs its 511 counts whatever it holds);
// other runs row by row.
constexpr int32_t LongRun = 16;
constexpr int64_t HistogramRows = 32;
// Long runs whose histograms are held at once (the rows are read again for the next ones).
constexpr size_t RunsAtOnce = 2048;
// The differences b - a of two samples: -255 .. 255.
constexpr int32_t Differences = 511;

// The sums over N rows of the interpolation steps ((b - a) x f) >> 17 of a long run's columns, from the
// histogram Hist of the rows' differences b - a (index b - a + 255): Steps[n] for the run's column n,
// whose fraction is Frac[n]. Column by column over the differences that occur, or, when that costs
// more, by walking the columns in the order of their fractions past each fraction at which the step of
// a difference grows: the step of a difference d > 0 grows by one at every fraction
// ceil(m x 2^17 / d), m = 1 .. d - 1, and that of d < 0 falls by one at floor(m x 2^17 / |d|) + 1,
// m = 0 .. |d| - 1. The same sums either way, exactly. The work done, counted in steps.
int64_t SumSteps(const uint32_t* Hist, const int32_t* Frac, int32_t Count, int64_t* Steps) {
    int32_t ds[Differences];
    uint32_t counts[Differences];
    int32_t distinct = 0;
    int64_t events = 0;
    for (int32_t v = 0; v < Differences; ++v)
        if (Hist[v] != 0) {
            ds[distinct] = v - 255;
            counts[distinct++] = Hist[v];
            events += std::abs(v - 255);
        }
    const bool ordered = std::is_sorted(Frac, Frac + Count);
    const int64_t byColumn = int64_t(Count) * distinct;
    const int64_t byFraction = (events + Count) * (std::bit_width(uint32_t(Count)) + 1);
    if (!ordered || byColumn <= byFraction) {
        for (int32_t n = 0; n < Count; ++n) {
            int64_t g = 0;
            for (int32_t e = 0; e < distinct; ++e)
                g += int64_t(counts[e]) * ((ds[e] * Frac[n]) >> 17);
            Steps[n] = g;
        }
        return byColumn;
    }
    // Changes[n]: what the sum gains from column n - 1 to column n.
    std::vector<int64_t> changes(size_t(Count) + 1, 0);
    const auto at = [&](int64_t Fraction) { return std::lower_bound(Frac, Frac + Count, Fraction) - Frac; };
    for (int32_t e = 0; e < distinct; ++e) {
        const int64_t d = ds[e], h = counts[e];
        if (d > 0)
            for (int64_t m = 1; m < d; ++m)
                changes[size_t(at((m * FractionOne + d - 1) / d))] += h;
        else
            for (int64_t m = 0; m < -d; ++m)
                changes[size_t(at(m * FractionOne / -d + 1))] -= h;
    }
    int64_t g = 0;
    for (int32_t n = 0; n < Count; ++n)
        Steps[n] = g += changes[size_t(n)];
    return byFraction;
}

// The linear resampler where the width grows and the height shrinks: every output row the truncated
// mean of the interpolated rows of a run of source rows. Making the interpolated row of every source row
// would cost output width x source height; here each source row is read once per output row it
// belongs to, a short run of columns is summed row by row, and a long one through the histogram of the
// differences of its two source columns over the rows (SumSteps), with the same sums, exactly.
void AverageInterpolatedRows(int32_t SrcW, int32_t DstW, int32_t DstH, int32_t C,
                             const std::vector<int32_t>& Index, const std::vector<int32_t>& Frac,
                             const std::function<std::pair<int32_t, int32_t>(int32_t)>& RowsOf,
                             const TRowRead& Read, const TRowWrite& Write,
                             const std::function<void()>& Step) {
    std::vector<TLerpRun> shortRuns, longRuns;
    for (int32_t i = 0; i < DstW;) {
        int32_t end = i + 1;
        while (end < DstW && Index[size_t(end)] == Index[size_t(i)])
            ++end;
        (end - i >= LongRun ? longRuns : shortRuns).push_back(TLerpRun{Index[size_t(i)], i, end - i});
        i = end;
    }
    int64_t shortColumns = 0;
    for (const TLerpRun& r : shortRuns)
        shortColumns += r.Count;
    std::vector<uint8_t> src(size_t(SrcW) * size_t(C)), out(size_t(DstW) * size_t(C));
    std::vector<int64_t> sum(out.size()), steps(static_cast<size_t>(DstW));
    std::vector<uint32_t> hist;
    std::vector<int64_t> base;
    for (int32_t j = 0; j < DstH; ++j) {
        const auto [r0, r1] = RowsOf(j);
        const int64_t rows = r1 - r0 + 1;
        const bool counted = rows >= HistogramRows;
        const size_t longCount = counted ? longRuns.size() : 0;
        std::fill(sum.begin(), sum.end(), 0);
        for (size_t from = 0; from == 0 || from < longCount; from += RunsAtOnce) {
            const size_t held = std::min(RunsAtOnce, longCount - from);
            hist.assign(held * size_t(C) * Differences, 0);
            base.assign(held * size_t(C), 0);
            for (int32_t y = r0; y <= r1; ++y) {
                Read(y, src.data());
                if (from == 0) {
                    for (const std::vector<TLerpRun>* runs : {&shortRuns, counted ? nullptr : &longRuns}) {
                        if (!runs) continue;
                        for (const TLerpRun& r : *runs) {
                            const uint8_t* pa = src.data() + size_t(r.K) * size_t(C);
                            const uint8_t* pb = src.data() + size_t(std::min(r.K + 1, SrcW - 1)) * size_t(C);
                            for (int32_t n = r.First; n < r.First + r.Count; ++n)
                                for (int32_t c = 0; c < C; ++c)
                                    sum[size_t(n) * size_t(C) + size_t(c)] +=
                                        Lerp(pa[c], pb[c], Frac[size_t(n)]);
                        }
                    }
                    if (y < r1 || j + 1 == DstH) Step();
                }
                for (size_t h = 0; h < held; ++h) {
                    const TLerpRun& r = longRuns[from + h];
                    const uint8_t* pa = src.data() + size_t(r.K) * size_t(C);
                    const uint8_t* pb = src.data() + size_t(std::min(r.K + 1, SrcW - 1)) * size_t(C);
                    for (int32_t c = 0; c < C; ++c) {
                        hist[(h * size_t(C) + size_t(c)) * Differences + size_t(pb[c] - pa[c] + 255)]++;
                        base[h * size_t(C) + size_t(c)] += pa[c];
                    }
                }
                ResampleWork +=
                    int64_t(C) * ((from == 0 ? (counted ? shortColumns : DstW) : 0) + int64_t(held));
            }
            for (size_t h = 0; h < held; ++h) {
                const TLerpRun& r = longRuns[from + h];
                ResampleWork += int64_t(C) * Differences;
                for (int32_t c = 0; c < C; ++c) {
                    ResampleWork += SumSteps(&hist[(h * size_t(C) + size_t(c)) * Differences],
                                             &Frac[size_t(r.First)], r.Count, steps.data());
                    for (int32_t n = 0; n < r.Count; ++n)
                        sum[size_t(r.First + n) * size_t(C) + size_t(c)] =
                            base[h * size_t(C) + size_t(c)] + steps[size_t(n)];
                }
            }
        }
        for (size_t m = 0; m < out.size(); ++m)
            out[m] = uint8_t(sum[m] / rows);
        Write(j, out.data());
        Step();
    }
}

// The two passes of the linear resampler for rasters of Channels bytes per pixel (1 or 3). Average selects
// box averaging for a direction whose scale is at most 1; without it both directions interpolate. With a
// window, the destination is that window of the source resampled to the window's whole size.
void LinearResample(int32_t SrcW, int32_t SrcH, int32_t DstW, int32_t DstH, int32_t Channels, bool Average,
                    const TRowRead& Read, const TRowWrite& Write, const TPxProgressEvent& OnProgress,
                    TObject* Sender, const TPxResampleWindow& Window = {}) {
    if (SrcW <= 0 || SrcH <= 0 || DstW <= 0 || DstH <= 0) return;
    const std::optional<TPxResampleWindow> win = ResolveWindow(Window, DstW, DstH);
    if (!win) return;
    const int32_t fw = win->Width, fh = win->Height, x0 = win->X, y0 = win->Y;
    const int32_t C = Channels;
    const double xscale = double(fw) / SrcW, yscale = double(fh) / SrcH;
    const bool xAverage = Average && xscale <= 1, yAverage = Average && yscale <= 1;
    // Column tables: the source position of each output column and, when averaging, the last source
    // column of its window.
    std::vector<int32_t> index(static_cast<size_t>(DstW)), frac(static_cast<size_t>(DstW)),
        last(static_cast<size_t>(DstW));
    for (int32_t i = 0; i < DstW; ++i) {
        double c = (x0 + i) / xscale;
        index[size_t(i)] = std::min(int32_t(c), SrcW - 1);
        frac[size_t(i)] = int32_t((c - int32_t(c)) * FractionOne);
        if (xAverage)
            last[size_t(i)] = std::clamp(int32_t(std::min(x0 + i + 1, fw - 1) / xscale + 1e-10),
                                         index[size_t(i)], SrcW - 1);
    }
    // The source rows output row J is made of: the two it lies between, or those it averages.
    const auto rowsOf = [&](int32_t J) {
        const int32_t r0 = std::min(int32_t((y0 + J) / yscale), SrcH - 1);
        if (!yAverage) return std::pair{r0, std::min(r0 + 1, SrcH - 1)};
        return std::pair{r0, std::clamp(int32_t(std::min(y0 + J + 1, fh - 1) / yscale), r0, SrcH - 1)};
    };
    // The first pass is made one source row at a time, when the second asks for it: an output row is
    // made of two rows of the first pass (interpolating) or a run of them (averaging), and neighbouring
    // output rows share at most one of them, so that two rows of it are all that is ever kept (rather
    // than the first pass of every source row, output width x source height).
    const size_t n = size_t(DstW) * size_t(C);
    std::vector<uint8_t> src(size_t(SrcW) * size_t(C));
    std::array<std::vector<uint8_t>, 2> pass{std::vector<uint8_t>(n), std::vector<uint8_t>(n)};
    std::array<int32_t, 2> held{-1, -1};
    size_t recent = 0;
    // Progress counts the rows both passes have made.
    const double k = 100.0 / (SrcH + DstH + 0.5);
    int32_t made = 0;
    const auto firstPass = [&](int32_t Y) -> const uint8_t* {
        for (size_t s = 0; s < 2; ++s)
            if (held[s] == Y) return pass[recent = s].data();
        recent = 1 - recent;
        held[recent] = Y;
        uint8_t* w = pass[recent].data();
        Read(Y, src.data());
        if (C == 3)
            FirstPassRow<3>(src.data(), SrcW, w, DstW, index, frac, last, xAverage);
        else
            FirstPassRow<1>(src.data(), SrcW, w, DstW, index, frac, last, xAverage);
        ResampleWork += int64_t(C) * (DstW + (xAverage ? SrcW : 0));
        Progress(OnProgress, Sender, made++ * k);
        return w;
    };
    if (!xAverage && yAverage) {
        AverageInterpolatedRows(SrcW, DstW, DstH, C, index, frac, rowsOf, Read, Write,
                                [&] { Progress(OnProgress, Sender, made++ * k); });
        return;
    }
    std::vector<uint8_t> out(n);
    // Sums of up to 2^24 rows fit 32 bits (and add up twice as fast); a longer run takes 64 bits.
    constexpr int32_t SmallSum = 1 << 24;
    std::vector<uint32_t> sum32(n);
    std::vector<uint64_t> sum64;
    for (int32_t j = 0; j < DstH; ++j) {
        const auto [r0, r1] = rowsOf(j);
        if (!yAverage) {
            const double c = (y0 + j) / yscale;
            const int32_t f = int32_t((c - int32_t(c)) * FractionOne);
            const uint8_t* ra = firstPass(r0);
            const uint8_t* rb = firstPass(r1);
            for (size_t m = 0; m < n; ++m)
                out[m] = Lerp(ra[m], rb[m], f);
        } else if (r1 - r0 < SmallSum) {
            AverageRows(r0, r1, firstPass, sum32, out);
        } else {
            AverageRows(r0, r1, firstPass, sum64, out);
        }
        Write(j, out.data());
        ResampleWork += int64_t(n) * (r1 - r0 + 1);
        Progress(OnProgress, Sender, made++ * k);
    }
}

// A framework-bitmap member: a copy at the same size, otherwise the pixel-store member on the wrapped
// bitmaps (the destination made pf24bit).
template <typename Member>
void OnFrameworkBitmaps(TBitmap* Source, TBitmap* Dest, TPixelFormat Format, Member Run) {
    if (Source == nullptr || Dest == nullptr || Source == Dest || Source->GetPixelFormat() != Format) return;
    if (Source->GetWidth() == Dest->GetWidth() && Source->GetHeight() == Dest->GetHeight()) {
        PxCopyBitmap(Source, Dest);
        return;
    }
    Dest->SetPixelFormat(pf24bit);
    TWrappedBitmap s(Source), d(Dest);
    Run(s.Get(), d.Get());
}

// Copies a raster of the same size row by row (Bytes per row).
template <typename Raster> void CopyRows(Raster* Source, Raster* Dest, int32_t Height, int32_t Bytes) {
    for (int32_t y = 0; y < Height; ++y)
        std::memcpy(Dest->GetScanLine(y), Source->GetScanLine(y), size_t(Bytes));
}

} // namespace

void _ResampleLinearEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, const TPxProgressEvent& OnProgress,
                       TObject* Sender) {
    if (Source == nullptr || Dest == nullptr || Source == Dest) return;
    if (Source->GetBitCount() != 24 || Dest->GetBitCount() != 24) return;
    const int32_t sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(),
                  dh = Dest->GetHeight();
    if (sw == dw && sh == dh) {
        if (typeid(*Source) == typeid(*Dest))
            Dest->Assign(Source);
        else
            CopyRows(Source, Dest, sh, 3 * sw);
        return;
    }
    LinearResample(sw, sh, dw, dh, 3, true, ReadBytes(Source, 3 * sw), WriteBytes(Dest, 3 * dw), OnProgress,
                   Sender);
}

namespace Internal {

void ResampleLinearWindow(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, const TPxResampleWindow& Window) {
    const int32_t sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(),
                  dh = Dest->GetHeight();
    LinearResample(sw, sh, dw, dh, 3, true, ReadBytes(Source, 3 * sw), WriteBytes(Dest, 3 * dw), nullptr,
                   nullptr, Window);
}

void ResampleLinear1BitWindow(TPxBitmap* Source, TPxBitmap* Dest, const TPxResampleWindow& Window) {
    const int32_t sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(),
                  dh = Dest->GetHeight();
    LinearResample(sw, sh, dw, dh, 1, false, ReadBitsAsBytes(Source, sw), WriteGreyAs24(Dest, dw), nullptr,
                   nullptr, Window);
}

void ResampleLinearAlphaWindow(TPxBitmap* Source, TPxMask* Dest, const TPxResampleWindow& Window) {
    const int32_t sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(),
                  dh = Dest->GetHeight();
    LinearResample(sw, sh, dw, dh, 1, true, ReadBytes(Source, sw), WriteBytes(Dest, dw), nullptr, nullptr,
                   Window);
}

} // namespace Internal

void _ResampleLinear(TBitmap* Source, TBitmap* Dest, const TPxProgressEvent& OnProgress, TObject* Sender) {
    OnFrameworkBitmaps(Source, Dest, pf24bit,
                       [&](TPxBitmap* S, TPxBitmap* D) { _ResampleLinearEx(S, D, OnProgress, Sender); });
}

void _ResampleLinearAlpha(TPxMask* Source, TPxMask* Dest, const TPxProgressEvent& OnProgress,
                          TObject* Sender) {
    if (Source == nullptr || Dest == nullptr || Source == Dest) return;
    if (Source->GetBitsPerPixel() != 8 || Dest->GetBitsPerPixel() != 8) return;
    const int32_t sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(),
                  dh = Dest->GetHeight();
    if (sw == dw && sh == dh) {
        Dest->Assign(Source);
        return;
    }
    LinearResample(sw, sh, dw, dh, 1, true, ReadBytes(Source, sw), WriteBytes(Dest, dw), OnProgress, Sender);
}

void _ResampleLinear1BitEx(TPxBitmap* Source, TPxBitmap* Dest, const TPxProgressEvent& OnProgress,
                           TObject* Sender) {
    if (Source == nullptr || Dest == nullptr || Source == Dest || Source->GetPixelFormat() != px1g) return;
    const int32_t sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(),
                  dh = Dest->GetHeight();
    if (sw == dw && sh == dh) {
        Dest->Assign(Source);
        return;
    }
    if (Dest->GetPixelFormat() != px24RGB) return;
    if (double(dw) / sw < 1 && double(dh) / sh < 1) {
        _SubResample1bitFilteredEx(Source, 0, 0, sw - 1, sh - 1, Dest);
        return;
    }
    LinearResample(sw, sh, dw, dh, 1, false, ReadBitsAsBytes(Source, sw), WriteGreyAs24(Dest, dw), OnProgress,
                   Sender);
}

void _ResampleLinear1Bit(TBitmap* Source, TBitmap* Dest, const TPxProgressEvent& OnProgress,
                         TObject* Sender) {
    OnFrameworkBitmaps(Source, Dest, pf1bit,
                       [&](TPxBitmap* S, TPxBitmap* D) { _ResampleLinear1BitEx(S, D, OnProgress, Sender); });
}

// ---------------------------------------------------------------------------------------------------
// Area reduction of 1-bit images

namespace {

// The grey levels of one output row of the area reduction. Row(y) gives source row y. With a window,
// the output is that window of the rectangle reduced to the window's whole size.
template <typename RowOf>
void SubResampleRows(int32_t SrcW, int32_t SrcH, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t OutW,
                     int32_t OutH, RowOf Row, const std::function<void(int32_t J, const uint8_t* Grey)>& Emit,
                     const TPxResampleWindow& Window = {}) {
    const bool whole = Window.Width <= 0 || Window.Height <= 0;
    const int32_t ox = whole ? 0 : Window.X, oy = whole ? 0 : Window.Y;
    const double fx = double(x2 - x1 + 1) / (whole ? OutW : Window.Width),
                 fy = double(y2 - y1 + 1) / (whole ? OutH : Window.Height);
    std::vector<int32_t> left(static_cast<size_t>(OutW)), right(static_cast<size_t>(OutW));
    for (int32_t i = 0; i < OutW; ++i) {
        left[size_t(i)] = ilimit(x1 + int32_t(fx * (ox + i) - fx / 2), 0, SrcW - 1);
        right[size_t(i)] = ilimit(x1 + int32_t(fx * (ox + i) + fx / 2), 0, SrcW - 1);
    }
    std::vector<int32_t> counts(static_cast<size_t>(OutW));
    std::vector<uint8_t> grey(static_cast<size_t>(OutW));
    const double half = double(int32_t(fy)) / 2;
    for (int32_t j = 0; j < OutH; ++j) {
        // The row window takes the truncated step for its lower half.
        const int32_t top = ilimit(int32_t(fy * (oy + j) - fy / 2), 0, SrcH - 1);
        const int32_t bottom = ilimit(int32_t(fy * (oy + j) + half), 0, SrcH - 1);
        const int32_t r0 = std::min(y1 + top, SrcH - 1), r1 = std::min(y1 + bottom, SrcH - 1);
        std::fill(counts.begin(), counts.end(), 0);
        for (int32_t r = std::max(r0, 0); r <= r1; ++r) {
            const uint8_t* s = Row(r);
            for (int32_t i = 0; i < OutW; ++i) {
                int32_t n = 0;
                for (int32_t x = left[size_t(i)]; x <= right[size_t(i)]; ++x)
                    n += _GetPixelbw(s, x) != 0;
                counts[size_t(i)] += n;
            }
        }
        const int32_t rows = std::max(0, r1 - std::max(r0, 0) + 1);
        for (int32_t i = 0; i < OutW; ++i) {
            const int32_t pixels = rows * (right[size_t(i)] - left[size_t(i)] + 1);
            grey[size_t(i)] = pixels > 0 ? uint8_t(255 * counts[size_t(i)] / pixels) : 0;
        }
        Emit(j, grey.data());
    }
}

// The area reduction of a 1-bit pixel store into a px24RGB one (see SubResampleRows).
void SubResample1bit(TPxBaseBitmap* Source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TPxBitmap* Dest,
                     const TPxResampleWindow& Window) {
    if (Source == nullptr || Dest == nullptr || Source->GetPixelFormat() != px1g) return;
    const int32_t sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(),
                  dh = Dest->GetHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || Dest->GetPixelFormat() != px24RGB) return;
    TRowWrite write = WriteGreyAs24(Dest, dw);
    SubResampleRows(
        sw, sh, x1, y1, x2, y2, dw, dh,
        [&](int32_t r) { return static_cast<const uint8_t*>(Source->GetScanLine(r)); },
        [&](int32_t j, const uint8_t* g) { write(j, g); }, Window);
}

} // namespace

void _SubResample1bitFilteredEx(TPxBaseBitmap* Source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                TPxBitmap* Dest) {
    SubResample1bit(Source, x1, y1, x2, y2, Dest, {});
}

void _SubResample1bitWindowEx(TPxBaseBitmap* Source, TPxBitmap* Dest, const TPxResampleWindow& Window) {
    if (Source != nullptr)
        SubResample1bit(Source, 0, 0, Source->GetWidth() - 1, Source->GetHeight() - 1, Dest, Window);
}

void _SubResample1bitFiltered(TBitmap* Source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              TBitmap* Dest) {
    if (Source == nullptr || Dest == nullptr || Source->GetPixelFormat() != pf1bit) return;
    Dest->SetPixelFormat(pf24bit);
    TWrappedBitmap s(Source), d(Dest);
    _SubResample1bitFilteredEx(s.Get(), x1, y1, x2, y2, d.Get());
}

std::vector<uint8_t> _SubResample1bitFilteredDIB(const uint8_t* Bits, int32_t Width, int32_t Height,
                                                 int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                                 int32_t OutWidth, int32_t OutHeight) {
    std::vector<uint8_t> r;
    if (Bits == nullptr || OutWidth < 1 || OutHeight < 1 || Width < 1 || Height < 1) return r;
    const int64_t srcLen = Pxutils::_BitmapRowLen(Width, 1), outLen = Pxutils::_BitmapRowLen(OutWidth, 24);
    r.resize(size_t(outLen) * size_t(OutHeight));
    SubResampleRows(
        Width, Height, x1, y1, x2, y2, OutWidth, OutHeight,
        [&](int32_t y) { return Bits + size_t(Height - 1 - y) * size_t(srcLen); },
        [&](int32_t j, const uint8_t* g) {
            uint8_t* d = r.data() + size_t(OutHeight - 1 - j) * size_t(outLen);
            for (int32_t i = 0; i < OutWidth; ++i)
                std::memset(d + 3 * size_t(i), g[i], 3);
        });
    return r;
}

// ---------------------------------------------------------------------------------------------------
// Nearest-pixel stretch

void _PxBmpStretchEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest) {
    _PxBmpStretchWindowEx(Source, Dest, {});
}

void _PxBmpStretchWindowEx(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, const TPxResampleWindow& Window) {
    if (Source == nullptr || Dest == nullptr || Source == Dest) return;
    const TPxPixelFormat f = Source->GetPixelFormat();
    if (f == pxnull || Dest->GetPixelFormat() != f) return;
    const int32_t sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(),
                  dh = Dest->GetHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const std::optional<TPxResampleWindow> win = ResolveWindow(Window, dw, dh);
    if (!win) return;
    std::vector<int32_t> map(static_cast<size_t>(dw));
    const double rx = double(sw) / win->Width, ry = double(sh) / win->Height;
    for (int32_t i = 0; i < dw; ++i)
        map[size_t(i)] = std::min(int32_t(rx * (win->X + i)), sw - 1);
    const int32_t bytes = Source->GetBitCount() / 8;
    std::vector<uint8_t> row(size_t(Source->GetRowLen()));
    int32_t loaded = -1;
    for (int32_t j = 0; j < dh; ++j) {
        const int32_t sy = std::min(int32_t(ry * (win->Y + j)), sh - 1);
        // The source row is copied out, so that a source kept in a file stays valid beside the
        // destination's row.
        if (sy != loaded) {
            std::memcpy(row.data(), Source->GetScanLine(sy), row.size());
            loaded = sy;
        }
        auto* d = static_cast<uint8_t*>(Dest->GetScanLine(j));
        if (f == px1g) {
            for (int32_t i = 0; i < dw; ++i)
                _SetPixelbw(d, i, _GetPixelbw(row.data(), map[size_t(i)]));
        } else {
            for (int32_t i = 0; i < dw; ++i)
                std::memcpy(d + size_t(i) * size_t(bytes),
                            row.data() + size_t(map[size_t(i)]) * size_t(bytes), size_t(bytes));
        }
    }
}

void _PxBmpStretch(TBitmap* Source, TBitmap* Dest) {
    if (Source == nullptr || Dest == nullptr || Source == Dest) return;
    const TPixelFormat pf = Source->GetPixelFormat();
    if (pf != pf1bit && pf != pf24bit) return;
    Dest->SetPixelFormat(pf);
    const int32_t sw = Source->GetWidth(), sh = Source->GetHeight();
    if (sw <= 0 || sh <= 0) return;
    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[2];
    } info;
    info.Header.biWidth = sw;
    info.Header.biHeight = sh;
    info.Header.biBitCount = pf == pf1bit ? 1 : 24;
    info.Colors[1] = RGBQUAD{255, 255, 255, 0};
    // The bits run bottom-up from the last scan line, as a DIB's.
    const void* bits = Source->ScanLine(sh - 1);
    const bool mono = pf == pf1bit;
    if (mono) Dest->SetHandleType(bmDDB);
    Pxutils::HDRAWDIB h = Pxutils::PxDrawDibOpen();
    Pxutils::PxDrawDibDraw(h, Dest->GetCanvas()->GetHandle(), 0, 0, Dest->GetWidth(), Dest->GetHeight(),
                           &info.Header, bits, 0, 0, sw, sh, 0);
    Pxutils::PxDrawDibClose(h);
    if (mono) Dest->SetHandleType(bmDIB);
}

} // namespace Pximageproc
