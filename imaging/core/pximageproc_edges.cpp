// Shen-Castan edge detection: the grey picture is smoothed by the infinite symmetric exponential
// filter, the sign of smoothed minus original marks the two sides of every edge, the zero crossings
// between them are weighted by an adaptive gradient, and hysteresis thresholding keeps the strong
// edges and the weaker ones joined to them.
#include "imaging/core/pximageproc_edges.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"

#include "platform/rtl/system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace Pximageproc {

namespace {

// The picture is enlarged by Pad pixels on every side (wrapping around), and only the pixels at least
// Border from the enlarged edge are examined, so that the filter's start-up never reaches them.
constexpr int32_t Pad = 27;
constexpr int32_t Border = 25;

// A float, byte or other raster of the enlarged picture, row after row.
template <typename T> class TRaster {
public:
    TRaster(int32_t Rows, int32_t Cols) : FCols(Cols), FData(size_t(Rows) * size_t(Cols), T{}) {}
    T* Row(int32_t R) { return FData.data() + size_t(R) * size_t(FCols); }
    const T* Row(int32_t R) const { return FData.data() + size_t(R) * size_t(FCols); }
    T& At(int32_t R, int32_t C) { return Row(R)[C]; }
    T At(int32_t R, int32_t C) const { return Row(R)[C]; }
    void Clear() { std::fill(FData.begin(), FData.end(), T{}); }

private:
    int32_t FCols;
    std::vector<T> FData;
};

struct TShenCastan {
    int32_t Width, Height;
    int32_t Rows, Cols;
    double Smoothing, Ratio;
    int32_t WindowSize, ThinFactor;
    bool Hysteresis;
    double High = 22, Low = 20;
    TRaster<float> Original;
    TRaster<float> Smoothed;
    TRaster<uint8_t> Laplacian;
    TRaster<uint8_t> Edges;

    TShenCastan(int32_t W, int32_t H, double ARatio, double ASmoothing, int32_t AWindow, int32_t AThin,
                bool AHyst)
        : Width(W), Height(H), Rows(H + 2 * Pad), Cols(W + 2 * Pad), Smoothing(ASmoothing), Ratio(ARatio),
          WindowSize(AWindow), ThinFactor(AThin), Hysteresis(AHyst), Original(Rows, Cols),
          Smoothed(Rows, Cols), Laplacian(Rows, Cols), Edges(Rows, Cols) {}

    bool Inner(int32_t R, int32_t C) const {
        return R >= Border && R < Rows - Border && C >= Border && C < Cols - Border;
    }

    // The grey levels, enlarged with wrap-around.
    void LoadGrey(TPxBitmap* Source) {
        std::vector<uint8_t> grey(size_t(Width) * size_t(Height));
        Internal::TColourRows rows(*Source);
        for (int32_t y = 0; y < Height; ++y) {
            const TRGB* p = rows.Row(y);
            for (int32_t x = 0; x < Width; ++x)
                grey[size_t(y) * size_t(Width) + size_t(x)] = uint8_t(_RGBToGray(p[x]));
        }
        for (int32_t r = 0; r < Rows; ++r) {
            const uint8_t* g = &grey[size_t(((r - Pad) % Height + Height) % Height) * size_t(Width)];
            float* o = Original.Row(r);
            for (int32_t c = 0; c < Cols; ++c)
                o[c] = float(g[((c - Pad) % Width + Width) % Width]);
        }
    }

