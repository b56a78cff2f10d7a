// Rotation by any angle: three shears (optionally blended) for 24-bit and 8-bit grey pictures, nearest
// pixels for 1-bit and palette pictures, and the processing component's Rotate, which picks between
// them and the interpolating rotation.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_geometry.h"
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pximageproc_routines.h"

#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace Pximageproc {

using namespace Internal;

namespace {

// Weights are in 4096ths.
constexpr int32_t One = 4096;

// Round((P F + Q (4096 - F)) / 4096), halves to even, clamped to a byte: the previous pixel P weighs
// F, the current one Q the rest. F may be negative (a slight sharpening). No half is added before the
// rounding: that would lift every blend by half a level, and odd levels of a flat area by one.
inline uint8_t Blend(int32_t P, int32_t Q, int32_t F) {
    const int32_t n = P * F + Q * (One - F);
    int32_t q = n >= 0 ? n / One : -((-n + One - 1) / One);
    const int32_t r = n - q * One;
    if (r > One / 2 || (r == One / 2 && (q & 1) != 0)) ++q;
    return uint8_t(std::clamp(q, 0, 255));
}

template <int N> inline void Put(uint8_t* D, const uint8_t* P, const uint8_t* Q, int32_t F, bool AntiAlias) {
    if (!AntiAlias) {
        std::memcpy(D, Q, N);
        return;
    }
    for (int c = 0; c < N; ++c)
        D[c] = Blend(P[c], Q[c], F);
}

template <int N> void FillPixels(uint8_t* D, int32_t Count, const uint8_t* Bg) {
    for (int32_t i = 0; i < Count; ++i, D += N)
        std::memcpy(D, Bg, N);
}

// The sizes of the three shears of a W x H picture by Theta radians (|Theta| <= 45 degrees).
struct TShearPlan {
    int32_t W, H, W1, d1, Hs, d2, H2, W3;
    double T, S;
    bool Positive;
};

TShearPlan PlanShears(int32_t W, int32_t H, double Theta) {
    TShearPlan p{};
    p.W = W;
    p.H = H;
    p.Positive = Theta > 0;
    p.T = std::abs(std::sin(Theta / 2) / std::cos(Theta / 2));
    p.S = std::abs(std::sin(Theta));
    p.W1 = int32_t(System::Round(H * p.T + W + 1));
    p.d1 = int32_t(System::Round((p.W1 - W) * p.S));
    p.Hs = int32_t(System::Round(p.W1 * p.S + H + 1));
    p.d2 = int32_t(System::Round((p.Hs - H - p.d1) * p.T));
    p.H2 = p.Hs - 2 * p.d1;
    p.W3 = int32_t(System::Round(p.H2 * p.T + p.W1 + 1 - 2 * p.d2));
    return p;
}

struct TShearProgress {
    const TPxProgressEvent& OnProgress;
    TObject* Sender;
    double k;
    void operator()(int32_t Step) const {
        if (OnProgress) OnProgress(Sender, int32_t(System::Trunc(Step * k)));
    }
};

// Rows of a picture by index: a packed buffer's, or a bitmap's own scan lines (one at a time).
using TRowAt = std::function<uint8_t*(int32_t Y)>;

TRowAt RowsOf(TPackedPixels& Pixels) {
    return [&Pixels](int32_t Y) { return Pixels.Row(Y); };
}
TRowAt RowsOf(TPxBitmap* Bitmap) {
    return [Bitmap](int32_t Y) { return static_cast<uint8_t*>(Bitmap->GetScanLine(Y)); };
}

// One shear along rows: row y (SrcWidth pixels) moves to Offset(y) in a row of DstWidth; the first
// shear takes its fraction by truncation, the third by rounding. Each source row is read before its
// destination row is asked for, so both may be scan lines of bitmaps kept in files.
template <int N, typename TOffset>
void ShearRows(const TRowAt& SrcRow, int32_t SrcWidth, int32_t Rows, const TRowAt& DstRow, int32_t DstWidth,
               TOffset Offset, bool TruncFraction, int32_t Shift, bool AntiAlias, const uint8_t* Bg,
               const TShearProgress& Progress, int32_t ProgressBase) {
    std::vector<uint8_t> src(size_t(SrcWidth) * N), dst(size_t(DstWidth) * N);
    for (int32_t y = 0; y < Rows; ++y) {
        const double offset = Offset(y);
        int32_t n = int32_t(System::Round(offset));
        const double frac = (offset - n) * One;
        const int32_t f = int32_t(TruncFraction ? System::Trunc(frac) : System::Round(frac));
        n -= Shift;
        std::memcpy(src.data(), SrcRow(y), src.size());
        uint8_t* d = dst.data();
        FillPixels<N>(d, DstWidth, Bg);
        const uint8_t* s = src.data();
        const uint8_t* p = Bg;
        // Only the pixels that land inside the row are written, and only they become the previous one.
        const int32_t first = std::max(0, -n), last = std::min(SrcWidth, DstWidth - n);
        s += size_t(first) * N;
        for (int32_t x = first; x < last; ++x, s += N) {
            Put<N>(d + size_t(n + x) * N, p, s, f, AntiAlias);
            p = s;
        }
        if (AntiAlias && f > 0 && n + SrcWidth >= 0 && n + SrcWidth < DstWidth)
            Put<N>(d + size_t(n + SrcWidth) * N, p, Bg, f, true);
        std::memcpy(DstRow(y), dst.data(), dst.size());
        Progress(ProgressBase + y);
    }
}

// The second shear, along columns, from the W1 x H buffer into a W1 x H2 one. Every column moves by its
// own offset; the columns are walked together, row by row, so that reads and writes stay close in
// memory. Each column keeps its own previous pixel, which advances only on rows written.
template <int N>
void ShearColumns(const TPackedPixels& Src, TPackedPixels& Dst, const TShearPlan& Plan, bool AntiAlias,
                  const uint8_t* Bg, const TShearProgress& Progress) {
    const int32_t w = Src.Width;
    std::vector<int32_t> n(static_cast<size_t>(w)), f(static_cast<size_t>(w));
    std::vector<const uint8_t*> p(static_cast<size_t>(w), Bg);
    for (int32_t x = 0; x < w; ++x) {
        const double offset = Plan.Positive ? (Plan.W1 - x) * Plan.S : x * Plan.S;
        const int32_t r = int32_t(System::Round(offset));
        f[size_t(x)] = int32_t(System::Round((offset - r) * One));
        n[size_t(x)] = r - Plan.d1;
    }
    FillPixels<N>(Dst.Data.data(), Dst.Width * Dst.Height, Bg);
    for (int32_t y = 0; y < Src.Height; ++y) {
        const uint8_t* s = Src.Row(y);
        for (int32_t x = 0; x < w; ++x, s += N) {
            const int32_t t = n[size_t(x)] + y;
            if (t < 0 || t >= Dst.Height) continue;
            Put<N>(Dst.Row(t) + size_t(x) * N, p[size_t(x)], s, f[size_t(x)], AntiAlias);
            p[size_t(x)] = s;
        }
        // Progress as if the columns were done one after the other.
        Progress(Plan.H + int32_t(int64_t(y + 1) * w / Src.Height) - 1);
    }
    if (!AntiAlias) return;
    for (int32_t x = 0; x < w; ++x) {
        const int32_t t = n[size_t(x)] + Src.Height;
        if (f[size_t(x)] > 0 && t >= 0 && t < Dst.Height)
            Put<N>(Dst.Row(t) + size_t(x) * N, p[size_t(x)], Bg, f[size_t(x)], true);
    }
}

TPackedPixels Buffer(int32_t W, int32_t H, int32_t Bytes) {
    TPackedPixels b;
    b.Width = W;
    b.Height = H;
    b.Bytes = Bytes;
    b.Data.resize(size_t(W) * size_t(H) * size_t(Bytes));
    return b;
}

// Allocates the bitmap anew in its own format and palette, then lets Fill write its rows.
void Reshape(TPxBitmap* Bitmap, int32_t W, int32_t H, const std::function<void()>& Fill) {
    std::vector<TRGB> palette(size_t(Bitmap->GetPaletteCount()));
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = Bitmap->GetPalette(int32_t(i));
    Bitmap->Allocate(W, H, Bitmap->GetPixelFormat());
    for (size_t i = 0; i < palette.size(); ++i)
        Bitmap->SetPalette(int32_t(i), palette[i]);
    Fill();
}

void Store(const TPackedPixels& Pixels, TPxBitmap* Bitmap) {
    Reshape(Bitmap, Pixels.Width, Pixels.Height, [&] { WritePacked(Pixels, Bitmap); });
}

// Shears the work picture (the bitmap itself when Work is null) into the bitmap.
template <int N>
void Shear(TPxBitmap* Bitmap, TPackedPixels* Work, double Degrees, bool AntiAlias, const uint8_t* Bg,
           const TPxProgressEvent& OnProgress, TObject* Sender) {
    const int32_t w = Work ? Work->Width : Bitmap->GetWidth(), h = Work ? Work->Height : Bitmap->GetHeight();
    const TShearPlan plan = PlanShears(w, h, Degrees * std::numbers::pi / 180);
    if (plan.W1 < 1 || plan.H2 < 1 || plan.W3 < 1) return;
    const TShearProgress progress{OnProgress, Sender, 100.0 / (plan.H + plan.W1 + plan.H2)};
    TPackedPixels first = Buffer(plan.W1, plan.H, N);
    ShearRows<N>(
        Work ? RowsOf(*Work) : RowsOf(Bitmap), w, h, RowsOf(first), plan.W1,
        [&](int32_t y) { return plan.Positive ? y * plan.T : (plan.H - y) * plan.T; }, true, 0, AntiAlias, Bg,
        progress, 0);
    if (Work) *Work = TPackedPixels();
    TPackedPixels second = Buffer(plan.W1, plan.H2, N);
    ShearColumns<N>(first, second, plan, AntiAlias, Bg, progress);
    first = TPackedPixels();
    Reshape(Bitmap, plan.W3, plan.H2, [&] {
        ShearRows<N>(
            RowsOf(second), plan.W1, plan.H2, RowsOf(Bitmap), plan.W3,
            [&](int32_t y) { return plan.Positive ? y * plan.T : (plan.H2 - y) * plan.T; }, false, plan.d2,
            AntiAlias, Bg, progress, plan.H + plan.W1);
    });
}

// Angle in thousandths of a degree, reduced to a turn (the sign kept), then quarter turns until what
// is left lies within -45 .. 45 degrees; that rest is sheared.
template <int N>
void RotateByShears(TPxBitmap* Bitmap, double Angle, bool AntiAlias, const uint8_t* Bg,
                    const TPxProgressEvent& OnProgress, TObject* Sender) {
    // An angle whose thousandths would not fit 64 bits is reduced to a turn first (exactly, the sign
    // kept); below that the thousandths of the angle as it stands decide.
    const double angle = std::fabs(Angle) < 1e12 ? Angle : std::fmod(Angle, 360.0);
    double c = double(int64_t(System::Trunc(angle * 1000)) % 360000) / 1000;
    if (c >= -45 && c <= 45) {
        if (c != 0) Shear<N>(Bitmap, nullptr, c, AntiAlias, Bg, OnProgress, Sender);
        return;
    }
    TPackedPixels work = ReadPacked(Bitmap, N);
    for (; c > 45; c -= 90)
        work = TurnPacked(work, false);
    for (; c < -45; c += 90)
        work = TurnPacked(work, true);
    if (c == 0)
        Store(work, Bitmap);
    else
        Shear<N>(Bitmap, &work, c, AntiAlias, Bg, OnProgress, Sender);
}

bool Usable(TPxBitmap* Bitmap) {
    return Bitmap != nullptr && Bitmap->GetWidth() > 0 && Bitmap->GetHeight() > 0;
}

// A 1-bit picture as one byte (0 or 1) per pixel, and back.
TPackedPixels UnpackBits(TPxBitmap* Bitmap) {
    TPackedPixels p;
    p.Width = Bitmap->GetWidth();
    p.Height = Bitmap->GetHeight();
    p.Bytes = 1;
    p.Data.resize(size_t(p.Width) * size_t(p.Height));
    for (int32_t y = 0; y < p.Height; ++y) {
        const auto* s = static_cast<const uint8_t*>(Bitmap->GetScanLine(y));
        uint8_t* d = p.Row(y);
        for (int32_t x = 0; x < p.Width; ++x)
            d[x] = _GetPixelbw(s, x) != 0 ? 1 : 0;
    }
    return p;
}

void PackBits(const TPackedPixels& Pixels, TPxBitmap* Bitmap) {
    Bitmap->Allocate(Pixels.Width, Pixels.Height, px1g);
    const int32_t rowLen = Bitmap->GetRowLen();
    std::vector<uint8_t> row(static_cast<size_t>(rowLen));
    for (int32_t y = 0; y < Pixels.Height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        const uint8_t* s = Pixels.Row(y);
        for (int32_t x = 0; x < Pixels.Width; ++x)
            if (s[x] != 0) row[size_t(x >> 3)] = uint8_t(row[size_t(x >> 3)] | (0x80 >> (x & 7)));
        std::memcpy(Bitmap->GetScanLine(y), row.data(), size_t(rowLen));
    }
}

// Nearest-pixel rotation of one byte per pixel; exact turns for 90, -90, 270, 180 and -180. The cosine
// and sine are cut to four decimals, as the sizes derived from them are.
TPackedPixels NearestRotate(const TPackedPixels& Src, double Angle, uint8_t Bg, TProgressRec* Progress) {
    if (Angle == 90) return TurnPacked(Src, false);
    if (Angle == -90 || Angle == 270) return TurnPacked(Src, true);
    if (Angle == 180 || Angle == -180) {
        TPackedPixels r = Src;
        std::reverse(r.Data.begin(), r.Data.end());
        return r;
    }
    const int32_t w = Src.Width, h = Src.Height;
    const double b = -Angle / 57.29577951308232;
    const double cs = System::Trunc(std::cos(b) * 10000) / 10000.0;
    const double sn = System::Trunc(std::sin(b) * 10000) / 10000.0;
    TPackedPixels r;
    r.Width = std::max<int32_t>(1, int32_t(System::Trunc(std::abs(w * cs) + std::abs(h * sn))));
    r.Height = std::max<int32_t>(1, int32_t(System::Trunc(std::abs(sn * w) + std::abs(cs * h))));
    r.Bytes = 1;
    r.Data.resize(size_t(r.Width) * size_t(r.Height));
    std::vector<int32_t> px(size_t(r.Width)), py(size_t(r.Width));
    for (int32_t j = 0; j < r.Width; ++j) {
        const double dx = j - (r.Width / 2.0 - 0.5);
        px[size_t(j)] = int32_t(System::Trunc(cs * dx));
        py[size_t(j)] = int32_t(System::Trunc(-sn * dx));
    }
    for (int32_t i = 0; i < r.Height; ++i) {
        const double dy = i - (r.Height / 2.0 - 0.5);
        const int32_t bx = int32_t(System::Trunc((w / 2.0 - 0.5) + sn * dy));
        const int32_t by = int32_t(System::Trunc((h / 2.0 - 0.5) + cs * dy));
        uint8_t* d = r.Row(i);
        for (int32_t j = 0; j < r.Width; ++j) {
            const int32_t sx = bx + px[size_t(j)], sy = by + py[size_t(j)];
            d[j] = sx >= 0 && sx < w && sy >= 0 && sy < h ? Src.Row(sy)[sx] : Bg;
        }
        if (Progress != nullptr && Progress->OnProgress)
            Progress->OnProgress(Progress->Sender, int32_t(System::Trunc(i * 100.0 / r.Height)));
    }
    return r;
}

} // namespace

