// Fast linear resampling of a strip turned across: 2 x 20000 pixels to 20000 x 2, where every output
// row averages the interpolated rows of half the source. Items per second count output pixels.
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pxutils.h"

#include <benchmark/benchmark.h>

namespace {

// Arg: bits per pixel of the source (24, or 1 for a black-and-white strip into grey).
void BM_ResampleTransposedStrip(benchmark::State& State) {
    const bool bw = State.range(0) == 1;
    TPxBitmap source, dest;
    source.Allocate(2, 20000, bw ? px1g : px24RGB);
    for (int32_t y = 0; y < 20000; ++y)
        for (int32_t x = 0; x < 2; ++x) {
            if (bw)
                source.SetPixels_ie1g(x, y, ((x + y / 3) & 1) != 0);
            else
                source.SetPixels_ie24RGB(x, y, TRGB{uint8_t(x * 70 + y), uint8_t(y * 3), uint8_t(y >> 3)});
        }
    dest.Allocate(20000, 2, px24RGB);
    for (auto _ : State) {
        if (bw)
            Pximageproc::_Resample1bitEx(&source, &dest, rfFastLinear);
        else
            Pximageproc::_ResampleEx(&source, &dest, rfFastLinear);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * 20000 * 2);
}
BENCHMARK(BM_ResampleTransposedStrip)->Arg(24)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
