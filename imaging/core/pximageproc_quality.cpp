// The interpolating geometry routines: rotation by inverse mapping with bilinear or bicubic
// interpolation and antialiased edges, and resampling that integrates an interpolated source over each
// output pixel.
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"
#include "imaging/core/pxutils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace Pximageproc {

using namespace Internal;

// ---------------------------------------------------------------------------------------------------
// Rotation

namespace {

// Floor of a source coordinate as an integer. Called twice per output pixel, so it stays inline and in
// double precision: the shared long double ifloor switches the x87 rounding mode on every call, which
// cost the bilinear rotation more than all its arithmetic.
inline int32_t FloorInt(double X) {
    const int32_t t = int32_t(X);
    return t - (X < double(t) ? 1 : 0);
}

// The weights of the four samples at offsets -1, 0, 1, 2 for the fraction T.
inline std::array<double, 4> RotationWeights(double T) {
    const double t2 = T * T, t3 = t2 * T;
    return {-T * (1 - T) * (1 - T), 1 - 2 * t2 + t3, T + t2 - t3, -t2 * (1 - T)};
}

// Values are truncated to whole levels, but a sum of floating-point products can fall a hair short of
// the whole level it stands for (a flat 255 adds up to 254.99999...); such a shortfall is not a level.
constexpr double WholeLevelSlack = 1e-7;

inline double TruncLevel(double V) {
    return std::trunc(V + WholeLevelSlack);
}

// The rows of a picture, each read once: their addresses where they stay put (memory and framework
// bitmaps), otherwise (a picture kept in a file, whose row addresses last one row) a copy of the pixels.
class TRowSource {
public:
    TRowSource(TPxBitmap* Image, int32_t Channels) : FRows(size_t(std::max(Image->GetHeight(), 0))) {
        if (Image->GetLocation() == pxFile) {
            FCopy = ReadPacked(Image, Channels);
            for (int32_t y = 0; y < FCopy.Height; ++y)
                FRows[size_t(y)] = FCopy.Row(y);
        } else {
            for (size_t y = 0; y < FRows.size(); ++y)
                FRows[y] = static_cast<const uint8_t*>(Image->GetScanLine(int32_t(y)));
        }
    }
    const uint8_t* Row(int32_t Y) const { return FRows[size_t(Y)]; }

private:
    TPackedPixels FCopy;
    std::vector<const uint8_t*> FRows;
};

// The grid of the rotation: the picture is taken as framed by 3 pixels of background on every side
// (W + 6 by H + 6, so that its edges blend with the background), rotated onto an Wn x Hn grid, and the
// result is that grid without its 3-pixel margin. Neither the frame nor the margin is ever made.
struct TRotationGrid {
    int32_t W, H;   // the picture
    int32_t Wn, Hn; // the rotated framed picture
    double Cos, Sin;

