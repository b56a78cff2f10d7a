// Geometric distortions: a glass lens over an ellipse of the picture, and ripples spreading from the
// centre.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_effects.h"
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Pximageproc {

namespace {

using Internal::ArcCos;
using Internal::ArcSin;
using Internal::Tan;

// Where a ray through the point X of one axis of the lens comes from: the lens surface is the ellipsoid
// of semi-axes a, b and min(a, b), Z its height over the point, N the refraction index.
long double Refract(long double X, long double Z, long double N) {
    constexpr long double HalfPi = std::numbers::pi_v<long double> / 2;
    // X / sqrt(X² + Z²) is the cosine of the angle between the axis and the line to the surface
    // point, so theta1 is that line's tilt from the vertical. It carries the sign of X, which
    // keeps the two halves of the lens symmetrical.
    const long double alpha = ArcCos(X / std::sqrt(X * X + Z * Z));
    const long double theta1 = HalfPi - alpha;
    const long double theta2 = ArcSin(std::sin(theta1) / N);
    // With N = 1 both tilts are equal and X comes back unchanged. A larger N pulls the point
    // towards the centre, which magnifies: X = Z = 1 and N = 2 give tilts of 45 and about 20.7
    // degrees and a result near 0.55.
    return X - Tan(HalfPi - alpha - theta2) * Z;
}

// A position relative to the lens centre, with Y growing upwards.
struct TLensPoint {
    long double X, Y;
};

// Needs a point strictly inside the ellipse, as the square root would otherwise get a negative
// value. Both axes are refracted separately over the same height z.
TLensPoint Project(long double X, long double Y, long double A, long double B, long double N) {
    const long double c = std::min(A, B);
    const long double z = std::sqrt((1 - X * X / (A * A) - Y * Y / (B * B)) * c * c);
    return {Refract(X, z, N), Refract(Y, z, N)};
}

// Base + Trunc(Offset), held inside 0 .. Size - 1 (a point the projection cannot place keeps Base).
int32_t SourceIndex(int32_t Base, long double Offset, int32_t Size) {
    if (!std::isfinite(Offset)) return Base;
    const long double v = Base + std::trunc(std::clamp(Offset, -1e9L, 1e9L));
    return int32_t(std::clamp(v, 0.0L, Size - 1.0L));
}

} // namespace

void _lens(TPxBitmap* Bitmap, int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction,
           TProgressRec& Progress) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB) return;
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    if (W <= 0 || H <= 0) return;
    // In 64 bits: a centre and size near the 32-bit limits reach beyond them.
    auto edge = [](int64_t V, int32_t Size) { return int32_t(std::clamp<int64_t>(V, 0, Size - 1)); };
    // The edges are clamped before the ellipse is sized, so a lens reaching over the border is
    // fitted into what remains. With W = 100, cx = 10 and Width = 40, left is 0 and right is 30,
    // giving a half axis of 15 centred on 15. Right and bottom are exclusive.
    const int32_t left = edge(int64_t(cx) - Width / 2, W), right = edge(int64_t(cx) + Width / 2, W);
    const int32_t top = edge(int64_t(cy) - Height / 2, H), bottom = edge(int64_t(cy) + Height / 2, H);
    const int32_t ww = right - left, hh = bottom - top;
    if (ww <= 0 || hh <= 0) return;
    // An index below 1 is raised to 1, which bends nothing; it also keeps the argument of the arc
    // sine within -1 .. 1.
    const long double n = Refraction < 1 ? 1.0L : Refraction;
    const long double a = ww / 2.0L, b = hh / 2.0L;
    const Internal::TPackedPixels src = Internal::ReadPacked(Bitmap, 3);
    auto pixel = [&src](int32_t x, int32_t y) { return reinterpret_cast<const TRGB*>(src.Row(y))[x]; };
    // The result column by column, as the progress counts columns.
    std::vector<TRGB> result(size_t(ww) * size_t(hh));
    for (int32_t c = 0; c < ww; ++c) {
        // Offsets are taken at pixel centres: four columns give -1.5, -0.5, 0.5 and 1.5. dy is
        // mirrored so that the top row is positive.
        const long double dx = c - a + 0.5L;
        for (int32_t r = 0; r < hh; ++r) {
            const long double dy = -(r - b) - 0.5L;
            TRGB& out = result[size_t(r) * size_t(ww) + size_t(c)];
            // The strict comparison is what keeps the root in Project above zero; corners outside
            // the ellipse are copied unchanged.
            if (b * b - b * b * dx * dx / (a * a) > dy * dy) {
                const TLensPoint p = Project(dx, dy, a, b, n);
                // Adding a and b turns centre offsets back into box offsets. With n = 1, column 5
                // gives 5.5, truncated to 5, so each pixel finds itself.
                out = pixel(SourceIndex(left, p.X + a, W), SourceIndex(top, -p.Y + b, H));
            } else {
                out = pixel(left + c, top + r);
            }
        }
        // The extra 0.5 in the divisor keeps the report below 100: four columns give 22, 44, 66
        // and 88.
        if (Progress.OnProgress)
            Progress.OnProgress(Progress.Sender, int32_t(System::Trunc((c + 1) * 100 / (ww + 0.5))));
        // An aborted lens leaves the picture as it was.
        if (Progress.IsAborting()) return;
    }
    for (int32_t r = 0; r < hh; ++r)
        std::copy_n(result.begin() + ptrdiff_t(r) * ww, ww,
                    static_cast<TRGB*>(Bitmap->GetScanLine(top + r)) + left);
}

