// The image Fourier transform: planes built from a picture, filtered, shown and transformed back.
#include "imaging/core/pxfft.h"

#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxutils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The smallest power of two not below N.
int32_t CeilPow2(int32_t N) {
    int32_t s = 1;
    while (s < N)
        s *= 2;
    return s;
}

// Value stretched from the range to 0 .. 255 (0 for an empty range).
inline float Stretch(float Value, float Min, float Factor) {
    return (Value - Min) * Factor;
}

} // namespace

// fft takes its length from FN, so these tables must be built for FSize before any transform runs.
// FN also tells BuildFT whether the present tables can be reused.
void TPxFtImage::fftinit(int32_t N) {
    FN = N;
    FLogN = int32_t(System::Trunc(std::log(double(N)) / std::log(2.0) + 0.5));
    FSinTable.resize(size_t(N));
    for (int32_t i = 0; i < N; ++i)
        FSinTable[size_t(i)] = std::sin(2 * std::numbers::pi * i / N);
    FBitRev.resize(size_t(N));
    // Each index gets its FLogN low bits mirrored: for N = 8, index 3 (011) maps to 6 (110) and 1
    // (001) to 4 (100). fft uses the table both to pick angles and to sort its output.
    for (int32_t i = 0; i < N; ++i) {
        int32_t r = 0;
        for (int32_t b = 0; b < FLogN; ++b)
            if ((i >> b) & 1) r |= 1 << (FLogN - 1 - b);
        FBitRev[size_t(i)] = r;
    }
    FPow2.resize(size_t(FLogN) + 1);
    for (int32_t i = 0; i <= FLogN; ++i)
        FPow2[size_t(i)] = 1 << i;
}

// Works in place on FN real and FN imaginary values. Sign -1 is the forward direction and +1 the
// inverse; since both scale by 1 / sqrt(FN), one after the other gives back the input up to
// rounding.
void TPxFtImage::fft(float* Re, float* Im, float Sign) const {
    // The butterflies level by level: each block of a level depends only on its parent block, so this
    // visits them in an order the recursive formulation allows.
    for (int32_t d = 1; d <= FLogN; ++d) {
        const int32_t b = FPow2[size_t(FLogN - d)];
        for (int32_t p = 0; p < FN; p += 2 * b) {
            // The angle of a block comes from its bit-reversed position. For FN = 8 and b = 2, the
            // block at p = 4 has p / b = 2, which reverses to 2, a quarter turn.
            const int32_t k = FBitRev[size_t(p / b)];
            // The cosine is the sine a quarter turn on; a transform of two points has no quarter turn
            // in its table (N div 4 = 0) and works its cosine out itself.
            const float c = FN % 4 == 0 ? float(FSinTable[size_t((k + FN / 4) % FN)])
                                        : float(std::cos(2 * std::numbers::pi * k / FN));
            const float s = float(Sign * FSinTable[size_t(k)]);
            for (int32_t t = 0; t < b; ++t) {
                const int32_t u = p + t, v = p + t + b;
                // The turned lower value is worked out in full before anything is stored, and v is
                // written before u because both results need the old Re[u] and Im[u].
                const float wr = Re[v] * c - Im[v] * s;
                const float wi = Re[v] * s + Im[v] * c;
                Re[v] = Re[u] - wr;
                Im[v] = Im[u] - wi;
                Re[u] = Re[u] + wr;
                Im[u] = Im[u] + wi;
            }
        }
    }
    // The butterflies leave the results in bit-reversed order. Reversal is its own inverse, so a
    // pair is swapped only when i > j; swapping at both visits would undo it.
    for (int32_t i = 0; i < FN; ++i) {
        const int32_t j = FBitRev[size_t(i)];
        if (i > j) {
            std::swap(Re[i], Re[j]);
            std::swap(Im[i], Im[j]);
        }
    }
    const float scale = float(1 / std::sqrt(double(FN)));
    for (int32_t i = 0; i < FN; ++i) {
        Re[i] *= scale;
        Im[i] *= scale;
    }
}

void TPxFtImage::fft2d(TPlane& Plane, float Sign, TProgressRec& Progress) const {
    const size_t n = size_t(FSize), row = 2 * n;
    for (size_t y = 0; y < n; ++y)
        fft(Plane.data() + y * row, Plane.data() + y * row + n, Sign);
    // A column's values lie a whole row apart, while fft wants them contiguous, so each column is
    // copied into scratch, transformed there and written back.
    std::vector<float> scratch(row);
    for (size_t x = 0; x < n; ++x) {
        for (size_t y = 0; y < n; ++y) {
            scratch[y] = Plane[y * row + x];
            scratch[n + y] = Plane[y * row + n + x];
        }
        fft(scratch.data(), scratch.data() + n, Sign);
        for (size_t y = 0; y < n; ++y) {
            Plane[y * row + x] = scratch[y];
            Plane[y * row + n + x] = scratch[n + y];
        }
        // Value rises by one per finished plane, which keeps the percentage climbing across
        // planes. With n = 512, three planes, Value 1 and x = 128, the sum is 8.33 + 33.33,
        // reported as 41.
        if (Progress.OnProgress)
            Progress.OnProgress(Progress.Sender,
                                int32_t(System::Trunc(Progress.PerStep * double(x) +
                                                      Progress.PerStep * Progress.Value * double(n))));
    }
    ++Progress.Value;
}

