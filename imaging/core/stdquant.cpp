// The median-cut colour quantizer.
#include "imaging/core/stdquant.h"

#include "imaging/core/pxutils.h"

#include <array>
#include <vector>

namespace Stdquant {

namespace {

constexpr int32_t Bins = 32;
constexpr int32_t Cells = Bins * Bins * Bins;
// Box numbers are stored in the bytes of Map, so 256 boxes are the most it can tell apart.
constexpr int32_t MaxBoxes = 256;
// The score of a cut that cannot be made; no real score reaches it.
constexpr double NoCut = 17523.6;

// A box covers the bins from Lo up to, but not including, Hi in each channel. Count and
// ChannelHist must describe exactly the pixels inside those ranges, because TryCut derives both
// halves from them.
struct TBox {
    double Error = 0;
    double Mean[3] = {};
    int32_t Count = 0;
    // Pixels per bin of each channel (one spare bin past the last, always empty).
    int32_t ChannelHist[3][Bins + 1] = {};
    int32_t Lo[3] = {};
    int32_t Hi[3] = {};
};

// Each channel must be a 5-bit bin, 0 to 31, or different colours would share a cell. Bins (1, 2,
// 3) give 1024 + 64 + 3 = 1091.
inline int32_t Cell(int32_t R, int32_t G, int32_t B) {
    return (R << 10) | (G << 5) | B;
}

} // namespace

struct TMedianCut {
    std::vector<int32_t> Histogram = std::vector<int32_t>(Cells, 0);
    std::vector<TBox> Boxes = std::vector<TBox>(MaxBoxes);
    // Cells outside every box keep 0, so a colour absent from the picture can be looked up as
    // entry 0.
    std::vector<uint8_t> Map = std::vector<uint8_t>(Cells, 0);
    int32_t TotalPixels = 0;
    int32_t MaxColors = 0;
    int32_t BoxCount = 0;

    // Error is the squared distance from the mean, summed over pixels and channels, then divided
    // by the pixels of the whole picture so that boxes of different sizes compare. In one channel,
    // two pixels in bins 10 and 14 give s1 = 24, s2 = 296 and mean 12, hence 296 - 144 * 2 = 8
    // before the division. An empty box returns early, which also keeps an empty picture from
    // dividing by zero.
    void Statistics(TBox& B) const {
        B.Error = 0;
        if (B.Count == 0) return;
        for (int c = 0; c < 3; ++c) {
            double s1 = 0, s2 = 0;
            for (int32_t j = B.Lo[c]; j < B.Hi[c]; ++j) {
                s1 += double(j) * B.ChannelHist[c][j];
                s2 += double(j) * j * B.ChannelHist[c][j];
            }
            B.Mean[c] = s1 / B.Count;
            B.Error += s2 - B.Mean[c] * B.Mean[c] * B.Count;
        }
        B.Error /= TotalPixels;
    }

    // Counts a box's channel rows from the histogram cells inside its ranges.
    void Recount(TBox& B) const {
        // TryCut passes a copy of the parent box, whose counts are still in these rows.
        for (auto& row : B.ChannelHist)
            for (int32_t& v : row)
                v = 0;
        for (int32_t r = B.Lo[0]; r < B.Hi[0]; ++r)
            for (int32_t g = B.Lo[1]; g < B.Hi[1]; ++g)
                for (int32_t b = B.Lo[2]; b < B.Hi[2]; ++b) {
                    const int32_t h = Histogram[size_t(Cell(r, g, b))];
                    B.ChannelHist[0][r] += h;
                    B.ChannelHist[1][g] += h;
                    B.ChannelHist[2][b] += h;
                }
    }

    // Needs up-to-date channel rows. A channel with a single occupied bin ends with Hi = Lo + 1,
    // the width TryCut refuses to cut.
    static void Tighten(TBox& B) {
        for (int c = 0; c < 3; ++c) {
            int32_t lo = B.Lo[c], hi = B.Hi[c];
            while (lo < hi && B.ChannelHist[c][lo] == 0)
                ++lo;
            while (hi > lo && B.ChannelHist[c][hi - 1] == 0)
                --hi;
            B.Lo[c] = lo;
            B.Hi[c] = hi;
        }
    }

    // Tries to cut Box along channel C into Lower and Upper.
    bool TryCut(const TBox& Box, int C, TBox& Lower, TBox& Upper) const {
        if (Box.Lo[C] + 1 == Box.Hi[C]) return false;
        const int32_t n = Box.Count;
        const double m = Box.Mean[C];
        // Cuts are tried from halfway between Lo and the mean to halfway between the mean and Hi:
        // Lo 0, Hi 32 and mean 10 give bins 5 to 21.
        const int32_t start = int32_t(System::Round((Box.Lo[C] + m) * 0.5));
        const int32_t end = int32_t(System::Round((Box.Hi[C] + m) * 0.5));
        int32_t sum = 0;
        for (int32_t j = Box.Lo[C]; j < start; ++j)
            sum += Box.ChannelHist[C][j];
        double acc = 0, bestScore = -1;
        int32_t best = start, bestCount = n;
        // With the mean near the top, e can reach Bins, which is why the rows have a spare bin.
        for (int32_t e = start; e <= end && e <= Bins; ++e) {
            sum += Box.ChannelHist[C][e];
            // With every pixel below the cut, n - sum would be a zero divisor. If this happens on
            // the first pass, bestCount is still n and the empty Upper makes the cut fail.
            if (sum == n) break;
            acc += double(Box.ChannelHist[C][e]) * e / n;
            const double score = double(sum) / double(n - sum) * (m - acc) * (m - acc);
            if (score > bestScore) {
                best = e;
                bestCount = sum;
                bestScore = score;
            }
        }
        // Hi is exclusive, so bin best itself goes to Lower.
        const int32_t cut = best + 1;
        Lower = Box;
        Upper = Box;
        Lower.Count = bestCount;
        Lower.Hi[C] = cut;
        Upper.Count = n - bestCount;
        Upper.Lo[C] = cut;
        if (Lower.Count == 0 || Upper.Count == 0) return false;
        // Lower must be counted first: Upper's rows are what remains of Box's after subtracting
        // it.
        Recount(Lower);
        for (int c = 0; c < 3; ++c)
            for (int32_t j = 0; j <= Bins; ++j)
                Upper.ChannelHist[c][j] = Box.ChannelHist[c][j] - Lower.ChannelHist[c][j];
        Tighten(Lower);
        Tighten(Upper);
        Statistics(Lower);
        Statistics(Upper);
        return true;
    }

