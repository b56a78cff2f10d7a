// Measurements of a picture that change no pixel: histograms, the number of colours, the mean colour,
// density profiles, the grey test, error measures between two pictures and exact comparisons.
#include "imaging/core/pximageproc_stats.h"
#include "imaging/core/neurquant.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_internal.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Pximageproc {

namespace {

using Internal::ClipWorkRect;
using Internal::ForEachRow24;
using Internal::TWorkRect;

// The cast checks nothing, so the caller must already know that the bitmap is px24RGB.
const TRGB* Row24(TPxBaseBitmap* Bitmap, int32_t Y) {
    return static_cast<const TRGB*>(Bitmap->GetScanLine(Y));
}

// The grey level of each palette entry of a px8p bitmap.
std::array<uint8_t, 256> PaletteGreys(TPxBitmap* Bitmap) {
    std::array<uint8_t, 256> g{};
    // Converting the palette once up front leaves a single table lookup per pixel in
    // ForEachGreyOfRow.
    for (int32_t i = 0; i < 256; ++i)
        g[size_t(i)] = uint8_t(_RGBToGray(Bitmap->GetPalette(i)));
    return g;
}

// Calls Pixel(x, Level) for every pixel of row Y with the grey level of any pixel format (px1g: 0 or 1,
// px16g: value div 256).
template <typename F>
void ForEachGreyOfRow(TPxBitmap* Bitmap, const std::array<uint8_t, 256>& Palette, int32_t Y, F&& Pixel) {
    // The format is chosen once per row, outside the pixel loops. Palette is read only for px8p,
    // so for other formats the caller may pass any table.
    const int32_t w = Bitmap->GetWidth();
    const auto* row = static_cast<const uint8_t*>(Bitmap->GetScanLine(Y));
    switch (Bitmap->GetPixelFormat()) {
    case px1g:
        for (int32_t x = 0; x < w; ++x)
            Pixel(x, _GetPixelbw(row, x) != 0 ? 1 : 0);
        break;
    case px8p:
        for (int32_t x = 0; x < w; ++x)
            Pixel(x, Palette[row[x]]);
        break;
    case px8g:
        for (int32_t x = 0; x < w; ++x)
            Pixel(x, row[x]);
        break;
    case px16g:
        for (int32_t x = 0; x < w; ++x) {
            uint16_t v;
            // The sample is copied out bytewise because the row is a byte pointer; this avoids
            // reading it through a pointer of another type.
            std::memcpy(&v, row + 2 * size_t(x), 2);
            // Only the high byte is kept, so 0x12FF and 0x1200 both count as level 0x12.
            Pixel(x, v >> 8);
        }
        break;
    case px24RGB:
        for (int32_t x = 0; x < w; ++x)
            Pixel(x, _RGBToGray(reinterpret_cast<const TRGB*>(row)[x]));
        break;
    // For any other format Pixel is never called, so a caller's counters simply stay as they were.
    default:
        break;
    }
}

// The channel sums of row Y in any format; px16g adds its 16-bit value to all three.
std::array<int64_t, 3> RowSums(TPxBitmap* Bitmap, Internal::TColourRows& Rows, int32_t Y) {
    std::array<int64_t, 3> s{}; // red, green, blue
    const int32_t w = Bitmap->GetWidth();
    // This format is summed straight from the scan line, since TRGB rows hold only 8 bits per
    // channel and would lose the low byte.
    if (Bitmap->GetPixelFormat() == px16g) {
        const auto* row = static_cast<const uint8_t*>(Bitmap->GetScanLine(Y));
        int64_t sum = 0;
        for (int32_t x = 0; x < w; ++x) {
            uint16_t v;
            std::memcpy(&v, row + 2 * size_t(x), 2);
            sum += v;
        }
        // The sums stay on the 16-bit scale, so a mean made from them can reach 65535 rather than
        // 255.
        s.fill(sum);
        return s;
    }
    const TRGB* row = Rows.Row(Y);
    for (int32_t x = 0; x < w; ++x) {
        s[0] += row[x].r;
        s[1] += row[x].g;
        s[2] += row[x].b;
    }
    return s;
}

// Each entry scaled so that the largest becomes Norm; nothing when the largest is 0.
std::vector<int32_t> Normalised(const std::vector<int64_t>& Sums, int32_t Norm) {
    // max_element on an empty vector returns its end iterator, which must not be dereferenced,
    // hence the separate case.
    const int64_t m = Sums.empty() ? 0 : *std::max_element(Sums.begin(), Sums.end());
    std::vector<int32_t> r(Sums.size());
    // Fractions are cut off, not rounded: sums 50 and 200 with Norm 100 give 25 and 100, and a sum
    // of 1 beside 200 gives 0. The test for a zero maximum avoids dividing by it; the sums passed
    // in are never negative, so the result is then all zeros.
    for (size_t i = 0; i < Sums.size(); ++i)
        r[i] = m == 0 ? int32_t(Sums[i]) : int32_t(System::Trunc(double(Sums[i]) / double(m) * Norm));
    return r;
}

} // namespace

