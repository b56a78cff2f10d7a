// 3x3 filters on a 1810 x 1000 24-bit picture (a fax page's width): the blur preset through the
// worker, and the same picture's colour count and mean colour, which the tone operations take first.
// Bytes per second count the picture's pixel bytes.
#include "imaging/core/pximageproc.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t Width = 1810;
constexpr int32_t Height = 1000;

void MakePicture(TPxBitmap& B) {
    B.Allocate(Width, Height, px24RGB);
    for (int32_t y = 0; y < Height; ++y) {
        auto* r = static_cast<uint8_t*>(B.GetScanLine(y));
        for (int32_t x = 0; x < 3 * Width; ++x)
            r[x] = uint8_t((x * 7 + y * 13 + (x * y >> 5)) & 0xFF);
    }
}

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