// Reads FSize, FOffsetX and FOffsetY, so BuildFT sets these and the tables first. Only the real
// half of each row is filled from the picture; the imaginary half starts at 0.
TPxFtImage::TPlane TPxFtImage::fftx(TPxBitmap* Bitmap, int32_t Channel, TProgressRec& Progress) const {
    const size_t n = size_t(FSize), row = 2 * n;
    TPlane plane(n * row, 0.0f);
    // The picture centred on black: the padding stays 0.
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    float largest = 0;
    for (int32_t y = 0; y < h; ++y) {
        const auto* p = static_cast<const TRGB*>(Bitmap->GetScanLine(y));
        float* re = plane.data() + size_t(FOffsetY + y) * row + size_t(FOffsetX);
        for (int32_t x = 0; x < w; ++x) {
            const TRGB& c = p[x];
            const int32_t v = Channel == 0   ? c.b
                              : Channel == 1 ? c.g
                              : Channel == 2 ? c.r
                                             : Pximageproc::_RGBToGray(c);
            re[x] = float(v);
            largest = std::max(largest, re[x]);
        }
    }
    // Inputs divided by their maximum, so every channel is transformed from 0 .. 1.
    const float divisor = largest > 1 ? largest : 1;
    for (size_t y = 0; y < n; ++y)
        for (size_t x = 0; x < n; ++x)
            plane[y * row + x] /= divisor;
    // (-1)^(x + y) moves the zero frequency to the centre of the square.
    for (size_t y = 0; y < n; ++y)
        for (size_t x = (y & 1) ? 0 : 1; x < n; x += 2) {
            plane[y * row + x] = -plane[y * row + x];
            plane[y * row + n + x] = -plane[y * row + n + x];
        }
    fft2d(plane, -1.0f, Progress);
    return plane;
}

void TPxFtImage::FreeAll() {
    // Assigning a fresh vector gives the memory back, where clear() would keep the capacity.
    // Sizes, offsets and sine tables stay, so GetFTImage can still draw a black square.
    FRedPlane = TPlane();
    FGreenPlane = TPlane();
    FBluePlane = TPlane();
    FGrayPlane = TPlane();
    FImageType = pxitUnknown;
}

void TPxFtImage::Assign(const TPxFtImage* Source) {
    // Copying from itself must stop here, because FreeAll would destroy the planes before they are
    // copied.
    if (Source == nullptr || Source == this) return;
    FreeAll();
    FSize = Source->FSize;
    if (FSize >= 2) fftinit(FSize);
    FOffsetX = Source->FOffsetX;
    FOffsetY = Source->FOffsetY;
    FOrgWidth = Source->FOrgWidth;
    FOrgHeight = Source->FOrgHeight;
    FOnProgress = Source->FOnProgress;
    FImageType = Source->FImageType;
    FRedPlane = Source->FRedPlane;
    FGreenPlane = Source->FGreenPlane;
    FBluePlane = Source->FBluePlane;
    FGrayPlane = Source->FGrayPlane;
}

bool TPxFtImage::BuildFT(TPxBitmap* Bitmap, TPxFtImageType Type) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB) return false;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    // A single pixel would give a square of side 1, which has no butterflies to run.
    if (w < 1 || h < 1 || std::max(w, h) < 2 || std::max(w, h) > Pxfft::MaxSize) return false;
    // Nothing is released until every check has passed, which is how a refused picture leaves the
    // old planes in place.
    FreeAll();
    FImageType = Type;
    TProgressRec progress;
    progress.OnProgress = FOnProgress;
    progress.Sender = this;
    FOrgWidth = w;
    FOrgHeight = h;
    // A 300 x 200 picture gets a square of 512 with offsets 106 and 156. fftx reads the size and
    // offsets, so they are set before it runs.
    FSize = CeilPow2(std::max(w, h));
    FOffsetX = (FSize - w) / 2;
    FOffsetY = (FSize - h) / 2;
    if (FN != FSize) fftinit(FSize);
    if (Type == pxitRGB) {
        progress.PerStep = 100.0 / (3.0 * FSize);
        FRedPlane = fftx(Bitmap, 2, progress);
        FGreenPlane = fftx(Bitmap, 1, progress);
        FBluePlane = fftx(Bitmap, 0, progress);
    } else if (Type == pxitGrayscale) {
        progress.PerStep = 100.0 / FSize;
        FGrayPlane = fftx(Bitmap, 3, progress);
    }
    return true;
}