void _GetHistogram(TPxBitmap* Bitmap, THistogram& Hist, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Hist is cleared first, so counts do not pile up over repeated calls.
    Hist.fill(THistogramItem());
    ForEachRow24(Bitmap, x1, y1, x2, y2, nullptr, nullptr, [&Hist](const TRGB* Row, int32_t N, int32_t) {
        for (int32_t i = 0; i < N; ++i) {
            const TRGB& p = Row[i];
            ++Hist[p.r].r;
            ++Hist[p.g].g;
            ++Hist[p.b].b;
            // Each pixel adds one to all four counts, the grey one at its computed grey level, so
            // each of the four histograms sums to the number of pixels visited.
            ++Hist[size_t(_RGBToGray(p))].gray;
        }
    });
}

int32_t _GetImageNumColors(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // One bit per possible colour (2 MB): every pixel is one test, whatever the number of colours.
    std::vector<uint64_t> seen;
    int32_t count = 0;
    ForEachRow24(Bitmap, x1, y1, x2, y2, nullptr, nullptr, [&](const TRGB* Row, int32_t N, int32_t) {
        // The table is allocated with the first row delivered, so an area without rows costs no
        // memory. 2^18 words of 64 bits give the 2^24 bits needed for 24-bit keys.
        if (seen.empty()) seen.resize(size_t(1) << 18);
        for (int32_t i = 0; i < N; ++i) {
            const uint32_t key = uint32_t(Row[i].r) << 16 | uint32_t(Row[i].g) << 8 | Row[i].b;
            // The upper 18 bits of the key choose the word and the lower 6 the bit. Red 1, green
            // 2, blue 3 make key 66051, which is bit 3 of word 1032.
            uint64_t& word = seen[key >> 6];
            const uint64_t bit = uint64_t(1) << (key & 63);
            if ((word & bit) == 0) {
                word |= bit;
                ++count;
            }
        }
    });
    return count;
}

void _GetMediaContrastRGB(TPxBitmap* Bitmap, int32_t& R, int32_t& G, int32_t& B) {
    // The outputs are set before anything can fail, so each early return below leaves the middle
    // grey in place.
    R = G = B = 128;
    if (Bitmap == nullptr) return;
    const int32_t w = Bitmap->GetWidth();
    const int32_t h = Bitmap->GetHeight();
    // An empty picture has no mean: like a picture that cannot be read, it gives the middle grey.
    if (w <= 0 || h <= 0) return;
    std::array<int64_t, 3> total{};
    try {
        Internal::TColourRows rows(*Bitmap);
        for (int32_t y = 0; y < h; ++y) {
            const std::array<int64_t, 3> s = RowSums(Bitmap, rows, y);
            // Each row is reduced to its own truncated mean, and the mean of those is truncated
            // again below. The result can therefore fall under the exact mean: in a 2 by 2 picture
            // with row sums 3 and 1, the rows give 1 and 0, and 1 / 2 gives 0, though the exact
            // mean is 1.
            for (size_t i = 0; i < 3; ++i)
                total[i] += s[i] / w;
        }
    } catch (const std::exception&) {
        // R, G and B are written only after the last row, so a failure halfway leaves no partial
        // mean in them.
        return;
    }
    R = int32_t(total[0] / h);
    G = int32_t(total[1] / h);
    B = int32_t(total[2] / h);
}

