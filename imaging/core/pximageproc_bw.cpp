// Black and white and bit depths: the threshold reduction with its fixed, mean and automatic
// (maximum-entropy) levels, the two-colour picture made 1-bit, the 1-bit to 24-bit expansions and the
// row converter between bit depths that the codecs use.
#include "imaging/core/neurquant.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc_reduce.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"
#include "imaging/core/pximageproc_stats.h"
#include "imaging/core/pxutils.h"
#include "platform/gui/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Pximageproc {

namespace {

// The formats that _ConvertToBWThresholdEx reduces pixel by pixel. A px1g source is copied before
// this test is reached, and any other format leaves the destination as it was.
bool ThresholdFormat(TPxPixelFormat F) {
    return F == px8p || F == px8g || F == px16g || F == px24RGB;
}

// The grey level of the picture's mean colour. A px16g mean is a 16-bit value: its high byte is the
// level its pixels are compared at.
int32_t MeanLevel(TPxBitmap& B) {
    int32_t r = 0, g = 0, b = 0;
    _GetMediaContrastRGB(&B, r, g, b);
    if (B.GetPixelFormat() == px16g) {
        r >>= 8;
        g >>= 8;
        b >>= 8;
    }
    // Goes through the same _RGBToGray that the threshold loop applies to each pixel, so the level
    // and the pixels are compared on one scale.
    return _RGBToGray(CreateRGB(uint8_t(r), uint8_t(g), uint8_t(b)));
}

// The maximum-entropy level of the grey histogram: the first candidate t (1 .. 255) with the best
// score ln(P - P^2) + Hlow / P + Hhigh / (1 - P), P the share of pixels below t. Every candidate that
// splits the picture is scored, so a picture of two levels (all of whose scores may be 0) still gets
// the level just above its darker one. -1 when no candidate splits the picture (a single grey).
int32_t EntropyLevel(TPxBitmap& B) {
    const int32_t w = B.GetWidth(), h = B.GetHeight();
    std::array<int64_t, 256> counts{};
    _CalcGrayHistogram(&B, counts);
    const int64_t total = int64_t(w) * h;
    if (total <= 0) return -1;
    std::array<long double, 256> plogp{};
    long double ht = 0;
    // Empty levels are skipped because log(0) is minus infinity and 0 times that is not a number,
    // which would spoil ht and every score after it. Their plogp stays 0.
    for (size_t i = 0; i < 256; ++i)
        if (counts[i] > 0) {
            const long double p = (long double)counts[i] / total;
            plogp[i] = -p * std::log(p);
            ht += plogp[i];
        }
    long double best = -std::numeric_limits<long double>::infinity();
    int32_t level = -1;
    int64_t below = 0;
    long double hlow = 0;
    // Starts at 1, as nothing lies below level 0. Both running sums cover levels 0 to t - 1 and
    // must be advanced before the continue, or later candidates would miss those pixels.
    for (int32_t t = 1; t < 256; ++t) {
        below += counts[size_t(t - 1)];
        hlow += plogp[size_t(t - 1)];
        // Counted in integers, so that a picture wholly on one side is never scored from rounding.
        if (below <= 0 || below >= total) continue;
        // The test above leaves pt strictly between 0 and 1, so the logarithm and both divisions
        // are defined. Example: half the pixels at 50 and half at 200 give pt = 0.5, ht = 0.693
        // and hlow = 0.347, so the score is -1.386 + 0.693 + 0.693, about 0, for each t from 51 to
        // 200.
        const long double pt = (long double)below / total;
        const long double score = std::log(pt - pt * pt) + hlow / pt + (ht - hlow) / (1 - pt);
        // The strict comparison keeps the lowest of equal candidates, 51 in the example above.
        if (score > best) {
            best = score;
            level = t;
        }
    }
    return level;
}

} // namespace

// The row buffer is sized and the palette read once, here, so a bitmap that is widened or given
// another palette later needs a new object. All 256 entries are filled, so that every pixel byte
// finds one in Row.
Internal::TColourRows::TColourRows(TPxBitmap& B) : FB(B), FBuffer(size_t(std::max(B.GetWidth(), 0))) {
    if (B.GetPixelFormat() == px8p)
        for (int32_t i = 0; i < 256; ++i)
            FPalette[size_t(i)] = B.GetPalette(i);
}