void _RotateEx(TPxBitmap* Bitmap, double Angle, bool AntiAlias, const TRGB& Background,
               const TPxProgressEvent& OnProgress, TObject* Sender) {
    if (Angle == 0 || !std::isfinite(Angle) || !Usable(Bitmap)) return;
    switch (Bitmap->GetPixelFormat()) {
    case px24RGB: {
        const uint8_t bg[3] = {Background.b, Background.g, Background.r};
        RotateByShears<3>(Bitmap, Angle, AntiAlias, bg, OnProgress, Sender);
        break;
    }
    case px1g: {
        TProgressRec progress;
        progress.OnProgress = OnProgress;
        progress.Sender = Sender;
        const bool white = Background.r != 0 && Background.g != 0 && Background.b != 0;
        _rotate1bitEx(Bitmap, Angle, white ? 1 : 0, progress);
        break;
    }
    case px8g:
        _RotateEx8(Bitmap, Angle, AntiAlias, uint8_t(_RGBToGray(Background)), OnProgress, Sender);
        break;
    case px8p:
        // Palette indexes are never blended; the background is the closest palette entry.
        _rotate8bit(Bitmap, Angle, uint8_t(FillValueOf(Bitmap, TRGB2TColor(Background))));
        break;
    default:
        break;
    }
}