void _CalcDensityHistogram(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           int32_t VertNorm, int32_t HorizNorm, TPxDensityHistogram& Result,
                           const TPxProgressEvent& OnProgress, TObject* Sender) {
    if (Bitmap == nullptr) return;
    const TPxPixelFormat f = Bitmap->GetPixelFormat();
    // For a missing bitmap or any other format Result keeps what the caller had in it; it is not
    // cleared.
    if (f != px24RGB && f != px1g) return;
    const TWorkRect c = ClipWorkRect(Bitmap, x1, y1, x2, y2);
    // The width and height are held at 0 or more because a negative difference converted to size_t
    // would ask for an enormous vector.
    std::vector<int64_t> vert(size_t(std::max(c.y2 - c.y1, 0)));
    std::vector<int64_t> horiz(size_t(std::max(c.x2 - c.x1, 0)));
    for (int32_t y = c.y1; y < c.y2 && !c.Empty(); ++y) {
        const auto* row = static_cast<const uint8_t*>(Bitmap->GetScanLine(y));
        for (int32_t x = c.x1; x < c.x2; ++x) {
            // In a 1-bit picture the set pixels are counted, in a 24-bit one the grey levels are
            // added, so in both cases brighter rows and columns get the larger sums.
            const int32_t v = f == px1g ? (_GetPixelbw(row, x) != 0 ? 1 : 0)
                                        : _RGBToGray(reinterpret_cast<const TRGB*>(row)[x]);
            // Vert has one entry per row and Horiz one per column, both counted from the corner of
            // the clipped rectangle and not from that of the picture.
            vert[size_t(y - c.y1)] += v;
            horiz[size_t(x - c.x1)] += v;
        }
        // The rectangle's end is exclusive, so the last row handed to RowProgress is y2 - 1.
        if (OnProgress) OnProgress(Sender, RowProgress(y, c.y1, c.y2 - 1));
    }
    // Each profile is scaled by its own maximum, so the entries of Vert and Horiz cannot be
    // compared with each other even when both norms are equal.
    Result.Vert = Normalised(vert, VertNorm);
    Result.Horiz = Normalised(horiz, HorizNorm);
}

// The scan ends at the first pixel whose channels differ. Only px24RGB can give true, so a px8g
// bitmap yields false, and a 24-bit picture without pixels yields true.
bool _IsGrayScaleBitmap(TPxBitmap* Bitmap) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB) return false;
    for (int32_t y = 0; y < Bitmap->GetHeight(); ++y) {
        const TRGB* row = Row24(Bitmap, y);
        for (int32_t x = 0; x < Bitmap->GetWidth(); ++x)
            if (row[x].r != row[x].g || row[x].g != row[x].b) return false;
    }
    return true;
}

void _CalcGrayHistogram(TPxBitmap* Bitmap, std::array<int64_t, 256>& Counts) {
    Counts.fill(0);
    if (Bitmap == nullptr) return;
    const std::array<uint8_t, 256> palette =
        Bitmap->GetPixelFormat() == px8p ? PaletteGreys(Bitmap) : std::array<uint8_t, 256>{};
    for (int32_t y = 0; y < Bitmap->GetHeight(); ++y)
        ForEachGreyOfRow(Bitmap, palette, y, [&](int32_t, int32_t Level) { ++Counts[size_t(Level)]; });
}

