// Tone operations: contrast, grey, thresholds, colour-range replacement, negatives, the two
// equalizations, gamma correction, blending with another picture and filling. Each changes levels
// without moving pixels; most go through a 256-entry table per channel.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"
#include "imaging/core/pximageproc_stats.h"

#include "platform/gui/graphics.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Pximageproc {

using Internal::ForEachRow24;
using Internal::TChannelTables;

namespace {

// A level computed in extended precision, rounded halves to even (rint in the default rounding mode,
// much cheaper than nearbyint on extended values) and held to a byte (values beyond the byte range,
// infinities included, are clamped before the conversion).
uint8_t RoundByte(long double v) {
    // The negated test also sends NaN to 0; written as v <= 0, NaN would pass both limits and
    // reach the conversion to a byte.
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    // Only values between 0 and 255 arrive here, so the result fits a byte. Halves go to the even
    // neighbour: 2.5 gives 2, 3.5 gives 4 and 254.5 gives 254.
    return uint8_t(std::rint(v));
}

// The tables are passed red, green, blue, whereas the braces of a TRGB take blue first. Keep the
// two orders apart, or red and blue change places without any error from the compiler.
void FillTables(TChannelTables& T, const std::array<uint8_t, 256>& R, const std::array<uint8_t, 256>& G,
                const std::array<uint8_t, 256>& B) {
    std::copy(R.begin(), R.end(), T.r);
    std::copy(G.begin(), G.end(), T.g);
    std::copy(B.begin(), B.end(), T.b);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Contrast, grey, thresholds

void _ContrastRGB(TPxBitmap* Bitmap, int32_t vv, int32_t meanR, int32_t meanG, int32_t meanB, int32_t x1,
                  int32_t y1, int32_t x2, int32_t y2, const TPxProgressEvent& OnProgress, TObject* Sender) {
    // Held as a long double so that negating it below cannot overflow, not even for the smallest
    // int32_t.
    const long double v = vv;
    // The factor is fixed point with 65536 as 1. vv = 10 gives 131072, which doubles the distance
    // of a level from the mean; vv = 0 gives 65536 and changes nothing; vv = -25 gives 1 - 5 / 10,
    // or 32768, which halves it. At -100 the factor is 0 and every level falls on the mean; below
    // that it is negative and levels mirror around the mean.
    const int64_t f = vv >= 0 ? int64_t(std::trunc((v / 10 + 1) * 65536))
                              : int64_t(std::trunc((1 - std::sqrt(-v) / 10) * 65536));
    auto table = [f](int32_t m) {
        std::array<uint8_t, 256> t{};
        for (int32_t c = 0; c < 256; ++c) {
            // Truncated toward zero, as the framework's div; wide factors are held before blimit.
            const int64_t d = (int64_t(c) - m) * f / 65536;
            // The clamp works on 64 bits, so the narrowing to int32_t cannot wrap. It leaves -1
            // and 256 as markers just outside the byte range for blimit: level 200 with mean 100
            // and factor 131072 makes 300, held to 256.
            t[size_t(c)] = uint8_t(blimit(int32_t(std::clamp<int64_t>(m + d, -1, 256))));
        }
        return t;
    };
    TChannelTables t;
    // Each channel turns around its own mean, so a colour cast in the picture is kept rather than
    // pulled towards grey.
    FillTables(t, table(meanR), table(meanG), table(meanB));
    Internal::MapRows24(Bitmap, t, x1, y1, x2, y2, OnProgress, Sender);
}

void _ConvertToGray(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    const TPxProgressEvent& OnProgress, TObject* Sender) {
    // The third argument of the row function is the row number. It is not needed here, but _Merge
    // uses it to find the matching source row.
    ForEachRow24(Bitmap, x1, y1, x2, y2, OnProgress, Sender, [](TRGB* p, int32_t n, int32_t) {
        for (int32_t i = 0; i < n; ++i) {
            // The grey level is worked out from all three channels before the pixel is
            // overwritten; storing channel by channel would mix new values into the formula.
            const uint8_t g = uint8_t(_RGBToGray(p[i]));
            p[i] = TRGB{g, g, g};
        }
    });
}

void _Threshold(TPxBitmap* Bitmap, const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal,
                const TRGB& UpVal, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                const TPxProgressEvent& OnProgress, TObject* Sender) {
    // This is more than a shortcut. The table for these limits would still replace level 0 with
    // DownVal, because the lower test includes the limit itself, so without the return black would
    // change.
    if (EqualRGB(DownLimit, TRGB{0, 0, 0}) && EqualRGB(UpLimit, TRGB{255, 255, 255})) return;
    // The second test sees the value the first may have replaced.
    auto table = [](uint8_t down, uint8_t up, uint8_t downVal, uint8_t upVal) {
        std::array<uint8_t, 256> t{};
        for (int32_t c = 0; c < 256; ++c) {
            uint8_t v = uint8_t(c);
            // The lower limit belongs to the replaced range and the upper one does not. With
            // limits 50 and 200, level 50 becomes downVal and level 200 stays. With downVal 255
            // and upVal 0, level 30 first becomes 255, then passes the second test and ends at 0.
            if (v <= down) v = downVal;
            if (up < v) v = upVal;
            t[size_t(c)] = v;
        }
        return t;
    };
    TChannelTables t;
    FillTables(t, table(DownLimit.r, UpLimit.r, DownVal.r, UpVal.r),
               table(DownLimit.g, UpLimit.g, DownVal.g, UpVal.g),
               table(DownLimit.b, UpLimit.b, DownVal.b, UpVal.b));
    Internal::MapRows24(Bitmap, t, x1, y1, x2, y2, OnProgress, Sender);
}

void _CastColorRange(TPxBitmap* Bitmap, const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor,
                     int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TPxProgressEvent& OnProgress,
                     TObject* Sender) {
    // Copies, so the colours stay fixed during the run even when the caller's references point
    // into pixels that are being replaced.
    const TRGB lo = BeginColor, hi = EndColor, cast = CastColor;
    ForEachRow24(Bitmap, x1, y1, x2, y2, OnProgress, Sender, [lo, hi, cast](TRGB* p, int32_t n, int32_t) {
        // The range is a box in colour space with both ends included, and all three channels must
        // lie inside it. If a lower bound exceeds its upper bound in one channel, no pixel
        // matches.
        for (int32_t i = 0; i < n; ++i)
            if (p[i].r >= lo.r && p[i].r <= hi.r && p[i].g >= lo.g && p[i].g <= hi.g && p[i].b >= lo.b &&
                p[i].b <= hi.b)
                p[i] = cast;
    });
}

// ---------------------------------------------------------------------------------------------------
// Negatives and filling

namespace {

// Runs Body(row, x1, x2) over the rows of the rectangle of a px1g bitmap; progress when Report.
template <typename TBody>
void ForEachRow1(TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 const TPxProgressEvent& OnProgress, TObject* Sender, TBody&& Body) {
    // Neither null nor the pixel format is tested here; _Negative and _Fill do both before they
    // call. An empty rectangle ends without a progress call.
    const Internal::TWorkRect r = Internal::ClipWorkRect(B, x1, y1, x2, y2);
    if (r.Empty()) return;
    for (int32_t y = r.y1; y < r.y2; ++y) {
        Body(static_cast<uint8_t*>(B->GetScanLine(y)), r.x1, r.x2);
        // Called after the row is finished. The last row is passed as y2 - 1 because the rectangle
        // is half-open.
        if (OnProgress) OnProgress(Sender, RowProgress(y, r.y1, r.y2 - 1));
    }
}

// Sets (Value true) or clears pixels x1 .. x2 - 1 of a 1-bit row; toggles them when Toggle.
void BitRun(uint8_t* Row, int32_t x1, int32_t x2, bool Toggle, bool Value) {
    // The step is set inside the loop. A run from 5 to 18 handles bits 5, 6 and 7 singly, then
    // bits 8 to 15 as one byte, then 16 and 17 singly. An empty or reversed run does nothing.
    for (int32_t x = x1; x < x2;) {
        uint8_t mask;
        int32_t next;
        // A whole byte is taken only when it starts on a byte boundary and ends within the run, so
        // pixels beside the run in a shared byte keep their values.
        if ((x & 7) == 0 && x + 8 <= x2) {
            mask = 0xFF;
            next = x + 8;
        } else {
            // The leftmost pixel of a byte is its highest bit: x = 8 gives mask 0x80 and x = 15
            // gives 0x01.
            mask = uint8_t(0x80 >> (x & 7));
            next = x + 1;
        }
        uint8_t& b = Row[x >> 3];
        // Toggle goes first, and Value has no effect then.
        b = Toggle ? uint8_t(b ^ mask) : (Value ? uint8_t(b | mask) : uint8_t(b & ~mask));
        x = next;
    }
}

} // namespace

// Works on raw bytes, so it serves packed 24-bit pixels and 1-bit rows alike. A level v becomes
// 255 - v, a second call restores the buffer, and a length of 0 or less changes nothing.
void _NegativeBuffer(void* Buf, int32_t Len) {
    auto* p = static_cast<uint8_t*>(Buf);
    for (int32_t i = 0; i < Len; ++i)
        p[i] = uint8_t(~p[i]);
}

void _Negative(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
               const TPxProgressEvent& OnProgress, TObject* Sender) {
    // Formats other than px24RGB and px1g pass both branches below and stay unchanged without an
    // error. In the 24-bit branch the length n * 3 relies on TRGB being three bytes without
    // padding.
    if (Bitmap == nullptr) return;
    if (Bitmap->GetPixelFormat() == px24RGB)
        ForEachRow24(Bitmap, x1, y1, x2, y2, OnProgress, Sender,
                     [](TRGB* p, int32_t n, int32_t) { _NegativeBuffer(p, n * 3); });
    else if (Bitmap->GetPixelFormat() == px1g)
        ForEachRow1(Bitmap, x1, y1, x2, y2, OnProgress, Sender,
                    [](uint8_t* row, int32_t a, int32_t b) { BitRun(row, a, b, true, false); });
}

// Unlike _Negative this takes no rectangle and reports no progress. It inverts whole rows by byte
// count, so bits beyond the width in the last bytes flip too.
void _Negative1BitEx(TPxBitmap* Bitmap) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px1g) return;
    for (int32_t y = 0; y < Bitmap->GetHeight(); ++y)
        _NegativeBuffer(Bitmap->GetScanLine(y), Bitmap->GetRowLen());
}

