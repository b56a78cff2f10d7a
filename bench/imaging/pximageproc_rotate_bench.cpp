// Rotation of a 1810 x 1000 24-bit picture by 1 degree: the three shears (plain and blended) against
// the interpolating rotation. Bytes per second count the source picture's pixel bytes.
#include "imaging/core/pximageproc_geometry.h"
#include "imaging/core/pximageproc_resample.h"

#include "pxbench_picture.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Times Rotate on a fresh copy of the picture each time.
void Run(benchmark::State& State, const std::function<void(TPxBitmap* Work)>& Rotate) {
    TPxBitmap source, work;
    Pxbench::MakePicture(source);
    for (auto _ : State) {
        State.PauseTiming();
        work.Assign(&source);
        State.ResumeTiming();
        Rotate(&work);
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * Pxbench::Width * Pxbench::Height * 3);
}

// Arg 0: plain shears, 1: blended shears.
void BM_RotateShears(benchmark::State& State) {
    const bool blended = State.range(0) != 0;
    Run(State, [blended](TPxBitmap* Work) {
        Pximageproc::_RotateEx(Work, 1.0, blended, TRGB{255, 255, 255});
    });
}
BENCHMARK(BM_RotateShears)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg: the interpolation (pxrBilinear, pxrBicubic).
void BM_PxQRotate(benchmark::State& State) {
    const auto mode = TPxAntialiasMode(State.range(0));
    Run(State, [mode](TPxBitmap* Work) { Pximageproc::_PxQRotate(Work, 1.0, TColor(0xFFFFFF), mode); });
}
BENCHMARK(BM_PxQRotate)->Arg(pxrBilinear)->Arg(pxrBicubic)->Unit(benchmark::kMillisecond);

// A 4000 x 4000 picture by 17 degrees (output about 5000 x 5000), the interpolating rotation. Bytes per
// second count the source picture's pixel bytes.
void BM_PxQRotate4000(benchmark::State& State) {
    const auto mode = TPxAntialiasMode(State.range(0));
    constexpr int32_t Side = 4000;
    TPxBitmap source, work;
    source.Allocate(Side, Side, px24RGB);
    for (int32_t y = 0; y < Side; ++y) {
        auto* r = static_cast<TRGB*>(source.GetScanLine(y));
        for (int32_t x = 0; x < Side; ++x)
            r[x] = TRGB{uint8_t(x * 255 / Side), uint8_t((y * 255 / Side) ^ (x & 15)), uint8_t((x + y) / 32)};
    }
    for (auto _ : State) {
        State.PauseTiming();
        work.Assign(&source);
        State.ResumeTiming();
        Pximageproc::_PxQRotate(&work, 17.0, TColor(0xFFFFFF), mode);
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * Side * Side * 3);
}
BENCHMARK(BM_PxQRotate4000)->Arg(pxrBilinear)->Arg(pxrBicubic)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