// Adds up the differences per channel, then reports the smallest and largest of each measure over
// the three channels. The return value is true only when no byte differs. False can also mean that
// the pictures could not be compared, in which case Result is left untouched.
bool _PxComputeDiff(TPxBitmap* First, TPxBitmap* Second, TPxImageEquality& Result) {
    if (First == nullptr || Second == nullptr || First->GetPixelFormat() != px24RGB ||
        Second->GetPixelFormat() != px24RGB || First->GetWidth() != Second->GetWidth() ||
        First->GetHeight() != Second->GetHeight())
        return false;
    const int32_t w = First->GetWidth();
    const int32_t h = First->GetHeight();
    // Per channel in the row's byte order (blue, green, red).
    std::array<uint64_t, 3> squares{}, absolutes{};
    std::array<int32_t, 3> peaks{};
    std::vector<uint8_t> first(size_t(w) * 3);
    for (int32_t y = 0; y < h; ++y) {
        // A row of the first picture is copied: both may keep their rows in one mapped file view.
        std::memcpy(first.data(), First->GetScanLine(y), first.size());
        const auto* second = static_cast<const uint8_t*>(Second->GetScanLine(y));
        for (size_t i = 0; i < first.size(); ++i) {
            const int32_t d = int32_t(second[i]) - int32_t(first[i]);
            const uint32_t a = uint32_t(d < 0 ? -d : d);
            // One squared difference is at most 65025, but the sum over a large page would
            // overflow 32 bits, so the totals are 64 bits wide.
            squares[i % 3] += uint64_t(a) * a;
            absolutes[i % 3] += a;
            peaks[i % 3] = std::max(peaks[i % 3], int32_t(a));
        }
    }
    TPxImageEquality r;
    // The minimums start far above any value these measures reach, so the first channel replaces
    // them.
    r.psnr_min = r.mse_min = r.rmse_min = r.pae_min = r.mae_min = 1e9;
    const double n = double(w) * double(h);
    bool equal = true;
    for (size_t c = 0; c < 3; ++c) {
        // With differences 3 and 4 over two pixels, the squares add up to 25, giving mse 12.5,
        // rmse about 3.54, mae 3.5 and pae 4. A picture without pixels gives 0 instead of dividing
        // by zero.
        const double mse = n > 0 ? double(squares[c]) / n : 0;
        const double rmse = std::sqrt(mse);
        // An rmse of 25.5 gives 20 * log10(10) = 20 dB. A channel without differences would need a
        // division by zero and gets 0 instead, so psnr_min is 0 as soon as one channel matches
        // completely.
        const double psnr = mse != 0 ? 20 * double(Internal::Log10(255.0L / rmse)) : 0;
        const double mae = n > 0 ? double(absolutes[c]) / n : 0;
        const double pae = peaks[c];
        auto both = [](double& Min, double& Max, double V) {
            Min = std::min(Min, V);
            Max = std::max(Max, V);
        };
        both(r.psnr_min, r.psnr_max, psnr);
        both(r.mse_min, r.mse_max, mse);
        both(r.rmse_min, r.rmse_max, rmse);
        both(r.pae_min, r.pae_max, pae);
        both(r.mae_min, r.mae_max, mae);
        // Equality is judged by the integer peaks and not by the floating-point means, so even a
        // single difference of 1 in a huge picture counts.
        if (peaks[c] != 0) equal = false;
    }
    Result = r;
    return equal;
}

bool _BitmapCompareX(TBitmap* A, TBitmap* B) {
    // Two missing bitmaps count as equal, a missing and a present one do not.
    if (A == nullptr || B == nullptr) return A == B;
    if (A->GetWidth() != B->GetWidth() || A->GetHeight() != B->GetHeight()) return false;
    const int32_t w = A->GetWidth();
    const int32_t h = A->GetHeight();
    // Bitmaps of one size without any pixels are equal whatever their formats, and no row is
    // requested from them.
    if (w <= 0 || h <= 0) return true;
    if (A == B) return true;
    // Reading a row turns a device bitmap into a DIB, so the formats are compared after it.
    A->ScanLine(0);
    B->ScanLine(0);
    if (A->GetPixelFormat() != B->GetPixelFormat()) return false;
    const TPixelFormat pf = A->GetPixelFormat();
    // 15-bit pixels occupy two bytes each, so their row length is worked out with 16 bits per
    // pixel.
    const size_t rowLen =
        size_t(Pxutils::_BitmapRowLen(w, pf == pf15bit ? 16 : Pxutils::_Pixelformat2BitCount(pf)));
    // The stored bytes are compared, so in a paletted format it is the indices that must match.
    for (int32_t y = 0; y < h; ++y)
        if (std::memcmp(A->ScanLine(y), B->ScanLine(y), rowLen) != 0) return false;
    return true;
}