void _Negative1Bit(TBitmap* Bitmap) {
    // The format is tested before wrapping, so a bitmap of another format is never wrapped. The
    // wrapper lives until the end of the function and so covers the whole inversion.
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != pf1bit) return;
    Internal::TWrappedBitmap px(Bitmap);
    _Negative1BitEx(px.Get());
}

void _Fill(TPxBitmap* Bitmap, const TRGB& Color, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
           const TPxProgressEvent& OnProgress, TObject* Sender) {
    if (Bitmap == nullptr) return;
    if (Bitmap->GetPixelFormat() == px24RGB) {
        const TRGB c = Color;
        ForEachRow24(Bitmap, x1, y1, x2, y2, OnProgress, Sender,
                     [c](TRGB* p, int32_t n, int32_t) { std::fill_n(p, n, c); });
    } else if (Bitmap->GetPixelFormat() == px1g) {
        // A 1-bit pixel has no colour, so the red channel alone decides: any red above 0 sets the
        // bits, while (0, 255, 0) clears them.
        const bool set = Color.r != 0;
        // The 1-bit fill passes no progress handler, so OnProgress is called for the 24-bit branch
        // at most.
        ForEachRow1(Bitmap, x1, y1, x2, y2, nullptr, nullptr,
                    [set](uint8_t* row, int32_t a, int32_t b) { BitRun(row, a, b, false, set); });
    }
}

