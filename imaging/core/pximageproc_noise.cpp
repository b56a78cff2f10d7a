// Clean-up of black-and-white pages: isolated specks by neighbour counts, and the kFill salt-and-pepper
// filter, which fills small black and white cores in alternating passes.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_colour.h"
#include "imaging/core/pximageproc_edges.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Pximageproc {

using Internal::ClipWorkRect;
using Internal::TWorkRect;

void _PxRemoveIsolatedPixels1Bit(TPxBitmap* Bitmap, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 int32_t Value, int32_t Size) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px1g) return;
    const TWorkRect r = ClipWorkRect(Bitmap, x1, y1, x2, y2);
    if (r.Empty()) return;
    const int32_t w = r.Width();
    const int32_t h = r.y2 - r.y1;
    const bool target = Value != 0;
    // Cell (x + 1, y + 1) counts the target pixels of the 3 x 3 neighbourhood of pixel (x, y).
    const size_t stride = size_t(w) + 2;
    std::vector<uint8_t> counts(stride * (size_t(h) + 2), 0);
    for (int32_t y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(Bitmap->GetScanLine(r.y1 + y));
        for (int32_t x = 0; x < w; ++x) {
            if ((_GetPixelbw(row, r.x1 + x) != 0) != target) continue;
            for (int32_t dy = 0; dy < 3; ++dy) {
                uint8_t* c = &counts[(size_t(y) + size_t(dy)) * stride + size_t(x)];
                ++c[0], ++c[1], ++c[2];
            }
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        auto* row = static_cast<uint8_t*>(Bitmap->GetScanLine(r.y1 + y));
        const uint8_t* c = &counts[(size_t(y) + 1) * stride + 1];
        for (int32_t x = 0; x < w; ++x)
            if (c[x] >= 1 && c[x] <= Size && (_GetPixelbw(row, r.x1 + x) != 0) == target)
                _SetPixelbw(row, r.x1 + x, target ? 0 : 1);
    }
}

namespace {

// The ring of a pixel, numbered clockwise from the top-left: even numbers are the corners.
constexpr std::array<int32_t, 8> RingDX = {-1, 0, 1, 1, 1, 0, -1, -1};
constexpr std::array<int32_t, 8> RingDY = {-1, -1, -1, 0, 1, 1, 1, 0};

// The kFill decision for every ring pattern (bit i: ring cell i counts as white), one table per
// colour of pass.
struct TKFillTables {
    std::array<bool, 256> FillWhite{};
    std::array<bool, 256> FillBlack{};
};

TKFillTables BuildKFillTables(bool ConnectivityTest, bool StrictBlack) {
    TKFillTables t;
    for (int32_t p = 0; p < 256; ++p) {
        const auto white = [p](int32_t i) { return (p >> (i & 7) & 1) != 0; };
        int32_t w = 0, r = 0, c = 0;
        for (int32_t i = 0; i < 8; ++i) {
            if (!white(i)) continue;
            ++w;
            if (i % 2 == 0) {
                ++r;
                // A corner is a group of its own when both edge cells beside it are black.
                if (!white(i + 7) && !white(i + 1)) ++c;
            } else if (!white(i + 6)) {
                // An edge cell starts a group when the edge cell before it is black.
                ++c;
            }
        }
        const bool connected = !ConnectivityTest || c <= 1;
        t.FillWhite[size_t(p)] = connected && (w > 5 || (w == 5 && r == 2));
        t.FillBlack[size_t(p)] =
            connected && (StrictBlack ? (w == 0 || (w == 3 && r == 2)) : (w < 3 || (w == 3 && r == 2)));
    }
    return t;
}

// The state of the kFill passes over a work map of one byte per pixel (0 black, 255 white). Cells
// filled black take the black level of their pass and cells filled white the white level; the levels
// move apart from the original values pass by pass, so that a cell filled in a pass still shows its
// old colour to the rest of that pass.
class TKFill {
public:
    TKFill(TPxBitmap* Bitmap, const TKFillTables& Tables)
        : FBitmap(Bitmap), FW(Bitmap->GetWidth()), FH(Bitmap->GetHeight()), FTables(Tables),
          FMap(size_t(FW) * size_t(FH)), FRanges(size_t(FH)) {
        for (int32_t y = 0; y < FH; ++y) {
            const auto* row = static_cast<const uint8_t*>(Bitmap->GetScanLine(y));
            uint8_t* m = Cell(0, y);
            for (int32_t x = 0; x < FW; ++x)
                m[x] = _GetPixelbw(row, x) != 0 ? 255 : 0;
            m[0] = m[FW - 1] = 0;
        }
        std::fill(Cell(0, 0), Cell(0, 0) + FW, uint8_t(0));
        std::fill(Cell(0, FH - 1), Cell(0, FH - 1) + FW, uint8_t(0));
    }

    // One pass of a colour; the first pass also records where later passes have to look. True when a
    // pixel changed.
    bool Pass(bool White, bool First) {
        bool changed = false;
        for (int32_t y = 1; y < FH - 1; ++y) {
            if (First) {
                changed |= PassColumns(y, 1, FW - 2, White, &FRanges[size_t(y)]);
                continue;
            }
            for (const auto& [from, to] : FRanges[size_t(y)])
                changed |= PassColumns(y, std::max(from - 1, 1), std::min(to + 1, FW - 2), White, nullptr);
        }
        return changed;
    }