namespace {

// Same rows, byte for byte, in two pixel stores of one size and format.
bool SameRows(TPxBitmap* A, TPxBitmap* B) {
    // Each row of A is copied before B is asked for its row, for the same reason as in
    // _PxComputeDiff. A negative row length is held to 0.
    std::vector<uint8_t> a(size_t(std::max(A->GetRowLen(), 0)));
    for (int32_t y = 0; y < A->GetHeight(); ++y) {
        std::memcpy(a.data(), A->GetScanLine(y), a.size());
        if (std::memcmp(a.data(), B->GetScanLine(y), a.size()) != 0) return false;
    }
    return true;
}

} // namespace

bool _BitmapCompareXEx(TPxBitmap* A, TPxBitmap* B) {
    if (A == nullptr || B == nullptr) return A == B;
    if (A == B) return true;
    // Equal row lengths are required because SameRows takes the length from A alone and reads that
    // many bytes from B as well.
    if (A->GetWidth() != B->GetWidth() || A->GetHeight() != B->GetHeight() ||
        A->GetPixelFormat() != B->GetPixelFormat() || A->GetRowLen() != B->GetRowLen() ||
        A->GetHasAlphaChannel() != B->GetHasAlphaChannel())
        return false;
    if (!SameRows(A, B)) return false;
    // The flags are known to agree here, so testing A's alone ensures that both alpha channels are
    // there before they are compared.
    return !A->GetHasAlphaChannel() || SameRows(A->GetAlphaChannel(), B->GetAlphaChannel());
}

} // namespace Pximageproc

// ---------------------------------------------------------------------------------------------------
// The component's statistics: none of them changes the picture, pushes an undo entry or repaints.

void TPxImageProc::GetHistogram(THistogram& Hist) {
    TPxReSel sel;
    GetReSel(sel);
    // For any format but px24RGB Hist is left as the caller passed it, not cleared.
    if (FWorking == nullptr || FWorking->GetPixelFormat() != px24RGB) return;
    Pximageproc::_GetHistogram(FWorking, Hist, sel.x1, sel.y1, sel.x2, sel.y2);
}

int32_t TPxImageProc::CalcImageNumColors() {
    TPxReSel sel;
    GetReSel(sel);
    if (FWorking == nullptr) return 0;
    // A 1-bit picture is reported as 2 colours without looking at its pixels, so an all-white page
    // also gives 2.
    if (FWorking->GetPixelFormat() == px1g) return 2;
    return Pximageproc::_GetImageNumColors(FWorking, sel.x1, sel.y1, sel.x2, sel.y2);
}

void TPxImageProc::CalcDensityHistogram(TPxDensityHistogram& Result, int32_t VertNorm, int32_t HorizNorm) {
    TPxReSel sel;
    GetReSel(sel);
    if (FWorking == nullptr) return;
    // The component's own progress handler is passed on with the component as sender. For formats
    // other than px24RGB and px1g the call leaves Result unchanged.
    Pximageproc::_CalcDensityHistogram(FWorking, sel.x1, sel.y1, sel.x2, sel.y2, VertNorm, HorizNorm, Result,
                                       FOnProgress, this);
}

bool TPxImageProc::ComputeImageEquality(TPxBitmap* Second, TPxImageEquality& Result) {
    ReWrap();
    // FWorking may be null here: _PxComputeDiff tests both pictures and returns false.
    return Pximageproc::_PxComputeDiff(FWorking, Second, Result);
}

void TPxImageProc::CalcImagePalette(TRGB* Palette, int32_t PaletteSize, int32_t NCol) {
    ReWrap();
    if (FWorking == nullptr || FWorking->GetPixelFormat() != px24RGB || FWorking->GetWidth() <= 0 ||
        FWorking->GetHeight() <= 0)
        return;
    // The quantizer writes NCol entries, so the buffer must hold them.
    if (Palette == nullptr || NCol < 1 || NCol > 256 || NCol > PaletteSize) return;
    // The constructor does all the work and fills Palette; the object itself is not needed
    // afterwards.
    TPxQuantizer q(FWorking, Palette, NCol);
}