    TRotationGrid(int32_t AW, int32_t AH, double Angle) : W(AW), H(AH) {
        // Reduced to a turn in degrees first, exactly: an angle of many turns converted as it stands
        // loses its remainder to the rounding of its radians (1e19 degrees would turn 52.2, not 280).
        const double theta = std::fmod(Angle, 360.0) * std::numbers::pi / 180;
        Cos = std::cos(theta);
        Sin = std::sin(theta);
        const int32_t w1 = W + 6, h1 = H + 6;
        Wn = int32_t(System::Round(std::fabs(Cos * (w1 - 1)) + std::fabs(Sin * (h1 - 1))));
        Hn = int32_t(System::Round(std::fabs(Sin * (w1 - 1)) + std::fabs(Cos * (h1 - 1))));
    }
};

// Levels 0 .. 255 as doubles: looking a sample up costs less than converting it.
constexpr std::array<double, 256> Levels = [] {
    std::array<double, 256> t{};
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = double(i);
    return t;
}();

// The four samples P[0], P[C], P[2 C], P[3 C] weighted by W and added up in that order.
template <int32_t C> inline double Weighted(const std::array<double, 4>& W, const uint8_t* P) {
    return W[0] * Levels[P[0]] + W[1] * Levels[P[C]] + W[2] * Levels[P[2 * C]] + W[3] * Levels[P[3 * C]];
}

// Rotates Image (C bytes per pixel) into Out, which has the grid's result size and format.
template <int32_t C>
void RotateInto(TPxBitmap* Image, TPxBitmap* Out, const TRotationGrid& G, const uint8_t* Background,
                TPxAntialiasMode Mode, const TPxProgressEvent& OnProgress, TObject* Sender) {
    constexpr int32_t Frame = 3;
    const int32_t W = G.W + 2 * Frame, H = G.H + 2 * Frame; // the framed picture
    const double cs = G.Cos, sn = G.Sin;
    const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0, ncx = (G.Wn - 1) / 2.0, ncy = (G.Hn - 1) / 2.0;
    const int32_t outW = Out->GetWidth(), outH = Out->GetHeight();
    // The per-column terms, once (the result's column i is the grid's column i + 3).
    std::vector<double> colX(static_cast<size_t>(outW)), colY(static_cast<size_t>(outW));
    for (int32_t i = 0; i < outW; ++i) {
        colX[size_t(i)] = (i + Frame - ncx) * cs + cx;
        colY[size_t(i)] = (i + Frame - ncx) * sn + cy;
    }
    const TRowSource rows(Image, C);
    // Address of pixel (X, Y) of the framed picture: the picture's own, or the background.
    auto At = [&](int32_t X, int32_t Y) -> const uint8_t* {
        X -= Frame;
        Y -= Frame;
        if (X < 0 || Y < 0 || X >= G.W || Y >= G.H) return Background;
        return rows.Row(Y) + size_t(X) * size_t(C);
    };
    std::vector<uint8_t> row(size_t(outW) * size_t(C));
    for (int32_t j = 0; j < outH; ++j) {
        const double dy = j + Frame - ncy;
        for (int32_t i = 0; i < outW; ++i) {
            const double sx = colX[size_t(i)] - dy * sn, sy = colY[size_t(i)] + dy * cs;
            uint8_t* o = row.data() + size_t(i) * size_t(C);
            if (Mode == pxrBicubic) {
                const int32_t x0 = int32_t(sx), y0 = int32_t(sy);
                const auto wx = RotationWeights(sx - x0), wy = RotationWeights(sy - y0);
                // The four pixels of row m start at q[m] (C bytes apart) inside the picture; at its edges
                // they are fetched one by one (the background outside).
                const uint8_t* q[4];
                uint8_t edge[4][4 * C];
                if (x0 - 1 >= Frame && y0 - 1 >= Frame && x0 + 2 < Frame + G.W && y0 + 2 < Frame + G.H) {
                    for (int32_t m = 0; m < 4; ++m)
                        q[m] = rows.Row(y0 - 1 + m - Frame) + size_t(x0 - 1 - Frame) * C;
                } else {
                    for (int32_t m = 0; m < 4; ++m) {
                        for (int32_t n = 0; n < 4; ++n)
                            std::memcpy(edge[m] + n * C, At(x0 - 1 + n, y0 - 1 + m), C);
                        q[m] = edge[m];
                    }
                }
                // Along each row, then down the four row results.
                for (int32_t c = 0; c < C; ++c) {
                    const double v = wy[0] * Weighted<C>(wx, q[0] + c) + wy[1] * Weighted<C>(wx, q[1] + c) +
                                     wy[2] * Weighted<C>(wx, q[2] + c) + wy[3] * Weighted<C>(wx, q[3] + c);
                    // An overshoot below zero is folded back rather than cut; the level is truncated
                    // with the slack of TruncLevel (by conversion: the value is not negative).
                    o[c] = uint8_t(std::min(int32_t(std::fabs(v) + WholeLevelSlack), 255));
                }
            } else if (Mode == pxrBilinear) {
                const int32_t x0 = FloorInt(sx), y0 = FloorInt(sy);
                const double fx = sx - x0, fy = sy - y0;
                const uint8_t *p00 = At(x0, y0), *p01 = At(x0 + 1, y0), *p10 = At(x0, y0 + 1),
                              *p11 = At(x0 + 1, y0 + 1);
                for (int32_t c = 0; c < C; ++c) {
                    const double top = p00[c] + (p01[c] - p00[c]) * fx;
                    const double bottom = p10[c] + (p11[c] - p10[c]) * fx;
                    o[c] = uint8_t(blimit(int32_t(top + (bottom - top) * fy)));
                }
            } else {
                // Without smoothing: the nearest source pixel.
                std::memcpy(o, At(FloorInt(sx + 0.5), FloorInt(sy + 0.5)), size_t(C));
            }
        }
        std::memcpy(Out->GetScanLine(j), row.data(), row.size());
        Progress(OnProgress, Sender, j * 100.0 / outH);
    }
}

// Rotates the picture in place (see TRotationGrid); the result has no alpha channel.
void QualityRotate(TPxBitmap* Bitmap, double Angle, int32_t Channels, const uint8_t* Background,
                   TPxAntialiasMode Mode, const TPxProgressEvent& OnProgress, TObject* Sender) {
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    if (W <= 0 || H <= 0) return;
    const TRotationGrid grid(W, H, Angle);
    const TPxPixelFormat format = Bitmap->GetPixelFormat();
    TPxBitmap source;
    std::vector<TRGB> palette;
    for (int32_t i = 0; i < Bitmap->GetPaletteCount(); ++i)
        palette.push_back(Bitmap->GetPalette(i));
    auto start = [&](TPxBitmap* Out) {
        Out->Allocate(grid.Wn - 6, grid.Hn - 6, format);
        for (size_t i = 0; i < palette.size(); ++i)
            Out->SetPalette(int32_t(i), palette[i]);
    };
    auto rotate = [&](TPxBitmap* From, TPxBitmap* Into) {
        if (Channels == 3)
            RotateInto<3>(From, Into, grid, Background, Mode, OnProgress, Sender);
        else
            RotateInto<1>(From, Into, grid, Background, Mode, OnProgress, Sender);
    };
    if (Bitmap->GetLocation() == pxTBitmap) {
        // A framework bitmap (perhaps a caller's) keeps being the picture: it is reshaped and takes the
        // result's rows.
        source.AssignImage(Bitmap);
        TPxBitmap out;
        start(&out);
        if (out.GetRowLen() != 0) rotate(&source, &out);
        Bitmap->AssignImage(&out);
        return;
    }
    // The picture's storage becomes the source; the result is made in the bitmap itself.
    Bitmap->SwitchTo(&source);
    start(Bitmap);
    if (Bitmap->GetRowLen() != 0) rotate(&source, Bitmap);
}

} // namespace

