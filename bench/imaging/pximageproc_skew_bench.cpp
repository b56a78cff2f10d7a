// Black-and-white clean-up, edge detection and skew detection on a 1810 x 1000 page: the kFill filter
// over ten passes of a dithered 1-bit page, Shen-Castan edges of the 24-bit picture and the skew
// detection at a resample width of 800 (with and without edge detection). Items are the page's pixels.
#include "imaging/core/pximageproc.h"
#include "imaging/core/pximageproc_edges.h"

#include "pxbench_picture.h"

#include <benchmark/benchmark.h>

namespace {

void CountPixels(benchmark::State& State) {
    State.SetItemsProcessed(int64_t(State.iterations()) * Pxbench::Width * Pxbench::Height);
}

void BM_RemoveNoise10(benchmark::State& State) {
    TPxBitmap page, work;
    Pxbench::MakePicture(page);
    page.ConvertToPixelFormat(px1g);
    for (auto _ : State) {
        State.PauseTiming();
        work.Assign(&page);
        State.ResumeTiming();
        Pximageproc::_kf_kfill(&work, true, true, 3, 10, false);
    }
    CountPixels(State);
}
BENCHMARK(BM_RemoveNoise10)->Unit(benchmark::kMillisecond);

void BM_ShenCastan(benchmark::State& State) {
    TPxBitmap page, edges;
    Pxbench::MakePicture(page);
    for (auto _ : State) {
        TProgressRec none;
        Pximageproc::_PxEdgeDetect_ShenCastan(&page, &edges, 0.99, 0.9, 7, 0, true, none);
    }
    CountPixels(State);
}
BENCHMARK(BM_ShenCastan)->Unit(benchmark::kMillisecond);

// Arg: edge detection off (0) or on (1).
void BM_SkewDetection800(benchmark::State& State) {
    TPxImageProc proc(nullptr);
    Pxbench::MakePicture(*proc.GetPxBitmap());
    for (auto _ : State)
        benchmark::DoNotOptimize(proc.SkewDetection(800, 20, 0.1, State.range(0) != 0));
    CountPixels(State);
}
BENCHMARK(BM_SkewDetection800)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