    // On success Box becomes the lower half and Upper the other; on failure both are left
    // untouched.
    bool Split(TBox& Box, TBox& Upper) const {
        if (Box.Error == 0 || Box.Count == 0) return false;
        double bestScore = NoCut;
        TBox bestLower, bestUpper;
        for (int c = 0; c < 3; ++c) {
            TBox lower, upper;
            if (!TryCut(Box, c, lower, upper)) continue;
            const double score = lower.Error + upper.Error;
            if (score < bestScore) {
                bestScore = score;
                bestLower = lower;
                bestUpper = upper;
            }
        }
        if (!(bestScore < NoCut)) return false;
        // Box is replaced after all three channels have been tried, since each trial reads the
        // uncut box.
        Box = bestLower;
        Upper = bestUpper;
        return true;
    }
};

TMedianCut* CreateMedianCutQuantizer(TPxBitmap* Source, TRGB* ColorMap, int32_t NCol) {
    auto q = std::make_unique<TMedianCut>();
    const bool rgb = Source != nullptr && Source->GetPixelFormat() == px24RGB;
    // Every pixel counts, however wide or high the picture.
    const int32_t w = rgb ? Source->GetWidth() : 0;
    const int32_t h = rgb ? Source->GetHeight() : 0;
    q->TotalPixels = int32_t(int64_t(w) * h);
    q->MaxColors = std::min(NCol, MaxBoxes);
    TBox& first = q->Boxes[0];
    for (int32_t y = 0; y < h; ++y) {
        const auto* row = static_cast<const TRGB*>(Source->GetScanLine(y));
        for (int32_t x = 0; x < w; ++x) {
            const int32_t r = row[x].r >> 3, g = row[x].g >> 3, b = row[x].b >> 3;
            ++q->Histogram[size_t(Cell(r, g, b))];
            ++first.ChannelHist[0][r];
            ++first.ChannelHist[1][g];
            ++first.ChannelHist[2][b];
        }
    }
    for (int c = 0; c < 3; ++c) {
        first.Lo[c] = 0;
        first.Hi[c] = Bins;
    }
    first.Count = q->TotalPixels;
    q->Statistics(first);
    q->BoxCount = 1;
    // Each pass either adds a box or zeroes the Error of one that cannot be cut, so the loop ends
    // even when the picture has fewer colours than asked for.
    while (q->BoxCount < q->MaxColors) {
        int32_t chosen = -1;
        for (int32_t i = 0; i < q->BoxCount; ++i)
            if (q->Boxes[size_t(i)].Error > 0 &&
                (chosen < 0 || q->Boxes[size_t(i)].Error > q->Boxes[size_t(chosen)].Error))
                chosen = i;
        if (chosen < 0) break;
        TBox upper;
        if (q->Split(q->Boxes[size_t(chosen)], upper))
            q->Boxes[size_t(q->BoxCount++)] = upper;
        else
            q->Boxes[size_t(chosen)].Error = 0;
    }
    for (int32_t i = 0; i < q->BoxCount; ++i) {
        const TBox& b = q->Boxes[size_t(i)];
        // The means are 5-bit bins in red, green, blue order, while TRGB starts with blue. The
        // shift returns them to 8 bits: a mean of 12.4 becomes 12, then 96. An empty picture
        // yields one black entry.
        if (ColorMap != nullptr)
            ColorMap[i] = TRGB{uint8_t(System::Round(b.Mean[2]) << 3), uint8_t(System::Round(b.Mean[1]) << 3),
                               uint8_t(System::Round(b.Mean[0]) << 3)};
        for (int32_t r = b.Lo[0]; r < b.Hi[0]; ++r)
            for (int32_t g = b.Lo[1]; g < b.Hi[1]; ++g)
                for (int32_t bl = b.Lo[2]; bl < b.Hi[2]; ++bl)
                    q->Map[size_t(Cell(r, g, bl))] = uint8_t(i);
    }
    // The caller now owns the quantizer and releases it with FreeMedianCutQuantizer.
    return q.release();
}

// The shifts must match those used to fill the histogram, so that a colour finds the cell it was
// counted in.
int32_t MedianCutFindIndex(const TMedianCut* Handle, const TRGB& Color) {
    return Handle->Map[size_t(Cell(Color.r >> 3, Color.g >> 3, Color.b >> 3))];
}

int32_t MedianCutBoxCount(const TMedianCut* Handle) {
    return Handle->BoxCount;
}

void FreeMedianCutQuantizer(TMedianCut* Handle) {
    delete Handle;
}

} // namespace Stdquant