    // The filter down the columns, then along the rows of the result: a causal pass
    // A(k) = b1 x(k) + b A(k - 1) and an anti-causal pass B(k) = b2 x(k) + b B(k + 1), the output
    // A(k) + B(k + 1) (A alone at the last index).
    void Smooth() {
        const double b = Smoothing;
        const double b1 = (1 - b) / (1 + b);
        const double b2 = b * b1;
        // Columns: every column at once, row by row; the causal pass is stored first and the output
        // replaces it from the bottom up, the anti-causal value of the row below kept in Next.
        for (int32_t r = 0; r < Rows; ++r) {
            const float* x = Original.Row(r);
            float* a = Smoothed.Row(r);
            const float* above = r > 0 ? Smoothed.Row(r - 1) : nullptr;
            for (int32_t c = 0; c < Cols; ++c)
                a[c] = float(b1 * x[c] + (above != nullptr ? b * above[c] : 0.0));
        }
        std::vector<float> next(static_cast<size_t>(Cols));
        for (int32_t c = 0; c < Cols; ++c)
            next[size_t(c)] = float(b2 * Original.At(Rows - 1, c));
        for (int32_t r = Rows - 2; r >= 0; --r) {
            const float* x = Original.Row(r);
            float* y = Smoothed.Row(r);
            for (int32_t c = 0; c < Cols; ++c) {
                y[c] = float(double(y[c]) + next[size_t(c)]);
                next[size_t(c)] = float(b2 * x[c] + b * next[size_t(c)]);
            }
        }
        // Rows.
        std::vector<float> a(static_cast<size_t>(Cols));
        for (int32_t r = 0; r < Rows; ++r) {
            float* y = Smoothed.Row(r);
            a[0] = float(b1 * y[0]);
            for (int32_t c = 1; c < Cols; ++c)
                a[size_t(c)] = float(b1 * y[c] + b * a[size_t(c) - 1]);
            float bNext = float(b2 * y[Cols - 1]);
            y[Cols - 1] = a[size_t(Cols) - 1];
            for (int32_t c = Cols - 2; c >= 0; --c) {
                const double x = y[c];
                y[c] = float(double(a[size_t(c)]) + bNext);
                bNext = float(b2 * x + b * bNext);
            }
        }
    }

    // 1 where the smoothed picture lies above the original, inside the examined region.
    void BuildLaplacian() {
        for (int32_t r = Border; r < Rows - Border; ++r) {
            const float* s = Smoothed.Row(r);
            const float* o = Original.Row(r);
            uint8_t* l = Laplacian.Row(r);
            for (int32_t c = Border; c < Cols - Border; ++c)
                l[c] = double(s[c]) - double(o[c]) > 0 ? 1 : 0;
        }
    }

    bool Candidate(int32_t R, int32_t C) const {
        const TRaster<float>& s = Smoothed;
        const TRaster<uint8_t>& l = Laplacian;
        if (l.At(R, C) != 1) return false;
        const double dRow = double(s.At(R + 1, C)) - s.At(R - 1, C);
        const double dCol = double(s.At(R, C + 1)) - s.At(R, C - 1);
        if (l.At(R + 1, C) == 0) return dRow > 0;
        if (l.At(R, C + 1) == 0) return dCol > 0;
        if (l.At(R - 1, C) == 0) return dRow < 0;
        if (l.At(R, C - 1) == 0) return dCol < 0;
        return false;
    }

    // The mean of the smoothed picture on the "off" side minus that on the "on" side, over the window
    // around the pixel (clipped to the enlarged picture).
    double AdaptiveGradient(int32_t R, int32_t C) const {
        const int32_t h = WindowSize / 2;
        double sumOn = 0, sumOff = 0;
        int32_t countOn = 0, countOff = 0;
        for (int32_t r = std::max(R - h, 0); r <= std::min(R + h, Rows - 1); ++r) {
            const float* s = Smoothed.Row(r);
            const uint8_t* l = Laplacian.Row(r);
            for (int32_t c = std::max(C - h, 0); c <= std::min(C + h, Cols - 1); ++c) {
                if (l[c] != 0)
                    sumOn += s[c], ++countOn;
                else
                    sumOff += s[c], ++countOff;
            }
        }
        const double meanOn = sumOn != 0 ? sumOn / countOn : 0;
        const double meanOff = sumOff != 0 ? sumOff / countOff : 0;
        return meanOff - meanOn;
    }

    // The zero crossings with their gradients; the original picture's raster holds them from now on.
    void ZeroCrossings() {
        TRaster<float>& g = Original;
        g.Clear();
        if (WindowSize / 2 > LargeWindow) {
            LargeWindowCrossings();
            return;
        }
        for (int32_t r = Border; r < Rows - Border; ++r)
            for (int32_t c = Border; c < Cols - Border; ++c)
                if (Candidate(r, c)) g.At(r, c) = float(AdaptiveGradient(r, c));
    }

