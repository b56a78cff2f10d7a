// Rotation of a 1810 x 1000 24-bit picture by 1 degree: the three shears (plain and blended) against
// the interpolating rotation. Bytes per second count the source picture's pixel bytes.
#include "imaging/core/pximageproc.h"

#include "pxbench_picture.h"

#include <benchmark/benchmark.h>

namespace {

void Report(benchmark::State& State) {
    State.SetBytesProcessed(int64_t(State.iterations()) * Pxbench::Width * Pxbench::Height * 3);
}

// Arg 0: plain shears, 1: blended shears.
void BM_RotateShears(benchmark::State& State) {
    TPxBitmap source, work;
    Pxbench::MakePicture(source);
    for (auto _ : State) {
        State.PauseTiming();
        work.Assign(&source);
        State.ResumeTiming();
        Pximageproc::_RotateEx(&work, 1.0, State.range(0) != 0, TRGB{255, 255, 255});
    }
    Report(State);
}
BENCHMARK(BM_RotateShears)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg: the interpolation (pxrBilinear, pxrBicubic).
void BM_PxQRotate(benchmark::State& State) {
    TPxBitmap source, work;
    Pxbench::MakePicture(source);
    for (auto _ : State) {
        State.PauseTiming();
        work.Assign(&source);
        State.ResumeTiming();
        Pximageproc::_PxQRotate(&work, 1.0, TColor(0xFFFFFF), TPxAntialiasMode(State.range(0)));
    }
    Report(State);
}
BENCHMARK(BM_PxQRotate)->Arg(pxrBilinear)->Arg(pxrBicubic)->Unit(benchmark::kMillisecond);

} // namespace