    uint8_t& BlackLevel() { return FBlack; }
    uint8_t& WhiteLevel() { return FWhite; }

    // The interior cells back into the bitmap; the border keeps its pixels.
    void WriteBack() {
        for (int32_t y = 1; y < FH - 1; ++y) {
            auto* row = static_cast<uint8_t*>(FBitmap->GetScanLine(y));
            const uint8_t* m = Cell(0, y);
            for (int32_t x = 1; x < FW - 1; ++x)
                _SetPixelbw(row, x, m[x] > FBlack ? 1 : 0);
        }
    }

private:
    using TRanges = std::vector<std::pair<int32_t, int32_t>>;

    uint8_t* Cell(int32_t X, int32_t Y) { return FMap.data() + size_t(Y) * size_t(FW) + size_t(X); }

    bool PassColumns(int32_t Y, int32_t From, int32_t To, bool White, TRanges* Record) {
        bool changed = false;
        const std::array<bool, 256>& fill = White ? FTables.FillWhite : FTables.FillBlack;
        for (int32_t x = From; x <= To; ++x) {
            uint8_t* centre = Cell(x, Y);
            if (Record != nullptr && *centre >= FBlack) RecordColumn(*Record, x);
            if (White ? *centre >= FWhite : *centre <= FBlack) continue;
            int32_t pattern = 0;
            for (int32_t i = 0; i < 8; ++i) {
                const uint8_t v = centre[ptrdiff_t(RingDY[size_t(i)]) * FW + RingDX[size_t(i)]];
                if (White ? v > FWhite : v >= FBlack) pattern |= 1 << i;
            }
            if (!fill[size_t(pattern)]) continue;
            *centre = White ? FWhite : FBlack;
            changed = true;
        }
        return changed;
    }

    // Ranges closer than five columns are joined, so that short black gaps are looked at as well.
    static void RecordColumn(TRanges& Ranges, int32_t X) {
        if (!Ranges.empty() && X - Ranges.back().second <= 4)
            Ranges.back().second = X;
        else
            Ranges.emplace_back(X, X);
    }

    TPxBitmap* FBitmap;
    int32_t FW, FH;
    const TKFillTables& FTables;
    std::vector<uint8_t> FMap;
    std::vector<TRanges> FRanges;
    uint8_t FBlack = 1;
    uint8_t FWhite = 254;
};

} // namespace

void _kf_kfill(TPxBitmap* Bitmap, bool ConnectivityTest, bool StrictBlack, int32_t Window, int32_t Iterations,
               bool Inverted, TProgressRec* Progress) {
    // The filter is built for the 3 x 3 window, the only one the library uses.
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px1g || Window != 3) return;
    if (Bitmap->GetWidth() < 3 || Bitmap->GetHeight() < 3) return;
    static const TKFillTables strictTables = BuildKFillTables(true, true);
    const TKFillTables tables =
        ConnectivityTest && StrictBlack ? strictTables : BuildKFillTables(ConnectivityTest, StrictBlack);
    if (Inverted) _Negative1BitEx(Bitmap);
    TKFill kf(Bitmap, tables);
    const auto report = [Progress, Iterations](int32_t Passes) {
        if (Progress != nullptr && Progress->OnProgress && Iterations > 0)
            Progress->OnProgress(Progress->Sender, std::min(Passes * 100 / Iterations, 100));
    };
    // The first pass is black; every later one reports whether it changed a pixel.
    bool last = kf.Pass(false, true);
    bool beforeLast = true;
    int32_t passes = 1;
    report(passes);
    bool white = true;
    --kf.WhiteLevel();
    // The levels must stay apart from each other for the cells to keep their colours.
    while (passes < Iterations && (last || beforeLast) && kf.BlackLevel() + 2 < kf.WhiteLevel()) {
        if (Progress != nullptr && Progress->IsAborting()) break;
        const bool changed = kf.Pass(white, false);
        ++passes;
        report(passes);
        if (white)
            ++kf.BlackLevel();
        else
            --kf.WhiteLevel();
        // The colour switches only when the pass before this one changed something.
        if (last) white = !white;
        beforeLast = last;
        last = changed;
    }
    // Passes that stop early, on a clean page, still finish the progress.
    if (passes < Iterations && (Progress == nullptr || !Progress->IsAborting())) report(Iterations);
    kf.WriteBack();
    if (Inverted) _Negative1BitEx(Bitmap);
}

} // namespace Pximageproc

void TPxImageProc::RemoveIsolatedPixels(int32_t Value, int32_t Size) {
    if (Size == 0) return;
    RunOperation("RemoveIsolatedPixels", TPxOperationChecks{pxnull, false},
                 [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                     Pximageproc::_PxRemoveIsolatedPixels1Bit(B, x1, y1, x2, y2, Value, Size);
                 });
}

void TPxImageProc::RemoveNoise(int32_t Iterations, bool Inverted) {
    if (Iterations == 0) return;
    // Only 1-bit pages: the filter reads every other format as if it were bits.
    RunOperation("RemoveNoise", TPxOperationChecks{px1g, false},
                 [&](TPxBitmap* B, int32_t, int32_t, int32_t, int32_t) {
                     TProgressRec progress;
                     progress.OnProgress = GetOnProgress();
                     progress.Sender = this;
                     Pximageproc::_kf_kfill(B, true, true, 3, Iterations, Inverted, &progress);
                 });
}