    // Above this half side the window's sums are kept running instead of added up pixel by pixel, so
    // that the cost does not grow with the window's area (a window as large as the picture would
    // otherwise cost the square of the picture). The sums are the same up to rounding.
    static constexpr int32_t LargeWindow = 32;

    // The sums of the smoothed picture's "on" and "off" pixels over a window, and their counts.
    struct TSideSums {
        long double On = 0, Off = 0;
        int64_t CountOn = 0, CountOff = 0;
        TSideSums& operator+=(const TSideSums& O) {
            On += O.On, Off += O.Off, CountOn += O.CountOn, CountOff += O.CountOff;
            return *this;
        }
        TSideSums operator-(const TSideSums& O) const {
            return {On - O.On, Off - O.Off, CountOn - O.CountOn, CountOff - O.CountOff};
        }
        // The mean of a side without pixels is 0.
        double Gradient() const {
            const long double meanOn = CountOn > 0 ? On / CountOn : 0;
            const long double meanOff = CountOff > 0 ? Off / CountOff : 0;
            return double(meanOff - meanOn);
        }
    };

    // The zero crossings of a large window: per column, the sums over the window's rows follow the
    // row being examined; along that row, prefix sums of them give each window's total.
    void LargeWindowCrossings() {
        // A window reaching past the enlarged picture is cut to it.
        const int32_t h = std::min(WindowSize / 2, std::max(Rows, Cols));
        std::vector<TSideSums> columns(static_cast<size_t>(Cols)), prefix(size_t(Cols) + 1);
        auto addRow = [&](int32_t R, bool Add) {
            if (R < 0 || R >= Rows) return;
            const float* s = Smoothed.Row(R);
            const uint8_t* l = Laplacian.Row(R);
            const long double sign = Add ? 1 : -1;
            const int64_t one = Add ? 1 : -1;
            for (int32_t c = 0; c < Cols; ++c) {
                TSideSums& t = columns[size_t(c)];
                if (l[c] != 0)
                    t.On += sign * s[c], t.CountOn += one;
                else
                    t.Off += sign * s[c], t.CountOff += one;
            }
        };
        for (int32_t r = Border - h; r <= Border + h; ++r)
            addRow(r, true);
        for (int32_t r = Border; r < Rows - Border; ++r) {
            if (r > Border) {
                addRow(r + h, true);
                addRow(r - h - 1, false);
            }
            for (int32_t c = 0; c < Cols; ++c) {
                prefix[size_t(c) + 1] = prefix[size_t(c)];
                prefix[size_t(c) + 1] += columns[size_t(c)];
            }
            for (int32_t c = Border; c < Cols - Border; ++c)
                if (Candidate(r, c)) {
                    const int32_t c1 = std::max(c - h, 0), c2 = std::min(c + h, Cols - 1);
                    Original.At(r, c) = float((prefix[size_t(c2) + 1] - prefix[size_t(c1)]).Gradient());
                }
        }
    }

    // The high threshold leaves the share Ratio of the pixels below it; the low one is half of it.
    void EstimateThresholds() {
        const TRaster<float>& g = Original;
        double lo = std::abs(double(g.At(20, 20)));
        double hi = lo;
        for (int32_t r = Border; r < Rows - Border; ++r)
            for (int32_t c = Border; c < Cols - Border; ++c)
                lo = std::min(lo, double(g.At(r, c))), hi = std::max(hi, double(g.At(r, c)));
        const double scale = 256.0 / (hi - lo + 1);
        std::array<int64_t, 256> hist{};
        // Bins and the count wanted are held to their ranges before they are converted to integers (a
        // gradient or ratio that is not a number counts as 0).
        auto bin = [](double V) { return V > 0 ? size_t(System::Trunc(std::min(V, 255.0))) : size_t(0); };
        for (int32_t r = Border; r < Rows - Border; ++r)
            for (int32_t c = Border; c < Cols - Border; ++c)
                ++hist[bin(scale * (g.At(r, c) - lo))];
        const double share = double(Rows) * Ratio * double(Cols);
        const int64_t wanted =
            share > 0 ? int64_t(System::Trunc(std::min(share, double(Rows) * double(Cols) + 1))) : 0;
        int32_t k = 255;
        int64_t count = hist[255];
        while (count < wanted) {
            if (--k < 0) break;
            count += hist[size_t(k)];
        }
        High = k / scale + lo;
        Low = Hysteresis ? High / 2 : High;
    }

