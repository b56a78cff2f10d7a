// 3x3 filters on the benchmarks' 1810 x 1000 24-bit picture: the blur preset through the
// worker, and the same picture's colour count and mean colour, which the tone operations take first.
// Bytes per second count the picture's pixel bytes.
#include "imaging/core/pximageproc_filter.h"
#include "imaging/core/pximageproc_stats.h"

#include "pxbench_picture.h"

#include <benchmark/benchmark.h>

namespace {

using Pxbench::Height;
using Pxbench::MakePicture;
using Pxbench::Width;

void BM_ApplyFilter(benchmark::State& State) {
    TPxBitmap b;
    b.SetLocation(pxMemory);
    MakePicture(b);
    const TGraphFilter& f = Pximageproc::PxFiltPres[size_t(State.range(0))];
    for (auto _ : State) {
        TProgressRec progress;
        Pximageproc::_ApplyFilter(&b, f, 0, 0, Width, Height, progress);
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * 3 * Width * Height);
}
BENCHMARK(BM_ApplyFilter)->Arg(fpBlur)->Arg(fpEdge)->Unit(benchmark::kMillisecond);

void BM_ImageNumColors(benchmark::State& State) {
    TPxBitmap b;
    b.SetLocation(pxMemory);
    MakePicture(b);
    for (auto _ : State)
        benchmark::DoNotOptimize(Pximageproc::_GetImageNumColors(&b, 0, 0, Width, Height));
    State.SetBytesProcessed(int64_t(State.iterations()) * 3 * Width * Height);
}
BENCHMARK(BM_ImageNumColors)->Unit(benchmark::kMillisecond);

void BM_MeanColour(benchmark::State& State) {
    TPxBitmap b;
    b.SetLocation(pxMemory);
    MakePicture(b);
    for (auto _ : State) {
        int32_t r, g, bl;
        Pximageproc::_GetMediaContrastRGB(&b, r, g, bl);
        benchmark::DoNotOptimize(r + g + bl);
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * 3 * Width * Height);
}
BENCHMARK(BM_MeanColour)->Unit(benchmark::kMillisecond);

} // namespace
