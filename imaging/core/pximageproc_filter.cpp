// 3x3 convolution filters on 24-bit pictures and 8-bit alpha channels, the preset kernels and the small
// file in which a user kernel is kept.
#include "imaging/core/pximageproc_filter.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"

#include "platform/rtl/bytereader.h"
#include "platform/rtl/classes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace Pximageproc {

// Each row holds the nine weights from top left to bottom right, then the divisor, in the order of
// TPxFilterPresets. Where the weights add up to the divisor, flat areas keep their level. fpEdge
// adds up to 0 and turns them black, and LowPass1 divides a sum of 9 by 10, so a flat 200 becomes
// 180.
const std::array<TGraphFilter, 9> PxFiltPres = {{
    {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0},         // fpNone
    {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9},         // fpBlur
    {{1, 1, 1, 1, -8, 1, 1, 1, 1}, 1},        // fpEdge
    {{-1, 0, 1, -1, 1, 1, -1, 0, 1}, 1},      // fpEmboss
    {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1},     // fpHighPass1
    {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1}, // fpHighPass2
    {{1, -2, 1, -2, 5, -2, 1, -2, 1}, 1},     // fpHighPass3
    {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 10},        // LowPass1
    {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16},        // LowPass2
}};

namespace {

// Weight x level for the nine taps and every level, so the inner loop only adds. Sum is 32 bits
// when no sum of nine products can overflow it (every preset), 64 bits for a user kernel with large
// weights.
template <typename Sum> using TProductTable = std::array<std::array<Sum, 256>, 9>;

// The weight is widened to Sum before it is multiplied, so the 64-bit table holds even the largest
// weights times 255 exactly.
template <typename Sum> TProductTable<Sum> Products(const TGraphFilter& Filter) {
    TProductTable<Sum> t;
    for (size_t k = 0; k < 9; ++k)
        for (int32_t v = 0; v < 256; ++v)
            t[k][size_t(v)] = Sum(Filter.Values[k]) * v;
    return t;
}

// Adds up the absolute weights times 255, which bounds each partial sum whatever the signs and
// order. fpBlur gives 9 x 255 = 2295. Widening before the negation keeps INT32_MIN from
// overflowing.
bool FitsIn32Bits(const TGraphFilter& Filter) {
    int64_t bound = 0;
    for (int32_t w : Filter.Values)
        bound += (w < 0 ? -int64_t(w) : int64_t(w)) * 255;
    return bound < INT32_MAX;
}

// Convolves the rectangle of a bitmap with Channels bytes per pixel in place. Three rolling copies
// of the unfiltered rows (above, current, below) are kept, so a row can be written back as soon as it
// is done: the rows below it are still unfiltered in the bitmap, the rows above are in the copies.
template <int Channels, typename Sum>
void Convolve(TPxBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              const std::function<void(int32_t Y)>& RowDone) {
    const int32_t w = Bitmap->GetWidth();
    const int32_t h = Bitmap->GetHeight();
    const Internal::TWorkRect rect = Internal::ClipWorkRect(Bitmap, x1, y1, x2, y2);
    if (rect.Empty()) return;
    x1 = rect.x1, y1 = rect.y1, x2 = rect.x2, y2 = rect.y2;
    // A divisor of 0, which a loaded filter may carry, counts as 1.
    const Sum divisor = Filter.Divisor == 0 ? 1 : Filter.Divisor;
    const TProductTable<Sum> t = Products<Sum>(Filter);
    const size_t rowBytes = size_t(w) * Channels;
    // Clamping repeats the picture's edge rows: row -1 reads row 0, and row h reads row h - 1.
    auto copyRow = [&](int32_t Y, std::vector<uint8_t>& Into) {
        std::memcpy(Into.data(), Bitmap->GetScanLine(std::clamp(Y, 0, h - 1)), rowBytes);
    };
    std::vector<uint8_t> above(rowBytes), current(rowBytes), below(rowBytes), out(rowBytes);
    copyRow(y1 - 1, above);
    copyRow(y1, current);
    for (int32_t y = y1; y < y2; ++y) {
        // This must come before row y is written back: on the picture's last row the clamp makes
        // below a copy of row y itself, which has to be unfiltered still.
        copyRow(y + 1, below);
        for (int32_t x = x1; x < x2; ++x) {
            // Columns repeat only at the picture's edge, not at the rectangle's, so pixels just
            // outside the rectangle still contribute to the result.
            const size_t l = size_t(x > 0 ? x - 1 : 0) * Channels;
            const size_t m = size_t(x) * Channels;
            const size_t r = size_t(x + 1 < w ? x + 1 : w - 1) * Channels;
            for (size_t c = 0; c < size_t(Channels); ++c) {
                const Sum sum = t[0][above[l + c]] + t[1][above[m + c]] + t[2][above[r + c]] +
                                t[3][current[l + c]] + t[4][current[m + c]] + t[5][current[r + c]] +
                                t[6][below[l + c]] + t[7][below[m + c]] + t[8][below[r + c]];
                // The clamp works on the full sum, before the narrowing to a byte. With
                // fpHighPass1, a 200 among neighbours of 100 gives 1000 - 400 = 600 and is stored
                // as 255; narrowed directly it would wrap to 88.
                const Sum q = sum / divisor;
                out[m + c] = uint8_t(q < 0 ? 0 : (q > 255 ? 255 : q));
            }
        }
        auto* row = static_cast<uint8_t*>(Bitmap->GetScanLine(y));
        // Only columns x1 to x2 - 1 of out were computed, so only these are copied back.
        std::memcpy(row + size_t(x1) * Channels, out.data() + size_t(x1) * Channels,
                    size_t(x2 - x1) * Channels);
        // The two swaps move the window down without copying: above gets unfiltered row y, current
        // gets row y + 1, and below gets the spent buffer that the next copyRow overwrites.
        std::swap(above, current);
        std::swap(current, below);
        if (RowDone) RowDone(y);
    }
}

template <int Channels>
void ConvolveAny(TPxBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2,
                 int32_t y2, const std::function<void(int32_t Y)>& RowDone) {
    if (FitsIn32Bits(Filter))
        Convolve<Channels, int32_t>(Bitmap, Filter, x1, y1, x2, y2, RowDone);
    else
        Convolve<Channels, int64_t>(Bitmap, Filter, x1, y1, x2, y2, RowDone);
}

constexpr uint8_t FileHeader[3] = {1, 3, 3};
// 3 + 40 = 43 bytes. The save and load code relies on TGraphFilter being exactly ten 32-bit values
// without padding.
constexpr int32_t FileSize = 3 + int32_t(sizeof(TGraphFilter));

} // namespace

