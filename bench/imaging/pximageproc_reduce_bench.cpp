// Colour reduction on a 1810 x 1000 picture (a fax page's size): the quantizer asked for 256 colours
// on a grey picture (identity palette), on a picture of 200 colours (the picture's own colours) and on
// a photo-like picture (NeuQuant), each with every pixel mapped; the ordered dither; the automatic
// threshold. Items per second count pixels.
#include "imaging/core/neurquant.h"
#include "imaging/core/pximageproc_reduce.h"
#include "imaging/core/pxutils.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int32_t Width = 1810;
constexpr int32_t Height = 1000;

enum TPicture : int { picGrey, picFewColours, picPhoto };

void MakePicture(TPxBitmap& B, TPicture Kind) {
    B.Allocate(Width, Height, px24RGB);
    for (int32_t y = 0; y < Height; ++y) {
        auto* row = static_cast<TRGB*>(B.GetScanLine(y));
        for (int32_t x = 0; x < Width; ++x) {
            switch (Kind) {
            case picGrey: {
                const auto v = uint8_t((x + 3 * y) & 0xFF);
                row[x] = TRGB{v, v, v};
                break;
            }
            case picFewColours: {
                // 200 colours in bands of 9 pixels, as a chart or a screen shot has.
                const int32_t i = (x / 9 + y / 5) % 200;
                row[x] = TRGB{uint8_t(i * 37), uint8_t(i * 11), uint8_t(255 - i)};
                break;
            }
            default: {
                // Smooth gradients with a little texture, like a photograph.
                const double fx = x / double(Width), fy = y / double(Height);
                row[x] = TRGB{uint8_t(128 + 100 * std::sin(6 * fx + 2 * fy)),
                              uint8_t(255 * fy * (1 - fx / 2)), uint8_t(200 * fx + ((x * 7 + y * 3) & 31))};
                break;
            }
            }
        }
    }
}

// Building the palette and mapping every pixel to it, as the palette writers do.
void BM_Quantize256(benchmark::State& State) {
    TPxBitmap picture;
    MakePicture(picture, TPicture(State.range(0)));
    std::vector<TRGB> map(256);
    std::vector<uint8_t> indexes(Width);
    for (auto _ : State) {
        TPxQuantizer q(&picture, map.data(), 256);
        for (int32_t y = 0; y < Height; ++y)
            Pximageproc::_ConvertXBitsToYBits(static_cast<uint8_t*>(picture.GetScanLine(y)), indexes.data(),
                                              24, 8, Width, nullptr, &q);
        benchmark::DoNotOptimize(indexes.data());
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}
BENCHMARK(BM_Quantize256)->Arg(picGrey)->Arg(picFewColours)->Arg(picPhoto)->Unit(benchmark::kMillisecond);

void BM_OrderedDither(benchmark::State& State) {
    TPxBitmap source, work;
    MakePicture(source, picPhoto);
    for (auto _ : State) {
        State.PauseTiming();
        work.AssignImage(&source);
        State.ResumeTiming();
        TProgressRec progress;
        Pximageproc::_ConvertToBWOrdered(&work, progress);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}
BENCHMARK(BM_OrderedDither)->Unit(benchmark::kMillisecond);

void BM_AutomaticThreshold(benchmark::State& State) {
    TPxBitmap source, bw;
    MakePicture(source, picPhoto);
    bw.Allocate(Width, Height, px1g);
    for (auto _ : State) {
        TProgressRec progress;
        Pximageproc::_ConvertToBWThresholdEx(&source, &bw, -2, progress);
    }
    State.SetItemsProcessed(int64_t(State.iterations()) * Width * Height);
}
BENCHMARK(BM_AutomaticThreshold)->Unit(benchmark::kMillisecond);

} // namespace