// A px24RGB row is returned as a pointer straight into the bitmap; other formats are expanded into
// the single buffer, which the next call overwrites. Finish with one row before asking for
// another.
const TRGB* Internal::TColourRows::Row(int32_t Y) {
    const int32_t w = FB.GetWidth();
    const auto* s = static_cast<const uint8_t*>(FB.GetScanLine(Y));
    if (FB.GetPixelFormat() == px24RGB) return reinterpret_cast<const TRGB*>(s);
    TRGB* d = FBuffer.data();
    auto grey = [](uint8_t v) { return TRGB{v, v, v}; };
    switch (FB.GetPixelFormat()) {
    case px1g:
        for (int32_t x = 0; x < w; ++x)
            d[x] = grey(_GetPixelbw(s, x) != 0 ? 255 : 0);
        break;
    case px8p:
        for (int32_t x = 0; x < w; ++x)
            d[x] = FPalette[s[x]];
        break;
    case px8g:
        for (int32_t x = 0; x < w; ++x)
            d[x] = grey(s[x]);
        break;
    case px16g:
        // Little-endian 16-bit values: the high byte is the level.
        for (int32_t x = 0; x < w; ++x)
            d[x] = grey(s[2 * x + 1]);
        break;
    // An unlisted format reads as rows of black, so _ConvertTo1bitEx finds a single colour in it
    // and returns null.
    default:
        std::fill(FBuffer.begin(), FBuffer.end(), TRGB{});
        break;
    }
    return d;
}

// Resolves the two special levels: -1 is the mean, -2 the maximum entropy, which falls back to the
// mean when the picture has a single grey. Other values come back unchanged and unchecked; 0, for
// instance, turns every pixel white, as the comparison is "at or above".
int32_t _BWThresholdLevel(TPxBitmap* Src, int32_t Level) {
    if (Src == nullptr || (Level != -1 && Level != -2)) return Level;
    if (Level == -2) {
        const int32_t level = EntropyLevel(*Src);
        if (level >= 0) return level;
    }
    return MeanLevel(*Src);
}

// Dst must already be allocated as px1g in the size of Src, otherwise nothing is written to it.
// The exception is a px1g source, which is assigned whole, with Level ignored.
void _ConvertToBWThresholdEx(TPxBitmap* Src, TPxBitmap* Dst, int32_t Level, TProgressRec& Progress) {
    if (Src == nullptr || Dst == nullptr || Src == Dst) return;
    if (Src->GetPixelFormat() == px1g) {
        Dst->AssignImage(Src);
        return;
    }
    const int32_t w = Src->GetWidth(), h = Src->GetHeight();
    // The added half keeps the divisor above zero for a picture without rows, and h such shares
    // stay below 100: ten rows make 95.2.
    Progress.Begin(100.0 / (h + 0.5));
    if (!ThresholdFormat(Src->GetPixelFormat()) || Dst->GetPixelFormat() != px1g || Dst->GetWidth() != w ||
        Dst->GetHeight() != h)
        return;
    // Settled once for the whole picture, because the mean and the entropy level each need all of
    // its pixels.
    const int32_t level = _BWThresholdLevel(Src, Level);
    Internal::TColourRows rows(*Src);
    for (int32_t y = 0; y < h; ++y) {
        const TRGB* row = rows.Row(y);
        auto* d = static_cast<uint8_t*>(Dst->GetScanLine(y));
        // The loop below only sets bits, so the row has to start clear; this also leaves the
        // padding after the last pixel at zero.
        std::memset(d, 0, size_t(Dst->GetRowLen()));
        // The leftmost pixel sits in the highest bit: x = 10 falls in byte 1 with mask 0x80 >> 2 =
        // 0x20.
        for (int32_t x = 0; x < w; ++x)
            if (_RGBToGray(row[x]) >= level) d[x >> 3] = uint8_t(d[x >> 3] | (0x80 >> (x & 7)));
        Progress.Step();
    }
}

