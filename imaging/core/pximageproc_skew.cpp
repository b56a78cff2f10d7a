// The Hough transform of a black-and-white page and the skew detection over it: every black pixel votes
// for the straight lines through it over a band of angles around the horizontal, and the angle of the
// line with most votes is the page's skew.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_edges.h"
#include "imaging/core/pximageproc_reduce.h"
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pximageproc_rows.h"

#include "platform/rtl/system.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace Pximageproc {

namespace {

// Sines and cosines in 17-bit fixed point.
constexpr int32_t TrigOne = 131072;
constexpr int32_t TrigBins = 1800;

// V / 131072 to the nearest integer, halves away from zero.
inline int64_t TrigRound(int64_t V) {
    const int64_t m = (std::llabs(V) + TrigOne / 2) >> 17;
    return V < 0 ? -m : m;
}

struct TTrigTables {
    std::vector<int32_t> Sin, Cos;
};

// The angle of bin i is i steps of Step radians, added up step by step.
TTrigTables BuildTrig(double Step) {
    TTrigTables t{std::vector<int32_t>(TrigBins), std::vector<int32_t>(TrigBins)};
    double theta = 0;
    for (size_t i = 0; i < TrigBins; ++i) {
        t.Sin[i] = int32_t(System::Trunc(std::sin(theta) * TrigOne));
        t.Cos[i] = int32_t(System::Trunc(std::cos(theta) * TrigOne));
        theta += Step;
    }
    return t;
}

} // namespace

TPxSkewResult _pxhoughEx(TPxBitmap* Bitmap, TProgressRec& Progress, int32_t AngleRange, double Precision) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px1g) return {};
    const int32_t w = Bitmap->GetWidth();
    const int32_t h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return {};
    // A precision that is not a number, or far outside the range, is refused before it is converted.
    if (!(std::fabs(Precision) <= 10)) return {};
    Precision = double(System::Trunc(Precision * 10)) / 10;
    if (Precision < 0.1 || Precision > 1 || AngleRange < 0 || AngleRange > 180) return {};
    const int32_t perDegree = int32_t(System::Round(1 / Precision));
    const double step = (1.0 / perDegree) * 0.017453292519444445;
    const int32_t radius = int32_t(System::Trunc(std::sqrt(double(w) * w + double(h) * h) / 2));
    const int32_t distances = 2 * radius + 1;
    const int32_t half = AngleRange * perDegree / 2;
    const int32_t centre = 90 * perDegree;
    // Only the bins searched are kept: bin first + i in row i.
    const int32_t first = centre - half;
    const int32_t bins = 2 * half;
    if (bins <= 0) return {};
    const TTrigTables trig = BuildTrig(step);
    std::vector<int32_t> acc(size_t(bins) * size_t(distances), 0);
    for (int32_t y = 0; y < h; ++y) {
        const auto* row = static_cast<const uint8_t*>(Bitmap->GetScanLine(y));
        const int64_t dy = y - h / 2;
        for (int32_t byte = 0; byte < (w + 7) / 8; ++byte) {
            if (row[byte] == 255) continue;
            for (int32_t x = byte * 8; x < std::min(byte * 8 + 8, w); ++x) {
                if (_GetPixelbw(row, x) != 0) continue;
                const int64_t dx = x - w / 2;
                for (int32_t i = 0; i < bins; ++i) {
                    const int64_t d = radius + TrigRound(trig.Cos[size_t(first + i)] * dx) +
                                      TrigRound(trig.Sin[size_t(first + i)] * dy);
                    if (d >= 0 && d < distances) ++acc[size_t(i) * size_t(distances) + size_t(d)];
                }
            }
        }
        if (Progress.OnProgress) Progress.OnProgress(Progress.Sender, int32_t(int64_t(y) * 100 / h));
        if (Progress.IsAborting()) return {};
    }
    // The first strictly larger count wins; a page without a black pixel on any line has nothing to
    // measure.
    int32_t best = 0;
    int32_t bestBin = -1;
    for (int32_t i = 0; i < bins; ++i)
        for (int32_t d = 0; d < distances; ++d)
            if (acc[size_t(i) * size_t(distances) + size_t(d)] > best)
                best = acc[size_t(i) * size_t(distances) + size_t(d)], bestBin = first + i;
    if (bestBin < 0) return {};
    return TPxSkewResult{double(bestBin) / perDegree - 90, true};
}

