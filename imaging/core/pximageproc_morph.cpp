// Grey-level morphology: dilation and erosion by the luminance of a square window, the chosen
// neighbour's whole colour written, so that no new colours appear.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_effects.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <vector>

namespace Pximageproc {

namespace {

// The rectangle as the pass reads it: luminance and colour of every pixel, taken before the pass writes.
struct TSnapshot {
    int32_t W = 0, H = 0;
    std::vector<uint8_t> Lum;
    std::vector<TRGB> Colour;
    size_t At(int32_t c, int32_t r) const { return size_t(r) * size_t(W) + size_t(c); }
};

TSnapshot Take(TPxBitmap* B, const Internal::TWorkRect& R) {
    TSnapshot s;
    s.W = R.Width();
    s.H = R.y2 - R.y1;
    s.Lum.resize(size_t(s.W) * size_t(s.H));
    s.Colour.resize(s.Lum.size());
    for (int32_t r = 0; r < s.H; ++r) {
        const auto* p = static_cast<const TRGB*>(B->GetScanLine(R.y1 + r)) + R.x1;
        for (int32_t c = 0; c < s.W; ++c) {
            s.Colour[s.At(c, r)] = p[c];
            s.Lum[s.At(c, r)] = uint8_t(_RGBToGray(p[c]));
        }
    }
    return s;
}

// One maximum (Max true) or minimum pass. The window's rows are visited top to bottom and each row's
// columns left to right, and only a strictly better luminance replaces the best so far; so the winner is
// the first best pixel of the topmost row that holds the best value. Searching each row's window first
// (the leftmost best column) and then the rows (the topmost best row) finds the same pixel at
// 2 (2k + 1) instead of (2k + 1)^2 comparisons per pixel.
void MorphPass(TPxBitmap* B, const Internal::TWorkRect& R, int32_t K, bool Max, int32_t Pass, double Step,
               const TPxProgressEvent& OnProgress, TObject* Sender) {
    const TSnapshot s = Take(B, R);
    // A window reaching past the rectangle only repeats its edge pixels: one as wide as the rectangle
    // finds the same winners, and the loops below stay within the range of their counters.
    K = std::min(K, std::max(s.W, s.H));
    const auto better = [Max](int32_t a, int32_t b) { return Max ? a > b : a < b; };
    // Per pixel: the column of the first best luminance in its row window.
    std::vector<int32_t> bestCol(s.Lum.size());
    for (int32_t r = 0; r < s.H; ++r)
        for (int32_t c = 0; c < s.W; ++c) {
            int32_t best = std::clamp(c - K, 0, s.W - 1);
            for (int32_t dx = -K + 1; dx <= K; ++dx) {
                const int32_t cc = std::clamp(c + dx, 0, s.W - 1);
                if (better(s.Lum[s.At(cc, r)], s.Lum[s.At(best, r)])) best = cc;
            }
            bestCol[s.At(c, r)] = best;
        }
    const int32_t start = Max ? 0 : 255;
    for (int32_t r = 0; r < s.H; ++r) {
        auto* p = static_cast<TRGB*>(B->GetScanLine(R.y1 + r)) + R.x1;
        for (int32_t c = 0; c < s.W; ++c) {
            int32_t value = start;
            size_t winner = s.At(c, r);
            for (int32_t dy = -K; dy <= K; ++dy) {
                const int32_t rr = std::clamp(r + dy, 0, s.H - 1);
                const size_t cand = s.At(bestCol[s.At(c, rr)], rr);
                if (better(s.Lum[cand], value)) {
                    value = s.Lum[cand];
                    winner = cand;
                }
            }
            // Nothing beat the start (an all-black window of a maximum): the pixel keeps its colour.
            p[c] = s.Colour[winner];
        }
        if (OnProgress)
            OnProgress(Sender, std::min(100, int32_t(System::Trunc((r + 1 + Pass * s.H) * Step))));
    }
}

} // namespace

void _MorphFilter(TPxBitmap* Bitmap, int32_t WinSize, int32_t Op, int32_t x1, int32_t y1, int32_t x2,
                  int32_t y2, const TPxProgressEvent& OnProgress, TObject* Sender) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB || WinSize <= 0 || Op < 0 || Op > 3) return;
    const Internal::TWorkRect r = Internal::ClipWorkRect(Bitmap, x1, y1, x2, y2);
    if (r.Empty()) return;
    const int32_t h = r.y2 - r.y1;
    // Op 0 and 1 are one pass; 2 (opening) erodes, then dilates; 3 (closing) dilates, then erodes.
    const bool twoPasses = Op >= 2;
    const double step = 100.0 / (h - 0.5) / (twoPasses ? 2 : 1);
    const bool firstMax = Op == 0 || Op == 3;
    MorphPass(Bitmap, r, WinSize, firstMax, 0, step, OnProgress, Sender);
    if (twoPasses) MorphPass(Bitmap, r, WinSize, !firstMax, 1, step, OnProgress, Sender);
}

} // namespace Pximageproc

namespace {

void Morph(TPxImageProc& Proc, const char* Name, int32_t WinSize, int32_t Op) {
    // The undo step is taken whatever the pixel format; the filter itself changes px24RGB only.
    Proc.RunOperation(AnsiString(Name) + " " + Sysutils::IntToStr(WinSize), TPxOperationChecks{pxnull, false},
                      [&](TPxBitmap* B, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                          Pximageproc::_MorphFilter(B, WinSize, Op, x1, y1, x2, y2, Proc.GetOnProgress(),
                                                    &Proc);
                      });
}

} // namespace

void TPxImageProc::Maximum(int32_t WinSize) {
    Morph(*this, "Maximum", WinSize, 0);
}
void TPxImageProc::Minimum(int32_t WinSize) {
    Morph(*this, "Minimum", WinSize, 1);
}
void TPxImageProc::Opening(int32_t WinSize) {
    Morph(*this, "Opening", WinSize, 2);
}
void TPxImageProc::Closing(int32_t WinSize) {
    Morph(*this, "Closing", WinSize, 3);
}
