// Resampling strips turned across: 2 x N pixels to N x 2 (every output row made of half the source's
// rows, every output column of one source column) and back, N x 2 to 2 x N, with every filter. These
// are the shapes in which a resampler that works the first pass for every source row and every output
// column costs N x N; each filter's work here must stay in proportion to the source and output pixels.
// Items per second count output pixels.
#include "imaging/core/pximageproc_resample.h"
#include "imaging/core/pxutils.h"

#include <benchmark/benchmark.h>

namespace {

// A strip of 24-bit colour (or black and white when Bw) Width x Height with values that change from
// pixel to pixel.
void MakeStrip(TPxBitmap& B, int32_t Width, int32_t Height, bool Bw) {
    B.Allocate(Width, Height, Bw ? px1g : px24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const int32_t n = x + y;
            if (Bw)
                B.SetPixels_ie1g(x, y, ((x + y / 3) & 1) != 0);
            else
                B.SetPixels_ie24RGB(x, y, TRGB{uint8_t(n * 70), uint8_t(n * 3 + (n >> 8)), uint8_t(n >> 3)});
        }
}

// Args: the filter, N, and 0 for 2 x N to N x 2 or 1 for N x 2 to 2 x N.
void BM_ResampleTurnedStrip(benchmark::State& State) {
    const auto filter = static_cast<TResampleFilter>(State.range(0));
    const auto n = int32_t(State.range(1));
    const bool back = State.range(2) != 0;
    TPxBitmap source, dest;
    MakeStrip(source, back ? n : 2, back ? 2 : n, false);
    dest.Allocate(back ? 2 : n, back ? n : 2, px24RGB);
    for (auto _ : State)
        Pximageproc::_ResampleEx(&source, &dest, filter);
    State.SetItemsProcessed(int64_t(State.iterations()) * 2 * n);
}

void StripArgs(benchmark::internal::Benchmark* B) {
    for (int64_t filter : {rfTriangle, rfLanczos3, rfFastLinear, rfBilinear, rfBicubic})
        for (int64_t n : {20000, 65535})
            for (int64_t back : {0, 1})
                B->Args({filter, n, back});
}
BENCHMARK(BM_ResampleTurnedStrip)->Apply(StripArgs)->Unit(benchmark::kMillisecond);

// The other members on the 2 x N strip: a black-and-white source into grey, and an alpha channel.
// Arg: N.
void BM_ResampleTurnedStripBw(benchmark::State& State) {
    const auto n = int32_t(State.range(0));
    TPxBitmap source, dest;
    MakeStrip(source, 2, n, true);
    dest.Allocate(n, 2, px24RGB);
    for (auto _ : State)
        Pximageproc::_Resample1bitEx(&source, &dest, rfFastLinear);
    State.SetItemsProcessed(int64_t(State.iterations()) * 2 * n);
}
BENCHMARK(BM_ResampleTurnedStripBw)->Arg(20000)->Arg(65535)->Unit(benchmark::kMillisecond);

void BM_ResampleTurnedStripAlpha(benchmark::State& State) {
    const auto n = int32_t(State.range(0));
    TPxMask source, dest;
    source.AllocateBits(2, n, 8);
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < 2; ++x)
            source.GetScanLine(y)[x] = uint8_t(x * 70 + y);
    dest.AllocateBits(n, 2, 8);
    for (auto _ : State)
        Pximageproc::_ResampleAlpha(&source, &dest, rfFastLinear);
    State.SetItemsProcessed(int64_t(State.iterations()) * 2 * n);
}
BENCHMARK(BM_ResampleTurnedStripAlpha)->Arg(20000)->Arg(65535)->Unit(benchmark::kMillisecond);

} // namespace