void _ApplyFilter(TPxBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, TProgressRec& Progress) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB) return;
    const Internal::TWorkRect r = Internal::ClipWorkRect(Bitmap, x1, y1, x2, y2);
    if (r.Empty()) return;
    // The added 0.5 keeps a one-row rectangle from dividing by zero: one row gives 100 / 0.5 =
    // 200, eleven rows give 100 / 10.5, about 9.52.
    Progress.Begin(100.0 / (r.y2 - 1 - r.y1 + 0.5));
    ConvolveAny<3>(Bitmap, Filter, r.x1, r.y1, r.x2, r.y2, [&](int32_t Y) {
        Progress.Value = Y - r.y1 + 1;
        if (Progress.OnProgress) Progress.OnProgress(Progress.Sender, RowProgress(Y, r.y1, r.y2 - 1));
    });
}

void _ApplyFilterGray(TPxBitmap* Bitmap, const TGraphFilter& Filter, int32_t x1, int32_t y1, int32_t x2,
                      int32_t y2) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px8g) return;
    // The rectangle goes on unclipped because Convolve clips it, and the null callback is skipped
    // there.
    ConvolveAny<1>(Bitmap, Filter, x1, y1, x2, y2, nullptr);
}

void SaveFilterToStream(TStream* Stream, const TGraphFilter& Filter) {
    uint8_t bytes[FileSize];
    std::memcpy(bytes, FileHeader, 3);
    // Writes the low byte first whatever the machine's byte order; -2 becomes FE FF FF FF.
    auto put = [&](size_t At, int32_t V) {
        for (size_t i = 0; i < 4; ++i)
            bytes[At + i] = uint8_t(uint32_t(V) >> (8 * i));
    };
    for (size_t k = 0; k < 9; ++k)
        put(3 + 4 * k, Filter.Values[k]);
    put(3 + 36, Filter.Divisor);
    Stream->WriteBuffer(bytes, FileSize);
}

bool LoadFilterFromStream(TStream* Stream, TGraphFilter& Filter) {
    uint8_t bytes[FileSize];
    if (Stream->Read(bytes, FileSize) != FileSize) return false;
    TByteReader r(bytes, sizeof bytes);
    // Checking the header also moves the reader past it, so the next reads start at the first
    // weight.
    for (uint8_t expected : FileHeader)
        if (r.ReadU8() != expected) return false;
    // The values are gathered in a local filter, so the caller's one is replaced only after the
    // header has matched and all ten values are read.
    TGraphFilter f;
    for (int32_t& v : f.Values)
        v = r.ReadI32LE();
    f.Divisor = r.ReadI32LE();
    Filter = f;
    return true;
}

void SaveFilterToFile(const AnsiString& FileName, const TGraphFilter& Filter) {
    Pxutils::TSafeFileWriter w(FileName);
    SaveFilterToStream(w.Stream(), Filter);
    // Reached only if the stream write raised nothing.
    w.Commit();
}

bool LoadFilterFromFile(const AnsiString& FileName, TGraphFilter& Filter) {
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    } catch (const EFOpenError&) {
        // Only a failure to open becomes false; other exceptions pass to the caller.
        return false;
    }
    return LoadFilterFromStream(file.get(), Filter);
}

} // namespace Pximageproc

void TPxImageProc::ApplyFilter(const TGraphFilter& Filter) {
    RunOperation("ApplyFilter", {}, [&](TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        TProgressRec progress;
        progress.OnProgress = GetOnProgress();
        progress.Sender = this;
        Pximageproc::_ApplyFilter(Bitmap, Filter, x1, y1, x2, y2, progress);
    });
}

void TPxImageProc::ApplyFilterPreset(TPxFilterPresets Preset) {
    // A value past the table does nothing. fpNone is still run as an operation, though its single
    // weight of 1 leaves each pixel as it was.
    if (Preset < Pximageproc::PxFiltPres.size()) ApplyFilter(Pximageproc::PxFiltPres[Preset]);
}