// ---------------------------------------------------------------------------------------------------
// Equalizations

void _HistEqualize(TPxBitmap* Bitmap, const TRGB& LowLimit, const TRGB& HighLimit, int32_t x1, int32_t y1,
                   int32_t x2, int32_t y2, const TPxProgressEvent& OnProgress, TObject* Sender) {
    // The high limit is a divisor in the second step of the table, so 0 is raised to 1. The braces
    // take blue, green, red.
    const TRGB high{std::max<uint8_t>(HighLimit.b, 1), std::max<uint8_t>(HighLimit.g, 1),
                    std::max<uint8_t>(HighLimit.r, 1)};
    // Compared after the high limit was raised, so a low limit of (1, 1, 1) with a high limit of
    // (0, 0, 0) also leaves the picture alone. All three channels must match; one equal channel is
    // still mapped.
    if (EqualRGB(LowLimit, high)) return;
    // The low limit goes to 0 first, then the high limit to 255.
    auto table = [](int32_t L, int32_t H) {
        // A low limit of 255 would make the divisor 0. With 1 instead, the top level gives 0 and
        // the levels below it are negative, so the whole first table is 0.
        const long double t = L == 255 ? 1 : 255 - L;
        // With L = 55 the divisor is 200: level 155 gives 100 / 200 x 255 = 127.5, rounded to 128,
        // and levels below 55 turn negative and become 0. Limits 0 and 255 give the identity.
        std::array<uint8_t, 256> first{}, r{};
        for (int32_t i = 0; i < 256; ++i)
            first[size_t(i)] = RoundByte((i - L) / t * 255);
        // The second step reads the stretched level, not the original one. With L = 55 and H =
        // 200, level 200 first becomes 185 and then 236; 255 is reached from level 212 on, which
        // the first step takes to 200.
        for (int32_t i = 0; i < 256; ++i)
            r[size_t(i)] = RoundByte(first[size_t(i)] / static_cast<long double>(H) * 255);
        return r;
    };
    TChannelTables t;
    FillTables(t, table(LowLimit.r, high.r), table(LowLimit.g, high.g), table(LowLimit.b, high.b));
    Internal::MapRows24(Bitmap, t, x1, y1, x2, y2, OnProgress, Sender);
}