// Succeeds only for a picture of exactly two colours. Color0 and Color1 are written while
// scanning, so they may have changed even when null is returned.
std::unique_ptr<TPxBitmap> _ConvertTo1bitEx(TPxBitmap* Src, TRGB& Color0, TRGB& Color1) {
    if (Src == nullptr || Src->GetPixelFormat() == pxnull) return nullptr;
    const int32_t w = Src->GetWidth(), h = Src->GetHeight();
    if (w <= 0 || h <= 0) return nullptr;
    auto dst = std::make_unique<TPxBitmap>();
    dst->Allocate(w, h, px1g);
    // Distinct colours met so far; 3 means too many and stops both loops.
    int32_t colours = 0;
    Internal::TColourRows rows(*Src);
    for (int32_t y = 0; y < h && colours <= 2; ++y) {
        const TRGB* row = rows.Row(y);
        auto* d = static_cast<uint8_t*>(dst->GetScanLine(y));
        std::memset(d, 0, size_t(dst->GetRowLen()));
        for (int32_t x = 0; x < w; ++x) {
            const TRGB c = row[x];
            if (colours == 0) {
                Color0 = c;
                colours = 1;
            } else if (!EqualRGB(c, Color0)) {
                // While only one colour is known, Color1 still holds the caller's value, so it
                // must not be compared before the count reaches 2.
                if (colours == 1 || !EqualRGB(c, Color1)) {
                    // A new colour: the second, or a third, which ends the scan.
                    Color1 = c;
                    if (++colours > 2) break;
                }
                d[x >> 3] = uint8_t(d[x >> 3] | (0x80 >> (x & 7)));
            }
        }
    }
    if (colours != 2) return nullptr;
    // The weights add up to 100, so white stays 255. Pure red gives 54 and pure blue 20: with red
    // met first, the two are exchanged below. Equal greys keep the order in which they were met.
    auto grey = [](const TRGB& c) { return System::Round((21 * c.r + 71 * c.g + 8 * c.b) / 100.0); };
    if (grey(Color1) < grey(Color0)) {
        // A clear bit always stands for the darker colour.
        _Negative1BitEx(dst.get());
        // Goes together with the inversion of the bits: doing one without the other would exchange
        // the colours of the picture.
        std::swap(Color0, Color1);
    }
    return dst;
}

// Each source byte selects 24 ready bytes, eight pixels, from C1TO24. Width 10 copies one whole
// entry and then 6 bytes of the next, so exactly 3 x Width bytes are written, and no source byte
// past the last pixel is read.
void _ConvRow1To24(const uint8_t* Src, uint8_t* Dst, int32_t Width) {
    if (Width <= 0) return;
    const int32_t whole = Width >> 3;
    for (int32_t i = 0; i < whole; ++i)
        std::memcpy(Dst + 24 * int64_t(i), C1TO24[Src[i]].data(), 24);
    if ((Width & 7) != 0)
        std::memcpy(Dst + 24 * int64_t(whole), C1TO24[Src[whole]].data(), size_t(Width & 7) * 3);
}

// The source's palette is not consulted: the colours are those of C1TO24.
void _Conv1to24(TBitmap* Src, TBitmap* Dst, TProgressRec& Progress) {
    if (Src == nullptr || Dst == nullptr || Src == Dst || Src->GetPixelFormat() != pf1bit) return;
    const int32_t w = Src->GetWidth(), h = Src->GetHeight();
    // The format is changed while the bitmap is a single pixel; the full size is set only once the
    // new format is in place.
    Dst->SetSize(1, 1);
    Dst->SetPixelFormat(pf24bit);
    Dst->SetSize(w, h);
    Progress.Begin(100.0 / (h + 0.5));
    for (int32_t y = 0; y < h; ++y) {
        _ConvRow1To24(static_cast<const uint8_t*>(Src->ScanLine(y)), static_cast<uint8_t*>(Dst->ScanLine(y)),
                      w);
        Progress.Step();
    }
}