void _RotateEx8(TPxBitmap* Bitmap, double Angle, bool AntiAlias, uint8_t Background,
                const TPxProgressEvent& OnProgress, TObject* Sender) {
    if (Angle == 0 || !std::isfinite(Angle) || !Usable(Bitmap)) return;
    const TPxPixelFormat f = Bitmap->GetPixelFormat();
    if (f != px8g && f != px8p) return;
    RotateByShears<1>(Bitmap, Angle, AntiAlias && f == px8g, &Background, OnProgress, Sender);
}

void _rotate1bitEx(TPxBitmap* Bitmap, double Angle, int32_t Background, TProgressRec& Progress) {
    if (!Usable(Bitmap) || Bitmap->GetPixelFormat() != px1g || !std::isfinite(Angle)) return;
    PackBits(NearestRotate(UnpackBits(Bitmap), Angle, Background != 0 ? 1 : 0, &Progress), Bitmap);
}

void _rotate1bit(TBitmap* Bitmap, double Angle, int32_t Background, TProgressRec& Progress) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != pf1bit) return;
    TPxBitmap wrap;
    wrap.EncapsulateTBitmap(Bitmap, false);
    _rotate1bitEx(&wrap, Angle, Background, Progress);
}

void _rotate8bit(TPxBitmap* Bitmap, double Angle, uint8_t Background) {
    if (!Usable(Bitmap) || !std::isfinite(Angle)) return;
    const TPxPixelFormat f = Bitmap->GetPixelFormat();
    if (f != px8g && f != px8p) return;
    Store(NearestRotate(ReadPacked(Bitmap, 1), Angle, Background, nullptr), Bitmap);
}

} // namespace Pximageproc