double _pxhough(TPxBitmap* Bitmap, TProgressRec& Progress, int32_t AngleRange, double Precision) {
    return _pxhoughEx(Bitmap, Progress, AngleRange, Precision).Angle;
}

} // namespace Pximageproc

namespace {

// The edge map the skew detection measures, made in place.
void SkewEdges(TPxBitmap* P) {
    TProgressRec none;
    Pximageproc::_PxEdgeDetect_ShenCastan(P, P, 0.99, 0.9, 7, 0, true, none);
}

// A 24-bit black-and-white copy of a 1-bit picture.
void ExpandTo24(TPxBitmap* Source, TPxBitmap* Dest) {
    const int32_t w = Source->GetWidth(), h = Source->GetHeight();
    Dest->Allocate(w, h, px24RGB);
    for (int32_t y = 0; y < h; ++y)
        Pximageproc::_ConvRow1To24(static_cast<const uint8_t*>(Source->GetScanLine(y)),
                                   static_cast<uint8_t*>(Dest->GetScanLine(y)), w);
}

// The picture the transform measures: Image itself, or a new picture in Owned.
TPxBitmap* SkewPicture(TPxBitmap* Image, int32_t ResampleWidth, bool EdgeDetect,
                       std::unique_ptr<TPxBitmap>& Owned) {
    using namespace Pximageproc;
    const int32_t w = Image->GetWidth(), h = Image->GetHeight();
    const bool bw = Image->GetPixelFormat() == px1g;
    Owned = std::make_unique<TPxBitmap>();
    TPxBitmap* p = Owned.get();
    // Scaling a page up shows no line that its own pixels do not: a wider resample width is held to
    // the page's width (a huge one would otherwise cost memory and time out of all proportion).
    ResampleWidth = std::min(ResampleWidth, w);
    if (ResampleWidth < 1 || ResampleWidth == w) {
        if (bw && !EdgeDetect) {
            Owned.reset();
            return Image;
        }
        if (bw) {
            ExpandTo24(Image, p);
            SkewEdges(p);
        } else {
            TProgressRec none;
            _PxEdgeDetect_ShenCastan(Image, p, 0.99, 0.9, 7, 0, true, none);
        }
        return p;
    }
    const int32_t ph = std::max(int32_t(int64_t(ResampleWidth) * h / w), 1);
    if (bw && EdgeDetect) {
        p->Allocate(ResampleWidth, ph, px24RGB);
        _Resample1bitEx(Image, p, rfFastLinear);
    } else if (bw) {
        p->Allocate(ResampleWidth, ph, px1g);
        _PxBmpStretchEx(Image, p);
    } else {
        // The resamplers scale true colour: other formats are widened first.
        TPxBitmap colour;
        p->Allocate(ResampleWidth, ph, px24RGB);
        _ResampleEx(Pximageproc::Internal::AsTrueColour(Image, colour), p, rfFastLinear);
    }
    if (EdgeDetect) {
        SkewEdges(p);
    } else if (p->GetPixelFormat() != px1g) {
        // Only black pixels vote: a scaled colour page is made black and white at its mean grey.
        auto bwPage = std::make_unique<TPxBitmap>();
        bwPage->Allocate(p->GetWidth(), p->GetHeight(), px1g);
        TProgressRec none;
        _ConvertToBWThresholdEx(p, bwPage.get(), -1, none);
        Owned = std::move(bwPage);
    }
    return Owned.get();
}

} // namespace

double TPxImageProc::SkewDetection(int32_t ResampleWidth, int32_t AngleRange, double Precision,
                                   bool EdgeDetect, bool* Found) {
    if (Found != nullptr) *Found = false;
    if (FWorking == nullptr) return 0;
    ReWrap();
    if (FWorking->GetWidth() <= 0 || FWorking->GetHeight() <= 0) return 0;
    std::unique_ptr<TPxBitmap> owned;
    TPxBitmap* picture = SkewPicture(FWorking, ResampleWidth, EdgeDetect, owned);
    TProgressRec progress;
    progress.OnProgress = GetOnProgress();
    progress.Sender = this;
    const Pximageproc::TPxSkewResult r = Pximageproc::_pxhoughEx(picture, progress, AngleRange, Precision);
    if (Found != nullptr) *Found = r.Found;
    return r.Angle;
}