namespace {

// Output levels of the grey histogram's equalization: a level z spreads over Left[z] .. Right[z].
struct TEqualizeRanges {
    std::array<uint8_t, 256> Left{}, Right{};
};

// Counts the whole bitmap, not the rectangle being changed, and reads rows as TRGB, so the caller
// must have made sure of px24RGB.
TEqualizeRanges EqualizeRanges(TPxBitmap* B) {
    std::array<uint32_t, 256> count{};
    const int32_t w = B->GetWidth(), h = B->GetHeight();
    for (int32_t y = 0; y < h; ++y) {
        const auto* p = static_cast<const TRGB*>(B->GetScanLine(y));
        for (int32_t x = 0; x < w; ++x)
            ++count[size_t(_RGBToGray(p[x]))];
    }
    TEqualizeRanges e;
    // The number of pixels each of the 256 output levels would hold in an even spread. The product
    // is formed in double, since width times height can exceed int32_t.
    const double avg = double(w) * h / 256;
    double s = 0;
    int32_t r = 0;
    // Left is taken before the level's pixels are added and Right after. For 512 pixels the
    // average is 2: five pixels at level 0 move r from 0 to 2 and leave 1 over, so its range is 0
    // to 2. One pixel at level 1 then makes 2, which is not above the average, so its range is 2
    // to 2.
    for (size_t z = 0; z < 256; ++z) {
        e.Left[z] = uint8_t(blimit(r));
        s += count[z];
        while (s > avg) {
            s -= avg;
            ++r;
        }
        e.Right[z] = uint8_t(blimit(r));
    }
    return e;
}

// Three source rows (clamped into the bitmap) kept as copies, so that the neighbourhood always reads
// unchanged pixels while results are written in place.
class TRowWindow {
public:
    // Row(0) is the row above Y, Row(1) is Y itself and Row(2) the row below.
    TRowWindow(TPxBitmap* B, int32_t Y) : FB(B), FW(B->GetWidth()), FH(B->GetHeight()) {
        for (int32_t k = 0; k < 3; ++k)
            Load(FRows[size_t(k)], Y - 1 + k);
    }
    // Moves the window one row down; the new bottom row is read before anything below it changes.
    void Next(int32_t Y) {
        // Rotation moves the oldest row to the end, where its buffer is filled again. A window of
        // rows 3, 4, 5 becomes 4, 5, 6 on Next(5), so calls must go down one row at a time.
        std::rotate(FRows.begin(), FRows.begin() + 1, FRows.end());
        Load(FRows[2], Y + 1);
    }
    const std::vector<TRGB>& Row(int32_t k) const { return FRows[size_t(k)]; }

private:
    void Load(std::vector<TRGB>& Row, int32_t Y) {
        // The top and bottom rows stand in for their missing neighbours: at Y = 0 the row above is
        // row 0 again. This needs a height of at least 1, which the caller's test for an empty
        // rectangle ensures.
        Y = std::clamp(Y, 0, FH - 1);
        const auto* p = static_cast<const TRGB*>(FB->GetScanLine(Y));
        Row.assign(p, p + FW);
    }
    TPxBitmap* FB;
    int32_t FW, FH;
    std::array<std::vector<TRGB>, 3> FRows;
};

} // namespace