void _wave(TPxBitmap* Bitmap, int32_t Amplitude, int32_t Wavelength, int32_t Phase, bool Reflective,
           TProgressRec& Progress) {
    // A zero wavelength would divide by zero below, and a zero amplitude is treated as nothing to
    // do.
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB || Amplitude == 0 || Wavelength == 0) return;
    const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
    if (W <= 0 || H <= 0) return;
    const Internal::TPackedPixels src = Internal::ReadPacked(Bitmap, 3);
    Internal::TPackedPixels dst = src;
    // Rows counted upwards: v = 0 is the bottom row. A neighbour outside the picture counts as black.
    auto sample = [&](int32_t x, int32_t v) -> TRGB {
        if (x < 0 || x >= W || v < 0 || v >= H) return TRGB{};
        return reinterpret_cast<const TRGB*>(src.Row(H - 1 - v))[x];
    };
    const double cx = (W - 1) / 2.0, cy = (H - 1) / 2.0, hx = W / 2.0, hy = H / 2.0;
    // The shorter side is stretched to match the longer one, so the ripples become ellipses in the
    // picture's proportions. At 200 x 100, sy is 2 and vertical distances count double; the
    // division by sx and sy further down undoes this.
    const double sx = hx < hy ? hy / hx : 1, sy = hx > hy ? hx / hy : 1;
    // A full sine period spans two wavelengths: Wavelength 10 puts zero crossings 10 apart and
    // repeats after 20, measured in stretched distance.
    const double L = 2.0 * Wavelength, phi = Phase * std::numbers::pi / 180;
    for (int32_t v = 0; v < H; ++v) {
        auto* out = reinterpret_cast<TRGB*>(dst.Row(H - 1 - v));
        for (int32_t x = 0; x < W; ++x) {
            const double dx = (x - cx) * sx, dv = (v - cy) * sy;
            const double s = std::sin(std::sqrt(dx * dx + dv * dv) / L * 2 * std::numbers::pi + phi);
            double nx, nv;
            if (Reflective) {
                // Here the wave scales the offset from the centre: a factor of 0 samples the
                // centre itself, a factor of 1 the pixel's own place.
                const double m = Amplitude * std::fabs(s);
                nx = m * dx / sx + cx;
                nv = m * dv / sy + cy;
            } else {
                // Here the wave is a shift added equally to both axes, so pixels move along a
                // diagonal rather than away from the centre.
                const double m = Amplitude * s;
                nx = (m + dx) / sx + cx;
                nv = (m + dv) / sy + cy;
            }
            const double tx = std::trunc(nx), tv = std::trunc(nv);
            // Clamping happens while the value is still a double, since converting one outside the
            // 32-bit range is undefined. The limit W - 2 leaves room for the neighbour at xi + 1.
            const int32_t xi = ilimit(int32_t(std::clamp(tx, -1.0, double(W))), 0, W - 2);
            const int32_t vi = ilimit(int32_t(std::clamp(tv, -1.0, double(H))), 0, H - 2);
            double fx = nx - tx, fv = nv - tv;
            if (fx < 0) fx += 1;
            if (fv < 0) fv += 1;
            const TRGB s00 = sample(xi, vi), s10 = sample(xi + 1, vi);
            const TRGB s01 = sample(xi, vi + 1), s11 = sample(xi + 1, vi + 1);
            // Blends one channel across x in the lower and upper row, then between the rows: 100
            // and 200 with fx = 0.25 give 125.
            auto mix = [&](uint8_t TRGB::*Ch) {
                const double lo = (1 - fx) * (s00.*Ch) + fx * (s10.*Ch);
                const double hi = (1 - fx) * (s01.*Ch) + fx * (s11.*Ch);
                return uint8_t(std::clamp(std::trunc((1 - fv) * lo + fv * hi), 0.0, 255.0));
            };
            out[x] = TRGB{mix(&TRGB::b), mix(&TRGB::g), mix(&TRGB::r)};
        }
        if (Progress.OnProgress) Progress.OnProgress(Progress.Sender, int32_t(System::Trunc(v * 100.0 / H)));
        if (Progress.IsAborting()) return;
    }
    // The bitmap is first written here, so an abort in the loop leaves it untouched.
    Internal::WritePacked(dst, Bitmap);
}

} // namespace Pximageproc

namespace {

// Each run builds its own record, with the component as the sender its progress handler sees.
TProgressRec ProgressOf(TPxImageProc& Proc) {
    TProgressRec p;
    p.OnProgress = Proc.GetOnProgress();
    p.Sender = &Proc;
    return p;
}

} // namespace

// The rectangle passed to the callback is ignored: cx and cy count in B's own pixels, and _lens
// does the clipping.
void TPxImageProc::Lens(int32_t cx, int32_t cy, int32_t Width, int32_t Height, double Refraction) {
    RunOperation("Lens", TPxOperationChecks{px24RGB, false},
                 [&](TPxBitmap* B, int32_t, int32_t, int32_t, int32_t) {
                     TProgressRec progress = ProgressOf(*this);
                     Pximageproc::_lens(B, cx, cy, Width, Height, Refraction, progress);
                 });
}

// Ripples cover the whole of B and spread from its centre, whatever rectangle the callback
// receives.
void TPxImageProc::Wave(int32_t Amplitude, int32_t Wavelength, int32_t Phase, bool Reflective) {
    RunOperation("Wave", TPxOperationChecks{px24RGB, false},
                 [&](TPxBitmap* B, int32_t, int32_t, int32_t, int32_t) {
                     TProgressRec progress = ProgressOf(*this);
                     Pximageproc::_wave(B, Amplitude, Wavelength, Phase, Reflective, progress);
                 });
}