std::vector<TPxFtImage::TPlane*> TPxFtImage::Planes() {
    std::vector<TPlane*> r;
    for (TPlane* p : FImageType == pxitRGB ? std::vector<TPlane*>{&FRedPlane, &FGreenPlane, &FBluePlane}
                     : FImageType == pxitGrayscale ? std::vector<TPlane*>{&FGrayPlane}
                                                   : std::vector<TPlane*>{})
        if (!p->empty()) r.push_back(p);
    return r;
}

std::vector<const TPxFtImage::TPlane*> TPxFtImage::Planes() const {
    std::vector<const TPlane*> r;
    for (TPlane* p : const_cast<TPxFtImage*>(this)->Planes())
        r.push_back(p);
    return r;
}

namespace {

// One plane's spectrum bytes: ln(sqrt(|z|)) (0 for |z| = 0) stretched by the plane's own range.
std::vector<uint8_t> SpectrumBytes(const TPxFtImage::TPlane& Plane, size_t N) {
    std::vector<float> v(N * N);
    float lo = 1e20f, hi = -1e20f;
    for (size_t y = 0; y < N; ++y)
        for (size_t x = 0; x < N; ++x) {
            const float re = Plane[y * 2 * N + x], im = Plane[y * 2 * N + N + x];
            const float m = std::sqrt(re * re + im * im);
            // ln(sqrt(m)) is half of ln(m), so m = 10000 gives about 4.6 and m = 1 gives 0.
            // Magnitudes below 1 go negative, so a cell of 0 is not necessarily the darkest.
            const float l = m > 0 ? std::log(std::sqrt(m)) : 0.0f;
            v[y * N + x] = l;
            lo = std::min(lo, l);
            hi = std::max(hi, l);
        }
    if (lo > -1e-5f && lo < 1e-5f) lo = 0;
    // A flat plane has no range to divide by; factor 0 turns it black. With lo = -1 and hi = 4 the
    // factor is 51, and a value of 0 becomes byte 51.
    const float factor = hi == lo ? 0.0f : 255.0f / (hi - lo);
    std::vector<uint8_t> bytes(N * N);
    for (size_t i = 0; i < N * N; ++i)
        bytes[i] = uint8_t(std::clamp<int64_t>(System::Trunc(Stretch(v[i], lo, factor)), 0, 255));
    return bytes;
}

} // namespace

void TPxFtImage::GetFTImage(TPxBitmap* Bitmap) const {
    if (Bitmap == nullptr || FSize < 1) return;
    const size_t n = size_t(FSize);
    Bitmap->Allocate(FSize, FSize, px24RGB);
    std::vector<uint8_t> r, g, b;
    if (FImageType == pxitRGB && !FRedPlane.empty()) {
        r = SpectrumBytes(FRedPlane, n);
        g = SpectrumBytes(FGreenPlane, n);
        b = SpectrumBytes(FBluePlane, n);
    } else if (FImageType == pxitGrayscale && !FGrayPlane.empty()) {
        r = SpectrumBytes(FGrayPlane, n);
        g = r;
        b = r;
    }
    for (size_t y = 0; y < n; ++y) {
        auto* p = static_cast<TRGB*>(Bitmap->GetScanLine(int32_t(y)));
        for (size_t x = 0; x < n; ++x)
            p[x] = r.empty() ? TRGB{} : TRGB{b[y * n + x], g[y * n + x], r[y * n + x]};
    }
}