using namespace Pximageproc;

void TPxImageProc::Rotate(double Angle, bool AntiAlias, TPxAntialiasMode Mode, TColor Background) {
    // An angle that is not a number (or infinite) turns nothing and records nothing.
    if (FWorking == nullptr || Angle == 0 || !std::isfinite(Angle)) return;
    ReWrap();
    if (FWorking->GetWidth() <= 0 || FWorking->GetHeight() <= 0) return;
    if (FAutoUndo) SaveUndoCaptioned("Rotate " + Sysutils::FloatToStr(Angle), pxuImage);
    const TColor bg = Background == TColor(-1) ? GetReBackground() : Background;
    const TPxPixelFormat format = FWorking->GetPixelFormat();
    // A 16-bit grey picture is not rotated; its alpha channel stays with it.
    if (format == px16g) {
        Update();
        return;
    }
    // The picture and its alpha channel are rotated apart from the working picture and take its place
    // together, so that running out of memory for either leaves the picture as it was.
    TPxBitmap rotated;
    rotated.AssignImage(FWorking);
    std::unique_ptr<TPxBitmap> alpha;
    if (FWorking->GetHasAlphaChannel()) {
        alpha = std::make_unique<TPxBitmap>();
        alpha->AssignImage(FWorking->GetAlphaChannel());
    }
    // In floating point: a huge angle does not fit an integer.
    const bool quarterTurns = std::fmod(Angle, 90.0) == 0;
    if (AntiAlias && Mode != pxrFast && !quarterTurns && format == px24RGB) {
        if (alpha) _PxQRotate8(alpha.get(), Angle, 0, Mode);
        _PxQRotate(&rotated, Angle, bg, Mode, FOnProgress, this);
    } else {
        // 1-bit and palette pictures take the nearest-pixel rotation, whose size differs from the
        // shears': their alpha channel takes it too, so that it still fits the picture.
        if (alpha && (format == px1g || format == px8p))
            _rotate8bit(alpha.get(), Angle, 0);
        else if (alpha)
            _RotateEx8(alpha.get(), Angle, AntiAlias, 0);
        _RotateEx(&rotated, Angle, AntiAlias, TColor2TRGB(bg), FOnProgress, this);
    }
    // New areas of the alpha channel are transparent.
    if (alpha && alpha->GetWidth() == rotated.GetWidth() && alpha->GetHeight() == rotated.GetHeight())
        rotated.GetAlphaChannel()->TakeImage(*alpha);
    FWorking->TakeImage(rotated);
    Update();
}