// Returns the unpadded length in bytes of a destination row, also when Src or Dst is null, so it
// can serve to size a buffer. The length says nothing about whether pixels were converted: an
// unlisted pair, or a missing palette or quantizer, leaves Dst untouched. An unknown DstBits gives
// 0.
int32_t _ConvertXBitsToYBits(const uint8_t* Src, uint8_t* Dst, int32_t SrcBits, int32_t DstBits,
                             int32_t Width, const TRGB* Palette, TPxQuantizer* Quantizer) {
    const int32_t w = std::max(Width, 0);
    int32_t bytes = 0;
    // Partly filled bytes count in full: ten pixels take 2, 5, 10 or 30 bytes at 1, 4, 8 or 24
    // bits.
    switch (DstBits) {
    case 1:
        bytes = (w + 7) / 8;
        break;
    case 4:
        bytes = (w + 1) / 2;
        break;
    case 8:
        bytes = w;
        break;
    case 24:
        bytes = 3 * w;
        break;
    default:
        return 0;
    }
    if (Src == nullptr || Dst == nullptr) return bytes;
    // Even pixels take the high half of the byte. The value is ORed in, so 4-bit output built here
    // expects a row the caller has cleared.
    auto nibbleInto = [Dst](int32_t X, int32_t V) {
        Dst[X >> 1] = uint8_t(Dst[X >> 1] | ((X & 1) == 0 ? (V & 15) << 4 : (V & 15)));
    };
    auto nibble = [Src](int32_t X) { return (X & 1) == 0 ? Src[X >> 1] >> 4 : Src[X >> 1] & 15; };
    auto colourInto = [Dst](int32_t X, const TRGB& C) { std::memcpy(Dst + 3 * int64_t(X), &C, 3); };
    // Palette needs an entry for each index the source depth can hold: 2, 16 or 256.
    const bool widen = Palette != nullptr && DstBits == 24;
    // Both depths in one decimal key: 8 to 24 bits is 824, 24 to 4 bits is 2404.
    const int32_t pair = SrcBits * 100 + DstBits;
    switch (pair) {
    case 101:
    case 404:
    case 808:
    case 2424:
        std::memcpy(Dst, Src, size_t(bytes));
        break;
    case 104:
        for (int32_t x = 0; x < w; ++x)
            nibbleInto(x, _GetPixelbw(Src, x) != 0 ? 1 : 0);
        break;
    case 108:
        for (int32_t x = 0; x < w; ++x)
            Dst[x] = _GetPixelbw(Src, x) != 0 ? 1 : 0;
        break;
    case 124:
        if (widen)
            for (int32_t x = 0; x < w; ++x)
                colourInto(x, Palette[_GetPixelbw(Src, x) != 0 ? 1 : 0]);
        break;
    case 408:
        for (int32_t x = 0; x < w; ++x)
            Dst[x] = uint8_t(nibble(x));
        break;
    case 424:
        if (widen)
            for (int32_t x = 0; x < w; ++x)
                colourInto(x, Palette[nibble(x)]);
        break;
    // Only the lowest bit of the index counts: 0 and 2 give a clear bit, 1 and 3 a set one.
    case 801:
        std::memset(Dst, 0, size_t(bytes));
        for (int32_t x = 0; x < w; ++x)
            Dst[x >> 3] = uint8_t(Dst[x >> 3] | ((Src[x] & 1) << (7 - (x & 7))));
        break;
    case 824:
        if (widen)
            for (int32_t x = 0; x < w; ++x)
                colourInto(x, Palette[Src[x]]);
        break;
    // nibbleInto keeps the low four bits of the index, so the quantizer must not hold more than 16
    // colours.
    case 2404:
        if (Quantizer != nullptr)
            for (int32_t x = 0; x < w; ++x)
                nibbleInto(x, Quantizer->GetRGBIndex(reinterpret_cast<const TRGB*>(Src)[x]));
        break;
    case 2408:
        if (Quantizer != nullptr)
            for (int32_t x = 0; x < w; ++x)
                Dst[x] = uint8_t(Quantizer->GetRGBIndex(reinterpret_cast<const TRGB*>(Src)[x]));
        break;
    // The first three bytes of each pixel are kept and the fourth is dropped.
    case 3224:
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(Dst + 3 * int64_t(x), Src + 4 * int64_t(x), 3);
        break;
    default:
        break;
    }
    return bytes;
}

} // namespace Pximageproc

// ---------------------------------------------------------------------------------------------------
// The processing component's operations

void TPxImageProc::ConvertToBWThreshold(int32_t Level) {
    RunWholeImage(
        "ConvertToBWThreshold " + Sysutils::IntToStr(Level), px24RGB,
        [Level](TPxBitmap* B, TProgressRec& P) { Pximageproc::_ConvertToBWThreshold(B, Level, P); });
}

void TPxImageProc::ConvertTo24Bit() {
    RunWholeImage("ConvertTo24Bit", px1g, [](TPxBitmap* B, TProgressRec& P) {
        // The 1-bit rows are read from this copy, since Allocate gives B new storage in the other
        // format.
        TPxBitmap copy;
        copy.AssignImage(B);
        const int32_t w = B->GetWidth(), h = B->GetHeight();
        B->Allocate(w, h, px24RGB);
        P.Begin(100.0 / (h + 0.5));
        for (int32_t y = 0; y < h; ++y) {
            Pximageproc::_ConvRow1To24(static_cast<const uint8_t*>(copy.GetScanLine(y)),
                                       static_cast<uint8_t*>(B->GetScanLine(y)), w);
            P.Step();
        }
    });
}