void TPxFtImage::BuildBitmap(TPxBitmap* Bitmap) const {
    if (Bitmap == nullptr || FOrgWidth < 1 || FOrgHeight < 1) return;
    const std::vector<const TPlane*> planes = Planes();
    Bitmap->Allocate(FOrgWidth, FOrgHeight, px24RGB);
    TProgressRec progress;
    progress.OnProgress = FOnProgress;
    progress.Sender = const_cast<TPxFtImage*>(this);
    progress.PerStep = planes.empty() ? 0 : 100.0 / (double(planes.size()) * FSize);
    const size_t n = size_t(FSize), row = 2 * n;
    // Channel bytes of each plane, red first (or grey), over the picture's own part of the square.
    std::vector<std::vector<uint8_t>> channels;
    for (const TPlane* src : planes) {
        // The inverse runs in place, so it works on a copy; the stored spectrum stays as it is and
        // can be filtered or drawn again.
        TPlane plane = *src;
        fft2d(plane, 1.0f, progress);
        // Magnitudes of the real parts (which also undoes the centring sign), stretched over the square.
        float lo = std::fabs(plane[0]), hi = lo;
        for (size_t y = 0; y < n; ++y)
            for (size_t x = 0; x < n; ++x) {
                float& v = plane[y * row + x];
                v = std::fabs(v);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        // The range comes from the whole square, padding included, and fftx divided by the
        // channel's maximum, so absolute brightness is not restored. In an unfiltered padded
        // picture whose channel peaks at 100, a value of 50 returns as 0.5 and becomes about 127.
        const float factor = hi == lo ? 0.0f : 255.0f / (hi - lo);
        std::vector<uint8_t> bytes(size_t(FOrgWidth) * size_t(FOrgHeight));
        for (int32_t y = 0; y < FOrgHeight; ++y)
            for (int32_t x = 0; x < FOrgWidth; ++x) {
                const float v = plane[size_t(FOffsetY + y) * row + size_t(FOffsetX + x)];
                bytes[size_t(y) * size_t(FOrgWidth) + size_t(x)] =
                    uint8_t(std::clamp<int64_t>(System::Trunc(Stretch(v, lo, factor)), 0, 255));
            }
        channels.push_back(std::move(bytes));
    }
    for (int32_t y = 0; y < FOrgHeight; ++y) {
        auto* p = static_cast<TRGB*>(Bitmap->GetScanLine(y));
        for (int32_t x = 0; x < FOrgWidth; ++x) {
            const size_t i = size_t(y) * size_t(FOrgWidth) + size_t(x);
            // Planes come red first while TRGB is filled blue first, hence the reversed indices.
            if (channels.size() == 3)
                p[x] = TRGB{channels[2][i], channels[1][i], channels[0][i]};
            else if (channels.size() == 1)
                p[x] = TRGB{channels[0][i], channels[0][i], channels[0][i]};
            else
                p[x] = TRGB{};
        }
    }
}

template <typename Pred> void TPxFtImage::ClearWhere(Pred P) {
    const size_t n = size_t(FSize), row = 2 * n;
    for (TPlane* plane : Planes())
        for (size_t y = 0; y < n; ++y)
            for (size_t x = 0; x < n; ++x)
                if (P(int32_t(x), int32_t(y))) {
                    (*plane)[y * row + x] = 0;
                    (*plane)[y * row + n + x] = 0;
                }
}

namespace {

int32_t CentreDistance(int32_t X, int32_t Y, int32_t C) {
    // Truncation widens a radius to its whole ring: a cell 3 across and 2 down lies 3.6 away and
    // counts as 3, so HiPass(3) clears it and LoPass(3) keeps it.
    const double dx = X - C, dy = Y - C;
    return int32_t(System::Trunc(std::sqrt(dx * dx + dy * dy)));
}

} // namespace

void TPxFtImage::HiPass(int32_t Radius) {
    const int32_t c = FSize / 2;
    ClearWhere([c, Radius](int32_t x, int32_t y) { return CentreDistance(x, y, c) <= Radius; });
}

// The exact complement of HiPass: for the same Radius, a cell is cleared by one of the two and
// kept by the other. A negative Radius empties the planes here and changes nothing there.
void TPxFtImage::LoPass(int32_t Radius) {
    const int32_t c = FSize / 2;
    ClearWhere([c, Radius](int32_t x, int32_t y) { return CentreDistance(x, y, c) > Radius; });
}

// The spectrum of a real picture is mirrored about the centre, cell (x, y) pairing with (FSize -
// x, FSize - y). Clearing one side only can leave an imaginary part after the inverse, which
// BuildBitmap does not read.
void TPxFtImage::ClearZone(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x2 < x1 || y2 < y1) return;
    ClearWhere([=](int32_t x, int32_t y) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; });
}

// The pointers lead straight into the planes, so writing through them edits the spectrum. They go
// stale once BuildFT, Assign or FreeAll replaces the planes.
TPxComplexImage TPxFtImage::GetComplexImage(int32_t x, int32_t y) {
    TPxComplexImage r;
    if (x < 0 || y < 0 || x >= FSize || y >= FSize) return r;
    const size_t n = size_t(FSize), re = size_t(y) * 2 * n + size_t(x), im = re + n;
    auto cell = [&](TPlane& p, float*& Re, float*& Im) {
        if (p.empty()) return;
        Re = p.data() + re;
        Im = p.data() + im;
    };
    if (FImageType == pxitRGB) {
        cell(FRedPlane, r.RedRe, r.RedIm);
        cell(FGreenPlane, r.GreenRe, r.GreenIm);
        cell(FBluePlane, r.BlueRe, r.BlueIm);
    } else if (FImageType == pxitGrayscale) {
        cell(FGrayPlane, r.GrayRe, r.GrayIm);
    }
    return r;
}
