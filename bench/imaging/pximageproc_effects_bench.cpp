// Effects and analysis on the benchmarks' 1810 x 1000 24-bit picture: the grey Fourier transform
// (padded to 2048 x 2048), the Gaussian blur at two radii and the 5 x 5 maximum filter. Items are the
// picture's pixels.
#include "imaging/core/pxfft.h"
#include "imaging/core/pximageproc_effects.h"

#include "pxbench_picture.h"

#include <benchmark/benchmark.h>

namespace {

using Pxbench::Height;
using Pxbench::MakePicture;
using Pxbench::Width;

void Picture(TPxBitmap& B) {
    B.SetLocation(pxMemory);
    MakePicture(B);
}

void BM_BuildFTGrey(benchmark::State& State) {
    TPxBitmap b;
    Picture(b);
    for (auto _ : State) {
        TPxFtImage ft;
        benchmark::DoNotOptimize(ft.BuildFT(&b, pxitGrayscale));
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}
BENCHMARK(BM_BuildFTGrey)->Unit(benchmark::kMillisecond);

// Each run blurs the previous run's result: the cost does not depend on the pixels.
void BM_Blur(benchmark::State& State) {
    TPxBitmap b;
    Picture(b);
    for (auto _ : State)
        Pximageproc::_PxGBlur(&b, double(State.range(0)));
    State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}
BENCHMARK(BM_Blur)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_Maximum(benchmark::State& State) {
    TPxBitmap b;
    Picture(b);
    for (auto _ : State)
        Pximageproc::_MorphFilter(&b, int32_t(State.range(0)), 0, 0, 0, Width, Height);
    State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}
BENCHMARK(BM_Maximum)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
