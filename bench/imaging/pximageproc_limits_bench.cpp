// Processing operations given parameters far beyond the picture's measure: each is refused at once or
// bounded by the picture, so a call costs about what the picture does (well under 100 ms here). Each
// iteration works on a fresh copy of the picture.
#include "imaging/core/pxfft.h"
#include "imaging/core/pximageproc.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <functional>

namespace {

void MakePicture(TPxBitmap& B, int32_t W, int32_t H) {
    B.Allocate(W, H, px24RGB);
    for (int32_t y = 0; y < H; ++y) {
        auto* r = static_cast<TRGB*>(B.GetScanLine(y));
        for (int32_t x = 0; x < W; ++x)
            r[x] = TRGB{uint8_t(x * 7 + y), uint8_t((x / 8 + y / 8) & 1 ? 200 : 30), uint8_t(y * 3)};
    }
}

void Run(benchmark::State& State, int32_t W, int32_t H, const std::function<void(TPxImageProc&)>& Op) {
    TPxBitmap source;
    MakePicture(source, W, H);
    for (auto _ : State) {
        State.PauseTiming();
        TPxImageProc p(nullptr);
        p.GetPxBitmap()->Assign(&source);
        State.ResumeTiming();
        try {
            Op(p);
        } catch (const EOutOfMemory&) {
            // refused
        }
    }
}

void BM_FTCreateImageHugeWidth(benchmark::State& State) {
    Run(State, 100, 75,
        [](TPxImageProc& P) { benchmark::DoNotOptimize(P.FTCreateImage(pxitGrayscale, 100000, -1)); });
}
BENCHMARK(BM_FTCreateImageHugeWidth)->Unit(benchmark::kMillisecond);

void BM_AddSoftShadowHugeOffset(benchmark::State& State) {
    Run(State, 20, 20, [](TPxImageProc& P) { P.AddSoftShadow(3, 100000, 0, true, clBlack); });
}
BENCHMARK(BM_AddSoftShadowHugeOffset)->Unit(benchmark::kMillisecond);

void BM_ImageResizeHuge(benchmark::State& State) {
    Run(State, 64, 48, [](TPxImageProc& P) { P.ImageResize(100000, 100000, pxhCenter, pxvCenter); });
}
BENCHMARK(BM_ImageResizeHuge)->Unit(benchmark::kMillisecond);

void BM_SkewDetectionHugeResampleWidth(benchmark::State& State) {
    Run(State, 100, 100,
        [](TPxImageProc& P) { benchmark::DoNotOptimize(P.SkewDetection(60000, 10, 0.1, false)); });
}
BENCHMARK(BM_SkewDetectionHugeResampleWidth)->Unit(benchmark::kMillisecond);

void BM_PaintMarkLargestDistance(benchmark::State& State) {
    Run(State, 64, 48, [](TPxImageProc& P) { P.PaintMark(INT32_MAX, TRGB{0, 0, 255}); });
}
BENCHMARK(BM_PaintMarkLargestDistance)->Unit(benchmark::kMillisecond);

void BM_RotateHugeAngle(benchmark::State& State) {
    Run(State, 64, 48, [](TPxImageProc& P) { P.Rotate(1e300, true, pxrBicubic, clWhite); });
}
BENCHMARK(BM_RotateHugeAngle)->Unit(benchmark::kMillisecond);

void BM_LensLargestCentre(benchmark::State& State) {
    Run(State, 64, 48, [](TPxImageProc& P) { P.Lens(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 2); });
}
BENCHMARK(BM_LensLargestCentre)->Unit(benchmark::kMillisecond);

// Arg: the window size, 7 (the usual one) or INT32_MAX, on a 600 x 600 picture.
void BM_ShenCastanWindow(benchmark::State& State) {
    const auto window = int32_t(State.range(0));
    Run(State, 600, 600, [window](TPxImageProc& P) { P.EdgeDetect_ShenCastan(0.9, 0.9, window, 0, true); });
}
BENCHMARK(BM_ShenCastanWindow)->Arg(7)->Arg(INT32_MAX)->Unit(benchmark::kMillisecond);

} // namespace
