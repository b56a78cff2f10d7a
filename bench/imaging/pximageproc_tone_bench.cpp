// Colour and tone workers on a 1810 x 1000 24-bit picture (a fax page's size): the per-pixel colour
// space round trips, the table-driven tone operations, the neighbourhood equalization and bump mapping.
// Items per second count pixels.
#include "imaging/core/pximageproc_colour.h"

#include "pxbench_picture.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace {

using Pxbench::Height;
using Pxbench::MakePicture;
using Pxbench::Width;

// Builds the picture once, outside the timed loop, and hands the same bitmap to Worker on each
// iteration. Nothing restores it, so from the second iteration on a worker that edits in place
// reads its own earlier output.
void Run(benchmark::State& State, const std::function<void(TPxBitmap*)>& Worker) {
    TPxBitmap b;
    MakePicture(b);
    for (auto _ : State)
        Worker(&b);
    State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}

using namespace Pximageproc;

void BM_HSLvar(benchmark::State& S) {
    Run(S, [](TPxBitmap* b) { _HSLvar(b, 10, 0, 0, 0, 0, Width, Height); });
}
// Takes the same arguments as the HSL benchmark, so the two figures can be compared directly.
void BM_HSVvar(benchmark::State& S) {
    Run(S, [](TPxBitmap* b) { _HSVvar(b, 10, 0, 0, 0, 0, Width, Height); });
}
void BM_Contrast(benchmark::State& S) {
    // The three 128s are fixed here, so working out a mean colour from the picture is not part of
    // the time.
    Run(S, [](TPxBitmap* b) { _ContrastRGB(b, 20, 128, 128, 128, 0, 0, Width, Height); });
}
void BM_GammaCorrect(benchmark::State& S) {
    Run(S, [](TPxBitmap* b) {
        _PxGammaCorrect(b, TPxChannels{pxcRed, pxcGreen, pxcBlue}, nullptr, nullptr, 2.2);
    });
}
void BM_Merge(benchmark::State& S) {
    TPxBitmap source;
    MakePicture(source);
    // Capturing source by reference holds because Run finishes every iteration before returning,
    // while source is still alive.
    Run(S, [&](TPxBitmap* b) { _Merge(b, &source, 50, 0, 0, Width, Height); });
}
void BM_HistAutoEqualize(benchmark::State& S) {
    Run(S, [](TPxBitmap* b) { _HistAutoEqualize(b, 0, 0, Width, Height); });
}
void BM_BumpMapping(benchmark::State& S) {
    Run(S, [](TPxBitmap* b) {
        // A new record for each call, so no progress state carries over between iterations.
        TProgressRec progress;
        // Integer division gives 905, 500, 603 and 333 for the 1810 x 1000 picture.
        _BumpMapping(b, Width / 2, Height / 2, Width / 3, Height / 3, 30, TRGB{200, 220, 255}, 0, 0, Width,
                     Height, progress);
    });
}
BENCHMARK(BM_HSLvar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HSVvar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Contrast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GammaCorrect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistAutoEqualize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BumpMapping)->Unit(benchmark::kMillisecond);

} // namespace
