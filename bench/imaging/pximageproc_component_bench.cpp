// The processing component's frame on a 2000 x 1500 24-bit picture: an undo snapshot in each
// location, and an operation through an elliptic selection (box copy, worker, masked copy back).
// Bytes per second count the picture's (or the box's) pixel bytes.
#include "imaging/core/pximageproc.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t Width = 2000;
constexpr int32_t Height = 1500;

void MakePicture(TPxBitmap& B, int32_t W = Width, int32_t H = Height) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y) {
        auto* r = static_cast<uint8_t*>(B.GetScanLine(y));
        for (int32_t x = 0; x < 3 * W; ++x)
            r[x] = uint8_t((x * 7 + y * 13) & 0xFF);
    }
}

// Args: the undo location, and the picture's side (0: 2000 x 1500; otherwise a square). With the
// default limit of one snapshot, each snapshot replaces the one before.
void BM_SaveUndo(benchmark::State& State) {
    TPxImageProc p(nullptr);
    p.SetUndoLocation(TPxLocation(State.range(0)));
    const auto side = int32_t(State.range(1));
    MakePicture(*p.GetPxBitmap(), side == 0 ? Width : side, side == 0 ? Height : side);
    for (auto _ : State)
        p.SaveUndo(pxuImage);
    State.SetBytesProcessed(int64_t(State.iterations()) * p.GetPxBitmap()->GetRowLen() *
                            p.GetPxBitmap()->GetHeight());
}
BENCHMARK(BM_SaveUndo)
    ->Args({pxMemory, 0})
    ->Args({pxFile, 0})
    ->Args({pxMemory, 4000})
    ->Args({pxFile, 4000})
    ->Unit(benchmark::kMillisecond);

// A selection through a view is what the views library supplies; here the frame's masked path is
// timed through the mask copy it makes, on a box of a quarter of the picture.
void BM_MaskedCopyBack(benchmark::State& State) {
    TPxBitmap picture;
    MakePicture(picture);
    TPxMask mask;
    mask.AllocateBits(Width, Height, 1);
    const int32_t cx = Width / 2, cy = Height / 2, rx = Width / 4, ry = Height / 4;
    for (int32_t y = cy - ry; y <= cy + ry; ++y)
        for (int32_t x = cx - rx; x <= cx + rx; ++x) {
            double dx = double(x - cx) / rx, dy = double(y - cy) / ry;
            if (dx * dx + dy * dy <= 1) mask.SetPixel(x, y, 1);
        }
    const int32_t bw = mask.x2 - mask.x1 + 1, bh = mask.y2 - mask.y1 + 1;
    TPxBitmap box;
    box.Allocate(bw, bh, px24RGB);
    for (auto _ : State) {
        picture.CopyRectTo(&box, mask.x1, mask.y1, 0, 0, bw, bh);
        mask.CopyPxBitmap(&picture, &box, false, true, false);
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * 3 * int64_t(bw) * bh);
}
BENCHMARK(BM_MaskedCopyBack)->Unit(benchmark::kMillisecond);

} // namespace
