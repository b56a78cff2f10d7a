// Pixel store throughput on a fax-sized picture: 1810 pixels wide, 1000 lines, kept in memory.
// Bytes per second count the source pixels read.
#include "imaging/core/pxutils.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int32_t FaxWidth = 1810;
constexpr int32_t FaxLines = 1000;

void MakeGrey(TPxBitmap& B) {
    B.Allocate(FaxWidth, FaxLines, px8g);
    for (int32_t y = 0; y < FaxLines; ++y) {
        auto* r = static_cast<uint8_t*>(B.GetScanLine(y));
        for (int32_t x = 0; x < FaxWidth; ++x)
            r[x] = uint8_t((x * 7 + y * 13) & 0xFF);
    }
}

void BM_Convert8gTo24RGB(benchmark::State& State) {
    TPxBitmap src;
    MakeGrey(src);
    TPxBitmap b;
    for (auto _ : State) {
        State.PauseTiming();
        b.Assign(&src);
        State.ResumeTiming();
        b.SetPixelFormat(px24RGB);
        benchmark::DoNotOptimize(b.GetScanLine(0));
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(src.GetRowLen()) * FaxLines);
}
BENCHMARK(BM_Convert8gTo24RGB)->Unit(benchmark::kMillisecond);

void BM_Convert24RGBTo8g(benchmark::State& State) {
    TPxBitmap src;
    MakeGrey(src);
    src.SetPixelFormat(px24RGB);
    TPxBitmap b;
    for (auto _ : State) {
        State.PauseTiming();
        b.Assign(&src);
        State.ResumeTiming();
        b.SetPixelFormat(px8g);
        benchmark::DoNotOptimize(b.GetScanLine(0));
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(src.GetRowLen()) * FaxLines);
}
BENCHMARK(BM_Convert24RGBTo8g)->Unit(benchmark::kMillisecond);

// The whole picture into another store, offset by one pixel (a run that is not aligned), for grey
// and colour pictures.
void BM_CopyRectTo(benchmark::State& State) {
    TPxBitmap src;
    MakeGrey(src);
    if (State.range(0) == 24) src.SetPixelFormat(px24RGB);
    TPxBitmap dst;
    dst.Allocate(FaxWidth, FaxLines, src.GetPixelFormat());
    for (auto _ : State) {
        src.CopyRectTo(&dst, 1, 0, 0, 0, FaxWidth - 1, FaxLines);
        benchmark::DoNotOptimize(dst.GetScanLine(0));
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(FaxWidth - 1) * (State.range(0) / 8) *
                            FaxLines);
}
BENCHMARK(BM_CopyRectTo)->Arg(8)->Arg(24)->Unit(benchmark::kMicrosecond);

} // namespace