void _HistAutoEqualize(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                       const TPxProgressEvent& OnProgress, TObject* Sender) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB) return;
    const Internal::TWorkRect r = Internal::ClipWorkRect(Bitmap, x1, y1, x2, y2);
    if (r.Empty()) return;
    // Must be computed before the first pixel is written, or the counts would mix old and new
    // levels.
    const TEqualizeRanges e = EqualizeRanges(Bitmap);
    const int32_t w = Bitmap->GetWidth();
    TRowWindow win(Bitmap, r.y1);
    // Three sums per column in the order red, green, blue, which is why the mean below reads
    // offsets 2, 1, 0.
    std::vector<int32_t> col(size_t(w) * 3);
    for (int32_t y = r.y1; y < r.y2; ++y) {
        // The constructor has already loaded the rows for the first line; moving the window there
        // as well would shift it one row too far.
        if (y > r.y1) win.Next(y);
        // Column sums of the three rows, then the 3 x 3 sums from them (columns clamp into the bitmap).
        for (int32_t x = 0; x < w; ++x) {
            const TRGB &a = win.Row(0)[size_t(x)], &b = win.Row(1)[size_t(x)], &c = win.Row(2)[size_t(x)];
            col[size_t(x) * 3] = a.r + b.r + c.r;
            col[size_t(x) * 3 + 1] = a.g + b.g + c.g;
            col[size_t(x) * 3 + 2] = a.b + b.b + c.b;
        }
        auto* out = static_cast<TRGB*>(Bitmap->GetScanLine(y));
        for (int32_t x = r.x1; x < r.x2; ++x) {
            // At the left edge l equals m and at the right edge rr equals m, so an edge column
            // counts twice. There are always nine samples, and the division by 9 holds everywhere.
            const size_t l = size_t(std::max(x - 1, 0)) * 3, m = size_t(x) * 3,
                         rr = size_t(std::min(x + 1, w - 1)) * 3;
            const TRGB mean{uint8_t(blimit((col[l + 2] + col[m + 2] + col[rr + 2]) / 9)),
                            uint8_t(blimit((col[l + 1] + col[m + 1] + col[rr + 1]) / 9)),
                            uint8_t(blimit((col[l] + col[m] + col[rr]) / 9))};
            // The old pixel comes from the copied middle row, not from the bitmap.
            const TRGB c = win.Row(1)[size_t(x)];
            const int32_t g = _RGBToGray(c), gm = _RGBToGray(mean);
            const uint8_t left = e.Left[size_t(g)], right = e.Right[size_t(g)];
            // The old pixel's grey picks the range and the neighbourhood's grey the place in it.
            // With a range of 40 to 60, a neighbourhood grey of 30 takes the Left levels, 70 takes
            // the Right levels, and 50 writes the mean colour itself. A range of one level leaves
            // no choice and takes Left.
            if (left == right || gm < left)
                out[x] = TRGB{e.Left[c.b], e.Left[c.g], e.Left[c.r]};
            else if (gm > right)
                out[x] = TRGB{e.Right[c.b], e.Right[c.g], e.Right[c.r]};
            else
                out[x] = mean;
        }
        if (OnProgress) OnProgress(Sender, RowProgress(y, r.y1, r.y2 - 1));
    }
}

// ---------------------------------------------------------------------------------------------------
// Gamma and blending