void _PxQRotate(TPxBitmap* Bitmap, double Angle, TColor Background, TPxAntialiasMode Mode,
                const TPxProgressEvent& OnProgress, TObject* Sender) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB || !std::isfinite(Angle)) return;
    const TRGB c = TColor2TRGB(Background);
    const uint8_t bg[3] = {c.b, c.g, c.r};
    QualityRotate(Bitmap, Angle, 3, bg, Mode, OnProgress, Sender);
}

void _PxQRotate8(TPxBitmap* Bitmap, double Angle, uint8_t Background, TPxAntialiasMode Mode) {
    if (Bitmap == nullptr || Bitmap->GetBitCount() != 8 || !std::isfinite(Angle)) return;
    QualityRotate(Bitmap, Angle, 1, &Background, Mode, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Quality resampling

namespace {

// One piece of the merged boundaries along an axis: the part of source pixel Source that falls into
// output pixel Output, its length, and the interpolation fraction at its far end.
struct TPiece {
    int32_t Output;
    int32_t Source;
    double Length;
    double Fraction;
    bool EndsOutput;
};

// Merges the source boundaries 1, 2, ... with the output boundaries Step, 2 Step, ...; a source boundary
// within 1e-4 of an output boundary counts as the output boundary first.
std::vector<TPiece> Pieces(int32_t SrcN, int32_t DstN, double Step) {
    std::vector<TPiece> r;
    r.reserve(size_t(SrcN) + size_t(DstN));
    double pos = 0, nextSource = 1, nextOutput = Step;
    int32_t s = 0, o = 0;
    // Every output pixel ends once, even when rounding leaves the last output boundary a little
    // beyond the last source boundary.
    while (o < DstN) {
        if (s >= SrcN || nextSource + 1e-4 >= nextOutput) {
            const int32_t src = std::min(s, SrcN - 1);
            r.push_back(TPiece{o, src, std::max(0.0, nextOutput - pos), nextOutput - src, true});
            pos = nextOutput;
            ++o;
            nextOutput += Step;
        } else {
            r.push_back(TPiece{o, s, nextSource - pos, 1, false});
            pos = nextSource;
            ++s;
            nextSource += 1;
        }
    }
    return r;
}

// Cubic convolution (a = -1) of four samples at offsets -1, 0, 1, 2 for the fraction T: the sum of the
// four weighted samples, unclamped.
inline double CubicSum(const double* V, double T) {
    double sum = 0;
    for (int32_t m = -1; m <= 2; ++m) {
        const double d = std::fabs(T - m);
        const double w = d < 1 ? d * d * d - 2 * d * d + 1 : (d < 2 ? 4 - 8 * d + 5 * d * d - d * d * d : 0);
        sum += w * V[m + 1];
    }
    return sum;
}

// CubicSum clamped to a byte.
inline double Cubic(const double* V, double T) {
    return std::clamp(CubicSum(V, T), 0.0, 255.0);
}

// The cubic of the four samples V for fractions 0 .. 1 is V[1] + a1 t + a2 t^2 + a3 t^3. Its turning
// points (where a1 + 2 a2 t + 3 a3 t^2 = 0) into Turns; how many there are (0 .. 2).
int32_t CubicTurns(const double* V, double* Turns) {
    const double a1 = V[2] - V[0], a2 = 2 * V[0] - 2 * V[1] + V[2] - V[3], a3 = -V[0] + V[1] - V[2] + V[3];
    if (a3 == 0) {
        if (a2 == 0) return 0;
        Turns[0] = -a1 / (2 * a2);
        return 1;
    }
    const double disc = a2 * a2 - 3 * a3 * a1;
    if (disc < 0) return 0;
    Turns[0] = (-a2 + std::sqrt(disc)) / (3 * a3);
    Turns[1] = (-a2 - std::sqrt(disc)) / (3 * a3);
    return 2;
}

// Whether the cubic of the four samples V stays within the levels 0 .. 255 for every fraction from T0 to
// T1 (within 0 .. 1), so that Cubic never clamps it there: its values at both ends and at its turning
// points in between. (A hair beyond, as sums of products fall, counts as within.)
bool CubicStaysWithinLevels(const double* V, double T0, double T1) {
    const double a1 = V[2] - V[0], a2 = 2 * V[0] - 2 * V[1] + V[2] - V[3], a3 = -V[0] + V[1] - V[2] + V[3];
    const auto at = [&](double T) { return V[1] + T * (a1 + T * (a2 + T * a3)); };
    double lo = std::min(at(T0), at(T1)), hi = std::max(at(T0), at(T1));
    double turns[2];
    for (int32_t n = 0, count = CubicTurns(V, turns); n < count; ++n)
        if (turns[n] > T0 && turns[n] < T1) {
            lo = std::min(lo, at(turns[n]));
            hi = std::max(hi, at(turns[n]));
        }
    constexpr double Hair = 1e-9;
    return lo >= -Hair && hi <= 255 + Hair;
}

// A member's samples: four of each channel, sample m of channel c at m x 3 + c.
using TSamples = std::array<double, 12>;

// The weighted sum, over the members of a span, of their interpolations (bilinear, or cubic clamped to
// the levels) at each of the span's fractions T[0] <= T[1] <= ... (within 0 .. 1), walked in that order.
// A member that is linear in its samples over the whole span (bilinear, or a cubic that never leaves
// the levels there) joins one interpolation of the weighted samples; a cubic that does leave them joins
// it over each run of fractions where it stays within the levels, and adds 255 times its weight over
// each run where it lies above (nothing where below), the runs found by halving the fractions between
// its turning points. So a fraction costs one interpolation, however many members the span has, and a
// member a few dozen evaluations.
class TSpanSum {
public:
    void Reset(const double* T, size_t N, bool Bicubic) {
        FT = T;
        FN = N;
        FBicubic = Bicubic;
        FSum.fill(0);
        FRun.fill(0);
        FChanges.clear();
        FNext = 0;
        FApplied = 0;
    }
    void Add(double Weight, const TSamples& S) {
        for (int32_t c = 0; c < 3; ++c) {
            const double v[4] = {S[size_t(c)], S[size_t(3 + c)], S[size_t(6 + c)], S[size_t(9 + c)]};
            if (FBicubic && FN > 0 && !CubicStaysWithinLevels(v, FT[0], FT[FN - 1]))
                AddClamped(Weight, v, c);
            else
                for (int32_t m = 0; m < 4; ++m)
                    FSum[size_t(m * 3 + c)] += Weight * v[m];
        }
    }
    // The three channels at the next fraction.
    void Next(double* Out) {
        if (FNext == 0 && !FChanges.empty()) Order();
        for (; FApplied < FChanges.size() && FChanges[FApplied].At == FNext; ++FApplied)
            for (int32_t m = 0; m < 5; ++m)
                FRun[size_t(FChanges[FApplied].Channel * 5 + m)] += FChanges[FApplied].Change[m];
        const double t = FT[FNext++];
        for (int32_t c = 0; c < 3; ++c) {
            double v[4];
            for (int32_t m = 0; m < 4; ++m)
                v[m] = FSum[size_t(m * 3 + c)] + FRun[size_t(c * 5 + m)];
            Out[c] = FBicubic ? CubicSum(v, t) + FRun[size_t(c * 5 + 4)] : (1 - t) * v[1] + t * v[2];
        }
    }

private:
    enum TLevel : uint8_t { lBelow, lWithin, lAbove };
    // From fraction At on, channel Channel's four sample sums and its constant change by Change.
    struct TChange {
        size_t At;
        int32_t Channel;
        std::array<double, 5> Change;
    };
    // The changes in the order of their fractions (those of one fraction as they came): counted out.
    void Order() {
        std::vector<size_t> first(FN + 2, 0);
        for (const TChange& c : FChanges)
            ++first[c.At + 1];
        for (size_t n = 1; n < first.size(); ++n)
            first[n] += first[n - 1];
        std::vector<TChange> ordered(FChanges.size());
        for (const TChange& c : FChanges)
            ordered[first[c.At]++] = c;
        FChanges.swap(ordered);
    }
    TLevel LevelAt(const double* V, size_t N) const {
        const double v = CubicSum(V, FT[N]);
        return v < 0 ? lBelow : v > 255 ? lAbove : lWithin;
    }
    void AddClamped(double Weight, const double* V, int32_t C) {
        double turns[2];
        const int32_t turnCount = CubicTurns(V, turns);
        const auto turnsWithin = [&](size_t Lo, size_t Hi) {
            for (int32_t i = 0; i < turnCount; ++i)
                if (turns[i] > FT[Lo] && turns[i] < FT[Hi]) return true;
            return false;
        };
        // The member's clamped values over the fractions Lo .. Hi.
        const auto apply = [&](size_t Lo, size_t Hi, TLevel L) {
            if (L == lBelow) return;
            std::array<double, 5> change{};
            if (L == lAbove)
                change[4] = 255 * Weight;
            else
                for (int32_t m = 0; m < 4; ++m)
                    change[size_t(m)] = Weight * V[m];
            FChanges.push_back(TChange{Lo, C, change});
            for (double& d : change)
                d = -d;
            FChanges.push_back(TChange{Hi + 1, C, change});
        };
        std::vector<std::pair<size_t, size_t>> ranges{{0, FN - 1}};
        while (!ranges.empty()) {
            const auto [lo, hi] = ranges.back();
            ranges.pop_back();
            const TLevel first = LevelAt(V, lo), last = LevelAt(V, hi);
            ResampleWork += 2;
            if (first == last && !turnsWithin(lo, hi)) {
                apply(lo, hi, first);
            } else if (hi - lo <= 1) {
                apply(lo, lo, first);
                if (hi != lo) apply(hi, hi, last);
            } else {
                const size_t mid = lo + (hi - lo) / 2;
                ranges.emplace_back(lo, mid);
                ranges.emplace_back(mid + 1, hi);
            }
        }
    }

    const double* FT = nullptr;
    size_t FN = 0;
    bool FBicubic = false;
    TSamples FSum{};
    // The changes of the members that leave the levels, in the order of their fractions once the walk
    // begins, and their running totals: per channel the four sample sums and the constant of the members
    // above the levels.
    std::vector<TChange> FChanges;
    std::array<double, 15> FRun{};
    size_t FNext = 0;
    size_t FApplied = 0;
};

// From this many source pixels to an output pixel on the averaged axis, the interpolations of a cross
// case are summed over that axis before the walk along the other one.
constexpr double AcrossFrom = 4;

using TRowLoad = std::function<void(std::vector<double>& Row, int32_t Y)>;
using TRowDone = std::function<void(int32_t Row)>;

// The width grows and the height shrinks: an output row is the sum over its pieces of source rows of
// their interpolations along x. Those of one source column's pieces are summed over the rows first
// (TSpanSum), so that the pieces along x are walked once per output row, not once per source row. A
// piece whose fraction lies beyond 1 (an output boundary a hair past a source boundary) is summed over
// the rows as it is. Each source row is read once for each output row it belongs to.
void QResampleAcrossRows(const std::vector<TPiece>& Xp, const std::vector<TPiece>& Yp, size_t FirstRow,
                         int32_t EndRow, int32_t Sw, int32_t Sh, bool Bicubic, const TRowLoad& Load,
                         std::vector<double>& Acc, const TRowDone& Done) {
    // The pieces of each source column, the fractions of those within 0 .. 1, and the pieces beyond.
    struct TSpan {
        int32_t Source;
        size_t First, End;
        std::vector<double> T;
    };
    std::vector<TSpan> spans;
    std::vector<size_t> beyond;
    for (size_t n = 0; n < Xp.size(); ++n) {
        if (spans.empty() || spans.back().Source != Xp[n].Source)
            spans.push_back(TSpan{Xp[n].Source, n, n, {}});
        TSpan& span = spans.back();
        span.End = n + 1;
        if (Xp[n].Fraction > 1)
            beyond.push_back(n);
        else
            span.T.push_back(Xp[n].Fraction);
    }
    std::vector<TSpanSum> sums(spans.size());
    std::vector<double> beyondSum(beyond.size() * 3), row((size_t(Sw) + 3) * 3);
    std::vector<std::pair<int32_t, double>> members;
    const auto sample = [&](int32_t X, int32_t C) { return row[size_t(X + 1) * 3 + size_t(C)]; };
    for (size_t k = FirstRow; k < Yp.size() && Yp[k].Output < EndRow; ++k) {
        if (Yp[k].Length != 0) members.emplace_back(std::clamp(Yp[k].Source, 0, Sh - 1), Yp[k].Length);
        if (!Yp[k].EndsOutput) continue;
        for (size_t n = 0; n < spans.size(); ++n)
            sums[n].Reset(spans[n].T.data(), spans[n].T.size(), Bicubic);
        std::fill(beyondSum.begin(), beyondSum.end(), 0.0);
        for (const auto& [y, weight] : members) {
            Load(row, y);
            for (size_t n = 0; n < spans.size(); ++n) {
                TSamples v;
                for (int32_t m = 0; m < 4; ++m)
                    for (int32_t c = 0; c < 3; ++c)
                        v[size_t(m * 3 + c)] = sample(spans[n].Source - 1 + m, c);
                sums[n].Add(weight, v);
            }
            for (size_t b = 0; b < beyond.size(); ++b) {
                const TPiece& px = Xp[beyond[b]];
                for (int32_t c = 0; c < 3; ++c) {
                    double line[4];
                    for (int32_t m = 0; m < 4; ++m)
                        line[m] = sample(px.Source - 1 + m, c);
                    beyondSum[b * 3 + size_t(c)] +=
                        weight * (Bicubic ? Cubic(line, px.Fraction)
                                          : (1 - px.Fraction) * line[1] + px.Fraction * line[2]);
                }
            }
            ResampleWork += int64_t(spans.size() + beyond.size()) + Sw;
        }
        size_t b = 0;
        for (size_t n = 0; n < spans.size(); ++n)
            for (size_t q = spans[n].First; q < spans[n].End; ++q) {
                const TPiece& px = Xp[q];
                double v[3];
                if (b < beyond.size() && beyond[b] == q) {
                    for (int32_t c = 0; c < 3; ++c)
                        v[c] = beyondSum[b * 3 + size_t(c)];
                    ++b;
                } else {
                    sums[n].Next(v);
                }
                if (px.Length != 0)
                    for (int32_t c = 0; c < 3; ++c)
                        Acc[size_t(px.Output) * 3 + size_t(c)] += px.Length * v[c];
                ++ResampleWork;
            }
        Done(Yp[k].Output);
        members.clear();
    }
}

// The width shrinks and the height grows: each piece of a source row (a fraction between four source
// rows) adds its interpolations down the columns to the output row, summed over every output column's
// pieces of source columns. Those sums are made once per source row (TSpanSum, over the fractions of
// that row's pieces), so that a piece costs the output's width, not the source's.
void QResampleAcrossColumns(const std::vector<TPiece>& Xp, const std::vector<TPiece>& Yp, size_t FirstRow,
                            int32_t EndRow, int32_t Dw, bool Bicubic,
                            std::array<std::vector<double>, 4>& Rows, int32_t J, const TRowLoad& Load,
                            std::vector<double>& Acc, const TRowDone& Done) {
    std::vector<TSpanSum> sums(static_cast<size_t>(Dw));
    std::vector<double> t;
    const auto sample = [&](int32_t R, int32_t X, int32_t C) {
        return Rows[size_t(R)][size_t(X + 1) * 3 + size_t(C)];
    };
    bool fresh = false;
    for (size_t k = FirstRow; k < Yp.size() && Yp[k].Output < EndRow; ++k) {
        const TPiece& py = Yp[k];
        if (!fresh) {
            // The fractions of this source row's pieces: up to the one that ends the row.
            t.clear();
            for (size_t q = k; q < Yp.size() && Yp[q].Output < EndRow; ++q) {
                if (Yp[q].Fraction <= 1) t.push_back(Yp[q].Fraction);
                if (!Yp[q].EndsOutput) break;
            }
            for (TSpanSum& sum : sums)
                sum.Reset(t.data(), t.size(), Bicubic);
            for (const TPiece& px : Xp) {
                TSamples v;
                for (int32_t m = 0; m < 4; ++m)
                    for (int32_t c = 0; c < 3; ++c)
                        v[size_t(m * 3 + c)] = sample(m, px.Source, c);
                sums[size_t(px.Output)].Add(px.Length, v);
            }
            ResampleWork += int64_t(Xp.size());
            fresh = true;
        }
        if (py.Fraction <= 1) {
            for (int32_t o = 0; o < Dw; ++o) {
                double v[3];
                sums[size_t(o)].Next(v);
                for (int32_t c = 0; c < 3; ++c)
                    Acc[size_t(o) * 3 + size_t(c)] += py.Length * v[c];
            }
            ResampleWork += Dw;
        } else {
            // Beyond the row's last fraction: each piece as it is.
            for (const TPiece& px : Xp)
                for (int32_t c = 0; c < 3; ++c) {
                    const double col[4] = {sample(0, px.Source, c), sample(1, px.Source, c),
                                           sample(2, px.Source, c), sample(3, px.Source, c)};
                    Acc[size_t(px.Output) * 3 + size_t(c)] +=
                        px.Length * py.Length *
                        (Bicubic ? Cubic(col, py.Fraction)
                                 : (1 - py.Fraction) * col[1] + py.Fraction * col[2]);
                }
            ResampleWork += int64_t(Xp.size());
        }
        if (py.EndsOutput) {
            Done(py.Output);
        } else {
            // The window of four rows moves down by one.
            ++J;
            std::rotate(Rows.begin(), Rows.begin() + 1, Rows.end());
            Load(Rows[3], J + 2);
            fresh = false;
        }
    }
}

} // namespace

void _PxQResample(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, int32_t Mode,
                  const TPxProgressEvent& OnProgress, TObject* Sender) {
    _PxQResampleWindow(Source, Dest, Mode, TPxResampleWindow{}, OnProgress, Sender);
}

void _PxQResampleWindow(TPxBaseBitmap* Source, TPxBaseBitmap* Dest, int32_t Mode,
                        const TPxResampleWindow& Window, const TPxProgressEvent& OnProgress,
                        TObject* Sender) {
    if (Source == nullptr || Dest == nullptr || Source == Dest) return;
    if (Source->GetPixelFormat() != px24RGB || Dest->GetBitCount() != 24) return;
    const int32_t sw = Source->GetWidth(), sh = Source->GetHeight(), dw = Dest->GetWidth(),
                  dh = Dest->GetHeight();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    const std::optional<TPxResampleWindow> win = ResolveWindow(Window, dw, dh);
    if (!win) return;
    const int32_t fw = win->Width, fh = win->Height, x0 = win->X, y0 = win->Y;
    const double xs = double(sw) / fw, ys = double(sh) / fh;
    const bool ix = xs < 1, iy = ys < 1;
    const bool bicubic = Mode == 1;
    // The pieces of the whole picture; only those of the window's columns and rows are worked out.
    std::vector<TPiece> xp = Pieces(sw, fw, xs);
    const std::vector<TPiece> yp = Pieces(sh, fh, ys);
    std::erase_if(xp, [&](const TPiece& P) { return P.Output < x0 || P.Output >= x0 + dw; });
    for (TPiece& p : xp)
        p.Output -= x0;
    size_t firstRow = 0;
    int32_t j = 0;
    while (firstRow < yp.size() && yp[firstRow].Output < y0) {
        if (!yp[firstRow].EndsOutput) ++j;
        ++firstRow;
    }

    // Four source rows around the current one (j - 1 .. j + 2), the nearest row standing in beyond the
    // edges; each row is widened by one pixel on the left and two on the right for the same reason.
    const size_t stride = size_t(sw) + 3;
    std::array<std::vector<double>, 4> rows;
    for (auto& r : rows)
        r.resize(stride * 3);
    std::vector<uint8_t> buf(size_t(sw) * 3);
    auto load = [&](std::vector<double>& R, int32_t Y) {
        Y = std::clamp(Y, 0, sh - 1);
        std::memcpy(buf.data(), Source->GetScanLine(Y), buf.size());
        for (int32_t x = -1; x <= sw + 1; ++x) {
            const int32_t sx = std::clamp(x, 0, sw - 1);
            for (int32_t c = 0; c < 3; ++c)
                R[size_t(x + 1) * 3 + size_t(c)] = buf[size_t(sx) * 3 + size_t(c)];
        }
    };
    for (int32_t m = 0; m < 4; ++m)
        load(rows[size_t(m)], j - 1 + m);
    // Sample of row R (0: j - 1 .. 3: j + 2) at column X (-1 .. sw + 1), channel C.
    auto S = [&](int32_t R, int32_t X, int32_t C) { return rows[size_t(R)][size_t(X + 1) * 3 + size_t(C)]; };

    std::vector<double> acc(size_t(dw) * 3, 0.0);
    std::vector<uint8_t> out(size_t(dw) * 3);
    const double area = xs * ys;
    int32_t done = 0;
    const auto writeRow = [&](int32_t Row) {
        for (size_t m = 0; m < out.size(); ++m)
            out[m] = uint8_t(blimit(int32_t(TruncLevel(acc[m] / area))));
        std::memcpy(Dest->GetScanLine(Row - y0), out.data(), out.size());
        std::fill(acc.begin(), acc.end(), 0.0);
        ++done;
        Progress(OnProgress, Sender, double(done) / dh * 100);
    };
    // The cross cases, where the walk of every source row's pieces along the other axis would cost the
    // source's height times the output's width (or the output's height times the source's width).
    if (ix && !iy && ys >= AcrossFrom) {
        QResampleAcrossRows(xp, yp, firstRow, y0 + dh, sw, sh, bicubic, load, acc, writeRow);
        return;
    }
    if (!ix && iy && xs >= AcrossFrom) {
        QResampleAcrossColumns(xp, yp, firstRow, y0 + dh, dw, bicubic, rows, j, load, acc, writeRow);
        return;
    }
    for (size_t k = firstRow; k < yp.size() && yp[k].Output < y0 + dh; ++k) {
        const TPiece& py = yp[k];
        const double fy = py.Fraction;
        for (const TPiece& px : xp) {
            const double a = px.Length * py.Length;
            if (a == 0) continue;
            const int32_t c0 = px.Source;
            const double fx = px.Fraction;
            double* o = acc.data() + size_t(px.Output) * 3;
            for (int32_t c = 0; c < 3; ++c) {
                double v;
                if (!ix && !iy) {
                    v = S(1, c0, c);
                } else if (!bicubic) {
                    if (ix && iy)
                        v = (1 - fy) * ((1 - fx) * S(1, c0, c) + fx * S(1, c0 + 1, c)) +
                            fy * ((1 - fx) * S(2, c0, c) + fx * S(2, c0 + 1, c));
                    else if (ix)
                        v = (1 - fx) * S(1, c0, c) + fx * S(1, c0 + 1, c);
                    else
                        v = (1 - fy) * S(1, c0, c) + fy * S(2, c0, c);
                } else {
                    double col[4];
                    if (ix && iy) {
                        for (int32_t r = 0; r < 4; ++r) {
                            double line[4];
                            for (int32_t m = 0; m < 4; ++m)
                                line[m] = S(r, c0 - 1 + m, c);
                            // The four row results are whole numbers before the cubic down the column.
                            col[r] = TruncLevel(Cubic(line, fx));
                        }
                        v = Cubic(col, fy);
                    } else if (ix) {
                        for (int32_t m = 0; m < 4; ++m)
                            col[m] = S(1, c0 - 1 + m, c);
                        v = Cubic(col, fx);
                    } else {
                        for (int32_t r = 0; r < 4; ++r)
                            col[r] = S(r, c0, c);
                        v = Cubic(col, fy);
                    }
                }
                o[c] += a * v;
            }
        }
        ResampleWork += int64_t(xp.size());
        if (py.EndsOutput) {
            writeRow(py.Output);
        } else {
            // The window of four rows moves down by one.
            ++j;
            std::rotate(rows.begin(), rows.begin() + 1, rows.end());
            load(rows[3], j + 2);
        }
    }
}

} // namespace Pximageproc
