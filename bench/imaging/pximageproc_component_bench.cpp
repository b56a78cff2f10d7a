// The processing component's frame on a 2000 x 1500 24-bit picture: an undo snapshot in each
// location, and an operation through an elliptic selection (box copy, worker, masked copy back).
// Bytes per second count the picture's (or the box's) pixel bytes.
#include "imaging/core/pximageproc.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t Width = 2000;
constexpr int32_t Height = 1500;

void MakePicture(TPxBitmap& B) {
    B.Allocate(Width, Height, px24RGB);
    for (int32_t y = 0; y < Height; ++y) {
        auto* r = static_cast<uint8_t*>(B.GetScanLine(y));
        for (int32_t x = 0; x < 3 * Width; ++x)
            r[x] = uint8_t((x * 7 + y * 13) & 0xFF);
    }
}

void BM_SaveUndo(benchmark::State& State) {
    TPxImageProc p(nullptr);
    p.SetUndoLocation(TPxLocation(State.range(0)));
    MakePicture(*p.GetPxBitmap());
    for (auto _ : State)
        p.SaveUndo(pxuImage);
    State.SetBytesProcessed(int64_t(State.iterations()) * p.GetPxBitmap()->GetRowLen() * Height);
}
BENCHMARK(BM_SaveUndo)->Arg(pxMemory)->Arg(pxFile)->Unit(benchmark::kMillisecond);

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