void _PxGammaCorrect(TPxBitmap* Bitmap, TPxChannels Channels, const TPxProgressEvent& OnProgress,
                     TObject* Sender, double Gamma) {
    // Rows of other formats are not three bytes per pixel; a gamma that is not positive has no curve.
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB || !(Gamma > 0) || !std::isfinite(Gamma))
        return;
    std::array<uint8_t, 256> curve{}, same{};
    for (int32_t i = 0; i < 256; ++i) {
        // The level is scaled to 0 .. 1, raised to 1 / Gamma and scaled back. With Gamma 2 that is
        // a square root: level 64 becomes about 127.75, stored as 128. A Gamma above 1 thus
        // brightens the middle levels, while 0 and 255 stay.
        curve[size_t(i)] = RoundByte(Pxutils::PxPower(i / 255.0L, 1.0L / Gamma) * 255);
        same[size_t(i)] = uint8_t(i);
    }
    const bool all = Channels.Contains(pxcRed) && Channels.Contains(pxcGreen) && Channels.Contains(pxcBlue);
    TChannelTables t;
    // A channel that is not chosen gets the identity table, so the pixel loop needs no test per
    // channel.
    FillTables(t, all || Channels.Contains(pxcRed) ? curve : same,
               all || Channels.Contains(pxcGreen) ? curve : same,
               all || Channels.Contains(pxcBlue) ? curve : same);
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    for (int32_t y = 0; y < h; ++y) {
        auto* p = static_cast<TRGB*>(Bitmap->GetScanLine(y));
        for (int32_t x = 0; x < w; ++x)
            p[x] = TRGB{t.b[p[x].b], t.g[p[x].g], t.r[p[x].r]};
        // The percentage counts the rows before this one, so it stays below 100: with 200 rows the
        // last report is 99.
        if (OnProgress) OnProgress(Sender, int32_t(System::Trunc(y * (100.0 / h))));
    }
}

void _Merge(TPxBitmap* Bitmap, TPxBitmap* Source, int32_t pct, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
            const TPxProgressEvent& OnProgress, TObject* Sender) {
    if (Bitmap == nullptr || Source == nullptr || Bitmap->GetPixelFormat() != px24RGB) return;
    // Tested before the conversion and the stretch, which need a source with pixels.
    if (Source->GetWidth() <= 0 || Source->GetHeight() <= 0 || Source->GetPixelFormat() == pxnull) return;
    const Internal::TWorkRect r = Internal::ClipWorkRect(Bitmap, x1, y1, x2, y2);
    if (r.Empty()) return;
    // The source in 24 bits, stretched to the rectangle.
    TPxBitmap colour;
    TPxBitmap* src = Internal::AsTrueColour(Source, colour);
    TPxBitmap stretched;
    // Sized after clipping, so the source is squeezed into the visible part of the rectangle
    // rather than cut off at the bitmap's edge.
    stretched.Allocate(r.Width(), r.y2 - r.y1, px24RGB);
    _PxBmpStretchEx(src, &stretched);
    // c x pct / 100 and s x (100 - pct) / 100, each an integer product divided in extended precision.
    std::array<long double, 256> keep{}, take{};
    // pct is the share of the picture already there: 100 keeps it and 0 replaces it. With pct =
    // 30, an old level of 200 gives 60 and a source level of 100 gives 70, together 130. A pct
    // outside 0 .. 100 can give sums beyond a byte, which RoundByte holds.
    for (int32_t v = 0; v < 256; ++v) {
        keep[size_t(v)] = static_cast<long double>(int64_t(v) * pct) / 100;
        take[size_t(v)] = static_cast<long double>(int64_t(v) * (100 - int64_t(pct))) / 100;
    }
    std::vector<TRGB> s(size_t(r.Width()));
    // Passing the clipped rectangle keeps n within the buffer s and y at or above r.y1. Row 0 of
    // the stretched source belongs to row r.y1.
    ForEachRow24(Bitmap, r.x1, r.y1, r.x2, r.y2, OnProgress, Sender, [&](TRGB* p, int32_t n, int32_t y) {
        std::copy_n(static_cast<const TRGB*>(stretched.GetScanLine(y - r.y1)), n, s.data());
        for (int32_t i = 0; i < n; ++i) {
            const TRGB& q = s[size_t(i)];
            // Both parts keep their fractions until here and are rounded once; at 50 percent two
            // levels of 1 give 0.5 + 0.5 = 1, where rounding each half first would give 0.
            p[i] = TRGB{RoundByte(keep[p[i].b] + take[q.b]), RoundByte(keep[p[i].g] + take[q.g]),
                        RoundByte(keep[p[i].r] + take[q.r])};
        }
    });
}

} // namespace Pximageproc