    // Flags a point of a trace: 1 above the low threshold, 255 (dropped later) below it. False for a
    // point outside the picture, already flagged or without gradient.
    bool Enter(int32_t R, int32_t C) {
        if (R < 0 || C < 0 || R >= Rows || C >= Cols || Edges.At(R, C) != 0) return false;
        const float g = Original.At(R, C);
        if (g == 0) return false;
        Edges.At(R, C) = g > Low ? 1 : 255;
        return true;
    }

    // A trace goes on from each point to the first neighbour (in a fixed order) that it can enter, so
    // it follows one chain; it is walked in a loop, as deep as the chain is long. With a thinning
    // factor, the points of the chain after the first whose depth is not a multiple of it are dropped
    // (the chain's last point is kept).
    void Trace(int32_t R, int32_t C) {
        static constexpr std::array<std::array<int32_t, 2>, 8> next = {
            {{0, 1}, {0, -1}, {1, 1}, {1, 0}, {1, -1}, {-1, -1}, {-1, 0}, {-1, 1}}};
        if (!Enter(R, C)) return;
        for (int32_t depth = 0;; ++depth) {
            size_t i = 0;
            while (i < next.size() && !Enter(R + next[i][0], C + next[i][1]))
                ++i;
            if (i == next.size()) return;
            if (depth > 0 && ThinFactor > 0 && depth % ThinFactor != 0) Edges.At(R, C) = 255;
            R += next[i][0];
            C += next[i][1];
        }
    }

    void Threshold() {
        for (int32_t r = Border; r < Rows - Border; ++r)
            for (int32_t c = Border; c < Cols - Border; ++c)
                if (Original.At(r, c) > High) Trace(r, c);
    }

    // The edges (flag 1) black, everything else white; the first column and the last row stay white.
    void Write(TPxBitmap* Dest) {
        Dest->Allocate(Width, Height, px1g);
        for (int32_t y = 0; y < Height; ++y) {
            auto* row = static_cast<uint8_t*>(Dest->GetScanLine(y));
            std::memset(row, 0, size_t(Dest->GetRowLen()));
            const uint8_t* e = Edges.Row(y + Pad) + Pad;
            for (int32_t x = 0; x < Width; ++x)
                if (x == 0 || y == Height - 1 || e[x] != 1) _SetPixelbw(row, x, 1);
        }
    }
};

} // namespace

void _PxEdgeDetect_ShenCastan(TPxBitmap* Source, TPxBitmap* Dest, double Ratio, double Smoothing,
                              int32_t WindowSize, int32_t ThinFactor, bool Hysteresis,
                              TProgressRec& Progress) {
    if (Source == nullptr || Dest == nullptr || Source->GetWidth() <= 0 || Source->GetHeight() <= 0) return;
    TShenCastan sc(Source->GetWidth(), Source->GetHeight(), Ratio, Smoothing, WindowSize, ThinFactor,
                   Hysteresis);
    int32_t step = 0;
    // After each step: the progress report, and whether to go on (an abort leaves Dest as it was).
    const auto next = [&Progress, &step] {
        ++step;
        if (Progress.OnProgress)
            Progress.OnProgress(Progress.Sender, int32_t(System::Trunc(step * (100.0 / 6))));
        return !Progress.IsAborting();
    };
    sc.LoadGrey(Source);
    if (!next()) return;
    sc.Smooth();
    if (!next()) return;
    sc.BuildLaplacian();
    if (!next()) return;
    sc.ZeroCrossings();
    if (!next()) return;
    sc.EstimateThresholds();
    sc.Threshold();
    if (!next()) return;
    sc.Write(Dest);
    next();
}

} // namespace Pximageproc

void TPxImageProc::EdgeDetect_ShenCastan(double Ratio, double Smoothing, int32_t WindowSize,
                                         int32_t ThinFactor, bool Hysteresis) {
    RunWholeImage("EdgeDetect", px24RGB, [&](TPxBitmap* B, TProgressRec& P) {
        Pximageproc::_PxEdgeDetect_ShenCastan(B, B, Ratio, Smoothing, WindowSize, ThinFactor, Hysteresis, P);
    });
}
