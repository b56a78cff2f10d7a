// Colour reduction: a true-colour picture reduced to the palette a quantizer chooses, or to black and
// white by the 8 x 8 ordered dither or a threshold, and the processing component's operations that
// run them on the whole image.
#include "imaging/core/pximageproc_reduce.h"
#include "imaging/core/neurquant.h"
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_routines.h"
#include "imaging/core/pxutils.h"
#include "platform/gui/gdi.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Pximageproc {

// Each run of eight values is one column of the tile, so index 1 is pixel (0, 1) with threshold 32
// and index 8 is pixel (1, 0) with threshold 48. Every value from 0 to 63 occurs once, so a flat
// area of level L turns exactly L of its 64 pixels white.
const std::array<int32_t, 64> BWORDERPATTERN = {
    0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46,
    6,  38, 60, 28, 52, 20, 62, 30, 54, 22, 3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27,
    49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

void _ConvertToEx(TPxBitmap* Bitmap, int32_t NumColors, TRGB* Palette, TObject* Sender,
                  const TPxProgressEvent& OnProgress) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB) return;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return;
    // The quantizer makes at most 256 colours.
    const int32_t n = std::clamp(NumColors, 1, 256);
    // Stays empty when the caller supplies a palette. Otherwise map points into it, so it must
    // outlive the row loop.
    std::vector<TRGB> own;
    TRGB* map = Palette;
    if (map == nullptr) {
        own.assign(size_t(n), TRGB{});
        map = own.data();
    }
    // Has to be built before the loop below, which overwrites the pixels the palette is chosen
    // from.
    TPxQuantizer quantizer(Bitmap, map, n, -1, 0);
    for (int32_t y = 0; y < h; ++y) {
        auto* row = static_cast<TRGB*>(Bitmap->GetScanLine(y));
        // Neighbouring pixels often repeat a colour: the last look-up is kept.
        TRGB last = row[0];
        TRGB mapped = map[quantizer.GetRGBIndex(last)];
        for (int32_t x = 0; x < w; ++x) {
            if (!EqualRGB(row[x], last)) {
                // The original colour is kept before row[x] is overwritten, because the next pixel
                // is compared with it.
                last = row[x];
                mapped = map[quantizer.GetRGBIndex(last)];
            }
            row[x] = mapped;
        }
        if (OnProgress) OnProgress(Sender, RowProgress(y, 0, h));
    }
}

void _ConvertToBWOrdered(TPxBitmap* Bitmap, TProgressRec& Progress) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB) return;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    // The extra half row keeps the total below 100: 100 rows add up to about 99.5.
    Progress.Begin(100.0 / (h + 0.5));
    TPxBitmap bw;
    bw.Allocate(w, h, px1g);
    for (int32_t y = 0; y < h; ++y) {
        const auto* src = static_cast<const TRGB*>(Bitmap->GetScanLine(y));
        auto* dst = static_cast<uint8_t*>(bw.GetScanLine(y));
        // The loop only ever sets white bits, so black pixels and the unused bits at the row's end
        // rely on this clearing.
        std::memset(dst, 0, size_t(bw.GetRowLen()));
        const int32_t col = y & 7;
        // The comparison is strict, so level 0 is black everywhere and 64 is white everywhere. A
        // grey of 128 has level 12800 / 400 = 32: pixel (0, 0), threshold 0, turns white, while
        // pixel (1, 0), threshold 48, stays black.
        for (int32_t x = 0; x < w; ++x)
            if (BWORDERPATTERN[size_t((x & 7) * 8 + col)] < BWOrderedLevel(src[x]))
                dst[x >> 3] = uint8_t(dst[x >> 3] | (0x80 >> (x & 7)));
        Progress.Step();
    }
    Bitmap->AssignImage(&bw);
}

void _ConvertToBWThreshold(TPxBitmap* Bitmap, int32_t Level, TProgressRec& Progress) {
    if (Bitmap == nullptr || Bitmap->GetPixelFormat() != px24RGB) return;
    TPxBitmap bw;
    // The threshold routine fills a target that already has the source's size and format, so it is
    // allocated here first.
    bw.Allocate(Bitmap->GetWidth(), Bitmap->GetHeight(), px1g);
    _ConvertToBWThresholdEx(Bitmap, &bw, Level, Progress);
    Bitmap->AssignImage(&bw);
}