// ---------------------------------------------------------------------------------------------------
// The component's tone operations

namespace {

const TPxOperationChecks Rgb24Checks{px24RGB, false};
// Used by Negative and Fill, whose workers choose by pixel format themselves and leave formats
// they don't handle unchanged.
const TPxOperationChecks AnyFormat{pxnull, false};

} // namespace

void TPxImageProc::Contrast(int32_t vv) {
    RunOperation("Contrast " + Sysutils::IntToStr(vv), TPxOperationChecks{px24RGB, true},
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     // The mean of the whole image, also when a selection limits the change.
                     int32_t r = 0, g = 0, b = 0;
                     // The mean has to be taken before _ContrastRGB runs, because it is the fixed
                     // point of the change.
                     Pximageproc::_GetMediaContrastRGB(FWorking, r, g, b);
                     Pximageproc::_ContrastRGB(B, vv, r, g, b, x1, y1, x2, y2, FOnProgress, this);
                 });
}

void TPxImageProc::ConvertToGray() {
    RunOperation("ConvertToGray", Rgb24Checks,
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     Pximageproc::_ConvertToGray(B, x1, y1, x2, y2, FOnProgress, this);
                 });
}

void TPxImageProc::Threshold(const TRGB& DownLimit, const TRGB& UpLimit, const TRGB& DownVal,
                             const TRGB& UpVal) {
    RunOperation("Threshold", Rgb24Checks, [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        Pximageproc::_Threshold(B, DownLimit, UpLimit, DownVal, UpVal, x1, y1, x2, y2, FOnProgress, this);
    });
}

void TPxImageProc::CastColorRange(const TRGB& BeginColor, const TRGB& EndColor, const TRGB& CastColor) {
    RunOperation("CastColorRange", Rgb24Checks,
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     Pximageproc::_CastColorRange(B, BeginColor, EndColor, CastColor, x1, y1, x2, y2,
                                                  FOnProgress, this);
                 });
}

void TPxImageProc::Negative() {
    RunOperation("Negative", AnyFormat, [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        Pximageproc::_Negative(B, x1, y1, x2, y2, FOnProgress, this);
    });
}

void TPxImageProc::HistAutoEqualize() {
    // The rectangle limits which pixels change, but the worker takes its histogram from all of B.
    RunOperation("HistAutoEqualize", Rgb24Checks,
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     Pximageproc::_HistAutoEqualize(B, x1, y1, x2, y2, FOnProgress, this);
                 });
}

void TPxImageProc::HistEqualize(const TRGB& LowLimit, const TRGB& HighLimit) {
    RunOperation("HistEqualize", Rgb24Checks,
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     Pximageproc::_HistEqualize(B, LowLimit, HighLimit, x1, y1, x2, y2, FOnProgress, this);
                 });
}

void TPxImageProc::GammaCorrect(double Gamma, TPxChannels Channels) {
    // The curve applies to the whole bitmap the worker is given: the image, or the selection's box.
    RunOperation("GammaCorrect", Rgb24Checks, [&](TPxBitmap* B, int32_t, int32_t, int32_t, int32_t) {
        Pximageproc::_PxGammaCorrect(B, Channels, FOnProgress, this, Gamma);
    });
}

void TPxImageProc::MergePxBitmap(TPxBitmap* Source, int32_t pct) {
    // The operation's text carries pct, the percentage of the present picture that is kept.
    RunOperation("Merge " + Sysutils::IntToStr(pct), Rgb24Checks,
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     Pximageproc::_Merge(B, Source, pct, x1, y1, x2, y2, FOnProgress, this);
                 });
}

void TPxImageProc::Merge(TBitmap* Source, int32_t pct) {
    if (Source == nullptr) return;
    // The wrapper must stay alive until MergePxBitmap returns, because the operation reads its
    // pixels.
    Pximageproc::Internal::TWrappedBitmap px(Source);
    MergePxBitmap(px.Get(), pct);
}

void TPxImageProc::Fill(const TRGB& Color) {
    RunOperation("Fill", AnyFormat, [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        Pximageproc::_Fill(B, Color, x1, y1, x2, y2, FOnProgress, this);
    });
}
