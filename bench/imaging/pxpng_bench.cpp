// PNG saving and loading of a fax picture (1810 x 1000 grey, held in 24 bits as the fax window saves
// it) at compression level 6, through the I/O component, and ImageMagick's convert doing the same in
// the same run: the convert figures are whole program runs (start-up included), with ImageMagick's
// level 6 and filter None on every row. ImageMagick 6 takes "-quality 60" as level 6 with adaptive
// filtering for RGB pictures; "-quality 61" is what gives None on every row, as the component writes.
// Bytes per second count the picture's 24-bit pixels.
#include "faxpicture.h"
#include "imaging/io/pximageio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace Faxpicture;

std::string Scratch(const char* Name) {
    return (std::filesystem::temp_directory_path() / (std::string("pxpng_bench_") + Name)).string();
}

// The picture as a PNG file written by the component at level 6, and as raw RGB for convert.
struct TFiles {
    std::string Png = Scratch("fax.png");
    std::string Raw = Scratch("fax.rgb");
    TFiles() {
        TPxImageIO io(nullptr);
        MakeFax(*io.GetPxBitmap());
        io.GetParams()->PNG_Compression = 6;
        io.SaveToFile(Png);
        std::ofstream out(Raw, std::ios::binary);
        for (int32_t y = 0; y < FaxLines; ++y) {
            auto* row = static_cast<const TRGB*>(io.GetPxBitmap()->GetScanLine(y));
            for (int32_t x = 0; x < FaxWidth; ++x)
                out.put(char(row[x].r)).put(char(row[x].g)).put(char(row[x].b));
        }
    }
};

const TFiles& Files() {
    static TFiles f;
    return f;
}

void BM_SaveFaxPNG(benchmark::State& State) {
    TPxImageIO io(nullptr);
    MakeFax(*io.GetPxBitmap());
    io.GetParams()->PNG_Compression = 6;
    const std::string out = Scratch("out.png");
    for (auto _ : State) {
        io.SaveToFile(out);
        if (io.GetAborting()) State.SkipWithError("save failed");
    }
    State.counters["bytes_written"] = double(std::filesystem::file_size(out));
    SetBytes(State);
}
BENCHMARK(BM_SaveFaxPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFaxPNG(benchmark::State& State) {
    const std::string in = Files().Png;
    TPxImageIO io(nullptr);
    for (auto _ : State) {
        io.LoadFromFilePNG(in);
        if (io.GetAborting()) State.SkipWithError("load failed");
    }
    SetBytes(State);
}
BENCHMARK(BM_LoadFaxPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickSaveFaxPNG(benchmark::State& State) {
    RunConvert(State, "-size " + std::to_string(FaxWidth) + "x" + std::to_string(FaxLines) +
                          " -depth 8 rgb:" + Files().Raw + " -quality 61 -define png:color-type=2 " +
                          Scratch("magick.png"));
}
BENCHMARK(BM_MagickSaveFaxPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MagickLoadFaxPNG(benchmark::State& State) {
    RunConvert(State, Files().Png + " -depth 8 rgb:" + Scratch("magick.rgb"));
}
BENCHMARK(BM_MagickLoadFaxPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

// convert's start-up alone, to read the figures above without it.
void BM_MagickStartOnly(benchmark::State& State) {
    RunConvert(State, "-size 1x1 xc:white null:");
}
BENCHMARK(BM_MagickStartOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