HPALETTE _CreateWinPalette(const TRGB* Palette, int32_t NumEntries) {
    // A negative count becomes an empty palette, and the colours are then not read at all.
    const int32_t n = std::clamp(NumEntries, 0, 256);
    // LOGPALETTE declares one entry; room for the others follows it.
    std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * size_t(std::max(n, 1)));
    auto* lp = new (block.data()) LOGPALETTE;
    lp->palVersion = 0x300;
    lp->palNumEntries = WORD(n);
    for (int32_t i = 0; i < n; ++i) {
        // Indexes past the single declared entry land in the extra room reserved in block.
        PALETTEENTRY& e = lp->palPalEntry[i];
        e.peRed = Palette[i].r;
        e.peGreen = Palette[i].g;
        e.peBlue = Palette[i].b;
        e.peFlags = 0;
    }
    // Windows copies the entries into its own object, so block may be released on return.
    return Windows::CreatePalette(lp);
}

} // namespace Pximageproc

// ---------------------------------------------------------------------------------------------------
// The processing component's operations

bool TPxImageProc::RunWholeImage(
    const AnsiString& Caption, TPxPixelFormat Format,
    const std::function<void(TPxBitmap* Bitmap, TProgressRec& Progress)>& Worker) {
    if (FWorking == nullptr) return false;
    ReWrap();
    // Checked before the undo step is saved, so a rejected call leaves no undo entry behind.
    if (FWorking->GetWidth() <= 0 || FWorking->GetHeight() <= 0 || FWorking->GetPixelFormat() != Format)
        return false;
    // Must precede the worker, which changes FWorking in place.
    if (FAutoUndo) SaveUndoCaptioned(Caption, pxuImage);
    // With an empty Worker the pixels stay as they are, yet the undo step, Update and the true
    // result still follow.
    if (Worker) {
        TProgressRec progress;
        progress.OnProgress = FOnProgress;
        progress.Sender = this;
        Worker(FWorking, progress);
    }
    Update();
    return true;
}

void TPxImageProc::ConvertTo(int32_t NumColors, TPxDitherMethod DitherMethod) {
    using namespace Pximageproc;
    std::function<void(TPxBitmap*, TProgressRec&)> worker;
    // Zero and negative counts also come here. Counts from 3 to 1024 go to the quantizer, which
    // caps them at 256, and larger ones leave worker empty.
    if (NumColors < 3) {
        worker = [DitherMethod](TPxBitmap* B, TProgressRec& P) {
            if (DitherMethod == pxThreshold)
                _ConvertToBWThreshold(B, -1, P);
            else
                _ConvertToBWOrdered(B, P);
        };
    } else if (NumColors <= 1024) {
        // The progress record goes unused because _ConvertToEx reports each row straight to
        // FOnProgress.
        worker = [this, NumColors](TPxBitmap* B, TProgressRec&) {
            _ConvertToEx(B, NumColors, nullptr, this, FOnProgress);
        };
    }
    RunWholeImage("ConvertTo " + Sysutils::IntToStr(NumColors), px24RGB, worker);
}

void TPxImageProc::ConvertToPalette(int32_t NumColors, TRGB* Palette, TPxDitherMethod DitherMethod) {
    using namespace Pximageproc;
    // Unlike ConvertTo, a count of zero does nothing here, not even an undo step.
    if (NumColors == 0) return;
    std::function<void(TPxBitmap*, TProgressRec&)> worker;
    if (NumColors < 3) {
        worker = [DitherMethod, Palette](TPxBitmap* B, TProgressRec& P) {
            if (DitherMethod == pxThreshold)
                _ConvertToBWThreshold(B, -1, P);
            else
                _ConvertToBWOrdered(B, P);
            // Filled inside the worker, so a rejected image leaves the caller's palette untouched.
            // Entry 0 matches clear bits and entry 1 set bits; the array needs room for both.
            if (Palette != nullptr) {
                Palette[0] = TRGB{0, 0, 0};
                Palette[1] = TRGB{255, 255, 255};
            }
        };
    } else if (NumColors <= 1024) {
        worker = [this, NumColors, Palette](TPxBitmap* B, TProgressRec&) {
            _ConvertToEx(B, NumColors, Palette, this, FOnProgress);
        };
    }
    RunWholeImage("ConvertToPalette", px24RGB, worker);
}

// Gives the same pixels as ConvertTo with 2 colours and a method other than pxThreshold, under its
// own undo caption.
void TPxImageProc::ConvertToBWOrdered() {
    RunWholeImage("ConvertToBWOrdered", px24RGB,
                  [](TPxBitmap* B, TProgressRec& P) { Pximageproc::_ConvertToBWOrdered(B, P); });
}
